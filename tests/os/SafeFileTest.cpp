#include "platform/os/SafeFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(SafeFile, WriteReplacesWholeAndLeavesNoTemporary)
{
    TempDir tmp;
    const QString p = tmp.file(QStringLiteral("out_file"));
    ASSERT_TRUE(SafeFile::writeAtomic(p, "first"));
    ASSERT_TRUE(SafeFile::writeAtomic(p, "second"));
    EXPECT_EQ(tmp.read(QStringLiteral("out_file")), QByteArray("second"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(SafeFile::writeAtomic(tmp.file(QStringLiteral("no/such/dir/x")), "x"));
}

TEST(SafeFile, CopyAndLockFile)
{
    TempDir tmp;
    const QString src = tmp.write(QStringLiteral("a.dbf"), QByteArray(3'000'000, 'z'));
    ASSERT_TRUE(SafeFile::copyAtomic(src, tmp.file(QStringLiteral("b.dbf"))));
    EXPECT_EQ(tmp.read(QStringLiteral("b.dbf")).size(), 3'000'000);
    EXPECT_FALSE(SafeFile::copyAtomic(tmp.file(QStringLiteral("none")), tmp.file(QStringLiteral("c"))));

    const QString lock = tmp.file(QStringLiteral("add_doc"));
    EXPECT_TRUE(SafeFile::createLockFile(lock));
    EXPECT_FALSE(SafeFile::createLockFile(lock));
    EXPECT_TRUE(SafeFile::removeLockFile(lock));
    EXPECT_TRUE(SafeFile::createLockFile(lock));
}
