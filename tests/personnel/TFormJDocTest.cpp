/*
 * Drives the document journal window through the real main window and checks the result twice, on
 * screen and in the tables and exchange files of a temporary data folder. The fixture puts up the
 * main window, registers the journal and takes over the program's dialogs: answer() logs each one,
 * presses yes or no on questions and hands a form over to the test's onForm hook. A test usually
 * prepares rows, sets StationNumber, opens the journal, gives a menu command or double-clicks, and
 * then reads the tables back. StationNumber has to be set before the window opens. The list that
 * holds the focus decides whether an add, copy, edit or delete command concerns documents or
 * kinds.
 */
#include "JournalFixture.h"
#include "support/GridReadability.h"

#include "forms/TFormHard.h"
#include "output/PrintJob.h"
#include "personnel/DocumentJournal.h"
#include "personnel/TFormJDoc.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/DiskIo.h"
#include "shell/SystemWindow.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/TextProcedures.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QImage>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace journaltest;

namespace {

// The fixture's members are reached from the dialog hook while a command is still running. The
// logs therefore fill up during a click, and a test can check them as soon as the click returns.
class JournalWindow : public DataFolder
{
protected:
    // The base folder comes first because the form files below are written into it. The dialog
    // answerer goes in before the main window exists, so a dialog raised during start-up could not
    // block the run either.
    void SetUp() override
    {
        DataFolder::SetUp();
        // The first test expects the journal at 990 by 640, which is ten less than these sizes
        // each way; change both together.
        MainClientWidth = 1000;
        MainClientHeight = 650;
        // Kinds' forms that show nothing, where the installation brings none.
        for (const char *base : {"prik", "potp", "puvl", "kr_doc"})
            for (int i = 1; i <= 4; ++i) {
                // Names run from prik1.frm to kr_doc4.frm. A file that already exists is left
                // alone, since the tests of the shipped forms need its real contents. The check
                // uses data() while the write names the same folder relative to the temporary
                // root.
                const QString f = data() + QStringLiteral("/DOCUM/FRMK/%1%2.frm").arg(QLatin1String(base)).arg(i);
                if (!QFileInfo::exists(f))
                    tmp.write(QStringLiteral("data/DOCUM/FRMK/%1%2.frm").arg(QLatin1String(base)).arg(i), "");
            }
        // The lambda holds the fixture's address, so TearDown has to take it out again before the
        // fixture is gone.
        SystemWindow::setDialogAnswerer([this](QDialog *d) { answer(d); });
        main = std::make_unique<Tzelt_o>();
        // zelt_o is a plain global alias; main keeps the ownership.
        zelt_o = main.get();
        main->resize(1100, 750);
        main->show();
        TFormJDoc::Register();
    }
    // Undoes SetUp's program-wide settings before the folder goes: the registration, the dialog
    // hook, the main window and its global alias. The alias is cleared straight after the window
    // is destroyed, so that later code does not find a dead address.
    void TearDown() override
    {
        WindowRegistry::unregisterWindow("TFormJDoc");
        SystemWindow::setDialogAnswerer({});
        main.reset();
        zelt_o = nullptr;
        // Windows closed with deleteLater() wait for an event loop that does not run here, and
        // processEvents() does not delete them either. Sending the deferred deletes by hand keeps
        // them from living on into the next test or outlasting their data folder.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFolder::TearDown();
    }

    // Plays the clerk for whatever dialog the program puts up. The class name is logged first, so
    // a dialog of an unexpected kind still leaves a trace. The texts are copied at once because
    // the DialogLine globals serve the next dialog too.
    void answer(QDialog *d)
    {
        dialogs << d->metaObject()->className();
        if (auto *v = qobject_cast<TFormVopr *>(d)) {
            // BitBtn1 stands for yes and BitBtn2 for no: with confirm false the deletion test
            // expects its rows untouched.
            questions << DialogLine1;
            (confirm ? v->BitBtn1 : v->BitBtn2)->click();
        } else if (qobject_cast<TFormSoob *>(d)) {
            // Empty lines still give their separators, so a notice with one line of text ends in
            // two slashes, as in " Режим для только просмотра //".
            notices << QStringList{DialogLine1, DialogLine2, DialogLine3}.join(u'/');
        } else if (qobject_cast<TFormHard *>(d)) {
            // One entry is added per form, its four file names joined by commas. The size of
            // formFiles therefore counts the forms opened, and an empty list proves that none was.
            formFiles << QStringList{FormLayoutFile, FormFillFile, FormProcessingFile, FormTransitionFile}.join(u',');
            if (onForm)
                onForm();
        }
    }

    // Opens the journal by the menu command, as the program does. The result is null when the
    // current child is some other window, hence the ASSERT_TRUE after the calls. The pointer is
    // not the test's to delete and is dead once the window has been closed.
    TFormJDoc *open()
    {
        main->N28Click();
        auto *w = qobject_cast<TFormJDoc *>(main->currentChild());
        return w;
    }

    // Reads the model instead of the painted cells, so rows scrolled out of sight count as well.
    // Trimming removes the blanks that pad fixed-width table fields.
    QStringList shown(QTableView *g, int column = 0) const
    {
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            out << g->model()->index(r, column).data().toString().trimmed();
        return out;
    }

