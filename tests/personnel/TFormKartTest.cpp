/*
 * Opens the employee card in the main window, works it by keyboard, mouse and its own handlers,
 * and compares what is shown with what ends up in the tables. A sheet's save button just keeps the
 * values and marks the sheet as saved; the personnel table is written when the card closes, so
 * tests read it after closeCard(). Numbers, dates, user fields and defaults are followed along
 * that path. The view-only, common-bases and dismissed states must lock the card. Globals such as
 * StationNumber, WorkMode and ComplexCalendarsMode are set before openCard().
 */
#include "CardFixture.h"

#include "personnel/CardDateEdit.h"
#include "shell/DocumentRunner.h"
#include "shell/TMaskEditN.h"
#include "shell/WindowScroll.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

using namespace cardtest;

namespace {

// Adds nothing to CardTest; it gives these tests a suite name of their own.
class KartTest : public CardTest
{
};

TEST_F(KartTest, OpensWithTheEmployeesValuesAndCaption)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), " Личная карточка - ИВАНОВ ИВАН ИВАНОВИЧ");
    EXPECT_EQ(w->DBEditFam->text(), "ИВАНОВ");
    EXPECT_EQ(w->DBEditLk->text(), "101");
    EXPECT_EQ(w->DBEditDol->text(), "Бухгалтер");
    EXPECT_EQ(w->DBTextKdol->text(), "001");
    EXPECT_EQ(w->LabelNPod->text(), "01/10");
    EXPECT_EQ(w->DBComboBoxPod->currentText(), "Бухгалтерия");
    // Compared as a number, so the way the edit formats its digits does not matter.
    EXPECT_EQ(TextToNumber(w->MaskEditN1->text()), 3000);
    EXPECT_EQ(w->DateTimePickerDDol->cardDate(), QDate(2020, 1, 10));
    EXPECT_TRUE(w->DateTimePickerGr->isBlank()) << "an empty birth date stays blank";
    EXPECT_EQ(w->LabelIsp->text(), "Испытательный срок\nдо - НЕТ");
    EXPECT_EQ(w->LabelDog->text(), "Договор\nдо - бессрочный");
    EXPECT_EQ(w->PageControl1->tabText(1), "Лист 2");
    EXPECT_TRUE(w->PageControl1->isTabVisible(1));
    EXPECT_EQ(w->BitBtn1->text(), "Уволить");
    EXPECT_TRUE(w->BitBtnList1->isEnabled());
    // The card context for the section forms and the print.
    DbfTable ctx;
    ASSERT_TRUE(ctx.open(QString(), "ERROR.DBF"));
    // The reading position is set explicitly before the fields are read.
    ctx.first();
    EXPECT_EQ(ctx.integer("KOD"), 1);
    EXPECT_EQ(ctx.integer("LK"), 101);
}

TEST_F(KartTest, SavedSheetOneIsWrittenBackAtCloseWhateverTheListDidMeanwhile)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    // Cleared first, so the typed letters do not join the old surname.
    w->DBEditFam->clear();
    typeText(w->DBEditFam, "смирнов");
    EXPECT_EQ(w->DBEditFam->text(), "СМИРНОВ") << "typed in upper case";
    w->MaskEditTel->setFocus();
    // The typing must begin at the mask's first place, wherever the cursor stood on entry.
    w->MaskEditTel->setCursorPosition(0);
    // Fourteen digits are typed and the mask has room for twelve: the result is (+99871)123-45-67,
    // and the last two, 8 and 9, are dropped.
    QTest::keyClicks(w->MaskEditTel, "99871123456789");
    QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
    EXPECT_TRUE(dialogs.isEmpty()) << "no position data changed: no appointment dialog";
    EXPECT_TRUE(w->sheet1Saved());
    // The card-file list clears the program-wide flags when it is activated.
    CardSheet1Saved = 0;
    CardSheet2Saved = 0;
    EXPECT_EQ(field(PersonnelTable, 1, "FAM"), "ИВАНОВ") << "nothing reaches DANN.DBF before the close";
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 1, "FAM"), "СМИРНОВ");
    // FIO was not typed: it is put together anew from the new surname and the initials of ИВАН
    // ИВАНОВИЧ.
    EXPECT_EQ(field(PersonnelTable, 1, "FIO"), "СМИРНОВ И.И.");
    EXPECT_EQ(field(PersonnelTable, 1, "TEL"), "(+99871)123-45-67") << "the whole masked text is kept";
    EXPECT_EQ(field(PersonnelTable, 1, "GR"), "") << "an empty date stays empty";
    EXPECT_EQ(field(PersonnelTable, 1, "SOV"), "Нет");
    EXPECT_EQ(field(PersonnelTable, 1, "D_DOL"), "10.01.2020");
    EXPECT_EQ(CardSheet1Saved, 1) << "the list queries again";
}

