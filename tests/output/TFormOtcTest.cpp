// The report list: the shared or local OTCHETK.DBF in a grid, reports run
// through the document runner, entries added, deleted and moved.
#include "OutputTestSupport.h"
#include "output/TFormOtc.h"
#include "platform/db/DatasetModel.h"
#include "shell/TFormDelete.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "support/GridReadability.h"
#include "support/GridTyping.h"
#include "support/QStringStream.h"
#include "support/TableRows.h"
#include "support/WindowFaultSweep.h"
#include "platform/db/TableUndo.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Two copies of OTCHETK.DBF matter here: the shared one in the data folder, and a local one in the
// fixture's folder that the form makes on workstations other than 1. SetUp makes this station 2,
// so a test of the shared table sets StationNumber to 1 before it builds the form.
struct ReportList : PrintFolder {
    QString data;
    // Each launch of the editor as file, font, size and mode in one string. The launcher records
    // the call and starts nothing.
    QStringList edits;
    void SetUp() override
    {
        PrintFolder::SetUp();
        QDir(dir.path()).mkpath(QStringLiteral("data/DOCUM/FRMK"));
        data = dir.file(QStringLiteral("data"));
        // The path ends with a backslash because names are appended to it directly, as the
        // expected editor path further down shows.
        DataPath = data + QStringLiteral("\\");
        StationNumber = QStringLiteral("2");
        SettingsLocked = QStringLiteral("0");
        MainClientWidth = 600;
        MainClientHeight = 400;
        InterfaceFontSize = 10;
        ASSERT_TRUE(DbfTable::create(data, QStringLiteral("OTCHETK.DBF"),
                                     {FieldDef(QStringLiteral("NAME"), 'C', 26), FieldDef(QStringLiteral("FIEL"), 'C', 20),
                                      FieldDef(QStringLiteral("ZNAT"), 'C', 2), FieldDef(QStringLiteral("PERI"), 'C', 20),
                                      FieldDef(QStringLiteral("NET"), 'C', 10)}));
        DbfTable t;
        ASSERT_TRUE(t.open(data, QStringLiteral("OTCHETK.DBF")));
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(t.append());
            // Fields are set by number: 0, 1, 3 and 4. Number 2, ZNAT, stays empty. The digit in
            // each value tells which record it came from, so a move shows exactly which fields
            // travelled.
            EXPECT_TRUE(t.setValue(0, QStringLiteral("Отчет %1").arg(i))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(1, QStringLiteral("R%1.FRM").arg(i))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(3, QStringLiteral("p%1").arg(i))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(4, QStringLiteral("n%1").arg(i))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
        // R1 leaves a mark and ends without a report window.
        QFile f(data + QStringLiteral("/DOCUM/FRMK/R1.FRM"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file ran.txt in the program folder proves that the report ran, and the word exit in
        // soobfrm makes it end without its window. R2.FRM and R3.FRM are not created, so running
        // those rows meets a missing file.
        f.write("#STRFILE('ran.txt', 'yes')#STRFILE('soobfrm', 'exit')\r\n");
        // Closing writes the report out before a runner opens it.
        f.close();
        TFormOtc::setEditorLauncher([this](const QString &file, const QString &font, const QString &size, int mode) {
            edits << QStringList{file, font, size, QString::number(mode)}.join(u'|');
        });
    }
    void TearDown() override
    {
        // The launcher captures this fixture, and the variables below are global, so both are put
        // back for the tests that follow.
        TFormOtc::setEditorLauncher({});
        StationNumber.clear();
        SettingsLocked.clear();
        DataPath.clear();
        StepByStepRequested = false;
        ConfirmFlag = 0;
        PrintFolder::TearDown();
    }
    // Rows of a table as "NAME|FIEL|PERI|NET".
    static QStringList rowsOf(const QString &folder)
    {
        // The folder decides which copy is read, the shared one or the local one. The table is
        // opened anew, so the rows are those stored, whatever the grid shows.
        DbfTable t;
        EXPECT_TRUE(t.open(folder, QStringLiteral("OTCHETK.DBF")));
        QStringList r;
        for (t.first(); !t.eof(); t.next())
            r << QStringList{t.text(QStringLiteral("NAME")), t.text(QStringLiteral("FIEL")),
                             t.text(QStringLiteral("PERI")), t.text(QStringLiteral("NET"))}
                     .join(u'|');
        return r;
    }
    static QString cell(TFormOtc &f, int row, int column)
    {
        // Reads through the model and so gives what the grid shows; rowsOf is its counterpart for
        // the file.
        return f.model()->index(row, column).data().toString();
    }
};

} // namespace

TEST_F(ReportList, OtherWorkstationEditsALocalCopyThatTheNextOpeningReplaces)
{
    {
        // The form lives in its own block because an open local copy is not replaced. It has to be
        // gone before the second form can fetch the list anew.
        TFormOtc f;
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Отчетные формы"));
        ASSERT_EQ(f.model()->columnCount(), 2);
        EXPECT_EQ(f.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
        EXPECT_EQ(f.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Форма"));
        EXPECT_EQ(f.DBGrid1->columnWidth(0), 250);
        EXPECT_EQ(f.DBGrid1->columnWidth(1), 100);
        // On station 2 the form has opened the copy in the program folder, not the table in data.
        EXPECT_EQ(QFileInfo(f.table()->path()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());

        // Add, then type the title into the grid.
        QTest::mouseClick(f.ToolButtonAdd, Qt::LeftButton);
        ASSERT_EQ(f.model()->rowCount(), 4);
        EXPECT_EQ(f.currentRow(), 3);
        // Adding puts the new row at the end, makes it current and opens its title for typing, so
        // the line edit exists without a further click.
        auto *editor = f.DBGrid1->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("New"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits queued
        EXPECT_EQ(cell(f, 3, 0), QStringLiteral("New"));
        f.grab().save(pngPath(QStringLiteral("report-list.png")));
    }
    EXPECT_EQ(rowsOf(dir.path()).size(), 4);
    // The added row went into the local copy, which now has four rows while the shared table keeps
    // its three.
    EXPECT_EQ(rowsOf(data).size(), 3) << "the shared table is untouched";
    TFormOtc again;
    // The new form copied the shared table again, and the row added before is gone.
    EXPECT_EQ(again.model()->rowCount(), 3);
}

TEST_F(ReportList, MainWorkstationEditsTheSharedTable)
{
    // Must be set before the form is built, which then picks the shared table and shows the third
    // column, NET.
    StationNumber = QStringLiteral("1");
    TFormOtc f;
    ASSERT_EQ(f.model()->columnCount(), 3);
    EXPECT_EQ(f.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("PC"));
    EXPECT_EQ(f.DBGrid1->columnWidth(2), 40);
    EXPECT_EQ(cell(f, 0, 2), QStringLiteral("n1"));
    f.NAdd->trigger();
    // The new record is in the shared file while the form is still open, so adding does not wait
    // for the window to close.
    EXPECT_EQ(rowsOf(data).size(), 4);
}

TEST_F(ReportList, MovesExchangeTitleFileAndPeriod)
{
    TFormOtc f;
    const QStringList before = rowsOf(dir.path());
    f.setCurrentRow(0);
    // Up on the first row and down on the last have no neighbour to exchange with, and the stored
    // rows must stay as they were.
    f.ToolButtonUpClick();
    f.setCurrentRow(2);
    QTest::mouseClick(f.ToolButtonDown, Qt::LeftButton);
    EXPECT_EQ(rowsOf(dir.path()), before) << "first up and last down change nothing";

    f.setCurrentRow(0);
    QTest::mouseClick(f.ToolButtonDown, Qt::LeftButton);
    // The current row goes along with the moved report, so pressing down repeatedly carries the
    // same report to the end.
    EXPECT_EQ(f.currentRow(), 1);
    QTest::mouseClick(f.ToolButtonDown, Qt::LeftButton);
    EXPECT_EQ(f.currentRow(), 2);
    // NAME, FIEL and PERI moved, while NET still reads n1, n2, n3 from top to bottom. A move
    // exchanges these three fields between neighbouring records and leaves the workstation where
    // it is.
    EXPECT_EQ(rowsOf(dir.path()), (QStringList{QStringLiteral("Отчет 2|R2.FRM|p2|n1"),
                                                QStringLiteral("Отчет 3|R3.FRM|p3|n2"),
                                                QStringLiteral("Отчет 1|R1.FRM|p1|n3")}));
    f.ToolButtonUpClick();
    EXPECT_EQ(f.currentRow(), 1);
    EXPECT_EQ(cell(f, 1, 0), QStringLiteral("Отчет 1"));
}

TEST_F(ReportList, LockedSettingsLeaveThePopupItems)
{
    // Set before the form is built. The lock disables the Add and Step tool buttons but neither
    // the Run button nor the popup items for the same commands.
    SettingsLocked = QStringLiteral("1");
    TFormOtc f;
    EXPECT_FALSE(f.ToolButtonAdd->isEnabled());
    EXPECT_FALSE(f.ToolButtonStep->isEnabled());
    EXPECT_TRUE(f.ToolButtonRun->isEnabled());
    EXPECT_TRUE(f.NAdd->isEnabled());
    EXPECT_TRUE(f.NStep->isEnabled());
    f.NAdd->trigger();
    // The popup item still works under the lock: three rows and the added one.
    EXPECT_EQ(f.model()->rowCount(), 4);
}

TEST_F(ReportList, RunsTheReportOfTheRow)
{
    TFormOtc f;
    f.show();
    f.setCurrentRow(0);
    // Set to true to show that an ordinary run switches the step-by-step mode off.
    StepByStepRequested = true;
    QTest::mouseClick(f.ToolButtonRun, Qt::LeftButton);
    EXPECT_FALSE(StepByStepRequested);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("ran.txt"))));
    // R1.FRM exists and ends by itself, so the run has nothing to report.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n');

    // A missing file is the runner's to report; the list stays.
    f.setCurrentRow(1);
    // The signal is sent directly, which checks that a double click on a row runs its report.
    emit f.DBGrid1->doubleClicked(f.model()->index(1, 0));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("R2.FRM"))) << messages.first();
    EXPECT_EQ(f.model()->rowCount(), 3);
}

TEST_F(ReportList, PopupStepByStepUnlocksDeleteAndEdit)
{
    TFormOtc f;
    // Delete and edit start disabled, as buttons and in the popup. The step command of the popup
    // is what unlocks them.
    for (QObject *o : QList<QObject *>{f.ToolButtonDel, f.ToolButtonRed})
        EXPECT_FALSE(static_cast<QWidget *>(o)->isEnabled());
    EXPECT_FALSE(f.NDel->isEnabled());
    EXPECT_FALSE(f.NRed->isEnabled());

    f.setCurrentRow(2); // R3.FRM does not exist: nothing reaches the debugger
    f.NStep->trigger();
    // The unlocking does not depend on the report: R3.FRM could not even be opened.
    EXPECT_TRUE(f.ToolButtonDel->isEnabled());
    EXPECT_TRUE(f.ToolButtonRed->isEnabled());
    EXPECT_TRUE(f.NDel->isEnabled());
    EXPECT_TRUE(f.NRed->isEnabled());

    // Edit the report file of the row.
    {
        QFile setup(dir.file(QStringLiteral("setup.sdc")));
        ASSERT_TRUE(setup.open(QIODevice::WriteOnly));
        // The name between the two !S8 marks is the font that the editor is expected to receive
        // below.
        setup.write("!S8Arial!S8");
    }
    f.setCurrentRow(1);
    QTest::mouseClick(f.ToolButtonRed, Qt::LeftButton);
    // The file is that of row 1, with the path built from DataPath. Size 10 is the value the
    // fixture gave InterfaceFontSize.
    EXPECT_EQ(edits, QStringList{DataPath + QStringLiteral("DOCUM\\FRMK\\R2.FRM|Arial|10|0")});

    // Delete: kept when refused, gone when confirmed.
    bool confirm = false;
    // The answerer looks at confirm when the dialog opens, so one function can first refuse and
    // later agree.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *del = qobject_cast<TFormDelete *>(d);
        ASSERT_NE(del, nullptr);
        // The kept window is shown again: its activation comes first.
        QCoreApplication::processEvents();
        QTest::mouseClick(confirm ? del->BitBtnDel : del->BitBtnNoDel, Qt::LeftButton);
    });
    f.ToolButtonDelClick();
    // The first delete was refused, and the list keeps its three rows.
    EXPECT_EQ(f.model()->rowCount(), 3);
    confirm = true;
    f.NDel->trigger();
    // The confirmation flag is back at 0 after use, so that a later command does not find an old
    // consent.
    EXPECT_EQ(ConfirmFlag, 0);
    // Row 1 was still current from the edit above, so the second report is the one that went.
    EXPECT_EQ(rowsOf(dir.path()), (QStringList{QStringLiteral("Отчет 1|R1.FRM|p1|n1"),
                                                QStringLiteral("Отчет 3|R3.FRM|p3|n3")}));
    // The answer is still yes, and two more deletions empty the list.
    f.ToolButtonDelClick();
    f.ToolButtonDelClick();
    EXPECT_EQ(f.model()->rowCount(), 0);
    int asked = 0;
    // This answerer just counts, so a question about an empty list would be noticed.
    SystemWindow::setDialogAnswerer([&](QDialog *) { ++asked; });
    f.ToolButtonDelClick();
    EXPECT_EQ(asked, 0) << "an empty list asks nothing";
}

