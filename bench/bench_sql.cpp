// Local SQL against SQLite's own tables, in the same run over the same rows:
// - BM_FilteredOrdered: a filtered, ordered query over a 100,000-row
//   personnel table of 19 fields, 370 bytes a card (37 MB; VELNOR_BENCH_ROWS
//   asks for another number of rows) (SELECT * ... WHERE METKA = "R" AND OKLAD > 10000
//   ORDER BY FAM, KOD), every value of every row read;
// - BM_FourTableJoin: the common bases join of as many employees with their
//   three section tables, ordered by surname;
// - BM_GroupedJoin: the 100,000 employees joined with their sections by
//   section code and grouped by section: counts, sums, the earliest date
//   and the last surname of each;
// - BM_ForeignFilteredOrdered, BM_ForeignFourTableJoin, BM_ForeignGroupedJoin:
//   the same over tables python3-dbf wrote (BenchForeign.h), the grouped
//   join in the shape SELECT P.NAME, COUNT(*), SUM(D.OKLAD) ... WHERE
//   P.B_KOD = D.B_KOD AND D.METKA = "R" GROUP BY P.NAME ORDER BY P.NAME over
//   100,000 cards and 30 departments;
// - BM_QueryForeign: the single-table query over the table named by
//   VELNOR_BENCH_TABLE (fields KOD, FAM, B_KOD, METKA, OKLAD, GR), when set;
// - BM_CardsFilteredOrdered, BM_CardsFourTableJoin, BM_CardsGroupedJoin: the
//   card-file list's statement, the common bases join and a join grouped by
//   department over the card file of the starter dictionary's 52 fields,
//   of as many cards.
// Each has a Local and a Native run; the summary at the end prints both
// times and their ratio (targets over the foreign tables: filtered and
// ordered within 1.05 times native, the joins within 1.2 times), and the
// time of the case's first local run in the process, which maps the files
// afresh unless a case before it read the same files (the timed runs find
// the mappings kept, as SQLite's side finds its tables in memory). Under
// bench/callgrind the summary counts one run of each side instead; with
// VELNOR_BENCH_FAULTS set it first tells each side's page faults and
// system time (what the clock sees and instruction counts do not).
#include "BenchWritten.h"
#include "BenchCallgrind.h"
#include "BenchCards.h"
#include "BenchForeign.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlValues.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <sqlite3.h>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

const char *const kSurnames[] = {
    "Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев", "Соколов",
    "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов",
    "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров",
    "Никитин", "Захаров", "Зайцев", "Соловьёв", "Борисов", "Яковлев", "Григорьев", "Романов",
    "Воробьёв", "Сергеев", "Ёлкин", "Жуков", "Абдуллаев"};

struct Lcg
{
    quint64 s = 12345;
    quint32 next() { return quint32((s = s * 6364136223846793005ULL + 1442695040888963407ULL) >> 33); }
};

FieldDefs personnelFields()
{
    return {FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"LK"_qs, 'N', 11), FieldDef(u"FAM"_qs, 'C', 20),
            FieldDef(u"IM"_qs, 'C', 12),  FieldDef(u"OT"_qs, 'C', 15), FieldDef(u"B_KOD"_qs, 'C', 2),
            FieldDef(u"BB_K"_qs, 'C', 2), FieldDef(u"METKA"_qs, 'C', 1), FieldDef(u"OKLAD"_qs, 'F', 12, 2),
            FieldDef(u"GR"_qs, 'D', 8),   FieldDef(u"DOL"_qs, 'C', 40), FieldDef(u"DA1"_qs, 'C', 60),
            FieldDef(u"TEL"_qs, 'C', 9)};
}

