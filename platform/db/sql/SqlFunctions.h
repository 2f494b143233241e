#pragma once
// What SQLite needs to compare and convert as the table engine did:
// - collation "VTEXT" for text columns: trailing blanks do not count,
//   letter case counts, Cyrillic letters in alphabet order ("Ё" after "Е");
// - collation "VDATE" for date columns: both sides read as dates (ISO text
//   of the column, "dd.mm.yyyy" or "dd.mm.yy" of a statement);
// - UPPER and LOWER for every alphabet (SQLite's own know only Latin);
// - LIKE with letter case counting, as in "=".
class QByteArray;
struct sqlite3;

namespace LocalSql {

bool registerFunctions(sqlite3 *db);

// The collations as plain functions, for tests and for the result's order.
int compareText(const char *a, int na, const char *b, int nb);
int compareDateText(const char *a, int na, const char *b, int nb);

// Appends the sort key of a UTF-8 text under VTEXT: bytes whose memcmp
// order is compareText's order (trailing blanks dropped, a character one
// byte for Latin and Cyrillic), ended by a 0 below every character, so a
// key is never the start of another and keys follow one another in a key
// of several columns.
void appendTextSortKey(const char *text, int n, QByteArray *key);

} // namespace LocalSql
