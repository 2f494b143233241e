#pragma once
// The result of a local SQL SELECT as a Dataset. It keeps the record
// numbers of its rows (one per table of the statement) and reads the values
// from the table files when they are asked for; only values that no table
// holds (aggregates, expressions, DISTINCT rows) are kept in memory.
// A live result (one table) posts edits to the table by record number and
// announces them (recordChanged, dataReset) so grids follow.
#include "platform/db/Dataset.h"

#include <QVariantMap>
#include <memory>

class DbfTable;

class SqlQuery : public Dataset
{
    Q_OBJECT
public:
    ~SqlQuery() override;

    QString statement() const;
    bool isLive() const;
    // The table of a live result (nullptr otherwise).
    DbfTable *table() const;

    bool isActive() const override;
    int fieldCount() const override;
    FieldDef field(int index) const override;
    QString displayName() const override;
    bool first() override;
    bool next() override;
    bool prior() override;
    bool last() override;
    bool eof() const override;
    bool bof() const override;
    int recordCount() const override;
    int recNo() const override;
    bool goToRecord(int recNo) override;
    int currentRow() const override;
    bool moveToRow(int row) override;
    bool rowValues(int row, QVariantList *values) const override;
    const DbfTable *recordTable(QList<int> *fieldOfColumn) const override;
    const char *rowRecord(int row) const override;
    const char *columnRecord(int row, int column, const DbfTable **table, int *field) const override;
    int recNoOfRow(int row) const override;
    int rowOfRecNo(int recNo) const override;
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
    // Runs the statement again; the current record stays current when it is
    // still in the result.
    void refresh() override;
    QString errorText() const override;

    struct Impl;

private:
    friend class SqlDatabase;
    explicit SqlQuery(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
