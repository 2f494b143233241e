// The table's side of the record journal (RecordJournal.h): which writes
// keep a before-image and where, the replay of dead opens' journals at the
// open, and the rollback of an operation's journal.
#include "DbfTableInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace {

QString fileNameOf(const QString &path) { return QFileInfo(path).fileName(); }

} // namespace

bool DbfTable::Impl::mustGuard(int rec, qint64 offset, qint64 length) const
{
    if (guardCovered)
        return false;
    if (operationJournal())
        return true;
    // Records of an exclusive batch not yet counted on the disk: a cut
    // drops them whole anyway.
    if (batchFirst > 0 && rec >= batchFirst)
        return false;
    return RecordImage::crossesSector(offset, length);
}

QString DbfTable::Impl::tableInJournal() const
{
    if (journalName.isEmpty())
        journalName = fileNameOf(path);
    return journalName;
}

JournalEntry DbfTable::Impl::entryOf(int rec, const char *before, const char *after, int offset, int length) const
{
    JournalEntry e = entryOver(rec, before, after, offset, length < 0 ? L.recordLength : length);
    // Copies of its own: the bytes it was made from may change before the
    // journal is written.
    e.before.detach();
    e.after.detach();
    return e;
}

JournalEntry DbfTable::Impl::entryOver(int rec, const char *before, const char *after, int offset, int length) const
{
    JournalEntry e;
    e.kind = JournalEntry::Write;
    e.table = tableInJournal();
    e.recNo = rec;
    e.offset = offset;
    e.before = QByteArray::fromRawData(before, length);
    e.after = QByteArray::fromRawData(after, length);
    return e;
}

bool DbfTable::Impl::guard(const std::vector<JournalEntry> &entries)
{
    if (entries.empty())
        return true;
    QString err;
    if (RecordJournal *op = operationJournal())
        return op->add(entries, &err) || fail(err);
    if (!journal) {
        journal = RecordJournal::createBeside(path, &err);
        if (!journal)
            return fail(err);
    }
    if (!journal->add(entries, &err))
        return fail(err);
    journalHeld = true;
    return true;
}

void DbfTable::Impl::guardSettled()
{
    if (!journalHeld)
        return;
    // The records are on the disk: an entry a failed clear leaves finds
    // its record written whole.
    QString ignored;
    if (journal->clear(&ignored))
        journalHeld = false;
}

void DbfTable::Impl::closeJournal(bool flushed)
{
    if (!journal)
        return;
    // Entries whose records may not be on the disk stay for the next open.
    if (!journalHeld || flushed) {
        QString ignored;
        (void)journal->remove(false, &ignored);
    }
    journal.reset();
    journalHeld = false;
}

// A rewrite renumbers the records, so no journal may speak of the former
// ones once the new file (open as newFd) has the name: this open's entries
// are made needless (the records flushed) and dropped, and an operation
// covering the table is told that its entries of the table before now no
// longer count once that file stands.
bool DbfTable::Impl::voidJournalsForRewrite(int newFd)
{
    QString err;
    if (RecordJournal *op = operationJournal()) {
        struct stat nb;
        if (fstat(newFd, &nb) != 0)
            return fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(name(), DiskIo::errorText(errno)));
        if (!op->add({JournalEntry::rewritten(tableInJournal(), nb.st_ino)}, &err))
            return fail(err);
    }
    if (!journalHeld)
        return true;
    if (!DiskIo::sync(fd))
        return fail(QStringLiteral("Ошибка записи на диск %1: %2").arg(name(), DiskIo::errorText(errno)));
    if (!journal->clear(&err))
        return fail(err);
    journalHeld = false;
    return true;
}

