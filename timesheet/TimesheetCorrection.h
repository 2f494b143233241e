#pragma once
// "Корректировка списков": brings the employee list of the accounting
// month's timesheet up to date with the card file without computing the
// month again, and removes empty cards from the card file.
#include <QDate>
#include <QString>

// The pass on the given folder and month. Returns false with the message in
// error when the month table could not be taken (missing: *missing is set;
// open elsewhere: " База Табель блокирована "); nothing is changed then.
[[nodiscard]] bool CorrectTimesheetLists(const QString &dataFolder, const QDate &periodStart, QString *error,
                                         bool *missing = nullptr);

// The main window's command: the pass on DataPath and the accounting month
// with the hourglass cursor and the messages; the computation dialog when
// the month has no table yet.
void korspClick();

// Binds the command to the main window's item (window registry name
// "Tzelt_o.korspClick").
void RegisterTimesheetCorrection();
