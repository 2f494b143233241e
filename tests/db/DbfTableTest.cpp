/*
 * Drives DbfTable against real files in temporary folders, from creating a table through
 * navigation, editing, raw record access and batch appends to copying fields between tables. A
 * test usually writes known rows, acts through one DbfTable, then checks the result through the
 * same object, a second one opened on the file, or the bytes on disk. Two numberings meet
 * throughout: record numbers start at 1, so 0 can mean refusal, while field indexes start at 0.
 * Error text belongs to the table object, so it is read before another call on that object can
 * replace it.
 */
#include "DbTestUtil.h"
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <csignal>
#include <sys/resource.h>

using namespace dbtest;

namespace {

// The raw tests address these fields by position (0 is KOD, 1 FAM, 2 OKLAD, 3 DR), so a new field
// belongs at the end, with a matching value in each row of personRows. The integer field NUM also
// means that tables made from this list are written as Visual FoxPro, even where DBase is asked
// for.
FieldDefs personFields()
{
    return {FieldDef("KOD", 'N', 6), FieldDef("FAM", 'C', 20), FieldDef("OKLAD", 'N', 12, 2),
            FieldDef("DR", 'D'), FieldDef("RAB", 'L'), FieldDef("NUM", 'I'), FieldDef("KF", 'F', 10, 3),
            FieldDef("BIG", 'N', 12)};
}

// Values stand in field order, and a null QVariant leaves its field empty. Row 2 is mostly empty
// to test nulls, while row 3 holds a real 0.0, a leap day and an empty logical, so that zero and
// "no value" can be told apart. KOD runs 1, 2, 3 like the record numbers, which lets tests check
// by KOD which records they see.
QList<QVariantList> personRows()
{
    return {
        {1, QStringLiteral("Иванов"), 1234.5, QDate(1980, 5, 17), true, 7, 0.125, 123456789012LL},
        {2, QStringLiteral("Петрова Ёлка"), QVariant(), QVariant(), false, -3, QVariant(), QVariant()},
        {3, QStringLiteral("Sidorov"), 0.0, QDate(2024, 2, 29), QVariant(), 0, -1.5, 5},
    };
}

} // namespace

TEST(DbfTable, ValuesRoundTripWithTheirKinds)
{
    TempDir tmp;
    QString err;
    ASSERT_TRUE(makeTable(tmp.path(), "dann", personFields(), personRows(), TableFormat::DBase, &err))
        << err.toStdString();
    DbfTable t;
    // Created as "dann" and opened as "DANN.dbf": neither the letter case nor a missing extension
    // may decide whether a table is found.
    ASSERT_TRUE(t.open(tmp.path(), "DANN.dbf")) << t.errorText().toStdString();
    EXPECT_EQ(t.fieldCount(), 8);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fieldIndex("fam"), 1);
    EXPECT_EQ(t.fieldIndex("none"), -1);
    // The kind follows from width and decimals, not from the type letter alone: OKLAD and KOD are
    // both 'N', but OKLAD has two decimals and KOD is six digits with none.
    EXPECT_EQ(t.field(2).kind(), FieldKind::Float);
    EXPECT_EQ(t.field(0).kind(), FieldKind::Integer);
    EXPECT_EQ(t.field(7).kind(), FieldKind::Float); // wider than nine digits
    EXPECT_EQ(t.codePage(), CodePage::Windows1251);

    ASSERT_TRUE(t.first());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.integer("KOD"), 1);
    EXPECT_EQ(t.text("FAM"), QStringLiteral("Иванов"));
    // Text drops trailing zeros: the field keeps two decimals, yet the value reads as 1234.5 and
    // not 1234.50.
    EXPECT_EQ(t.text("OKLAD"), QStringLiteral("1234.5"));
    EXPECT_DOUBLE_EQ(t.number("OKLAD"), 1234.5);
    EXPECT_EQ(t.date("DR"), QDate(1980, 5, 17));
    EXPECT_EQ(t.text("DR"), QStringLiteral("17.05.1980"));
    EXPECT_TRUE(t.logical("RAB"));
    EXPECT_EQ(t.integer("NUM"), 7);
    EXPECT_EQ(t.text("KF"), QStringLiteral("0.125"));
    EXPECT_EQ(t.text("BIG"), QStringLiteral("123456789012"));

    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.text("FAM"), QStringLiteral("Петрова Ёлка"));
    // Empty values as the engine gave them.
    EXPECT_TRUE(t.isNull("OKLAD"));
    EXPECT_EQ(t.text("OKLAD"), QString());
    // The typed getters turn an empty field into a plain zero, an invalid date or false, so only
    // isNull tells an empty OKLAD from a stored 0.
    EXPECT_EQ(t.number("OKLAD"), 0.0);
    EXPECT_TRUE(t.isNull("DR"));
    EXPECT_FALSE(t.date("DR").isValid());
    EXPECT_EQ(t.text("DR"), QString());
    EXPECT_FALSE(t.logical("RAB"));
    EXPECT_EQ(t.integer("NUM"), -3);

    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.date("DR"), QDate(2024, 2, 29));
    EXPECT_TRUE(t.isNull("RAB"));
    EXPECT_FALSE(t.eof());
    // Stepping past the last record still returns true; the end shows in eof() alone. A loop that
    // waited for next() to return false here would take the last record twice.
    ASSERT_TRUE(t.next());
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 3); // stays on the last record

    // From the end state prior() goes to record 2, not 3, because record 3 was still the current
    // one.
    EXPECT_TRUE(t.prior());
    EXPECT_EQ(t.recNo(), 2);
    // moveBy returns the steps really made, with their sign. From record 2 only one step back is
    // possible, so -5 gives -1 and stops at record 1; the following +2 fits whole and ends on
    // record 3.
    EXPECT_EQ(t.moveBy(-5), -1);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.moveBy(2), 2);
    EXPECT_EQ(t.recNo(), 3);
    ASSERT_TRUE(t.goToRecord(2));
    // currentRow counts from 0 in the current order, so record 2 of this undeleted, unsorted table
    // is row 1.
    EXPECT_EQ(t.currentRow(), 1);
    EXPECT_FALSE(t.goToRecord(9));
    EXPECT_FALSE(t.errorText().isEmpty());
}

