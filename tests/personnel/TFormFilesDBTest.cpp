/*
 * Drives the table browser window TFormFilesDB through the main window, on small DBF tables that
 * the fixtures write into a temporary folder. The base fixture prepares a field template and a
 * list of names, and the grid fixture adds a two-column table and opens it in the browser. Tests
 * act by calling handlers, by sending clicks and keys, or by relaying the address of a global
 * request variable through the main window. They then compare visible rows, captions, collected
 * messages and the files on disk. Request, filter and print values are globals shared with the
 * windows, so what one step leaves in them can change the next.
 */
#include "output/PrintDefaults.h"
#include "personnel/TFormFilesDB.h"

#include "support/GridReadability.h"
#include "support/MainWindowFixture.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TFormDelete.h"
#include "output/PrintJob.h"
#include "output/TFormPrnast.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <cerrno>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FilesDBTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because m_program is read from the current directory a few lines
        // below.
        enterWorkingFolder();
        // The print settings and the Excel export, as the program registers them.
        RegisterPrintOutput();
        m_program = QDir::currentPath();
        // A template name left here would enable the create command in the first window a test
        // opens.
        BrowserCurrentFile.clear();
        ASSERT_TRUE(DbfTable::create(tmp.path(), "CREATE.DBF",
                                     {{"file_n", 'C', 10}, {"file_w", 'C', 3}, {"file_t", 'C', 1}}));
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "CREATE.DBF"));
        // Each row describes one field of a table to be created: name, width as text, type letter.
        // The first tuple is spelled out because it fixes the element type for the bare brace
        // lists after it. SKIP carries a type that must yield no field.
        for (auto [n, w, ty] : {std::tuple{"NAME", "20", "C"}, {"KOD", "6", "N"}, {"DR", "8", "D"},
                                {"SKIP", "5", "S"}, {"SUM", "10", "F"}}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("file_n", n)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("file_w", w)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("file_t", ty)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
        // The same object opens people.dbf next, so the template is closed first.
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        ASSERT_TRUE(DbfTable::create(tmp.path(), "people.dbf", {{"FIO", 'C', 20}}));
        ASSERT_TRUE(t.open(tmp.path(), "people.dbf"));
        // The order matters to the search test: two neighbouring rows begin with the same letters,
        // with one row that does not match on either side of them.
        for (const char *n : {"Иванов", "Петров", "Петрова", "Сидоров"}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("FIO", QString::fromUtf8(n))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        openMainWindow();
        TFormFilesDB::Register();
    }
    void TearDown() override
    {
        // Undoes the Register call of SetUp, by the name that open() passes to the main window.
        WindowRegistry::unregisterWindow("TFormFilesDB");
        leaveFolders();
        BrowserCurrentFile.clear();
        // One test switches the language to English; without this the later tests, which expect
        // Russian captions, would inherit it.
        InterfaceLanguage.clear();
    }

    // Opens another browser each time it is called. The cast gives null when the current child is
    // of another type, so callers assert the result before using it.
    TFormFilesDB *open()
    {
        main->openChildWindow("TFormFilesDB");
        QApplication::processEvents();
        return qobject_cast<TFormFilesDB *>(main->currentChild());
    }

    // Selects a file as a user's click would. MatchFixedString ignores letter case, and exactly
    // one entry must match. The ASSERT leaves only this helper, so after a failure the calling
    // test still runs on.
    void choose(TFormFilesDB *w, const QString &file)
    {
        const auto items = w->FileListBox1->findItems(file, Qt::MatchFixedString);
        ASSERT_EQ(items.size(), 1) << file.toStdString();
        w->FileListBox1->setCurrentItem(items.first());
        // Changing the current item does not emit a click, so the handler is called directly.
        w->FileListBox1Click();
    }

    // Text of the first column in the window's current row. Character fields in a DBF are padded
    // with blanks, hence the trimming.
    QString rowText(TFormFilesDB *w) const
    {
        return w->DataSource1->index(w->currentRow(), 0).data().toString().trimmed();
    }

    // Absolute path of the working folder, used to build the full file names expected in captions
    // and in BrowserCurrentFile.
    QString m_program;
};

