// Fields of many records written in place, neighbouring records a block at
// a time: one write lock, one read and one write for each block, one
// journal flush for a few megabytes of them.
#include "DbfTableInternal.h"

#include <algorithm>

namespace {

// Records closer than kMaxGap bytes share a block of at most kMaxSpan
// bytes; the before-images of kMaxChunk bytes of blocks go in one journal
// flush, under one write lock.
constexpr qsizetype kMaxGap = 4096, kMaxSpan = 256 * 1024, kMaxChunk = 4 * 1024 * 1024;

} // namespace

bool DbfTable::Impl::locksOwn(int rec) const
{
    if (rec == lockedRec)
        return true;
    return std::any_of(holds.begin(), holds.end(), [rec](const QPair<int, int> &h) { return h.first == rec; });
}

bool DbfTable::writeField(const QList<int> &recNos, int index, const QVariant &value)
{
    if (!d->checkWritable())
        return false;
    if (index < 0 || index >= d->L.fields.size())
        return d->fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(index + 1).arg(d->name()));
    // A memo field: each record's text gets its own block.
    if (d->L.fields[index].type == 'M')
        return d->writeFieldBlocks({recNos.begin(), recNos.end()}, {index},
                                   [this, index, &value](int, QByteArray *r) { return d->setField(r, index, value); },
                                   WhenHeld::Write);
    if (recNos.isEmpty())
        return true;
    QByteArray encoded = blankRecord();
    if (!d->setField(&encoded, index, value))
        return false;
    return d->writeFieldBlocks({recNos.begin(), recNos.end()}, {index}, {}, WhenHeld::Write, encoded.constData());
}

bool DbfTable::writeFields(const QList<int> &recNos, const QList<int> &fields, const FieldsChange &change,
                           WhenHeld held)
{
    return d->writeFieldBlocks({recNos.begin(), recNos.end()}, {fields.begin(), fields.end()}, change, held);
}

