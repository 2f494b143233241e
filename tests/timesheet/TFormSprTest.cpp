/*
 * Works the editor window for three reference tables, holidays, calendars and working hours,
 * inside the real main window. Commands reach it as program-wide request flags that main->relay
 * raises and passes to the current child window; tests then compare the grid, the flags and the
 * DBF file read afresh. Holidays change through a panel, the other two books in the grid cells,
 * where a new row reaches the table with its first change. main->Tag is the lock that keeps a
 * second editor out, and closing a book releases it and sorts the holidays.
 */
#include "support/GridReadability.h"
#include "timesheet/TFormSpr.h"

#include "TimesheetTestSupport.h"
#include "output/PrintJob.h"
#include "output/TFormFilV.h"
#include "output/TFormPrnast.h"
#include "support/DateClicks.h"
#include "support/GridTyping.h"
#include "support/TableRows.h"
#include "support/WindowFaultSweep.h"
#include "platform/db/TableUndo.h"
#include "support/MainWindowFixture.h"
#include "support/TypeKeys.h"
#include "platform/db/DatasetModel.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TFormDelete.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace TimesheetTest;

namespace {

// A fixed day, so the date offered for a new holiday can be compared exactly.
const QDate Today(2025, 5, 9);

class SprTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        enterDataFolder();
        // The clock is set before the main window opens, so that nothing in it sees the real date.
        Seams::setClock([] { return QDateTime(Today, QTime(10, 0)); });
        openMainWindow();
        // The menu handlers used by open() get the window through the registry, so it is
        // registered before any test opens a book.
        TFormSpr::Register();
    }
    void TearDown() override
    {
        WindowRegistry::unregisterWindow("TFormSpr");
        // The two print windows are registered by single tests. They are taken out here so that a
        // test that stops early leaves none of its factories behind for the next.
        WindowRegistry::unregisterWindow("TFormPrnast");
        WindowRegistry::unregisterWindow("TFormTabEx");
        leaveFolders();
    }

    // Goes through the same menu handlers as the user, and so through the lock in main->Tag. The
    // result is null when the current child is no TFormSpr, which is why the tests check it before
    // use.
    TFormSpr *open(int book)
    {
        if (book == TFormSpr::Holidays)
            main->S_MenuPrazClick();
        else if (book == TFormSpr::Calendars)
            main->S_MenuProdClick();
        else
            main->N18Click();
        return qobject_cast<TFormSpr *>(main->currentChild());
    }

    void closeEditor(TFormSpr *w)
    {
        w->subWindow()->close();
        // Closing merely schedules the window's destruction. Carrying it out here means the table
        // and the lock are in their final state when the test reads them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Grid cell text of a row and a column title.
    static QString cell(TFormSpr *w, int row, const QString &field)
    {
        // Columns are looked up by field name, so the tests do not depend on their position. The
        // text comes from the model and may be ahead of the file, as with a new row that is not
        // stored yet.
        const int c = w->DataSourceSpr->columnOfField(field);
        return w->DataSourceSpr->index(row, c).data().toString();
    }

    // Keys with text that QTest cannot spell (Cyrillic).
    static void type(QWidget *target, const QString &text) { TypeKeys::send(target, text, TypeKeys::unknownCode); }

    static void doubleClick(TFormSpr *w, int row, const QString &field)
    {
        const QModelIndex i = w->DataSourceSpr->index(row, w->DataSourceSpr->columnOfField(field));
        // A cell outside the visible part has no point in the viewport to click, so it is scrolled
        // into view before its rectangle is taken.
        w->DBGridSpr->scrollTo(i);
        const QPoint p = w->DBGridSpr->visualRect(i).center();
        // A real double click begins with a single one, which makes the cell current before the
        // second event arrives.
        QTest::mouseClick(w->DBGridSpr->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(w->DBGridSpr->viewport(), Qt::LeftButton, {}, p);
    }

    static void clickCell(TFormSpr *w, int row, const QString &field)
    {
        const QModelIndex i = w->DataSourceSpr->index(row, w->DataSourceSpr->columnOfField(field));
        w->DBGridSpr->scrollTo(i);
        QTest::mouseClick(w->DBGridSpr->viewport(), Qt::LeftButton, {}, w->DBGridSpr->visualRect(i).center());
    }

    // The cell editor open now (closed ones wait for their deletion).
    static QLineEdit *openEditor(TFormSpr *w)
    {
        for (QLineEdit *e : w->DBGridSpr->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // Clicks the cell, types the text into it and leaves it with Tab.
    static void typeInto(TFormSpr *w, int row, const QString &field, const QString &text)
    {
        clickCell(w, row, field);
        // The first character goes to the grid and opens the cell editor; the rest goes to the
        // editor itself. For 2027 that is 2 and then 027, for a single 8 the second part is empty.
        QTest::keyClicks(w->DBGridSpr, text.left(1));
        QLineEdit *editor = openEditor(w);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        // Tab ends the edit and commits it; without it the text would stay in the editor and the
        // table would not change.
        QTest::keyClick(editor, Qt::Key_Tab);
    }

    void writeHolidays(const QList<Row> &rows)
    {
        ASSERT_TRUE(writeTable(data(), "PRAZ.DBF", holidayFields(), rows));
    }

    // The pictures are for looking at; no test compares them.
    void grab(const QString &name) { main->grab().save(QDir::tempPath() + "/tscal_" + name + ".png"); }
};

} // namespace

TEST_F(SprTest, HolidayBookOpensAtItsPlaceOnTheLastRowAndClearsRequests)
{
    writeHolidays({holiday(QDate(2025, 1, 1), "Новый год"), holiday(QDate(2025, 3, 8), "8 марта"),
                   holiday(QDate(2025, 5, 9), "День Победы")});
    // The flags are shared by the whole program, so requests left over from another window must
    // not act on the book being opened.
    ConfirmFlag = AddRequest = CopyRequest = EditRequest = IndexRequest = FindNextRequest = PrintRequest = 1;
    TFormSpr *w = open(TFormSpr::Holidays);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // 11 stands for the open holiday book, 12 for the calendars and 0 for no editor holding the
    // lock.
    EXPECT_EQ(main->Tag, 11);
    for (int f : {ConfirmFlag, AddRequest, CopyRequest, EditRequest, IndexRequest, FindNextRequest, PrintRequest})
        EXPECT_EQ(f, 0);
    EXPECT_EQ(w->windowTitle(), " Праздники ");
    EXPECT_EQ(w->subWindow()->geometry(), QRect(227, 0, 345, 460));
    // The caption names the book on the sub-window's frame.
    EXPECT_FALSE(w->subWindow()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->subWindow()->windowTitle(), " Праздники ");
    EXPECT_EQ(w->DataSourceSpr->headerData(0, Qt::Horizontal).toString(), "Дата");
    EXPECT_EQ(w->DataSourceSpr->headerData(1, Qt::Horizontal).toString(), "Наименование");
    EXPECT_EQ(w->DBGridSpr->columnWidth(0), 95);
    EXPECT_EQ(w->DBGridSpr->columnWidth(1), 200);
    // Rows count from 0, so 2 is the last of the three.
    EXPECT_EQ(w->currentRow(), 2);
    EXPECT_EQ(cell(w, 2, "NAME_P"), "День Победы");
    EXPECT_FALSE(w->PanelPraz->isVisible());
    EXPECT_TRUE(w->N1->isEnabled());
    grab("holidays");

    // A second editor stays out while this one is open.
    main->S_MenuProdClick();
    // The holiday book still holds the lock, so the calendars menu item opened nothing.
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
}

// Holidays entered one after another by the keyboard: Enter walks from the
// date to the name to "Сохранить" and saves there, so the next "Добавить"
// starts on an empty panel and never adds its name to the last holiday.
TEST_F(SprTest, HolidaysTypedOneAfterAnotherEachGetTheirOwnRow)
{
    writeHolidays({holiday(QDate(2025, 1, 1), "Новый год")});
    TFormSpr *w = open(TFormSpr::Holidays);
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    const struct
    {
        QDate day;
        const char *name;
    } typed[] = {{QDate(2025, 3, 8), "8 марта"}, {QDate(2025, 3, 21), "Навруз"}, {QDate(2025, 5, 9), "День памяти"}};
    for (const auto &h : typed) {
        main->relay(&AddRequest); // the tool button "+"
        ASSERT_TRUE(w->PanelPraz->isVisible());
        // The name of the holiday saved before must be gone; otherwise the keys typed next would
        // be added to it.
        EXPECT_TRUE(w->Edit15->text().isEmpty()) << h.name;
        w->DateTimePicker1->setDate(h.day);
        QTest::keyClick(w->DateTimePicker1, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), w->Edit15);
        type(w->Edit15, QString::fromUtf8(h.name));
        QTest::keyClick(w->Edit15, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), w->BitBtn9);
        // Enter goes to the button because it has the focus, as the check above made sure; no
        // mouse is involved in the whole entry.
        QTest::keyClick(w->BitBtn9, Qt::Key_Return);
        EXPECT_FALSE(w->PanelPraz->isVisible()) << "Enter on \"Сохранить\" saves";
        EXPECT_TRUE(w->Edit15->text().isEmpty());
    }
    const auto rows = readRows(data(), "PRAZ.DBF");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]["NAME_P"], "Новый год");
    for (int i = 0; i < 3; ++i) {
        // New rows follow the one that was there, hence i + 1. The dates typed are rising, so
        // order of entry and order of date agree here.
        EXPECT_EQ(rows[i + 1]["NAME_P"], QString::fromUtf8(typed[i].name));
        EXPECT_EQ(rows[i + 1]["DATA"], typed[i].day.toString("dd.MM.yyyy"));
    }
    EXPECT_EQ(cell(w, 3, "NAME_P"), "День памяти");
}

