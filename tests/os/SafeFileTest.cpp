/*
 * Checks the routines that write, copy, rename and lock files so that a reader never meets a
 * half-written one. New content goes to a temporary file beside the target, which then takes the
 * target's name; other routines refuse a name already in use. One test runs the routines with a
 * disk fault placed at each of their calls in turn, and the last compares the error texts word for
 * word. Fault plans are handed over by pointer and taken off again before the results are checked.
 */
#include "platform/os/DiskIo.h"
#include "platform/os/FileGroup.h"
#include "platform/os/SafeFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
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
    // A missing parent folder is a failure; writeAtomic does not create it.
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
    // The lock is the existence of the file: creating it succeeds while the name is free, a second
    // try fails, and removing it frees the name again.
    EXPECT_TRUE(SafeFile::createLockFile(lock));
    EXPECT_FALSE(SafeFile::createLockFile(lock));
    EXPECT_TRUE(SafeFile::removeLockFile(lock));
    EXPECT_TRUE(SafeFile::createLockFile(lock));
}

TEST(SafeFile, OneTemporaryNamingSchemeThatTheCleanUpKnows)
{
    TempDir tmp;
    const QString p = tmp.write(QStringLiteral("KADR.DBF"), "old");
    // The group gets a read right so that the check after the commit can tell kept permissions
    // from those of a fresh file open to its owner alone.
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const auto before = QFileInfo(p).permissions();
    QByteArray temp;
    // Gives back an open descriptor and, through the second argument, the temporary's full name.
    // The caller writes to the descriptor and still closes it after the commit.
    const int fd = SafeFile::createTemporary(p, &temp);
    ASSERT_GE(fd, 0);
    // A killed writer leaves exactly this name behind.
    const QString name = QFileInfo(QFile::decodeName(temp)).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral(".KADR.DBF."))) << name.toStdString();
    // The prefix has 10 characters and the random tail 6, so the whole name has 16. The clean-up
    // relies on this length.
    EXPECT_EQ(name.size(), QStringLiteral(".KADR.DBF.").size() + 6);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ASSERT_TRUE(SafeFile::commitTemporary(fd, temp, p));
    ::close(fd);
    EXPECT_EQ(tmp.read(QStringLiteral("KADR.DBF")), QByteArray("new"));
    EXPECT_EQ(QFileInfo(p).permissions(), before);
    // Temporary names start with a dot, so without QDir::Hidden one left behind would not show in
    // the list.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"KADR.DBF"}));

    // What the clean-up takes: our names for the listed files only.
    for (const char *n : {".KADR.DBF.a1B2c3", ".kadr.mdx.Zz9999", ".KADR.DBF.short", ".OTHER.DBF.abcdef",
                          "KADR.DBF.abcdef", ".KADR.DBF.abc-de", ".KADR.FPT.000000"})
        tmp.write(QString::fromLatin1(n), "x");
    // Two names qualify, one of them in lower case, as case is ignored. The others fail on a tail
    // of five characters, a dash in the tail, no leading dot, or a base name that is not in the
    // list.
    QStringList found = SafeFile::leftovers(tmp.path(), {"KADR.DBF", "KADR.MDX", "KADR.DBT"});
    // Sorted because the order in which a folder is listed is not part of the check.
    found.sort();
    EXPECT_EQ(found, QStringList({".KADR.DBF.a1B2c3", ".kadr.mdx.Zz9999"}));
}