// The edit buffer takes what its field can hold and refuses the rest,
// leaving the field as it was; Qt's invalid date is the empty date.
TEST(DbfTable, SetValueRefusesWhatTheFieldCannotHold)
{
    TempDir tmp;
    QString err;
    ASSERT_TRUE(makeTable(tmp.path(), "dann", personFields(), personRows(), TableFormat::DBase, &err))
        << err.toStdString();
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "DANN.dbf")) << t.errorText().toStdString();
    ASSERT_TRUE(t.first());
    EXPECT_FALSE(t.setValue("FAM", QStringLiteral("Сидоров"))); // not being edited
    EXPECT_FALSE(t.errorText().isEmpty());
    ASSERT_TRUE(t.edit());
    // The rows run in order against one edit buffer. The first two empty DR, so the refused
    // 31.02.2000 must leave it empty, and the refused text must leave OKLAD at 1234.5; both are
    // checked after post().
    const struct {
        const char *field;
        QVariant value;
        bool taken;
    } cases[] = {
        {"DR", QDate(), true},
        {"DR", QDateTime(), true},
        {"DR", QStringLiteral("31.02.2000"), false},
        {"OKLAD", QStringLiteral("много"), false},
        {"NONE", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field + (u' ' + c.value.toString()).toStdString());
        EXPECT_EQ(t.setValue(c.field, c.value), c.taken) << t.errorText().toStdString();
    }
    // Refused values do not end the edit: the record can still be posted with what was accepted
    // before and after them.
    ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    EXPECT_TRUE(t.isNull("DR"));
    EXPECT_EQ(t.text("OKLAD"), QStringLiteral("1234.5"));
}

