/*
 * Computes working days and hours per month and stores them as rows of the norms table.
 * ComputeYearNorm does the arithmetic on plain values and a set of holiday dates, touching no
 * table. ComputeNormRow rewrites the current row of a table its caller has open, while
 * AddYearNormRow opens the table itself and appends a row. Both pass the result through
 * setMonthNorms, which only fills fields: the caller must first put the row into editing or
 * appending and afterwards post or cancel it.
 */
#include "NormComputation.h"

#include "platform/db/Dataset.h"
#include "platform/db/DbfTable.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/TextProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/Startup.h"
#include "platform/os/PathResolver.h"

#include <QFileInfo>

#include <optional>

namespace {

// The hour comes off when the day before the holiday (weekday w - 1, Sunday
// before a Monday) is a working day of the pattern.
bool shortensDayBefore(int weekday, int daysPerWeek)
{
    // Weekdays run from 1 for Monday. For five days a week the range is 2 to 6: a Tuesday to
    // Saturday holiday follows a working day, a Sunday or Monday one does not. Seven days need
    // their own test, because a Monday holiday (1) would fail the range although the Sunday before
    // it is worked.
    return daysPerWeek == 7 || (weekday >= 2 && weekday <= daysPerWeek + 1);
}

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Empty text, a fraction such as "5.5" and a number too large for int all end here. The range
    // is not checked, so "0" or "-1" passes as a number.
    if (!ok)
        return std::nullopt;
    return n;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

} // namespace

// Walks every day of the year once, adding worked days and taking off the hours lost before
// holidays. With 5 days of 8 hours and Friday 8 March 2024 as the only holiday, March has 21
// weekdays less one: 20 days, 160 hours, then 159 for the shortened Thursday.
YearNorm ComputeYearNorm(int year, int daysPerWeek, int hoursPerDay, const QSet<QDate> &holidays)
{
    YearNorm norm{};
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        MonthNorm &m = norm[size_t(month - 1)];
        const int lastDay = DayOfDate(LastDayOfMonth(first));
        for (int j = 1; j <= lastDay; ++j) {
            const QDate x(year, month, j);
            const int w = DayOfWeekNumber(x);
            const bool holiday = holidays.contains(x);
            if (!holiday && w <= daysPerWeek) {
                ++m.days;
                m.hours += hoursPerDay;
            }
            // The day before the 1st belongs to the previous month, so j starts at 2 here and the
            // check after the loop covers the 1st.
            if (holiday && j >= 2 && shortensDayBefore(w, daysPerWeek))
                --m.hours;
        }
        // The last day of the month is the day before the next month's 1st.
        const QDate next = first.addMonths(1);
        // For December this looks at 1 January of the following year, so that date must be in the
        // set for December to lose its hour.
        if (holidays.contains(next) && shortensDayBefore(DayOfWeekNumber(next), daysPerWeek))
            --m.hours;
    }
    return norm;
}

bool ReadHolidays(const QString &folder, const QString &fileName, QSet<QDate> *holidays, QString *error)
{
    // Cleared before the table is opened, so a failed read leaves an empty set and never the
    // caller's earlier dates.
    holidays->clear();
    DbfTable table;
    if (!table.open(folder, fileName)) {
        if (error)
            *error = table.errorText();
        return false;
    }
    const int f = table.fieldIndex(QStringLiteral("DATA"));
    if (f < 0) {
        if (error)
            *error = QStringLiteral("Нет поля DATA в таблице ") + table.displayName();
        return false;
    }
    for (table.first(); !table.eof(); table.next()) {
        const QDate d = table.date(f);
        if (d.isValid())
            holidays->insert(d);
    }
    return true;
}

namespace {

// The days and hours of every month into the row being edited.
bool setMonthNorms(Dataset &prod, const YearNorm &norm)
{
    for (int month = 1; month <= 12; ++month) {
        const MonthNorm &m = norm[size_t(month - 1)];
        const QString mm = twoDigits(month);
        const QString dName = QStringLiteral("D") + mm;
        const QString hName = QStringLiteral("H") + mm;
        // A column the table lacks is skipped; only a refused value counts as failure. Months
        // before it are then already set in the row, which is why callers cancel.
        if ((prod.fieldIndex(dName) >= 0 && !prod.setValue(dName, QString::number(m.days)))
            || (prod.fieldIndex(hName) >= 0 && !prod.setValue(hName, QString::number(m.hours))))
            return false;
    }
    return true;
}

} // namespace

