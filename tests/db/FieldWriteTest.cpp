// One field of many records written at once (the timesheet's MET_T marks)
// against the same records written one by one: the same file, the same
// view for another handle, nothing written on a refused call.
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

constexpr int kRows = 8000; // more than one span of the batched write
const FieldDefs kFields = {FieldDef("KOD", 'N', 6), FieldDef("FIO", 'C', 30), FieldDef("MET_T", 'C', 1)};

// A table of kRows records, every fifth without its mark, written in one
// piece.
void makeMarked(const TempDir &tmp, const QString &name)
{
    ASSERT_TRUE(DbfTable::create(tmp.path(), name, kFields));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), name));
    QByteArray records;
    for (int i = 1; i <= kRows; ++i) {
        QByteArray r = t.blankRecord();
        EXPECT_TRUE(t.setFieldValue(&r, 0, i)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&r, 1, QStringLiteral("Сотрудник %1").arg(i))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&r, 2, i % 5 ? "*" : "")) << t.errorText().toStdString();
        records += r;
    }
    ASSERT_EQ(t.appendRecords(records), 1);
}

// The old way: each record from the handle's copy, its field set, written.
bool writeOneByOne(DbfTable &t, const QList<int> &recs, int field, const QVariant &value)
{
    for (int rec : recs) {
        QByteArray r(t.rawRecord(rec), t.recordLength());
        if (!t.setFieldValue(&r, field, value) || !t.writeRecord(rec, r))
            return false;
    }
    return true;
}

} // namespace

TEST(FieldWrite, SameFileAsWritingEachRecord)
{
    struct Case
    {
        const char *what;
        QList<int> recs;
    };
    const Case cases[] = {
        {"neighbours", range(1, 50)},
        {"every third", range(2, 900, 3)},
        {"far apart", {1, 500, 501, 4000, kRows}},
        {"unsorted, twice", {10, 3, 10, 7, 3}},
        {"every record", range(1, kRows)},
        {"marks already empty", range(5, 200, 5)},
        {"the last one", {kRows}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        makeMarked(tmp, "A");
        makeMarked(tmp, "B");
        DbfTable a, b, reader;
        ASSERT_TRUE(a.open(tmp.path(), "A"));
        ASSERT_TRUE(b.open(tmp.path(), "B"));
        // Another handle has read the table before the write.
        ASSERT_TRUE(reader.open(tmp.path(), "A"));
        ASSERT_EQ(dump(reader, "MET_T").count(QStringLiteral("*")), kRows - kRows / 5);
        for (int rec = 1; rec <= kRows; ++rec) // the writers' copies too
            ASSERT_NE(a.rawRecord(rec), nullptr);
        ASSERT_TRUE(a.writeField(c.recs, 2, QString())) << a.errorText().toStdString();
        ASSERT_TRUE(writeOneByOne(b, c.recs, 2, QString()));
        EXPECT_TRUE(a.close()) << a.errorText().toStdString();
        EXPECT_TRUE(b.close()) << b.errorText().toStdString();
        EXPECT_EQ(tmp.read("A.DBF"), tmp.read("B.DBF"));
        // The writer's own copy and the other handle see the new marks.
        ASSERT_TRUE(a.open(tmp.path(), "A"));
        const QStringList marks = dump(a, "MET_T");
        reader.refresh();
        EXPECT_EQ(dump(reader, "MET_T"), marks);
        for (int rec : c.recs)
            EXPECT_EQ(marks.value(rec - 1).trimmed(), QString()) << rec;
    }
}

TEST(FieldWrite, TheWritersCopyAndIndexFollow)
{
    TempDir tmp;
    makeMarked(tmp, "A");
    DbfTable a;
    ASSERT_TRUE(a.open(tmp.path(), "A"));
    ASSERT_TRUE(a.addIndex("MARK", "MET_T+STR(KOD,6)"));
    ASSERT_TRUE(a.setActiveIndex("MARK"));
    ASSERT_TRUE(a.first());
    ASSERT_TRUE(a.goToRecord(7));
    ASSERT_TRUE(a.writeField({7, 8, 9}, 2, QString()));
    EXPECT_EQ(a.text("MET_T").trimmed(), QString()); // the current record
    // Empty marks sort first: 5, 7, 8, 9, 10, 15 ...
    QStringList first;
    for (a.first(); !a.eof() && first.size() < 6; a.next())
        first << a.text("KOD").trimmed();
    EXPECT_EQ(first, (QStringList{"5", "7", "8", "9", "10", "15"}));
}

// Only the field's bytes are ours: what another handle wrote into the
// records' other fields after this one read them stays (a whole record
// written from this handle's copy would have put the old text back).
TEST(FieldWrite, OtherFieldsWrittenMeanwhileStay)
{
    TempDir tmp;
    makeMarked(tmp, "A");
    DbfTable a, other;
    ASSERT_TRUE(a.open(tmp.path(), "A"));
    ASSERT_TRUE(other.open(tmp.path(), "A"));
    ASSERT_NE(a.rawRecord(3), nullptr); // a's copy holds the old name
    ASSERT_TRUE(other.goToRecord(3));
    ASSERT_TRUE(other.edit());
    ASSERT_TRUE(other.setValue("FIO", QStringLiteral("Новое имя")));
    ASSERT_TRUE(other.post());
    ASSERT_TRUE(a.writeField({2, 3, 4}, 2, QString()));
    other.refresh();
    ASSERT_TRUE(other.goToRecord(3));
    EXPECT_EQ(other.text("FIO").trimmed(), QStringLiteral("Новое имя"));
    EXPECT_EQ(other.text("MET_T").trimmed(), QString());
}

// A record another user holds in edit does not stop the write, as it never
// stopped a record written in place; his post afterwards writes his record
// as he has it. Both ways end with the same file.
TEST(FieldWrite, RecordInEditElsewhereInTheMiddle)
{
    TempDir tmp;
    makeMarked(tmp, "A");
    makeMarked(tmp, "B");
    for (const char *name : {"A", "B"}) {
        DbfTable w, editor;
        ASSERT_TRUE(w.open(tmp.path(), name));
        ASSERT_TRUE(editor.open(tmp.path(), name));
        ASSERT_TRUE(editor.goToRecord(6));
        ASSERT_TRUE(editor.edit());
        ASSERT_TRUE(editor.setValue("FIO", QStringLiteral("Правка")));
        const QList<int> recs = range(1, 12);
        if (QByteArray(name) == "A")
            ASSERT_TRUE(w.writeField(recs, 2, QString())) << w.errorText().toStdString();
        else
            ASSERT_TRUE(writeOneByOne(w, recs, 2, QString()));
        QByteArray raw(w.rawRecord(6), w.recordLength());
        EXPECT_EQ(w.fieldText(raw.constData(), 2).trimmed(), QString());
        ASSERT_TRUE(editor.post()) << editor.errorText().toStdString();
    }
    EXPECT_EQ(tmp.read("A.DBF"), tmp.read("B.DBF"));
    DbfTable a;
    ASSERT_TRUE(a.open(tmp.path(), "A"));
    ASSERT_TRUE(a.goToRecord(6));
    EXPECT_EQ(a.text("FIO").trimmed(), QStringLiteral("Правка"));
    EXPECT_EQ(a.text("MET_T"), QStringLiteral("*")); // his copy's mark
}

// Another station deletes and recalls records inside the spans of batched
// writes, one of them among the written records, one in between: each of
// its flags stays until it writes the next (a span written back from its
// read would put back the flags it had read, bringing deleted records back).
TEST(FieldWrite, FlagsAnotherProcessWritesMeanwhileStay)
{
    TempDir tmp;
    makeMarked(tmp, "A");
    Child child(QStringLiteral("flags|%1|4,5|500").arg(tmp.file("A.DBF")));
    ASSERT_TRUE(child.waitReady()) << child.output().toStdString();
    DbfTable a;
    ASSERT_TRUE(a.open(tmp.path(), "A"));
    const QList<int> recs = {2, 3, 4, 6, 7};
    child.send("GO");
    QElapsedTimer timer;
    timer.start();
    for (int calls = 0; timer.elapsed() < 600; ++calls)
        ASSERT_TRUE(a.writeField(recs, 2, calls % 2 ? "*" : "")) << a.errorText().toStdString();
    ASSERT_TRUE(child.finish()) << child.output().toStdString();
    EXPECT_TRUE(child.output().contains("DONE lost=0 ")) << child.output().toStdString();
}

TEST(FieldWrite, RefusedCallsWriteNothing)
{
    struct Case
    {
        const char *what;
        QList<int> recs;
        int field;
        QVariant value;
        const char *message;
    };
    const Case cases[] = {
        {"a record beyond the end", {1, 2, kRows + 1}, 2, QString(), "Нет записи 8001"},
        {"record 0", {0, 5}, 2, QString(), "Нет записи 0"},
        {"a number too wide", {1, 2}, 0, 1234567, "не помещается"},
        {"no such field", {1}, 3, QString(), "Нет поля номер 4"},
    };
    TempDir tmp;
    makeMarked(tmp, "A");
    const QByteArray before = tmp.read("A.DBF");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DbfTable a;
        ASSERT_TRUE(a.open(tmp.path(), "A"));
        EXPECT_FALSE(a.writeField(c.recs, c.field, c.value));
        EXPECT_NE(a.errorText().indexOf(QString::fromUtf8(c.message)), -1) << a.errorText().toStdString();
        EXPECT_TRUE(a.close()) << a.errorText().toStdString();
        EXPECT_EQ(tmp.read("A.DBF"), before);
    }
}

