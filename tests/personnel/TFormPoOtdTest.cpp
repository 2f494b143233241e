/*
 * Tests the department window in its different uses: choosing departments, choosing a group first
 * and then its departments, and editing departments or groups. ChooserMode and WorkMode are
 * globals set before the window is created, and they decide which use it takes on. Each test
 * drives the window by keys, clicks or direct handler calls and then compares the stored tables,
 * the global choice strings and the list of windows opened as a result. Dialogs are answered by
 * the fixture unless a test installs its own answers.
 */
#include "personnel/TFormPoOtd.h"

#include "DepartmentFixture.h"
#include "platform/db/DatasetModel.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TFormDelete.h"
#include "shell/TFormVopr.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "support/GridReadability.h"
#include "support/MainWindowFixture.h"
#include "support/TypeKeys.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace DepartmentTest;

namespace {

class PoOtdTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        enterDataFolder();
        // The strings and modes below are globals that carry over from test to test, so each test
        // starts from known values.
        WorkMode.clear();
        ChooserMode = 0;
        SettingsLocked.clear();
        DepartmentGroupFilter.clear();
        ChosenGroupCodes.clear();
        ChosenDepartmentCodes.clear();
        ChosenDepartmentNames.clear();
        // Month and year together name the timesheet table: "03" and "2025" lead to T0325.DBF.
        PeriodMonth = "03";
        PeriodYear = "2025";
        SystemWindow::setDialogAnswerer([this](QDialog *d) { answer(d); });
        // Цех and Склад share group 02, and Охрана has no group. Only the first row starts with
        // "1" in its last column, so that the clearing of marks on opening has something to clear.
        ASSERT_TRUE(writeTable(data(), "POD.DBF", podFields(),
                               {{"Бухгалтерия", "01", "01", "1"},
                                {"Цех", "02", "02", ""},
                                {"Склад", "03", "02", ""},
                                {"Охрана", "04", "", ""}}));
        // Group 03 has neither a department nor an employee, so the groups editor can delete it.
        ASSERT_TRUE(writeTable(data(), "BPOD.DBF", bpodFields(),
                               {{"Управление", "01", ""}, {"Производство", "02", ""}, {"Пустая", "03", ""}}));
        // Two employees belong to department 02 and one to 01. Departments 03 and 04 have nobody,
        // which lets the delete test remove 04.
        ASSERT_TRUE(writeTable(data(), "DANN.DBF", dannFields(),
                               {{1, "Иванов", "02", "02", "Цех", "R"},
                                {2, "Петров", "02", "02", "Цех", "A"},
                                {3, "Козлов", "01", "01", "Бухгалтерия", "Y"}}));
        openMainWindow();
        TFormPoOtd::Register();
        // The settings window too: an item whose window is missing stays off.
        for (const char *name : {"TDannForm", "TFormTab", "TFormUstpro"})
            WindowRegistry::registerWindow(QString::fromLatin1(name), [this, name](QWidget *) -> QWidget * {
                // Notes the choice at the moment the window is created, so the tests also prove
                // that codes and names are set before the next window opens.
                opened << QString::fromLatin1(name) + ":" + ChosenDepartmentCodes + ":" + ChosenDepartmentNames;
                return new QWidget;
            });
    }
    void TearDown() override
    {
        // The factories registered in SetUp hold a pointer to this fixture, so they must leave the
        // registry before it is destroyed.
        WindowRegistry::unregisterWindow("TFormPoOtd");
        WindowRegistry::unregisterWindow("TDannForm");
        WindowRegistry::unregisterWindow("TFormTab");
        WindowRegistry::unregisterWindow("TFormUstpro");
        leaveFolders();
        ChooserMode = 0;
        WorkMode.clear();
    }

    // Answers each dialog by its class. Questions follow confirm, a delete request is confirmed
    // whatever confirm says, and other dialogs only have their text recorded.
    void answer(QDialog *d)
    {
        if (auto *v = qobject_cast<TFormVopr *>(d)) {
            questions << DialogLine1;
            (confirm ? v->BitBtn1 : v->BitBtn2)->click();
        } else if (auto *del = qobject_cast<TFormDelete *>(d)) {
            del->BitBtnDel->click();
        } else {
            // The three lines are joined without a separator, so expected notices contain the
            // blanks of the lines themselves.
            notices << DialogLine1 + DialogLine2 + DialogLine3;
        }
    }


    // Sets both globals before the window exists, because it takes its use from them on creation.
    // Leaving out mode clears WorkMode. Gives nullptr when no department window results.
    TFormPoOtd *open(int chooser, const QString &mode = {})
    {
        ChooserMode = chooser;
        WorkMode = mode;
        QWidget *w = main->openChildWindow("TFormPoOtd");
        return qobject_cast<TFormPoOtd *>(w);
    }
    // Display texts of one grid column from top to bottom, as the model gives them and not as the
    // table stores them.
    QStringList column(TFormPoOtd *f, int col)
    {
        QStringList out;
        auto *m = f->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, col).data().toString();
        return out;
    }
    // Returns whether the window claimed the key in the shortcut check, that is, whether it goes
    // ahead of a main window shortcut on the same key. The key press is sent in either case.
    bool key(TFormPoOtd *f, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // As the application delivers a key: the shortcut check first.
        f->DBGrid1->setFocus();
        const QString text = k == Qt::Key_Return ? "\r" : k == Qt::Key_Escape ? "\x1b" : QString();
        QKeyEvent over(QEvent::ShortcutOverride, k, mods, text);
        // A new QKeyEvent counts as accepted; without this the function would return true for
        // every key.
        over.ignore();
        QApplication::sendEvent(f->DBGrid1, &over);
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(f->DBGrid1, &press);
        return over.isAccepted();
    }
    // Typed character by character (QTest's own typing knows only ASCII).
    static void type(QWidget *w, const QString &text) { TypeKeys::send(w, text, TypeKeys::noCode); }
    // Saves the whole top-level window that holds w, whichever child widget is passed.
    void grab(QWidget *w, const QString &name)
    {
        // For a look by eye when something goes wrong.
        if (qEnvironmentVariableIsSet("VELNOR_GRAB_DIR"))
            w->window()->grab().save(qEnvironmentVariable("VELNOR_GRAB_DIR") + "/" + name);
    }

    // First lines of the questions asked, texts of the other dialogs, and "window:codes:names" for
    // each window opened.
    QStringList questions, notices, opened;
    // Whether questions get BitBtn1 (agree) or BitBtn2 (refuse).
    bool confirm = true;
};

