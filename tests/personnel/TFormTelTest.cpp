/*
 * Drives the phone book window through a real main window and checks the result both on screen and
 * in the files on disk. Entries are mostly appended straight to the table before the window opens;
 * afterwards a fresh table handle reads back what the window stored. Commands reach the window in
 * two ways, by its own buttons and menu items or by a global request number relayed through the
 * main window, and the number has to be back at zero afterwards. Dialogs are answered by a
 * callback that must be installed before the command that raises them.
 */
#include "output/PrintDefaults.h"
#include "personnel/TFormTel.h"

#include "support/GridReadability.h"
#include "support/GridTyping.h"
#include "support/TableRows.h"
#include "support/MainWindowFixture.h"
#include "output/PrintJob.h"
#include "output/TFormPrnast.h"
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

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QStyleOptionTab>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The fixture's clock returns this day, so log entries carry the predictable text 09.05, day and
// month without the year.
const QDate Today(2025, 5, 9);

// One row for the cards table. The letter in metka decides whether the fill may take the card: "A"
// marks the archive, while "R" and "Y" are taken.
struct Card
{
    QString fio, tel, da1, metka;
};

class TelTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The print settings and the Excel export, as the program registers them.
        RegisterPrintOutput();
        // The folders have to be in place before the tables are created and before the main window
        // opens.
        enterDataFolder();
        Seams::setClock([] { return QDateTime(Today, QTime(10, 0)); });
        // The book goes to the shared data folder, the window places and the log to the temporary
        // folder. Names are 25 characters wide, a width the fill test relies on when it cuts a
        // longer one.
        ASSERT_TRUE(DbfTable::create(data(), "TEL_KN.DBF",
                                     {{"Fio", 'C', 25}, {"tel", 'C', 9}, {"tel1", 'C', 9}, {"da1", 'C', 60},
                                      {"note", 'C', 50}}));
        // Without rows, this table has no stored place to give, so the window opens at its default
        // geometry until a test saves one.
        ASSERT_TRUE(DbfTable::create(tmp.path(), "okna.dbf",
                                     {{"NAME", 'C', 30}, {"TOP", 'N', 6}, {"LEFT", 'N', 6}, {"HEIGHT", 'N', 6},
                                      {"WIDTH", 'N', 6}}));
        // The log exists but is empty, because a missing log raises a message of its own.
        tmp.write("Delet.sdc", QByteArray());
        openMainWindow();
        // The tests open the window by this name, so it has to be registered first.
        TFormTel::Register();
    }
    void TearDown() override
    {
        WindowRegistry::unregisterWindow("TFormTel");
        leaveFolders();
    }

    // Appends in the order given, so file order is the caller's order and can differ from name
    // order. Each entry gets the same first phone, 12-34. A failed ASSERT leaves just this helper,
    // not the test that called it.
    void addEntries(const QStringList &names)
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "TEL_KN.DBF"));
        for (const QString &n : names) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("FIO", n)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("TEL", "12-34")) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    }

    // Creates the cards table and numbers the cards from 1. Its name field takes 40 characters
    // against the book's 25, which lets a card hold a name the book must cut.
    void makeCards(const QList<Card> &cards)
    {
        ASSERT_TRUE(DbfTable::create(data(), "DANN.DBF",
                                     {{"KOD", 'N', 6}, {"FIO", 'C', 40}, {"TEL", 'C', 9}, {"TEL1", 'C', 9},
                                      {"DA1", 'C', 60}, {"METKA", 'C', 1}}));
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF"));
        int kod = 1;
        for (const Card &c : cards) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue("KOD", kod++)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("FIO", c.fio)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("TEL", c.tel)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("DA1", c.da1)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("METKA", c.metka)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    }

    // Names of the table file, in file order (deleted rows left out).
    QStringList bookNames(const QString &folder) const
    {
        QStringList out;
        DbfTable t;
        // A failed open returns a marker entry rather than an empty list, so a check for an empty
        // book cannot pass by accident.
        if (!t.open(folder, "TEL_KN.DBF"))
            return {"<cannot open>"};
        for (t.first(); !t.eof(); t.next())
            out << t.text("FIO");
        return out;
    }

    // Reads the first column of the model, in the order of the current view, without the padding
    // blanks.
    QStringList shownNames(TFormTel *w) const
    {
        QStringList out;
        for (int r = 0; r < w->DataSourceTel->rowCount(); ++r)
            out << w->DataSourceTel->index(r, 0).data().toString().trimmed();
        return out;
    }

    // Returns null when the current child is of another class, so callers assert the result first.
    // The events are processed to let the layout settle before anything is measured or clicked.
    TFormTel *open()
    {
        main->openChildWindow("TFormTel");
        auto *w = qobject_cast<TFormTel *>(main->currentChild());
        QApplication::processEvents();
        return w;
    }

    // No event loop runs here to carry out a deferred deletion, so it is delivered by hand; the
    // window object is then gone before the next check or the next open.
    void close(TFormTel *w)
    {
        w->subWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Relies on the tabs standing in the order of letters().
    void selectLetter(TFormTel *w, const QString &letter)
    {
        w->TabControl1->setCurrentIndex(int(TFormTel::letters().indexOf(letter)));
    }

    // The log is Windows Cyrillic.
    QString deletionLog() const { return decodeText(tmp.read("Delet.sdc")); }
};

