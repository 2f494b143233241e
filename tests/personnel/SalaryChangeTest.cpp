/*
 * Checks the raising of salaries by an order, from the decimal arithmetic up to changes cut short
 * by a kill. SalaryTables lays out small DBF tables, applies an order through SC::apply, and
 * compares the personnel cards (DANN.DBF) and the appointment rows (NAZN.DBF) with what the order
 * should give. SalaryDialog drives the same change through its window, while SalaryProbe and
 * SalaryNeighbour run it in other processes, kill or refuse it, and then call
 * TableUndo::recoverAll as the next start would. The rule behind the later tests is that both
 * tables end either as they were or with the whole order applied, and the undo journal IZOKL.UND
 * does not stay behind. Child processes find their work through environment variables or by
 * forking, so the probes depend on records being appended in a known order.
 */
#include "JournalFixture.h"

#include "personnel/SalaryChange.h"
#include "personnel/TFormIzokl.h"
#include "script/ScriptEntry.h"
#include "shell/CardDictionary.h"
#include "shell/TextProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/DocumentRunner.h"
#include "shell/SystemWindow.h"
#include "shell/TFormUstpro.h"
#include "shell/TMaskEditN.h"
#include "shell/WindowRegistry.h"
#include "platform/db/TableUndo.h"
#include "support/DiskFaults.h"
#include "support/ForkedWorkstation.h"
#include "support/RecordHolder.h"

#include <QDateEdit>
#include <QSet>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <optional>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace journaltest;
namespace SC = SalaryChange;

namespace {

TEST(SalaryArithmetic, ExactDecimalsWithTheirRounding)
{
    // Salaries, percentages and steps go in as text, so that values such as 348.05 reach the
    // arithmetic as exact decimals and not as binary fractions. With a step the result is cut down
    // to a multiple of it; with an empty step it is rounded to two decimals.
    const struct
    {
        const char *salary, *percent, *step;
        double expected;
    } cases[] = {
        {"145540", "+20", "100", 174600},    // 174648 truncated to the hundred
        {"348.05", "-30", "0.10", 243.60},   // 243.635 truncated to the tenth
        {"1001.00", "+20", "0.10", 1201.20}, // exactly on a step: kept
        {"1001.00", "+20", "", 1201.20},
        {"100.01", "+50", "", 150.02},       // 150.015: half to even
        {"100.03", "+50", "", 150.04},       // 150.045: half to even
        {"1000", "-100", "", 0},
        {"999.99", "+0", "1", 999},
        {"5000", "+12.5", "", 5625},         // a fractional percentage is applied as written
        {"2000", "+10", "0,5", 2200},
    };
    for (const auto &c : cases) {
        QString error;
        const auto n = SC::newSalary(c.salary, c.percent, c.step, &error);
        ASSERT_TRUE(n) << c.salary << " " << c.percent << " " << c.step << ": " << error.toStdString();
        // Compared exactly, not within a tolerance: the result must be the very double that the
        // expected literal gives, or a table read back would differ from it.
        EXPECT_EQ(*n, c.expected) << c.salary << " " << c.percent << " " << c.step;
    }
    // Each of these must be refused with a message: a percentage with stray letters, a step of
    // zero in two spellings, a step that is a word, and one with two decimal points.
    for (const auto &bad : {std::array<const char *, 3>{"100", "+2x", ""}, {"100", "+20", "0"},
                            {"100", "+20", "0.00"}, {"100", "+20", "abc"}, {"100", "+20", "1.5.2"}}) {
        QString error;
        EXPECT_FALSE(SC::newSalary(bad[0], bad[1], bad[2], &error)) << bad[1] << " " << bad[2];
        EXPECT_FALSE(error.isEmpty());
    }
}

// The order the tests and the kill probe give: +20 % rounded to 0.10.
SC::Order probeOrder()
{
    // Worked on a salary of 348.05: plus 20 % is 417.66, cut to the tenth gives 417.60. The number
    // and date end up in the OSN and DATA1 columns of the appointment rows, and the date also
    // becomes the card's D_DOL.
    SC::Order o;
    o.mode = SC::Mode::Percentage;
    o.percent = "+20";
    o.step = "0.10";
    o.number = "17";
    o.date = QDate(2025, 5, 20);
    return o;
}

// One personnel card. The lists fill it by position, so the order of the fields matters;
// addEmployees writes them to KOD, FIO, METKA, B_KOD, KDOL, DOL, DOL1 and D_DOL.
struct Employee
{
    int kod;
    // A metka of "U" marks a dismissed employee, whom a change passes over. An empty kdol means
    // the card has no position code to look up in the staff schedule.
    QString fio, metka, bkod, kdol, dol;
    double dol1;
    QDate ddol;
};

// The tables a salary change reads and writes, made anew for each test: empty cards and
// appointments, two departments and a staff schedule of one position. Tests add their own
// employees.
class SalaryTables : public DataFolder
{
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        ASSERT_TRUE(DbfTable::create(data(), "POD.DBF", {{"B_KOD", 'C', 2}, {"POD", 'C', 50}}));
        ASSERT_TRUE(DbfTable::create(data(), "DOL.DBF",
                                     {{"kdol", 'C', 3}, {"dol", 'C', 40}, {"dol1", 'N', 12, 2}, {"razr", 'N', 2},
                                      {"klas", 'N', 2}, {"kat", 'C', 10}}));
        DbfTable pod;
        ASSERT_TRUE(pod.open(data(), "POD.DBF"));
        // Codes are what the cards hold in B_KOD; the names are what the change copies into the
        // POD column of the appointment rows.
        for (auto [code, name] : {std::pair{"01", "Бухгалтерия"}, std::pair{"02", "Цех № 2"}}) {
            ASSERT_TRUE(pod.append());
            EXPECT_TRUE(pod.setValue("B_KOD", code)) << pod.errorText().toStdString();
            EXPECT_TRUE(pod.setValue("POD", QString::fromUtf8(name))) << pod.errorText().toStdString();
            ASSERT_TRUE(pod.post());
        }
        // The schedule knows position 001 and no other, so that a card with code 009 shows what
        // happens when the code is not found. Its name, salary, grade and class all differ from
        // those on the cards, which makes each copied value visible.
        DbfTable dol;
        ASSERT_TRUE(dol.open(data(), "DOL.DBF"));
        ASSERT_TRUE(dol.append());
        EXPECT_TRUE(dol.setValue("kdol", "001")) << dol.errorText().toStdString();
        EXPECT_TRUE(dol.setValue("dol", QStringLiteral("Главный бухгалтер"))) << dol.errorText().toStdString();
        EXPECT_TRUE(dol.setValue("dol1", 52000.5)) << dol.errorText().toStdString();
        EXPECT_TRUE(dol.setValue("razr", 12)) << dol.errorText().toStdString();
        EXPECT_TRUE(dol.setValue("klas", 3)) << dol.errorText().toStdString();
        ASSERT_TRUE(dol.post());
    }

