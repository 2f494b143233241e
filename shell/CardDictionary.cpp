/*
 * Keeps the table that describes the fields of the personnel card and makes real tables out of its
 * rows. Rows are read as text into CardFieldRow values; from there one path builds SQL column text
 * for tables that do not exist yet, the other builds FieldDefs for tables that get a new
 * structure. The dictionary has to exist first, because the personnel and appointment tables take
 * their columns from it. The functions for the structure tab work on a dataset the caller holds
 * open and find their place by row number. Program-wide values such as StationNumber, SalaryMode
 * and ListSortField decide who may change a structure and which rows go into it.
 */
#include "shell/CardDictionary.h"

#include "shell/DictionaryRows.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TFormDelete.h"
#include "shell/TFormVopr.h"
#include "shell/TableCopy.h"
#include "shell/TableRebuild.h"
#include "shell/TableWorkers.h"
#include "shell/TextProcedures.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Resolved anew at each call, so a later change of DataPath is followed.
QString cardDataFolder() { return PathResolver::resolve(DataPath); }

// Blanks around the names and letter case do not count: " dann.dbf" equals "DANN.DBF". Two blank
// names are equal too.
bool sameName(const QString &a, const QString &b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// A table name from the dictionary: a plain file name of the folder,
// nothing that reaches elsewhere.
bool isPlainTableName(const QString &name)
{
    const QString n = name.trimmed();
    // The separators and the colon rule out paths and drives, the leading dot rules out "..". A
    // name quotedTable answers with empty text is refused as well, since it could not be put into
    // a statement.
    return !n.isEmpty() && !n.contains(u'/') && !n.contains(u'\\') && !n.contains(u':') && !n.startsWith(u'.')
        && !SqlDatabase::quotedTable(n).isEmpty();
}

// A folder of that name does not count as a table.
bool tableExists(const QString &folder, const QString &name)
{
    return QFileInfo(DbfTable::tablePath(folder, name)).isFile();
}

// Writes one cell and posts at once. In Browse state an edit is opened first; a dataset already
// editing or inserting takes the value into that pending record, and the post stores the record's
// other changes along with it. Failures are shown here, as the caller gets no result.
void setText(Dataset &d, const QString &column, const QString &value)
{
    if (d.state() == Dataset::State::Browse && !d.edit()) {
        Seams::showMessage(d.errorText());
        return;
    }
    if (!d.setValue(column, value) || !d.post())
        Seams::showMessage(d.errorText());
}

// One built-in row, kept as UTF-8 literals until DefaultCardRows decodes it. The width is text
// because the dictionary column is text; "0" stands at types whose size does not come from the
// dictionary.
struct CardDefault
{
    const char *n, *c, *t, *w, *z;
};

// Name, caption, type, width, appointment mark.
const CardDefault kCardDefaults[] = {
    {"KOD", "КОД", "N", "0", "*"}, {"NOM", "NN", "C", "5", ""}, {"LK", "Таб №", "N", "0", ""},
    {"FAM", "Фамилия", "C", "20", ""}, {"IM", "Имя", "C", "12", ""},
    {"OT", "Отчество", "C", "15", ""}, {"FIO", "ФИО", "C", "25", ""}, {"POL", "Пол", "C", "3", ""},
    {"NACH", "Национальность", "C", "16", ""}, {"GR", "Год рождения", "D", "0", ""},
    {"MR", "Место рождения", "C", "55", ""}, {"POD", "Отдел", "C", "50", "*"},
    {"DOL", "Должность", "C", "40", "*"}, {"KDOL", "КД", "C", "3", "*"},
    {"DOL1", "Оклад", "F", "0", "*"}, {"D_DOL", "Дата назначения", "D", "0", "*"},
    {"RAZR", "Разряд", "N", "0", "*"}, {"KLAS", "Кдасс", "N", "0", "*"},
    {"B_KOD", "КОТ", "C", "2", "*"}, {"BB_K", "КГР", "C", "2", "*"},
    {"KAT", "Категория", "C", "10", ""}, {"SOV", "Совместитель", "C", "3", ""},
    {"PM", "Последнее место работы", "C", "50", ""}, {"SER", "Серия", "C", "8", ""},
    {"NP", "Номер", "C", "10", ""}, {"KV", "Кем выдан", "C", "30", ""}, {"KKV", "когда", "D", "0", ""},
    {"INDE", "Индекс", "C", "6", ""}, {"DA1", "Домашний адрес", "C", "60", ""},
    {"TEL", "Телефон", "C", "17", ""}, {"TEL1", "Телефон", "C", "17", ""}, {"DWEE", "H", "C", "1", ""},
    {"DLIT", "Dh", "C", "2", ""}, {"KAL", "Kal", "C", "2", ""}, {"TRUK", "№ трудовой", "C", "12", ""},
    {"INN", "ИНН", "C", "10", ""}, {"PINN", "ИНПС", "C", "20", ""}, {"NTD", "НТД", "D", "0", ""},
    {"MNTD", " ", "N", "0", ""}, {"STAG", "Стаж обший", "N", "0", ""}, {"NSD", "НТД", "D", "0", ""},
    {"MNSD", " ", "N", "0", ""}, {"PSTAG", "Стаж обший", "N", "0", ""},
    {"NPD", "Н" "C" "Д", "D", "0", ""}, // the middle letter is the Latin C, as it always was
    {"MNPD", " ", "N", "0", ""}, {"TSTAG", "Стаж специальный", "N", "0", ""},
    {"DATA_ISP", "", "D", "0", ""}, {"DATA_DOG", "", "D", "0", ""}, {"MET_T", "M", "C", "1", "*"},
    {"METKA", "M", "C", "1", "*"}, {"KNET", "N", "C", "2", "*"}, {"FOTO", "Foto", "C", "50", "*"},
};
// Adding or dropping a built-in row means changing this count too. The order matters as well: FOTO
// is the last row, and IsFixedCardRow takes the personnel rows up to FOTO as permanent.
static_assert(sizeof(kCardDefaults) / sizeof(kCardDefaults[0]) == 52);

// Nothing inside the text is escaped. That is enough for the built-in rows, the only text passed
// here, as none of them contains a quote.
QString quoted(const QString &s) { return u'"' + s + u'"'; }

// CREATE TABLE for a table of the data folder from rows of the dictionary.
bool createFromRows(const QString &table, const QString &columns)
{
    SqlDatabase db(cardDataFolder());
    // Only the table name is quoted here; columns must already be finished SQL text. An error is
    // shown on the spot, so callers just pass the false on.
    if (!db.execute(QStringLiteral("CREATE TABLE ") + SqlDatabase::quotedTable(table) + QStringLiteral(" (") + columns
                    + u')')) {
        Seams::showMessage(db.errorText());
        return false;
    }
    return true;
}

// The dictionary the creation steps read: the fresh local copy, or the
// data folder's own when the copy could not be made.
std::optional<QList<CardFieldRow>> dictionaryForCreation(QString *error)
{
    // CopyTableName is shared program state, so the assignment is visible outside this function
    // too.
    CopyTableName = CardDictionaryTable;
    const bool copied = CopyTableToWorkFolder(CopyTableName);
    // The empty folder name stands for the work folder, where the copy has just been put.
    if (copied)
        return ReadCardDictionary(QString(), CardDictionaryTable, error);
    return ReadCardDictionary(cardDataFolder(), CardDictionaryTable, error);
}

// A table of the data folder from the dictionary rows it takes, with the
// extra columns after them; false when it exists already.
bool createFromDictionary(const QString &table, bool (CardFieldRow::*takes)() const, const QString &extra)
{
    if (tableExists(cardDataFolder(), table))
        return false;
    // From here on a false has been explained to the user by a message, unlike the silent one
    // above for a table that is already there.
    QString error;
    const auto rows = dictionaryForCreation(&error);
    if (!rows) {
        Seams::showMessage(error);
        return false;
    }
    QList<CardFieldRow> mine;
    // takes points to one of the row tests of CardFieldRow, so the same code serves the personnel
    // table and the appointment history.
    for (const CardFieldRow &r : *rows)
        if ((r.*takes)())
            mine << r;
    QString list = CardSqlColumnList(mine);
    // The comma goes in only if the rows gave a column. With no row taken the list is the extra
    // text alone and does not begin with a separator.
    if (!extra.isEmpty())
        list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + extra;
    return createFromRows(table, list);
}

std::optional<QList<CardFieldRow>> readSalaryFields(QString *error)
{
    // The order of these names fixes the indexes v[0] to v[2] used below.
    const auto texts = ReadDictionaryTexts(
        cardDataFolder(), SalaryFieldsTable, {QStringLiteral("file_n"), QStringLiteral("file_w"), QStringLiteral("file_t")},
        error);
    if (!texts)
        return std::nullopt;
    QList<CardFieldRow> rows;
    for (const QStringList &v : *texts) {
        CardFieldRow r;
        r.file_n = v[0];
        r.file_w = v[1];
        r.file_t = v[2];
        // Salary rows get the personnel table as their base, so they can be merged with dictionary
        // rows and an error about a width or a double name shows the right table.
        r.base = PersonnelTable;
        rows << r;
    }
    return rows;
}

// Shows what went wrong with one table of the restructuring.
void reportRebuild(RebuildOutcome outcome, const QString &table, const QString &error)
{
    // Busy has its own wording and the error text is not used for it. Other outcomes are silent
    // when the error is empty, so this may also be called after a success.
    if (outcome == RebuildOutcome::Busy)
        Seams::showMessage(QStringLiteral("База ") + table + QStringLiteral(" занята другим пользователем, структура не изменена"));
    else if (!error.isEmpty()) // a failure, or an index the rebuilt table lost
        Seams::showMessage(error);
}

// Either outcome means the table now has the wanted structure; all others, Busy and Failed among
// them, count as not done.
bool rebuilt(RebuildOutcome o) { return o == RebuildOutcome::Replaced || o == RebuildOutcome::Created; }

} // namespace

