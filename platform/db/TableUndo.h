#pragma once
// All or nothing for an operation that posts many records of several tables
// (a salary change): before the first post, copies of the tables' files (the
// .DBF with its memo and index files) are written into an undo folder of the
// data folder and flushed, with their list written last; while the list is
// there the operation counts as unfinished. Completing it flushes the tables
// and then removes the list, so a power cut or a kill at any moment leaves
// either the finished tables or what is needed to put them back. Whoever
// finds an unfinished operation whose process is gone (the next start, the
// next opening of its window) puts the files back in place, byte for byte.
//
// The running operation holds a lock file in its undo folder (HeldLockFile):
// another workstation never undoes a live operation, and the lock dies with
// the process.
#include <QString>
#include <QStringList>
#include <memory>

class HeldLockFile;

class TableUndo
{
public:
    // name: the undo folder's name in folder, e.g. "IZOKL.UND".
    TableUndo(const QString &folder, const QString &name);
    ~TableUndo(); // an operation neither committed nor rolled back stays unfinished
    TableUndo(const TableUndo &) = delete;
    TableUndo &operator=(const TableUndo &) = delete;

    // Keeps the tables' files on disk, flushed. notice: the message shown
    // when an unfinished operation is put back. false with error when the
    // copies cannot be written (nothing has been changed then), or an
    // unfinished operation of that name is still there.
    [[nodiscard]] bool begin(const QStringList &tables, const QString &notice, QString *error);
    // The operation is complete: the tables are flushed, then the copies go.
    [[nodiscard]] bool commit(QString *error);
    // Puts the tables back as they were before begin().
    [[nodiscard]] bool rollback(QString *error);

    struct Recovery
    {
        bool found = false;    // an unfinished operation was there
        bool restored = false; // ... and its tables are back as before it
        bool running = false;  // ... still running on some workstation: left alone
        QString notice;        // the operation's message
        QString error;
    };
    // Looks for an unfinished operation in folder/name and, when its
    // process is gone, puts its tables back.
    static Recovery recover(const QString &folder, const QString &name);
    // The same for every undo folder ("*.UND") of folder; the notices of
    // those put back.
    static QStringList recoverAll(const QString &folder);

private:
    QString m_folder, m_dir;
    QStringList m_files; // the originals, full paths
    std::unique_ptr<HeldLockFile> m_lock;
    bool m_started = false;
};
