/*
 * Checks the list of user reference books and the windows opened from it against the tables on
 * disk. A description row names a table, its columns, widths and types and carries marks for its
 * folder and its access; a double click on the name column opens the book. Tests often change the
 * description table directly, and an open list sees this only after it is reread. Rights follow
 * the global StationNumber, which has to be set before the list opens. Request flags are set first
 * and carried out when the window is activated, while dialogs get their answers from the fixture.
 */
#include "output/PrintDefaults.h"
// The user reference books: the description list TSpPolForm and the book
// window TSpForm over the shipped example book.
#include "CardFileFixture.h"
#include "support/GridReadability.h"
#include "support/GridTyping.h"
#include "support/TableRows.h"
#include "support/WindowFaultSweep.h"
#include "platform/db/TableUndo.h"

#include "output/PrintJob.h"
#include "platform/db/DatasetModel.h"
#include <QMdiArea>
#include "personnel/TSpForm.h"
#include "personnel/TSpPolForm.h"
#include "personnel/UserBooks.h"
#include "shell/DataGrid.h"
#include "shell/Starter.h"
#include "shell/TFormDelete.h"
#include "shell/TFormVopr.h"
#include "shell/WindowPlaces.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace cardfile;

// Reads a starter text from the source tree as UTF-8. A file that cannot be opened records a
// failure and gives an empty text, so the caller goes on to its own check.
QString starterText(const QString &name)
{
    QFile f(QStringLiteral(VELNOR_SOURCE_DIR "/starter/data/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Each test starts with two descriptions: row 0 is the shipped book in the shared folder, number
// 1, and row 1 is the local read-only book, number 7. Row numbers and expected numbers in the
// tests build on this pair.
class UserBooksTest : public CardFileTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the steps below need its folders.
        CardFileTest::SetUp();
        RegisterPrintOutput(); // print and Excel go through the window registry
        QString error;
        for (const char *name : {"SPPOLK.DBF", "SPR_UVOL.DBF"})
            ASSERT_TRUE(Starter::createTableFromText(starterText(QString::fromLatin1(name) + ".txt"), data(),
                                                     QString::fromLatin1(name), &error))
                << error.toStdString();
        // A second description: a local read-only book whose table lies in
        // the program folder, shown with every field.
        ASSERT_TRUE(DbfTable::create(tmp.path(), "LOCAL.DBF", {FieldDef("A", 'C', 5), FieldDef("B", 'C', 5)}));
        {
            // The inner block closes this handle before any window opens the table.
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "LOCAL.DBF"));
            ASSERT_TRUE(t.append() && t.setValue("A", "x") && t.post());
        }
        // The values follow the field order given at addDescription. The empty fourth one, Net,
        // places the table in the program folder, and the "*" in the eleventh, rw, makes the book
        // read-only.
        addDescription({"7", "Местный", "LOCAL", "", "", "", "", "", "", "", "*", ""});
        // Notes the class of each dialog before answering it, so tests can check which questions
        // were asked and how many. Deletion follows the confirm flag, the TFormVopr question is
        // answered with its first button, and other dialogs are rejected.
        SystemWindow::setDialogAnswerer([this](QDialog *d) {
            dialogs << QString::fromLatin1(d->metaObject()->className());
            if (auto *del = qobject_cast<TFormDelete *>(d))
                (confirm ? del->BitBtnDel : del->BitBtnNoDel)->click();
            else if (auto *q = qobject_cast<TFormVopr *>(d))
                q->BitBtn1->click();
            else
                d->reject();
        });
        // The list is opened by its registered name, so this has to come before openList().
        TSpPolForm::Register();
    }
    void TearDown() override
    {
        CardFileTest::TearDown();
        WindowRegistry::unregisterWindow("TSpPolForm");
        // The current description is global. Without this reset, a book opened by one test would
        // still be there for the next, and one test checks that it is empty.
        CurrentBook = BookDescription();
    }

    // Nom Nam Dbase Net Name Fields len Tip Filte Lan rw met
    void addDescription(const QStringList &v)
    {
        // Twelve names, matched by position with the values passed in. A shorter list leaves the
        // remaining fields empty, as value(i) returns an empty string past the end.
        static const char *const fields[] = {"Nom", "Nam", "Dbase", "Net", "Name", "Fields",
                                             "len", "Tip", "Filte", "Lan", "rw", "met"};
        DbfTable t;
        ASSERT_TRUE(t.open(data(), UserBooks::DescriptionTable));
        ASSERT_TRUE(t.append());
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(t.setValue(QString::fromLatin1(fields[i]), v.value(i))) << t.errorText().toStdString();
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    }
    // Column f of every description, in table order.
    QStringList descriptions(const QString &f = "Nam") const
    {
        QStringList out;
        DbfTable t;
        EXPECT_TRUE(t.open(data(), UserBooks::DescriptionTable));
        for (t.first(); !t.eof(); t.next())
            out << t.text(f);
        return out;
    }
    // Gives one column in file order, so it also shows whether a sort really rewrote the table. An
    // empty folder stands for the shared data folder.
    QStringList bookRows(const QString &folder = QString(), const QString &table = "SPR_UVOL.DBF",
                         const QString &field = "KOD") const
    {
        QStringList out;
        DbfTable t;
        EXPECT_TRUE(t.open(folder.isEmpty() ? data() : folder, table));
        for (t.first(); !t.eof(); t.next())
            out << t.text(field);
        return out;
    }

    // The list reads again what the test wrote beside it.
    static void reread(TSpPolForm *list)
    {
        // The table is refreshed before the model reloads, so that the model does not take up the
        // old rows again.
        list->TableSpPl1->refresh();
        list->DataSourceSpPl1->reload();
    }
    // Activates the list after opening it, because a pending request is carried out on activation.
    TSpPolForm *openList()
    {
        auto *w = qobject_cast<TSpPolForm *>(main->openChildWindow("TSpPolForm"));
        if (w)
            Tzelt_o::activateChild(w);
        return w;
    }
    // The list opened and the book of its first row.
    TSpForm *openFirstBook()
    {
        TSpPolForm *list = openList();
        EXPECT_NE(list, nullptr);
        return list ? openBook(list, 0) : nullptr;
    }
    // Opens the book of a list row by a double click on the name column. If the number of child
    // windows has not changed, the book was refused and the result is null; otherwise the last
    // child is the new one, as the list comes in creation order. The book is activated before it
    // is returned.
    TSpForm *openBook(TSpPolForm *list, int row)
    {
        EXPECT_TRUE(list->goToRow(row));
        const int before = int(main->mdiArea()->subWindowList().size());
        list->DBGridSpPl1DblClick(1);
        const auto subs = main->mdiArea()->subWindowList();
        if (subs.size() == before)
            return nullptr;
        auto *book = qobject_cast<TSpForm *>(subs.last()->widget());
        if (book)
            Tzelt_o::activateChild(book);
        return book;
    }
    // Moves to a column within the current row. With no current row the index would be -1, so row
    // 0 is taken instead.
    void column(TSpForm *w, int c)
    {
        w->DBGridSp1->setCurrentIndex(w->DataSourceSp1->index(qMax(0, w->currentRow()), c));
    }

    QStringList dialogs;
    // The answer to deletion questions; tests set it to false to refuse.
    bool confirm = true;
};