TEST_F(PoOtdTest, ChooserClearsMarksAndChoosesCurrentRow)
{
    TFormPoOtd *f = open(0, "kao");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "ВЫБОР ОТДЕЛА");
    // Opening the chooser already empties the marks in the table; row 0 held "1" before.
    EXPECT_EQ(readRows(data(), "POD.DBF", {"COLOR"}), QStringList({"", "", "", ""}));
    // The menu item is off while the chooser is open and comes back once it closes.
    EXPECT_FALSE(main->menuItem("N10")->isEnabled());
    // isVisibleTo asks whether the button would show if the window did, so the result does not
    // depend on the window being on screen.
    EXPECT_FALSE(f->ToolButtonEdit->isVisibleTo(f));
    EXPECT_TRUE(f->ToolButton3->isVisibleTo(f));
    EXPECT_EQ(f->DBGrid1->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(column(f, 2), QStringList({"01", "02", "02", ""}));

    // Typing does nothing; Enter chooses the current row.
    f->setCurrentGridRow(2);
    QTest::keyClicks(f->DBGrid1, "abc");
    key(f, Qt::Key_Return);
    // Department code, group code and a slash: 03 in group 02 gives "0302/". Without marks the
    // name has no slash after it.
    EXPECT_EQ(ChosenDepartmentCodes, "0302/");
    EXPECT_EQ(ChosenDepartmentNames, "Склад");
    EXPECT_EQ(opened, QStringList({"TDannForm:0302/:Склад"}));
    EXPECT_EQ(column(f, 0).at(2), "Склад");

    // Escape closes and gives the state back.
    QPointer<TFormPoOtd> guard(f);
    // The choice has just opened another window, so the chooser is made active again before it
    // gets Escape.
    main->mdiArea()->setActiveSubWindow(f->subWindow());
    key(f, Qt::Key_Escape);
    // The closed window is deleted by a deferred event, which has to be delivered by hand before
    // the guard can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    EXPECT_TRUE(main->menuItem("N10")->isEnabled());
    EXPECT_EQ(ChooserMode, 0);
}