// The chosen template travels between windows in BrowserCurrentFile. The first window starts with
// it empty and keeps the create command disabled; choosing CREATE.DBF fills it.
TEST_F(FilesDBTest, CreateIsOfferedOnlyAfterTheTemplateWasChosen)
{
    TFormFilesDB *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Просмотр файлов");
    EXPECT_FALSE(w->N5->isEnabled());
    EXPECT_FALSE(w->ToolButton12->isEnabled());
    EXPECT_TRUE(w->DBGrid1->isHidden());
    choose(w, "CREATE.DBF");
    EXPECT_EQ(BrowserCurrentFile, m_program + "/CREATE.DBF");

    // The second window finds the name, enables the command and empties the variable, so the
    // choice is used up by one opening.
    TFormFilesDB *second = open();
    ASSERT_NE(second, w);
    EXPECT_TRUE(second->N5->isEnabled());
    EXPECT_TRUE(second->ToolButton12->isEnabled());
    EXPECT_TRUE(BrowserCurrentFile.isEmpty());
}

TEST_F(FilesDBTest, NewTableFromTheTemplate)
{
    TFormFilesDB *w = open();
    ASSERT_NE(w, nullptr);
    choose(w, "CREATE.DBF");
    w->FOpen();
    ASSERT_TRUE(w->Table1->isActive());

    struct Case
    {
        QString typed, caption;
    };
    // The order counts, as the cases share one window and one folder: the last entry is refused
    // only because the first has already created new1.DBF. The extension is accepted in either
    // letter case.
    const Case cases[] = {
        {"new1.DBF", " Файл new1.DBF  создан "},
        {"new2.dbf", " Файл new2.dbf  создан "},
        {"new3.txt", " Неверное название файла new3.txt"},
        {"new1.DBF", " Файл new1.DBF существует "},
    };
    for (const Case &c : cases) {
        w->N5Click();
        EXPECT_FALSE(w->Panel1->isHidden());
        EXPECT_EQ(w->BitBtn7->text(), " Создать ");
        // keyClicks adds to what the field holds, so the name from the previous round has to go
        // first.
        w->Edit1->clear();
        QTest::keyClicks(w->Edit1, c.typed);
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_TRUE(w->Panel1->isHidden());
    }
    EXPECT_FALSE(QFileInfo::exists(tmp.file("new3.txt")));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "new1.DBF"));
    QStringList names;
    for (const FieldDef &f : t.fields())
        names << f.name + ":" + QChar(f.type);
    EXPECT_EQ(names, QStringList({"NAME:C", "KOD:N", "DR:D", "SUM:F"})); // "S" gives no field
    // The template holds the width as the text "20"; here it has become a numeric field length.
    EXPECT_EQ(t.field(0).length, 20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A width of the template that is no whole number is said in the system's
// words, as every window says it, and no table is made.
TEST_F(FilesDBTest, AWidthThatIsNoNumberSaysSo)
{
    {
        // The inner block ends this table object's life before the browser opens the same file.
        // The first record is NAME, so its width changes from "20" to "2x".
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "CREATE.DBF"));
        ASSERT_TRUE(t.first() && t.edit());
        EXPECT_TRUE(t.setValue("file_w", "2x")) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    TFormFilesDB *w = open();
    ASSERT_NE(w, nullptr);
    choose(w, "CREATE.DBF");
    w->FOpen();
    w->N5Click();
    QTest::keyClicks(w->Edit1, "new9.DBF");
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{"\"2x\" - неверное число"});
    EXPECT_FALSE(QFileInfo::exists(tmp.file("new9.DBF")));
}

