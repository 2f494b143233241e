/*
 * Lets windows open, find and notify one another by class name alone. Factories, open windows and
 * two sets of callbacks sit in function-local statics, built on first use, so a registration
 * during static initialisation works in any order. A change of factories calls the subscribers,
 * while announce calls just the listeners filed under the given name. Nothing is locked, so calls
 * belong on the GUI thread.
 */
#include "WindowRegistry.h"

#include <QDialog>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <map>
#include <vector>

namespace {
QHash<QString, WindowRegistry::Factory> &factories()
{
    static QHash<QString, WindowRegistry::Factory> f;
    return f;
}
std::map<int, std::function<void()>> &listeners()
{
    static std::map<int, std::function<void()>> l;
    return l;
}
// One counter serves both subscribe and listen, so an id is never in both tables: a subscribe that
// gets 1 is followed by a listen that gets 2.
int g_nextId = 1;

// QPointer turns null when its widget is destroyed, so an entry that was not cleared reads as no
// open window.
QHash<QString, QPointer<QWidget>> &openWindows()
{
    static QHash<QString, QPointer<QWidget>> w;
    return w;
}

struct Listener
{
    QString className;
    std::function<void()> heard;
};
std::map<int, Listener> &announceListeners()
{
    static std::map<int, Listener> l;
    return l;
}

void notify()
{
    // A listener may unsubscribe while being told.
    const auto copy = listeners();
    for (const auto &[id, fn] : copy)
        if (fn)
            fn();
}
} // namespace

namespace WindowRegistry {

void registerWindow(const QString &className, Factory factory)
{
    factories().insert(className, std::move(factory));
    notify();
}

void unregisterWindow(const QString &className)
{
    if (factories().remove(className))
        notify();
}

bool isRegistered(const QString &className) { return factories().contains(className); }

QWidget *create(const QString &className, QWidget *mainWindow)
{
    const auto it = factories().constFind(className);
    // An empty factory yields nullptr too, though isRegistered reports its name; calling it would
    // throw.
    if (it == factories().constEnd() || !*it)
        return nullptr;
    const Factory f = *it; // the factory may re-register itself
    return f(mainWindow);
}

Presented runModal(QWidget *window)
{
    if (!window)
        return Presented::Nothing;
    auto *dialog = qobject_cast<QDialog *>(window);
    if (!dialog) {
        window->setWindowModality(Qt::ApplicationModal);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return Presented::Shown;
    }
    // A dialog may delete itself during exec(); the guard is then null and the delete below is
    // skipped.
    QPointer<QDialog> guard(dialog);
    dialog->exec();
    if (guard && !guard->testAttribute(Qt::WA_DeleteOnClose))
        delete guard.data();
    return Presented::Ended;
}

void setOpenWindow(const QString &className, QWidget *window) { openWindows().insert(className, window); }

void clearOpenWindow(const QString &className, QWidget *window)
{
    const auto it = openWindows().constFind(className);
    // If a second window has taken the name, the first one closing must not remove the newer
    // entry.
    if (it != openWindows().constEnd() && it->data() == window)
        openWindows().remove(className);
}

QWidget *openWindow(const QString &className) { return openWindows().value(className).data(); }

bool bringForward(const QString &className)
{
    QWidget *window = openWindow(className);
    if (!window)
        return false;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
    } else {
        window->raise();
        window->activateWindow();
    }
    return true;
}

void bringBack(QWidget *window, QWidget *focus)
{
    if (!window)
        return;
    window->window()->activateWindow();
    for (QWidget *w = window; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
            if (QMdiArea *area = sub->mdiArea())
                area->setActiveSubWindow(sub);
            break;
        }
    // focus must be null or still alive, since the ancestor test reads it.
    if (focus && (focus == window || window->isAncestorOf(focus)) && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::ActiveWindowFocusReason);
    else
        window->setFocus(Qt::ActiveWindowFocusReason);
}

int listen(const QString &className, std::function<void()> heard)
{
    const int id = g_nextId++;
    announceListeners()[id] = Listener{className, std::move(heard)};
    return id;
}

void stopListening(int id) { announceListeners().erase(id); }

void announce(const QString &className)
{
    // Ids are gathered first and looked up again before each call: a listener erased meanwhile is
    // skipped, one added waits for the next announce.
    std::vector<int> ids;
    for (const auto &[id, l] : announceListeners())
        if (l.className == className)
            ids.push_back(id);
    for (const int id : ids) {
        const auto it = announceListeners().find(id);
        if (it == announceListeners().end() || !it->second.heard)
            continue;
        // Running a copy keeps the callable alive when it erases its own entry through
        // stopListening.
        const std::function<void()> heard = it->second.heard;
        heard();
    }
}

int subscribe(std::function<void()> listener)
{
    const int id = g_nextId++;
    listeners()[id] = std::move(listener);
    return id;
}

void unsubscribe(int id) { listeners().erase(id); }

} // namespace WindowRegistry
