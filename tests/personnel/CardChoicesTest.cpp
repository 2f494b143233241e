// What the clerk chooses and sees on sheet 1: items of the lookup lists
// chosen with the mouse or the keys are shown and stored, the seniority
// labels follow a changed start date, and a cancelled dismissal leaves
// nothing changed for the next save to ask about.
#include "CardFixture.h"
#include "shell/DateProcedures.h"
#include "shell/TMaskEditN.h"
#include "support/ComboClicks.h"
#include "support/DateClicks.h"
#include "support/QStringPrinter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

using namespace cardtest;

namespace {

class CardChoicesTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        makeTable(data(), "POL.DBF", {FieldDef("POL", 'C', 3)});
        for (const char *v : {"муж", "жен"})
            appendRow(data(), "POL.DBF", {{"POL", QString::fromUtf8(v)}});
        makeTable(data(), "NACH.DBF", {FieldDef("NACH", 'C', 16)});
        for (const char *v : {"узбек", "русский", "казах"})
            appendRow(data(), "NACH.DBF", {{"NACH", QString::fromUtf8(v)}});
    }
};

enum class Way { Mouse, PopupKeys, ArrowKeys };

// Chooses the item at row of the box the way a clerk does.
void choose(QComboBox *box, int row, Way way)
{
    switch (way) {
    case Way::Mouse:
        ASSERT_TRUE(ComboClicks::choose(box, row));
        break;
    case Way::PopupKeys:
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->view()->isVisible());
        QTest::keyClick(box->view(), Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        break;
    case Way::ArrowKeys:
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        for (int i = 0; i <= row; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        break;
    }
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(CardChoicesTest, ItemsChosenFromTheListsAreShownAndStored)
{
    struct Case {
        QComboBox *TFormKart::*box;
        const char *field;
        int row;
        Way way;
        const char *value;
    } cases[] = {
        {&TFormKart::DBComboBoxPol, "POL", 1, Way::Mouse, "жен"},
        {&TFormKart::DBComboBoxPol, "POL", 0, Way::PopupKeys, "муж"},
        {&TFormKart::DBComboBoxPol, "POL", 1, Way::ArrowKeys, "жен"},
        {&TFormKart::DBComboBoxNach, "NACH", 2, Way::Mouse, "казах"},
        {&TFormKart::DBComboBoxNach, "NACH", 1, Way::PopupKeys, "русский"},
        {&TFormKart::DBComboBoxNach, "NACH", 0, Way::ArrowKeys, "узбек"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value + " way " + std::to_string(int(c.way)));
        if (&c != &cases[0])
            startOver();
        TFormKart *w = openCard(1);
        ASSERT_NE(w, nullptr);
        QComboBox *box = w->*c.box;
        choose(box, c.row, c.way);
        EXPECT_FALSE(box->view()->isVisible());
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.value));
        // Leaving the list keeps the choice shown.
        QTest::mouseClick(w->DBEditMr, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.value));
        w->grab().save(QDir::tempPath() + "/card_choice_" + c.field + ".png");
        QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
        closeCard(w);
        EXPECT_EQ(stored(QString::fromLatin1(c.field)), QString::fromUtf8(c.value));
    }
}

