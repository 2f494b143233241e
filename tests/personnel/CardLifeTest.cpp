// The life of one employee through the card-file list and his card, with
// the exact rows of the tables after each step. The run-time forms are
// fixtures: each form's answer is what its scripts would leave in "doc_frm".
#include "CardFixture.h"

#include "personnel/TFormDelYv.h"
#include "platform/db/sql/SqlQuery.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

using namespace cardtest;

namespace {

class CardLifeTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        makeTable(data(), "KOD_IND.DBF",
                  {FieldDef("KOD", 'N', 10), FieldDef("B_KOD", 'C', 2), FieldDef("BB_K", 'C', 2), FieldDef("KDOL", 'C', 3)});
        appendRow(data(), "KOD_IND.DBF", {{"KOD", 10}, {"B_KOD", "00"}, {"BB_K", "00"}, {"KDOL", "000"}});
        for (const char *t : {"OBRS.DBF", "SPOLS.DBF", "VOEN.DBF"})
            makeTable(data(), QString::fromLatin1(t), {FieldDef("KOD", 'N', 10)});
        makeTable(data(), "DELET_D.DBF",
                  {FieldDef("KOD", 'N', 11), FieldDef("FAM", 'C', 20), FieldDef("DATEP", 'D', 8), FieldDef("NM", 'C', 3)});
        makeTable(data(), "DELET_B.DBF", {FieldDef("KOD", 'N', 10), FieldDef("DATA1", 'D', 8), FieldDef("DATEP", 'D', 8)});
        TDannForm::Register();
        Seams::setClock([] { return QDateTime(QDate(2024, 3, 20), QTime(10, 0)); });
        otherDialog = [this](QDialog *d) {
            if (auto *yv = qobject_cast<TFormDelYv *>(d))
                (deleteAnswer == 1 ? yv->BitBtn1 : deleteAnswer == 2 ? yv->BitBtn2 : yv->BitBtn3)->click();
        };
    }
    void TearDown() override
    {
        Seams::setClock({});
        CardTest::TearDown();
    }

    TDannForm *openList(const QString &mode)
    {
        WorkMode = mode;
        ChosenDepartmentCodes.clear();
        ChosenDepartmentNames.clear();
        auto *w = qobject_cast<TDannForm *>(main->openChildWindow("TDannForm"));
        if (w)
            Tzelt_o::activateChild(w);
        QCoreApplication::processEvents();
        return w;
    }

    void standOn(TDannForm *list, int kod)
    {
        SqlQuery *q = list->query();
        QVariantList values;
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->rowValues(r, &values) && values.value(q->fieldIndex("KOD")).toInt() == kod) {
                list->goToRow(r);
                return;
            }
        ADD_FAILURE() << "no row " << kod;
    }

    // The list's delete button pressed on kod, its question answered with answer.
    void pressDelete(TDannForm *list, int kod, int answer)
    {
        standOn(list, kod);
        deleteAnswer = answer;
        list->BitBtnDanDelClick();
    }

    // The list closed and the list of another mode opened instead.
    TDannForm *switchList(TDannForm *list, const QString &mode)
    {
        list->subWindow()->close();
        QCoreApplication::processEvents();
        return openList(mode);
    }

    QStringList dann(int kod) const { return rows(PersonnelTable, {"LK", "FAM", "FIO", "DOL", "KDOL", "DOL1", "D_DOL", "METKA", "STAV"}, kod); }
    QStringList nazn(int kod) const { return rows(AppointmentTable, {"DOL", "KDOL", "DOL1", "D_DOL", "OSN", "DATA1"}, kod); }

    int deleteAnswer = 3;
};

