// What the clerk types into the card's inputs is what the card stores:
// dates typed from wherever the click lands, numbers with stray letters,
// texts no longer than their columns.
#include "CardFixture.h"
#include "shell/TMaskEditN.h"
#include "support/DateClicks.h"

using namespace cardtest;
using DateClicks::Part;

namespace {

class CardInputsTest : public CardTest
{
protected:
    void saveAndClose(TFormKart *w)
    {
        QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
        QCoreApplication::processEvents();
        closeCard(w);
    }
};

} // namespace

TEST_F(CardInputsTest, DatesTypedAreTheDatesStored)
{
    struct Case {
        CardDateEdit *TFormKart::*picker;
        const char *field;
        Part click;
        const char *typed;
        const char *shown;  // after Tab
        const char *stored; // in DANN.DBF after the save and the close
        bool message;
    } cases[] = {
        {&TFormKart::DateTimePickerGr, "GR", Part::Day, "15.03.1980", "15.03.1980", "15.03.1980", false},
        {&TFormKart::DateTimePickerGr, "GR", Part::Year, "15031980", "15.03.1980", "15.03.1980", false},
        {&TFormKart::DateTimePickerKkv, "KKV", Part::Month, "20.12.2026", "20.12.2026", "20.12.2026", false},
        {&TFormKart::DateTimePickerNsd, "NSD", Part::Year, "1.9.2001", "01.09.2001", "01.09.2001", false},
        // Not whole when left: told, and the previous value stays.
        {&TFormKart::DateTimePickerGr, "GR", Part::Month, "1503", " ", "", true},
        {&TFormKart::DateTimePickerDDol, "D_DOL", Part::Year, "07.12.1", "10.01.2020", "10.01.2020", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + DateClicks::partName(c.click) + " " + c.typed);
        if (&c != &cases[0])
            startOver();
        TFormKart *w = openCard(1);
        ASSERT_NE(w, nullptr);
        CardDateEdit *picker = w->*c.picker;
        DateClicks::clickOn(picker, c.click);
        ASSERT_TRUE(picker->hasFocus());
        QTest::keyClicks(picker, QString::fromUtf8(c.typed));
        QTest::keyClick(picker, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_NE(QApplication::focusWidget(), picker) << "Tab leaves for the next control";
        EXPECT_EQ(DateClicks::shown(picker), QString::fromUtf8(c.shown));
        EXPECT_EQ(messages.filter("неверная дата").size(), c.message ? 1 : 0) << messages.join('|').toStdString();
        saveAndClose(w);
        EXPECT_EQ(stored(c.field), QString::fromUtf8(c.stored));
    }
}

TEST_F(CardInputsTest, SalaryAndTextsTypedAreStored)
{
    struct Case {
        const char *typed;
        const char *shown;
        double stored;
    } cases[] = {
        {"x7", "7.00", 7},
        {"abc5000.50", "5 000.50", 5000.5},
        {"1000000", "1 000 000.00", 1000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        if (&c != &cases[0])
            startOver();
        TFormKart *w = openCard(1);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->MaskEditN1, Qt::LeftButton, Qt::NoModifier, QPoint(w->MaskEditN1->width() - 5, 5));
        QTest::keyClicks(w->MaskEditN1, QString::fromUtf8(c.typed));
        QTest::keyClick(w->MaskEditN1, Qt::Key_Tab);
        EXPECT_EQ(w->MaskEditN1->text().trimmed(), QString::fromUtf8(c.shown));
        saveAndClose(w);
        EXPECT_EQ(TextToNumber(stored("DOL1")), c.stored);
    }
    // A surname longer than its column: the input takes no more than the
    // column holds, so what is shown is what is stored.
    startOver();
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->DBEditFam, Qt::LeftButton);
    w->DBEditFam->selectAll();
    typeText(w->DBEditFam, "константинопольский-оглы");
    EXPECT_EQ(w->DBEditFam->maxLength(), 20);
    EXPECT_EQ(w->DBEditFam->text(), "КОНСТАНТИНОПОЛЬСКИЙ-");
    saveAndClose(w);
    EXPECT_EQ(stored("FAM"), "КОНСТАНТИНОПОЛЬСКИЙ-");
}