TEST_F(CardChoicesTest, SeniorityLabelsFollowAChangedStartDate)
{
    Seams::setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(9, 0)); });
    {
        DbfTable t;
        ASSERT_TRUE(t.open(DataPath, PersonnelTable));
        for (t.first(); !t.eof(); t.next())
            if (t.integer("KOD") == 1)
                ASSERT_TRUE(t.edit() && t.setValue("NTD", QDate(2014, 3, 15)) && t.setValue("NSD", QDate(2020, 1, 15))
                            && t.setValue("NPD", QDate(2020, 1, 10)) && t.post());
    }
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    // At opening: "Стаж " and the length.
    const QString atOpening = w->LabelTstag->text();
    EXPECT_TRUE(atOpening.startsWith(QStringLiteral("Стаж ")) && atOpening.at(5) != u' ')
        << atOpening.toStdString();
    EXPECT_EQ(w->LabelStag->text(), QStringLiteral("Стаж ") + ServiceLengthText(QDate(2014, 3, 15), QDate(2024, 3, 15)));

    // Typed into the start date: the label keeps "Стаж ", then two blanks
    // and the new length.
    struct Case {
        CardDateEdit *TFormKart::*picker;
        QLabel *TFormKart::*label;
        const char *typed;
        QDate from;
    } cases[] = {
        {&TFormKart::DateTimePickerNtd, &TFormKart::LabelStag, "15.03.2010", QDate(2010, 3, 15)},
        {&TFormKart::DateTimePickerNsd, &TFormKart::LabelTstag, "01.09.2021", QDate(2021, 9, 1)},
        {&TFormKart::DateTimePickerNpd, &TFormKart::LabelPstag, "01.01.2019", QDate(2019, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        CardDateEdit *picker = w->*c.picker;
        DateClicks::clickOn(picker, DateClicks::Part::Day);
        QTest::keyClicks(picker, QString::fromLatin1(c.typed));
        QTest::keyClick(picker, Qt::Key_Tab);
        EXPECT_EQ(picker->cardDate(), c.from);
        EXPECT_EQ((w->*c.label)->text(),
                  QStringLiteral("Стаж   ") + ServiceLengthText(c.from, QDate(2024, 3, 15)));
    }
    // Recomputed again, the blanks do not pile up.
    w->DateTimePickerNtd->setCardDate(QDate(2012, 3, 15));
    EXPECT_EQ(w->LabelStag->text(), QStringLiteral("Стаж   ") + ServiceLengthText(QDate(2012, 3, 15), QDate(2024, 3, 15)));
    Seams::setClock({});
}

TEST_F(CardChoicesTest, AfterACancelledDismissalAnUnchangedPositionSavesWithoutAsking)
{
    // Kod 3: "Кладовщик" since 01.02.2019, then "Уволен" on 01.06.2023.
    TFormKart *w = openCard(3);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->BitBtn1->text(), "Снять увольнение");
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(w->BitBtn1->text(), "Уволить");
    EXPECT_EQ(w->DateTimePickerDDol->cardDate(), QDate(2019, 2, 1));
    EXPECT_EQ(w->DBEditDol->text(), "Кладовщик");

    // Saved as it stands: no question about a new appointment, and the
    // appointment rows stay as the cancellation left them.
    dialogs.clear();
    QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
    EXPECT_FALSE(dialogs.contains("TFormNewDan")) << dialogs.join('|').toStdString();
    EXPECT_EQ(CardSheet1Saved, 1);
    EXPECT_EQ(rows(AppointmentTable, {"DOL", "D_DOL"}, 3), QStringList{"Кладовщик|01.02.2019"});

    // The clerk changes the salary: now the card asks.
    QApplication::setActiveWindow(main.get());
    QTest::mouseClick(w->MaskEditN1, Qt::LeftButton, Qt::NoModifier, QPoint(w->MaskEditN1->width() - 5, 5));
    QTest::keyClicks(w->MaskEditN1, "2100");
    QTest::keyClick(w->MaskEditN1, Qt::Key_Tab);
    EXPECT_EQ(w->MaskEditN1->text().trimmed(), "2 100.00");
    appointmentAnswer = 2;
    QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
    EXPECT_EQ(dialogs.count("TFormNewDan"), 1) << dialogs.join('|').toStdString();
    EXPECT_EQ(rows(AppointmentTable, {"DOL", "D_DOL", "DOL1"}, 3), QStringList{"Кладовщик|01.02.2019|2100"});
    closeCard(w);
    EXPECT_EQ(rows(PersonnelTable, {"METKA", "D_DOL", "DOL1"}, 3), QStringList{"R|01.02.2019|2100"});
}
