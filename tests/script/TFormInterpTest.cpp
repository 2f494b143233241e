/*
 * Exercises the step debugger window, which lists a script's statements, runs them automatically
 * or one press at a time, halts at breakpoints and shows the variables in panes. The whole run
 * takes place inside the click on BitBtn20, so a test that must act in mid-run first starts a
 * Driver, whose timer polls the window's state and presses its buttons. The fixture sets the
 * globals InterpDebugMode and InterpStopRequested before a test and clears them after it. The
 * script reaches the window through the global ScriptText, which therefore has to be filled before
 * the window is built.
 */
#include "WindowTestSupport.h"
#include "script/TFormInterp.h"
#include "support/Utf8.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList rows(const QListWidget *list)
{
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->item(i)->text();
    return r;
}

// Drives a running debugger from a timer: the action is called every few
// milliseconds while the run is in progress; after the time limit the run
// is let go and stopped, so that a test can never hang.
struct Driver
{
    // Both timers die with the Driver. Declare it after the form and after the variables its
    // action captures: locals are destroyed in reverse order, so the timers stop before anything
    // they refer to is gone.
    QTimer timer, limit;
    Driver(TFormInterp &form, std::function<void()> action, int limitMs = 5000)
    {
        QObject::connect(&timer, &QTimer::timeout, [action] { action(); });
        timer.start(5);
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&form] {
            ADD_FAILURE() << "the debugger did not finish in time";
            // Manual mode goes off and the stop request is set before a pause is released, so that
            // the run meets the request as soon as it moves on.
            form.CheckBox2->setChecked(false);
            InterpStopRequested = 1;
            if (form.paused())
                form.BitBtn15->click();
        });
        limit.start(limitMs);
    }
};

class TFormInterpTest : public ::testing::Test
{
protected:
    WorkFolder work;
    RecordingHost host;
    void SetUp() override
    {
        InterpDebugMode = 1;
        InterpStopRequested = 0;
    }
    void TearDown() override
    {
        InterpDebugMode = 0;
        InterpStopRequested = 0;
    }
    // The window as RunInterpreter shows it, without its modal loop.
    std::unique_ptr<TFormInterp> open(const char *script)
    {
        ScriptText = q(script);
        auto f = std::make_unique<TFormInterp>(host);
        f->show();
        // Lets the pending show and layout events through before a test reads geometry or clicks.
        QCoreApplication::processEvents();
        return f;
    }
};

TEST_F(TFormInterpTest, ListsTheStatementsAndRunsAutomatically)
{
    auto f = open("#X:=1\r\n#Y:='a b'   // note\r\n#Z:=X+1\r\n");
    EXPECT_EQ(f->windowTitle(), q("Интерпретатор ( пошаговый отладчик )"));
    EXPECT_EQ(f->ListBox1->count(), f->run()->listing().size());
    EXPECT_EQ(rows(f->ListBox1), f->run()->listing());
    EXPECT_TRUE(f->CheckBox1->isChecked());
    EXPECT_FALSE(f->CheckBox2->isChecked());
    // QRect::right() is x + width - 1, hence the + 1: BitBtn20 ends 25 pixels short of the
    // window's width, and BitBtn21 ends 10 pixels left of BitBtn20.
    EXPECT_EQ(f->BitBtn20->geometry().right() + 1, f->width() - 25);
    EXPECT_EQ(f->BitBtn21->geometry().right() + 1 + 10, f->BitBtn20->x());
    EXPECT_TRUE(f->ListBox2->count() == 0);

    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    ASSERT_NE(f->run(), nullptr);
    EXPECT_TRUE(f->run()->endedNormally());
    EXPECT_EQ(f->steppedStatements().size(), 3);
    EXPECT_TRUE(f->CheckBox3->isChecked());
    EXPECT_TRUE(f->CheckBox4->isChecked());
    // A pane line is a kind letter, the name in lower case and the value, with strings in quotes.
    // Both lists end up on their last row.
    EXPECT_EQ(rows(f->ListBox2), (QStringList{q("N : x = 1"), q("C : y = 'a b'"), q("N : z = 2")}));
    EXPECT_EQ(f->ListBox2->currentRow(), 2);
    EXPECT_EQ(f->ListBox1->currentRow(), f->ListBox1->count() - 1);
    // The hint pause is 20000 while the window is open; closing it must bring it to 4000, as the
    // end of the test checks.
    EXPECT_EQ(TFormInterp::hintHidePause(), 20000);
    grabToPng(f.get(), QStringLiteral("TFormInterp"));

    // A click on a listing line shows its number.
    const QRect r = f->ListBox1->visualItemRect(f->ListBox1->item(1));
    QTest::mouseClick(f->ListBox1->viewport(), Qt::LeftButton, {}, r.center());
    // Rows count from 0 but the label from 1, so row 1 shows as 2.
    EXPECT_EQ(f->Label2->text(), QStringLiteral("2"));

    f->close();
    EXPECT_EQ(TFormInterp::hintHidePause(), 4000);
}

