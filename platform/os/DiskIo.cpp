/*
 * Wraps the system calls that change files, so that each wrapper first asks the fault plan whether
 * to fail, then makes the call, and on success tells the observer. Failures come back as false or
 * -1 with the reason in errno, so the code saves and restores errno around clean-up that could
 * change it. The observer and the fault state are shared by the whole process, while the batch
 * state belongs to one thread. Inside a batch, folder flushes and registered flushers pile up in
 * that state until the outermost batch ends and runs them.
 */
#include "DiskIo.h"
#include "DiskIoNow.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace DiskIo {

namespace {

// A plain pointer that is not owned: the observer has to stay alive until setObserver() replaces
// it.
Observer *g_observer = nullptr;

struct FaultState
{
    bool on = false;
    FaultPlan plan;
    // Counts the calls that match the plan, the failing ones included. With nth 3 the third call
    // fails and the fourth goes through; with sticky also set, the fourth and later ones fail too.
    int counted = 0;
    bool injected = false;
};
FaultState g_fault;

// True (errno set) when this call of kind is to fail.
bool injectFault(int kind, const char *path = nullptr)
{
    FaultState &f = g_fault;
    if (!f.on || !(f.plan.calls & kind))
        return false;
    // A plan limited to a folder skips calls that give no path, such as writes and flushes,
    // without counting them. The file must lie directly in the folder: for /data, /data/a matches
    // and /data/sub/a does not.
    if (!f.plan.folder.isEmpty()
        && (!path || QFileInfo(QFile::decodeName(path)).absolutePath() != QFileInfo(f.plan.folder).absoluteFilePath()))
        return false;
    ++f.counted;
    if (f.counted == f.plan.nth || (f.plan.sticky && f.counted > f.plan.nth)) {
        f.injected = true;
        errno = f.plan.error;
        return true;
    }
    return false;
}

// What the open batches of one thread share. The flushers are borrowed pointers, so one that goes
// away before the batch ends must be taken out with forget() on the same thread.
struct BatchState
{
    int depth = 0;
    std::vector<Flusher *> flushers;
    std::vector<QString> folders;
    bool failed = false;
};
thread_local BatchState t_batch;

} // namespace

bool syncFolderNow(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (injectFault(FaultPlan::FolderSync))
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A scratch folder removed before the batch ended has nothing to keep.
    if (fd < 0)
        return errno == ENOENT;
    int r;
    do {
        r = ::fsync(fd);
    } while (r < 0 && errno == EINTR);
    // Saved before close(), which may set errno itself; the checks below and the caller need the
    // value fsync left.
    const int e = errno;
    ::close(fd);
    // Some file systems (network shares among them) cannot flush a folder;
    // their server keeps the entries.
    if (r != 0 && (e == EINVAL || e == ENOTSUP || e == EBADF))
        r = 0;
    if (r == 0 && g_observer)
        g_observer->folderSynced(native);
    errno = e;
    return r == 0;
}

namespace {

// Closes one level of nesting. With two batches open, the inner end takes depth from 2 to 1 and
// returns true without flushing, even if a failure is already noted; the outer end takes it to 0,
// does the work and reports.
bool endBatch()
{
    BatchState &b = t_batch;
    if (b.depth <= 0 || --b.depth > 0)
        return true;
    bool ok = !b.failed;
    b.failed = false;
    // Records and headers first, then the names of new files.
    std::vector<Flusher *> flushers;
    // The lists are emptied before anything runs, so calls made from flushNow() cannot change the
    // one being walked. Depth is already 0 here, so a syncFolder() made from there flushes at
    // once.
    flushers.swap(b.flushers);
    for (Flusher *f : flushers)
        ok = f->flushNow() && ok;
    std::vector<QString> folders;
    folders.swap(b.folders);
    for (const QString &folder : folders)
        ok = syncFolderNow(folder) && ok;
    return ok;
}

} // namespace

void setObserver(Observer *observer) { g_observer = observer; }

void setFaultPlan(const FaultPlan *plan)
{
    // Starts from a fresh state even for nullptr, so the count and the injected flag have to be
    // read before the plan is cleared.
    g_fault = FaultState{};
    if (plan) {
        g_fault.on = true;
        g_fault.plan = *plan;
    }
}