    // The row standing current double-clicked, as the clerk opens it.
    static void doubleClickCurrent(QTableView *g)
    {
        // The rectangle is in viewport coordinates, so the events must go to the viewport and not
        // to the table. The single click comes first because an item view reports a double click
        // just on the cell it has already seen pressed. The current index must be valid.
        const QPoint at = g->visualRect(g->currentIndex()).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    }

    // The main window's add and delete commands work on the focused list, so this must precede
    // them when a document is meant. Processing events lets the focus change take effect before
    // the command is given.
    void focusDocuments(TFormJDoc *w)
    {
        w->DBGridL->setFocus();
        QApplication::processEvents();
    }

    // Owns the main window; declared here so that TearDown decides when it dies.
    std::unique_ptr<Tzelt_o> main;
    // These logs grow over the whole test. A test that checks a later step on its own clears them
    // first.
    QStringList dialogs, questions, notices, formFiles;
    // Runs inside the form's modal call, once per form, and stays in place until replaced. Hooks
    // capture the test's locals by reference, so those locals have to outlive every command given
    // while the hook is set.
    std::function<void()> onForm;
    // The answer to the next questions; a test that wants a refusal sets it to false before the
    // command.
    bool confirm = true;
};

// Opening from the toolbar must also lay out the table of the current year, which is why its
// absence is asserted first and its presence afterwards.
TEST_F(JournalWindow, OpensFromTheMainWindowWithKindsAndTheYearTable)
{
    QAction *item = main->menuItem("N28");
    ASSERT_TRUE(item);
    main->refreshRegisteredItems();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(main->toolButton("ToolButtonDoc")->isEnabled());
    ASSERT_FALSE(QFileInfo::exists(data() + "/PRI_2025.DBF"));
    main->toolButton("ToolButtonDoc")->click();
    auto *w = qobject_cast<TFormJDoc *>(main->currentChild());
    ASSERT_TRUE(w);
    EXPECT_TRUE(QFileInfo::exists(data() + "/PRI_2025.DBF"));
    EXPECT_EQ(shown(w->DBGridD), QStringList({"Приказ по личному составу", "Приказ о предоставлении отпуска",
                                              "Приказ об увольнении"}));
    // Workstation "1" sees the kind numbers and groups.
    EXPECT_EQ(w->DataSourceD->columnCount(), 3);
    EXPECT_EQ(w->DataSourceD->headerData(1, Qt::Horizontal).toString(), "№№");
    // The title joins the window's name, the kind on the current row and the period, so it also
    // proves that the first kind is selected at the start.
    EXPECT_EQ(w->windowTitle(), "  Журнал документов  Приказ по личному составу  ( Документы за текущий период )");
    // The period begins as the whole current month, 1 to 31 May 2025, not as a span ending on the
    // current day.
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2025, 5, 1));
    EXPECT_EQ(w->DateTimePicker2->date(), QDate(2025, 5, 31));
    EXPECT_EQ(w->PanelL->currentWidget(), w->DBGridL);
    EXPECT_EQ(w->DataSourceL->headerData(2, Qt::Horizontal).toString(), "Содержание");
    EXPECT_EQ(w->DBGridL->columnWidth(2), 420);
    // Placed at the top left of the main window's client area.
    EXPECT_EQ(w->subWindow()->geometry(), QRect(1, 1, 990, 640));

    // The window is closed and opened anew around the change of workstation. For "2" a single
    // column is left, without the kind's number and group.
    main->S_MenuCloClick();
    StationNumber = "2";
    w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->DataSourceD->columnCount(), 1);
}

// Long values are stored on purpose, so that a column too narrow for them is noticed. CutGridTexts
// yields the texts that do not fit; comparing them joined with an empty string makes a failure
// print the very texts.
TEST_F(JournalWindow, EveryTitleAndValueShownIsReadable)
{
    {
        QString error;
        ASSERT_TRUE(DocumentJournal::ensureYearTable(data(), "2025", &error));
        // The inner block ends the table object's life before the window opens the same file.
        DbfTable t;
        ASSERT_TRUE(t.open(data(), Journal));
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue("lich_n", 1)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("n_vid", 1)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("data", QDate(2025, 5, 20))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("n_prik", "1234567-к")) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("soder", "О приёме на работу в отдел материально-технического снабжения и складского хозяйства")) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("podp", "Генеральный директор Константинопольский К. К.")) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    QApplication::processEvents();
    EXPECT_EQ(CutGridTexts(w->DBGridD).join(u'\n').toStdString(), "");
    EXPECT_EQ(CutGridTexts(w->DBGridL).join(u'\n').toStdString(), "");
    // The dismissal orders' columns, titles wider than some widths.
    w->goToKindRow(2);
    QApplication::processEvents();
    EXPECT_EQ(CutGridTexts(w->DBGridL).join(u'\n').toStdString(), "");
}