QVariantList personnelRow(int kod, Lcg &rnd)
{
    const int m = int(rnd.next() % 10);
    return {kod,
            kod + 1000,
            QString::fromUtf8(kSurnames[rnd.next() % std::size(kSurnames)]) + QString::number(rnd.next() % 100),
            u"Имя"_qs + QString::number(rnd.next() % 50),
            u"Отчество"_qs,
            QString::number(10 + rnd.next() % 40),
            u"01"_qs,
            m < 7 ? u"R"_qs : m < 9 ? u"Y"_qs : u"A"_qs,
            double(5000 + rnd.next() % 25000) + 0.5,
            QDate(1950, 1, 1).addDays(rnd.next() % 18000),
            u"Инженер-программист"_qs,
            u"г. Ташкент, ул. Навои, д. "_qs + QString::number(rnd.next() % 200),
            QString::number(2000000 + rnd.next() % 999999),
            u"г. Ташкент, Мирзо-Улугбекский район"_qs,
            u"AA "_qs + QString::number(1000000 + rnd.next() % 8999999),
            QString::number(100000000 + rnd.next() % 899999999),
            QDate(2000, 1, 1).addDays(rnd.next() % 9000),
            double(5000 + rnd.next() % 25000),
            double(rnd.next() % 5000) + 0.25};
}

