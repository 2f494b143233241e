/*
 * Runs the staff schedule window against small DBF tables rebuilt before every test. Most tests
 * open it through the main window, pass the address of a global request flag to relay, and then
 * read back the table, the code counter and the flags. The row form finishes by itself here, so a
 * message handler plays the user's part by writing doc_frm while the form's message is shown. The
 * chooser tests skip the main menu: they set ChooserMode first and then create the window or call
 * RunChooser.
 */
#include "output/PrintDefaults.h"
#include "personnel/TFormPoDol.h"
#include "personnel/RecordHandoff.h"

#include "support/GridReadability.h"
#include "support/MainWindowFixture.h"
#include "support/TableRows.h"
#include "output/PrintJob.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TFormDelete.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <utility>
#include <memory>

namespace {

// Order of the '|'-separated parts in every string that rows() returns, for example
// "Директор|5000.5|10|A|001|КРАСНЫЙ|a". klas, stat and s_stat are not in the list, so a change to
// them does not show in row comparisons.
const QStringList Fields = {"DOL", "DOL1", "RAZR", "KAT", "KDOL", "COLOR", "COLOR1"};

class PoDolTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The print settings and the Excel export, as the program registers them.
        RegisterPrintOutput();
        enterDataFolder();
        // A global that outlives the test, so it is set to 0 both here and in TearDown.
        ChooserMode = 0;
        // Two widths matter to later tests: kdol has three characters, which caps codes at 999,
        // and razr has no decimals, so an answer of 12.5 is stored as 12.
        ASSERT_TRUE(DbfTable::create(data(), "DOL.DBF",
                                     {{"dol", 'C', 40}, {"dol1", 'N', 10, 2}, {"razr", 'N', 2}, {"klas", 'N', 2},
                                      {"kat", 'C', 10}, {"stat", 'N', 3}, {"s_stat", 'N', 3}, {"kdol", 'C', 3},
                                      {"color", 'C', 15}, {"color1", 'C', 15}}));
        // Each position covers another delete case through DANN.DBF below: 001 has an employee
        // marked R, 002 one marked U, and 003 nobody.
        addPosition("Директор", 5000.5, 10, "001", "КРАСНЫЙ", "a");
        addPosition("Бухгалтер", 3000, 8, "002", "", "b");
        addPosition("Водитель", 2000, 4, "003", "", "");
        ASSERT_TRUE(DbfTable::create(data(), "KOD_IND.DBF", {{"kdol", 'N', 6}}));
        {
            DbfTable t;
            ASSERT_TRUE(t.open(data(), "KOD_IND.DBF"));
            // The counter starts well above the codes in use, so a new code of 042 can only come
            // from the counter; one past the highest position would be 004.
            ASSERT_TRUE(t.append() && t.setValue("kdol", 41) && t.post());
        }
        ASSERT_TRUE(DbfTable::create(data(), "DANN.DBF", {{"KOD", 'N', 6}, {"KDOL", 'C', 3}, {"METKA", 'C', 1}}));
        {
            DbfTable t;
            ASSERT_TRUE(t.open(data(), "DANN.DBF"));
            // The delete test relies on these marks: R counts as working and blocks the deletion,
            // U as dismissed and does not.
            ASSERT_TRUE(t.append() && t.setValue("KOD", 1) && t.setValue("KDOL", "001") &&
                        t.setValue("METKA", "R") && t.post());
            ASSERT_TRUE(t.append() && t.setValue("KOD", 2) && t.setValue("KDOL", "002") &&
                        t.setValue("METKA", "U") && t.post());
        }
        openMainWindow();
        TFormPoDol::Register();
        SystemWindow::setDialogAnswerer([this](QDialog *d) {
            // Recorded before any button is pressed, so a test can tell which dialogs appeared
            // even when they were declined.
            dialogs << d->metaObject()->className();
            // Only the delete question gets a click. With confirmDelete off it is left unanswered,
            // which the delete test expects to count as a refusal.
            if (auto *del = qobject_cast<TFormDelete *>(d); del && confirmDelete)
                del->BitBtnDel->click();
            if (onDialog)
                onDialog(d);
        });
    }
    void TearDown() override
    {
        WindowRegistry::unregisterWindow("TFormPoDol");
        leaveFolders();
        ChooserMode = 0;
        CardPositionCode.clear();
    }

    // Appends one record; klas, stat and s_stat stay unset. A failed ASSERT leaves only this
    // function, not SetUp, but gtest still skips the test body once SetUp has recorded a fatal
    // failure.
    void addPosition(const QString &dol, double sal, int razr, const QString &kdol, const QString &color,
                     const QString &color1)
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DOL.DBF"));
        ASSERT_TRUE(t.append() && t.setValue("dol", dol) && t.setValue("dol1", sal) && t.setValue("razr", razr) &&
                    t.setValue("kat", "A") && t.setValue("kdol", kdol) && t.setValue("color", color) &&
                    t.setValue("color1", color1) && t.post());
    }

    // Reads the table from disk rather than the grid, so it shows what was really stored.
    // Character fields in a DBF are padded with blanks, hence the trimming.
    QStringList rows() const { return TableRows::texts(data(), "DOL.DBF", Fields, TableRows::Values::Trimmed); }

    // Last code given out, read through a table object of its own. ASSERT macros need a void
    // function, so they cannot be used here.
    qint64 counter() const
    {
        DbfTable t;
        t.open(data(), "KOD_IND.DBF");
        t.first();
        return t.integer("kdol");
    }

    // Opens the window by the main menu's handler with mode 4. Gives nullptr when no child window
    // is active or the active one is of another class; callers check for that before going on.
    TFormPoDol *openSchedule()
    {
        ChooserMode = 4;
        main->S_MenuStatClick();
        QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<TFormPoDol *>(sub->widget()) : nullptr;
    }

    // Class names of the dialogs shown so far, in order of appearance.
    QStringList dialogs;
    bool confirmDelete = true;
    std::function<void(QDialog *)> onDialog;
};