int faultCallsCounted() { return g_fault.counted; }

bool faultInjected() { return g_fault.injected; }

namespace {

// Repeats a positioned read or write until all of length is done. A call
// that moves nothing (a read at the end of the file, a write the device
// took none of) fails with an errno of its own, not the last call's.
template <typename Buf, typename Io>
bool transferAll(Io io, int fd, Buf *p, size_t left, off_t at, int nothingMoved)
{
    while (left > 0) {
        const ssize_t r = io(fd, p, left, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            errno = nothingMoved;
        if (r <= 0)
            return false;
        // A call may move less than asked: if 6 of 10 bytes went, the next round asks for the
        // remaining 4, 6 bytes further on in both buffer and file.
        p += r;
        left -= size_t(r);
        at += r;
    }
    return true;
}

} // namespace

bool readAll(int fd, char *data, size_t length, off_t offset)
{
    return transferAll(::pread, fd, data, length, offset, ENODATA);
}

bool writeAll(int fd, const char *data, size_t length, off_t offset)
{
    if (injectFault(FaultPlan::Write)) {
        // The partial write and the observer may change errno, so the planned error is put back
        // before returning. The observer hears only of the half that reached the file: 5 bytes of
        // 10, or of 11.
        const int e = errno;
        if (g_fault.plan.partial && length > 1 && transferAll(::pwrite, fd, data, length / 2, offset, EIO)
            && g_observer)
            g_observer->written(fd, data, length / 2, offset);
        errno = e;
        return false;
    }
    if (!transferAll(::pwrite, fd, data, length, offset, EIO))
        return false;
    if (g_observer)
        g_observer->written(fd, data, length, offset);
    return true;
}

bool writeAll(int fd, struct iovec *pieces, int count, off_t offset)
{
    // The other overload does the counting, faulting and observing, so none of it happens here; a
    // check here as well would count the write twice.
    if (g_observer || g_fault.on) {
        // Observed (and faulted) as one write of the joined pieces.
        QByteArray joined;
        for (int i = 0; i < count; ++i)
            joined.append(static_cast<const char *>(pieces[i].iov_base), qsizetype(pieces[i].iov_len));
        return writeAll(fd, joined.constData(), size_t(joined.size()), offset);
    }
    // Empty pieces write nothing: a write of nothing at all is done.
    const auto skipEmpty = [&] {
        while (count > 0 && pieces->iov_len == 0) {
            ++pieces;
            --count;
        }
    };
    skipEmpty();
    while (count > 0) {
        const ssize_t r = ::pwritev(fd, pieces, count, offset);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            errno = EIO;
        if (r <= 0)
            return false;
        offset += r;
        size_t done = size_t(r);
        // Steps over the pieces written in full, then trims the one cut short. With pieces of 4
        // and 6 bytes and 7 written, the first is dropped and the second moves on by 3, leaving 3.
        // This changes the caller's array, which cannot be used again for the same write.
        while (count > 0 && done >= pieces->iov_len) {
            done -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char *>(pieces->iov_base) + done;
            pieces->iov_len -= done;
        }
        skipEmpty();
    }
    return true;
}

bool lockRange(int fd, short type, off_t start, off_t len, bool wait)
{
    if (type != F_UNLCK && injectFault(FaultPlan::Lock))
        return false;
    struct flock fl;
    // Open-file-description locks require l_pid to be 0, otherwise fcntl refuses with EINVAL.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    int r;
    do {
        r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

bool truncate(int fd, off_t length)
{
    if (injectFault(FaultPlan::Truncate))
        return false;
    if (::ftruncate(fd, length) != 0)
        return false;
    if (g_observer)
        g_observer->truncated(fd, length);
    return true;
}

bool sync(int fd)
{
    if (injectFault(FaultPlan::Sync))
        return false;
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r < 0 && errno == EINTR);
    if (r != 0)
        return false;
    if (g_observer)
        g_observer->synced(fd);
    return true;
}

int createTemporary(char *pathTemplate)
{
    if (injectFault(FaultPlan::Create, pathTemplate))
        return -1;
    // mkostemp puts the chosen name into pathTemplate itself, so the observer and the caller both
    // find the real path there.
    const int fd = ::mkostemp(pathTemplate, O_CLOEXEC);
    if (fd >= 0 && g_observer)
        g_observer->created(QByteArray(pathTemplate));
    return fd;
}

int createFile(const QByteArray &path)
{
    if (injectFault(FaultPlan::Create, path.constData()))
        return -1;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0 && g_observer)
        g_observer->created(path);
    return fd;
}

bool rename(const QByteArray &from, const QByteArray &to)
{
    // The fault is matched against the new name, so a plan for a folder hits files being moved
    // into it.
    if (injectFault(FaultPlan::Rename, to.constData()))
        return false;
    if (::rename(from.constData(), to.constData()) != 0)
        return false;
    if (g_observer)
        g_observer->renamed(from, to);
    return true;
}

bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (injectFault(FaultPlan::Rename, to.constData()))
        return false;
    bool done = false;
#ifdef RENAME_NOREPLACE
    // Only the errors that mean the flag or the call is unsupported lead on to the hard link;
    // others, EEXIST among them, are final.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        done = true;
    else if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    if (!done) {
        // link() fails with EEXIST when the target exists, which gives the same promise. Between
        // the two calls the file has both names.
        if (::link(from.constData(), to.constData()) != 0)
            return false;
        ::unlink(from.constData());
    }
    if (g_observer)
        g_observer->renamed(from, to);
    return true;
}

