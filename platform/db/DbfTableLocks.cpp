// Locks: the lock regions beyond the data, the registry of this process's
// opens, the record lock of an edit and the records held for a long edit
// with their holder's number.
#include "DbfTableInternal.h"

#include <QFileInfo>

namespace DbfTableInternal {

// Claims on a table are byte-range locks on its descriptor, where a byte's offset from a region's
// base says what is claimed. WriteLock and lockHeader wait for short work, while lockCurrent and
// holdRecord do not wait and report who is in the way. The mutex-guarded registry and held-record
// set answer for this process itself: create() asks the registry before it replaces a file, and
// lockCurrent asks the set whether a refused record is held here. A long edit goes through
// holdRecord and then releaseRecord, and recordHolder reads the number left beside the record.
void unlockRange(int fd, off_t start, off_t len) { (void)lockRange(fd, F_UNLCK, start, len, false); }

// Locks count bytes from first on: first 5 and count 3 take kWriteLockBase + 5 to + 7. m_fd is
// assigned after the lock is granted, and the destructor takes m_fd >= 0 as the sign that a range
// must be released.
WriteLock::WriteLock(int fd, OpenMode mode, bool noLocks, int first, int count)
{
    if (mode != OpenMode::Shared || noLocks || fd < 0 || count < 1)
        return;
    // Held only for a read and a write: waited for.
    if (!lockRange(fd, F_WRLCK, kWriteLockBase + first, count, true)) {
        // A refusal that left errno at 0 still needs a nonzero code, since callers pass error() on
        // to lockRefused.
        m_error = errno ? errno : ENOLCK;
        return;
    }
    m_fd = fd;
    m_start = kWriteLockBase + first;
    m_length = count;
}

WriteLock::~WriteLock()
{
    if (m_fd >= 0)
        unlockRange(m_fd, m_start, m_length);
}

// On true the caller must unlock the same range itself, as writeMemo does; there is no guard
// object here.
bool lockHeader(int fd, bool noLocks)
{
    return noLocks || lockRange(fd, F_WRLCK, kHeaderLockStart, kHeaderLockLength, true);
}

// Each file has a pair of counts, shared opens first and exclusive opens second. Two shared opens
// give {2, 0}, and an exclusive one is then refused; {0, 1} refuses both kinds.
bool Registry::take(dev_t dev, ino_t ino, OpenMode mode)
{
    std::lock_guard<std::mutex> g(mutex);
    auto &e = opens[{dev, ino}];
    if (e.second > 0 || (mode == OpenMode::Exclusive && e.first > 0)) {
        if (e.first == 0 && e.second == 0)
            opens.erase({dev, ino});
        return false;
    }
    (mode == OpenMode::Exclusive ? e.second : e.first)++;
    return true;
}

void Registry::release(dev_t dev, ino_t ino, OpenMode mode)
{
    std::lock_guard<std::mutex> g(mutex);
    auto it = opens.find({dev, ino});
    if (it == opens.end())
        return;
    int &n = mode == OpenMode::Exclusive ? it->second.second : it->second.first;
    if (n > 0)
        --n;
    // busy() looks for the key alone, so an entry with no opens left must go or the file would
    // count as busy for good.
    if (it->second.first == 0 && it->second.second == 0)
        opens.erase(it);
}

bool Registry::busy(dev_t dev, ino_t ino)
{
    std::lock_guard<std::mutex> g(mutex);
    return opens.count({dev, ino}) > 0;
}

Registry &registry()
{
    static Registry r;
    return r;
}

void HeldRecords::add(dev_t dev, ino_t ino, int rec)
{
    std::lock_guard<std::mutex> g(mutex);
    held.insert({dev, ino, rec});
}

void HeldRecords::remove(dev_t dev, ino_t ino, int rec)
{
    std::lock_guard<std::mutex> g(mutex);
    auto it = held.find({dev, ino, rec});
    if (it != held.end())
        held.erase(it);
}

bool HeldRecords::contains(dev_t dev, ino_t ino, int rec)
{
    std::lock_guard<std::mutex> g(mutex);
    return held.count({dev, ino, rec}) > 0;
}

HeldRecords &heldRecords()
{
    static HeldRecords h;
    return h;
}

} // namespace DbfTableInternal

// Takes the error as an argument because errno may change while the message is built.
bool DbfTable::Impl::lockRefused(int error) const
{
    const QString folder = QFileInfo(path).absolutePath();
    return fail(QStringLiteral("Таблица %1 не изменена: в папке %2 не удаётся заблокировать записи (%3)")
                    .arg(name(), folder, DiskIo::errorText(error)));
}