TEST_F(UserBooksTest, BookTableNamesAreBareNamesOfTheFolder)
{
    struct Case
    {
        const char *name;
        bool accepted;
    };
    // Accepted names consist of Latin or Cyrillic letters, digits and underscores, with at most
    // one DBF extension in either case. The refused ones hold an empty name, separators, a drive,
    // blanks, quotes, another extension or a doubled one.
    const Case cases[] = {
        {"SPR_UVOL", true},  {"spr1.dbf", true},     {"Справ_2", true},   {"LOCAL.DBF", true},
        {"", false},         {"../DANN", false},     {"..\\DANN", false}, {"C:DANN", false},
        {"/etc/passwd", false}, {"A B", false},      {"A.TXT", false},    {"x\"y", false},
        {"DANN;DROP", false}, {"DANN' --", false},   {"SPR.DBF.DBF", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserBooks::IsBareTableName(QString::fromUtf8(c.name)), c.accepted) << c.name;

    // A refused name opens nothing and reaches no path.
    addDescription({"9", "Чужой", "..\\DANN", "*", "", "", "", "", "", "", "", ""});
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    // Row 2, after the two descriptions of the fixture.
    EXPECT_EQ(openBook(list, 2), nullptr);
    EXPECT_EQ(messages, QStringList(UserBooks::BadNameMessage("..\\DANN")));
    // The name is checked before the description becomes the current one, so a refusal leaves no
    // trace in the global.
    EXPECT_TRUE(CurrentBook.Dbase.isEmpty());
}

TEST_F(UserBooksTest, ListShowsItsColumnsByWorkstation)
{
    for (const char *station : {"1", "2"}) {
        StationNumber = station;
        TSpPolForm *list = openList();
        ASSERT_NE(list, nullptr);
        // Station "1" has one column more than station "2": the read-only mark, at index 10.
        EXPECT_EQ(list->columnFields().size(), StationNumber == "1" ? 11 : 10);
        EXPECT_EQ(list->DataSourceSpPl1->headerData(1, Qt::Horizontal).toString(), "Название справочника");
        EXPECT_GE(list->DBGridSpPl1->columnWidth(4), 280);
        EXPECT_EQ(list->windowTitle(), "Справочники пользователя");
        EXPECT_EQ(list->DataSourceSpPl1->rowCount(), 2);
        // The working folder got its copy.
        EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/SPPOLK.DBF"));
        // The read-only mark toggles only where its column is shown.
        list->goToRow(0);
        list->DBGridSpPl1DblClick(10);
        EXPECT_EQ(descriptions("rw").first(), StationNumber == "1" ? "*" : "");
        // On station "1" this clears the mark again, so the second round starts from the same
        // table.
        list->DBGridSpPl1DblClick(10);
        list->subWindow()->close();
    }
}

TEST_F(UserBooksTest, MarksCopiesMovesAndGuardedDeletes)
{
    StationNumber = "1";
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    // Toggles: "*" and empty in turn; other columns do nothing.
    list->goToRow(1);
    // Column indexes match the order of the description fields: 3 is Net and 9 is Lan. The local
    // book had neither mark, so both turn from empty to "*".
    list->DBGridSpPl1DblClick(3);
    EXPECT_EQ(descriptions("Net"), QStringList({"*", "*"}));
    list->DBGridSpPl1DblClick(9);
    EXPECT_EQ(descriptions("Lan"), QStringList({"*", "*"}));
    list->DBGridSpPl1DblClick(9);
    EXPECT_EQ(descriptions("Lan"), QStringList({"*", ""}));
    list->DBGridSpPl1DblClick(3);
    list->DBGridSpPl1DblClick(5);
    list->DBGridSpPl1DblClick(0);
    EXPECT_EQ(descriptions("Net"), QStringList({"*", ""}));
    // No book was opened by the clicks on the mark columns or on columns 0 and 5; the list is
    // still the single child window.
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    // Copying the first row numbers it after the last one (7).
    list->goToRow(0);
    list->ToolButton4->click();
    EXPECT_EQ(descriptions("Nom"), QStringList({"1", "7", "8"}));
    EXPECT_EQ(descriptions(), QStringList({"Причины увольнения", "Местный", "Причины увольнения"}));
    // The copy takes over the other fields too, not just the name.
    EXPECT_EQ(descriptions("Fields").last(), "KOD,NAME,STAT");
    // The copy is appended at the end and becomes the current row.
    EXPECT_EQ(list->currentRow(), 2);

    // Moving: the description and its lock mark move, the number stays.
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), UserBooks::DescriptionTable));
        t.first();
        // Sets the lock mark beside the open list, hence the reread that follows.
        ASSERT_TRUE(t.edit() && t.setValue("met", "*") && t.post());
    }
    reread(list);
    list->goToRow(0);
    // Moves the current row down by one; ToolButton11 below moves it up. The selection goes with
    // the description.
    list->ToolButton9->click();
    EXPECT_EQ(descriptions(), QStringList({"Местный", "Причины увольнения", "Причины увольнения"}));
    EXPECT_EQ(descriptions("met"), QStringList({"", "*", ""}));
    EXPECT_EQ(descriptions("Nom"), QStringList({"1", "7", "8"}));
    EXPECT_EQ(list->currentRow(), 1);
    list->ToolButton11->click();
    EXPECT_EQ(descriptions("met"), QStringList({"*", "", ""}));
    EXPECT_EQ(list->currentRow(), 0);
    messages.clear();
    // Row 0 cannot go up and the last row cannot go down: each try gives one message, in this
    // order.
    list->ToolButton11->click();
    list->goToRow(2);
    list->ToolButton9->click();
    EXPECT_EQ(messages, QStringList({" Начало справочника ", " Конец справочника "}));

    // Typing on the locked row is discarded; on another row it edits.
    list->goToRow(0);
    QTest::keyClicks(list->DBGridSpPl1, "Z");
    EXPECT_FALSE(list->DBGridSpPl1->editing());
    // Row 1 is the read-only "Местный". Its mark prevents deletion, as shown below, but not
    // editing of the description, so the typed key replaces the name.
    list->goToRow(1);
    list->DBGridSpPl1->setCurrentIndex(list->DataSourceSpPl1->index(1, 1));
    QTest::keyClicks(list->DBGridSpPl1, "Z");
    EXPECT_TRUE(list->DBGridSpPl1->editing());
    list->DBGridSpPl1->commitPending();
    EXPECT_EQ(descriptions().at(1), "Z");

    // Delete: a read-only description ("Местный") is kept without a question.
    list->goToRow(1);
    EXPECT_EQ(descriptions("rw"), QStringList({"", "*", ""})) << messages.join("|").toStdString();
    dialogs.clear();
    // The request is raised first and carried out by the activation. It must be cleared even
    // though the deletion is turned down, or the next activation would try again.
    ConfirmFlag = 1;
    Tzelt_o::activateChild(list);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(descriptions().size(), 3);
    EXPECT_EQ(ConfirmFlag, 0);
    // Refused, then confirmed; the book's table stays.
    list->goToRow(2);
    confirm = false;
    list->ToolButton3->click();
    EXPECT_EQ(descriptions().size(), 3);
    confirm = true;
    list->ToolButton3->click();
    // Two questions for two clicks. The read-only row before them asked nothing.
    EXPECT_EQ(dialogs, QStringList({"TFormDelete", "TFormDelete"}));
    EXPECT_EQ(descriptions("Nom"), QStringList({"1", "7"}));
    EXPECT_TRUE(QFileInfo::exists(data() + "/SPR_UVOL.DBF"));
    // The relayed window place is the list's own.
    QFile layouts(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/okna.dbf.txt"));
    ASSERT_TRUE(layouts.open(QIODevice::ReadOnly));
    // The place can be stored only once this table exists, so it is created from the starter text
    // before the request.
    ASSERT_TRUE(Starter::createTableFromText(QString::fromUtf8(layouts.readAll()), tmp.path(), "okna.dbf"));
    SaveWindowRequest = 1;
    Tzelt_o::activateChild(list);
    EXPECT_EQ(SaveWindowRequest, 0);
    QRect place;
    EXPECT_TRUE(ReadWindowPlace(UserBooks::FormName, &place));
}

