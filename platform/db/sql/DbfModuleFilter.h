#pragma once
// Conditions of a statement on one table's column against a constant
// (METKA = "R", METKA <> "A", OKLAD > 10000, GR >= "1980-01-01") tested
// here on the record's bytes instead of by SQLite on the column's value,
// so a record that fails them is never handed over. Only terms whose outcome is certain
// to be SQLite's own are taken: a text column with its VTEXT collation
// against a text, a number column against a number, a date column with its
// VDATE collation against an ISO date text.
#include "platform/db/sql/DbfModuleState.h"

#include <vector>

namespace LocalSql::ModuleDetail {

// Whether constraint i of info can be tested here.
bool canTest(VTab *vt, sqlite3_index_info *info, int i);

// The terms of idxStr's "col:op,..." with their constants from argv.
std::vector<Term> termsOf(const char *spec, sqlite3_value **argv, int argc);

// Whether the record passes every term; cursor texts are decoded into
// *texts (by column, with *textRec) for xColumn to reuse.
bool passes(VTab *vt, const std::vector<Term> &terms, int recNo, const char *rec, QList<QByteArray> *texts,
            QList<int> *textRec);

} // namespace LocalSql::ModuleDetail