    void addEmployees(const QList<Employee> &list)
    {
        // It is declared before the table and so destroyed after it, which keeps the whole batch
        // inside one operation; SalaryProbe adds 3000 cards this way.
        DbfTable::Operation once; // flushed at the end
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF"));
        for (const Employee &e : list) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("KOD", e.kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("FIO", e.fio)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("METKA", e.metka)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("B_KOD", e.bkod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("KDOL", e.kdol)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("DOL", e.dol)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("DOL1", e.dol1)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("D_DOL", e.ddol)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }

    // One employee for each way the change can treat a card. By percentage, 1, 2 and 5 are
    // changed; by the schedule, only 1 is. Kept in order of KOD, because the tests pick rows out
    // of people() by position: people()[4] is employee 5.
    QList<Employee> staff() const
    {
        return {{1, "Андреева", "R", "01", "001", "Бухгалтер", 1001.00, QDate(2025, 1, 10)},
                {2, "Борисов", "R", "02", "", "Токарь", 145540, QDate(2024, 3, 1)},
                {3, "Власов", "U", "01", "001", "Кассир", 2000, QDate(2024, 3, 1)},     // dismissed
                {4, "Гусева", "R", "01", "001", "Экономист", 3000, QDate(2025, 5, 20)}, // appointed on the order date
                {5, "Дёмин", "R", "02", "009", "Слесарь", 348.05, QDate(2024, 3, 1)}};
    }

    // Each row comes back as its fields joined by "|", with nothing between the bars for a blank
    // field. RAZR and KLAS are blank until a change by the schedule fills them, since addEmployees
    // does not set them.
    QStringList people() { return rowsOf(data(), "DANN.DBF", {"KOD", "DOL", "KDOL", "DOL1", "D_DOL", "RAZR", "KLAS"}); }
    QStringList appointments()
    {
        return rowsOf(data(), "NAZN.DBF", {"KOD", "POD", "DOL", "KDOL", "DOL1", "D_DOL", "RAZR", "B_KOD", "OSN", "DATA1"});
    }
};

TEST_F(SalaryTables, ByPercentageWithItsAppointmentRows)
{
    addEmployees(staff());
    int changed = 0;
    QString error;
    ASSERT_TRUE(SC::apply(data(), probeOrder(), &changed, &error)) << error.toStdString();
    // Five cards less the dismissed one and the one whose appointment already bears the order's
    // date.
    EXPECT_EQ(changed, 3);
    // 1001.00 becomes 1201.20, 145540 becomes 174648 and 348.05 becomes 417.60. Records 3 and 4
    // keep both salary and date.
    EXPECT_EQ(people(), QStringList({"1|Бухгалтер|001|1201.2|20.05.2025||", "2|Токарь||174648|20.05.2025||",
                                     "3|Кассир|001|2000|01.03.2024||", "4|Экономист|001|3000|20.05.2025||",
                                     "5|Слесарь|009|417.6|20.05.2025||"}));
    // One row for each changed card and none for the others. The salary here is the new one, and
    // the order date stands twice: as the date of the appointment and as the date of the order.
    EXPECT_EQ(appointments(), QStringList({"1|Бухгалтерия|Бухгалтер|001|1201.2|20.05.2025||01|17|20.05.2025",
                                           "2|Цех № 2|Токарь||174648|20.05.2025||02|17|20.05.2025",
                                           "5|Цех № 2|Слесарь|009|417.6|20.05.2025||02|17|20.05.2025"}));
}

TEST_F(SalaryTables, WithoutTheDepartmentsTableTheRowsGetNoDepartmentName)
{
    addEmployees(staff());
    // The departments table only supplies a name, so its absence must not stop the change: the POD
    // column stays empty while the code in B_KOD is still written.
    QFile::remove(data() + "/POD.DBF");
    int changed = 0;
    QString error;
    ASSERT_TRUE(SC::apply(data(), probeOrder(), &changed, &error)) << error.toStdString();
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(appointments()[0], "1||Бухгалтер|001|1201.2|20.05.2025||01|17|20.05.2025");
}

TEST_F(SalaryTables, RangeAndDepartmentNarrowTheChange)
{
    addEmployees(staff());
    SC::Order o = probeOrder();
    o.step = "100";
    // Борисов's 145540 lies exactly on the upper end and is changed, to 174600 by the step of 100.
    // Дёмин is in the same department, but his 348.05 is below 500.
    o.rangeFrom = 500;
    o.rangeTo = 145540; // both ends included
    // The trailing space is deliberate: the code must still match a card's "02".
    o.department = "02 ";
    int changed = 0;
    QString error;
    ASSERT_TRUE(SC::apply(data(), o, &changed, &error)) << error.toStdString();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(people()[1], "2|Токарь||174600|20.05.2025||");
    EXPECT_EQ(people()[4], "5|Слесарь|009|348.05|01.03.2024||");
    EXPECT_EQ(appointments().size(), 1);
}

TEST_F(SalaryTables, ByTheStaffSchedule)
{
    addEmployees(staff());
    SC::Order o = probeOrder();
    o.mode = SC::Mode::Schedule;
    int changed = 0;
    QString error;
    ASSERT_TRUE(SC::apply(data(), o, &changed, &error)) << error.toStdString();
    // Only Андреева: no position code, a dismissed one, one appointed that day,
    // a code the schedule lacks.
    EXPECT_EQ(changed, 1);
    // The schedule replaces the name of the position, the salary, the grade and the class
    // together. The order's percentage and step play no part, as 52000.5 is taken over unchanged.
    EXPECT_EQ(people()[0], "1|Главный бухгалтер|001|52000.5|20.05.2025|12|3");
    EXPECT_EQ(people()[1], "2|Токарь||145540|01.03.2024||");
    EXPECT_EQ(appointments(), QStringList({"1|Бухгалтерия|Главный бухгалтер|001|52000.5|20.05.2025|12|01|17|20.05.2025"}));
}

TEST_F(SalaryTables, AFailurePartWayChangesNothing)
{
    // The staff give three successful changes first, so there is something to take back when the
    // last card fails.
    QList<Employee> list = staff();
    // Its new salary does not fit the salary field: the fourth row written fails.
    list << Employee{6, "Ершов", "R", "01", "", "Директор", 999999990, QDate(2024, 1, 1)};
    addEmployees(list);
    // The files are kept as bytes, a stricter check than comparing rows: headers and record marks
    // must come back too.
    const QByteArray dann = tmp.read("data/DANN.DBF"), nazn = tmp.read("data/NAZN.DBF");
    SC::Order o = probeOrder();
    // The upper end is raised above 999999990, or the card would fall outside the range and the
    // failure would not happen. Its new salary would be 1199999988.
    o.rangeTo = 1e10;
    int changed = 0;
    QString error;
    EXPECT_FALSE(SC::apply(data(), o, &changed, &error));
    EXPECT_TRUE(error.contains("не помещается")) << error.toStdString();
    // The count must not tell of the three cards that were written and then put back.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(tmp.read("data/DANN.DBF"), dann);
    EXPECT_EQ(tmp.read("data/NAZN.DBF"), nazn);

    // A step that is no number stops before anything is written.
    o.step = "0,1,";
    // The range now leaves the oversized salary out, so the refusal can come from the step alone.
    // One comma is taken as a decimal point, as in "0,5"; a second one makes the text no number.
    o.rangeTo = 1e6;
    EXPECT_FALSE(SC::apply(data(), o, &changed, &error));
    EXPECT_EQ(tmp.read("data/DANN.DBF"), dann);
    EXPECT_EQ(tmp.read("data/NAZN.DBF"), nazn);
}

// The change with a disk failing at each write or flush call in turn: the
// cards and appointments open whole, either as before or as the whole
// order made them, and a change not made says why.
TEST_F(SalaryTables, AFailingDiskLeavesTheTablesAsBeforeOrChangedWhole)
{
    addEmployees(staff());
    const QDir folder(data());
    // The names present before the first run. Whatever else a run leaves in the folder, such as an
    // undo journal, is removed before the next one, or it would be recovered over fresh tables.
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
    QHash<QString, QByteArray> kept;
    for (const QString &f : {QStringLiteral("DANN.DBF"), QStringLiteral("NAZN.DBF")})
        kept.insert(f, tmp.read("data/" + f));
    const QStringList before = people();
    const QStringList appointedBefore = appointments();
    int changed = 0;
    QString error;
    // One change on a healthy disk gives the finished state that the faulty runs are compared
    // with.
    ASSERT_TRUE(SC::apply(data(), probeOrder(), &changed, &error)) << error.toStdString();
    const QStringList after = people();
    const QStringList appointedAfter = appointments();
    bool done = false;
    int recoveries = 0;
    FaultFigures figures;
    // The three functions are, in order: put the folder back as it was, make the change, and judge
    // what the disk holds afterwards.
    runWithEachFault(
        [&] {
            for (const QString &f : folder.entryList(QDir::Files | QDir::Hidden))
                if (!files.contains(f))
                    QFile::remove(folder.filePath(f));
            for (auto it = kept.begin(); it != kept.end(); ++it)
                tmp.write("data/" + it.key(), it.value());
            messages.clear();
        },
        [&] {
            error.clear();
            done = SC::apply(data(), probeOrder(), &changed, &error);
        },
        [&](const DiskFault &, int) {
            ++figures.runs;
            // What the window's next opening puts back of a change cut short.
            const QString recovered = SC::recoverUnfinished(data());
            // Opening comes before comparing rows, so that a table that is damaged or will not
            // open is counted and named on its own and not just seen as wrong rows.
            for (const char *t : {"DANN.DBF", "NAZN.DBF"}) {
                DbfTable table;
                if (!table.open(data(), QString::fromLatin1(t)) || table.isDamaged()) {
                    ++figures.unopened;
                    ADD_FAILURE() << t << ": " << table.errorText().toStdString() << table.readOnlyReason().toStdString();
                }
            }
            const QStringList nowPeople = people();
            const QStringList nowAppointed = appointments();
            // Cards and appointments are judged together: new salaries beside the old appointments
            // fit neither state and count as lost.
            const bool asBefore = nowPeople == before && nowAppointed == appointedBefore;
            const bool whole = nowPeople == after && nowAppointed == appointedAfter;
            figures.lost += !asBefore && !whole;
            EXPECT_TRUE(asBefore || whole) << nowPeople.join(u';').toStdString() << "\n"
                                           << nowAppointed.join(u';').toStdString();
            // A change that reported success needs no error text, so the checks below are for the
            // refused ones.
            if (done) {
                ++figures.reportedDone;
                figures.doneButNot += !whole;
                return;
            }
            figures.failed(error);
            EXPECT_FALSE(error.isEmpty()) << "a change not made says why";
            // Counts the runs in which recovery had something to tell, that is, where the failed
            // change could not put everything back by itself.
            recoveries += !recovered.isEmpty();
        });
    figures.print("salary change");
    std::cout << "[ faults ] salary change: " << recoveries << " runs put back by the next opening" << std::endl;
}

// ---- the dialog, opened from the settings window ----

class SalaryDialog : public SalaryTables
{
protected:
    // The window is made by name through the registry, so it has to be registered first. The
    // runner is replaced by one that notes the script's file name and mode, for example
    // "CHOICE_O.FRM:1", and runs nothing.
    void SetUp() override
    {
        SalaryTables::SetUp();
        TFormIzokl::Register();
        SetFormFileRunner([this](const QString &file, int mode) {
            scripts << QFileInfo(file).fileName() + QStringLiteral(":%1").arg(mode);
            return true;
        });
    }
    // The answerer and the runner are global and hold references to the test's own objects, so
    // they are cleared before the tables go and before another test can call them.
    void TearDown() override
    {
        WindowRegistry::unregisterWindow("TFormIzokl");
        SystemWindow::setDialogAnswerer({});
        SetFormFileRunner({});
        SalaryTables::TearDown();
    }
    QStringList scripts;
};

TEST_F(SalaryDialog, ChangesSalariesAndPrintsTheOrder)
{
    addEmployees(staff());
    QStringList statuses;
    bool seen = false;
    // The window is modal, so the test works it from inside this callback, called when the dialog
    // opens. The status line is noted after each press and the whole list is compared once the
    // window has closed.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *w = qobject_cast<TFormIzokl *>(d);
        if (!w)
            return;
        seen = true;
        EXPECT_EQ(w->windowTitle(), "Изменение окладов");
        EXPECT_EQ(w->DateTimePicker1->date(), QDate(2025, 5, 9));
        EXPECT_EQ(TextToNumber(w->MaskEditN2->text()), 100000000);
        // Nothing chosen yet.
        w->BitBtn1->click();
        statuses << w->StatusBar1->text();
        w->RadioButton2->click();
        QTest::keyClicks(w->Edit1, "20");
        // The exit handler is called directly, as no real change of focus takes place here. It
        // puts the plus sign in front of a bare number.
        w->Edit1Exit();
        EXPECT_EQ(w->Edit1->text(), "+20");
        // Here the comma becomes a point during the typing itself, with no exit handler called.
        QTest::keyClicks(w->Edit2, "0,10");
        EXPECT_EQ(w->Edit2->text(), "0.10");
        // The salary is typed with a space between the thousands; the preview must read it as
        // 1001.00 and show 1201.20.
        w->MaskEditN3->setText("1 001.00");
        w->BitBtn4->click();
        EXPECT_EQ(w->Label9->text(), "Новый оклад   1201.20");
        // No order number yet.
        w->BitBtn1->click();
        statuses << w->StatusBar1->text();
        QTest::keyClicks(w->Edit3, "17");
        // A date before the accounting month gets the same message as a missing field, which is
        // why the list below holds that message three times.
        w->DateTimePicker1->setDate(QDate(2025, 4, 30)); // before the accounting month
        w->BitBtn1->click();
        statuses << w->StatusBar1->text();
        w->DateTimePicker1->setDate(QDate(2025, 5, 20));
        w->BitBtn1->click();
        statuses << w->StatusBar1->text();
        w->BitBtn3->click();
        statuses << w->StatusBar1->text();
        w->BitBtn2->click();
    });
    TFormUstpro settings;
    settings.show();
    // The button is an administrator's control; its handler is the command.
    settings.BitBtn7Click();
    // Without this a window that never opened would pass unnoticed, as the checks inside the
    // callback would simply not run.
    EXPECT_TRUE(seen);
    EXPECT_EQ(statuses, QStringList({"Не введены все параметры", "Не введены все параметры", "Не введены все параметры",
                                     "Смена окладов закончена", "CHOICE_O.FRM"}));
    EXPECT_EQ(people()[0], "1|Бухгалтер|001|1201.2|20.05.2025||");
    EXPECT_EQ(appointments().size(), 3);
    EXPECT_EQ(scripts, QStringList({"CHOICE_O.FRM:1"}));
}