bool remove(const QByteArray &path)
{
    if (injectFault(FaultPlan::Remove, path.constData()))
        return false;
    if (::unlink(path.constData()) != 0)
        return false;
    if (g_observer)
        g_observer->removed(path);
    return true;
}

void discard(const QByteArray &path)
{
    // Clearing up after a failure is not itself a write whose failure
    // could be told: it is neither counted nor faulted.
    const int e = errno;
    ::unlink(path.constData());
    errno = e;
}

// Inside a batch, true means only that the folder is queued; whether the flush worked is known
// from the outermost finish(). A folder given several times under the same spelling is flushed
// once.
bool syncFolder(const QString &folder)
{
    BatchState &b = t_batch;
    if (b.depth > 0) {
        if (std::find(b.folders.begin(), b.folders.end(), folder) == b.folders.end())
            b.folders.push_back(folder);
        return true;
    }
    return syncFolderNow(folder);
}

bool syncFolderOf(const QString &path) { return syncFolder(QFileInfo(path).absolutePath()); }

bool inBatch() { return t_batch.depth > 0; }

void defer(Flusher *f)
{
    BatchState &b = t_batch;
    if (b.depth > 0 && std::find(b.flushers.begin(), b.flushers.end(), f) == b.flushers.end())
        b.flushers.push_back(f);
}

void forget(Flusher *f)
{
    auto &v = t_batch.flushers;
    v.erase(std::remove(v.begin(), v.end(), f), v.end());
}

// Does nothing outside a batch, where the caller has to report the failure itself.
void failBatch()
{
    if (t_batch.depth > 0)
        t_batch.failed = true;
}

Batch::Batch() { ++t_batch.depth; }

// A batch nobody finished has no one to tell of a failure: its callers
// check finish() where it matters.
Batch::~Batch() { (void)finish(); }

bool Batch::finish()
{
    // A second call, such as the destructor's after an explicit finish(), must not lower the depth
    // again, or it would end an enclosing batch early. It returns true, so a failure is told once,
    // by the first call.
    if (!m_open)
        return true;
    m_open = false;
    return endBatch();
}

// Takes the error as an argument, so a caller that cleans up first can pass the errno it saved.
// Codes without a wording here show their number and the system's own text.
QString errorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("нет места на диске");
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет права на запись");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода диска");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case ENOENT:
        return QStringLiteral("файл или папка не найдены");
    case ENOTDIR:
        return QStringLiteral("в пути есть файл вместо папки");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EEXIST:
        return QStringLiteral("файл уже существует");
    case ENOMEM:
        return QStringLiteral("не хватает памяти");
    case ENOLCK:
        return QStringLiteral("блокировки файлов недоступны");
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ESTALE:
        return QStringLiteral("сетевая папка недоступна");
    default:
        return QStringLiteral("ошибка %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace DiskIo
