#pragma once
// A cursor over one dBase or FoxPro table file (.DBF), the system's own
// reader and writer in place of the database engine.
//
// Files: dBase III/IV, FoxPro 2 and Visual FoxPro headers, fields C N F D
// L I and memo fields read from .DBT (dBase) or .FPT (FoxPro); Visual
// FoxPro's T Y B, nullable fields (_NullFlags, hidden) and V Q G W P read
// as what they hold. The code page comes from the header's language byte,
// any page dBase or FoxPro names (new tables: Windows Cyrillic); texts are
// written in it, and a character it has not is refused naming the field.
// Files written here are plain standard tables that other programs open
// with the same values.
//
// Sharing: a shared open holds a shared lock, an exclusive open an exclusive
// one (open-file-description locks, gone when the process dies, plus a
// registry for several opens in one process). Exclusive fails while anyone
// else holds the table; shared fails while someone holds it exclusively.
// An append locks the header while it takes the next record number, so two
// processes appending at once both keep their rows. Edits write the record
// in place.
//
// Power cuts: every post returns once its records and then the header are
// flushed to disk, so a cut leaves the table as before the post or after
// it; new, renamed and removed files have their folder flushed. An
// operation of many posts opens an Operation: its flushes wait for its end.
//
// Damaged files (short, a header that lies about its sizes, unknown field
// types, a record count beyond the end or records past it that no append
// of ours is writing, a missing or empty memo file) open read-only with what
// is whole, or fail with a message naming the file; so do tables whose page
// has no converter or whose field types are not written here exactly as
// their writer writes them (V Q G W P, autoincrement). Such a file is never
// written.
//
// Indexes: maintained tags by name and key expression (TableIndex.h) kept in
// a file of the table's name with ".MDX" (dBase) or ".CDX" (FoxPro). That
// file holds only our tag definitions; the order itself is built from the
// table, so an index can never be stale, and a file that is not ours (a
// real dBase or FoxPro index) is ignored and replaced when a tag is added.
//
// Raw access for bulk readers (local SQL, copies): rawRecord() gives the
// bytes of a record by number, the field* functions decode a field of such
// bytes, and writeRecord()/appendRecord()/setRecordDeleted() write them.
#include "platform/db/Dataset.h"
#include "platform/db/FieldKind.h"
#include "platform/os/DiskIo.h"
#include "platform/os/TextCodec.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

enum class TableFormat {
    Auto,   // open: from the header (FoxPro by its version byte or a .CDX beside it)
    DBase,
    FoxPro,
};

enum class OpenMode { Shared, Exclusive };

// One maintained index tag.
struct IndexDef
{
    QString name;       // upper case
    QString expression; // "FAM+DTOS(DR)", "UPPER(FIO)", "STR(KOD,6)+SUBSTR(B_KOD,1,2)"
    bool descending = false;
    bool operator==(const IndexDef &o) const = default;
};

class DbfTable : public Dataset
{
    Q_OBJECT
public:
    explicit DbfTable(QObject *parent = nullptr);
    ~DbfTable() override;
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // --- opening ---
    // folder may be empty (the current folder); fileName without an
    // extension gets ".DBF". Both go through the path resolver.
    bool open(const QString &folder, const QString &fileName,
              OpenMode mode = OpenMode::Shared, TableFormat format = TableFormat::Auto);
    // The last open failed because another user or window holds the table
    // (not for a missing file, a damage or a folder without the right to
    // write).
    bool heldElsewhere() const;
    // Flushes what is left to flush and closes; false (errorText() says why)
    // when that flush failed: the writes since the last flush may be lost.
    [[nodiscard]] bool close();

    // Creates a new empty table (dBase unless FoxPro is asked for, Visual
    // FoxPro when it has an I field, Windows Cyrillic). An existing file is
    // replaced only when nobody holds it, and through a temporary file.
    // Field names are upper-cased; lengths of D, L, I and M fields may be
    // left 0.
    [[nodiscard]] static bool create(const QString &folder, const QString &fileName, const FieldDefs &fields,
                       TableFormat format = TableFormat::DBase, QString *error = nullptr);
    // Path the resolver gives for a table name (with ".DBF" added when it has
    // no extension).
    static QString tablePath(const QString &folder, const QString &fileName);

