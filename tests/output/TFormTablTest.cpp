/*
 * Opens the table view window from a text specification and checks the cells it shows, the DBF
 * file behind it, the messages and the variables handed to printing. The fixture writes a
 * four-record REP.DBF, and view() stores the specification in spec.txt, names it in EditorFile and
 * calls CreateTableView. Keys and toolbar handlers then work on the view, while tableFams() opens
 * the file separately to see what was stored. Printing and Excel export start from the flags
 * PrintRequest and ExcelRequest, which activateWindowHandler() acts on and clears. Most tests
 * delete the view themselves, because it is created without a parent.
 */
#include "EditorTestSupport.h"

#include "output/PrintDefaults.h"
#include "support/GridReadability.h"
#include "output/TFormFilter.h"
#include "output/TFormPrnast.h"
#include "output/TFormTabEx.h"
#include "output/TFormTabl.h"
#include "platform/office/XlsxReader.h"
#include "platform/db/DatasetModel.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QPushButton>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

struct TableView : EditorFolder {
    void SetUp() override
    {
        EditorFolder::SetUp();
        // The records suit several tests at once: a zero, amounts that need no third decimal
        // although OKLAD has room for three, two names that begin with "Иван", and an order that
        // is not alphabetical.
        table(QStringLiteral("REP.DBF"),
              {FieldDef(QStringLiteral("FAM"), 'C', 20), FieldDef(QStringLiteral("OKLAD"), 'N', 12, 3),
               FieldDef(QStringLiteral("KOD"), 'N', 4), FieldDef(QStringLiteral("DR"), 'D')},
              {{QStringLiteral("Иванов"), 1234.5, 1, QDate(1980, 1, 2)},
               {QStringLiteral("Петров"), 0.0, 2, QDate(1975, 5, 6)},
               {QStringLiteral("Сидоров"), 10.0, 3, QDate(1990, 3, 4)},
               {QStringLiteral("Иваненко"), 20.0, 4, QDate(1991, 3, 4)}});
    }
    // The three lists belong together by position: OKLAD has the title "Оклад" and the width 80.
    // The closing " @" matters because a value counts only when another "@" follows it, so extra
    // may end in a value.
    QString base(const QString &extra = {}) const
    {
        return QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. REP.DBF @ПОЛЯ. FAM,OKLAD,KOD @НАЗВАНИЯ. Фамилия,Оклад,Код "
                              "@РАЗМЕР. 120,80,40 ")
               + extra + QStringLiteral(" @");
    }
    // The file has to be written and EditorFile set before the window is created, since that is
    // where the window gets its specification. The caller owns the window that is returned.
    TFormTabl *view(const QString &spec)
    {
        writeText(QStringLiteral("spec.txt"), spec);
        EditorFile = QStringLiteral("spec.txt");
        return CreateTableView(nullptr);
    }
    // Collects the texts as displayed, after number formatting, for the rows left by the current
    // filter.
    QStringList column(TFormTabl *v, int c) const
    {
        QStringList r;
        for (int i = 0; i < v->model()->rowCount(); ++i)
            r << v->cellText(i, c);
        return r;
    }
    // Reads the names through a table object of its own, in the order of the records in the file,
    // so a change that exists only on the screen would not pass.
    QStringList tableFams() const
    {
        DbfTable t;
        EXPECT_TRUE(t.open(dir.path(), QStringLiteral("REP.DBF")));
        QStringList r;
        for (t.first(); !t.eof(); t.next())
            r << t.text(QStringLiteral("FAM"));
        return r;
    }
};

