#pragma once
// Yearly work-time norms of PROD.DBF: the working days and hours of each
// month of a year, from the weekly pattern (Dwee working days a week, Dlit
// hours a day) and the public holidays of PRAZ.DBF.
//
// A holiday takes one hour off the month in which the day before it lies,
// when that day is a working weekday of the pattern (for a seven-day week
// every day is), also when the day before is itself a holiday.
#include <QDate>
#include <QSet>
#include <QString>
#include <array>

class Dataset;

struct MonthNorm
{
    int days = 0;
    int hours = 0;
    bool operator==(const MonthNorm &o) const = default;
};

using YearNorm = std::array<MonthNorm, 12>;

YearNorm ComputeYearNorm(int year, int daysPerWeek, int hoursPerDay, const QSet<QDate> &holidays);

// The dates of a holidays table (field DATA); rows without a date are
// passed over. False with the table's message when it cannot be read.
bool ReadHolidays(const QString &folder, const QString &fileName, QSet<QDate> *holidays,
                  QString *error = nullptr);

enum class NormRowResult { Written, Blank, Failed };

// Computes the norm row that is current in an open PROD table and writes
// D01..D12 and H01..H12 as whole-number texts in one post. A row whose
// DYEAR, DWEE or DLIT is blank is left alone (Blank). A year that makes no
// date, a days or hours value that is no whole number, or a failed post
// gives Failed with the message in error, and the row stays as it was.
NormRowResult ComputeNormRow(Dataset &prod, const QSet<QDate> &holidays, QString *error = nullptr);

// Adds the norm row of a year (daysPerWeek working days of hoursPerDay
// hours) to the PROD table of the folder, computed from the holidays of
// the working folder's PRAZ.DBF copy. A year the table already holds is
// left alone (true).
[[nodiscard]] bool AddYearNormRow(const QString &folder, int year, int daysPerWeek, int hoursPerDay, QString *error = nullptr);

// Installs the start-up step that gives a newly laid-out PROD.DBF of the
// data folder the current year (five days of eight hours).
void RegisterYearNormsStep();