TEST_F(SprTest, HolidayAddAndEditGoThroughThePanel)
{
    writeHolidays({holiday(QDate(2025, 1, 1), "Новый год")});
    TFormSpr *w = open(TFormSpr::Holidays);
    ASSERT_NE(w, nullptr);

    // Typing into the grid changes nothing.
    QTest::keyClicks(w->DBGridSpr, "abc");
    // The holiday grid is for reading; its rows change through the panel.
    EXPECT_EQ(cell(w, 0, "NAME_P"), "Новый год");

    main->relay(&AddRequest);
    ASSERT_TRUE(w->PanelPraz->isVisible());
    EXPECT_EQ(w->PanelPraz->pos(), QPoint(20, 30));
    // The request stays raised as long as the panel is open and is dropped on saving. For the
    // calendars and working hours it is cleared at once, because there the new row is added
    // directly.
    EXPECT_EQ(AddRequest, 1);
    EXPECT_EQ(w->DateTimePicker1->date(), Today);
    EXPECT_TRUE(w->Edit15->text().isEmpty());
    // Enter walks from the date to the name and on to "Сохранить".
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    {
        w->DateTimePicker1->setFocus();
        QTest::keyClick(w->DateTimePicker1, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w->Edit15);
        QTest::keyClick(w->Edit15, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w->BitBtn9);
        // Enter on the name moves the focus to the button and does not save yet; that takes
        // another Enter.
        EXPECT_TRUE(w->PanelPraz->isVisible());
    }
    w->DateTimePicker1->setDate(QDate(2025, 3, 21));
    type(w->Edit15, "Навруз");
    grab("holiday_panel");

    // An activation while the panel waits opens it afresh: the request
    // stays raised, the name is empty and the date today's.
    main->relay(nullptr);
    // relay with a null pointer raises no request and merely activates the window, as switching
    // back to it would.
    EXPECT_TRUE(w->PanelPraz->isVisible());
    EXPECT_EQ(AddRequest, 1);
    EXPECT_EQ(w->Edit15->text(), "");
    EXPECT_EQ(w->DateTimePicker1->date(), Today);
    w->DateTimePicker1->setDate(QDate(2025, 3, 21));
    type(w->Edit15, "Навруз");

    // Another window cleared the program-wide request meanwhile: the panel
    // still adds, it does not overwrite the current holiday.
    AddRequest = 0;
    QTest::mouseClick(w->BitBtn9, Qt::LeftButton);
    EXPECT_FALSE(w->PanelPraz->isVisible());
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(EditRequest, 0);
    auto rows = readRows(data(), "PRAZ.DBF");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["NAME_P"], "Новый год");
    EXPECT_EQ(rows[1]["NAME_P"], "Навруз");
    EXPECT_EQ(rows[1]["DATA"], "21.03.2025");
    // The row just added becomes the current one, so a command given next applies to it.
    EXPECT_EQ(w->currentRow(), 1);

    // A double click edits the row under it.
    doubleClick(w, 0, "NAME_P");
    ASSERT_TRUE(w->PanelPraz->isVisible());
    EXPECT_EQ(w->Edit15->text(), "Новый год");
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2025, 1, 1));
    EXPECT_EQ(EditRequest, 1);
    EXPECT_EQ(AddRequest, 0);
    w->Edit15->setText("Новый год 1");
    QTest::mouseClick(w->BitBtn9, Qt::LeftButton);
    rows = readRows(data(), "PRAZ.DBF");
    // Still two rows: the edit replaced the name and added nothing.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["NAME_P"], "Новый год 1");

    // "Отказ" changes nothing.
    main->relay(&EditRequest);
    ASSERT_TRUE(w->PanelPraz->isVisible());
    w->Edit15->setText("zzz");
    QTest::mouseClick(w->BitBtn10, Qt::LeftButton);
    EXPECT_FALSE(w->PanelPraz->isVisible());
    // The whole rows are compared, so a change to the date would show as well as one to the name.
    EXPECT_EQ(readRows(data(), "PRAZ.DBF"), rows);
}

