// The month computation killed part-way while another workstation edits
// the names on the very cards whose MET_T marks it clears: the next start
// puts back the marks alone, and every edit stays.
#include "TimesheetFixture.h"

#include "platform/db/TableUndo.h"
#include "support/ForkedWorkstation.h"
#include "timesheet/TimesheetComputation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class TimesheetMarksBesideEdits : public TimesheetFolders
{
protected:
    static constexpr int Cards = 1200;

    void SetUp() override
    {
        TimesheetFolders::SetUp();
        QList<Employee> list;
        for (int i = 1; i <= Cards; ++i)
            list << Employee{i, "Сотрудник", "R", QDate(), QDate()};
        employees(list);
        cardsBefore = tmp.read("data/DANN.DBF");
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("DANN.DBF")));
        firstMark = t.headerLength() + t.fieldOffset(t.fieldIndex(S("MET_T")));
    }

    // Another workstation editing the names of the cards, in a forked
    // process; each edit logged once its post has returned.
    pid_t startEditor(quint32 seed)
    {
        const pid_t pid = forkWorkstation(tmp);
        if (pid != 0)
            return pid;
        // Its posts flushed once, at its end: edits quick enough to fall
        // between the computation's marks and their commit.
        DbfTable::Operation batch;
        DbfTable t;
        if (!t.open(data, S("DANN.DBF")))
            ::_exit(2);
        const WorkstationLog log(tmp);
        QRandomGenerator rng(seed);
        for (int n = 1; !log.stopAsked(); ++n) {
            const int rec = 1 + int(rng.bounded(quint32(Cards)));
            QByteArray line;
            if (t.goToRecord(rec) && t.edit() && t.setValue(S("FIO"), S("Правка %1").arg(n)) && t.post())
                line = QByteArray::number(rec) + ' ' + QByteArray::number(n) + '\n';
            else
                t.cancel();
            log.add(line);
            ::usleep(100);
        }
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        ::_exit(batch.finish() ? 0 : 4);
    }

    // The computation in a forked process: 0 done, 1 ended early.
    pid_t startComputation()
    {
        return forkWork(tmp, "ended", [this](QString *error) {
            TimesheetRunOptions o;
            o.dataFolder = data;
            o.workFolder = work;
            o.periodStart = PeriodStart;
            o.department = S("all");
            TimesheetComputation c(o);
            const TimesheetRunResult r = c.run();
            *error = r.error;
            return r.ok;
        });
    }

    // How many cards have their mark cleared; every logged edit there.
    void check(int *cleared, int *lost, int *edits)
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("DANN.DBF")));
        ASSERT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
        *cleared = 0;
        for (int i = 1; i <= Cards; ++i) {
            ASSERT_TRUE(t.goToRecord(i));
            *cleared += t.text(S("MET_T")).trimmed().isEmpty() ? 1 : 0;
        }
        QHash<int, QString> last;
        for (const QByteArray &line : tmp.read("log").split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() == 2)
                last[w[0].toInt()] = S("Правка ") + QString::fromLatin1(w[1]);
        }
        *edits += int(last.size());
        for (auto it = last.begin(); it != last.end(); ++it)
            if (!t.goToRecord(it.key()) || t.text(S("FIO")).trimmed() != it.value())
                ++*lost;
    }

    // Until the computation has cleared the first card's mark; false when
    // it ended first.
    bool marksBegun(pid_t pid)
    {
        const QByteArray path = QFile::encodeName(tmp.file("data/DANN.DBF"));
        for (;;) {
            char mark = '*';
            const int fd = ::open(path.constData(), O_RDONLY);
            if (fd >= 0) {
                if (::pread(fd, &mark, 1, firstMark) != 1)
                    mark = '*';
                ::close(fd);
            }
            if (mark != '*')
                return true;
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = status;
                return false;
            }
            ::usleep(200);
        }
    }

    QByteArray cardsBefore;
    qint64 firstMark = 0; // the file offset of the first card's MET_T
    int exited = -1; // the status marksBegun() reaped
};

} // namespace

TEST_F(TimesheetMarksBesideEdits, KilledPartWayItsMarksComeBackAndTheEditsOfTheSameCardsStay)
{
    // The whole computation once, alone: how long it runs, and how long
    // its marks take.
    QElapsedTimer timer;
    timer.start();
    qint64 marksRun = 0;
    {
        const pid_t pid = startComputation();
        ASSERT_TRUE(marksBegun(pid));
        const qint64 begun = timer.elapsed();
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tmp.read("ended").toStdString();
        marksRun = qMax<qint64>(timer.elapsed() - begun, 5);
    }
    const qint64 fullRun = qMax<qint64>(timer.elapsed(), 20);
    int cleared = 0, lost = 0, edits = 0;
    check(&cleared, &lost, &edits);
    ASSERT_EQ(cleared, Cards);
    QRandomGenerator rng(20250305);
    int rounds = 0, putBack = 0, mixed = 0, asBefore = 0, done = 0, endedEarly = 0;
    edits = 0;
    constexpr int Kills = 30;
    for (int round = 0; round < Kills; ++round) {
        tmp.write("data/DANN.DBF", cardsBefore);
        const pid_t editor = startEditor(quint32(round + 1));
        QTest::qWait(20);
        QFile::remove(tmp.file("ended"));
        const pid_t computation = startComputation();
        int status = 0;
        exited = -1;
        // Every fourth kill anywhere in the run, the others while it marks.
        if (round % 4 == 0)
            QTest::qWait(int(rng.bounded(quint32(fullRun + fullRun / 4))));
        else if (marksBegun(computation))
            ::usleep(useconds_t(rng.bounded(quint32(1000 * (marksRun + marksRun / 4)))));
        if (exited >= 0) {
            status = exited;
        } else {
            ::kill(computation, SIGKILL);
            ::waitpid(computation, &status, 0);
        }
        // The next start, while the other workstation edits on.
        const QStringList notices = TableUndo::recoverAll(data);
        EXPECT_LE(notices.size(), 1);
        putBack += int(notices.size());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
            ++endedEarly; // its marks put back by itself
        QTest::qWait(20);
        stopWorkstation(tmp, editor);
        EXPECT_TRUE(QDir(data).entryList({S("*.UND")}).isEmpty()) << round;
        const int editsBefore = edits;
        check(&cleared, &lost, &edits);
        // Put back (by the next start or by itself): no mark cleared. Done
        // (its journal gone, though the kill may have come after): every
        // mark cleared, but for cards in edit elsewhere meanwhile, whose
        // posts write them as their editors had them, mark and all.
        if (!notices.isEmpty() || (WIFEXITED(status) && WEXITSTATUS(status) == 1))
            (cleared == 0 ? asBefore : mixed) += 1;
        else if (cleared == 0)
            ++asBefore; // killed before it began
        else
            (cleared >= Cards - (edits - editsBefore) ? done : mixed) += 1;
        ++rounds;
    }
    std::printf("month computation beside edits of its cards: %d rounds (%d put back at the next start, %d ended "
                "early), %d as before, %d done, mixed = %d; %d edits of the other workstation, lost = %d\n",
                rounds, putBack, endedEarly, asBefore, done, mixed, edits, lost);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_GT(putBack, 0);
    EXPECT_GT(edits, rounds);
}
