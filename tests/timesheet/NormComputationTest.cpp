/*
 * Checks the working days and hours worked out for the months of a year, first as a bare
 * calculation on dates, then through the tables. ReadHolidays fills the set of dates that the
 * calculation takes; ComputeNormRow reads year, week and daily hours from the current row of
 * PROD.DBF and writes the monthly figures back into it. The table tests read that row again after
 * the table is closed, so they compare what reached the disk.
 */
#include "timesheet/NormComputation.h"

#include "TimesheetTestSupport.h"

#include <gtest/gtest.h>

using namespace TimesheetTest;

namespace {

struct NormCase
{
    const char *name;
    int year, week, hours;
    QList<QDate> holidays;
    int month; // 1..12
    MonthNorm expected;
};

} // namespace

TEST(NormComputation, MonthsByPatternAndHolidays)
{
    // For two holidays in a row, March 2025 has 21 weekdays; without Tuesday 4 and Wednesday 5
    // there are 19, and 19 x 8 = 152 hours, less one for Monday 3 and one for Tuesday 4, is 150. A
    // holiday on a free day costs no day but can cost an hour: Saturday 8 March takes one from
    // Friday 7, 21 x 8 - 1 = 167.
    const QList<NormCase> cases = {
        {"plain five-day January", 2025, 5, 8, {}, 1, {23, 184}},
        {"plain six-day March", 2025, 6, 7, {}, 3, {26, 182}},
        {"plain seven-day February", 2025, 7, 8, {}, 2, {28, 224}},
        // 1 January is the first day: no hour comes off January itself.
        {"holiday on the 1st of January", 2025, 5, 8, {QDate(2025, 1, 1)}, 1, {22, 176}},
        // 31 December 2025 is a Wednesday, a working day before the holiday.
        {"1 January of the next year shortens December", 2025, 5, 8, {QDate(2026, 1, 1)}, 12, {23, 183}},
        {"the next year's holiday leaves January", 2025, 5, 8, {QDate(2026, 1, 1)}, 1, {23, 184}},
        // Tuesday and Wednesday: both take their hour, though Tuesday is a holiday.
        {"two holidays in a row", 2025, 5, 8, {QDate(2025, 3, 4), QDate(2025, 3, 5)}, 3, {19, 150}},
        // Saturday before the Sunday works in a six-day week.
        {"Sunday holiday in a six-day week", 2025, 6, 7, {QDate(2025, 3, 9)}, 3, {26, 181}},
        // Sunday before the Monday is free in a five-day week.
        {"Monday holiday in a five-day week", 2025, 5, 8, {QDate(2025, 3, 10)}, 3, {20, 160}},
        {"Saturday holiday in a five-day week", 2025, 5, 8, {QDate(2025, 3, 8)}, 3, {21, 167}},
        {"Sunday holiday in a five-day week", 2025, 5, 8, {QDate(2025, 3, 9)}, 3, {21, 168}},
        // Seven-day week: 1 March shortens February, not March.
        {"seven-day week, 1st of the month, February", 2025, 7, 8, {QDate(2025, 3, 1)}, 2, {28, 223}},
        {"seven-day week, 1st of the month, March", 2025, 7, 8, {QDate(2025, 3, 1)}, 3, {30, 240}},
        // 1 June 2025 is a Sunday: Saturday 31 May is free in a five-day week.
        {"next month's Sunday 1st in a five-day week", 2025, 5, 8, {QDate(2025, 6, 1)}, 5, {22, 176}},
        {"leap February", 2024, 5, 8, {}, 2, {21, 168}},
    };
    for (const NormCase &c : cases) {
        const QSet<QDate> set(c.holidays.begin(), c.holidays.end());
        const YearNorm norm = ComputeYearNorm(c.year, c.week, c.hours, set);
        // Months count from 1 in the cases and from 0 in the result: December (12) is element 11.
        const MonthNorm &got = norm[size_t(c.month - 1)];
        EXPECT_EQ(got.days, c.expected.days) << c.name;
        EXPECT_EQ(got.hours, c.expected.hours) << c.name;
    }
}