// Writes a table of the given rows; false with a message.
bool writeTable(const QString &folder, const QString &name, const FieldDefs &fields,
                const std::function<QVariantList(int)> &row, int rows)
{
    QString error;
    if (!DbfTable::create(folder, name, fields, TableFormat::DBase, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    DbfTable t;
    if (!t.open(folder, name, OpenMode::Exclusive))
        return false;
    // One flush at the end, not one per record.
    DbfTable::Operation operation;
    for (int r = 1; r <= rows; ++r) {
        QByteArray rec = t.blankRecord();
        const QVariantList values = row(r);
        for (int i = 0; i < values.size(); ++i)
            BENCH_WRITTEN(t.setFieldValue(&rec, i, values[i]));
        if (t.appendRecord(rec) <= 0)
            return false;
    }
    return operation.finish();
}

// The same rows in a native SQLite table.
bool copyToNative(sqlite3 *db, const QString &folder, const QString &file, const char *name)
{
    DbfTable t;
    if (!t.open(folder, file))
        return false;
    QByteArray create = QByteArray("CREATE TABLE ") + name + "(";
    QByteArray insert = QByteArray("INSERT INTO ") + name + " VALUES(";
    for (int i = 0; i < t.fieldCount(); ++i) {
        const FieldDef f = t.field(i);
        create += (i ? ", " : "") + f.name.toUtf8() + ' '
                  + (f.kind() == FieldKind::Text ? "TEXT" : f.kind() == FieldKind::Date ? "TEXT" : "NUMERIC");
        insert += i ? ",?" : "?";
    }
    create += ")";
    insert += ")";
    sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, insert.constData(), -1, &ins, nullptr);
    QVariantList values;
    for (int r = 0; r < t.recordCount(); ++r) {
        t.rowValues(r, &values);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            if (v.isNull())
                sqlite3_bind_null(ins, i + 1);
            else if (v.typeId() == QMetaType::QDate) {
                const QByteArray iso = LocalSql::isoDate(v.toDate());
                sqlite3_bind_text(ins, i + 1, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray u = v.toString().toUtf8();
                sqlite3_bind_text(ins, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(ins, i + 1, v.toDouble());
            else
                sqlite3_bind_int64(ins, i + 1, v.toLongLong());
        }
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return true;
}

// The rows of the personnel table the local statements run over: 100,000,
// or VELNOR_BENCH_ROWS (10000 and 1000000 for the growth of each figure;
// 86000 and 92000 stand either side of a file of 32 MB).
int bigRows()
{
    const int asked = qEnvironmentVariableIntValue("VELNOR_BENCH_ROWS");
    return asked > 0 ? asked : 100000;
}

struct Fixture
{
    QTemporaryDir dir;
    sqlite3 *native = nullptr;
    QString foreignFolder, foreignFile;
    // The tables python3-dbf wrote; empty without it.
    QString written;
    bool ok = false;

    Fixture()
    {
        sqlite3_open(":memory:", &native);
        const QString f = dir.path();
        Lcg rnd;
        ok = writeTable(f, u"BIG.DBF"_qs, personnelFields(), [&](int r) { return personnelRow(r, rnd); }, bigRows())
             && writeTable(f, u"DANN.DBF"_qs, personnelFields(), [&](int r) { return personnelRow(r, rnd); }, bigRows())
             && writeTable(f, u"PODR.DBF"_qs, {FieldDef(u"B_KOD"_qs, 'C', 2), FieldDef(u"NAIM"_qs, 'C', 40)},
                           [](int r) {
                               return QVariantList{QString::number(9 + r), u"Отдел № "_qs + QString::number(r)};
                           }, 40)
             && writeTable(f, u"OBRS.DBF"_qs, {FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"UCH"_qs, 'C', 40)},
                           [](int r) { return QVariantList{r, u"Университет"_qs}; }, bigRows())
             && writeTable(f, u"SPOLS.DBF"_qs, {FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"SOST"_qs, 'C', 10)},
                           [](int r) { return QVariantList{r, u"женат"_qs}; }, bigRows())
             && writeTable(f, u"VOEN.DBF"_qs, {FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"ZVAN"_qs, 'C', 20)},
                           [](int r) { return QVariantList{r, u"рядовой"_qs}; }, bigRows())
             && copyToNative(native, f, u"BIG.DBF"_qs, "big") && copyToNative(native, f, u"DANN.DBF"_qs, "dann")
             && copyToNative(native, f, u"OBRS.DBF"_qs, "obrs") && copyToNative(native, f, u"SPOLS.DBF"_qs, "spols")
             && copyToNative(native, f, u"VOEN.DBF"_qs, "voen") && copyToNative(native, f, u"PODR.DBF"_qs, "podr");
        written = BenchForeign::folder();
        if (ok && !written.isEmpty()
            && !(copyToNative(native, written, u"PERS.DBF"_qs, "fpers")
                 && copyToNative(native, written, u"PODR.DBF"_qs, "fpodr")
                 && copyToNative(native, written, u"DANN.DBF"_qs, "fdann")
                 && copyToNative(native, written, u"OBRS.DBF"_qs, "fobrs")
                 && copyToNative(native, written, u"SPOLS.DBF"_qs, "fspols")
                 && copyToNative(native, written, u"VOEN.DBF"_qs, "fvoen")))
            written.clear();
        const QString foreign = qEnvironmentVariable("VELNOR_BENCH_TABLE");
        if (ok && !foreign.isEmpty()) {
            const QFileInfo fi(foreign);
            foreignFolder = fi.absolutePath();
            foreignFile = fi.fileName();
            if (!copyToNative(native, foreignFolder, foreignFile, "ext")) {
                std::fprintf(stderr, "VELNOR_BENCH_TABLE: cannot read %s\n", qPrintable(foreign));
                foreignFile.clear();
            }
        }
    }
    ~Fixture() { sqlite3_close(native); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The card file as a department has it: DANN.DBF of the starter
// dictionary's 52 fields (BenchCards.h fills it), a section row of each
// card in OBRS.DBF, SPOLS.DBF and VOEN.DBF, and the departments its B_KOD
// names in POD.DBF; the same rows in SQLite beside them.
struct CardFixture
{
    QTemporaryDir dir;
    sqlite3 *native = nullptr;
    bool ok = false;

    CardFixture()
    {
        sqlite3_open(":memory:", &native);
        const QString f = dir.path();
        DataPath = f + u"\\"_qs;
        const int n = bigRows();
        ok = CreateCardDictionary() && CreatePersonnelTable() && BenchCards::fill(f, n)
             && writeTable(f, u"POD.DBF"_qs, {FieldDef(u"B_KOD"_qs, 'C', 2), FieldDef(u"NAIM"_qs, 'C', 40)},
                           [](int r) {
                               return QVariantList{QString::number(r - 1).rightJustified(2, u'0'),
                                                   u"Отдел № "_qs + QString::number(r)};
                           }, 100)
             && writeTable(f, u"OBRS.DBF"_qs, {FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"UCH"_qs, 'C', 40)},
                           [](int r) { return QVariantList{r, u"Университет"_qs}; }, n)
             && writeTable(f, u"SPOLS.DBF"_qs, {FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"SOST"_qs, 'C', 10)},
                           [](int r) { return QVariantList{r, u"женат"_qs}; }, n)
             && writeTable(f, u"VOEN.DBF"_qs, {FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"ZVAN"_qs, 'C', 20)},
                           [](int r) { return QVariantList{r, u"рядовой"_qs}; }, n)
             && copyToNative(native, f, u"DANN.DBF"_qs, "cdann") && copyToNative(native, f, u"POD.DBF"_qs, "cpod")
             && copyToNative(native, f, u"OBRS.DBF"_qs, "cobrs") && copyToNative(native, f, u"SPOLS.DBF"_qs, "cspols")
             && copyToNative(native, f, u"VOEN.DBF"_qs, "cvoen");
        if (!ok)
            std::fprintf(stderr, "cannot build the card file\n");
    }
    ~CardFixture() { sqlite3_close(native); }
};