// Takes one set of documents through the filters in turn: kind and month, all dates, a later
// start, a number, the reset, another kind. Each step builds on the range the step before has
// left.
TEST_F(JournalWindow, DateRangeAndNumberFilterTheList)
{
    {
        QString error;
        ASSERT_TRUE(DocumentJournal::ensureYearTable(data(), "2025", &error));
    }
    // The arguments are key, kind, date and order number. Of kind 1, May holds "3" on the 20th and
    // "2" on the 2nd, so sorting by date gives "2", "3" against the order of entry. February and
    // June lie outside the month, and document 4 belongs to kind 2.
    addDocument(1, 1, QDate(2025, 5, 20), "3");
    addDocument(2, 1, QDate(2025, 5, 2), "2");
    addDocument(3, 1, QDate(2025, 2, 1), "1");
    addDocument(4, 2, QDate(2025, 5, 3), "1");
    addDocument(5, 1, QDate(2025, 6, 1), "4");
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    // The month, ordered by date, standing on the latest.
    EXPECT_EQ(shown(w->DBGridL), QStringList({"2", "3"}));
    EXPECT_EQ(w->DBGridL->currentIndex().row(), 1);
    // ToolButton3 lifts the month's limits: February's "1" and June's "4" join the list, while the
    // "1" of kind 2 still stays out.
    w->ToolButton3->click();
    EXPECT_EQ(shown(w->DBGridL), QStringList({"1", "2", "3", "4"}));
    // Changing the date filters at once, without a further button. From 10 May on, "3" of 20 May
    // and "4" of 1 June remain, so the upper limit has stayed wide.
    w->DateTimePicker1->setDate(QDate(2025, 5, 10));
    EXPECT_EQ(shown(w->DBGridL), QStringList({"3", "4"}));
    // The number typed is a value, never query text.
    for (const char *typed : {"3", "3' OR 1=1 --", "4"}) {
        // Typing and Enter go through the real edit, so its key handling is tested too. The text
        // is cleared each time, or the inputs would run together.
        w->Edit4->setFocus();
        w->Edit4->clear();
        QTest::keyClicks(w->Edit4, QString::fromUtf8(typed));
        QTest::keyClick(w->Edit4, Qt::Key_Return);
        // The input with the quote matches no number, so the list is empty; the check of messages
        // after the loop proves that it caused no query error either.
        EXPECT_EQ(shown(w->DBGridL), QString(typed) == "3" ? QStringList{"3"} : QString(typed) == "4" ? QStringList{"4"} : QStringList{}) << typed;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // ToolButton19 empties the number and also brings the month back: "4" of 1 June disappears and
    // "2" of 2 May returns.
    w->ToolButton19->click();
    EXPECT_EQ(w->Edit4->text(), "");
    EXPECT_EQ(shown(w->DBGridL), QStringList({"2", "3"}));
    // Another kind.
    w->goToKindRow(1);
    EXPECT_EQ(shown(w->DBGridL), QStringList({"1"}));
}

// The first kind loses its column list before the window opens. The label must then stand in the
// grid's place, and the grid must come back on a kind that has columns.
TEST_F(JournalWindow, AKindWithoutColumnsShowsNoList)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DOCLISTK.DBF"));
        // The steps are chained with && so that the first one to fail stops the rest and fails the
        // assertion.
        ASSERT_TRUE(t.first() && t.edit() && t.setValue("fil", QString()) && t.post());
    }
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->PanelL->currentWidget(), w->LabelNoList);
    EXPECT_EQ(w->LabelNoList->text(), "НЕТ СПИСКА ДОКУМЕНТОВ");
    w->goToKindRow(1);
    EXPECT_EQ(w->PanelL->currentWidget(), w->DBGridL);
}

// Follows a new document through its whole life: the row is created and marked before the form
// opens, the exchange files describe it, the form fills it in, and the mark is gone afterwards.
TEST_F(JournalWindow, AddThroughTheRelayCreatesAndOpensTheDocument)
{
    StationNumber = "2";
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    w->DateTimePicker1->setDate(QDate(2025, 5, 10)); // the new document lies outside the range shown
    QStringList during;
    // Looks at the state halfway, while the form is up. sav_zap says "new", the row already exists
    // with station 2 in sb, and Durp_Rez names it.
    onForm = [&] {
        during << QString::fromUtf8(tmp.read("sav_zap"));
        during << rowsOf(data(), Journal, {"lich_n", "sb"}).join(';');
        // section() counts from 0, so 1 to 2 takes the second and third lines: the key and the
        // order number.
        during << ReadTextFile("Durp_Rez").section("\r\n", 1, 2);
        // What the document's form writes.
        DbfTable t;
        ASSERT_TRUE(t.open(data(), Journal));
        ASSERT_TRUE(t.last() && t.edit() && t.setValue("soder", QStringLiteral("О приёме")) && t.post());
    };
    focusDocuments(w);
    main->N27Click();
    // The request flag is back at 0, which shows that the command was taken up and will not run a
    // second time.
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(formFiles, QStringList({"prik1.frm,prik2.frm,prik3.frm,prik4.frm"}));
    EXPECT_EQ(during, QStringList({"new", "1|2",
                                   "#ЛИЧНЫЙ НОМЕР ДОКУМЕНТА.ЗНАЧЕНИЕ.|1|\r\n#ПОРЯДКОВЫЙ НОМЕР ДОКУМЕНТА.ЗНАЧЕНИЕ.|1|"}));
    // Read in order: key 1, kind 1, dated the first of the month, number 1, created on station 2,
    // edit mark removed, contents as the form wrote them. The date is 1 May although the range
    // shown began on the 10th.
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n", "n_vid", "data", "n_prik", "nm", "sb", "soder"}),
              QStringList({"1|1|01.05.2025|1|2||О приёме"}));
    // add_doc must not outlast the command.
    EXPECT_FALSE(QFileInfo::exists(data() + "/add_doc"));

    // The next one gets the next number; reopening it writes an empty sav_zap.
    during.clear();
    onForm = [&] { during << QString::fromUtf8(tmp.read("sav_zap")); };
    // After ToolButton2 both documents are in the list again, which goToDocumentRow(0) below
    // depends on.
    w->ToolButton2->click();
    focusDocuments(w);
    main->N27Click();
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n", "n_prik"}), QStringList({"1|1", "2|2"}));
    ASSERT_EQ(shown(w->DBGridL), QStringList({"1", "2"}));
    w->goToDocumentRow(0);
    w->DBGridLDblClick();
    // Two forms have opened since the log was cleared: the added document wrote "new", the
    // reopened one an empty file.
    EXPECT_EQ(during, QStringList({"new", ""}));
    EXPECT_EQ(w->DBGridL->currentIndex().row(), 0);
    // The list has to be usable again, with the same row current, once the form has closed.
    EXPECT_TRUE(w->DBGridL->isEnabled());
}