TEST_F(UserBooksTest, ViewOnlyWorkstationChangesNothing)
{
    // An empty station number means view only.
    StationNumber.clear();
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    // Three columns joined into one list make a snapshot that changes with a toggled mark, a new
    // or deleted row, a move or a renumbering.
    const QStringList before = descriptions("Net") + descriptions() + descriptions("Nom");
    list->goToRow(0);
    list->DBGridSpPl1DblClick(3);
    list->ToolButton4->click();
    list->ToolButton9->click();
    list->ToolButton3->click();
    list->ToolButton5->click();
    QTest::keyClicks(list->DBGridSpPl1, "Z");
    EXPECT_FALSE(list->DBGridSpPl1->editing());
    EXPECT_EQ(descriptions("Net") + descriptions() + descriptions("Nom"), before);
    EXPECT_FALSE(dialogs.contains("TFormDelete"));
    // The book opens, but neither deletes nor sorts.
    TSpForm *book = openBook(list, 0);
    ASSERT_NE(book, nullptr);
    EXPECT_FALSE(book->QuerySp()->isLive());
    column(book, 1);
    book->ToolButton3->click();
    book->ToolButton1->click();
    // Sorting by this column would change the order, as the sort test shows, so the untouched
    // order proves that neither button had an effect.
    EXPECT_EQ(bookRows(), QStringList({"01", "02", "03", "04"}));
    EXPECT_TRUE(messages.contains(" Режим для только просмотра "));
}

