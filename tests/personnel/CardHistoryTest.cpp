/*
 * Drives the personnel card through its appointment, absence, dismissal, photograph and document
 * functions and checks what reaches the tables. Most tests follow one path: open a card, script
 * the answers of the dialogs and forms, press a button, then compare the rows as bar-separated
 * texts. History rows change as soon as a form's answer is applied, while the employee's own
 * record in DANN.DBF changes when a saved card is closed, so the place of closeCard in a test
 * matters. Forms talk to the card through two files in the current folder, "doc_buf" going out and
 * "doc_frm" coming back.
 */
#include "CardFixture.h"
#include "support/GridReadability.h"

#include "personnel/TFormVew.h"
#include "platform/db/DatasetModel.h"

#include <QRadioButton>
#include "shell/TMaskEditN.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfWriter>
#include <QPrinter>
#include <QTabWidget>
#include <QTableView>

using namespace cardtest;

namespace {

// Adds one reading of the appointment table, so that expected rows can be written as plain texts.
class CardHistoryTest : public CardTest
{
protected:
    // Expected texts follow this field order. "Бухгалтер|3000|10.01.2020|5|01|10|12|09.01.2020|"
    // is salary 3000 from 10.01.2020, rank 5, department 01/10, order 12 of 09.01.2020 and a blank
    // METKA, hence the bar at the end.
    QStringList appointments(int kod) const
    {
        return rows(AppointmentTable, {"DOL", "DOL1", "D_DOL", "RAZR", "B_KOD", "BB_K", "OSN", "DATA1", "METKA"}, kod);
    }
};

// Each answer is tried on a fresh folder with the same salary change from 3000 to 3500. The
// history is compared right after the save and the employee's record after the close, because the
// two are written at different times.
TEST_F(CardHistoryTest, AppointmentProtocolInEachOfItsAnswers)
{
    const QString first = "Бухгалтер|3000|10.01.2020|5|01|10|12|09.01.2020|";
    struct Case
    {
        int answer;
        // Whether the appointment date is moved to 01.03.2024 before the save. The correction
        // leaves it alone, which shows that a changed salary is enough to bring up the dialog.
        bool newDate;
        QStringList appointments;
        const char *salaryInDann;
    };
    const Case cases[] = {
        // Abandon: nothing saved, the date goes back.
        {3, true, {first}, "3000"},
        // Correction: the last row takes the card's values, keeps its order.
        {2, false, {"Бухгалтер|3500|10.01.2020|5|01|10|12|09.01.2020|"}, "3500"},
        // New appointment: a new last row with the order.
        {1, true, {first, "Бухгалтер|3500|01.03.2024|5|01|10|15-к|29.02.2024|"}, "3500"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        startOver();
        TFormKart *w = openCard(1);
        ASSERT_NE(w, nullptr);
        // Set after startOver and before the save: the dialog is answered from these fields while
        // BitBtnList1Click is still running.
        appointmentAnswer = c.answer;
        orderNumber = "15-к";
        orderDate = QDate(2024, 2, 29);
        w->MaskEditN1->setText("3500.00");
        if (c.newDate)
            w->DateTimePickerDDol->setCardDate(QDate(2024, 3, 1));
        w->BitBtnList1Click();
        EXPECT_EQ(dialogs, QStringList{"TFormNewDan"});
        EXPECT_EQ(appointments(1), c.appointments);
        // An abandoned save must leave the sheet marked as unsaved; otherwise the close below
        // would carry 3500 into DANN.DBF.
        EXPECT_EQ(w->sheet1Saved(), c.answer != 3);
        if (c.answer == 3)
            EXPECT_EQ(w->DateTimePickerDDol->cardDate(), QDate(2020, 1, 10)) << "the abandoned date is put back";
        // The protocol is a dialog, not a run-time form, so it must not leave an exchange file
        // that a later form could pick up.
        EXPECT_FALSE(QFileInfo::exists(tmp.file("doc_frm")));
        closeCard(w);
        EXPECT_EQ(field(PersonnelTable, 1, "DOL1"), QString::fromLatin1(c.salaryInDann));
        EXPECT_EQ(field(PersonnelTable, 1, "D_DOL"), c.answer == 1 ? "01.03.2024" : "10.01.2020")
            << "DANN.DBF and NAZN.DBF agree";
    }
}

// The card remembers the answer to the appointment dialog. The test goes through a new
// appointment, a silent second save, an abandoned save and one more save, counting the dialogs at
// each step: 1, 1, 2, 3.
TEST_F(CardHistoryTest, SecondSaveRepeatsTheAnswerUntilTheDateChangesAgain)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    appointmentAnswer = 1;
    orderNumber = "1";
    orderDate = QDate(2024, 3, 1);
    w->DateTimePickerDDol->setCardDate(QDate(2024, 3, 1));
    w->MaskEditN1->setText("4000.00");
    w->BitBtnList1Click();
    // The rank changes but the date doesn't, so this save belongs to the appointment just made and
    // lands in its row.
    w->DBEditRazr->setText("6");
    w->BitBtnList1Click();
    EXPECT_EQ(dialogs.size(), 1) << "the second save corrects the new row without asking";
    const QStringList a = appointments(1);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1], "Бухгалтер|4000|01.03.2024|6|01|10|1|01.03.2024|");

    // After an abandon the next save asks again.
    appointmentAnswer = 3;
    // Moving the date again makes the remembered answer invalid. After the abandon the date
    // returns to 01.03.2024, the last one saved, and not to the 10.01.2020 the card was opened
    // with.
    w->DateTimePickerDDol->setCardDate(QDate(2024, 3, 5));
    w->BitBtnList1Click();
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(w->DateTimePickerDDol->cardDate(), QDate(2024, 3, 1));
    w->DBEditRazr->setText("7");
    appointmentAnswer = 2;
    w->BitBtnList1Click();
    EXPECT_EQ(dialogs.size(), 3) << "an abandoned answer is never repeated silently";
    EXPECT_EQ(appointments(1).last(), "Бухгалтер|4000|01.03.2024|7|01|10|1|01.03.2024|");
    // The correction rewrote the second row; a third one would mean that the abandoned date had
    // left its mark.
    EXPECT_EQ(appointments(1).size(), 2);
}

