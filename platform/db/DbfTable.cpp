// The table cursor's own unit: construction, opening a table (the
// descriptor, its share lock and the registry entry, the layout, the memo
// file, the tags) and closing it, and what the open state answers.
#include "DbfTableInternal.h"

#include "TableNotice.h"
#include "platform/os/PathResolver.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

JournalAccess *JournalAccess::of(const DbfTable &table) { return table.d.get(); }

DbfTable::DbfTable(QObject *parent) : Dataset(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

// A failed flush here fails the batch open, whose end tells it; a table
// that wrote outside a batch is closed, and the close checked, by its user.
DbfTable::~DbfTable() { (void)close(); }

QString DbfTable::tablePath(const QString &folder, const QString &fileName)
{
    QString name = fileName.trimmed();
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".DBF");
    return folder.isEmpty() ? PathResolver::resolve(name) : PathResolver::resolveIn(folder, name);
}

bool DbfTable::open(const QString &folder, const QString &fileName, OpenMode mode, TableFormat format)
{
    // As the destructor: whoever wrote the table before has closed it.
    (void)close();
    d->error.clear();
    d->busy = false;
    const QString p = tablePath(folder, fileName);
    d->path = p;
    const QByteArray native = QFile::encodeName(p);
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool writable = true;
        int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            writable = false;
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            const int e = errno;
            if (e == ENOENT || e == ENOTDIR)
                return d->fail(QStringLiteral("Таблица %1 не найдена").arg(p));
            return d->fail(QStringLiteral("Не удаётся открыть таблицу %1: %2").arg(p, DiskIo::errorText(e)));
        }
        struct stat sb;
        if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
            ::close(fd);
            return d->fail(QStringLiteral("%1 не является файлом таблицы").arg(p));
        }
        if (mode == OpenMode::Exclusive && !writable) {
            ::close(fd);
            return d->fail(QStringLiteral("Таблицу %1 нельзя открыть монопольно: нет права на запись").arg(p));
        }
        if (!registry().take(sb.st_dev, sb.st_ino, mode)) {
            ::close(fd);
            d->busy = true;
            return d->fail(mode == OpenMode::Exclusive
                               ? QStringLiteral("Таблица %1 занята другим пользователем").arg(p)
                               : QStringLiteral("Таблица %1 открыта монопольно другим пользователем").arg(p));
        }
        const bool locked = lockRange(fd, mode == OpenMode::Exclusive ? F_WRLCK : F_RDLCK, kAccessLock, 1, false);
        const int lockErr = locked ? 0 : errno;
        if (!locked && !noLocksHere(lockErr)) {
            registry().release(sb.st_dev, sb.st_ino, mode);
            ::close(fd);
            if (lockErr != EAGAIN && lockErr != EACCES)
                return d->fail(QStringLiteral("Не удаётся заблокировать таблицу %1: %2").arg(p, DiskIo::errorText(lockErr)));
            d->busy = true;
            return d->fail(mode == OpenMode::Exclusive
                               ? QStringLiteral("Таблица %1 занята другим пользователем").arg(p)
                               : QStringLiteral("Таблица %1 открыта монопольно другим пользователем").arg(p));
        }
        // A pack elsewhere may have renamed a new file over the name while
        // we waited: then this descriptor holds the old one; open again.
        struct stat now;
        if (::stat(native.constData(), &now) != 0 || now.st_ino != sb.st_ino || now.st_dev != sb.st_dev) {
            registry().release(sb.st_dev, sb.st_ino, mode);
            ::close(fd);
            continue;
        }
        d->fd = fd;
        d->dev = sb.st_dev;
        d->ino = sb.st_ino;
        d->registered = true;
        d->writable = writable;
        d->mode = mode;
        d->noLocks = !locked;
        if (d->noLocks && writable && mode == OpenMode::Shared)
            TableNotice::tellNoLocks(QFileInfo(p).absolutePath());
        break;
    }
    if (d->fd < 0)
        return d->fail(QStringLiteral("Не удаётся открыть таблицу %1").arg(p));

    QString problem;
    if (!d->loadLayout(&problem)) {
        const QString msg = QStringLiteral("Таблица %1 повреждена: %2").arg(p, problem);
        (void)close(); // nothing was written to a table that did not open
        d->path = p;
        return d->fail(msg);
    }
    d->checkFlags();
    d->damaged = d->L.readOnly;
    d->readOnly = !d->writable || d->damaged;
    // The damage is told at the open, not only at the first write.
    if (d->damaged)
        d->checkWritable();

    if (format == TableFormat::Auto) {
        format = d->L.foxPro ? TableFormat::FoxPro : TableFormat::DBase;
        if (!d->L.foxPro) {
            const QFileInfo fi(p);
            const QString cdx = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + QStringLiteral(".CDX"));
            const QString mdx = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + QStringLiteral(".MDX"));
            if (QFile::exists(cdx) && !QFile::exists(mdx))
                format = TableFormat::FoxPro;
        }
    }
    d->format = format;

    if (d->L.memo != DbfFormat::MemoKind::None) {
        const QFileInfo fi(p);
        const QString ext = d->L.memo == DbfFormat::MemoKind::Fpt ? QStringLiteral(".FPT") : QStringLiteral(".DBT");
        const QString memoPath = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + ext);
        const QByteArray mp = QFile::encodeName(memoPath);
        d->memoFd = ::open(mp.constData(), (d->writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        d->memoWritable = d->writable && d->memoFd >= 0;
        d->memoDamageTold = false;
        if (d->memoFd < 0 && d->writable)
            d->memoFd = ::open(mp.constData(), O_RDONLY | O_CLOEXEC);
        if (d->memoFd >= 0) {
            char h[32] = {};
            preadAll(d->memoFd, h, 32, 0);
            if (d->L.memo == DbfFormat::MemoKind::Fpt) {
                d->memoBlock = (quint8(h[6]) << 8) | quint8(h[7]);
                if (d->memoBlock <= 0)
                    d->memoBlock = 64;
            } else if (d->L.memo == DbfFormat::MemoKind::Dbt4) {
                d->memoBlock = quint8(h[20]) | (quint8(h[21]) << 8);
                if (d->memoBlock <= 0)
                    d->memoBlock = 512;
            } else {
                d->memoBlock = 512;
            }
        }
        // Without its memo file the memo fields cannot be shown, and a
        // write would lose them: read-only, saying which file is missing.
        struct stat mb;
        const bool empty = d->memoFd >= 0 && fstat(d->memoFd, &mb) == 0 && mb.st_size == 0;
        if ((d->memoFd < 0 || empty) && !d->L.readOnly) {
            d->L.readOnly = true;
            d->L.problem = d->memoFd < 0 ? QStringLiteral("нет файла примечаний %1").arg(QFileInfo(memoPath).fileName())
                                         : QStringLiteral("файл примечаний %1 пуст").arg(QFileInfo(memoPath).fileName());
            d->damaged = true;
            d->readOnly = true;
        }
    }

    // Records a dead process tore in mid-write get their before-images
    // back before anyone reads them.
    if (d->writable && !d->damaged)
        d->replayJournals();
    d->loadIndexFile();
    if (mode == OpenMode::Exclusive && d->writable) {
        d->removeLeftovers();
        d->repairTail();
    }
    d->st = State::Browse;
    first();
    return true;
}

