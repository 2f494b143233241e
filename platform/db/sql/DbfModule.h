#pragma once
// The SQLite virtual-table module "velnor_dbf" over a DbfTable:
// rowid = record number, deleted records invisible, text without trailing
// blanks (collation VTEXT), dates as ISO text (collation VDATE), empty dates
// and numbers NULL. Writes (INSERT, UPDATE, DELETE) are checked and kept
// until the statement completes, then written to the file; a statement that
// fails writes nothing.
#include <QHash>
#include <QString>
#include <memory>

struct sqlite3;
class DbfTable;

namespace LocalSql {

// Tables handed to CREATE VIRTUAL TABLE ... USING velnor_dbf(<key>).
struct ModuleRegistry
{
    QHash<int, std::shared_ptr<DbfTable>> tables;
};

bool registerDbfModule(sqlite3 *db, ModuleRegistry *registry);

} // namespace LocalSql
