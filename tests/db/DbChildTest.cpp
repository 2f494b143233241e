// The child side of the multi-process tests: the test binary runs itself
// with --gtest_filter=DbChild.Run and a job in VELNOR_DB_CHILD.
#include "DbTestUtil.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The leading newline puts the word on a line of its own even if the test framework left one
// unfinished. Output to a pipe is buffered, so without the flush the parent could wait for a READY
// that is still held here.
void say(const char *text)
{
    std::printf("\n%s\n", text);
    std::fflush(stdout);
}

// Tells the parent this child is ready and waits for its "GO", so that the
// children start together.
void readyThenGo()
{
    say("READY");
    std::string line;
    std::getline(std::cin, line);
}

// Returns at the end of input, which the parent causes by closing its end of the pipe in
// Child::finish(). Whatever lines come before that are ignored.
void waitForInputEnd()
{
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

// A write the child cannot make ends it, saying why, as a table it cannot
// open does.
void wrote(bool done, const DbfTable &t)
{
    if (!done) {
        say(("FAILED " + t.errorText()).toUtf8().constData());
        // Leaves at once, without destructors or exit handlers, so the table object is not closed
        // on the way. The parent sees exit code 2, and say() has already flushed the reason.
        std::_Exit(2);
    }
}

// A crash-test record is whole when its parts agree with its ID.
void fillRow(DbfTable &t, QByteArray *rec, int id)
{
    // For id 10 the parts are "Запись 10", 25 and 11 January 2000. A record mixing two writes
    // therefore shows parts that disagree. The remainder keeps the dates within 5000 days, so id
    // 5003 has the same date as id 3.
    wrote(t.setFieldValue(rec, 0, id), t);
    wrote(t.setFieldValue(rec, 1, QStringLiteral("Запись %1").arg(id)), t);
    wrote(t.setFieldValue(rec, 2, id * 2.5), t);
    wrote(t.setFieldValue(rec, 3, QDate(2000, 1, 1).addDays(id % 5000)), t);
}

// Has no normal end: it changes the table until the parent kills the process or a write is
// refused. The seed makes the order of operations repeatable, though not the moment of the kill.
[[noreturn]] void crashLoop(const QString &path, quint32 seed)
{
    const QFileInfo fi(path);
    QRandomGenerator rng(seed);
    DbfTable t;
    if (!t.open(fi.absolutePath(), fi.fileName(), OpenMode::Exclusive)) {
        say(("FAILED " + t.errorText()).toUtf8().constData());
        std::_Exit(2);
    }
    // The work starts right after this, with no wait for "GO".
    say("READY");
    int id = 1 + int(rng.bounded(100000));
    for (;;) {
        // Out of 100: 60 append, 25 overwrite, 10 go to setRecordDeleted(), 4 pack and 1 empties
        // the table. On an empty table the overwrite and delete branches are passed over, so 60 to
        // 98 all end in pack().
        const int op = int(rng.bounded(100));
        if (op < 60) {
            QByteArray rec = t.blankRecord();
            fillRow(t, &rec, ++id);
            wrote(t.appendRecord(rec), t);
        } else if (op < 85 && t.fileRecordCount() > 0) {
            const int n = 1 + int(rng.bounded(quint32(t.fileRecordCount())));
            QByteArray rec = t.blankRecord();
            // A fresh id for the overwrite too; with the old id, the old and new bytes would be
            // alike and a half-written record would go unnoticed.
            fillRow(t, &rec, ++id);
            wrote(t.writeRecord(n, rec), t);
        } else if (op < 95 && t.fileRecordCount() > 0) {
            wrote(t.setRecordDeleted(1 + int(rng.bounded(quint32(t.fileRecordCount())))), t);
        } else if (op < 99) {
            wrote(t.pack(), t);
        } else {
            wrote(t.emptyTable(), t);
        }
    }
}

} // namespace