TEST_F(CardHistoryTest, AppointmentDialogLayout)
{
    // The dialog takes its caption and its starting date from this global, so it has to be set
    // before the constructor runs.
    CardAppointmentDate = QDate(2024, 3, 1);
    // With these arguments the correction button is expected to be disabled and the order number
    // limited to 10 characters.
    TFormNewDan d(true, 10);
    EXPECT_EQ(d.windowTitle(), "           Новое назначение");
    EXPECT_EQ(d.Label1->text(), "Новое назначение от  01.03.2024");
    EXPECT_EQ(d.DateTimePicker1->cardDate(), QDate(2024, 3, 1));
    EXPECT_FALSE(d.BitBtn2->isEnabled());
    EXPECT_EQ(d.Edit1->maxLength(), 10);
    // Just the direct children are measured, as their geometry is relative to the dialog itself; a
    // nested widget's would be relative to its parent.
    for (QWidget *c : d.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_LE(c->geometry().right(), d.width()) << c->objectName().toStdString();
}

TEST_F(CardHistoryTest, PositionChoiceWithTheVacancyCheck)
{
    struct Case
    {
        const char *accounting;
        const char *code;
        double otherRate;
        const char *rate; // empty: refused
    };
    const Case cases[] = {
        {"1", "001", 0.75, "0.25"},
        {"1", "001", 1.0, ""},
        {"0", "002", 1.0, "0.5"},
        {"1", "002", 0.5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.accounting) + " " + c.code + " " + std::to_string(c.otherRate));
        startOver();
        // Has to follow startOver, because SetUp sets the mode back to "1".
        VacancyAccountingMode = c.accounting;
        {
            DbfTable t;
            ASSERT_TRUE(t.open(DataPath, PersonnelTable));
            // Employee 2 is moved to the position under test with the given rate. The block ends
            // before the card opens, so the edited table is let go by then.
            for (t.first(); !t.eof(); t.next())
                if (t.integer("KOD") == 2)
                    ASSERT_TRUE(t.edit() && t.setValue("STAV", c.otherRate) && t.setValue("KDOL", c.code) && t.post());
        }
        TFormKart *w = openCard(1);
        ASSERT_NE(w, nullptr);
        chosenPosition = c.code;
        // A real mouse click checks that the field itself leads to the position chooser, not just
        // the method behind it.
        QTest::mouseClick(w->DBEditDol, Qt::LeftButton);
        if (*c.rate) {
            EXPECT_EQ(w->DBEditStav->text(), QString::fromLatin1(c.rate));
            EXPECT_EQ(w->DBTextKdol->text(), QString::fromLatin1(c.code));
            EXPECT_EQ(w->DBEditDol->text(), QString::fromLatin1(c.code) == "001" ? "Бухгалтер" : "Кассир");
            // An empty folder name opens the work copy, whose first record is the card's employee.
            // It changes at once, unlike the stored table checked at the end of the loop.
            DbfTable copy;
            ASSERT_TRUE(copy.open(QString(), PersonnelTable));
            copy.first();
            EXPECT_EQ(copy.text("KDOL"), QString::fromLatin1(c.code)) << "the work copy takes the position";
        } else {
            EXPECT_EQ(dialogs.size(), 1);
            EXPECT_TRUE(dialogs.value(0).contains(" Нет свободных вакансий")) << dialogs.join(';').toStdString();
            EXPECT_EQ(w->DBTextKdol->text(), "001");
        }
        // The chooser left 2 here. Whether the choice was taken or refused, the card must clear
        // it, or its next activation would act on it.
        EXPECT_EQ(AddRequest, 0);
        EXPECT_EQ(field(PersonnelTable, 1, "KDOL"), "001") << "DANN.DBF only at the close of a saved card";
    }
}

// Choosing a position fills the card; the save then writes it to the appointment and the close to
// the employee's record. Employee 2 starts as "Кассир" with 2500 and ends as "Бухгалтер" with code
// 001 and 3000, the schedule's salary.
TEST_F(CardHistoryTest, ChosenPositionReachesTheAppointmentOnlyWithTheSave)
{
    TFormKart *w = openCard(2);
    ASSERT_NE(w, nullptr);
    chosenPosition = "001";
    {
        // Employee 1 gives up his 0.75 of position 001, so the whole 1.0 is free and the new rate
        // comes out as 1, not 0.25.
        DbfTable t;
        ASSERT_TRUE(t.open(DataPath, PersonnelTable));
        for (t.first(); !t.eof(); t.next())
            if (t.integer("KOD") == 1)
                ASSERT_TRUE(t.edit() && t.setValue("STAV", 0.0) && t.post());
    }
    w->PoDolClick();
    EXPECT_EQ(w->DBEditDol->text(), "Бухгалтер");
    appointmentAnswer = 2;
    w->BitBtnList1Click();
    EXPECT_EQ(dialogs, QStringList{"TFormNewDan"});
    closeCard(w);
    EXPECT_EQ(rows(AppointmentTable, {"DOL", "KDOL", "DOL1"}, 2), QStringList{"Бухгалтер|001|3000"});
    EXPECT_EQ(rows(PersonnelTable, {"DOL", "KDOL", "DOL1", "STAV"}, 2), QStringList{"Бухгалтер|001|3000|1"});
}

