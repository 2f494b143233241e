#include "DbfTable.h"

#include "DbfFormat.h"
#include "DbfTypes.h"
#include "TableFilter.h"
#include "TableIndex.h"
#include "platform/os/NumberText.h"
#include "platform/os/DiskIo.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Lock regions far beyond any real file, so they never touch data.
constexpr off_t kAccessLock = off_t(1) << 62;
constexpr off_t kRecordLockBase = kAccessLock + 16;
// A held record also names its holder: a shared lock on one byte of the
// record's range here, at the holder's number.
constexpr off_t kHolderBase = kAccessLock + (off_t(1) << 48);
constexpr off_t kHolderSpan = 65536;
// Appends and memo allocations lock the header itself.
constexpr off_t kHeaderLockStart = 0;
constexpr off_t kHeaderLockLength = 32;
constexpr qint64 kMaxMemo = 16 * 1024 * 1024;

bool lockRange(int fd, short type, off_t start, off_t len, bool wait)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    int r;
    do {
        r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

// Today for the header's last-update date. QDate::currentDate reads the
// time zone file again on every call; localtime_r reads it once.
QDate headerDate()
{
    const time_t now = time(nullptr);
    struct tm t;
    if (!localtime_r(&now, &t))
        return QDate::currentDate();
    return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

// Repeats a positioned read or write until all of len is done.
template <typename Buf, typename Io>
bool transferAll(Io io, int fd, Buf *buf, size_t len, off_t off)
{
    while (len > 0) {
        const ssize_t r = io(fd, buf, len, off);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        buf += r;
        len -= size_t(r);
        off += r;
    }
    return true;
}

bool preadAll(int fd, char *buf, size_t len, off_t off) { return transferAll(::pread, fd, buf, len, off); }

bool pwriteAll(int fd, const char *buf, size_t len, off_t off) { return DiskIo::writeAll(fd, buf, len, off); }

// Writes the pieces one after the other from off, as one write.
bool pwritevAll(int fd, struct iovec *iov, int count, off_t off) { return DiskIo::writeAll(fd, iov, count, off); }

quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16
           | quint32(quint8(p[3])) << 24;
}
quint32 be32(const char *p)
{
    return quint32(quint8(p[3])) | quint32(quint8(p[2])) << 8 | quint32(quint8(p[1])) << 16
           | quint32(quint8(p[0])) << 24;
}
void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}
void putBe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = char(v >> (8 * i));
}

// Opens of this process: OFD locks already keep two descriptors apart, the
// registry also covers file systems without them.
struct Registry
{
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::pair<int, int>> opens; // shared, exclusive

    bool take(dev_t dev, ino_t ino, OpenMode mode)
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
    void release(dev_t dev, ino_t ino, OpenMode mode)
    {
        std::lock_guard<std::mutex> g(mutex);
        auto it = opens.find({dev, ino});
        if (it == opens.end())
            return;
        int &n = mode == OpenMode::Exclusive ? it->second.second : it->second.first;
        if (n > 0)
            --n;
        if (it->second.first == 0 && it->second.second == 0)
            opens.erase(it);
    }
    bool busy(dev_t dev, ino_t ino)
    {
        std::lock_guard<std::mutex> g(mutex);
        return opens.count({dev, ino}) > 0;
    }
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Records this process holds (holdRecord): its other opens of the table may
// edit them, though their descriptors' record locks meet the hold.
struct HeldRecords
{
    std::mutex mutex;
    std::multiset<std::tuple<dev_t, ino_t, int>> held;