bool DbfTable::close()
{
    if (!d)
        return true;
    d->unlockRecord();
    for (const auto &h : d->holds)
        heldRecords().remove(d->dev, d->ino, h.first);
    // Writes of a batch still open are flushed now: nobody else will. A
    // failure is this close's and also the batch's, whose end would
    // otherwise report everything flushed.
    DiskIo::forget(d.get());
    const bool flushed = d->flushNow();
    if (!flushed)
        DiskIo::failBatch();
    d->closeJournal(flushed);
    if (d->fd >= 0)
        ::close(d->fd); // releases every lock of this descriptor
    if (d->registered)
        registry().release(d->dev, d->ino, d->mode);
    if (d->memoFd >= 0)
        ::close(d->memoFd);
    const QString keepError = d->error;
    const bool keepBusy = d->busy;
    DbfTable *q = d->q;
    d = std::make_unique<Impl>();
    d->q = q;
    d->error = keepError;
    d->busy = keepBusy;
    return flushed;
}

QString DbfTable::path() const { return d->path; }
TableFormat DbfTable::format() const { return d->format; }
OpenMode DbfTable::openMode() const { return d->mode; }
CodePage DbfTable::codePage() const { return d->L.codePage; }
bool DbfTable::isDamaged() const { return d->damaged; }
QString DbfTable::readOnlyReason() const { return d->damaged ? d->L.problem : QString(); }

bool DbfTable::isActive() const { return d->fd >= 0; }
int DbfTable::fieldCount() const { return d->fd >= 0 ? int(d->L.fields.size()) : 0; }
FieldDef DbfTable::field(int index) const { return d->L.fields.value(index); }

int DbfTable::fieldIndex(const QString &name) const
{
    return d->byName.value(name.trimmed().toUpper(), -1);
}

QString DbfTable::displayName() const { return d->path; }

QString DbfTable::errorText() const { return d->error; }

bool DbfTable::heldElsewhere() const { return d->busy; }

bool DbfTable::Impl::checkWritable() const
{
    if (fd < 0)
        return fail(QStringLiteral("Таблица не открыта"));
    // After a failed flush nothing more is written through this open: a
    // write the call then reports failed would still reach the disk.
    if (syncBroken)
        return fail(syncError);
    if (readOnly) {
        if (damaged)
            return fail(QStringLiteral("Таблица %1 открыта только для чтения: %2").arg(name(), L.problem));
        // Not damaged: the file could not be opened for writing. What
        // refuses it now (no right to write, a read-only disk) is told.
        const int refusal = ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0
                                ? EACCES
                                : errno;
        return fail(QStringLiteral("Таблица %1 открыта только для чтения: %2").arg(name(), DiskIo::errorText(refusal)));
    }
    return true;
}
