#pragma once
// The journal of personnel documents on disk: the kinds dictionary
// DOCLISTK.DBF, one journal table per accounting year made from the empty
// template PRIKAZ.DBF, the personal-number counter LICHDOCU.DBF, the
// numbering lock "add_doc" and the optional deletion archive DELET_L.DBF,
// all in one data folder. The window TFormJDoc shows and drives it.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Dataset;
class HeldLockFile;

namespace DocumentJournal {

inline const QString KindsTable = QStringLiteral("DOCLISTK.DBF");
inline const QString TemplateTable = QStringLiteral("PRIKAZ.DBF");
inline const QString CounterTable = QStringLiteral("LICHDOCU.DBF");
inline const QString ArchiveTable = QStringLiteral("DELET_L.DBF");
inline const QString LockFile = QStringLiteral("add_doc");

// "PRI_" + year + ".DBF".
QString yearTableName(const QString &year);
// Creates the year's journal table from the template when it is missing
// (never over one another workstation has just made).
[[nodiscard]] bool ensureYearTable(const QString &folder, const QString &year, QString *error);

// A date of the range as the journal's query takes it: two-digit day,
// month and year joined by the date separator.
QString rangeDateText(const QDate &date);

// The number of a document's n_prik: blanks removed, then the digits at the
// start; 0 without any.
qint64 leadingNumber(const QString &nPrik);

// One kind of DOCLISTK.DBF, texts trimmed.
struct Kind
{
    qint64 n_vid = 0;
    qint64 grup = 0;
    QString nazv, fil, nam, raz, nAvto, frm1, frm2, frm3, frm4, n_spr;
};
bool readKind(const QString &folder, qint64 nVid, Kind *kind, QString *error);
// The kind of the current row of a kinds dataset.
Kind kindOfRow(const Dataset &row);

// The next document number of the kind in the year: one more than the
// largest of its numbering group (the kind itself, or every kind sharing
// its non-zero grup); 1 when the kind numbers nothing automatically.
qint64 nextDocumentNumber(const QString &folder, const QString &journalTable, const Kind &kind, int year,
                          QString *error);

// The numbering lock: "add_doc", held by a lock on the file itself for as
// long as this workstation numbers (HeldLockFile). acquire() waits while a
// live holder has it (waits of 100 ms, at most 100, through the pause seam);
// a left-over of a dead workstation is taken over at once. The lock is
// released by the destructor on every way out.
class NumberingLock
{
public:
    explicit NumberingLock(const QString &folder);
    ~NumberingLock();
    NumberingLock(const NumberingLock &) = delete;
    NumberingLock &operator=(const NumberingLock &) = delete;

    // onWait is called before the first wait (the hourglass). A folder
    // where the lock file cannot be made (no right to write, a full disk)
    // is not waited for: false at once, errorText() says why.
    [[nodiscard]] bool acquire(const std::function<void()> &onWait = {});
    QString errorText() const;
    bool held() const;
    void release();

private:
    std::unique_ptr<HeldLockFile> m_file;
};

// Takes the next personal number from LICHDOCU.DBF, opened exclusively and
// retried briefly while another workstation has it: nom is read and
// written back as nom + 1. Returns nom + 1; 0 with error on failure.
enum class CounterError { None, Busy, Damaged };
qint64 allocatePersonalNumber(const QString &folder, CounterError *failure, QString *error);

// Creating a document: lock, numbers, the row. Messages are the window's.
struct NewDocument
{
    qint64 lich_n = 0;
    QString n_prik;
};
enum class CreateResult { Created, Locked, CounterFailed, Failed };
CreateResult createDocument(const QString &folder, const QString &journalTable, const Kind &kind,
                            const QDate &periodStart, const QString &station, NewDocument *created,
                            QString *error, const std::function<void()> &onWait = {});

// Deleting: the row goes to DELET_L.DBF first when that table exists (the
// fields it shares with the journal, datep = today, nm = the station as a
// whole number, 0 without one), then leaves the journal table.
[[nodiscard]] bool deleteDocument(const QString &folder, const QString &journalTable, qint64 lichN, const QDate &today,
                                  const QString &station, QString *error);

// The edit mark sb of a document: a single-row update.
[[nodiscard]] bool setEditMark(const QString &folder, const QString &journalTable, qint64 lichN, const QString &station,
                               QString *error);

// The column lists of a kind, item by item; false with the reason when the
// three lists differ in length or a width is not a whole number.
struct Column
{
    QString field, title;
    int width = 0;
};
bool kindColumns(const Kind &kind, QList<Column> *columns, QString *error);

// Kinds: a new one (largest n_vid + 1, everything else empty), a copy of
// one (its non-blank fields), a deletion. Return the new n_vid, 0 on error.
qint64 addKind(const QString &folder, QString *error);
qint64 copyKind(const QString &folder, qint64 nVid, QString *error);
[[nodiscard]] bool deleteKind(const QString &folder, qint64 nVid, QString *error);

// The work files of a document's forms in the working folder.
[[nodiscard]] bool writeDocumentExchange(qint64 nVid, qint64 lichN, const QString &nPrik, const QDate &from, const QDate &to,
                                         const QString &journalTable, bool justCreated);

} // namespace DocumentJournal