    void add(dev_t dev, ino_t ino, int rec)
    {
        std::lock_guard<std::mutex> g(mutex);
        held.insert({dev, ino, rec});
    }
    void remove(dev_t dev, ino_t ino, int rec)
    {
        std::lock_guard<std::mutex> g(mutex);
        auto it = held.find({dev, ino, rec});
        if (it != held.end())
            held.erase(it);
    }
    bool contains(dev_t dev, ino_t ino, int rec)
    {
        std::lock_guard<std::mutex> g(mutex);
        return held.count({dev, ino, rec}) > 0;
    }
};

HeldRecords &heldRecords()
{
    static HeldRecords h;
    return h;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Plain decimal text of a number field; anything unusual goes through the
// strict reader. Returns false for an empty or unreadable field.
bool parseNumber(const char *p, int len, double *out)
{
    int i = 0;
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
    int digits = 0, frac = 0;
    bool point = false, simple = j < end;
    for (; j < end; ++j) {
        const char c = p[j];
        if (c >= '0' && c <= '9') {
            mant = mant * 10 + quint64(c - '0');
            ++digits;
            if (point)
                ++frac;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            simple = false;
            break;
        }
    }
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
bool dateDigits(const char *p, int *y, int *m, int *dd)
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
QDate parseDate(const char *p)
{
    int y, m, dd;
    return dateDigits(p, &y, &m, &dd) ? QDate(y, m, dd) : QDate();
}

// A number as the table writes it for a field of that width and decimals:
// right-aligned, no leading zeros, the decimals in full, at most 15 digits,
// no "-0". Read and written again it gives the same bytes, since such a
// value is read to within far less than half its last decimal.
bool plainNumber(const char *p, int len, int decimals)
{
    int i = 0;
    while (i < len && p[i] == ' ')
        ++i;
    const bool negative = i < len && p[i] == '-';
    if (negative)
        ++i;
    const int start = i;
    while (i < len && p[i] >= '0' && p[i] <= '9')
        ++i;
    const int whole = i - start;
    if (whole == 0 || (whole > 1 && p[start] == '0'))
        return false;
    bool nonZero = whole > 1 || p[start] != '0';
    if (decimals > 0) {
        if (i >= len || p[i] != '.')
            return false;
        ++i;
        for (int k = 0; k < decimals; ++k, ++i) {
            if (i >= len || p[i] < '0' || p[i] > '9')
                return false;
            nonZero = nonZero || p[i] != '0';
        }
    }
    return i == len && whole + decimals <= 15 && (nonZero || !negative);
}

// "yyyymmdd" of a date of years 1 to 9999.
void putDate(char *p, int y, int m, int d)
{
    for (int k = 3; k >= 0; --k, y /= 10)
        p[k] = char('0' + y % 10);
    p[4] = char('0' + m / 10);
    p[5] = char('0' + m % 10);
    p[6] = char('0' + d / 10);
    p[7] = char('0' + d % 10);
}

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

const char *kIndexMagic = "VELNOR INDEX 1";

qint64 toInt64(double x) { return std::fabs(x) < 9.0e18 ? qint64(x) : 0; }

} // namespace

struct DbfTable::Impl : DiskIo::Flusher
{
    DbfTable *q = nullptr;
    QString path, folder;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool registered = false;
    OpenMode mode = OpenMode::Shared;
    TableFormat format = TableFormat::DBase;
    bool writable = false; // descriptor open for writing
    bool readOnly = true;
    bool damaged = false;
    DbfFormat::Layout L;
    QHash<QString, int> byName;
    char16_t u16[256];
    QByteArray u8[256];
    // u8 packed for the text reader: up to four bytes and their count.
    struct Utf8Of { char bytes[4]; quint8 size; } u8packed[256];
    bool multiByte = false; // a Far East page: texts decode as a whole
    bool headerTouched = false;
    qint64 stampSize = -1, stampTime = -1;
    // Written and not yet flushed: the table, its memo file; the count of
    // records appended in a batch on an exclusive open, which goes to the
    // header when the batch ends, after them.
    bool dataDirty = false, memoDirty = false, headerPending = false;
    // The first record of a batch not yet counted on the disk, and its flag.
    int batchFirst = 0;
    char batchFlag = ' ';
    // Counted records whose flag is still the end mark of a killed append.
    std::vector<int> endMarked;

    // memo
    int memoFd = -1;
    bool memoWritable = false;
    int memoBlock = 512;

    // block cache of raw records
    mutable std::vector<char> cache;
    mutable int cacheFirst = 0, cacheCount = 0;
    int cacheCapacity = 1;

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

    bool fail(const QString &text) const
    {
        error = text;
        return false;
    }
    QString name() const { return path; }

    // --- file ---
    void stamp()
    {
        struct stat sb;
        if (fd >= 0 && fstat(fd, &sb) == 0) {
            stampSize = sb.st_size;
            stampTime = qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
        }
    }
    bool changedOutside()
    {
        struct stat sb;
        if (fd < 0 || fstat(fd, &sb) != 0)
            return false;
        return sb.st_size != stampSize
               || qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec != stampTime;
    }

    // --- flushes ---
    // A post returns once its records and then its header are on disk, so
    // that a power cut leaves the table as before the post or after it; in
    // a batch (DiskIo::Batch, DbfTable::Operation) the flushes wait for its
    // end.
    bool syncFailed(const QString &file) const
    {
        return fail(QStringLiteral("Ошибка записи на диск %1: %2").arg(file, errnoText(errno)));
    }
    bool syncMemo()
    {
        if (!memoDirty)
            return true;
        if (!DiskIo::sync(memoFd))
            return syncFailed(name());
        memoDirty = false;
        return true;
    }
    // Memo blocks reach the disk before a record that points to them.
    bool memoFirst() { return DiskIo::inBatch() || syncMemo(); }
    // What was written so far on disk now, or at the end of the batch.
    bool settle()
    {
        if (DiskIo::inBatch()) {
            if (dataDirty || memoDirty || headerPending)
                DiskIo::defer(this);
            return true;
        }
        return flushNow();
    }
    bool flushNow() override
    {
        if (fd < 0)
            return true;
        if (!syncMemo())
            return false;
        if (dataDirty) {
            if (!DiskIo::sync(fd))
                return syncFailed(name());
            dataDirty = false;
        }
        if (headerPending) {
            char nh[7];
            const QDate today = headerDate();
            nh[0] = char(today.year() - 1900);
            nh[1] = char(today.month());
            nh[2] = char(today.day());
            putLe32(nh + 3, quint32(L.recordCount));
            if (!pwriteAll(fd, nh, 7, 1) || !DiskIo::sync(fd))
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
        return true;
    }
    // After the record bytes of a post: the last-update date on the first
    // write of this open, each flushed in turn.
    bool settleWithHeader()
    {
        if (!headerTouched) {
            if (!settle())
                return false;
            touchHeader();
        }
        return settle();
    }

    // The open check of the deletion flags: a counted record flagged with
    // anything but a blank or "*" (zeros of a record the disk never got,
    // say) makes the table damaged. The end mark is the flag a killed
    // append leaves on a whole record; an exclusive open mends it.
    void checkFlags()
    {
        endMarked.clear();
        if (L.readOnly || L.recordCount <= 0)
            return;
        const int length = L.recordLength;
        const int per = qMax(1, (1 << 20) / length);
        std::vector<char> block(size_t(per) * size_t(length));
        for (int first = 1; first <= L.recordCount; first += per) {
            const int n = qMin(per, L.recordCount - first + 1);
            if (!preadAll(fd, block.data(), size_t(n) * size_t(length),
                          off_t(L.headerLength) + off_t(first - 1) * length))
                return;
            for (int i = 0; i < n; ++i) {
                const char flag = block[size_t(i) * size_t(length)];
                if (flag == ' ' || flag == '*')
                    continue;
                if (flag == '\x1A') {
                    endMarked.push_back(first + i);
                    continue;
                }
                L.readOnly = true;
                L.problem = QStringLiteral("запись %1 испорчена (признак удаления «\\x%2»)")
                                .arg(first + i)
                                .arg(quint8(flag), 2, 16, QLatin1Char('0'));
                return;
            }
        }
    }

    void buildCodec()
    {
        multiByte = !singleByteCodePage(L.codePage);
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = decodeText(&c, 1, L.codePage);
            u16[b] = s.isEmpty() ? u'?' : char16_t(s.at(0).unicode());
            u8[b] = s.toUtf8();
            Utf8Of &p = u8packed[b];
            p.size = quint8(qMin<qsizetype>(u8[b].size(), 4));
            std::memset(p.bytes, 0, 4);
            std::memcpy(p.bytes, u8[b].constData(), p.size);
        }
    }

    // The open check. The header is read before the file's size: an append
    // writes its record before it counts it, so a size taken after the count
    // always holds every counted record, and an open that meets another
    // workstation's append sees the table up to the header's count. (Size
    // first, then the header, made such an open look like a damaged table.)
    bool readLayout(DbfFormat::Layout *l, QString *problem)
    {
        QByteArray head(65536 + 32, '\0');
        qsizetype got = 0;
        while (got < head.size()) {
            const ssize_t r = ::pread(fd, head.data() + got, size_t(head.size() - got), off_t(got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                *problem = QStringLiteral("ошибка чтения: %1").arg(errnoText(errno));
                return false;
            }
            if (r == 0)
                break;
            got += r;
        }
        head.truncate(got);
        struct stat sb;
        if (fstat(fd, &sb) != 0) {
            *problem = errnoText(errno);
            return false;
        }
        return DbfFormat::parseHeader(head, qMax<qint64>(sb.st_size, got), l, problem);
    }

    bool loadLayout(QString *problem)
    {
        DbfFormat::Layout l;
        // Records past the count are damage unless an append of ours is
        // under way: it marks its first record until it has counted it, and
        // counts before it unmarks. So a record seen unmarked past the count
        // is only another station's finished append when the count, read
        // again, has grown meanwhile: then everything is read again.
        for (int attempt = 0;; ++attempt) {
            if (!readLayout(&l, problem))
                return false;
            char after = '\x1A';
            QString tail;
            preadAll(fd, &after, 1, off_t(l.headerLength) + off_t(l.recordCount) * l.recordLength);
            struct stat sb;
            if (fstat(fd, &sb) != 0 || !DbfFormat::uncountedTail(l, sb.st_size, after, &tail))
                break;
            char h[8];
            if (attempt < 20 && preadAll(fd, h, 8, 0) && le32(h + 4) != l.headerCount)
                continue;
            if (!l.readOnly) {
                l.readOnly = true;
                l.problem = tail;
            }
            break;
        }
        L = l;
        byName.clear();
        for (int i = 0; i < L.fields.size(); ++i)
            if (!byName.contains(L.fields[i].name)) // a repeated name: the first field
                byName.insert(L.fields[i].name, i);
        buildCodec();
        cacheCapacity = qMax(1, (1 << 20) / L.recordLength);
        dropCache();
        stamp();
        return true;
    }

    // What a killed append can leave, mended under the exclusive lock, when
    // nobody else can be appending: a counted last record that still carries
    // the end mark as its flag gets its flag, and an uncounted tail past the
    // counted records is cut back to the end mark.
    void repairTail()
    {
        if (!writable || damaged || mode != OpenMode::Exclusive)
            return;
        const off_t end = off_t(L.headerLength) + off_t(L.recordCount) * L.recordLength;
        for (int rec : endMarked) {
            const char blank = ' ';
            if (pwriteAll(fd, &blank, 1, off_t(L.headerLength) + off_t(rec - 1) * L.recordLength))
                dataDirty = true;
        }
        endMarked.clear();
        struct stat sb;
        if (fstat(fd, &sb) == 0 && sb.st_size > end + 1) {
            char mark = 0;
            // Only a tail our append protocol marked is cut.
            if (preadAll(fd, &mark, 1, end) && mark == '\x1A') {
                const char eofMark = '\x1A';
                if (pwriteAll(fd, &eofMark, 1, end) && DiskIo::truncate(fd, end + 1))
                    dataDirty = true;
            }
        }
        if (dataDirty) {
            settle();
            stamp();
        }
    }

    void dropCache() const
    {
        cacheFirst = 0;
        cacheCount = 0;
    }

    const char *raw(int rec) const
    {
        if (rec < 1 || rec > L.recordCount || fd < 0)
            return nullptr;
        if (rec >= cacheFirst && rec < cacheFirst + cacheCount)
            return cache.data() + size_t(rec - cacheFirst) * size_t(L.recordLength);
        // Walking on reads a large block; a jump (a seek, a grid row) only
        // a few pages around the record.
        int start = rec;
        int want = cacheCapacity;
        if (cacheCount > 0 && rec == cacheFirst - 1) {
            start = qMax(1, rec - cacheCapacity + 1);
        } else if (cacheCount > 0 && rec != cacheFirst + cacheCount) {
            want = qMin(cacheCapacity, qMax(1, 16384 / L.recordLength));
            start = qMax(1, rec - want / 2);
        }
        const int count = qMin(want, L.recordCount - start + 1);
        cache.resize(size_t(cacheCapacity) * size_t(L.recordLength));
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

    void updateCache(int rec, const char *bytes)
    {
        if (rec >= cacheFirst && rec < cacheFirst + cacheCount)
            std::memcpy(cache.data() + size_t(rec - cacheFirst) * size_t(L.recordLength), bytes,
                        size_t(L.recordLength));
    }

    bool readFresh(int rec, QByteArray *out)
    {
        out->resize(L.recordLength);
        if (!preadAll(fd, out->data(), size_t(L.recordLength),
                      off_t(L.headerLength) + off_t(rec - 1) * L.recordLength))
            return fail(QStringLiteral("Ошибка чтения таблицы %1").arg(name()));
        updateCache(rec, out->constData());
        return true;
    }

    // Reads the record count again (someone may have appended).
    void rereadCount()
    {
        if (fd < 0 || damaged || headerPending)
            return;
        char h[8];
        if (!preadAll(fd, h, 8, 0))
            return;
        struct stat sb;
        if (fstat(fd, &sb) != 0)
            return;
        const qint64 whole = (sb.st_size - L.headerLength) / L.recordLength;
        const int n = int(qMin<qint64>(qMin<qint64>(le32(h + 4), whole), INT_MAX));
        if (n != L.recordCount) {
            L.recordCount = n;
            L.headerCount = quint32(n);
            dropOrder();
        }
    }

    void checkOutside()
    {
        if (fd < 0 || mode == OpenMode::Exclusive || !changedOutside())
            return;
        reload();
    }

    // Forgets all read from the file: count, cached records, indexes, order.
    void reload()
    {
        rereadCount();
        dropCache();
        dropOrder();
        stamp();
    }

    void touchHeader()
    {
        // Last-update date and the count, as every dBase writer keeps them.
        char h[8];
        const QDate today = headerDate();
        h[0] = char(L.version);
        h[1] = char(today.year() - 1900);
        h[2] = char(today.month());
        h[3] = char(today.day());
        putLe32(h + 4, quint32(L.recordCount));
        if (pwriteAll(fd, h + 1, 3, 1))
            dataDirty = true;
        headerTouched = true;
    }

    bool checkWritable() const
    {
        if (fd < 0)
            return fail(QStringLiteral("Таблица не открыта"));
        if (readOnly)
            return fail(damaged ? QStringLiteral("Таблица %1 открыта только для чтения: %2")
                                      .arg(name(), L.problem)
                                : QStringLiteral("Таблица %1 открыта только для чтения").arg(name()));
        return true;
    }

    // --- field decoding ---
    QString text(const char *p, int len) const
    {
        while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
            --len;
        if (multiByte)
            return decodeText(p, len, L.codePage);
        QString s(len, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(s.data());
        for (int i = 0; i < len; ++i)
            d[i] = u16[quint8(p[i])];
        return s;
    }

    // A field's null bit is set.
    bool isNull(const char *rec, int i) const { return DbfTypes::flagBit(rec, L, L.nullBits[i]); }

    QString memoText(const char *p, int len) const
    {
        const QVariant v = memoValue(p, len);
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    }

    // A memo block: its text, or its bytes when binary is asked for (a
    // field of bytes) or when a FoxPro block says it holds no text (a
    // picture, an object).
    QVariant memoValue(const char *p, int len, bool binary = false) const
    {
        qint64 block = 0;
        if (len == 4) {
            block = le32(p);
        } else {
            double v = 0;
            if (!parseNumber(p, len, &v) || !(v >= 0 && v < 1e15))
                return QString();
            block = qint64(v);
        }
        if (block <= 0 || memoFd < 0)
            return QString();
        struct stat sb;
        if (fstat(memoFd, &sb) != 0)
            return QString();
        const qint64 off = block * memoBlock;
        if (off >= sb.st_size)
            return QString();
        QByteArray data;
        if (L.memo == DbfFormat::MemoKind::Fpt || L.memo == DbfFormat::MemoKind::Dbt4) {
            char h[8];
            if (off + 8 > sb.st_size || !preadAll(memoFd, h, 8, off))
                return QString();
            qint64 n = 0;
            if (L.memo == DbfFormat::MemoKind::Fpt) {
                n = be32(h + 4);
                binary = binary || be32(h) != 1;
            } else if (quint8(h[0]) == 0xFF && quint8(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0) {
                n = qint64(le32(h + 4)) - 8;
            } else {
                goto dbase3;
            }
            n = qBound<qint64>(0, n, qMin<qint64>(kMaxMemo, sb.st_size - off - 8));
            data.resize(n);
            if (n > 0 && !preadAll(memoFd, data.data(), size_t(n), off + 8))
                return QString();
        } else {
        dbase3:
            qint64 at = off;
            const qint64 limit = qMin<qint64>(sb.st_size, off + kMaxMemo);
            char chunk[512];
            while (at < limit) {
                const qint64 n = qMin<qint64>(512, limit - at);
                if (!preadAll(memoFd, chunk, size_t(n), at))
                    break;
                const void *z = std::memchr(chunk, 0x1A, size_t(n));
                if (z) {
                    data.append(chunk, static_cast<const char *>(z) - chunk);
                    break;
                }
                data.append(chunk, n);
                at += n;
            }
        }
        if (binary)
            return data;
        if (multiByte)
            return decodeText(data, L.codePage);
        QString s(data.size(), Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(s.data());
        for (qsizetype i = 0; i < data.size(); ++i)
            d[i] = u16[quint8(data[i])];
        return s;
    }

    QVariant value(const char *rec, int i) const
    {
        const FieldDef &f = L.fields[i];
        const char *p = rec + L.offsets[i];
        if (L.nullFlagsOffset >= 0) [[unlikely]]
            return flaggedValue(rec, i);
        return plainValue(p, f.length, f);
    }

    QVariant plainValue(const char *p, int len, const FieldDef &f) const
    {
        switch (f.type) {
        case 'C':
            return text(p, len);
        case 'N':
        case 'F': {
            double v;
            if (!parseNumber(p, len, &v))
                return QVariant();
            if (fieldKind(f) == FieldKind::Float)
                return v;
            // Damaged text such as "9e99" in a narrow field is no integer.
            if (!(std::fabs(v) < 9.0e18))
                return QVariant();
            return qint64(v);
        }
        case 'D': {
            const QDate dt = parseDate(p);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        case 'L':
            switch (p[0]) {
            case 'T': case 't': case 'Y': case 'y': return true;
            case 'F': case 'f': case 'N': case 'n': return false;
            default: return QVariant();
            }
        case 'I':
        case '+':
            return qint64(qint32(le32(p)));
        default:
            return otherValue(p, len, f);
        }
    }

    // A field of a table with _NullFlags: null by its bit, a V or Q field
    // as long as its last byte says when its length bit is set.
    Q_DECL_COLD_FUNCTION QVariant flaggedValue(const char *rec, int i) const
    {
        const FieldDef &f = L.fields[i];
        const char *p = rec + L.offsets[i];
        if (isNull(rec, i))
            return QVariant();
        int len = f.length;
        if (DbfTypes::flagBit(rec, L, L.lengthBits[i]))
            len = qMin(len - 1, int(quint8(p[len - 1])));
        return plainValue(p, len, f);
    }

    // Memo and binary fields, and Visual FoxPro's types.
    QVariant otherValue(const char *p, int len, const FieldDef &f) const
    {
        switch (f.type) {
        case 'M':
            return memoValue(p, len);
        case 'G':
        case 'P':
            // What the block says it holds; in a dBase memo file, bytes.
            return memoValue(p, len, L.memo != DbfFormat::MemoKind::Fpt);
        case 'W':
            return memoValue(p, len, true);
        case 'B':
            if (!L.foxPro)
                return memoValue(p, len, true);
            return DbfTypes::float64(p);
        case 'O':
            return DbfTypes::float64(p);
        case 'Y':
            return DbfTypes::currency(p);
        case 'T':
            return DbfTypes::dateTime(p);
        case 'Q':
            return QByteArray(p, len);
        default: // C and V cut to their length, unknown types as text
            return text(p, len);
        }
    }

    // A number right-aligned in its field; a value too wide for it is
    // refused rather than cut.
    bool putNumber(char *p, const FieldDef &f, double x) const
    {
        char buf[NumberText::kFixedCapacity];
        int n = NumberText::formatFixedTo(buf, x, f.decimals);
        if (n > 0 && buf[0] == '-' && std::all_of(buf + 1, buf + n, [](char c) { return c == '0' || c == '.'; })) {
            std::memmove(buf, buf + 1, size_t(n - 1));
            --n;
        }
        if (n > f.length)
            return fail(QStringLiteral("Значение %1 не помещается в поле %2 таблицы %3")
                            .arg(NumberText::format(x), f.name, name()));
        std::memset(p, ' ', size_t(f.length - n));
        std::memcpy(p + f.length - n, buf, size_t(n));
        return true;
    }

    // Text in the table's page; a character the page has not is refused
    // with a message naming the field, never stored as "?".
    bool encodeFor(const FieldDef &f, const QString &text, QByteArray *out) const
    {
        QChar bad;
        if (encodeTextExact(text, L.codePage, out, &bad))
            return true;
        return fail(QStringLiteral("Символ «%1» нельзя записать в поле %2 таблицы %3: его нет в кодовой странице %4")
                        .arg(bad, f.name, name())
                        .arg(int(L.codePage)));
    }

    bool setField(QByteArray *rec, int i, const QVariant &v)
    {
        const FieldDef &f = L.fields[i];
        const bool null = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()
                                          && f.type != 'C' && f.type != 'M');
        if (L.nullBits.value(i, -1) >= 0) {
            // A nullable field of Visual FoxPro: null is its bit, with the
            // field's bytes blank.
            const bool wasNull = isNull(rec->constData(), i);
            DbfTypes::setFlagBit(rec->data(), L, L.nullBits[i], false);
            if (v.isNull()) {
                const QByteArray blank = q->blankRecord();
                std::memcpy(rec->data() + L.offsets[i], blank.constData() + L.offsets[i], size_t(f.length));
                DbfTypes::setFlagBit(rec->data(), L, L.nullBits[i], true);
                return true;
            }
            if (!setValueOf(rec, i, v, null)) {
                DbfTypes::setFlagBit(rec->data(), L, L.nullBits[i], wasNull);
                return false;
            }
            return true;
        }
        return setValueOf(rec, i, v, null);
    }

    // A value given for a number field: a text in the system's notation
    // (a comma taken for the point) or a number; false when it is neither.
    static bool numberOf(const QVariant &v, double *x)
    {
        bool ok = true;
        if (v.typeId() == QMetaType::QString) {
            QString s = v.toString().trimmed();
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            const auto n = NumberText::parse(s);
            ok = n.has_value();
            *x = n.value_or(0);
        } else {
            *x = v.toDouble(&ok);
        }
        return ok && std::isfinite(*x);
    }

    bool setValueOf(QByteArray *rec, int i, const QVariant &v, bool null)
    {
        const FieldDef &f = L.fields[i];
        char *p = rec->data() + L.offsets[i];
        const int len = f.length;
        switch (f.type) {
        case 'C': {
            QString t = v.toString();
            QByteArray b;
            if (!encodeFor(f, t, &b))
                return false;
            // A Far East letter is never cut in half.
            while (multiByte && b.size() > len && !t.isEmpty()) {
                t.chop(t.size() > 1 && t.back().isLowSurrogate() ? 2 : 1);
                encodeTextExact(t, L.codePage, &b);
            }
            std::memset(p, ' ', size_t(len));
            std::memcpy(p, b.constData(), size_t(qMin<qsizetype>(b.size(), len)));
            return true;
        }
        case 'T': {
            if (null) {
                std::memset(p, 0, 8);
                return true;
            }
            QDateTime dt;
            if (v.typeId() == QMetaType::QDateTime)
                dt = v.toDateTime();
            else if (v.typeId() == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
            else {
                const QString s = v.toString().trimmed();
                dt = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
                if (!dt.isValid())
                    dt = QDateTime(QDate::fromString(s, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
                if (!dt.isValid())
                    dt = QDateTime::fromString(s, Qt::ISODateWithMs);
            }
            if (!DbfTypes::putDateTime(p, dt))
                return fail(QStringLiteral("«%1» не дата и время (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
            return true;
        }
        case 'Y':
        case 'B': {
            double x = 0;
            if (!null && !numberOf(v, &x))
                return fail(QStringLiteral("«%1» не число (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
            if (f.type == 'B') {
                DbfTypes::putFloat64(p, x);
                return true;
            }
            if (!DbfTypes::putCurrency(p, x))
                return fail(QStringLiteral("Значение %1 не помещается в поле %2 таблицы %3")
                                .arg(NumberText::format(x), f.name, name()));
            return true;
        }
        case 'N':
        case 'F': {
            if (null) {
                std::memset(p, ' ', size_t(len));
                return true;
            }
            double x = 0;
            if (!numberOf(v, &x))
                return fail(QStringLiteral("«%1» не число (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
            return putNumber(p, f, x);
        }
        case 'D': {
            if (null) {
                std::memset(p, ' ', 8);
                return true;
            }
            QDate dt;
            if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                dt = v.toDate();
            else
                dt = QDate::fromString(v.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
            int y = 0, m = 0, dd = 0;
            dt.getDate(&y, &m, &dd);
            if (!dt.isValid() || y < 1 || y > 9999)
                return fail(QStringLiteral("«%1» не дата (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
            putDate(p, y, m, dd);
            return true;
        }
        case 'L': {
            if (null) {
                p[0] = ' ';
                return true;
            }
            bool b = v.toBool();
            if (v.typeId() == QMetaType::QString) {
                const QString t = v.toString().trimmed().toUpper();
                b = t == QLatin1String("T") || t == QLatin1String(".T.") || t == QLatin1String("TRUE")
                    || t == QLatin1String("Y") || t == QLatin1String("1");
            }
            p[0] = b ? 'T' : 'F';
            return true;
        }
        case 'I': {
            bool ok = true;
            double x = 0;
            if (!null) {
                if (v.typeId() == QMetaType::QString)
                    x = NumberText::parse(v.toString().trimmed()).value_or(std::nan(""));
                else
                    x = v.toDouble(&ok);
            }
            if (!ok || !std::isfinite(x) || x < -2147483648.0 || x > 2147483647.0)
                return fail(QStringLiteral("Значение %1 не помещается в поле %2 таблицы %3")
                                .arg(v.toString(), f.name, name()));
            putLe32(p, quint32(qint32(std::llround(x))));
            return true;
        }
        case 'M':
            return writeMemo(f, p, len, null ? QString() : v.toString());
        default:
            return fail(QStringLiteral("Поле %1 таблицы %2 нельзя изменить").arg(f.name, name()));
        }
    }

    bool writeMemo(const FieldDef &f, char *p, int len, const QString &value)
    {
        if (value.isEmpty()) {
            if (len == 4)
                putLe32(p, 0);
            else
                std::memset(p, ' ', size_t(len));
            return true;
        }
        if (memoFd < 0 || !memoWritable)
            return fail(QStringLiteral("Файл примечаний таблицы %1 недоступен для записи").arg(name()));
        QByteArray data;
        if (!encodeFor(f, value, &data))
            return false;
        if (data.size() > kMaxMemo)
            return fail(QStringLiteral("Примечание длиннее %1 байт").arg(kMaxMemo));
        // Allocation of memo blocks is serialised by the table's header lock.
        lockRange(fd, F_WRLCK, kHeaderLockStart, kHeaderLockLength, true);
        bool ok = false;
        char h[8];
        if (preadAll(memoFd, h, 8, 0)) {
            const bool fpt = L.memo == DbfFormat::MemoKind::Fpt;
            const quint32 next = fpt ? be32(h) : le32(h);
            QByteArray block;
            if (fpt) {
                block.resize(8);
                putBe32(block.data(), 1);
                putBe32(block.data() + 4, quint32(data.size()));
                block += data;
            } else if (L.memo == DbfFormat::MemoKind::Dbt4) {
                block.resize(8);
                block[0] = char(0xFF);
                block[1] = char(0xFF);
                block[2] = 0x08;
                block[3] = 0;
                putLe32(block.data() + 4, quint32(data.size() + 8));
                block += data;
            } else {
                block = data + QByteArray("\x1A\x1A", 2);
            }
            const int blocks = int((block.size() + memoBlock - 1) / memoBlock);
            block.resize(qsizetype(blocks) * memoBlock, '\0');
            if (next > 0 && pwriteAll(memoFd, block.constData(), size_t(block.size()), off_t(next) * memoBlock)) {
                char nh[4];
                if (fpt)
                    putBe32(nh, next + quint32(blocks));
                else
                    putLe32(nh, next + quint32(blocks));
                ok = pwriteAll(memoFd, nh, 4, 0);
                memoDirty = true;
                if (ok) {
                    if (len == 4) {
                        putLe32(p, next);
                    } else {
                        const QByteArray num = QByteArray::number(next).rightJustified(len, ' ');
                        std::memcpy(p, num.constData(), size_t(len));
                    }
                }
            }
        }
        lockRange(fd, F_UNLCK, kHeaderLockStart, kHeaderLockLength, false);
        if (!ok)
            return fail(QStringLiteral("Ошибка записи примечания таблицы %1").arg(name()));
        return true;
    }

    // --- filter and visibility ---
    bool visible(int rec) const
    {
        const char *r = raw(rec);
        if (!r || r[0] == '*')
            return false;
        if (filter.isEmpty())
            return true;
        return filter.matches([this, r](int f) { return value(r, f); });
    }

    // --- indexes ---
    // A record given and a field of it.
    bool inRecord(const char *record, int index) const { return record && index >= 0 && index < L.fields.size(); }

    // The (last) tag of that name, -1 when there is none.
    int tagNamed(const QString &name) const
    {
        int found = -1;
        for (size_t i = 0; i < tags.size(); ++i)
            if (tags[i].def.name == name)
                found = int(i);
        return found;
    }

    // The order of the tag's entries, for sorts and searches.
    auto inOrder(const Tag &t) const
    {
        return [this, &t](const Entry &a, const Entry &b) { return less(t, a, b); };
    }

    bool less(const Tag &t, const Entry &a, const Entry &b) const
    {
        int c;
        if (t.key.isNumeric())
            c = a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
        else
            c = a.text.compare(b.text);
        if (t.def.descending)
            c = -c;
        return c != 0 ? c < 0 : a.rec < b.rec;
    }

    Entry entryOf(const Tag &t, const char *r, int rec) const
    {
        Entry e;
        e.rec = rec;
        const QVariant k = t.key.keyOf([this, r](int f) { return value(r, f); });
        if (t.key.isNumeric())
            e.num = k.toDouble();
        else
            e.text = k.toString();
        return e;
    }

    void build(Tag &t)
    {
        if (t.built)
            return;
        t.entries.clear();
        t.entries.reserve(size_t(L.recordCount));
        for (int rec = 1; rec <= L.recordCount; ++rec) {
            const char *r = raw(rec);
            if (!r)
                break;
            t.entries.push_back(entryOf(t, r, rec));
        }
        std::sort(t.entries.begin(), t.entries.end(), inOrder(t));
        t.built = true;
        posValid = false;
    }

    void removeEntry(Tag &t, const char *oldRecord, int rec)
    {
        if (!t.built)
            return;
        const Entry e = entryOf(t, oldRecord, rec);
        auto it = std::lower_bound(t.entries.begin(), t.entries.end(), e, inOrder(t));
        if (it != t.entries.end() && it->rec == rec) {
            t.entries.erase(it);
        } else {
            // Should not happen; fall back to a search by number.
            auto jt = std::find_if(t.entries.begin(), t.entries.end(), [rec](const Entry &x) { return x.rec == rec; });
            if (jt != t.entries.end())
                t.entries.erase(jt);
        }
        posValid = false;
    }

    void insertEntry(Tag &t, const char *record, int rec)
    {
        if (!t.built)
            return;
        const Entry e = entryOf(t, record, rec);
        auto it = std::lower_bound(t.entries.begin(), t.entries.end(), e, inOrder(t));
        t.entries.insert(it, e);
        posValid = false;
    }

    static bool isOurIndexFile(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) && f.readLine(64).trimmed() == kIndexMagic;
    }

    // ".CDX" for FoxPro, ".MDX" for dBase; a table opened as the other type
    // still finds its tags in our file of the other name.
    QString indexPath() const
    {
        const QFileInfo fi(path);
        const bool fox = format == TableFormat::FoxPro;
        const QString own = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + (fox ? QStringLiteral(".CDX") : QStringLiteral(".MDX")));
        if (QFile::exists(own))
            return own;
        const QString other = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + (fox ? QStringLiteral(".MDX") : QStringLiteral(".CDX")));
        return isOurIndexFile(other) ? other : own;
    }

    // Temporary files that a killed writer of this table left behind: a pack,
    // an empty, a sort, a rebuild, an index or memo file written anew. Every
    // writer names them as SafeFile does; only called under the exclusive
    // lock, when nobody can be writing one.
    void removeLeftovers() const
    {
        const QFileInfo fi(path);
        const QString base = fi.completeBaseName();
        QStringList names{fi.fileName()};
        for (const char *ext : {".DBT", ".FPT", ".MDX", ".CDX"})
            names << base + QLatin1String(ext);
        QDir dir(fi.absolutePath());
        for (const QString &n : SafeFile::leftovers(fi.absolutePath(), names))
            dir.remove(n);
    }

    void loadIndexFile()
    {
        tags.clear();
        active = -1;
        indexForeign = false;
        QFile f(indexPath());
        if (!f.exists() || !f.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = f.read(1 << 20);
        const QList<QByteArray> lines = bytes.split('\n');
        if (lines.isEmpty() || lines[0].trimmed() != kIndexMagic) {
            indexForeign = true;
            return;
        }
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> parts = lines[i].split('\t');
            if (parts.size() < 4 || parts[0] != "TAG")
                continue;
            Tag t;
            t.def.name = QString::fromUtf8(parts[1]).trimmed().toUpper();
            t.def.expression = QString::fromUtf8(parts[2]).trimmed();
            t.def.descending = parts[3].trimmed() == "D";
            // A tag that no longer fits the table's fields is dropped.
            if (t.def.name.isEmpty() || !t.key.parse(t.def.expression, L.fields))
                continue;
            tags.push_back(std::move(t));
        }
    }

    bool saveIndexFile()
    {
        const QString p = indexPath();
        if (tags.empty() && !QFile::exists(p))
            return true;
        QByteArray out(kIndexMagic);
        out += '\n';
        for (const Tag &t : tags)
            out += "TAG\t" + t.def.name.toUtf8() + '\t' + t.def.expression.toUtf8() + '\t'
                   + (t.def.descending ? "D" : "A") + '\n';
        QString err;
        if (!SafeFile::writeAtomic(p, out, &err))
            return fail(QStringLiteral("Ошибка записи индекса %1: %2").arg(p, err));
        indexForeign = false;
        // The header may still promise a production index of dBase or a
        // structural one of FoxPro; ours is neither, so other programs must
        // not look for one.
        if ((L.flags & 0x01) && writable && !readOnly) {
            const char zero = char(L.flags & ~0x01);
            if (pwriteAll(fd, &zero, 1, 28)) {
                L.flags = quint8(zero);
                dataDirty = true;
                settle();
            }
        }
        return true;
    }

    // --- order ---
    void ensureOrder()
    {
        if (active >= 0)
            build(tags[size_t(active)]);
    }
    int orderSize() const
    {
        return active < 0 ? L.recordCount : int(tags[size_t(active)].entries.size());
    }
    int recAt(int p) const { return active < 0 ? p + 1 : tags[size_t(active)].entries[size_t(p)].rec; }
    int posOfRec(int rec)
    {
        if (active < 0)
            return rec - 1;
        if (!posValid) {
            const auto &e = tags[size_t(active)].entries;
            posOf.assign(size_t(L.recordCount) + 1, -1);
            for (size_t i = 0; i < e.size(); ++i)
                if (e[i].rec >= 0 && e[i].rec <= L.recordCount)
                    posOf[size_t(e[i].rec)] = int(i);
            posValid = true;
        }
        return rec >= 0 && rec < int(posOf.size()) ? posOf[size_t(rec)] : -1;
    }
    int findFrom(int p, int step) const
    {
        const int n = orderSize();
        for (; p >= 0 && p < n; p += step)
            if (visible(recAt(p)))
                return p;
        return -1;
    }
    void setCurrent(int p)
    {
        pos = p;
        cur = recAt(p);
        const char *r = raw(cur);
        curBuf = r ? QByteArray(r, L.recordLength) : QByteArray();
    }
    void setEmpty()
    {
        pos = -1;
        cur = 0;
        curBuf.clear();
        eof = bof = true;
    }

    void ensureRows() const
    {
        if (rowsValid)
            return;
        const_cast<Impl *>(this)->ensureOrder();
        rows.clear();
        rowOf.assign(size_t(L.recordCount) + 1, -1);
        const int n = orderSize();
        for (int p = 0; p < n; ++p) {
            const int rec = recAt(p);
            if (visible(rec)) {
                rowOf[size_t(rec)] = int(rows.size());
                rows.push_back(rec);
            }
        }
        rowsValid = true;
    }

    void invalidateRows()
    {
        rowsValid = false;
    }

    void dropIndexes()
    {
        for (Tag &t : tags) {
            t.built = false;
            t.entries.clear();
        }
    }

    // Indexes and the browse order are built again on the next move.
    void dropOrder()
    {
        dropIndexes();
        invalidateRows();
        posValid = false;
    }

    // The current record, writable and, while shared, locked against other
    // users (kept in lockedRec).
    bool lockCurrent()
    {
        if (!checkWritable())
            return false;
        if (cur == 0)
            return fail(QStringLiteral("Нет текущей записи в таблице %1").arg(name()));
        if (mode == OpenMode::Shared) {
            if (!lockRange(fd, F_WRLCK, kRecordLockBase + cur, 1, false) && errno != EINVAL) {
                if (heldRecords().contains(dev, ino, cur))
                    return true; // our own hold: this process is the one editing it
                return fail(QStringLiteral("Запись %1 таблицы %2 изменяет другой пользователь").arg(cur).arg(name()));
            }
            lockedRec = cur;
        }
        return true;
    }

    void unlockRecord()
    {
        if (lockedRec > 0 && fd >= 0)
            lockRange(fd, F_UNLCK, kRecordLockBase + lockedRec, 1, false);
        lockedRec = 0;
    }

    bool browseMode()
    {
        if (st == State::Edit || st == State::Insert)
            return q->post();
        return true;
    }

    // An open table, any edit posted: ready to move.
    bool browsable()
    {
        if (fd < 0)
            return fail(QStringLiteral("Таблица не открыта"));
        return browseMode();
    }

    // first() / last(): the first visible record seen from one end.
    void toEnd(int dir)
    {
        checkOutside();
        rereadCount();
        ensureOrder();
        const int p = dir > 0 ? findFrom(0, 1) : findFrom(orderSize() - 1, -1);
        if (p < 0) {
            setEmpty();
            return;
        }
        setCurrent(p);
        bof = dir > 0;
        eof = dir < 0;
    }

    // next() / prior(): false where there is no record that way; the end
    // flag of that side is then set.
    bool stepOne(int dir)
    {
        ensureOrder();
        bool &end = dir > 0 ? eof : bof;
        bool &start = dir > 0 ? bof : eof;
        if (cur == 0) {
            end = true;
            return false;
        }
        const int p = findFrom(pos + dir, dir);
        start = false;
        if (p < 0) {
            end = true;
            return false;
        }
        setCurrent(p);
        end = false;
        return true;
    }

    // pack() / emptyTable(): the table written anew, its first record current.
    bool rewriteFromFirst(bool keepRecords)
    {
        if (!rewrite(keepRecords))
            return false;
        q->first();
        emit q->dataReset();
        return true;
    }

    // Writes the whole table anew (pack, empty) through a temporary file that
    // replaces the original only when complete.
    bool rewrite(bool keepRecords)
    {
        if (!checkWritable())
            return false;
        if (mode != OpenMode::Exclusive)
            return fail(QStringLiteral("Для этой операции таблица %1 должна быть открыта монопольно").arg(name()));
        if (st == State::Edit || st == State::Insert)
            q->cancel();
        QByteArray head(L.headerLength, '\0');
        if (!preadAll(fd, head.data(), size_t(L.headerLength), 0))
            return fail(QStringLiteral("Ошибка чтения таблицы %1").arg(name()));
        QByteArray body;
        int kept = 0;
        if (keepRecords) {
            body.reserve(qsizetype(L.recordCount) * L.recordLength + 1);
            for (int rec = 1; rec <= L.recordCount; ++rec) {
                const char *r = raw(rec);
                if (!r)
                    return fail(QStringLiteral("Ошибка чтения таблицы %1").arg(name()));
                if (r[0] == '*')
                    continue;
                body.append(r, L.recordLength);
                ++kept;
            }
        }
        body.append('\x1A');
        putLe32(head.data() + 4, quint32(kept));
        const QDate today = QDate::currentDate();
        head[1] = char(today.year() - 1900);
        head[2] = char(today.month());
        head[3] = char(today.day());

        QByteArray tmpl;
        QString tmpError;
        const int nfd = SafeFile::createTemporary(path, &tmpl, &tmpError);
        if (nfd < 0)
            return fail(QStringLiteral("Не удаётся создать временный файл для таблицы %1: %2").arg(name(), tmpError));
        bool ok = pwriteAll(nfd, head.constData(), size_t(head.size()), 0)
                  && pwriteAll(nfd, body.constData(), size_t(body.size()), off_t(head.size()));
        // The new file is ours alone before anyone can reach it by name.
        ok = ok && lockRange(nfd, F_WRLCK, kAccessLock, 1, false);
        if (!ok) {
            const int e = errno;
            ::close(nfd);
            ::unlink(tmpl.constData());
            return fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(name(), errnoText(e)));
        }
        if (!SafeFile::commitTemporary(nfd, tmpl, path, &tmpError)) {
            ::close(nfd);
            return fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(name(), tmpError));
        }
        // Swap descriptors and the registry entry to the new file.
        if (registered)
            registry().release(dev, ino, mode);
        ::close(fd);
        fd = nfd;
        dataDirty = headerPending = false;
        batchFirst = 0;
        struct stat nb;
        fstat(fd, &nb);
        dev = nb.st_dev;
        ino = nb.st_ino;
        registered = registry().take(dev, ino, mode);
        QString problem;
        if (!loadLayout(&problem))
            return fail(QStringLiteral("Таблица %1 повреждена: %2").arg(name(), problem));
        dropOrder();
        return true;
    }
};

// ---------------------------------------------------------------------------

DbfTable::DbfTable(QObject *parent) : Dataset(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

DbfTable::~DbfTable() { close(); }

QString DbfTable::tablePath(const QString &folder, const QString &fileName)
{
    QString name = fileName.trimmed();
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".DBF");
    return folder.isEmpty() ? PathResolver::resolve(name) : PathResolver::resolveIn(folder, name);
}

bool DbfTable::open(const QString &folder, const QString &fileName, OpenMode mode, TableFormat format)
{
    close();
    d->error.clear();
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
            return d->fail(QStringLiteral("Не удаётся открыть таблицу %1: %2").arg(p, errnoText(e)));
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
            return d->fail(mode == OpenMode::Exclusive
                               ? QStringLiteral("Таблица %1 занята другим пользователем").arg(p)
                               : QStringLiteral("Таблица %1 открыта монопольно другим пользователем").arg(p));
        }
        const bool locked = lockRange(fd, mode == OpenMode::Exclusive ? F_WRLCK : F_RDLCK, kAccessLock, 1, false);
        const int lockErr = errno;
        if (!locked && lockErr != EINVAL) {
            registry().release(sb.st_dev, sb.st_ino, mode);
            ::close(fd);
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
        break;
    }
    if (d->fd < 0)
        return d->fail(QStringLiteral("Не удаётся открыть таблицу %1").arg(p));

    QString problem;
    if (!d->loadLayout(&problem)) {
        const QString msg = QStringLiteral("Таблица %1 повреждена: %2").arg(p, problem);
        close();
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

    d->loadIndexFile();
    if (mode == OpenMode::Exclusive && d->writable) {
        d->removeLeftovers();
        d->repairTail();
    }
    d->st = State::Browse;
    first();
    return true;
}

void DbfTable::close()
{
    if (!d)
        return;
    d->unlockRecord();
    for (const auto &h : d->holds)
        heldRecords().remove(d->dev, d->ino, h.first);
    // Writes of a batch still open are flushed now: nobody else will.
    DiskIo::forget(d.get());
    d->flushNow();
    if (d->fd >= 0)
        ::close(d->fd); // releases every lock of this descriptor
    if (d->registered)
        registry().release(d->dev, d->ino, d->mode);
    if (d->memoFd >= 0)
        ::close(d->memoFd);
    const QString keepError = d->error;
    DbfTable *q = d->q;
    d = std::make_unique<Impl>();
    d->q = q;
    d->error = keepError;
}

bool DbfTable::create(const QString &folder, const QString &fileName, const FieldDefs &fieldsIn,
                      TableFormat format, QString *error)
{
    const QString p = tablePath(folder, fileName);
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    FieldDefs fields = fieldsIn;
    QString problem;
    if (!DbfFormat::checkNewFields(&fields, &problem))
        return fail(QStringLiteral("Не удаётся создать таблицу %1: %2").arg(p, problem));
    const bool fox = format == TableFormat::FoxPro;

    // An existing table is replaced only while nobody holds it; our lock on
    // it is kept until the new file stands in its place.
    int guard = -1;
    const QByteArray native = QFile::encodeName(p);
    struct stat sb;
    if (::stat(native.constData(), &sb) == 0) {
        if (registry().busy(sb.st_dev, sb.st_ino))
            return fail(QStringLiteral("Таблица %1 занята другим пользователем").arg(p));
        guard = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (guard < 0)
            return fail(QStringLiteral("Не удаётся заменить таблицу %1: %2").arg(p, errnoText(errno)));
        if (!lockRange(guard, F_WRLCK, kAccessLock, 1, false) && errno != EINVAL) {
            ::close(guard);
            return fail(QStringLiteral("Таблица %1 занята другим пользователем").arg(p));
        }
    }
    QByteArray bytes = DbfFormat::buildHeader(fields, fox, 0);
    bytes.append('\x1A');
    QString err;
    bool ok = SafeFile::writeAtomic(p, bytes, &err);
    if (ok) {
        const QFileInfo fi(p);
        const bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return f.type == 'M'; });
        if (memo) {
            QByteArray mh(512, '\0');
            if (fox) {
                putBe32(mh.data(), 512 / 64);
                mh[6] = 0;
                mh[7] = 64;
            } else {
                putLe32(mh.data(), 1);
                mh[16] = 0x03;
            }
            const QString mp = PathResolver::resolveIn(fi.absolutePath(),
                                                       fi.completeBaseName() + (fox ? QStringLiteral(".FPT") : QStringLiteral(".DBT")));
            ok = SafeFile::writeAtomic(mp, mh, &err);
        }
        // Index tags of a former table of that name do not fit the new one.
        for (const char *ext : {".MDX", ".CDX"}) {
            const QString ip = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + QLatin1String(ext));
            QFile f(ip);
            if (f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == kIndexMagic) {
                f.close();
                SafeFile::removeFile(ip);
            }
        }
    }
    if (guard >= 0)
        ::close(guard);
    if (!ok)
        return fail(QStringLiteral("Не удаётся создать таблицу %1: %2").arg(p, err));
    return true;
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

bool DbfTable::first()
{
    if (!d->browsable())
        return false;
    d->toEnd(1);
    emit currentChanged();
    return true;
}

bool DbfTable::next()
{
    if (!d->browsable())
        return false;
    if (d->stepOne(1))
        emit currentChanged();
    return true;
}

bool DbfTable::prior()
{
    if (!d->browsable())
        return false;
    if (d->stepOne(-1))
        emit currentChanged();
    return true;
}

bool DbfTable::last()
{
    if (!d->browsable())
        return false;
    d->toEnd(-1);
    emit currentChanged();
    return true;
}

int DbfTable::moveBy(int n)
{
    if (d->fd < 0 || !d->browseMode() || d->cur == 0)
        return 0;
    d->ensureOrder();
    int moved = 0;
    const int step = n > 0 ? 1 : -1;
    int p = d->pos;
    while (moved != n) {
        const int q = d->findFrom(p + step, step);
        if (q < 0) {
            if (step > 0)
                d->eof = true;
            else
                d->bof = true;
            break;
        }
        p = q;
        moved += step;
    }
    if (p != d->pos) {
        d->setCurrent(p);
        if (step > 0)
            d->bof = false;
        else
            d->eof = false;
        emit currentChanged();
    }
    return moved;
}

bool DbfTable::eof() const { return d->eof; }
bool DbfTable::bof() const { return d->bof; }

int DbfTable::recordCount() const
{
    if (d->fd < 0)
        return 0;
    d->ensureRows();
    return int(d->rows.size());
}

int DbfTable::recNo() const { return d->st == State::Insert ? 0 : d->cur; }

bool DbfTable::goToRecord(int recNo)
{
    if (!d->browsable())
        return false;
    if (recNo < 1 || recNo > d->L.recordCount)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    if (!d->visible(recNo))
        return d->fail(QStringLiteral("Запись %1 таблицы %2 удалена или не проходит фильтр").arg(recNo).arg(d->name()));
    d->ensureOrder();
    const int p = d->posOfRec(recNo);
    if (p < 0)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    d->setCurrent(p);
    d->eof = d->bof = false;
    emit currentChanged();
    return true;
}

int DbfTable::currentRow() const
{
    if (d->fd < 0 || d->cur == 0)
        return -1;
    d->ensureRows();
    return d->cur < int(d->rowOf.size()) ? d->rowOf[size_t(d->cur)] : -1;
}

bool DbfTable::moveToRow(int row)
{
    if (d->fd < 0)
        return false;
    d->ensureRows();
    if (row < 0 || row >= int(d->rows.size()))
        return d->fail(QStringLiteral("Нет строки %1 в таблице %2").arg(row + 1).arg(d->name()));
    return goToRecord(d->rows[size_t(row)]);
}

bool DbfTable::rowValues(int row, QVariantList *values) const
{
    values->clear();
    if (d->fd < 0)
        return false;
    d->ensureRows();
    if (row < 0 || row >= int(d->rows.size()))
        return false;
    const char *r = d->raw(d->rows[size_t(row)]);
    if (!r)
        return false;
    const int n = int(d->L.fields.size());
    values->reserve(n);
    for (int i = 0; i < n; ++i)
        values->append(d->value(r, i));
    return true;
}

const DbfTable *DbfTable::recordTable(QList<int> *fieldOfColumn) const
{
    fieldOfColumn->clear();
    for (int i = 0; i < d->L.fields.size(); ++i)
        fieldOfColumn->append(i);
    return this;
}

const char *DbfTable::rowRecord(int row) const
{
    if (d->fd < 0)
        return nullptr;
    d->ensureRows();
    if (row < 0 || row >= int(d->rows.size()))
        return nullptr;
    return d->raw(d->rows[size_t(row)]);
}

int DbfTable::recNoOfRow(int row) const
{
    if (d->fd < 0)
        return 0;
    d->ensureRows();
    return row >= 0 && row < int(d->rows.size()) ? d->rows[size_t(row)] : 0;
}

int DbfTable::rowOfRecNo(int recNo) const
{
    if (d->fd < 0)
        return -1;
    d->ensureRows();
    return recNo >= 0 && recNo < int(d->rowOf.size()) ? d->rowOf[size_t(recNo)] : -1;
}

QVariant DbfTable::value(int index) const
{
    if (index < 0 || index >= d->L.fields.size())
        return QVariant();
    const QByteArray &b = (d->st == State::Edit || d->st == State::Insert) ? d->editBuf : d->curBuf;
    if (b.size() != d->L.recordLength)
        return QVariant();
    return d->value(b.constData(), index);
}

bool DbfTable::setValue(int index, const QVariant &value)
{
    if (d->st != State::Edit && d->st != State::Insert)
        return d->fail(QStringLiteral("Таблица %1 не в режиме редактирования").arg(d->name()));
    if (index < 0 || index >= d->L.fields.size())
        return d->fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(index + 1).arg(d->name()));
    return d->setField(&d->editBuf, index, value);
}

Dataset::State DbfTable::state() const { return d->st; }
bool DbfTable::isReadOnly() const { return d->fd < 0 || d->readOnly; }

bool DbfTable::edit()
{
    if (d->st == State::Edit || d->st == State::Insert)
        return true;
    if (!d->lockCurrent())
        return false;
    QByteArray fresh;
    if (!d->readFresh(d->cur, &fresh)) {
        d->unlockRecord();
        return false;
    }
    if (fresh[0] == '*') {
        d->unlockRecord();
        return d->fail(QStringLiteral("Запись %1 таблицы %2 удалена").arg(d->cur).arg(d->name()));
    }
    d->curBuf = fresh;
    d->editBuf = fresh;
    d->st = State::Edit;
    return true;
}

bool DbfTable::append()
{
    if (!d->checkWritable())
        return false;
    if (!d->browseMode())
        return false;
    d->editBuf = blankRecord();
    d->st = State::Insert;
    return true;
}

bool DbfTable::post()
{
    if (d->st == State::Browse || d->st == State::Inactive)
        return true;
    if (d->st == State::Edit) {
        const int rec = d->cur;
        const QByteArray old = d->curBuf;
        if (!writeRecord(rec, d->editBuf))
            return false;
        Q_UNUSED(old);
        d->curBuf = d->editBuf;
        d->st = State::Browse;
        d->unlockRecord();
        if (d->active >= 0)
            d->pos = d->posOfRec(rec);
        if (d->active >= 0 || !d->filter.isEmpty())
            emit dataReset();
        else
            emit recordChanged(rec);
        return true;
    }
    const int rec = appendRecord(d->editBuf);
    if (rec <= 0)
        return false;
    d->st = State::Browse;
    d->ensureOrder();
    const int p = d->posOfRec(rec);
    if (p >= 0) {
        d->setCurrent(p);
        d->eof = d->bof = false;
    }
    emit dataReset();
    emit currentChanged();
    return true;
}

void DbfTable::cancel()
{
    if (d->st == State::Edit || d->st == State::Insert)
        d->st = State::Browse;
    d->editBuf.clear();
    d->unlockRecord();
}

bool DbfTable::deleteRecord()
{
    if (d->st == State::Insert) {
        cancel();
        return true;
    }
    if (d->st == State::Edit)
        cancel();
    // Not while another user holds the record in edit.
    if (!d->lockCurrent())
        return false;
    d->unlockRecord();
    if (!setRecordDeleted(d->cur, true))
        return false;
    d->ensureOrder();
    int p = d->findFrom(d->pos + 1, 1);
    if (p >= 0) {
        d->setCurrent(p);
        d->eof = false;
        d->bof = false;
    } else {
        p = d->findFrom(d->pos - 1, -1);
        if (p >= 0) {
            d->setCurrent(p);
            d->eof = true;
            d->bof = false;
        } else {
            d->setEmpty();
        }
    }
    emit dataReset();
    emit currentChanged();
    return true;
}

bool DbfTable::setFilter(const QString &expression, bool caseInsensitive)
{
    if (d->fd < 0)
        return d->fail(QStringLiteral("Таблица не открыта"));
    TableFilter f;
    QString err;
    if (!f.parse(expression, d->L.fields, caseInsensitive, &err))
        return d->fail(QStringLiteral("Ошибка в условии фильтра «%1» таблицы %2: %3").arg(expression.trimmed(), d->name(), err));
    if (!d->browseMode())
        return false;
    d->filter = std::move(f);
    d->invalidateRows();
    first();
    emit dataReset();
    return true;
}

QString DbfTable::filter() const { return d->filter.expression(); }

bool DbfTable::setActiveIndex(const QString &name)
{
    if (d->fd < 0)
        return d->fail(QStringLiteral("Таблица не открыта"));
    const QString want = name.trimmed().toUpper();
    int idx = -1;
    if (!want.isEmpty()) {
        idx = d->tagNamed(want);
        if (idx < 0)
            return d->fail(QStringLiteral("Индекс %1 не найден в таблице %2").arg(name.trimmed(), d->name()));
    }
    if (!d->browseMode())
        return false;
    const int keep = d->cur;
    d->active = idx;
    d->posValid = false;
    d->invalidateRows();
    d->ensureOrder();
    if (keep > 0 && d->visible(keep)) {
        d->setCurrent(d->posOfRec(keep));
        d->eof = d->bof = false;
    } else {
        first();
    }
    emit dataReset();
    return true;
}

QString DbfTable::activeIndex() const
{
    return d->active >= 0 ? d->tags[size_t(d->active)].def.name : QString();
}

void DbfTable::refresh()
{
    if (d->fd < 0)
        return;
    if (d->st == State::Browse) {
        d->reload();
        if (d->cur > 0 && d->cur <= d->L.recordCount && d->visible(d->cur)) {
            d->ensureOrder();
            d->setCurrent(d->posOfRec(d->cur));
        } else {
            first();
        }
        emit dataReset();
    }
}

QString DbfTable::errorText() const { return d->error; }

bool DbfTable::addIndex(const QString &name, const QString &expression, bool descending)
{
    if (!d->checkWritable())
        return false;
    const QString n = name.trimmed().toUpper();
    if (n.isEmpty() || n.size() > 10)
        return d->fail(QStringLiteral("Недопустимое имя индекса «%1»").arg(name));
    Tag t;
    t.def.name = n;
    t.def.expression = expression.trimmed();
    t.def.descending = descending;
    QString err;
    if (!t.key.parse(t.def.expression, d->L.fields, &err))
        return d->fail(QStringLiteral("Ошибка в выражении индекса «%1» таблицы %2: %3").arg(expression.trimmed(), d->name(), err));
    const QString keepActive = activeIndex();
    auto old = std::move(d->tags);
    d->tags.clear();
    bool replaced = false;
    for (Tag &o : old) {
        if (o.def.name == n) {
            d->tags.push_back(std::move(t));
            replaced = true;
        } else {
            d->tags.push_back(std::move(o));
        }
    }
    if (!replaced)
        d->tags.push_back(std::move(t));
    d->active = d->tagNamed(keepActive);
    d->posValid = false;
    d->invalidateRows();
    return d->saveIndexFile();
}

bool DbfTable::deleteIndex(const QString &name)
{
    if (!d->checkWritable())
        return false;
    const QString n = name.trimmed().toUpper();
    for (size_t i = 0; i < d->tags.size(); ++i) {
        if (d->tags[i].def.name != n)
            continue;
        const QString keepActive = activeIndex();
        d->tags.erase(d->tags.begin() + qptrdiff(i));
        d->active = d->tagNamed(keepActive);
        d->posValid = false;
        d->invalidateRows();
        if (keepActive == n)
            emit dataReset();
        return d->saveIndexFile();
    }
    return d->fail(QStringLiteral("Индекс %1 не найден в таблице %2").arg(name.trimmed(), d->name()));
}

QList<IndexDef> DbfTable::indexes() const
{
    QList<IndexDef> out;
    for (const Tag &t : d->tags)
        out.append(t.def);
    return out;
}

bool DbfTable::seek(const QVariant &key, bool nearest)
{
    if (d->fd < 0)
        return d->fail(QStringLiteral("Таблица не открыта"));
    if (d->active < 0)
        return d->fail(QStringLiteral("Для поиска по ключу в таблице %1 не выбран индекс").arg(d->name()));
    if (!d->browseMode())
        return false;
    d->ensureOrder();
    const Tag &t = d->tags[size_t(d->active)];
    const auto &e = t.entries;
    const bool desc = t.def.descending;
    size_t lo = 0;
    std::function<int(const Entry &)> cmp; // entry against key, in key order
    if (t.key.isNumeric()) {
        double k = 0;
        if (key.typeId() == QMetaType::QString) {
            const auto v = NumberText::parse(key.toString().trimmed());
            if (!v)
                return d->fail(QStringLiteral("«%1» не число").arg(key.toString()));
            k = *v;
        } else {
            k = key.toDouble();
        }
        cmp = [k](const Entry &x) { return x.num < k ? -1 : (x.num > k ? 1 : 0); };
    } else {
        const QString k = key.typeId() == QMetaType::QDate ? key.toDate().toString(QStringLiteral("yyyyMMdd"))
                                                           : key.toString();
        cmp = [k](const Entry &x) { return QStringView(x.text).left(k.size()).compare(k); };
    }
    // First entry not before the key in the index's own order.
    lo = size_t(std::partition_point(e.begin(), e.end(), [&](const Entry &x) {
                    const int c = cmp(x);
                    return desc ? c > 0 : c < 0;
                }) - e.begin());
    for (size_t i = lo; i < e.size(); ++i) {
        if (!nearest && cmp(e[i]) != 0)
            break;
        if (d->visible(e[i].rec)) {
            d->setCurrent(int(i));
            d->eof = d->bof = false;
            emit currentChanged();
            return true;
        }
    }
    if (nearest) {
        last();
        return true;
    }
    return false;
}

bool DbfTable::flush()
{
    DiskIo::forget(d.get());
    return d->flushNow();
}

bool DbfTable::pack() { return d->rewriteFromFirst(true); }

bool DbfTable::emptyTable() { return d->rewriteFromFirst(false); }

int DbfTable::fileRecordCount() const { return d->fd >= 0 ? d->L.recordCount : 0; }
int DbfTable::recordLength() const { return d->L.recordLength; }
int DbfTable::headerLength() const { return d->L.headerLength; }
const char *DbfTable::rawRecord(int recNo) const { return d->raw(recNo); }
int DbfTable::fieldOffset(int index) const { return d->L.offsets.value(index, -1); }

QVariant DbfTable::fieldValue(const char *record, int index) const
{
    if (!d->inRecord(record, index))
        return QVariant();
    return d->value(record, index);
}

bool DbfTable::fieldCanBeNull(int index) const { return d->L.nullBits.value(index, -1) >= 0; }

bool DbfTable::fieldIsNull(const char *record, int index) const
{
    if (!d->inRecord(record, index))
        return true;
    const FieldDef &f = d->L.fields[index];
    const char *p = record + d->L.offsets[index];
    if (d->L.nullFlagsOffset >= 0 && d->isNull(record, index))
        return true;
    double v = 0;
    switch (f.type) {
    case 'C':
    case 'M':
    case 'I':
        return false;
    case 'N':
    case 'F':
        return !parseNumber(p, f.length, &v) || (fieldKind(f) != FieldKind::Float && !(std::fabs(v) < 9.0e18));
    case 'D':
        return !parseDate(p).isValid();
    default:
        return fieldValue(record, index).isNull();
    }
}

QString DbfTable::fieldText(const char *record, int index) const
{
    if (!d->inRecord(record, index))
        return QString();
    if (d->L.fields[index].type == 'C' && d->L.nullFlagsOffset < 0)
        return d->text(record + d->L.offsets[index], d->L.fields[index].length);
    return Dataset::valueText(d->L.fields[index], d->value(record, index));
}

void DbfTable::appendFieldUtf8(const char *record, int index, QByteArray *out) const
{
    if (!d->inRecord(record, index))
        return;
    if (d->L.fields[index].type != 'C' || d->multiByte || d->L.nullFlagsOffset >= 0) {
        out->append(fieldText(record, index).toUtf8());
        return;
    }
    const char *p = record + d->L.offsets[index];
    int len = d->L.fields[index].length;
    // Trailing blanks eight at a time first: short texts in wide fields.
    static constexpr quint64 kBlanks = 0x2020202020202020ULL;
    while (len >= 8) {
        quint64 tail;
        std::memcpy(&tail, p + len - 8, 8);
        if (tail != kBlanks)
            break;
        len -= 8;
    }
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
        --len;
    // Written in place: a byte of a single-byte page is at most four bytes
    // of UTF-8, copied as four.
    const qsizetype at = out->size();
    out->resize(at + qsizetype(len) * 4);
    char *o = out->data() + at;
    for (int i = 0; i < len; ++i) {
        const quint8 b = quint8(p[i]);
        if (b < 0x80) {
            *o++ = char(b);
        } else {
            const Impl::Utf8Of &u = d->u8packed[b];
            std::memcpy(o, u.bytes, 4);
            o += u.size;
        }
    }
    out->resize(o - out->constData());
}

qint64 DbfTable::fieldInteger(const char *record, int index) const
{
    if (d->inRecord(record, index)) {
        const FieldDef &f = d->L.fields[index];
        const char *p = record + d->L.offsets[index];
        double v = 0;
        switch (f.type) {
        case 'N':
        case 'F':
            return parseNumber(p, f.length, &v) ? toInt64(v) : 0;
        case 'I':
            return qint32(le32(p));
        default:
            break;
        }
    }
    return integerOf(fieldValue(record, index));
}

double DbfTable::fieldNumber(const char *record, int index) const
{
    if (d->inRecord(record, index)) {
        const FieldDef &f = d->L.fields[index];
        if (f.type == 'N' || f.type == 'F') {
            double v = 0;
            return parseNumber(record + d->L.offsets[index], f.length, &v) ? v : 0;
        }
    }
    return numberOf(fieldValue(record, index));
}

QDate DbfTable::fieldDate(const char *record, int index) const
{
    if (d->inRecord(record, index) && d->L.fields[index].type == 'D')
        return parseDate(record + d->L.offsets[index]);
    const QVariant v = fieldValue(record, index);
    return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
}

bool DbfTable::fieldLogical(const char *record, int index) const
{
    const QVariant v = fieldValue(record, index);
    return !v.isNull() && v.toBool();
}

QByteArray DbfTable::blankRecord() const
{
    QByteArray r(d->L.recordLength, ' ');
    // Binary fields are blank as zeros, as their writer leaves them; so is
    // _NullFlags (no field null).
    for (int i = 0; i < d->L.fields.size(); ++i) {
        const FieldDef &f = d->L.fields[i];
        const bool binary = f.type == 'I' || (f.length == 4 && (f.type == 'M' || f.type == 'G' || f.type == 'W'))
                            || (d->L.foxPro && (f.type == 'T' || f.type == 'Y' || f.type == 'B'));
        if (binary)
            std::memset(r.data() + d->L.offsets[i], 0, size_t(f.length));
    }
    if (d->L.nullFlagsOffset >= 0)
        std::memset(r.data() + d->L.nullFlagsOffset, 0, size_t(d->L.nullFlagsLength));
    return r;
}

bool DbfTable::setFieldValue(QByteArray *record, int index, const QVariant &value)
{
    if (!record || record->size() != d->L.recordLength)
        return d->fail(QStringLiteral("Неверная длина записи таблицы %1").arg(d->name()));
    if (index < 0 || index >= d->L.fields.size())
        return d->fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(index + 1).arg(d->name()));
    return d->setField(record, index, value);
}

DbfTable::FieldCopy DbfTable::fieldCopy(const DbfTable &source, int from, int to)
{
    FieldCopy c;
    c.source = &source;
    c.target = this;
    c.from = from;
    c.to = to;
    if (from < 0 || from >= source.d->L.fields.size() || to < 0 || to >= d->L.fields.size())
        return c;
    const FieldDef &a = source.d->L.fields[from];
    const FieldDef &b = d->L.fields[to];
    c.fromOffset = source.d->L.offsets[from];
    c.fromLength = a.length;
    c.toOffset = d->L.offsets[to];
    c.toLength = b.length;
    c.fromFloat = fieldKind(a) == FieldKind::Float;
    const auto number = [](char t) { return t == 'N' || t == 'F'; };
    // Null bits and Far East pages take the long way.
    if (source.d->L.nullFlagsOffset >= 0 || d->L.nullFlagsOffset >= 0 || source.d->multiByte || d->multiByte)
        return c;
    if (a.type == 'C' && b.type == 'C') {
        c.way = FieldCopy::Way::Text;
        for (int k = 0; k < 256; ++k) {
            const QChar ch(source.d->u16[k]);
            QByteArray one;
            c.fits[size_t(k)] = encodeTextExact(QStringView(&ch, 1), d->L.codePage, &one);
            c.bytes[size_t(k)] = c.fits[size_t(k)] ? one.at(0) : '?';
            c.sameBytes = c.sameBytes && c.bytes[size_t(k)] == char(k);
        }
    } else if (number(a.type) && number(b.type)) {
        c.way = FieldCopy::Way::Number;
        c.sameShape = a.length == b.length && a.decimals == b.decimals;
        c.decimals = b.decimals;
    } else if (a.type == 'D' && b.type == 'D') {
        c.way = FieldCopy::Way::Date;
    } else if (a.type == 'L' && b.type == 'L') {
        c.way = FieldCopy::Way::Logical;
    }
    return c;
}

bool DbfTable::FieldCopy::general(const char *sourceRecord, QByteArray *record) const
{
    const QVariant v = source->fieldValue(sourceRecord, from);
    return v.isNull() || target->setFieldValue(record, to, v);
}

bool DbfTable::FieldCopy::apply(const char *sourceRecord, QByteArray *record) const
{
    if (way == Way::General || !sourceRecord || record->size() != target->d->L.recordLength)
        return general(sourceRecord, record);
    const char *s = sourceRecord + fromOffset;
    char *p = record->data() + toOffset;
    switch (way) {
    case Way::Text: {
        int n = fromLength;
        // Trailing blanks eight at a time: most fields are mostly blank.
        static constexpr quint64 kBlanks = 0x2020202020202020ULL;
        quint64 word;
        while (n >= 8 && (std::memcpy(&word, s + n - 8, 8), word == kBlanks))
            n -= 8;
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
            --n;
        n = qMin(n, toLength);
        if (sameBytes) {
            std::memcpy(p, s, size_t(n));
        } else {
            for (int k = 0; k < n; ++k) {
                if (!fits[quint8(s[k])])
                    return general(sourceRecord, record); // refused with its message
                p[k] = bytes[quint8(s[k])];
            }
        }
        std::memset(p + n, ' ', size_t(toLength - n));
        return true;
    }
    case Way::Number: {
        if (sameShape && plainNumber(s, fromLength, decimals)) {
            std::memcpy(p, s, size_t(fromLength));
            return true;
        }
        double v = 0;
        if (!parseNumber(s, fromLength, &v))
            return true;
        if (!fromFloat) {
            if (!(std::fabs(v) < 9.0e18))
                return true;
            v = double(qint64(v));
        }
        if (!std::isfinite(v))
            return general(sourceRecord, record);
        return target->d->putNumber(p, target->d->L.fields[to], v);
    }
    case Way::Date: {
        int y, m, dd;
        if (dateDigits(s, &y, &m, &dd) && QDate::isValid(y, m, dd))
            std::memcpy(p, s, 8); // a valid date writes its digits again
        return true;
    }
    case Way::Logical:
        switch (s[0]) {
        case 'T': case 't': case 'Y': case 'y': p[0] = 'T'; return true;
        case 'F': case 'f': case 'N': case 'n': p[0] = 'F'; return true;
        default: return true;
        }
    case Way::General:
        break;
    }
    return general(sourceRecord, record);
}

bool DbfTable::writeRecord(int recNo, const QByteArray &record)
{
    if (!d->checkWritable())
        return false;
    if (record.size() != d->L.recordLength)
        return d->fail(QStringLiteral("Неверная длина записи таблицы %1").arg(d->name()));
    if (recNo < 1 || recNo > d->L.recordCount)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    QByteArray old;
    const bool indexed = std::any_of(d->tags.begin(), d->tags.end(), [](const Tag &t) { return t.built; });
    if (indexed && !d->readFresh(recNo, &old))
        return false;
    if (!d->memoFirst())
        return false;
    if (!pwriteAll(d->fd, record.constData(), size_t(record.size()),
                   off_t(d->L.headerLength) + off_t(recNo - 1) * d->L.recordLength))
        return d->fail(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), errnoText(errno)));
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
    constexpr qsizetype kMaxGap = 4096, kMaxSpan = 256 * 1024;
    QByteArray span;
    for (size_t i = 0; i < recNos.size() && ok;) {
        const int first = recNos[i];
        size_t j = i + 1;
        while (j < recNos.size() && qsizetype(recNos[j] - recNos[j - 1]) * length <= kMaxGap
               && qsizetype(recNos[j] - first + 1) * length <= kMaxSpan)
            ++j;
        const qsizetype spanLength = qsizetype(recNos[j - 1] - first + 1) * length;
        span.resize(spanLength);
        if (!preadAll(d->fd, span.data(), size_t(span.size()), recordAt(first))) {
            ok = d->fail(QStringLiteral("Ошибка чтения таблицы %1").arg(d->name()));
            break;
        }
        char *const records = span.data();
        for (; i < j && ok; ++i) {
            char *r = records + qsizetype(recNos[i] - first) * length;
            const char *bytes = newBytes(r);
            if (!ok)
                break;
            if (bytes) {
                if (memo && !d->memoFirst()) {
                    ok = false;
                    break;
                }
                if (!pwriteAll(d->fd, bytes, size_t(width), recordAt(recNos[i]) + offset)) {
                    ok = d->fail(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), errnoText(errno)));
                    break;
                }
                d->dataDirty = true;
                old = QByteArray(r, length);
                std::memcpy(r + offset, bytes, size_t(width));
                changed = true;
            }
            follow(recNos[i], r, bytes ? old.constData() : nullptr);
        }
    }
    if (changed && !d->settleWithHeader())
        ok = false;
    else if (!changed && !d->settle()) // memo blocks of a write that failed after them
        ok = false;
    d->invalidateRows();
    d->stamp();
    return ok;
}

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
            d->settle();
        } else {
            err = QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), errnoText(errno));
        }
        if (first == 0) {
            d->fail(err);
            return 0;
        }
    }
    if (first == 0) {
        lockRange(d->fd, F_WRLCK, kHeaderLockStart, kHeaderLockLength, true);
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
                    char nh[7];
                    const QDate today = headerDate();
                    nh[0] = char(today.year() - 1900);
                    nh[1] = char(today.month());
                    nh[2] = char(today.day());
                    putLe32(nh + 3, count + quint32(n));
                    // The count is on the disk before the record loses its
                    // end mark: an uncounted tail always begins with the mark,
                    // so the open tells it from a damaged file. A flag the
                    // disk did not get is an end-marked counted record, which
                    // reads as live and is mended later.
                    if (!flushFailed && pwriteAll(d->fd, nh, 7, 1)) {
                        d->dataDirty = true;
                        flushFailed = !d->settle();
                        if (!flushFailed && pwriteAll(d->fd, &flag, 1, off)) {
                            d->dataDirty = true;
                            first = int(count) + 1;
                        }
                    }
                }
                if (first == 0)
                    err = QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), errnoText(errno));
            }
        }
        lockRange(d->fd, F_UNLCK, kHeaderLockStart, kHeaderLockLength, false);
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