bool CardFieldRow::inPersonnelTable() const { return sameName(base, PersonnelTable); }
// The base is not looked at: a marked row of a section table goes into the appointment history as
// well.
bool CardFieldRow::inAppointmentHistory() const { return nazn.trimmed() == u"*"; }

QString CardDictionaryColumnsText()
{
    // The widths limit what a row can describe: a field name has at most 10 characters, a width at
    // most three digits. The columns stand in the order in which ReadCardDictionary asks for them.
    return QStringLiteral("file_n CHARACTER(10), file_c CHARACTER(50), file_t CHARACTER(1), file_w CHARACTER(3), "
                          "file_v CHARACTER(3), file_s CHARACTER(11), file_p CHARACTER(20), nazn CHARACTER(1), "
                          "base CHARACTER(15), vis CHARACTER(1), file_cu CHARACTER(50), file_ce CHARACTER(50)");
}

QList<CardFieldRow> DefaultCardRows()
{
    QList<CardFieldRow> rows;
    for (const CardDefault &d : kCardDefaults) {
        CardFieldRow r;
        r.file_n = QString::fromUtf8(d.n);
        r.file_c = QString::fromUtf8(d.c);
        r.file_t = QString::fromUtf8(d.t);
        r.file_w = QString::fromUtf8(d.w);
        // The display width, the base and the visible mark are the same for all built-in rows.
        // Members not set here stay empty, and CreateCardDictionary leaves their columns out of
        // its INSERT.
        r.file_v = QStringLiteral("10");
        r.nazn = QString::fromUtf8(d.z);
        r.base = PersonnelTable;
        r.vis = QStringLiteral("*");
        rows << r;
    }
    return rows;
}