TEST_F(ReportList, ChildOfTheMainWindow)
{
    // An old result in soobfrm and the flags set below stand for what earlier windows left behind.
    // Opening the list has to clear them.
    dir.write(QStringLiteral("soobfrm"), "old result");
    SaveWindowRequest = 1;
    QStringList saved;
    // The store gets no loading function, just one that notes the name of each window whose layout
    // is saved.
    SystemWindow::setLayoutStore({}, [&](QWidget *, const QString &name) { saved << name; });
    ConfirmFlag = 1;
    FilterRequest = 1;

    TFormOtc::registerWindow();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QWidget *w = WindowRegistry::create(QStringLiteral("TFormOtc"), &area);
    auto *f = qobject_cast<TFormOtc *>(w);
    ASSERT_NE(f, nullptr);
    // Both flags are cleared when the form is built, before it is shown or activated.
    EXPECT_EQ(ConfirmFlag, 0);
    EXPECT_EQ(FilterRequest, 0);
    QMdiSubWindow *sub = area.addSubWindow(f);
    // Becomes null when the subwindow is deleted, which is how the closing is recognised below.
    QPointer<QMdiSubWindow> guard(sub);
    sub->show();
    area.setActiveSubWindow(sub);
    // Activation places the window, empties soobfrm and answers the pending request to save the
    // layout.
    f->activateWindowHandler();
    EXPECT_EQ(sub->geometry().topLeft(), QPoint(1, 1));
    // The width is MainClientWidth, 600 in the fixture, less 10.
    EXPECT_EQ(sub->width(), 590);
    EXPECT_EQ(dir.read(QStringLiteral("soobfrm")), QByteArray());
    EXPECT_EQ(saved, QStringList{QStringLiteral("TFormOtc")});
    // The request is used up, so the next activation does not save the layout again.
    EXPECT_EQ(SaveWindowRequest, 0);

    // Esc in the grid closes the window.
    QTest::keyClick(f->DBGrid1, Qt::Key_Escape);
    // Closing deletes the window through a deferred event. No event loop runs here to deliver it,
    // so the test does it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The saving function refers to a local list of this test and has to be taken out before the
    // list goes.
    SystemWindow::setLayoutStore({}, {});
    WindowRegistry::unregisterWindow(QStringLiteral("TFormOtc"));
}