TEST(TableViewSpecText, KeysListsAndFlags)
{
    const QString s = QStringLiteral("@ПОЛЯ. A, B ,C\r\n@ЗАГОЛОВОК.  Отчет \r\n@ТОЛЬКО ПРОСМОТР.@ФИЛЬТР. X");
    // List items are trimmed one by one, which removes the blanks around B and the line break
    // after C.
    EXPECT_EQ(TableViewSpec::list(s, QStringLiteral("@ПОЛЯ.")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(TableViewSpec::value(s, QStringLiteral("@ЗАГОЛОВОК.")), QStringLiteral("Отчет"));
    EXPECT_EQ(TableViewSpec::value(s, QStringLiteral("@ФИЛЬТР.")), QString()); // no "@" after it
    // An absent key gives a list with one empty text, not an empty list, so the size of a list
    // does not tell whether its key was there.
    EXPECT_EQ(TableViewSpec::list(s, QStringLiteral("@НАЗВАНИЯ.")), QStringList{QString()});
    EXPECT_TRUE(TableViewSpec::flag(s, QStringLiteral("@ТОЛЬКО ПРОСМОТР.")));
    // Thousands are set apart by a blank and decimals by a point. Zero becomes an empty text
    // whatever the number of decimals, while 0.5 keeps its leading 0.
    const struct { double v; int dec; const char *text; } cases[] = {
        {1234.5, 2, "1 234.50"}, {0, 2, ""}, {1234567.125, 3, "1 234 567.125"}, {-1500, 0, "-1 500"}, {0.5, 2, "0.50"}};
    for (const auto &c : cases)
        EXPECT_EQ(TableViewSpec::formatFloat(c.v, c.dec), QString::fromUtf8(c.text)) << c.v;
}

TEST_F(TableView, ColumnsTitlesFormatsAndCaption)
{
    TFormTabl *v = view(base());
    EXPECT_EQ(v->windowTitle(), QString());
    EXPECT_EQ(v->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Фамилия"));
    EXPECT_EQ(v->DBGrid1->columnWidth(1), 80);
    // Two decimals although the field has three, because none of the stored amounts needs the
    // third. The zero of the second record shows as an empty cell.
    EXPECT_EQ(column(v, 1), (QStringList{QStringLiteral("1 234.50"), QString(), QStringLiteral("10.00"),
                                         QStringLiteral("20.00")}));
    EXPECT_EQ(column(v, 2), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_FALSE(v->DBGrid1->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    v->resize(500, 200);
    v->grab().save(pngPath(QStringLiteral("table_view.png")));
    delete v;

    // Whole numbers, and a column with three decimals keeps them.
    {
        // The inner block closes this table before the next view opens the file. 0.125 gives the
        // column a value that needs its third decimal.
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), QStringLiteral("REP.DBF")));
        t.last();
        EXPECT_TRUE(t.edit()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(QStringLiteral("OKLAD"), 0.125)) << t.errorText().toStdString();
        EXPECT_TRUE(t.post()) << t.errorText().toStdString();
    }
    TFormTabl *w = view(base(QStringLiteral("@ЦЕЛЫЕ КОЛОНКИ. oklad @ЗАГОЛОВОК. Список @СТИЛЬ. B,I,")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Список"));
    // One value, 0.125, sets the decimals for the whole column, so 1234.5 is shown as "1 234.500".
    // That holds even though the specification lists the column as whole, and "oklad" in small
    // letters is accepted there.
    EXPECT_EQ(w->columnDecimals(1), 3);
    EXPECT_EQ(w->cellText(0, 1), QStringLiteral("1 234.500"));
    EXPECT_TRUE(w->DBGrid1->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(w->DBGrid1->model()->index(0, 1).data(Qt::FontRole).value<QFont>().italic());
    delete w;
    TFormTabl *x = view(base(QStringLiteral("@ФОРМАТИРОВАТЬ КАК ЦЕЛЫЕ ВКЛЮЧИТЬ.")));
    EXPECT_EQ(x->cellText(2, 1), QStringLiteral("10.000")); // the decimal scan wins
    EXPECT_EQ(x->cellText(2, 2), QStringLiteral("3"));
    delete x;
}

TEST_F(TableView, BadSpecificationsAreReportedAndTheViewStillOpens)
{
    // Setting up the columns stops at the first bad field, so KOD is missing too although it
    // exists. The view opens with the columns that came before.
    TFormTabl *v = view(base().replace(QStringLiteral("FAM,OKLAD,KOD"), QStringLiteral("FAM,NOPE,KOD")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("NOPE")));
    EXPECT_EQ(v->fields(), QStringList{QStringLiteral("FAM")});
    EXPECT_EQ(v->model()->columnCount(), 1);
    delete v;
    messages.clear();
    // Two fields but one title and one width: OKLAD has no partner in the other lists, which is
    // reported once and leaves FAM alone.
    TFormTabl *w = view(QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. REP.DBF @ПОЛЯ. FAM,OKLAD @НАЗВАНИЯ. Фамилия @РАЗМЕР. 12 @"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(w->fields(), QStringList{QStringLiteral("FAM")});
    delete w;
    messages.clear();
    // Set by hand because view() would create the file.
    EditorFile = QStringLiteral("missing.txt");
    TFormTabl *x = CreateTableView(nullptr);
    EXPECT_EQ(messages.size(), 2); // the reader's message, then the empty table name
    EXPECT_EQ(messages.first(), QStringLiteral("Файл missing.txt отсутствует"));
    delete x;
}

TEST_F(TableView, ATableThatCountsFewerRecordsThanItHoldsIsShownReadOnlyAndSaidOnce)
{
    QFile f(dir.file(QStringLiteral("REP.DBF")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // A DBF header keeps the number of records in the four bytes from offset 4, lowest byte first.
    // Writing 2 there makes the header disagree with the four records that follow it.
    f.seek(4);
    // The length is given explicitly because the text contains zero bytes, at which a plain C
    // string would end.
    f.write(QByteArray("\x02\0\0\0", 4)); // the file holds 4
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Editing is switched on and autosearch off, so nothing in the specification keeps the view
    // from writing; the refusal below comes from the damaged count.
    TFormTabl *v = view(base(QStringLiteral("@РЕДАКТИРОВАНИЕ ВКЛЮЧИТЬ. @АВТОПОИСК ВЫКЛЮЧИТЬ.")));
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("только для чтения"))) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("в заголовке 2 записей"))) << messages.first().toStdString();
    EXPECT_EQ(column(v, 0), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров")}));
    EXPECT_FALSE(v->table()->append());
    delete v;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte after the view is gone, so that a repair of the header on closing
    // would be noticed as well.
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(TableView, AutosearchAndTheEditingRule)
{
    TFormTabl *v = view(base(QStringLiteral("@РЕДАКТИРОВАНИЕ ВКЛЮЧИТЬ.")));
    EXPECT_TRUE(v->CheckBoxAutoSearch->isChecked());
    // Editing is allowed by the specification but held back while autosearch is on, because typed
    // letters then go to the search.
    EXPECT_FALSE(v->gridEditable());
    typeText(v->DBGrid1, QStringLiteral("сид"));
    EXPECT_EQ(v->searchText(), QStringLiteral("СИД"));
    EXPECT_EQ(v->LabelSearch->text(), QStringLiteral("СИД"));
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 2);
    // "СИДХ" matches nothing: the message names the whole text, the search text is emptied and the
    // cursor returns to the first row.
    typeText(v->DBGrid1, QStringLiteral("х"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Строка \"СИДХ\" не найдена")});
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 0);
    EXPECT_TRUE(v->searchText().isEmpty());

    // Continue: the next match below, then "далее не найдена" keeps the text.
    typeText(v->DBGrid1, QStringLiteral("иван"));
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 0);
    // Continuing starts below the current row, so it passes from "Иванов" in row 0 to "Иваненко"
    // in row 3. Unlike a failed letter, a failed continuation keeps both the row and the search
    // text.
    v->ContinueSearchClick();
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 3);
    v->ContinueSearchClick();
    EXPECT_EQ(messages.last(), QStringLiteral("Строка \"ИВАН\"далее не найдена"));
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 3);
    EXPECT_EQ(v->searchText(), QStringLiteral("ИВАН"));

    v->CheckBoxAutoSearch->setChecked(false);
    EXPECT_TRUE(v->gridEditable());
    // The model has to agree with the window, since it is the item flags that let the grid open a
    // cell for editing.
    EXPECT_TRUE(v->model()->flags(v->model()->index(0, 0)) & Qt::ItemIsEditable);
    delete v;

    TFormTabl *w = view(base(QStringLiteral("@АВТОПОИСК ВЫКЛЮЧИТЬ. @РЕДАКТИРОВАНИЕ ВКЛЮЧИТЬ.")));
    EXPECT_TRUE(w->gridEditable());
    delete w;

    // The search text stops at fifty characters.
    TFormTabl *x = view(base());
    messages.clear();
    for (int i = 0; i < 51; ++i)
        x->AutoSearchKey(u'И');
    EXPECT_LE(x->searchText().size(), 50);
    delete x;
}

