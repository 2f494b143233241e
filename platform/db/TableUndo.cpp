#include "platform/db/TableUndo.h"

#include "platform/db/DbfTable.h"
#include "platform/db/FileLock.h"
#include "platform/os/DiskIo.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ListName = QStringLiteral("LIST");
const QString LockName = QStringLiteral("LOCK");

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Data and name reach the disk: a file's, or a folder's entries.
bool flush(const QString &path, bool folder = false)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The files of a table: the .DBF, its memo file and its index file.
QStringList filesOf(const QString &folder, const QString &table)
{
    const QFileInfo fi(DbfTable::tablePath(folder, table));
    QStringList out;
    for (const char *ext : {".DBF", ".DBT", ".FPT", ".MDX", ".CDX"}) {
        const QString p = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + QLatin1String(ext));
        if (QFileInfo(p).isFile() && !out.contains(p))
            out << p;
    }
    return out;
}

// Writes the copy's bytes over the original in place (the other opens of
// the table keep their descriptors and locks), cut to its length, flushed.
bool putBack(const QString &copy, const QString &original, qint64 size, QString *error)
{
    QFile in(copy);
    if (!in.open(QIODevice::ReadOnly) || in.size() != size)
        return fail(error, QStringLiteral("Копия %1 неполная").arg(copy));
    const int fd = ::open(QFile::encodeName(original).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, QStringLiteral("Не удаётся записать файл %1: %2").arg(original, DiskIo::errorText(errno)));
    off_t at = 0;
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        const char *p = chunk.constData();
        qsizetype left = chunk.size();
        while (ok && left > 0) {
            const ssize_t n = ::pwrite(fd, p, size_t(left), at);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok) {
                p += n;
                left -= n;
                at += n;
            }
        }
    }
    ok = ok && in.error() == QFileDevice::NoError && ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
    const int e = errno;
    ::close(fd);
    if (!ok)
        return fail(error, QStringLiteral("Не удаётся записать файл %1: %2").arg(original, DiskIo::errorText(e)));
    return true;
}

// Everything in the undo folder but its lock goes, then the folder itself
// once the lock is released.
void removeCopies(const QString &dir)
{
    for (const QString &n : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (n != LockName)
            QFile::remove(dir + u'/' + n);
}

void removeFolder(const QString &folder, const QString &dir, std::unique_ptr<HeldLockFile> &lock)
{
    removeCopies(dir);
    lock.reset();
    QDir().rmdir(dir);
    flush(folder, true);
}

struct Listed
{
    QString notice;
    QList<QPair<QString, qint64>> files; // name in the data folder, length
};

bool readList(const QString &dir, Listed *list)
{
    QByteArray bytes;
    if (!SafeFile::readAll(dir + u'/' + ListName, &bytes))
        return false;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    list->notice = lines[0];
    for (int i = 1; i < lines.size(); ++i) {
        const int tab = int(lines[i].lastIndexOf(u'\t'));
        if (tab <= 0)
            return false;
        list->files.append({lines[i].left(tab), lines[i].mid(tab + 1).toLongLong()});
    }
    return true;
}

bool restoreListed(const QString &folder, const QString &dir, const Listed &list, QString *error)
{
    for (const auto &f : list.files)
        if (!putBack(dir + u'/' + f.first, PathResolver::resolveIn(folder, f.first), f.second, error))
            return false;
    flush(folder, true);
    // Back in place: the operation is no longer unfinished.
    QFile::remove(dir + u'/' + ListName);
    flush(dir, true);
    return true;
}

} // namespace

TableUndo::TableUndo(const QString &folder, const QString &name)
    : m_folder(PathResolver::resolve(folder)), m_dir(PathResolver::resolveIn(m_folder, name))
{
}

TableUndo::~TableUndo() = default;

