#include "SafeFile.h"

#include "DiskIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    const QString target = realTarget(targetIn);
    const QFileInfo fi(target);
    QByteArray tmpl = QFile::encodeName(fi.absolutePath() + u'/' + temporaryPattern(fi.fileName()));
    const int fd = DiskIo::createTemporary(tmpl.data());
    if (fd < 0) {
        setError(error, QStringLiteral("Не удаётся создать временный файл в папке %1: %2")
                            .arg(fi.absolutePath(), DiskIo::errorText(errno)));
        return -1;
    }
    struct stat sb;
    if (::stat(QFile::encodeName(target).constData(), &sb) == 0)
        fchmod(fd, sb.st_mode & 07777);
    else
        fchmod(fd, newFileMode());
    *tempPath = tmpl;
    return fd;
}

bool commitTemporary(int fd, const QByteArray &tempPath, const QString &target, QString *error)
{
    // The content on disk before the name points to it, and the name on
    // disk before the caller goes on.
    const QString real = realTarget(target);
    if (!DiskIo::sync(fd) || !DiskIo::rename(tempPath, QFile::encodeName(real))) {
        const int e = errno;
        DiskIo::discard(tempPath);
        setError(error, QStringLiteral("Не удаётся записать файл %1: %2").arg(target, DiskIo::errorText(e)));
        return false;
    }
    if (!DiskIo::syncFolderOf(real)) {
        setError(error, QStringLiteral("Не удаётся записать файл %1: %2").arg(target, DiskIo::errorText(errno)));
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
// The temporary file tmp, open as fd, replaces path when all was written
// into it, else it goes; fd is closed either way.
bool finishTemporary(int fd, const QByteArray &tmp, const QString &path, bool written, QString *error)
{
    bool ok = written;
    if (!ok) {
        const int e = errno;
        DiskIo::discard(tmp);
        setError(error, QStringLiteral("Ошибка записи файла %1: %2").arg(path, DiskIo::errorText(e)));
    } else {
        ok = commitTemporary(fd, tmp, path, error);
    }
    ::close(fd);
    return ok;
}
} // namespace

bool writeAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    QByteArray tmp;
    const int fd = createTemporary(path, &tmp, error);
    if (fd < 0)
        return false;
    off_t at = 0;
    return finishTemporary(fd, tmp, path, writeAllTo(fd, bytes.constData(), bytes.size(), &at), error);
}

bool readAll(const QString &path, QByteArray *bytes, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *bytes = f.readAll();
    return true;
}

bool copyAtomic(const QString &src, const QString &dst, QString *error)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QByteArray tmp;
    const int fd = createTemporary(dst, &tmp, error);
    if (fd < 0)
        return false;
    bool ok = true;
    off_t at = 0;
    QByteArray chunk;
    while (ok && !(chunk = in.read(1 << 20)).isEmpty())
        ok = writeAllTo(fd, chunk.constData(), chunk.size(), &at);
    return finishTemporary(fd, tmp, dst, ok && in.error() == QFileDevice::NoError, error);
}

bool createLockFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool removeLockFile(const QString &path) { return QFile::remove(path); }

} // namespace SafeFile
