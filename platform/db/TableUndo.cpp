/*
 * Makes changes to several tables count as one operation by keeping a named journal registered
 * with OperationJournal while they are written. The order is begin, the writes, then commit or
 * rollback; inOne runs that sequence around a body. commit flushes the tables and then removes the
 * journal, so a journal still on the disk marks an operation that did not finish. recover plays
 * such a leftover journal back, and recoverAll does so for a whole folder.
 */
#include "platform/db/TableUndo.h"

#include "platform/db/DbfTable.h"
#include "platform/db/FileLock.h"
#include "platform/db/RecordJournal.h"
#include "platform/os/DiskIo.h"
#include "platform/os/DiskIoNow.h"
#include "platform/os/PathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool refuse(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The table's data on the disk.
bool flushFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return true;
    const bool ok = fd >= 0 && DiskIo::sync(fd);
    // Saved before close, which may change errno.
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    return ok || refuse(error, QStringLiteral("Ошибка записи на диск %1: %2").arg(path, DiskIo::errorText(e)));
}

} // namespace

TableUndo::TableUndo(const QString &folder, const QString &name)
    : m_folder(PathResolver::resolve(folder)), m_path(PathResolver::resolveIn(m_folder, name))
{
}

TableUndo::~TableUndo() { stopCovering(); }

// Without a journal of its own this leaves the registration alone, so an undo that never began
// does not end another one's covering. The destructor does no more than this: it neither commits
// nor rolls back.
void TableUndo::stopCovering()
{
    if (m_journal)
        OperationJournal::set(nullptr, {});
}

bool TableUndo::begin(const QStringList &tables, const QString &notice, QString *error)
{
    if (m_journal)
        return refuse(error, QStringLiteral("Предыдущая операция не закончена: %1").arg(m_path));
    // A table that cannot be written is refused before anything is.
    std::vector<OperationJournal::TableId> ids;
    m_files.clear();
    for (const QString &t : tables) {
        const QString p = DbfTable::tablePath(m_folder, t);
        struct stat sb;
        if (::stat(QFile::encodeName(p).constData(), &sb) != 0)
            continue; // none yet: nothing of it to put back
        if (::access(QFile::encodeName(p).constData(), W_OK) != 0)
            return refuse(error, QStringLiteral("Таблица %1 открыта только для чтения: %2").arg(p, DiskIo::errorText(errno)));
        // Device and inode identify the file itself, not the spelling of its path.
        ids.push_back({sb.st_dev, sb.st_ino});
        m_files << p;
    }
    bool exists = false;
    const QFileInfo fi(m_path);
    m_journal = RecordJournal::createNamed(fi.absolutePath(), fi.fileName(), notice, &exists, error);
    if (!m_journal) {
        // An existing journal stops begin even when nobody holds it; recover has to deal with it
        // first. take is tried only to tell a busy journal from other causes, and its message is
        // dropped so that createNamed's stands.
        if (exists) {
            bool held = false;
            QString ignored;
            if (!RecordJournal::take(m_path, &held, &ignored) && held)
                return refuse(error, QStringLiteral("Журнал %1 занят другим пользователем").arg(m_path));
        }
        return false;
    }
    m_path = m_journal->path();
    OperationJournal::set(m_journal.get(), std::move(ids));
    return true;
}

// When a flush or the removal fails, m_journal is kept, so rollback can still follow. Without a
// begun operation it does nothing and returns true.
bool TableUndo::commit(QString *error)
{
    if (!m_journal)
        return true;
    stopCovering();
    // The tables reach the disk before the journal stops counting.
    for (const QString &p : m_files)
        if (!flushFile(p, error))
            return false;
    if (!m_journal->remove(true, error))
        return false;
    m_journal.reset();
    return true;
}

bool TableUndo::rollback(QString *error)
{
    if (!m_journal)
        return true;
    stopCovering();
    // The journal is removed only after everything was put back; if putting back fails, m_journal
    // stays for another try.
    if (!rollBackJournal(*m_journal, error) || !m_journal->remove(true, error))
        return false;
    m_journal.reset();
    return true;
}

bool TableUndo::writeRecords(DbfTable &table, const QList<int> &recNos,
                             const std::function<bool(int recNo, const char *now, QByteArray *after)> &change, QString *error,
                             int *held)
{
    return writeGuardedRecords(table, recNos, change, error, held);
}

