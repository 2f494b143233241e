/*
 * Checks the calendar helpers against literal tables: weekdays, month and year bounds, date text
 * read and written, day counts, service lengths and month names. The fixture replaces the clock
 * before each test and clears it afterwards, so results do not hang on the day of the run. Most
 * loops print the input of the row that failed, so a new case normally needs just one more row.
 */
#include "ShellTestSupport.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

// Takes day, month, year, the order in which the dates are written in texts such as 05.03.2004,
// and turns it round for QDate.
QDate D(int d, int m, int y) { return QDate(y, m, d); }

class DateProcedures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Seams::setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(10, 0)); });
    }
    // An empty function takes the pinned clock out again, so that it does not reach the tests that
    // run later in the same process.
    void TearDown() override { Seams::setClock({}); }
};
} // namespace

TEST_F(DateProcedures, Weekdays)
{
    struct Case { QDate date; int weekday; };
    // Monday is 1 and Sunday is 7. 1 March 1900 must be a Thursday (4): counting a 29 February in
    // 1900 would move it by one day.
    const Case cases[] = {
        {D(1, 11, 1999), 1}, {D(7, 11, 1999), 7}, {D(1, 1, 2000), 6}, {D(31, 12, 1998), 4},
        {D(29, 2, 2000), 2}, {D(1, 3, 1900), 4},  {D(15, 12, 2026), 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DayOfWeekNumber(c.date), c.weekday) << c.date.toString().toStdString();
}

TEST_F(DateProcedures, FirstAndLastDays)
{
    struct Case { QDate date, last; };
    // The century rule is covered both ways: February ends on the 28th in 1900 and 2100 but on the
    // 29th in 2000. 30.11.2010 is already the last day and must come back unchanged.
    const Case cases[] = {
        {D(10, 2, 2004), D(29, 2, 2004)}, {D(10, 2, 2003), D(28, 2, 2003)}, {D(5, 4, 2005), D(30, 4, 2005)},
        {D(1, 1, 2005), D(31, 1, 2005)},  {D(1, 2, 1900), D(28, 2, 1900)}, {D(1, 2, 2000), D(29, 2, 2000)},
        {D(1, 2, 2100), D(28, 2, 2100)},  {D(30, 11, 2010), D(30, 11, 2010)}, {D(2, 12, 2010), D(31, 12, 2010)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LastDayOfMonth(c.date), c.last) << c.date.toString().toStdString();
        EXPECT_EQ(FirstDayOfMonth(c.date), D(1, c.date.month(), c.date.year()));
    }
    EXPECT_EQ(FirstDayOfYear(D(17, 8, 2011)), D(1, 1, 2011));
    EXPECT_EQ(LastDayOfYear(D(17, 8, 2011)), D(31, 12, 2011));
    EXPECT_EQ(DayOfDate(D(17, 8, 2011)), 17);
    EXPECT_EQ(MonthOfDate(D(17, 8, 2011)), 8);
    EXPECT_EQ(YearOfDate(D(17, 8, 2011)), 2011);
}

TEST_F(DateProcedures, TextToDateIsLenientButExact)
{
    struct Case { const char *text; QDate date; };
    // Dots or slashes, one-digit days and months and blanks at the ends are accepted. Two-digit
    // years fall in either century: 99 is 1999, while 04 and 30 are 2004 and 2030.
    const Case cases[] = {
        {"05.03.2004", D(5, 3, 2004)}, {"05/03/2004", D(5, 3, 2004)}, {"5.3.2004", D(5, 3, 2004)},
        {"5/3/04", D(5, 3, 2004)},     {" 29.02.2000 ", D(29, 2, 2000)}, {"01.01.99", D(1, 1, 1999)},
        {"01.01.30", D(1, 1, 2030)},   {"31.12.1899", D(31, 12, 1899)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextToDate(S(c.text)), c.date) << c.text;
    // A day the month does not have is refused, not carried over: 31.02.2004 must not become 2
    // March. Missing, empty or extra parts, a three-digit year and a three-digit day throw as
    // well.
    for (const char *bad : {"31.02.2004", "29.02.1900", "29.02.2003", "", "  ", "32.01.2004", "01.13.2004",
                            "1.1", "01.01.123", "aa.bb.cccc", "01..2004", "1.1.2004.1", "001.01.2004"})
        EXPECT_THROW(TextToDate(S(bad)), ProcedureError) << bad;
    EXPECT_EQ(DateToText(D(5, 3, 2004)), u"05.03.2004"_qs);
}

TEST_F(DateProcedures, DayCountsOfWeekModes)
{
    const QDate mon = D(1, 11, 1999), sun = D(7, 11, 1999), sat = D(6, 11, 1999);
    struct Case { QDate a, b; int six, five, all; };
    // Both ends count, and the order of the two dates does not matter. January 2026 has 31 days:
    // less 4 Sundays gives 27 for the six-day week, less 5 Saturdays gives 22 for the five-day
    // week.
    const Case cases[] = {
        {mon, sun, 6, 5, 7}, {sun, mon, 6, 5, 7}, {sun, sun, 0, 0, 1}, {sat, sat, 1, 0, 1},
        {mon, mon, 1, 1, 1}, {D(1, 1, 2026), D(31, 1, 2026), 27, 22, 31}, {D(1, 2, 2024), D(29, 2, 2024), 25, 21, 29},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SixDayWeekDays(c.a, c.b), c.six);
        EXPECT_EQ(FiveDayWeekDays(c.a, c.b), c.five);
        EXPECT_EQ(DaysInclusive(c.a, c.b), c.all);
        EXPECT_EQ(WorkDaysBetween(u"6"_qs, c.a, c.b), c.six);
        EXPECT_EQ(WorkDaysBetween(u"5"_qs, c.a, c.b), c.five);
        // An empty mode and mode 7 both count every calendar day.
        EXPECT_EQ(WorkDaysBetween(QString(), c.a, c.b), c.all);
        EXPECT_EQ(WorkDaysBetween(u"7"_qs, c.a, c.b), c.all);
    }
}

TEST_F(DateProcedures, ServiceLengthTexts)
{
    struct Case { QDate from, to; const char *length, *years; };
    // The parts are years, months and days, and a borrowed month counts as 30 days: from the 15th
    // to the 10th is 10 - 15 + 30 = 25, whatever the month's real length. Equal dates give zeros;
    // an end before the start gives the words for no service and 0 years.
    const Case cases[] = {
        {D(15, 3, 2000), D(10, 3, 2005), "4 - 11 - 25", "4"},
        {D(15, 3, 2000), D(20, 5, 2005), "5 - 2 - 5", "5"},
        {D(15, 3, 2000), D(15, 3, 2005), "5 - 0 - 0", "5"},
        {D(15, 3, 2000), D(10, 2, 2005), "4 - 10 - 25", "4"},
        {D(1, 1, 2000), D(1, 1, 2001), "1 - 0 - 0", "1"},
        {D(31, 1, 2000), D(1, 3, 2000), "0 - 1 - 0", "0"},
        {D(10, 5, 2000), D(10, 5, 2000), "0 - 0 - 0", "0"},
        {D(29, 2, 2000), D(28, 2, 2001), "0 - 11 - 29", "0"},
        {D(10, 5, 2005), D(9, 5, 2005), "Нет стажа", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ServiceLengthText(c.from, c.to), S(c.length)) << c.from.toString().toStdString();
        EXPECT_EQ(FullYearsText(c.from, c.to), S(c.years)) << c.from.toString().toStdString();
    }
}

TEST_F(DateProcedures, MonthNames)
{
    EXPECT_EQ(MonthName(1), S("Январь"));
    EXPECT_EQ(MonthName(12), S("Декабрь"));
    // A number outside 1 to 12 gives an empty name and no exception.
    for (int m : {0, 13, 17, 18, -1})
        EXPECT_EQ(MonthName(m), QString()) << m;
    EXPECT_EQ(MonthNameUpper(D(12, 5, 2000)), S("МАЙ"));
    EXPECT_EQ(MonthNameUpper(D(12, 9, 2000)), S("СЕНТЯБРЬ"));
}