TEST_F(CardLifeTest, OneEmployeeFromAddToDelete)
{
    TDannForm *list = openList("ka");
    ASSERT_NE(list, nullptr);

    // Add: the list makes the row, the card opens on it.
    list->BitBtnDanInsClick();
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    const int kod = card->cardKod();
    EXPECT_EQ(kod, 11);
    EXPECT_EQ(dann(kod), QStringList{"0||||||01.03.2024|R|"});
    EXPECT_EQ(nazn(kod), QStringList{}) << "the new employee's appointment comes from his first save";

    // Sheet 1 and the position: the first choice has no free post.
    card->DBEditFam->setText("НОВИКОВ");
    card->DBEditIm->setText("НИКОЛАЙ");
    card->DBEditOt->setText("НИКОЛАЕВИЧ");
    card->DBEditLk->setText("77");
    chosenPosition = "002";
    card->PoDolClick();
    EXPECT_TRUE(dialogs.last().contains(" Нет свободных вакансий")) << dialogs.join(';').toStdString();
    chosenPosition = "001";
    card->PoDolClick();
    EXPECT_EQ(card->DBEditStav->text(), "0.25");

    // Save: the protocol asks; a new employee has nothing to correct.
    dialogs.clear();
    appointmentAnswer = 1;
    orderNumber = "31-к";
    orderDate = QDate(2024, 3, 1);
    card->BitBtnList1Click();
    EXPECT_EQ(dialogs, QStringList{"TFormNewDan"});
    EXPECT_FALSE(correctionEnabled);
    EXPECT_EQ(nazn(kod), QStringList{"Бухгалтер|001|3000|01.03.2024|31-к|01.03.2024"});

    // A vacation, a sick leave and a business trip through the tabs.
    card->PageControl1->setCurrentWidget(card->TabSheet6);
    answerForm("#DATA1.ЗНАЧЕНИЕ.|04.03.2024|\r\n#DATA2.ЗНАЧЕНИЕ.|08.03.2024|\r\n#KOL_D.ЗНАЧЕНИЕ.|5|\r\n#OTP_P.ЗНАЧЕНИЕ.|О|\r\n");
    card->N12Click();
    card->PageControl1->setCurrentWidget(card->TabSheet5);
    answerForm("#DATA1.ЗНАЧЕНИЕ.|11.03.2024|\r\n#DATA2.ЗНАЧЕНИЕ.|12.03.2024|\r\n#KOL_D.ЗНАЧЕНИЕ.|2|\r\n");
    card->N12Click();
    card->PageControl1->setCurrentWidget(card->TabSheet7);
    answerForm("#DATA1.ЗНАЧЕНИЕ.|14.03.2024|\r\n#DATA2.ЗНАЧЕНИЕ.|15.03.2024|\r\n#KOM.ЗНАЧЕНИЕ.|Самарканд|\r\n");
    card->N12Click();
    EXPECT_EQ(rows("OTP.DBF", {"DATA1", "DATA2", "KOL_D", "OTP_P"}, kod), QStringList{"04.03.2024|08.03.2024|5|О"});
    EXPECT_EQ(rows("BOLL.DBF", {"DATA1", "DATA2", "KOL_D", "DAT", "MET"}, kod), QStringList{"11.03.2024|12.03.2024|2|0324|1"});
    EXPECT_EQ(rows("KOM.DBF", {"DATA1", "DATA2", "DATA3", "KOM"}, kod), QStringList{"14.03.2024|15.03.2024|01.03.2024|Самарканд"});

    // The list is activated between the save and the close: nothing is lost,
    // and the list shows the saved employee afterwards.
    Tzelt_o::activateChild(list);
    list->activateWindowHandler();
    EXPECT_EQ(CardSheet1Saved, 0);
    closeCard(card);
    EXPECT_EQ(dann(kod), QStringList{"77|НОВИКОВ|НОВИКОВ Н.Н.|Бухгалтер|001|3000|01.03.2024|R|0.25"});
    EXPECT_EQ(rows(PersonnelTable, {"DWEE", "DLIT", "KAL"}, kod), QStringList{"5|8|"})
        << "the week fields his first timesheet needs get their defaults; the calendar, off, stays blank";
    standOn(list, kod);
    EXPECT_EQ(list->query()->text("FIO"), "НОВИКОВ Н.Н.") << "the list read the employee again";

    // Enter in the list opens his card with what was saved.
    QTest::keyClick(list->DBGridDann, Qt::Key_Return);
    card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->DBEditFam->text(), "НОВИКОВ");
    EXPECT_EQ(card->windowTitle(), " Личная карточка - НОВИКОВ НИКОЛАЙ НИКОЛАЕВИЧ");

    // Dismissal through its form.
    answerForm("#D_DOL.ЗНАЧЕНИЕ.|20.03.2024|\r\n#OSN.ЗНАЧЕНИЕ.|40-у|\r\n");
    card->BitBtn1Click();
    closeCard(card);
    EXPECT_EQ(nazn(kod), (QStringList{"Бухгалтер|001|3000|01.03.2024|31-к|01.03.2024", "Уволен|||20.03.2024|40-у|01.03.2024"}));
    EXPECT_EQ(dann(kod), QStringList{"77|НОВИКОВ|НОВИКОВ Н.Н.|Бухгалтер|001|3000|20.03.2024|Y|0.25"});

    // Its cancellation, then a dismissal again.
    standOn(list, kod);
    list->BitBtnDanKarClick();
    card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    card->BitBtn1Click();
    closeCard(card);
    EXPECT_EQ(nazn(kod), QStringList{"Бухгалтер|001|3000|01.03.2024|31-к|01.03.2024"});
    EXPECT_EQ(dann(kod), QStringList{"77|НОВИКОВ|НОВИКОВ Н.Н.|Бухгалтер|001|3000|01.03.2024|R|0.25"});
    standOn(list, kod);
    list->BitBtnDanKarClick();
    card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    answerForm("#D_DOL.ЗНАЧЕНИЕ.|29.03.2024|\r\n");
    card->BitBtn1Click();
    closeCard(card);
    EXPECT_EQ(dann(kod), QStringList{"77|НОВИКОВ|НОВИКОВ Н.Н.|Бухгалтер|001|3000|29.03.2024|Y|0.25"});
    EXPECT_EQ(nazn(kod).size(), 2);

    // To the archive and back.
    pressDelete(list, kod, 2);
    EXPECT_EQ(field(PersonnelTable, kod, "METKA"), "A");
    TDannForm *archive = switchList(list, "arx");
    ASSERT_NE(archive, nullptr);
    pressDelete(archive, kod, 2);
    EXPECT_EQ(field(PersonnelTable, kod, "METKA"), "Y");

    // Delete, from the archive: every row of his goes, the archive tables keep a copy.
    list = switchList(archive, "ka");
    ASSERT_NE(list, nullptr);
    pressDelete(list, kod, 2);
    EXPECT_EQ(field(PersonnelTable, kod, "METKA"), "A");
    archive = switchList(list, "arx");
    ASSERT_NE(archive, nullptr);
    pressDelete(archive, kod, 1);
    EXPECT_TRUE(dann(kod).isEmpty());
    EXPECT_TRUE(nazn(kod).isEmpty());
    EXPECT_TRUE(rows("OTP.DBF", {"KOD"}, kod).isEmpty());
    EXPECT_TRUE(rows("BOLL.DBF", {"KOD"}, kod).isEmpty());
    EXPECT_TRUE(rows("KOM.DBF", {"KOD"}, kod).isEmpty());
    EXPECT_EQ(rows("DELET_D.DBF", {"FAM", "DATEP", "NM"}, kod), QStringList{"НОВИКОВ|20.03.2024|1"});
    EXPECT_EQ(rows("DELET_B.DBF", {"DATA1"}, kod), QStringList{"11.03.2024"});
    EXPECT_EQ(rows(PersonnelTable, {"KOD"}).size(), 3) << "the others stay";
}

