/*
 * Checks CopyTableToWorkFolder, which brings a table from the folder in DataPath into the current
 * directory. The fixture builds sibling folders data and work in a temporary tree, makes work the
 * current directory and points DataPath at data. Both settings belong to the whole process, so
 * they are put back after each test. The tests create POD.DBF on one or both sides, copy it, and
 * then compare record counts, raw bytes or inode numbers.
 */
#include "shell/TableCopy.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "platform/db/DbfTable.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

class TableCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old = QDir::currentPath();
        QDir().mkpath(tmp.file("data"));
        QDir().mkpath(tmp.file("work"));
        QDir::setCurrent(tmp.file("work"));
        oldData = DataPath;
        DataPath = tmp.file("data") + "\\";
        Seams::setMessageHandler([](const QString &) {});
    }
    void TearDown() override
    {
        Seams::setMessageHandler({});
        DataPath = oldData;
        // The fixture's members are destroyed after TearDown, so the process has already left the
        // work folder when tmp goes.
        QDir::setCurrent(old);
    }
    void table(const QString &folder, int rows, int deleted = 0)
    {
        ASSERT_TRUE(DbfTable::create(folder, "POD.DBF", {FieldDef("NAME", 'C', 10)}));
        DbfTable t;
        ASSERT_TRUE(t.open(folder, "POD.DBF", OpenMode::Exclusive));
        for (int i = 0; i < rows; ++i) {
            EXPECT_TRUE(t.append()) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("NAME", QString::number(i))) << t.errorText().toStdString();
            EXPECT_TRUE(t.post()) << t.errorText().toStdString();
        }
        // Deleting only marks a record: table(folder, 3, 1) leaves 3 records in the file, of which
        // 2 are live.
        for (int i = 0; i < deleted; ++i) {
            t.first();
            EXPECT_TRUE(t.deleteRecord()) << t.errorText().toStdString();
        }
    }
    // Counts marked records too, which is how a packed file is told from an unpacked one. A table
    // that cannot be opened gives -1, so it is not mistaken for an empty one.
    int fileRecords(const QString &folder)
    {
        DbfTable t;
        return t.open(folder, "POD.DBF") ? t.fileRecordCount() : -1;
    }
    TempDir tmp;
    QString old, oldData;
};

TEST_F(TableCopyTest, CopiesWithMemoAndPacks)
{
    table(tmp.file("data"), 3, 1);
    tmp.write("data/POD.DBT", "memo");
    EXPECT_TRUE(CopyTableToWorkFolder("POD.DBF"));
    EXPECT_EQ(fileRecords(tmp.file("work")), 2); // packed
    EXPECT_EQ(fileRecords(tmp.file("data")), 3); // the shared table untouched
    EXPECT_EQ(tmp.read("work/POD.DBT"), "memo");
}

TEST_F(TableCopyTest, CopyThatHoldsTheSharedTableIsNotWrittenAgain)
{
    // Nothing to pack: the copy is the shared table's bytes, and the next
    // copy finds it so and leaves the file (and the disk) alone.
    table(tmp.file("data"), 3);
    tmp.write("data/POD.DBT", "memo");
    ASSERT_TRUE(CopyTableToWorkFolder("POD.DBF"));
    EXPECT_EQ(tmp.read("work/POD.DBF"), tmp.read("data/POD.DBF"));
    // A copy put in place as a new file would get another inode, so an equal number shows that the
    // old file is still there.
    const auto inode = [&](const QString &f) {
        struct stat st = {};
        return ::stat(QFile::encodeName(tmp.file(f)).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode("work/POD.DBF"), memo = inode("work/POD.DBT");
    EXPECT_TRUE(CopyTableToWorkFolder("POD.DBF"));
    EXPECT_EQ(inode("work/POD.DBF"), first);
    EXPECT_EQ(inode("work/POD.DBT"), memo);
    // A shared table or memo that changed is copied again.
    for (const char *changed : {"data/POD.DBT", "data/POD.DBF"}) {
        // The memo changes first while the table keeps its 3 rows; then the table is made anew
        // with 4 rows while the memo stays. Each pass changes one file, and both must match
        // afterwards.
        if (QByteArray(changed).endsWith("DBT"))
            tmp.write(changed, "other memo");
        else
            table(tmp.file("data"), 4);
        EXPECT_TRUE(CopyTableToWorkFolder("POD.DBF")) << changed;
        EXPECT_EQ(tmp.read("work/POD.DBF"), tmp.read("data/POD.DBF")) << changed;
        EXPECT_EQ(tmp.read("work/POD.DBT"), tmp.read("data/POD.DBT")) << changed;
        EXPECT_EQ(fileRecords(tmp.file("work")), fileRecords(tmp.file("data"))) << changed;
    }
}

TEST_F(TableCopyTest, OpenLocalCopyIsLeftAlone)
{
    table(tmp.file("work"), 1);
    table(tmp.file("data"), 4);
    DbfTable open;
    ASSERT_TRUE(open.open(tmp.file("work"), "POD.DBF"));
    EXPECT_FALSE(CopyTableToWorkFolder("POD.DBF"));
    // The copy can replace the file only after this handle is closed: 1 row stays before, 4 rows
    // arrive after.
    EXPECT_TRUE(open.close()) << open.errorText().toStdString();
    EXPECT_EQ(fileRecords(tmp.file("work")), 1);
    EXPECT_TRUE(CopyTableToWorkFolder("POD.DBF"));
    EXPECT_EQ(fileRecords(tmp.file("work")), 4);
}

TEST_F(TableCopyTest, MissingSharedTableIsSilentAndOlderCopyStays)
{
    // Two records, one of them marked. No shared table exists, so the call returns false, yet the
    // local file still shrinks from 2 records to 1.
    table(tmp.file("work"), 2, 1);
    EXPECT_FALSE(CopyTableToWorkFolder("POD.DBF"));
    EXPECT_EQ(fileRecords(tmp.file("work")), 1); // still packed
    EXPECT_FALSE(CopyTableToWorkFolder("KAL.DBF"));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("work/KAL.DBF")));
    EXPECT_FALSE(CopyTableToWorkFolder(""));
}

} // namespace