// Searching for "пет" ignores letter case. From row 0 it stops at Петров in row 1, the next
// request gives Петрова in row 2, and one more finds nothing, returns to row 0 and reports that in
// the caption.
TEST_F(FilesDBTest, SearchFindsTheCurrentRowFirstAndFindNextMovesOn)
{
    TFormFilesDB *w = open();
    ASSERT_NE(w, nullptr);
    choose(w, "people.dbf");
    w->N1->trigger(); // "Просмотр базы"
    ASSERT_FALSE(w->DBGrid1->isHidden());
    EXPECT_EQ(w->windowTitle(), "   " + m_program + "/people.dbf     FIO");

    main->relay(&FindNextRequest); // no search yet: the panel
    EXPECT_FALSE(w->Panel1->isHidden());
    EXPECT_EQ(w->Label1->text(), "Поиск по FIO = ");
    w->Edit1->setText("пет"); // QTest types ASCII only
    QTest::mouseClick(w->BitBtn7, Qt::LeftButton);
    EXPECT_EQ(rowText(w), "Петров");
    EXPECT_EQ(w->Label2->text(), "  Поиск по FIO = пет");

    // Starting a search tests the current row first, so the cursor stays on Петров. The relayed
    // FindNextRequest begins behind the current row; otherwise it would stop at the same match
    // again.
    w->BitBtn7->setText(" Начать поиск ");
    w->BitBtn7Click(); // from the current row itself
    EXPECT_EQ(rowText(w), "Петров");
    main->relay(&FindNextRequest);
    EXPECT_EQ(rowText(w), "Петрова");
    main->relay(&FindNextRequest);
    EXPECT_EQ(rowText(w), "Иванов");
    EXPECT_EQ(w->windowTitle(), "   " + m_program + "/people.dbf    Не найдено FIO = пет");
    EXPECT_TRUE(w->Label2->text().isEmpty());
    EXPECT_EQ(FindNextRequest, 0);

    // The picture goes into a folder beside the test binary. mkpath also succeeds when the folder
    // exists, and the result of saving is not checked.
    QDir().mkpath(QFileInfo(QString(VELNOR_TEST_BINARY)).absolutePath() + "/shots");
    w->subWindow()->grab().save(QFileInfo(QString(VELNOR_TEST_BINARY)).absolutePath() + "/shots/TFormFilesDB.png");
}

TEST_F(FilesDBTest, AddAndDeleteRowsAndFiles)
{
    TFormFilesDB *w = open();
    ASSERT_NE(w, nullptr);
    choose(w, "people.dbf");
    w->FOpen();
    main->relay(&AddRequest);
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(w->Table1->recordCount(), 5);

    int asked = 0;
    QString caption;
    // Answers each dialog the window raises: a TFormDelete is counted, its caption kept and its
    // delete button pressed, while others are rejected. The counter therefore shows whether a
    // deletion was asked about at all.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *del = qobject_cast<TFormDelete *>(d);
        if (!del) {
            d->reject(); // the notice before a file is deleted
            return;
        }
        ++asked;
        caption = del->windowTitle();
        del->BitBtnDel->click();
    });
    w->goToRow(0);
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // grid itself.
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, w->DBGrid1->visualRect(w->DataSource1->index(0, 0)).center());
    // With the grid clicked, this request removes a row and not a file: five records after the
    // addition become four.
    main->relay(&ConfirmFlag);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w->Table1->recordCount(), 4);
    EXPECT_EQ(ConfirmFlag, 0);

    // A file the disk will not let go stays, and the clerk hears why.
    choose(w, "CREATE.DBF");
    // Drops earlier texts, so that the single message expected below can only come from this
    // deletion.
    messages.clear();
    DiskIo::FaultPlan plan;
    plan.calls = DiskIo::FaultPlan::Remove;
    plan.error = EACCES;
    plan.sticky = true;
    // The plan is a local object passed by address. It must be taken back before it goes out of
    // scope, and before the next deletion, which has to succeed.
    DiskIo::setFaultPlan(&plan);
    w->N2Click();
    DiskIo::setFaultPlan(nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(QFileInfo::exists(tmp.file("CREATE.DBF")));
    EXPECT_EQ(messages.filter("нет права на запись").size(), 1) << messages.join("\n").toStdString();

    // A file of the list: asked with its name in the caption, then deleted.
    choose(w, "CREATE.DBF");
    w->N2Click();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(caption.endsWith("/CREATE.DBF")) << caption.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.file("CREATE.DBF")));
    // The open table is never deleted so.
    choose(w, "people.dbf");
    // The counter stays at 3, so the refusal comes before any TFormDelete dialog is shown.
    w->N2Click();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(QFileInfo::exists(tmp.file("people.dbf")));
}

