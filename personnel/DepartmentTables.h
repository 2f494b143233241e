#pragma once
// Table work of the department and group window over POD.DBF (departments),
// BPOD.DBF (groups) and the rows of DANN.DBF that carry a department: the
// group filter, the choice marks, the choice texts, free codes, the
// propagation of renames and group moves, and the timesheet totals row.
//
// Every function reports a failure by returning false (or an empty value)
// with the engine's message in *error; nothing throws.
#include <QString>

class Dataset;
class DbfTable;

namespace DepartmentTables {

// Whether a row with that group code (BB_K as stored, blanks kept) passes
// the group filter: its code followed by "/" is among the workstation's
// groups, or its trimmed code followed by "/" is among the chosen groups.
// A blank code belongs to no chosen group.
bool groupPasses(const QString &storedGroupCode, const QString &workstationGroups,
                 const QString &chosenGroups);

// Puts the group filter on an open POD or BPOD table.
bool applyGroupFilter(DbfTable &table, const QString &workstationGroups, const QString &chosenGroups,
                      QString *error);

// A choice mark is any non-blank COLOR.
bool isMarked(const Dataset &table);
// Inverts the current row's mark and posts it; returns the change of the
// count of marked rows (+1 or -1), 0 on failure.
int toggleMark(Dataset &table, QString *error);
// Inverts every visible row's mark, returns to the first row; the number of
// rows left marked, -1 on failure.
int invertAllMarks(Dataset &table, QString *error);
// Blanks the marks of the visible rows; false on failure.
[[nodiscard]] bool clearMarks(Dataset &table, QString *error);

// The departments chosen, as the card-file list and the timesheet read them.
struct Choice
{
    QString codes; // B_KOD + BB_K + "/" per department
    QString names; // trimmed POD + "/" per department (the bare name without marks)
};
// Without marks: the current row. With marks: every marked row from the
// first on; the current row becomes the first marked one.
Choice departmentChoice(Dataset &table, bool withMarks);

// The codes of the first chosen department, as the lists read them: the
// two characters of B_KOD, then those of BB_K, up to its "/". A department
// without a group ("02/") has a blank group, not "/".
struct ChosenCodes
{
    QString department;
    QString group;
};
ChosenCodes firstChosen(const QString &codes);

// A group code as departments and groups carry it: two digits, 01 to 99.
bool isGroupCode(const QString &code);
// BB_K + "/" of the current row, or of every marked row.
QString groupChoice(Dataset &table, bool withMarks);

// The first of "01".."99" that no row of the table holds in the field
// (deleted rows do not count); empty when all are taken.
QString freeCode(const QString &folder, const QString &tableFile, const QString &field, QString *error);
// The same over a table that is open already (its filter set aside).
QString freeCode(const DbfTable &table, const QString &field);

// Whether any employee row holds the value in the field (B_KOD or BB_K).
// false with an error text when DANN.DBF cannot be read.
bool employeesWith(const QString &dataPath, const QString &field, const QString &value, bool *found,
                   QString *error);
// Every employee of the department gets the new group code.
[[nodiscard]] bool moveDepartmentToGroup(const QString &dataPath, const QString &departmentCode, const QString &groupCode,
                                         QString *error);
// Every employee with the old department code gets the new code and name.
[[nodiscard]] bool renameDepartment(const QString &dataPath, const QString &oldCode, const QString &newCode,
                                    const QString &newName, QString *error);

// The month timesheet table of DataPath: "T" + MM + YY + ".DBF".
QString timesheetTableName(const QString &month, const QString &year);
// Locates (or appends) the totals row LK = 99999 and gives it the first
// chosen department's B_KOD and BB_K.
[[nodiscard]] bool writeTimesheetTotals(const QString &dataPath, const QString &tableFile, const QString &chosenCodes,
                                        QString *error);

} // namespace DepartmentTables
