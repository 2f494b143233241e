/*
 * Takes, holds and drops a lock file, and clears those left by dead holders. An attempt first
 * opens and locks an existing file, then checks that the path still names it; only when there is
 * none does it make a new one and rename it into place. The open descriptor is the whole state of
 * being held, so release and the destructor do nothing without one.
 */
#include "platform/db/FileLock.h"

#include "platform/os/DiskIo.h"
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole file, as far as it could ever reach.
bool lockWhole(int fd)
{
    struct flock fl;
    // A zero start and length reach from the first byte to any future end, and F_OFD_SETLK
    // requires l_pid to be 0.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int r;
    do {
        r = fcntl(fd, F_OFD_SETLK, &fl);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

// A lock belongs to the open file, not to its name. A holder may unlink the file between our open
// and our lock; device and inode then no longer match the path.
bool sameFile(int fd, const QByteArray &path)
{
    struct stat a, b;
    return fstat(fd, &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}


} // namespace

HeldLockFile::HeldLockFile(const QString &path) : m_path(path) {}

HeldLockFile::~HeldLockFile() { release(); }

bool HeldLockFile::tryTake() { return take(true); }

bool HeldLockFile::take(bool create)
{
    if (m_fd >= 0)
        return true;
    m_error.clear();
    const QByteArray native = QFile::encodeName(m_path);
    // A few rounds: the file may vanish or appear between two steps.
    for (int round = 0; round < 8; ++round) {
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            if (!lockWhole(fd)) {
                const int e = errno;
                ::close(fd);
                if (e == EAGAIN || e == EACCES)
                    return false; // a live holder
                m_error = QStringLiteral("Не удаётся заблокировать файл %1: %2").arg(m_path, DiskIo::errorText(e));
                return false;
            }
            // Locked: a left-over, unless its holder removed it meanwhile.
            if (sameFile(fd, native)) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
            continue;
        }
        if (errno != ENOENT) {
            m_error = QStringLiteral("Не удаётся открыть файл %1: %2").arg(m_path, DiskIo::errorText(errno));
            return false;
        }
        if (!create)
            return false;
        QByteArray temp;
        const int tfd = SafeFile::createTemporary(m_path, &temp, &m_error);
        if (tfd < 0)
            return false;
        lockWhole(tfd);
        // With EEXIST another maker was first, and the next round tries to lock that file instead.
        if (DiskIo::renameNoReplace(temp, native)) {
            m_fd = tfd;
            return true;
        }
        // Saved first, since the unlink and close below may change errno.
        const int e = errno;
        ::unlink(temp.constData());
        ::close(tfd);
        if (e != EEXIST) {
            m_error = QStringLiteral("Не удаётся создать файл %1: %2").arg(m_path, DiskIo::errorText(e));
            return false;
        }
    }
    // Eight rounds lost to changes by others end as a plain refusal.
    return false;
}

void HeldLockFile::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked: nobody can take it over half-way.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

bool HeldLockFile::removeAbandoned(const QString &path)
{
    const QFileInfo fi(path);
    const QDir dir = fi.absoluteDir();
    // Temporaries of makers killed before their rename; a maker still at
    // work holds its temporary's lock.
    for (const QString &name : SafeFile::leftovers(dir.path(), {fi.fileName()})) {
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (lockWhole(fd) && sameFile(fd, native))
            ::unlink(native.constData());
        ::close(fd);
    }
    HeldLockFile lock(path);
    // Called without leave to create, so that a clean-up never makes the very file it is to
    // remove.
    if (lock.take(false)) {
        lock.release();
        return true;
    }
    // A held file, or one that could not be opened, still exists and gives false; no file at all
    // gives true.
    return !QFileInfo::exists(path);
}