// The current record, writable and, while shared, locked against other
// users (kept in lockedRec).
bool DbfTable::Impl::lockCurrent()
{
    if (!checkWritable())
        return false;
    if (cur == 0)
        return fail(QStringLiteral("Нет текущей записи в таблице %1").arg(name()));
    if (mode == OpenMode::Shared && !noLocks) {
        // Not waited for, unlike WriteLock: the other user's edit may last long, so the caller is
        // told at once.
        if (!lockRange(fd, F_WRLCK, kRecordLockBase + cur, 1, false)) {
            const int e = errno;
            if (!lockHeldElsewhere(e))
                return lockRefused(e);
            // lockedRec is not set on this path, so unlockRecord leaves the hold's byte alone.
            if (heldRecords().contains(dev, ino, cur))
                return true; // our own hold: this process is the one editing it
            return fail(QStringLiteral("Запись %1 таблицы %2 изменяет другой пользователь").arg(cur).arg(name()));
        }
        lockedRec = cur;
    }
    return true;
}

void DbfTable::Impl::unlockRecord()
{
    if (lockedRec > 0 && fd >= 0)
        unlockRange(fd, kRecordLockBase + lockedRec, 1);
    // Zero means no lock is kept, so a second call does nothing.
    lockedRec = 0;
}

// ---- records held for a long edit ----

bool DbfTable::holdRecord(int recNo, int holder, int *otherHolder)
{
    if (otherHolder)
        *otherHolder = -1;
    if (!d->checkWritable())
        return false;
    // The holder number is an offset inside the record's own span; kHolderSpan or more would land
    // in the next record's bytes.
    if (recNo < 1 || recNo > d->L.recordCount || holder < 0 || holder >= kHolderSpan)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    // A repeated hold succeeds without new locks, and the holder number given first stays.
    for (const auto &h : d->holds)
        if (h.first == recNo)
            return true;
    if (d->noLocks)
        return true; // a file system without such locks: nothing to hold
    const off_t names = kHolderBase + off_t(recNo) * kHolderSpan;
    // The holder's name first, so whoever meets the hold can read it.
    const bool named = lockRange(d->fd, F_RDLCK, names + holder, 1, false);
    // The number is a read lock, so two claimants with the same number do not stop each other
    // here; the write lock on the record's byte decides.
    if (!named)
        return d->lockRefused(errno);
    if (lockRange(d->fd, F_WRLCK, kRecordLockBase + recNo, 1, false)) {
        // holds serves this table's releaseRecord; the process-wide set lets lockCurrent recognise
        // the hold.
        d->holds.append({recNo, holder});
        heldRecords().add(d->dev, d->ino, recNo);
        return true;
    }
    const int e = errno;
    // The number is withdrawn, or others could read it as the holder of a record it did not get.
    // errno is saved first because unlocking may change it.
    unlockRange(d->fd, names + holder, 1);
    if (!lockHeldElsewhere(e))
        return d->lockRefused(e);
    // The other user may have let go in the meantime, and then this is -1 although the hold was
    // refused.
    const int other = recordHolder(recNo);
    if (otherHolder)
        *otherHolder = other;
    return d->fail(QStringLiteral("Запись %1 таблицы %2 изменяет другой пользователь").arg(recNo).arg(d->name()));
}

void DbfTable::releaseRecord(int recNo)
{
    for (int i = 0; i < d->holds.size(); ++i) {
        if (d->holds[i].first != recNo)
            continue;
        const off_t names = kHolderBase + off_t(recNo) * kHolderSpan;
        // The record's byte is freed before the number, so the number stays readable as long as
        // the record is locked.
        unlockRange(d->fd, kRecordLockBase + recNo, 1);
        unlockRange(d->fd, names + d->holds[i].second, 1);
        heldRecords().remove(d->dev, d->ino, recNo);
        d->holds.removeAt(i);
        return;
    }
}

int DbfTable::recordHolder(int recNo) const
{
    if (d->fd < 0 || recNo < 1)
        return -1;
    struct flock fl;
    // Zeroing also clears l_pid, which the F_OFD commands require to be 0.
    std::memset(&fl, 0, sizeof fl);
    // Asks as a writer, since a read lock such as holdRecord's number conflicts only with a write
    // request. Nothing is locked by asking, and locks made through this same open are not
    // reported.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kHolderBase + off_t(recNo) * kHolderSpan;
    fl.l_len = kHolderSpan;
    if (fcntl(d->fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return -1;
    // The kernel returns the conflicting lock's start, so its distance from the span's start is
    // the number: a lock at kHolderBase + 3 * kHolderSpan + 7 gives 7 for record 3.
    return int(fl.l_start - (kHolderBase + off_t(recNo) * kHolderSpan));
}
