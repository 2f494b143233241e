/*
 * Replaces, creates, copies, moves and removes files with their folder entries flushed. A write
 * goes through createTemporary(), the content, a sync, a rename onto the target and a flush of the
 * folder; the variants differ in whether the rename may replace an existing file. A scratch folder
 * lets the temporary file be made elsewhere and uses flock to show whether somebody still holds
 * it. Results come as a bool with an optional message, and several paths put errno back last,
 * since callers may test it for EEXIST.
 */
#include "SafeFile.h"

#include "DiskIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

mode_t newFileMode()
{
    // The mask can only be read by setting it, and it belongs to the whole process, so this is
    // done once and put back at once. A mask of 022 gives 0666 & ~022 = 0644. A later umask change
    // is not noticed.
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

// A link is written through to the file it points to, as an editor would.
QString realTarget(const QString &target)
{
    const QFileInfo fi(target);
    if (fi.isSymLink()) {
        // The canonical path of a dangling link is empty; the link's own path is used then, so the
        // rename replaces the link itself.
        const QString canon = fi.canonicalFilePath();
        if (!canon.isEmpty())
            return canon;
    }
    return fi.absoluteFilePath();
}

// Sequential writes from the start of a new file; *at follows them.
bool writeAllTo(int fd, const char *data, qsizetype len, off_t *at)
{
    if (!DiskIo::writeAll(fd, data, size_t(len), *at))
        return false;
    *at += len;
    return true;
}

bool isTemporarySuffix(QStringView s)
{
    if (s.size() != 6)
        return false;
    for (QChar c : s)
        if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter())))
            return false;
    return true;
}

} // namespace

QString temporaryPattern(const QString &fileName)
{
    return QStringLiteral(".") + fileName + QStringLiteral(".XXXXXX");
}

int createTemporary(const QString &targetIn, QByteArray *tempPath, QString *error)
{
    // The temporary file has to lie beside the link's target, not beside the link, since a rename
    // cannot cross file systems.
    const QString target = realTarget(targetIn);
    const QFileInfo fi(target);
    // tmpl is changed in place: the six X become the real suffix, and the buffer is then handed
    // out as the name to commit or discard.
    QByteArray tmpl = QFile::encodeName(fi.absolutePath() + u'/' + temporaryPattern(fi.fileName()));
    const int fd = DiskIo::createTemporary(tmpl.data());
    if (fd < 0) {
        setError(error, QStringLiteral("Не удаётся создать временный файл в папке %1: %2")
                            .arg(fi.absolutePath(), DiskIo::errorText(errno)));
        return -1;
    }
    // After the rename the target has the temporary file's permissions, so they are set now, from
    // the target it replaces or else from the umask.
    struct stat sb;
    if (::stat(QFile::encodeName(target).constData(), &sb) == 0)
        fchmod(fd, sb.st_mode & 07777);
    else
        fchmod(fd, newFileMode());
    *tempPath = tmpl;
    return fd;
}

namespace {

QString writeFailed(const QString &target, int e)
{
    return QStringLiteral("Не удаётся записать файл %1: %2").arg(target, DiskIo::errorText(e));
}

// A finished file to its name (over an existing one only when replace);
// false with errno and the message.
bool moveInto(const QByteArray &from, const QString &target, bool replace, QString *error)
{
    const QByteArray to = QFile::encodeName(target);
    if (replace ? DiskIo::rename(from, to) : DiskIo::renameNoReplace(from, to))
        return true;
    // Building the message may change errno, so it is saved first and restored for callers that
    // test for EEXIST.
    const int e = errno;
    setError(error, e == EEXIST && !replace ? QStringLiteral("Файл %1 уже существует").arg(target) : writeFailed(target, e));
    errno = e;
    return false;
}

// The content on disk before the name points to it, and the name on disk
// before the caller goes on; on failure the temporary file goes, errno
// kept.
bool commit(int fd, const QByteArray &tempPath, const QString &target, bool replace, QString *error)
{
    const QString real = realTarget(target);
    if (!DiskIo::sync(fd)) {
        const int e = errno;
        DiskIo::discard(tempPath);
        setError(error, writeFailed(target, e));
        errno = e;
        return false;
    }
    if (!moveInto(tempPath, real, replace, error)) {
        const int e = errno;
        DiskIo::discard(tempPath);
        errno = e;
        return false;
    }
    // The rename has already happened: false here means the new content has its name but the
    // folder entry may not be on disk yet. There is no temporary file left to discard.
    if (!DiskIo::syncFolderOf(real)) {
        setError(error, writeFailed(target, errno));
        return false;
    }
    return true;
}

} // namespace

bool commitTemporary(int fd, const QByteArray &tempPath, const QString &target, QString *error)
{
    return commit(fd, tempPath, target, true, error);
}

bool commitNew(int fd, const QByteArray &tempPath, const QString &target, QString *error)
{
    return commit(fd, tempPath, target, false, error);
}

