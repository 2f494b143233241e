/*
 * Checks the progress window from two sides: built directly, where the tests call its setters and
 * read the widgets back, and opened by a script run, where script functions drive it. For the
 * second kind runWith executes a script against PeekingHost, whose sleep hands the live window to
 * the test in mid-run and whose progress overrides record each status text before passing it on. A
 * press of the window's button travels through the global InterpStopRequested, so a test that
 * presses it sets the flag back to 0.
 */
#include "WindowTestSupport.h"
#include "script/TFormIndikat.h"
#include "script/WindowScriptHost.h"
#include "support/Utf8.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(TFormIndikatTest, WindowCannotBeClosedAndPrervatStopsTheRun)
{
    TFormIndikat w;
    EXPECT_EQ(w.windowTitle(), q("  Индикатор выполнения "));
    EXPECT_EQ(w.size(), QSize(380, 141));
    EXPECT_EQ(w.ProgressBar1->geometry(), QRect(13, 72, 261, 16));
    EXPECT_EQ(w.BitBtn1->geometry(), QRect(286, 64, 85, 25));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w.Animate1->active());
    EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(w.BitBtn1->cursor().shape(), Qt::ArrowCursor);
    w.show();
    // Neither close() nor Escape hides the window while it is in use; closeWindow() below does,
    // and it stops the animation as well.
    w.close();
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // Cleared first so that the 1 read after the click comes from the button and not from an
    // earlier test.
    InterpStopRequested = 0;
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(InterpStopRequested, 1);
    InterpStopRequested = 0;
    w.setStatus(q("Выполнение 40%  "));
    w.setMaximum(10);
    w.setPosition(4);
    w.setLine(2, q("Отдел 5"), false);
    grabToPng(&w, QStringLiteral("TFormIndikat"));
    w.closeWindow();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Animate1->active());
}

TEST(TFormIndikatTest, BarStepsAndWrapsPastTheMaximum)
{
    TFormIndikat w;
    EXPECT_EQ(w.maximum(), 100);
    EXPECT_EQ(w.step(), 10);
    w.setMaximum(3);
    w.setStep(1);
    // Three steps of 1 bring the bar to the maximum 3, where it stays; the fourth step wraps to 0.
    for (int i = 0; i < 3; ++i)
        w.stepIt();
    EXPECT_EQ(w.position(), 3);
    EXPECT_EQ(w.ProgressBar1->value(), 3);
    w.stepIt();
    EXPECT_EQ(w.position(), 0);
    // Unlike stepIt, setPosition clamps: 50 becomes 3, and lowering the maximum to 2 pulls the
    // position down with it.
    w.setPosition(50);
    EXPECT_EQ(w.position(), 3);
    w.setMaximum(2);
    EXPECT_EQ(w.position(), 2);
    EXPECT_EQ(w.ProgressBar1->value(), 2);
}

TEST(TFormIndikatTest, ScriptLinesByIndex)
{
    TFormIndikat w;
    EXPECT_TRUE(w.Label7->isHidden());
    w.setLine(7, q("ВКЛЮЧИТЬ."), true);
    EXPECT_FALSE(w.Label7->isHidden());
    w.setLine(3, q("Отдел 5"), false);
    EXPECT_EQ(w.Label3->text(), q("Отдел 5"));
    // Indexes 8 and 1 name no line a script may write: the calls are ignored and Label1 keeps its
    // text.
    w.setLine(8, q("x"), true);
    w.setLine(1, q("x"), true);
    EXPECT_EQ(w.Label1->text(), q("Выполнение"));
}

// A window host whose SLEEP lets the test look at the progress window
// in the middle of the run.
class PeekingHost : public WindowScriptHost
{
public:
    // Receives the host's current window, which is null when there is none; left unset, SLEEP does
    // nothing.
    std::function<void(TFormIndikat *)> peek;
    QStringList statuses;
    void sleep(int) override
    {
        if (peek)
            peek(progressWindow());
    }
    void progressSet(const QString &text, int position, int maximum) override
    {
        statuses << text;
        WindowScriptHost::progressSet(text, position, maximum);
    }
    void progressStatus(const QString &text) override
    {
        statuses << text;
        WindowScriptHost::progressStatus(text);
    }
};

