// A department belongs to a group of two digits: the editor refuses a
// department without one, and a department of an older base that has none
// is still listed with its employees through " ...  по отделам", and an
// employee added there carries no group instead of "/".
#include "CardFileFixture.h"
#include "DepartmentFixture.h"

#include "personnel/TDannForm.h"
#include "personnel/TFormPoOtd.h"
#include "platform/db/DatasetModel.h"
#include "support/ComboClicks.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using namespace cardfile;

// Drives the department window in two roles against tables where Охрана has no group. With
// ChooserMode 0 a double click on a department puts its codes into ChosenDepartmentCodes and opens
// the employee list, from which an employee is then added. With ChooserMode 2 the same window
// edits departments through a panel. SetUp writes the departments, groups, two employees of Охрана
// and the tables an add needs. The mode travels through globals, which TearDown resets along with
// the accounting month.
class DepartmentGroupTest : public CardFileTest
{
protected:
    void SetUp() override
    {
        CardFileTest::SetUp();
        ASSERT_TRUE(DepartmentTest::writeTable(data(), "POD.DBF", DepartmentTest::podFields(),
                                               {{"Бухгалтерия", "01", "10", ""},
                                                {"Склад", "02", "20", ""},
                                                {"Охрана", "03", "", ""}}));
        ASSERT_TRUE(DepartmentTest::writeTable(data(), "BPOD.DBF", DepartmentTest::bpodFields(),
                                               {{"Управление", "10", ""}, {"Производство", "20", ""}}));
        SqlDatabase db(DataPath);
        // Both employees have an empty BB_K, one with METKA R and one with Y; the test expects the
        // list to show the two of them.
        for (const auto &e : {std::tuple{6, 106, "Охранов Олег", "R"}, std::tuple{7, 107, "Сторожев Семён", "Y"}})
            ASSERT_TRUE(db.execute("INSERT INTO \"DANN.DBF\" (KOD, LK, FIO, METKA, B_KOD, BB_K, POD) "
                                   "VALUES (:k, :l, :f, :m, '03', '', 'Охрана')",
                                   {{"k", std::get<0>(e)}, {"l", std::get<1>(e)}, {"f", QString::fromUtf8(std::get<2>(e))},
                                    {"m", QString::fromUtf8(std::get<3>(e))}}));
        // What an add needs: the key counter and the section tables.
        ASSERT_TRUE(DbfTable::create(data(), "KOD_IND.DBF", {FieldDef("KOD", 'I')}));
        {
            // The counter stands at 20, so the next employee added gets KOD 21, the key the test
            // looks him up by.
            DbfTable k;
            ASSERT_TRUE(k.open(data(), "KOD_IND.DBF"));
            ASSERT_TRUE(k.append() && k.setValue(0, 20) && k.post());
        }
        for (const char *t : {"OBRS.DBF", "SPOLS.DBF", "VOEN.DBF"})
            ASSERT_TRUE(DbfTable::create(data(), t, {FieldDef("KOD", 'N', 6)}));
        TDannForm::Register();
        TFormPoOtd::Register();
        // The new employee's card is not what these tests look at.
        WindowRegistry::registerWindow("TFormKart", [](QWidget *) -> QWidget * { return nullptr; });
        StationNumber = "1";
        // An added employee's dates start at the accounting month.
        m_oldStart = PeriodStart;
        PeriodStart = QDate(2024, 3, 1);
    }
    void TearDown() override
    {
        CardFileTest::TearDown();
        for (const char *w : {"TDannForm", "TFormPoOtd", "TFormKart"})
            WindowRegistry::unregisterWindow(QString::fromLatin1(w));
        // These are program-wide globals; left as they are, they would set the mode of a window
        // opened by a later test.
        ChooserMode = 0;
        WorkMode.clear();
        PeriodStart = m_oldStart;
    }
    QDate m_oldStart;

