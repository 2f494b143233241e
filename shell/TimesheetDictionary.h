#pragma once
// The timesheet column dictionary TAB.DBF: the columns of the monthly
// timesheet table T<MM><YY>.DBF, data columns copied from the personnel
// table and total columns counted from the day codes. Creates it at
// start-up and rebuilds the accounting month's table after an edit,
// keeping its data (TableRebuild.h).
#include "platform/db/FieldKind.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Dataset;

inline const QString TimesheetDictionaryTable = QStringLiteral("TAB.DBF");
inline const QString TimesheetScratchTable = QStringLiteral("T_COPY.DBF"); // working folder

// One row of the dictionary, texts as stored (trailing blanks dropped).
struct TimesheetColumnRow
{
    QString tab;    // code of a total ("001"); empty for data rows
    QString nameL;  // long name
    QString nameS;  // short name
    QString wid;    // width of text columns
    QString tip;    // D data, R days, H hours, C hours as a group of its own
    QString formul; // D: "FIELD;C"; totals: the day codes that count, each with "/"
    QString metka;  // "+": in use

    bool inUse() const { return metka == u"+"; }
};

QString TimesheetDictionaryColumnsText();
// The 15 rows a new dictionary receives.
QList<TimesheetColumnRow> DefaultTimesheetRows();

std::optional<QList<TimesheetColumnRow>> ReadTimesheetDictionary(const QString &folder, QString *error);

// "T" + month + the last two digits of the year + ".DBF".
QString MonthTableName(const QString &month, const QString &year);

// The columns of a month table from the rows in use, in order: the data
// columns, "D01".."Dnn" for the days of periodStart's month, the totals.
// nullopt with error for a width that is not a whole number or a column
// named twice.
std::optional<FieldDefs> MonthTableColumns(const QList<TimesheetColumnRow> &rows, const QDate &periodStart,
                                           QString *error);

// Start-up: creates TAB.DBF with the default rows in the data folder when
// it has none.
bool CreateTimesheetDictionary();
// The formula column holds the longest default formula whole ("Баланс" has
// 51 characters).
inline constexpr int TimesheetFormulaWidth = 80;
// Start-up, workstation "1": a dictionary an older start-up made with a
// narrower formula column is widened through the rebuild that keeps the
// data, and a default formula that was cut gets its end back. A table held
// elsewhere is left for the next start. True when it was widened.
bool WidenTimesheetDictionary();

// The settings window's rebuild in the timesheet mode: the accounting
// month's table of the data folder gets the dictionary's columns. Nothing
// happens when there is no such table. A table in use elsewhere, a bad
// dictionary or a value that does not fit gives a message and leaves the
// table as it was. Returns whether the table was replaced.
[[nodiscard]] bool RebuildMonthTable();

// --- procedures of the timesheet-structure tab (workstation "1" only) ---
// "Копировать": appends a copy of the current row, its long name with "1"
// appended.
void CopyTimesheetRow(Dataset &dictionary);
// Double click on "metka": "+" and empty in turn.
void ToggleTimesheetMark(Dataset &dictionary);
