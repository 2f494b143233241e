#pragma once
// What the month computation reads and writes in the shared tables, record
// by record from their bytes: a card's fields as the cursor gives them, the
// MET_T marks written a span at a time, the absences of the month by
// employee, and the bytes of the values that rows repeat. Not for other
// users than the computation.
#include "platform/db/DbfTable.h"
#include "timesheet/TimesheetRow.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// One field of a table read from a record's bytes with the values Dataset's
// text(), integer() and date() give for the current record.
class FieldReader
{
public:
    FieldReader() = default;
    FieldReader(const DbfTable &table, const QString &name);

    int index() const { return m_index; }
    QString text(const DbfTable &table, const char *record) const;
    // Its text into *out, the string's room reused.
    void textInto(const DbfTable &table, const char *record, QString *out) const;
    // A number field's whole part, or a text read as a number; nullopt for
    // an empty field, text that is no number or no field.
    std::optional<qint64> wholeNumber(const DbfTable &table, const char *record) const;
    // A date field, or a text "dd.MM.yyyy"; null for none.
    QDate date(const DbfTable &table, const char *record) const;

private:
    int m_index = -1;
    char m_type = 0;
    FieldKind m_kind = FieldKind::Text;
    bool m_plainNumber = false; // N or F of at most 15 digits, or I: read without a value in between
};

// The MET_T marks of one shared table, gathered and written a span of
// records at a time (only the mark's bytes change) instead of one record
// at a time. Records that already hold the mark are not written.
class MarkWriter
{
public:
    MarkWriter() = default;
    MarkWriter(DbfTable *table, int field, QString mark) { bind(table, field, std::move(mark)); }
    MarkWriter(const MarkWriter &) = delete;
    MarkWriter &operator=(const MarkWriter &) = delete;
    ~MarkWriter();

    void bind(DbfTable *table, int field, QString mark);
    [[nodiscard]] bool mark(int recNo, QString *error);
    [[nodiscard]] bool flush(QString *error);

private:
    // Each write of the marks flushes the journal of their records once.
    static constexpr qsizetype kBatch = 16384;
    // The record's mark is not the one to write.
    bool differs(const char *raw);
    DbfTable *m_table = nullptr;
    int m_field = -1;
    QString m_mark;
    QString m_text; // the field's present text, room reused
    QList<int> m_pending;
};

// One absence table, its rows of the month by employee, kept open for the
// MET_T marks. A table that does not exist holds no absences.
struct AbsenceTable
{
    DbfTable table;
    int metT = -1;
    QHash<qint64, QList<AbsenceRow>> rows;
    MarkWriter marks; // after the table: goes first

    bool load(const QString &dataFolder, const QString &name, const TimesheetMonth &month, QString *error);
    QList<AbsenceRow> of(qint64 kod) const { return rows.value(kod); }
    // The row was applied: its mark goes.
    [[nodiscard]] bool clearMarks(const QList<AbsenceRow> &applied, QString *error);
    [[nodiscard]] bool flushMarks(QString *error) { return marks.flush(error); }
};

// The values that rows repeat (day codes, totals): each distinct value of
// a field is encoded once by the table (DbfTable::encodeField, its bytes
// and null bits as setFieldValue sets them) and put afterwards.
class EncodedValues
{
public:
    // setFieldValue's result.
    [[nodiscard]] bool put(DbfTable &table, QByteArray *rec, int field, const QString &text);

private:
    static constexpr qsizetype kMaxValues = 4096;
    struct Field
    {
        QHash<QString, DbfTable::EncodedField> encoded; // by text
        QString lastText;                 // a column often gets what it got in the row before
        DbfTable::EncodedField last;      // ... and its encoding
        bool hasLast = false;
    };
    std::vector<Field> m_fields; // by field number
    qsizetype m_count = 0;
};
