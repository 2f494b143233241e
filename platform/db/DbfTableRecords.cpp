// Raw records: the block cache of sequential reads, records read afresh,
// and the writes in place of a whole record and of the deletion flag (the
// fields of many records: DbfTableFieldWrite.cpp).
#include "DbfTableInternal.h"

#include <algorithm>

const char *DbfTable::Impl::raw(int rec) const
{
    if (rec < 1 || rec > L.recordCount || fd < 0)
        return nullptr;
    if (rec >= cacheFirst && rec < cacheFirst + cacheCount)
        return cache.data() + size_t(rec - cacheFirst) * size_t(L.recordLength);
    // Walking on reads a large block; a jump (a seek, a grid row) and the
    // first read after the open (often the only one) only a few pages
    // around the record.
    int start = rec;
    int want = cacheCapacity;
    if (cacheCount > 0 && rec == cacheFirst - 1) {
        start = qMax(1, rec - cacheCapacity + 1);
    } else if (cacheCount == 0 || rec != cacheFirst + cacheCount) {
        want = qMin(cacheCapacity, qMax(1, 16384 / L.recordLength));
        start = qMax(1, rec - want / 2);
    }
    const int count = qMin(want, L.recordCount - start + 1);
    // Grown only as far as a read needs, never shrunk: zeroing a large
    // block costs as much as reading it.
    const size_t need = size_t(count) * size_t(L.recordLength);
    if (cache.size() < need)
        cache.resize(want == cacheCapacity ? size_t(cacheCapacity) * size_t(L.recordLength) : need);
    const off_t off = off_t(L.headerLength) + off_t(start - 1) * L.recordLength;
    if (!preadAll(fd, cache.data(), size_t(count) * size_t(L.recordLength), off)) {
        // The file shrank under us: nothing is cached, nothing is read.
        cacheCount = 0;
        return nullptr;
    }
    cacheFirst = start;
    cacheCount = count;
    return cache.data() + size_t(rec - cacheFirst) * size_t(L.recordLength);
}

void DbfTable::Impl::updateCache(int rec, const char *bytes)
{
    if (rec >= cacheFirst && rec < cacheFirst + cacheCount)
        std::memcpy(cache.data() + size_t(rec - cacheFirst) * size_t(L.recordLength), bytes,
                    size_t(L.recordLength));
}

bool DbfTable::Impl::readFresh(int rec, QByteArray *out)
{
    out->resize(L.recordLength);
    if (!preadAll(fd, out->data(), size_t(L.recordLength),
                  off_t(L.headerLength) + off_t(rec - 1) * L.recordLength))
        return fail(QStringLiteral("Ошибка чтения таблицы %1").arg(name()));
    updateCache(rec, out->constData());
    return true;
}

int DbfTable::fileRecordCount() const { return d->fd >= 0 ? d->L.recordCount : 0; }
int DbfTable::recordLength() const { return d->L.recordLength; }
int DbfTable::headerLength() const { return d->L.headerLength; }
const char *DbfTable::rawRecord(int recNo) const { return d->raw(recNo); }
int DbfTable::fieldOffset(int index) const { return d->L.offsets.value(index, -1); }

bool DbfTable::writeRecord(int recNo, const QByteArray &record)
{
    if (!d->checkWritable())
        return false;
    if (record.size() != d->L.recordLength)
        return d->fail(QStringLiteral("Неверная длина записи таблицы %1").arg(d->name()));
    if (recNo < 1 || recNo > d->L.recordCount)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    // The record as the file holds it: the index entries to move, and what
    // a write that stops part-way puts back.
    QByteArray old;
    const bool indexed = std::any_of(d->tags.begin(), d->tags.end(), [](const Tag &t) { return t.built; });
    const WriteLock lock(d->fd, d->mode, d->noLocks, recNo);
    if (!lock)
        return d->lockRefused(lock.error());
    if (!d->readFresh(recNo, &old))
        return false;
    if (!d->memoFirst())
        return false;
    const off_t at = off_t(d->L.headerLength) + off_t(recNo - 1) * d->L.recordLength;
    // The before-image is on the disk before the write that could tear it.
    if (old != record && d->mustGuard(recNo, at, record.size())
        && !d->guard({d->entryOf(recNo, old.constData(), record.constData())}))
        return false;
    if (!pwriteAll(d->fd, record.constData(), size_t(record.size()), at)) {
        const int e = errno;
        if (pwriteAll(d->fd, old.constData(), size_t(old.size()), at))
            d->dataDirty = true;
        return d->fail(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), DiskIo::errorText(e)));
    }
    d->dataDirty = true;
    d->updateCache(recNo, record.constData());
    const bool flushed = d->settleWithHeader();
    if (indexed)
        for (Tag &t : d->tags) {
            d->removeEntry(t, old.constData(), recNo);
            d->insertEntry(t, record.constData(), recNo);
        }
    if (recNo == d->cur && d->st == State::Browse)
        d->curBuf = record;
    d->invalidateRows();
    d->stamp();
    return flushed;
}

bool DbfTable::setRecordDeleted(int recNo, bool deleted)
{
    if (!d->checkWritable())
        return false;
    if (recNo < 1 || recNo > d->L.recordCount)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    const char mark = deleted ? '*' : ' ';
    const WriteLock lock(d->fd, d->mode, d->noLocks, recNo);
    if (!lock)
        return d->lockRefused(lock.error());
    // One byte cannot tear; an operation still keeps it to put it back.
    if (d->operationJournal()) {
        QByteArray before;
        if (!d->readFresh(recNo, &before))
            return false;
        if (before[0] != mark) {
            QByteArray after = before;
            after[0] = mark;
            if (!d->guard({d->entryOf(recNo, before.constData(), after.constData())}))
                return false;
        }
    }
    if (!pwriteAll(d->fd, &mark, 1, off_t(d->L.headerLength) + off_t(recNo - 1) * d->L.recordLength))
        return d->fail(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), DiskIo::errorText(errno)));
    d->dataDirty = true;
    if (recNo >= d->cacheFirst && recNo < d->cacheFirst + d->cacheCount)
        d->cache[size_t(recNo - d->cacheFirst) * size_t(d->L.recordLength)] = mark;
    if (recNo == d->cur && d->curBuf.size() == d->L.recordLength)
        d->curBuf[0] = mark;
    const bool flushed = d->settleWithHeader();
    d->invalidateRows();
    d->stamp();
    return flushed;
}
