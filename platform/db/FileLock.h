#pragma once
// A lock file held by a lock on the file itself, not by its mere presence.
//
// The holder keeps a write lock on the file (the open-file-description
// byte-range locks the tables use, which also travel over SMB and NFSv4
// shares) for as long as it holds it. The lock dies with its process, so a
// file a killed workstation left behind is recognised at once, without
// comparing anyone's clock, and taken over by exactly one workstation: the
// one whose lock on it succeeds. A new lock file appears already locked: it
// is made under a temporary name, locked, and renamed into place in a way
// that never replaces an existing one. Nothing ever deletes a file another
// holder has.
#include <QString>

class HeldLockFile
{
public:
    explicit HeldLockFile(const QString &path);
    ~HeldLockFile();
    HeldLockFile(const HeldLockFile &) = delete;
    HeldLockFile &operator=(const HeldLockFile &) = delete;

    // One attempt, never waiting: true when this holder has the lock now (a
    // new file, or a left-over one nobody holds). false while another holder
    // has it, or when the folder cannot be used (errorText() says why).
    [[nodiscard]] bool tryTake();
    bool held() const { return m_fd >= 0; }
    // Removes the file, then drops the lock.
    void release();
    QString errorText() const { return m_error; }

    // Removes a left-over lock file nobody holds, and the temporary files
    // of makers that were killed before their rename; a held one stays.
    // true when no left-over remains.
    static bool removeAbandoned(const QString &path);

private:
    [[nodiscard]] bool take(bool create);

    QString m_path;
    QString m_error;
    int m_fd = -1;
};