TEST_F(SalaryDialog, OnlyTheMainWorkstationChangesSalaries)
{
    addEmployees(staff());
    const QByteArray dann = tmp.read("data/DANN.DBF");
    // A station with no number is refused in the same way as station 2.
    for (const char *station : {"", "2"}) {
        StationNumber = station;
        QStringList notices;
        // The callback serves two dialogs: the salary window, which it fills in and closes, and
        // the notice raised by the press, which lands in the other branch and has its text noted.
        SystemWindow::setDialogAnswerer([&](QDialog *d) {
            if (auto *w = qobject_cast<TFormIzokl *>(d)) {
                w->RadioButton1->click();
                QTest::keyClicks(w->Edit3, "5");
                w->DateTimePicker1->setDate(QDate(2025, 5, 20));
                w->BitBtn1->click();
                w->close();
            } else {
                notices << DialogLine1 + DialogLine2;
            }
        });
        auto *w = qobject_cast<TFormIzokl *>(WindowRegistry::create("TFormIzokl", nullptr));
        ASSERT_TRUE(w);
        w->exec();
        EXPECT_EQ(notices, QStringList({" Данный режим  только для РС № 1 "})) << station;
        // A refusal must come before any write, so the cards are compared byte for byte.
        EXPECT_EQ(tmp.read("data/DANN.DBF"), dann);
    }
}

} // namespace

