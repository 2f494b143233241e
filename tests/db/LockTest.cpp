/*
 * Checks who may open a table while another has it open, how long such a hold lasts, and that rows
 * written at the same time all arrive. Some tests use several table objects in one process, others
 * start child processes through Child, which takes a command with its parts separated by bars. A
 * child reports when it is ready and the test reads its result from its output. The children that
 * append wait for "GO", so the test can bring all of them to the start before any begins.
 */
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include <QSet>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// The letters serve the failure messages and also the hold command sent to a child, so they must
// stay the ones the child understands.
const char *modeName(OpenMode m) { return m == OpenMode::Exclusive ? "E" : "S"; }

// One row of the matrix: whether a second open in the wanted mode succeeds while the first is
// held.
struct LockCase
{
    OpenMode held, wanted;
    bool opens;
};

// Only two shared opens go together, and the order of the two modes makes no difference.
const LockCase kMatrix[] = {
    {OpenMode::Shared, OpenMode::Shared, true},
    {OpenMode::Shared, OpenMode::Exclusive, false},
    {OpenMode::Exclusive, OpenMode::Shared, false},
    {OpenMode::Exclusive, OpenMode::Exclusive, false},
};

// The writes a journal holds, "writer/number" each: as many as it has
// records when no write was lost or doubled.
QSet<QString> writesOf(DbfTable &t)
{
    // A set drops repeats, so its size means something only beside the record count. With 3000
    // records expected, one lost and another written twice still gives 3000 records, but only 2999
    // entries here.
    QSet<QString> seen;
    for (t.first(); !t.eof(); t.next())
        seen.insert(t.text("WHO") + QLatin1Char('/') + t.text("N"));
    return seen;
}

} // namespace

// Both opens belong to the same process. Locks owned by a process as a whole, such as classic
// POSIX record locks, do not conflict there, so the refusals expected here need a lock that tells
// one open from another.
TEST(TableLocks, MatrixInsideOneProcess)
{
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "SIM", {FieldDef("A", 'C', 5)}));
    for (const LockCase &c : kMatrix) {
        DbfTable holder, other;
        ASSERT_TRUE(holder.open(tmp.path(), "SIM", c.held));
        // The second open spells the name in lower case with its extension. It must reach the same
        // file, and the message of a refusal must give the name as it is on disk.
        EXPECT_EQ(other.open(tmp.path(), "sim.dbf", c.wanted), c.opens)
            << modeName(c.held) << " then " << modeName(c.wanted);
        if (!c.opens) {
            EXPECT_NE(other.errorText().indexOf(QStringLiteral("SIM.DBF")), -1);
        }
        // Also reached after a refused open, so close() has to succeed on a table that is not
        // open.
        EXPECT_TRUE(other.close()) << other.errorText().toStdString();
        EXPECT_TRUE(holder.close()) << holder.errorText().toStdString();
        // Released on close.
        EXPECT_TRUE(other.open(tmp.path(), "SIM", OpenMode::Exclusive));
    }
}

TEST(TableLocks, MatrixAcrossProcesses)
{
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "SIM", {FieldDef("A", 'C', 5)}));
    const QString path = tmp.file("SIM.DBF");
    for (const LockCase &c : kMatrix) {
        Child child(QStringLiteral("hold|%1|%2").arg(path, QLatin1String(modeName(c.held))));
        ASSERT_TRUE(child.waitReady()) << child.output().toStdString();
        // The child must really hold the table, or the result of our own open would say nothing
        // about the lock.
        ASSERT_FALSE(child.output().contains("FAILED")) << child.output().toStdString();
        DbfTable t;
        EXPECT_EQ(t.open(tmp.path(), "SIM", c.wanted), c.opens)
            << modeName(c.held) << " in another process, then " << modeName(c.wanted);
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        // Ends the child's hold before the next row, which would otherwise meet two holders.
        ASSERT_TRUE(child.finish());
    }
    // The other way round: we hold, the child tries.
    for (const LockCase &c : kMatrix) {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "SIM", c.held));
        Child child(QStringLiteral("hold|%1|%2").arg(path, QLatin1String(modeName(c.wanted))));
        ASSERT_TRUE(child.waitReady());
        // The child reports ready even when its open is refused, so the outcome is read from its
        // output and not from waitReady().
        EXPECT_EQ(!child.output().contains("FAILED"), c.opens);
        child.finish();
    }
    // Our opens, closed, leave nothing that holds the table: the mapping
    // of the file kept for the process has a description of its own.
    {
        // There is no close() here: the end of the block must release the table through the
        // destructor alone.
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "SIM", OpenMode::Exclusive));
    }
    // An exclusive open is the strictest test, since even a leftover shared hold would refuse it.
    Child last(QStringLiteral("hold|%1|E").arg(path));
    ASSERT_TRUE(last.waitReady());
    EXPECT_FALSE(last.output().contains("FAILED")) << last.output().toStdString();
    last.finish();
}

// A killed process gets no chance to clean up, so the lock must be one the system drops with the
// process. A mark written to a file would stay behind.
TEST(TableLocks, LocksVanishWhenTheHolderDies)
{
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "SIM", {FieldDef("A", 'C', 5)}));
    Child child(QStringLiteral("hold|%1|E").arg(tmp.file("SIM.DBF")));
    ASSERT_TRUE(child.waitReady());
    DbfTable t;
    // Shows that the child does hold the table, so the success after the kill means a release. The
    // same object is used for both opens, so a refused open must leave it usable.
    EXPECT_FALSE(t.open(tmp.path(), "SIM", OpenMode::Shared));
    child.kill9();
    EXPECT_TRUE(t.open(tmp.path(), "SIM", OpenMode::Exclusive)) << t.errorText().toStdString();
}