TEST_F(PoOtdTest, MarkThenMarkAllChoosesTheOthers)
{
    TFormPoOtd *f = open(0, "kao");
    ASSERT_TRUE(f);
    f->setCurrentGridRow(1);
    QTest::mouseClick(f->ToolButton4, Qt::LeftButton);
    EXPECT_EQ(f->markedCount(), 1);
    EXPECT_EQ(f->DBGrid1->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // This button inverts the marks instead of setting them all: with only row 1 marked, rows 0, 2
    // and 3 become marked and row 1 loses its mark.
    QTest::mouseClick(f->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(f->markedCount(), 3);
    EXPECT_EQ(readRows(data(), "POD.DBF", {"COLOR"}), QStringList({"1", "", "1", "1"}));
    f->setCurrentGridRow(3);
    grab(f, "TFormPoOtd_marks.png");
    QTest::mouseClick(f->ToolButton3, Qt::LeftButton);
    // The marked rows are taken in table order. Охрана has no group, so its part is the bare code
    // "04/".
    EXPECT_EQ(ChosenDepartmentCodes, "0101/0302/04/");
    // With marks every name ends in a slash, unlike the choice of a single unmarked row.
    EXPECT_EQ(ChosenDepartmentNames, "Бухгалтерия/Склад/Охрана/");
    EXPECT_EQ(f->currentGridRow(), 0); // the first marked row
    ASSERT_EQ(opened.size(), 1);
}

// Choosing a group opens nothing: the same window turns into the department list of that group and
// WorkMode changes from "kag" to "kao". Only the next choice opens a window.
TEST_F(PoOtdTest, GroupStepFiltersDepartments)
{
    TFormPoOtd *f = open(0, "kag");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->showsGroups());
    EXPECT_EQ(f->windowTitle(), "ВЫБОР ГРУППЫ");
    EXPECT_EQ(column(f, 0), QStringList({"Управление", "Производство", "Пустая"}));
    f->setCurrentGridRow(1);
    const QPoint cell = f->DBGrid1->visualRect(f->DBGrid1->model()->index(1, 0)).center();
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, cell);
    // The cell is measured again after the first click, so a grid that scrolled or changed its
    // size cannot shift the target.
    QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {},
                       f->DBGrid1->visualRect(f->DBGrid1->model()->index(1, 0)).center());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(WorkMode, "kao");
    EXPECT_EQ(ChosenGroupCodes, "02/");
    EXPECT_EQ(f->windowTitle(), "Производство");
    EXPECT_FALSE(f->showsGroups());
    EXPECT_EQ(column(f, 0), QStringList({"Цех", "Склад"})); // not the group-less one
    // Within one group the list is narrower; the unfiltered list has at least a third column, the
    // group code.
    EXPECT_EQ(f->DBGrid1->model()->columnCount(), 2);
    grab(f, "TFormPoOtd_group.png");
    key(f, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList({"TDannForm:0202/:Цех"}));
}

TEST_F(PoOtdTest, WorkstationGroupsFilterAtCreation)
{
    // Holds group codes each followed by a slash, like ChosenGroupCodes. It must be set before the
    // window is created, since that is when it is applied.
    DepartmentGroupFilter = "01/";
    TFormPoOtd *f = open(0, "kao");
    ASSERT_TRUE(f);
    EXPECT_EQ(column(f, 0), QStringList({"Бухгалтерия"}));
    // Only the rows shown lose their marks.
    EXPECT_EQ(readRows(data(), "POD.DBF", {"COLOR"}), QStringList({"", "", "", ""}));
}

TEST_F(PoOtdTest, TimesheetChoiceWritesTotalsRow)
{
    // Row 1 of the departments already has an employee in the month table, while department 01 has
    // none.
    ASSERT_TRUE(writeTable(data(), "T0325.DBF", monthFields(), {{1, "02", "02", 10, "Иванов"}}));
    TFormPoOtd *f = open(0, "tao");
    ASSERT_TRUE(f);
    f->setCurrentGridRow(1);
    // The keypad's Enter is another key code than Return and has to choose as well.
    key(f, Qt::Key_Enter);
    f->setCurrentGridRow(0);
    key(f, Qt::Key_Enter);
    // Both choices together leave one totals row, marked by 99999 and carrying the codes of the
    // department chosen last. The employee's row is untouched.
    EXPECT_EQ(readRows(data(), "T0325.DBF", {"KOD", "LK", "FIO", "B_KOD", "BB_K"}),
              QStringList({"1|10|Иванов|02|02", "99999|99999|итого:|01|01"}));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.at(0).startsWith("TFormTab:"));
}