TEST_F(KartTest, InASmallMainWindowTheCardScrollsAndItsButtonsAreReached)
{
    zelt_o->resize(560, 420);
    QCoreApplication::processEvents();
    // The sizes are measured after the events of the resize have been handled and before the card
    // opens, because the card has to fit the small area from the start.
    MainClientWidth = zelt_o->mdiArea()->viewport()->width();
    MainClientHeight = zelt_o->mdiArea()->viewport()->height();
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    QMdiSubWindow *sub = w->subWindow();
    ASSERT_NE(sub, nullptr);
    // The whole card window must lie inside the area; what does not fit is reached by scrolling
    // within it.
    EXPECT_TRUE(QRect(QPoint(0, 0), zelt_o->mdiArea()->viewport()->size()).contains(sub->geometry()))
        << sub->width() << "x" << sub->height();
    QScrollArea *scroll = WindowScroll::scrollArea(w);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GE(w->TabSheet1->width(), 600) << "the sheet keeps its room";
    scroll->ensureWidgetVisible(w->BitBtnList1);
    QCoreApplication::processEvents();
    // The button's corner is mapped into viewport coordinates, as it lies several widgets deep and
    // its own position is relative to its parent.
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        QRect(w->BitBtnList1->mapTo(scroll->viewport(), QPoint(0, 0)), w->BitBtnList1->size())));
    typeText(w->DBEditIm, "П");
    QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
    EXPECT_TRUE(w->sheet1Saved());
    EXPECT_EQ(w->PageControl1->width(), scroll->widget()->width()) << "the card's layout sizes the pages";
    // Leaves a picture for looking at; its result is not checked. section() from 0 to -2 drops the
    // last part of the path, so /a/b/test gives /a/b.
    zelt_o->grab().save(QStringLiteral(VELNOR_TEST_BINARY).section(u'/', 0, -2) + "/test_personnel_grabs/kart_small.png");
    closeCard(w);
}

// Closing without the save button must discard the changed surname silently.
TEST_F(KartTest, NothingSavedNothingWrittenBack)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    w->DBEditFam->setText("ДРУГОЙ");
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 1, "FAM"), "ИВАНОВ");
}

// Refused numbers keep the sheet unsaved. A missing number, 0 or empty, stays in the edit as
// typed, while 102, which is already used, is replaced by the employee's own 101.
TEST_F(KartTest, PersonnelNumberChecks)
{
    struct Case
    {
        const char *number;
        const char *message;
        const char *shownAfter;
    };
    const Case cases[] = {
        {"0", " Табельный номер не определен ", "0"},
        {"", " Табельный номер не определен ", ""},
        {"102", " Табельный номер 102 использован ", "101"},
    };
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    for (const Case &c : cases) {
        // Emptied for each case, so the comparison demands exactly one message.
        messages.clear();
        w->DBEditLk->setText(QString::fromUtf8(c.number));
        w->BitBtnList1Click();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.number;
        EXPECT_EQ(w->DBEditLk->text(), QString::fromUtf8(c.shownAfter)) << c.number;
        EXPECT_FALSE(w->sheet1Saved()) << c.number;
    }
    // Letters never get into the number.
    w->DBEditLk->clear();
    w->DBEditLk->setFocus();
    // Typed key by key, because setText() would go round the check of the keys: 1a2b leaves 12.
    QTest::keyClicks(w->DBEditLk, "1a2b");
    EXPECT_EQ(w->DBEditLk->text(), "12");
    // A free number is taken and kept.
    w->BitBtnList1Click();
    EXPECT_TRUE(w->sheet1Saved());
    // keptNumber() is the value held for the close; the table takes it over when the card is
    // closed.
    EXPECT_EQ(w->keptNumber(), "12");
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 1, "LK"), "12");
}

