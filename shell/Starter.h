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
// (created when missing); returns the files written.
QStringList layOut(const QString &set, const QString &folder, QString *error = nullptr);

// Creates one table from its text description; false when the text is
// wrong or the table cannot be written.
bool createTableFromText(const QString &text, const QString &folder, const QString &fileName,
                         QString *error = nullptr);

// Creates a dBase table with the rows given as the text description writes
// them (a field's text, "" left blank); false when it cannot be written.
bool createTable(const QString &folder, const QString &fileName, const FieldDefs &fields,
                 const QList<QStringList> &rows, QString *error = nullptr);

} // namespace Starter