TEST_F(SprTest, DeleteAsksOnceAndDeletesOnlyAfterConfirmation)
{
    writeHolidays({holiday(QDate(2025, 1, 1), "Новый год"), holiday(QDate(2025, 3, 8), "8 марта")});
    TFormSpr *w = open(TFormSpr::Holidays);
    ASSERT_NE(w, nullptr);
    int asked = 0;
    bool confirm = false;
    // One answerer serves the whole test. The variable confirm picks the button, and asked counts
    // the questions, so a request that asked twice would be found out.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        ++asked;
        auto *form = qobject_cast<TFormDelete *>(d);
        ASSERT_NE(form, nullptr);
        (confirm ? form->BitBtnDel : form->BitBtnNoDel)->click();
    });
    main->relay(&ConfirmFlag);
    EXPECT_EQ(asked, 1);
    // The flag is cleared on refusal too; left raised, it would ask again at the next activation.
    EXPECT_EQ(ConfirmFlag, 0);
    EXPECT_EQ(readRows(data(), "PRAZ.DBF").size(), 2);

    confirm = true;
    // The book opens on its last row. Going to the first one shows that the current row is
    // deleted: of the two holidays the later one remains.
    w->goToRow(0);
    main->relay(&ConfirmFlag);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ConfirmFlag, 0);
    auto rows = readRows(data(), "PRAZ.DBF");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["NAME_P"], "8 марта");

    // The window's own button asks as well, which makes this the third question. The last holiday
    // goes with it, and the empty book below must leave the count at 3.
    w->BitBtnSprDelClick();
    EXPECT_EQ(readRows(data(), "PRAZ.DBF").size(), 0);
    // An empty book does not ask.
    main->relay(&ConfirmFlag);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(ConfirmFlag, 0);
}