// Gives the command twice, first refused and then confirmed, so the question is shown to guard the
// deletion and not just to appear.
TEST_F(JournalWindow, DeleteThroughTheRelayAsksFirst)
{
    {
        QString error;
        ASSERT_TRUE(DocumentJournal::ensureYearTable(data(), "2025", &error));
    }
    addDocument(1, 1, QDate(2025, 5, 2), "1");
    addDocument(2, 1, QDate(2025, 5, 3), "2");
    // Deletions are recorded in this table, which the test creates itself.
    ASSERT_TRUE(DbfTable::create(data(), "DELET_L.DBF",
                                 {{"LICH_N", 'N', 10}, {"N_PRIK", 'C', 10}, {"DATEP", 'D', 8}, {"NM", 'N', 3}}));
    StationNumber = "3";
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    focusDocuments(w);
    confirm = false;
    // The journal opens on the latest document, so the command concerns key 2 of 3 May and not key
    // 1.
    main->N24Click();
    EXPECT_EQ(questions, QStringList({"Удалить Документ?"}));
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}).size(), 2);
    confirm = true;
    main->N24Click();
    EXPECT_EQ(ConfirmFlag, 0);
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList({"1"}));
    // The record keeps the document's key 2 and number 2. DATEP is 9 May, not the document's own 3
    // May, and nm holds the workstation that deleted, 3.
    EXPECT_EQ(rowsOf(data(), "DELET_L.DBF", {"lich_n", "n_prik", "datep", "nm"}), QStringList({"2|2|09.05.2025|3"}));
    EXPECT_EQ(shown(w->DBGridL), QStringList({"1"}));
}