TEST_F(ReportList, MissingSharedTableShowsTheLocalCopy)
{
    {
        // Building and closing one form leaves the local copy in the program folder.
        TFormOtc first; // makes the local copy
    }
    QFile::remove(data + QStringLiteral("/OTCHETK.DBF"));
    TFormOtc f;
    // With the shared table gone the copy from before is shown, without a message.
    EXPECT_EQ(f.model()->rowCount(), 3);
    EXPECT_TRUE(messages.isEmpty());

    QFile::remove(dir.file(QStringLiteral("OTCHETK.DBF")));
    // Neither table exists now. The form still opens, with one message and an empty list.
    TFormOtc none;
    EXPECT_EQ(messages.size(), 1) << "the table layer's words";
    none.NAdd->trigger(); // nothing to add to
    // The commands must do nothing without a table, and a move must not ask for a row that is not
    // there.
    none.ToolButtonDownClick();
    EXPECT_EQ(none.model()->rowCount(), 0);
}

TEST_F(ReportList, SecondWindowLeavesTheOpenCopyAlone)
{
    TFormOtc first;
    // This row exists in the local copy alone, so it would be lost if the next form copied the
    // shared table over it.
    first.NAdd->trigger();
    TFormOtc second;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n');
    EXPECT_EQ(second.model()->rowCount(), 4) << "the copy open in the first window was not replaced";
}