// One entry point for all the jobs. The variable holds the kind, the table's path and the job's
// own arguments, parted by "|", as in "append|path|tag|count". An ordinary run of the tests has no
// job set and skips this one.
TEST(DbChild, Run)
{
    const QString job = qEnvironmentVariable("VELNOR_DB_CHILD");
    if (job.isEmpty())
        GTEST_SKIP() << "helper of the multi-process tests";
    // Missing parts are read through value(), which gives an empty string, so a missing count
    // becomes 0.
    const QStringList p = job.split(QLatin1Char('|'));
    const QString kind = p.value(0);
    const QFileInfo fi(p.value(1));
    if (kind == QLatin1String("hold")) {
        DbfTable t;
        const bool ok = t.open(fi.absolutePath(), fi.fileName(),
                               p.value(2) == QLatin1String("E") ? OpenMode::Exclusive : OpenMode::Shared);
        // A failed open still says READY, so a parent waiting for that word goes on and can find
        // the reason behind it.
        say(ok ? "READY" : ("READY FAILED " + t.errorText()).toUtf8().constData());
        // The table stays open, with whatever the mode holds on it, until the parent closes the
        // pipe.
        waitForInputEnd();
        return;
    }
    if (kind == QLatin1String("append")) {
        DbfTable t;
        ASSERT_TRUE(t.open(fi.absolutePath(), fi.fileName(), OpenMode::Shared)) << t.errorText().toStdString();
        const QString tag = p.value(2);
        const int n = p.value(3).toInt();
        readyThenGo();
        for (int i = 1; i <= n; ++i) {
            // Half through the cursor, half through raw appends: both lock.
            if (i % 2) {
                // Odd numbers take this path and even ones the raw append, so a count of 10 gives
                // five of each. Both paths put the tag in field 0 and the number in field 1.
                ASSERT_TRUE(t.append());
                EXPECT_TRUE(t.setValue(0, tag)) << t.errorText().toStdString();
                EXPECT_TRUE(t.setValue(1, i)) << t.errorText().toStdString();
                ASSERT_TRUE(t.post()) << t.errorText().toStdString();
            } else {
                QByteArray rec = t.blankRecord();
                wrote(t.setFieldValue(&rec, 0, tag), t);
                wrote(t.setFieldValue(&rec, 1, i), t);
                ASSERT_GT(t.appendRecord(rec), 0) << t.errorText().toStdString();
            }
        }
        say("DONE");
        return;
    }
    if (kind == QLatin1String("append3")) {
        // Every append path in turn: the cursor, a raw append, SQL INSERT.
        DbfTable t;
        ASSERT_TRUE(t.open(fi.absolutePath(), fi.fileName(), OpenMode::Shared)) << t.errorText().toStdString();
        // A second way into the same folder, used while the table above stays open in this
        // process.
        SqlDatabase db(fi.absolutePath());
        const QString tag = p.value(2);
        const int n = p.value(3).toInt();
        readyThenGo();
        int refused = 0;
        QString lastError;
        for (int i = 1; i <= n; ++i) {
            bool ok = false;
            // Remainder 1 is the raw append, 2 the SQL INSERT and 0 the cursor. Unlike in the
            // "append" job, a refusal does not end the run: it is counted, and the last reason is
            // reported with the total.
            switch (i % 3) {
            case 0:
                ok = t.append() && t.setValue(0, tag) && t.setValue(1, i) && t.post();
                if (!ok)
                    lastError = t.errorText();
                break;
            case 1: {
                QByteArray rec = t.blankRecord();
                ok = t.setFieldValue(&rec, 0, tag) && t.setFieldValue(&rec, 1, i) && t.appendRecord(rec) > 0;
                if (!ok)
                    lastError = t.errorText();
                break;
            }
            default:
                // The statement names its fields while the other two paths use positions, so WHO
                // and N have to be the table's first two fields.
                ok = db.execute(QStringLiteral("INSERT INTO %1 (WHO, N) VALUES (:w, :n)").arg(fi.fileName()),
                                {{QStringLiteral("w"), tag}, {QStringLiteral("n"), i}});
                if (!ok)
                    lastError = db.errorText();
                break;
            }
            refused += ok ? 0 : 1;
        }
        say(QStringLiteral("DONE refused=%1 %2").arg(refused).arg(lastError).toUtf8().constData());
        return;
    }
    if (kind == QLatin1String("opens")) {
        // Shared opens while others append: none may see damage.
        const int n = p.value(2).toInt();
        readyThenGo();
        int damaged = 0;
        QString what;
        for (int i = 0; i < n; ++i) {
            DbfTable t;
            // A refused open counts as damage as well. Each round has its own table object, so it
            // reads the file's header anew while the others are changing it.
            if (!t.open(fi.absolutePath(), fi.fileName(), OpenMode::Shared) || t.isDamaged()) {
                ++damaged;
                what = t.errorText();
            }
        }
        say(QStringLiteral("DONE damaged=%1 %2").arg(damaged).arg(what).toUtf8().constData());
        return;
    }
    if (kind == QLatin1String("appendforever")) {
        DbfTable t;
        if (!t.open(fi.absolutePath(), fi.fileName(), OpenMode::Shared)) {
            say(("FAILED " + t.errorText()).toUtf8().constData());
            std::_Exit(2);
        }
        say("READY");
        // Ids run from 1 without gaps and the loop has no exit, so the parent ends it by killing
        // the process.
        for (int id = 1;; ++id) {
            QByteArray rec = t.blankRecord();
            fillRow(t, &rec, id);
            wrote(t.appendRecord(rec), t);
        }
    }
    if (kind == QLatin1String("flags")) {
        // A station deleting and recalling records again and again for a
        // while, each time first reading from the file that the flag it
        // wrote last is still there.
        DbfTable t;
        ASSERT_TRUE(t.open(fi.absolutePath(), fi.fileName(), OpenMode::Shared)) << t.errorText().toStdString();
        QList<int> recs;
        for (const QString &r : p.value(2).split(QLatin1Char(',')))
            recs << r.toInt();
        const int ms = p.value(3).toInt();
        // A descriptor of its own, so that the check sees the file's bytes and not what the table
        // object may remember.
        const int fd = ::open(fi.absoluteFilePath().toLocal8Bit().constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        readyThenGo();
        int lost = 0, rounds = 0;
        // The first check runs before anything is written, so the listed records must start out
        // not deleted.
        bool deleted = false;
        QElapsedTimer timer;
        timer.start();
        const auto check = [&] {
            for (int rec : recs) {
                char flag = 0;
                // The flag is a record's first byte. With a 97-byte header and 16-byte records,
                // record 3 has it at 97 + 2 * 16 = 129. A short read counts as a lost flag too.
                if (::pread(fd, &flag, 1, off_t(t.headerLength()) + off_t(rec - 1) * t.recordLength()) != 1
                    || flag != (deleted ? '*' : ' '))
                    ++lost;
            }
        };
        while (timer.elapsed() < ms) {
            // Checked before the flip: this is the last moment when the file should still hold
            // what the round before wrote.
            check();
            deleted = !deleted;
            for (int rec : recs)
                ASSERT_TRUE(t.setRecordDeleted(rec, deleted)) << t.errorText().toStdString();
            ++rounds;
        }
        // The flags of the last round have had no check yet.
        check();
        ::close(fd);
        say(QStringLiteral("DONE lost=%1 rounds=%2").arg(lost).arg(rounds).toUtf8().constData());
        return;
    }
    // Does not return, so the failure below is reached just by a kind that none of the branches
    // knows.
    if (kind == QLatin1String("crash"))
        crashLoop(fi.absoluteFilePath(), p.value(2).toUInt());
    FAIL() << "unknown child job " << job.toStdString();
}