TEST_F(UserBooksTest, BooksOpenOnTheirDescription)
{
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    TSpForm *book = openBook(list, 0);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->windowTitle(), "Причины увольнения");
    EXPECT_EQ(book->book().Dbase, "SPR_UVOL.DBF");
    // The query takes the whole table; which columns appear, and under which titles, comes from
    // the description.
    EXPECT_EQ(book->QuerySp()->statement(), "Select * From \"SPR_UVOL.DBF\"");
    EXPECT_TRUE(book->QuerySp()->isLive());
    ASSERT_EQ(book->DataSourceSp1->columnCount(), 3);
    EXPECT_EQ(book->DataSourceSp1->headerData(1, Qt::Horizontal).toString(), "Причина");
    EXPECT_GE(book->DBGridSp1->columnWidth(1), 250);
    EXPECT_EQ(book->DataSourceSp1->rowCount(), 4);
    EXPECT_TRUE(book->Panel1->isHidden());

    // A read-only book without the language mark: every field, no editing.
    TSpForm *local = openBook(list, 1);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->book().Dbase, "LOCAL.DBF");
    EXPECT_FALSE(local->QuerySp()->isLive());
    EXPECT_EQ(local->DataSourceSp1->headerData(0, Qt::Horizontal).toString(), "A");
    // The description names no columns, so both fields of the table are shown under their own
    // names.
    EXPECT_EQ(local->DataSourceSp1->columnCount(), 2);
    EXPECT_EQ(local->DBGridSp1->editTriggers(), QAbstractItemView::NoEditTriggers);
    local->ToolButton1->click();
    // The single row is still there: a read-only book answers the delete button with a message.
    EXPECT_EQ(bookRows(tmp.path(), "LOCAL.DBF", "A"), QStringList({"x"}));
    EXPECT_TRUE(messages.contains(" Справочник только для просмотра "));

    // Missing files name the path that was tried.
    messages.clear();
    addDescription({"8", "Нет", "NONE", "", "", "", "", "", "", "", "", ""});
    addDescription({"9", "Нет2", "NONE2.DBF", "*", "", "", "", "", "", "", "", ""});
    reread(list);
    EXPECT_EQ(openBook(list, 2), nullptr);
    EXPECT_EQ(openBook(list, 3), nullptr);
    // Both messages show how the path is formed. "NONE" gets the missing extension and, without
    // the Net mark, no folder, while "NONE2.DBF" has the mark and is looked for under DataPath.
    EXPECT_EQ(messages, QStringList({"Файл NONE.DBF не существует", "Файл " + DataPath + "NONE2.DBF не существует"}));
    // A bad width stops the columns there.
    messages.clear();
    // The width list is "50,abc". The first column is built, the second stops at the text that is
    // no number, so one column and one message remain while the window still opens.
    addDescription({"10", "Кривой", "SPR_UVOL", "*", "Код,Причина", "KOD,NAME", "50,abc", "", "", "*", "", ""});
    reread(list);
    TSpForm *bad = openBook(list, 4);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->DataSourceSp1->columnCount(), 1);
    EXPECT_EQ(messages.size(), 1);
    // The first window kept its own description.
    EXPECT_EQ(book->windowTitle(), "Причины увольнения");
    // The global follows the book opened last. A window must therefore use its own copy of the
    // description, which is why the first title above is unchanged.
    EXPECT_EQ(CurrentBook.Nam, "Кривой");
}