bool DbfTable::setRecordDeleted(int recNo, bool deleted)
{
    if (!d->checkWritable())
        return false;
    if (recNo < 1 || recNo > d->L.recordCount)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    const char mark = deleted ? '*' : ' ';
    if (!pwriteAll(d->fd, &mark, 1, off_t(d->L.headerLength) + off_t(recNo - 1) * d->L.recordLength))
        return d->fail(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(d->name(), errnoText(errno)));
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

// ---- records held for a long edit ----

bool DbfTable::holdRecord(int recNo, int holder, int *otherHolder)
{
    if (otherHolder)
        *otherHolder = -1;
    if (!d->checkWritable())
        return false;
    if (recNo < 1 || recNo > d->L.recordCount || holder < 0 || holder >= kHolderSpan)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    for (const auto &h : d->holds)
        if (h.first == recNo)
            return true;
    const off_t names = kHolderBase + off_t(recNo) * kHolderSpan;
    // The holder's name first, so whoever meets the hold can read it.
    const bool named = lockRange(d->fd, F_RDLCK, names + holder, 1, false);
    if (!named && errno == EINVAL)
        return true; // a file system without such locks: nothing to hold
    if (named && lockRange(d->fd, F_WRLCK, kRecordLockBase + recNo, 1, false)) {
        d->holds.append({recNo, holder});
        heldRecords().add(d->dev, d->ino, recNo);
        return true;
    }
    if (named)
        lockRange(d->fd, F_UNLCK, names + holder, 1, false);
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
        lockRange(d->fd, F_UNLCK, kRecordLockBase + recNo, 1, false);
        lockRange(d->fd, F_UNLCK, names + d->holds[i].second, 1, false);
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
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kHolderBase + off_t(recNo) * kHolderSpan;
    fl.l_len = kHolderSpan;
    if (fcntl(d->fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return -1;
    return int(fl.l_start - (kHolderBase + off_t(recNo) * kHolderSpan));
}