bool DbfTable::Impl::lockNow(int rec, bool *ownLock, bool *heldElsewhere)
{
    *ownLock = false;
    if (mode == OpenMode::Exclusive || noLocks)
        return true;
    if (lockRange(fd, F_WRLCK, kRecordLockBase + rec, 1, false)) {
        *ownLock = true;
        return true;
    }
    if (!lockHeldElsewhere(errno))
        return lockRefused(errno);
    if (heldRecords().contains(dev, ino, rec))
        return true;
    if (heldElsewhere)
        *heldElsewhere = true;
    return fail(QStringLiteral("Запись %1 таблицы %2 изменяет другой пользователь").arg(rec).arg(name()));
}

bool DbfTable::Impl::lockForRestore(int rec, bool *ownLock, QString *error)
{
    *ownLock = false;
    if (mode == OpenMode::Exclusive || noLocks)
        return true;
    // An edit in progress elsewhere ends soon; a hold for a long edit
    // does not.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (lockRange(fd, F_WRLCK, kRecordLockBase + rec, 1, false)) {
            *ownLock = true;
            return true;
        }
        if (!lockHeldElsewhere(errno)) {
            lockRefused(errno);
            *error = this->error;
            return false;
        }
        if (heldRecords().contains(dev, ino, rec))
            return true;
        QThread::msleep(20);
    }
    *error = QStringLiteral("Запись %1 таблицы %2 изменяет другой пользователь").arg(rec).arg(name());
    return false;
}

std::vector<RecordImage::FieldPlace> DbfTable::Impl::fieldPlaces() const
{
    std::vector<RecordImage::FieldPlace> places;
    places.reserve(size_t(L.fields.size()) + 2);
    places.push_back({0, 1, {}}); // the deletion flag
    std::vector<quint8> flagsLeft(size_t(qMax(0, L.nullFlagsLength)), 0xFF);
    const auto flag = [&](int bit, RecordImage::FieldPlace *p) {
        if (bit < 0 || L.nullFlagsOffset < 0 || bit / 8 >= L.nullFlagsLength)
            return;
        const quint8 mask = quint8(1u << (bit % 8));
        p->bits.push_back({L.nullFlagsOffset + bit / 8, mask});
        flagsLeft[size_t(bit / 8)] &= quint8(~mask);
    };
    for (int i = 0; i < L.fields.size(); ++i) {
        RecordImage::FieldPlace p;
        p.from = L.offsets.value(i);
        p.to = p.from + L.fields[i].length;
        flag(L.nullBits.value(i, -1), &p);
        flag(L.lengthBits.value(i, -1), &p);
        places.push_back(std::move(p));
    }
    // The flags bits no field owns: one more field of their own.
    if (L.nullFlagsOffset >= 0) {
        RecordImage::FieldPlace rest{L.nullFlagsOffset, L.nullFlagsOffset, {}};
        for (size_t b = 0; b < flagsLeft.size(); ++b)
            if (flagsLeft[b])
                rest.bits.push_back({L.nullFlagsOffset + int(b), flagsLeft[b]});
        if (!rest.bits.empty())
            places.push_back(std::move(rest));
    }
    // Bytes no field holds (a writer's padding): a field of their own each run.
    std::vector<bool> held(size_t(qMax(0, L.recordLength)), false);
    for (const RecordImage::FieldPlace &p : places)
        for (int i = qMax(0, p.from); i < qMin(p.to, L.recordLength); ++i)
            held[size_t(i)] = true;
    if (L.nullFlagsOffset >= 0)
        for (int i = L.nullFlagsOffset; i < qMin(L.nullFlagsOffset + L.nullFlagsLength, L.recordLength); ++i)
            held[size_t(i)] = true;
    for (int i = 0; i < L.recordLength;) {
        if (held[size_t(i)]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < L.recordLength && !held[size_t(end)])
            ++end;
        places.push_back({i, end, {}});
        i = end;
    }
    return places;
}