TEST_F(FilesDBTest, EnglishCaptionsAndEscCloses)
{
    // Set before the window opens, since the captions are checked straight after opening.
    InterfaceLanguage = "E";
    TFormFilesDB *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Other bases");
    EXPECT_EQ(w->BitBtn7->text(), "Find");
    EXPECT_EQ(w->BitBtn2->text(), "Cancel");
    QPointer<TFormFilesDB> guard(w);
    QTest::keyClick(w->Edit1, Qt::Key_Escape);
    // Deferred deletion normally waits for control to return to the event loop, which does not
    // happen inside a test body. Delivering those events here destroys the closed window, and the
    // QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Starts each test with nums.dbf open and unfiltered in the browser, so the tests can address
// cells by row and column.
class FilesDBGridTest : public FilesDBTest
{
protected:
    void SetUp() override
    {
        FilesDBTest::SetUp();
        ASSERT_TRUE(DbfTable::create(tmp.path(), "nums.dbf", {{"FIO", 'C', 10}, {"KOD", 'N', 3}}));
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "nums.dbf"));
        // Unsorted on purpose of the checks below: Petrov and the code 2 both occur twice, which
        // shows filters narrowing and equal sort keys, and O'Hara brings a quote into a filter
        // constant.
        for (auto [n, k] : {std::pair{"Petrov", 3}, {"Ivanov", 2}, {"Petrov", 2}, {"O'Hara", 1}}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("FIO", n)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("KOD", k)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        // An expression left by an earlier test would be joined to the first exact filter.
        FilterExpression.clear();
        w = open();
        ASSERT_NE(w, nullptr);
        choose(w, "nums.dbf");
        w->FOpen();
        ASSERT_TRUE(w->Table1->isActive());
    }
    // Sets the grid's current cell and the window's current row together. The column matters as
    // well, since the exact filter and the sort work on the current one. Rows count within the
    // filtered view.
    void at(int row, int column)
    {
        w->DBGrid1->setCurrentIndex(w->DataSource1->index(row, column));
        w->goToRow(row);
    }
    // Reads the grid's model, so the list follows the current filter and order. Each row comes out
    // as name/code, for example "Petrov/3".
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < w->DataSource1->rowCount(); ++r)
            out << w->DataSource1->index(r, 0).data().toString().trimmed() + "/" +
                       w->DataSource1->index(r, 1).data().toString().trimmed();
        return out;
    }
    // Null until SetUp has opened the window; a fatal failure there keeps the test body from
    // running.
    TFormFilesDB *w = nullptr;
};