// An empty StationNumber means viewing. Both commands must stop at the notice, before any question
// and before any change to the tables.
TEST_F(JournalWindow, AViewOnlyWorkstationCreatesAndDeletesNothing)
{
    {
        QString error;
        ASSERT_TRUE(DocumentJournal::ensureYearTable(data(), "2025", &error));
    }
    addDocument(1, 1, QDate(2025, 5, 2), "1");
    StationNumber = "";
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    focusDocuments(w);
    main->N27Click();
    main->N24Click();
    EXPECT_EQ(notices, QStringList({" Режим для только просмотра //", " Режим для только просмотра //"}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList({"1"}));
    // The key counter is still 0, so the refused command has not used up a number.
    EXPECT_EQ(rowsOf(data(), "LICHDOCU.DBF", {"nom"}), QStringList({"0"}));
    EXPECT_FALSE(QFileInfo::exists(data() + "/add_doc"));
}

// The row carries the mark of station 2. Station 3 is warned and let in; station 2 meets its own
// mark and hears nothing.
TEST_F(JournalWindow, AnotherWorkstationsEditMarkWarnsButOpens)
{
    {
        QString error;
        ASSERT_TRUE(DocumentJournal::ensureYearTable(data(), "2025", &error));
    }
    // The last argument is the edit mark, here station 2.
    addDocument(1, 1, QDate(2025, 5, 2), "1", 2);
    for (const char *station : {"3", "2"}) {
        notices.clear();
        formFiles.clear();
        StationNumber = station;
        TFormJDoc *w = open();
        ASSERT_TRUE(w);
        QString mark;
        // Reads the mark while the form is open: by then the opening station's number has replaced
        // the old one.
        onForm = [&] { mark = rowsOf(data(), Journal, {"sb"}).first(); };
        w->DBGridLDblClick();
        if (QString(station) == "3")
            EXPECT_EQ(notices, QStringList({"Этот документ редактируется пользователем/№2. Вы можете редактировать его, но "
                                            "будут/сохранены данные сохранившего последним"}));
        else
            EXPECT_TRUE(notices.isEmpty());
        EXPECT_EQ(formFiles.size(), 1);
        EXPECT_EQ(mark, station);
        // The mark is cleared on closing whoever had set it before.
        EXPECT_EQ(rowsOf(data(), Journal, {"sb"}).first(), "");
        main->S_MenuCloClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Kind 9 is not among the kinds listed, so this row does not get into the list of kind 1.
        addDocument(9, 9, QDate(2025, 5, 2), "", 0);
        DbfTable t;
        ASSERT_TRUE(t.open(data(), Journal));
        // Closing the form has cleared the mark, so it is put back for the second pass; without it
        // station 2 would find no mark and the pass would prove nothing.
        ASSERT_TRUE(t.first() && t.edit() && t.setValue("sb", 2) && t.post());
    }
}

// A document whose exchange files cannot be written (injected in the disk
// layer: the rename that puts each in place fails) does not open its
// forms: they would read the document opened before from the files left
// there. The clerk hears why, the edit mark comes off, and once the files
// can be written the same document opens with its own number.
TEST_F(JournalWindow, ADocumentWhoseExchangeFilesCannotBeWrittenOpensNoForm)
{
    {
        QString error;
        ASSERT_TRUE(DocumentJournal::ensureYearTable(data(), "2025", &error));
    }
    addDocument(1, 1, QDate(2025, 5, 2), "1");
    addDocument(2, 1, QDate(2025, 5, 3), "2");
    StationNumber = "2";
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(shown(w->DBGridL), QStringList({"1", "2"}));
    QStringList read;
    // Notes which document the form would read: the second line of Durp_Rez carries the key.
    onForm = [&] { read << ReadTextFile("Durp_Rez").section("\r\n", 1, 1); };
    // This first, successful opening leaves the files of document 1 in place. If document 2 opened
    // over them later, read would show |1|.
    w->goToDocumentRow(0);
    doubleClickCurrent(w->DBGridL);
    ASSERT_EQ(read, QStringList({"#ЛИЧНЫЙ НОМЕР ДОКУМЕНТА.ЗНАЧЕНИЕ.|1|"}));

    read.clear();
    formFiles.clear();
    messages.clear();
    w->goToDocumentRow(1);
    // The disk layer is handed the plan's address, so the plan must live until
    // setFaultPlan(nullptr) withdraws it.
    DiskIo::FaultPlan plan;
    plan.calls = DiskIo::FaultPlan::Rename;
    plan.error = ENOSPC;
    plan.sticky = true;
    DiskIo::setFaultPlan(&plan);
    doubleClickCurrent(w->DBGridL);
    // Withdrawn before the checks, so that they and the retry work on a healthy disk.
    DiskIo::setFaultPlan(nullptr);
    EXPECT_TRUE(formFiles.isEmpty()) << "no form of the document opened";
    EXPECT_TRUE(read.isEmpty()) << read.join(';').toStdString();
    EXPECT_EQ(messages, QStringList({"Ошибка записи в файл Durp_Rez"}));
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n", "sb"}), QStringList({"1|", "2|"})) << "the edit mark came off";
    EXPECT_TRUE(w->DBGridL->isEnabled());
    // The row is still current, so the second double click below reaches document 2 without
    // choosing it anew.
    EXPECT_EQ(w->DBGridL->currentIndex().row(), 1);

    doubleClickCurrent(w->DBGridL);
    EXPECT_EQ(read, QStringList({"#ЛИЧНЫЙ НОМЕР ДОКУМЕНТА.ЗНАЧЕНИЕ.|2|"}));
}

// A year table that cannot be laid out (a folder without the right to
// write, a full disk; injected in the disk layer, as root writes through a
// chmod): the opening says why once, the list stays empty without a query
// error on every kind, and "+" tries again and says why again; nothing is
// left behind. Once the folder takes writes, "+" lays it out.
TEST_F(JournalWindow, AYearTableThatCannotBeLaidOutIsToldAndTriedAgain)
{
    ASSERT_FALSE(QFileInfo::exists(data() + "/PRI_2025.DBF"));
    // The list of files comes sorted by name, so it can be compared directly with the one taken
    // after the failures.
    const QStringList before = QDir(data()).entryList(QDir::Files);
    DiskIo::FaultPlan plan;
    // Both the creating and the writing of files fail, with EACCES; the message must give that
    // reason as "нет права на запись".
    plan.calls = DiskIo::FaultPlan::Create | DiskIo::FaultPlan::Write;
    plan.error = EACCES;
    plan.sticky = true;
    DiskIo::setFaultPlan(&plan);
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Не создана база PRI_2025.DBF")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("нет права на запись")) << messages[0].toStdString();
    // Each change of kind fills the list again, and neither may repeat the message or add a query
    // error.
    w->goToKindRow(1);
    w->goToKindRow(0);
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(w->DBGridL->model()->rowCount(), 0);
    // With the documents focused, "+" means a new document and not a new kind.
    w->DBGridL->setFocus();
    QTest::mouseClick(main->toolButton("ToolButtonNew"), Qt::LeftButton);
    DiskIo::setFaultPlan(nullptr);
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_TRUE(formFiles.isEmpty());
    // Neither failed attempt may leave a file behind, not even a partly written year table.
    EXPECT_EQ(QDir(data()).entryList(QDir::Files), before);

    // The form now opens and closes untouched; the document's row is kept all the same.
    onForm = [] {};
    QTest::mouseClick(main->toolButton("ToolButtonNew"), Qt::LeftButton);
    EXPECT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    // A single row proves that the earlier "+" did not store a document late.
    EXPECT_EQ(rowsOf(data(), Journal, {"n_vid"}), QStringList({"1"}));
}

// Runs edit, add, copy and delete first on station 2, where the table must stay as it is, and then
// on station 1, where each must change exactly one kind.
TEST_F(JournalWindow, KindsAreEditedOnWorkstationOneOnly)
{
    StationNumber = "2";
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    w->DBGridD->setFocus();
    for (void (Tzelt_o::*command)() : {&Tzelt_o::N26Click, &Tzelt_o::N27Click, &Tzelt_o::N25Click, &Tzelt_o::N24Click})
        (main.get()->*command)();
    EXPECT_EQ(notices, QStringList({" Режим для только просмотра //"})); // the editor; the others do nothing
    EXPECT_TRUE(formFiles.isEmpty());
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid"}), QStringList({"1", "2", "3"}));
    main->S_MenuCloClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Workstation "1": the editor gets the row in doc_buf and answers in doc_frm.
    StationNumber = "1";
    w = open();
    ASSERT_TRUE(w);
    w->goToKindRow(1);
    QString buffer;
    // Takes the editor's part: doc_buf is what the journal hands over, doc_frm what it reads back.
    // The third line names a field the table does not have and must be skipped without harm to the
    // other two.
    onForm = [&] {
        buffer = ReadTextFile("doc_buf");
        WriteTextFile("doc_frm", "#NAZV.ЗНАЧЕНИЕ.|Приказ об отпуске|\r\n#RAZ.ЗНАЧЕНИЕ.|40,80,300,80,80|\r\n"
                                 "#НЕТ ТАКОГО.ЗНАЧЕНИЕ.|1|\r\n");
    };
    w->DBGridD->setFocus();
    main->N26Click();
    EXPECT_EQ(EditRequest, 0);
    EXPECT_EQ(formFiles, QStringList({"kr_doc1.frm,kr_doc2.frm,kr_doc3.frm,kr_doc4.frm"}));
    EXPECT_TRUE(buffer.contains("#NAZV.ЗНАЧЕНИЕ.|Приказ о предоставлении отпуска|")) << buffer.toStdString();
    // EditorMode stays 1 after the edit and returns to 0 when the journal closes, as the end of
    // the test checks.
    EXPECT_EQ(EditorMode, 1);
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "nazv", "raz"}),
              QStringList({"1|Приказ по личному составу|60,100,420,180", "2|Приказ об отпуске|40,80,300,80,80",
                           "3|Приказ об увольнении|60,100,260,130,250"}));
    EXPECT_EQ(w->DBGridD->currentIndex().row(), 1);
    // The answer is removed once read, or the next editor closed without an answer would seem to
    // have given this one.
    EXPECT_FALSE(QFileInfo::exists(tmp.file("doc_frm")));

    // Add, copy and delete kinds with the kinds list focused.
    onForm = [] { WriteTextFile("doc_frm", "#NAZV.ЗНАЧЕНИЕ.|Новый вид|\r\n"); };
    formFiles.clear();
    main->N27Click();
    // Kinds 1 to 3 exist, so the new one takes 4, and its row becomes the current one.
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "nazv"}).last(), "4|Новый вид");
    EXPECT_EQ(w->DBGridD->currentIndex().row(), 3);
    w->goToKindRow(0);
    // The answer sets just the group, so the name and prik1.frm in the new row must come from the
    // copied kind. It takes number 5, after the 4 just added.
    onForm = [] { WriteTextFile("doc_frm", "#GRUP.ЗНАЧЕНИЕ.|0|\r\n"); };
    main->N25Click();
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "nazv", "frm1"}).last(), "5|Приказ по личному составу|prik1.frm");
    EXPECT_EQ(formFiles.size(), 2);
    // Row 3 is kind 4, since rows count from 0. Deleting it leaves a gap: the others keep their
    // numbers 1, 2, 3 and 5.
    w->goToKindRow(3);
    main->N24Click();
    EXPECT_EQ(questions, QStringList({"Удалить Документ?"}));
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid"}), QStringList({"1", "2", "3", "5"}));
    EXPECT_EQ(shown(w->DBGridD).size(), 4);

    // Closing removes the hand-off files.
    WriteTextFile("doc_frm", "x");
    main->S_MenuCloClick();
    EXPECT_FALSE(QFileInfo::exists(tmp.file("doc_buf")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("doc_frm")));
    EXPECT_EQ(EditorMode, 0);
}