    QString path() const;
    TableFormat format() const;
    OpenMode openMode() const;
    CodePage codePage() const;
    // Opened read-only: the file is damaged or cannot be written.
    bool isDamaged() const;
    // Why it is (empty when it is not): a damage, a missing memo file, a
    // page or a field type the program does not write.
    QString readOnlyReason() const;

    // --- Dataset ---
    bool isActive() const override;
    int fieldCount() const override;
    FieldDef field(int index) const override;
    int fieldIndex(const QString &name) const override;
    QString displayName() const override;
    bool first() override;
    bool next() override;
    bool prior() override;
    bool last() override;
    int moveBy(int n) override;
    bool eof() const override;
    bool bof() const override;
    int recordCount() const override;
    int recNo() const override;
    bool goToRecord(int recNo) override;
    int currentRow() const override;
    bool moveToRow(int row) override;
    bool rowValues(int row, QVariantList *values) const override;
    int recNoOfRow(int row) const override;
    int rowOfRecNo(int recNo) const override;
    const DbfTable *recordTable(QList<int> *fieldOfColumn) const override;
    const char *rowRecord(int row) const override;
    QVariant value(int index) const override;
    [[nodiscard]] bool setValue(int index, const QVariant &value) override;
    using Dataset::setValue;
    using Dataset::value;
    State state() const override;
    bool isReadOnly() const override;
    [[nodiscard]] bool edit() override;
    [[nodiscard]] bool append() override;
    [[nodiscard]] bool post() override;
    void cancel() override;
    [[nodiscard]] bool deleteRecord() override;
    bool setFilter(const QString &expression, bool caseInsensitive = true) override;
    QString filter() const override;
    bool setActiveIndex(const QString &name) override;
    QString activeIndex() const override;
    void refresh() override;
    QString errorText() const override;

    // --- indexes ---
    [[nodiscard]] bool addIndex(const QString &name, const QString &expression, bool descending = false);
    [[nodiscard]] bool deleteIndex(const QString &name);
    QList<IndexDef> indexes() const;
    // Finds the first record of the active index whose key equals key (a
    // text key matches any key it begins, as the original engine's seek; a
    // numeric key matches the number). false and the position unchanged when
    // there is none; with nearest the first record with a key not below it
    // becomes current (eof when there is none).
    bool seek(const QVariant &key, bool nearest = false);

    // --- flushing ---
    // The posts made while an Operation lives on this thread (a timesheet
    // computation, a salary change, an import, a restructure) are flushed
    // once, when the outermost one ends or finish() is called: every
    // table's records (memo blocks first), then its header, then the folders
    // of the files created, renamed or removed meanwhile. A table closed
    // before then is flushed at its close. finish() is false when a flush
    // failed.
    using Operation = DiskIo::Batch;
    // What this table has written and not yet flushed (inside an
    // Operation), on disk now; false with the message on failure.
    [[nodiscard]] bool flush();

    // --- whole-table operations, exclusive open only ---
    // Drops the deleted records; indexes follow the new record numbers.
    [[nodiscard]] bool pack();
    // Removes every record, keeping the structure and the indexes.
    [[nodiscard]] bool emptyTable();
    // Records a caller composes for a table written anew: appends whole
    // records (recordLength() bytes each, the deletion flag first) to
    // *block and returns true, or returns false when there are no more.
    using RecordSource = std::function<bool(QByteArray *block)>;
    // The table written anew with the records source gives, in that order,
    // through a temporary file that replaces it only when complete; the
    // header's count and date as a pack leaves them, indexes following.
    [[nodiscard]] bool rewriteRecords(const RecordSource &source);
    // The same new file written under another name instead (replacing a
    // file there only when complete), and the memo file copied beside it;
    // this table stays as it is.
    [[nodiscard]] bool writeCopyAs(const QString &targetPath, const RecordSource &source);