// The three absence tabs share their add, edit and delete commands, so one scenario runs over all
// of them: an add without an answer, an add, an edit, a leftover answer, a refused delete and a
// confirmed one. Each case works on its own table and leaves it empty, which is why no startOver
// is needed.
TEST_F(CardHistoryTest, AbsenceRowsStartWithTheMonthAndTakeTheFormsAnswer)
{
    struct Case
    {
        // A pointer to member, since the table of cases is built before any card exists; it is
        // applied to the open card with w->*c.page.
        QWidget *TFormKart::*page;
        const char *table;
        const char *form;
        QStringList fields;
        // The row after an add whose answer changes no listed field: the dates and the day count
        // come from the current period, not from the form.
        const char *start;
        const char *answer;
        const char *after;
    };
    // An answer line has the shape #FIELD.ЗНАЧЕНИЕ.|value|. Fields that aren't named keep their
    // value: the sick-leave edit sets DATA2, KOL_D and NBOL, while DATA1 stays 01.03.2024 and DAT
    // stays 0324. An empty value, as for DATA3 of the trip, blanks the field.
    const Case cases[] = {
        {&TFormKart::TabSheet5, "BOLL.DBF", "boll1.frm", {"KOD", "DATA1", "DATA2", "KOL_D", "MET", "DAT", "NBOL"},
         "1|01.03.2024|01.03.2024|1|1|0324|", "#DATA2.ЗНАЧЕНИЕ.|05.03.2024|\r\n#KOL_D.ЗНАЧЕНИЕ.|5|\r\n#NBOL.ЗНАЧЕНИЕ.|А-1|\r\n",
         "1|01.03.2024|05.03.2024|5|1|0324|А-1"},
        {&TFormKart::TabSheet6, "OTP.DBF", "otp1.frm", {"KOD", "DATA1", "DATA2", "DATA3", "KOL_D", "OTP_P"},
         "1|01.03.2024|01.03.2024|01.03.2024|1|", "#DATA2.ЗНАЧЕНИЕ.|14.03.2024|\r\n#KOL_D.ЗНАЧЕНИЕ.|14|\r\n#OTP_P.ЗНАЧЕНИЕ.|О|\r\n",
         "1|01.03.2024|14.03.2024|01.03.2024|14|О"},
        {&TFormKart::TabSheet7, "KOM.DBF", "kom1.frm", {"KOD", "DATA1", "DATA2", "DATA3", "KOM"},
         "1|01.03.2024|01.03.2024|01.03.2024|", "#KOM.ЗНАЧЕНИЕ.|Ташкент|\r\n#DATA3.ЗНАЧЕНИЕ.||\r\n",
         "1|01.03.2024|01.03.2024||Ташкент"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        TFormKart *w = openCard(1);
        ASSERT_NE(w, nullptr);
        w->PageControl1->setCurrentWidget(w->*c.page);
        EXPECT_FALSE(w->N11->isEnabled()) << "no rows: nothing to edit";
        EXPECT_TRUE(w->N12->isEnabled());
        // The form answers nothing: no absence was entered, and the row
        // written for the form goes again.
        formAnswer = {};
        formsRun.clear();
        w->N12Click();
        EXPECT_EQ(formsRun, QStringList{QString::fromLatin1(c.form)});
        EXPECT_TRUE(rows(c.table, {"KOD"}).isEmpty());
        EXPECT_FALSE(w->N11->isEnabled()) << "no rows again";
        // An answer that changes nothing keeps the starting values.
        answerForm(QStringLiteral("#MET_T.ЗНАЧЕНИЕ.||\r\n"));
        w->N12Click();
        EXPECT_EQ(rows(c.table, c.fields), QStringList{QString::fromUtf8(c.start)});
        // Editing hands the row over and stores the answer.
        answerForm(QString::fromUtf8(c.answer));
        formsRun.clear();
        w->N11Click();
        EXPECT_EQ(formsRun, QStringList{QString::fromLatin1(c.form)});
        EXPECT_EQ(rows(c.table, c.fields), QStringList{QString::fromUtf8(c.after)});
        // Every title and value of the tab's grid can be read.
        QApplication::processEvents();
        // The helper returns the texts that don't fit their cells, so an empty result means that
        // nothing is cut. Events are processed first to let the grid settle its column widths.
        EXPECT_EQ(CutGridTexts((w->*c.page)->findChild<QTableView *>()).join(u'\n').toStdString(), "");
        // The row is handed to the form through this file, so it must have content; the answer
        // file, in contrast, is gone once it has been applied.
        EXPECT_TRUE(QString::fromUtf8(tmp.read("doc_buf")).isEmpty() == false);
        EXPECT_FALSE(QFileInfo::exists(tmp.file("doc_frm")));
        // A stale answer of an earlier form is never applied.
        formAnswer = {};
        // Written before the form opens and with no answer scripted, so it can only be a leftover.
        // If the card didn't drop it first, the day count would become 99.
        tmp.write("doc_frm", encodeText(QStringLiteral("#KOL_D.ЗНАЧЕНИЕ.|99|\r\n")));
        w->N11Click();
        EXPECT_EQ(rows(c.table, c.fields), QStringList{QString::fromUtf8(c.after)});
        // Delete asks; "no" keeps the row.
        confirmDelete = false;
        w->N13Click();
        EXPECT_EQ(rows(c.table, {"KOD"}).size(), 1);
        confirmDelete = true;
        w->N13Click();
        EXPECT_TRUE(rows(c.table, {"KOD"}).isEmpty());
        // The delete question reports through this global; left at 1 it could count as a yes to
        // the next question.
        EXPECT_EQ(ConfirmFlag, 0);
        closeCard(w);
    }
}

// The last appointment mirrors the values on the card, so it may be neither edited nor deleted
// from the history tab; earlier rows may be edited through the form.
TEST_F(CardHistoryTest, AppointmentsTabGuardsTheCurrentRow)
{
    // Added before the card opens, so that there is an earlier row to edit besides the guarded
    // last one.
    appendRow(data(), AppointmentTable, {{"KOD", 1}, {"DOL", "Кассир"}, {"D_DOL", QDate(2022, 1, 1)}});
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->TabSheet4);
    EXPECT_FALSE(w->N12->isEnabled()) << "appointments come only from the protocol";
    QTableView *grid = w->DBGridNazn;
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1) << "stands on the last row";
    const int pos = static_cast<DatasetModel *>(grid->model())->columnOfField("Osn");
    EXPECT_EQ(grid->model()->headerData(pos, Qt::Horizontal).toString(), "ПР");
    w->N11Click();
    w->N13Click();
    EXPECT_EQ(messages, (QStringList{"Последнюю запись редактировать из карточки", "Нельзя удалить последнюю запись"}));
    // An earlier row goes to the appointment form.
    w->selectHistoryRow(0);
    answerForm("#OSN.ЗНАЧЕНИЕ.|99|\r\n");
    w->N11Click();
    EXPECT_EQ(formsRun, QStringList{"Nazn1.frm"});
    // The order number lands in the selected first row, and the last row keeps its blank one.
    EXPECT_EQ(rows(AppointmentTable, {"OSN"}, 1), (QStringList{"99", ""}));
    // The relayed commands act on the history tab.
    answerForm(QString());
    // Other windows ask for an action by setting this global, and the card looks at it when it is
    // activated. The request must be used up, and the history must still have its two rows.
    AddRequest = 1;
    w->activateWindowHandler();
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(rows(AppointmentTable, {"KOD"}, 1).size(), 2);
}

