#pragma once
// What SQLite needs to compare and convert as the table engine did:
// - collation "VTEXT" for text columns: trailing blanks do not count,
//   letter case counts, Cyrillic letters in alphabet order ("Ё" after "Е");
// - collation "VDATE" for date columns: both sides read as dates (ISO text
//   of the column, "dd.mm.yyyy" or "dd.mm.yy" of a statement);
// - UPPER and LOWER for every alphabet (SQLite's own know only Latin);
// - LIKE with letter case counting, as in "=".
struct sqlite3;

namespace LocalSql {

bool registerFunctions(sqlite3 *db);

// The collations as plain functions, for tests and for the result's order.
int compareText(const char *a, int na, const char *b, int nb);
int compareDateText(const char *a, int na, const char *b, int nb);

} // namespace LocalSql
