#pragma once
// What the units of the table cursor share, and only they include: the
// lock regions, positioned reads and writes, little- and big-endian words,
// the registry of this process's opens and held records, the readers of
// number and date bytes, the index entries, and the cursor's private state
// (DbfTable::Impl) with the unit each of its members lives in. Members
// declared inline here are defined in, and called only from, their unit.
#include "DbfTable.h"

#include "DbfFormat.h"
#include "DbfTypes.h"
#include "RecordJournal.h"
#include "TableFilter.h"
#include "TableIndex.h"
#include "platform/os/DiskIo.h"
#include "platform/os/NumberText.h"

#include <QHash>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace DbfTableInternal {

// Lock regions far beyond any real file, so they never touch data.
constexpr off_t kAccessLock = off_t(1) << 62;
constexpr off_t kRecordLockBase = kAccessLock + 16;
// A held record also names its holder: a shared lock on one byte of the
// record's range here, at the holder's number.
constexpr off_t kHolderBase = kAccessLock + (off_t(1) << 48);
constexpr off_t kHolderSpan = 65536;
// Whoever writes counted records in place (a post, a deletion mark, a
// record put back, a field of many records) holds their write locks here
// while it reads and writes them, waited for and only for that long: a
// block of records read and written back whole then never carries back
// bytes another station wrote meanwhile. An append's flag over its end
// mark goes without: a block is never written over a flag that is still
// the end mark.
constexpr off_t kWriteLockBase = kAccessLock + (off_t(1) << 40);
// Appends and memo allocations lock the header itself.
constexpr off_t kHeaderLockStart = 0;
constexpr off_t kHeaderLockLength = 32;

// DbfTableLocks.cpp
[[nodiscard]] inline bool lockRange(int fd, short type, off_t start, off_t len, bool wait)
{
    return DiskIo::lockRange(fd, type, start, len, wait);
}
// Drops a lock of lockRange; dropping one never fails in a way to act on.
void unlockRange(int fd, off_t start, off_t len);
// The refusal of a file system that takes no byte-range locks at all. Any
// other failure (ENOLCK of a share whose lock service is down, EDEADLK, an
// I/O error) refuses the write it was to guard.
inline bool noLocksHere(int error) { return error == EINVAL; }
// A lock not had because someone else holds it, not because locks fail.
inline bool lockHeldElsewhere(int error) { return error == EAGAIN || error == EACCES; }
// The header lock of appends and memo allocations, waited for; true also
// where the table's file system takes no locks (noLocks, found at the
// open). false with errno otherwise.
[[nodiscard]] bool lockHeader(int fd, bool noLocks);

// The write locks of count records from first, held while it lives; none
// on an exclusive open (nobody else writes) or where the file system takes
// no locks. false (error() the errno) when they could not be had: the write
// is then not made. Never taken twice on one descriptor at once: the inner
// one's end would drop the outer.
class WriteLock
{
public:
    WriteLock(int fd, OpenMode mode, bool noLocks, int first, int count = 1);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    explicit operator bool() const { return m_error == 0; }
    int error() const { return m_error; }

private:
    int m_fd = -1;
    off_t m_start = 0, m_length = 0;
    int m_error = 0;
};

inline bool preadAll(int fd, char *buf, size_t len, off_t off) { return DiskIo::readAll(fd, buf, len, off); }

[[nodiscard]] inline bool pwriteAll(int fd, const char *buf, size_t len, off_t off) { return DiskIo::writeAll(fd, buf, len, off); }

// Writes the pieces one after the other from off, as one write.
[[nodiscard]] inline bool pwritevAll(int fd, struct iovec *iov, int count, off_t off) { return DiskIo::writeAll(fd, iov, count, off); }

inline quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16
           | quint32(quint8(p[3])) << 24;
}
inline quint32 be32(const char *p)
{
    return quint32(quint8(p[3])) | quint32(quint8(p[2])) << 8 | quint32(quint8(p[1])) << 16
           | quint32(quint8(p[0])) << 24;
}
inline void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}
inline void putBe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = char(v >> (8 * i));
}

