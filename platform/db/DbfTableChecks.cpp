// The checks and repairs of opening: the header read and checked against
// the file's size, the deletion flags, what a killed append or writer left
// mended under the exclusive lock, and the file's stamp and record count
// read again when another station changed it.
#include "DbfTableInternal.h"

#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

#include <sys/stat.h>

void DbfTable::Impl::stamp()
{
    struct stat sb;
    if (fd >= 0 && fstat(fd, &sb) == 0) {
        stampSize = sb.st_size;
        stampTime = qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    }
}

bool DbfTable::Impl::changedOutside()
{
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0)
        return false;
    return sb.st_size != stampSize
           || qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec != stampTime;
}

// The open check of the deletion flags: a counted record flagged with
// anything but a blank or "*" (zeros of a record the disk never got,
// say) makes the table damaged. The end mark is the flag a killed
// append leaves on a whole record; an exclusive open mends it.
void DbfTable::Impl::checkFlags()
{
    endMarked.clear();
    if (L.readOnly || L.recordCount <= 0)
        return;
    const int length = L.recordLength;
    const auto flagOf = [&](int rec, char flag) {
        if (flag == ' ' || flag == '*')
            return true;
        if (flag == '\x1A') {
            endMarked.push_back(rec);
            return true;
        }
        L.readOnly = true;
        L.problem = QStringLiteral("запись %1 испорчена (признак удаления «\\x%2»)")
                        .arg(rec)
                        .arg(quint8(flag), 2, 16, QLatin1Char('0'));
        return false;
    };
    // A block of at most 64 KB, no bigger than the table, left unfilled:
    // small tables are checked at every open too. A small block stays in
    // the processor's cache and in the allocator's heap.
    const int per = qMin(qMax(1, (1 << 16) / length), L.recordCount);
    std::unique_ptr<char[]> block(new char[size_t(per) * size_t(length)]);
    for (int first = 1; first <= L.recordCount; first += per) {
        const int n = qMin(per, L.recordCount - first + 1);
        if (!preadAll(fd, block.get(), size_t(n) * size_t(length),
                      off_t(L.headerLength) + off_t(first - 1) * length))
            return;
        for (int i = 0; i < n; ++i)
            if (!flagOf(first + i, block[size_t(i) * size_t(length)]))
                return;
    }
}

// The open check. The header is read before the file's size: an append
// writes its record before it counts it, so a size taken after the count
// always holds every counted record, and an open that meets another
// workstation's append sees the table up to the header's count. (Size
// first, then the header, made such an open look like a damaged table.)
bool DbfTable::Impl::readLayout(DbfFormat::Layout *l, QString *problem)
{
    QByteArray head(65536 + 32, '\0');
    qsizetype got = 0;
    while (got < head.size()) {
        const ssize_t r = ::pread(fd, head.data() + got, size_t(head.size() - got), off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            *problem = QStringLiteral("ошибка чтения: %1").arg(DiskIo::errorText(errno));
            return false;
        }
        if (r == 0)
            break;
        got += r;
    }
    head.truncate(got);
    struct stat sb;
    if (fstat(fd, &sb) != 0) {
        *problem = DiskIo::errorText(errno);
        return false;
    }
    const std::optional<QByteArray> cpg = readCpg();
    return DbfFormat::parseHeader(head, qMax<qint64>(sb.st_size, got), l, problem, cpg ? &*cpg : nullptr);
}

// The ".cpg" file GIS tools write beside a table to name its page; none
// when there is no such file. One that cannot be read names no page, and
// the table opens read-only saying so. They name it as the table with
// ".cpg" (or ".CPG" where the names are upper case): the two are looked
// for by name, since a search of the folder at every open would cost more
// than all the rest of the open in a folder of many files.
std::optional<QByteArray> DbfTable::Impl::readCpg() const
{
    const QFileInfo fi(path);
    for (const QString &ext : {QStringLiteral(".cpg"), QStringLiteral(".CPG")}) {
        QFile f(fi.absolutePath() + u'/' + fi.completeBaseName() + ext);
        if (!f.exists())
            continue;
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.read(256);
    }
    return std::nullopt;
}

bool DbfTable::Impl::loadLayout(QString *problem)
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
    // A table read again after it was written anew (emptied, say) keeps the
    // page its texts told before, if nothing names one and no text is left.
    if (l.pageUntold && !L.fields.isEmpty()) {
        l.codePage = L.codePage;
        l.pageUntold = L.pageUntold;
    }
    L = l;
    byName.clear();
    floatField.assign(size_t(L.fields.size()), false);
    for (int i = 0; i < L.fields.size(); ++i)
        floatField[size_t(i)] = fieldKind(L.fields[i]) == FieldKind::Float;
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
void DbfTable::Impl::repairTail()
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
        // A failed flush marks the table's flushes broken: the next write
        // or close that counts on it fails and says so.
        (void)settle();
        stamp();
    }
}

// Reads the record count again (someone may have appended).
void DbfTable::Impl::rereadCount()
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

void DbfTable::Impl::checkOutside()
{
    if (fd < 0 || mode == OpenMode::Exclusive || !changedOutside())
        return;
    reload();
}

// Forgets all read from the file: count, cached records, indexes, order.
void DbfTable::Impl::reload()
{
    rereadCount();
    dropCache();
    dropOrder();
    stamp();
}

// Temporary files that a killed writer of this table left behind: a pack,
// an empty, a sort, a rebuild, an index or memo file written anew. Every
// writer names them as SafeFile does; only called under the exclusive
// lock, when nobody can be writing one.
void DbfTable::Impl::removeLeftovers() const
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