    // --- raw records ---
    // Records in the file, deleted ones included.
    int fileRecordCount() const;
    int recordLength() const;
    int headerLength() const;
    // Bytes of record recNo (1-based, recordLength() bytes, first byte '*'
    // for deleted, ' ' otherwise); nullptr beyond the end. Valid until the
    // next call on this table. Sequential reads go through a large block
    // cache.
    const char *rawRecord(int recNo) const;
    static bool isDeletedRecord(const char *record) { return record[0] == '*'; }
    // Offset of a field inside a record.
    int fieldOffset(int index) const;

    // Decoders of one field of a record's bytes; see Dataset for what empty
    // fields give.
    QVariant fieldValue(const char *record, int index) const;
    bool fieldIsNull(const char *record, int index) const;
    // The field has a null bit of its own (Visual FoxPro's nullable fields).
    bool fieldCanBeNull(int index) const;
    QString fieldText(const char *record, int index) const;
    // The same text as UTF-8 appended to out (no QString in between).
    void appendFieldUtf8(const char *record, int index, QByteArray *out) const;
    qint64 fieldInteger(const char *record, int index) const;
    double fieldNumber(const char *record, int index) const;
    QDate fieldDate(const char *record, int index) const;
    bool fieldLogical(const char *record, int index) const;

    // Fields read as what they are, for scans of many records: no QVariant,
    // a text decoded only when asked for. The same values fieldValue()
    // gives; false (and nothing stored) where it gives a null value.
    bool fieldNumberOf(const char *record, int index, double *out) const;
    bool fieldDateOf(const char *record, int index, QDate *out) const;
    // A C field's bytes in the table's page without trailing blanks (and
    // the NULs some writers pad with); other fields and nullable or
    // multi-byte tables, whose texts are not plain bytes, give false.
    bool fieldBytes(const char *record, int index, QByteArrayView *out) const;
    // Its text decoded into *out, the string's room reused: fieldText()'s
    // value.
    void fieldTextInto(const char *record, int index, QString *out) const;

    // A record with every field empty.
    QByteArray blankRecord() const;
    // Stores a value into a record's bytes (null clears the field). false
    // when it does not fit the field (a number too wide, a bad date) or the
    // field is a memo that cannot be written.
    [[nodiscard]] bool setFieldValue(QByteArray *record, int index, const QVariant &value);

    // A value encoded once and put into many records (one value of many
    // cards or rows): the field's bytes and its bits of _NullFlags (null,
    // length), just as setFieldValue sets them. Not for memo fields, whose
    // text takes a block of each record's own.
    class EncodedField
    {
    public:
        int field() const { return m_field; }

    private:
        friend class DbfTable;
        struct Flag
        {
            int offset;
            quint8 mask, bits;
        };
        int m_field = -1;
        QByteArray m_bytes;
        QList<Flag> m_flags;
    };
    // false with the message when the value does not fit the field, or the
    // field is a memo.
    [[nodiscard]] bool encodeField(int index, const QVariant &value, EncodedField *out);
    // The encoded value into a record of this table: the field's bytes and
    // its flags, the record's other bits as they are.
    void putEncoded(QByteArray *record, const EncodedField &value) const;
    // The field as blankRecord() has it: blank, and not null.
    EncodedField blankField(int index) const;

    // Some fields of this table's records, taken from one record and put
    // into others whole: their bytes, joined into as few pieces as they
    // allow, and their bits of _NullFlags.
    class FieldSet
    {
    private:
        friend class DbfTable;
        QList<std::pair<int, int>> m_spans;   // offset, length
        QList<std::pair<int, quint8>> m_flags; // offset in the record, mask
    };
    FieldSet fieldSet(const QList<int> &fields) const;
    // The set's fields of a record of this table, to put into others.
    QByteArray takeFields(const char *record, const FieldSet &set) const;
    // What takeFields gave into a record of this table.
    void putFields(QByteArray *record, const FieldSet &set, const QByteArrayView &taken) const;