TEST_F(TFormInterpTest, ManualRunGoesOneStatementPerPress)
{
    auto f = open("#A:=1#B:=2#C:=3#D:=4");
    // Manual mode excludes the automatic one and has both variable panes on, which the caption of
    // BitBtn23 follows.
    f->CheckBox2->setChecked(true);
    EXPECT_FALSE(f->CheckBox1->isChecked());
    EXPECT_TRUE(f->CheckBox3->isChecked());
    EXPECT_TRUE(f->CheckBox4->isChecked());
    EXPECT_EQ(f->BitBtn23->text(), q("Скрыть переменные"));
    QList<qsizetype> seenAtPress;
    Driver d(*f, [&] {
        // The window waits after a statement has been counted, so the first press already sees 1.
        // The last press sees 4: the final statement needs a release too before the run can end.
        if (f->stepWaiting() && f->running()) {
            seenAtPress << f->steppedStatements().size();
            f->BitBtn17->click();
        }
    });
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    EXPECT_TRUE(f->run()->endedNormally());
    // Each press released exactly one statement.
    EXPECT_EQ(seenAtPress, (QList<qsizetype>{1, 2, 3, 4}));
}

TEST_F(TFormInterpTest, UncheckingManualRunLetsTheRunFinish)
{
    auto f = open("#A:=1#B:=2#C:=3#D:=4");
    f->CheckBox2->setChecked(true);
    Driver d(*f, [&] {
        if (!f->stepWaiting() || !f->running())
            return;
        // One press takes the run to its second statement; there the box is unchecked instead.
        // That alone must release the current wait, since no further press comes and the time
        // limit would otherwise fail the test.
        if (f->steppedStatements().size() < 2)
            f->BitBtn17->click();
        else
            f->CheckBox2->setChecked(false);
    });
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    EXPECT_TRUE(f->run()->endedNormally());
    EXPECT_EQ(f->steppedStatements().size(), 4);
}

TEST_F(TFormInterpTest, BreakpointInALoopStopsAfterEveryEvaluation)
{
    auto f = open("#N:=0#WHILE N<3#N:=N+1#ENDW#X:=N");
    f->CheckBox1->setChecked(false);
    // Toggling twice removes the breakpoint again.
    f->ListBox1->setCurrentRow(2);
    f->BitBtn22->click();
    EXPECT_EQ(f->breakpoints(), QStringLiteral(";2;"));
    f->BitBtn22->click();
    EXPECT_EQ(f->breakpoints(), QString());
    // The third press sets the breakpoint again for the run below.
    f->BitBtn22->click();
    // A breakpoint on a keyword line never stops.
    f->ListBox1->setCurrentRow(3);
    f->BitBtn22->click();
    EXPECT_TRUE(f->hasBreakpoint(2));
    EXPECT_TRUE(f->hasBreakpoint(3));
    grabToPng(f.get(), QStringLiteral("TFormInterp_breakpoints"));

    QStringList atPause;
    Driver d(*f, [&] {
        if (f->paused()) {
            // Each entry joins the value of N, the caption of the pause button, the selected
            // listing row and the first variable line. The pause comes after the statement is
            // evaluated, so the first pass shows 1 and not the starting 0.
            atPause << shownValue(f->run()->variable(QStringLiteral("N"))) + u'|' + f->BitBtn15->text() + u'|'
                           + QString::number(f->ListBox1->currentRow()) + u'|' + f->ListBox2->item(0)->text();
            f->BitBtn15->click();
        }
    });
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    EXPECT_TRUE(f->run()->endedNormally());
    // With both run modes off the panes fill only at the breakpoint.
    EXPECT_EQ(atPause, (QStringList{q("1|Продолжить|2|N : n = 1"), q("2|Продолжить|2|N : n = 2"),
                                    q("3|Продолжить|2|N : n = 3")}));
    // The button offers to continue during a pause and has its usual caption back after the run.
    EXPECT_EQ(f->BitBtn15->text(), q("Пауза"));
}

