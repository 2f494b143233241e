#include "timesheet/TimesheetRow.h"

#include "platform/os/NumberText.h"
#include "support/QStringPrinter.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

QDate D(int d, int m = 3, int y = 2005) { return QDate(y, m, d); }
QString NumberTextOf(double v) { return NumberText::format(v); }

// March 2005 begins on a Tuesday: the 5th and 6th are a weekend.
struct RowFixture
{
    TimesheetMonth month{D(1)};
    TimesheetCard card{1, QDate(), S("R"), QDate(), S("5"), S("8"), QString()};
    EmployeeAbsences absences;
    WorkCalendarBook calendars;
    QList<TotalColumn> totals;

    TimesheetRowResult run()
    {
        QString error;
        const auto r = ComputeTimesheetRow(month, card, absences, &calendars, totals, &error);
        EXPECT_TRUE(r.has_value()) << error.toStdString();
        return r.value_or(TimesheetRowResult());
    }
    QString error()
    {
        QString e;
        EXPECT_FALSE(ComputeTimesheetRow(month, card, absences, &calendars, totals, &e).has_value());
        return e;
    }
    // Days from..to joined by "|".
    QString days(int from, int to)
    {
        const TimesheetRowResult r = run();
        return r.days.mid(from - 1, to - from + 1).join(u'|');
    }
};

AbsenceRow absence(const QDate &from, const QDate &to, const QString &otper = QString(), const QString &otpP = QString())
{
    return AbsenceRow{0, from, to, otper, otpP};
}

TEST(TimesheetRow, WeeklyPatternWeekends)
{
    struct Case { const char *dwee; const char *first7; } cases[] = {
        {"5", "8|8|8|8|B#|B#|8"},
        {"6", "8|8|8|8|8|B#|8"},
        {"7", "8|8|8|8|8|8|8"},
    };
    for (const auto &c : cases) {
        RowFixture f;
        f.card.dwee = S(c.dwee);
        EXPECT_EQ(f.days(1, 7), S(c.first7)) << c.dwee;
    }
}

TEST(TimesheetRow, HolidaysShortenTheDayBefore)
{
    struct Case { const char *dlit; QDate holiday; int from, to; const char *expected; } cases[] = {
        {"8", D(8), 7, 8, "7|П#"},            // Monday before a Tuesday holiday
        {"7.5", D(8), 7, 8, "6.5|П#"},
        {"1", D(8), 7, 8, "0|П#"},
        {"8", D(5), 4, 5, "7|П#"},            // Saturday holiday shortens Friday
        {"8", D(6), 5, 6, "B#|П#"},           // Sunday holiday: Saturday is a weekend
        {"8", D(1), 1, 2, "П#|8"},            // on the 1st nothing before it
        {"8", D(1, 4), 30, 31, "8|7"},        // the 1st of the next month shortens the 31st
    };
    for (const auto &c : cases) {
        RowFixture f;
        f.card.dlit = S(c.dlit);
        f.month.holidays.insert(c.holiday);
        EXPECT_EQ(f.days(c.from, c.to), S(c.expected)) << c.dlit << " " << c.holiday.toString().toStdString();
    }
    // Two holidays in a row: the first stays a holiday.
    RowFixture f;
    f.month.holidays = {D(8), D(9)};
    EXPECT_EQ(f.days(7, 10), S("7|П#|П#|8"));
}

TEST(TimesheetRow, DayRangeOfStartAndDismissal)
{
    RowFixture f;
    f.card.npd = D(10);
    EXPECT_EQ(f.days(9, 10), S("|8"));
    f.card.npd = D(1, 4);
    EXPECT_EQ(f.run().days.join(QString()), QString());
    EXPECT_EQ(f.run().firstDay, 32);

    RowFixture y;
    y.card.metka = S("Y");
    y.card.dDol = D(1);
    EXPECT_EQ(y.days(1, 2), S("8|"));
    y.card.dDol = D(28, 2);
    EXPECT_EQ(y.run().lastDay, 0);
    EXPECT_EQ(y.run().days.join(QString()), QString());
    // A holiday right after the dismissal day shortens it.
    y.card.dDol = D(7);
    y.month.holidays.insert(D(8));
    EXPECT_EQ(y.days(7, 8), S("7|"));
}

