#pragma once
// The rollback journal of records written in place.
//
// Before a record is written in place its before-image goes into a journal
// file and is flushed: the table's file name, the record number, the
// record's bytes as the file holds them and the bytes about to be written.
// The record is written and flushed after it. A post on its own then drops
// its entry; an operation of many posts over several tables (TableUndo)
// keeps its entries, appends included, until it commits.
//
// Journals never collide: every open of a table that writes in place has a
// journal of its own beside the table (".<table file>-J" and six letters
// made unique at its creation), made at its first guarded write and removed
// at its close; an operation's journal has the name its caller gives
// ("IZOKL.UND") in the tables' folder. The owner of a journal holds a lock
// on it that dies with its process: a journal whose lock can be taken is a
// dead process's, and only the one who takes it replays it. Where the file
// system has no such locks nobody replays another's journal.
//
// Replaying an entry looks at the record field by field (the deletion flag
// and each field's bytes, with its bits of a flags byte several fields
// share), against the field's bytes in the two images, split at the disk's
// 512-byte sectors (counted from the start of the file): a field the entry
// left as it was is not looked at; one as the after-image has it is the
// entry's write; one whose sector pieces are each the before-image's or the
// after-image's, some of either, was torn in mid-write (a write cut short
// part-way through a sector leaves that piece one image's up to a point and
// the other's after it: torn too); one holding other bytes is a change
// someone made since, which stays. A rollback puts the before-bytes back
// into every field written or torn, and leaves the others' fields as they
// are: a record another workstation posted since keeps that post and loses
// only what the operation wrote. The replay of a single post's journal puts
// back only a record that is torn as a whole (the fields someone changed
// since left out): one written whole stays. A record write that does not
// cross a sector boundary cannot be torn: a post on its own keeps no entry
// for it.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/types.h>
#include <utility>
#include <vector>

class DbfTable;

struct JournalEntry
{
    enum Kind : quint32 {
        Write = 1,  // a record written in place (a deletion mark too)
        Append = 2, // records about to be appended
        // The table written anew (packed, emptied, sorted into place) into
        // a new file: once that file has the table's name, the records are
        // renumbered and the table's entries before this one no longer count.
        Rewritten = 3,
    };
    Kind kind = Write;
    QString table; // file name, in the journal's folder
    // Write: the record. Append: the table's count before the append (its
    // records come after it).
    int recNo = 0;
    // Write: where in the record the images begin (a field written alone
    // keeps only its own bytes).
    int offset = 0;
    QByteArray before; // Write: the bytes as the file held them
    QByteArray after;  // Write: what is written; Append: the records appended

    // Rewritten: the new file, by its inode alone (a share gets another
    // device number at each mount; its files keep their inodes).
    static JournalEntry rewritten(const QString &table, ino_t ino);
    bool isFile(ino_t ino) const;
};

class RecordJournal
{
public:
    ~RecordJournal(); // the lock goes with the descriptor; the file stays
    RecordJournal(const RecordJournal &) = delete;
    RecordJournal &operator=(const RecordJournal &) = delete;

    // A new journal of this open beside the table file, locked, its name on
    // the disk. nullptr with error on failure.
    static std::unique_ptr<RecordJournal> createBeside(const QString &tablePath, QString *error);
    // A new journal named name in folder holding notice, locked, on the
    // disk; "XXXXXX" in the name is made unique. nullptr with error on
    // failure; *exists when one of that name is there already.
    static std::unique_ptr<RecordJournal> createNamed(const QString &folder, const QString &name,
                                                      const QString &notice, bool *exists, QString *error);
    // An existing journal, taken from its dead owner. nullptr with *held set
    // while its owner lives; nullptr with error when it cannot be opened or
    // read; nullptr and neither when it is gone.
    static std::unique_ptr<RecordJournal> take(const QString &path, bool *held, QString *error);
    // The temporaries of createNamed() whose maker died before naming them
    // (names: a file-name pattern of the journals, e.g. "*.UND"), removed;
    // a maker still at work holds its own, which stays.
    static void removeAbandonedTemporaries(const QString &folder, const QString &names);
    // The journals of opens of this table (not an operation's), found
    // beside it.
    static QStringList journalsBeside(const QString &tablePath);

