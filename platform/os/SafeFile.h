#pragma once
// Whole-file writes that never leave half a file behind: the content goes to
// a temporary file in the same folder, which is then renamed over the target.
//
// Every writer of the program names its temporary file the same way: a
// hidden ".<name>.XXXXXX" beside the target (six letters or digits). The
// table layer knows this one scheme and removes such left-overs of a killed
// writer at the next exclusive open; a second scheme (Qt's save file, for
// one, writes "<name>.XXXXXX") would stay behind for good.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace SafeFile {

[[nodiscard]] bool writeAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Copies src over dst through a temporary file beside dst.
[[nodiscard]] bool copyAtomic(const QString &src, const QString &dst, QString *error = nullptr);
// The same for a file that must not exist yet: it is never replaced, not
// even one another workstation made meanwhile (false, errno EEXIST).
[[nodiscard]] bool writeNew(const QString &path, const QByteArray &bytes, QString *error = nullptr);
[[nodiscard]] bool copyNew(const QString &src, const QString &dst, QString *error = nullptr);
// Renames (moves) a file, never over an existing one (false, errno
// EEXIST); both folders flushed. Across file systems the file is copied
// whole, then the original removed.
[[nodiscard]] bool renameFile(const QString &from, const QString &to, QString *error = nullptr);
// Reads a whole file; false when it cannot be opened.
bool readAll(const QString &path, QByteArray *bytes, QString *error = nullptr);
// "Не удаётся прочитать файл <path>: <why>" for the errno of a failed open
// (cleared before it), in the program's words: Qt's own text of it is the
// system's English.
QString readFailed(const QString &path, int error);

// The temporary file of a write of target: opened for writing (descriptor
// returned, -1 and a message on failure), its name in *tempPath. It takes
// the permissions of an existing target.
[[nodiscard]] int createTemporary(const QString &target, QByteArray *tempPath, QString *error = nullptr);
// Flushes and renames the temporary file over target, then flushes the
// folder (at the end of a DiskIo::Batch when one is open); the descriptor
// stays open (the caller closes it). On failure the temporary file is
// removed.
[[nodiscard]] bool commitTemporary(int fd, const QByteArray &tempPath, const QString &target, QString *error = nullptr);
// As commitTemporary, but never over an existing target: false with errno
// EEXIST when there is one (the temporary file removed).
[[nodiscard]] bool commitNew(int fd, const QByteArray &tempPath, const QString &target, QString *error = nullptr);
// Moves a finished, flushed file to target (same file system), never over
// an existing one (false, errno EEXIST); target's folder flushed.
[[nodiscard]] bool placeNew(const QString &from, const QString &target, QString *error = nullptr);
// The same over an existing target.
[[nodiscard]] bool placeOver(const QString &from, const QString &target, QString *error = nullptr);
// Creates a folder and the missing ones above it, each new entry flushed.
[[nodiscard]] bool makePath(const QString &folder, QString *error = nullptr);
// Removes a file and flushes its folder; a missing file is no failure.
[[nodiscard]] bool removeFile(const QString &path, QString *error = nullptr);
// The pattern of the temporary names of target's writes, for QDir filters.
QString temporaryPattern(const QString &fileName);
// Temporary files that writes of the named files in folder left behind
// (names compared without regard to letter case); only safe while nobody
// can be writing one, i.e. under the owner's exclusive lock.
QStringList leftovers(const QString &folder, const QStringList &fileNames);

// A lock file that exists only while someone holds it: created never over
// an existing one, so of two workstations only one succeeds.
[[nodiscard]] bool createLockFile(const QString &path);
[[nodiscard]] bool removeLockFile(const QString &path);

// A hidden folder ".<tag>.XXXXXX" inside folder where files are made whole
// before they are placed beside it (placeNew), so that a killed maker
// leaves nothing half-made among the real files. Held (flock) while it
// lives and removed with what is left in it at its end; removeAbandoned()
// clears the ones of tag that nobody holds.
class ScratchFolder
{
public:
    ScratchFolder(const QString &folder, const QString &tag);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }
    // writeNew() with the temporary file made in here.
    [[nodiscard]] bool writeNew(const QString &target, const QByteArray &bytes, QString *error = nullptr) const;
    // The folder's entries emptied, for the next file made in it.
    void clear() const;
    static void removeAbandoned(const QString &folder, const QString &tag);

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace SafeFile