TEST_F(TableView, ShiftF6CancelsTheFilterAndF6OpensTheDialog)
{
    // KOD > 2 leaves the records with 3 and 4. The "@" inside the extra text ends the filter
    // value.
    TFormTabl *v = view(base(QStringLiteral("@ФИЛЬТР. KOD > 2 @")));
    EXPECT_EQ(v->model()->rowCount(), 2);
    // Shift is sent as a key press of its own and F6 without a modifier, so the view has to
    // remember the Shift that came just before.
    QTest::keyClick(v->DBGrid1, Qt::Key_Shift);
    QTest::keyClick(v->DBGrid1, Qt::Key_F6);
    EXPECT_EQ(v->model()->rowCount(), 4);
    EXPECT_TRUE(dialogs.isEmpty());

    // Runs while the F6 key press below is still being handled, because the dialog is answered
    // before that call returns. Field 0 is FAM, and "ив" fits "Иванов" and "Иваненко".
    answer = [](QDialog *d) {
        auto *f = qobject_cast<TFormFilter *>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(FilterFieldTypes, (QStringList{QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("N")}));
        f->ListBox1->setCurrentRow(0);
        f->ChooseField();
        typeText(f->Edit1, QStringLiteral("ив"));
        f->AcceptClick();
    };
    // Another key comes in between, so this F6 no longer counts as following Shift and opens the
    // dialog.
    QTest::keyClick(v->DBGrid1, Qt::Key_Down);
    QTest::keyClick(v->DBGrid1, Qt::Key_F6);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TFormFilter")});
    EXPECT_EQ(v->model()->rowCount(), 2);
    EXPECT_FALSE(v->ToolButtonAdd->isEnabled()); // filtered
    v->CancelFilterClick();
    EXPECT_EQ(v->model()->rowCount(), 4);

    // The value under the cursor, a text with an apostrophe included.
    v->DBGrid1->setCurrentIndex(v->DBGrid1->model()->index(2, 0));
    v->ValueFilterClick();
    // The condition is built from the field and the cell under the cursor, with the text value put
    // in apostrophes.
    EXPECT_EQ(v->table()->filter(), QStringLiteral("FAM = 'Сидоров'"));
    EXPECT_EQ(v->model()->rowCount(), 1);
    delete v;
}