std::optional<QList<CardFieldRow>> ReadCardDictionary(const QString &folder, const QString &name, QString *error)
{
    // CardFieldRow is filled by position below, so these names must stay in the order of its
    // members. A new column has to be added in both places at the same position.
    const auto texts = ReadDictionaryTexts(folder, name,
                                           {QStringLiteral("file_n"), QStringLiteral("file_c"), QStringLiteral("file_t"),
                                            QStringLiteral("file_w"), QStringLiteral("file_v"), QStringLiteral("file_s"),
                                            QStringLiteral("file_p"), QStringLiteral("nazn"), QStringLiteral("base"),
                                            QStringLiteral("vis"), QStringLiteral("file_cu"), QStringLiteral("file_ce")},
                                           error);
    // No value means the read failed; a dictionary without rows gives an empty list instead.
    if (!texts)
        return std::nullopt;
    QList<CardFieldRow> rows;
    for (const QStringList &v : *texts)
        rows << CardFieldRow{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
    return rows;
}

// The width counts for C and S only: C with "20" gives CHARACTER(20), while N gives INTEGER
// whatever its width. S is stored as plain characters. An unknown type gives empty text, which
// CardSqlColumnList takes as "no column".
QString CardSqlType(const CardFieldRow &row)
{
    const QString t = row.file_t.trimmed();
    if (t == u"C" || t == u"S")
        return QStringLiteral("CHARACTER(") + row.file_w.trimmed() + u')';
    if (t == u"N")
        return QStringLiteral("INTEGER");
    if (t == u"F")
        return QStringLiteral("FLOAT(12,2)");
    if (t == u"D")
        return QStringLiteral("DATE");
    return QString();
}

QString CardSqlColumnList(const QList<CardFieldRow> &rows)
{
    QString list;
    for (const CardFieldRow &r : rows) {
        const QString type = CardSqlType(r);
        if (!type.isEmpty())
            list += QStringLiteral(", ") + r.file_n.trimmed() + u' ' + type;
    }
    // Each column was added with ", " in front, so the first two characters go: ", KOD INTEGER,
    // NOM CHARACTER(5)" becomes "KOD INTEGER, NOM CHARACTER(5)". An empty list stays empty.
    return list.mid(2);
}

// Gives two answers. The result is false only for a bad width, with the reason in error; hasField
// tells whether the type makes a column at all. A row of unknown type is therefore true with
// hasField false, and field is left as it was.
bool CardFieldDef(const CardFieldRow &row, FieldDef *field, bool *hasField, QString *error)
{
    const QString name = row.file_n.trimmed();
    bool ok = false;
    // The width must be a whole number for every type, also for N, F and D, which do not use it.
    // That is why such built-in rows carry "0" and not a blank.
    const int width = row.file_w.trimmed().toInt(&ok);
    if (!ok || width < 0) {
        if (error)
            *error = QStringLiteral("Ширина «%1» поля %2 базы %3 не является целым числом")
                         .arg(row.file_w.trimmed(), name, row.base.trimmed());
        return false;
    }
    const QString t = row.file_t.trimmed();
    *hasField = true;
    // A character column holds 1 to 254 characters, so "0", fine for a date, is refused here.
    if ((t == u"C" || t == u"S") && (width < 1 || width > 254)) {
        if (error)
            *error = QStringLiteral("Ширина «%1» поля %2 базы %3 недопустима").arg(row.file_w.trimmed(), name, row.base.trimmed());
        return false;
    }
    // F has the same 12 and 2 as the FLOAT(12,2) of CardSqlType. The two functions must be changed
    // together, or a rebuilt table would differ from a newly created one.
    if (t == u"C" || t == u"S")
        *field = FieldDef(name, 'C', width);
    else if (t == u"N")
        *field = FieldDef(name, 'N', 11, 0);
    else if (t == u"F")
        *field = FieldDef(name, 'F', 12, 2);
    else if (t == u"D")
        *field = FieldDef(name, 'D', 8);
    else
        *hasField = false;
    return true;
}

// All or nothing: the first bad row or double name ends the work without a list, so a caller never
// rebuilds a table from part of its rows.
std::optional<FieldDefs> CardFieldDefs(const QList<CardFieldRow> &rows, QString *error)
{
    FieldDefs defs;
    QSet<QString> seen;
    for (const CardFieldRow &r : rows) {
        FieldDef f;
        bool has = false;
        if (!CardFieldDef(r, &f, &has, error))
            return std::nullopt;
        // Rows that make no column are passed over before the name test, so a name repeated on
        // such a row is no error.
        if (!has)
            continue;
        // Field names are compared without case: "Tel" after "TEL" is a double name.
        const QString key = f.name.toUpper();
        if (seen.contains(key)) {
            if (error)
                *error = QStringLiteral("Двойное имя поля ") + f.name + QStringLiteral(" в базе ") + r.base.trimmed();
            return std::nullopt;
        }
        seen.insert(key);
        defs << f;
    }
    return defs;
}

// ---- start-up ----

bool CreateCardDictionary()
{
    const QString folder = cardDataFolder();
    if (tableExists(folder, CardDictionaryTable))
        return false;
    SqlDatabase db(folder);
    // The table name is spelled out here and in the INSERT, and has to agree with
    // CardDictionaryTable, which the test above and the clean-up below use.
    bool ok = db.execute(QStringLiteral("CREATE TABLE \"DANN_SK.DBF\" (") + CardDictionaryColumnsText() + u')');
    for (const CardFieldRow &r : DefaultCardRows()) {
        // One flag covers the CREATE and all INSERTs: after the first failure no further statement
        // runs, and the error text is still that of the failed one.
        if (!ok)
            break;
        const QStringList values = {quoted(r.file_n), quoted(r.file_c), quoted(r.file_t), quoted(r.file_w),
                                    quoted(r.file_v), quoted(r.nazn),   quoted(r.base),   quoted(r.vis)};
        ok = db.execute(QStringLiteral("INSERT INTO DANN_SK.DBF (file_n, file_c, file_t, file_w, file_v, nazn, base, vis) "
                                       "VALUES (")
                        + values.join(QStringLiteral(", ")) + u')');
    }
    if (!ok) {
        // Taken before the clean-up, which may add the reason why the file could not be removed.
        QString error = db.errorText();
        // Half a dictionary would pass for a whole one at the next start.
        if (tableExists(folder, CardDictionaryTable)) {
            DbfTable t;
            // Only a table that can be opened exclusively is removed; if another user holds it,
            // the file stays. It is closed before the removal so that our own handle does not
            // stand in the way.
            if (t.open(folder, CardDictionaryTable, OpenMode::Exclusive)) {
                (void)t.close(); // opened only to see nobody holds it
                if (QString kept; !SafeFile::removeFile(DbfTable::tablePath(folder, CardDictionaryTable), &kept))
                    error += u'\n' + kept;
            }
        }
        Seams::showMessage(error);
        return false;
    }
    return true;
}

// All columns come from the dictionary rows whose base is the personnel table, so the dictionary
// must have been created before.
bool CreatePersonnelTable() { return createFromDictionary(PersonnelTable, &CardFieldRow::inPersonnelTable, QString()); }

bool CreateAppointmentHistory()
{
    // RestructureCardTables appends the same two columns as FieldDefs. A change of name or width
    // here belongs there too.
    return createFromDictionary(AppointmentTable, &CardFieldRow::inAppointmentHistory,
                                QStringLiteral("osn CHARACTER(10), Data1 DATE"));
}

// ---- restructuring ----

bool CheckCardDictionary(QString *duplicate)
{
    // Cleared first so the caller can tell the failures apart: false with a name is a double field
    // the caller must report, false without one has already been shown here.
    if (duplicate)
        duplicate->clear();
    DbfTable t;
    if (!t.open(cardDataFolder(), CardDictionaryTable, OpenMode::Shared)) {
        Seams::showMessage(t.errorText());
        return false;
    }
    const int n = t.fieldIndex(QStringLiteral("file_n"));
    const int b = t.fieldIndex(QStringLiteral("base"));
    if (n < 0 || b < 0) {
        Seams::showMessage(QStringLiteral("В таблице DANN_SK.DBF нет полей file_n и base"));
        return false;
    }
    // The duplicates first: a check that fails changes nothing.
    QList<int> blank;
    QSet<QString> seen;
    for (t.first(); !t.eof(); t.next()) {
        // Names may repeat between tables, so only the rows of the personnel table are compared.
        if (!sameName(t.text(b), PersonnelTable))
            continue;
        const QString name = t.text(n).trimmed();
        if (name.isEmpty()) {
            blank << t.recNo();
            continue;
        }
        // The second row with the name ends the check, and the name is handed back as that row
        // spells it.
        if (seen.contains(name.toUpper())) {
            if (duplicate)
                *duplicate = name;
            return false;
        }
        seen.insert(name.toUpper());
    }
    // Blank rows are removed by the record numbers noted during the pass, which relies on a
    // deletion not renumbering the other records.
    for (const int rec : blank) {
        if (!t.goToRecord(rec) || !t.deleteRecord()) {
            Seams::showMessage(t.errorText());
            return false;
        }
    }
    return true;
}

void RestructureCardTables()
{
    // Only station "1" changes structures; elsewhere the call ends without a message.
    if (StationNumber != u"1")
        return;
    const QString data = cardDataFolder();
    QString error;

    // The answer 1 is yes. Any other answer skips the personnel and appointment tables only; the
    // section tables further down still get their own questions.
    if (AskQuestion(QStringLiteral("Изменить структуру"), QStringLiteral("карточек в базе"), QStringLiteral("DANN.DBF?"),
                    QString())
        == 1) {
        if (!ListSortField.isEmpty()) {
            // The sort field may be a field the change removes: the change
            // waits until the list no longer sorts by it.
            if (!WriteSetupValue(QStringLiteral("iND"), QString()))
                return;
            // Cleared only after the setup value has been written, so the running program and the
            // setup file do not disagree when the write fails.
            ListSortField.clear();
            // The list's sort index of the working copy; none is no matter.
            DbfTable work;
            // A working copy that is missing or cannot be had exclusively is passed over without a
            // word.
            if (tableExists(QString(), PersonnelTable) && work.open(QString(), PersonnelTable, OpenMode::Exclusive)) {
                for (const IndexDef &i : work.indexes())
                    if (i.name == u"IFIO" && !work.deleteIndex(i.name))
                        Seams::showMessage(work.errorText()); // the sort only; the restructuring goes on
            }
        }
        QString duplicate;
        // Other failures have been shown by the check itself, so only a double name is reported
        // here.
        if (!CheckCardDictionary(&duplicate)) {
            if (!duplicate.isEmpty())
                Seams::showMessage(QStringLiteral("Двойное имя поля ") + duplicate + QStringLiteral(" в базе DANN.DBF"));
            return;
        }
        // Read after the check, which may just have deleted blank rows.
        const auto rows = ReadCardDictionary(data, CardDictionaryTable, &error);
        if (!rows) {
            Seams::showMessage(error);
            return;
        }
        QList<CardFieldRow> personnel, appointment;
        if (SalaryMode == u"1") {
            const auto salary = readSalaryFields(&error);
            if (!salary) {
                Seams::showMessage(error);
                return;
            }
            personnel = *salary;
            // In this mode the salary fields come first and win: a dictionary row of the same name
            // is left out, which also keeps the merged list free of double names. If both have
            // KOD, the salary table's width and type are used.
            for (const CardFieldRow &r : *rows) {
                if (!r.inPersonnelTable())
                    continue;
                const bool inSalary = std::any_of(salary->begin(), salary->end(),
                                                  [&](const CardFieldRow &s) { return sameName(s.file_n, r.file_n); });
                if (!inSalary)
                    personnel << r;
            }
        } else {
            for (const CardFieldRow &r : *rows)
                if (r.inPersonnelTable())
                    personnel << r;
        }
        // The history takes its rows from the dictionary in either salary mode.
        for (const CardFieldRow &r : *rows)
            if (r.inAppointmentHistory())
                appointment << r;
        // Both tables are defined before either is replaced, so a bad row
        // never leaves one rebuilt and the other not.
        const auto personnelDefs = CardFieldDefs(personnel, &error);
        if (!personnelDefs) {
            Seams::showMessage(error);
            return;
        }
        auto appointmentDefs = CardFieldDefs(appointment, &error);
        // A marked field named OSN or DATA1 would collide with the two columns appended below. The
        // definitions are dropped in that case, so that the common error branch reports it.
        if (appointmentDefs) {
            for (const char *extra : {"OSN", "DATA1"})
                if (std::any_of(appointmentDefs->begin(), appointmentDefs->end(),
                                [&](const FieldDef &f) { return f.name == QLatin1String(extra); })) {
                    error = QStringLiteral("Двойное имя поля %1 в базе NAZN.DBF").arg(QLatin1String(extra));
                    appointmentDefs.reset();
                    break;
                }
        }
        if (!appointmentDefs) {
            Seams::showMessage(error);
            return;
        }
        *appointmentDefs << FieldDef(QStringLiteral("Osn"), 'C', 10) << FieldDef(QStringLiteral("Data1"), 'D', 8);

        // A table that is not there yet is created instead of counting as a failure.
        RebuildOptions options;
        options.createMissing = true;
        RebuildOutcome o = RebuildSharedTable(data, PersonnelTable, *personnelDefs, QString(), CardScratchTable, options,
                                              &error);
        // Without a new personnel table the run ends here; the appointment history and the section
        // tables stay untouched.
        if (!rebuilt(o)) {
            reportRebuild(o, PersonnelTable, error);
            return;
        }
        // Reset as soon as the personnel table is in place; a failure with the appointment table
        // afterwards does not bring the old value back.
        UserFieldsPresent = 0;
        o = RebuildSharedTable(data, AppointmentTable, *appointmentDefs, QString(), CardScratchTable, options, &error);
        if (!rebuilt(o)) {
            reportRebuild(o, AppointmentTable, error);
            return;
        }
    }

    // Section tables, in the order of their first row.
    const auto rows = ReadCardDictionary(data, CardDictionaryTable, &error);
    // The dictionary is read again because this part also runs when the first question was
    // declined and nothing has been read.
    if (!rows) {
        Seams::showMessage(error);
        return;
    }
    QStringList bases;
    for (const CardFieldRow &r : *rows) {
        const QString b = r.base.trimmed();
        if (b.isEmpty() || r.inPersonnelTable())
            continue;
        // The first spelling of a name is kept: the bases A.DBF, B.DBF, a.dbf give A.DBF and
        // B.DBF.
        if (!std::any_of(bases.begin(), bases.end(), [&](const QString &x) { return sameName(x, b); }))
            bases << b;
    }
    for (const QString &base : bases) {
        // An unusable name costs only its own table; the loop goes on with the next.
        if (!isPlainTableName(base)) {
            Seams::showMessage(QStringLiteral("Недопустимое имя базы ") + base);
            continue;
        }
        QList<CardFieldRow> mine;
        for (const CardFieldRow &r : *rows)
            if (sameName(r.base, base))
                mine << r;
        const auto defs = CardFieldDefs(mine, &error);
        // Unlike a bad table name, a bad field definition ends the whole run, without the closing
        // message. Tables rebuilt before it keep their new structure.
        if (!defs) {
            Seams::showMessage(error);
            return;
        }
        RebuildOptions options;
        // Changing an existing table needs a yes; a missing one is created without asking, as
        // there is no data to convert.
        if (tableExists(data, base)) {
            if (AskQuestion(QStringLiteral("Изменить структуру"), QStringLiteral("карточек в базе"), base + u'?', QString())
                != 1)
                continue;
        } else {
            options.createMissing = true;
        }
        const RebuildOutcome o = RebuildSharedTable(data, base, *defs, QString(), CardScratchTable, options, &error);
        // Called for every outcome, since a successful rebuild may still have an index to report.
        // After a failure the next table is tried.
        reportRebuild(o, base, error);
    }
    // Tells that the run is over, not that every table was changed: declined and busy tables lead
    // here too.
    Seams::showMessage(QStringLiteral("Конец преобразования"));
}

// ---- the card-structure tab ----

bool IsCardFieldType(const QString &type)
{
    // Exactly one capital letter: "c" and "CN" are refused. The size test comes first, so type[0]
    // is not read from an empty text.
    return type.size() == 1 && QStringLiteral("CNFDS").contains(type[0]);
}

void CheckCardCell(Dataset &dictionary, const QString &column)
{
    if (StationNumber != u"1" || !HasCurrentRow(dictionary))
        return;
    // Only the type and name columns have a rule; any other column passes unchecked.
    if (column.compare(QStringLiteral("file_t"), Qt::CaseInsensitive) == 0) {
        const QString type = TrimRight(dictionary.text(QStringLiteral("file_t")));
        if (!IsCardFieldType(type)) {
            // A wrong type is emptied, not set back to its former value, and the message then asks
            // for a new one.
            setText(dictionary, QStringLiteral("file_t"), QString());
            Seams::showMessage(QStringLiteral("Установите для поля значения типа C N F D S"));
        }
    } else if (column.compare(QStringLiteral("file_n"), Qt::CaseInsensitive) == 0) {
        const QString name = dictionary.text(QStringLiteral("file_n"));
        const QString upper = ChangeCase(name, 1);
        // Written only if the case really changes, which spares an edit and a post for a name that
        // is already in capitals.
        if (upper != name)
            setText(dictionary, QStringLiteral("file_n"), upper);
    }
}

// The values of the first column of a work folder table, in table order, with blanks and repeats
// kept. A blank or unusable name, or a table that does not open, gives an empty list and no
// message.
QStringList CardLookupValues(const QString &lookupTable)
{
    QStringList values;
    if (IsBlank(lookupTable) || !isPlainTableName(lookupTable))
        return values;
    DbfTable t;
    if (!t.open(QString(), lookupTable.trimmed(), OpenMode::Shared) || t.fieldCount() == 0)
        return values;
    for (t.first(); !t.eof(); t.next())
        values << t.text(0).trimmed();
    return values;
}

void ToggleCardMark(Dataset &dictionary, const QString &column)
{
    if (StationNumber != u"1" || !HasCurrentRow(dictionary))
        return;
    const bool vis = column.compare(QStringLiteral("vis"), Qt::CaseInsensitive) == 0;
    const bool nazn = column.compare(QStringLiteral("nazn"), Qt::CaseInsensitive) == 0;
    if (!vis && !nazn)
        return;
    // The column is addressed by its own spelling from here on, however the caller wrote it.
    const QString name = vis ? QStringLiteral("vis") : QStringLiteral("nazn");
    // Any mark counts as set: a blank cell gets "*", everything else is emptied.
    setText(dictionary, name, dictionary.text(name).trimmed().isEmpty() ? QStringLiteral("*") : QString());
}

namespace {

// The names and bases of the rows as the tab's grid shows them.
QList<CardFieldRow> namesAndBases(const Dataset &d)
{
    const int n = d.fieldIndex(QStringLiteral("file_n"));
    const int b = d.fieldIndex(QStringLiteral("base"));
    QList<CardFieldRow> rows;
    QVariantList values;
    for (int r = 0; r < d.recordCount(); ++r) {
        CardFieldRow row;
        // A row that cannot be read is still added, empty, so that index i of the list stays row i
        // of the grid. The callers use these indexes to move to and delete rows.
        if (d.rowValues(r, &values)) {
            row.file_n = values.value(n).toString().trimmed();
            row.base = values.value(b).toString().trimmed();
        }
        rows << row;
    }
    return rows;
}

// The dictionary written anew with record before row place: through a file
// that replaces the table only when complete, so that a failure leaves every
// row as it was. The table is opened exclusively for it, the test that no
// other workstation has it open, and then opened again as it was.
bool insertRecord(DbfTable &dictionary, int place, const QByteArray &record)
{
    // Path, name and mode are noted while the table is open, because it has to be opened again the
    // same way at the end.
    const QFileInfo file(dictionary.path());
    const QString folder = file.absolutePath() + u'/';
    const QString name = file.fileName();
    const OpenMode mode = dictionary.openMode();
    bool inserted = false;
    // If closing fails, nothing is written and only the reopening below is tried.
    if (!dictionary.close()) {
        Seams::showMessage(dictionary.errorText());
    } else {
        DbfTable whole;
        if (!whole.open(folder, name, OpenMode::Exclusive)) {
            Seams::showMessage(QStringLiteral("Поле не добавлено: ") + whole.errorText());
        } else {
            QByteArray records;
            for (int r = 0; r < whole.recordCount(); ++r) {
                // The new record goes in front of the row that now has this number: place 1 with
                // rows A and B gives A, new, B.
                if (r == place)
                    records += record;
                records += QByteArray(whole.rawRecord(whole.recNoOfRow(r)), whole.recordLength());
            }
            // A place at or behind the end was not met in the loop, so the record is added last.
            if (place >= whole.recordCount())
                records += record;
            bool given = false;
            // The callback hands over blocks until it returns false. All records are ready in one
            // block, so given lets it answer once and then end.
            inserted = whole.rewriteRecords([&](QByteArray *block) {
                if (given)
                    return false;
                given = true;
                *block += records;
                return true;
            });
            if (!inserted)
                Seams::showMessage(whole.errorText());
        }
    }
    // Done on every path, so the caller's table is open again even when nothing was inserted. The
    // exclusive table has left its scope by now and no longer blocks this. A failed reopening
    // gives false even if the record was written, as the caller could not go on with the table.
    if (!dictionary.open(folder, name, mode)) {
        Seams::showMessage(dictionary.errorText());
        return false;
    }
    return inserted;
}

} // namespace

// For the personnel table the place is the end of the unbroken run of its rows at the top: with
// two personnel rows, one section row and another personnel row it is 2. For another base it is
// just behind its last row, or the end of the list if the base has no row yet.
int CardRowPlace(const QList<CardFieldRow> &rows, const QString &base)
{
    int place = 0;
    if (sameName(base, PersonnelTable)) {
        while (place < rows.size() && rows[place].inPersonnelTable())
            ++place;
        return place;
    }
    place = int(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        if (sameName(rows[i].base, base))
            place = i + 1;
    return place;
}

// Personnel rows up to and including the first FOTO are permanent, those behind it belong to the
// user. With the 52 built-in rows FOTO has index 51, so row 51 is fixed and a personnel row at 52
// is not. Rows of other bases and numbers outside the list are never fixed.
bool IsFixedCardRow(const QList<CardFieldRow> &rows, int row)
{
    if (row < 0 || row >= rows.size() || !rows[row].inPersonnelTable())
        return false;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].inPersonnelTable() && sameName(rows[i].file_n, QStringLiteral("FOTO")))
            return row <= i;
    // Without a FOTO row the border is unknown, and every personnel row counts as fixed.
    return true;
}