namespace {

// The shipped order script, run by the real document runner.
TEST_F(SalaryDialog, TheShippedOrderScriptListsTheChangedEmployees)
{
    addEmployees(staff());
    // Takes the place of the recording runner that SetUp put in, so that pressing the print button
    // produces the order's text.
    ScriptEntry::InstallDocumentRunner();
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *w = qobject_cast<TFormIzokl *>(d);
        if (!w) {
            // Any other dialog would be a complaint of the script or of the change. Its lines are
            // collected, and the list must be empty at the end.
            messages << DialogLine1 + "/" + DialogLine2 + "/" + DialogLine3;
            return;
        }
        w->RadioButton2->click();
        QTest::keyClicks(w->Edit1, "+20");
        QTest::keyClicks(w->Edit2, "100");
        QTest::keyClicks(w->Edit3, "17");
        w->DateTimePicker1->setDate(QDate(2025, 5, 20));
        w->BitBtn1->click();
        w->BitBtn3->click();
        w->BitBtn2->click();
    });
    auto *w = qobject_cast<TFormIzokl *>(WindowRegistry::create("TFormIzokl", nullptr));
    ASSERT_TRUE(w);
    w->exec();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(appointments().size(), 3);
    const QString order = ReadTextFile("prikaz_o.txt");
    EXPECT_TRUE(order.contains("ПРИКАЗ № 17 от 20.05.2025")) << order.toStdString();
    // The step is 100 here, so 1201.20 is cut to 1200, 174648 to 174600 and 417.66 to 400. The
    // script lists just the employees the order changed, numbered anew, so Дёмин with KOD 5 is
    // third.
    EXPECT_TRUE(order.contains("1. Андреева, Бухгалтер (Бухгалтерия) - 1 200.00")) << order.toStdString();
    EXPECT_TRUE(order.contains("2. Борисов, Токарь (Цех № 2) - 174 600.00")) << order.toStdString();
    EXPECT_TRUE(order.contains("3. Дёмин, Слесарь (Цех № 2) - 400.00")) << order.toStdString();
    EXPECT_TRUE(order.contains("Всего сотрудников: 3")) << order.toStdString();
    EXPECT_TRUE(ReadTextFile("out_file").contains("@ОТЧЕТ.ТЕКСТ"));
}

} // namespace

