#include "platform/os/SafeFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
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

TEST(SafeFile, OneTemporaryNamingSchemeThatTheCleanUpKnows)
{
    TempDir tmp;
    const QString p = tmp.write(QStringLiteral("KADR.DBF"), "old");
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const auto before = QFileInfo(p).permissions();
    QByteArray temp;
    const int fd = SafeFile::createTemporary(p, &temp);
    ASSERT_GE(fd, 0);
    // A killed writer leaves exactly this name behind.
    const QString name = QFileInfo(QFile::decodeName(temp)).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral(".KADR.DBF."))) << name.toStdString();
    EXPECT_EQ(name.size(), QStringLiteral(".KADR.DBF.").size() + 6);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ASSERT_TRUE(SafeFile::commitTemporary(fd, temp, p));
    ::close(fd);
    EXPECT_EQ(tmp.read(QStringLiteral("KADR.DBF")), QByteArray("new"));
    EXPECT_EQ(QFileInfo(p).permissions(), before);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"KADR.DBF"}));

    // What the clean-up takes: our names for the listed files only.
    for (const char *n : {".KADR.DBF.a1B2c3", ".kadr.mdx.Zz9999", ".KADR.DBF.short", ".OTHER.DBF.abcdef",
                          "KADR.DBF.abcdef", ".KADR.DBF.abc-de", ".KADR.FPT.000000"})
        tmp.write(QString::fromLatin1(n), "x");
    QStringList found = SafeFile::leftovers(tmp.path(), {"KADR.DBF", "KADR.MDX", "KADR.DBT"});
    found.sort();
    EXPECT_EQ(found, QStringList({".KADR.DBF.a1B2c3", ".kadr.mdx.Zz9999"}));
}