TEST_F(SprTest, CalendarCodesByDoubleClickTypingAndNewNumbers)
{
    // Rows with gaps in their numbers and different cells filled, so that the new number and the
    // copies made below can be told apart from what was there.
    ASSERT_TRUE(writeTable(data(), "KAL.DBF", calendarFields(),
                           {{{"NOM", 3}, {"MET", 4}, {"D01", "8"}}, {{"NOM", 7}, {"D02", "12"}}}));
    writeHolidays({});
    TFormSpr *w = open(TFormSpr::Calendars);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main->Tag, 12);
    EXPECT_EQ(w->windowTitle(), " Календари для табеля ");
    EXPECT_EQ(w->subWindow()->geometry(), QRect(1, 0, 793, 460));
    EXPECT_FALSE(w->N1->isEnabled());
    EXPECT_EQ(w->DBGridSpr->font().pointSize(), 8);
    // Four leading columns and one for each day: 4 + 31 = 35, which puts D01 at index 4 and D31 at
    // index 34.
    EXPECT_EQ(w->DataSourceSpr->columnCount(), 35);
    EXPECT_EQ(w->DataSourceSpr->headerData(3, Qt::Horizontal).toString(), "П");
    EXPECT_EQ(w->DataSourceSpr->headerData(4, Qt::Horizontal).toString(), "01");
    // At least the book's width, wider where a title or code needs it.
    EXPECT_GE(w->DBGridSpr->columnWidth(4), 19);
    // CutGridTexts lists the texts that do not fit their cells, so an empty list means that the
    // columns are wide enough.
    EXPECT_EQ(CutGridTexts(w->DBGridSpr), QStringList());
    EXPECT_EQ(w->columnFields().value(34), "D31");
    grab("calendars");

    // A double click sets a fixed code in a day column and a mark in PRAZ, and stores it at once.
    // On NOM and DATA it changes nothing.
    doubleClick(w, 0, "D05");
    doubleClick(w, 1, "PRAZ");
    doubleClick(w, 0, "NOM");
    doubleClick(w, 0, "DATA");
    auto rows = readRows(data(), "KAL.DBF");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["D05"], "В#");
    EXPECT_EQ(rows[1]["PRAZ"], "*");
    EXPECT_EQ(rows[0]["NOM"], "3");
    EXPECT_EQ(rows[0]["DATA"], "");
    EXPECT_FALSE(w->DBGridSpr->indexWidget(w->DataSourceSpr->index(0, 0)));

    // "Редактировать" does nothing here.
    main->relay(&EditRequest);
    EXPECT_EQ(EditRequest, 0);
    EXPECT_FALSE(w->PanelPraz->isVisible());

    // A new calendar gets a number no other has; the request does not stay
    // raised to add again at the next activation. The grid shows it, the
    // table gets it with its first change.
    main->relay(&AddRequest);
    EXPECT_EQ(AddRequest, 0);
    // A second activation without a request: had the add request survived, a fourth row would
    // appear.
    main->relay(nullptr);
    EXPECT_EQ(w->DataSourceSpr->rowCount(), 3);
    // 3 and 7 are taken, and the new calendar gets 8, one above the highest.
    EXPECT_EQ(cell(w, 2, "NOM"), "8");
    EXPECT_EQ(w->currentRow(), 2);
    // The grid shows three rows while the file has two. That difference lasts until the first
    // value is typed into the new row.
    EXPECT_EQ(readRows(data(), "KAL.DBF").size(), 2);
    typeInto(w, 2, "D01", "8");
    rows = readRows(data(), "KAL.DBF");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2]["NOM"], "8");
    EXPECT_EQ(rows[2]["D01"], "8");
    EXPECT_EQ(w->currentRow(), 2);

    // A copy carries every value, the number too; left untouched it goes.
    w->goToRow(0);
    main->relay(&CopyRequest);
    EXPECT_EQ(w->currentRow(), 3);
    for (const QString &f : {QStringLiteral("NOM"), QStringLiteral("MET"), QStringLiteral("D01"), QStringLiteral("D05")})
        EXPECT_EQ(cell(w, 3, f), cell(w, 0, f)) << f.toStdString();
    EXPECT_EQ(readRows(data(), "KAL.DBF").size(), 3);
    // Leaving the untouched copy for another row drops it, so the grid goes from four rows back to
    // three and the file never saw it.
    clickCell(w, 1, "NOM");
    EXPECT_EQ(w->DataSourceSpr->rowCount(), 3);
    EXPECT_EQ(readRows(data(), "KAL.DBF").size(), 3);

    // Typing into a copied cell; the pending edit is written, and the copy
    // with it, when the window closes.
    w->goToRow(0);
    main->relay(&CopyRequest);
    const QModelIndex i = w->DataSourceSpr->index(3, w->DataSourceSpr->columnOfField("D10"));
    w->DBGridSpr->setCurrentIndex(i);
    // The key opens the editor with 7 in it and .5 completes it to 7.5. No Tab follows, so the
    // value is still pending when the window closes.
    QTest::keyClick(w->DBGridSpr, '7');
    QLineEdit *editor = openEditor(w);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".5");
    closeEditor(w);
    rows = readRows(data(), "KAL.DBF");
    ASSERT_EQ(rows.size(), 4);
    QMap<QString, QString> copy = rows[3];
    EXPECT_EQ(copy["D10"], "7.5");
    // Puts the original's D10 into the copy after the changed value was checked, so that one
    // comparison covers the remaining fields.
    copy["D10"] = rows[0]["D10"];
    EXPECT_EQ(copy, rows[0]);
    EXPECT_EQ(main->Tag, 0);
}

