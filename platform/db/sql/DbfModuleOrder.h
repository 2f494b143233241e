#pragma once
// Orders of a table's records that spare SQLite its sorter: a GROUP BY
// over few distinct values reads the records in the order of the groups.
#include "platform/db/sql/DbfModuleState.h"

namespace LocalSql::ModuleDetail {

// Whether the ORDER BY columns of info have few distinct values against
// the records: then ordering the records (by distinct values) is cheaper
// than SQLite sorting the rows.
bool fewGroups(VTab *vt, const sqlite3_index_info *info);

// The visible records in the order "<column>[-],...", as SQLite's own
// sorting would give the rows, rows that agree in record order; kept with
// the table for the statement.
const QVector<int> &orderedRecords(VTab *vt, const char *order);

} // namespace LocalSql::ModuleDetail
