// The journal file: its header (a magic line and the operation's notice),
// entries framed by their lengths and a checksum, its owner's lock.
#include "RecordJournal.h"

#include "DbfTableInternal.h"
#include "platform/os/DiskIoNow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr char kMagic[] = "VELNOR RECORD JOURNAL 1\n";
constexpr quint32 kEntryMagic = 0x52544E45; // "ENTR"
// Seven 32-bit words: magic, kind, record number, offset, then the lengths of the table name, the
// before image and the after image.
constexpr qsizetype kEntryHead = 7 * 4;
// The owner's lock, far beyond the file's bytes.
constexpr off_t kOwnerLock = off_t(1) << 62;

// add() stores this over an entry's head, name and images, and read() compares it. Both must use
// the same function, or journals already on the disk become unreadable.
quint32 checksum(const char *p, qsizetype n)
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ quint8(p[i])) * 16777619u;
    return h;
}

// Returns false so that a caller can report and leave in one statement; a null error drops the
// text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString writeError(const QString &path, int e)
{
    return QStringLiteral("Ошибка записи в журнал %1: %2").arg(path, DiskIo::errorText(e));
}

// A range lock may lie past the end of a file without making it grow, so the lock never meets the
// entries.
bool lockOwner(int fd) { return lockRange(fd, F_WRLCK, kOwnerLock, 1, false); }

// The path still names the file open as fd.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat a, b;
    return fstat(fd, &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// Closing drops the owner's lock but leaves the file: a journal that was not removed stays to be
// found and taken by a later run.
RecordJournal::~RecordJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RecordJournal::folder() const { return QFileInfo(m_path).absolutePath(); }

// Makes a hidden journal next to the table, named after it with "-J" and six letters. The new file
// is locked, checked to be still under its name, and only then given its header. It is returned
// once both its bytes and its folder entry are flushed.
std::unique_ptr<RecordJournal> RecordJournal::createBeside(const QString &tablePath, QString *error)
{
    const QFileInfo fi(tablePath);
    // The notice is empty here, so the header is the 24-byte magic line and one newline, 25 bytes.
    const QByteArray header = QByteArray(kMagic) + '\n';
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Built anew in each attempt, since the six X are overwritten in place with the letters
        // chosen.
        QByteArray name = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral("-JXXXXXX"));
        const int fd = DiskIo::createTemporary(name.data());
        if (fd < 0) {
            fail(error, writeError(QFile::decodeName(name), errno));
            return nullptr;
        }
        // Someone replaying the folder may have taken and removed the new
        // file before its lock: then it is made again.
        if (!lockOwner(fd) && errno != EINVAL) {
            ::close(fd);
            continue;
        }
        if (!stillNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        std::unique_ptr<RecordJournal> j(new RecordJournal);
        j->m_fd = fd;
        j->m_path = QFile::decodeName(name);
        if (!DiskIo::writeAll(fd, header.constData(), size_t(header.size()), 0) || !DiskIo::sync(fd)
            || !DiskIo::syncFolderNow(fi.absolutePath())) {
            // Kept before the discard can change errno. The descriptor belongs to j by now, so its
            // destructor closes it.
            const int e = errno;
            DiskIo::discard(name);
            fail(error, writeError(j->m_path, e));
            return nullptr;
        }
        j->m_headerSize = j->m_size = header.size();
        return j;
    }
    fail(error, QStringLiteral("Не удаётся создать журнал таблицы %1").arg(tablePath));
    return nullptr;
}