bool TableUndo::begin(const QStringList &tables, const QString &notice, QString *error)
{
    if (!QDir().mkpath(m_dir))
        return fail(error, QStringLiteral("Не удаётся создать папку %1").arg(m_dir));
    flush(m_folder, true);
    m_lock = std::make_unique<HeldLockFile>(m_dir + u'/' + LockName);
    if (!m_lock->tryTake()) {
        const QString why = m_lock->errorText();
        m_lock.reset();
        return fail(error, why.isEmpty() ? QStringLiteral("Папка %1 занята другим пользователем").arg(m_dir) : why);
    }
    if (QFileInfo::exists(m_dir + u'/' + ListName)) {
        m_lock.reset();
        return fail(error, QStringLiteral("Предыдущая операция не закончена: %1").arg(m_dir));
    }
    removeCopies(m_dir); // of a begin that never finished its list
    m_files.clear();
    QByteArray list = notice.simplified().toUtf8() + '\n';
    for (const QString &t : tables)
        for (const QString &p : filesOf(m_folder, t)) {
            const QString name = QFileInfo(p).fileName();
            if (!SafeFile::copyAtomic(p, m_dir + u'/' + name, error)) {
                removeFolder(m_folder, m_dir, m_lock);
                return false;
            }
            m_files << p;
            list += name.toUtf8() + '\t' + QByteArray::number(QFileInfo(m_dir + u'/' + name).size()) + '\n';
        }
    // The copies are on disk before the list that makes them count.
    flush(m_dir, true);
    if (!SafeFile::writeAtomic(m_dir + u'/' + ListName, list, error) || !flush(m_dir, true)) {
        removeFolder(m_folder, m_dir, m_lock);
        return false;
    }
    m_started = true;
    return true;
}

bool TableUndo::commit(QString *error)
{
    if (!m_started)
        return true;
    // The tables reach the disk before the copies stop counting.
    for (const QString &p : m_files)
        if (!flush(p))
            return fail(error, QStringLiteral("Не удаётся записать на диск файл %1: %2").arg(p, DiskIo::errorText(errno)));
    flush(m_folder, true);
    QFile::remove(m_dir + u'/' + ListName);
    flush(m_dir, true);
    removeFolder(m_folder, m_dir, m_lock);
    m_started = false;
    return true;
}

bool TableUndo::rollback(QString *error)
{
    if (!m_started)
        return true;
    Listed list;
    if (!readList(m_dir, &list))
        return fail(error, QStringLiteral("Нет списка копий в папке %1").arg(m_dir));
    if (!restoreListed(m_folder, m_dir, list, error))
        return false;
    removeFolder(m_folder, m_dir, m_lock);
    m_started = false;
    return true;
}

TableUndo::Recovery TableUndo::recover(const QString &folderIn, const QString &name)
{
    Recovery r;
    const QString folder = PathResolver::resolve(folderIn);
    const QString dir = PathResolver::resolveIn(folder, name);
    if (!QFileInfo(dir).isDir())
        return r;
    auto lock = std::make_unique<HeldLockFile>(dir + u'/' + LockName);
    const bool listed = QFileInfo::exists(dir + u'/' + ListName);
    if (!lock->tryTake()) {
        r.found = listed;
        r.running = true;
        r.error = lock->errorText();
        return r;
    }
    Listed list;
    if (!QFileInfo::exists(dir + u'/' + ListName)) {
        // Killed before its list: nothing had been changed yet.
        removeFolder(folder, dir, lock);
        return r;
    }
    r.found = true;
    if (!readList(dir, &list)) {
        r.error = QStringLiteral("Нет списка копий в папке %1").arg(dir);
        return r;
    }
    r.notice = list.notice;
    if (!restoreListed(folder, dir, list, &r.error))
        return r;
    removeFolder(folder, dir, lock);
    r.restored = true;
    return r;
}

QStringList TableUndo::recoverAll(const QString &folderIn)
{
    const QString folder = PathResolver::resolve(folderIn);
    QStringList notices;
    for (const QString &n : QDir(folder).entryList({QStringLiteral("*.UND")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const Recovery r = recover(folder, n);
        if (r.restored)
            notices << r.notice;
        else if (r.found && !r.running && !r.error.isEmpty())
            notices << r.error;
    }
    return notices;
}