TEST_F(TFormInterpTest, FinishDuringAPauseClosesWithoutHanging)
{
    auto f = open("#A:=1#B:=2#C:=3");
    f->ListBox1->setCurrentRow(0);
    f->BitBtn22->click();
    Driver d(*f, [&] {
        // Finishing from inside the pause must also end the wait, because the outer click on
        // BitBtn20 returns only after that.
        if (f->paused())
            f->BitBtn21->click();
    });
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(InterpStopRequested, 1);
    EXPECT_EQ(f->run(), nullptr); // the run went with the window
}

// A value with line breaks takes one pane line, drawn with the breaks as
// pilcrows; pause and step are disabled while no run is in progress.
TEST_F(TFormInterpTest, PaneLinesStayOneLineAndPauseAndStepWaitForARun)
{
    auto f = open("#L:=CHR(13)+CHR(10)#R:='a'+L+'b'#N:=1");
    EXPECT_FALSE(f->BitBtn15->isEnabled());
    EXPECT_FALSE(f->BitBtn17->isEnabled());
    // QAbstractButton::click() does nothing on a disabled button, so no pause is left behind for
    // the next run.
    f->BitBtn15->click();
    EXPECT_FALSE(f->paused()) << "a pause without a run holds nothing";
    bool enabledDuringRun = false;
    f->CheckBox2->setChecked(true);
    Driver drive(*f, [&] {
        if (f->stepWaiting()) {
            // Assigned anew at each wait, so the value checked later is that of the last one.
            enabledDuringRun = f->BitBtn15->isEnabled() && f->BitBtn17->isEnabled();
            f->BitBtn17->click();
        }
    });
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    ASSERT_TRUE(f->run()->endedNormally());
    EXPECT_TRUE(enabledDuringRun);
    EXPECT_FALSE(f->BitBtn15->isEnabled());
    EXPECT_FALSE(f->BitBtn17->isEnabled());
    const QStringList vars = rows(f->ListBox2);
    ASSERT_EQ(vars.size(), 3);
    EXPECT_EQ(vars[1], q("C : r = 'a\r\nb'")) << "the value is kept";
    // The item keeps the real line break, while the delegate turns the pair \r\n into a single
    // pilcrow when drawing. Data and display are therefore checked separately.
    const QModelIndex index = f->ListBox2->model()->index(1, 0);
    QStyleOptionViewItem option;
    option.initFrom(f->ListBox2);
    const QSize line = f->ListBox2->itemDelegate()->sizeHint(option, index);
    // One line with its padding stays under two font heights; two lines would not.
    EXPECT_LT(line.height(), 2 * f->ListBox2->fontMetrics().height()) << "one line";
    auto *delegate = qobject_cast<QStyledItemDelegate *>(f->ListBox2->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(index.data(), QLocale()), q("C : r = 'a\u00B6b'"));
}