TEST_F(PoDolTest, ShowsTheScheduleAsAnMdiChild)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), " Штатное расписание ");
    EXPECT_FALSE(w->ToolBar1->isHidden());
    ASSERT_EQ(w->DataSource1->rowCount(), 3);
    // The table has ten fields but the grid eight columns: color and color1 are stored without
    // being shown.
    ASSERT_EQ(w->DataSource1->columnCount(), 8);
    EXPECT_EQ(w->DataSource1->headerData(0, Qt::Horizontal).toString(), "Должность");
    EXPECT_EQ(w->DataSource1->headerData(7, Qt::Horizontal).toString(), "КД");
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 353);
    EXPECT_EQ(w->currentRow(), 0);
    EXPECT_EQ(ChooserMode, 4) << "activation leaves the mode alone";
    w->grab().save(tmp.path() + "/podol.png");
}

// Follows the counter through three requests: the copy takes 42, the abandoned add 43 and the
// answered add 44. Code 043 is used up although its row is gone, so a code once given out is not
// handed out again.
TEST_F(PoDolTest, AddAllocatesTheNextCodeAndCopyCopiesEveryField)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    main->relay(&CopyRequest);
    EXPECT_EQ(counter(), 42);
    ASSERT_EQ(rows().size(), 4);
    // The copy of row 0 differs from it only in the code, which is padded with zeros to the
    // field's three characters.
    EXPECT_EQ(rows()[3], "Директор|5000.5|10|A|042|КРАСНЫЙ|a");

    // The new row is edited at once; its form left without an answer
    // ("Отказ", Esc) adds no position, shown or stored.
    main->relay(&AddRequest);
    EXPECT_EQ(counter(), 43);
    EXPECT_EQ(FormLayoutFile, "kr_dol1.frm") << "the new row is edited at once";
    EXPECT_EQ(rows().size(), 4) << "an abandoned add leaves no empty row";
    EXPECT_EQ(w->DataSource1->rowCount(), 4);
    // The selection rests on the copied row, the last one left after the abandoned add.
    EXPECT_EQ(w->currentRow(), 3);
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(CopyRequest, 0);

    // Answered, the new position stays with what the form gave.
    Seams::setMessageHandler([this](const QString &m) {
        messages << m;
        // An answer line is the field name, a fixed suffix and the value between bars. Only DOL is
        // answered here, so the colours of the new row stay empty.
        tmp.write("doc_frm", encodeText(QStringLiteral("#DOL.ЗНАЧЕНИЕ.|Кассир|\r\n")));
    });
    main->relay(&AddRequest);
    EXPECT_EQ(counter(), 44);
    ASSERT_EQ(rows().size(), 5);
    // Compares the name, the code and the two colours; the salary, grade and category in between
    // are left open.
    EXPECT_TRUE(rows()[4].startsWith("Кассир|") && rows()[4].endsWith("|044||")) << rows()[4].toStdString();
    EXPECT_EQ(w->DataSource1->rowCount(), 5);
    EXPECT_EQ(w->DataSource1->data(w->DataSource1->index(4, 0)).toString().trimmed(), "Кассир");
}