TEST_F(SprTest, NormComputationRunsByIndexRequestInTheNormBookOnly)
{
    // The start-up copy in the working folder lacks the holiday entered
    // since; the data folder's table counts.
    writeHolidays({holiday(QDate(2025, 3, 4), "a"), holiday(QDate(2026, 1, 1), "b")});
    // This copy is empty, so a computation that used it would give March 21 days and 168 hours,
    // not 20 and 159.
    ASSERT_TRUE(writeTable(tmp.path(), "PRAZ.DBF", holidayFields(), {}));
    ASSERT_TRUE(writeTable(data(), "PROD.DBF", normFields(),
                           {{{"DYEAR", "2024"}, {"DWEE", "5"}, {"DLIT", "8"}},
                            {{"DYEAR", "2025"}, {"DWEE", "5"}, {"DLIT", "8"}},
                            {{"DYEAR", "2026"}, {"DWEE", "6"}}}));
    TFormSpr *w = open(TFormSpr::Norms);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), " Продолжительность работы ");
    // Three input columns and a pair of days and hours for each month: 3 + 2 x 12 = 27. The
    // month's number stands over the days, and the hours column beside it has a blank title.
    EXPECT_EQ(w->DataSourceSpr->columnCount(), 27);
    EXPECT_EQ(w->DataSourceSpr->headerData(3, Qt::Horizontal).toString(), "01");
    EXPECT_EQ(w->DataSourceSpr->headerData(4, Qt::Horizontal).toString().trimmed(), "");
    EXPECT_EQ(w->columnTitles().value(4), "");
    EXPECT_GE(w->DBGridSpr->columnWidth(2), 31);
    EXPECT_EQ(CutGridTexts(w->DBGridSpr), QStringList());

    w->goToRow(1);
    main->relay(&IndexRequest);
    EXPECT_EQ(IndexRequest, 0);
    auto rows = readRows(data(), "PROD.DBF");
    // March 2025 has 21 weekdays. Without Tuesday 4 there are 20, and 20 x 8 = 160 hours less one
    // for Monday 3 is 159.
    EXPECT_EQ(rows[1]["D03"], "20");
    EXPECT_EQ(rows[1]["H03"], "159");
    EXPECT_EQ(rows[1]["H12"], "183");
    EXPECT_EQ(rows[0]["D01"], ""); // only the current row
    // The computed row is written to the table, and the grid has to show it without being
    // reopened, with the same row still current.
    EXPECT_EQ(cell(w, 1, "H03"), "159");
    EXPECT_EQ(w->currentRow(), 1);
    grab("norms");

    // Blank daily hours: nothing happens, no message.
    w->goToRow(2);
    main->relay(&IndexRequest);
    EXPECT_EQ(readRows(data(), "PROD.DBF")[2]["D01"], "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // "Добавить" shows one new row; the table gets it with its first
    // change, and a new row left untouched goes when the window closes.
    main->relay(&AddRequest);
    EXPECT_EQ(AddRequest, 0);
    main->relay(nullptr);
    EXPECT_EQ(w->DataSourceSpr->rowCount(), 4);
    EXPECT_EQ(readRows(data(), "PROD.DBF").size(), 3);
    // Typing the year is the first change to the new row, and it takes the table from three rows
    // to four.
    typeInto(w, 3, "DYEAR", "2027");
    EXPECT_EQ(readRows(data(), "PROD.DBF").size(), 4);
    EXPECT_EQ(readRows(data(), "PROD.DBF")[3]["DYEAR"], "2027");
    main->relay(&AddRequest);
    EXPECT_EQ(w->DataSourceSpr->rowCount(), 5);
    grab("norms_new_row");
    // The fifth row was never typed into, so closing the window leaves the table at four. The lock
    // is released too, which lets the holiday book open below.
    closeEditor(w);
    EXPECT_EQ(readRows(data(), "PROD.DBF").size(), 4);

    // In the holiday book the request is only cleared.
    TFormSpr *h = open(TFormSpr::Holidays);
    ASSERT_NE(h, nullptr);
    main->relay(&IndexRequest);
    EXPECT_EQ(IndexRequest, 0);
    EXPECT_EQ(readRows(data(), "PRAZ.DBF").size(), 2);
}

TEST_F(SprTest, ClosingLeavesHolidaysInDateOrderWhateverBookWasOpen)
{
    // Stored out of date order on purpose; the names a, b and c follow the dates, so the sorted
    // result can be read off them.
    writeHolidays({holiday(QDate(2025, 5, 9), "c"), holiday(QDate(2025, 1, 1), "a"),
                   holiday(QDate(2025, 3, 8), "b")});
    ASSERT_TRUE(writeTable(data(), "KAL.DBF", calendarFields(), {{{"NOM", 1}}}));
    // The calendars are opened and the holiday book is not, which shows that the sorting belongs
    // to closing the window and not to the book shown.
    TFormSpr *w = open(TFormSpr::Calendars);
    ASSERT_NE(w, nullptr);
    // Esc closes the window.
    QTest::keyClick(w->DBGridSpr, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(main->Tag, 0);
    const auto rows = readRows(data(), "PRAZ.DBF");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]["NAME_P"], "a");
    EXPECT_EQ(rows[1]["NAME_P"], "b");
    EXPECT_EQ(rows[2]["NAME_P"], "c");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(SprTest, PrintHandsTheGridToThePrintJobAndFreesTheLock)
{
    writeHolidays({holiday(QDate(2025, 1, 1), "Новый год")});
    // The start-up copy of the working folder, older than the book.
    ASSERT_TRUE(writeTable(tmp.path(), "PRAZ.DBF", holidayFields(), {}));
    TFormSpr *w = open(TFormSpr::Holidays);
    ASSERT_NE(w, nullptr);
    // Adds a second holiday in this session, so the table in the data folder has two rows while
    // the copy laid out above has none.
    w->BitBtnSprInsClick();
    w->DateTimePicker1->setDate(QDate(2025, 3, 8));
    w->Edit15->setText("8 марта");
    w->BitBtn9Click();

    int prints = 0, exports = 0;
    bool tableOpen = true;
    int rowsInCopy = -1;
    // The factory stands in for the print settings window. It records the state at the moment the
    // window is asked for, then returns null, so that nothing is shown and no printer is needed.
    WindowRegistry::registerWindow("TFormPrnast", [&](QWidget *) -> QWidget * {
        ++prints;
        tableOpen = w->TableSpr->isActive();
        rowsInCopy = int(readRows(tmp.path(), PrintTableFile).size());
        return nullptr;
    });
    WindowRegistry::registerWindow("TFormTabEx", [&](QWidget *) -> QWidget * {
        ++exports;
        return nullptr;
    });
    main->relay(&PrintRequest);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(exports, 0);
    // The book is closed while the print window is created and opened again afterwards, as the
    // isActive() check further down confirms.
    EXPECT_FALSE(tableOpen);
    EXPECT_EQ(rowsInCopy, 2); // the copy holds this session's holiday
    EXPECT_EQ(PrintTableMode, 1);
    EXPECT_EQ(PrintTableFile, "PRAZ.DBF");
    EXPECT_EQ(PrintTextBefore, " Праздники ");
    EXPECT_EQ(PrintTextAfter, "");
    // The lists run in parallel, one element to a grid column; the widths are those the holiday
    // grid was opened with.
    EXPECT_EQ(PrintFieldNames, (QStringList{"DATA", "NAME_P"}));
    EXPECT_EQ(PrintTitles, (QStringList{"Дата", "Наименование"}));
    EXPECT_EQ(PrintWidths, (QList<int>{95, 200}));
    EXPECT_EQ(PrintStyleCodes, (QStringList{"", ""}));
    EXPECT_EQ(PrintColumnCount, 2);
    EXPECT_EQ(PrintFontNames.value(0), w->DBGridSpr->font().family());
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_TRUE(w->TableSpr->isActive());
    EXPECT_EQ(w->DataSourceSpr->rowCount(), 2);
    // The print closed the book and so freed the lock: the calendar editor
    // opens beside the holidays on request.
    EXPECT_EQ(main->Tag, 0);
    ASSERT_TRUE(writeTable(data(), "KAL.DBF", calendarFields(), {{{"NOM", 1}}}));
    TFormSpr *calendars = open(TFormSpr::Calendars);
    ASSERT_NE(calendars, nullptr);
    EXPECT_NE(calendars, w);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(main->Tag, 12);
    closeEditor(calendars);
    EXPECT_EQ(main->Tag, 0);
    // relay passes requests to the current child, so the holiday window is brought forward again
    // before the next print.
    main->mdiArea()->setActiveSubWindow(w->subWindow());

    // With this flag raised the same print request goes to TFormTabEx and not to TFormPrnast. Both
    // flags have to be down afterwards, or the next print would be an export as well.
    ExcelRequest = 1;
    main->relay(&PrintRequest);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(ExcelRequest, 0);
    EXPECT_EQ(PrintRequest, 0);

    // Without a print settings window nothing happens, and nothing is lost.
    WindowRegistry::unregisterWindow("TFormPrnast");
    main->relay(&PrintRequest);
    EXPECT_TRUE(w->TableSpr->isActive());
    EXPECT_EQ(main->Tag, 0);
}