TEST_F(UserBooksTest, EveryTitleAndValueShownIsReadable)
{
    // A long reason in the shipped book.
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "SPR_UVOL.DBF"));
        ASSERT_TRUE(t.append() && t.setValue("KOD", 99) &&
                    t.setValue("NAME", "По соглашению сторон с выплатой выходного пособия в размере трёх окладов") &&
                    t.post());
    }
    // The widths 20 and 40 are set low on purpose: the grid has to widen its columns to the titles
    // and values instead of taking the numbers as they are.
    addDescription({"11", "Справочник с очень длинным названием для проверки", "SPR_UVOL", "*", "Код,Причина",
                    "KOD,NAME", "20,40", "", "", "*", "", ""});
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(CutGridTexts(list->DBGridSpPl1).join(u'\n').toStdString(), "");
    // Row 2 is the description just added. Both rows show the same table, once with its shipped
    // widths and once with the narrow ones.
    for (int row : {0, 2}) {
        TSpForm *book = openBook(list, row);
        ASSERT_NE(book, nullptr) << row;
        QApplication::processEvents();
        EXPECT_EQ(CutGridTexts(book->DBGridSp1).join(u'\n').toStdString(), "") << row;
    }
}

TEST_F(UserBooksTest, SearchSortDeleteAndQuotesInABook)
{
    TSpForm *book = openFirstBook();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->goToRow(0));
    column(book, 1);
    // Entering a column makes its field the one to search by, and the window title and the search
    // label name it.
    book->DBGridSp1ColEnter();
    EXPECT_EQ(book->windowTitle(), "Причины увольнения     NAME");
    EXPECT_EQ(book->Label1->text(), "Поиск по NAME = ");
    // The first find-next request shows the panel, the next one the label.
    FindNextRequest = 1;
    Tzelt_o::activateChild(book);
    EXPECT_FALSE(book->Panel1->isHidden());
    EXPECT_EQ(FindNextRequest, 0);

    struct Case
    {
        const char *typed;
        int from;
        int row;
        const char *caption;
    };
    // The search starts below the current row and does not wrap round. "по" from row 0 finds row
    // 1, although row 0 begins with it as well; from row 1 nothing follows, and the cursor goes to
    // row 0. The last case fails for the same reason, since its text stands in row 0 and the
    // search starts at row 3. A found value is shown in capitals, a missing one as it was typed.
    const Case cases[] = {
        {"по", 0, 1, "Причины увольнения    Найдено значение NAME = ПО"},
        {"по", 1, 0, "Причины увольнения    Не найдено NAME = по"},
        {"ПЕРЕВОД", 0, 3, "Причины увольнения    Найдено значение NAME = ПЕРЕВОД"},
        {"x' or '1'='1", 0, 0, "Причины увольнения    Не найдено NAME = x' or '1'='1"},
        {"; DROP TABLE", 2, 0, "Причины увольнения    Не найдено NAME = ; DROP TABLE"},
        {"По собственному желанию", 3, 0, "Причины увольнения    Не найдено NAME = По собственному желанию"},
    };
    // Taken before the searches and compared after each one: the typed text must not become part
    // of the query, whatever quotes it holds.
    const QString statement = book->QuerySp()->statement();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(book->goToRow(c.from));
        column(book, 1);
        book->Edit1->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(book->Edit1, Qt::Key_Return);
        EXPECT_EQ(book->currentRow(), c.row);
        EXPECT_EQ(book->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(book->QuerySp()->statement(), statement);
    }
    // Nothing happens with a blank search text; "Отказ" hides the panel.
    book->Edit1->setText("  ");
    // The title still shows the result of the last case, so a blank text did not start a search.
    book->BitBtn2->click();
    EXPECT_EQ(book->windowTitle(), QString::fromUtf8(cases[5].caption));
    book->BitBtn1->click();
    EXPECT_TRUE(book->Panel1->isHidden());
    EXPECT_TRUE(book->Edit1->text().isEmpty());

    // A double quote typed in a cell is refused.
    messages.clear();
    column(book, 1);
    QTest::keyClicks(book->DBGridSp1, "\"");
    EXPECT_EQ(messages, QStringList(" Символ \" замените на одинарные кавычки "));
    EXPECT_FALSE(book->DBGridSp1->editing());

    // Sort by the reason, rows rewritten in the table.
    column(book, 1);
    book->ToolButton3->click();
    // bookRows() reads in file order, so the new sequence shows that the records themselves were
    // rewritten.
    EXPECT_EQ(bookRows(), QStringList({"03", "04", "01", "02"}));
    EXPECT_EQ(book->DataSourceSp1->rowCount(), 4);
    // A production index refuses the sort.
    QFile(data() + "/SPR_UVOL.mdx").open(QIODevice::WriteOnly);
    column(book, 0);
    messages.clear();
    book->ToolButton3->click();
    EXPECT_EQ(messages, QStringList(" Файл " + DataPath + "SPR_UVOL.DBF индексирован "));
    EXPECT_EQ(bookRows(), QStringList({"03", "04", "01", "02"}));

    // Delete, refused then confirmed.
    ASSERT_TRUE(book->goToRow(0));
    confirm = false;
    // The refusal goes through the relayed request and the confirmation through the button, so
    // both ways to delete are covered.
    ConfirmFlag = 1;
    Tzelt_o::activateChild(book);
    EXPECT_EQ(bookRows().size(), 4);
    confirm = true;
    book->ToolButton1->click();
    EXPECT_EQ(bookRows(), QStringList({"04", "01", "02"}));
    EXPECT_EQ(ConfirmFlag, 0);
}