TEST_F(ReportList, OpenedFromTheMainWindowMenuAndToolButton)
{
    Tzelt_o w;
    // Registering after the main window was built must still enable its menu item.
    TFormOtc::registerWindow();
    ASSERT_TRUE(w.menuItem(QStringLiteral("S_MenuOtc"))->isEnabled());
    w.menuItem(QStringLiteral("S_MenuOtc"))->trigger();
    // The tool button opens a second list instead of bringing the first one to the front.
    QTest::mouseClick(w.toolButton(QStringLiteral("ToolButtonOtc")), Qt::LeftButton);
    const QList<QMdiSubWindow *> subs = w.mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2) << "several lists may be open";
    for (QMdiSubWindow *sub : subs)
        EXPECT_NE(qobject_cast<TFormOtc *>(sub->widget()), nullptr);
    WindowRegistry::unregisterWindow(QStringLiteral("TFormOtc"));
    // Without its registration the window can no longer be created, and the menu item follows at
    // once.
    EXPECT_FALSE(w.menuItem(QStringLiteral("S_MenuOtc"))->isEnabled());
}

TEST_F(ReportList, OlderTableWithoutPeriAndNet)
{
    // Station 1 would normally show the NET column, so its absence below is due to the table and
    // not to the station.
    StationNumber = QStringLiteral("1");
    QFile::remove(data + QStringLiteral("/OTCHETK.DBF"));
    table(QStringLiteral("data/OTCHETK.DBF"),
          {FieldDef(QStringLiteral("NAME"), 'C', 26), FieldDef(QStringLiteral("FIEL"), 'C', 20),
           FieldDef(QStringLiteral("ZNAT"), 'C', 2)},
          {{QStringLiteral("A"), QStringLiteral("A.FRM"), QStringLiteral("1")},
           {QStringLiteral("B"), QStringLiteral("B.FRM"), QStringLiteral("2")}});
    TFormOtc f;
    EXPECT_EQ(f.model()->columnCount(), 2);
    f.setCurrentRow(0);
    // The move has to manage without PERI and exchange just the fields that exist.
    f.ToolButtonDownClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n');
    EXPECT_EQ(cell(f, 0, 0), QStringLiteral("B"));
    EXPECT_EQ(cell(f, 1, 1), QStringLiteral("A.FRM"));
    // The current row followed report A to the second record, and ZNAT there is still 2. It stays
    // with its record as NET does.
    EXPECT_EQ(f.table()->text(QStringLiteral("ZNAT")), QStringLiteral("2"));
}