// Another program cuts the file short after the table was opened: the
// records still in the file are written one by one, the missing one is
// reported as the read it is (no fault on memory beyond the file's end).
TEST(FieldWrite, FileCutShortMeanwhile)
{
    TempDir tmp;
    makeMarked(tmp, "A");
    DbfTable a;
    ASSERT_TRUE(a.open(tmp.path(), "A"));
    QFile f(tmp.file("A.DBF"));
    ASSERT_TRUE(f.resize(a.headerLength() + qint64(kRows - 1) * a.recordLength()));
    EXPECT_FALSE(a.writeField({2, 3, kRows}, 2, "#"));
    EXPECT_EQ(a.errorText(), QStringLiteral("Ошибка чтения таблицы %1").arg(a.path()));
    const QByteArray bytes = tmp.read("A.DBF");
    for (int rec : {2, 3}) {
        const int at = a.headerLength() + (rec - 1) * a.recordLength() + a.fieldOffset(2);
        EXPECT_EQ(bytes.mid(at, 1), QByteArray("#")) << rec;
    }
}

// A memo field: each record gets its own block with the text.
TEST(FieldWrite, MemoTextPerRecord)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "M", {FieldDef("KOD", 'N', 6), FieldDef("NOTE", 'M')}, {{1, "a"}, {2, "b"}, {3, "c"}},
                          TableFormat::FoxPro));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "M"));
    ASSERT_TRUE(t.writeField({1, 3}, 1, QStringLiteral("общий текст"))) << t.errorText().toStdString();
    EXPECT_EQ(dump(t, "NOTE"), (QStringList{"общий текст", "b", "общий текст"}));
    const int at = t.fieldOffset(1), width = t.field(1).length;
    const QByteArray one(t.rawRecord(1) + at, width), three(t.rawRecord(3) + at, width);
    EXPECT_NE(one, three);
}