    // The window is opened by name alone, so both globals must be set before the call. Returns
    // null if what opens is not a TFormPoOtd.
    TFormPoOtd *openDepartments(int chooser, const QString &mode)
    {
        ChooserMode = chooser;
        WorkMode = mode;
        return qobject_cast<TFormPoOtd *>(main->openChildWindow("TFormPoOtd"));
    }
    // Searches what the grid shows, not the table, so the result is a grid row. Names are trimmed
    // before comparing, the first match wins, and -1 means the department is not shown.
    static int rowOf(TFormPoOtd *f, const QString &name)
    {
        QAbstractItemModel *m = f->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().trimmed() == name)
                return r;
        return -1;
    }
    // Mouse events go to the viewport because visualRect gives viewport coordinates. The single
    // click comes first, as with a real mouse; the row has to be scrolled into view for its
    // rectangle to be hit.
    static void doubleClickRow(TFormPoOtd *f, int row)
    {
        const QRect cell = f->DBGrid1->visualRect(f->DBGrid1->model()->index(row, 0));
        QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The list is found as the active MDI window; null when there is none or when another kind of
    // window is active.
    TDannForm *activeList() const
    {
        QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<TDannForm *>(sub->widget()) : nullptr;
    }
    QStringList employees(const QStringList &fields) const
    {
        return TableRows::texts(DataPath, "DANN.DBF", fields, TableRows::Values::AsStored);
    }
};

} // namespace

TEST_F(DepartmentGroupTest, EveryDepartmentChosenListsItsEmployeesAndAddsIntoItsGroup)
{
    // The codes are the department's two digits, its group and a slash: 02 and 20 give "0220/".
    // Without a group the slash moves up, as in "03/", so reading the group as the characters
    // after the first two would yield "/" instead of nothing.
    struct Case {
        const char *department;
        const char *codes;      // what the chooser hands over
        QList<int> listed;      // LK of the list's rows
        const char *storedGroup; // BB_K of an employee added there
    } cases[] = {
        {"Склад", "0220/", {105}, "20"},
        {"Охрана", "03/", {106, 107}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.department);
        // Every case looks for KOD 21, so a later one needs the counter back at 20 and the
        // employee added before it gone. The first case uses what SetUp made.
        if (&c != &cases[0])
            startOver();
        TFormPoOtd *chooser = openDepartments(0, "kao");
        ASSERT_NE(chooser, nullptr);
        const int row = rowOf(chooser, QString::fromUtf8(c.department));
        ASSERT_GE(row, 0);
        doubleClickRow(chooser, row);
        EXPECT_EQ(ChosenDepartmentCodes, QString::fromUtf8(c.codes));
        TDannForm *list = activeList();
        ASSERT_NE(list, nullptr);
        QCoreApplication::processEvents();
        // The comparison covers order as well as content: 106 has to come before 107.
        EXPECT_EQ(lkOf(list->query()), c.listed);
        // The title carries the number of rows listed, so for Охрана it must contain "ОТДЕЛ Охрана
        // -  2 чел.".
        EXPECT_TRUE(list->windowTitle().contains(QStringLiteral("ОТДЕЛ ") + QString::fromUtf8(c.department)
                                                 + QStringLiteral("  -  ") + QString::number(c.listed.size())
                                                 + QStringLiteral(" чел.")))
            << list->windowTitle().toStdString();
        if (c.listed.size() > 1)
            list->window()->grab().save(QDir::tempPath() + "/po_otdelam_no_group.png");

        // An employee added from this list belongs to the department and
        // to its group; a department without a group gives him none.
        QTest::mouseClick(list->BitBtnDanIns, Qt::LeftButton);
        // Only the row with KOD 21 is read. For Склад it must be "02|20|R"; for Охрана it is
        // "03||R", with the group field empty.
        const QStringList added = TableRows::texts(DataPath, "DANN.DBF", {"B_KOD", "BB_K", "METKA"},
                                                   TableRows::Values::AsStored, 21);
        EXPECT_EQ(added, QStringList{QString::fromUtf8(c.codes).left(2) + u'|' + QString::fromUtf8(c.storedGroup) + "|R"});
        EXPECT_FALSE(employees({"BB_K"}).join(u'|').contains(u'/'));
        // The open list must take in the new employee by itself: one row becomes two for Склад,
        // two become three for Охрана.
        EXPECT_EQ(lkOf(list->query()).size(), c.listed.size() + 1);
    }
}