namespace {
// Unlike commit(), this neither flushes the content nor removes from on failure, and it does not
// follow a link at target: a replacing rename takes the link's own place.
bool place(const QString &from, const QString &target, bool replace, QString *error)
{
    if (!moveInto(QFile::encodeName(from), target, replace, error))
        return false;
    if (!DiskIo::syncFolderOf(target)) {
        setError(error, writeFailed(target, errno));
        return false;
    }
    return true;
}
} // namespace

bool placeNew(const QString &from, const QString &target, QString *error) { return place(from, target, false, error); }

bool placeOver(const QString &from, const QString &target, QString *error) { return place(from, target, true, error); }

bool makePath(const QString &folder, QString *error)
{
    const QFileInfo fi(folder);
    if (fi.isDir())
        return true;
    const QString parent = fi.absolutePath();
    // Parents come first, each flushed before its child is made: with only /a on disk, /a/b/c
    // makes b, flushes /a, makes c, flushes /a/b. The recursion ends at an existing folder or
    // where a path is its own parent.
    if (parent != fi.absoluteFilePath() && !makePath(parent, error))
        return false;
    // EEXIST: made meanwhile by someone else, unless a file has the name.
    if (::mkdir(QFile::encodeName(fi.absoluteFilePath()).constData(), 0777) != 0
        && (errno != EEXIST || !QFileInfo(fi.absoluteFilePath()).isDir())) {
        setError(error, QStringLiteral("Не удаётся создать папку %1: %2").arg(folder, DiskIo::errorText(errno)));
        return false;
    }
    if (!DiskIo::syncFolder(parent)) {
        setError(error, QStringLiteral("Не удаётся создать папку %1: %2").arg(folder, DiskIo::errorText(errno)));
        return false;
    }
    return true;
}

bool removeFile(const QString &path, QString *error)
{
    if (!DiskIo::remove(QFile::encodeName(path))) {
        if (errno == ENOENT)
            return true;
        setError(error, QStringLiteral("Не удаётся удалить файл %1: %2").arg(path, DiskIo::errorText(errno)));
        return false;
    }
    if (!DiskIo::syncFolderOf(path)) {
        setError(error, QStringLiteral("Не удаётся удалить файл %1: %2").arg(path, DiskIo::errorText(errno)));
        return false;
    }
    return true;
}

QStringList leftovers(const QString &folder, const QStringList &fileNames)
{
    QStringList out;
    const QStringList hidden = QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : hidden) {
        // The shortest match is a dot, one character, a dot and the suffix: 9. In ".a.AbC123" the
        // dot before the suffix is at 9 - 7 = 2 and the name between is 9 - 8 = 1 long, "a".
        if (n.size() < 9 || n.at(n.size() - 7) != u'.' || !isTemporarySuffix(QStringView(n).right(6)))
            continue;
        const QStringView own = QStringView(n).mid(1, n.size() - 8);
        for (const QString &f : fileNames)
            if (own.compare(f, Qt::CaseInsensitive) == 0) {
                out << n;
                break;
            }
    }
    return out;
}

namespace {
// The temporary file tmp, open as fd, takes the place of path when all was
// written into it (over an existing file only when replace), else it goes;
// fd is closed either way.
bool finishTemporary(int fd, const QByteArray &tmp, const QString &path, bool written, bool replace, QString *error)
{
    bool ok = written;
    if (!ok) {
        // The errno of the failed write, taken before discard() can change it.
        const int e = errno;
        DiskIo::discard(tmp);
        setError(error, QStringLiteral("Ошибка записи файла %1: %2").arg(path, DiskIo::errorText(e)));
    } else {
        ok = commit(fd, tmp, path, replace, error);
    }
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

// The temporary file is made beside tempBeside (path itself, or a name in
// a scratch folder).
bool write(const QString &tempBeside, const QString &path, const QByteArray &bytes, bool replace, QString *error)
{
    QByteArray tmp;
    const int fd = createTemporary(tempBeside, &tmp, error);
    if (fd < 0)
        return false;
    off_t at = 0;
    // The bytes are written while the arguments are evaluated, so finishTemporary() starts with
    // the outcome in written.
    return finishTemporary(fd, tmp, path, writeAllTo(fd, bytes.constData(), bytes.size(), &at), replace, error);
}

bool copy(const QString &src, const QString &dst, bool replace, QString *error)
{
    QFile in(src);
    // Qt can refuse to open without a system call; a zero left here tells readFailed() so.
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = readFailed(src, errno);
        return false;
    }
    QByteArray tmp;
    const int fd = createTemporary(dst, &tmp, error);
    if (fd < 0)
        return false;
    bool ok = true;
    off_t at = 0;
    QByteArray chunk;
    // read() returns nothing both at the end and on an error, so in.error() decides below whether
    // the copy is whole; without it a truncated file would replace dst.
    while (ok && !(chunk = in.read(1 << 20)).isEmpty())
        ok = writeAllTo(fd, chunk.constData(), chunk.size(), &at);
    return finishTemporary(fd, tmp, dst, ok && in.error() == QFileDevice::NoError, replace, error);
}

} // namespace

