// The personnel card's commands that write, under a disk that fails at
// each of their writes in turn (WindowFaultSweep.h): a failure is told, the
// card never closes as saved what the data folder does not hold, and the
// employee's row and his history rows agree.
#include "CardFixture.h"

#include "platform/db/TableUndo.h"
#include "support/WindowFaultSweep.h"

#include <QPointer>

using namespace cardtest;

namespace {

class CardWriteFaults : public CardTest
{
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
             o.storedNow = field(PersonnelTable, 1, "FAM") == "СМИРНОВ";
             (void)TableUndo::recoverAll(data());
             const QString fam = field(PersonnelTable, 1, "FAM"), fio = field(PersonnelTable, 1, "FIO");
             o.storedDone = fam == "СМИРНОВ";
             o.storedBefore = fam == "ИВАНОВ";
             // The short name follows the surname.
             o.agree = (o.storedDone && fio == "СМИРНОВ И.И.") || (o.storedBefore && fio == "ИВАНОВ И.И.");
             return o;
         }},
    };
    sweepWindowCommands(commands, [this] { startOver(); }, messages);
}