CardFixture &cardFixture()
{
    static CardFixture f;
    return f;
}

// Runs a local statement and reads every value of every row; the row count.
int runLocal(const QString &folder, const QString &statement)
{
    SqlDatabase db(folder);
    auto q = db.query(statement, {}, false);
    if (!q) {
        std::fprintf(stderr, "%s\n", qPrintable(db.errorText()));
        return -1;
    }
    // Each value as what it is, the way a scan of the system reads fields:
    // from the records' bytes; computed columns (groups) as values.
    const int n = q->recordCount(), nc = q->fieldCount();
    QVariantList values;
    QString text;
    double number;
    QDate date;
    std::vector<FieldKind> kinds;
    for (int c = 0; c < nc; ++c)
        kinds.push_back(q->field(c).kind());
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < nc; ++c) {
            const DbfTable *t = nullptr;
            int f = 0;
            const char *rec = q->columnRecord(r, c, &t, &f);
            if (!rec) {
                if (values.isEmpty())
                    q->rowValues(r, &values);
                benchmark::DoNotOptimize(values.value(c));
                continue;
            }
            switch (kinds[size_t(c)]) {
            case FieldKind::Text:
            case FieldKind::Memo: t->fieldTextInto(rec, f, &text); benchmark::DoNotOptimize(text.constData()); break;
            case FieldKind::Date: benchmark::DoNotOptimize(t->fieldDateOf(rec, f, &date)); break;
            case FieldKind::Logical: benchmark::DoNotOptimize(t->fieldLogical(rec, f)); break;
            default: benchmark::DoNotOptimize(t->fieldNumberOf(rec, f, &number)); break;
            }
        }
        values.clear();
    }
    return n;
}

// The same on SQLite's own tables: every column of every row read.
int runNativeOn(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return -1;
    }
    int rows = 0;
    const int n = sqlite3_column_count(st);
    // Each value in its own type, as the local side reads each as what it is.
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
            case SQLITE_NULL: break;
            default: benchmark::DoNotOptimize(sqlite3_column_text(st, i)); break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

int runNative(const char *sql) { return runNativeOn(fixture().native, sql); }

const QString kLocalFiltered =
    u"SELECT * FROM BIG.DBF WHERE METKA = \"R\" AND OKLAD > 10000 ORDER BY FAM, KOD"_qs;
const char *const kNativeFiltered = "SELECT * FROM big WHERE METKA = 'R' AND OKLAD > 10000 ORDER BY FAM, KOD";
const QString kLocalJoin = u"SELECT * FROM DANN.DBF D, OBRS.DBF O, SPOLS.DBF S, VOEN.DBF V "
                           "WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD ORDER BY FAM"_qs;