// Answers beforehand, without a message, whether DeleteCardRow would accept the row. All rows are
// read for it at each call.
bool CardRowRemovable(const Dataset &dictionary, int row)
{
    return StationNumber == u"1" && dictionary.isActive() && row >= 0 && row < dictionary.recordCount()
        && !IsFixedCardRow(namesAndBases(dictionary), row);
}

// Gives the number of the row to fill in, or -1 when there is none.
int AddCardRow(DbfTable &dictionary)
{
    if (StationNumber != u"1" || !dictionary.isActive())
        return -1;
    const QList<CardFieldRow> rows = namesAndBases(dictionary);
    // A row the user added but has not named yet is given back instead of a second one, so
    // repeated calls do not pile up blank rows.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].file_n.isEmpty() && !IsFixedCardRow(rows, i))
            return i;
    QString base = PersonnelTable;
    const int current = HasCurrentRow(dictionary) ? dictionary.currentRow() : -1;
    // The new row joins the section of the current row; without a current row, or with a blank or
    // personnel base, it becomes a personnel field.
    if (current >= 0 && current < rows.size() && !rows[current].base.isEmpty() && !rows[current].inPersonnelTable())
        base = rows[current].base;
    const int place = CardRowPlace(rows, base);

    // The values are put into a raw record first, so that inserting and appending below store
    // exactly the same ones.
    QByteArray record = dictionary.blankRecord();
    const bool filled = dictionary.setFieldValue(&record, dictionary.fieldIndex(QStringLiteral("file_t")), QStringLiteral("C"))
        && dictionary.setFieldValue(&record, dictionary.fieldIndex(QStringLiteral("file_w")), QStringLiteral("10"))
        // The list column and the second sheet's input, in pixels: wide
        // enough to read a value.
        && dictionary.setFieldValue(&record, dictionary.fieldIndex(QStringLiteral("file_v")), QStringLiteral("100"))
        && dictionary.setFieldValue(&record, dictionary.fieldIndex(QStringLiteral("base")), base);
    // The chain stops at the first value that cannot be set, before anything has been written to
    // the table.
    if (!filled) {
        Seams::showMessage(QStringLiteral("В таблице DANN_SK.DBF нет полей file_t, file_w, file_v и base"));
        return -1;
    }
    // A place in the middle means writing the whole file anew, which needs the table exclusively;
    // the end of the list takes a plain append.
    if (place < rows.size()) {
        if (!insertRecord(dictionary, place, record))
            return -1;
    } else {
        // The last row: one append of the same values.
        bool appended = dictionary.append();
        for (int f = 0; appended && f < dictionary.fieldCount(); ++f)
            appended = dictionary.setValue(f, dictionary.fieldValue(record.constData(), f));
        if (!appended || !dictionary.post()) {
            Seams::showMessage(dictionary.errorText());
            // Drops the half-made row, so that the table is not left in an unfinished insert.
            dictionary.cancel();
            return -1;
        }
    }
    // An insertion has closed and reopened the table and lost its position, so the new row is made
    // current by its number.
    dictionary.moveToRow(place);
    return place;
}

