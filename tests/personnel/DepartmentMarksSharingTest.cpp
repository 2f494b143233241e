// The marks of all departments inverted, killed or refused part-way, while
// another workstation renames the very departments: the marks come back
// alone and every rename stays.
#include "personnel/DepartmentTables.h"

#include "DepartmentFixture.h"
#include "platform/db/TableUndo.h"
#include "support/ForkedWorkstation.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace DepartmentTest;
namespace DT = DepartmentTables;

namespace {

// Keeps the table's original bytes and both whole outcomes of its COLOR column, so that each round
// can start from the same file and its result can be told apart as untouched, fully inverted or a
// mixture.
class MarksBesideRenames : public ::testing::Test
{
protected:
    static constexpr int Departments = 300;

    void SetUp() override
    {
        QList<Row> rows;
        // Group codes repeat every hundred rows (records 1, 101 and 201 all get "01"), and every
        // third row is marked, so 100 of the 300 start with a mark.
        for (int i = 1; i <= Departments; ++i)
            rows << Row{QStringLiteral("Отдел %1").arg(i), QStringLiteral("%1").arg(i % 100, 2, 10, QChar(u'0')), "01",
                        i % 3 ? "" : "1"};
        ASSERT_TRUE(writeTable(tmp.path(), "POD.DBF", podFields(), rows));
        pod = tmp.read("POD.DBF");
        before = readRows(tmp.path(), "POD.DBF", {"COLOR"});
        for (const QString &c : before)
            inverted << (c.trimmed().isEmpty() ? "1" : "");
    }

    // Another workstation renaming departments, in a forked process; each
    // rename logged once its post has returned.
    pid_t startRenamer(quint32 seed)
    {
        const pid_t pid = forkWorkstation(tmp);
        // The parent leaves here with the child's pid. Everything below runs in the child alone,
        // which must end through _exit and never return into the test.
        if (pid != 0)
            return pid;
        DbfTable t;
        if (!t.open(tmp.path(), "POD.DBF"))
            ::_exit(2);
        const WorkstationLog log(tmp);
        QRandomGenerator rng(seed);
        for (int n = 1; !log.stopAsked(); ++n) {
            // bounded() gives 0 to 299, so adding 1 covers the record numbers 1 to 300.
            const int rec = 1 + int(rng.bounded(quint32(Departments)));
            QByteArray line;
            // The rising n makes each new name unique. A rename that fails at any step is
            // cancelled and leaves the line empty, which lostRenames() skips because it doesn't
            // split into two words.
            if (t.goToRecord(rec) && t.edit() && t.setValue("POD", QStringLiteral("Переименован %1").arg(n)) && t.post())
                line = QByteArray::number(rec) + ' ' + QByteArray::number(n) + '\n';
            else
                t.cancel();
            log.add(line);
            ::usleep(500);
        }
        ::_exit(0);
    }

    // The marks inverted in a forked process: 0 done, 1 refused.
    pid_t startMarks()
    {
        return forkWork(tmp, QString(), [this](QString *error) {
            DbfTable t;
            // A result of 0 or more counts as done, since it is a number of marks; only a negative
            // one is a refusal.
            const bool done = t.open(tmp.path(), "POD.DBF") && DT::invertAllMarks(t, error) >= 0;
            EXPECT_TRUE(t.close()) << t.errorText().toStdString();
            return done;
        });
    }

    // Every logged rename there.
    int lostRenames(int *renames)
    {
        // A later line for the same record replaces the earlier one, as only the newest name can
        // still be in the table: after "17 4" and "17 9", record 17 must read "Переименован 9".
        // The count added to renames is therefore one of renamed records, not of log lines.
        QHash<int, QString> last;
        for (const QByteArray &line : tmp.read("log").split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() == 2)
                last[w[0].toInt()] = QStringLiteral("Переименован ") + QString::fromLatin1(w[1]);
        }
        *renames += int(last.size());
        const QStringList names = readRows(tmp.path(), "POD.DBF", {"POD"});
        int lost = 0;
        for (auto it = last.begin(); it != last.end(); ++it)
            if (names.value(it.key() - 1).trimmed() != it.value())
                ++lost;
        return lost;
    }

    TempDir tmp;
    QByteArray pod;
    QStringList before, inverted;
};

} // namespace

TEST_F(MarksBesideRenames, KilledOrRefusedTheMarksComeBackAloneAndEveryRenameStays)
{
    qint64 fullRun = 0;
    // One run with no renamer beside it shows that the marks invert fully when undisturbed, and
    // fills fullRun for the kills below.
    ASSERT_NO_FATAL_FAILURE(timeAloneRun(tmp, QString(), [this] { return startMarks(); }, &fullRun));
    ASSERT_EQ(readRows(tmp.path(), "POD.DBF", {"COLOR"}), inverted);
    QRandomGenerator rng(20250707);
    int rounds = 0, putBack = 0, refused = 0, asBefore = 0, done = 0, mixed = 0, lost = 0, renames = 0;
    for (int round = 0; round < 30; ++round) {
        tmp.write("POD.DBF", pod);
        const pid_t renamer = startRenamer(quint32(round + 1));
        QTest::qWait(10);
        const int status = killWithin(startMarks(), rng, fullRun);
        // A killed process has not exited by itself, so WIFEXITED keeps it out of the refusals.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
            ++refused; // at a department being renamed: put back by itself
        // The next start, while the other workstation renames on.
        putBack += int(TableUndo::recoverAll(tmp.path()).size());
        QTest::qWait(10);
        // The renamer must have stopped before the table and its log are compared, or a rename
        // could land between the two reads.
        stopWorkstation(tmp, renamer);
        EXPECT_TRUE(QDir(tmp.path()).entryList({"*.UND"}, QDir::Files).isEmpty()) << round;
        const QStringList now = readRows(tmp.path(), "POD.DBF", {"COLOR"});
        if (now == before)
            ++asBefore;
        else if (now == inverted)
            ++done;
        else
            ++mixed;
        lost += lostRenames(&renames);
        ++rounds;
    }
    std::printf("department marks beside renames: %d rounds (%d put back at the next start, %d refused at a "
                "department being renamed), %d as before, %d done, mixed = %d; %d renames, lost = %d\n",
                rounds, putBack, refused, asBefore, done, mixed, renames, lost);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(lost, 0);
    // These two guard against a run that proves nothing: some inversion must have been
    // interrupted, and more records renamed than there were rounds.
    EXPECT_GT(putBack + refused, 0);
    EXPECT_GT(renames, rounds);
}