bool writeAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    return write(path, path, bytes, true, error);
}

bool writeNew(const QString &path, const QByteArray &bytes, QString *error)
{
    return write(path, path, bytes, false, error);
}

bool readAll(const QString &path, QByteArray *bytes, QString *error)
{
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = readFailed(path, errno);
        return false;
    }
    *bytes = f.readAll();
    return true;
}

QString readFailed(const QString &path, int error)
{
    // Qt refuses a folder itself, leaving errno as it was.
    if (error == 0)
        error = QFileInfo(path).isDir() ? EISDIR : EIO;
    const QString why = error == EACCES || error == EPERM ? QStringLiteral("нет права на чтение") : DiskIo::errorText(error);
    return QStringLiteral("Не удаётся прочитать файл %1: %2").arg(path, why);
}

bool copyAtomic(const QString &src, const QString &dst, QString *error) { return copy(src, dst, true, error); }

bool copyNew(const QString &src, const QString &dst, QString *error) { return copy(src, dst, false, error); }

bool renameFile(const QString &from, const QString &to, QString *error)
{
    if (DiskIo::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to))) {
        const QString fromFolder = QFileInfo(from).absolutePath();
        const QString toFolder = QFileInfo(to).absolutePath();
        // The new folder goes first, so the new name is flushed before the old one's
        // disappearance. Within one folder a single flush covers both.
        if (!DiskIo::syncFolder(toFolder) || (fromFolder != toFolder && !DiskIo::syncFolder(fromFolder))) {
            setError(error, QStringLiteral("Не удаётся переименовать файл %1: %2").arg(from, DiskIo::errorText(errno)));
            return false;
        }
        return true;
    }
    const int e = errno;
    // Another file system: the whole copy first, then the original goes.
    if (e == EXDEV)
        return copyNew(from, to, error) && removeFile(from, error);
    setError(error, e == EEXIST ? QStringLiteral("Файл %1 уже существует").arg(to)
                                : QStringLiteral("Не удаётся переименовать файл %1: %2").arg(from, DiskIo::errorText(e)));
    errno = e;
    return false;
}

// The exclusion rests on the rename in writeNew(), which refuses an existing name: of two makers
// the later one gets false and its temporary file is discarded.
bool createLockFile(const QString &path) { return writeNew(path, QByteArray()); }

bool removeLockFile(const QString &path) { return removeFile(path); }

namespace {

QString scratchPrefix(const QString &tag) { return u'.' + tag + u'.'; }

bool removeIfUnheld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel drops a flock when its last descriptor closes, also when the process is killed,
    // so getting the lock means that nobody holds the folder. It is kept through the removal, and
    // a second cleaner fails to get it meanwhile.
    const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (unheld)
        QDir(path).removeRecursively();
    ::close(fd);
    return unheld;
}

} // namespace

ScratchFolder::ScratchFolder(const QString &folder, const QString &tag)
{
    QByteArray tmpl = QFile::encodeName(QDir(folder).absolutePath() + u'/' + scratchPrefix(tag) + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(tmpl.data())) {
        m_error = QStringLiteral("Не удаётся создать временную папку в папке %1: %2").arg(folder, DiskIo::errorText(errno));
        return;
    }
    m_path = QFile::decodeName(tmpl);
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after this process has gone.
    m_fd = ::open(tmpl.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("Не удаётся открыть временную папку %1: %2").arg(m_path, DiskIo::errorText(errno));
        QDir(m_path).removeRecursively();
        return;
    }
    // Where the file system has no flock, nobody can take the folder for
    // abandoned: it stays behind rather than one in use going.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
}

ScratchFolder::~ScratchFolder()
{
    // Removed while the lock is still held, so removeAbandoned() elsewhere does not work on the
    // same folder.
    if (!m_path.isEmpty() && m_fd >= 0)
        QDir(m_path).removeRecursively();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ScratchFolder::writeNew(const QString &target, const QByteArray &bytes, QString *error) const
{
    // The finished file is renamed out of the scratch folder, which therefore has to be on
    // target's file system; there is no fallback to copying as in renameFile().
    return write(m_path + u'/' + QFileInfo(target).fileName(), target, bytes, false, error);
}

void ScratchFolder::clear() const
{
    QDir dir(m_path);
    // remove() deletes files but no folders; what it refuses is removed as a tree.
    for (const QString &n : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!dir.remove(n))
            QDir(dir.filePath(n)).removeRecursively();
}

void ScratchFolder::removeAbandoned(const QString &folder, const QString &tag)
{
    const QDir dir(folder);
    const QString prefix = scratchPrefix(tag);
    // The wildcard also finds longer tags: for tag "a" it matches ".a.b.XXXXXX" of tag "a.b",
    // whose length of 11 instead of 9 rules it out.
    for (const QString &n : dir.entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (n.size() == prefix.size() + 6 && isTemporarySuffix(QStringView(n).right(6)))
            removeIfUnheld(dir.filePath(n));
}

} // namespace SafeFile