bool DeleteCardRow(Dataset &dictionary)
{
    if (StationNumber != u"1" || !HasCurrentRow(dictionary))
        return false;
    // Noted before the question, since the deletion must hit the row that was current when the
    // user asked for it.
    const int row = dictionary.currentRow();
    const QList<CardFieldRow> rows = namesAndBases(dictionary);
    if (IsFixedCardRow(rows, row)) {
        Seams::showMessage(QStringLiteral("Поле ") + rows.value(row).file_n
                           + QStringLiteral(" - постоянное поле карточки. Удалить можно только поле пользователя"));
        return false;
    }
    TFormDelete::Ask();
    const bool confirmed = Relay::confirmed();
    // The answer is read first and then taken off the relay, so that it cannot count for a later
    // question.
    Relay::take(Relay::Confirm);
    if (!confirmed)
        return false;
    // Moves back to the noted row in case the current one changed while the question was open.
    if (!dictionary.moveToRow(row) || !dictionary.deleteRecord()) {
        Seams::showMessage(dictionary.errorText());
        return false;
    }
    return true;
}

void DeleteFirstBlankCardRow(Dataset &dictionary)
{
    // An edit in progress is left alone; moving through the rows would interfere with it.
    if (!dictionary.isActive() || dictionary.state() != Dataset::State::Browse)
        return;
    for (dictionary.first(); !dictionary.eof(); dictionary.next()) {
        // Removes one row at most per call, whatever its base, and stops there.
        if (dictionary.text(QStringLiteral("file_n")).trimmed().isEmpty()) {
            if (!dictionary.deleteRecord())
                Seams::showMessage(dictionary.errorText());
            return;
        }
    }
}