TEST(DbfTable, EditPostCancelDelete)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "T.DBF", personFields(), personRows()));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "t"));
    // Values need edit mode.
    EXPECT_FALSE(t.setValue("FAM", "x"));
    ASSERT_TRUE(t.goToRecord(2));
    ASSERT_TRUE(t.edit());
    ASSERT_TRUE(t.setValue("FAM", QStringLiteral("Сидорова")));
    // A number may come as text. This edit is thrown away by cancel(), so neither it nor the new
    // name may show up later.
    ASSERT_TRUE(t.setValue("OKLAD", "99.999"));
    // While editing, getters read the edit buffer, so the new value is visible before post();
    // after cancel() the same getter gives the stored one again.
    EXPECT_EQ(t.text("FAM"), QStringLiteral("Сидорова"));
    t.cancel();
    EXPECT_EQ(t.text("FAM"), QStringLiteral("Петрова Ёлка"));

    ASSERT_TRUE(t.edit());
    // Too many decimals are rounded rather than refused: 100.006 in a field with two decimals is
    // read back below as 100.01. Only a number whose whole part does not fit is turned away, as
    // the eight digits for the six of KOD are.
    ASSERT_TRUE(t.setValue("OKLAD", 100.006));
    // A number wider than its field is refused, not cut.
    EXPECT_FALSE(t.setValue("KOD", 12345678));
    EXPECT_NE(t.errorText().indexOf(QStringLiteral("не помещается")), -1);
    EXPECT_FALSE(t.setValue("DR", "31.02.2020"));
    ASSERT_TRUE(t.setValue("FAM", QString(40, QChar(u'Ж')))); // text is cut to the width
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.state(), Dataset::State::Browse);

    ASSERT_TRUE(t.append());
    ASSERT_TRUE(t.setValue("KOD", 4));
    ASSERT_TRUE(t.post());
    // A posted new record takes the next number in the file and stays current.
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_EQ(t.recordCount(), 4);

    ASSERT_TRUE(t.goToRecord(1));
    ASSERT_TRUE(t.deleteRecord());
    EXPECT_EQ(t.recNo(), 2); // the next one becomes current
    // Two counts part here: recordCount leaves out the deleted record (3), fileRecordCount
    // includes it (4). The numbers of the other records do not shift, so KOD 2 is still record 2.
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fileRecordCount(), 4); // marked until packed
    EXPECT_FALSE(t.goToRecord(1));
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    // A second object reads the file afresh, so these checks see what was written and not what the
    // first object still held in memory.
    DbfTable r;
    ASSERT_TRUE(r.open(tmp.path(), "T.DBF"));
    EXPECT_EQ(dump(r, "KOD"), QStringList({"2", "3", "4"}));
    ASSERT_TRUE(r.goToRecord(2));
    EXPECT_EQ(r.text("FAM"), QString(20, QChar(u'Ж')));
    EXPECT_EQ(r.text("OKLAD"), QStringLiteral("100.01")); // rounded to the field's decimals
    // rawRecord reaches deleted records too, unlike goToRecord, so callers of the raw functions
    // must test the deletion flag themselves.
    EXPECT_TRUE(DbfTable::isDeletedRecord(r.rawRecord(1)));
}

TEST(DbfTable, FoxProTableWithMemo)
{
    TempDir tmp;
    FieldDefs f = {FieldDef("KOD", 'N', 5), FieldDef("PRIM", 'M'), FieldDef("FIO", 'C', 30)};
    ASSERT_TRUE(DbfTable::create(tmp.path(), "T0124.DBF", f, TableFormat::FoxPro));
    // Memo texts live in a separate .FPT file beside the table; create must make both, or the
    // first memo value would have nowhere to go.
    EXPECT_TRUE(QFile::exists(tmp.file("T0124.FPT")));
    {
        // The inner scope ends this object before the table is opened again, so the later reads
        // come from the files.
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "T0124.DBF", OpenMode::Shared, TableFormat::FoxPro));
        EXPECT_EQ(t.format(), TableFormat::FoxPro);
        EXPECT_EQ(t.field(1).kind(), FieldKind::Memo);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("KOD", i)) << t.errorText().toStdString();
            // The texts grow with i: 1, 31 and 61 repeats. The last is 61 times 13 characters, 793
            // in all, far more than a character field can hold, and differing lengths show whether
            // each record finds its own text.
            ASSERT_TRUE(t.setValue("PRIM", QStringLiteral("Примечание %1 ").arg(i).repeated(30 * i + 1)));
            EXPECT_TRUE(t.setValue("FIO", QStringLiteral("итого:"))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "t0124.dbf"));
    EXPECT_EQ(t.format(), TableFormat::FoxPro); // told by the header's version byte
    ASSERT_TRUE(t.goToRecord(3));
    EXPECT_EQ(t.text("PRIM"), QStringLiteral("Примечание 2 ").repeated(61));
    EXPECT_EQ(t.text("FIO"), QStringLiteral("итого:"));
}

