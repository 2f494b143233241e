// The journal puts back field by field: what an operation (or a post cut
// short) wrote goes back, and a field someone else changed since stays,
// also in a record the operation wrote.
#include "DbTestUtil.h"
#include "platform/db/RecordJournal.h"
#include "platform/db/TableUndo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

using namespace dbtest;

namespace {

// Records longer than a sector: record 2 crosses two sector boundaries, one
// inside HEAD and one inside TAIL.
const FieldDefs FieldsOfLong = {FieldDef("KOD", 'N', 6), FieldDef("HEAD", 'C', 254), FieldDef("MID", 'C', 254),
                                FieldDef("TAIL", 'C', 254)};

class JournalFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= 3; ++i)
            rows << QVariantList{i, QStringLiteral("Начало %1").arg(i), QStringLiteral("Середина %1").arg(i),
                                 QStringLiteral("Конец %1").arg(i)};
        QString error;
        ASSERT_TRUE(makeTable(tmp.path(), "WIDE", FieldsOfLong, rows, TableFormat::DBase, &error)) << error.toStdString();
        ASSERT_TRUE(t.open(tmp.path(), "WIDE"));
        at = t.headerLength() + t.recordLength();
        before = QByteArray(t.rawRecord(2), t.recordLength());
        // The operation wrote HEAD (past the sector boundary in it) and MID,
        // not TAIL.
        after = with(with(before, "HEAD", QStringLiteral("Новое начало ").repeated(12)), "MID", "Новая середина");
        const qint64 split = (at / 512 + 1) * 512 - at;
        ASSERT_TRUE(split > t.fieldOffset(1) && split < t.fieldOffset(2)); // inside HEAD
        ASSERT_NE(after.mid(split, 8), before.mid(split, 8)); // the write is torn inside HEAD too
        torn = after.left(split) + before.mid(split);
    }

    QByteArray with(QByteArray record, const char *field, const QString &text)
    {
        EXPECT_TRUE(t.setFieldValue(&record, t.fieldIndex(field), text));
        return record;
    }
    QByteArray deleted(QByteArray record) const
    {
        record[0] = '*';
        return record;
    }
    QByteArray record2() const { return tmp.read("WIDE.DBF").mid(at, before.size()); }
    void putRecord2(const QByteArray &bytes) const
    {
        QByteArray all = tmp.read("WIDE.DBF");
        all.replace(at, bytes.size(), bytes);
        tmp.write("WIDE.DBF", all);
    }
    JournalEntry entry() const
    {
        JournalEntry e;
        e.table = "WIDE.DBF";
        e.recNo = 2;
        e.before = before;
        e.after = after;
        return e;
    }

    TempDir tmp;
    DbfTable t;
    qint64 at = 0;
    QByteArray before, after, torn;
};

struct FieldCase
{
    const char *what;
    QByteArray file, expected;
};

} // namespace

