#pragma once
// Adding, copying, deleting and archiving employees of the card file: the
// table work behind the list's add, copy and delete commands, without any
// window. Tables are those of the data folder (DataPath) unless said.
#include "shell/CardDictionary.h"

#include <QString>
#include <optional>

namespace EmployeeRecords {

inline const QString KeyCounterTable = QStringLiteral("KOD_IND.DBF");
inline const QString LockedMessage = QStringLiteral(" База блокирована ");
inline const QString DismissFirstMessage = QStringLiteral(" До удаления сотрудника надо уволить ");

// Next employee key from KOD_IND.DBF, opened exclusively so that two
// workstations never get the same key. When the table is held elsewhere
// (or cannot be used) shows the message and returns nullopt; nothing is
// written then.
std::optional<int> AllocateEmployeeKey();

// POD of the working folder's POD.DBF row with that department code; empty
// for a blank code or a code without a row.
QString DepartmentName(const QString &departmentCode);

// The new row of an added employee: key, station, codes, status "R",
// LK 0, department name, then the dictionary's defaults (dates start as
// PeriodStart, a file_p text overrides). false with error when a table
// cannot be written.
[[nodiscard]] bool InsertAddedEmployee(int kod, const QString &departmentCode, const QString &groupCode,
                                       const QString &departmentName, const QList<CardFieldRow> &dictionary, QString *error);
// One row holding only KOD in OBRS.DBF, SPOLS.DBF and VOEN.DBF, in order.
[[nodiscard]] bool InsertSectionRows(int kod, QString *error);
// The bare row of a copied employee; the card fills the rest when saved.
[[nodiscard]] bool InsertCopiedEmployee(int kod, const QString &departmentCode, const QString &groupCode, QString *error);

// What the delete command does with the current row.
enum class DeleteAction {
    RefuseWorking, // a working employee with number and name
    DeleteAtOnce,  // an empty card
    AskDialog,
    Nothing,       // KOD 0
};
DeleteAction ClassifyDelete(int kod, const QString &metka, int lk, const QString &fio);

// Removes only the DANN.DBF row (the empty card).
[[nodiscard]] bool DeleteEmployeeRow(int kod, QString *error);
// The confirmed delete: the DANN.DBF row and the NAZN, BOLL, OTP and KOM
// rows of the employee, each copied first into its DELET_*.DBF table when
// that table exists, with datep = today and nm = the station number.
[[nodiscard]] bool DeleteEmployee(int kod, QString *error);
// METKA of the employee's row.
[[nodiscard]] bool SetEmployeeStatus(int kod, const QString &metka, QString *error);

// Caption of the list after a delete or move; empty for an unknown mode.
QString ListCaptionAfterDelete(const QString &mode, int rowCount, const QString &departmentNames);

} // namespace EmployeeRecords

namespace EmployeeRecords {
// The copy's work copy (working folder's DANN.DBF) under the new key with
// no personnel number yet.
[[nodiscard]] bool RekeyWorkCopy(int kod, QString *error);
} // namespace EmployeeRecords