TEST_F(PoDolTest, LockedCountersChangeNothing)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    DbfTable lock;
    // Holding the counter table exclusively keeps the window from taking a new code, so neither
    // request may add a row.
    ASSERT_TRUE(lock.open(data(), "KOD_IND.DBF", OpenMode::Exclusive));
    main->relay(&AddRequest);
    main->relay(&CopyRequest);
    // Must come before counter(), which opens the same table itself.
    EXPECT_TRUE(lock.close()) << lock.errorText().toStdString();
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(counter(), 41);
    EXPECT_TRUE(messages.contains(" База блокирована "));
    EXPECT_EQ(AddRequest, 0);
}

TEST_F(PoDolTest, DeleteIsRefusedOnlyForWorkingEmployees)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    main->relay(&ConfirmFlag); // row 0: held by a working employee
    EXPECT_EQ(rows().size(), 3);
    EXPECT_TRUE(dialogs.contains("TFormSoob"));
    // The refusal comes instead of the delete question, not after it.
    EXPECT_FALSE(dialogs.contains("TFormDelete"));
    EXPECT_EQ(ConfirmFlag, 0);

    w->goToRow(1); // held only by a dismissed employee
    confirmDelete = false;
    main->relay(&ConfirmFlag);
    EXPECT_EQ(rows().size(), 3) << "declined";
    confirmDelete = true;
    // Selects the row again, so this step does not depend on where the declined deletion left the
    // selection.
    w->goToRow(1);
    main->relay(&ConfirmFlag);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_TRUE(rows()[1].startsWith("Водитель"));
}

// ToolButton3 moves the current position up and ToolButton5 moves it down. With rows 0, 1, 2 the
// first position travels to 1, 0, 2 and then to 1, 2, 0; at either end the click only gives a
// message. The order is checked in the stored table.
TEST_F(PoDolTest, MovesExchangeRowsAndStopAtTheEnds)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    const QStringList before = rows();
    w->ToolButton3Click();
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(messages.contains(" Начало справочника "));
    w->ToolButton5Click();
    EXPECT_EQ(rows(), (QStringList{before[1], before[0], before[2]}));
    // The next click relies on this: if the selection stayed on row 0, another position would be
    // moved.
    EXPECT_EQ(w->currentRow(), 1) << "the moved position stays selected";
    w->ToolButton5Click();
    EXPECT_EQ(rows(), (QStringList{before[1], before[2], before[0]}));
    w->ToolButton5Click();
    EXPECT_EQ(rows(), (QStringList{before[1], before[2], before[0]}));
    EXPECT_TRUE(messages.contains(" Конец справочника "));
}

TEST_F(PoDolTest, EditHandsTheRowToTheFormAndStoresItsResult)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    w->goToRow(1);
    // A left-over answer of an earlier form is never applied.
    tmp.write("doc_frm", encodeText(QStringLiteral("#DOL.ЗНАЧЕНИЕ.|Старое|\r\n")));
    // What the form's scripts leave behind: the form files are not part of
    // the fixture, so the form reports them missing and closes; its answer
    // is written while that message is shown.
    Seams::setMessageHandler([this](const QString &m) {
        messages << m;
        // Each line is a case of its own: a plain replacement, a blank for a number (stored as 0),
        // a fraction for a field without decimals (12.5 becomes 12), and a field the table does
        // not have, which is skipped.
        tmp.write("doc_frm", encodeText(QStringLiteral("#DOL.ЗНАЧЕНИЕ.|Главбух|\r\n#DOL1.ЗНАЧЕНИЕ.| |\r\n"
                                                       "#RAZR.ЗНАЧЕНИЕ.|12.5|\r\n#NOSUCH.ЗНАЧЕНИЕ.|x|\r\n")));
    });
    main->relay(&EditRequest);
    // doc_buf is what the window hands to the form: for each field checked here a value, a type
    // and, for KDOL, a size.
    QFile b(tmp.path() + "/doc_buf");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QString buffer = decodeText(b.readAll());
    EXPECT_EQ(FormLayoutFile, "kr_dol1.frm");
    EXPECT_EQ(FormTransitionFile, "kr_dol4.frm");
    EXPECT_TRUE(buffer.contains("#DOL.ЗНАЧЕНИЕ.|Бухгалтер")) << buffer.toStdString();
    EXPECT_TRUE(buffer.contains("#DOL1.ЗНАЧЕНИЕ.|3000|\r\n#DOL1.ТИП.|F|\r\n"));
    EXPECT_TRUE(buffer.contains("#KDOL.ТИП.|C|\r\n#KDOL.РАЗМЕР.|3|\r\n"));
    // Fields absent from the answer keep their values: category A, code 002 and the second colour
    // b.
    EXPECT_EQ(rows()[1], "Главбух|0|12|A|002||b");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/doc_frm"));
    EXPECT_EQ(EditRequest, 0);
}