TEST_F(SprTest, ABookThatCannotBeOpenedIsReported)
{
    writeHolidays({holiday(QDate(2025, 1, 1), "a")});
    DbfTable holder;
    // An exclusive hold on the table makes the book's own attempt to open it fail. The window
    // still appears, but with no active table behind it.
    ASSERT_TRUE(holder.open(data(), "PRAZ.DBF", OpenMode::Exclusive));
    TFormSpr *w = open(TFormSpr::Holidays);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->TableSpr->isActive());
    ASSERT_FALSE(messages.isEmpty());
    // Commands on the closed book do nothing.
    main->relay(&ConfirmFlag);
    main->relay(&CopyRequest);
    // The button's method is called directly, which bypasses the main window, so the check for an
    // open table has to be in the method as well.
    w->BitBtnSprRedClick();
    EXPECT_FALSE(w->PanelPraz->isVisible());
    // The hold is released before the window closes and before the file is read back.
    EXPECT_TRUE(holder.close()) << holder.errorText().toStdString();
    closeEditor(w);
    EXPECT_EQ(main->Tag, 0);
    EXPECT_EQ(readRows(data(), "PRAZ.DBF").size(), 1);
}

namespace {

// A date typed whole, digits and points, is the date typed, whatever
// section the editor stood on.
TEST_F(SprTest, TypedHolidayDateIsTheDateTyped)
{
    writeHolidays({holiday(QDate(2025, 1, 1), "Новый год")});
    TFormSpr *w = open(TFormSpr::Holidays);
    ASSERT_NE(w, nullptr);
    main->relay(&AddRequest);
    ASSERT_TRUE(w->PanelPraz->isVisible());
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    for (const char *typed : {"01.01.2027", "31.12.2030", "15.06.2024"}) {
        // Moving the focus away and back makes the date editor begin a new entry, so what was
        // typed for the previous date does not run into this one.
        w->Edit15->setFocus();
        w->DateTimePicker1->setFocus();
        QTest::keyClicks(w->DateTimePicker1, typed);
        EXPECT_EQ(w->DateTimePicker1->date(), QDate::fromString(typed, "dd.MM.yyyy")) << typed;
    }
    // Clicked on any part, typed with or without points, then Tab to the
    // name: the date typed is the date stored; one not whole is told and
    // the date shown before stays.
    struct Case {
        DateClicks::Part click;
        const char *typed, *name, *stored;
        bool message;
    } cases[] = {
        {DateClicks::Part::Year, "08.03.2027", "Женский день", "08.03.2027", false},
        {DateClicks::Part::Month, "21032027", "Навруз", "21.03.2027", false},
        {DateClicks::Part::Day, "0905", "Память", "15.06.2024", true},
    };
    QStringList said;
    // Replaces the usual collector by one that can be emptied for each case, so the number of
    // messages can be checked case by case.
    Seams::setMessageHandler([&](const QString &m) { said << m; });
    // One holiday is in the table already, and each case below adds one, the case with the
    // unfinished date included.
    int count = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        said.clear();
        // In the first case the panel is still open from the dates typed above; afterwards saving
        // has closed it and it must be asked for again.
        if (!w->PanelPraz->isVisible())
            main->relay(&AddRequest);
        ASSERT_TRUE(w->PanelPraz->isVisible());
        // A known date to fall back to. For 0905, which has no year, the editor gives one message
        // and shows 15.06.2024 again, and that date is what gets stored.
        w->DateTimePicker1->setDate(QDate(2024, 6, 15));
        DateClicks::clickOn(w->DateTimePicker1, c.click);
        QTest::keyClicks(w->DateTimePicker1, c.typed);
        QTest::keyClick(w->DateTimePicker1, Qt::Key_Tab);
        // Lets events that are still waiting run before focus, shown date and messages are
        // checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->Edit15->hasFocus()) << "Tab goes on to the name";
        EXPECT_EQ(DateClicks::shown(w->DateTimePicker1), c.stored);
        EXPECT_EQ(said.size(), c.message ? 1 : 0);
        type(w->Edit15, c.name);
        QTest::mouseClick(w->BitBtn9, Qt::LeftButton);
        auto rows = readRows(data(), "PRAZ.DBF");
        ASSERT_EQ(rows.size(), ++count);
        bool found = false;
        // Searches by name and date together, so the result does not depend on where in the table
        // the new row stands.
        for (const auto &r : rows)
            found = found || (r["NAME_P"] == QString::fromUtf8(c.name) && r["DATA"] == QString::fromUtf8(c.stored));
        EXPECT_TRUE(found);
    }
    Seams::setMessageHandler({});
}

} // namespace