// The readability check of the table windows, for the report list: the
// longest name its table holds and every form file can be read.
TEST_F(ReportList, EveryTitleAndShownValueCanBeRead)
{
    {
        DbfTable t;
        // The long values go into the shared table before the form is built, because the form
        // takes its copy at that moment.
        ASSERT_TRUE(t.open(data, QStringLiteral("OTCHETK.DBF")));
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(0, QStringLiteral("Штатная расстановка по отд"))) << t.errorText().toStdString(); // all 26 characters
        EXPECT_TRUE(t.setValue(1, QStringLiteral("SHTAT_RASSTANOVKA.FRM"))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(4, QStringLiteral("1234567890"))) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    TFormOtc f;
    f.show();
    // Lets the grid finish its layout, so that the widths measured are the final ones.
    QCoreApplication::processEvents();
    // The helper returns the texts that are cut; comparing with an empty list prints them when the
    // check fails.
    EXPECT_EQ(CutGridTexts(f.DBGrid1), QStringList());
}

// A longer name typed in place widens its column at once.
TEST_F(ReportList, ANameTypedInPlaceCanBeRead)
{
    TFormOtc f;
    f.show();
    QCoreApplication::processEvents();
    // Measured after the grid has settled, so a later difference comes from the typed name.
    const int before = f.DBGrid1->columnWidth(0);
    f.setCurrentRow(0);
    f.DBGrid1->setCurrentIndex(f.model()->index(0, 0));
    QTest::keyClick(f.DBGrid1, Qt::Key_F2);
    auto *editor = f.DBGrid1->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // With the old title selected the insertion replaces it instead of adding to it.
    editor->selectAll();
    editor->insert(QStringLiteral("ЖИЛИЩНО-ЭКСПЛУАТАЦИОННЫЙ УЧАСТОК")); // as typed: key clicks know only Latin
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // NAME holds 26 characters and the typed text has 32, so just its first 24 are compared.
    EXPECT_TRUE(cell(f, 0, 0).startsWith(QStringLiteral("ЖИЛИЩНО-ЭКСПЛУАТАЦИОННЫЙ"))) << cell(f, 0, 0).toStdString();
    EXPECT_GT(f.DBGrid1->columnWidth(0), before);
    EXPECT_EQ(CutGridTexts(f.DBGrid1), QStringList());
}