TEST_F(TFormInterpTest, PanesShowKindsAndHintsShowWholeValues)
{
    auto f = open("#LONG:=REPLICATE('x', 150)+'|'#D:=CTOD('01.02.2024')#B:=.T.#ARRAY('M', 2)#M[1]:='q'");
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    ASSERT_TRUE(f->run()->endedNormally()) << host.notices.join(u'\n').toStdString();
    const QStringList vars = rows(f->ListBox2);
    ASSERT_GE(vars.size(), 3);
    // The quoted value is cut to 100 characters: the opening quote and 99 of the 150 letters, so
    // neither the '|' nor the closing quote is seen.
    EXPECT_EQ(vars[0], q("C : long = '") + QString(99, u'x'));
    EXPECT_EQ(vars[1], q("D : d = 01.02.2024"));
    EXPECT_EQ(vars[2], q("B : b = .T."));
    // The hint takes its value from the selected pane row when the mouse enters the check box, so
    // the row is chosen first and the Enter event is sent by hand.
    f->ListBox2->setCurrentRow(0);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(f->CheckBox3, &enter);
    // The hint holds all 150 letters, and the '|' at the end of the value appears as '!'.
    EXPECT_EQ(f->CheckBox3->toolTip(), q("long = '") + QString(150, u'x') + q("!'"));
    const QStringList arrays = rows(f->ListBox3);
    ASSERT_EQ(arrays.size(), 2);
    EXPECT_EQ(arrays[1], q("C : m[1] = 'q'"));

    // "Показать переменные" switches both panes off and on.
    f->BitBtn23->click();
    EXPECT_FALSE(f->CheckBox3->isChecked());
    EXPECT_EQ(f->BitBtn23->text(), q("Показать переменные"));
    f->BitBtn23->click();
    EXPECT_TRUE(f->CheckBox4->isChecked());
    EXPECT_EQ(f->BitBtn23->text(), q("Скрыть переменные"));
}

TEST_F(TFormInterpTest, ModalRunThroughTheAnswerer)
{
    ScriptText = q("#X:=1#QUESTION('a', 'b', 'c', '')#Y:=2");
    bool ran = false;
    // RunStepDebugger blocks in a modal loop, so the answer is prepared beforehand and works
    // inside it. The result is read before BitBtn21 closes the window, because the run goes with
    // it.
    answerWith([&](QDialog *d) {
        auto *form = qobject_cast<TFormInterp *>(d);
        ASSERT_NE(form, nullptr);
        form->BitBtn20->click();
        ran = form->run() && form->run()->endedNormally();
        form->BitBtn21->click();
    });
    RunStepDebugger(host);
    EXPECT_TRUE(ran);
    // QUESTION goes to the recording host with its four arguments joined by '|'; the empty last
    // one leaves the trailing bar.
    EXPECT_EQ(host.calls, QStringList{q("question:a|b|c|")});
}

TEST_F(TFormInterpTest, UnbalancedCommentsAndUnknownFunctionsEndTheDebugging)
{
    // An unclosed comment is found before the window opens: no dialog appears and the host gets
    // one notice.
    ScriptText = q("#X:=1 /* open#Y:=2");
    bool shown = false;
    answerWith([&](QDialog *) { shown = true; });
    RunStepDebugger(host);
    EXPECT_FALSE(shown);
    EXPECT_EQ(host.notices.size(), 1);

    // An unknown function comes to light only when the statement runs, so here the window opens
    // and then closes itself.
    auto f = open("#X:=NOSUCHFUNCTION(1)#Y:=2");
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(TFormInterpTest, RunCommandDuringARunIsIgnored)
{
    auto f = open("#A:=1#B:=2#C:=3");
    f->CheckBox2->setChecked(true);
    int presses = 0;
    Driver d(*f, [&] {
        if (f->stepWaiting() && f->running()) {
            // Only the first wait presses the run button again; a final count of 3 shows that no
            // statement was stepped twice.
            if (presses++ == 0)
                f->BitBtn20->click(); // must not split the statements again
            f->BitBtn17->click();
        }
    });
    QTest::mouseClick(f->BitBtn20, Qt::LeftButton);
    EXPECT_TRUE(f->run()->endedNormally());
    EXPECT_EQ(f->steppedStatements().size(), 3);
}

} // namespace