// Goes through the group check three ways in one window: a new department refused, the same one
// saved once a group is picked, and an existing department without a group held back until it gets
// one.
TEST_F(DepartmentGroupTest, TheEditorRefusesADepartmentWithoutAGroup)
{
    TFormPoOtd *f = openDepartments(2, QString());
    ASSERT_NE(f, nullptr);
    // Taken before anything is typed, to prove later that the refused save left the table
    // untouched.
    const QStringList before = DepartmentTest::readRows(data(), "POD.DBF", {"POD", "B_KOD", "BB_K"});
    f->DBGrid1->setFocus();
    QTest::keyClick(f->DBGrid1, Qt::Key_Insert);
    ASSERT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Adding);
    // The panel offers the number after the highest in POD.DBF, where 01 to 03 are taken.
    EXPECT_EQ(f->Edit2->text(), "04");
    typeText(f->Edit1, "Гараж");

    // No group: told so, the panel stays open with what was typed.
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    // Comparing the whole list also proves that exactly one notice was shown.
    EXPECT_EQ(notices, QStringList{QStringLiteral(" Не указана группа отдела  Выберите группу кнопкой \"....\" ")});
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Adding);
    EXPECT_EQ(f->Edit1->text(), "Гараж");
    EXPECT_EQ(DepartmentTest::readRows(data(), "POD.DBF", {"POD", "B_KOD", "BB_K"}), before);
    f->window()->grab().save(QDir::tempPath() + "/podotd_no_group.png");

    // The group chosen in the picker with the mouse: saved.
    QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    // The button must drop the list down itself. It is then hidden so that the choice starts from
    // a closed box; entry 1 is the second group, Производство, whose code is 20.
    ASSERT_TRUE(f->ComboBox1->view()->isVisible());
    f->ComboBox1->hidePopup();
    ASSERT_TRUE(ComboClicks::choose(f->ComboBox1, 1));
    EXPECT_EQ(f->Edit3->text(), "20");
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Closed);
    EXPECT_EQ(DepartmentTest::readRows(data(), "POD.DBF", {"POD", "B_KOD", "BB_K"}).last(), "Гараж|04|20");

    // An older department without a group is given one before it is saved
    // again; its employees move into that group.
    notices.clear();
    // The row is looked up by name, since a department has just been added, and made current
    // because Ctrl+R edits the current row.
    f->setCurrentGridRow(rowOf(f, QStringLiteral("Охрана")));
    QTest::keyClick(f->DBGrid1, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Editing);
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Editing);
    QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    // This time the group is picked by keyboard. The expected 10 belongs to the first group,
    // Управление, so a single Down has to land on the first entry, not the second.
    QTest::keyClick(f->ComboBox1->view(), Qt::Key_Down);
    QTest::keyClick(f->ComboBox1->view(), Qt::Key_Return);
    EXPECT_EQ(f->Edit3->text(), "10");
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Closed);
    EXPECT_TRUE(DepartmentTest::readRows(data(), "POD.DBF", {"POD", "B_KOD", "BB_K"}).contains("Охрана|03|10"));
    // Employees keep their own copy of the group code, so saving the department has to rewrite it
    // there too: KOD 6 started with an empty BB_K.
    EXPECT_EQ(TableRows::texts(DataPath, "DANN.DBF", {"BB_K"}, TableRows::Values::AsStored, 6), QStringList{"10"});
}
