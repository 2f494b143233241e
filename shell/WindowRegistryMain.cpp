// The main window as the windows inside it reach it (WindowRegistry.h):
// the one place besides the main window itself that knows its controls.
#include "WindowRegistry.h"

#include "Tzelt_o.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

namespace WindowRegistry {

// zelt_o is tested afresh on each call, so callers get the fallback whenever there is no main
// window.
QWidget *mainWindow(QWidget *fallback) { return zelt_o ? zelt_o.data() : fallback; }

QMdiArea *mdiArea() { return zelt_o ? zelt_o->mdiArea() : nullptr; }

QAction *menuItem(const QString &name) { return zelt_o ? zelt_o->menuItem(name) : nullptr; }

QToolButton *toolButton(const QString &name) { return zelt_o ? zelt_o->toolButton(name) : nullptr; }

void setMenuItemEnabled(const QString &name, bool on)
{
    if (QAction *a = menuItem(name))
        a->setEnabled(on);
}

void setToolButtonEnabled(const QString &name, bool on)
{
    if (QToolButton *b = toolButton(name))
        b->setEnabled(on);
}

QString toolHint(const QString &name, const QString &fallback)
{
    const QToolButton *b = toolButton(name);
    return b && !b->toolTip().isEmpty() ? b->toolTip() : fallback;
}

void setStatusText(int panel, const QString &text)
{
    if (zelt_o)
        zelt_o->setStatusText(panel, text);
}

QString listStatus() { return zelt_o && zelt_o->Label2 ? zelt_o->Label2->text() : QString(); }

void setListStatus(const QString &text)
{
    if (zelt_o && zelt_o->Label2) {
        zelt_o->Label2->setText(text);
        // repaint() draws at once, so the text appears even while a long loop keeps the event loop
        // from running.
        zelt_o->Label2->repaint();
    }
}

bool searchFromStart() { return zelt_o && zelt_o->CheckBox1 ? zelt_o->CheckBox1->isChecked() : true; }

bool searchInText() { return zelt_o && zelt_o->CheckBox2 ? zelt_o->CheckBox2->isChecked() : false; }

int openBookTag() { return zelt_o ? zelt_o->Tag : 0; }

void setOpenBookTag(int tag)
{
    if (zelt_o)
        zelt_o->Tag = tag;
}

QMdiSubWindow *addChild(QWidget *window) { return zelt_o ? zelt_o->addChild(window) : nullptr; }

QWidget *openChild(const QString &className)
{
    if (zelt_o)
        return zelt_o->openChildWindow(className);
    // The factory gets nullptr for the main window here, and this path does not itself show the
    // result.
    return create(className, nullptr);
}

Progress::Progress()
{
    // Both pointers are set or neither, so testing m_bar alone is enough in the other methods.
    if (!zelt_o || !zelt_o->Panel1 || !zelt_o->ProgressBar1)
        return;
    m_panel = zelt_o->Panel1;
    m_bar = zelt_o->ProgressBar1;
    // Over the client area, 20 above the status bar, the main window's
    // width less 20 on each side; the bar 10 inside it.
    constexpr int PanelHeight = 16;
    const int top = zelt_o->StatusBar1->isVisible() ? zelt_o->StatusBar1->y() : zelt_o->height();
    // With a width of 1000 and the status bar at y 700, the panel is at (20, 680), 960 by 16, and
    // the bar 940 by 14; the floor of 40 leaves the bar at least 20 wide.
    m_panel->setGeometry(20, top - 20, qMax(40, zelt_o->width() - 40), PanelHeight);
    m_bar->setGeometry(10, 1, m_panel->width() - 20, PanelHeight - 2);
    m_panel->raise();
    m_panel->show();
    m_bar->setMinimum(0);
    // Cleared before the caller sets a maximum, as a value left from an earlier run could lie
    // outside the new range.
    m_bar->setValue(0);
    m_bar->show();
}

Progress::~Progress()
{
    // The pointers are borrowed from the main window, which must outlive this object.
    if (!m_bar)
        return;
    m_bar->hide();
    m_panel->hide();
}

void Progress::setMaximum(int n)
{
    if (m_bar)
        m_bar->setMaximum(n);
}

void Progress::step()
{
    // QProgressBar ignores a value above a positive maximum, so setMaximum comes before the first
    // step and extra steps change nothing.
    if (m_bar)
        m_bar->setValue(m_bar->value() + 1);
}

bool runModalWindow(const QString &className) { return zelt_o && zelt_o->runModalWindow(className); }

} // namespace WindowRegistry
