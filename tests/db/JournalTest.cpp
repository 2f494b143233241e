// The record journal: a record torn in mid-write by a writer that died is
// put back whole at the next open, a live writer's journal is left alone,
// and every write of the journal (its entry, its flush, its removal, the
// replay) failing is told and leaves a table that opens whole.
#include "DbTestUtil.h"
#include "platform/db/RecordJournal.h"
#include "support/DiskFaults.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace dbtest;

namespace {

// Records longer than a sector: each crosses a sector boundary.
const FieldDefs LongFields = {FieldDef("KOD", 'N', 6), FieldDef("HEAD", 'C', 254), FieldDef("MID", 'C', 254),
                              FieldDef("TAIL", 'C', 254)};

class Journal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= 4; ++i)
            rows << QVariantList{i, QStringLiteral("Начало %1").arg(i), QStringLiteral("Середина %1").arg(i),
                                 QStringLiteral("Конец %1").arg(i)};
        QString error;
        ASSERT_TRUE(makeTable(tmp.path(), "LONG", LongFields, rows, TableFormat::DBase, &error)) << error.toStdString();
        path = tmp.file("LONG.DBF");
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "LONG"));
        header = t.headerLength();
        length = t.recordLength();
        before = QByteArray(t.rawRecord(2), length);
        after = before;
        for (int f = 1; f <= 3; ++f)
            ASSERT_TRUE(t.setFieldValue(&after, f, QStringLiteral("Новое %1").arg(f)));
    }

    qint64 offsetOf(int rec) const { return header + qint64(rec - 1) * length; }
    QByteArray record(int rec) const { return tmp.read("LONG.DBF").mid(offsetOf(rec), length); }
    void putRecord(int rec, const QByteArray &bytes) const
    {
        QByteArray all = tmp.read("LONG.DBF");
        all.replace(offsetOf(rec), length, bytes);
        tmp.write("LONG.DBF", all);
    }
    // Record 2 as a cut in mid-write leaves it: its first sector pieces new,
    // the rest old.
    QByteArray torn() const
    {
        const qint64 split = (offsetOf(2) / 512 + 1) * 512 - offsetOf(2);
        return after.left(split) + before.mid(split);
    }
    std::unique_ptr<RecordJournal> writerJournal() const
    {
        QString error;
        auto j = RecordJournal::createBeside(path, &error);
        EXPECT_TRUE(j) << error.toStdString();
        if (!j)
            return j;
        JournalEntry e;
        e.table = "LONG.DBF";
        e.recNo = 2;
        e.before = before;
        e.after = after;
        EXPECT_TRUE(j->add({e}, &error)) << error.toStdString();
        return j;
    }
    QStringList journals() const { return RecordJournal::journalsBeside(path); }
    // The table put back as it was, with no journal beside it.
    void restore(const QByteArray &table)
    {
        tmp.write("LONG.DBF", table);
        for (const QString &j : journals())
            QFile::remove(j);
    }

    TempDir tmp;
    QString path;
    int header = 0, length = 0;
    QByteArray before, after;
};

} // namespace

// What the next open does with record 2 when a writer's journal holds its
// images, by what the file holds and whether the writer lives.
TEST_F(Journal, TheNextOpenPutsBackOnlyARecordTornByADeadWriter)
{
    QByteArray other = before;
    other.replace(length - 20, 10, "ЧУЖАЯ ПРАВКА");
    other.truncate(length);
    const struct
    {
        const char *what;
        QByteArray file;
        bool writerAlive;
        QByteArray expected;
    } cases[] = {
        {"torn, the writer dead", torn(), false, before},
        {"torn, the writer alive", torn(), true, torn()},
        {"written whole", after, false, after},
        {"not begun", before, false, before},
        {"changed by someone else since", other, false, other},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.file.size(), length) << c.what;
        putRecord(2, c.file);
        std::unique_ptr<RecordJournal> writer = writerJournal();
        ASSERT_TRUE(writer);
        if (!c.writerAlive)
            writer.reset(); // its lock goes with it; the file stays
        {
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "LONG")) << c.what;
            EXPECT_FALSE(t.isReadOnly()) << c.what << ": " << t.readOnlyReason().toStdString();
            EXPECT_EQ(QByteArray(t.rawRecord(2), length), c.expected) << c.what;
            EXPECT_EQ(t.fieldText(t.rawRecord(3), 1).trimmed(), "Начало 3") << c.what;
        }
        EXPECT_EQ(record(2), c.expected) << c.what;
        EXPECT_EQ(journals().size(), c.writerAlive ? 1 : 0) << c.what;
        writer.reset();
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "LONG")); // the writer died: now it is put back
        EXPECT_TRUE(journals().isEmpty()) << c.what;
        if (c.writerAlive)
            EXPECT_EQ(record(2), before) << c.what;
    }
}

