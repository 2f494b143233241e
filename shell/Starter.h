#pragma once
// The files a new installation brings: what a missing program folder or
// default data folder is laid out with, as an installer would. Tables are
// described as text (fields, then rows) and written through the table
// layer; texts are written in Windows Cyrillic; the pictures are drawn.
// An existing file is never overwritten.
#include "platform/db/FieldKind.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Starter {

// Lays out the starter files of "program" or "data" into the folder
// (created when missing); returns the files written. Each file is made
// whole aside and moved into place, never over an existing one, so a start
// cut short (a full disk) leaves no half file and the next start lays out
// what is missing. *error: the first failure, empty when none.
QStringList layOut(const QString &set, const QString &folder, QString *error = nullptr);

// The set brings the file and the folder has not had it laid out yet: it
// is the lay-out's to make, whole with its rows, at this start or, when
// this one could not, at the next.
bool leftToLayOut(const QString &set, const QString &folder, const QString &fileName);

// Creates one table from its text description; false when the text is
// wrong or the table cannot be written.
[[nodiscard]] bool createTableFromText(const QString &text, const QString &folder, const QString &fileName,
                                       QString *error = nullptr);

// Creates a dBase table with the rows given as the text description writes
// them (a field's text, "" left blank), made whole aside and moved into
// place with its memo file; an existing table is replaced only while
// nobody holds it. false when it cannot be written.
[[nodiscard]] bool createTable(const QString &folder, const QString &fileName, const FieldDefs &fields,
                               const QList<QStringList> &rows, QString *error = nullptr);
// The same for a table that must not exist yet: an existing one (another
// workstation's too, made meanwhile) is left as it is, *existed set.
[[nodiscard]] bool createNewTable(const QString &folder, const QString &fileName, const FieldDefs &fields,
                                  const QList<QStringList> &rows, bool *existed, QString *error = nullptr);

} // namespace Starter