TEST_F(CardLifeTest, AddedAndCopiedEmployeesClosedUnsavedLeaveNoRows)
{
    TDannForm *list = openList("ka");
    ASSERT_NE(list, nullptr);
    const int before = list->query()->recordCount();
    list->BitBtnDanInsClick();
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    const int added = card->cardKod();
    // A second add while the card is open brings the card forward instead.
    list->BitBtnDanInsClick();
    EXPECT_EQ(rows(PersonnelTable, {"KOD"}).size(), 4);
    closeCard(card);
    EXPECT_TRUE(rows(PersonnelTable, {"KOD"}, added).isEmpty());
    EXPECT_TRUE(rows("OBRS.DBF", {"KOD"}, added).isEmpty());
    EXPECT_EQ(list->query()->recordCount(), before) << "the list never keeps an empty employee";

    standOn(list, 1);
    list->BitBtnDanCopClick();
    card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    const int copied = card->cardKod();
    EXPECT_NE(copied, 1);
    EXPECT_EQ(card->DBEditFam->text(), "ИВАНОВ") << "the copy starts from the employee copied";
    closeCard(card);
    EXPECT_TRUE(rows(PersonnelTable, {"KOD"}, copied).isEmpty());
    EXPECT_EQ(rows(PersonnelTable, {"KOD"}).size(), 3);
}