TEST(DbfTable, CreateRefusesBadDefinitionsAndBusyTables)
{
    TempDir tmp;
    QString err;
    // In order: no fields at all; a name of 13 characters where the format has room for 10; two
    // names that differ only in case; an unknown type; a width of 300, which does not fit the
    // one-byte length of a field descriptor; and four decimals in five places, where "0.1234"
    // alone needs six.
    const QList<FieldDefs> bad = {
        {},
        {FieldDef("TOO_LONG_NAME", 'C', 5)},
        {FieldDef("A", 'C', 5), FieldDef("a", 'N', 3)},
        {FieldDef("A", 'X', 5)},
        {FieldDef("A", 'C', 300)},
        {FieldDef("A", 'N', 5, 4)},
    };
    for (const FieldDefs &f : bad) {
        EXPECT_FALSE(DbfTable::create(tmp.path(), "BAD", f, TableFormat::DBase, &err));
        EXPECT_FALSE(err.isEmpty());
    }
    ASSERT_TRUE(DbfTable::create(tmp.path(), "SIM", {FieldDef("A", 'C', 5)}));
    // An open table, even a shared one, must block its replacement: the holder would go on reading
    // records by the old layout. The same create call succeeds once the holder has closed.
    DbfTable holder;
    ASSERT_TRUE(holder.open(tmp.path(), "SIM"));
    EXPECT_FALSE(DbfTable::create(tmp.path(), "sim.dbf", {FieldDef("B", 'C', 5)}, TableFormat::DBase, &err));
    EXPECT_TRUE(holder.close()) << holder.errorText().toStdString();
    EXPECT_TRUE(DbfTable::create(tmp.path(), "sim.dbf", {FieldDef("B", 'C', 5)}));
    // Replaced in place of the same name, not beside it.
    EXPECT_TRUE(QFile::exists(tmp.file("SIM.DBF")));
    // This can only tell the two names apart on a file system where letter case counts.
    EXPECT_FALSE(QFile::exists(tmp.file("sim.dbf")));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "SIM"));
    EXPECT_EQ(t.field(0).name, QStringLiteral("B"));
}

TEST(DbfTable, MissingTableNamesTheFile)
{
    TempDir tmp;
    DbfTable t;
    EXPECT_FALSE(t.open(tmp.path(), "NONE.DBF"));
    EXPECT_NE(t.errorText().indexOf(QStringLiteral("NONE.DBF")), -1);
    // A failed open leaves the object inactive, and navigation on it returns false instead of
    // reaching for a record.
    EXPECT_FALSE(t.isActive());
    EXPECT_FALSE(t.first());
}

TEST(DbfTable, RawRecordsForBulkReaders)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "R", personFields(), personRows()));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "R"));
    // The raw functions take a record's bytes and a field index, and need neither a current record
    // nor edit mode. Record numbers outside 1 to the file's count give a null pointer, as 0 and 4
    // do below, so the pointer must be checked before use.
    const char *r = t.rawRecord(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(t.fieldText(r, 1), QStringLiteral("Иванов"));
    QByteArray utf8;
    t.appendFieldUtf8(r, 1, &utf8);
    EXPECT_EQ(QString::fromUtf8(utf8), QStringLiteral("Иванов"));
    EXPECT_EQ(t.fieldInteger(r, 0), 1);
    EXPECT_DOUBLE_EQ(t.fieldNumber(r, 2), 1234.5);
    EXPECT_EQ(t.fieldDate(r, 3), QDate(1980, 5, 17));
    EXPECT_EQ(t.rawRecord(4), nullptr);
    EXPECT_EQ(t.rawRecord(0), nullptr);

    // Writing the raw way has three steps: start from blankRecord, which has the right length and
    // an undeleted flag, fill fields with setFieldValue, then hand over the whole record.
    // writeRecord replaces all of record 3, so its former name and dates are gone; appendRecord
    // returns the new number.
    QByteArray rec = t.blankRecord();
    ASSERT_TRUE(t.setFieldValue(&rec, 0, 77));
    ASSERT_TRUE(t.writeRecord(3, rec));
    EXPECT_EQ(t.fieldInteger(t.rawRecord(3), 0), 77);
    EXPECT_EQ(t.appendRecord(rec), 4);
    ASSERT_TRUE(t.setRecordDeleted(4));
    EXPECT_TRUE(DbfTable::isDeletedRecord(t.rawRecord(4)));
    ASSERT_TRUE(t.setRecordDeleted(4, false));
    // The count is 4 only because the deletion mark was taken off again; a marked record would not
    // be counted.
    EXPECT_EQ(t.recordCount(), 4);
}

// Flags other than deleted or not become "not deleted"; the caller's bytes
// stay as they were.
TEST(DbfTable, AppendedFlagsAreMended)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "F", personFields(), personRows()));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "F"));
    QByteArray batch;
    // The first byte of a record is its flag. 0x1A is also the end-of-file mark, so a record
    // starting with it could make another reader stop there. Of the four flags only '*' and the
    // space are valid and must come through unchanged.
    for (char flag : {'\x1A', '*', 'X', ' '}) {
        QByteArray rec = t.blankRecord();
        rec[0] = flag;
        batch += rec;
    }
    const QByteArray sent = batch;
    // The result is the number of the first new record, not how many were added; here both happen
    // to be 4.
    ASSERT_EQ(t.appendRecords(batch), 4);
    EXPECT_EQ(batch, sent);
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    ASSERT_TRUE(t.open(tmp.path(), "F"));
    QByteArray flags;
    for (int r = 4; r <= 7; ++r)
        flags += t.rawRecord(r)[0];
    EXPECT_EQ(flags, QByteArray(" *  "));
    const QByteArray bytes = tmp.read("F.DBF");
    EXPECT_EQ(bytes.right(1), QByteArray("\x1A"));
    // The size must come out exactly: the header, three old and four new records, and one end
    // mark. A second mark, or an old one left between the records, would make it larger.
    EXPECT_EQ(bytes.size(), t.headerLength() + 7 * t.recordLength() + 1);
}