TEST(TimesheetRow, CycleCalendar)
{
    WorkCalendar cal;
    cal.nom = S("3");
    cal.met = S("4");
    cal.data = D(3);
    cal.codes = {S("11"), S("12"), S("13"), S("14")};
    for (QDate start : {D(3), D(3).addDays(64), D(3).addDays(-400)}) {
        RowFixture f;
        f.card.kal = S("3");
        cal.data = start;
        f.calendars = WorkCalendarBook();
        f.calendars.add(cal);
        EXPECT_EQ(f.days(1, 6), S("13|14|11|12|13|14")) << start.toString().toStdString();
    }
    // An employee starting on the 10th takes the 10th's position.
    RowFixture f;
    f.card.kal = S("3");
    cal.data = D(3);
    f.calendars.add(cal);
    f.card.npd = D(10);
    EXPECT_EQ(f.days(9, 11), S("|14|11"));
}

TEST(TimesheetRow, CalendarByDayAndHolidays)
{
    WorkCalendar other, cal;
    other.nom = S("1");
    for (int i = 1; i <= 31; ++i)
        other.codes << S("1");
    cal.nom = S("2");
    for (int i = 1; i <= 31; ++i)
        cal.codes << (i % 7 == 0 ? S("В#") : S("8"));
    cal.codes[29] = S("12345"); // cut to the column's 4 characters
    RowFixture f;
    f.calendars.add(other);
    f.calendars.add(cal);
    f.card.kal = S("2");
    f.month.holidays = {D(8), D(1, 4)};
    EXPECT_EQ(f.days(6, 9), S("8|В#|8|8"));  // holidays off on this calendar
    EXPECT_EQ(f.days(30, 31), S("1234|8"));
    WorkCalendarBook b;
    b.add(other);
    cal.praz = true;
    b.add(cal);
    f.calendars = b;
    EXPECT_EQ(f.days(7, 9), S("В#|П#|8"));
    EXPECT_EQ(f.days(31, 31), S("8")); // the next month's holiday is not looked at
    f.card.kal = S("77");              // unknown: the first calendar
    EXPECT_EQ(f.days(1, 2), S("1|1"));
}

TEST(TimesheetRow, Absences)
{
    struct Case { const char *name; int kind; AbsenceRow row; int from, to; const char *expected; } cases[] = {
        // Trip over a weekend and a holiday (8th).
        {"trip", 0, absence(D(4), D(8)), 4, 8, "КО|КО|КО|КО|КО"},
        // Labour vacation: Monday..Saturday ОТ, Sunday В#, holiday П#.
        {"labour", 1, absence(D(3), D(9), S("трудовой"), S("ОТ")), 3, 9, "ОТ|ОТ|ОТ|В#|ОТ|П#|ОТ"},
        {"study", 1, absence(D(3), D(7), S("учебный"), S("УЧ")), 3, 7, "УЧ|УЧ|В#|В#|УЧ"},
        {"recalled", 1, absence(D(3), D(7), S("отозван"), S("ОТ")), 3, 7, "8|8|В#|В#|8"},
        {"sick", 2, absence(D(4), D(8)), 4, 8, "БЛ|В#|В#|БЛ|П#"},
        // Across the month's ends.
        {"from February", 1, absence(D(20, 2), D(2), S("труд"), S("ОТ")), 1, 3, "ОТ|ОТ|8"},
        {"into April", 2, absence(D(30), D(10, 4)), 29, 31, "8|БЛ|БЛ"},
        {"over the month", 0, absence(D(1, 2), D(1, 4)), 1, 31,
         "КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО|КО"},
        {"open end", 2, absence(D(10), QDate()), 9, 11, "8|БЛ|8"},
        {"reversed", 2, absence(D(5, 4), D(20)), 19, 21, "B#|B#|8"},
    };
    for (const auto &c : cases) {
        RowFixture f;
        f.month.holidays.insert(D(8));
        (c.kind == 0 ? f.absences.trips : c.kind == 1 ? f.absences.vacations : f.absences.sickLeaves) << c.row;
        EXPECT_EQ(f.days(c.from, c.to), S(c.expected)) << c.name;
    }
}

