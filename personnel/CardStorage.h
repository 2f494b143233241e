#pragma once
// Table work of the personnel card without its window: the write-back of
// the work copy, the removal of an employee added and never saved, the
// history rows of one employee, and the check of picture and attachment
// paths against the data folder.
#include <QString>
#include <QVariant>

class Dataset;
class DbfTable;
struct FieldDef;

namespace CardStorage {

// The value a field takes from a typed text: blank numbers and dates stay
// empty (null); a date that is no date is empty too.
QVariant valueFromText(const FieldDef &field, const QString &text);

// Copies every field of the work copy into the same-named field of the data
// folder's DANN.DBF row with that key. false (nothing written) when no row
// has the key or a table cannot be used; error says which.
[[nodiscard]] bool WriteBack(int kod, QString *error);

// Removes the employee's rows from DANN.DBF, the history tables, the
// section tables and the attachments (tables that do not exist are
// skipped), for an added or copied employee whose card closed unsaved.
[[nodiscard]] bool RemoveUnsavedEmployee(int kod, QString *error);

// Opens a table of the data folder showing only the employee's rows, in
// physical order, standing on the last one.
bool OpenEmployeeRows(DbfTable &table, const QString &tableName, int kod, QString *error);

// The photograph name stored in FOTO for a chosen file: the part after its
// first "FOTO\" (or "FOTO/"), at most 50 characters, trimmed; empty when the
// path has no such folder.
QString PhotographName(const QString &chosenPath);
// A name relative to a folder of the data folder is used only when it stays
// inside it: no "..", no absolute path, no drive.
bool IsSafeRelativeName(const QString &name);
// An attached document must lie inside the data folder (after resolving
// "." and ".." and links).
bool IsInsideDataFolder(const QString &path);

// Kind of an attachment by its path, as the card opens it.
enum class AttachmentKind { Word, Excel, Picture };
AttachmentKind KindOfAttachment(const QString &path);

} // namespace CardStorage
