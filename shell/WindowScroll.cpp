#include "WindowScroll.h"

#include "SystemWindow.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

namespace {

const QString ScrollName = QStringLiteral("WindowScroll");
const QString ContentName = QStringLiteral("WindowScrollContent");

QMdiSubWindow *subWindowOf(const QWidget *window)
{
    return window->isWindow() ? nullptr : qobject_cast<QMdiSubWindow *>(window->parentWidget());
}

// What the window manager adds round a top-level window: measured once it
// is on the screen, else the caption and a thin border.
QSize topLevelFrame(const QWidget *window)
{
    const QSize assumed(8, SystemWindow::FrameHeight + 4);
    if (!window->isVisible())
        return assumed;
    return (window->frameGeometry().size() - window->size()).expandedTo(assumed);
}

QSize subWindowFrame(const QMdiSubWindow *sub, const QWidget *window)
{
    // Measured once the sub-window has laid the window out (a frameless one
    // adds nothing).
    const QSize measured = sub->size() - window->size();
    if (measured.width() >= 0 && measured.height() >= 0)
        return measured;
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int caption = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    return {2 * border, caption + border};
}

// The controls' extent: the bottom-right corner of the shown ones.
QSize controlsExtent(const QWidget *w)
{
    const QRect r = w->childrenRect();
    return r.isValid() ? QSize(r.right() + 1, r.bottom() + 1) : QSize(0, 0);
}

// Moves the window's controls and its box layout into a new scroll area that
// becomes the window's only content. nullptr when its layout is of another
// kind (none of the windows has one).
QScrollArea *wrap(QWidget *window)
{
    QLayout *old = window->layout();
    auto *box = qobject_cast<QBoxLayout *>(old);
    if (old && !box)
        return nullptr;
    auto *content = new QWidget;
    content->setObjectName(ContentName);
    // The layout's items first: a widget leaving the window would take its
    // item out of the window's layout with it.
    if (box) {
        auto *moved = new QBoxLayout(box->direction(), content);
        moved->setContentsMargins(box->contentsMargins());
        moved->setSpacing(box->spacing());
        while (box->count() > 0) {
            const int stretch = box->stretch(0);
            QLayoutItem *item = box->takeAt(0);
            if (QLayout *sub = item->layout())
                moved->addLayout(sub, stretch);
            else {
                moved->addItem(item);
                moved->setStretch(moved->count() - 1, stretch);
            }
        }
        delete box;
    }
    const QObjectList children = window->children();
    for (QObject *o : children) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue; // menus and other windows stay where they are
        const bool hidden = w->isHidden();
        const QRect g = w->geometry();
        w->setParent(content);
        w->setGeometry(g);
        if (!hidden)
            w->show();
    }
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(ScrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The controls take the focus, never the area round them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    scroll->show();
    return scroll;
}

bool fits(const QSize &s, const QSize &room)
{
    return s.width() <= room.width() && s.height() <= room.height();
}

} // namespace

namespace WindowScroll {

QScrollArea *scrollArea(const QWidget *window)
{
    return window->findChild<QScrollArea *>(ScrollName, Qt::FindDirectChildrenOnly);
}

QSize room(const QWidget *window)
{
    if (window->isWindow()) {
        const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return {};
        return (screen->availableGeometry().size() - topLevelFrame(window)).expandedTo(QSize(0, 0));
    }
    const QMdiSubWindow *sub = subWindowOf(window);
    if (!sub || !sub->mdiArea())
        return {};
    return (sub->mdiArea()->viewport()->size() - subWindowFrame(sub, window)).expandedTo(QSize(0, 0));
}

QSize neededSize(const QWidget *window)
{
    if (const QScrollArea *scroll = scrollArea(window)) {
        const QWidget *content = scroll->widget();
        if (!content)
            return {};
        QSize need = content->minimumSize();
        if (content->layout())
            return need.expandedTo(content->layout()->totalMinimumSize());
        // Absolutely placed controls: the room the window asked for.
        return need.expandedTo(window->size()).expandedTo(controlsExtent(content));
    }
    QSize need = window->minimumSize();
    if (window->layout())
        return need.expandedTo(window->layout()->totalMinimumSize());
    if (window->testAttribute(Qt::WA_Resized))
        need = need.expandedTo(window->size());
    return need.expandedTo(controlsExtent(window));
}

bool fit(QWidget *window)
{
    const QSize room = WindowScroll::room(window);
    if (room.isEmpty())
        return false;
    window->ensurePolished();
    QMdiSubWindow *sub = subWindowOf(window);
    const QSize need = neededSize(window);
    QSize want = window->testAttribute(Qt::WA_Resized) || sub ? window->size() : window->sizeHint();
    want = want.expandedTo(need);
    const bool fixed = window->minimumSize() == window->maximumSize();
    auto place = [&](const QSize &size) {
        if (sub) {
            // Maximised, the frame is the area's: the window's own place
            // comes back when it is restored.
            if (sub->isMaximized())
                return;
            const QSize frame = subWindowFrame(sub, window);
            const QSize area = sub->mdiArea()->viewport()->size();
            sub->resize(size + frame);
            QPoint p = sub->pos();
            p.setX(qBound(0, p.x(), qMax(0, area.width() - sub->width())));
            p.setY(qBound(0, p.y(), qMax(0, area.height() - sub->height())));
            sub->move(p);
            return;
        }
        if (fixed)
            window->setFixedSize(size);
        else
            window->resize(size);
        if (window->isWindow()) {
            const QRect avail = window->screen() ? window->screen()->availableGeometry() : QRect();
            const QSize frame = topLevelFrame(window);
            QPoint p = window->pos();
            p.setX(qBound(avail.left(), p.x(), qMax(avail.left(), avail.right() + 1 - size.width() - frame.width())));
            p.setY(qBound(avail.top(), p.y(), qMax(avail.top(), avail.bottom() + 1 - size.height() - frame.height())));
            window->move(p);
        }
    };
    if (fits(want, room)) {
        if (sub && !QRect(QPoint(0, 0), sub->mdiArea()->viewport()->size()).contains(sub->geometry()))
            place(window->size());
        return false;
    }
    QScrollArea *scroll = scrollArea(window);
    if (fits(need, room) && !scroll) {
        // Its layout squeezes: cut to the room, nothing to scroll.
        place(want.boundedTo(room));
        return false;
    }
    if (!scroll) {
        scroll = wrap(window);
        if (!scroll)
            return false;
    }
    scroll->widget()->setMinimumSize(need);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    bool across = need.width() > room.width();
    bool down = need.height() > room.height();
    across = across || (down && need.width() + bar > room.width());
    down = down || (across && need.height() + bar > room.height());
    if (across)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (down)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QSize size(qMin(want.width() + (down ? bar : 0), room.width()),
                     qMin(want.height() + (across ? bar : 0), room.height()));
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    place(size);
    return true;
}

} // namespace WindowScroll