TEST(TimesheetRow, PrecedenceOfAbsences)
{
    RowFixture f;
    f.absences.trips << absence(D(1), D(4));
    f.absences.vacations << absence(D(2), D(4), S("трудовой"), S("ОТ"));
    f.absences.sickLeaves << absence(D(3), D(3));
    EXPECT_EQ(f.days(1, 4), S("КО|ОТ|БЛ|ОТ"));
}

TEST(TimesheetRow, Totals)
{
    RowFixture f;
    f.card.dlit = S("7.5");
    f.card.npd = D(3);                          // trips before the start are not counted
    f.absences.trips << absence(D(1), D(3));
    f.absences.vacations << absence(D(14), D(18), S("трудовой"), S("ОТ"));
    f.month.holidays.insert(D(8));
    f.totals = {
        {S("R"), S("ОТ/")},
        {S("R"), S("КО/")},
        {S("H"), S("1/2/3/4/5/6/7/8/9/10/11/12/")}, // 7.5 not listed
        {S("H"), S("7.5/6.5/")},
        {S("R"), S("БС/")},                          // nothing: emptied
        {S("R"), S("ОТ/ +#")},                       // not evaluated
        {S("R"), QString()},                         // left as it is
        {S("C"), S("7.5/")},
    };
    const TimesheetRowResult r = f.run();
    ASSERT_EQ(r.totals.size(), 8);
    EXPECT_EQ(r.totals[0], S("5"));
    EXPECT_EQ(r.totals[1], S("1"));
    EXPECT_EQ(r.totals[2], QString());
    // Hours on the 4th, 7th (6.5 before the holiday), 9th-11th, 21st-25th, 28th-31st.
    const int weekdays = 1 + 1 + 3 + 5 + 4;
    EXPECT_EQ(r.totals[3], NumberTextOf((weekdays - 1) * 7.5 + 6.5));
    EXPECT_EQ(r.totals[4], QString());
    EXPECT_EQ(r.totals[5], QString());
    EXPECT_FALSE(r.totals[6].has_value());
    EXPECT_EQ(r.totals[7], NumberTextOf((weekdays - 1) * 7.5));
}

