// A few fields of many records set from each record's own bytes, a block
// of records at a time (the start-up's service lengths): the same file as
// editing each record, cards held elsewhere left alone, another process's
// edits of the same blocks kept, and each disk fault at each call.
#include "DbTestUtil.h"
#include "support/DiskFaults.h"
#include "support/RecordHolder.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

constexpr int kCards = 3000; // several blocks, several journal flushes of one
const FieldDefs kCardFields = {FieldDef("KOD", 'N', 6), FieldDef("FIO", 'C', 250), FieldDef("STAG", 'N', 3),
                           FieldDef("DATA_ISP", 'D', 8), FieldDef("MET_T", 'C', 1)};
enum { Kod, Fio, Stag, DataIsp, MetT };

// kCards cards, every 97th deleted, written in one piece.
void makeCards(const QString &folder, const QString &name)
{
    ASSERT_TRUE(DbfTable::create(folder, name, kCardFields));
    DbfTable t;
    ASSERT_TRUE(t.open(folder, name));
    QByteArray records;
    for (int i = 1; i <= kCards; ++i) {
        QByteArray r = t.blankRecord();
        EXPECT_TRUE(t.setFieldValue(&r, Kod, i)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&r, Fio, QStringLiteral("Сотрудник %1").arg(i))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&r, Stag, i % 7)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&r, DataIsp, QDate(2024, 1, 1).addDays(i % 3))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&r, MetT, "*")) << t.errorText().toStdString();
        if (i % 97 == 0)
            r[0] = '*';
        records += r;
    }
    ASSERT_EQ(t.appendRecords(records), 1);
}

// What a card's bytes call for: its length from its number, and the date
// reset on every other card; nothing for a deleted one.
QList<QPair<int, QVariant>> dueOf(const DbfTable &t, const char *record)
{
    if (DbfTable::isDeletedRecord(record))
        return {};
    const qint64 kod = t.fieldInteger(record, Kod);
    QList<QPair<int, QVariant>> out{{Stag, kod * 3 % 40}};
    if (kod % 2)
        out.append({DataIsp, QDate(2000, 1, 1)});
    return out;
}

bool writeNew(DbfTable &t, const QList<int> &recs)
{
    return t.writeFields(recs, {Stag, DataIsp},
                         [&t](int, QByteArray *r) {
                             for (const auto &[field, value] : dueOf(t, r->constData()))
                                 if (!t.setFieldValue(r, field, value))
                                     return false;
                             return true;
                         },
                         DbfTable::WhenHeld::Skip);
}

// The old way: each card edited (refused while held elsewhere), its fields
// set, posted.
bool editOneByOne(DbfTable &t, const QList<int> &recs)
{
    for (int rec : recs) {
        if (!t.goToRecord(rec) || !t.edit())
            continue;
        for (const auto &[field, value] : dueOf(t, t.rawRecord(rec)))
            if (!t.setValue(field, value))
                return false;
        if (!t.post())
            return false;
    }
    return true;
}

} // namespace

