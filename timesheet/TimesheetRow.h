#pragma once
// Day codes and totals of one employee's row of the month timesheet. Pure:
// the caller reads the card, the holidays, the calendars and the absences
// and writes the result into the month table; the month computation and
// the one-row recalculation share it.
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The accounting month and its holidays (first day to the day after the
// last one: a holiday on the 1st of the next month shortens the last day).
struct TimesheetMonth
{
    QDate periodStart; // first day of the month
    QSet<QDate> holidays;

    explicit TimesheetMonth(const QDate &start = QDate()) : periodStart(start) {}
    int days() const { return periodStart.daysInMonth(); }
    QDate lastDay() const { return periodStart.addDays(days() - 1); }
    QDate dateOfDay(int d) const { return periodStart.addDays(d - 1); }
    bool isHoliday(const QDate &date) const { return holidays.contains(date); }
};

// One row of KAL.DBF.
struct WorkCalendar
{
    QString nom;         // calendar number as stored
    QString met;         // cycle length; empty: by day of the month
    QDate data;          // first day of the cycle; null: the month's first day
    bool praz = false;   // holidays apply
    QStringList codes;   // D01..D31 (missing columns empty)
};

// The calendars in table order; an unknown number falls back to the first.
struct WorkCalendarBook
{
    QList<WorkCalendar> rows;
    QHash<qint64, int> byNumber; // first row of each number

    void add(const WorkCalendar &c);
    const WorkCalendar *find(qint64 number) const;
};

// What the row needs of the employee's card (DANN.DBF).
struct TimesheetCard
{
    qint64 kod = 0;
    QDate npd;      // work start; null counts as early
    QString metka;  // "R" working, "Y" dismissed
    QDate dDol;     // dismissal date of a dismissed employee
    QString dwee;   // working days a week, a whole number as text
    QString dlit;   // hours of a working day, written as it stands
    QString kal;    // calendar number; empty or "0": the weekly pattern
};

// One trip, vacation or sick-leave row that touches the month.
struct AbsenceRow
{
    int recNo = 0;  // record in its table, for the MET_T mark
    QDate data1, data2;
    QString otper;  // vacations: kind of vacation
    QString otpP;   // vacations: the code of its days
};

struct EmployeeAbsences
{
    QList<AbsenceRow> trips, vacations, sickLeaves; // in table order
};

// A total column: tip "R" counts days, "H" and "C" add up their numbers.
struct TotalColumn
{
    QString tip;
    QString formula; // trimmed
    bool operator==(const TotalColumn &) const = default;
};

// What the totals learn of their formulas, kept from row to row of one
// computation: which day codes each formula lists, the codes' numbers and
// the texts of sums. Made afresh when the columns change.
class TotalFormulas
{
public:
    struct Code
    {
        QList<bool> listed;           // per column: the formula lists the code
        std::optional<double> number; // the code read as a number
    };
    void use(const QList<TotalColumn> &totals);
    bool daysOff(int column) const { return m_daysOff.at(column); }
    bool workDays(int column) const { return m_workDays.at(column); }
    // key: a day's trimmed code with its "/".
    const Code &code(const QString &key);
    QString sumText(double sum);

private:
    QList<TotalColumn> m_totals;
    bool m_used = false;
    QList<bool> m_daysOff, m_workDays;
    QHash<QString, Code> m_codes;
    QHash<quint64, QString> m_sums;
};

struct TimesheetRowResult
{
    QStringList days;                    // D01..Dn, at most 4 characters each
    QList<std::optional<QString>> totals; // per TotalColumn; nullopt: left as it is
    int firstDay = 32, lastDay = 0;       // the employee's day range E..L
};

// The absence row touches the month: it starts or ends in it, or spans it.
bool AbsenceTouchesMonth(const QDate &data1, const QDate &data2, const TimesheetMonth &month);
// First and last day of the month that the absence covers (may be empty:
// first > last).
std::pair<int, int> AbsenceSpan(const AbsenceRow &row, const TimesheetMonth &month);

// The employee's days of the month, first to last (none when first > last):
// from his work start, up to his dismissal.
std::pair<int, int> TimesheetDayRange(const TimesheetMonth &month, const TimesheetCard &card);

// What a row is made of besides the month, the calendars and the totals:
// the day range, calendar, week and day length and the absences that touch
// the days (for vacations with their kind and code). Cards of equal keys
// get equal rows, so a computation works each key out once.
QByteArray TimesheetRowKey(const TimesheetMonth &month, const TimesheetCard &card, const EmployeeAbsences &absences);
// The same into *key, its room reused.
void TimesheetRowKey(const TimesheetMonth &month, const TimesheetCard &card, const EmployeeAbsences &absences,
                     QByteArray *key);

// Computes the row. calendars may be null when no employee uses one; it is
// asked for only when the card names a calendar. nullopt and a message for
// data the computation cannot go on with (a week length or a calendar number
// that is not a whole number, a cycle longer than 31 days, a code of an
// hours total that is not a number).
// formulas, when given, keeps what it learns of the totals for the next row.
std::optional<TimesheetRowResult> ComputeTimesheetRow(const TimesheetMonth &month, const TimesheetCard &card,
                                                      const EmployeeAbsences &absences,
                                                      const WorkCalendarBook *calendars,
                                                      const QList<TotalColumn> &totals, QString *error,
                                                      TotalFormulas *formulas = nullptr);

// How the totals read the formula markers "+#" and "-#" by the kind of day.
// The month computation passes none: a "+#" total counts nothing there and
// "-#" restricts nothing. The row editor passes the employee's week.
struct TotalMarkers
{
    const TimesheetMonth *month = nullptr;
    int weekLength = 7; // weekday numbers above it are days off

    // A holiday or a weekday above the week length.
    bool isDayOff(int day) const;
};

// The totals of a row from its day codes (days[0] is day 1), counting the
// days firstDay..lastDay: per column nullopt for a blank formula (the column
// is left as it is), "" for a sum of 0, else the sum's shortest text.
// nullopt and a message when an hours total lists a code that is no number.
std::optional<QList<std::optional<QString>>> ComputeRowTotals(const QStringList &days, int firstDay, int lastDay,
                                                              const QList<TotalColumn> &totals,
                                                              const TotalMarkers *markers, QString *error,
                                                              TotalFormulas *formulas = nullptr);

// The day before a holiday loses an hour when it holds hours.
QString ShortenedDay(const QString &value);
// Column name of a total: tip + tab ("R001").
inline QString TotalColumnName(const QString &tip, const QString &tab) { return tip.trimmed() + tab.trimmed(); }