// The writes that must never take another's place: an existing file stays
// as it is (errno EEXIST), a missing one is made whole.
TEST(SafeFile, NewFilesAndRenamesNeverReplaceAnExistingOne)
{
    TempDir tmp;
    const QString a = tmp.write(QStringLiteral("a"), "old a");
    const QString b = tmp.write(QStringLiteral("b"), "old b");
    // Cleared so that an old EEXIST cannot pass for the answer of the first call.
    errno = 0;
    EXPECT_FALSE(SafeFile::writeNew(a, "new"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(SafeFile::copyNew(b, a));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(SafeFile::renameFile(b, a));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(tmp.read(QStringLiteral("a")), "old a");
    EXPECT_EQ(tmp.read(QStringLiteral("b")), "old b");

    EXPECT_TRUE(SafeFile::writeNew(tmp.file(QStringLiteral("c")), "c"));
    EXPECT_TRUE(SafeFile::copyNew(a, tmp.file(QStringLiteral("d"))));
    // The target folder is made beforehand; the rename then moves the file into it.
    QDir().mkpath(tmp.file(QStringLiteral("sub")));
    EXPECT_TRUE(SafeFile::renameFile(b, tmp.file(QStringLiteral("sub/e"))));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(tmp.read(QStringLiteral("sub/e")), "old b");
    EXPECT_EQ(tmp.read(QStringLiteral("d")), "old a");
    // The file b has moved into sub, and sub itself is missing here because the filter takes files
    // only. Hidden files are included to catch a forgotten temporary.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a", "c", "d"}));

    // A folder made with its parents.
    EXPECT_TRUE(SafeFile::makePath(tmp.file(QStringLiteral("x/y/z"))));
    EXPECT_TRUE(QFileInfo(tmp.file(QStringLiteral("x/y/z"))).isDir());
}

// Each routine once with a fault at each of its calls: the old file whole
// (or the new one, when only the last folder flush failed), the failure
// told, no temporary file left.
TEST(SafeFile, EveryRoutineUnderAFaultLeavesTheOldFileWhole)
{
    // One row per routine: how to call it, which file to look at afterwards, and what that file
    // holds before and after. For the target n the empty old content means that the file does not
    // exist yet.
    struct Routine
    {
        const char *what;
        std::function<bool(const TempDir &, QString *)> run;
        const char *target;      // the file it writes
        QByteArray old, done;    // before, and after a success
    };
    const QByteArray big(70'000, 'n');
    const Routine routines[] = {
        {"writeAtomic", [&](const TempDir &t, QString *e) { return SafeFile::writeAtomic(t.file("t"), big, e); }, "t", "old", big},
        {"copyAtomic", [&](const TempDir &t, QString *e) { return SafeFile::copyAtomic(t.file("src"), t.file("t"), e); }, "t", "old", big},
        {"writeNew", [&](const TempDir &t, QString *e) { return SafeFile::writeNew(t.file("n"), big, e); }, "n", "", big},
        {"copyNew", [&](const TempDir &t, QString *e) { return SafeFile::copyNew(t.file("src"), t.file("n"), e); }, "n", "", big},
        {"renameFile", [&](const TempDir &t, QString *e) { return SafeFile::renameFile(t.file("src"), t.file("n"), e); }, "n", "", big},
        {"createLockFile", [&](const TempDir &t, QString *) { return SafeFile::createLockFile(t.file("n")); }, "n", "", ""},
        {"removeLockFile", [&](const TempDir &t, QString *) { return SafeFile::removeLockFile(t.file("t")); }, "t", "old", ""},
    };
    // Sets the same start for a run: t holds old content, src holds the large one, and n is
    // absent, as the routines that refuse an existing name require.
    auto prepare = [&](const TempDir &t) {
        t.write("t", "old");
        t.write("src", big);
        QFile::remove(t.file("n"));
    };
    for (const Routine &r : routines) {
        int calls = 0;
        {
            TempDir t;
            prepare(t);
            // The number is far beyond the calls a routine makes, so this plan never strikes and
            // serves to count them.
            const DiskIo::FaultPlan count{.nth = 1 << 30};
            DiskIo::setFaultPlan(&count);
            QString e;
            EXPECT_TRUE(r.run(t, &e)) << r.what << e.toStdString();
            calls = DiskIo::faultCallsCounted();
            DiskIo::setFaultPlan(nullptr);
        }
        // With no calls counted the loops below would not run at all, and the routine would pass
        // untested.
        ASSERT_GE(calls, 1) << r.what;
        for (int error : {ENOSPC, EIO}) {
            // Calls are numbered from 1. A routine with five calls gets ten runs, five for each of
            // the two errors, and each run starts in a fresh folder.
            for (int n = 1; n <= calls; ++n) {
                SCOPED_TRACE(testing::Message() << r.what << ", errno " << error << ", call " << n);
                TempDir t;
                prepare(t);
                const DiskIo::FaultPlan plan{.nth = n, .error = error, .partial = true};
                DiskIo::setFaultPlan(&plan);
                QString message;
                const bool ok = r.run(t, &message);
                // Taken off before anything is checked, so the looks at the folder below run
                // without a planned fault.
                DiskIo::setFaultPlan(nullptr);
                // A fault at any call must be reported, even at a late one when the new file is
                // already in place.
                EXPECT_FALSE(ok);
                const QString target = t.file(QString::fromLatin1(r.target));
                const bool there = QFileInfo::exists(target);
                const QByteArray now = t.read(QString::fromLatin1(r.target));
                // The old state is no file at all for the target n, and the untouched old content
                // for t.
                const bool old = r.old.isEmpty() && std::string(r.target) == "n" ? !there : there && now == r.old;
                // Success of removeLockFile is the absence of its file; for the other routines the
                // file must be there with its full new content.
                const bool done = std::string(r.what) == "removeLockFile" ? !there : there && now == r.done;
                // A part of the 70,000 bytes matches neither state, so a torn file fails here.
                EXPECT_TRUE(old || done) << now.left(20).constData();
                EXPECT_TRUE(SafeFile::leftovers(t.path(), {"t", "n"}).isEmpty());
                // A rename cut short keeps the file under one of its names.
                if (std::string(r.what) == "renameFile")
                    EXPECT_NE(QFileInfo::exists(t.file("src")), done);
            }
        }
    }
}

// A file that cannot be read is told in the program's words, naming it:
// the system's English never reaches the message.
TEST(SafeFile, UnreadableFileIsToldInRussian)
{
    TempDir tmp;
    QDir().mkpath(tmp.file(QStringLiteral("folder.dbf")));
    const QString missing = tmp.file(QStringLiteral("none.dbf")), folder = tmp.file(QStringLiteral("folder.dbf"));
    // A case runs one routine, which must fail, and names the exact message expected, path
    // included.
    struct Case {
        const char *name;
        std::function<bool(QString *)> run;
        QString message;
    } cases[] = {
        {"read of a missing file", [&](QString *e) { QByteArray b; return SafeFile::readAll(missing, &b, e); },
         QStringLiteral("Не удаётся прочитать файл %1: файл или папка не найдены").arg(missing)},
        {"read of a folder", [&](QString *e) { QByteArray b; return SafeFile::readAll(folder, &b, e); },
         QStringLiteral("Не удаётся прочитать файл %1: это папка, а не файл").arg(folder)},
        {"copy of a missing file", [&](QString *e) { return SafeFile::copyAtomic(missing, tmp.file(QStringLiteral("c")), e); },
         QStringLiteral("Не удаётся прочитать файл %1: файл или папка не найдены").arg(missing)},
        {"group copy of a missing file",
         [&](QString *e) {
             // The missing source is noticed when the copy is added, before any commit, and the
             // text is fetched from the group itself.
             FileGroup group;
             const bool ok = group.addCopy(missing, tmp.file(QStringLiteral("d")));
             *e = group.errorText();
             return ok;
         },
         QStringLiteral("Не удаётся прочитать файл %1: файл или папка не найдены").arg(missing)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(c.run(&error));
        EXPECT_EQ(error, c.message);
    }
    // A copy that failed at its source must not leave an empty target behind.
    EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("c"))));
    EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("d"))));
}
