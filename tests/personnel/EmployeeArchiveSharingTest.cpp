// Employees moved to the archives one after another, the mover killed at
// any moment, while another workstation edits the cards and the sick-leave
// rows of the others in the same tables: each employee is wholly in place
// or wholly moved after the next start, and every edit stays.
#include "personnel/EmployeeRecords.h"

#include "DepartmentFixture.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "support/ForkedWorkstation.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Each round starts from the same file bytes: SetUp builds the tables and keeps them in files,
// putBefore lays them out again, startEditor and startMoves run side by side as separate
// processes, and check judges what is on disk. The mover and the editor share tables but no rows,
// so whatever goes missing points to the tables' handling and not to a real conflict over a row.
class ArchiveBesideEdits : public MainWindowTest
{
protected:
    // The mover takes codes 1 to 20, the editor records 21 to 80. Keep the ranges apart: check
    // reads an edited record by its number and counts it as lost if the row no longer holds the
    // value.
    static constexpr int Moved = 20, Employees = 80;

    void SetUp() override
    {
        m_oldStation = StationNumber;
        enterDataFolder();
        StationNumber = "3";
        Seams::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        {
            DbfTable t;
            ASSERT_TRUE(t.open(data(), PersonnelTable));
            // Appending in the order of KOD makes record number and KOD equal, for example record
            // 37 holds KOD 37. The editor and check go by record number and depend on this.
            for (int k = 1; k <= Employees; ++k) {
                ASSERT_TRUE(t.append() && t.setValue("KOD", k) && t.setValue("FIO", QStringLiteral("Сотрудник %1").arg(k))
                            && t.setValue("METKA", "A") && t.post())
                    << t.errorText().toStdString();
            }
        }
        QList<DepartmentTest::Row> sick;
        for (int k = 1; k <= Employees; ++k)
            sick << DepartmentTest::Row{k, 1.0 * k};
        ASSERT_TRUE(DepartmentTest::writeTable(data(), "BOLL.DBF", {FieldDef("KOD", 'N', 6), FieldDef("SUMMA", 'N', 10, 2)},
                                               sick));
        ASSERT_TRUE(DepartmentTest::writeTable(data(), "DELET_D.DBF", {FieldDef("KOD", 'N', 6), FieldDef("FIO", 'C', 25)}, {}));
        ASSERT_TRUE(DepartmentTest::writeTable(data(), "DELET_B.DBF", {FieldDef("KOD", 'N', 6), FieldDef("SUMMA", 'N', 10, 2)}, {}));
        // Taken last, once the cards, the sick-leave rows and both empty archives are there, so
        // that a restored folder is complete.
        for (const QString &n : QDir(data()).entryList(QDir::Files))
            files[n] = tmp.read("data/" + n);
    }
    void TearDown() override
    {
        Seams::setClock({});
        leaveFolders();
        StationNumber = m_oldStation;
    }
    void putBefore()
    {
        // Everything is removed first, because writing the kept files back would not take away
        // extra ones, such as an undo file left by a killed mover.
        for (const QString &n : QDir(data()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(data() + "/" + n);
        for (auto it = files.begin(); it != files.end(); ++it)
            tmp.write("data/" + it.key(), it.value());
    }

    // Another workstation editing the names of the employees not moved and
    // their sick-leave sums, in a forked process; each edit logged once its
    // post has returned.
    pid_t startEditor(quint32 seed)
    {
        const pid_t pid = forkWorkstation(tmp);
        if (pid != 0)
            return pid;
        // The child opens its own tables after the fork and ends by _exit on every path, so the
        // parent's test code and cleanup never run in it.
        DbfTable cards, sick;
        if (!cards.open(data(), PersonnelTable) || !sick.open(data(), "BOLL.DBF"))
            ::_exit(2);
        const WorkstationLog log(tmp);
        QRandomGenerator rng(seed);
        for (int n = 1; !log.stopAsked(); ++n) {
            // bounded(60) gives 0 to 59, hence records 21 to 80.
            const int rec = Moved + 1 + int(rng.bounded(quint32(Employees - Moved)));
            // Odd n changes a name and even n a sum. The value carries n, so a later edit of the
            // same field can be told from an earlier one.
            DbfTable &t = n % 2 ? cards : sick;
            const QString value = n % 2 ? QStringLiteral("Правка %1").arg(n) : QString::number(n);
            // A finished edit becomes for example "F 37 Правка 5"; a refused one leaves the line
            // empty and is not expected in the table later.
            QByteArray line;
            if (t.goToRecord(rec) && t.edit() && t.setValue(n % 2 ? "FIO" : "SUMMA", n % 2 ? QVariant(value) : QVariant(n))
                && t.post())
                line = (n % 2 ? "F " : "S ") + QByteArray::number(rec) + ' ' + value.toUtf8() + '\n';
            else
                t.cancel();
            log.add(line);
            ::usleep(300);
        }
        ::_exit(0);
    }

    // The moves in a forked process: 0 all done, 1 one refused.
    pid_t startMoves()
    {
        // Each employee is a move of its own, so a kill may fall inside one move or between two.
        // The first refusal ends the loop and leaves the remaining employees in place.
        return forkWork(tmp, QString(), [](QString *error) {
            for (int k = 1; k <= Moved; ++k)
                if (!EmployeeRecords::DeleteEmployee(k, error))
                    return false;
            return true;
        });
    }

    // Rows are counted instead of just noted as present, so an employee copied twice gives 2 and
    // fails the comparisons with 1 in check.
    QHash<int, int> countOf(const QString &table)
    {
        QHash<int, int> out;
        DbfTable t;
        EXPECT_TRUE(t.open(data(), table)) << table.toStdString();
        for (t.first(); !t.eof(); t.next())
            ++out[int(t.integer("KOD"))];
        return out;
    }
    // How many were moved; each employee wholly in place or wholly moved;
    // every logged edit there.
    void check(int *moved, int *mixed, int *lost, int *edits)
    {
        // *moved starts anew at each call, while *mixed, *lost and *edits add up over the rounds.
        const QHash<int, int> cards = countOf(PersonnelTable), sick = countOf("BOLL.DBF"),
                              archivedCards = countOf("DELET_D.DBF"), archivedSick = countOf("DELET_B.DBF");
        *moved = 0;
        for (int k = 1; k <= Employees; ++k) {
            const bool inPlace = cards.value(k) == 1 && sick.value(k) == 1 && !archivedCards.value(k) && !archivedSick.value(k);
            // Being away is accepted only for codes the mover was given. A card in the archive
            // with its sick-leave row still in BOLL.DBF is neither in place nor away and counts as
            // mixed.
            const bool away = k <= Moved && !cards.value(k) && !sick.value(k) && archivedCards.value(k) == 1
                              && archivedSick.value(k) == 1;
            *moved += away ? 1 : 0;
            *mixed += inPlace || away ? 0 : 1;
        }
        // Later lines overwrite earlier ones with the same key, so the last logged value of each
        // field is compared, and *edits grows by the number of distinct fields, not of log lines.
        QHash<QByteArray, QString> last;
        for (const QByteArray &line : tmp.read("log").split('\n')) {
            // The search starts past the space after the letter: in "F 37 Правка 5" it finds
            // position 4, giving the key "F 37" and the value "Правка 5". Empty lines have no such
            // space and are skipped.
            const int space = line.indexOf(' ', 2);
            if (space > 0)
                last[line.left(space)] = QString::fromUtf8(line.mid(space + 1));
        }
        *edits += int(last.size());
        DbfTable c, s;
        ASSERT_TRUE(c.open(data(), PersonnelTable) && s.open(data(), "BOLL.DBF"));
        for (auto it = last.begin(); it != last.end(); ++it) {
            const bool name = it.key().startsWith('F');
            DbfTable &t = name ? c : s;
            const int rec = it.key().mid(2).toInt();
            if (!t.goToRecord(rec)
                || (name ? t.text("FIO").trimmed() != it.value() : t.integer("SUMMA") != it.value().toLongLong()))
                ++*lost;
        }
    }

    QString m_oldStation;
    QMap<QString, QByteArray> files;
};

} // namespace

TEST_F(ArchiveBesideEdits, KilledAtAnyMomentEachEmployeeIsInPlaceOrMovedAndTheOthersEditsStay)
{
    qint64 fullRun = 0;
    // An undisturbed run comes first: it proves that all 20 moves succeed alone, and its duration
    // bounds the kills below.
    ASSERT_NO_FATAL_FAILURE(timeAloneRun(tmp, QString(), [this] { return startMoves(); }, &fullRun));
    int moved = 0, mixed = 0, lost = 0, edits = 0;
    check(&moved, &mixed, &lost, &edits);
    ASSERT_EQ(moved, Moved);
    ASSERT_EQ(mixed, 0);
    edits = 0;
    QRandomGenerator rng(20261215);
    int rounds = 0, putBack = 0, refused = 0, movedAll = 0;
    for (int round = 0; round < 30; ++round) {
        putBefore();
        const pid_t editor = startEditor(quint32(round + 1));
        // Gives the editor time to get going before the first move.
        QTest::qWait(10);
        const int status = killWithin(startMoves(), rng, fullRun);
        // A killed process has not exited by itself, so only a mover that stopped on a refused
        // move is counted here.
        refused += WIFEXITED(status) && WEXITSTATUS(status) == 1 ? 1 : 0;
        // The next start, while the other workstation edits on.
        putBack += int(TableUndo::recoverAll(data()).size());
        QTest::qWait(10);
        // The editor must have stopped before check, or the log and the tables would still be
        // changing while they are compared.
        stopWorkstation(tmp, editor);
        EXPECT_TRUE(QDir(data()).entryList({"*.UND"}, QDir::Files).isEmpty()) << round;
        check(&moved, &mixed, &lost, &edits);
        movedAll += moved == Moved ? 1 : 0;
        ++rounds;
    }
    std::printf("moves to the archives beside edits of the same tables: %d rounds (%d put back at the next start, "
                "%d refused, %d with every move done), mixed = %d; %d edits of the other workstation, lost = %d\n",
                rounds, putBack, refused, movedAll, mixed, edits, lost);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(lost, 0);
    // Guards the test itself: without a kill that left something to put back, the zeros above
    // would prove little.
    EXPECT_GT(putBack, 0);
    EXPECT_GT(edits, rounds);
}