// "+" or "Копировать" on the kinds list and then "Выход" in the shipped kind
// editor (or its close box) leaves the dictionary as it was.
TEST_F(JournalWindow, AKindLeftInItsEditorIsTakenOutAgain)
{
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    // Taken before the loop and compared after every case, so a leftover of one case would fail
    // that case and not a later one.
    const QStringList before = rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "nazv", "frm1"});
    // One way of leaving the editor without storing; the member pointer lets add and copy share
    // the same steps.
    struct Case
    {
        const char *what;
        void (Tzelt_o::*command)();
        bool closeBox;
    };
    for (const Case &c : {Case{"add, Выход", &Tzelt_o::N27Click, false}, Case{"add, close box", &Tzelt_o::N27Click, true},
                          Case{"copy, Выход", &Tzelt_o::N25Click, false}}) {
        SCOPED_TRACE(c.what);
        // Starting from the middle row shows that the position returns to where it was, and does
        // not fall to the first or the last row.
        w->goToKindRow(1);
        QString editorShowed;
        // Runs while the editor is modal, which is why the active modal widget is the form. A
        // failed ASSERT_TRUE in here leaves just the lambda, not the test.
        onForm = [&] {
            auto *form = qobject_cast<TFormHard *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            QApplication::setActiveWindow(form);
            // The timer handlers are called by hand, so the test does not depend on waiting for
            // them.
            form->Timer2Timer();
            form->Timer1Timer();
            QCoreApplication::processEvents();
            editorShowed = form->findChild<QLineEdit *>("Edit1")->text();
            if (c.closeBox) {
                form->close();
                return;
            }
            auto *exit = form->findChild<QPushButton *>("BitBtn2");
            ASSERT_TRUE(exit);
            EXPECT_EQ(exit->text().trimmed(), "Выход");
            QTest::mouseClick(exit, Qt::LeftButton);
            form->Timer1Timer();
            QCoreApplication::processEvents();
        };
        w->DBGridD->setFocus();
        (main.get()->*c.command)();
        // A copy opens with the name of kind 2 already filled in, an added kind with an empty
        // name. This also proves that the editor really showed the new row before it was left.
        EXPECT_EQ(editorShowed, c.command == &Tzelt_o::N25Click ? "Приказ о предоставлении отпуска" : "");
        EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "nazv", "frm1"}), before);
        EXPECT_EQ(shown(w->DBGridD).size(), before.size());
        EXPECT_EQ(w->DBGridD->currentIndex().row(), 1);
        // currentKind() gives the kind's number, 2, while the row index above it is 1.
        EXPECT_EQ(w->currentKind(), 2);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
    // The next kind added and stored takes the next free number all the same.
    onForm = [] { WriteTextFile("doc_frm", "#NAZV.ЗНАЧЕНИЕ.|Приказ о премии|\r\n"); };
    main->N27Click();
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "nazv"}).last(), "4|Приказ о премии");
}

