#pragma once
// User reference books without their windows: the description table
// SPPOLK.DBF, the description lists, the check of a book's table name and
// the rebuild of a book's table from its description.
#include "platform/db/FieldKind.h"
#include "shell/TableRebuild.h"

#include <QString>
#include <QStringList>
#include <optional>

// The ten values of one description that a book window is opened on.
struct BookDescription
{
    QString Nam, Dbase, Fields, Name, Tip, len, Lan, Filte, rw, Net;
};

// Hand-over from the list to the book window being created.
extern BookDescription CurrentBook;

namespace UserBooks {

inline const QString DescriptionTable = QStringLiteral("SPPOLK.DBF");
inline const QString FormName = QStringLiteral("SpPolForm");

// The ten description fields, in the order a copy reads them.
const QStringList &DescriptionFields();
// The fields a move exchanges between neighbours: the ten and the lock mark.
const QStringList &MovedFields();

// ".DBF" appended when the name holds no ".".
QString WithExtension(const QString &dbase);
// A bare table name: letters, digits and "_", optionally ".DBF". Anything
// else (a folder, a drive, "..", quotes, blanks) could reach another file.
bool IsBareTableName(const QString &dbase);
QString BadNameMessage(const QString &dbase);

// The items of a description list: "," is appended when missing; items are
// taken up to each ","; the rest is trimmed after each item, so blanks after
// a "," go and blanks before one stay.
QStringList ListItems(const QString &list);

// The folder of a book's table: DataPath when Net is set, else the program
// folder (the current one, empty).
QString BookFolder(const BookDescription &book);

// The fields the description gives: names from Fields, types from Tip
// ("C", "S" text of the width in len; "N" whole number; "F" decimal; "D"
// date). nullopt with the reason for a bad name, type or width.
std::optional<FieldDefs> BookFieldDefs(const BookDescription &book, QString *error);

// Gives the book's table the described structure, keeping the values of
// same-named columns, under the table's exclusive lock and through a
// temporary file; a table nobody has yet is created. Busy when someone
// holds it; Failed with the reason (a value that does not fit names its
// field and record) and the table untouched.
RebuildOutcome RebuildBook(const BookDescription &book, QString *error);

} // namespace UserBooks
