#pragma once
// Orders of a table's records that spare SQLite its sorter: a GROUP BY
// over few distinct values reads the records in the order of the groups,
// the ORDER BY of a statement over one table reads them in its order.
#include "platform/db/sql/DbfModuleState.h"

namespace LocalSql::ModuleDetail {

// Whether the ORDER BY columns of info have few distinct values against
// the records: then ordering the records (by distinct values) is cheaper
// than SQLite sorting the rows.
bool fewGroups(VTab *vt, const sqlite3_index_info *info);

// The visible records that pass terms, in the order "<column>[-],...":
// the order SQLite's own sorting gives the rows, rows that agree in record
// order. Each record is keyed once, by bytes in the order of its values,
// and the keys are sorted.
// With kept (columns named), the values of those columns of the records
// are kept too, by the records' slots: their numbers in record order, given
// in the order's order in rowSlots.
QVector<int> orderRecords(VTab *vt, const char *order, const std::vector<Term> &terms,
                          std::vector<KeptColumn> *kept = nullptr, std::vector<int> *rowSlots = nullptr);

// The visible records in that order, kept with the table for the
// statement.
const QVector<int> &orderedRecords(VTab *vt, const char *order);

} // namespace LocalSql::ModuleDetail
