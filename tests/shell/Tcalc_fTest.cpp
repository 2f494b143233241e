/*
 * Works the calculator window with simulated keys and clicks and compares its labels with the
 * global values behind it. Those globals outlive a window, and a new window starts from the last
 * value, so the fixture resets them before each test. keys() turns a script into input, one
 * character per key or button; Label5 then shows the pending expression or result and Label6 the
 * number being entered.
 */
#include "DialogTestSupport.h"
#include "shell/Tcalc_f.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct CalcFixture : ::testing::Test {
    ProgramFolder pf;
    void SetUp() override
    {
        CalcValue = 0;
        CalcMemory = 0;
        CalcOperand = 0;
        CalcDisplayText = QStringLiteral("0");
        CalcEntryText = QStringLiteral("0");
    }
    // Keys as typed: "B" is Backspace, "N" is "+/-" on the window's key,
    // "R" Enter, "M" "M+", "m" "M-", "K" "MC", "X" "Back" button.
    static void keys(Tcalc_f &c, const QString &script)
    {
        // Characters without a case of their own are typed as they are: digits, operators, "=",
        // both decimal signs and "C" for clear.
        for (QChar k : script) {
            switch (k.unicode()) {
            case u'B': QTest::keyClick(&c, Qt::Key_Backspace); break;
            case u'R': QTest::keyClick(&c, Qt::Key_Return); break;
            case u'N': c.Button_zn->click(); break;
            case u'M': c.Button_Mplus->click(); break;
            case u'm': c.Button_Mminus->click(); break;
            case u'K': c.Button_MC->click(); break;
            case u'X': c.Button_back->click(); break;
            default: QTest::keyClicks(&c, QString(k)); break;
            }
        }
    }
};

} // namespace

TEST_F(CalcFixture, KeyScripts)
{
    // A result can be carried on: "12+30=*2=" takes 42 as the left number and gives 84. A second
    // operator first works out the pending one, so "9*9-1=" goes through 81 to 80. Dividing by
    // zero keeps the left number: "7/0=" shows "=7".
    struct Case {
        const char *script;
        const char *expression; // shown expression line
        const char *entry;      // shown entry line
        // While an operator is pending this is the left number: after "12+3" it is 12, and the 3
        // shows only in the entry line.
        double value;
    } cases[] = {
        {"12+30=", "=42", "", 42},
        {"12+30=*2=", "=84", "", 84},
        {"12+30R", "=42", "", 42},
        {"7/0=", "=7", "", 7},
        {"5N+3=", "=-2", "", -2},
        {"5N+3=+2=", "=0", "", 0},
        {"000", "", "0", 0},
        {"000.5", "", "0.5", 0.5},
        {"0,5", "", "0.5", 0.5}, // "," acts as "."
        {"1234567", "", "1 234 567", 1234567},
        {"12+", "12+", "", 12},
        {"1234+", "1 234+", "", 1234},
        {"12+3", "12+", "3", 12},
        {"123B", "", "12", 12},
        {"12+34B", "12+", "3", 12},
        {"5NX", "", "0", 0},  // "Back" after a lone "-" gives 0
        {"12=B", "", "1", 1}, // "=" without an operator does nothing
        {"2+3=B", "=5", "", 5},  // Backspace does nothing on a result
        {"2+3=X", "=5", "0", 5}, // the "Back" button works on the operand text
        {"12C", "", "0", 0},
        {"9*9-1=", "=80", "", 80},
    };
    for (const Case &c : cases) {
        // Needed in each round, before the window is made, or it would start from the result of
        // the previous script.
        SetUp();
        Tcalc_f calc;
        keys(calc, QString::fromUtf8(c.script));
        EXPECT_EQ(calc.Label5->text(), QString::fromUtf8(c.expression)) << c.script;
        EXPECT_EQ(calc.Label6->text(), QString::fromUtf8(c.entry)) << c.script;
        EXPECT_DOUBLE_EQ(CalcValue, c.value) << c.script;
    }
}

TEST_F(CalcFixture, CyrillicAndLatinClear)
{
    // The last two letters are the Cyrillic ones that look like a Latin C. The key code sent is 0,
    // so the calculator can know the key only by its text.
    for (const char *k : {"C", "c", "С", "с"}) {
        Tcalc_f calc;
        keys(calc, QStringLiteral("45"));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(k));
        QApplication::sendEvent(&calc, &press);
        EXPECT_EQ(CalcValue, 0) << k;
        EXPECT_EQ(calc.state(), 0) << k;
    }
}