TEST_F(TelTest, ShowsOneLetterOrEveryEntryInNameOrder)
{
    addEntries({"Яковлев Я.", "Петров П.", "Иванов И.", "Ястребов"});
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Телефонная книжка");
    EXPECT_EQ(w->TabControl1->count(), 28);
    EXPECT_EQ(w->TabControl1->tabText(0), "А");
    // Every letter in sight and readable at the window's default size.
    QCoreApplication::processEvents();
    // A tab passes when its rectangle lies inside the bar, so it needs no scrolling, and when the
    // area the style leaves for the text is at least as wide as the text. The style works that
    // area out from the option, which is therefore filled by hand.
    for (int i = 0; i < w->TabControl1->count(); ++i) {
        const QRect tab = w->TabControl1->tabRect(i);
        EXPECT_TRUE(w->TabControl1->rect().contains(tab)) << w->TabControl1->tabText(i).toStdString();
        QStyleOptionTab option;
        option.initFrom(w->TabControl1);
        option.rect = tab;
        option.text = w->TabControl1->tabText(i);
        const QRect label = w->TabControl1->style()->subElementRect(QStyle::SE_TabBarTabText, &option, w->TabControl1);
        EXPECT_GE(label.width(), w->TabControl1->fontMetrics().horizontalAdvance(option.text))
            << option.text.toStdString();
    }
    EXPECT_EQ(w->DataSourceTel->rowCount(), 0); // "А" at start
    EXPECT_EQ(w->DataSourceTel->headerData(0, Qt::Horizontal).toString(), "Наименование, ФИО");
    EXPECT_EQ(w->DataSourceTel->headerData(3, Qt::Horizontal).toString(), "Адрес");

    selectLetter(w, "Я");
    EXPECT_EQ(shownNames(w), QStringList({"Яковлев Я.", "Ястребов"}));

    // The click goes to the left edge, onto the check mark; the middle of a wide box can lie
    // beyond its label, where a click toggles nothing.
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton, {}, QPoint(5, w->CheckBox1->height() / 2));
    ASSERT_TRUE(w->CheckBox1->isChecked());
    EXPECT_EQ(shownNames(w), QStringList({"Иванов И.", "Петров П.", "Яковлев Я.", "Ястребов"}));

    // Model rows count from 0 and table records from 1. Row 1 in name order is "Петров П.", which
    // was appended second, so the change must turn up in record 2.
    w->DataSourceTel->setData(w->DataSourceTel->index(1, 1), "55-66");
    DbfTable t;
    ASSERT_TRUE(t.open(data(), "TEL_KN.DBF"));
    ASSERT_TRUE(t.goToRecord(2));
    EXPECT_EQ(t.text("FIO"), "Петров П.");
    EXPECT_EQ(t.text("TEL"), "55-66");

    // The picture is written for people to look at; no check depends on it.
    const QString shots = QFileInfo(QString(VELNOR_TEST_BINARY)).absolutePath() + "/shots";
    QDir().mkpath(shots);
    w->subWindow()->grab().save(shots + "/TFormTel.png");
}

TEST_F(TelTest, AddGivesTheTabLetterAndTheMainButtonFollowsTheWindow)
{
    ASSERT_TRUE(main->ToolButtonTel->isEnabled());
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(main->ToolButtonTel->isEnabled());

    selectLetter(w, "М");
    // A new entry takes the letter of the current tab as its name, so it appears at once in the
    // view it was added from.
    w->N1->trigger();
    EXPECT_EQ(bookNames(data()), QStringList({"М"}));
    EXPECT_EQ(shownNames(w), QStringList({"М"}));

    // The relayed "Добавить" does the same.
    main->relay(&AddRequest);
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(bookNames(data()), QStringList({"М", "М"}));

    close(w);
    EXPECT_TRUE(main->ToolButtonTel->isEnabled());
}