// A batch the disk takes only part of (here a file size limit: one short
// write, then a refusal) is refused with the write's message, counts
// nothing and leaves the table whole; the next batch lands right after
// the old records.
TEST(DbfTable, BatchCutShortCountsNothing)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "S", personFields(), personRows()));
    const QByteArray before = tmp.read("S.DBF");
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "S"));
    // Thirty records numbered 10 to 39, many more than the limit set below lets through.
    QByteArray batch;
    for (int k = 10; k < 40; ++k) {
        QByteArray rec = t.blankRecord();
        ASSERT_TRUE(t.setFieldValue(&rec, 0, k));
        batch += rec;
    }
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit cut = saved;
    // Only the soft limit is lowered, so it can be raised again without special rights. It allows
    // two and a half records beyond the old size, which makes the write stop in the middle of a
    // record instead of at a tidy boundary.
    cut.rlim_cur = rlim_t(before.size() + 5 * t.recordLength() / 2);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // table can report.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    const int first = t.appendRecords(batch);
    // The message is copied and the checks wait until limit and handler are restored. Both hold
    // for the whole process, so an assertion that returned early or wrote a log in between would
    // carry the limit along.
    const QString error = t.errorText();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка записи в таблицу"))) << error.toStdString();
    EXPECT_EQ(t.recordCount(), 3);
    DbfTable other;
    ASSERT_TRUE(other.open(tmp.path(), "S"));
    // A second object takes the count from the file, so this shows that the header was not raised
    // for the half-written batch.
    EXPECT_EQ(other.fileRecordCount(), 3);
    EXPECT_EQ(dump(other, "KOD"), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    // The first record of the batch, KOD 10, now becomes record 4 over the remains of the failed
    // write.
    ASSERT_EQ(t.appendRecords(batch.left(t.recordLength())), 4);
    const int end = t.headerLength() + 4 * t.recordLength();
    // The end mark stands right after record 4 although leftover bytes may still follow, so the
    // file's size says nothing about its record count at this point.
    EXPECT_EQ(tmp.read("S.DBF").mid(end, 1), QByteArray("\x1A"));
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    // The uncounted rest of the cut batch goes at the next exclusive open.
    ASSERT_TRUE(t.open(tmp.path(), "S", OpenMode::Exclusive));
    EXPECT_EQ(dump(t, "KOD"), (QStringList{"1", "2", "3", "10"}));
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    EXPECT_EQ(tmp.read("S.DBF").size(), end + 1);
}

