#pragma once
// The writes of the table layer and of whole-file writers, in one place:
// positioned writes, truncation, flushes to disk, creation, renaming and
// removal of files, and flushes of folders. A power cut keeps only what was
// flushed, and a new name only once its folder is flushed; callers order
// their flushes so that a cut leaves a whole state.
//
// A batch (DiskIo::Batch) lets an operation of many writes flush once at its
// end: while one is alive on a thread, flushers registered with defer() and
// folders given to syncFolder() wait for the outermost batch to end.
//
// An observer sees every write and flush as it happens (tests replay the
// disk states a power cut could leave from them).
//
// The byte-range locks of shared files go through here too, so that tests
// can fail them as a network share whose lock service is down does.
#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <sys/uio.h>

namespace DiskIo {

class Observer
{
public:
    virtual ~Observer() = default;
    // Called after the call succeeded; fd is still open.
    virtual void written(int fd, const char *data, size_t length, off_t offset) = 0;
    virtual void truncated(int fd, off_t length) = 0;
    virtual void synced(int fd) = 0;
    virtual void created(const QByteArray &path) = 0;
    virtual void renamed(const QByteArray &from, const QByteArray &to) = 0;
    virtual void removed(const QByteArray &path) = 0;
    virtual void folderSynced(const QByteArray &folder) = 0;
};
// nullptr: nobody observes.
void setObserver(Observer *observer);

// A fault for tests to inject: the nth call (counted from 1 after the plan
// is set) of the kinds in calls fails with errno error, and, when sticky,
// every later one of those kinds too (a full disk stays full). A failing
// write with partial set writes the first half of its bytes first, as a
// disk that fills up part-way does.
struct FaultPlan
{
    // When set, only the calls naming a file of this folder (creations,
    // renames, removals) are counted and faulted: a folder that takes no
    // new files while its files stay writable.
    QString folder = {};
    enum Call {
        Write = 1,
        Truncate = 2,
        Sync = 4,
        Create = 8,
        Rename = 16,
        Remove = 32,
        FolderSync = 64,
        Any = 127,
        // Not among Any: a lock refused is no disk fault.
        Lock = 128,
    };
    int calls = Any;
    int nth = 1;
    int error = 0;
    bool sticky = false;
    bool partial = false;
};
// nullptr: no faults. The plan is copied.
void setFaultPlan(const FaultPlan *plan);
// Calls of the plan's kinds made since it was set (how many a run makes,
// so a test can fault each one in turn).
int faultCallsCounted();
// True once the plan's fault has been injected.
bool faultInjected();

// Repeats the read until all is read; false with errno on failure (or at
// the end of the file). Reads are not observed.
[[nodiscard]] bool readAll(int fd, char *data, size_t length, off_t offset);
// Repeats the write until all is written; false with errno on failure.
[[nodiscard]] bool writeAll(int fd, const char *data, size_t length, off_t offset);
// The pieces one after the other from offset, as one write.
[[nodiscard]] bool writeAll(int fd, struct iovec *pieces, int count, off_t offset);
[[nodiscard]] bool truncate(int fd, off_t length);
// The file's data (and its size) on disk.
[[nodiscard]] bool sync(int fd);
// A new file from a mkostemp template (O_CLOEXEC); -1 on failure.
[[nodiscard]] int createTemporary(char *pathTemplate);
// A scratch file opened for writing, emptied when it exists (O_CLOEXEC);
// -1 on failure. Only for files nobody else reads until they are complete:
// a file others read is written through a temporary one (SafeFile).
[[nodiscard]] int createFile(const QByteArray &path);
// rename(2) / unlink(2), the folder left unflushed.
[[nodiscard]] bool rename(const QByteArray &from, const QByteArray &to);
[[nodiscard]] bool remove(const QByteArray &path);
// Removes a temporary file that is given up after a failure; one that
// cannot be removed stays as a left-over, which the exclusive open of its
// table clears away.
void discard(const QByteArray &path);
// A rename that never replaces: false with EEXIST when to exists
// (renameat2 where the file system has it, a hard link elsewhere: NFS,
// SMB). Counted and faulted as a rename.
[[nodiscard]] bool renameNoReplace(const QByteArray &from, const QByteArray &to);
// An open-file-description byte-range lock of type (F_RDLCK, F_WRLCK,
// F_UNLCK) on len bytes from start, waited for when wait is set; EINTR is
// repeated. false with errno on failure. Taking one is counted and faulted
// as Lock; dropping one is neither.
[[nodiscard]] bool lockRange(int fd, short type, off_t start, off_t len, bool wait);
// The folder's entries on disk (at the end of the batch while one is open).
[[nodiscard]] bool syncFolder(const QString &folder);
// The folder of path, as syncFolder.
[[nodiscard]] bool syncFolderOf(const QString &path);

// Something with writes to flush at the end of the batch.
class Flusher
{
public:
    virtual ~Flusher() = default;
    [[nodiscard]] virtual bool flushNow() = 0;
};
// True while a batch is open on this thread.
bool inBatch();
// Registers f for the end of the current batch (once; no-op without one).
void defer(Flusher *f);
// Forgets f (it is gone or flushed itself).
void forget(Flusher *f);
// A flush of the current batch made before its end failed (a table closed
// inside it): the outermost finish() reports the failure.
void failBatch();

class Batch
{
public:
    Batch();
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
    // Ends the batch now (the outermost one flushes everything); false when
    // a flush failed. Called by the destructor when not called before.
    [[nodiscard]] bool finish();

private:
    bool m_open = true;
};

// What an errno of a file call means, in the program's words (a full
// disk, a folder without the right to write, ...), for messages that also
// name the file.
QString errorText(int error);

} // namespace DiskIo