TEST_F(TelTest, DeleteAsksAndLogsEachEntryOnALineOfItsOwn)
{
    addEntries({"Иванов", "Исаев", "Ильин"});
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);
    selectLetter(w, "И");
    // Name order differs from file order here: "Ильин" was added last but stands before "Исаев".
    ASSERT_EQ(shownNames(w), QStringList({"Иванов", "Ильин", "Исаев"}));

    // The answerer captures both variables by reference, so one callback can refuse first and
    // confirm later, and the number of questions can be followed.
    bool confirm = false;
    int asked = 0;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *del = qobject_cast<TFormDelete *>(d);
        ASSERT_NE(del, nullptr);
        ++asked;
        (confirm ? del->BitBtnDel : del->BitBtnNoDel)->click();
    });

    // Refused: the entry and the log stay.
    const QString first = shownNames(w).first();
    w->N2->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(bookNames(data()).size(), 3);
    EXPECT_EQ(deletionLog(), "");
    EXPECT_EQ(ConfirmFlag, 0);

    confirm = true;
    w->N2->trigger();
    EXPECT_FALSE(bookNames(data()).contains(first));
    EXPECT_EQ(deletionLog(), "(Тел-09.05;" + first + ")");

    // The relayed delete: the next entry goes to a line of its own.
    const QString second = shownNames(w).first();
    main->relay(&ConfirmFlag);
    EXPECT_EQ(ConfirmFlag, 0);
    EXPECT_EQ(asked, 3);
    // The line break is written in front of the second entry, not after the first, so the log does
    // not end with an empty line.
    EXPECT_EQ(deletionLog(), "(Тел-09.05;" + first + ")\r\n(Тел-09.05;" + second + ")");
    EXPECT_EQ(bookNames(data()).size(), 1);

    // An empty view has nothing to delete: no question, no log entry.
    selectLetter(w, "Ю");
    w->N2->trigger();
    EXPECT_EQ(asked, 3);
}

TEST_F(TelTest, MissingLogIsReportedAndWrittenWithTheEntryAlone)
{
    addEntries({"Андреев"});
    QFile::remove(tmp.file("Delet.sdc"));
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);
    // No letter is chosen, since the window starts on "А", where this entry is shown. The missing
    // log is reported, but the deletion still goes through and creates the file.
    SystemWindow::setDialogAnswerer([](QDialog *d) { qobject_cast<TFormDelete *>(d)->BitBtnDel->click(); });
    w->N2->trigger();
    EXPECT_TRUE(messages.contains("Файл Delet.sdc отсутствует")) << messages.join('|').toStdString();
    EXPECT_EQ(deletionLog(), "(Тел-09.05;Андреев)");
    EXPECT_TRUE(bookNames(data()).isEmpty());
}

TEST_F(TelTest, FillFromCardsAddsOnlyWhatTheBookLacks)
{
    // Exactly 40 characters, so it fits the card but not the book. Its first 25 are
    // "Константинопольский Алекс", the form expected below.
    const QString longName = "Константинопольский Александр Викторович"; // longer than the book's field
    addEntries({"ПЕТРОВ Петр Петрович"});
    makeCards({{"Иванов Иван", "111", "ул. Ленина", "R"},
               {"Сидоров", "222", "", "A"},        // archive: never added
               {"Петров Петр", "333", "", "R"},    // held under another letter case
               {longName, "444", "", "Y"},
               {"", "555", "", "R"}});
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);

    QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
    const QStringList once = bookNames(data());
    // Two of the five cards arrive. The archive card and the nameless one are passed over, and
    // "Петров Петр" counts as held because the book's longer name begins with it once letter case
    // is ignored.
    EXPECT_EQ(once, QStringList({"ПЕТРОВ Петр Петрович", "Иванов Иван", longName.left(25).trimmed()}));
    DbfTable t;
    ASSERT_TRUE(t.open(data(), "TEL_KN.DBF"));
    ASSERT_TRUE(t.goToRecord(2));
    EXPECT_EQ(t.text("TEL"), "111");
    EXPECT_EQ(t.text("DA1"), "ул. Ленина");
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    // A second fill adds nothing. For the long name this means the comparison has to allow for the
    // cut form, as the 40 characters on the card no longer equal the 25 stored.
    QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
    EXPECT_EQ(bookNames(data()), once);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(TelTest, PrintListsTheWholeBookSortedByName)
{
    addEntries({"Яковлев", "Борисов", "Андреев"});
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);
    // Narrows the view to one entry, to show that the print does not follow the chosen letter.
    selectLetter(w, "Я");

    int shown = 0;
    QStringList copyAtPrint;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *p = qobject_cast<TFormPrnast *>(d);
        ASSERT_NE(p, nullptr);
        ++shown;
        // The sorted copy in the temporary folder is read while the dialog is open, the moment at
        // which printing would use it.
        copyAtPrint = bookNames(tmp.path());
        p->BitBtn6Click();
    });
    PrintFieldNames.clear();
    // An Excel request set beforehand must not keep the print dialog from appearing, and it has to
    // be cleared along with the print request.
    ExcelRequest = 1;
    main->relay(&PrintRequest);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(ExcelRequest, 0);
    EXPECT_EQ(PrintTableMode, 1);
    EXPECT_EQ(PrintTableFile, "TEL_KN.DBF");
    EXPECT_EQ(PrintTextBefore, "Телефонная книжка");
    EXPECT_EQ(PrintColumnCount, 5);
    EXPECT_EQ(PrintFieldNames, QStringList({"FIO", "TEL", "TEL1", "DA1", "NOTE"}));
    EXPECT_EQ(PrintTitles.value(4), "Примечания");
    EXPECT_EQ(copyAtPrint, QStringList({"Андреев", "Борисов", "Яковлев"}));
    // The shared table keeps its own order.
    EXPECT_EQ(bookNames(data()), QStringList({"Яковлев", "Борисов", "Андреев"}));
}

