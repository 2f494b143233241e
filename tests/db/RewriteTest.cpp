// Tables written anew from records their caller composes: in place (a
// sort, a print copy) or under another name (a sort into another table).
#include "DbTestUtil.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "platform/os/SafeFile.h"
#include "support/TempDir.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

using namespace dbtest;

namespace {

// Selects one of the two ways of writing. inPlace decides both the call made in writeReversed and
// the file that target() names for checking.
struct Way
{
    const char *what;
    bool inPlace;
};
const Way ways[] = {{"in place", true}, {"under another name", false}};

// The tables and memo files whose temporary companions SafeFile::leftovers looks for after a
// write.
const QStringList files = {"KADR.DBF", "KADR.DBT", "COPY.DBF", "COPY.DBT"};

// KADR with five records, each with a memo; COPY an older table that the
// copy replaces.
void makeTables(const TempDir &tmp)
{
    // Record k holds KOD k and a note of the k-th letter repeated k times, so 3 goes with "ccc". A
    // memo that ended up with the wrong record would show at once.
    const FieldDefs fields = {FieldDef("KOD", 'N', 6), FieldDef("NOTE", 'M')};
    QList<QVariantList> rows;
    for (int k = 1; k <= 5; ++k)
        rows << QVariantList{k, QString(QChar(u'a' + k - 1)).repeated(k)};
    QString error;
    ASSERT_TRUE(makeTable(tmp.path(), "KADR", fields, rows, TableFormat::DBase, &error)) << error.toStdString();
    ASSERT_TRUE(makeTable(tmp.path(), "COPY", fields, {{9, "old"}}, TableFormat::DBase, &error)) << error.toStdString();
}

// The table's records last to first, two in a block.
DbfTable::RecordSource reversed(DbfTable &t)
{
    // The counter is shared because a RecordSource may be copied, and the copies must go on from
    // the same place. For five records the calls give 5 and 4, then 3 and 2, then 1, and the
    // fourth returns false with nothing appended. The closure refers to t, so t must outlive it.
    auto next = std::make_shared<int>(t.fileRecordCount());
    return [&t, next](QByteArray *block) {
        const bool more = *next > 0;
        for (int n = 0; n < 2 && *next > 0; ++n, --*next)
            block->append(t.rawRecord(*next), t.recordLength());
        return more;
    };
}

// Collects the raw records of KADR last to first and hands them back as a single block. Raw
// records hold memo pointers and not the notes themselves, so the write has to keep those pointers
// and the memo file in step. *error is set on success as well as on failure.
bool writeReversed(const TempDir &tmp, const Way &way, QString *error)
{
    DbfTable t;
    if (!t.open(tmp.path(), "KADR", OpenMode::Exclusive)) {
        *error = t.errorText();
        return false;
    }
    // The records are read before anything is written.
    QByteArray rows;
    // The source appends to what is there, so rows grows to five whole records.
    for (auto source = reversed(t); source(&rows);) {
    }
    bool given = false;
    // The first call returns true with the records. The second appends them again but returns
    // false, so the bytes of a call that returns false must not be written; the test for five
    // records depends on that.
    const DbfTable::RecordSource once = [&](QByteArray *block) {
        block->append(rows);
        return !std::exchange(given, true);
    };
    const bool ok = way.inPlace ? t.rewriteRecords(once) : t.writeCopyAs(tmp.file("COPY.DBF"), once);
    *error = t.errorText();
    return ok;
}

QString target(const Way &way) { return way.inPlace ? "KADR.DBF" : "COPY.DBF"; }

// The fault plan is global. Clearing it in a destructor keeps a failed ASSERT, which returns
// early, from leaving faults switched on for later tests.
struct PlanOff
{
    ~PlanOff() { DiskIo::setFaultPlan(nullptr); }
};

} // namespace