TEST(DbfTable, RecordsAppendedInOneStep)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "B", personFields(), personRows()));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "B", OpenMode::Exclusive));
    QByteArray batch;
    for (int k : {10, 11, 12}) {
        QByteArray rec = t.blankRecord();
        ASSERT_TRUE(t.setFieldValue(&rec, 0, k));
        batch += rec;
    }
    EXPECT_EQ(t.appendRecords(batch), 4);
    EXPECT_EQ(t.recordCount(), 6);
    // One byte short of a record: a length that is no multiple of the record length is refused as
    // a whole, with 0 and no change to the count.
    EXPECT_EQ(t.appendRecords(batch.left(t.recordLength() - 1)), 0); // not whole records
    EXPECT_EQ(t.recordCount(), 6);
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    // Another reader sees every record, the end mark right after the last.
    QFile f(DbfTable::tablePath(tmp.path(), "B"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    DbfTable again;
    ASSERT_TRUE(again.open(tmp.path(), "B"));
    EXPECT_EQ(again.recordCount(), 6);
    for (int r = 4; r <= 6; ++r) {
        EXPECT_FALSE(DbfTable::isDeletedRecord(again.rawRecord(r)));
        // Records 4, 5 and 6 hold KOD 10, 11 and 12, hence 6 + r; this also proves that the batch
        // kept its order.
        EXPECT_EQ(again.fieldInteger(again.rawRecord(r), 0), 6 + r);
    }
    EXPECT_EQ(bytes.size(), qsizetype(again.headerLength()) + 6 * again.recordLength() + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
}

// A field copied from record bytes by its pair's conversion against the same
// value taken the long way (fieldValue, then setFieldValue): the same bytes,
// the same refusal and message, over texts (cut, trailing NULs, another code
// page), numbers at rounding ties, negative zero, too wide, damaged, dates
// empty or invalid, logical values, and pairs that only the long way takes.
TEST(DbfTable, FieldCopyGivesTheBytesOfTheLongWay)
{
    TempDir tmp;
    const auto cp1251 = [](const QString &s) { return encodeText(s, CodePage::Windows1251); };
    const auto cp866 = [](const QString &s) { return encodeText(s, CodePage::Dos866); };
    // The length is given because the literal contains NULs; without it the array would end at the
    // first one.
    const QByteArray nuls("Ab\0\0 ", 5);
    const QByteArray inner("A\0B", 3);
    // Each row gives a source field, the bytes its record holds, and a target field. No result is
    // listed, since the long way supplies it: for "12.345" going into two decimals, the test asks
    // only that both ways round alike. Bytes shorter than the field leave blanks after them.
    const struct {
        FieldDef from;
        QByteArray bytes;
        FieldDef to;
        bool dos = false; // source table in the DOS page
    } cases[] = {
        {FieldDef("F", 'C', 10), cp1251(u"Иванов"_qs), FieldDef("T", 'C', 20)},
        {FieldDef("F", 'C', 10), nuls, FieldDef("T", 'C', 10)},
        {FieldDef("F", 'C', 10), inner, FieldDef("T", 'C', 10)},
        {FieldDef("F", 'C', 20), cp1251(u"Константинопольский"_qs), FieldDef("T", 'C', 5)},
        {FieldDef("F", 'C', 10), "", FieldDef("T", 'C', 10)},
        {FieldDef("F", 'C', 254), QByteArray(254, 'x'), FieldDef("T", 'C', 254)},
        {FieldDef("F", 'C', 254), cp1251(QString(254, u'Ж')), FieldDef("T", 'C', 100)},
        {FieldDef("F", 'C', 10), cp866(u"Петров"_qs), FieldDef("T", 'C', 10), true},
        {FieldDef("F", 'C', 10), QByteArray("\xB0\xC4\xDB\xF0\xFC", 5), FieldDef("T", 'C', 10), true},
        {FieldDef("F", 'C', 10), QByteArray("\x98\xAD\xFF", 3), FieldDef("T", 'C', 10)},
        {FieldDef("F", 'N', 10, 2), "   1234.50", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 3), "    12.345", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 3), "     0.125", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 3), "    -0.005", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 3), "    -0.004", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "     -0.00", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 12, 2), "123456789.12", FieldDef("T", 'N', 8, 2)},
        {FieldDef("F", 'N', 12, 2), "-12345.67", FieldDef("T", 'N', 8, 2)},
        {FieldDef("F", 'N', 6), "  12.7", FieldDef("T", 'N', 6)},
        {FieldDef("F", 'N', 5), " 9e99", FieldDef("T", 'N', 10)},
        {FieldDef("F", 'N', 10, 2), "    12,5  ", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "      12a", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "**********", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'F', 20, 4), "            1.5E+300", FieldDef("T", 'N', 20, 4)},
        {FieldDef("F", 'N', 18), "123456789012345678", FieldDef("T", 'N', 18)},
        {FieldDef("F", 'N', 18), "  9999999999999999", FieldDef("T", 'N', 18)},
        {FieldDef("F", 'N', 10, 2), "    -12.50", FieldDef("T", 'N', 12, 4)},
        {FieldDef("F", 'N', 10, 2), "    -12.50", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "   0012.50", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "       .50", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "      0.05", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "     -0.01", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "   12.5   ", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "     12.5 ", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "     12.5", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "    +12.50", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 10, 2), "  -  12.50", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'N', 15), "999999999999999", FieldDef("T", 'N', 15)},
        {FieldDef("F", 'N', 16), "9999999999999999", FieldDef("T", 'N', 16)},
        {FieldDef("F", 'N', 18, 2), "9999999999999.99", FieldDef("T", 'N', 18, 2)},
        {FieldDef("F", 'N', 18, 3), "999999999999.999", FieldDef("T", 'N', 18, 3)},
        {FieldDef("F", 'N', 11), "          0", FieldDef("T", 'N', 11)},
        {FieldDef("F", 'N', 11), "         -0", FieldDef("T", 'N', 11)},
        {FieldDef("F", 'N', 5), "   42", FieldDef("T", 'N', 5)},
        {FieldDef("F", 'F', 12, 2), "   -98765.43", FieldDef("T", 'F', 12, 2)},
        {FieldDef("F", 'N', 12, 4), "   1234.5678", FieldDef("T", 'F', 10, 1)},
        {FieldDef("F", 'D'), "20240229", FieldDef("T", 'D')},
        {FieldDef("F", 'D'), "20230229", FieldDef("T", 'D')},
        {FieldDef("F", 'D'), "", FieldDef("T", 'D')},
        {FieldDef("F", 'D'), "00000000", FieldDef("T", 'D')},
        {FieldDef("F", 'D'), "00010101", FieldDef("T", 'D')},
        {FieldDef("F", 'D'), "99991231", FieldDef("T", 'D')},
        {FieldDef("F", 'D'), "2024013 ", FieldDef("T", 'D')},
        {FieldDef("F", 'L'), "T", FieldDef("T", 'L')},
        {FieldDef("F", 'L'), "y", FieldDef("T", 'L')},
        {FieldDef("F", 'L'), "n", FieldDef("T", 'L')},
        {FieldDef("F", 'L'), "?", FieldDef("T", 'L')},
        {FieldDef("F", 'L'), "", FieldDef("T", 'L')},
        {FieldDef("F", 'C', 10), "12.5", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'C', 10), "abc", FieldDef("T", 'N', 10, 2)},
        {FieldDef("F", 'C', 10), "31.12.2024", FieldDef("T", 'D')},
        {FieldDef("F", 'N', 10, 2), "     12.50", FieldDef("T", 'C', 10)},
        {FieldDef("F", 'D'), "19800517", FieldDef("T", 'C', 4)},
        {FieldDef("F", 'N', 6), "123456", FieldDef("T", 'D')},
    };
    int k = 0;
    for (const auto &c : cases) {
        const QString from = QStringLiteral("S%1").arg(k), to = QStringLiteral("T%1").arg(k);
        ++k;
        // Made after the increment, so the label counts from 1 while the tables count from 0: a
        // failure labelled "5:" concerns S4 and T4.
        const std::string what = std::to_string(k) + ": " + c.from.type + std::to_string(c.from.length) + " \""
                                 + c.bytes.toStdString() + "\" -> " + c.to.type + std::to_string(c.to.length);
        ASSERT_TRUE(DbfTable::create(tmp.path(), from, {c.from}));
        ASSERT_TRUE(DbfTable::create(tmp.path(), to, {c.to}));
        // Byte 29 of the header names the code page. It is changed before the table is opened,
        // because open reads it, and the file object's scope ends here so that the byte is on disk
        // by then.
        if (c.dos) {
            QFile f(DbfTable::tablePath(tmp.path(), from));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(29) && f.putChar(char(0x26)));
        }
        DbfTable source, target;
        ASSERT_TRUE(source.open(tmp.path(), from));
        ASSERT_TRUE(target.open(tmp.path(), to));
        ASSERT_EQ(source.codePage(), c.dos ? CodePage::Dos866 : CodePage::Windows1251);
        QByteArray raw = source.blankRecord();
        // The bytes go in after the deletion flag and replace exactly as many as they bring, so
        // the record keeps its length.
        raw.replace(1, qMin(c.bytes.size(), raw.size() - 1), c.bytes.left(raw.size() - 1));
        const DbfTable::FieldCopy copy = target.fieldCopy(source, 0, 0);
        // Into a blank record and into one that already holds something.
        for (const char fill : {' ', 'X'}) {
            QByteArray shortWay = target.blankRecord();
            // The fill starts at byte 1 to spare the flag. With 'X' in the field, a copy that
            // wrote only its digits and not the padding would leave an X behind; over blanks that
            // would go unseen.
            std::memset(shortWay.data() + 1, fill, size_t(shortWay.size() - 1));
            QByteArray longWay = shortWay;
            const bool shortOk = copy.apply(raw.constData(), &shortWay);
            // Both ways report through the target, so the short way's message must be taken before
            // setFieldValue runs.
            const QString shortError = shortOk ? QString() : target.errorText();
            const QVariant v = source.fieldValue(raw.constData(), 0);
            // A null source value counts as success and writes nothing, so the target keeps what
            // it held. The short way must do likewise: an empty number copied over X's leaves the
            // X's there.
            const bool longOk = v.isNull() || target.setFieldValue(&longWay, 0, v);
            const QString longError = longOk ? QString() : target.errorText();
            EXPECT_EQ(shortOk, longOk) << what;
            EXPECT_EQ(shortWay, longWay) << what;
            EXPECT_EQ(shortError, longError) << what;
        }
    }
    // The refusal names the value and the field as the long way does.
    ASSERT_TRUE(DbfTable::create(tmp.path(), "SW", {FieldDef("F", 'N', 12, 2)}));
    ASSERT_TRUE(DbfTable::create(tmp.path(), "TW", {FieldDef("T", 'N', 8, 2)}));
    DbfTable source, target;
    ASSERT_TRUE(source.open(tmp.path(), "SW"));
    ASSERT_TRUE(target.open(tmp.path(), "TW"));
    QByteArray raw = source.blankRecord(), record = target.blankRecord();
    // Twelve characters for a field of eight, so the copy must fail; the record is then compared
    // with a blank one to show that nothing was written before the refusal.
    raw.replace(1, 12, "123456789.12");
    EXPECT_FALSE(target.fieldCopy(source, 0, 0).apply(raw.constData(), &record));
    EXPECT_EQ(target.errorText(),
              QStringLiteral("Значение 123456789.12 не помещается в поле T таблицы %1").arg(target.path()));
    EXPECT_EQ(record, target.blankRecord());
}