TEST_F(KartTest, FreeNumberButtonFindsTheFirstUnusedNumber)
{
    // Number 1 is taken by this row, so the search has to go on to 2. Employee 10 has 0, which
    // counts as no number.
    appendRow(data(), PersonnelTable, {{"KOD", 9}, {"LK", 1}, {"METKA", "R"}});
    appendRow(data(), PersonnelTable, {{"KOD", 10}, {"LK", 0}, {"METKA", "R"}});
    TFormKart *w = openCard(10);
    ASSERT_NE(w, nullptr);
    w->DBEditLk->setText("0");
    w->BitBtn12Click();
    EXPECT_EQ(w->DBEditLk->text(), "2");
    EXPECT_TRUE(messages.contains(" Табельный номер 2 свободен "));
}

// The number the button fills in is selected whole by Ctrl+A and replaced
// by what is typed; a paste brings digits only.
TEST_F(KartTest, FilledFreeNumberIsSelectedAndReplacedByTyping)
{
    // Here nobody has number 1, so the button offers 1.
    appendRow(data(), PersonnelTable, {{"KOD", 10}, {"LK", 0}, {"METKA", "R"}});
    TFormKart *w = openCard(10);
    ASSERT_NE(w, nullptr);
    w->DBEditLk->setText("0");
    QTest::mouseClick(w->BitBtn12, Qt::LeftButton);
    ASSERT_EQ(w->DBEditLk->text(), "1");
    QTest::mouseClick(w->DBEditLk, Qt::LeftButton);
    QTest::keyClick(w->DBEditLk, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->DBEditLk->selectedText(), "1");
    QTest::keyClicks(w->DBEditLk, "105");
    EXPECT_EQ(w->DBEditLk->text(), "105");
    // Copy, then a paste of digits over the selection; letters stay out.
    QTest::keyClick(w->DBEditLk, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->DBEditLk, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "105");
    // Mixed text is refused as a whole: its digit 1 does not get in, and the selected 105 is not
    // lost.
    QGuiApplication::clipboard()->setText("1a");
    QTest::keyClick(w->DBEditLk, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->DBEditLk->text(), "105");
    QGuiApplication::clipboard()->setText("107");
    QTest::keyClick(w->DBEditLk, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->DBEditLk, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->DBEditLk->text(), "107");
    QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
    EXPECT_TRUE(w->sheet1Saved()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(w->keptNumber(), "107");
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 10, "LK"), "107");
}