TEST(FieldsWrite, SameFileAsEditingEachRecord)
{
    struct Case
    {
        const char *what;
        QList<int> recs;
    };
    const Case cases[] = {
        {"every card", range(1, kCards)},
        {"every third", range(2, kCards, 3)},
        {"far apart, unsorted, twice", {kCards, 1, 1500, 2, 1500}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        makeCards(tmp.path(), "A");
        makeCards(tmp.path(), "B");
        // Card 10 held on another workstation, card 20 by this process's
        // card window.
        RecordHolder elsewhere(tmp, tmp.path(), {"A.DBF", "B.DBF"}, {10});
        DbfTable a, b, ownA, ownB;
        ASSERT_TRUE(a.open(tmp.path(), "A") && b.open(tmp.path(), "B"));
        ASSERT_TRUE(ownA.open(tmp.path(), "A") && ownB.open(tmp.path(), "B"));
        ASSERT_TRUE(ownA.holdRecord(20, 3) && ownB.holdRecord(20, 3));
        {
            DbfTable::Operation operation;
            ASSERT_TRUE(writeNew(a, c.recs)) << a.errorText().toStdString();
            ASSERT_TRUE(editOneByOne(b, c.recs)) << b.errorText().toStdString();
            ASSERT_TRUE(operation.finish());
        }
        elsewhere.release();
        EXPECT_TRUE(a.close()) << a.errorText().toStdString();
        EXPECT_TRUE(b.close()) << b.errorText().toStdString();
        EXPECT_EQ(tmp.read("A.DBF"), tmp.read("B.DBF"));
        ASSERT_TRUE(a.open(tmp.path(), "A"));
        if (c.recs.contains(10)) {
            EXPECT_EQ(a.fieldInteger(a.rawRecord(10), Stag), 3); // left as it was
            EXPECT_EQ(a.fieldInteger(a.rawRecord(20), Stag), 20); // written
        }
    }
}

// Another workstation edits other fields of cards in the same blocks all
// the while: every edit it made stays, and once it stops every card gets
// its fields.
TEST(FieldsWrite, EditsOfAnotherProcessInTheSameBlocksStay)
{
    TempDir tmp;
    makeCards(tmp.path(), "A");
    const QString log = tmp.file("log"), stop = tmp.file("stop");
    const pid_t pid = ::fork();
    if (pid == 0) {
        DbfTable t;
        if (!t.open(tmp.path(), "A"))
            ::_exit(2);
        const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        for (int n = 1; !QFileInfo::exists(stop); ++n) {
            const int rec = 1 + n % 60;
            if (t.goToRecord(rec) && t.edit() && t.setValue(Fio, QStringLiteral("Правка %1").arg(n)) && t.post()) {
                const QByteArray line = QByteArray::number(rec) + ' ' + QByteArray::number(n) + '\n';
                if (::write(fd, line.constData(), size_t(line.size())) != line.size())
                    ::_exit(3);
            } else {
                t.cancel();
            }
        }
        ::_exit(0);
    }
    int status = 0;
    while (!QFileInfo(log).size()) {
        ASSERT_NE(::waitpid(pid, &status, WNOHANG), pid) << "the editor stopped: " << status;
        ::usleep(1000);
    }
    DbfTable a;
    ASSERT_TRUE(a.open(tmp.path(), "A"));
    const QList<int> all = range(1, kCards);
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(writeNew(a, all)) << a.errorText().toStdString();
        ASSERT_TRUE(a.writeField(range(1, 80), MetT, round % 2 ? "*" : "")) << a.errorText().toStdString();
    }
    tmp.write("stop", QByteArray());
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(writeNew(a, all)) << a.errorText().toStdString();

    QHash<int, int> last; // the edit each card got last
    int edits = 0;
    for (const QByteArray &line : tmp.read("log").split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) {
            last[parts[0].toInt()] = parts[1].toInt();
            ++edits;
        }
    }
    EXPECT_GT(edits, 40);
    DbfTable check;
    ASSERT_TRUE(check.open(tmp.path(), "A"));
    int lost = 0;
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        lost += check.fieldText(check.rawRecord(it.key()), Fio).trimmed() != QStringLiteral("Правка %1").arg(it.value());
    EXPECT_EQ(lost, 0) << "of " << last.size() << " cards edited " << edits << " times";
    for (int rec = 1; rec <= kCards; ++rec) {
        const char *r = check.rawRecord(rec);
        if (!DbfTable::isDeletedRecord(r))
            ASSERT_EQ(check.fieldInteger(r, Stag), rec * 3 % 40) << rec;
    }
}

// Each disk fault at each call of a block write inside an operation: done
// means every card has its fields; a failure says so in the system's
// words; the table opens, each card as it was or as written.
TEST(FieldsWrite, EachDiskFaultAtEachCall)
{
    TempDir seed;
    makeCards(seed.path(), "A");
    const QByteArray before = seed.read("A.DBF");
    TempDir tmp;
    bool done = false;
    QString message;
    FaultFigures figures;
    runWithEachFault(
        [&] { tmp.write("A.DBF", before); },
        [&] {
            DbfTable::Operation operation;
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "A"));
            const bool wrote = writeNew(t, range(1, 400));
            message = t.errorText();
            const bool finished = operation.finish();
            if (wrote && !finished)
                message = t.errorText();
            const bool closed = t.close();
            if (wrote && finished && !closed)
                message = t.errorText();
            done = wrote && finished && closed;
        },
        [&](const DiskFault &, int) {
            ++figures.runs;
            DbfTable t;
            if (!t.open(tmp.path(), "A") || t.isDamaged()) {
                ++figures.unopened;
                return;
            }
            int written = 0;
            for (int rec = 1; rec <= 400; ++rec) {
                const char *r = t.rawRecord(rec);
                const qint64 stag = t.fieldInteger(r, Stag);
                const QDate day = t.fieldDate(r, DataIsp);
                const bool asBefore = stag == rec % 7 && day == QDate(2024, 1, 1).addDays(rec % 3);
                const bool asWritten = DbfTable::isDeletedRecord(r)
                                       || (stag == rec * 3 % 40 && day == (rec % 2 ? QDate(2000, 1, 1) : QDate(2024, 1, 1).addDays(rec % 3)));
                figures.lost += !asBefore && !asWritten;
                written += asWritten;
                EXPECT_EQ(t.fieldText(r, Fio).trimmed(), QStringLiteral("Сотрудник %1").arg(rec)) << rec;
            }
            if (done) {
                ++figures.reportedDone;
                figures.doneButNot += written != 400;
            } else {
                figures.failed(message);
                EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка"))) << message.toStdString();
            }
        });
    figures.print("a block write of two fields of 400 cards");
}

