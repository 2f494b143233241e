#pragma once
// One interface over a table cursor (DbfTable) and a local SQL query result:
// what windows, scripts and grids use of either.
//
// Navigation follows the original engine: first() on an empty set leaves
// both eof() and bof() true; next() on the last visible record sets eof()
// and stays there; prior() on the first sets bof(). The usual walk is
//     for (ds.first(); !ds.eof(); ds.next()) ...
// Deleted records are never visible; a filter hides the records it rejects.
//
// Values: value(i) gives the field's value as its kind holds it (FieldKind.h):
// QString, qint64, double, QDate, bool; an empty number, date or logical is
// a null QVariant. The typed readers give what the original engine gave:
// text() of an empty field is "", integer() and number() of an empty number
// are 0, date() of an empty date is a null QDate (the script engine turns it
// into its day zero itself).
//
// Failures return false and leave a message in errorText(), in the system's
// words and naming the table; nothing throws.
#include "platform/db/FieldKind.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbfTable;

class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // --- structure ---
    virtual bool isActive() const = 0;
    virtual int fieldCount() const = 0;
    virtual FieldDef field(int index) const = 0;
    FieldDefs fields() const;
    // Field number of a name, any letter case; -1 when there is none.
    virtual int fieldIndex(const QString &name) const;
    // A name for messages: the table's file name or the statement.
    virtual QString displayName() const = 0;

    // --- navigation over the visible records ---
    virtual bool first() = 0;
    virtual bool next() = 0;
    virtual bool prior() = 0;
    virtual bool last() = 0;
    // Moves by n visible records (negative backwards); returns how far it got.
    virtual int moveBy(int n);
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    // Number of visible records (filter applied, deleted ones left out).
    virtual int recordCount() const = 0;
    // Record number in the table file of the current record (1-based), 0
    // when there is none or the record is not in one file.
    virtual int recNo() const = 0;
    // Makes the record with that number current; false when it is not
    // visible.
    virtual bool goToRecord(int recNo) = 0;
    bool isEmpty() const { return recordCount() == 0; }

    // --- rows, for grids: row r is the r-th visible record (0-based) ---
    virtual int currentRow() const = 0;
    virtual bool moveToRow(int row) = 0;
    // Values of a row without moving the current record.
    virtual bool rowValues(int row, QVariantList *values) const = 0;
    virtual int recNoOfRow(int row) const = 0;
    // -1 when the record is not visible.
    virtual int rowOfRecNo(int recNo) const = 0;
    // For readers that decode the stored bytes themselves: the table every
    // row is one record of, with the table's field of each column in
    // *fieldOfColumn; nullptr when rows are not records of one table
    // (joins, computed or grouped columns).
    virtual const DbfTable *recordTable(QList<int> *fieldOfColumn) const;
    // The bytes of a row's record (valid until the next call on the
    // dataset); nullptr when there is none.
    virtual const char *rowRecord(int row) const;
    // The same column by column, for rows of joins: the record bytes a
    // column of a row is a field of, with the table and the field into
    // *table and *field; nullptr for a computed column (read its value).
    virtual const char *columnRecord(int row, int column, const DbfTable **table, int *field) const;

    // --- values of the current record (the edit buffer while editing) ---
    virtual QVariant value(int index) const = 0;
    // False (errorText() says why) when the value is not taken: the dataset
    // is not being edited, has no such field, or the field cannot hold it.
    [[nodiscard]] virtual bool setValue(int index, const QVariant &value) = 0;
    QVariant value(const QString &name) const;
    [[nodiscard]] bool setValue(const QString &name, const QVariant &value);
    bool isNull(int index) const { return value(index).isNull(); }
    bool isNull(const QString &name) const { return value(name).isNull(); }
    // Text as the original engine gave it: trailing blanks of a text field
    // removed, numbers in the general decimal form ("12.5"), dates
    // "dd.MM.yyyy", logical "True"/"False", empty values "".
    QString text(int index) const;
    QString text(const QString &name) const;
    qint64 integer(int index) const;
    qint64 integer(const QString &name) const;
    double number(int index) const;
    double number(const QString &name) const;
    QDate date(int index) const;
    QDate date(const QString &name) const;
    bool logical(int index) const;
    bool logical(const QString &name) const;
    // The same text for any value of a field of that definition.
    static QString valueText(const FieldDef &def, const QVariant &value);
    // integer() and number() of a value: 0 for an empty or unreadable one.
    static qint64 integerOf(const QVariant &value);
    static double numberOf(const QVariant &value);

    // --- changes ---
    virtual State state() const = 0;
    virtual bool isReadOnly() const = 0;
    // A refused change leaves the record as it was and says why in
    // errorText(); callers act on it.
    [[nodiscard]] virtual bool edit() = 0;
    // A new blank record becomes current; post() adds it at the end.
    [[nodiscard]] virtual bool append() = 0;
    [[nodiscard]] virtual bool post() = 0;
    virtual void cancel() = 0;
    // Deletes the current record; the next visible one becomes current.
    [[nodiscard]] virtual bool deleteRecord() = 0;

    // --- filter and order ---
    // Filter text in the engine's filter language (see TableFilter.h); an
    // empty text removes the filter. Comparisons of text ignore letter case
    // unless told otherwise. A malformed text fails, keeps the previous
    // filter and says what is wrong.
    virtual bool setFilter(const QString &expression, bool caseInsensitive = true) = 0;
    virtual QString filter() const = 0;
    // Index name, "" for the natural order.
    virtual bool setActiveIndex(const QString &name) = 0;
    virtual QString activeIndex() const = 0;

    // Reads again what others may have changed (shared tables).
    virtual void refresh() = 0;

    virtual QString errorText() const = 0;

signals:
    // Rows came or went, the order or the filter changed: grids start over.
    void dataReset();
    // One record's values changed (record number in the file).
    void recordChanged(int recNo);
    // Another record became current.
    void currentChanged();
};