// The inputs of this sheet are created from the user fields of the table, so they are found by
// number. The object name shows both which type of input was chosen and the number.
TEST_F(KartTest, SheetTwoShowsEveryTypeAndSavesAtClose)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    QCoreApplication::processEvents();
    // STAV, UF_C, UF_N, UF_F, UF_D, UF_S: numbers 4 to 9.
    ASSERT_NE(w->userInput(4), nullptr);
    EXPECT_EQ(w->userInput(4)->objectName(), "MaskEditN4");
    EXPECT_EQ(w->userInput(5)->objectName(), "Edit5");
    EXPECT_EQ(w->userInput(6)->objectName(), "Edit6");
    EXPECT_EQ(w->userInput(7)->objectName(), "MaskEditN7");
    EXPECT_EQ(w->userInput(8)->objectName(), "DateTimePicker8");
    EXPECT_EQ(w->userInput(9)->objectName(), "ComboBox9");
    // Nothing follows number 9, and asking for it gives null.
    EXPECT_EQ(w->userInput(10), nullptr);
    EXPECT_EQ(w->userLabel(5)->text(), "Текст");
    // The casts here rest on the types the names above have shown.
    EXPECT_EQ(static_cast<QLineEdit *>(w->userInput(5))->text(), "12 этаж");
    EXPECT_EQ(static_cast<QLineEdit *>(w->userInput(6))->text().trimmed(), "7");
    auto *date = static_cast<CardDateEdit *>(w->userInput(8));
    EXPECT_TRUE(date->isBlank()) << "an empty user date is not made up";
    auto *list = static_cast<QComboBox *>(w->userInput(9));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), "второй");
    // Enter walks to the next input, then to the save button.
    w->userInput(5)->setFocus();
    // Enter moves from 5 to 6, and from the last input, 9, to the save button.
    QTest::keyClick(w->userInput(5), Qt::Key_Return);
    EXPECT_TRUE(w->userInput(6)->hasFocus());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(w->BitBtnList3->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none") << w->BitBtnList3->isVisible() << w->BitBtnList3->isEnabled();

    static_cast<QLineEdit *>(w->userInput(5))->setText("3 этаж");
    // 29 February of a leap year must pass through the date input and the table unchanged.
    date->setCardDate(QDate(2024, 2, 29));
    list->setCurrentIndex(1);
    QTest::mouseClick(w->BitBtnList3, Qt::LeftButton);
    EXPECT_TRUE(w->sheet2Saved());
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 1, "UF_C"), "3этаж") << "a value starting with a digit loses its blanks";
    EXPECT_EQ(field(PersonnelTable, 1, "UF_D"), "29.02.2024");
    EXPECT_EQ(field(PersonnelTable, 1, "UF_S"), "второй");
    // A field that was not changed must come through the save with its old value.
    EXPECT_EQ(field(PersonnelTable, 1, "UF_N"), "7");
    EXPECT_EQ(field(PersonnelTable, 1, "FAM"), "ИВАНОВ");
}

// Checks the lock twice: the buttons are disabled, and the handlers behind them, called directly,
// must refuse as well.
TEST_F(KartTest, ViewOnlyWorkstationWritesNothing)
{
    StationNumber.clear();
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->viewOnly());
    EXPECT_FALSE(w->BitBtnList1->isEnabled());
    EXPECT_FALSE(w->BitBtn1->isEnabled());
    EXPECT_FALSE(w->BitBtn13->isEnabled());
    EXPECT_FALSE(w->BitBtn10->isEnabled());
    w->DBEditFam->setText("НОВЫЙ");
    w->BitBtnList1Click();
    w->BitBtn1Click();
    w->PageControl1->setCurrentWidget(w->TabSheet6);
    w->N12Click();
    EXPECT_FALSE(w->sheet1Saved());
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 1, "FAM"), "ИВАНОВ");
    EXPECT_TRUE(rows("OTP.DBF", {"KOD"}).isEmpty());
    EXPECT_EQ(rows(AppointmentTable, {"DOL"}, 1), QStringList{"Бухгалтер"});
}

// Work mode "sa" also locks the card, though this workstation has a number.
TEST_F(KartTest, CommonBasesViewOpensReadOnly)
{
    WorkMode = "sa";
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->editable());
    EXPECT_FALSE(w->BitBtnList1->isEnabled());
    EXPECT_FALSE(w->BitBtn1->isEnabled());
}

// Asking for a second card while one is open returns the open one. The unsaved surname and the
// work copy on disk must both belong to employee 1 still.
TEST_F(KartTest, OneCardAtATime)
{
    TFormKart *first = openCard(1);
    ASSERT_NE(first, nullptr);
    first->DBEditFam->setText("ПРАВКА");
    TFormKart *second = openCard(2);
    EXPECT_EQ(second, first) << "the open card comes forward";
    EXPECT_EQ(first->cardKod(), 1);
    DbfTable copy;
    ASSERT_TRUE(copy.open(QString(), PersonnelTable));
    copy.first();
    EXPECT_EQ(copy.integer("KOD"), 1) << "the work copy is not rebuilt under the open card";
    // Closed here because the next card needs the work copy for employee 2.
    EXPECT_TRUE(copy.close()) << copy.errorText().toStdString();
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    closeCard(first);
    // first is a dead pointer after closeCard(), so the new card is kept under another name.
    TFormKart *again = openCard(2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cardKod(), 2);
}