// The lock protects the order of the rows. Inserting is refused by key and by handler, whereas a
// copy goes to the end of the table and shifts no other record.
TEST_F(TableView, RowLockRefusesInsertsButCopyAppends)
{
    TFormTabl *v = view(base(QStringLiteral("@РЕДАКТИРОВАНИЕ ВКЛЮЧИТЬ. @ЗАПРЕТИТЬ ПЕРЕМЕЩЕНИЕ СТРОК.")));
    EXPECT_FALSE(v->ToolButtonCopy->isEnabled());
    EXPECT_FALSE(v->ToolButtonSort->isEnabled());
    QTest::keyClick(v->DBGrid1, Qt::Key_Insert);
    v->AddRowClick();
    EXPECT_EQ(v->model()->rowCount(), 4);
    // Called directly, since the button is disabled. The current record, "Иванов", is duplicated
    // as row 4 and the cursor goes there.
    v->CopyRowClick();
    EXPECT_EQ(v->model()->rowCount(), 5);
    EXPECT_EQ(tableFams().last(), QStringLiteral("Иванов"));
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 4);
    delete v;
}

TEST_F(TableView, AddDeleteAndMoveRows)
{
    TFormTabl *v = view(base(QStringLiteral("@РЕДАКТИРОВАНИЕ ВКЛЮЧИТЬ.")));
    QTest::keyClick(v->DBGrid1, Qt::Key_Insert);
    EXPECT_EQ(v->model()->rowCount(), 5);
    // The delete question is raised inside the key press, so the reply is prepared first. The row
    // just inserted is the one removed, which leaves the four original records for the moves
    // below.
    answer = confirm;
    QTest::keyClick(v->DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(DialogLine1, QStringLiteral("Удалить Запись?"));
    EXPECT_EQ(v->model()->rowCount(), 4);

    v->DBGrid1->setCurrentIndex(v->DBGrid1->model()->index(0, 0));
    v->MoveUpClick(); // first row: nothing
    EXPECT_EQ(tableFams().first(), QStringLiteral("Иванов"));
    v->MoveDownClick();
    EXPECT_EQ(tableFams().mid(0, 2), (QStringList{QStringLiteral("Петров"), QStringLiteral("Иванов")}));
    // The cursor follows the moved record, and its amount has moved along with the name, as the
    // next check shows.
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(v->cellText(1, 1), QStringLiteral("1 234.50"));
    v->DBGrid1->setCurrentIndex(v->DBGrid1->model()->index(3, 0));
    v->MoveDownClick(); // last row: nothing
    EXPECT_EQ(tableFams().last(), QStringLiteral("Иваненко"));
    // No buffer tables are left beside the user's files (nor made).
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("N1.DBF"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("N2.DBF"))));
    delete v;
}