// DATA3 of a new trip starts as the first of the month, so a blank answer has to erase a date, not
// merely skip the field. In the second answer the lines are applied in order: KOM is stored,
// 32.13.2024 is no date and stops the apply, and NOMKOM is never reached.
TEST_F(CardHistoryTest, BlankDateInTheFormsAnswerStaysBlankAndABadOneStopsTheApply)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->TabSheet7);
    answerForm("#DATA3.ЗНАЧЕНИЕ.||\r\n#KOM.ЗНАЧЕНИЕ.|Бухара|\r\n");
    w->N12Click();
    EXPECT_EQ(rows("KOM.DBF", {"DATA3", "KOM"}), QStringList{"|Бухара"});
    answerForm("#KOM.ЗНАЧЕНИЕ.|Самарканд|\r\n#DATA3.ЗНАЧЕНИЕ.|32.13.2024|\r\n#NOMKOM.ЗНАЧЕНИЕ.|7|\r\n");
    w->N11Click();
    EXPECT_EQ(rows("KOM.DBF", {"DATA3", "KOM", "NOMKOM"}), QStringList{"|Самарканд|"})
        << "what came before the bad date is stored, nothing after it";
    EXPECT_TRUE(QFileInfo::exists(tmp.file("doc_frm"))) << "the answer stays for a look";
}

