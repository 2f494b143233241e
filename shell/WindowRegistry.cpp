#include "WindowRegistry.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <map>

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
int g_nextId = 1;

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
    QPointer<QDialog> guard(dialog);
    dialog->exec();
    if (guard && !guard->testAttribute(Qt::WA_DeleteOnClose))
        delete guard.data();
    return Presented::Ended;
}

int subscribe(std::function<void()> listener)
{
    const int id = g_nextId++;
    listeners()[id] = std::move(listener);
    return id;
}

void unsubscribe(int id) { listeners().erase(id); }

} // namespace WindowRegistry
