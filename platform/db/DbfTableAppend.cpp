// The crash-safe append protocol: records added at the end under the
// header lock, end-marked until the count on the disk holds them; in an
// Operation on an exclusive open, the count written at its end.
#include "DbfTableInternal.h"

#include <QFileInfo>

#include <sys/stat.h>

int DbfTable::appendRecord(const QByteArray &record)
{
    return appendRecords(record);
}

int DbfTable::appendRecords(const QByteArray &recordsIn)
{
    if (!d->checkWritable())
        return 0;
    const int length = d->L.recordLength;
    if (recordsIn.isEmpty() || length <= 0 || recordsIn.size() % length != 0) {
        d->fail(QStringLiteral("Неверная длина записи таблицы %1").arg(d->name()));
        return 0;
    }
    const int n = int(recordsIn.size() / length);
    // The caller's bytes are written as they stand unless a flag needs
    // mending (no copy of a large batch).
    QByteArray records = recordsIn;
    for (int i = 0; i < n; ++i) {
        const char f = records.constData()[qsizetype(i) * length];
        if (f != '*' && f != ' ')
            records.data()[qsizetype(i) * length] = ' ';
    }
    // The append protocol. Under the header lock (two appenders never write
    // the same place; an SQL INSERT comes here too and waits like any other
    // append) the records are written with the end mark in the first one's
    // flag byte and another end mark after them, then the count, then the
    // flag. So at every moment the end mark that foreign readers stop at
    // stands right after the last counted record, or before it: they never
    // see a record the count does not hold. A kill between the writes leaves
    // either an uncounted tail or a counted record whose flag is still the
    // end mark; the next append, and the next exclusive open, mend the
    // latter, and the exclusive open cuts the former.
    //
    // Flushed in that order: the records, then the count and the flag, so
    // that a power cut keeps the table as before the append or after it.
    // In a batch on an exclusive open nobody else can append: the records
    // go in with their flags and the count waits for the end of the batch,
    // when it is written after them.
    int first = 0;
    QString err;
    if (!d->memoFirst())
        return 0;
    // An operation removes what it appended when it is put back.
    if (d->operationJournal()) {
        JournalEntry e;
        e.kind = JournalEntry::Append;
        e.table = QFileInfo(d->path).fileName();
        e.recNo = d->L.recordCount;
        e.after = records;
        if (!d->guard({e}))
            return 0;
    }
    if (DiskIo::inBatch() && d->mode == OpenMode::Exclusive) {
        const off_t off = off_t(d->L.headerLength) + off_t(d->L.recordCount) * length;
        char tailMark[1] = {'\x1A'};
        // The first record past the count on the disk keeps the end mark
        // until the count is written, as a single append does.
        QByteArray marked;
        if (!d->headerPending) {
            marked = records;
            d->batchFlag = marked[0];
            d->batchFirst = d->L.recordCount + 1;
            marked[0] = '\x1A';
        }
        const QByteArray &out = marked.isEmpty() ? records : marked;
        struct iovec pieces[2] = {{const_cast<char *>(out.constData()), size_t(out.size())}, {tailMark, 1}};
        if (qint64(d->L.recordCount) + n >= qint64(INT_MAX)) {
            err = QStringLiteral("Таблица %1 переполнена").arg(d->name());
        } else if (pwritevAll(d->fd, pieces, 2, off)) {
            first = d->L.recordCount + 1;
            d->dataDirty = d->headerPending = true;
            if (!d->settle())
                return 0; // its message is set
        } else {
            err = QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), DiskIo::errorText(errno));
        }
        if (first == 0) {
            d->fail(err);
            return 0;
        }
    }
    if (first == 0) {
        // Without the header lock two workstations could write the same
        // place: no append then.
        if (!lockHeader(d->fd, d->noLocks)) {
            d->lockRefused(errno);
            return 0;
        }
        char h[8];
        struct stat sb;
        bool flushFailed = false; // its message is set
        if (preadAll(d->fd, h, 8, 0) && fstat(d->fd, &sb) == 0) {
            const quint32 count = le32(h + 4);
            const qint64 whole = (sb.st_size - d->L.headerLength) / length;
            if (qint64(count) > whole || qint64(count) + n >= qint64(INT_MAX)) {
                err = QStringLiteral("Таблица %1 повреждена: в заголовке больше записей, чем в файле").arg(d->name());
            } else {
                const off_t off = off_t(d->L.headerLength) + off_t(count) * length;
                bool ok = true;
                if (count > 0) {
                    char lastFlag = 0;
                    if (preadAll(d->fd, &lastFlag, 1, off - length) && lastFlag == '\x1A') {
                        const char blank = ' ';
                        ok = pwriteAll(d->fd, &blank, 1, off - length);
                    }
                }
                const char flag = records.constData()[0];
                char endMark[1] = {'\x1A'}, tailMark[1] = {'\x1A'};
                struct iovec pieces[3] = {{endMark, 1},
                                          {const_cast<char *>(records.constData()) + 1, size_t(records.size() - 1)},
                                          {tailMark, 1}};
                if (ok && pwritevAll(d->fd, pieces, 3, off)) {
                    d->dataDirty = true;
                    flushFailed = !d->settle();
                    char nh[8];
                    DbfFormat::stampHeader(nh, count + quint32(n));
                    // The count is on the disk before the record loses its
                    // end mark: an uncounted tail always begins with the mark,
                    // so the open tells it from a damaged file. A flag the
                    // disk did not get is an end-marked counted record, which
                    // reads as live and is mended later.
                    if (!flushFailed && pwriteAll(d->fd, nh + 1, 7, 1)) {
                        d->dataDirty = true;
                        flushFailed = !d->settle();
                        // The flag is on the disk before the append
                        // returns: other programs stop at an end mark.
                        if (!flushFailed && pwriteAll(d->fd, &flag, 1, off)) {
                            d->dataDirty = true;
                            flushFailed = !d->settle();
                            if (!flushFailed)
                                first = int(count) + 1;
                        }
                    }
                }
                if (first == 0)
                    err = QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), DiskIo::errorText(errno));
            }
        }
        unlockRange(d->fd, kHeaderLockStart, kHeaderLockLength);
        if (first == 0) {
            if (!flushFailed)
                d->fail(err.isEmpty() ? QStringLiteral("Ошибка чтения таблицы %1").arg(d->name()) : err);
            return 0;
        }
    }
    const int before = d->L.recordCount;
    const int last = first + n - 1;
    d->L.recordCount = last;
    d->L.headerCount = quint32(last);
    d->headerTouched = true;
    // Records others appended in between: indexes start over.
    if (first != before + 1) {
        d->dropCache();
        d->dropIndexes();
    } else {
        for (int i = 0; i < n; ++i) {
            const char *r = records.constData() + qsizetype(i) * length;
            if (d->cacheCount > 0 && d->cacheFirst + d->cacheCount == first + i && d->cacheCount < d->cacheCapacity) {
                if (d->cache.size() < size_t(d->cacheCount + 1) * size_t(length))
                    d->cache.resize(size_t(d->cacheCapacity) * size_t(length));
                std::memcpy(d->cache.data() + size_t(d->cacheCount) * size_t(length), r, size_t(length));
                ++d->cacheCount;
            }
            for (Tag &t : d->tags)
                d->insertEntry(t, r, first + i);
        }
    }
    d->posValid = false;
    d->invalidateRows();
    d->stamp();
    return first;
}