// What the totals keep from row to row (which codes a formula lists, their
// numbers, the sums' texts) gives what each row alone gives, also when the
// columns change between rows; the days are still added in their order.
TEST(TimesheetRow, TotalsKeptFromRowToRow)
{
    const QList<TotalColumn> first = {
        {S("R"), S("8/7.5/")}, {S("H"), S("8/7.5/0.1/0.2/")}, {S("R"), S("ОТ/B#/")}, {S("C"), S("0.1/0.2/")},
        {S("R"), S("ОТ/ +#")}, {S("H"), QString()},
    };
    const QList<TotalColumn> second = {{S("H"), S("ОТ/8/")}, {S("R"), S("8/")}};
    struct Case
    {
        QStringList days;
        const QList<TotalColumn> *totals;
    };
    const QStringList plain = {S("8"), S(" 8"), S("7.5 "), S("B#"), S("ОТ"), QString(), S("8")};
    const QStringList tenths = {S("0.1"), S("0.2"), S("0.1"), S("0.1"), S("0.2")};
    const Case cases[] = {
        {plain, &first}, {tenths, &first}, {plain, &first}, {plain, &second}, {tenths, &second}, {tenths, &first},
    };
    TotalFormulas kept;
    for (const Case &c : cases) {
        QString fresh, again;
        const auto a = ComputeRowTotals(c.days, 1, 31, *c.totals, nullptr, &fresh);
        const auto b = ComputeRowTotals(c.days, 1, 31, *c.totals, nullptr, &again, &kept);
        ASSERT_EQ(a.has_value(), b.has_value());
        EXPECT_EQ(fresh, again);
        if (a)
            EXPECT_EQ(*a, *b);
    }
    const auto sums = ComputeRowTotals(tenths, 1, 31, first, nullptr, nullptr, &kept);
    ASSERT_TRUE(sums);
    EXPECT_EQ((*sums)[3], NumberTextOf(0.1 + 0.2 + 0.1 + 0.1 + 0.2));
    EXPECT_EQ((*sums)[0], QString());
    // A code that is no number in an hours total: the first such day names
    // it, with or without what was kept.
    const QStringList bad = {S("8"), S("ОТ"), S("8")};
    for (TotalFormulas *f : {static_cast<TotalFormulas *>(nullptr), &kept}) {
        QString error;
        EXPECT_FALSE(ComputeRowTotals(bad, 1, 31, second, nullptr, &error, f));
        EXPECT_EQ(error, S("Код «ОТ» в формуле итога «ОТ/8/» не является числом"));
    }
}

TEST(TimesheetRow, ZeroHoursMatchTen)
{
    RowFixture f;
    f.card.dlit = S("1");
    f.month.holidays.insert(D(8));
    f.totals = {{S("R"), S("10/")}, {S("H"), S("10/")}};
    const TimesheetRowResult r = f.run();
    EXPECT_EQ(r.days[6], S("0"));
    EXPECT_EQ(r.totals[0], S("1"));
    EXPECT_EQ(r.totals[1], QString()); // a sum of 0 empties
}

TEST(TimesheetRow, DismissedBeforeMonthEmptiesTotals)
{
    RowFixture f;
    f.card.metka = S("Y");
    f.card.dDol = D(15, 2);
    f.absences.trips << absence(D(1), D(2));
    f.totals = {{S("R"), S("КО/")}, {S("R"), QString()}};
    const TimesheetRowResult r = f.run();
    EXPECT_EQ(r.days[0], S("КО"));
    EXPECT_EQ(r.totals[0], QString());
    EXPECT_FALSE(r.totals[1].has_value());
}

TEST(TimesheetRow, BadDataStops)
{
    RowFixture a;
    a.card.dwee = S("x");
    EXPECT_NE(a.error().indexOf(S("рабочих дней")), -1);
    RowFixture b;
    b.card.kal = S("1a");
    EXPECT_NE(b.error().indexOf(S("календаря")), -1);
    for (const char *met : {"40", "0", "-3", "z"}) {
        RowFixture c;
        c.card.kal = S("1");
        WorkCalendar cal;
        cal.nom = S("1");
        cal.met = S(met);
        c.calendars.add(cal);
        EXPECT_NE(c.error().indexOf(S("цикла")), -1) << met;
    }
    RowFixture d;
    d.absences.trips << absence(D(2), D(2));
    d.totals = {{S("H"), S("КО/")}};
    EXPECT_NE(d.error().indexOf(S("КО")), -1);
    // A calendar employee needs no week length; a day without a table does.
    RowFixture e;
    e.card.kal = S("1");
    EXPECT_NE(e.error().indexOf(S("KAL.DBF")), -1);
}

TEST(TimesheetRow, ShortenedDay)
{
    struct Case { const char *in, *out; } cases[] = {
        {"8", "7"}, {"7.5", "6.5"}, {" 12", "11"}, {"B#", "B#"}, {"0", "0"}, {"", ""}, {"8ч", "8ч"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortenedDay(S(c.in)), S(c.out)) << c.in;
}

} // namespace
