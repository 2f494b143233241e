// Raw records: the block cache of sequential reads, records read afresh,
// and the writes in place (a whole record, one field of many records, the
// deletion flag).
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

bool DbfTable::writeField(const QList<int> &recNosIn, int index, const QVariant &value)
{
    if (!d->checkWritable())
        return false;
    if (index < 0 || index >= d->L.fields.size())
        return d->fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(index + 1).arg(d->name()));
    const int length = d->L.recordLength;
    std::vector<int> recNos(recNosIn.begin(), recNosIn.end());
    std::sort(recNos.begin(), recNos.end());
    recNos.erase(std::unique(recNos.begin(), recNos.end()), recNos.end());
    for (int rec : recNos)
        if (rec < 1 || rec > d->L.recordCount)
            return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(rec).arg(d->name()));
    if (recNos.empty())
        return true;
    // A memo field: each record's text gets its own block, so its bytes
    // are encoded record by record.
    const bool memo = d->L.fields[index].type == 'M';
    QByteArray encoded = blankRecord();
    if (!memo && !d->setField(&encoded, index, value))
        return false;
    const int offset = d->L.offsets[index], width = d->L.fields[index].length;
    const bool indexed = std::any_of(d->tags.begin(), d->tags.end(), [](const Tag &t) { return t.built; });
    const auto recordAt = [&](int rec) { return off_t(d->L.headerLength) + off_t(rec - 1) * length; };

    // Only the field's bytes of each record are written: every other byte
    // (the records in between, the deletion flags, the other fields) stays
    // as other stations write it, also while this write runs. The field's
    // new bytes for a record as the file holds it; nullptr when they are
    // the bytes it has, or on a failed memo write (ok false).
    QByteArray scratch, old;
    bool ok = true, changed = false;
    const auto newBytes = [&](const char *r) -> const char * {
        if (memo) {
            scratch = QByteArray(r, length);
            ok = d->setField(&scratch, index, value);
            return ok ? scratch.constData() + offset : nullptr;
        }
        const char *bytes = encoded.constData() + offset;
        return std::memcmp(r + offset, bytes, size_t(width)) == 0 ? nullptr : bytes;
    };
    // The handle's copy and indexes after record rec became r (before,
    // when it changed, what it was).
    const auto follow = [&](int rec, const char *r, const char *before) {
        d->updateCache(rec, r);
        if (rec == d->cur && d->st == State::Browse)
            d->curBuf = QByteArray(r, length);
        if (before && indexed)
            for (Tag &t : d->tags) {
                d->removeEntry(t, before, rec);
                d->insertEntry(t, r, rec);
            }
    };

    // Records close to each other are read afresh in one read; each
    // record's field then goes in a write of its own. No mapping of the
    // file: on a shared network folder a mapped store can neither report a
    // failed write nor survive another program cutting the file.
    constexpr qsizetype kMaxGap = 4096, kMaxSpan = 256 * 1024, kMaxChunk = 4 * 1024 * 1024;
    // Spans of a few megabytes at a time: their records read, the new field
    // bytes made, the before-images of the records they change on the disk
    // in one journal flush, then the writes.
    struct Span
    {
        int first = 0;
        size_t from = 0, to = 0; // recNos[from, to)
        QByteArray bytes;
    };
    struct Change
    {
        size_t at;
        QByteArray bytes;
    };
    std::vector<Span> spans;
    std::vector<Change> changes;
    std::vector<JournalEntry> entries;
    bool unread = false;
    for (size_t i = 0; i < recNos.size() && ok && !unread;) {
        spans.clear();
        changes.clear();
        entries.clear();
        qsizetype chunk = 0;
        while (i < recNos.size() && ok && !unread && chunk < kMaxChunk) {
            Span sp;
            sp.first = recNos[i];
            sp.from = i;
            size_t j = i + 1;
            while (j < recNos.size() && qsizetype(recNos[j] - recNos[j - 1]) * length <= kMaxGap
                   && qsizetype(recNos[j] - sp.first + 1) * length <= kMaxSpan)
                ++j;
            sp.to = j;
            sp.bytes.resize(qsizetype(recNos[j - 1] - sp.first + 1) * length);
            if (!preadAll(d->fd, sp.bytes.data(), size_t(sp.bytes.size()), recordAt(sp.first))) {
                // The spans read before it are still written.
                unread = true;
                break;
            }
            for (size_t k = i; k < j; ++k) {
                const char *r = sp.bytes.constData() + qsizetype(recNos[k] - sp.first) * length;
                const char *bytes = newBytes(r);
                if (!ok)
                    break;
                if (!bytes)
                    continue;
                changes.push_back({k, QByteArray(bytes, width)});
                if (d->mustGuard(recNos[k], recordAt(recNos[k]) + offset, width))
                    entries.push_back(d->entryOf(recNos[k], r + offset, bytes, offset, width));
            }
            chunk += sp.bytes.size();
            spans.push_back(std::move(sp));
            i = j;
        }
        if (ok && !d->guard(entries))
            ok = false;
        size_t c = 0;
        for (Span &sp : spans) {
            if (!ok)
                break;
            char *const records = sp.bytes.data();
            for (size_t k = sp.from; k < sp.to && ok; ++k) {
                char *r = records + qsizetype(recNos[k] - sp.first) * length;
                const bool change = c < changes.size() && changes[c].at == k;
                if (change) {
                    const char *bytes = changes[c++].bytes.constData();
                    if (memo && !d->memoFirst()) {
                        ok = false;
                        break;
                    }
                    if (!pwriteAll(d->fd, bytes, size_t(width), recordAt(recNos[k]) + offset)) {
                        ok = d->fail(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), DiskIo::errorText(errno)));
                        break;
                    }
                    d->dataDirty = true;
                    old = QByteArray(r, length);
                    std::memcpy(r + offset, bytes, size_t(width));
                    changed = true;
                }
                follow(recNos[k], r, change ? old.constData() : nullptr);
            }
        }
    }
    if (unread && ok)
        ok = d->fail(QStringLiteral("Ошибка чтения таблицы %1").arg(d->name()));
    if (changed && !d->settleWithHeader())
        ok = false;
    else if (!changed && !d->settle()) // memo blocks of a write that failed after them
        ok = false;
    d->invalidateRows();
    d->stamp();
    return ok;
}

bool DbfTable::setRecordDeleted(int recNo, bool deleted)
{
    if (!d->checkWritable())
        return false;
    if (recNo < 1 || recNo > d->L.recordCount)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    const char mark = deleted ? '*' : ' ';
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
