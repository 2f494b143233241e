// Windows larger than their room scroll: a fixed-size dialog of absolutely
// placed controls, a dialog whose layout needs more than the screen, and an
// MDI child in a small area all stay inside and their last control can be
// reached, typed into and clicked; windows that fit keep their size.
#include "shell/SystemWindow.h"
#include "shell/WindowScroll.h"

#include <QBoxLayout>
#include <QLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sizes in these tests are derived from this rectangle, so they exceed the screen by the same
// margin on any machine.
QRect screenRoom() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The last control of a window: an edit and a button beside it.
struct LastControls {
    QLineEdit *edit = nullptr;
    QPushButton *button = nullptr;
    int clicks = 0;
    // The click handler captures this, so the struct must stay where it is for as long as the
    // button can be clicked.
    void make(QWidget *parent)
    {
        edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("LastEdit"));
        button = new QPushButton(QStringLiteral("Последняя"), parent);
        button->setObjectName(QStringLiteral("LastButton"));
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    // Scrolls to both, types and clicks as a person would.
    void use(QWidget *window)
    {
        QScrollArea *scroll = WindowScroll::scrollArea(window);
        // An ASSERT leaves only this method; the calling test goes on after it.
        ASSERT_NE(scroll, nullptr);
        // The second call may scroll again, but must not push the button back out: both are
        // expected in view together afterwards.
        scroll->ensureWidgetVisible(button);
        scroll->ensureWidgetVisible(edit);
        QCoreApplication::processEvents();
        // Positions are mapped to the viewport, and each control has to lie in it completely; a
        // control cut at the edge fails.
        const QRect shown = scroll->viewport()->rect();
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(button)})
            EXPECT_TRUE(shown.contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("end"));
        EXPECT_EQ(edit->text(), QStringLiteral("end"));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
    }
};

// pos() includes the window frame while size() does not, so the height of the frame is added
// before comparing.
bool insideScreen(const QWidget *w)
{
    return screenRoom().contains(QRect(w->pos(), w->size() + QSize(0, SystemWindow::FrameHeight)));
}

// Adds nothing to SystemChild, so what the test sees is the base class's own handling of size.
class ChildWindow : public SystemChild
{
};

} // namespace

TEST(WindowScrollTest, AFixedDialogLargerThanTheScreenScrolls)
{
    const QRect room = screenRoom();
    SystemDialog d;
    // The content is 300 wider and 400 taller than the room. The last edit starts 350 below the
    // room's height and is 22 high, so it ends at 372, inside the content but far off the screen.
    d.setClientSize(room.width() + 300, room.height() + 400);
    LastControls last;
    last.make(&d);
    last.edit->setGeometry(room.width() + 100, room.height() + 350, 100, 22);
    last.button->setGeometry(room.width() + 210, room.height() + 350, 80, 22);
    auto *first = new QLineEdit(&d);
    first->setGeometry(10, 10, 100, 22);
    d.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(insideScreen(&d)) << d.width() << "x" << d.height();
    // Equal minimum and maximum sizes are what makes the dialog fixed; cutting it to the screen
    // has to move both.
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "a fixed dialog stays fixed";
    QScrollArea *scroll = WindowScroll::scrollArea(&d);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(first->pos(), QPoint(10, 10)) << "the controls keep their places in the content";
    last.use(&d);
    // Shown again: nothing is wrapped twice, the content keeps its size.
    d.hide();
    d.show();
    // The search goes through all levels, so a scroll area nested in another by the second show
    // would be counted too.
    EXPECT_EQ(d.findChildren<QScrollArea *>().size(), 1);
    EXPECT_EQ(scroll->widget()->minimumSize(), QSize(room.width() + 300, room.height() + 400));
}

TEST(WindowScrollTest, ALaidOutDialogTallerThanTheScreenScrollsItsLayout)
{
    const QRect room = screenRoom();
    SystemDialog d;
    auto *box = new QVBoxLayout(&d);
    auto *top = new QLineEdit(&d);
    box->addWidget(top);
    auto *inner = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto *e = new QLineEdit(&d);
        // Three edits of half the room's height need one and a half rooms, more than any squeezing
        // of the layout can save.
        e->setMinimumHeight(room.height() / 2);
        inner->addWidget(e);
    }
    // A nested layout with a stretch factor, so that moving the layout into the content is tried
    // on more than a flat list of widgets.
    box->addLayout(inner, 1);
    LastControls last;
    last.make(&d);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(last.edit);
    bottom->addWidget(last.button);
    box->addLayout(bottom);
    d.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(insideScreen(&d)) << d.width() << "x" << d.height();
    QScrollArea *scroll = WindowScroll::scrollArea(&d);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    // Only the height is too large. A horizontal bar would mean that the content was not fitted to
    // the width.
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_GT(last.edit->y(), room.height()) << "the layout still places the controls under each other";
    // The content's layout is the window's: it sizes the controls to the
    // content's width now.
    QWidget *content = scroll->widget();
    ASSERT_NE(content->layout(), nullptr);
    EXPECT_EQ(content->layout()->indexOf(top), 0);
    const QMargins m = content->layout()->contentsMargins();
    // The edit fills the content's width less the margins, which shows that the moved layout is
    // still at work and not just the old geometry kept.
    EXPECT_EQ(top->width(), content->width() - m.left() - m.right());
    // The edit was created with the dialog as its parent and has to be handed over to the content
    // along with the layout.
    EXPECT_EQ(last.edit->parentWidget(), content);
    last.use(&d);
}