// ---- a change killed part-way ----

// The child side: VELNOR_SALARY_PROBE names the data folder; the change
// runs until the parent kills it, or to its end.
TEST(SalaryChild, Run)
{
    const QString folder = qEnvironmentVariable("VELNOR_SALARY_PROBE");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the salary change probes";
    // The parent starts its clock at this line, so it must leave the process before the change
    // begins. Output to a pipe is buffered, hence the flush.
    std::printf("READY\n");
    std::fflush(stdout);
    int changed = 0;
    QString error;
    ASSERT_TRUE(SC::apply(folder, probeOrder(), &changed, &error)) << error.toStdString();
    std::printf("DONE %d\n", changed);
    std::fflush(stdout);
}

namespace {

// A table large enough for a kill to fall inside the change. It keeps the bytes of both tables
// from before the change, so each round can start from the same state.
class SalaryProbe : public SalaryTables
{
protected:
    static constexpr int Employees = 3000;

    void SetUp() override
    {
        SalaryTables::SetUp();
        QList<Employee> list;
        // Every seventh employee is dismissed: 428 of 3000, which leaves 2572 to change. KOD
        // equals the record number because the table starts empty, and SalaryNeighbour relies on
        // that when it goes to records by number.
        for (int i = 1; i <= Employees; ++i)
            list << Employee{i, QStringLiteral("Сотрудник %1").arg(i), i % 7 ? "R" : "U", i % 2 ? "01" : "02", "",
                             "Инженер", 1000.0 + i, QDate(2024, 1, 1)};
        addEmployees(list);
        before = files();
    }