// A dismissal whose new status the card refuses (its record held by
// another window while the form runs) did not happen: the clerk hears
// why, sheet 1 is not saved, the "Уволен" row goes again and after the
// close the card and his appointments agree that he works.
TEST_F(CardLifeTest, ADismissalTheCardRefusesLeavesCardAndHistoryAgreeing)
{
    TDannForm *list = openList("ka");
    ASSERT_NE(list, nullptr);
    standOn(list, 1);
    list->BitBtnDanKarClick();
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    const QStringList before = nazn(1);
    DbfTable other;
    formAnswer = [&] {
        EXPECT_TRUE(other.open(QString(), PersonnelTable) && other.first() && other.edit()) << other.errorText().toStdString();
        return QStringLiteral("#D_DOL.ЗНАЧЕНИЕ.|20.03.2024|\r\n#OSN.ЗНАЧЕНИЕ.|40-у|\r\n");
    };
    messages.clear();
    QTest::mouseClick(card->BitBtn1, Qt::LeftButton);
    other.cancel();
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    EXPECT_EQ(messages.filter("изменяет другой пользователь").size(), 1) << messages.join(" | ").toStdString();
    EXPECT_EQ(CardSheet1Saved, 0);
    EXPECT_FALSE(card->windowTitle().contains("Уволен")) << card->windowTitle().toStdString();
    EXPECT_TRUE(card->BitBtn1->isEnabled());
    EXPECT_FALSE(card->CheckBox7->isChecked());
    EXPECT_EQ(nazn(1), before) << "the dismissal's row went again";
    closeCard(card);
    EXPECT_EQ(field(PersonnelTable, 1, "METKA"), "R");
    EXPECT_EQ(nazn(1), before);
    EXPECT_EQ(rows(AppointmentTable, {"DOL"}, 1).filter("Уволен"), QStringList());
}

// Its cancelling refused alike keeps him dismissed: the "Уволен" row taken
// away first comes back, and card and appointments agree after the close.
TEST_F(CardLifeTest, ACancelledDismissalTheCardRefusesKeepsItsRow)
{
    TDannForm *list = openList("ka");
    ASSERT_NE(list, nullptr);
    standOn(list, 3);
    list->BitBtnDanKarClick();
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    const QStringList before = nazn(3);
    ASSERT_EQ(before.filter("Уволен").size(), 1);
    DbfTable other;
    ASSERT_TRUE(other.open(QString(), PersonnelTable) && other.first() && other.edit()) << other.errorText().toStdString();
    messages.clear();
    QTest::mouseClick(card->BitBtn1, Qt::LeftButton);
    other.cancel();
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    EXPECT_EQ(messages.filter("изменяет другой пользователь").size(), 1) << messages.join(" | ").toStdString();
    EXPECT_EQ(messages.filter("Увольнение отменено").size(), 0);
    EXPECT_EQ(CardSheet1Saved, 0);
    EXPECT_EQ(nazn(3), before) << "the dismissal's row came back";
    closeCard(card);
    EXPECT_EQ(field(PersonnelTable, 3, "METKA"), "Y");
    EXPECT_EQ(nazn(3), before);
}

} // namespace

namespace {

TEST_F(CardLifeTest, ClosedCardMakesRoomForTheNextOne)
{
    TDannForm *list = openList("ka");
    ASSERT_NE(list, nullptr);
    standOn(list, 2);
    list->BitBtnDanKarClick();
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->subWindow(), nullptr);
    EXPECT_EQ(card->cardKod(), 2);
    card->subWindow()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFormKart::current(), nullptr);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    standOn(list, 1);
    list->BitBtnDanKarClick();
    ASSERT_NE(TFormKart::current(), nullptr);
    EXPECT_EQ(TFormKart::current()->cardKod(), 1);
}

} // namespace