// No T0325.DBF is written here, so the timesheet choice must end in a message.
TEST_F(PoOtdTest, MissingMonthTableIsReportedAndNothingOpens)
{
    TFormPoOtd *f = open(0, "tao");
    ASSERT_TRUE(f);
    key(f, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_FALSE(messages.isEmpty());
}

TEST_F(PoOtdTest, LockedEditorHasNoEditCommands)
{
    // Set before opening, since the window decides by it which buttons and commands exist.
    SettingsLocked = "1";
    TFormPoOtd *f = open(2);
    ASSERT_TRUE(f);
    for (QToolButton *b : {f->ToolButtonEdit, f->ToolButtonAdd, f->ToolButtonDelete, f->ToolButton3, f->ToolButton4})
        EXPECT_FALSE(b->isVisibleTo(f));
    EXPECT_EQ(f->DBGrid1->contextMenuPolicy(), Qt::NoContextMenu);
    key(f, Qt::Key_Insert);
    key(f, Qt::Key_R, Qt::ControlModifier);
    key(f, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Closed);
    // The fixture confirms every delete request, so four remaining rows show that Ctrl+X did not
    // even ask.
    EXPECT_EQ(readRows(data(), "POD.DBF", {"B_KOD"}).size(), 4);
    // Choosing only records the choice.
    key(f, Qt::Key_Return);
    EXPECT_EQ(ChosenDepartmentCodes, "0101/");
    // In the editor Enter records the choice but opens nothing, while the same key in mode 0 opens
    // the next window.
    EXPECT_TRUE(opened.isEmpty());
}

// Code 05 is added and 03 deleted, which leaves 01, 02, 04 and 05. The proposal must fill the gap
// with 03 and not go on to 06.
TEST_F(PoOtdTest, AddProposesFirstFreeCode)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "POD.DBF"));
        EXPECT_TRUE(t.append()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("POD", "Гараж")) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("B_KOD", "05")) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
        // The third record is Склад, whose code is 03.
        t.goToRecord(3);
        ASSERT_TRUE(t.deleteRecord());
    }
    TFormPoOtd *f = open(2);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->ToolButtonAdd->isVisibleTo(f));
    key(f, Qt::Key_Insert);
    ASSERT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Adding);
    EXPECT_EQ(f->Edit2->text(), "03");
    type(f->Edit1, "Новый отдел");
    QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    ASSERT_EQ(f->ComboBox1->count(), 3);
    // Entries have the form "name/code"; the part after the slash is what reaches Edit3.
    EXPECT_EQ(f->ComboBox1->itemText(2), "Пустая/03");
    f->ComboBox1->hidePopup();
    f->ComboBox1->setCurrentIndex(2);
    // Called directly in place of moving the focus away; it copies the code of the selected group
    // into Edit3.
    f->ComboBox1Exit();
    EXPECT_EQ(f->Edit3->text(), "03");
    grab(f, "TFormPoOtd_add.png");
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Closed);
    EXPECT_EQ(readRows(data(), "POD.DBF", {"POD", "B_KOD", "BB_K"}).last(), "Новый отдел|03|03");
}

// Each employee record keeps its own copy of the department name, so a rename has to change
// DANN.DBF along with POD.DBF, after a question.
TEST_F(PoOtdTest, RenameReachesEveryEmployee)
{
    TFormPoOtd *f = open(2);
    ASSERT_TRUE(f);
    f->setCurrentGridRow(1);
    key(f, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Editing);
    EXPECT_EQ(f->Edit1->text(), "Цех");
    f->Edit1->setText("Цех основной");

    // Refused: nothing written, panel open with the entered name.
    confirm = false;
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList({"Вы меняете наименование отдела"}));
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Editing);
    EXPECT_EQ(f->Edit1->text(), "Цех основной");
    // Nothing may be written before the answer, neither to the employees nor to the department.
    EXPECT_EQ(readRows(data(), "DANN.DBF", {"POD"}), QStringList({"Цех", "Цех", "Бухгалтерия"}));

    confirm = true;
    // The panel still holds the entered name after the refusal, so the same click is enough to try
    // again.
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Closed);
    EXPECT_EQ(readRows(data(), "DANN.DBF", {"POD"}), QStringList({"Цех основной", "Цех основной", "Бухгалтерия"}));
    EXPECT_EQ(readRows(data(), "POD.DBF", {"POD"}).at(1), "Цех основной");
}