// Makes a journal under a name the caller chooses, without ever replacing one already there.
// *exists becomes true only when the rename finds the name taken, which tells an unfinished
// earlier operation from a disk error. On success the header is flushed and the name is flushed
// with its folder.
std::unique_ptr<RecordJournal> RecordJournal::createNamed(const QString &folder, const QString &name,
                                                          const QString &notice, bool *exists, QString *error)
{
    *exists = false;
    // "XXXXXX" in the name: made unique with the letters of its temporary.
    const bool unique = name.contains(QStringLiteral("XXXXXX"));
    const QString stem = unique ? QString(name).remove(QStringLiteral("XXXXXX")) : name;
    // simplified() also turns line breaks into spaces, which keeps the notice on one line;
    // readHeader() ends it at the first newline.
    const QByteArray header = QByteArray(kMagic) + notice.simplified().toUtf8() + '\n';
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.") + stem + QStringLiteral(".XXXXXX"));
        const int fd = DiskIo::createTemporary(temp.data());
        // The final name borrows the letters: "opXXXXXX" has the stem "op", a temporary
        // ".op.a1b2c3" and the final name "opa1b2c3".
        const QString letters = QFile::decodeName(temp.right(6));
        const QString path = folder + u'/' + (unique ? QString(name).replace(QStringLiteral("XXXXXX"), letters) : name);
        if (fd < 0) {
            fail(error, writeError(path, errno));
            return nullptr;
        }
        // Whoever clears the temporaries of dead makers may have taken the
        // new one before its lock: then it is made again.
        if ((!lockOwner(fd) && errno != EINVAL) || !stillNamed(fd, temp)) {
            ::close(fd);
            continue;
        }
        // Whole and flushed before the name makes it count.
        bool ok = DiskIo::writeAll(fd, header.constData(), size_t(header.size()), 0) && DiskIo::sync(fd);
        if (ok && !DiskIo::renameNoReplace(temp, QFile::encodeName(path))) {
            *exists = errno == EEXIST;
            ok = false;
        }
        if (!ok) {
            // Still the errno of the step that failed; the discard and the close could overwrite
            // it before the message is made.
            const int e = errno;
            DiskIo::discard(temp);
            ::close(fd);
            fail(error, *exists ? QStringLiteral("Предыдущая операция не закончена: %1").arg(path) : writeError(path, e));
            return nullptr;
        }
        std::unique_ptr<RecordJournal> j(new RecordJournal);
        j->m_fd = fd;
        j->m_path = path;
        j->m_notice = notice.simplified();
        j->m_headerSize = j->m_size = header.size();
        // The name is already in place but may not outlast a power cut, so the journal is taken
        // away again rather than handed out.
        if (!DiskIo::syncFolderNow(folder)) {
            fail(error, writeError(path, errno));
            QString ignored;
            (void)j->remove(false, &ignored); // never named on the disk: nothing to tell
            return nullptr;
        }
        return j;
    }
    fail(error, QStringLiteral("Не удаётся создать журнал %1").arg(folder + u'/' + name));
    return nullptr;
}

void RecordJournal::removeAbandonedTemporaries(const QString &folder, const QString &names)
{
    // A temporary is named ".<name>.<six letters>" until it is whole.
    const QDir dir(folder);
    // The names go into a wildcard filter and may hold a pattern themselves; the six question
    // marks stand for the letters. Hidden is needed because the temporaries begin with a dot.
    const QStringList found = dir.entryList({u'.' + names + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : found) {
        const QByteArray native = QFile::encodeName(dir.filePath(n));
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Its maker at work holds its lock; one that no lock can tell apart
        // stays too.
        if (lockOwner(fd) && stillNamed(fd, native) && DiskIo::remove(native))
            (void)DiskIo::syncFolderNow(folder); // a name a cut brings back is removed again next time
        ::close(fd);
    }
}

// False has three meanings the caller must tell apart: *held set for a journal that counts as
// owned, an error text for a failure, and neither when the journal is gone. The descriptor goes
// into m_fd at once, so the destructor closes it whichever way this ends.
bool RecordJournal::open(const QString &path, bool *held, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    m_fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        if (errno == ENOENT)
            return false;
        return fail(error, QStringLiteral("Не удаётся открыть журнал %1: %2").arg(path, DiskIo::errorText(errno)));
    }
    if (!lockOwner(m_fd)) {
        // A live owner; so is one that no lock can tell apart.
        if (errno == EAGAIN || errno == EACCES || errno == EINVAL) {
            *held = true;
            return false;
        }
        return fail(error, QStringLiteral("Не удаётся заблокировать журнал %1: %2").arg(path, DiskIo::errorText(errno)));
    }
    if (!stillNamed(m_fd, native))
        return false; // replayed and removed meanwhile
    m_path = path;
    return readHeader(error);
}