TEST(TFormIndikatTest, ProgressFunctionsDriveTheWindow)
{
    PeekingHost host;
    QStringList seen;
    // A failed ASSERT leaves only this lambda, so seen stays short and the size check after the
    // run ends the test. An entry reads position/maximum|Label1|Label2|Label3|, then + if Label7
    // is shown or - if hidden.
    host.peek = [&](TFormIndikat *w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        seen << QString::number(w->position()) + u'/' + QString::number(w->maximum()) + u'|' + w->Label1->text()
                    + u'|' + w->Label2->text() + u'|' + w->Label3->text() + u'|' + (w->Label7->isHidden() ? u'-' : u'+');
    };
    auto run = runWith(host, q("#//@ИНДИКАТОР#PROGRESSBEGIN()#PROGRESSMAX(3)#PROGRESSSTEP(1)#PROGRESSNEXT()"
                               "#PROGRESSNEXT()#PROGRESSNEXT()#PROGRESSSOOB('Готовим')"
                               "#INDIKATORINDEX('ВКЛЮЧИТЬ.', 3)#INDIKATORINDEX('ВКЛЮЧИТЬ.', 7)#INDIKATOR('Отдел 1')"
                               "#INDIKATORINDEX('x', 8)#C:=PROGRESSCOUNT()#T:=PROGRESSTEK()#SLEEP(0)"
                               "#INDIKATORINDEX('Отдел 5', 3)#INDIKATORINDEX('Второй', 2)#PROGRESSEND()#SLEEP(0)"
                               "#X:=1#SLEEP(0)"));
    ASSERT_TRUE(run->endedNormally());
    EXPECT_EQ(shownValue(run->variable(QStringLiteral("C"))), QStringLiteral("3"));
    EXPECT_EQ(shownValue(run->variable(QStringLiteral("T"))), QStringLiteral("3"));
    ASSERT_EQ(seen.size(), 3);
    // Three PROGRESSNEXT of step 1 under a maximum of 3 give 3/3. INDIKATOR writes Label2, index 3
    // writes Label3 and index 7 reveals Label7.
    EXPECT_EQ(seen[0], q("3/3|Готовим|Отдел 1|ВКЛЮЧИТЬ.|+"));
    // PROGRESSEND: the automatic display is back at the next statement.
    EXPECT_TRUE(seen[1].contains(q("|Выполнение "))) << seen[1].toStdString();
    // Lines written by the script outlive PROGRESSEND; the automatic display takes back Label1.
    EXPECT_TRUE(seen[1].endsWith(q("|Второй|Отдел 5|+"))) << seen[1].toStdString();
    EXPECT_TRUE(seen[2].contains(q("|Выполнение "))) << seen[2].toStdString();
    // While the script drove the bar no automatic percentage came in.
    const qsizetype begin = host.statuses.indexOf(q("Готовим"));
    ASSERT_GE(begin, 0);
    EXPECT_EQ(host.statuses.first(), q("Выполнение 0%"));
    // The slice covers what lies between the first status and the script's own text; empty means
    // nothing was recorded there.
    EXPECT_EQ(host.statuses.mid(1, begin - 1), QStringList());
    EXPECT_EQ(host.statuses.last(), q("Выполнение 100%  "));
    // The window goes with the run.
    EXPECT_EQ(host.progressWindow(), nullptr);
}

TEST(TFormIndikatTest, WithoutTheWindowTheFunctionsDoNothing)
{
    PeekingHost host;
    // With no @ИНДИКАТОР line there is no window, so even the bad 'abc' raises no error and both
    // counters answer 0.
    auto run = runWith(host, q("#PROGRESSPOS(5)#PROGRESSMAX('abc')#PROGRESSNEXT()#C:=PROGRESSCOUNT()"
                               "#T:=PROGRESSTEK()#INDIKATOR('x')#X:=1"));
    EXPECT_TRUE(run->endedNormally());
    EXPECT_EQ(shownValue(run->variable(QStringLiteral("C"))), QStringLiteral("0"));
    EXPECT_EQ(shownValue(run->variable(QStringLiteral("T"))), QStringLiteral("0"));
    EXPECT_TRUE(host.statuses.isEmpty());
}

TEST(TFormIndikatTest, ABadNumberEndsARunWithTheWindow)
{
    WorkFolder work;
    PeekingHost host;
    // The same bad argument ends the run once the window is there, and X is never assigned.
    auto run = runWith(host, q("#//@ИНДИКАТОР#PROGRESSMAX('abc')#X:=1"));
    EXPECT_FALSE(run->endedNormally());
    EXPECT_FALSE(run->hasVariable(QStringLiteral("X")));
}

TEST(TFormIndikatTest, PrervatStopsARunThatLetsMessagesThrough)
{
    PeekingHost host;
    // The click is queued rather than made here, so it arrives when PROCESSMESSAGES lets events
    // through inside the loop.
    host.peek = [](TFormIndikat *w) { QTimer::singleShot(0, w->BitBtn1, &QPushButton::click); };
    auto run = runWith(host, q("#//@ИНДИКАТОР#N:=0#SLEEP(0)#WHILE N < 100000#N:=N+1#PROCESSMESSAGES()#ENDW"));
    EXPECT_FALSE(run->endedNormally());
    // The bound allows for a few passes before the click is delivered, yet lies far below the
    // 100000 of a full loop.
    EXPECT_LT(run->variable(QStringLiteral("N")).toInt(), 100);
    InterpStopRequested = 0;
}

} // namespace