// A post keeps its record's images only until the record is on the disk,
// and the open's journal goes with its close.
TEST_F(Journal, APostLeavesNothingToReplayAndTheCloseRemovesTheJournal)
{
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "LONG"));
    ASSERT_TRUE(t.goToRecord(2) && t.edit());
    ASSERT_TRUE(t.setValue("MID", QStringLiteral("Исправлено")));
    ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    ASSERT_EQ(journals().size(), 1);
    bool held = false;
    QString error;
    EXPECT_FALSE(RecordJournal::take(journals()[0], &held, &error));
    EXPECT_TRUE(held); // its writer is alive
    t.close();
    EXPECT_TRUE(journals().isEmpty());
    DbfTable again;
    ASSERT_TRUE(again.open(tmp.path(), "LONG"));
    ASSERT_TRUE(again.goToRecord(2));
    EXPECT_EQ(again.text("MID").trimmed(), "Исправлено");
}

// Each write of a post (the journal's entry, its flush, its removal, the
// record's and the header's) failing in turn: the post is reported done
// only when its record is, a failure says why, and the table opens whole
// with nothing left to replay.
TEST_F(Journal, EachWriteOfAPostFailingIsToldAndTheTableOpensWhole)
{
    const QByteArray table = tmp.read("LONG.DBF");
    bool done = false;
    QString message;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            restore(table);
        },
        [&] {
            DbfTable t;
            done = false;
            message.clear();
            if (!t.open(tmp.path(), "LONG") || !t.goToRecord(2) || !t.edit())
                return;
            for (int f = 1; f <= 3; ++f)
                (void)t.setValue(f, QStringLiteral("Новое %1").arg(f));
            done = t.post();
            message = t.errorText();
            if (!t.close() && done) {
                done = false;
                message = t.errorText();
            }
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "LONG")) << t.errorText().toStdString();
            EXPECT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
            const QByteArray now(t.rawRecord(2), length);
            EXPECT_TRUE(now == before || now == after) << fault.name;
            if (done) {
                ++figures.reportedDone;
                EXPECT_EQ(now, after) << fault.name;
            } else {
                ++figures.told;
                EXPECT_TRUE(message.startsWith("Ошибка") || message.startsWith("Не удаётся"))
                    << fault.name << ": " << message.toStdString();
            }
            t.close();
            EXPECT_TRUE(journals().isEmpty()) << fault.name;
        });
    figures.print("post with its record journal");
}

// The replay itself failing at each of its writes: the table opens
// read-only saying why, its torn record is never shown as whole, and the
// next open puts it back.
TEST_F(Journal, AReplayThatFailsLeavesTheTableReadOnlyUntilOneSucceeds)
{
    const QByteArray table = tmp.read("LONG.DBF");
    bool readOnly = false;
    QString reason;
    QByteArray shown;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            restore(table);
            putRecord(2, torn());
            writerJournal(); // dies at once
        },
        [&] {
            DbfTable t;
            readOnly = true;
            shown.clear();
            if (!t.open(tmp.path(), "LONG"))
                return;
            readOnly = t.isReadOnly();
            reason = t.readOnlyReason();
            shown = QByteArray(t.rawRecord(2), length);
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            if (readOnly) {
                ++figures.told;
                EXPECT_FALSE(reason.isEmpty()) << fault.name;
            } else {
                ++figures.reportedDone;
                EXPECT_EQ(shown, before) << fault.name;
            }
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "LONG")) << t.errorText().toStdString();
            EXPECT_FALSE(t.isReadOnly()) << fault.name << ": " << t.readOnlyReason().toStdString();
            EXPECT_EQ(QByteArray(t.rawRecord(2), length), before) << fault.name;
            EXPECT_TRUE(journals().isEmpty()) << fault.name;
        });
    figures.print("replay of a dead writer's journal");
}