TEST_F(UserBooksTest, PrintAndExcelOfABook)
{
    TSpForm *book = openFirstBook();
    ASSERT_NE(book, nullptr);
    PrintRequest = 1;
    Tzelt_o::activateChild(book);
    EXPECT_TRUE(dialogs.contains("TFormPrnast"));
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(PrintTableMode, 1);
    EXPECT_EQ(PrintFieldNames, QStringList({"KOD", "NAME", "STAT"}));
    EXPECT_EQ(PrintTitles, QStringList({"Код", "Причина", "Статья"}));
    ASSERT_EQ(PrintWidths.size(), 3);
    EXPECT_GE(PrintWidths.at(1), 250);
    // The print takes the width from the grid as shown, not the number in the description.
    EXPECT_EQ(PrintWidths.at(1), book->DBGridSp1->columnWidth(1));
    EXPECT_EQ(PrintColumnCount, 3);
    EXPECT_EQ(PrintTableFile, "SPR_UVOL.DBF");
    EXPECT_EQ(PrintTextBefore, book->windowTitle());
    // The shared book's rows reach the working folder for the print.
    EXPECT_EQ(bookRows(tmp.path()), QStringList({"01", "02", "03", "04"}));

    dialogs.clear();
    QStringList opened;
    // Replaces the program that would open the finished file, so the export can be checked without
    // starting anything. The empty opener below takes the replacement away again.
    Seams::setDocumentOpener([&](const QString &f) { opened << f; return true; });
    ExcelRequest = 1;
    // With both requests set, the Excel request decides: one file is opened, no print dialog
    // appears, and both flags are cleared. If one stayed set, the print request further down would
    // export again.
    PrintRequest = 1;
    Tzelt_o::activateChild(book);
    Seams::setDocumentOpener({});
    EXPECT_FALSE(dialogs.contains("TFormPrnast"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened.first()).isFile());
    EXPECT_EQ(ExcelRequest, 0);
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_TRUE(PrintNumericFields.isEmpty());
    // The next print prints.
    PrintRequest = 1;
    Tzelt_o::activateChild(book);
    EXPECT_TRUE(dialogs.contains("TFormPrnast"));
}

TEST_F(UserBooksTest, RebuildKeepsValuesByNameAndStopsOnAValueThatDoesNotFit)
{
    StationNumber = "1";
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    // Rewrites the layout of the first description directly in the table. The list has to be
    // reread afterwards, or the rebuild would use the old layout.
    auto setDescription = [&](const QString &fields, const QString &len, const QString &tip) {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), UserBooks::DescriptionTable));
        t.first();
        ASSERT_TRUE(t.edit() && t.setValue("Fields", fields) && t.setValue("len", len) && t.setValue("Tip", tip)
                    && t.post());
    };
    // The shipped book rebuilds as it is described.
    list->goToRow(0);
    list->ToolButton5->click();
    EXPECT_EQ(messages, QStringList("Конец преобразования"));
    EXPECT_EQ(bookRows(QString(), "SPR_UVOL.DBF", "NAME").first(), "По собственному желанию");
    messages.clear();
    // A new date column, the article dropped, the reason kept by name.
    setDescription("NAME, KOD,DATA", "100,3,80", "C,C,D");
    reread(list);
    list->goToRow(0);
    list->ToolButton5->click();
    EXPECT_TRUE(dialogs.contains("TFormVopr"));
    EXPECT_EQ(messages, QStringList("Конец преобразования"));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "SPR_UVOL.DBF"));
        ASSERT_EQ(t.fieldCount(), 3);
        EXPECT_EQ(t.field(0).name, "NAME");
        EXPECT_EQ(t.field(0).length, 100);
        EXPECT_EQ(t.field(2).type, 'D');
        t.first();
        EXPECT_EQ(t.text("KOD"), "01");
        EXPECT_EQ(t.text("NAME"), "По собственному желанию");
    }
    // The working table of the rebuild must not be left behind in the program folder.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/SPPOL_N.DBF"));

    // Too narrow for the reasons: nothing changes, the message says why.
    messages.clear();
    // "По собственному желанию" has 23 characters and cannot go into 10, so the rebuild stops and
    // its message names the field.
    setDescription("NAME,KOD", "10,3", "C,C");
    reread(list);
    list->ToolButton5->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("NAME")) << messages.first().toStdString();
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "SPR_UVOL.DBF"));
        // The description now lists two fields, so three fields mean that the table from the
        // earlier rebuild is still in place.
        EXPECT_EQ(t.fieldCount(), 3);
    }
    // Descriptions that cannot make a table are refused before any file.
    struct Case
    {
        const char *fields, *len, *tip;
    };
    // In turn: a field named twice, a blank inside a name, length zero, an unknown type, no fields
    // at all, and characters a field name may not hold. Each gives exactly one message.
    const Case bad[] = {{"NAME,NAME", "10,10", "C,C"}, {"NA ME", "10", "C"}, {"X", "0", "C"},
                        {"X", "10", "Q"},          {"", "", ""},           {"DANN\";--", "5", "C"}};
    for (const Case &c : bad) {
        messages.clear();
        setDescription(c.fields, c.len, c.tip);
        reread(list);
        list->ToolButton5->click();
        EXPECT_EQ(messages.size(), 1) << c.fields;
    }
    // A book held open elsewhere is not touched.
    setDescription("NAME,KOD", "100,3", "C,C");
    reread(list);
    messages.clear();
    {
        // The exclusive handle lives for this block only. It has to be released before the table
        // is opened again for the checks below.
        DbfTable holder;
        ASSERT_TRUE(holder.open(data(), "SPR_UVOL.DBF", OpenMode::Exclusive));
        list->ToolButton5->click();
    }
    EXPECT_EQ(messages, QStringList("База SPR_UVOL.DBF занята другим пользователем, структура не изменена"));
    DbfTable t;
    ASSERT_TRUE(t.open(data(), "SPR_UVOL.DBF"));
    EXPECT_EQ(t.fieldCount(), 3);
    EXPECT_EQ(t.recordCount(), 4);
}

