#pragma once
// Windows of later folders (personnel, timesheet, output...) are opened by
// the shell's menus through this registry instead of being included: each
// folder registers a factory under the window's class name, and the menu
// items that open it are enabled from then on.
#include <QString>
#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QToolButton;
class QWidget;

namespace WindowRegistry {

// Creates the window with the main window as its parent widget (or does the
// whole job itself and returns nullptr, as a worker does). The main window
// decides how to present what it gets: MDI child, modal or free window.
using Factory = std::function<QWidget *(QWidget *mainWindow)>;

void registerWindow(const QString &className, Factory factory);
void unregisterWindow(const QString &className);
bool isRegistered(const QString &className);
// nullptr when nothing is registered under the name.
QWidget *create(const QString &className, QWidget *mainWindow);

// Presents a created window modally: a dialog runs to its end and is
// deleted unless it deletes itself; any other window is shown
// application-modal and deletes itself when closed.
enum class Presented { Nothing, Ended, Shown };
Presented runModal(QWidget *window);

// A window of which only one may be open names itself here while it is
// open; other windows find it and bring it forward by its class name, so
// neither includes the other. Clearing takes effect only for that window.
void setOpenWindow(const QString &className, QWidget *window);
void clearOpenWindow(const QString &className, QWidget *window);
QWidget *openWindow(const QString &className); // nullptr: none is open
// Activates the open window's MDI sub-window, or raises a free one;
// false when none is open.
bool bringForward(const QString &className);
// After a window of its own that it opened has closed: the window that
// asked is the active one again, its MDI sub-window the active child, and
// the focus where it was (focus, when still inside it). Left to the
// desktop, the main window gives the activation to whichever child it
// likes.
void bringBack(QWidget *window, QWidget *focus);

// A window that writes rows others show announces it under its class name;
// the windows showing them listen and read again. Listeners are told in
// the order they came; one may stop listening while being told.
int listen(const QString &className, std::function<void()> heard);
void stopListening(int id);
void announce(const QString &className);

// Called after every change, so that menus follow.
int subscribe(std::function<void()> listener);
void unsubscribe(int id);

// The main window, as the windows inside it reach it: its menu items and
// tool buttons, its status bar, the list line and search options of its
// tool bar, and opening
// windows the way its menu does. Without a main window (a window opened
// alone, as tests do) these find nothing and change nothing.
// The main window; fallback without one.
QWidget *mainWindow(QWidget *fallback = nullptr);
QMdiArea *mdiArea();
QAction *menuItem(const QString &name);
QToolButton *toolButton(const QString &name);
void setMenuItemEnabled(const QString &name, bool on);
void setToolButtonEnabled(const QString &name, bool on);
// A tool button's hint; fallback when there is none.
QString toolHint(const QString &name, const QString &fallback = QString());
// Status bar panels 0 to 2.
void setStatusText(int panel, const QString &text);
// The list windows' line in the tool bar (search, filter), shown at once.
QString listStatus();
void setListStatus(const QString &text);
// The search options beside it: from the start of a value (on unless the
// main window says otherwise), anywhere in a text (off unless it says so).
bool searchFromStart();
bool searchInText();
// Which reference-book editor is open: 0 none, 11, 12 or 13.
int openBookTag();
void setOpenBookTag(int tag);
// Places a window as an MDI child of the main window; nullptr without one.
QMdiSubWindow *addChild(QWidget *window);
// The main window's progress panel, shown for a run while this lives and
// hidden again also when the run fails.
class Progress
{
public:
    Progress();
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    void setMaximum(int n);
    void step();

private:
    QWidget *m_panel = nullptr;
    QProgressBar *m_bar = nullptr;
};
// Opens a registered window as an MDI child of the main window; without
// one the window is created alone, parentless. nullptr when none came.
QWidget *openChild(const QString &className);
// Runs a registered window modally the way the menu does; false without a
// main window or when nothing is registered under the name.
bool runModalWindow(const QString &className);

} // namespace WindowRegistry