// The index over the written fields follows each record from the key its
// bytes had to the key they have: walked in its order it is the index
// built afresh over the written file, no key left behind.
TEST(FieldsWrite, IndexOverTheWrittenFieldsIsTheOneBuiltAfresh)
{
    TempDir tmp;
    makeCards(tmp.path(), "A");
    const QString key = QStringLiteral("STR(STAG,3)+DTOS(DATA_ISP)+STR(KOD,6)");
    const auto order = [&](DbfTable &t) {
        QList<int> recs;
        for (t.first(); !t.eof(); t.next())
            recs << t.recNo();
        return recs;
    };
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "A"));
    ASSERT_TRUE(t.addIndex("LEN", key));
    ASSERT_TRUE(t.setActiveIndex("LEN"));
    const QList<int> before = order(t);
    ASSERT_TRUE(writeNew(t, range(1, kCards)));
    const QList<int> written = order(t);
    EXPECT_NE(written, before);
    DbfTable fresh;
    ASSERT_TRUE(fresh.open(tmp.path(), "A"));
    ASSERT_TRUE(fresh.addIndex("LEN", key));
    ASSERT_TRUE(fresh.setActiveIndex("LEN"));
    EXPECT_EQ(written, order(fresh));
}

// A Visual FoxPro table's nullable fields: a value written into a null
// field clears its null bit, a null written sets it, and the null bits of
// the fields not written stay as they were: the same file as editing each
// record, by one field and by many.
TEST(FieldsWrite, NullBitsOfNullableFieldsGoWithTheirValues)
{
    const QString python = pythonWithDbf();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with the dbf package is not here";
    TempDir tmp;
    QProcess p;
    p.start(python, {"-c",
                     "import dbf, sys\n"
                     "t = dbf.Table(sys.argv[1], 'KOD N(6,0); NOTE C(10) NULL; CNT N(5,0) NULL; D D NULL',"
                     " dbf_type='vfp', codepage='cp1251')\n"
                     "t.open(dbf.READ_WRITE)\n"
                     "for i in range(1, 41):\n"
                     "    t.append((i, None if i % 2 else 'n%d' % i, None if i % 3 else i, None))\n"
                     "t.close()\n",
                     tmp.path() + "/A.dbf"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const char *name : {"B", "C", "D", "O"})
        ASSERT_TRUE(QFile::copy(tmp.path() + "/A.dbf", tmp.path() + "/" + name + ".dbf"));
    enum { Kod, Note, Cnt, Day };
    // Every other card's count set, the others' made null; every third
    // card's date set.
    const auto setOne = [](DbfTable &t, int rec, QByteArray *r) {
        const QVariant cnt = rec % 2 ? QVariant(rec * 10) : QVariant();
        if (!t.setFieldValue(r, Cnt, cnt))
            return false;
        return rec % 3 || t.setFieldValue(r, Day, QDate(2024, 5, rec % 28 + 1));
    };
    const QList<int> all = range(1, 40);
    {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "A"));
        ASSERT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
        ASSERT_TRUE(t.fieldCanBeNull(Cnt));
        ASSERT_TRUE(t.writeFields(all, {Cnt, Day}, [&](int rec, QByteArray *r) { return setOne(t, rec, r); }))
            << t.errorText().toStdString();
    }
    {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "B"));
        for (int rec : all) {
            ASSERT_TRUE(t.goToRecord(rec) && t.edit());
            QByteArray r(t.rawRecord(rec), t.blankRecord().size());
            ASSERT_TRUE(setOne(t, rec, &r));
            EXPECT_TRUE(t.setValue("CNT", t.fieldIsNull(r.constData(), Cnt) ? QVariant() : t.fieldValue(r.constData(), Cnt))) << t.errorText().toStdString();
            if (rec % 3 == 0)
                EXPECT_TRUE(t.setValue("D", t.fieldValue(r.constData(), Day))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }
    EXPECT_EQ(tmp.read("A.dbf"), tmp.read("B.dbf"));
    {
        // One field, one value, into null and non-null records alike.
        DbfTable c, d, o;
        ASSERT_TRUE(o.open(tmp.path(), "O"));
        ASSERT_TRUE(c.open(tmp.path(), "C"));
        ASSERT_TRUE(c.writeField(all, Cnt, 7)) << c.errorText().toStdString();
        ASSERT_TRUE(d.open(tmp.path(), "D"));
        ASSERT_TRUE(d.writeField(all, Cnt, QVariant())) << d.errorText().toStdString();
        for (int rec : all) {
            EXPECT_FALSE(c.fieldIsNull(c.rawRecord(rec), Cnt)) << rec;
            EXPECT_EQ(c.fieldValue(c.rawRecord(rec), Cnt).toInt(), 7) << rec;
            EXPECT_TRUE(d.fieldIsNull(d.rawRecord(rec), Cnt)) << rec;
            for (DbfTable *t : {&c, &d})
                for (int f : {Note, Day})
                    EXPECT_EQ(t->fieldIsNull(t->rawRecord(rec), f), o.fieldIsNull(o.rawRecord(rec), f)) << rec;
        }
    }
}
