#pragma once
// Shared between SqlDatabase and SqlQuery; not for other users.
#include "platform/db/TableFilter.h"
#include "platform/db/sql/DbfModule.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlDialect.h"

#include <QVector>

struct sqlite3;
class DbfTable;

struct SqlQuery::Impl
{
    std::shared_ptr<SqlDatabase::Impl> db;
    QString statement;
    QVariantMap params;
    bool liveAsked = false;
    bool live = false;

    // One table file per table reference of the statement.
    QList<std::shared_ptr<LocalSql::OpenTable>> tables;
    FieldDefs fields;
    // Where a column's values come from: a field of a table by record
    // number, or the values kept for it.
    struct Column
    {
        int slot = -1;
        int field = -1;
        int stored = -1;
    };
    QList<Column> columns;
    int slotCount = 0;
    int storedCount = 0;
    int rows = 0;
    QVector<int> recNos;       // rows * slotCount
    QVector<QVariant> stored;  // rows * storedCount

    // Filter over the rows: visible[r] is the result row of visible row r.
    bool filtered = false;
    QVector<int> visible;
    TableFilter filter;
    QString filterText;

    int cur = -1;
    bool eof = true;
    bool bof = true;
    Dataset::State state = Dataset::State::Inactive;
    QString error;

    int count() const { return filtered ? int(visible.size()) : rows; }
    int rowAt(int r) const { return filtered ? visible[r] : r; }
    // A value of the result; within a pass over the rows (inPass), its
    // tables' records come from what the pass read.
    QVariant valueAt(int row, int column, bool inPass = false) const;
    QVariant bufferValue(int column) const;
    // A value of the current row. Its records are read once, when it is
    // first asked for after the cursor moved or the result changed: as a
    // table's cursor holds its record, without a read per field. Walking
    // on row by row, the records come a block at a time, as a table's
    // cursor reads them walking on; any other move reads afresh.
    QVariant currentValue(int column) const;
    void forgetCurrent(bool walkingOn = false)
    {
        currentRow = -1;
        if (!walkingOn)
            for (const auto &t : std::as_const(tables))
                t->reader.startPass();
    }
    void applyFilter();

    mutable int currentRow = -1;
    mutable QList<QByteArray> currentRecords; // by slot; empty: none read

    // Rows read by their records are mostly read in turn, and their
    // records lie anywhere in the files (ORDER BY): reading a row asks
    // the processor for the records of the row a few ahead.
    mutable int aheadOf = -1; // the row the records ahead were asked for
    void fetchAhead(int row) const;
};

struct SqlDatabase::Impl
{
    QString folder;
    sqlite3 *db = nullptr;
    LocalSql::ModuleRegistry registry;
    int nextKey = 0;
    int nextTable = 0;
    QString error;

    Impl();
    ~Impl();
    bool fail(const QString &statement, const QString &what);
    // Opens the tables of a translated statement as virtual tables.
    bool attach(const QString &statement, const LocalSql::Translation &tr,
                QList<std::shared_ptr<LocalSql::OpenTable>> *tables, QStringList *names);
    void detach(const QStringList &names);
    bool bind(const QString &statement, void *stmt, const LocalSql::Translation &tr,
              const QVariantMap &params);
    bool create(const QString &statement, const LocalSql::Translation &tr);
    // Runs a SELECT into a result's rows.
    bool runQuery(const QString &statement, const QVariantMap &params, bool live,
                  SqlQuery::Impl *out);
};