TEST_F(CalcFixture, MemoryAndWindowHeight)
{
    Tcalc_f calc;
    EXPECT_EQ(calc.outerHeight(), 300);
    // Memory goes to 10, then 4 is taken off, leaving 6. The digit after "M+" must start a new
    // number; were it appended, 104 would be subtracted.
    keys(calc, QStringLiteral("10M4m"));
    EXPECT_DOUBLE_EQ(CalcMemory, 6);
    EXPECT_EQ(calc.Label3->text(), QStringLiteral("6"));
    // The window is 42 higher while the memory holds a value, and shrinks again once it is
    // cleared.
    EXPECT_EQ(calc.outerHeight(), 342);
    keys(calc, QStringLiteral("K"));
    // The "MC" button does not just clear: it first brings the stored 6 into the entry.
    EXPECT_DOUBLE_EQ(CalcValue, 6);
    EXPECT_DOUBLE_EQ(CalcMemory, 0);
    EXPECT_EQ(calc.outerHeight(), 300);
    EXPECT_EQ(calc.Label6->text(), QStringLiteral("6"));
    EXPECT_TRUE(calc.Label3->text().isEmpty());
}

TEST_F(CalcFixture, ClipboardTransfer)
{
    QClipboard *cb = QApplication::clipboard();
    Tcalc_f calc;
    cb->setText(QStringLiteral("1 000.5"));
    calc.SpeedButton1->click();
    EXPECT_DOUBLE_EQ(CalcValue, 1000.5);
    EXPECT_EQ(calc.Label6->text(), QStringLiteral("1 000.5"));
    // A refused text leaves the value alone. "1,5" is refused here although a typed comma acts as
    // a point.
    for (const char *bad : {"-3", "1,5", "abc", "  ", "1.2.3"}) {
        cb->setText(QString::fromUtf8(bad));
        calc.SpeedButton1->click();
        EXPECT_DOUBLE_EQ(CalcValue, 1000.5) << bad;
    }
    // Into the second number.
    keys(calc, QStringLiteral("+"));
    cb->setText(QStringLiteral("20"));
    calc.SpeedButton1->click();
    keys(calc, QStringLiteral("="));
    EXPECT_DOUBLE_EQ(CalcValue, 1020.5);

    // The second button copies the value, 12 while "+" is pending and 15 after "=". The third
    // copies the number being entered, 3.
    keys(calc, QStringLiteral("C12+"));
    calc.SpeedButton2->click();
    EXPECT_EQ(cb->text(), QStringLiteral("12"));
    keys(calc, QStringLiteral("3"));
    calc.SpeedButton3->click();
    EXPECT_EQ(cb->text(), QStringLiteral("3"));
    keys(calc, QStringLiteral("="));
    calc.SpeedButton2->click();
    EXPECT_EQ(cb->text(), QStringLiteral("15"));
}

TEST_F(CalcFixture, ReactivationDropsPendingOperation)
{
    Tcalc_f calc;
    keys(calc, QStringLiteral("12+3"));
    // Called directly, in place of a real change of windows. The "+3" is dropped and 12 returns to
    // the entry line, so "=" has nothing left to add.
    calc.activateWindowHandler(); // back from another window
    EXPECT_EQ(calc.state(), -1);
    EXPECT_EQ(calc.Label6->text(), QStringLiteral("12"));
    EXPECT_TRUE(calc.Label5->text().isEmpty());
    keys(calc, QStringLiteral("="));
    EXPECT_DOUBLE_EQ(CalcValue, 12);

    // A dropped operand typed with a point does not leak into the next one.
    keys(calc, QStringLiteral("C1+.5"));
    calc.activateWindowHandler();
    // The sum is 1+3=4. If the point of the dropped ".5" were still remembered, the 3 would be
    // read as a fraction.
    keys(calc, QStringLiteral("+3="));
    EXPECT_EQ(calc.Label5->text(), QStringLiteral("=4"));
    EXPECT_DOUBLE_EQ(CalcValue, 4);
    keys(calc, QStringLiteral("C12="));

    // A later calculator starts from the last value.
    Tcalc_f next;
    EXPECT_EQ(next.Label6->text(), QStringLiteral("12"));
}

TEST_F(CalcFixture, ShowCalculatorOpensAndEscCloses)
{
    EXPECT_TRUE(ShowCalculator().isEmpty());
    Tcalc_f *calc = nullptr;
    // ShowCalculator returns only a text, empty here, so the window has to be looked up among the
    // visible top-level ones.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<Tcalc_f *>(w); c && c->isVisible())
            calc = c;
    ASSERT_NE(calc, nullptr);
    // Turns null when the window is deleted, whereas calc would be left dangling.
    QPointer<Tcalc_f> guard = calc;
    keys(*calc, QStringLiteral("1234.5*2"));
    grabToPng(calc, QStringLiteral("Tcalc_f"));
    QTest::keyClick(calc, Qt::Key_Escape);
    // Esc leads to a deferred deletion. No event loop is running here to carry it out, so the
    // event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}
