/*
 * Makes chosen disk calls fail through a DiskIo fault plan and checks what is left on disk. The
 * first test counts the calls one atomic write makes, then repeats the write with each of them
 * failing in turn. The second works on a bare descriptor and follows one plan across several
 * calls. A plan stays installed until it is replaced, so both tests have to clear it.
 */
#include "platform/os/DiskIo.h"
#include "platform/os/SafeFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Clears the plan from its destructor, because a failed ASSERT leaves the test early and the plan
// is a local variable of that test.
struct PlanOff
{
    ~PlanOff() { DiskIo::setFaultPlan(nullptr); }
};

// A whole-file write under each injected fault: the old content stays, the
// error is the injected one, and no temporary file is left behind.
TEST(DiskFaults, AWholeFileWriteFailsCleanlyAtEveryCall)
{
    TempDir tmp;
    const QString path = tmp.file("a.txt");
    ASSERT_TRUE(SafeFile::writeAtomic(path, "old"));
    int calls = 0;
    {
        PlanOff off;
        // The call to fail is set far beyond what a write makes, so nothing fails and the calls
        // are merely counted.
        const DiskIo::FaultPlan count{.nth = 1 << 30};
        DiskIo::setFaultPlan(&count);
        ASSERT_TRUE(SafeFile::writeAtomic(path, QByteArray(5000, 'n')));
        calls = DiskIo::faultCallsCounted();
    }
    ASSERT_GE(calls, 4); // create, write, flush, rename, folder flush
    ASSERT_TRUE(SafeFile::writeAtomic(path, "old"));
    for (int error : {ENOSPC, EIO, EFBIG}) {
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << "errno " << error << ", call " << n);
            PlanOff off;
            const DiskIo::FaultPlan plan{.nth = n, .error = error, .partial = true};
            DiskIo::setFaultPlan(&plan);
            QString message;
            const bool ok = SafeFile::writeAtomic(path, QByteArray(5000, 'n'), &message);
            // Cleared before the file is read and reset, so those steps run without faults.
            DiskIo::setFaultPlan(nullptr);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray now = f.readAll();
            if (ok) {
                // Only the last flush of the folder can fail after the rename.
                ADD_FAILURE() << "a faulted write reported done";
            } else {
                EXPECT_FALSE(message.isEmpty());
                // If the folder flush after the rename fails, the new content is already in place.
                // Either whole content is accepted, but not a mixture or a shortened file.
                EXPECT_TRUE(now == "old" || now == QByteArray(5000, 'n')) << now.left(20).constData();
            }
            EXPECT_TRUE(SafeFile::leftovers(tmp.path(), {"a.txt"}).isEmpty());
            ASSERT_TRUE(SafeFile::writeAtomic(path, "old"));
        }
    }
}

TEST(DiskFaults, AStickyFaultKeepsFailingAndAPartialWriteWritesHalf)
{
    TempDir tmp;
    const QByteArray path = QFile::encodeName(tmp.file("b.bin"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    PlanOff off;
    DiskIo::FaultPlan plan;
    // Only writes count towards nth, so the sync below neither fails nor uses up a turn.
    plan.calls = DiskIo::FaultPlan::Write;
    plan.nth = 2;
    plan.error = ENOSPC;
    plan.sticky = true;
    plan.partial = true;
    DiskIo::setFaultPlan(&plan);
    EXPECT_TRUE(DiskIo::writeAll(fd, "abcd", 4, 0));
    EXPECT_TRUE(DiskIo::sync(fd)); // not a kind of the plan
    EXPECT_FALSE(DiskIo::faultInjected());
    // Zeroed so that the ENOSPC checked next must come from this write.
    errno = 0;
    EXPECT_FALSE(DiskIo::writeAll(fd, "wxyz", 4, 4));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(DiskIo::writeAll(fd, "WXYZ", 4, 6));
    EXPECT_TRUE(DiskIo::faultInjected());
    char back[16] = {};
    // The first write stores 4 bytes. The second stores half of its 4 at offset 4, and the third,
    // failing because the plan is sticky, half at offset 6: 4 + 2 + 2 = 8.
    EXPECT_EQ(::pread(fd, back, sizeof back, 0), 8);
    EXPECT_EQ(QByteArray(back, 8), QByteArray("abcdwxWX"));
    ::close(fd);
}

} // namespace