// A kind marked in n_spr opens its own form as a child window beside the journal, and the main
// window's print button must then reach that form.
TEST_F(JournalWindow, AKindsOwnFormStaysOpenAndHearsTheRelay)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DOCLISTK.DBF"));
        ASSERT_TRUE(t.first() && t.edit() && t.setValue("n_spr", "*") && t.post());
    }
    
    int printed = 0;
    // The opener is program-wide and refers to a local counter, so it is taken out again further
    // down, before the test ends.
    TFormHard::setPrintSettingsOpener([&] { ++printed; });
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    w->DBGridDDblClick();
    // Mode 2 here, against 1 for the kind editor.
    EXPECT_EQ(EditorMode, 2);
    // QPointer turns null when the form is deleted, so the check after closing is valid; a plain
    // pointer would dangle.
    QPointer<TFormHard> form = w->kindForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(main->currentChild(), form.data());
    EXPECT_TRUE(formFiles.isEmpty()); // not modal
    main->ToolButtonPri->click();
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(PrintRequest, 0);
    TFormHard::setPrintSettingsOpener({});
    // The print settings window was not there to take the form's lines.
    PrintLinesReady = 0;
    PrintTableMode = 0;
    PrintLines.clear();
    form->close();
    // Without this the closed form would still exist and the two checks below would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
}

// The shipped forms of a plain order: the fill shows the row, "Записать"
// writes it back.
TEST_F(JournalWindow, TheShippedOrderFormFillsAndSavesTheDocument)
{
    StationNumber = "2";
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    QStringList shownValues;
    // Plays the clerk in the real form: notes what the form was filled with, types over it and
    // saves.
    onForm = [&] {
        auto *form = qobject_cast<TFormHard *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        auto *number = form->findChild<QLineEdit *>("Edit1");
        auto *signer = form->findChild<QLineEdit *>("Edit2");
        auto *date = form->findChild<QDateEdit *>("DateTimePicker1");
        ASSERT_TRUE(number && signer && date);
        EXPECT_EQ(form->windowTitle(), "Приказ по личному составу");
        // Read before the edits are changed, so these are the values the form received from the
        // new row.
        shownValues << number->text() << date->date().toString("dd.MM.yyyy") << signer->text();
        number->setText("7-к");
        signer->setText("Директор Петров П.П.");
        date->setDate(QDate(2025, 5, 12));
        // The command for the coloured button goes into coun_frm, and ButtonVidClick has the form
        // carry it out. The file must be written first.
        WriteTextFile("coun_frm", "#КНОПКА-ЦВЕТНАЯ1.НАЖАТЬ.");
        form->ButtonVidClick();
    };
    focusDocuments(w);
    main->N27Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(shownValues, QStringList({"1", "01.05.2025", ""}));
    // The typed date has replaced 1 May, and the empty sb at the end shows that saving and closing
    // removed the mark.
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n", "n_prik", "data", "podp", "sb"}),
              QStringList({"1|7-к|12.05.2025|Директор Петров П.П.|"}));
    // Reopened, the form shows what was saved.
    shownValues.clear();
    onForm = [&] {
        auto *form = qobject_cast<TFormHard *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        shownValues << form->findChild<QLineEdit *>("Edit1")->text() << form->findChild<QLineEdit *>("Edit2")->text();
    };
    // ToolButton3 opens the list to all dates, so the document is found whatever date it was
    // given.
    w->ToolButton3->click();
    w->DBGridLDblClick();
    EXPECT_EQ(shownValues, QStringList({"7-к", "Директор Петров П.П."}));
}