TEST_F(TableView, SortByTheCurrentColumn)
{
    TFormTabl *v = view(base());
    v->DBGrid1->setCurrentIndex(v->DBGrid1->model()->index(0, 0));
    QTest::keyClick(v->DBGrid1, Qt::Key_F3);
    // Sorting changes the order in the file itself. "Иваненко" comes before "Иванов" because they
    // differ first at the fifth letter, where "е" precedes "о".
    EXPECT_EQ(tableFams(), (QStringList{QStringLiteral("Иваненко"), QStringLiteral("Иванов"), QStringLiteral("Петров"),
                                        QStringLiteral("Сидоров")}));
    EXPECT_EQ(v->cellText(0, 0), QStringLiteral("Иваненко"));
    EXPECT_EQ(v->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Оклад"));
    delete v;
}

TEST_F(TableView, DoubleClickWritesTheChoiceFileAndCloses)
{
    TFormTabl *v = view(base());
    v->show();
    // Choosing a row closes the view and deletes it later, so the test does not delete it. The
    // QPointer turns null when that has happened.
    QPointer<TFormTabl> guard(v);
    v->DBGrid1->setCurrentIndex(v->DBGrid1->model()->index(2, 1));
    v->ChooseRow();
    // The record number counts from 1, so row 2 is written as 3. The amount is written as 10 and
    // not as the displayed "10.00", and DR is left out because the specification does not list it.
    EXPECT_EQ(readText(QStringLiteral("Tablica")),
              QStringLiteral("ВЫХОДНОЙ ФАЙЛ.ЗНАЧЕНИЕ.|REP.DBF|\r\nТЕКУЩАЯ ЗАПИСЬ.ЗНАЧЕНИЕ.|3|\r\n"
                             "FAM.ЗНАЧЕНИЕ.|Сидоров|\r\nOKLAD.ЗНАЧЕНИЕ.|10|\r\nKOD.ЗНАЧЕНИЕ.|3|\r\n"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(TableView, PrintJobWithOneAndTwoTablesAndTheExcelRequest)
{
    int settings = 0, excel = 0;
    WindowRegistry::registerWindow(QStringLiteral("TFormPrnast"), [&](QWidget *) -> QWidget * {
        ++settings;
        return new SystemDialog;
    });
    WindowRegistry::registerWindow(QStringLiteral("TFormTabEx"), [&](QWidget *) -> QWidget * {
        ++excel;
        EXPECT_EQ(PrintTableFile, QStringLiteral("REP.DBF"));
        EXPECT_EQ(PrintTextBefore, QStringLiteral("До"));
        // No window is returned here; the handler just counts the call and checks that the table
        // name and the text before it are already in place.
        return nullptr;
    });
    TFormTabl *v = view(base(QStringLiteral("@ТЕКСТ ДО ТАБЛИЦЫ. До @ТЕКСТ ПОСЛЕ ТАБЛИЦЫ. После @ИТОГИ. 1,2 "
                                            "@ЦЕЛЫЕ КОЛОНКИ. oklad @СТИЛЬ. B,,")));
    PrintRequest = 1;
    v->activateWindowHandler();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(PrintRequest, 0);
    // Six places, three for each of two tables: the text before, the table, the text after. With
    // one table the last three stay empty.
    EXPECT_EQ(PrintLines, (QStringList{QStringLiteral("@ТЕКСТДо"), QStringLiteral("@ТАБЛИЦАREP.DBF"),
                                       QStringLiteral("@ТЕКСТПосле"), QString(), QString(), QString()}));
    EXPECT_EQ(PrintTotals, QStringLiteral("1,2"));
    // The name is written as in the table and not as "oklad" in the specification, with a comma
    // after it.
    EXPECT_EQ(PrintNumericFields, QStringLiteral("OKLAD,"));
    EXPECT_EQ(PrintFieldNames, (QStringList{QStringLiteral("FAM"), QStringLiteral("OKLAD"), QStringLiteral("KOD")}));
    EXPECT_EQ(PrintStyleCodes, (QStringList{QStringLiteral("J"), QString(), QString()}));
    EXPECT_EQ(PrintWidths, (QList<int>{120, 80, 40}));
    EXPECT_EQ(PrintTitleFontStyle, 1);
    // With both flags set the export wins and the count of settings windows stays at 1, unlike the
    // text editor, which opens the settings in this case.
    PrintRequest = 1;
    ExcelRequest = 1;
    v->activateWindowHandler();
    EXPECT_EQ(excel, 1);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(ExcelRequest, 0);
    delete v;
    // Deleting the view also withdraws the print job it had prepared.
    EXPECT_EQ(PrintLinesReady, 0);

    // Everything from "@ТАБЛИЦА2." on describes the second table. Its text before goes into place
    // 3 and its specification into place 4.
    TFormTabl *w = view(base() + QStringLiteral("@ТАБЛИЦА2. @ВЫХОДНОЙ ФАЙЛ. REP.DBF @ТЕКСТ ДО ТАБЛИЦЫ. Второй @ПОЛЯ. FAM @"));
    w->PrintJobFill();
    ASSERT_EQ(PrintLines.size(), 6);
    EXPECT_EQ(PrintLines.at(3), QStringLiteral("@ТЕКСТВторой"));
    EXPECT_TRUE(PrintLines.at(4).startsWith(QStringLiteral("@ТАБЛИЦА@@ТАБЛИЦА2.")));
    // The first 8 characters are the mark "@ТАБЛИЦА" itself. The text before the table must not
    // remain in the rest, or it would be in the job twice.
    EXPECT_FALSE(PrintLines.at(4).mid(8).contains(QStringLiteral("@ТЕКСТ")));
    EXPECT_FALSE(PrintLines.at(1).contains(QStringLiteral("@ТАБЛИЦА2.")));
    delete w;
    WindowRegistry::unregisterWindow(QStringLiteral("TFormPrnast"));
    WindowRegistry::unregisterWindow(QStringLiteral("TFormTabEx"));
}

// The file may go only when the last reader lets go. Deleting w leaves it because v and other
// still have it open; other closes at the end of the block, and deleting v then removes the file.
TEST_F(TableView, DeleteOnExitRemovesOnlyAFreeTable)
{
    TFormTabl *v = view(base(QStringLiteral("@УДАЛЯТЬ ПРИ ВЫХОДЕ.")));
    {
        DbfTable other; // someone else still reads it
        ASSERT_TRUE(other.open(dir.path(), QStringLiteral("REP.DBF")));
        TFormTabl *w = view(base(QStringLiteral("@УДАЛЯТЬ ПРИ ВЫХОДЕ.")));
        delete w;
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("REP.DBF"))));
    }
    delete v;
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("REP.DBF"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("spec.txt"))));
}