    QString path() const { return m_path; }
    QString folder() const;
    QString notice() const { return m_notice; }
    bool isEmpty() const { return m_size <= m_headerSize; }

    // The entries appended and flushed; false with error (then none of them
    // counts).
    [[nodiscard]] bool add(const std::vector<JournalEntry> &entries, QString *error);
    // The entries in the order they were added; one torn at the end (whose
    // write never began) is left out.
    [[nodiscard]] bool read(std::vector<JournalEntry> *entries, QString *error) const;
    // Every entry dropped, not flushed: one a cut keeps finds its record
    // written whole.
    [[nodiscard]] bool clear(QString *error);
    // The file removed and closed; with flushFolder its folder flushed too
    // (on failure the entries stay readable, and a second call tries the
    // flush again).
    [[nodiscard]] bool remove(bool flushFolder, QString *error);

private:
    RecordJournal() = default;
    bool open(const QString &path, bool *held, QString *error);
    bool readHeader(QString *error);

    int m_fd = -1;
    bool m_unlinked = false;
    QString m_path, m_notice;
    qint64 m_headerSize = 0, m_size = 0;
};

namespace RecordImage {

enum class Shape { Before, After, Torn, Other };
// What the record now holds at file offset at, against the images; with a
// mask (a byte for each byte of the images) only the bits it sets count.
Shape shapeOf(const char *now, const QByteArray &before, const QByteArray &after, qint64 at,
              const char *mask = nullptr);
// A write of length bytes at offset spans a sector boundary.
bool crossesSector(qint64 offset, qint64 length);

// A field's bytes in the record (from..to) and its bits of flags bytes that
// several fields share (a byte's place, its bits).
struct FieldPlace
{
    int from = 0, to = 0;
    std::vector<std::pair<int, quint8>> bits;
};
// The record as the file holds it (now, the whole record, at file offset
// recordAt) with the before-image of an entry (its images at offset in the
// record) put back field by field, as the journal's replay does (above):
// wholeToo for a rollback, without it for a single post's journal. false
// when nothing is to be put back.
bool putBackFields(const QByteArray &now, int offset, const QByteArray &before, const QByteArray &after,
                   qint64 recordAt, const std::vector<FieldPlace> &fields, bool wholeToo, QByteArray *out);

} // namespace RecordImage

// The operation journal that covers a table on this thread (set by
// TableUndo while its operation runs): the in-place writes and appends of
// every open of its tables keep their entries there.
namespace OperationJournal {

using TableId = std::pair<dev_t, ino_t>;
RecordJournal *covering(dev_t dev, ino_t ino);
// nullptr: none from now on.
void set(RecordJournal *journal, std::vector<TableId> tables);
// A covered table's file replaced by one written anew: the new one is covered.
void replaced(TableId from, TableId to);

} // namespace OperationJournal

// Puts back what an operation's journal (one refused, or a dead one's)
// changed, last entry first, down to a rewrite of the table that stands (a
// rewrite refused or cut short leaves the former file, whose entries
// count), each record under its record lock: each field torn or as the
// operation left it gets its before-bytes, one changed since by someone
// else stays; of the records it appended, those still as it appended them
// go, cut off when they end the table, else marked deleted.
// Everything written is flushed. false with error (the journal should be
// kept then).
[[nodiscard]] bool rollBackJournal(const RecordJournal &journal, QString *error);

// The new bytes of a record made from the bytes the file holds now; false
// with the table's message.
using RecordChange = std::function<bool(int recNo, const char *now, QByteArray *after)>;
// Writes records in place as one step of a journal: the before- and after-
// images of them all go in with one flush, then each record is written as a
// post writes it, under its record lock taken without waiting (a record
// changed meanwhile gets its images again). false with error at the first
// that fails: those before it are written; *held then gets the record
// another user holds when that is what stopped it.
[[nodiscard]] bool writeGuardedRecords(DbfTable &table, const QList<int> &recNos, const RecordChange &change,
                                       QString *error, int *held = nullptr);