void PackDictionaries()
{
    // The test covers both tables: without the dictionary, TAB.DBF is not packed either.
    if (!tableExists(cardDataFolder(), CardDictionaryTable))
        return;
    PackTable(DataPath + CardDictionaryTable);
    PackTable(DataPath + QStringLiteral("TAB.DBF"));
}

// ---- widths the card's inputs need ----

namespace {

// Columns whose card input is wider than the width they were once created
// with: the phones' masked text, the photograph name, the order number.
struct Widening
{
    // The width is a minimum; a column that is already wider keeps its size.
    const char *table, *field;
    int width;
};
const Widening kWidenings[] = {
    {"DANN.DBF", "TEL", 17}, {"DANN.DBF", "TEL1", 17}, {"DANN.DBF", "FOTO", 50},
    {"NAZN.DBF", "FOTO", 50}, {"NAZN.DBF", "OSN", 10},
};

} // namespace

// Works in two steps, each touching only what is too narrow: first the widths written in the
// dictionary rows, then the columns of the two tables. The result is true if either step changed
// something, so a call that finds everything wide enough gives false.
bool WidenCardColumns()
{
    if (StationNumber != u"1")
        return false;
    const QString data = cardDataFolder();
    bool changed = false;
    // The dictionary first, so a later restructuring keeps the widths.
    {
        DbfTable d;
        if (tableExists(data, CardDictionaryTable) && d.open(data, CardDictionaryTable, OpenMode::Shared)) {
            for (d.first(); !d.eof(); d.next()) {
                if (!sameName(d.text(QStringLiteral("base")), PersonnelTable))
                    continue;
                const QString name = d.text(QStringLiteral("file_n")).trimmed();
                // Only the personnel entries apply to dictionary rows. A TEL row with "12" gets
                // "17", one with "20" stays; a blank or unreadable width counts as 0 and is raised
                // too.
                for (const Widening &w : kWidenings)
                    if (QLatin1String(w.table) == PersonnelTable && name.compare(QLatin1String(w.field), Qt::CaseInsensitive) == 0
                        && d.text(QStringLiteral("file_w")).trimmed().toInt() < w.width) {
                        if (d.edit()) {
                            if (d.setValue(QStringLiteral("file_w"), QString::number(w.width)) && d.post()) {
                                changed = true;
                            } else {
                                Seams::showMessage(d.errorText());
                                // Gives up the pending edit before the loop moves to the next
                                // record.
                                d.cancel();
                            }
                        }
                    }
            }
            // Closed by hand and not left to the end of the scope, so that an error on closing can
            // be shown.
            if (!d.close())
                Seams::showMessage(d.errorText());
        }
    }
    for (const QString &table : {PersonnelTable, AppointmentTable}) {
        if (!tableExists(data, table))
            continue;
        FieldDefs defs;
        {
            // The inner scope lets go of the table before the rebuild, which has to replace it;
            // the field list has been copied out by then.
            DbfTable t;
            if (!t.open(data, table, OpenMode::Shared))
                continue;
            defs = t.fields();
        }
        bool narrow = false;
        // The list is changed in place and keeps all other fields as they are, so the rebuild
        // differs from the old table only in the widened columns. Fields that are not text are
        // left out even if the name fits.
        for (FieldDef &f : defs)
            for (const Widening &w : kWidenings)
                if (sameName(QLatin1String(w.table), table) && f.name.compare(QLatin1String(w.field), Qt::CaseInsensitive) == 0
                    && f.kind() == FieldKind::Text && f.length < w.width) {
                    f.length = w.width;
                    narrow = true;
                }
        if (!narrow)
            continue;
        QString error;
        RebuildOptions options;
        const RebuildOutcome o = RebuildSharedTable(data, table, defs, QString(), CardScratchTable, options, &error);
        // Only a failure is shown. A busy table is passed over quietly: its columns are still
        // narrow, so a later call tries again.
        if (o == RebuildOutcome::Failed)
            reportRebuild(o, table, error);
        changed = changed || rebuilt(o);
    }
    return changed;
}
