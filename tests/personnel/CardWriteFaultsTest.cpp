// The personnel card's commands that write, under a disk that fails at
// each of their writes in turn (WindowFaultSweep.h): a failure is told, the
// card never closes as saved what the data folder does not hold, and the
// employee's row and his history rows agree.
#include "CardFixture.h"

#include "platform/db/TableUndo.h"
#include "shell/TMaskEditN.h"
#include "support/WindowFaultSweep.h"

#include <QPointer>

using namespace cardtest;

namespace {

class CardWriteFaults : public CardTest
{
protected:
    // What a failure left put back, as the next start does.
    void recover() { (void)TableUndo::recoverAll(data()); }
    // Then a card the failure kept open closed again with the disk well
    // (the clerk's second try): the tables as they then stay.
    void settle()
    {
        if (auto *open = TFormKart::current())
            closeCard(open);
        recover();
    }
};

} // namespace

TEST_F(CardWriteFaults, EveryWriteTheDiskRefusesIsToldAndNoCardClosesAsSavedThatIsNot)
{
    static QPointer<TFormKart> card;
    // The card said its sheet was saved.
    static bool marked = false;
    const std::vector<WindowCommand> commands = {
        {"Личная карточка", "Лист 1: сохранить и закрыть",
         [this] { card = openCard(1); },
         [this] {
             card->DBEditFam->clear();
             typeText(card->DBEditFam, "смирнов");
             QTest::mouseClick(card->BitBtnList1, Qt::LeftButton);
             marked = card->sheet1Saved();
             closeCard(card);
         },
         [this] {
             WindowOutcome o;
             // Closed after it said saved: the clerk takes it as written.
             o.shownDone = marked && card.isNull();
             o.storedNow = stored("FAM") == "СМИРНОВ";
             recover();
             o.storedDone = stored("FAM") == "СМИРНОВ";
             o.storedBefore = stored("FAM") == "ИВАНОВ";
             settle();
             // The short name follows the surname.
             const QString fam = stored("FAM"), fio = stored("FIO");
             o.agree = (fam == "СМИРНОВ" && fio == "СМИРНОВ И.И.") || (fam == "ИВАНОВ" && fio == "ИВАНОВ И.И.");
             return o;
         }},
        {"Личная карточка", "Новое назначение",
         [this] {
             card = openCard(1);
             appointmentAnswer = 1;
             orderNumber = "15-к";
             orderDate = QDate(2024, 2, 29);
         },
         [this] {
             card->MaskEditN1->setText("3500.00");
             card->DateTimePickerDDol->setCardDate(QDate(2024, 3, 1));
             QTest::mouseClick(card->BitBtnList1, Qt::LeftButton);
             marked = card->sheet1Saved();
             closeCard(card);
         },
         [this] {
             WindowOutcome o;
             o.shownDone = marked && card.isNull();
             o.storedNow = stored("D_DOL") == "01.03.2024" && stored("DOL1") == "3500";
             recover();
             o.storedDone = stored("D_DOL") == "01.03.2024" && stored("DOL1") == "3500";
             o.storedBefore = stored("D_DOL") == "10.01.2020" && stored("DOL1") == "3000";
             settle();
             // The card's position is that of the last appointment row.
             const QStringList nazn = rows(AppointmentTable, {"D_DOL", "DOL1"}, 1);
             o.agree = !nazn.isEmpty() && nazn.last() == stored("D_DOL") + "|" + stored("DOL1")
                       && nazn.size() == (stored("D_DOL") == "01.03.2024" ? 2 : 1);
             return o;
         }},
        {"Личная карточка", "Уволить",
         [this] {
             card = openCard(1);
             answerForm("#D_DOL.ЗНАЧЕНИЕ.|15.03.2024|\r\n#OSN.ЗНАЧЕНИЕ.|20-у|\r\n");
         },
         [this] {
             QTest::mouseClick(card->BitBtn1, Qt::LeftButton);
             marked = card->keptStatus() == "Y";
             closeCard(card);
         },
         [this] {
             WindowOutcome o;
             o.shownDone = marked && card.isNull();
             o.storedNow = stored("METKA") == "Y";
             recover();
             o.storedDone = stored("METKA") == "Y" && stored("D_DOL") == "15.03.2024";
             o.storedBefore = stored("METKA") == "R" && stored("D_DOL") == "10.01.2020";
             settle();
             const QStringList dismissals = rows(AppointmentTable, {"DOL", "D_DOL"}, 1).filter("Уволен");
             o.agree = (stored("METKA") == "Y" && stored("D_DOL") == "15.03.2024"
                        && dismissals == QStringList{"Уволен|15.03.2024"})
                       || (stored("METKA") == "R" && stored("D_DOL") == "10.01.2020" && dismissals.isEmpty());
             return o;
         }},
        {"Личная карточка", "Снять увольнение",
         [this] {
             card = openCard(3);
             confirmQuestion = true;
         },
         [this] {
             QTest::mouseClick(card->BitBtn1, Qt::LeftButton);
             marked = messages.contains(" Увольнение отменено ");
             closeCard(card);
         },
         [this] {
             WindowOutcome o;
             o.shownDone = marked && card.isNull();
             o.storedNow = stored("METKA", 3) == "R";
             recover();
             o.storedDone = stored("METKA", 3) == "R";
             o.storedBefore = stored("METKA", 3) == "Y";
             settle();
             const QStringList dismissals = rows(AppointmentTable, {"DOL"}, 3).filter("Уволен");
             o.agree = (stored("METKA", 3) == "R" && dismissals.isEmpty() && stored("D_DOL", 3) == "01.02.2019")
                       || (stored("METKA", 3) == "Y" && dismissals.size() == 1);
             return o;
         }},
    };
    sweepWindowCommands(commands, [this] { startOver(); }, messages, 16);
}