    QList<QByteArray> files() { return {tmp.read("data/DANN.DBF"), tmp.read("data/NAZN.DBF")}; }
    void putBefore()
    {
        tmp.write("data/DANN.DBF", before[0]);
        tmp.write("data/NAZN.DBF", before[1]);
    }

    // Runs this same test binary again with a filter for the child test alone. The data folder
    // goes through the environment, and the variable also keeps the child test from being skipped.
    std::unique_ptr<QProcess> startChange()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELNOR_SALARY_PROBE", data());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VELNOR_TEST_BINARY), {"--gtest_filter=SalaryChild.Run"});
        return p;
    }
    // Until the child says its change begins; false when it never does.
    static bool changeBegun(QProcess &p)
    {
        // The test framework prints lines of its own before READY; they are read and passed over.
        // The second condition drains lines that had already arrived when waiting for new data
        // fails.
        while (p.waitForReadyRead(30000) || p.canReadLine())
            while (p.canReadLine())
                if (p.readLine().startsWith("READY"))
                    return true;
        return false;
    }

    QList<QByteArray> before;
};

TEST_F(SalaryProbe, KilledAtAnyMomentTheNextStartFindsTheTablesAsBeforeOrTheWholeOrderApplied)
{
    // The whole order, run once to its end, gives the state a completed
    // change must leave.
    QElapsedTimer timer;
    timer.start();
    qint64 changeRun = 0;
    {
        auto child = startChange();
        QElapsedTimer change;
        ASSERT_TRUE(changeBegun(*child));
        change.start();
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitCode(), 0);
        // Measured from READY to the end of the process, while the other timer also covers
        // start-up. The two lengths give the two ranges in which kills are drawn.
        changeRun = change.elapsed();
    }
    const qint64 fullRun = timer.elapsed();
    const QList<QByteArray> after = files();
    ASSERT_NE(after, before);
    EXPECT_EQ(rowsOf(data(), "NAZN.DBF", {"KOD"}).size(), Employees - Employees / 7);

    // The fixed seed repeats the drawn delays, though where a kill lands still depends on the
    // machine.
    QRandomGenerator rng(20250520);
    int asBefore = 0, applied = 0, mixed = 0, notices = 0;
    constexpr int Rounds = 24;
    for (int round = 0; round < Rounds; ++round) {
        putBefore();
        auto child = startChange();
        ASSERT_TRUE(child->waitForStarted());
        // Even rounds draw from the whole life of the process, odd ones from the change itself.
        // Each range runs a quarter past the measured time, so that some kills come after the end
        // and the finished state is seen too.
        if (round % 2 == 0) {
            // From the start-up of the process to past the end of its change.
            QTest::qWait(int(rng.bounded(quint32(fullRun + fullRun / 4))));
        } else {
            // Within the change itself, however long a busy machine makes
            // the start-up before it.
            ASSERT_TRUE(changeBegun(*child));
            QTest::qWait(int(rng.bounded(quint32(changeRun + changeRun / 4 + 1))));
        }
        child->kill();
        // The child must be gone before recovery starts, or it might still hold or write the
        // tables.
        child->waitForFinished(10000);
        // The next start.
        messages.clear();
        const QStringList put = TableUndo::recoverAll(data());
        notices += int(put.size());
        // There is one journal for a salary change, so one unfinished change can give at most one
        // notice.
        EXPECT_LE(put.size(), 1);
        const QList<QByteArray> now = files();
        if (now == before)
            ++asBefore;
        else if (now == after)
            ++applied;
        else
            ++mixed;
        // The journal must be gone in every outcome, or a later start would take back a finished
        // change.
        EXPECT_FALSE(QFileInfo::exists(data() + "/IZOKL.UND")) << round;
        // The order given again changes every employee once.
        if (now == before && round % 4 == 0) {
            int changed = 0;
            QString error;
            ASSERT_TRUE(SC::apply(data(), probeOrder(), &changed, &error)) << error.toStdString();
            EXPECT_EQ(changed, Employees - Employees / 7);
            // After a recovery, the repeated order must give the same bytes as the uninterrupted
            // run, so nothing of the first attempt may remain, not even a spare appointment row.
            EXPECT_EQ(files(), after);
        }
    }
    std::printf("salary change probe: %d kills over %d employees: %d as before (%d put back), %d applied, %d mixed\n",
                Rounds, Employees, asBefore, notices, applied, mixed);
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(notices, 0); // some kills did fall inside the change
}

// ---- a change killed or refused while another workstation posts ----

// Another workstation at work in a forked process: it appends dismissed
// employees and edits the cards of dismissed ones (which the change never
// touches), and logs each post once it has returned.
class SalaryNeighbour : public SalaryProbe
{
protected:
    // Far above the 3000 original numbers, so that an appended card cannot be taken for one the
    // change handles.
    static constexpr int AppendedBase = 100000;