TEST_F(ReportList, WhatIsTypedIntoTheGridStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    const QList<int> columns{0, 1};
    // The second entry goes into the same row as the first or into the row above, with each of the
    // waiting times between them.
    for (const bool sameRow : {true, false})
        for (const int wait : GridTyping::Waits()) {
            SCOPED_TRACE(QStringLiteral("%1 row, %2 ms").arg(sameRow ? "same" : "another").arg(wait).toStdString());
            TFormOtc f; // a fresh local copy of the list
            f.show();
            QApplication::setActiveWindow(&f);
            f.DBGrid1->setFocus();
            const QStringList before = GridTyping::shown(f.DBGrid1, columns);
            // The expected rows are made from these, so a list of another length would make the
            // comparison meaningless.
            ASSERT_EQ(before.size(), 3);
            // The form of the last row, then its title: both begin with the
            // letter of the first row's values.
            const Typed form{2, 1, QStringLiteral("R9.FRM")};
            const Typed title{sameRow ? 2 : 1, 0, QStringLiteral("Отчет 9")};
            GridTyping::typeTwo(f.DBGrid1, form, title, wait);
            const QStringList expected = GridTyping::withTyped(before, columns, {form, title});
            // Grid and file are both compared with the same rows: a value can be shown in the
            // right row and still be stored in another.
            EXPECT_EQ(GridTyping::shown(f.DBGrid1, columns), expected);
            EXPECT_EQ(TableRows::texts(dir.path(), QStringLiteral("OTCHETK.DBF"), {QStringLiteral("NAME"), QStringLiteral("FIEL")},
                                       TableRows::Values::Trimmed),
                      expected);
        }
}

// The shared list's move and add under a disk that fails at each of their
// writes in turn (WindowFaultSweep.h): told, never shown done and not
// stored, no report lost or doubled.
TEST_F(ReportList, EveryWriteTheDiskRefusesIsToldAndNoReportIsLostOrDoubled)
{
    // Static, so that the functions below can use the form without capturing it, and so that it
    // lives on between the steps of one command.
    static std::unique_ptr<TFormOtc> list;
    const QStringList before{QStringLiteral("Отчет 1|R1.FRM|p1|n1"), QStringLiteral("Отчет 2|R2.FRM|p2|n2"),
                             QStringLiteral("Отчет 3|R3.FRM|p3|n3")};
    const auto ready = [] {
        // Each round runs SetUp again, which makes this station 2, so the number has to be set
        // anew before the form is built.
        StationNumber = QStringLiteral("1");
        list = std::make_unique<TFormOtc>();
        list->setCurrentRow(0);
    };
    const std::vector<WindowCommand> commands = {
        {"Отчеты", "Строку вниз", ready, [] { QTest::mouseClick(list->ToolButtonDown, Qt::LeftButton); },
         [&] {
             // The order matters. What is shown and what is stored are taken first, as the failed
             // write left them. Then the recovery runs, and the file is read again to see which
             // state it ended in.
             WindowOutcome o;
             // The title, file and period move; the workstation stays.
             const QStringList after{QStringLiteral("Отчет 2|R2.FRM|p2|n1"), QStringLiteral("Отчет 1|R1.FRM|p1|n2"),
                                     QStringLiteral("Отчет 3|R3.FRM|p3|n3")};
             o.shownDone = cell(*list, 0, 0) == QStringLiteral("Отчет 2");
             o.storedNow = rowsOf(data) == after;
             (void)TableUndo::recoverAll(data);
             o.storedDone = rowsOf(data) == after;
             o.storedBefore = rowsOf(data) == before;
             // Just the finished exchange or the untouched list will do. A half exchange, with one
             // title twice and another missing, equals neither.
             o.agree = o.storedDone || o.storedBefore;
             return o;
         }},
        {"Отчеты", "Добавить", ready, [] { list->NAdd->trigger(); },
         [&] {
             WindowOutcome o;
             o.shownDone = list->model()->rowCount() == 4;
             o.storedNow = rowsOf(data).size() == 4;
             (void)TableUndo::recoverAll(data);
             // Four rows are not enough: the first three must be the old reports unchanged, so
             // that none was lost or doubled.
             o.storedDone = rowsOf(data).size() == 4 && rowsOf(data).mid(0, 3) == before;
             o.storedBefore = rowsOf(data) == before;
             return o;
         }},
    };
    sweepWindowCommands(
        commands,
        [this] {
            // The form goes first, while the folder and the globals it works with still exist.
            // Then the fixture is built anew, so each round starts with the same three reports.
            list.reset();
            TearDown();
            SetUp();
        },
        messages);
    // A static object would otherwise live until the program ends, long after the folder of its
    // table is gone.
    list.reset();
}