bool DbfTable::Impl::putBack(const JournalEntry &e, bool wholeToo, bool *wrote, QString *error)
{
    const int rec = e.recNo;
    if (rec < 1 || rec > L.recordCount || e.offset < 0 || e.before.size() != e.after.size()
        || e.offset + e.before.size() > L.recordLength)
        return true; // not a record of this table as it is now
    const off_t start = off_t(L.headerLength) + off_t(rec - 1) * L.recordLength;
    const std::vector<RecordImage::FieldPlace> places = fieldPlaces();
    QByteArray now, back;
    const auto ours = [&] {
        return RecordImage::putBackFields(now, e.offset, e.before, e.after, start, places, wholeToo, &back);
    };
    // A record the entry no longer speaks for (never written, or every
    // field it wrote changed since by someone else, who may hold it) is
    // left without its lock.
    if (!readFresh(rec, &now)) {
        *error = this->error;
        return false;
    }
    if (!ours())
        return true;
    bool ownLock = false;
    if (!lockForRestore(rec, &ownLock, error))
        return false;
    const WriteLock lock(fd, mode, noLocks, rec);
    if (!lock) {
        if (ownLock)
            unlockRange(fd, kRecordLockBase + rec, 1);
        lockRefused(lock.error());
        *error = this->error;
        return false;
    }
    bool ok = readFresh(rec, &now);
    if (!ok)
        *error = this->error;
    if (ok && ours()) {
        // Only the bytes that go back: the others' fields are never written.
        qsizetype first = 0, last = back.size() - 1;
        while (back[first] == now[first])
            ++first;
        while (back[last] == now[last])
            --last;
        ok = pwriteAll(fd, back.constData() + first, size_t(last - first + 1), start + off_t(first));
        if (ok) {
            *wrote = true;
            dropCache();
        } else {
            *error = QStringLiteral("Ошибка записи в таблицу %1: %2").arg(name(), DiskIo::errorText(errno));
        }
    }
    if (ownLock)
        unlockRange(fd, kRecordLockBase + rec, 1);
    return ok;
}

void DbfTable::Impl::replayJournals()
{
    const QStringList found = RecordJournal::journalsBeside(path);
    if (found.isEmpty())
        return;
    const QString me = fileNameOf(path);
    QString problem;
    for (const QString &p : found) {
        bool held = false;
        QString err;
        std::unique_ptr<RecordJournal> j = RecordJournal::take(p, &held, &err);
        if (!j) {
            if (!err.isEmpty())
                problem = err;
            continue;
        }
        std::vector<JournalEntry> entries;
        bool ok = j->read(&entries, &err);
        bool wrote = false;
        for (auto it = entries.rbegin(); ok && it != entries.rend(); ++it)
            if (it->kind == JournalEntry::Write && it->table.compare(me, Qt::CaseInsensitive) == 0)
                ok = putBack(*it, false, &wrote, &err);
        if (ok && wrote && !DiskIo::sync(fd)) {
            err = QStringLiteral("Ошибка записи на диск %1: %2").arg(name(), DiskIo::errorText(errno));
            ok = false;
        }
        if (ok)
            ok = j->remove(false, &err);
        if (!ok)
            problem = err;
    }
    // A torn record that could not be put back is never written over: the
    // table is read-only until an open replays its journal.
    if (!problem.isEmpty()) {
        L.readOnly = true;
        L.problem = problem;
        damaged = true;
        readOnly = true;
    }
}

bool DbfTable::Impl::claimAppended(const JournalEntry &e, std::vector<int> *claimed)
{
    const int length = L.recordLength;
    if (length <= 0 || e.after.isEmpty() || e.after.size() % length != 0)
        return true;
    const int n = int(e.after.size() / length);
    int from = e.recNo + 1;
    for (int i = 0; i < n; ++i) {
        const char *want = e.after.constData() + qsizetype(i) * length;
        for (int rec = qMax(1, from); rec <= L.recordCount; ++rec) {
            const char *r = raw(rec);
            if (!r)
                break;
            if (r[0] == '*' || std::memcmp(r + 1, want + 1, size_t(length - 1)) != 0
                || std::find(claimed->begin(), claimed->end(), rec) != claimed->end())
                continue;
            claimed->push_back(rec);
            from = rec + 1;
            break;
        }
    }
    return true;
}