TEST(TableWrittenAnew, RecordsInTheCallersOrderWithTheirMemosCountAndDate)
{
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        TempDir tmp;
        makeTables(tmp);
        const QByteArray source = tmp.read("KADR.DBF");
        QString error;
        ASSERT_TRUE(writeReversed(tmp, way, &error)) << error.toStdString();
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), target(way))) << t.errorText().toStdString();
        EXPECT_EQ(t.recordCount(), 5);
        EXPECT_EQ(dump(t, "KOD"), (QStringList{"5", "4", "3", "2", "1"}));
        // The notes follow their records into the new order, which shows that each pointer still
        // leads to its own text.
        EXPECT_EQ(dump(t, "NOTE"), (QStringList{"eeeee", "dddd", "ccc", "bb", "a"}));
        const QByteArray head = tmp.read(target(way)).left(4);
        const QDate today = QDate::currentDate();
        // Bytes 1 to 3 of the header are the year less 1900, the month and the day, so 2024 is
        // stored as 124. The cast matters from 2028 on: 128 in a signed char would be negative.
        EXPECT_EQ(QDate(1900 + quint8(head[1]), head[2], head[3]), today);
        // Writing under another name must leave the source table byte for byte as it was.
        if (!way.inPlace)
            EXPECT_EQ(tmp.read("KADR.DBF"), source);
        EXPECT_TRUE(SafeFile::leftovers(tmp.path(), files).isEmpty());
    }
}

// Records that are not whole are refused before anything is replaced.
TEST(TableWrittenAnew, APartRecordIsRefused)
{
    TempDir tmp;
    makeTables(tmp);
    const QByteArray before = tmp.read("KADR.DBF");
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "KADR", OpenMode::Exclusive));
    bool given = false;
    // One byte is shorter than a record with a six-digit number and a memo pointer, so the block
    // cannot be cut into whole records.
    EXPECT_FALSE(t.rewriteRecords([&](QByteArray *block) {
        block->append("x");
        return !std::exchange(given, true);
    }));
    EXPECT_FALSE(t.errorText().isEmpty());
    // The refusal must leave the table in a state that still closes without an error.
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    EXPECT_EQ(tmp.read("KADR.DBF"), before);
    EXPECT_TRUE(SafeFile::leftovers(tmp.path(), files).isEmpty());
}

// A disk failing at any one call of the write: a message, the old file or
// the whole new one, no temporary file left.
TEST(TableWrittenAnew, AFaultAtAnyCallLeavesAWholeFileAndSaysWhy)
{
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        TempDir tmp;
        makeTables(tmp);
        const QByteArray old = tmp.read(target(way));
        QString error;
        int calls = 0;
        {
            PlanOff off;
            // The call number is set far beyond what one write makes, so nothing fails and the run
            // merely counts the calls. The count has to be read before PlanOff clears the plan.
            const DiskIo::FaultPlan count{.nth = 1 << 30};
            DiskIo::setFaultPlan(&count);
            ASSERT_TRUE(writeReversed(tmp, way, &error)) << error.toStdString();
            calls = DiskIo::faultCallsCounted();
        }
        // The outcome of an undisturbed write, the second of the two contents accepted after a
        // fault.
        const QByteArray written = tmp.read(target(way));
        ASSERT_GE(calls, 4); // create, write, flush, rename
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << "call " << n);
            // The counting run, or the round before, may have replaced the tables, so both are
            // built again. This happens before the plan is set, so that its calls are neither
            // counted nor made to fail.
            makeTables(tmp);
            PlanOff off;
            const DiskIo::FaultPlan plan{.nth = n, .error = ENOSPC, .partial = true};
            DiskIo::setFaultPlan(&plan);
            const bool ok = writeReversed(tmp, way, &error);
            // Switched off before the checks, so that reading the files back cannot meet the
            // fault.
            DiskIo::setFaultPlan(nullptr);
            // A run that made fewer than n calls met no fault, and there is nothing to check in
            // it.
            if (!DiskIo::faultInjected())
                continue;
            EXPECT_FALSE(ok) << "a faulted write reported done";
            EXPECT_FALSE(error.isEmpty());
            const QByteArray now = tmp.read(target(way));
            // No mixture of the two is accepted, whichever call failed.
            EXPECT_TRUE(now == old || now == written);
            EXPECT_TRUE(SafeFile::leftovers(tmp.path(), files).isEmpty());
        }
    }
}
