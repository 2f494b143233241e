// An open whose flush failed once: the system may have dropped what it
// could not write, so nothing later of that open counts as done. Every
// later write is refused, and a write told refused leaves the files as
// they were.
#include "DbTestUtil.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "support/NamedMemos.h"
#include "support/QStringPrinter.h"
#include "support/QStringStream.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

constexpr NamedMemos flushMemos{40};

// One way of writing to the table, run after the failed flush.
struct Later
{
    const char *name;
    std::function<bool(DbfTable &t)> run; // true when it reported done
};

// These run in order on the same open table, and those that need a current record go to it
// themselves. In the chained ones && stops at the first step that fails, so a refusal may come
// from edit() or setValue() as well as from post().
const Later laters[] = {
    {"edit", [](DbfTable &t) { return t.goToRecord(1) && t.edit() && t.setValue(u"NAME"_qs, u"e"_qs) && t.post(); }},
    {"edit of a memo",
     [](DbfTable &t) { return t.goToRecord(3) && t.edit() && t.setValue(u"NOTE"_qs, u"later memo"_qs) && t.post(); }},
    {"delete", [](DbfTable &t) { return t.goToRecord(3) && t.deleteRecord(); }},
    {"append", [](DbfTable &t) { return flushMemos.append(t, u"later"_qs); }},
    {"append of a record", [](DbfTable &t) { return t.appendRecord(t.blankRecord()) > 0; }},
    {"deletion mark", [](DbfTable &t) { return t.setRecordDeleted(1); }},
    {"record", [](DbfTable &t) {
         // A copy, so the change below does not touch the table's own buffer. Byte 0 of a dBase
         // record is its deletion mark; byte 1 is the first byte of the first field.
         QByteArray r(t.rawRecord(1), t.recordLength());
         r[1] = 'Q';
         return t.writeRecord(1, r);
     }},
    {"field", [](DbfTable &t) { return t.writeField({1, 3}, 0, u"w"_qs); }},
    {"flush", [](DbfTable &t) { return t.flush(); }},
};

} // namespace

TEST(TableFlushFault, EveryLaterWriteOfTheOpenRefusedAndLeavesTheFilesAsTheyWere)
{
    TempDir dir;
    const QString dbf = dir.path() + u"/T.DBF"_qs, dbt = dir.path() + u"/T.DBT"_qs;
    for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        SCOPED_TRACE(mode == OpenMode::Shared ? "shared" : "exclusive");
        // The files left by the previous mode hold its changes, so each mode starts from new ones.
        QFile::remove(dbf);
        QFile::remove(dbt);
        flushMemos.create(dir.path(), u"T.DBF"_qs, {u"a"_qs, u"bb"_qs, u"ccc"_qs});
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"T.DBF"_qs, mode)) << t.errorText();
        {
            DiskIo::FaultPlan plan;
            // Only the sync calls fail. The writes before them go through, so the file may already
            // hold some of the refused post.
            plan.calls = DiskIo::FaultPlan::Sync;
            plan.error = EIO;
            DiskIo::setFaultPlan(&plan);
            const bool posted = t.goToRecord(2) && t.edit() && t.setValue(u"NAME"_qs, u"b2"_qs) && t.post();
            const bool injected = DiskIo::faultInjected();
            // The plan is a local handed over by address. It is withdrawn before the assertions,
            // because a failing ASSERT returns at once and would leave the pointer to a dead
            // object.
            DiskIo::setFaultPlan(nullptr);
            // Without this, a post refused for some other reason would pass for the fault under
            // test.
            ASSERT_TRUE(injected);
            ASSERT_FALSE(posted);
            t.cancel();
        }
        for (const Later &l : laters) {
            SCOPED_TRACE(l.name);
            // Taken anew before each operation, not once before the fault, because the failed post
            // may itself have changed the bytes.
            const QByteArray records = dbtest::fileBytes(dbf), notes = dbtest::fileBytes(dbt);
            const int count = t.recordCount();
            EXPECT_FALSE(l.run(t)) << "reported done after a failed flush";
            EXPECT_FALSE(t.errorText().isEmpty());
            // Drops an edit the refused operation may have left open, so that the next one starts
            // clean.
            t.cancel();
            EXPECT_EQ(dbtest::fileBytes(dbf), records) << "the table's file as it was";
            EXPECT_EQ(dbtest::fileBytes(dbt), notes) << "the memo file as it was";
            EXPECT_EQ(t.recordCount(), count);
        }
        // Closing reports the failure too, even though the fault plan is long gone.
        EXPECT_FALSE(t.close());
        // Opened again, the table takes writes again.
        ASSERT_TRUE(t.open(dir.path(), u"T.DBF"_qs, mode)) << t.errorText();
        EXPECT_TRUE(t.goToRecord(1) && t.edit() && t.setValue(u"NAME"_qs, u"again"_qs) && t.post()) << t.errorText();
        EXPECT_TRUE(t.close()) << t.errorText();
    }
}