// Follows one employee from a dismissal left unanswered, through a confirmed one, to its
// cancellation on a second opening. After each step the history, the kept status and the card's
// controls must agree, since the buttons depend on the status.
TEST_F(CardHistoryTest, DismissalAndItsCancellation)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    // Left without a result: nothing changes.
    formAnswer = {};
    w->BitBtn1Click();
    EXPECT_EQ(formsRun, QStringList{"uvol1.frm"});
    EXPECT_EQ(rows(AppointmentTable, {"DOL"}, 1), QStringList{"Бухгалтер"});
    EXPECT_EQ(w->keptStatus(), "R");
    // A blank answer is no answer either.
    answerForm("  \r\n");
    w->BitBtn1Click();
    EXPECT_EQ(rows(AppointmentTable, {"DOL"}, 1), QStringList{"Бухгалтер"});
    EXPECT_EQ(w->keptStatus(), "R");
    // Confirmed.
    answerForm("#D_DOL.ЗНАЧЕНИЕ.|15.03.2024|\r\n#OSN.ЗНАЧЕНИЕ.|20-у|\r\n");
    w->BitBtn1Click();
    // DATA1 isn't in the answer and keeps the first day of the period, 01.03.2024, which shows
    // that the dismissal row was prepared before the form opened.
    EXPECT_EQ(rows(AppointmentTable, {"DOL", "D_DOL", "DATA1", "OSN"}, 1),
              (QStringList{"Бухгалтер|10.01.2020|09.01.2020|12", "Уволен|15.03.2024|01.03.2024|20-у"}));
    EXPECT_EQ(w->keptStatus(), "Y");
    EXPECT_EQ(w->windowTitle(), " Личная карточка - ИВАНОВ ИВАН ИВАНОВИЧ Уволен ");
    EXPECT_FALSE(w->BitBtnList1->isEnabled());
    EXPECT_FALSE(w->BitBtn1->isEnabled());
    // The card-file list is activated meanwhile: the dismissal still reaches DANN.DBF.
    CardSheet1Saved = 0;
    // The global is cleared as another window's activation would do it. The close must rely on
    // what the card itself remembers, or the dismissal would stand in the history but not in
    // DANN.DBF.
    closeCard(w);
    // The employee's record keeps his last position, "Бухгалтер"; the word "Уволен" goes only into
    // the appointment row, and METKA carries the status.
    EXPECT_EQ(rows(PersonnelTable, {"METKA", "D_DOL", "DOL"}, 1), QStringList{"Y|15.03.2024|Бухгалтер"});

    // Cancelled on a later opening, after the question.
    w = openCard(1);
    ASSERT_NE(w, nullptr);
    // The same button serves both directions and its caption follows the status, so BitBtn1Click
    // now means cancelling.
    EXPECT_EQ(w->BitBtn1->text(), "Снять увольнение");
    confirmQuestion = false;
    w->BitBtn1Click();
    EXPECT_EQ(rows(AppointmentTable, {"DOL"}, 1).size(), 2) << "refused: nothing removed";
    confirmQuestion = true;
    messages.clear();
    QLabel *dateLabel = w->TabSheet1->findChild<QLabel *>("LabelD_dol");
    ASSERT_NE(dateLabel, nullptr);
    // For a dismissed employee the caption beside the date gives the status. After the
    // cancellation it must change back, and the longer text needs its full width again.
    EXPECT_EQ(dateLabel->text(), "Уволен");
    EXPECT_FALSE(w->BitBtnList1->isEnabled());
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(rows(AppointmentTable, {"DOL"}, 1), QStringList{"Бухгалтер"});
    EXPECT_EQ(messages, QStringList{" Увольнение отменено "});
    EXPECT_EQ(w->BitBtn1->text(), "Уволить");
    // The date comes from the appointment that is the last row again, not from the dismissal of
    // 15.03.2024.
    EXPECT_EQ(w->DateTimePickerDDol->cardDate(), QDate(2020, 1, 10));
    EXPECT_EQ(w->windowTitle(), " Личная карточка - ИВАНОВ ИВАН ИВАНОВИЧ");
    // Working again: the card can be saved at once, and the date's caption
    // is shown whole, clear of its picker.
    EXPECT_TRUE(w->BitBtnList1->isEnabled());
    EXPECT_EQ(dateLabel->text(), "Дата назначения");
    EXPECT_GE(dateLabel->width(), dateLabel->fontMetrics().horizontalAdvance(dateLabel->text()));
    EXPECT_LT(dateLabel->geometry().right(), w->DateTimePickerDDol->x());
    typeText(w->DBEditMr, "ТАШКЕНТ");
    appointmentAnswer = 2;
    // The save button must work without reopening the card, and with an ordinary correction the
    // status and the date restored by the cancellation must reach DANN.DBF.
    QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
    EXPECT_EQ(CardSheet1Saved, 1);
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 1, "MR"), "ТАШКЕНТ");
    EXPECT_EQ(rows(PersonnelTable, {"METKA", "D_DOL", "DOL1", "B_KOD", "BB_K"}, 1),
              QStringList{"R|10.01.2020|3000|01|10"});
}

// A cancellation brings the status back to "R", but it may remove the last appointment row only if
// that row is a dismissal. Otherwise the employee would lose a real appointment.
TEST_F(CardHistoryTest, CancellationTakesOnlyTheDismissalRow)
{
    // An archived employee whose last appointment row is no dismissal.
    {
        DbfTable t;
        ASSERT_TRUE(t.open(DataPath, PersonnelTable));
        for (t.first(); !t.eof(); t.next())
            if (t.integer("KOD") == 2)
                ASSERT_TRUE(t.edit() && t.setValue("METKA", "A") && t.post());
    }
    // Employee 2 has a single row, "Кассир". It must survive, and only METKA changes, from "A" to
    // "R".
    TFormKart *w = openCard(2);
    ASSERT_NE(w, nullptr);
    w->BitBtn1Click();
    EXPECT_EQ(rows(AppointmentTable, {"DOL"}, 2), QStringList{"Кассир"});
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 2, "METKA"), "R");
    // The dismissed employee: his "Уволен" row goes, the appointment before it comes back.
    w = openCard(3);
    ASSERT_NE(w, nullptr);
    w->BitBtn1Click();
    EXPECT_EQ(w->DBEditDol->text(), "Кладовщик");
    EXPECT_EQ(w->DBEditRazr->text(), "2");
    EXPECT_EQ(w->DBEditKl->text(), "3");
    // Compared as a number, because the masked field may show the salary with its own formatting.
    EXPECT_EQ(TextToNumber(w->MaskEditN1->text()), 1800);
    EXPECT_EQ(w->DBComboBoxPod->currentText(), "Бухгалтерия");
    closeCard(w);
    // Nothing was saved by hand here: the cancellation alone makes the close write the restored
    // position, salary and date over the record's "Уволен".
    EXPECT_EQ(rows(PersonnelTable, {"METKA", "DOL", "DOL1", "D_DOL", "KDOL"}, 3), QStringList{"R|Кладовщик|1800|01.02.2019|001"});
}