// A new name together with a new group raises two questions. Agreeing to the first and refusing
// the second must leave everything as it was, including the rename already agreed to.
TEST_F(PoOtdTest, GroupMoveRefusedByEitherQuestionWritesNothing)
{
    TFormPoOtd *f = open(2);
    ASSERT_TRUE(f);
    f->setCurrentGridRow(1);
    key(f, Qt::Key_R, Qt::ControlModifier);
    f->Edit1->setText("Цех 2");
    f->Edit3->setText("01");
    int asked = 0;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        // The first question gets a yes and each later one a no, which puts the refusal at the
        // last possible moment.
        if (auto *v = qobject_cast<TFormVopr *>(d))
            (++asked == 1 ? v->BitBtn1 : v->BitBtn2)->click();
    });
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(readRows(data(), "DANN.DBF", {"BB_K", "POD"}),
              QStringList({"02|Цех", "02|Цех", "01|Бухгалтерия"}));
    SystemWindow::setDialogAnswerer([](QDialog *d) {
        if (auto *v = qobject_cast<TFormVopr *>(d))
            v->BitBtn1->click();
    });
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    // After both are agreed, the group code and the name change for the employees of department 02
    // alone; the accountant keeps his.
    EXPECT_EQ(readRows(data(), "DANN.DBF", {"BB_K", "POD"}),
              QStringList({"01|Цех 2", "01|Цех 2", "01|Бухгалтерия"}));
    // The department's own code stays 02 through the move.
    EXPECT_EQ(readRows(data(), "POD.DBF", {"POD", "B_KOD", "BB_K"}).at(1), "Цех 2|02|01");
}

TEST_F(PoOtdTest, DeleteRefusedWhileEmployeesRemain)
{
    TFormPoOtd *f = open(2);
    ASSERT_TRUE(f);
    f->setCurrentGridRow(1);
    // The window's Ctrl+X wins over the main window's.
    EXPECT_TRUE(key(f, Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(notices, QStringList({" В данном отделе  есть сотрудники  Удаление невозможно! "}));
    EXPECT_EQ(readRows(data(), "POD.DBF", {"B_KOD"}).size(), 4);
    // Охрана has no employees, so its deletion goes through after the confirmation given by the
    // fixture.
    f->setCurrentGridRow(3);
    QTest::mouseClick(f->ToolButtonDelete, Qt::LeftButton);
    EXPECT_EQ(readRows(data(), "POD.DBF", {"B_KOD"}), QStringList({"01", "02", "03"}));
    EXPECT_EQ(ConfirmFlag, 0);
}

TEST_F(PoOtdTest, GroupsEditor)
{
    TFormPoOtd *f = open(3);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "ВЫБОР ГРУППЫ");
    // Group 03 has departments but no employees: it goes.
    f->setCurrentGridRow(2);
    QTest::mouseClick(f->ToolButtonDelete, Qt::LeftButton);
    EXPECT_EQ(readRows(data(), "BPOD.DBF", {"BB_K"}), QStringList({"01", "02"}));
    QTest::mouseClick(f->ToolButtonAdd, Qt::LeftButton);
    // A group has a single code, kept in Edit3, so the field for the department code is hidden.
    EXPECT_FALSE(f->Edit2->isVisibleTo(f));
    // The code freed by the deletion just before is proposed again.
    EXPECT_EQ(f->Edit3->text(), "03");
    type(f->Edit1, "Сбыт");
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    f->setCurrentGridRow(0);
    QTest::mouseClick(f->ToolButtonEdit, Qt::LeftButton);
    f->Edit1->setText("Дирекция");
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    // Unlike the rename of a department, the rename of a group is stored without a question.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(readRows(data(), "BPOD.DBF", {"BPOD", "BB_K"}), QStringList({"Дирекция|01", "Производство|02", "Сбыт|03"}));
    grab(f, "TFormPoOtd_groups.png");
}

TEST_F(PoOtdTest, ActivationSavesPlaceAndClearsFlags)
{
    // The window's saved place: one row under the window's name without the leading T, in the
    // order Top, Left, Height, Width.
    ASSERT_TRUE(writeTable(tmp.path(), "okna.dbf", {FieldDef("name", 'C', 20), FieldDef("Top", 'N', 5), FieldDef("Left", 'N', 5),
                                                    FieldDef("Height", 'N', 5), FieldDef("Width", 'N', 5)},
                           {{"FormPoOtd", 5, 7, 300, 500}}));
    TFormPoOtd *f = open(2);
    ASSERT_TRUE(f);
    f->subWindow()->setGeometry(10, 20, 600, 350);
    SaveWindowRequest = 1;
    // Requests left from elsewhere must be dropped on activation and not carried out by the window
    // that happens to come forward.
    PrintRequest = EditRequest = ConfirmFlag = 1;
    f->activateWindowHandler();
    EXPECT_EQ(SaveWindowRequest + PrintRequest + EditRequest + ConfirmFlag, 0);
    // setGeometry takes x, y, width, height, while the table has top before left and height before
    // width: 10, 20, 600, 350 is stored as 20, 10, 350, 600.
    EXPECT_EQ(readRows(tmp.path(), "okna.dbf", {"name", "Top", "Left", "Height", "Width"}),
              QStringList({"FormPoOtd|20|10|350|600"}));
    f->subWindow()->close();
    TFormPoOtd *g = open(2);
    ASSERT_TRUE(g);
    // A second window takes its place from the stored row, which proves the round trip and not
    // just the writing.
    EXPECT_EQ(g->subWindow()->geometry(), QRect(10, 20, 600, 350));
}

} // namespace

