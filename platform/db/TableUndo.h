#pragma once
// All or nothing for an operation that posts many records of several tables
// (a salary change, an archive move) while other workstations keep posting
// the same tables row by row: the operation's record journal
// (RecordJournal.h), named by the caller in the tables' folder, keeps the
// before-image of every record the operation writes in place and the
// records it appends, each flushed before its write. Completing it flushes
// the tables and then removes the journal, so a kill or a power cut at any
// moment leaves either the finished tables or what is needed to put back
// the operation's own records.
//
// Putting back (a refusal part-way, or whoever finds the journal of a dead
// operation: the next start, the next opening of its window) writes back
// only the fields the operation wrote, each record under its record lock and
// each field only while it is as the operation left it (or torn by a cut): a
// field another workstation changed since keeps that change, and the
// operation's other fields of the same record still go back. The records it
// appended are cut off when they still end the table, else marked deleted.
//
// The running operation holds the lock of its journal: another workstation
// never puts back a live operation, and the lock dies with the process.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DbfTable;
class RecordJournal;

class TableUndo
{
public:
    // name: the journal's file name in folder, e.g. "IZOKL.UND": one such
    // operation at a time; "XXXXXX" in it (e.g. "UDAL-XXXXXX.UND") is made
    // unique, for operations several workstations may run at once.
    TableUndo(const QString &folder, const QString &name);
    ~TableUndo(); // an operation neither committed nor rolled back stays unfinished
    TableUndo(const TableUndo &) = delete;
    TableUndo &operator=(const TableUndo &) = delete;

    // Starts the journal for the tables (names in the folder); from here on
    // this thread's writes to them keep their entries in it. notice: the
    // message shown when an unfinished operation is put back. false with
    // error when a table cannot be written (read-only), the journal cannot
    // be made, or an unfinished operation of that name is still there:
    // nothing has been changed then and no journal is left.
    [[nodiscard]] bool begin(const QStringList &tables, const QString &notice, QString *error);
    // The operation is complete: the tables are flushed, then the journal goes.
    [[nodiscard]] bool commit(QString *error);
    // Puts back the operation's records as they were before begin().
    [[nodiscard]] bool rollback(QString *error);
    // Records of one of the tables written as one step of the operation
    // (writeGuardedRecords): one flush of the journal for them all; *held
    // gets the record another user holds when that stopped them.
    [[nodiscard]] bool writeRecords(DbfTable &table, const QList<int> &recNos,
                                    const std::function<bool(int recNo, const char *now, QByteArray *after)> &change,
                                    QString *error, int *held = nullptr);

    // What body writes to the tables (names in folder) as one operation of
    // the journal name: committed when body returns true, else put back.
    // false with body's message (and the rollback's, should that fail too).
    [[nodiscard]] static bool inOne(const QString &folder, const QString &name, const QStringList &tables,
                                    const QString &notice, const std::function<bool(QString *error)> &body,
                                    QString *error);

    struct Recovery
    {
        bool found = false;    // an unfinished operation was there
        bool restored = false; // ... and its records are back as before it
        bool running = false;  // ... still running on some workstation: left alone
        QString notice;        // the operation's message
        QString error;
    };
    // Looks for an unfinished operation in folder/name and, when its
    // process is gone, puts its records back. The temporaries of makers of
    // that journal killed before naming it go (recoverAll: of every one).
    static Recovery recover(const QString &folder, const QString &name);
    // The same for every journal of operations ("*.UND") of folder, after
    // the journals of single posts a dead writer left there have been
    // replayed; the notices of those put back, and the errors of those that
    // could not be.
    static QStringList recoverAll(const QString &folder);
    // A folder folder/name an older version's undo left, holding whole
    // copies of its tables: they are never put back, since they would erase
    // what other workstations posted since. Unless an older version still
    // runs its operation (holding its lock file), the folder is renamed
    // aside ("<name>.OLD", numbered when that is taken) so that it is told
    // once: found, with the new name in notice; error when it cannot be,
    // and then it is there again next time.
    static Recovery setAsideOlderCopies(const QString &folder, const QString &name);

private:
    void stopCovering();

    QString m_folder, m_path;
    QStringList m_files; // the tables, full paths
    std::unique_ptr<RecordJournal> m_journal;
};