// The calendars book printed as the clerk does it: F5, the print settings,
// the preview, then "На принтер". The printer's pages are the preview's: a
// book that fits the preview's page prints on one page without the question
// about the page width, and the document is named after the book.
TEST_F(SprTest, CalendarsPrintOnThePagesThePreviewShows)
{
    QList<Row> rows;
    for (int m = 1; m <= 12; ++m) {
        // Twelve rows with a code on all 31 days fill every day column, which makes the page as
        // wide as this book gets. The arg call pads the day to two digits: 5 becomes D05.
        Row r{{"NOM", 1}, {"MET", m}, {"DATA", QDate(2025, m, 1)}};
        for (int d = 1; d <= 31; ++d)
            r[QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0'))] = d % 7 == 0 ? "В" : "8";
        rows << r;
    }
    ASSERT_TRUE(writeTable(data(), "KAL.DBF", calendarFields(), rows));
    FieldDefs printSet{FieldDef("VKL", 'C', 1), FieldDef("ZNACH", 'C', 40)};
    QList<Row> defaults;
    for (const char *v : {"DejaVu Sans", "Нормальный", "10", "0", "", "", "", "", "1", "0", "0", "P", ""})
        defaults << Row{{"ZNACH", QString::fromUtf8(v)}};
    ASSERT_TRUE(writeTable(tmp.path(), "PRINTSET.DBF", printSet, defaults));
    TFormSpr *w = open(TFormSpr::Calendars);
    ASSERT_NE(w, nullptr);

    WindowRegistry::registerWindow("TFormPrnast", [](QWidget *main) -> QWidget * { return new TFormPrnast(main); });
    const QString pdf = tmp.path() + "/calendars.pdf";
    QString docName;
    // Takes the place of the printer dialog: it sends the output to a PDF file, and returning true
    // lets the printing go on.
    TFormPrnast::setPrintDialogHook([&](QPrinter &p) {
        docName = p.docName();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    int questions = 0, previewPages = 0;
    // Several dialogs come up one after another or nested, and this answerer gets each of them.
    // Settings and preview are known by their type. Another dialog with a BitBtn1 is counted as a
    // question and answered, so that an unexpected one fails the test and does not block it.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *p = qobject_cast<TFormPrnast *>(d)) {
            QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
            QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
        } else if (auto *v = qobject_cast<TFormFilV *>(d)) {
            // The page count is read before the click that prints, while the preview is certain to
            // be open.
            previewPages = v->pageCount();
            QTest::mouseClick(v->ToolButton5, Qt::LeftButton);
        } else if (auto *b = d->findChild<QAbstractButton *>("BitBtn1")) {
            ++questions;
            b->click();
        }
    });
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    QTest::keyClick(w->DBGridSpr, Qt::Key_F5);
    // The hook and the answerer refer to local variables of this test, so both are removed before
    // it ends.
    TFormPrnast::setPrintDialogHook({});
    SystemWindow::setDialogAnswerer({});

    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(questions, 0) << "the book fits the preview's page, and so the printer's";
    // The window title has a space at each end; the document name is the same text without them.
    EXPECT_EQ(docName, "Календари для табеля");
    QProcess info;
    info.start("pdfinfo", {pdf});
    // Fails when pdfinfo cannot be started, so the test needs that program installed.
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString report = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(report.contains(QRegularExpression("Pages:\\s+1\\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QRegularExpression("Title:\\s+Календари для табеля\\n"))) << report.toStdString();
}

TEST_F(SprTest, WhatIsTypedIntoTheGridStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    // Closing a book also puts the holidays in order, so an empty holiday table is laid out for
    // the passes below.
    writeHolidays({});
    struct Book
    {
        const char *what;
        int book;
        QString table;
        FieldDefs fields;
        QList<Row> rows;
        QStringList typedFields; // the first typed into, the second
        QStringList texts;
    } books[] = {
        {"calendars", TFormSpr::Calendars, "KAL.DBF", calendarFields(),
         {{{"NOM", 1}, {"D01", "8"}, {"D02", "8"}}, {{"NOM", 2}, {"D01", "8"}, {"D02", "8"}},
          {{"NOM", 3}, {"D01", "8"}, {"D02", "8"}}},
         {"D01", "D02"}, {"7", "85"}},
        {"working hours", TFormSpr::Norms, "PROD.DBF", normFields(),
         {{{"DYEAR", "2024"}, {"D01", "21"}, {"H01", "168"}}, {{"DYEAR", "2025"}, {"D01", "21"}, {"H01", "168"}},
          {{"DYEAR", "2026"}, {"D01", "21"}, {"H01", "168"}}},
         {"D01", "H01"}, {"22", "176"}},
    };
    // Every book is tried with the second value in the same row and in another, and with each of
    // the pauses from GridTyping::Waits(), since a delayed store or reload could put a value into
    // the wrong row.
    for (const Book &b : books)
        for (const bool sameRow : {true, false})
            for (const int wait : GridTyping::Waits()) {
                SCOPED_TRACE(QStringLiteral("%1, %2 row, %3 ms")
                                 .arg(QString::fromUtf8(b.what), sameRow ? "same" : "another")
                                 .arg(wait)
                                 .toStdString());
                // The table is written anew for each pass, so values typed in the pass before
                // cannot hide a loss in this one.
                ASSERT_TRUE(writeTable(data(), b.table, b.fields, b.rows));
                TFormSpr *w = open(b.book);
                ASSERT_NE(w, nullptr);
                QList<int> columns;
                for (const QString &f : b.typedFields)
                    columns << w->DataSourceSpr->columnOfField(f);
                const QStringList before = GridTyping::shown(w->DBGridSpr, columns);
                ASSERT_EQ(before.size(), 3);
                // The second value begins as the other rows' values do.
                const Typed first{2, columns[0], b.texts[0]};
                const Typed second{sameRow ? 2 : 1, columns[1], b.texts[1]};
                GridTyping::typeTwo(w->DBGridSpr, first, second, wait);
                // Built from the texts shown before typing, with the two typed cells replaced. The
                // cells not typed into are thus checked for staying as they were.
                const QStringList expected = GridTyping::withTyped(before, columns, {first, second});
                EXPECT_EQ(GridTyping::shown(w->DBGridSpr, columns), expected);
                // The file must agree with the grid before the window closes, so storing may not
                // be left to the closing.
                EXPECT_EQ(TableRows::texts(data(), b.table, b.typedFields, TableRows::Values::Trimmed), expected);
                closeEditor(w);
            }
}

// The holiday book's add and delete under a disk that fails at each of
// their writes in turn (WindowFaultSweep.h): told, never shown done and not
// stored, no holiday lost or doubled.
TEST_F(SprTest, EveryWriteTheDiskRefusesIsToldAndNoHolidayIsLostOrDoubled)
{
    // Static, because the lambdas of one command share the window and the one that clicks the
    // button captures nothing.
    static TFormSpr *book = nullptr;
    const auto names = [this] {
        QStringList out;
        for (const auto &r : readRows(data(), "PRAZ.DBF"))
            out << r["NAME_P"];
        return out;
    };
    // Each command has three steps: lay out the table and bring the window to the point before the
    // write, do the one action that writes, then judge the outcome. The first step runs without
    // help from earlier runs, as it writes its own table and opens its own window.
    const std::vector<WindowCommand> commands = {
        {"Праздники", "Добавить",
         [this] {
             writeHolidays({holiday(QDate(2025, 1, 1), "Новый год")});
             book = open(TFormSpr::Holidays);
             ASSERT_NE(book, nullptr);
             main->relay(&AddRequest);
             ASSERT_TRUE(book->PanelPraz->isVisible());
             book->DateTimePicker1->setDate(QDate(2025, 3, 21));
             book->Edit15->setText("Навруз");
         },
         [] { QTest::mouseClick(book->BitBtn9, Qt::LeftButton); },
         [&] {
             WindowOutcome o;
             // For the user the holiday counts as added when the panel has closed and the grid
             // shows two rows.
             o.shownDone = !book->PanelPraz->isVisible() && book->DataSourceSpr->rowCount() == 2;
             // Read before recoverAll, which may change the files; the two values after it
             // describe the table once an interrupted write has been recovered. Swapping these
             // steps would hide what the disk held right after the failure.
             o.storedNow = names() == QStringList{"Новый год", "Навруз"};
             (void)TableUndo::recoverAll(data());
             o.storedDone = names() == QStringList{"Новый год", "Навруз"};
             // Both full lists of names are compared, so a holiday that is doubled or lost matches
             // neither the state before nor the state after.
             o.storedBefore = names() == QStringList{"Новый год"};
             return o;
         }},
        {"Праздники", "Удалить",
         [this] {
             writeHolidays({holiday(QDate(2025, 1, 1), "Новый год"), holiday(QDate(2025, 3, 8), "8 марта")});
             book = open(TFormSpr::Holidays);
             ASSERT_NE(book, nullptr);
             // Confirms the deletion whenever it is asked for, so the failing write is the one
             // thing that can stop the command.
             SystemWindow::setDialogAnswerer([](QDialog *d) {
                 if (auto *form = qobject_cast<TFormDelete *>(d))
                     form->BitBtnDel->click();
             });
             // The book opens on the last row; the first one is chosen so that exactly 8 марта is
             // left after the deletion.
             book->goToRow(0);
         },
         [this] { main->relay(&ConfirmFlag); },
         [&] {
             WindowOutcome o;
             o.shownDone = book->DataSourceSpr->rowCount() == 1;
             o.storedNow = names() == QStringList{"8 марта"};
             (void)TableUndo::recoverAll(data());
             o.storedDone = names() == QStringList{"8 марта"};
             o.storedBefore = names() == QStringList{"Новый год", "8 марта"};
             return o;
         }},
    };
    // startOver is handed in to give a run a fresh start, and messages to let the sweep see
    // whether the user was told about a failure.
    sweepWindowCommands(commands, [this] { startOver(); }, messages);
}