TEST_F(FilesDBGridTest, ExactFiltersAccumulateJoinTheBuilderAndCancel)
{
    at(0, 0);
    main->relay(&ExactFilterRequest);
    EXPECT_EQ(rows(), QStringList({"Petrov/3", "Petrov/2"}));
    // Row 1 of the filtered view is Petrov/2, so the second condition is KOD = 2. The earlier
    // filter is wrapped in brackets and joined with "and"; text is quoted, numbers are not.
    at(1, 1);
    main->relay(&ExactFilterRequest);
    EXPECT_EQ(BrowserExactFilter, "((FIO = 'Petrov')) and (KOD = 2)");
    EXPECT_EQ(w->windowTitle(), "   " + BrowserCurrentFile + "  Фильтр " + BrowserExactFilter);
    EXPECT_EQ(rows(), QStringList({"Petrov/2"}));

    main->relay(&CancelFilterRequest);
    EXPECT_TRUE(BrowserExactFilter.isEmpty());
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(w->windowTitle(), "   " + BrowserCurrentFile);

    // The builder's expression is joined to a later exact filter; an
    // apostrophe in a value stays inside the constant.
    FilterExpression = "KOD < 3";
    // Assigning FilterExpression sends no request, so the grid still shows four rows and row 3 is
    // O'Hara.
    at(3, 0);
    main->relay(&ExactFilterRequest);
    // BrowserExactFilter holds just the exact part, with the apostrophe doubled. The table's own
    // filter carries both parts, each in brackets.
    EXPECT_EQ(BrowserExactFilter, "(FIO = 'O''Hara')");
    EXPECT_EQ(w->Table1->filter(), "((FIO = 'O''Hara')) and (KOD < 3)");
    EXPECT_EQ(rows(), QStringList({"O'Hara/1"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(FilesDBGridTest, FilterBuilderGetsTheColumnsAndItsExpressionIsApplied)
{
    QStringList names, types;
    // Stands in for the filter builder. It runs while the dialog is up, reads the column names and
    // types the browser has supplied, then returns its answer through FilterExpression and
    // FilterAccepted.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        names = FilterFieldNames;
        types = FilterFieldTypes;
        FilterExpression = "fio = 'petrov'"; // letter case does not matter
        FilterAccepted = 1;
        d->accept();
    });
    main->relay(&FilterRequest);
    EXPECT_EQ(names, QStringList({"FIO", "KOD"}));
    EXPECT_EQ(types, QStringList({"C", "N"}));
    EXPECT_EQ(FilterFieldCount, 2);
    EXPECT_EQ(rows(), QStringList({"Petrov/3", "Petrov/2"}));
    EXPECT_EQ(FilterRequest, 0);

    // Refused by the builder: the filter stays as it was.
    SystemWindow::setDialogAnswerer([](QDialog *d) { FilterAccepted = 0; d->reject(); });
    main->relay(&FilterRequest);
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(FilesDBGridTest, SortRewritesTheFileByTheCurrentColumnUnlessIndexed)
{
    // Column 1 is KOD, so the codes 3, 2, 2, 1 become 1, 2, 2, 3. Ivanov stays ahead of Petrov at
    // code 2, as before the sort.
    at(0, 1);
    main->relay(&IndexRequest);
    EXPECT_EQ(rows(), QStringList({"O'Hara/1", "Ivanov/2", "Petrov/2", "Petrov/3"}));
    EXPECT_EQ(w->currentRow(), 0);

    // An empty nums.mdx beside the table is enough to make it count as indexed. Sorting by FIO
    // would put Ivanov first; O'Hara still being first shows that the rows were left alone.
    QFile mdx(tmp.file("nums.mdx"));
    ASSERT_TRUE(mdx.open(QIODevice::WriteOnly));
    mdx.close();
    at(0, 0);
    main->relay(&IndexRequest);
    EXPECT_EQ(messages, QStringList({" Файл " + BrowserCurrentFile + " индексирован "}));
    EXPECT_EQ(rows().first(), "O'Hara/1");
}

TEST_F(FilesDBGridTest, RowMovesSwapWithTheNeighbourAndStopAtTheEnds)
{
    at(0, 0);
    // Moves Petrov/3 down one place, and the current row follows it from 0 to 1. ToolButton11 then
    // moves the same record back up.
    QTest::mouseClick(w->ToolButton14, Qt::LeftButton);
    EXPECT_EQ(rows(), QStringList({"Ivanov/2", "Petrov/3", "Petrov/2", "O'Hara/1"}));
    EXPECT_EQ(w->currentRow(), 1);
    w->ToolButton11Click();
    EXPECT_EQ(rows().first(), "Petrov/3");
    EXPECT_EQ(w->currentRow(), 0);
    w->ToolButton11Click(); // first row up: nothing
    at(3, 0);
    w->ToolButton14Click(); // last row down: nothing
    EXPECT_EQ(rows(), QStringList({"Petrov/3", "Ivanov/2", "Petrov/2", "O'Hara/1"}));
    EXPECT_EQ(w->currentRow(), 3);
    EXPECT_TRUE(messages.isEmpty());
    // Stored so.
    DbfTable t;
    // A separate table object reads the file while the browser still has it open, so this checks
    // the stored order and not the grid's.
    ASSERT_TRUE(t.open(tmp.path(), "nums.dbf"));
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.text("FIO").trimmed(), "Petrov");
}

TEST_F(FilesDBGridTest, PrintHandsTheColumnModelOverAndReopensTheTable)
{
    at(0, 0);
    main->relay(&ExactFilterRequest);
    int shown = 0;
    QString table;
    // Notes the table name while the print dialog is up, then rejects it. The name is expected
    // without a folder.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        ++shown;
        table = PrintTableFile;
        d->reject();
    });
    main->relay(&PrintRequest);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(table, "nums.dbf");
    EXPECT_EQ(PrintFieldNames, QStringList({"FIO", "KOD"}));
    EXPECT_EQ(PrintTableMode, 1);
    EXPECT_EQ(PrintRequest, 0);
    ASSERT_TRUE(w->Table1->isActive());
    EXPECT_EQ(rows().size(), 2); // the filter is back

    // A table of another folder is not printed.
    QDir(tmp.path()).mkdir("sub");
    ASSERT_TRUE(DbfTable::create(tmp.path() + "/sub", "other.dbf", {{"A", 'C', 2}}));
    // Only the browser moves to the subfolder; the working folder stays. The request therefore
    // ends in a message, and the dialog count remains 1.
    w->showFolder(tmp.path() + "/sub");
    choose(w, "other.dbf");
    w->FOpen();
    main->relay(&PrintRequest);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages.last(), "  Печать только из текущего каталога ");
}