TEST_F(TableView, RowColoursAndSeparatorColumn)
{
    table(QStringLiteral("COL.DBF"),
          {FieldDef(QStringLiteral("FAM"), 'C', 10), FieldDef(QStringLiteral("RAZDEL"), 'C', 1),
           FieldDef(QStringLiteral("JIR"), 'C', 1), FieldDef(QStringLiteral("COLOR"), 'C', 10),
           FieldDef(QStringLiteral("FON"), 'C', 10)},
          {{QStringLiteral("А"), QString(), QStringLiteral("1"), QStringLiteral("red"), QString()},
           {QStringLiteral("Б"), QString(), QString(), QString(), QStringLiteral("yellow")}});
    // RAZDEL has neither title nor width here, and no message appears: a separator column needs
    // none, while an ordinary field without them is reported.
    TFormTabl *v = view(QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. COL.DBF @ПОЛЯ. FAM,RAZDEL @НАЗВАНИЯ. Имя @РАЗМЕР. 60 @"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    QAbstractItemModel *m = v->DBGrid1->model();
    // JIR, COLOR and FON are not among the listed fields, yet they steer the look of their row:
    // bold, text colour and background.
    EXPECT_TRUE(m->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QString());
    // The separator is a black line one pixel wide, without a title and closed to editing.
    EXPECT_EQ(v->DBGrid1->columnWidth(1), 1);
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    delete v;
}

TEST_F(TableView, LargeTableIsReadLazily)
{
    QList<QVariantList> rows;
    for (int i = 0; i < 3000; ++i)
        rows << QVariantList{QStringLiteral("Ф%1").arg(i), double(i), i % 1000, QDate(2000, 1, 1)};
    table(QStringLiteral("BIG.DBF"),
          {FieldDef(QStringLiteral("FAM"), 'C', 20), FieldDef(QStringLiteral("OKLAD"), 'N', 12, 2),
           FieldDef(QStringLiteral("KOD"), 'N', 4), FieldDef(QStringLiteral("DR"), 'D')},
          rows);
    TFormTabl *v = view(base().replace(QStringLiteral("REP.DBF"), QStringLiteral("BIG.DBF")));
    v->resize(500, 300);
    v->show();
    // The grid asks for rows when it is laid out and painted, so the window has to be shown and
    // its events handled before the fetched rows are counted.
    QApplication::processEvents();
    EXPECT_EQ(v->model()->rowCount(), 3000);
    // The model reports the full 3000 rows but must have read fewer than half of them, as just a
    // few fit into a window 300 pixels high.
    EXPECT_LT(v->model()->rowsFetched(), 1500);
    delete v;
}

} // namespace

