/*
 * Checks the shared behaviour of the program's dialogs and MDI children: activation, closing,
 * fonts and the layout callback. Probe subclasses override the protected hooks and count the
 * calls, so a test drives a real window and then reads the counters. Closing a dialog first asks
 * whether it may close, then a second hook picks whether the window is hidden or freed. The font
 * settings and the layout callbacks belong to the whole process, so the tests put them back or
 * clear them.
 */
#include "shell/ProgramState.h"
#include "shell/SystemWindow.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ProbeDialog : public SystemDialog
{
public:
    int activations = 0, closes = 0, escapes = 0;
    bool refuse = false;
    // Hide suits a dialog on the stack. A test that picks Free must create the window with new,
    // because closing then deletes it.
    CloseAction action = CloseAction::Hide;

protected:
    void FormActivate() override { ++activations; }
    void FormCloseQuery(bool &canClose) override { canClose = !refuse; }
    void FormClose(CloseAction &a) override
    {
        ++closes;
        a = action;
    }
    void EscapePressed() override
    {
        ++escapes;
        // The unusual code 7 shows that exec() ended through this hook and not through QDialog's
        // own reject, which returns 0.
        done(7);
    }
};

class ProbeChild : public SystemChild
{
public:
    int activations = 0, closes = 0;
    CloseAction action = CloseAction::Free;

protected:
    void FormActivate() override { ++activations; }
    void FormClose(CloseAction &a) override
    {
        ++closes;
        a = action;
    }
};

// Restoring in the destructor also covers a test that returns early from a failed ASSERT.
struct FontGuard {
    QString name = InterfaceFontName;
    int size = InterfaceFontSize;
    ~FontGuard()
    {
        InterfaceFontName = name;
        InterfaceFontSize = size;
    }
};

} // namespace

TEST(SystemWindowTest, FontDefaultsAndScaling)
{
    FontGuard g;
    InterfaceFontName.clear();
    InterfaceFontSize = 0;
    EXPECT_EQ(SystemWindow::interfaceFont().pointSize(), 10);
    EXPECT_EQ(SystemWindow::scaled(130), 130);
    InterfaceFontSize = 12;
    // The design size is divided by ten as an integer before the font size multiplies it: 130
    // gives 13, and 13 * 12 is 156.
    EXPECT_EQ(SystemWindow::scaled(130), 156);
    EXPECT_EQ(SystemWindow::scaled(125), 144); // 125 div 10 = 12
    InterfaceFontName = QStringLiteral("Default");
    const QFont f = SystemWindow::interfaceFont();
    EXPECT_EQ(f.pointSize(), 12);
    // A family this machine lacks still gives a font that draws.
    EXPECT_FALSE(QFontInfo(f).family().isEmpty());
}

TEST(SystemWindowTest, DialogHooksEscapeAndCloseBox)
{
    ProbeDialog d;
    // The timer fires only once exec() runs its event loop, so the key reaches a dialog that is
    // already open.
    QTimer::singleShot(0, &d, [&] { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(d.exec(), 7);
    EXPECT_EQ(d.escapes, 1);
    EXPECT_EQ(d.closes, 1);
    EXPECT_GE(d.activations, 1);
    EXPECT_FALSE(d.closedByCloseBox());

    QTimer::singleShot(0, &d, [&] { d.close(); });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_TRUE(d.closedByCloseBox());
    // Still 1 from the first run: the close box does not pass through the Escape hook.
    EXPECT_EQ(d.escapes, 1);

    // A refused close keeps the window open.
    d.refuse = true;
    d.show();
    d.close();
    EXPECT_TRUE(d.isVisible());
    d.refuse = false;
    d.close();
    EXPECT_FALSE(d.isVisible());
}

TEST(SystemWindowTest, FreeActionDeletesFreeStandingDialog)
{
    QPointer<ProbeDialog> d = new ProbeDialog;
    d->action = SystemWindow::CloseAction::Free;
    d->show();
    d->close();
    // No event loop runs here, so the deferred delete has to be delivered by hand before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

TEST(SystemWindowTest, LayoutHookRunsOnFirstShow)
{
    QStringList seen;
    SystemWindow::setLayoutStore([&](QWidget *, const QString &n) { seen << n; }, {});
    {
        ProbeDialog d;
        d.show();
        d.hide();
        d.show();
    }
    // The callback holds a reference to the local list, so it must be removed before the list goes
    // out of scope.
    SystemWindow::setLayoutStore({}, {});
    // Two shows of the same dialog call the layout hook once.
    ASSERT_EQ(seen.size(), 1);
}

TEST(SystemWindowTest, MdiChildActivatesAndCloses)
{
    QMdiArea area;
    area.resize(400, 300);
    area.show();
    auto *child = new ProbeChild;
    QMdiSubWindow *sub = area.addSubWindow(child);
    sub->show();
    // Clearing the active window first makes the next call a real change, which triggers the
    // activation hook.
    area.setActiveSubWindow(nullptr);
    area.setActiveSubWindow(sub);
    EXPECT_GE(child->activations, 1);
    const int before = child->activations;
    child->activateWindowHandler();
    EXPECT_EQ(child->activations, before + 1);

    child->action = SystemWindow::CloseAction::Hide;
    sub->close();
    EXPECT_EQ(child->closes, 1);
    EXPECT_FALSE(sub->isVisible());
    // A hidden child keeps its place in the area, so the same window can be closed again below
    // with the other action.
    EXPECT_EQ(area.subWindowList().size(), 1);

    QPointer<QMdiSubWindow> guard = sub;
    child->action = SystemWindow::CloseAction::Free;
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}
