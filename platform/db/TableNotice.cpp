/*
 * Passes warnings to one handler shared by the whole process, with a mutex guarding both it and
 * the set of folders already named in a warning.
 */
#include "TableNotice.h"

#include <QSet>

#include <mutex>

namespace {

std::mutex g_mutex;
std::function<void(const QString &)> g_notice;
QSet<QString> g_noLocksTold;

} // namespace

void TableNotice::setDamageNotice(std::function<void(const QString &)> notice)
{
    std::lock_guard<std::mutex> g(g_mutex);
    g_notice = std::move(notice);
}

void TableNotice::tellDamage(const QString &message)
{
    // Copied so that the handler runs without the lock; it may then call setDamageNotice itself
    // without a deadlock.
    std::function<void(const QString &)> notice;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        notice = g_notice;
    }
    if (notice)
        notice(message);
}

void TableNotice::tellNoLocks(const QString &folder)
{
    {
        std::lock_guard<std::mutex> g(g_mutex);
        if (g_noLocksTold.contains(folder))
            return;
        // Counts as told even when no handler is set.
        g_noLocksTold.insert(folder);
    }
    tellDamage(QStringLiteral("Файловая система папки %1 не поддерживает блокировки: если с данными работают "
                              "несколько рабочих мест, они могут затереть изменения друг друга")
                   .arg(folder));
}