// Nothing writes doc_frm once the edit has begun, so the file left from before is the only one
// there. It has to be removed without reaching the row.
TEST_F(PoDolTest, StaleFormResultIsNeverApplied)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    tmp.write("doc_frm", encodeText(QStringLiteral("#DOL.ЗНАЧЕНИЕ.|Старое|\r\n")));
    const QStringList before = rows();
    main->relay(&EditRequest);
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/doc_frm"));
}

TEST_F(PoDolTest, BlankFormResultChangesNothing)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    Seams::setMessageHandler([this](const QString &m) {
        messages << m;
        // The file exists but holds only blanks and a line end, so this is an empty answer rather
        // than none.
        tmp.write("doc_frm", "  \r\n");
    });
    const QStringList before = rows();
    main->relay(&EditRequest);
    EXPECT_EQ(rows(), before);
}

TEST_F(PoDolTest, PrintAndExportDescribeTheGrid)
{
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    main->relay(&PrintRequest);
    EXPECT_TRUE(dialogs.contains("TFormPrnast"));
    EXPECT_EQ(PrintTableMode, 1);
    // The eight shown columns in table order; the two colour fields are left out of the print as
    // they are of the grid.
    EXPECT_EQ(PrintFieldNames, (QStringList{"dol", "dol1", "razr", "klas", "kat", "stat", "s_stat", "kdol"}));
    // Index 6 is the title belonging to s_stat in the list above. value() gives an empty string
    // for a short list, so a missing title fails the check instead of crashing.
    EXPECT_EQ(PrintTitles.value(6), "СВШ");
    EXPECT_EQ(PrintTableFile, "DOL.DBF");
    EXPECT_EQ(PrintTextBefore, " Штатное расписание ");
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/DOL.DBF")) << "local copy made";
    EXPECT_EQ(w->DataSource1->rowCount(), 3) << "list opened again";
    EXPECT_EQ(PrintRequest, 0);

    dialogs.clear();
    // The export travels by the same PrintRequest; ExcelRequest set beforehand is what makes the
    // window skip the print dialog.
    ExcelRequest = 1;
    main->relay(&PrintRequest);
    EXPECT_FALSE(dialogs.contains("TFormPrnast"));
    EXPECT_EQ(ExcelRequest, 0);
    EXPECT_EQ(w->DataSource1->rowCount(), 3);
}

TEST_F(PoDolTest, NoFourDigitCodes)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "KOD_IND.DBF"));
        t.first();
        // The next code would be 1000, one digit more than kdol can hold. The copy must be refused
        // with the counter still at 999.
        ASSERT_TRUE(t.edit() && t.setValue("kdol", 999) && t.post());
    }
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    main->relay(&CopyRequest);
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(counter(), 999);
    EXPECT_TRUE(messages.contains(" Коды должностей исчерпаны "));
}

TEST_F(PoDolTest, ChooserReturnsTheChosenCodeOrNothing)
{
    // The code set beforehand decides which row the chooser starts on: "002" is row 1.
    CardPositionCode = "002";
    ChooserMode = 5;
    auto *w = new TFormPoDol;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    EXPECT_TRUE(w->ToolBar1->isHidden());
    EXPECT_EQ(w->currentRow(), 1);
    QPointer<TFormPoDol> guard = w;
    const QRect cell = w->DBGrid1->visualRect(w->DBGrid1->model()->index(2, 1));
    ASSERT_TRUE(cell.isValid());
    // What the desktop delivers for a double click: press, release, double
    // click, release.
    QWidget *viewport = w->DBGrid1->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
    // The double click may already have destroyed the window and its viewport, so the last release
    // is sent only while the guarded pointer still holds.
    if (guard)
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, cell.center());
    // WA_DeleteOnClose deletes by a deferred event, and no event loop is running here to deliver
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // A value of 2 reports that a position was chosen; after Escape the flag stays 0.
    EXPECT_EQ(AddRequest, 2);
    EXPECT_EQ(CardPositionCode.trimmed(), "003");

    // Clears the 2 left by the first half, otherwise the check after Escape would read the old
    // answer.
    AddRequest = 0;
    ChooserMode = 5;
    w = new TFormPoDol;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    guard = w;
    QTest::keyClick(w->DBGrid1, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(ChooserMode, 0);
}