// An employee added and then abandoned must leave nothing behind: neither the personnel row, nor
// the appointment, nor the sick-leave row entered in the meantime.
TEST_F(KartTest, AddedEmployeeClosedUnsavedIsRemovedWithHisRows)
{
    appendRow(data(), PersonnelTable, {{"KOD", 7}, {"LK", 0}, {"METKA", "R"}});
    appendRow(data(), AppointmentTable, {{"KOD", 7}});
    // Marks employee 7 as just added; without a save the close removes him, and the flag returns
    // to 0.
    CardNewEmployee = 7;
    TFormKart *w = openCard(7);
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->TabSheet5);
    // The reply has to be ready before N12Click, which opens the form that takes it.
    answerForm("#NBOL.ЗНАЧЕНИЕ.|Б-1|\r\n");
    w->N12Click();
    EXPECT_EQ(rows("BOLL.DBF", {"KOD"}, 7).size(), 1);
    closeCard(w);
    EXPECT_TRUE(rows(PersonnelTable, {"KOD"}, 7).isEmpty());
    EXPECT_TRUE(rows(AppointmentTable, {"KOD"}, 7).isEmpty());
    EXPECT_TRUE(rows("BOLL.DBF", {"KOD"}, 7).isEmpty());
    EXPECT_EQ(rows(PersonnelTable, {"KOD"}).size(), 3) << "nobody else is touched";
    EXPECT_EQ(CardNewEmployee, 0);
}

// One save is enough to keep a new employee. It also asks for the order behind the first
// appointment, and the answers are set up before the button's handler runs.
TEST_F(KartTest, AddedEmployeeSavedOnceStays)
{
    appendRow(data(), PersonnelTable, {{"KOD", 7}, {"LK", 0}, {"METKA", "R"}});
    CardNewEmployee = 7;
    TFormKart *w = openCard(7);
    ASSERT_NE(w, nullptr);
    w->DBEditLk->setText("55");
    w->DBEditFam->setText("НОВИКОВ");
    w->DateTimePickerDDol->setCardDate(QDate(2024, 3, 4));
    appointmentAnswer = 1;
    orderNumber = "7-к";
    orderDate = QDate(2024, 3, 3);
    w->BitBtnList1Click();
    EXPECT_FALSE(correctionEnabled) << "a new employee has no appointment to correct";
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 7, "FAM"), "НОВИКОВ");
    // The row joins the date typed on the card, 4 March, with the number and date of the order
    // given in the dialog, 3 March.
    EXPECT_EQ(rows(AppointmentTable, {"D_DOL", "OSN", "DATA1"}, 7), QStringList{"04.03.2024|7-к|03.03.2024"});
}

TEST_F(KartTest, CardPrintRunsTheCardDocument)
{
    QStringList runs;
    // Replaces the real run of a form file by a log entry of path, # and mode. It refers to a
    // local list and is therefore removed before the test ends.
    SetFormFileRunner([&](const QString &file, int mode) {
        runs << file + "#" + QString::number(mode);
        return true;
    });
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->BitBtn7, Qt::LeftButton);
    // Both requests are raised at once and a single activation answers them. The log then has two
    // entries, one from the button and one from here, so the pair gives one run and not two.
    PrintRequest = 1;
    ExcelRequest = 1;
    w->activateWindowHandler();
    SetFormFileRunner({});
    EXPECT_EQ(runs, (QStringList{DataPath + "DOCUM\\FRMK\\KARTA.FRM#1", DataPath + "DOCUM\\FRMK\\KARTA.FRM#1"}));
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(ExcelRequest, 0);
}

// Employee 3 is dismissed: saving is locked, and the dismissal button stays enabled because it now
// serves to lift the dismissal.
TEST_F(KartTest, DismissedEmployeesCardIsLocked)
{
    TFormKart *w = openCard(3);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().endsWith("    Уволен"));
    EXPECT_EQ(w->BitBtn1->text(), "Снять увольнение");
    EXPECT_FALSE(w->BitBtnList1->isEnabled());
    EXPECT_FALSE(w->BitBtn13->isEnabled());
    EXPECT_TRUE(w->BitBtn1->isEnabled());
    EXPECT_TRUE(w->CheckBox7->isChecked());
}

} // namespace

