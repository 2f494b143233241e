// The salary change killed or refused while another workstation edits other
// fields of the very cards it changes: what the change wrote goes back field
// by field, and the other workstation's edits of those cards stay.
#include "JournalFixture.h"

#include "personnel/SalaryChange.h"
#include "platform/db/TableUndo.h"
#include "shell/CardDictionary.h"
#include "support/ForkedWorkstation.h"
#include "support/RecordHolder.h"

#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace journaltest;
namespace SC = SalaryChange;

namespace {

// Department 01's working employees: the cards the change raises.
class SalaryBesideEdits : public DataFolder
{
protected:
    static constexpr int Employees = 1400;
    static QDate since() { return QDate(2024, 1, 1); }
    static QDate orderDate() { return QDate(2025, 6, 2); }
    static bool changes(int kod) { return kod % 7 != 0 && kod % 2 == 1; }
    static double salaryOf(int kod) { return 2000.0 + kod; }

    void SetUp() override
    {
        DataFolder::SetUp();
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        {
            DbfTable::Operation once;
            DbfTable t;
            ASSERT_TRUE(t.open(data(), "DANN.DBF"));
            ASSERT_GE(t.fieldIndex("MR"), 0);
            for (int i = 1; i <= Employees; ++i) {
                ASSERT_TRUE(t.append());
                ASSERT_TRUE(t.setValue("KOD", i) && t.setValue("LK", i) && t.setValue("FAM", QStringLiteral("Фамилия%1").arg(i))
                            && t.setValue("FIO", QStringLiteral("Сотрудник %1").arg(i)) && t.setValue("METKA", i % 7 ? "R" : "U")
                            && t.setValue("B_KOD", i % 2 ? "01" : "02") && t.setValue("DOL", QStringLiteral("Инженер"))
                            && t.setValue("DOL1", salaryOf(i)) && t.setValue("D_DOL", since()));
                ASSERT_TRUE(t.post()) << t.errorText().toStdString();
            }
        }
        before = {tmp.read("data/DANN.DBF"), tmp.read("data/NAZN.DBF")};
    }

    static SC::Order order()
    {
        SC::Order o;
        o.mode = SC::Mode::Percentage;
        o.percent = "+10";
        o.number = "41";
        o.date = orderDate();
        o.department = "01";
        return o;
    }

    void putBefore()
    {
        tmp.write("data/DANN.DBF", before[0]);
        tmp.write("data/NAZN.DBF", before[1]);
    }

    // Another workstation editing the surname and the birthplace of cards
    // of both departments, the change's among them, in a forked process;
    // each edit logged once its post has returned.
    pid_t startEditor(quint32 seed)
    {
        const pid_t pid = forkWorkstation(tmp);
        if (pid != 0)
            return pid;
        DbfTable t;
        if (!t.open(data(), "DANN.DBF"))
            ::_exit(2);
        const WorkstationLog log(tmp);
        QRandomGenerator rng(seed);
        for (int n = 1; !log.stopAsked(); ++n) {
            const int rec = 1 + int(rng.bounded(quint32(Employees)));
            const char *field = n % 2 ? "FIO" : "MR";
            const QByteArray value = (QStringLiteral("Правка ") + QString::number(n)).toUtf8();
            QByteArray line;
            if (t.goToRecord(rec) && t.edit() && t.setValue(field, QString::fromUtf8(value)) && t.post())
                line = QByteArray::number(rec) + ' ' + field + ' ' + value + '\n';
            else
                t.cancel();
            log.add(line);
            ::usleep(300); // a clerk's pace, only faster
        }
        ::_exit(0);
    }

    // The change in a forked process: 0 done, 1 refused (its message in
    // the file "refused").
    pid_t startChange()
    {
        return forkWork(tmp, "refused", [this](QString *error) {
            int changed = 0;
            return SC::apply(data(), order(), &changed, error);
        });
    }

    // Each card's salary and its appointment row agree (both the change's
    // or neither), the other department's cards untouched; every edit the
    // other workstation was told done is there.
    void check(int *changed, int *mixed, int *lost, int *edits)
    {
        DbfTable nazn;
        ASSERT_TRUE(nazn.open(data(), "NAZN.DBF"));
        QHash<qint64, int> rows;
        for (nazn.first(); !nazn.eof(); nazn.next())
            if (nazn.text("OSN").trimmed() == "41")
                ++rows[nazn.integer("KOD")];
        DbfTable dann;
        ASSERT_TRUE(dann.open(data(), "DANN.DBF"));
        ASSERT_FALSE(dann.isReadOnly()) << dann.readOnlyReason().toStdString();
        ASSERT_EQ(dann.fileRecordCount(), Employees);
        for (int i = 1; i <= Employees; ++i) {
            ASSERT_TRUE(dann.goToRecord(i));
            const double was = salaryOf(i);
            const bool asBefore = dann.number("DOL1") == was && dann.date("D_DOL") == since();
            const bool raised = changes(i) && dann.number("DOL1") == *SC::newSalary(QString::number(was, 'f', 2), "+10", "")
                                && dann.date("D_DOL") == orderDate();
            if ((!asBefore && !raised) || rows.value(i) != (raised ? 1 : 0))
                ++*mixed;
            *changed += raised ? 1 : 0;
        }
        QHash<QPair<int, QByteArray>, QString> last;
        for (const QByteArray &line : tmp.read("log").split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() == 4)
                last[{w[0].toInt(), w[1]}] = QString::fromUtf8(w[2] + ' ' + w[3]);
        }
        *edits += int(last.size());
        for (auto it = last.begin(); it != last.end(); ++it)
            if (!dann.goToRecord(it.key().first) || dann.text(QString::fromLatin1(it.key().second)).trimmed() != it.value())
                ++*lost;
    }