namespace {

TEST_F(PoOtdTest, MainMenuOpensEditorsAndChooser)
{
    // N40 leads to the groups editor, with its edit commands; N8 further down leads to the plain
    // department chooser without them.
    main->menuItem("N40")->trigger();
    auto *f = qobject_cast<TFormPoOtd *>(main->currentChild());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->showsGroups());
    EXPECT_TRUE(f->editCommandsAvailable());
    f->subWindow()->close();
    // Finishes the deletion of the first window, so that the mode it gives back can be checked
    // before the next menu item is used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChooserMode, 0);

    main->menuItem("N8")->trigger();
    f = qobject_cast<TFormPoOtd *>(main->currentChild());
    ASSERT_TRUE(f);
    EXPECT_EQ(WorkMode, "kao");
    EXPECT_FALSE(f->editCommandsAvailable());
    EXPECT_FALSE(f->showsGroups());
}

} // namespace

namespace {

// The list can be read and the edit panel says what each field is.
TEST_F(PoOtdTest, EveryTitleAndValueCanBeReadAndThePanelFieldsAreNamed)
{
    TFormPoOtd *f = open(2);
    ASSERT_TRUE(f);
    EXPECT_EQ(CutGridTexts(f->DBGrid1), QStringList());
    QTest::mouseClick(f->ToolButtonEdit, Qt::LeftButton);
    // Needed for the comparison below: in a hidden panel every label and field would count as
    // invisible and agree.
    ASSERT_TRUE(f->Panel1->isVisibleTo(f));
    for (auto [label, field] : {std::pair<QLabel *, QWidget *>{f->LabelName, f->Edit1}, {f->LabelCode, f->Edit2},
                                {f->LabelGroup, f->Edit3}, {f->LabelGroupChoice, f->ComboBox1}}) {
        // A label must appear and vanish with its field, so that no caption stands alone and no
        // field goes unnamed.
        EXPECT_EQ(label->isVisibleTo(f), field->isVisibleTo(f)) << label->text().toStdString();
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_EQ(label->buddy(), field);
    }
    // The loop also passes when label and field are both hidden, so the code's label is checked by
    // itself.
    EXPECT_TRUE(f->LabelCode->isVisibleTo(f));
}

} // namespace

namespace {

TEST_F(PoOtdTest, MissingDepartmentsLeaveNoEmptyWindow)
{
    ASSERT_TRUE(QFile::remove(data() + "/POD.DBF"));
    EXPECT_EQ(open(2), nullptr);
    // A window given up during opening may still wait for its deferred deletion, so this runs
    // before the child windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 0);
    EXPECT_FALSE(messages.isEmpty());
}

} // namespace