// Opens of this process: OFD locks already keep two descriptors apart, the
// registry also covers file systems without them (DbfTableLocks.cpp).
struct Registry
{
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::pair<int, int>> opens; // shared, exclusive

    bool take(dev_t dev, ino_t ino, OpenMode mode);
    void release(dev_t dev, ino_t ino, OpenMode mode);
    bool busy(dev_t dev, ino_t ino);
};

Registry &registry();

// Records this process holds (holdRecord): its other opens of the table may
// edit them, though their descriptors' record locks meet the hold.
struct HeldRecords
{
    std::mutex mutex;
    std::multiset<std::tuple<dev_t, ino_t, int>> held;

    void add(dev_t dev, ino_t ino, int rec);
    void remove(dev_t dev, ino_t ino, int rec);
    bool contains(dev_t dev, ino_t ino, int rec);
};

HeldRecords &heldRecords();

// Plain decimal text of a number field; anything unusual goes through the
// strict reader. Returns false for an empty or unreadable field.
// Blanks eight at a time: numbers stand right in wide fields.
constexpr quint64 kBlanks = 0x2020202020202020ULL;

inline bool parseNumber(const char *p, int len, double *out)
{
    int i = 0;
    while (i + 8 <= len) {
        quint64 head;
        std::memcpy(&head, p + i, 8);
        if (head != kBlanks)
            break;
        i += 8;
    }
    while (i < len && (p[i] == ' ' || p[i] == '\0'))
        ++i;
    int end = len;
    while (end > i && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    if (i >= end)
        return false;
    bool neg = false;
    int j = i;
    if (p[j] == '-' || p[j] == '+') {
        neg = p[j] == '-';
        ++j;
    }
    quint64 mant = 0;
    int digits = 0, pointAt = -1; // the digits before the point
    bool simple = j < end;
    for (; j < end; ++j) {
        const unsigned digit = unsigned(quint8(p[j])) - unsigned('0');
        if (digit <= 9) {
            mant = mant * 10 + digit;
            ++digits;
        } else if (p[j] == '.' && pointAt < 0) {
            pointAt = digits;
        } else {
            simple = false;
            break;
        }
    }
    const int frac = pointAt < 0 ? 0 : digits - pointAt;
    if (simple && digits > 0 && digits <= 18) {
        static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                       1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        double v = double(mant);
        if (frac)
            v /= pow10[frac];
        *out = neg ? -v : v;
        return true;
    }
    QString s = QString::fromLatin1(p + i, end - i);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.startsWith(QLatin1Char('+')))
        s.remove(0, 1);
    const auto v = NumberText::parse(s);
    if (!v)
        return false;
    *out = *v;
    return true;
}

// "yyyymmdd" as numbers; false for anything that is not eight digits.
inline bool dateDigits(const char *p, int *y, int *m, int *dd)
{
    *y = *m = *dd = 0;
    for (int k = 0; k < 8; ++k) {
        const char c = p[k];
        if (c < '0' || c > '9')
            return false;
        const int dig = c - '0';
        if (k < 4)
            *y = *y * 10 + dig;
        else if (k < 6)
            *m = *m * 10 + dig;
        else
            *dd = *dd * 10 + dig;
    }
    return true;
}

// "yyyymmdd"; anything else (blanks, zeros, damage) is no date.
inline QDate parseDate(const char *p)
{
    int y, m, dd;
    return dateDigits(p, &y, &m, &dd) ? QDate(y, m, dd) : QDate();
}

// An index tag's entry, and the tag with its order built from the table
// (DbfTableIndexes.cpp).
struct Entry
{
    QString text;
    double num = 0;
    int rec = 0;
};

struct Tag
{
    IndexDef def;
    IndexKey key;
    bool built = false;
    std::vector<Entry> entries;
};

