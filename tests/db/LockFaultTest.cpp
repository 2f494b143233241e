// Writes of a shared open whose locks fail (a network share whose lock
// service is down, a deadlock the system reports, an I/O error): each
// lock call of each write failed in turn. The write is refused with a
// message naming the folder, and nothing is written once a lock failed.
#include "DbTestUtil.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableNotice.h"
#include "platform/os/DiskIo.h"
#include "support/NamedMemos.h"
#include "support/QStringPrinter.h"
#include "support/QStringStream.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iostream>

namespace {

constexpr NamedMemos lockMemos{40};

// Counts the writes made after the injected fault.
struct LateWrites : DiskIo::Observer
{
    // Stays zero when the table stops at the failed lock. The observer is installed before the
    // open, so note() also runs for changes made before the fault, and the check in it leaves
    // those out.
    int count = 0;
    void note()
    {
        if (DiskIo::faultInjected())
            ++count;
    }
    void written(int, const char *, size_t, off_t) override { note(); }
    void truncated(int, off_t) override { note(); }
    // A sync puts no new content in a file, so it is not counted, and neither is a folder sync.
    void synced(int) override {}
    void created(const QByteArray &) override { note(); }
    void renamed(const QByteArray &, const QByteArray &) override { note(); }
    void removed(const QByteArray &) override { note(); }
    void folderSynced(const QByteArray &) override {}
};

// The first test runs one entry many times, each time on a newly made table, so run must not rely
// on what an earlier call left behind.
struct Write
{
    const char *name;
    // The write on an open shared table; true when it reported done.
    std::function<bool(DbfTable &t)> run;
};

// The record numbers below fit the three records that prepare() makes, named a, bb and ccc. An
// entry using record 4 would fail in the counting pass, before any lock is made to fail.
const Write writes[] = {
    {"append", [](DbfTable &t) { return lockMemos.append(t, u"new"_qs); }},
    {"edit with a memo",
     [](DbfTable &t) {
         // The chain stops at the first step that returns false, so a lock failing in edit() or in
         // post() gives the same result to the caller.
         return t.goToRecord(2) && t.edit() && t.setValue(u"NAME"_qs, u"x"_qs) && t.setValue(u"NOTE"_qs, u"a new memo"_qs)
                && t.post();
     }},
    {"delete", [](DbfTable &t) { return t.goToRecord(2) && t.deleteRecord(); }},
    {"deletion mark", [](DbfTable &t) { return t.setRecordDeleted(3); }},
    {"record", [](DbfTable &t) {
         // The constructor copies the bytes, so changing r leaves the table's own buffer alone.
         // Byte 0 of a DBF record is its deletion mark, so byte 1 is the first byte of the first
         // field.
         QByteArray r(t.rawRecord(1), t.recordLength());
         r[1] = 'Z';
         return t.writeRecord(1, r);
     }},
    {"field of many records", [](DbfTable &t) { return t.writeField({1, 2, 3}, 0, u"f"_qs); }},
    {"fields of records others hold left alone",
     [](DbfTable &t) {
         // Skip is for records that somebody else holds. A lock call that fails with an error must
         // still refuse the whole write, and not pass for a held record that is left out.
         return t.writeFields({1, 3}, {0},
                              [&t](int, QByteArray *r) { return t.setFieldValue(r, 0, u"g"_qs); },
                              DbfTable::WhenHeld::Skip);
     }},
    {"hold", [](DbfTable &t) { return t.holdRecord(2, 7); }},
};

} // namespace