bool DbfTable::Impl::writeFieldBlocks(std::vector<int> recNos, const std::vector<int> &fields,
                                      const DbfTable::FieldsChange &change, DbfTable::WhenHeld held,
                                      const char *fixed)
{
    if (!checkWritable())
        return false;
    for (int f : fields)
        if (f < 0 || f >= L.fields.size())
            return fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(f + 1).arg(name()));
    std::sort(recNos.begin(), recNos.end());
    recNos.erase(std::unique(recNos.begin(), recNos.end()), recNos.end());
    for (int rec : recNos)
        if (rec < 1 || rec > L.recordCount)
            return fail(QStringLiteral("Нет записи %1 в таблице %2").arg(rec).arg(name()));
    if (recNos.empty() || fields.empty())
        return true;

    const int length = L.recordLength;
    const auto recordAt = [&](int rec) { return off_t(L.headerLength) + off_t(rec - 1) * length; };
    // The fields' bytes in each record, in their order.
    struct Range
    {
        int offset, width;
    };
    std::vector<Range> ranges;
    bool memo = false;
    for (int f : fields) {
        ranges.push_back({L.offsets[f], L.fields[f].length});
        memo = memo || L.fields[f].type == 'M';
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.offset < b.offset; });
    // A nullable field's null bit goes with its bytes: that bit of
    // _NullFlags alone, the other fields' bits of the same byte as read.
    struct NullBit
    {
        int offset;
        quint8 mask;
    };
    std::vector<NullBit> nullBits;
    for (int f : fields)
        if (const int bit = L.nullBits.value(f, -1); bit >= 0 && L.nullFlagsOffset >= 0 && bit / 8 < L.nullFlagsLength)
            nullBits.push_back({L.nullFlagsOffset + bit / 8, quint8(1u << (bit % 8))});
    const bool indexed = std::any_of(tags.begin(), tags.end(), [](const Tag &t) { return t.built; });
    const bool skipHeld = held == DbfTable::WhenHeld::Skip && mode == OpenMode::Shared && !noLocks;

    // A block: records first..last read and written as one piece, holding
    // recNos[from, to); at: its place in the chunk's buffer.
    struct Block
    {
        int first, last;
        size_t from, to;
        qsizetype at;
    };
    // A record the chunk changes: the bytes lo..hi of it that differ, and
    // where those bytes as read are kept in `read`.
    struct Changed
    {
        int rec;
        size_t block;
        int lo, hi;
        qsizetype before;
    };
    std::vector<Block> blocks;
    std::vector<Changed> changes;
    std::vector<JournalEntry> entries;
    std::vector<size_t> guarded; // the changes whose before-images go in the journal
    std::vector<std::pair<int, int>> recordLocks; // record ranges whose locks this write took
    std::vector<char> skipped;                    // by recNos index: held elsewhere, left as it is
    // The blocks are changed in place; only the bytes that change are kept
    // as they were read. Both keep their room from one write to the next.
    QByteArray &buffer = fieldBlocks, &read = fieldBlocksRead, scratch;
    bool ok = true, stop = false, unread = false, changed = false;
    const auto recordIn = [&](const Block &b, int rec) {
        return buffer.data() + b.at + qsizetype(rec - b.first) * length;
    };
    // Bytes from..to of the file as they were read, within block b whose
    // changes[c, e] they hold.
    const auto asRead = [&](const Block &b, size_t c, size_t e, off_t from, off_t to) {
        QByteArray bytes(recordIn(b, b.first) + (from - recordAt(b.first)), qsizetype(to - from));
        for (size_t k = c; k <= e; ++k)
            std::memcpy(bytes.data() + (recordAt(changes[k].rec) + changes[k].lo - from),
                        read.constData() + changes[k].before, size_t(changes[k].hi - changes[k].lo));
        return bytes;
    };

    for (size_t i = 0; i < recNos.size() && !stop;) {
        blocks.clear();
        changes.clear();
        entries.clear();
        guarded.clear();
        recordLocks.clear();
        qsizetype bytes = 0;
        while (i < recNos.size() && bytes < kMaxChunk) {
            Block b{recNos[i], recNos[i], i, i + 1, bytes};
            while (b.to < recNos.size() && qsizetype(recNos[b.to] - b.last) * length <= kMaxGap
                   && qsizetype(recNos[b.to] - b.first + 1) * length <= kMaxSpan)
                b.last = recNos[b.to++];
            bytes += qsizetype(b.last - b.first + 1) * length;
            blocks.push_back(b);
            i = b.to;
        }
        const WriteLock lock(fd, mode, noLocks, blocks.front().first, blocks.back().last - blocks.front().first + 1);
        if (!lock) {
            ok = lockRefused(lock.error());
            break;
        }
        buffer.resize(bytes);
        read.resize(0);
        for (size_t k = 0; k < blocks.size(); ++k) {
            const Block &b = blocks[k];
            if (!preadAll(fd, buffer.data() + b.at, size_t(b.last - b.first + 1) * size_t(length), recordAt(b.first))) {
                // The blocks read before it are still written.
                unread = stop = true;
                blocks.resize(k);
                break;
            }
        }
        bool refused = false; // by change or a lock: the records before it are still written
        if (skipHeld) {
            // A record another user holds or edits is left alone, as his
            // lock refuses an edit; the others are locked against edits
            // meanwhile, each block's in one call where none is held.
            skipped.assign(recNos.size(), 0);
            int lockError = 0;
            for (const Block &b : blocks) {
                if (lockRange(fd, F_WRLCK, kRecordLockBase + b.first, b.last - b.first + 1, false)) {
                    recordLocks.push_back({b.first, b.last});
                    continue;
                }
                if (!lockHeldElsewhere(errno)) {
                    lockError = errno;
                    break;
                }
                for (size_t k = b.from; k < b.to && !lockError; ++k) {
                    const int rec = recNos[k];
                    if (lockRange(fd, F_WRLCK, kRecordLockBase + rec, 1, false))
                        recordLocks.push_back({rec, rec});
                    else if (!lockHeldElsewhere(errno))
                        lockError = errno;
                    else if (!locksOwn(rec) && !heldRecords().contains(dev, ino, rec))
                        skipped[k] = 1;
                }
                if (lockError)
                    break;
            }
            if (lockError) {
                ok = lockRefused(lockError);
                stop = refused = true;
            }
        }
        for (size_t k = 0; k < blocks.size() && !refused; ++k) {
            const Block &b = blocks[k];
            for (size_t n = b.from; n < b.to; ++n) {
                const int rec = recNos[n];
                if (skipHeld && skipped[n])
                    continue;
                char *r = recordIn(b, rec);
                const char *bytes = fixed;
                if (!bytes) {
                    scratch.resize(length);
                    std::memcpy(scratch.data(), r, size_t(length));
                    if (!change(rec, &scratch)) {
                        ok = false; // its message is set
                        stop = refused = true;
                        break;
                    }
                    if (scratch.size() != length) {
                        ok = fail(QStringLiteral("Неверная длина записи таблицы %1").arg(name()));
                        stop = refused = true;
                        break;
                    }
                    bytes = scratch.constData();
                }
                int lo = -1, hi = -1;
                for (const Range &f : ranges) {
                    if (std::memcmp(r + f.offset, bytes + f.offset, size_t(f.width)) == 0)
                        continue;
                    if (lo < 0)
                        lo = f.offset;
                    hi = f.offset + f.width;
                }
                for (const NullBit &n : nullBits) {
                    if (((r[n.offset] ^ bytes[n.offset]) & n.mask) == 0)
                        continue;
                    lo = lo < 0 ? n.offset : std::min(lo, n.offset);
                    hi = std::max(hi, n.offset + 1);
                }
                if (lo < 0)
                    continue;
                const qsizetype before = read.size();
                read.append(r + lo, hi - lo);
                for (const Range &f : ranges)
                    std::memcpy(r + f.offset, bytes + f.offset, size_t(f.width));
                for (const NullBit &n : nullBits)
                    r[n.offset] = char((quint8(r[n.offset]) & ~n.mask) | (quint8(bytes[n.offset]) & n.mask));
                // Only the bytes that change can tear.
                if (mustGuard(rec, recordAt(rec) + lo, hi - lo))
                    guarded.push_back(changes.size());
                changes.push_back({rec, k, lo, hi, before});
            }
        }
        // The before-images on the disk before the writes that could tear
        // them, and the memo blocks before the records pointing to them.
        // The entries' images are the bytes kept as read and the blocks'
        // changed bytes where they stand, `read` grown to its end by now.
        for (size_t k : guarded) {
            const Changed &c = changes[k];
            entries.push_back(entryOver(c.rec, read.constData() + c.before, recordIn(blocks[c.block], c.rec) + c.lo,
                                        c.lo, c.hi - c.lo));
        }
        if (!changes.empty() && (!guard(entries) || (memo && !memoFirst()))) {
            ok = false;
            stop = true;
            changes.clear();
        }
        // Each block from its first change to its last in one write, but
        // for the flags that are still an append's end mark: the append
        // writes them over without the write lock.
        const auto endMarkBetween = [&](const Block &b, int from, int to) {
            for (int rec = from + 1; rec <= to; ++rec)
                if (*recordIn(b, rec) == '\x1A')
                    return true;
            return false;
        };
        size_t written = 0; // changes[0, written) are on the disk
        for (size_t c = 0; c < changes.size();) {
            const Block &b = blocks[changes[c].block];
            size_t e = c;
            while (e + 1 < changes.size() && changes[e + 1].block == changes[c].block
                   && !endMarkBetween(b, changes[e].rec, changes[e + 1].rec))
                ++e;
            const off_t from = recordAt(changes[c].rec) + changes[c].lo, to = recordAt(changes[e].rec) + changes[e].hi;
            const char *bytesAt = recordIn(b, b.first) + (from - recordAt(b.first));
            if (!pwriteAll(fd, bytesAt, size_t(to - from), from)) {
                const int error = errno;
                // What a write cut short left goes back as it was.
                const QByteArray before = asRead(b, c, e, from, to);
                if (pwriteAll(fd, before.constData(), size_t(to - from), from))
                    dataDirty = true;
                dropCache();
                ok = fail(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(name(), DiskIo::errorText(error)));
                stop = true;
                break;
            }
            dataDirty = changed = true;
            written = e + 1;
            c = e + 1;
        }
        // The handle's copy and indexes follow the records written.
        for (size_t c = 0; c < written; ++c) {
            const Block &b = blocks[changes[c].block];
            const int rec = changes[c].rec;
            const char *r = recordIn(b, rec);
            updateCache(rec, r);
            if (rec == cur && st == State::Browse)
                curBuf = QByteArray(r, length);
            if (indexed) {
                const QByteArray before = asRead(b, c, c, recordAt(rec), recordAt(rec) + length);
                for (Tag &t : tags) {
                    removeEntry(t, before.constData(), rec);
                    insertEntry(t, r, rec);
                }
            }
        }
        for (const auto &[first, last] : recordLocks) {
            // This open's own edit and holds keep their locks.
            int from = first;
            for (int rec = first; rec <= last + 1; ++rec)
                if (rec > last || locksOwn(rec)) {
                    if (rec > from)
                        unlockRange(fd, kRecordLockBase + from, rec - from);
                    from = rec + 1;
                }
        }
    }
    if (unread && ok)
        ok = fail(QStringLiteral("Ошибка чтения таблицы %1").arg(name()));
    if (changed && !settleWithHeader())
        ok = false;
    else if (!changed && !settle()) // memo blocks of a write that failed after them
        ok = false;
    invalidateRows();
    stamp();
    return ok;
}