const char *const kNativeJoin = "SELECT * FROM dann D, obrs O, spols S, voen V "
                                "WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD ORDER BY FAM";
const QString kLocalGrouped = u"SELECT P.NAIM, COUNT(*), SUM(D.OKLAD), MIN(D.GR), MAX(D.FAM) "
                              "FROM BIG.DBF D, PODR.DBF P WHERE P.B_KOD = D.B_KOD GROUP BY P.NAIM"_qs;
const char *const kNativeGrouped = "SELECT P.NAIM, COUNT(*), SUM(D.OKLAD), MIN(D.GR), MAX(D.FAM) "
                                   "FROM big D, podr P WHERE P.B_KOD = D.B_KOD GROUP BY P.NAIM";
// The issue's shapes over the tables python3-dbf wrote.
const QString kLocalForeignFiltered =
    u"SELECT * FROM PERS.DBF WHERE METKA = \"R\" AND OKLAD > 10000 ORDER BY FAM, KOD"_qs;
const char *const kNativeForeignFiltered =
    "SELECT * FROM fpers WHERE METKA = 'R' AND OKLAD > 10000 ORDER BY FAM, KOD";
const QString kLocalForeignJoin = u"SELECT * FROM DANN.DBF D, OBRS.DBF O, SPOLS.DBF S, VOEN.DBF V "
                                  "WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD ORDER BY FAM"_qs;
const char *const kNativeForeignJoin = "SELECT * FROM fdann D, fobrs O, fspols S, fvoen V "
                                       "WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD ORDER BY FAM";
const QString kLocalForeignGrouped = u"SELECT P.NAME, COUNT(*), SUM(D.OKLAD) FROM PERS.DBF D, PODR.DBF P "
                                     "WHERE P.B_KOD = D.B_KOD AND D.METKA = \"R\" GROUP BY P.NAME ORDER BY P.NAME"_qs;
const char *const kNativeForeignGrouped = "SELECT P.NAME, COUNT(*), SUM(D.OKLAD) FROM fpers D, fpodr P "
                                          "WHERE P.B_KOD = D.B_KOD AND D.METKA = 'R' GROUP BY P.NAME ORDER BY P.NAME";

// The card-file list's own statement, the common bases join and a grouped
// join by department, over the 52-field card file.
const QString kLocalCardsFiltered = u"SELECT * FROM DANN.DBF WHERE METKA <> \"A\" ORDER BY FIO"_qs;
const char *const kNativeCardsFiltered = "SELECT * FROM cdann WHERE METKA <> 'A' ORDER BY FIO";
const QString kLocalCardsJoin = u"SELECT * FROM DANN.DBF D, OBRS.DBF O, SPOLS.DBF S, VOEN.DBF V "
                                "WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD ORDER BY FIO"_qs;
const char *const kNativeCardsJoin = "SELECT * FROM cdann D, cobrs O, cspols S, cvoen V "
                                     "WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD ORDER BY FIO";
const QString kLocalCardsGrouped = u"SELECT P.NAIM, COUNT(*), MIN(D.NTD), MAX(D.FIO) FROM DANN.DBF D, POD.DBF P "
                                   "WHERE P.B_KOD = D.B_KOD AND D.METKA <> \"A\" GROUP BY P.NAIM"_qs;
const char *const kNativeCardsGrouped = "SELECT P.NAIM, COUNT(*), MIN(D.NTD), MAX(D.FIO) FROM cdann D, cpod P "
                                        "WHERE P.B_KOD = D.B_KOD AND D.METKA <> 'A' GROUP BY P.NAIM";

QString localForeign()
{
    return u"SELECT * FROM \""_qs + fixture().foreignFile
           + u"\" WHERE METKA = \"R\" AND OKLAD > 10000 ORDER BY FAM, KOD"_qs;
}
const char *const kNativeForeign = "SELECT * FROM ext WHERE METKA = 'R' AND OKLAD > 10000 ORDER BY FAM, KOD";