TEST(NormComputation, ReadsHolidayDatesAndPassesOverEmptyOnes)
{
    TempDir tmp;
    ASSERT_TRUE(writeTable(tmp.path(), "PRAZ.DBF", holidayFields(),
                           {holiday(QDate(2025, 3, 8), "8 марта"), {{"NAME_P", "без даты"}},
                            holiday(QDate(2025, 1, 1), "Новый год")}));
    QSet<QDate> set;
    QString error;
    // The file was written as PRAZ.DBF and is asked for in lower case, so it has to be found
    // whatever the case of its name.
    ASSERT_TRUE(ReadHolidays(tmp.path(), "praz.dbf", &set, &error)) << error.toStdString();
    EXPECT_EQ(set, (QSet<QDate>{QDate(2025, 3, 8), QDate(2025, 1, 1)}));

    // The set still holds two dates from the call above, which shows that a failed read empties
    // it.
    EXPECT_FALSE(ReadHolidays(tmp.path(), "NONE.DBF", &set, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(set.isEmpty());
}

namespace {

// The checks are EXPECT_ and not ASSERT_, because gtest's ASSERT_ macros return without a value
// and so do not compile in a function that returns one.
QMap<QString, QString> computeRow(const TempDir &tmp, const Row &row, NormRowResult *result, QString *error,
                                  const QSet<QDate> &holidays = {})
{
    EXPECT_TRUE(writeTable(tmp.path(), "PROD.DBF", normFields(), {row}));
    {
        // The inner block ends the table's life before readRows opens the same file below.
        DbfTable prod;
        EXPECT_TRUE(prod.open(tmp.path(), "PROD.DBF"));
        prod.first();
        *result = ComputeNormRow(prod, holidays, error);
    }
    return readRows(tmp.path(), "PROD.DBF").value(0);
}

} // namespace

TEST(NormComputation, WritesTheRowAsWholeNumberTexts)
{
    TempDir tmp;
    NormRowResult result;
    QString error;
    const auto row = computeRow(tmp, {{"DYEAR", "2025"}, {"DWEE", "5"}, {"DLIT", "8"}, {"D05", "999"}}, &result,
                                &error, {QDate(2026, 1, 1)});
    ASSERT_EQ(result, NormRowResult::Written) << error.toStdString();
    EXPECT_EQ(row["D01"], "23");
    EXPECT_EQ(row["H01"], "184");
    EXPECT_EQ(row["D05"], "22"); // the old value is replaced
    EXPECT_EQ(row["D12"], "23");
    EXPECT_EQ(row["H12"], "183");
    EXPECT_EQ(row["DYEAR"], "2025");
}

TEST(NormComputation, BlankOrBadInputLeavesTheRow)
{
    struct Case
    {
        const char *name;
        Row row;
        NormRowResult result;
        // Empty for the Blank cases, where the error text is not compared.
        QString message;
    };
    const QList<Case> cases = {
        {"blank year", {{"DWEE", "5"}, {"DLIT", "8"}, {"D01", "1"}}, NormRowResult::Blank, ""},
        {"blank week", {{"DYEAR", "2025"}, {"DLIT", "8"}, {"D01", "1"}}, NormRowResult::Blank, ""},
        {"blank hours", {{"DYEAR", "2025"}, {"DWEE", "5"}, {"D01", "1"}}, NormRowResult::Blank, ""},
        {"year that makes no date", {{"DYEAR", "20x5"}, {"DWEE", "5"}, {"DLIT", "8"}, {"D01", "1"}},
         NormRowResult::Failed, "\"01.01.20x5\" - неверная дата"},
        {"week that is no whole number", {{"DYEAR", "2025"}, {"DWEE", "5x"}, {"DLIT", "8"}, {"D01", "1"}},
         NormRowResult::Failed, "\"5x\" - неверное число"},
        {"hours that are no whole number", {{"DYEAR", "2025"}, {"DWEE", "5"}, {"DLIT", "7."}, {"D01", "1"}},
         NormRowResult::Failed, "\"7.\" - неверное число"},
    };
    for (const Case &c : cases) {
        TempDir tmp;
        NormRowResult result;
        QString error;
        const auto row = computeRow(tmp, c.row, &result, &error);
        EXPECT_EQ(result, c.result) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error, c.message) << c.name;
        }
        // D01 went in as 1 and H01 blank, so a row written in part shows in one of the two.
        EXPECT_EQ(row["D01"], "1") << c.name;
        EXPECT_EQ(row["H01"], "") << c.name;
    }
}
