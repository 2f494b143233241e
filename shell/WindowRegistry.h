#pragma once
// Windows of later folders (personnel, timesheet, output...) are opened by
// the shell's menus through this registry instead of being included: each
// folder registers a factory under the window's class name, and the menu
// items that open it are enabled from then on.
#include <QString>
#include <functional>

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

// A window that writes rows others show announces it under its class name;
// the windows showing them listen and read again. Listeners are told in
// the order they came; one may stop listening while being told.
int listen(const QString &className, std::function<void()> heard);
void stopListening(int id);
void announce(const QString &className);

// Called after every change, so that menus follow.
int subscribe(std::function<void()> listener);
void unsubscribe(int id);

} // namespace WindowRegistry