// An operation's rollback, by what the record holds when it runs.
TEST_F(JournalFields, ARollbackPutsBackTheOperationsFieldsAndKeepsTheOthersEdits)
{
    const FieldCase cases[] = {
        {"as the operation left it", after, before},
        {"never written", before, before},
        {"torn by a cut", torn, before},
        {"another's edit of a field it left alone", with(after, "TAIL", "Чужая правка"), with(before, "TAIL", "Чужая правка")},
        {"another's edit of a field it wrote", with(after, "MID", "Чужая правка"), with(before, "MID", "Чужая правка")},
        {"torn, then another's edit", with(torn, "TAIL", "Чужая правка"), with(before, "TAIL", "Чужая правка")},
        {"torn, then another's edit of a field it wrote", with(torn, "MID", "Чужая правка"),
         with(before, "MID", "Чужая правка")},
        {"deleted by another since", deleted(after), deleted(before)},
        {"every field it wrote changed since", with(with(after, "HEAD", "Своё"), "MID", "Своё"),
         with(with(after, "HEAD", "Своё"), "MID", "Своё")},
    };
    for (const FieldCase &c : cases) {
        putRecord2(c.file);
        bool exists = false;
        QString error;
        auto j = RecordJournal::createNamed(tmp.path(), "FIELDS.UND", "не закончено", &exists, &error);
        ASSERT_TRUE(j) << error.toStdString();
        ASSERT_TRUE(j->add({entry()}, &error)) << error.toStdString();
        EXPECT_TRUE(rollBackJournal(*j, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(record2(), c.expected) << c.what;
        ASSERT_TRUE(j->remove(true, &error)) << error.toStdString();
    }
}

// A single post's journal its dead writer left: the next open puts back a
// record torn as a whole, the fields someone changed since kept, and leaves
// one written whole.
TEST_F(JournalFields, TheReplayOfAPostCutShortKeepsTheFieldsChangedSince)
{
    const FieldCase cases[] = {
        {"torn", torn, before},
        {"torn, then another's edit of a field it left alone", with(torn, "TAIL", "Чужая правка"),
         with(before, "TAIL", "Чужая правка")},
        {"torn, then another's edit of a field it wrote", with(torn, "MID", "Чужая правка"),
         with(before, "MID", "Чужая правка")},
        {"written whole", after, after},
        {"written whole, then another's edit", with(after, "MID", "Чужая правка"), with(after, "MID", "Чужая правка")},
        {"never written", before, before},
    };
    for (const FieldCase &c : cases) {
        putRecord2(c.file);
        QString error;
        {
            auto j = RecordJournal::createBeside(tmp.file("WIDE.DBF"), &error);
            ASSERT_TRUE(j) << error.toStdString();
            ASSERT_TRUE(j->add({entry()}, &error)) << error.toStdString();
        } // the writer dies; its journal stays
        DbfTable opened;
        ASSERT_TRUE(opened.open(tmp.path(), "WIDE")) << c.what;
        EXPECT_FALSE(opened.isReadOnly()) << c.what << ": " << opened.readOnlyReason().toStdString();
        EXPECT_EQ(record2(), c.expected) << c.what;
        EXPECT_TRUE(RecordJournal::journalsBeside(tmp.file("WIDE.DBF")).isEmpty()) << c.what;
    }
}

// Fields whose null bits share one flags byte: each field's bit goes back
// with its bytes, another field's bit stays with its bytes.
TEST(JournalFieldBits, ABitOfASharedFlagsByteGoesBackWithItsField)
{
    // The deletion flag, F1 (bit 0 of byte 7), F2 (bit 1); the rest of the
    // byte on its own.
    const std::vector<RecordImage::FieldPlace> places = {
        {0, 1, {}}, {1, 4, {{7, 0x01}}}, {4, 7, {{7, 0x02}}}, {7, 7, {{7, 0xFC}}}};
    const QByteArray before(" abcdef\x00", 8), after(" XYZdef\x01", 8);
    const struct
    {
        const char *what;
        QByteArray now, expected; // expected empty: nothing to put back
    } cases[] = {
        {"as the operation left it", after, before},
        {"another's F2 and its bit since", QByteArray(" XYZghi\x03", 8), QByteArray(" abcghi\x02", 8)},
        {"F1's bit torn from its bytes", QByteArray(" XYZdef\x00", 8), before},
        {"F1 changed since, bit and all", QByteArray(" QQQdef\x01", 8), QByteArray()},
        {"never written", before, QByteArray()},
    };
    for (const auto &c : cases) {
        QByteArray out;
        const bool back = RecordImage::putBackFields(c.now, 0, before, after, 4096, places, true, &out);
        EXPECT_EQ(back, !c.expected.isEmpty()) << c.what;
        if (back)
            EXPECT_EQ(out, c.expected) << c.what;
    }
}

// An operation writing one field of many records (a computation's marks)
// while another handle edits other fields of the same records, and one of
// them the operation's field too: its rollback puts back its field where it
// still stands as written, and every edit stays.
TEST_F(JournalFields, AFieldWrittenOverManyRecordsGoesBackBesideTheEditsOfThoseRecords)
{
    const QByteArray was = tmp.read("WIDE.DBF");
    TableUndo undo(tmp.path(), "MARKS-XXXXXX.UND");
    QString error;
    ASSERT_TRUE(undo.begin({"WIDE.DBF"}, "Отметки не закончены", &error)) << error.toStdString();
    DbfTable op;
    ASSERT_TRUE(op.open(tmp.path(), "WIDE"));
    ASSERT_TRUE(op.writeField({1, 2, 3}, op.fieldIndex("MID"), QStringLiteral("Отмечено"))) << op.errorText().toStdString();
    // Another workstation: a thread the operation does not cover.
    QString edited;
    std::thread([&] {
        DbfTable other;
        if (!other.open(tmp.path(), "WIDE")) {
            edited = other.errorText();
            return;
        }
        for (const auto &[rec, field, text] : {std::tuple{1, "TAIL", "Правка хвоста"}, std::tuple{2, "HEAD", "Правка начала"},
                                               std::tuple{3, "MID", "Своя середина"}}) // over the operation's own field
            if (!other.goToRecord(rec) || !other.edit() || !other.setValue(field, QString::fromUtf8(text)) || !other.post())
                edited += other.errorText();
    }).join();
    ASSERT_TRUE(edited.isEmpty()) << edited.toStdString();
    ASSERT_TRUE(undo.rollback(&error)) << error.toStdString();
    DbfTable after;
    ASSERT_TRUE(after.open(tmp.path(), "WIDE"));
    const QStringList expected[] = {{"Начало 1", "Середина 1", "Правка хвоста"},
                                    {"Правка начала", "Середина 2", "Конец 2"},
                                    {"Начало 3", "Своя середина", "Конец 3"}};
    for (int rec = 1; rec <= 3; ++rec) {
        ASSERT_TRUE(after.goToRecord(rec));
        EXPECT_EQ((QStringList{after.text("HEAD").trimmed(), after.text("MID").trimmed(), after.text("TAIL").trimmed()}),
                  expected[rec - 1])
            << rec;
    }
    EXPECT_NE(tmp.read("WIDE.DBF"), was);
}