// Finds where the entries begin. Without a complete header, m_headerSize is set to the file's
// size, so read() sees no entries and clear() has nothing to cut.
bool RecordJournal::readHeader(QString *error)
{
    struct stat sb;
    if (fstat(m_fd, &sb) != 0)
        return fail(error, QStringLiteral("Ошибка чтения журнала %1").arg(m_path));
    m_size = sb.st_size;
    const qsizetype want = qMin<qint64>(m_size, 4096);
    QByteArray head(want, Qt::Uninitialized);
    if (want > 0 && !DiskIo::readAll(m_fd, head.data(), size_t(want), 0))
        return fail(error, QStringLiteral("Ошибка чтения журнала %1").arg(m_path));
    const qsizetype magic = qsizetype(sizeof kMagic - 1);
    // The search starts behind the magic line, whose own newline would otherwise match. With the
    // notice "pack" the newline is at 28 and the entries begin at 29.
    const qsizetype end = head.indexOf('\n', magic);
    if (!head.startsWith(kMagic) || end < 0) {
        // Made but never written: its write never began.
        m_headerSize = m_size;
        return true;
    }
    m_notice = QString::fromUtf8(head.mid(magic, end - magic));
    m_headerSize = end + 1;
    return true;
}

// Null with *held false and no error text means that no journal was there to take. A journal
// returned stays locked by this owner until it is removed or destroyed.
std::unique_ptr<RecordJournal> RecordJournal::take(const QString &path, bool *held, QString *error)
{
    *held = false;
    std::unique_ptr<RecordJournal> j(new RecordJournal);
    if (!j->open(path, held, error))
        return nullptr;
    return j;
}

// Lists the names createBeside() could have given for this table, in the order the folder yields
// them. A folder that cannot be opened gives an empty list.
QStringList RecordJournal::journalsBeside(const QString &tablePath)
{
    const QFileInfo fi(tablePath);
    const QByteArray prefix = QFile::encodeName(u'.' + fi.fileName() + QStringLiteral("-J"));
    QStringList out;
    DIR *dir = ::opendir(QFile::encodeName(fi.absolutePath()).constData());
    if (!dir)
        return out;
    while (const dirent *e = ::readdir(dir)) {
        const size_t n = std::strlen(e->d_name);
        // Letter case is ignored in the prefix, so journals made under another spelling of the
        // table's name are found too. The length must fit exactly: for "stock.dbf" the prefix has
        // 12 bytes and a journal's name 18.
        if (n == size_t(prefix.size()) + 6 && e->d_name[0] == '.'
            && ::strncasecmp(e->d_name, prefix.constData(), size_t(prefix.size())) == 0)
            out << fi.absolutePath() + u'/' + QFile::decodeName(e->d_name);
    }
    ::closedir(dir);
    return out;
}

// Appends all entries with one write and one flush, and returns true only when they are on the
// disk, so a caller can wait for that before changing the table. The entries must keep the layout
// read() expects.
bool RecordJournal::add(const std::vector<JournalEntry> &entries, QString *error)
{
    if (entries.empty())
        return true;
    // Laid out in one buffer of the size they take: a field of many
    // records gives thousands of small entries of one table.
    QString lastTable;
    QByteArray name;
    // Converts a table name once for each run of entries with the same table. The reference
    // returned is good only until a call with another table.
    const auto nameOf = [&](const QString &table) -> const QByteArray & {
        if (name.isEmpty() || table != lastTable) {
            lastTable = table;
            name = table.toUtf8();
        }
        return name;
    };
    qsizetype total = 0;
    // This sum must match what the loop below writes, as the buffer is not checked there. A 9-byte
    // name with two 5-byte images takes 28 + 9 + 5 + 5 + 4 = 51 bytes.
    for (const JournalEntry &e : entries)
        total += kEntryHead + nameOf(e.table).size() + e.before.size() + e.after.size() + 4;
    QByteArray out(total, Qt::Uninitialized);
    char *p = out.data();
    for (const JournalEntry &e : entries) {
        const QByteArray &n = nameOf(e.table);
        char *const start = p;
        for (const quint32 word : {kEntryMagic, quint32(e.kind), quint32(e.recNo), quint32(e.offset), quint32(n.size()),
                                   quint32(e.before.size()), quint32(e.after.size())}) {
            putLe32(p, word);
            p += 4;
        }
        for (const QByteArray *part : {&n, &e.before, &e.after}) {
            std::memcpy(p, part->constData(), size_t(part->size()));
            p += part->size();
        }
        // Covers everything from the magic word to the last image byte, so an entry only partly
        // written is recognised.
        putLe32(p, checksum(start, p - start));
        p += 4;
    }
    if (!DiskIo::writeAll(m_fd, out.constData(), size_t(out.size()), off_t(m_size)) || !DiskIo::sync(m_fd))
        return fail(error, writeError(m_path, errno));
    // Moved on only after success: after a failed write the next add() starts at the same place
    // and writes over the remains.
    m_size += out.size();
    return true;
}

