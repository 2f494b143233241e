#include "platform/os/FileGroup.h"
#include "platform/os/SafeFile.h"
#include "support/DiskFaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

QByteArray pairOf(const TempDir &dir) { return dir.read("T.DBF") + '|' + dir.read("T.DBT"); }

} // namespace

// Two files replaced as one under every fault at every call: afterwards
// both are old or both new, a commit that said done left both new, and no
// temporary file or second name stays behind.
TEST(FileGroup, BothFilesOrNeither)
{
    TempDir dir;
    const QString source = dir.write("source.DBT", QByteArray(3000, 'm'));
    bool done = false;
    QString message;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            for (const QString &n : SafeFile::leftovers(dir.path(), {"T.DBF", "T.DBT"}))
                QFile::remove(dir.file(n));
            dir.write("T.DBF", "old table");
            dir.write("T.DBT", "old memo");
        },
        [&] {
            FileGroup group;
            done = group.addCopy(source, dir.file("T.DBT")) && group.addBytes(dir.file("T.DBF"), "new table")
                   && group.commit();
            message = group.errorText();
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            const QByteArray now = pairOf(dir);
            const QByteArray fresh = "new table|" + QByteArray(3000, 'm');
            figures.lost += now != "old table|old memo" && now != fresh;
            EXPECT_TRUE(now == "old table|old memo" || now == fresh) << now.left(40).constData();
            if (done) {
                ++figures.reportedDone;
                figures.doneButNot += now != fresh;
                EXPECT_EQ(now, fresh);
            } else {
                figures.failed(message);
                EXPECT_FALSE(message.isEmpty());
            }
            // Only a removal that failed itself leaves a file behind.
            if (!(fault.calls & DiskIo::FaultPlan::Remove))
                EXPECT_TRUE(SafeFile::leftovers(dir.path(), {"T.DBF", "T.DBT"}).isEmpty());
        });
    figures.print("two files as one");

    // A target that does not exist yet goes again when its partner fails.
    QFile::remove(dir.file("T.DBT"));
    dir.write("T.DBF", "old table");
    DiskIo::FaultPlan plan;
    plan.calls = DiskIo::FaultPlan::Rename;
    plan.nth = 2;
    plan.error = EIO;
    DiskIo::setFaultPlan(&plan);
    FileGroup group;
    const bool ok = group.addBytes(dir.file("T.DBT"), "new memo") && group.addBytes(dir.file("T.DBF"), "new table")
                    && group.commit();
    DiskIo::setFaultPlan(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFileInfo::exists(dir.file("T.DBT")));
    EXPECT_EQ(dir.read("T.DBF"), "old table");
    EXPECT_TRUE(group.errorText().contains(dir.file("T.DBF"))) << group.errorText().toStdString();
}