TEST(TableLocks, TwoProcessesAppendingKeepEveryRow)
{
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "JOUR", {FieldDef("WHO", 'C', 2), FieldDef("N", 'N', 6)}));
    const QString path = tmp.file("JOUR.DBF");
    const int n = 1500;
    // A reader that holds the table open meanwhile sees the rows afterwards.
    DbfTable reader;
    // Opened and indexed while the table is empty, so every row it finds later was written by
    // another process after its index was built.
    ASSERT_TRUE(reader.open(tmp.path(), "JOUR"));
    ASSERT_TRUE(reader.addIndex("N", "N"));
    ASSERT_TRUE(reader.setActiveIndex("N"));
    EXPECT_EQ(reader.recordCount(), 0);
    Child a(QStringLiteral("append|%1|A|%2").arg(path).arg(n));
    Child b(QStringLiteral("append|%1|B|%2").arg(path).arg(n));
    ASSERT_TRUE(a.waitReady());
    ASSERT_TRUE(b.waitReady());
    // Sent only when both are ready, so that the appends overlap. A child started early could
    // finish before the other began, and nothing would compete.
    a.send("GO");
    b.send("GO");
    ASSERT_TRUE(a.finish(60000)) << a.output().toStdString();
    ASSERT_TRUE(b.finish(60000)) << b.output().toStdString();

    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "JOUR"));
    EXPECT_FALSE(t.isDamaged());
    EXPECT_EQ(t.recordCount(), 2 * n);
    const QSet<QString> seen = writesOf(t);
    EXPECT_EQ(seen.size(), 2 * n);

    // Moving to the first record is what brings the reader up to date, so the count is checked
    // after it. Both writers number their rows from 1 to 1500, so in index order the 3000 rows
    // begin with 1 and end with 1500.
    ASSERT_TRUE(reader.first());
    EXPECT_EQ(reader.recordCount(), 2 * n);
    EXPECT_EQ(reader.integer("N"), 1);
    ASSERT_TRUE(reader.last());
    EXPECT_EQ(reader.integer("N"), n);
}

TEST(TableLocks, SharedEditsLockTheRecord)
{
    TempDir tmp;
    ASSERT_TRUE(dbtest::makeTable(tmp.path(), "E", {FieldDef("A", 'C', 5)}, {{"one"}, {"two"}}));
    DbfTable a, b;
    ASSERT_TRUE(a.open(tmp.path(), "E"));
    ASSERT_TRUE(b.open(tmp.path(), "E"));
    // Both cursors stand on record 1 after opening. The hold taken here lasts until post(), and
    // meanwhile refuses the other cursor both an edit and a deletion of that record.
    ASSERT_TRUE(a.edit());
    EXPECT_FALSE(b.edit()); // the same record
    EXPECT_FALSE(b.deleteRecord());
    ASSERT_TRUE(b.next());
    EXPECT_TRUE(b.edit()); // another record
    // Ends the edit of record 2 before this cursor reads again and moves.
    b.cancel();
    ASSERT_TRUE(a.setValue("A", "uno"));
    ASSERT_TRUE(a.post());
    // The other cursor sees the change when it reads again.
    b.refresh();
    ASSERT_TRUE(b.first());
    EXPECT_EQ(b.text("A"), QStringLiteral("uno"));
    // Succeeds only if post() gave up the hold on record 1.
    ASSERT_TRUE(b.edit());
}

// Four workstations append at once through every append path (the cursor,
// raw appends, SQL INSERT) while a fifth opens the table again and again:
// no append is refused, no open sees damage, every row is there once.
TEST(TableLocks, FourWritersThroughEveryAppendPathKeepEveryRow)
{
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "JOUR", {FieldDef("WHO", 'C', 2), FieldDef("N", 'N', 6)}));
    const QString path = tmp.file("JOUR.DBF");
    const int n = 450;
    std::vector<std::unique_ptr<Child>> writers;
    for (const char *tag : {"A", "B", "C", "D"})
        writers.push_back(std::make_unique<Child>(QStringLiteral("append3|%1|%2|%3").arg(path, QLatin1String(tag)).arg(n)));
    Child opener(QStringLiteral("opens|%1|1500").arg(path));
    // All writers and the opener are waited for before the first "GO". Waiting and sending in one
    // loop would let the early writers run ahead of the others.
    for (auto &w : writers)
        ASSERT_TRUE(w->waitReady()) << w->output().toStdString();
    ASSERT_TRUE(opener.waitReady());
    for (auto &w : writers)
        w->send("GO");
    opener.send("GO");
    for (auto &w : writers) {
        ASSERT_TRUE(w->finish(120000)) << w->output().toStdString();
        // Each child counts its own refused appends, so the number is taken from its report.
        EXPECT_TRUE(w->output().contains("DONE refused=0 ")) << w->output().toStdString();
    }
    ASSERT_TRUE(opener.finish(120000)) << opener.output().toStdString();
    EXPECT_TRUE(opener.output().contains("DONE damaged=0 ")) << opener.output().toStdString();

    DbfTable t;
    // Exclusive, so it also shows that none of the five children left a hold behind.
    ASSERT_TRUE(t.open(tmp.path(), "JOUR", OpenMode::Exclusive));
    EXPECT_FALSE(t.isDamaged());
    EXPECT_EQ(t.fileRecordCount(), 4 * n);
    const QSet<QString> seen = writesOf(t);
    EXPECT_EQ(seen.size(), 4 * n);
    // The set has 1800 entries and each of A/1 to D/450 is looked up, so it holds the expected
    // rows and no others.
    for (const char *tag : {"A", "B", "C", "D"})
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(seen.contains(QStringLiteral("%1/%2").arg(QLatin1String(tag)).arg(i))) << tag << i;
}