TEST_F(UserBooksTest, DescriptionListsKeepBlanksBeforeACommaOnly)
{
    // The blank after a comma is dropped, the one before a comma stays in the item. A comma at the
    // end adds no empty item, and a blank at the very start of the list is kept.
    EXPECT_EQ(UserBooks::ListItems("KOD, NAME ,STAT"), QStringList({"KOD", "NAME ", "STAT"}));
    EXPECT_EQ(UserBooks::ListItems("A,B,"), QStringList({"A", "B"}));
    EXPECT_EQ(UserBooks::ListItems(" A"), QStringList({" A"}));
    EXPECT_EQ(UserBooks::WithExtension("SPR"), "SPR.DBF");
    // The extension is recognised in either case and is not added twice.
    EXPECT_EQ(UserBooks::WithExtension("spr.dbf"), "spr.dbf");
}

} // namespace

namespace {

TEST_F(UserBooksTest, RowsAreEditedAndAddedInTheBookGrid)
{
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    TSpForm *book = openBook(list, 0);
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->goToRow(1));
    column(book, 2);
    QTest::keyClicks(book->DBGridSp1, "7");
    ASSERT_TRUE(book->DBGridSp1->editing());
    // An open cell editor is a child of the grid's viewport, which is how it can be found here.
    auto *editor = book->DBGridSp1->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 30) << "a cell takes no more than its field holds";
    EXPECT_EQ(editor->text(), "7") << "the key that opened the cell replaced its value";
    QTest::keyClicks(editor, "7");
    // A double quote typed into the cell is refused there too.
    messages.clear();
    QTest::keyClicks(editor, "\"");
    EXPECT_EQ(messages, QStringList(" Символ \" замените на одинарные кавычки "));
    book->DBGridSp1->commitPending();
    EXPECT_EQ(bookRows(QString(), "SPR_UVOL.DBF", "STAT").at(1), "77");
    // Insert adds an empty row at the end and stands on it.
    QTest::keyClick(book->DBGridSp1, Qt::Key_Insert);
    EXPECT_EQ(bookRows(), QStringList({"01", "02", "03", "04", ""}));
    EXPECT_EQ(book->currentRow(), 4);
    column(book, 0);
    QTest::keyClicks(book->DBGridSp1, "0");
    // The first key opens the cell and the second has to go to its editor. Editors of earlier
    // cells may still be waiting for deletion, so the key goes to a visible one.
    for (QLineEdit *e : book->DBGridSp1->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            QTest::keyClicks(e, "5");
    book->DBGridSp1->commitPending();
    EXPECT_EQ(bookRows().last(), "05");
    // A read-only book adds nothing.
    TSpForm *local = openBook(list, 1);
    ASSERT_NE(local, nullptr);
    QTest::keyClick(local->DBGridSp1, Qt::Key_Insert);
    EXPECT_EQ(bookRows(tmp.path(), "LOCAL.DBF", "A"), QStringList({"x"}));
}

TEST_F(UserBooksTest, CopyOnAnEmptyListMakesDescriptionOne)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), UserBooks::DescriptionTable));
        // The loop has no step to the next record, because after a deletion the table already
        // stands on the following one.
        for (t.first(); !t.eof();)
            ASSERT_TRUE(t.deleteRecord());
    }
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->DataSourceSpPl1->rowCount(), 0);
    // Nothing to delete or move: no question, no message.
    list->ToolButton3->click();
    list->ToolButton9->click();
    EXPECT_TRUE(dialogs.isEmpty());
    // With no row to copy, the button adds a blank description instead, and the numbering starts
    // at 1.
    list->ToolButton4->click();
    EXPECT_EQ(descriptions("Nom"), QStringList({"1"}));
    EXPECT_EQ(descriptions(), QStringList({""}));
}

} // namespace