// One query, again and again; its row count as a counter.
void measure(benchmark::State &state, const std::function<int()> &run)
{
    int rows = 0;
    for (auto _ : state)
        rows = run();
    if (rows < 0)
        state.SkipWithError("query failed");
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations() * qMax(rows, 0));
}

// A query as the local SQL runs it and as SQLite runs it on its own tables.
struct QueryCase
{
    const char *benchmark, *summary;
    std::function<int()> local, native;
    bool cards = false; // over the card file (its own fixture)
};

// The cases; those over the personnel and foreign tables only with plain
// (they build their fixture as they are listed).
std::vector<QueryCase> queryCases(bool plain)
{
    std::vector<QueryCase> cases = {
        {"BM_FilteredOrdered", "filtered/ordered", [] { return runLocal(fixture().dir.path(), kLocalFiltered); },
         [] { return runNative(kNativeFiltered); }},
        {"BM_FourTableJoin", "four-table join", [] { return runLocal(fixture().dir.path(), kLocalJoin); },
         [] { return runNative(kNativeJoin); }},
        {"BM_GroupedJoin", "grouped join", [] { return runLocal(fixture().dir.path(), kLocalGrouped); },
         [] { return runNative(kNativeGrouped); }},
    };
    const auto cards = [](const QString &sql) { return [sql] { return runLocal(cardFixture().dir.path(), sql); }; };
    const auto cardsNative = [](const char *sql) { return [sql] { return runNativeOn(cardFixture().native, sql); }; };
    cases.push_back({"BM_CardsFilteredOrdered", "cards filtered", cards(kLocalCardsFiltered),
                     cardsNative(kNativeCardsFiltered), true});
    cases.push_back({"BM_CardsFourTableJoin", "cards join", cards(kLocalCardsJoin), cardsNative(kNativeCardsJoin),
                     true});
    cases.push_back({"BM_CardsGroupedJoin", "cards grouped", cards(kLocalCardsGrouped),
                     cardsNative(kNativeCardsGrouped), true});
    if (!plain)
        return cases;
    if (!fixture().written.isEmpty()) {
        const auto local = [](const QString &sql) { return [sql] { return runLocal(fixture().written, sql); }; };
        cases.push_back({"BM_ForeignFilteredOrdered", "foreign filtered", local(kLocalForeignFiltered),
                         [] { return runNative(kNativeForeignFiltered); }});
        cases.push_back({"BM_ForeignFourTableJoin", "foreign join", local(kLocalForeignJoin),
                         [] { return runNative(kNativeForeignJoin); }});
        cases.push_back({"BM_ForeignGroupedJoin", "foreign grouped", local(kLocalForeignGrouped),
                         [] { return runNative(kNativeForeignGrouped); }});
    }
    if (!fixture().foreignFile.isEmpty())
        cases.push_back({"BM_QueryForeign", "foreign table",
                         [] { return runLocal(fixture().foreignFolder, localForeign()); },
                         [] { return runNative(kNativeForeign); }});
    return cases;
}