// Gives the entries in the order they were added and stops at the first one that is cut off or
// damaged. That is not an error: the result is true with the entries before it. It reads through
// the file's present size, not m_size.
bool RecordJournal::read(std::vector<JournalEntry> *entries, QString *error) const
{
    entries->clear();
    struct stat sb;
    if (fstat(m_fd, &sb) != 0)
        return fail(error, QStringLiteral("Ошибка чтения журнала %1").arg(m_path));
    const qint64 size = sb.st_size - m_headerSize;
    if (size <= 0)
        return true;
    QByteArray all(qsizetype(size), Qt::Uninitialized);
    if (!DiskIo::readAll(m_fd, all.data(), size_t(size), off_t(m_headerSize)))
        return fail(error, QStringLiteral("Ошибка чтения журнала %1").arg(m_path));
    qsizetype at = 0;
    const char *p = all.constData();
    // Even an entry without name and images needs its head and checksum, 32 bytes.
    while (at + kEntryHead + 4 <= all.size()) {
        if (le32(p + at) != kEntryMagic)
            break;
        const quint32 kind = le32(p + at + 4), rec = le32(p + at + 8), offset = le32(p + at + 12);
        // Lengths are widened to 64 bits because a damaged head may hold any value, and the sum of
        // three would overflow 32 bits.
        const qint64 name = le32(p + at + 16), before = le32(p + at + 20), after = le32(p + at + 24);
        const qint64 body = kEntryHead + name + before + after;
        // The size test must come first; it keeps the checksum from reading past the buffer.
        if (at + body + 4 > all.size() || checksum(p + at, qsizetype(body)) != le32(p + at + body))
            break;
        JournalEntry e;
        e.kind = JournalEntry::Kind(kind);
        e.recNo = int(rec);
        e.offset = int(offset);
        const char *q = p + at + kEntryHead;
        e.table = QString::fromUtf8(q, qsizetype(name));
        e.before = QByteArray(q + name, qsizetype(before));
        e.after = QByteArray(q + name + before, qsizetype(after));
        // An entry of another kind is dropped but still stepped over, so those behind it are read.
        if (e.kind == JournalEntry::Write || e.kind == JournalEntry::Append || e.kind == JournalEntry::Rewritten)
            entries->push_back(std::move(e));
        at += qsizetype(body) + 4;
    }
    return true;
}

// Marks a table as rewritten by the inode of a file, stored as 8 raw bytes in the after image;
// isFile() reads them back. There is no record image in such an entry.
JournalEntry JournalEntry::rewritten(const QString &table, ino_t ino)
{
    JournalEntry e;
    e.kind = Rewritten;
    e.table = table;
    const quint64 id = quint64(ino);
    e.after = QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
    return e;
}

bool JournalEntry::isFile(ino_t ino) const
{
    quint64 id;
    // An after image of any other size holds no inode and matches no file.
    if (after.size() != qsizetype(sizeof id))
        return false;
    std::memcpy(&id, after.constData(), sizeof id);
    return id == quint64(ino);
}

// Cuts the entries off but keeps the header, the name and the lock, so the same journal can take
// new entries.
bool RecordJournal::clear(QString *error)
{
    if (m_size <= m_headerSize)
        return true;
    if (!DiskIo::truncate(m_fd, off_t(m_headerSize)))
        return fail(error, writeError(m_path, errno));
    m_size = m_headerSize;
    return true;
}

// Can be called again after a failed folder flush: m_unlinked keeps it from unlinking twice. Only
// full success closes the descriptor and drops the lock, and after that the object has no file to
// work on.
bool RecordJournal::remove(bool flushFolder, QString *error)
{
    // Until the removal is on the disk the entries stay readable: a cut
    // could bring the name back, so a caller may still put them back.
    if (!m_unlinked) {
        if (!DiskIo::remove(QFile::encodeName(m_path)))
            return fail(error, QStringLiteral("Не удаётся удалить журнал %1: %2").arg(m_path, DiskIo::errorText(errno)));
        m_unlinked = true;
    }
    if (flushFolder && !DiskIo::syncFolderNow(folder()))
        return fail(error, writeError(m_path, errno));
    ::close(m_fd);
    m_fd = -1;
    return true;
}