// The first line of our own index files.
constexpr const char *kIndexMagic = "VELNOR INDEX 1";

} // namespace DbfTableInternal

using namespace DbfTableInternal;

// What the record journal's rollback and its writes of an operation reach
// of a table's open state (DbfTableJournal.cpp).
struct JournalAccess
{
    virtual ~JournalAccess() = default;
    [[nodiscard]] virtual bool writeGuarded(const QList<int> &recNos, const RecordChange &change, QString *error, int *held) = 0;
    [[nodiscard]] virtual bool putBackEntry(const JournalEntry &e, bool wholeToo, bool *wrote, QString *error) = 0;
    virtual void claimAppendedEntry(const JournalEntry &e, std::vector<int> *claimed) = 0;
    [[nodiscard]] virtual bool removeAppendedRecords(std::vector<int> claimed, QString *error) = 0;
    [[nodiscard]] virtual bool syncData(QString *error) = 0;

    static JournalAccess *of(const DbfTable &table);
};

struct DbfTable::Impl : DiskIo::Flusher, JournalAccess
{
    DbfTable *q = nullptr;
    QString path, folder;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool registered = false;
    OpenMode mode = OpenMode::Shared;
    // The file system takes no byte-range locks (found at the open): the
    // shared open then writes without them.
    bool noLocks = false;
    TableFormat format = TableFormat::DBase;
    bool writable = false; // descriptor open for writing
    bool readOnly = true;
    bool damaged = false;
    DbfFormat::Layout L;
    QHash<QString, int> byName;
    std::vector<bool> floatField; // by field: its kind is Float
    char16_t u16[256];
    QByteArray u8[256];
    // u8 packed for the text reader: up to four bytes and their count.
    struct Utf8Of { char bytes[4]; quint8 size; } u8packed[256];
    bool multiByte = false; // a Far East page or UTF-8: texts decode as a whole
    bool headerTouched = false;
    qint64 stampSize = -1, stampTime = -1;
    // Written and not yet flushed: the table, its memo file; the count of
    // records appended in a batch on an exclusive open, which goes to the
    // header when the batch ends, after them.
    bool dataDirty = false, memoDirty = false, headerPending = false;
    // A flush failed: none counts as done until the table is opened again.
    bool syncBroken = false;
    QString syncError;
    // The first record of a batch not yet counted on the disk, and its flag.
    int batchFirst = 0;
    char batchFlag = ' ';
    // Counted records whose flag is still the end mark of a killed append.
    std::vector<int> endMarked;
    // This open's own journal of before-images, made at its first guarded
    // write; its entries wait for the records' flush while held.
    std::unique_ptr<RecordJournal> journal;
    bool journalHeld = false;
    // The writes now made have their images in a journal already.
    bool guardCovered = false;

    // memo
    int memoFd = -1;
    bool memoWritable = false;
    int memoBlock = 512;
    mutable bool memoDamageTold = false; // once per open

    // block cache of raw records
    mutable std::vector<char> cache;
    mutable int cacheFirst = 0, cacheCount = 0;
    int cacheCapacity = 1;
    // A many-record field write's blocks, and the bytes it changes in them
    // as they were read, their room kept from one write to the next:
    // megabytes taken afresh for each write cost a fault for every page.
    QByteArray fieldBlocks, fieldBlocksRead;

    // cursor
    int cur = 0, pos = -1;
    bool eof = true, bof = true;
    QByteArray curBuf, editBuf;
    State st = State::Inactive;
    int lockedRec = 0;
    QList<QPair<int, int>> holds; // records held for a long edit, with the holder's number

    TableFilter filter;
    std::vector<Tag> tags;
    int active = -1;
    bool indexForeign = false;

    mutable std::vector<int> rows, rowOf;
    mutable bool rowsValid = false;
    std::vector<int> posOf;
    bool posValid = false;

    mutable QString error;
    bool busy = false; // the open failed: someone else holds the table