namespace {

// Only what the clerk touched changes: a field takes its default when its
// edit is left empty, never through a save; the calendar edit is left alone
// while complex calendars are off.
TEST_F(KartTest, DefaultsComeOnlyFromLeavingTheirEdits)
{
    struct Case
    {
        const char *calendars;
        // Pointers to members, because every case opens a new card and the edits do not exist yet
        // when the table is written.
        std::vector<QLineEdit *TFormKart::*> left; // entered and left empty by a click elsewhere
        const char *stored;                       // RAZR|KLAS|DWEE|DLIT|KAL
    };
    // The five stored values stand in the order given above, empty ones included: 1|0||8| means
    // RAZR 1, KLAS 0, DLIT 8, and DWEE and KAL empty.
    const Case cases[] = {
        {"0", {}, "||||"},
        {"0", {&TFormKart::DBEditDwee}, "||5||"},
        {"0", {&TFormKart::DBEditRazr, &TFormKart::DBEditKl, &TFormKart::DBEditDlit}, "1|0||8|"},
        {"1", {}, "||||"},
        {"1", {&TFormKart::DBEditKal}, "||||0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.calendars) + " " + c.stored);
        // Set before the card opens, as the calendar edit is enabled or disabled by it.
        ComplexCalendarsMode = QString::fromLatin1(c.calendars);
        // Employee 2 has none of these fields.
        ASSERT_EQ(rows(PersonnelTable, {"RAZR", "KLAS", "DWEE", "DLIT", "KAL"}, 2), QStringList{"||||"});
        TFormKart *w = openCard(2);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->DBEditKal->isEnabled(), ComplexCalendarsMode == u"1");
        // Focus moves by clicks just in an active window, and these defaults depend on an edit
        // losing the focus.
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        for (QLineEdit *TFormKart::*e : c.left) {
            QLineEdit *edit = w->*e;
            QTest::mouseClick(edit, Qt::LeftButton);
            ASSERT_TRUE(edit->hasFocus()) << edit->objectName().toStdString() << " " << edit->isVisible()
                                          << edit->isEnabled();
            // Clicking the neighbouring edit is what leaves the first one, and the default must be
            // visible at once, before any save.
            QTest::mouseClick(w->DBEditMr, Qt::LeftButton);
            EXPECT_FALSE(edit->text().isEmpty()) << edit->objectName().toStdString() << ": its default is shown";
        }
        QTest::mouseClick(w->DBEditMr, Qt::LeftButton);
        // Gives the save a real change, so an empty RAZR or KLAS afterwards cannot be explained by
        // a sheet that was not written.
        typeText(w->DBEditMr, "ТАШКЕНТ");
        QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
        EXPECT_TRUE(w->sheet1Saved()) << messages.join(u'\n').toStdString() << dialogs.join(u'\n').toStdString();
        closeCard(w);
        EXPECT_EQ(rows(PersonnelTable, {"RAZR", "KLAS", "DWEE", "DLIT", "KAL"}, 2), QStringList{QString::fromLatin1(c.stored)});
        EXPECT_EQ(field(PersonnelTable, 2, "MR"), "ТАШКЕНТ");
        // The next case starts from the blank fields again.
        DbfTable t;
        ASSERT_TRUE(t.open(DataPath, PersonnelTable));
        // Runs through the whole table and empties the tested fields and MR of employee 2;
        // otherwise the assertion at the start of the next case would fail.
        for (t.first(); !t.eof(); t.next())
            if (t.integer("KOD") == 2) {
                ASSERT_TRUE(t.edit());
                for (const char *f : {"RAZR", "KLAS", "DWEE", "DLIT", "KAL", "MR"})
                    ASSERT_TRUE(t.setValue(QString::fromLatin1(f), QString()));
                ASSERT_TRUE(t.post());
            }
    }
}

} // namespace