namespace RecordImage {

// The unit in which a write is expected to reach the disk. Its borders are counted from the start
// of the file, not of the record.
constexpr qint64 kSector = 512;

// Two runs of bytes alike in the bits the mask sets (all of them without one).
bool alike(const char *x, const char *y, size_t len, const char *mask)
{
    if (!mask)
        return std::memcmp(x, y, len) == 0;
    // XOR leaves the bits that differ and the mask keeps those that count: 0x41 and 0x43 differ in
    // 0x02 and are alike under the mask 0xFD.
    for (size_t i = 0; i < len; ++i)
        if ((x[i] ^ y[i]) & mask[i])
            return false;
    return true;
}

// A sector one image's bytes up to some point and the other's after it: a
// write cut short in mid-sector (a disk that filled up).
bool cutShort(const char *now, const char *x, const char *y, size_t len, const char *mask = nullptr)
{
    // Takes the longest start that matches one image and asks the other for the rest, then swaps
    // the roles. With AAAA before and BBBB after, BBAA is a cut write, while ABAB fits neither
    // way.
    for (int turn = 0; turn < 2; ++turn, std::swap(x, y)) {
        size_t i = 0;
        while (i < len && alike(now + i, x + i, 1, mask ? mask + i : nullptr))
            ++i;
        if (alike(now + i, y + i, len - i, mask ? mask + i : nullptr))
            return true;
    }
    return false;
}

// Tells which image the bytes now in the file show, judged sector by sector since sectors may
// reach the disk separately. Torn means that each piece is explained by the two images but not all
// by the same one; a single piece that neither explains gives Other.
Shape shapeOf(const char *now, const QByteArray &before, const QByteArray &after, qint64 at, const char *mask)
{
    const qsizetype n = before.size();
    if (after.size() != n)
        return Shape::Other;
    bool allBefore = true, allAfter = true;
    for (qsizetype from = 0; from < n;) {
        // Ends the piece at the next sector border of the file. For 100 bytes at 500 the pieces
        // are 0 to 12 and 12 to 100.
        const qsizetype to = qMin<qint64>(n, (at + from) / kSector * kSector + kSector - at);
        const size_t len = size_t(to - from);
        const char *m = mask ? mask + from : nullptr;
        const bool b = alike(now + from, before.constData() + from, len, m);
        const bool a = alike(now + from, after.constData() + from, len, m);
        if (!a && !b && !cutShort(now + from, before.constData() + from, after.constData() + from, len, m))
            return Shape::Other;
        allBefore = allBefore && b;
        allAfter = allAfter && a;
        from = to;
    }
    // Two equal images, or empty ones, fit both ways and count as Before.
    if (allBefore)
        return Shape::Before;
    return allAfter ? Shape::After : Shape::Torn;
}

namespace {

// Untouched is a field the entry did not change; Other is one that neither image explains, so
// someone else has written it since.
enum class FieldState { Untouched, Before, After, Torn, Other };

// A field of the record against the images (whole records here).
FieldState stateOf(const FieldPlace &f, const char *now, const char *before, const char *after, qint64 recordAt)
{
    // A field is its bytes from f.from up to f.to together with single bits kept elsewhere in the
    // record. Both parts must agree before it counts as wholly one image's.
    const size_t len = size_t(f.to - f.from);
    bool written = std::memcmp(before + f.from, after + f.from, len) != 0;
    bool isBefore = std::memcmp(now + f.from, before + f.from, len) == 0;
    bool isAfter = std::memcmp(now + f.from, after + f.from, len) == 0;
    for (const auto &[at, bits] : f.bits) {
        written = written || ((before[at] ^ after[at]) & bits);
        isBefore = isBefore && !((now[at] ^ before[at]) & bits);
        isAfter = isAfter && !((now[at] ^ after[at]) & bits);
    }
    if (!written)
        return FieldState::Untouched;
    // From here on the images differ, so the record can match only one of them and the order of
    // these two tests does not matter.
    if (isAfter)
        return FieldState::After;
    if (isBefore)
        return FieldState::Before;
    // Torn: each of its sector pieces one image's, or one cut short in it;
    // a bit is always one image's where they differ, and a bit both images
    // hold alike but the record does not is someone else's.
    for (qint64 from = f.from; from < f.to;) {
        const qint64 to = qMin<qint64>(f.to, (recordAt + from) / kSector * kSector + kSector - recordAt);
        const size_t n = size_t(to - from);
        if (std::memcmp(now + from, before + from, n) != 0 && std::memcmp(now + from, after + from, n) != 0
            && !cutShort(now + from, before + from, after + from, n))
            return FieldState::Other;
        from = to;
    }
    for (const auto &[at, bits] : f.bits)
        if ((now[at] ^ before[at]) & (now[at] ^ after[at]) & bits)
            return FieldState::Other;
    return FieldState::Torn;
}

} // namespace

// Works out the record with the entry's change undone field by field, so that fields others
// changed since keep their present value. With wholeToo a completely written change is undone as
// well, otherwise only a torn one. False means there is nothing to put back or the entry does not
// fit the record.
bool putBackFields(const QByteArray &now, int offset, const QByteArray &before, const QByteArray &after,
                   qint64 recordAt, const std::vector<FieldPlace> &fields, bool wholeToo, QByteArray *out)
{
    const qsizetype length = now.size();
    if (offset < 0 || before.size() != after.size() || offset + before.size() > length)
        return false;
    // The images as whole records: outside the entry both are the record
    // as it is, which the entry never wrote.
    QByteArray was = now, meant = now;
    was.replace(offset, before.size(), before);
    meant.replace(offset, after.size(), after);
    std::vector<FieldState> states;
    states.reserve(fields.size());
    bool any = false;
    for (const FieldPlace &f : fields) {
        // A place outside the record is passed over, but it still gets a state, because the loops
        // below pair states and fields by index.
        if (f.from < 0 || f.to > length || f.from > f.to) {
            states.push_back(FieldState::Untouched);
            continue;
        }
        states.push_back(stateOf(f, now.constData(), was.constData(), meant.constData(), recordAt));
        any = any || states.back() == FieldState::After || states.back() == FieldState::Torn;
    }
    if (!any)
        return false;
    if (!wholeToo) {
        // Only a record torn as a whole, told by the fields the entry wrote
        // that nobody changed since.
        QByteArray mask(length, '\0');
        // Fields changed by others stay out of the mask; counted in, one of them would make the
        // whole look like Other and hide the tear.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (states[i] == FieldState::Untouched || states[i] == FieldState::Other)
                continue;
            std::memset(mask.data() + fields[i].from, 0xFF, size_t(fields[i].to - fields[i].from));
            for (const auto &[at, bits] : fields[i].bits)
                mask[at] = char(mask[at] | bits);
        }
        // One field with its new value and another with its old one make a torn record, though
        // neither is torn itself. If all show the new value, the write was completed and stays.
        if (shapeOf(now.constData(), was, meant, recordAt, mask.constData()) != Shape::Torn)
            return false;
    }
    *out = now;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (states[i] != FieldState::After && states[i] != FieldState::Torn)
            continue;
        const FieldPlace &f = fields[i];
        std::memcpy(out->data() + f.from, was.constData() + f.from, size_t(f.to - f.from));
        for (const auto &[at, bits] : f.bits)
            (*out)[at] = char((now[at] & ~bits) | (was[at] & bits));
    }
    return *out != now;
}