TEST_F(FilesDBGridTest, ExcelRequestExportsInsteadOfThePrintWindow)
{
    int shown = 0;
    QStringList opened;
    SystemWindow::setDialogAnswerer([&](QDialog *d) { ++shown; d->reject(); });
    // Catches the exported document instead of opening it. The lambda refers to a local list, so
    // it is removed again right after the request.
    Seams::setDocumentOpener([&](const QString &f) { opened << f; return true; });
    // Set before the print request, which then takes the export path; it must be back at 0
    // afterwards, or the next print would export too.
    ExcelRequest = 1;
    main->relay(&PrintRequest);
    Seams::setDocumentOpener({});
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(ExcelRequest, 0);
    EXPECT_TRUE(w->Table1->isActive());
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(FilesDBGridTest, RememberWindowWritesItsRow)
{
    // The table of window positions is made here, as the fixtures do not create it. The browser's
    // row is found by its name, "FormFilesDB", so saving twice still leaves one record.
    ASSERT_TRUE(DbfTable::create(tmp.path(), "okna.dbf",
                                 {{"name", 'C', 20}, {"Top", 'N', 5}, {"Left", 'N', 5}, {"Height", 'N', 5},
                                  {"Width", 'N', 5}}));
    main->relay(&SaveWindowRequest);
    main->relay(&SaveWindowRequest); // the same row again, not a second one
    EXPECT_EQ(SaveWindowRequest, 0);
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "okna.dbf"));
    ASSERT_EQ(t.recordCount(), 1);
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.text("name").trimmed(), "FormFilesDB");
    EXPECT_EQ(t.value("Width").toInt(), w->subWindow()->width());
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    // A browser opened later takes the place.
    TFormFilesDB *second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->subWindow()->geometry(), w->subWindow()->geometry());
}

} // namespace

namespace {

// Uses nums.dbf as the fixture opened it. The check returns a list of texts and passes when it is
// empty, so a failure prints the entries concerned.
TEST_F(FilesDBGridTest, EveryTitleAndShownValueCanBeRead)
{
    EXPECT_EQ(CutGridTexts(w->DBGrid1), QStringList());
}

} // namespace
