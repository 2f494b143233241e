// Flushing: every post returns once its memo blocks, records and then
// header are on disk; inside an Operation the flushes wait for its end.
// Also the header's last-update date and count as every dBase writer keeps
// them.
#include "DbfTableInternal.h"

// A post returns once its records and then its header are on disk, so
// that a power cut leaves the table as before the post or after it; in
// a batch (DiskIo::Batch, DbfTable::Operation) the flushes wait for its
// end.
bool DbfTable::Impl::syncFailed(const QString &file)
{
    syncBroken = true;
    syncError = QStringLiteral("Ошибка записи на диск %1: %2").arg(file, DiskIo::errorText(errno));
    return fail(syncError);
}

bool DbfTable::Impl::syncMemo()
{
    if (!memoDirty)
        return true;
    if (!DiskIo::sync(memoFd))
        return syncFailed(name());
    memoDirty = false;
    return true;
}

// Memo blocks reach the disk before a record that points to them.
bool DbfTable::Impl::memoFirst() { return DiskIo::inBatch() || syncMemo(); }

// What was written so far on disk now, or at the end of the batch.
bool DbfTable::Impl::settle()
{
    if (DiskIo::inBatch()) {
        if (dataDirty || memoDirty || headerPending)
            DiskIo::defer(this);
        return true;
    }
    return flushNow();
}

bool DbfTable::Impl::flushNow()
{
    if (fd < 0)
        return true;
    // After a failed flush the system may drop the pages it could not
    // write and report the next flush done: what was written since the
    // last good flush is never counted as on the disk.
    if (syncBroken && (dataDirty || memoDirty || headerPending))
        return fail(syncError);
    if (!syncMemo())
        return false;
    if (dataDirty) {
        if (!DiskIo::sync(fd))
            return syncFailed(name());
        dataDirty = false;
    }
    if (headerPending) {
        char h[8];
        DbfFormat::stampHeader(h, quint32(L.recordCount));
        if (!pwriteAll(fd, h + 1, 7, 1) || !DiskIo::sync(fd))
            return syncFailed(name());
        headerPending = false;
        headerTouched = true;
        if (batchFirst > 0) {
            const off_t at = off_t(L.headerLength) + off_t(batchFirst - 1) * L.recordLength;
            batchFirst = 0;
            if (!pwriteAll(fd, &batchFlag, 1, at) || !DiskIo::sync(fd))
                return syncFailed(name());
        }
    }
    guardSettled();
    return true;
}

// After the record bytes of a post: the last-update date on the first
// write of this open, each flushed in turn.
bool DbfTable::Impl::settleWithHeader()
{
    if (!headerTouched) {
        if (!settle())
            return false;
        touchHeader();
    }
    return settle();
}

void DbfTable::Impl::touchHeader()
{
    // Last-update date and the count, as every dBase writer keeps them.
    // The date alone: the count is the appends' to write.
    char h[8];
    DbfFormat::stampHeader(h, quint32(L.recordCount));
    if (pwriteAll(fd, h + 1, 3, 1))
        dataDirty = true;
    headerTouched = true;
}

bool DbfTable::flush()
{
    DiskIo::forget(d.get());
    return d->flushNow();
}