    // What every unit calls.
    bool fail(const QString &text) const
    {
        error = text;
        return false;
    }

    QString name() const { return path; }

    void dropCache() const
    {
        cacheFirst = 0;
        cacheCount = 0;
    }

    // A field's null bit is set.
    bool isNull(const char *rec, int i) const { return DbfTypes::flagBit(rec, L, L.nullBits[i]); }

    QVariant value(const char *rec, int i) const
    {
        const FieldDef &f = L.fields[i];
        const char *p = rec + L.offsets[i];
        if (L.nullFlagsOffset >= 0) [[unlikely]]
            return flaggedValue(rec, i);
        return plainValue(p, f.length, f);
    }

    // A record given and a field of it.
    bool inRecord(const char *record, int index) const { return record && index >= 0 && index < L.fields.size(); }

    void invalidateRows()
    {
        rowsValid = false;
    }

    // What the cursor's moves take in line and the index tags call too.
    bool visible(int rec) const
    {
        const char *r = raw(rec);
        if (!r || r[0] == '*')
            return false;
        if (filter.isEmpty())
            return true;
        return filter.matches([this, r](int f) { return value(r, f); });
    }

    void ensureOrder()
    {
        if (active >= 0)
            build(tags[size_t(active)]);
    }

    bool browseMode()
    {
        if (st == State::Edit || st == State::Insert)
            return q->post();
        return true;
    }

    // DbfTable.cpp: the open state
    bool checkWritable() const;

    // DbfTableChecks.cpp: the checks and repairs of opening
    void stamp();
    inline bool changedOutside();
    void checkFlags();
    inline bool readLayout(DbfFormat::Layout *l, QString *problem);
    std::optional<QByteArray> readCpg() const;
    bool loadLayout(QString *problem);
    void repairTail();
    void rereadCount();
    void checkOutside();
    void reload();
    void removeLeftovers() const;

    // DbfTableFlush.cpp: flushes
    bool syncFailed(const QString &file);
    inline bool syncMemo();
    bool memoFirst();
    [[nodiscard]] bool settle();
    [[nodiscard]] bool flushNow() override;
    [[nodiscard]] bool settleWithHeader();
    inline void touchHeader();

    // DbfTableLocks.cpp: the record lock of an edit
    // A write refused for want of its lock (error an errno): false.
    bool lockRefused(int error) const;
    bool lockCurrent();
    void unlockRecord();

    // DbfTableMemo.cpp: memo blocks
    QString memoText(const char *p, int len) const;
    QVariant memoValue(const char *p, int len, bool binary = false) const;
    QVariant memoDamaged(const QString &what) const;
    [[nodiscard]] bool writeMemo(const FieldDef &f, char *p, int len, const QString &value);

    // DbfTableDecode.cpp: field decoding
    void buildCodec();
    QString text(const char *p, int len) const;
    QVariant plainValue(const char *p, int len, const FieldDef &f) const;
    Q_DECL_COLD_FUNCTION QVariant flaggedValue(const char *rec, int i) const;
    inline QVariant otherValue(const char *p, int len, const FieldDef &f) const;

    // DbfTableEncode.cpp: field encoding
    bool putNumber(char *p, const FieldDef &f, double x) const;
    bool encodeFor(const FieldDef &f, const QString &text, QByteArray *out) const;
    [[nodiscard]] bool setField(QByteArray *rec, int i, const QVariant &v);
    static bool numberOf(const QVariant &v, double *x);
    [[nodiscard]] bool setValueOf(QByteArray *rec, int i, const QVariant &v, bool null);

    // DbfTableRecords.cpp: the block cache of raw records
    const char *raw(int rec) const;
    void updateCache(int rec, const char *bytes);
    bool readFresh(int rec, QByteArray *out);