// Adds one document of each shipped kind, so that every set of forms is opened, filled and saved
// in one run.
TEST_F(JournalWindow, EveryShippedKindsFormOpensAndSaves)
{
    StationNumber = "2";
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    for (int kind = 0; kind < 3; ++kind) {
        QString title;
        onForm = [&] {
            auto *form = qobject_cast<TFormHard *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            title = form->windowTitle();
            // The numbers differ by kind, 10/к to 12/к, so a row saved under the wrong kind would
            // show.
            form->findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("%1/к").arg(kind + 10));
            // On the first kind Edit2 is the signer, so it is left out and fio stays empty there.
            // On the other two the text ends up in fio.
            if (kind > 0)
                form->findChild<QLineEdit *>("Edit2")->setText(QStringLiteral("Сидоров С.С."));
            WriteTextFile("coun_frm", "#КНОПКА-ЦВЕТНАЯ1.НАЖАТЬ.");
            form->ButtonVidClick();
        };
        w->goToKindRow(kind);
        focusDocuments(w);
        main->N27Click();
        EXPECT_EQ(title, shown(w->DBGridD)[kind]);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(rowsOf(data(), Journal, {"n_vid", "n_prik", "fio"}),
              QStringList({"1|10/к|", "2|11/к|Сидоров С.С.", "3|12/к|Сидоров С.С."}));
}

// Edits a kind in the shipped editor instead of a made-up doc_frm, so the names of the form's
// fields and the table's must really match.
TEST_F(JournalWindow, TheShippedKindEditorEditsTheKind)
{
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    w->goToKindRow(1);
    QStringList seen;
    onForm = [&] {
        auto *form = qobject_cast<TFormHard *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        for (const char *e : {"Edit1", "Edit2", "Edit5", "Edit7"})
            seen << form->findChild<QLineEdit *>(e)->text();
        form->findChild<QLineEdit *>("Edit1")->setText("Приказ об отпуске");
        form->findChild<QLineEdit *>("Edit2")->setText("1");
        WriteTextFile("coun_frm", "#КНОПКА-ЦВЕТНАЯ1.НАЖАТЬ.");
        form->ButtonVidClick();
    };
    w->DBGridD->setFocus();
    main->N26Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(seen, QStringList({"Приказ о предоставлении отпуска", "0", "60,100,300,100,100", "potp1.frm"}));
    // Index 1 is kind 2. The group goes from 0 to 1 and the name changes; the widths, nAvto and
    // the form files were not touched and must come back from the editor unchanged.
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "grup", "nazv", "raz", "nAvto", "frm1", "frm4", "n_spr"})[1],
              "2|1|Приказ об отпуске|60,100,300,100,100|*|potp1.frm|potp4.frm|");
    EXPECT_EQ(shown(w->DBGridD)[1], "Приказ об отпуске");
}

// Builds the kinds table anew with the styling columns JIR, COLOR and FON, and checks the painted
// pixels, since the model alone would not show the fill.
TEST_F(JournalWindow, KindRowsTakeTheirStylingFields)
{
    QFile::remove(data() + "/DOCLISTK.DBF");
    ASSERT_TRUE(DbfTable::create(data(), "DOCLISTK.DBF",
                                 {{"N_VID", 'N', 4}, {"GRUP", 'N', 4}, {"NAZV", 'C', 60}, {"FIL", 'C', 60},
                                  {"NAM", 'C', 60}, {"RAZ", 'C', 60}, {"NAVTO", 'C', 1}, {"FRM1", 'C', 12},
                                  {"N_SPR", 'C', 1}, {"JIR", 'C', 1}, {"COLOR", 'C', 15}, {"FON", 'C', 15}}));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DOCLISTK.DBF"));
        for (int n : {1, 2}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("N_VID", n)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("NAZV", QStringLiteral("Вид %1").arg(n))) << t.errorText().toStdString();
            // The second kind alone is styled; the first serves as the comparison.
            if (n == 2) {
                EXPECT_TRUE(t.setValue("JIR", "*")) << t.errorText().toStdString();
                EXPECT_TRUE(t.setValue("FON", "желтый")) << t.errorText().toStdString();
            }
            ASSERT_TRUE(t.post());
        }
    }
    TFormJDoc *w = open();
    ASSERT_TRUE(w);
    // Row 0 is made current so that the highlight does not cover the background of the styled row.
    w->goToKindRow(0);
    QApplication::processEvents();
    // The picture is of the viewport because visualRect() counts from the viewport's corner; with
    // the whole table, the header would shift the points.
    const QImage shot = w->DBGridD->viewport()->grab().toImage();
    const QRect plain = w->DBGridD->visualRect(w->DataSourceD->index(0, 0));
    const QRect styled = w->DBGridD->visualRect(w->DataSourceD->index(1, 0));
    // The selected row keeps the highlight; the other is filled with its own background.
    EXPECT_EQ(QColor(shot.pixel(styled.right() - 3, styled.center().y())), QColor(255, 255, 0));
    EXPECT_NE(QColor(shot.pixel(plain.right() - 3, plain.center().y())), QColor(255, 255, 0));
}

} // namespace