    // A field of another table's records stored into a field of this
    // table's records, the conversion chosen once for the pair: the bytes
    // setFieldValue(record, to, source.fieldValue(raw, from)) gives, an
    // empty value leaving the field as it is. Texts, numbers, dates and
    // logical fields go from bytes to bytes; other pairs, and values the
    // short way cannot take, the long way with its message.
    class FieldCopy
    {
    public:
        // false with the message in the target's errorText().
        [[nodiscard]] bool apply(const char *sourceRecord, QByteArray *record) const;

    private:
        friend class DbfTable;
        bool general(const char *sourceRecord, QByteArray *record) const;
        enum class Way { General, Text, Number, Date, Logical } way = Way::General;
        const DbfTable *source = nullptr;
        DbfTable *target = nullptr;
        int from = 0, to = 0;
        int fromOffset = 0, fromLength = 0, toOffset = 0, toLength = 0;
        bool fromFloat = false;
        bool sameShape = false; // numbers: the same width and decimals
        int decimals = 0;
        std::array<char, 256> bytes{}; // texts: a byte of the source as the target's code page has it
        std::array<bool, 256> fits{};  // ... which it has
        bool sameBytes = true;         // ... which is the byte itself
    };
    FieldCopy fieldCopy(const DbfTable &source, int from, int to);
    // Writes record recNo in place.
    [[nodiscard]] bool writeRecord(int recNo, const QByteArray &record);
    // Stores value into field index of each of the records, in place, as
    // writeFields() writes: only that field's bytes (and its null bit)
    // change. Nothing is written when a number is not a record or the value
    // does not fit; on a write error the records before it are written.
    [[nodiscard]] bool writeField(const QList<int> &recNos, int index, const QVariant &value);
    // A few fields of many records written in place, neighbouring records
    // a block at a time: the block's write locks taken in one call (every
    // writer of records in place takes them, so nobody writes them
    // meanwhile), its records read afresh, change given each record's
    // bytes as the file holds them, only the fields' bytes (and the null
    // bits of nullable ones) taken from what it leaves (the rest of each
    // record, its deletion flag and the records in between stay as they
    // are), the before-images of a few megabytes of records in one journal
    // flush, then each block in one write. change
    // sets the fields with setFieldValue() and must not write this table;
    // false (its message in errorText()) stops the write. A record another
    // user holds or edits is written all the same (Write: as a field written
    // into it always was) or left as it is (Skip: as an edit of it is
    // refused). A number that is not a record writes nothing; on a failure
    // the records before it are written.
    using FieldsChange = std::function<bool(int recNo, QByteArray *record)>;
    enum class WhenHeld { Write, Skip };
    [[nodiscard]] bool writeFields(const QList<int> &recNos, const QList<int> &fields, const FieldsChange &change,
                                   WhenHeld held = WhenHeld::Write);
    // Adds a record at the end under the header lock; returns its number,
    // 0 on failure.
    [[nodiscard]] int appendRecord(const QByteArray &record);
    // Adds whole records (their bytes one after the other) at the end in
    // one step under the header lock; returns the number of the first, 0 on
    // failure (then none of them is counted).
    [[nodiscard]] int appendRecords(const QByteArray &records);
    [[nodiscard]] bool setRecordDeleted(int recNo, bool deleted = true);

    // --- records held for a long edit (a card open on a workstation) ---
    // Takes the record lock of recNo until releaseRecord() or close(), gone
    // with the process; other users' edits of the record fail meanwhile,
    // while this process's other opens of the table may still edit it. The
    // holder's number (0..65535, the workstation) travels with the lock.
    // false while someone else holds or edits the record; *otherHolder
    // then gets the holder's number, -1 when it is not known.
    [[nodiscard]] bool holdRecord(int recNo, int holder, int *otherHolder = nullptr);
    void releaseRecord(int recNo);
    // The number of whoever else holds recNo, -1 when nobody does.
    int recordHolder(int recNo) const;

private:
    friend struct JournalAccess;
    struct Impl;
    std::unique_ptr<Impl> d;
};