    pid_t startNeighbour()
    {
        const pid_t pid = forkWorkstation(tmp);
        // The parent goes back to the test with the process number. The child stays in the loop
        // below and leaves by _exit, so it never returns into the test framework or runs the
        // fixture's teardown.
        if (pid != 0)
            return pid;
        DbfTable t;
        if (!t.open(data(), "DANN.DBF"))
            ::_exit(2);
        const WorkstationLog log(tmp);
        for (int n = 1; !log.stopAsked(); ++n) {
            QByteArray line;
            // Odd turns append a card and even turns edit one, so that the change meets both a
            // growing table and rewritten records.
            if (n % 2) {
                if (t.append() && t.setValue("KOD", AppendedBase + n) && t.setValue("FIO", QStringLiteral("Новый %1").arg(n))
                    && t.setValue("METKA", "U") && t.setValue("DOL1", 500) && t.post())
                    line = "A " + QByteArray::number(AppendedBase + n) + '\n';
                else
                    t.cancel();
            } else {
                // Always a multiple of 7, thus a dismissed employee's record. For n = 2 it is 7 *
                // (1 + 1) = 14; the largest is 7 * 428 = 2996, after which it goes round to 7
                // again.
                const int rec = 7 * (1 + (n / 2) % (Employees / 7));
                if (t.goToRecord(rec) && t.edit() && t.setValue("FIO", QStringLiteral("Правка %1").arg(n)) && t.post())
                    line = "E " + QByteArray::number(rec) + ' ' + QByteArray::number(n) + '\n';
                else
                    t.cancel();
            }
            // The line is empty when the post did not go through, so the log names just the posts
            // that must be found later.
            log.add(line);
        }
        ::_exit(0);
    }

    // The change in a forked process: 0 done, 1 refused (its message in
    // the file "refused").
    pid_t startChange()
    {
        return forkWork(tmp, "refused", [this](QString *error) {
            int changed = 0;
            return SC::apply(data(), probeOrder(), &changed, error);
        });
    }

    // Every employee of the change as before it or as it made him, his
    // appointment row with him; every post of the neighbour there.
    void check(int *mixed, int *lost, int *posts)
    {
        DbfTable nazn;
        ASSERT_TRUE(nazn.open(data(), "NAZN.DBF"));
        // Rows with this order's number, counted by employee. A count and not a mere presence, so
        // that a doubled row shows as well.
        QHash<qint64, int> rows;
        for (nazn.first(); !nazn.eof(); nazn.next())
            if (nazn.text("OSN").trimmed() == "17")
                ++rows[nazn.integer("KOD")];
        DbfTable dann;
        ASSERT_TRUE(dann.open(data(), "DANN.DBF"));
        ASSERT_FALSE(dann.isReadOnly()) << dann.readOnlyReason().toStdString();
        for (int i = 1; i <= Employees; ++i) {
            if (i % 7 == 0)
                continue;
            ASSERT_TRUE(dann.goToRecord(i));
            const double was = 1000.0 + i;
            // The expected salary comes from the same arithmetic the change uses: employee 1 goes
            // from 1001.00 to 1201.20.
            const double raised = *SC::newSalary(QString::number(was, 'f', 2), "+20", "0.10");
            const bool asBefore = dann.number("DOL1") == was && dann.date("D_DOL") == QDate(2024, 1, 1);
            const bool asChanged = dann.number("DOL1") == raised && dann.date("D_DOL") == QDate(2025, 5, 20);
            // The salary and the date must agree with each other, and the card must have one
            // appointment row if it was changed and none if it was not. A new salary with the old
            // date is mixed, and so is a changed card without its row.
            if ((!asBefore && !asChanged) || rows.value(i) != (asChanged ? 1 : 0))
                ++*mixed;
        }
        // Keyed by record, so a later edit replaces an earlier one: just the last text written to
        // a card can still be there.
        QHash<int, QString> edited;
        QSet<qint64> appended;
        for (const QByteArray &line : tmp.read("log").split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() == 2 && w[0] == "A")
                appended.insert(w[1].toLongLong());
            else if (w.size() == 3 && w[0] == "E")
                edited[w[1].toInt()] = QStringLiteral("Правка ") + QString::fromLatin1(w[2]);
        }
        *posts += int(appended.size() + edited.size());
        for (auto it = edited.begin(); it != edited.end(); ++it)
            if (!dann.goToRecord(it.key()) || dann.text("FIO").trimmed() != it.value())
                ++*lost;
        // Appended cards are looked for by KOD, as the log does not say at which record they
        // landed.
        QSet<qint64> kods;
        for (dann.first(); !dann.eof(); dann.next())
            kods.insert(dann.integer("KOD"));
        for (qint64 k : appended)
            if (!kods.contains(k))
                ++*lost;
    }
};