// Each pair of an error and a write is run once to count its lock calls, then once more for every
// call counted, with that call failing. If the count is 4, four runs follow, failing calls 1, 2, 3
// and 4.
TEST(TableLockFaults, EveryWriteRefusedWithItsMessageAndNothingWrittenUnlocked)
{
    TempDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    const QString dbf = folder + u"/T.DBF"_qs, dbt = folder + u"/T.DBT"_qs;
    // Both files go before the table is made again, because the counting pass really does its
    // write. Without this an appended or deleted record would carry over into the next run.
    const auto prepare = [&] {
        QFile::remove(dbf);
        QFile::remove(dbt);
        lockMemos.create(folder, u"T.DBF"_qs, {u"a"_qs, u"bb"_qs, u"ccc"_qs});
    };
    // An ASSERT that fails returns from the test at once, so the plan and the observer, which are
    // local objects, are unhooked by a destructor. It is declared before the table and so runs
    // after the table's own destructor.
    struct PlanOff
    {
        ~PlanOff()
        {
            DiskIo::setFaultPlan(nullptr);
            DiskIo::setObserver(nullptr);
        }
    };
    int runs = 0, refused = 0, done = 0, lateWrites = 0, changed = 0;
    for (const int error : {ENOLCK, EDEADLK, EIO}) {
        for (const Write &w : writes) {
            SCOPED_TRACE(testing::Message() << w.name << ", errno " << error);
            int calls = 0;
            {
                prepare();
                PlanOff off;
                DiskIo::FaultPlan count;
                count.calls = DiskIo::FaultPlan::Lock;
                // The pass never reaches a call with so high a number, so calls are counted and
                // none fails.
                count.nth = 1 << 30;
                DiskIo::setFaultPlan(&count);
                DbfTable t;
                ASSERT_TRUE(t.open(folder, u"T.DBF"_qs)) << t.errorText();
                ASSERT_TRUE(w.run(t)) << t.errorText();
                // Read while the table is still open, so lock calls made in closing it are not
                // among those failed later.
                calls = DiskIo::faultCallsCounted();
            }
            // With a single call only the lock of the open would be made to fail, and the write
            // itself would go untested.
            ASSERT_GT(calls, 1) << "the open's lock and the write's";
            for (int n = 1; n <= calls; ++n) {
                SCOPED_TRACE(testing::Message() << "lock call " << n << " of " << calls);
                prepare();
                // Taken after prepare() and before the plan is set. It holds the DBF only, not the
                // memo file beside it.
                const QByteArray before = dbtest::fileBytes(dbf);
                LateWrites late;
                bool ok = false;
                QString message;
                {
                    PlanOff off;
                    DiskIo::FaultPlan plan;
                    plan.calls = DiskIo::FaultPlan::Lock;
                    plan.nth = n;
                    plan.error = error;
                    DiskIo::setFaultPlan(&plan);
                    DiskIo::setObserver(&late);
                    DbfTable t;
                    // When the failing call belongs to the open, run is not reached, so the
                    // message checked below is then the one from open().
                    ok = t.open(folder, u"T.DBF"_qs) && w.run(t);
                    // Copied before cancel() and close(), so it is the text of the call that
                    // failed. Those two still run under the observer, and a write they made after
                    // the fault would be counted in late.
                    message = t.errorText();
                    t.cancel();
                    (void)t.close(); // after the fault: the check above judged it
                }
                ++runs;
                // Both conditions are needed: a write that reports done although a lock was made
                // to fail must go on to the checks below and fail there.
                if (!DiskIo::faultInjected() && ok) {
                    ++done; // the lock call that failed was its last one's drop
                    continue;
                }
                EXPECT_FALSE(ok) << "done although a lock failed";
                refused += !ok;
                EXPECT_TRUE(message.contains(folder)) << message;
                // The Russian word means "to lock". Rewording the message in the table code means
                // changing this check too.
                EXPECT_TRUE(message.contains(u"заблокировать"_qs)) << message;
                EXPECT_EQ(late.count, 0);
                lateWrites += late.count;
                // For a write of several records this demands that no record changes before all
                // the locks it needs are held, since a failure at a later lock must also leave the
                // bytes as they were.
                const bool same = dbtest::fileBytes(dbf) == before;
                changed += !same;
                EXPECT_TRUE(same) << "the table's records as they were";
            }
        }
    }
    // Runs equal refused plus done when all is well. A shortfall is the number of writes that
    // reported done in spite of a failed lock.
    std::cout << "[ locks ] " << runs << " runs with a lock failing, " << refused << " refused with a message, "
              << lateWrites << " writes after the failed lock, " << changed << " tables changed, " << done
              << " done" << std::endl;
    EXPECT_EQ(lateWrites + changed, 0);
}