bool TableUndo::inOne(const QString &folder, const QString &name, const QStringList &tables, const QString &notice,
                      const std::function<bool(QString *error)> &body, QString *error)
{
    TableUndo undo(folder, name);
    if (!undo.begin(tables, notice, error))
        return false;
    QString why;
    bool ok = false;
    {
        // The posts are flushed once, at the end.
        DbfTable::Operation operation;
        ok = body(&why);
        // finish runs whether or not body succeeded, but its failure sets the message only after a
        // successful body, so body's own reason is kept.
        if (!operation.finish() && ok) {
            ok = false;
            why = QStringLiteral("Ошибка записи на диск в папке %1").arg(undo.m_folder);
        }
    }
    // A failed commit goes on to the rollback too; if that also fails, both messages are returned
    // on separate lines.
    if (ok && undo.commit(&why))
        return true;
    QString back;
    if (!undo.rollback(&back))
        why += (why.isEmpty() ? QString() : QStringLiteral("\n")) + back;
    return refuse(error, why);
}

// In the result, running means that somebody still holds the journal, and an error that it could
// not be taken, read, played back or removed. restored is set only once the journal is gone as
// well.
TableUndo::Recovery TableUndo::recover(const QString &folderIn, const QString &name)
{
    Recovery r;
    const QString folder = PathResolver::resolve(folderIn);
    const QString path = PathResolver::resolveIn(folder, name);
    RecordJournal::removeAbandonedTemporaries(folder, QFileInfo(path).fileName());
    if (!QFileInfo(path).isFile())
        return r;
    bool held = false;
    std::unique_ptr<RecordJournal> j = RecordJournal::take(path, &held, &r.error);
    if (!j) {
        r.found = held || !r.error.isEmpty();
        r.running = held;
        return r;
    }
    std::vector<JournalEntry> entries;
    if (!j->read(&entries, &r.error)) {
        r.found = true;
        return r;
    }
    if (entries.empty()) {
        // Killed before its first write: nothing had been changed.
        QString ignored;
        (void)j->remove(true, &ignored);
        return r;
    }
    r.found = true;
    r.notice = j->notice();
    if (!rollBackJournal(*j, &r.error) || !j->remove(true, &r.error))
        return r;
    r.restored = true;
    return r;
}

QStringList TableUndo::recoverAll(const QString &folderIn)
{
    const QString folder = PathResolver::resolve(folderIn);
    // The journals of single posts whose writer died: the open of their
    // table puts back what they tore.
    static const QRegularExpression own(QStringLiteral("^\\.(.+)-J[A-Za-z0-9]{6}$"));
    QStringList tables;
    for (const QString &n : QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
        // A file ".KADR-Jab12Cd" gives KADR; names differing only in case count once.
        const QRegularExpressionMatch m = own.match(n);
        if (m.hasMatch() && !tables.contains(m.captured(1), Qt::CaseInsensitive))
            tables << m.captured(1);
    }
    for (const QString &t : tables) {
        DbfTable table;
        if (QFileInfo(DbfTable::tablePath(folder, t)).isFile())
            (void)table.open(folder, t);
    }
    // The loop below calls recover only for journals that exist, so this pattern covers
    // temporaries that have no journal beside them.
    RecordJournal::removeAbandonedTemporaries(folder, QStringLiteral("*.UND"));
    QStringList notices;
    for (const QString &n : QDir(folder).entryList({QStringLiteral("*.UND")}, QDir::Files)) {
        const Recovery r = recover(folder, n);
        if (r.restored)
            notices << r.notice;
        else if (r.found && !r.running && !r.error.isEmpty())
            notices << r.error;
    }
    return notices;
}

TableUndo::Recovery TableUndo::setAsideOlderCopies(const QString &folderIn, const QString &name)
{
    Recovery r;
    const QString folder = PathResolver::resolve(folderIn);
    const QString dir = PathResolver::resolveIn(folder, name);
    if (!QFileInfo(dir).isDir())
        return r;
    r.found = true;
    // Its maker, while it ran, held this lock file inside.
    HeldLockFile lock(dir + QStringLiteral("/LOCK"));
    // An empty errorText after a failed try means that the lock is held, so the folder is still in
    // use; any text is a real failure.
    if (!lock.tryTake()) {
        r.error = lock.errorText();
        r.running = r.error.isEmpty();
        return r;
    }
    const QByteArray from = QFile::encodeName(dir);
    for (int n = 1; n <= 99; ++n) {
        // Tries .OLD, then .OLD2 up to .OLD99. A name already taken moves on to the next, any
        // other failure ends the loop, and with all 99 taken the error below is reported.
        const QString aside = dir + QStringLiteral(".OLD") + (n == 1 ? QString() : QString::number(n));
        if (DiskIo::renameNoReplace(from, QFile::encodeName(aside))) {
            r.notice = QFileInfo(aside).fileName();
            // The rename has already happened, so notice stays set when this sync fails; the
            // caller may get both a notice and an error.
            if (!DiskIo::syncFolderNow(folder))
                r.error = QStringLiteral("Ошибка записи на диск в папке %1: %2").arg(folder, DiskIo::errorText(errno));
            return r;
        }
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    r.error = QStringLiteral("Не удаётся переименовать папку %1: %2").arg(dir, DiskIo::errorText(errno));
    return r;
}
