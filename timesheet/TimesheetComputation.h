#pragma once
// The month timesheet computation without its window: builds the month
// table T<MM><YY>.DBF in the working folder from the timesheet dictionary,
// fills one row per employee (TimesheetRow.h) and the totals row, and hands
// the table to the data folder. TFormNewTab drives it; tests and the
// benchmark call it directly.
#include "timesheet/TimesheetRow.h"

#include <QDate>
#include <QString>
#include <functional>

inline constexpr qint64 TimesheetTotalsKod = 99999;

struct TimesheetRunOptions
{
    QString dataFolder;   // system path of the data folder (DataPath)
    QString workFolder;   // working (program) folder; empty: the current one
    QDate periodStart;    // first day of the accounting month
    QString department;   // "all" or a two-character department code
    bool runScripts = true; // the opening and closing hook scripts
    // Called before each employee with his number (0-based), the count and
    // the progress label; returns false to stop before him.
    std::function<bool(int index, int count, const QString &label)> progress;
};

struct TimesheetRunResult
{
    bool ok = false;          // ran to its end (possibly stopped by the user)
    bool stopped = false;     // the user stopped it
    QString error;            // why it ended early
    int employees = 0;        // rows of the employee query
    int computed = 0;         // employee rows written
    bool started = false;     // got as far as replacing the month table
    bool tableBuilt = false;  // a fresh working-folder table was built
    // The data folder's table could not be deleted and the workstation
    // works with a group filter: "Все сотрудники" is switched off.
    bool disableAllEmployees = false;
};

class TimesheetComputation
{
public:
    explicit TimesheetComputation(TimesheetRunOptions options);

    // "T" + MM + YY + ".DBF" of the month.
    QString tableName() const;

    // The whole computation up to the closed working-folder table. The
    // data folder's table is deleted at its start (when nobody holds it).
    TimesheetRunResult run();

    // Closing: copies the working-folder table over the data folder's
    // (through a temporary file, under the data folder table's exclusive
    // lock; nothing when it is missing or in use) and runs the closing
    // script. Returns whether the copy was made; error gets why not, empty
    // when the table is missing or in use.
    [[nodiscard]] bool handOver(QString *error = nullptr);

    // Closing copy alone.
    [[nodiscard]] static bool copyToDataFolder(const QString &workFolder, const QString &dataFolder, const QString &name,
                                               QString *error = nullptr);

private:
    TimesheetRunOptions m_options;
};

// Is the department code a row of POD.DBF of the data folder? The first two
// characters of code count.
bool DepartmentExists(const QString &dataFolder, const QString &code);

// The month's holidays from the data folder's PRAZ.DBF, from its first day
// to the day after its last one.
bool ReadTimesheetHolidays(const QString &dataFolder, TimesheetMonth *month, QString *error);

// One-row recalculation of the timesheet window: the row of kod in the data
// folder's month table gets the card's data columns, the day codes and the
// totals; the card's MET_T becomes "8". false with a message for an error;
// true with nothing done for the totals row or an unknown employee.
[[nodiscard]] bool RecalculateTimesheetRow(const QString &dataFolder, const QDate &periodStart, qint64 kod, QString *error);