NormRowResult ComputeNormRow(Dataset &prod, const QSet<QDate> &holidays, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return NormRowResult::Failed;
    };
    // No current row is treated like a row with blank fields: nothing is written and no message is
    // set.
    if (!prod.isActive() || prod.recordCount() == 0 || prod.eof())
        return NormRowResult::Blank;
    const QString yearText = prod.text(QStringLiteral("DYEAR"));
    const QString weekText = prod.text(QStringLiteral("DWEE"));
    const QString hoursText = prod.text(QStringLiteral("DLIT"));
    if (IsBlank(yearText) || IsBlank(weekText) || IsBlank(hoursText))
        return NormRowResult::Blank;

    // The year is read as the first day of January would be, so a two-digit
    // year means what it meant when the row was typed.
    int year = 0;
    // Text that makes no date raises ProcedureError, which is turned into a Failed result here
    // instead of leaving the function.
    try {
        year = YearOfDate(TextToDate(QStringLiteral("01.01.") + yearText.trimmed()));
    } catch (const ProcedureError &e) {
        return fail(e.message());
    }
    const auto daysPerWeek = wholeNumber(weekText);
    if (!daysPerWeek)
        return fail(QStringLiteral("\"") + weekText + QStringLiteral("\" - неверное число"));
    const auto hoursPerDay = wholeNumber(hoursText);
    if (!hoursPerDay)
        return fail(QStringLiteral("\"") + hoursText + QStringLiteral("\" - неверное число"));

    // All input is parsed and computed before edit(), so a bad value never leaves the row in
    // editing.
    const YearNorm norm = ComputeYearNorm(year, *daysPerWeek, *hoursPerDay, holidays);
    // All twelve months go in one post: a failure leaves the row as it was.
    if (!prod.edit())
        return fail(prod.errorText());
    if (!setMonthNorms(prod, norm)) {
        // The message is copied before cancel(), so nothing cancel() does to the table's error
        // text can replace the cause.
        const QString message = prod.errorText();
        prod.cancel();
        return fail(message);
    }
    if (!prod.post()) {
        const QString message = prod.errorText();
        prod.cancel();
        return fail(message);
    }
    return NormRowResult::Written;
}

bool AddYearNormRow(const QString &folder, int year, int daysPerWeek, int hoursPerDay, QString *error)
{
    DbfTable prod;
    if (!prod.open(folder, QStringLiteral("PROD.DBF"), OpenMode::Shared)) {
        if (error)
            *error = prod.errorText();
        return false;
    }
    for (prod.first(); !prod.eof(); prod.next())
        if (prod.text(QStringLiteral("DYEAR")).trimmed() == QString::number(year))
            return true;
    // Without a holidays table the set stays empty and the norm follows the weekly pattern alone.
    QSet<QDate> holidays;
    if (QFileInfo::exists(DbfTable::tablePath(QString(), QStringLiteral("PRAZ.DBF"))))
        ReadHolidays(QString(), QStringLiteral("PRAZ.DBF"), &holidays);
    // The row goes in whole, norms and all, in one post: a start the disk
    // cuts short leaves no year without its months.
    if (!prod.append() || !prod.setValue(QStringLiteral("DYEAR"), QString::number(year))
        || !prod.setValue(QStringLiteral("DWEE"), QString::number(daysPerWeek))
        || !prod.setValue(QStringLiteral("DLIT"), QString::number(hoursPerDay))
        || !setMonthNorms(prod, ComputeYearNorm(year, daysPerWeek, hoursPerDay, holidays)) || !prod.post()) {
        // The chain stops at its first failing step, so the error text is read right after that
        // step and before the unfinished row is dropped.
        if (error)
            *error = prod.errorText();
        prod.cancel();
        return false;
    }
    return true;
}

void RegisterYearNormsStep()
{
    // The folder and today's date are read inside the lambda, thus when the step runs and not when
    // it is installed. A failure is only shown as a message.
    StartupSteps::install(StartupSteps::YearNorms, [] {
        QString error;
        if (!AddYearNormRow(PathResolver::resolve(DataPath), Seams::today().year(), 5, 8, &error))
            Seams::showMessage(error);
    });
}
