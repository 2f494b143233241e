#pragma once
// The SQLite virtual-table module "velnor_dbf" over a DbfTable:
// rowid = record number, deleted records invisible, text without trailing
// blanks (collation VTEXT), dates as ISO text (collation VDATE), empty dates
// and numbers NULL. Writes (INSERT, UPDATE, DELETE) are checked and kept
// until the statement completes, then written to the file; a statement that
// fails writes nothing.
// Equality conditions whose other side is a column of another table (the
// joins) are answered from a lookup of that column, built on first use for
// the statement: SQLite makes no automatic index for a virtual table.
// Conditions of a column against a constant (METKA = "R", OKLAD > 10000) are
// tested on the records' bytes, so a record that fails them never reaches
// SQLite (DbfModuleFilter.h).
// A GROUP BY over fields of one table with few distinct values reads that
// table's records in the order of the groups, so SQLite need not sort the
// rows (of a join, many per record); so does the ORDER BY (or GROUP BY) of a
// statement over one table, its records keyed once each and sorted here.
#include "platform/db/DbfTable.h"
#include "platform/db/sql/RecordReader.h"

#include <QHash>
#include <QString>
#include <memory>

struct sqlite3;

namespace LocalSql {

// A table open for a statement or a result, with its record reader.
struct OpenTable
{
    DbfTable table;
    RecordReader reader;
};

// Tables handed to CREATE VIRTUAL TABLE ... USING velnor_dbf(<key>[, alone]);
// "alone" when it is the statement's only table.
struct ModuleRegistry
{
    QHash<int, std::shared_ptr<OpenTable>> tables;
};

bool registerDbfModule(sqlite3 *db, ModuleRegistry *registry);

// Whether a GROUP BY over a table's fields, and the ORDER BY of a statement
// over one table, read the records in their order (on by default). Off,
// SQLite sorts the rows itself: the general way, which tests compare with.
void setOrderedScans(bool on);

// How many scans so far read the records in an order made here (a GROUP
// BY's or an ORDER BY's): tests see which way a statement went.
int scansOrderedHere();

// Whether conditions of a column against a constant are tested on the
// records' bytes (on by default). Off, SQLite tests them on the values: the
// general way, which tests compare with.
void setTermsTestedHere(bool on);

// The table's columns as SQL has them: the field names, a name that
// repeats one before it with "_2", "_3"... so every column can be named.
QStringList columnNames(const DbfTable &table);

} // namespace LocalSql