TEST(WindowScrollTest, WindowsThatFitKeepTheirSizeAndLayoutsSqueeze)
{
    SystemDialog fixed;
    fixed.setClientSize(300, 200);
    new QLineEdit(&fixed);
    fixed.show();
    EXPECT_EQ(fixed.size(), QSize(300, 200));
    // A null scroll area means the window was never wrapped, which is the expected result for
    // anything that fits.
    EXPECT_EQ(WindowScroll::scrollArea(&fixed), nullptr);

    SystemDialog laid;
    auto *box = new QVBoxLayout(&laid);
    box->addWidget(new QLineEdit(&laid));
    laid.resize(400, 250);
    laid.show();
    EXPECT_EQ(laid.size(), QSize(400, 250));
    EXPECT_EQ(WindowScroll::scrollArea(&laid), nullptr);

    // Sized beyond the screen, a layout that can squeeze is cut to the
    // screen and needs no scrolling.
    const QRect room = screenRoom();
    SystemDialog large;
    (new QVBoxLayout(&large))->addWidget(new QLineEdit(&large));
    // The size asked for is too large, but the layout's minimum is small. Cutting the window is
    // enough, unlike in the test before.
    large.resize(room.width() + 200, room.height() + 200);
    large.show();
    EXPECT_TRUE(insideScreen(&large)) << large.width() << "x" << large.height();
    EXPECT_EQ(WindowScroll::scrollArea(&large), nullptr);
}

TEST(WindowScrollTest, AnMdiChildLargerThanItsAreaScrollsInsideIt)
{
    QMdiArea area;
    area.resize(500, 360);
    area.show();
    auto *child = new ChildWindow;
    auto *box = new QVBoxLayout(child);
    auto *tall = new QLineEdit(child);
    // A minimum of 700 by 600 exceeds the area of 500 by 360 both ways, hence the two scroll bars
    // expected below.
    tall->setMinimumSize(700, 600);
    box->addWidget(tall);
    LastControls last;
    last.make(child);
    auto *row = new QHBoxLayout;
    row->addWidget(last.edit);
    row->addWidget(last.button);
    row->addStretch(1);
    box->addLayout(row);
    QMdiSubWindow *sub = area.addSubWindow(child);
    // The 300 by 200 asked for lies within the area but far below the child's minimum, so the
    // sub-window must not grow past the area to satisfy it.
    sub->setGeometry(40, 30, 300, 200);
    sub->show();
    QCoreApplication::processEvents();
    // Sub-windows are placed in the coordinates of the area's viewport, so the comparison starts
    // at (0, 0).
    EXPECT_TRUE(QRect(QPoint(0, 0), area.viewport()->size()).contains(sub->geometry()))
        << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x" << sub->height();
    EXPECT_EQ(sub->widget(), child) << "the window stays the sub-window's own";
    // The window's layout went into the content with its items.
    QWidget *content = WindowScroll::scrollArea(child)->widget();
    ASSERT_NE(content->layout(), nullptr);
    const QMargins m = content->layout()->contentsMargins();
    EXPECT_EQ(tall->width(), content->width() - m.left() - m.right());
    QScrollArea *scroll = WindowScroll::scrollArea(child);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    last.use(child);

    // A small child is left as it was placed.
    auto *small = new ChildWindow;
    (new QVBoxLayout(small))->addWidget(new QLineEdit(small));
    QMdiSubWindow *smallSub = area.addSubWindow(small);
    smallSub->setGeometry(10, 10, 250, 120);
    smallSub->show();
    // The whole geometry is compared, so a small child may be neither moved nor resized.
    EXPECT_EQ(smallSub->geometry(), QRect(10, 10, 250, 120));
    EXPECT_EQ(WindowScroll::scrollArea(small), nullptr);

    // So is a frameless child that fills the area.
    auto *filling = new ChildWindow;
    (new QVBoxLayout(filling))->addWidget(new QLineEdit(filling));
    QMdiSubWindow *fillingSub = area.addSubWindow(filling, Qt::FramelessWindowHint);
    const QRect whole(QPoint(0, 0), area.viewport()->size());
    // The sub-window covers the viewport exactly. With no frame to allow for, it fits to the pixel
    // and must not be taken for too large.
    fillingSub->setGeometry(whole);
    fillingSub->show();
    EXPECT_EQ(fillingSub->geometry(), whole);
    EXPECT_EQ(WindowScroll::scrollArea(filling), nullptr);
}