    QList<QByteArray> before;
};

} // namespace

TEST_F(SalaryBesideEdits, KilledOrRefusedItTakesBackItsOwnFieldsAndKeepsTheEditsOfTheSameCards)
{
    int planned = 0;
    for (int i = 1; i <= Employees; ++i)
        planned += changes(i) ? 1 : 0;
    ASSERT_GE(planned, 590);
    // The whole change, once, alone: how long a kill has to fall inside.
    qint64 fullRun = 0;
    ASSERT_NO_FATAL_FAILURE(timeAloneRun(tmp, "refused", [this] { return startChange(); }, &fullRun));
    QRandomGenerator rng(20250602);
    int rounds = 0, killed = 0, putBack = 0, refusedHeld = 0, refusedEdit = 0, done = 0;
    int changed = 0, mixed = 0, lost = 0, edits = 0;
    constexpr int Kills = 30, Refusals = 3;
    // A held round the other workstation's post stopped first proves
    // nothing of the held card: it runs again, a few times at most.
    int heldRetries = 0;
    for (int round = 0; round < Kills + Refusals; ++round) {
        bool stoppedByPost = false;
        putBefore();
        const pid_t editor = startEditor(quint32(round + 1));
        QTest::qWait(20); // at work before the change starts
        // A card of the change it comes to late, held on workstation 7.
        std::optional<RecordHolder> holder;
        const int card = Employees - 1 - 2 * (round - Kills) * 7;
        if (round >= Kills) {
            ASSERT_TRUE(changes(card)) << card;
            holder.emplace(tmp, data(), QStringList{"DANN.DBF"}, QList<int>{card});
            ASSERT_TRUE(holder->holds());
        }
        QFile::remove(tmp.file("refused"));
        const pid_t change = startChange();
        int status = 0;
        if (!holder) {
            status = killWithin(change, rng, fullRun);
        } else {
            ::waitpid(change, &status, 0);
        }
        const QString said = QString::fromUtf8(tmp.read("refused"));
        if (WIFSIGNALED(status)) {
            ++killed;
            // The next start, while the other workstation edits on.
            const QStringList notices = TableUndo::recoverAll(data());
            EXPECT_LE(notices.size(), 1);
            putBack += int(notices.size());
        } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            EXPECT_FALSE(holder) << round;
            ++done;
        } else {
            // Refused at a card another user holds: named, and nothing changed.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_TRUE(said.startsWith(QStringLiteral("Карточку сотрудника Фамилия"))
                        && said.contains(QStringLiteral(" изменяет другой пользователь"))
                        && said.endsWith(QStringLiteral(". Оклады не изменены")))
                << said.toStdString();
            if (holder && said.contains(QStringLiteral("на рабочем месте № 7"))) {
                EXPECT_EQ(said, QStringLiteral("Карточку сотрудника Фамилия%1 (табельный № %1) изменяет другой "
                                               "пользователь на рабочем месте № 7. Оклады не изменены")
                                    .arg(card));
                ++refusedHeld;
            } else {
                ++refusedEdit; // the card the other workstation was posting just then
                stoppedByPost = bool(holder);
            }
        }
        if (holder)
            holder->release();
        QTest::qWait(20);
        stopWorkstation(tmp, editor);
        EXPECT_FALSE(QFileInfo::exists(data() + "/IZOKL.UND")) << round;
        int now = 0;
        check(&now, &mixed, &lost, &edits);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            EXPECT_TRUE(now == 0 || now == planned) << round << ": " << now << " of " << planned;
        changed += now;
        ++rounds;
        if (stoppedByPost && heldRetries < 10) {
            ++heldRetries;
            --round;
        }
    }
    std::printf("salary change beside edits of its own cards: %d rounds (%d killed, %d put back at the next start, "
                "%d refused at a held card, %d refused at a card being posted, %d done), %d edits of the other "
                "workstation, mixed = %d, lost = %d\n",
                rounds, killed, putBack, refusedHeld, refusedEdit, done, edits, mixed, lost);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_GT(refusedHeld, 0); // an edit being posted may stop it first
    EXPECT_GT(putBack, 0);
    EXPECT_GT(edits, rounds);
}