TEST_F(SalaryNeighbour, KilledOrRefusedItTakesBackOnlyItsOwnRecordsAndKeepsTheOtherWorkstationsPosts)
{
    qint64 fullRun = 0;
    // One change with nobody else at work gives the length of time within which the kills are
    // drawn.
    ASSERT_NO_FATAL_FAILURE(timeAloneRun(tmp, "refused", [this] { return startChange(); }, &fullRun));
    QRandomGenerator rng(20261217);
    int rounds = 0, mixed = 0, lost = 0, posts = 0, putBack = 0, refused = 0;
    constexpr int Kills = 16, Refusals = 3;
    for (int round = 0; round < Kills + Refusals; ++round) {
        putBefore();
        const pid_t neighbour = startNeighbour();
        QTest::qWait(30); // it is at work before the change starts
        std::optional<RecordHolder> holder;
        // A card the change comes to late, held on a third workstation.
        int card = Employees - 1 - (round - Kills);
        // The refusal rounds hold cards 2999, 2998 and 2997. A fourth would come to 2996, a
        // multiple of 7 which the change passes over and so would never be refused at; the step
        // down avoids that.
        if (card % 7 == 0)
            --card;
        if (round >= Kills)
            holder.emplace(tmp, data(), QStringList{"DANN.DBF"}, QList<int>{card});
        // A message left from an earlier round must not be read as this round's.
        QFile::remove(tmp.file("refused"));
        const pid_t change = startChange();
        int status = 0;
        // A round whose holder did not get its card cannot expect a refusal, so it is treated as
        // one more kill.
        if (!holder || !holder->holds()) {
            status = killWithin(change, rng, fullRun);
            // The next start, while the other workstation works on.
            const QStringList notices = TableUndo::recoverAll(data());
            EXPECT_LE(notices.size(), 1);
            putBack += int(notices.size());
        } else {
            ::waitpid(change, &status, 0);
            // The change has to end by itself with code 1, the refusal; death by a signal would
            // fail here.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            // Refused at the held card, and everything it wrote put back.
            EXPECT_EQ(QString::fromUtf8(tmp.read("refused")),
                      QStringLiteral("Карточку сотрудника Сотрудник %1 изменяет другой пользователь на рабочем месте № 7. "
                                     "Оклады не изменены")
                          .arg(card));
            ++refused;
            holder->release();
        }
        // The neighbour works on for a moment after the recovery, so that posts made on top of the
        // restored table are checked too. It is stopped before the check, so the log and the table
        // no longer move.
        QTest::qWait(30);
        stopWorkstation(tmp, neighbour);
        EXPECT_FALSE(QFileInfo::exists(data() + "/IZOKL.UND")) << round;
        check(&mixed, &lost, &posts);
        ++rounds;
    }
    std::printf("salary change beside another workstation: %d rounds (%d killed, %d put back, %d refused at a held "
                "card), %d posts of the other workstation, mixed = %d, lost = %d\n",
                rounds, Kills, putBack, refused, posts, mixed, lost);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(lost, 0);
    // Without these two the test could pass with no kill inside the change, or with a neighbour
    // that hardly wrote.
    EXPECT_GT(putBack, 0);
    EXPECT_GT(posts, rounds);
}

// A DANN.DBF that cannot be written stops the change before it starts: no
// journal is left behind and no later start reports a failed recovery.
TEST_F(SalaryTables, AReadOnlyPersonnelTableIsRefusedBeforeTheChangeStarts)
{
    addEmployees(staff());
    const QByteArray dann = tmp.read("data/DANN.DBF"), nazn = tmp.read("data/NAZN.DBF");
    ASSERT_EQ(::chmod(QFile::encodeName(data() + "/DANN.DBF").constData(), 0444), 0);
    // The folders are opened to everyone, so that the table's own mode is what stops the write and
    // the child can still leave its message in the file "refused".
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0777), 0);
    // A workstation user without the right to write it (root writes anything).
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, as the right to change it is lost once the user has been changed.
        // Exit code 4 keeps a failed switch apart from a refused change, which gives 1.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(4);
        int changed = 0;
        QString error;
        const bool done = SC::apply(data(), probeOrder(), &changed, &error);
        tmp.write("refused", error.toUtf8());
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(QFile::encodeName(data() + "/DANN.DBF").constData(), 0644);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 4) << "cannot act as another user here";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const QString said = QString::fromUtf8(tmp.read("refused"));
    // The message must name the table and say that it is read-only, so that the user knows which
    // file to look at.
    EXPECT_TRUE(said.contains("DANN.DBF") && said.contains("только для чтения")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data() + "/IZOKL.UND"));
    EXPECT_TRUE(TableUndo::recoverAll(data()).isEmpty());
    EXPECT_EQ(tmp.read("data/DANN.DBF"), dann);
    EXPECT_EQ(tmp.read("data/NAZN.DBF"), nazn);
}

TEST_F(SalaryDialog, OpeningTheWindowPutsAnUnfinishedChangeBackAndSaysSo)
{
    addEmployees(staff());
    const QByteArray dann = tmp.read("data/DANN.DBF"), nazn = tmp.read("data/NAZN.DBF");
    {
        // A change whose workstation died after its first posts.
        TableUndo journal(data(), "IZOKL.UND");
        // The journal is begun and then goes out of scope with the change unfinished. The text
        // given to it here is what the next opening of the window must show.
        QString error;
        ASSERT_TRUE(journal.begin({"DANN.DBF", "NAZN.DBF"}, "Смена окладов не была закончена", &error))
            << error.toStdString();
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF"));
        ASSERT_TRUE(t.first() && t.edit() && t.setValue("DOL1", 9999) && t.post());
        DbfTable n;
        ASSERT_TRUE(n.open(data(), "NAZN.DBF"));
        ASSERT_TRUE(n.append() && n.setValue("OSN", "17") && n.post());
    }
    // Makes sure that the cut-short change really reached the disk, or the restoring below would
    // prove nothing.
    ASSERT_NE(tmp.read("data/DANN.DBF"), dann);
    QStringList shown;
    SystemWindow::setDialogAnswerer([&](QDialog *d) { d->close(); });
    Seams::setMessageHandler([&](const QString &m) { shown << m; });
    // The first opening puts the tables back and says so. The second must find no journal and stay
    // silent, hence the single message expected below.
    for (int opening = 0; opening < 2; ++opening) {
        auto *w = qobject_cast<TFormIzokl *>(WindowRegistry::create("TFormIzokl", nullptr));
        ASSERT_TRUE(w);
        w->exec();
    }
    EXPECT_EQ(shown, QStringList({"Смена окладов не была закончена"})); // once, at the first opening
    EXPECT_EQ(tmp.read("data/DANN.DBF"), dann);
    EXPECT_EQ(tmp.read("data/NAZN.DBF"), nazn);
    EXPECT_FALSE(QFileInfo::exists(data() + "/IZOKL.UND"));
}

} // namespace