TEST_F(UserBooksTest, WhatIsTypedIntoTheBookGridStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    const QList<int> columns{0, 1, 2};
    TSpPolForm *list = openList();
    ASSERT_NE(list, nullptr);
    for (const bool sameRow : {true, false})
        for (const int wait : GridTyping::Waits()) {
            // This text also goes into the typed values, so each round stores something different
            // and cannot pass on what the round before it left.
            const QString trace = QStringLiteral("%1 row, %2 ms").arg(sameRow ? "same" : "another").arg(wait);
            SCOPED_TRACE(trace.toStdString());
            TSpForm *book = openBook(list, 0);
            ASSERT_NE(book, nullptr);
            book->DBGridSp1->setFocus();
            const QStringList before = GridTyping::shown(book->DBGridSp1, columns);
            ASSERT_EQ(before.size(), 4);
            // The article of the last row, then a reason: each begins as the
            // first row's value does.
            const Typed article{3, 2, QStringLiteral("ст. 9, ") + trace};
            const Typed reason{sameRow ? 3 : 1, 1, QStringLiteral("По причине, ") + trace};
            GridTyping::typeTwo(book->DBGridSp1, article, reason, wait);
            const QStringList expected = GridTyping::withTyped(before, columns, {article, reason});
            EXPECT_EQ(GridTyping::shown(book->DBGridSp1, columns), expected);
            // Compared without sorting, unlike in the phone book: the book window shows its rows
            // in table order.
            EXPECT_EQ(TableRows::texts(data(), "SPR_UVOL.DBF", {"KOD", "NAME", "STAT"}, TableRows::Values::Trimmed),
                      expected);
            book->subWindow()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// The description list's moves and copy under a disk that fails at each of
// their writes in turn (WindowFaultSweep.h): told, never shown done and not
// stored, no description lost, doubled or numbered twice.
TEST_F(UserBooksTest, EveryWriteTheDiskRefusesIsToldAndNoDescriptionIsLostOrDoubled)
{
    // Static, so that the lambdas without a capture can reach it. The first step of each command
    // sets it to the list just opened.
    static TSpPolForm *list = nullptr;
    const auto shownFirst = [] {
        QStringList cells;
        for (int c = 0; c < list->DataSourceSpPl1->columnCount(); ++c)
            cells << list->DataSourceSpPl1->index(0, c).data().toString().trimmed();
        return cells;
    };
    const QStringList before{"Причины увольнения", "Местный"};
    // Each command gives the window title, the button's name, a step that prepares the window, the
    // click itself, and a step that reports what is shown and stored afterwards.
    const std::vector<WindowCommand> commands = {
        {"Справочники пользователя", "Строку вниз",
         [this] {
             StationNumber = "1";
             list = openList();
             ASSERT_NE(list, nullptr);
             list->goToRow(0);
         },
         [] { list->ToolButton9->click(); },
         [&] {
             WindowOutcome o;
             const QStringList after{"Местный", "Причины увольнения"};
             // After the move the local book stands in the first row, so its name there means that
             // the window shows the move as done.
             o.shownDone = shownFirst().contains("Местный");
             // Read before the recovery below, which may change the table: first what the failed
             // write left, then what remains once recovery has run.
             o.storedNow = descriptions() == after;
             (void)TableUndo::recoverAll(data());
             o.storedDone = descriptions() == after;
             o.storedBefore = descriptions() == before;
             // The numbers stay with the places.
             o.agree = descriptions("Nom") == QStringList{"1", "7"};
             return o;
         }},
        {"Справочники пользователя", "Копировать",
         [this] {
             StationNumber = "1";
             list = openList();
             ASSERT_NE(list, nullptr);
             list->goToRow(0);
         },
         [] { list->ToolButton4->click(); },
         [&] {
             WindowOutcome o;
             // Two descriptions at the start, so a third row means that the copy is shown.
             o.shownDone = list->DataSourceSpPl1->rowCount() == 3;
             o.storedNow = descriptions("Nom") == QStringList{"1", "7", "8"};
             (void)TableUndo::recoverAll(data());
             o.storedDone = descriptions("Nom") == QStringList{"1", "7", "8"}
                            && descriptions().last() == "Причины увольнения";
             o.storedBefore = descriptions() == before;
             const QStringList numbers = descriptions("Nom");
             // A set drops duplicates, so equal sizes mean that no number is used twice, whether
             // or not the copy was stored.
             o.agree = QSet<QString>(numbers.begin(), numbers.end()).size() == numbers.size();
             return o;
         }},
    };
    // Each attempt begins from a fresh start, so a failure at one write does not carry over into
    // the next.
    sweepWindowCommands(commands, [this] { startOver(); }, messages);
}