// A file system that takes no byte-range locks at all refuses each with
// EINVAL: its tables are written without them, and the folder is told
// once, at the first table opened there, not at each write.
TEST(TableLockFaults, AFolderWithoutLocksIsToldOnceAtTheOpenNotAtEachWrite)
{
    TempDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    lockMemos.create(folder, u"T.DBF"_qs, {u"a"_qs, u"bb"_qs});
    lockMemos.create(folder, u"U.DBF"_qs, {u"c"_qs});
    QStringList told;
    // The handler keeps a reference to the local list, so it has to be taken off again before the
    // test ends.
    TableNotice::setDamageNotice([&told](const QString &m) { told << m; });
    DiskIo::FaultPlan plan;
    plan.calls = DiskIo::FaultPlan::Lock;
    plan.error = EINVAL;
    // The refusal lasts for every lock call here, where the first test fails one call per run.
    plan.sticky = true;
    DiskIo::setFaultPlan(&plan);
    // Carried from one table to the next: once false, the chain below does nothing more, and the
    // later tables are reported as failed too.
    bool written = true;
    // U.DBF is a second table of the same folder and T.DBF comes twice, so one notice in all shows
    // that it goes by folder, not by table or by open.
    for (const char *name : {"T.DBF", "U.DBF", "T.DBF"}) {
        DbfTable t;
        // The append must come first: U.DBF starts with one record, and the later steps need a
        // record 2.
        written = written && t.open(folder, QString::fromLatin1(name)) && lockMemos.append(t, u"new"_qs)
                  && t.goToRecord(1) && t.edit() && t.setValue(u"NAME"_qs, u"e"_qs) && t.post()
                  && t.setRecordDeleted(2) && t.writeField({1, 2}, 0, u"f"_qs) && t.close();
        EXPECT_TRUE(written) << name << ": " << t.errorText();
    }
    const int lockCalls = DiskIo::faultCallsCounted();
    DiskIo::setFaultPlan(nullptr);
    TableNotice::setDamageNotice({});
    // The lock is tried again at each open, even in a folder already told about, so three opens
    // make three calls.
    EXPECT_EQ(lockCalls, 3) << "one at each open, none at the writes";
    ASSERT_EQ(told.size(), 1) << told.join(u'\n');
    EXPECT_TRUE(told[0].contains(folder) && told[0].contains(u"блокировки"_qs)) << told[0];
    // Every write there: record 1 renamed, record 2 deleted, two appends.
    DbfTable t;
    ASSERT_TRUE(t.open(folder, u"T.DBF"_qs));
    QStringList names;
    // The table began as a, bb. Each of its two rounds appends "new", sets record 1 to "e" and
    // then to "f", and marks record 2 deleted. Record 2 is passed over here, which leaves f, new,
    // new.
    for (t.first(); !t.eof(); t.next())
        names << t.text(u"NAME"_qs).trimmed();
    EXPECT_EQ(names, QStringList({u"f"_qs, u"new"_qs, u"new"_qs}));
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    // Another folder without locks is told too.
    TempDir other;
    lockMemos.create(other.path(), u"T.DBF"_qs, {u"a"_qs});
    // Emptied so that the count below is of the second folder alone.
    told.clear();
    TableNotice::setDamageNotice([&told](const QString &m) { told << m; });
    DiskIo::setFaultPlan(&plan);
    {
        DbfTable t;
        EXPECT_TRUE(t.open(other.path(), u"T.DBF"_qs));
    }
    DiskIo::setFaultPlan(nullptr);
    TableNotice::setDamageNotice({});
    EXPECT_EQ(told.size(), 1);
}