// Compares the sectors of the first and the last byte: 12 bytes at 500 end at 511 and stay in one,
// 13 bytes reach 512 and cross.
bool crossesSector(qint64 offset, qint64 length)
{
    return length > 0 && offset / kSector != (offset + length - 1) / kSector;
}

} // namespace RecordImage

namespace OperationJournal {

namespace {
struct Current
{
    RecordJournal *journal = nullptr;
    std::vector<TableId> tables;
};
// Each thread has its own, so a journal set in one thread does not cover the writes of another.
// The pointer is not owned: set() must clear it before the journal is destroyed, or covering()
// would return a dangling one.
thread_local Current t_current;
} // namespace

// Finds the table by device and inode, so the path it was opened under does not matter. Null means
// that no journal of this thread covers it.
RecordJournal *covering(dev_t dev, ino_t ino)
{
    const Current &c = t_current;
    if (!c.journal)
        return nullptr;
    for (const TableId &t : c.tables)
        if (t.first == dev && t.second == ino)
            return c.journal;
    return nullptr;
}

// Replaces the whole setting, with no nesting; a null journal also empties the table list.
void set(RecordJournal *journal, std::vector<TableId> tables)
{
    t_current.journal = journal;
    t_current.tables = journal ? std::move(tables) : std::vector<TableId>();
}

// A table replaced by a new file has another inode, and without this exchange covering() would no
// longer find it.
void replaced(TableId from, TableId to)
{
    for (TableId &t : t_current.tables)
        if (t == from)
            t = to;
}

} // namespace OperationJournal