TEST_F(TelTest, PlaceIsRememberedAndEscCloses)
{
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->subWindow()->geometry(), QRect(5, 10, 790, 450));
    w->subWindow()->setGeometry(20, 30, 700, 400);
    main->relay(&SaveWindowRequest);
    EXPECT_EQ(SaveWindowRequest, 0);
    // The guarded pointer turns null when the window object is destroyed, which proves that Esc
    // closed and deleted it rather than hid it.
    QPointer<TFormTel> guard(w);
    w->DBGridTel->setFocus();
    QTest::keyClick(w->DBGridTel, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(main->ToolButtonTel->isEnabled());

    // A new window object has to take its place from the table, as the old one no longer exists.
    TFormTel *again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->subWindow()->geometry(), QRect(20, 30, 700, 400));
}

} // namespace

namespace {

TEST_F(TelTest, EveryTitleAndShownValueCanBeRead)
{
    addEntries({"Константинопольский Константин Константинович", "Борисов"});
    TFormTel *w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton, {}, QPoint(5, w->CheckBox1->height() / 2));
    ASSERT_EQ(w->DataSourceTel->rowCount(), 2);
    // The helper lists the texts that do not fit their cells, so an empty list means that
    // everything can be read.
    EXPECT_EQ(CutGridTexts(w->DBGridTel), QStringList());
}

} // namespace

namespace {

TEST_F(TelTest, WhatIsTypedIntoTheGridStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    const QList<int> columns{0, 1, 2};
    addEntries({"Яковлев Я.", "Петров П.", "Иванов И."});
    // Each round opens a new window over the values the previous round left, which is why the
    // starting rows are read again every time.
    for (const bool sameRow : {true, false})
        for (const int wait : GridTyping::Waits()) {
            SCOPED_TRACE(QStringLiteral("%1 row, %2 ms").arg(sameRow ? "same" : "another").arg(wait).toStdString());
            TFormTel *w = open();
            ASSERT_NE(w, nullptr);
            QTest::mouseClick(w->CheckBox1, Qt::LeftButton, {}, QPoint(5, w->CheckBox1->height() / 2));
            w->DBGridTel->setFocus();
            const QStringList before = GridTyping::shown(w->DBGridTel, columns);
            ASSERT_EQ(before.size(), 3);
            // The second phone of the last row, then a first phone: it
            // begins as every first phone of the book does.
            const Typed second{2, 2, QStringLiteral("34-9%1").arg(wait)};
            const Typed first{sameRow ? 2 : 1, 1, QStringLiteral("12-7%1").arg(wait)};
            GridTyping::typeTwo(w->DBGridTel, second, first, wait);
            // The expected rows are the starting rows with just the two typed cells replaced, so a
            // value that lands in another row fails the comparison.
            QStringList expected = GridTyping::withTyped(before, columns, {second, first});
            EXPECT_EQ(GridTyping::shown(w->DBGridTel, columns), expected);
            // The book keeps its own order: the same rows, in name order.
            QStringList stored = TableRows::texts(data(), "TEL_KN.DBF", {"FIO", "TEL", "TEL1"}, TableRows::Values::Trimmed);
            // Each string holds a whole row. Sorting both lists removes the difference between
            // file order and name order without hiding a phone that moved to another name.
            stored.sort();
            expected.sort();
            EXPECT_EQ(stored, expected);
            close(w);
        }
}

} // namespace