bool DbfTable::Impl::removeAppended(std::vector<int> claimed, QString *error)
{
    if (fd < 0)
        return true;
    std::sort(claimed.begin(), claimed.end());
    const int length = L.recordLength;
    // Also cut: an uncounted tail its killed append left after them.
    // Those that end the table, with nothing after them, are cut off under
    // the header lock: the first loses its flag to the end mark (an
    // uncounted tail begins with it), then the count goes down, then the
    // file is cut after the end mark.
    if (!lockHeader(fd, noLocks)) {
        lockRefused(errno);
        *error = this->error;
        return false;
    }
    char h[8];
    struct stat sb;
    if (preadAll(fd, h, 8, 0) && fstat(fd, &sb) == 0) {
        const int count = int(le32(h + 4));
        int tail = 0;
        while (tail < int(claimed.size()) && claimed[claimed.size() - 1 - size_t(tail)] == count - tail)
            ++tail;
        const qint64 end = qint64(L.headerLength) + qint64(count) * length;
        if ((tail > 0 || sb.st_size > end + 1) && count == L.recordCount) {
            const int kept = count - tail;
            const off_t cut = off_t(L.headerLength) + off_t(kept) * length;
            const char mark = '\x1A';
            char nh[8];
            DbfFormat::stampHeader(nh, quint32(kept));
            const bool ok = pwriteAll(fd, &mark, 1, cut) && DiskIo::sync(fd)
                            && (tail == 0 || (pwriteAll(fd, nh + 1, 7, 1) && DiskIo::sync(fd)))
                            && DiskIo::truncate(fd, cut + 1) && DiskIo::sync(fd);
            if (!ok) {
                *error = QStringLiteral("Ошибка записи в таблицу %1: %2").arg(name(), DiskIo::errorText(errno));
                unlockRange(fd, kHeaderLockStart, kHeaderLockLength);
                return false;
            }
            claimed.resize(claimed.size() - size_t(tail));
            L.recordCount = kept;
            L.headerCount = quint32(kept);
            dropCache();
            dropIndexes();
        }
    }
    unlockRange(fd, kHeaderLockStart, kHeaderLockLength);
    // The rest stay in their places, marked deleted.
    bool wrote = false;
    for (int rec : claimed) {
        bool ownLock = false;
        if (!lockForRestore(rec, &ownLock, error))
            return false;
        const char star = '*';
        const WriteLock lock(fd, mode, noLocks, rec);
        if (!lock) {
            if (ownLock)
                unlockRange(fd, kRecordLockBase + rec, 1);
            lockRefused(lock.error());
            *error = this->error;
            return false;
        }
        const bool ok = pwriteAll(fd, &star, 1, off_t(L.headerLength) + off_t(rec - 1) * length);
        if (ownLock)
            unlockRange(fd, kRecordLockBase + rec, 1);
        if (!ok) {
            *error = QStringLiteral("Ошибка записи в таблицу %1: %2").arg(name(), DiskIo::errorText(errno));
            return false;
        }
        wrote = true;
    }
    dropCache();
    if (wrote && !DiskIo::sync(fd)) {
        *error = QStringLiteral("Ошибка записи на диск %1: %2").arg(name(), DiskIo::errorText(errno));
        return false;
    }
    return true;
}