// Employee 3 is dismissed, a status in which other controls are disabled; the section buttons must
// open their forms all the same. Each button is paired with the layout it should ask for.
TEST_F(CardHistoryTest, SectionFormsOpenInAnyStatus)
{
    TFormKart *w = openCard(3);
    ASSERT_NE(w, nullptr);
    answerForm(QString());
    const QList<QPair<QPushButton *, const char *>> buttons = {
        {w->BitBtn2, "kr_voe1.frm"}, {w->BitBtn3, "kr_sem1.frm"},  {w->BitBtn4, "kr_obr1.frm"},  {w->BitBtn5, "kr_ates1.frm"},
        {w->BitBtn6, "kr_nag1.frm"}, {w->BitBtn8, "kr_lich1.frm"}, {w->BitBtn14, "kr_trud1.frm"}};
    QStringList expected;
    for (const auto &b : buttons) {
        b.first->click();
        expected << QString::fromLatin1(b.second);
    }
    EXPECT_EQ(formsRun, expected);
    // Left by the last button pressed, so BitBtn14 has to stay at the end of the list.
    EXPECT_EQ(FormTransitionFile, "kr_trud4.frm");
}

// The pictures are told apart by colour: red is the empty picture, blue is an actual photograph or
// the file outside the folder. The colour shown therefore proves which file was loaded, whatever
// name the field displays.
TEST_F(CardHistoryTest, PhotographNamesStayInsideThePhotographFolder)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(tmp.file("data/FOTO/EMPTY.BMP"), "BMP"));
    QImage blue = red;
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(tmp.file("data/FOTO/ivanov.jpg"), "JPG"));
    // Lies in the root of the temporary folder, two levels above data/FOTO, which is where
    // "../../" leads from there.
    ASSERT_TRUE(blue.save(tmp.file("secret.bmp"), "BMP"));
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    auto shownColour = [w] { return w->Image1->pixmap().toImage().pixelColor(4, 4); };
    EXPECT_EQ(shownColour(), QColor(Qt::red)) << "no photograph: the empty picture";
    struct Case
    {
        const char *chosen;
        const char *stored;
        const char *shown;
    };
    // The stored name and the shown name are checked separately. A file from another folder stores
    // nothing. A path that begins in the folder but climbs out of it is stored in relative form,
    // yet the empty picture is shown, as it is for a missing file.
    const Case cases[] = {
        {"data/FOTO/ivanov.jpg", "ivanov.jpg", "ivanov.jpg"},
        {"elsewhere/ivanov.jpg", "", "EMPTY.BMP"},
        {"data/FOTO/../../secret.bmp", "..\\..\\secret.bmp", "EMPTY.BMP"},
        {"data/FOTO/missing.jpg", "missing.jpg", "EMPTY.BMP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        chosenFile = tmp.file(QString::fromLatin1(c.chosen));
        // Cleared so that the name read afterwards comes from this choice and not from the case
        // before.
        w->DBEditFoto->clear();
        w->BitBtn13Click();
        DbfTable copy;
        ASSERT_TRUE(copy.open(QString(), PersonnelTable));
        copy.first();
        EXPECT_EQ(copy.text("FOTO"), QString::fromLatin1(c.stored));
        EXPECT_EQ(w->DBEditFoto->text(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(chooserTitles.value(0), " Поиск фотографии ");
    // Typed names: ".." never leaves the folder.
    w->DBEditFoto->setText("../../secret.bmp");
    QTest::keyClick(w->DBEditFoto, Qt::Key_Return);
    EXPECT_EQ(w->DBEditFoto->text(), "EMPTY.BMP");
    EXPECT_EQ(shownColour(), QColor(Qt::red));
    w->DBEditFoto->setText("ivanov.jpg");
    QTest::keyClick(w->DBEditFoto, Qt::Key_Return);
    // JPEG compression shifts colours slightly, so the blue is compared by a threshold and not
    // exactly.
    EXPECT_EQ(shownColour().blue() > 200, true);
}

// Covers adding documents, viewing a picture, opening office files and deleting, with the data
// folder as the limit at two points: when a file is added and again when a stored path is opened.
TEST_F(CardHistoryTest, AttachedDocumentsOpenOnlyFromTheDataFolder)
{
    QImage pic(10, 20, QImage::Format_RGB32);
    pic.fill(Qt::green);
    ASSERT_TRUE(pic.save(tmp.file("data/PASSPORT/pass.JPG"), "JPG"));
    tmp.write("data/PASSPORT/contract.docx", "PK");
    tmp.write("data/PASSPORT/table.xlsx", "PK");
    tmp.write("outside.docx", "PK");
    QStringList opened;
    // Collects the paths and launches no program; returning true reports the document as opened.
    // It refers to a local list, so it has to be removed before the test ends.
    Seams::setDocumentOpener([&](const QString &p) {
        opened << p;
        return true;
    });
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    for (const char *f : {"data/PASSPORT/pass.JPG", "data/PASSPORT/contract.docx", "data/PASSPORT/table.xlsx", "outside.docx"}) {
        chosenFile = tmp.file(QString::fromLatin1(f));
        w->BitBtn10Click();
    }
    EXPECT_EQ(chooserTitles.value(0), " Визуальные компоненты ");
    const QStringList stored = rows("FOTOPAS.DBF", {"FOTOPAS"}, 1);
    // Four files are offered and three stored, in the order offered. The row numbers used below
    // rely on that order: 0 is the picture, 1 the Word file, 2 the Excel file.
    ASSERT_EQ(stored.size(), 3) << "the file outside the data folder is refused";
    EXPECT_TRUE(messages.last().contains("outside.docx"));
    EXPECT_EQ(w->DBGridPod->model()->headerData(0, Qt::Horizontal).toString(), "Расположение документа");

    // The picture shows on the page and opens in the viewer.
    w->DBGridPod->setCurrentIndex(w->DBGridPod->model()->index(0, 0));
    EXPECT_FALSE(w->Image2->pixmap().isNull()) << stored.join(';').toStdString() << " " << w->history()->text("fotopas").toStdString() << w->history()->recordCount();
    bool viewed = false;
    // The viewer is modal, so everything about it is checked from inside the dialog handler; the
    // flag proves afterwards that the handler met a viewer at all.
    otherDialog = [&](QDialog *d) {
        if (auto *v = qobject_cast<TFormVew *>(d)) {
            viewed = !v->picture().isNull();
            EXPECT_EQ(v->windowTitle(), "Паспорт");
            v->RadioButton2->click();
            EXPECT_EQ(v->size(), v->landscapeSize());
            EXPECT_EQ(v->landscapeSize().width(), 2 * v->portraitSize().width());
            // Printing goes to a PDF file, which needs no real printer and leaves a file whose
            // size can be checked.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(tmp.file("pass.pdf"));
            EXPECT_TRUE(v->printTo(printer));
            EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        }
    };
    w->BitBtn9Click();
    EXPECT_TRUE(viewed);
    EXPECT_GT(QFileInfo(tmp.file("pass.pdf")).size(), 0);
    // Word and Excel documents open as copies, never the original.
    for (int row : {1, 2}) {
        w->DBGridPod->setCurrentIndex(w->DBGridPod->model()->index(row, 0));
        w->BitBtn9Click();
    }
    ASSERT_EQ(opened.size(), 2);
    for (const QString &p : opened) {
        // The originals lie in PASSPORT, so a path without that name is a copy. It must keep the
        // extension, by which the system picks the program.
        EXPECT_FALSE(p.contains("PASSPORT")) << p.toStdString();
        EXPECT_TRUE(QFileInfo::exists(p));
    }
    EXPECT_TRUE(opened[0].endsWith(".docx"));
    EXPECT_TRUE(opened[1].endsWith(".xlsx"));
    // A path put into the table by hand outside the data folder never opens.
    appendRow(data(), "FOTOPAS.DBF", {{"KOD", 1}, {"FOTOPAS", tmp.file("outside.docx")}});
    // Leaving the tab and coming back makes the card read the table again; the new row is then
    // number 3.
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    w->DBGridPod->setCurrentIndex(w->DBGridPod->model()->index(3, 0));
    w->BitBtn9Click();
    EXPECT_EQ(opened.size(), 2);
    // Delete asks first.
    w->BitBtn11Click();
    // Four rows were stored, and the confirmed delete takes the current one.
    EXPECT_EQ(rows("FOTOPAS.DBF", {"FOTOPAS"}, 1).size(), 3);
    Seams::setDocumentOpener({});
}

} // namespace

// The card's apply stops at the first line it cannot store: what came
// before stays stored, nothing after it, and "doc_frm" stays with the
// message. An answer stored whole is deleted.
TEST_F(CardHistoryTest, FormAnswerStopsAtItsFirstBadLine)
{
    struct Case
    {
        const char *answer;
        const char *after; // DATA2|KOL_D|NBOL|DIAG
        const char *message; // nullptr: stored whole, "doc_frm" deleted
    };
    // The row that every case starts from, in the order DATA2|KOL_D|NBOL|DIAG; what differs from
    // it afterwards was written by the answer.
    const char *start = "01.03.2024|1||";
    // In the failing cases NBOL stands before the bad line and DIAG after it, so one comparison
    // shows both halves of the rule: NBOL is stored, DIAG stays blank. KOL_D is four digits wide,
    // so 123456 is a proper whole number that still doesn't fit.
    const Case cases[] = {
        {"#NBOL.ЗНАЧЕНИЕ.|А-1|\r\n#KOL_D.ЗНАЧЕНИЕ.|5|\r\n#DIAG.ЗНАЧЕНИЕ.|грипп|\r\n", "01.03.2024|5|А-1|грипп", nullptr},
        // A whole number is read up to its first "."; a blank one is 0.
        {"#KOL_D.ЗНАЧЕНИЕ.|12.7|\r\n#NBOL.ЗНАЧЕНИЕ.|А-2|\r\n", "01.03.2024|12|А-2|", nullptr},
        {"#KOL_D.ЗНАЧЕНИЕ.| |\r\n#DIAG.ЗНАЧЕНИЕ.|ОРЗ|\r\n", "01.03.2024|0||ОРЗ", nullptr},
        {"#NBOL.ЗНАЧЕНИЕ.|А-3|\r\n#KOL_D.ЗНАЧЕНИЕ.|abc|\r\n#DIAG.ЗНАЧЕНИЕ.|грипп|\r\n", "01.03.2024|1|А-3|",
         "«abc» не является целым числом (поле KOL_D"},
        {"#NBOL.ЗНАЧЕНИЕ.|А-4|\r\n#KOL_D.ЗНАЧЕНИЕ.|99999999999999999999|\r\n#DIAG.ЗНАЧЕНИЕ.|грипп|\r\n", "01.03.2024|1|А-4|",
         "Значение 99999999999999999999 не помещается в поле KOL_D"},
        {"#NBOL.ЗНАЧЕНИЕ.|А-5|\r\n#KOL_D.ЗНАЧЕНИЕ.|123456|\r\n#DIAG.ЗНАЧЕНИЕ.|грипп|\r\n", "01.03.2024|1|А-5|",
         "Значение 123456 не помещается в поле KOL_D"},
        {"#NBOL.ЗНАЧЕНИЕ.|А-6|\r\n#NOSUCH.ЗНАЧЕНИЕ.|1|\r\n#DIAG.ЗНАЧЕНИЕ.|грипп|\r\n", "01.03.2024|1|А-6|",
         "Поле NOSUCH не найдено"},
        // A type line copied from "doc_buf" runs into the next value line.
        {"#NBOL.ЗНАЧЕНИЕ.|А-7|\r\n#KOL_D.ТИП.|I|\r\n#KOL_D.ЗНАЧЕНИЕ.|9|\r\n#DIAG.ЗНАЧЕНИЕ.|грипп|\r\n",
         "01.03.2024|1|А-7|", "Поле KOL_D.ТИП.|I| не найдено"},
        {"#NBOL.ЗНАЧЕНИЕ.|А-8|\r\n#DATA2.ЗНАЧЕНИЕ.|31.02.2024|\r\n#DIAG.ЗНАЧЕНИЕ.|грипп|\r\n", "01.03.2024|1|А-8|",
         "31.02.2024"},
    };
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        w->PageControl1->setCurrentWidget(w->TabSheet4); // lets go of the sick leaves
        {
            DbfTable t;
            // Emptying the table needs exclusive access, which can't be had while the card's tab
            // holds it open.
            ASSERT_TRUE(t.open(DataPath, "BOLL.DBF", OpenMode::Exclusive));
            ASSERT_TRUE(t.emptyTable()) << t.errorText().toStdString();
        }
        appendRow(data(), "BOLL.DBF", {{"KOD", 1}, {"DATA1", QDate(2024, 3, 1)}, {"DATA2", QDate(2024, 3, 1)}, {"KOL_D", 1}});
        w->PageControl1->setCurrentWidget(w->TabSheet5);
        ASSERT_EQ(rows("BOLL.DBF", {"DATA2", "KOL_D", "NBOL", "DIAG"}), QStringList{start});
        messages.clear();
        answerForm(QString::fromUtf8(c.answer));
        w->N11Click();
        EXPECT_EQ(rows("BOLL.DBF", {"DATA2", "KOL_D", "NBOL", "DIAG"}), QStringList{QString::fromUtf8(c.after)});
        // The file stays exactly when the apply failed, so its presence is tied to the expected
        // message.
        EXPECT_EQ(QFileInfo::exists(tmp.file("doc_frm")), c.message != nullptr);
        // At least one message always comes, the one about the form's absent file. A second one
        // means that the answer was refused.
        ASSERT_FALSE(messages.isEmpty());
        if (c.message)
            EXPECT_TRUE(messages.last().contains(QString::fromUtf8(c.message))) << messages.last().toStdString();
        else
            EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString(); // the form's own
        // A failed case leaves its answer behind; it is removed so that each case starts without
        // one.
        QFile::remove(tmp.file("doc_frm"));
    }
    // Whole numbers go to the form as such, whatever width the column has.
    const QString buffer = decodeText(tmp.read("doc_buf"));
    // KOD is ten digits wide and KOL_D four; both have no decimals, so both are announced with
    // type I.
    EXPECT_TRUE(buffer.contains("#KOD.ТИП.|I|\r\n")) << buffer.toStdString();
    EXPECT_TRUE(buffer.contains("#KOL_D.ТИП.|I|\r\n")) << buffer.toStdString();
    closeCard(w);
}

// A dismissal answer with a line its row cannot take: the dismissal row
// keeps what was stored before the error, and the employee stays working.
TEST_F(CardHistoryTest, DismissalAnswerWithABadLine)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    // The order number comes first and can be stored, month 13 stops the apply, and the changed
    // position after it is never reached.
    answerForm("#OSN.ЗНАЧЕНИЕ.|20-у|\r\n#D_DOL.ЗНАЧЕНИЕ.|15.13.2024|\r\n#DOL.ЗНАЧЕНИЕ.|Переведен|\r\n");
    messages.clear();
    w->BitBtn1Click();
    EXPECT_TRUE(messages.last().contains("15.13.2024")) << messages.join(u'\n').toStdString();
    // Reading the history back gives just the original appointment with its own order 12, so
    // nothing of the unfinished dismissal counts as the employee's last row.
    EXPECT_EQ(rows(AppointmentTable, {"DOL", "D_DOL", "OSN"}, 1),
              (QStringList{"Бухгалтер|10.01.2020|12"}));
    EXPECT_TRUE(QFileInfo::exists(tmp.file("doc_frm")));
    EXPECT_EQ(w->keptStatus(), "R");
    EXPECT_EQ(w->windowTitle(), " Личная карточка - ИВАНОВ ИВАН ИВАНОВИЧ");
    // The close must not carry a dismissal over either: METKA is still "R" in DANN.DBF afterwards.
    closeCard(w);
    EXPECT_EQ(field(PersonnelTable, 1, "METKA"), "R");
}