// Best of a few runs, in milliseconds: wall time and this thread's CPU
// time (the fairer one on a busy machine).
struct Best
{
    double wall = 1e30, cpu = 1e30;
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One run into the best so far.
void time(const std::function<int()> &run, Best *b)
{
    QElapsedTimer t;
    t.start();
    const double c0 = threadCpuMs();
    run();
    b->cpu = qMin(b->cpu, threadCpuMs() - c0);
    b->wall = qMin(b->wall, t.nsecsElapsed() / 1e6);
}

void summary(const char *what, const std::function<int()> &local, const std::function<int()> &native,
             double firstMs)
{
    if (BenchCallgrind::wanted()) {
        local(); // the tables' pages in memory, as for the timed runs
        BenchCallgrind::counted((std::string(what) + " local").c_str(), [&] { local(); });
        BenchCallgrind::counted((std::string(what) + " native").c_str(), [&] { native(); });
        return;
    }
    const int rows = local();
    if (qEnvironmentVariableIsSet("VELNOR_BENCH_FAULTS")) {
        for (const auto &[side, f] : {std::pair{"local", local}, std::pair{"native", native}}) {
            rusage a{}, b{};
            getrusage(RUSAGE_THREAD, &a);
            f();
            getrusage(RUSAGE_THREAD, &b);
            std::printf("%s %s: %ld minor faults, %.1f ms system, %.1f ms user\n", what, side,
                        b.ru_minflt - a.ru_minflt,
                        (b.ru_stime.tv_sec - a.ru_stime.tv_sec) * 1e3 + (b.ru_stime.tv_usec - a.ru_stime.tv_usec) / 1e3,
                        (b.ru_utime.tv_sec - a.ru_utime.tv_sec) * 1e3 + (b.ru_utime.tv_usec - a.ru_utime.tv_usec) / 1e3);
        }
    }
    // Taken in turns, so that both see the same load of the machine.
    Best l, n;
    for (int i = 0; i < 7; ++i) {
        time(local, &l);
        time(native, &n);
    }
    std::printf("%-16s %7d rows   local SQL %8.1f ms (CPU %8.1f)   native SQLite %8.1f ms (CPU %8.1f)   "
                "ratio %.2f (CPU %.2f)   first run %.1f ms\n",
                what, rows, l.wall, l.cpu, n.wall, n.cpu, n.wall > 0 ? l.wall / n.wall : 0.0,
                n.cpu > 0 ? l.cpu / n.cpu : 0.0, firstMs);
}

} // namespace

int main(int argc, char **argv)
{
    // The summary covers the cases --benchmark_filter names (all without one).
    std::string filter;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0)
            filter = argv[i] + 19;
    const auto named = [&](const std::string &name) {
        if (filter.empty() || filter == "all" || filter == ".")
            return true;
        const std::regex re(filter);
        return std::regex_search(name + "/Local", re) || std::regex_search(name + "/Native", re);
    };
    const auto chosen = [&](const QueryCase &c) { return named(c.benchmark); };
    // Only the fixtures of the cases asked for are written (a million rows
    // each take a while).
    bool plain = false;
    for (const char *name : {"BM_FilteredOrdered", "BM_FourTableJoin", "BM_GroupedJoin", "BM_ForeignFilteredOrdered",
                             "BM_ForeignFourTableJoin", "BM_ForeignGroupedJoin", "BM_QueryForeign"})
        plain = plain || named(name);
    if (plain && !fixture().ok) {
        std::fprintf(stderr, "cannot build the fixture tables\n");
        return 1;
    }
    const std::vector<QueryCase> cases = queryCases(plain);
    for (const QueryCase &c : cases)
        if (c.cards && chosen(c) && !cardFixture().ok)
            return 1;
    for (const QueryCase &c : cases) {
        benchmark::RegisterBenchmark((std::string(c.benchmark) + "/Local").c_str(),
                                     [run = c.local](benchmark::State &state) { measure(state, run); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(c.benchmark) + "/Native").c_str(),
                                     [run = c.native](benchmark::State &state) { measure(state, run); })
            ->Unit(benchmark::kMillisecond);
    }
    // The first local run of each case, before any other: where no case
    // before it read the same files, it maps them afresh.
    std::vector<double> firstMs(cases.size(), 0);
    if (!BenchCallgrind::wanted())
        for (size_t i = 0; i < cases.size(); ++i)
            if (chosen(cases[i])) {
                QElapsedTimer t;
                t.start();
                cases[i].local();
                firstMs[i] = t.nsecsElapsed() / 1e6;
            }
    benchmark::Initialize(&argc, argv);
    if (!BenchCallgrind::wanted())
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nSummary (best of 7 in turns, every value of every row read):\n");
    for (size_t i = 0; i < cases.size(); ++i)
        if (chosen(cases[i]))
            summary(cases[i].summary, cases[i].local, cases[i].native, firstMs[i]);
    return 0;
}