    // DbfTableIndexes.cpp: index tags
    inline int tagNamed(const QString &name) const;
    inline auto inOrder(const Tag &t) const;
    bool less(const Tag &t, const Entry &a, const Entry &b) const;
    inline Entry entryOf(const Tag &t, const char *r, int rec) const;
    void build(Tag &t);
    void removeEntry(Tag &t, const char *oldRecord, int rec);
    void insertEntry(Tag &t, const char *record, int rec);
    static inline bool isOurIndexFile(const QString &p);
    QString indexPath() const;
    void loadIndexFile();
    [[nodiscard]] bool saveIndexFile();
    void dropIndexes();

    // DbfTableCursor.cpp: order, visibility and moves
    inline int orderSize() const;
    inline int recAt(int p) const;
    int posOfRec(int rec);
    inline int findFrom(int p, int step) const;
    void setCurrent(int p);
    inline void setEmpty();
    void ensureRows() const;
    void dropOrder();
    inline bool browsable();
    inline void toEnd(int dir);
    inline bool stepOne(int dir);

    // DbfTableJournal.cpp: before-images of writes in place
    RecordJournal *operationJournal() const { return OperationJournal::covering(dev, ino); }
    bool mustGuard(int rec, qint64 offset, qint64 length) const;
    JournalEntry entryOf(int rec, const char *before, const char *after, int offset = 0, int length = -1) const;
    // The same with its images over the bytes where they stand, not copied:
    // valid only while those bytes stay, for entries written at once.
    JournalEntry entryOver(int rec, const char *before, const char *after, int offset, int length) const;
    mutable QString journalName; // the table's file name in its entries
    QString tableInJournal() const;
    bool guard(const std::vector<JournalEntry> &entries);
    void guardSettled();
    void closeJournal(bool flushed);
    [[nodiscard]] bool voidJournalsForRewrite(int newFd);
    void replayJournals();
    bool lockForRestore(int rec, bool *ownLock, QString *error);
    // Record rec's lock without waiting; *heldElsewhere tells a refusal
    // because another user holds the record (not a lock error).
    bool lockNow(int rec, bool *ownLock, bool *heldElsewhere = nullptr);

    // DbfTableFieldWrite.cpp: fields of many records written a block at a time
    // fixed: a record holding the fields' new bytes for every record, in
    // place of change.
    [[nodiscard]] bool writeFieldBlocks(std::vector<int> recNos, const std::vector<int> &fields, const DbfTable::FieldsChange &change,
                                        DbfTable::WhenHeld held, const char *fixed = nullptr);
    // This open's own record locks (its edit, its holds).
    bool locksOwn(int rec) const;
    // The record's fields as the journal's replay compares them.
    std::vector<RecordImage::FieldPlace> fieldPlaces() const;
    [[nodiscard]] bool putBack(const JournalEntry &e, bool wholeToo, bool *wrote, QString *error);
    bool claimAppended(const JournalEntry &e, std::vector<int> *claimed);
    [[nodiscard]] bool removeAppended(std::vector<int> claimed, QString *error);
    [[nodiscard]] bool writeGuarded(const QList<int> &recNos, const RecordChange &change, QString *error, int *held) override;
    [[nodiscard]] bool putBackEntry(const JournalEntry &e, bool wholeToo, bool *wrote, QString *error) override
    {
        return putBack(e, wholeToo, wrote, error);
    }
    void claimAppendedEntry(const JournalEntry &e, std::vector<int> *claimed) override { claimAppended(e, claimed); }
    [[nodiscard]] bool removeAppendedRecords(std::vector<int> claimed, QString *error) override
    {
        return removeAppended(std::move(claimed), error);
    }
    [[nodiscard]] bool syncData(QString *error) override;

    // DbfTableRewrite.cpp: the whole table written anew
    inline bool rewriteFromFirst(bool keepRecords);
    [[nodiscard]] bool rewrite(bool keepRecords);
    bool checkRewritable();
    [[nodiscard]] bool rewriteWith(const RecordSource &source);
    [[nodiscard]] bool namePageBeforeRewrite();
    int writeTemporary(const QString &target, const RecordSource &source, QByteArray *tempPath);
};