TEST_F(PoDolTest, ChooserOpensOverTheAskingWindowInsideTheScreen)
{
    QWidget asking;
    const QRect screen = asking.screen()->availableGeometry();
    asking.setGeometry(screen.adjusted(0, 40, 0, 0));
    asking.show();
    ChooserMode = 5;
    QRect shown;
    // Set before RunChooser, which does not return until the chooser closes. The timer fires
    // inside that wait, notes the geometry and closes the window without a choice.
    QTimer::singleShot(0, [&shown] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            shown = w->geometry();
            w->close();
        }
    });
    EXPECT_FALSE(TFormPoDol::RunChooser(&asking));
    // The rectangle stays invalid if no modal window appeared, and the position checks below would
    // then mean nothing.
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(screen.contains(shown)) << "the chooser stays on the screen";
    EXPECT_GT(shown.top(), screen.top()) << "room is left for its title bar";
    // The distance is horizontal plus vertical: centres 10 apart across and 40 down give 50 and
    // pass.
    EXPECT_LE((shown.center() - asking.geometry().center()).manhattanLength(), 60)
        << "it opens over the window that asks for it";
}

} // namespace

namespace {

TEST_F(PoDolTest, EveryTitleAndShownValueCanBeRead)
{
    // The client area as the main window reports it at start-up.
    const int oldWidth = std::exchange(MainClientWidth, 1270), oldHeight = std::exchange(MainClientHeight, 880);
    TFormPoDol *w = openSchedule();
    ASSERT_NE(w, nullptr);
    // CutGridTexts returns the texts that do not fit their cells, so an empty list is the good
    // result.
    EXPECT_EQ(CutGridTexts(w->DBGrid1), QStringList());
    EXPECT_TRUE(QRect(0, 0, MainClientWidth, MainClientHeight).contains(w->subWindow()->geometry()));
    MainClientWidth = oldWidth;
    MainClientHeight = oldHeight;
}

} // namespace

namespace {

// What the row's form stores is read whole: the category, the salary and
// the posts widen their columns, after an edit and after an add alike.
TEST_F(PoDolTest, ValuesTheFormStoresCanBeRead)
{
    // row is where the answered values must appear: the edit changes row 1, the add appends after
    // the three existing positions, at row 3.
    struct Case {
        const char *what;
        int *request;
        int row;
    } cases[] = {{"edit", &EditRequest, 1}, {"add", &AddRequest, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0])
            startOver();
        TFormPoDol *w = openSchedule();
        ASSERT_NE(w, nullptr);
        // Nothing is cut before the request, so a text cut afterwards must come from the values
        // stored by the form.
        ASSERT_EQ(CutGridTexts(w->DBGrid1), QStringList());
        const int kat = w->DataSource1->columnOfField("kat");
        const int before = w->DBGrid1->columnWidth(kat);
        w->goToRow(1);
        Seams::setMessageHandler([this](const QString &m) {
            messages << m;
            // The values fill their fields: "специалист" has the ten characters of kat, 1234567.50
            // the ten of dol1, and 125 the three of stat.
            tmp.write("doc_frm", encodeText(QStringLiteral("#DOL.ЗНАЧЕНИЕ.|Кладовщик|\r\n#KAT.ЗНАЧЕНИЕ.|специалист|\r\n"
                                                           "#DOL1.ЗНАЧЕНИЕ.|1234567.5|\r\n#STAT.ЗНАЧЕНИЕ.|125|\r\n")));
        });
        main->relay(c.request);
        // Lets queued events run before the column widths are measured.
        QCoreApplication::processEvents();
        ASSERT_EQ(w->DataSource1->index(c.row, kat).data().toString(), "специалист");
        EXPECT_GT(w->DBGrid1->columnWidth(kat), before);
        EXPECT_EQ(CutGridTexts(w->DBGrid1), QStringList());
        if (c.request == &AddRequest)
            w->window()->grab().save(QDir::tempPath() + "/podol_kat.png");
    }
}

TEST_F(PoDolTest, MissingScheduleLeavesNoEmptyWindow)
{
    ASSERT_TRUE(QFile::remove(data() + "/DOL.DBF"));
    EXPECT_EQ(openSchedule(), nullptr);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 0);
    // Exactly one message: the failure is reported, and reported once.
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