// An integer field exists only in Visual FoxPro tables: a table with one
// is written as Visual FoxPro, whatever format was asked (its memo fields
// then four bytes), so other programs read it whole; the rest as before.
TEST(DbfTable, IntegerFieldsOnlyInTheVersionThatHasThem)
{
    struct Case
    {
        const char *what;
        TableFormat format;
        bool memo;
        bool integer;
        int version;
    };
    // An integer field decides the version by itself, so the first four rows agree. Without one,
    // the asked format and the presence of a memo field choose it.
    const Case cases[] = {
        {"dBase with I", TableFormat::DBase, false, true, 0x30},
        {"dBase with I and memo", TableFormat::DBase, true, true, 0x30},
        {"FoxPro with I", TableFormat::FoxPro, false, true, 0x30},
        {"FoxPro with I and memo", TableFormat::FoxPro, true, true, 0x30},
        {"dBase", TableFormat::DBase, false, false, 0x03},
        {"dBase with memo", TableFormat::DBase, true, false, 0x83},
        {"FoxPro with memo", TableFormat::FoxPro, true, false, 0xF5},
    };
    // Looked up once for all cases. Where no such Python exists, only the outside reading is
    // skipped; the checks through DbfTable still run.
    const QString python = pythonWithDbf();
    for (const Case &c : cases) {
        TempDir tmp;
        FieldDefs fields = {FieldDef("FIO", 'C', 12)};
        if (c.integer)
            fields << FieldDef("KOD", 'I');
        if (c.memo)
            fields << FieldDef("TXT", 'M');
        QString error;
        ASSERT_TRUE(DbfTable::create(tmp.path(), "T", fields, c.format, &error)) << c.what << error.toStdString();
        // The cast to quint8 matters where char is signed: 0x83 and 0xF5 would otherwise compare
        // as negative numbers.
        EXPECT_EQ(int(quint8(tmp.read("T.DBF")[0])), c.version) << c.what;
        {
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "T", OpenMode::Exclusive)) << c.what;
            EXPECT_FALSE(t.isReadOnly()) << c.what << t.readOnlyReason().toStdString();
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("FIO", QStringLiteral("Иванов"))) << t.errorText().toStdString();
            if (c.integer)
                EXPECT_TRUE(t.setValue("KOD", -123456)) << t.errorText().toStdString();
            if (c.memo)
                EXPECT_TRUE(t.setValue("TXT", QStringLiteral("примечание"))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << c.what << t.errorText().toStdString();
        }
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "T")) << c.what;
        t.first();
        EXPECT_EQ(t.text("FIO"), QStringLiteral("Иванов")) << c.what;
        if (c.integer)
            EXPECT_EQ(t.integer("KOD"), -123456) << c.what;
        if (c.memo)
            EXPECT_EQ(t.text("TXT"), QStringLiteral("примечание")) << c.what;
        // The dbf package, which refuses a field its version has not, reads
        // it whole.
        if (python.isEmpty())
            continue;
        QProcess p;
        // Prints the first record's values joined by '|'. strip() removes the blanks that pad FIO
        // to its twelve characters, so the line can be compared with the plain values.
        p.start(python, {"-c", "import dbf, sys\nt = dbf.Table(sys.argv[1])\nt.open()\n"
                               "print('|'.join(str(v).strip() for v in t[0]))",
                         t.path()});
        ASSERT_TRUE(p.waitForFinished(20000));
        // Built in the order in which the fields were added, FIO, KOD, TXT, because the script
        // prints them in table order.
        QStringList want = {QStringLiteral("Иванов")};
        if (c.integer)
            want << QStringLiteral("-123456");
        if (c.memo)
            want << QStringLiteral("примечание");
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), want.join(u'|'))
            << c.what << p.readAllStandardError().toStdString();
    }
}
