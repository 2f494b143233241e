#pragma once
// Pack, empty and physical sort of dBase tables by file name, as scripts
// and list windows call them. Each holds the table's exclusive lock for its
// whole run and replaces the file through a temporary file and a rename, so
// a table is either as it was or as it should be. Indexes are rebuilt from
// the table afterwards. A table that someone else holds gives "Ошибка" /
// "База занята" and stays byte for byte as it was.
#include <QString>
#include <functional>

// Packs a table file (deleted rows removed). A file that does not exist is
// passed over without a message. Always 0.
int PackTable(const QString &tableFile);
// Empties a table file, keeping its structure and indexes. Always 0.
int ZapTable(const QString &tableFile);
// Rewrites the rows of source (".dbf" optional) in the order of a field or
// an index expression ("FAM+IM") into target, or into source when target is
// blank. Rows marked as deleted are not carried over. Always 0.
int SortTableFile(const QString &source, const QString &target, const QString &order);

// The table name without its ".dbf" and, in the last path component only,
// without anything from its first ".".
QString TableNameWithoutExtension(const QString &name);

// The notice of a failed run: two lines ("Ошибка", then "База занята" or the
// table layer's own words). By default a one-line message; the shell points
// it at the message window.
void setTableWorkerNotice(std::function<void(const QString &, const QString &)> notice);