namespace {

TEST_F(TableView, IndicatorStripFollowsTheCurrentRow)
{
    // The marks are spelled loosely on purpose of the check: a blank before the number and ":="
    // before the value are both accepted and still mean indicator 1.
    TFormTabl *v = view(base(QStringLiteral("@ОБЛАСТЬ ИНДИКАТОРОВ. @ОБЛАСТЬ ИНДИКАТОРОВ.НАВЕРХУ. "
                                            "@ИНДИКАТОР 1.ПОЛЕ.:= FAM @ИНДИКАТОР1.X. := 100 @ИНДИКАТОР1.ШИРИНА. 90 "
                                            "@ИНДИКАТОР1.ПОЛУЖИРНЫМ. @ИНДИКАТОР2.ПОЛЕ. KOD")));
    EXPECT_TRUE(v->PanelIndicators->isVisibleTo(v));
    QLabel *first = v->Indicators.at(0);
    EXPECT_TRUE(first->isVisibleTo(v));
    // 100 and 90 come from the X and width marks; the specification gives no top or height, so 8
    // and 14 are the view's own.
    EXPECT_EQ(first->geometry(), QRect(100, 8, 90, 14));
    EXPECT_TRUE(first->font().bold());
    EXPECT_FALSE(v->Indicators.at(2)->isVisibleTo(v));
    v->DBGrid1->setCurrentIndex(v->DBGrid1->model()->index(2, 0));
    // The labels are refilled when the current row changes, without any call from the test.
    EXPECT_EQ(first->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(v->Indicators.at(1)->text(), QStringLiteral("3"));
    delete v;
}

TEST_F(TableView, ModalFormAndReadOnlySet)
{
    TFormTabl *v = view(base(QStringLiteral("@ФОРМА. МОДАЛЬНАЯ. @ТОЛЬКО ПРОСМОТР.")));
    EXPECT_TRUE(v->windowFlags() & Qt::WindowStaysOnTopHint);
    for (QToolButton *b : {v->ToolButtonUp, v->ToolButtonDown, v->ToolButtonFilter, v->ToolButtonCancelFilter,
                           v->ToolButtonSort})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(v->ToolButtonValueFilter->isEnabled());
    // Disabling the button does not stop the key, so F6 has to be refused separately.
    QTest::keyClick(v->DBGrid1, Qt::Key_F6); // no filter dialog in the read-only set
    EXPECT_TRUE(dialogs.isEmpty());
    delete v;
}

} // namespace


namespace {

// The Excel export of a report's table view writes what the preview and
// Word show: the organisation and title lines above the table and the
// totals line below it, by either road (the relayed Excel command, or the
// print settings' "В Excel" after a preview).
TEST_F(TableView, ExcelCarriesTheTextsAroundTheTable)
{
    RegisterPrintOutput();
    table(QStringLiteral("PRINTSET.DBF"), {FieldDef(QStringLiteral("VKL"), 'C', 1), FieldDef(QStringLiteral("ZNACH"), 'C', 40)},
          {{QString(), QStringLiteral("DejaVu Sans")}, {QString(), QStringLiteral("Нормальный")}, {QString(), QStringLiteral("10")},
           {QString(), QStringLiteral("0")}, {QString(), QString()}, {QString(), QString()}, {QString(), QString()},
           {QString(), QString()}, {QString(), QStringLiteral("1")}, {QString(), QStringLiteral("0")},
           {QString(), QStringLiteral("0")}, {QString(), QStringLiteral("P")}, {QString(), QString()}});
    // Reports the workbook as opened without starting a desktop program.
    Seams::setDocumentOpener([](const QString &) { return true; });
    const QString spec = base(QStringLiteral("@ТЕКСТ ДО ТАБЛИЦЫ. ООО Ромашка\r\n          СПИСОК СОТРУДНИКОВ "
                                             "@ТЕКСТ ПОСЛЕ ТАБЛИЦЫ. Всего сотрудников: 4 "));
    enum Road { Relayed, Settings };
    for (const Road road : {Relayed, Settings}) {
        SCOPED_TRACE(road == Relayed ? "relayed" : "print settings");
        TFormTabl *v = view(spec);
        const QString before = TFormTabEx::lastOutputFile();
        // Serves nested dialogs too. The click on BitBtn2 opens the preview, for which this
        // handler is called again and takes the else branch to close it; only then do the clicks
        // for Excel and for closing the settings follow.
        answer = [](QDialog *d) {
            if (auto *p = qobject_cast<TFormPrnast *>(d)) {
                QTest::mouseClick(p->BitBtn2, Qt::LeftButton); // Просмотр, then its Закрыть
                QTest::mouseClick(p->BitBtn4, Qt::LeftButton); // В Excel
                QTest::mouseClick(p->BitBtn6, Qt::LeftButton);
            } else {
                d->close();
            }
        };
        PrintRequest = 1;
        ExcelRequest = road == Relayed ? 1 : 0;
        v->activateWindowHandler();
        answer = {};
        const QString file = TFormTabEx::lastOutputFile();
        // A new file name is required on both passes; otherwise the checks below could read the
        // workbook of the pass before.
        ASSERT_NE(file, before) << messages.join(u'\n').toStdString();
        XlsxReader book;
        QString error;
        ASSERT_TRUE(book.open(file, &error)) << error.toStdString();
        // Rows and columns count from 1. The two lines before the table take rows 1 and 2 of
        // column B, the titles row 3, the four records rows 4 to 7, and the closing text row 8.
        EXPECT_EQ(book.cell(1, 2).text, QStringLiteral("ООО Ромашка"));
        EXPECT_EQ(book.cell(2, 2).text.trimmed(), QStringLiteral("СПИСОК СОТРУДНИКОВ"));
        EXPECT_EQ(book.cell(3, 1).text, QStringLiteral("Фамилия")) << "the titles below the texts";
        EXPECT_EQ(book.cell(4, 1).text, QStringLiteral("Иванов"));
        EXPECT_EQ(book.cell(7, 1).text, QStringLiteral("Иваненко"));
        EXPECT_EQ(book.cell(8, 2).text, QStringLiteral("Всего сотрудников: 4")) << "the totals line below";
        delete v;
    }
    // The opener is set for the whole program, so it is put back for the tests that follow.
    Seams::setDocumentOpener({});
}

// Numbers of the specification that are none are said in the system's
// words, as every window says them; the view opens with what came before.
TEST_F(TableView, NumbersThatAreNoneSaySoInTheSystemsWords)
{
    // The number of columns tells how far the set-up got: the width "8o" stops it after FAM, while
    // a bad indicator place is met when the three columns already stand.
    struct Case {
        const char *name;
        QString spec;
        const char *message;
        int columns;
    };
    const Case cases[] = {
        {"width", QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. REP.DBF @ПОЛЯ. FAM,OKLAD @НАЗВАНИЯ. Фамилия,Оклад @РАЗМЕР. 120,8o @"),
         "\"8o\" - неверное число", 1},
        {"indicator place", base(QStringLiteral("@ОБЛАСТЬ ИНДИКАТОРОВ. @ИНДИКАТОР1. @ИНДИКАТОР1.ПОЛЕ. FAM "
                                                "@ИНДИКАТОР1.X. abc")),
         "\"abc\" - неверное число", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TFormTabl *v = view(c.spec);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(v->model()->columnCount(), c.columns);
        delete v;
    }
}

TEST_F(TableView, PrintOpensTheRealPrintSettingsWindow)
{
    RegisterPrintOutput();
    TFormTabl *v = view(base());
    PrintRequest = 1;
    v->activateWindowHandler();
    EXPECT_TRUE(dialogs.contains(QStringLiteral("TFormPrnast"))) << dialogs.join(u',').toStdString();
    EXPECT_EQ(PrintRequest, 0);
    delete v;
}

} // namespace

// The readability check of the table windows, for the table view: every
// title and value of the shown rows can be read, with the specification's
// widths, with widths too small for the values, and when a column could
// not be set up and the view stops before it.
TEST_F(TableView, EveryTitleAndShownValueCanBeRead)
{
    // The second case asks for widths of 10, too narrow for the titles. The third has no widths at
    // all, so its width list is a single empty text, which is no number.
    const QString specs[] = {
        base(),
        QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. REP.DBF @ПОЛЯ. FAM,OKLAD,DR @НАЗВАНИЯ. Фамилия сотрудника,Оклад,Дата рождения "
                       "@РАЗМЕР. 10,10,10 @"),
        QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. REP.DBF @ПОЛЯ. FAM,OKLAD @НАЗВАНИЯ. Фамилия,Оклад @"),
    };
    for (const QString &spec : specs) {
        SCOPED_TRACE(spec.toStdString());
        messages.clear();
        TFormTabl *w = view(spec);
        ASSERT_NE(w, nullptr);
        w->show();
        // Column widths and layout settle once the shown window has handled its events, so
        // measuring earlier could report texts that end up readable.
        QCoreApplication::processEvents();
        EXPECT_EQ(CutGridTexts(w->DBGrid1), QStringList());
        delete w;
    }
}