bool rollBackJournal(const RecordJournal &journal, QString *error)
{
    std::vector<JournalEntry> entries;
    if (!journal.read(&entries, error))
        return false;
    struct Opened
    {
        std::unique_ptr<DbfTable> table;
        std::vector<int> appended;
        bool appends = false;
        bool wrote = false;
    };
    std::map<QString, Opened> tables; // by upper-cased file name
    const QString folder = journal.folder();
    QStringList rewritten; // upper-cased: their earlier entries name former records
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const QString key = it->table.toUpper();
        if (rewritten.contains(key))
            continue;
        if (it->kind == JournalEntry::Rewritten) {
            struct stat sb;
            if (::stat(QFile::encodeName(DbfTable::tablePath(folder, it->table)).constData(), &sb) == 0
                && it->isFile(sb.st_ino))
                rewritten << key;
            continue;
        }
        auto found = tables.find(key);
        if (found == tables.end()) {
            Opened o;
            const QString path = DbfTable::tablePath(folder, it->table);
            if (QFileInfo(path).isFile()) {
                o.table = std::make_unique<DbfTable>();
                if (!o.table->open(folder, it->table)) {
                    *error = o.table->errorText();
                    return false;
                }
                if (o.table->isReadOnly()) {
                    *error = QStringLiteral("Таблица %1 открыта только для чтения").arg(path);
                    return false;
                }
            }
            found = tables.emplace(key, std::move(o)).first;
        }
        Opened &o = found->second;
        if (!o.table)
            continue; // a table that is gone has nothing to put back
        JournalAccess &d = *JournalAccess::of(*o.table);
        if (it->kind == JournalEntry::Write) {
            if (!d.putBackEntry(*it, true, &o.wrote, error))
                return false;
        } else {
            o.appends = true;
            d.claimAppendedEntry(*it, &o.appended);
        }
    }
    for (auto &[key, o] : tables) {
        if (!o.table)
            continue;
        JournalAccess &d = *JournalAccess::of(*o.table);
        if (o.wrote && !d.syncData(error))
            return false;
        if (o.appends && !d.removeAppendedRecords(std::move(o.appended), error))
            return false;
    }
    return true;
}

bool DbfTable::Impl::writeGuarded(const QList<int> &recNos, const RecordChange &change, QString *error, int *held)
{
    if (held)
        *held = 0;
    Impl &d = *this;
    DbfTable &table = *q;
    const auto failed = [&](const QString &text) {
        *error = text;
        return false;
    };
    if (!d.checkWritable())
        return failed(d.error);
    std::vector<JournalEntry> entries;
    entries.reserve(size_t(recNos.size()));
    QByteArray now, after;
    for (int rec : recNos) {
        if (rec < 1 || rec > d.L.recordCount)
            return failed(QStringLiteral("Нет записи %1 в таблице %2").arg(rec).arg(d.name()));
        if (!d.readFresh(rec, &now))
            return failed(d.error);
        if (!change(rec, now.constData(), &after))
            return failed(table.errorText());
        if (after != now)
            entries.push_back(d.entryOf(rec, now.constData(), after.constData()));
    }
    if (!d.guard(entries))
        return failed(d.error);
    for (const JournalEntry &e : entries) {
        bool ownLock = false;
        bool heldElsewhere = false;
        if (!d.lockNow(e.recNo, &ownLock, &heldElsewhere)) {
            if (held && heldElsewhere)
                *held = e.recNo;
            return failed(d.error);
        }
        bool ok = d.readFresh(e.recNo, &now);
        QString why = d.error;
        const QByteArray *bytes = &e.after;
        if (ok && now != e.before) {
            // Changed since its images were taken: taken again.
            ok = change(e.recNo, now.constData(), &after) && d.guard({d.entryOf(e.recNo, now.constData(), after.constData())});
            why = table.errorText();
            bytes = &after;
        }
        if (ok) {
            d.guardCovered = true;
            ok = table.writeRecord(e.recNo, *bytes);
            d.guardCovered = false;
            why = table.errorText();
        }
        if (ownLock)
            unlockRange(d.fd, kRecordLockBase + e.recNo, 1);
        if (!ok)
            return failed(why);
    }
    return true;
}

bool writeGuardedRecords(DbfTable &table, const QList<int> &recNos, const RecordChange &change, QString *error,
                         int *held)
{
    return JournalAccess::of(table)->writeGuarded(recNos, change, error, held);
}

bool DbfTable::Impl::syncData(QString *error)
{
    if (fd < 0 || DiskIo::sync(fd))
        return true;
    *error = QStringLiteral("Ошибка записи на диск %1: %2").arg(name(), DiskIo::errorText(errno));
    return false;
}
