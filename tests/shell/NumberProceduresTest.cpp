/*
 * Pins down the number helpers with tables of inputs and expected results: rounding, reading
 * numbers from text, grouping thousands, mask formatting, edit text and simple operators. Lenient
 * and strict parsing stand side by side: TextToNumber keeps what it can read from the front, while
 * TextToFloatOrZero throws ProcedureError for text that is not wholly a number.
 */
#include "ShellTestSupport.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

TEST(NumberProcedures, RoundDigitsTiesGoToEven)
{
    struct Case { int digits; double x, result; };
    // The stored binary value decides what is a tie: 0.125 is exact and goes to the even 0.12, but
    // 2.675 is stored slightly below the tie and gives 2.67. A negative digit count acts like
    // zero, so 7.7 gives 8, not 10.
    const Case cases[] = {
        {0, 2.5, 2},       {0, 3.5, 4},      {0, -2.5, -2},     {2, 1.23456, 1.23}, {-1, 7.7, 8},
        {2, 2.675, 2.67},  {1, 0.35, 0.3},   {2, 0.125, 0.12},  {2, 1.005, 1.0},    {2, 1234.565, 1234.57},
        {2, -1.235, -1.24}, {3, 1.0005, 1.0}, {0, 0.5, 0},      {0, 1.5, 2},        {12, 0.1234567890125, 0.123456789012},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundDigits(c.digits, c.x), c.result) << c.x << " to " << c.digits;
}

TEST(NumberProcedures, TextToNumberLongestPrefix)
{
    struct Case { const char *text; double value; };
    // Spaces are dropped even inside the number, and a comma ends it. An exponent without digits
    // is left off, so 1e gives 1, and a value too large for a double gives 0.
    const Case cases[] = {
        {"1 234.50", 1234.5}, {"12,5", 12},    {"-12,5", -12},   {"12.5 руб", 12.5}, {"слово", 0},
        {"1e3", 1000},        {"-12", -12},    {"", 0},          {"-", 0},           {".", 0},
        {"5.", 5},            {".5", 0.5},     {"+7", 7},        {"1e", 1},          {"1e+", 1},
        {"2E-2", 0.02},       {" -3 . 5 ", -3.5}, {"12abc", 12}, {"0.1.2", 0.1},      {"--5", 0},
        {"1e400", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TextToNumber(S(c.text)), c.value) << c.text;
}

TEST(NumberProcedures, TextToFloatOrZeroIsStrict)
{
    EXPECT_EQ(TextToFloatOrZero(QString()), 0);
    EXPECT_EQ(TextToFloatOrZero(u"   "_qs), 0);
    EXPECT_EQ(TextToFloatOrZero(u"2.5"_qs), 2.5);
    EXPECT_EQ(TextToFloatOrZero(u" -2.5 "_qs), -2.5);
    // Inner spaces, which TextToNumber skips, are refused here; outer ones are not.
    for (const char *bad : {"слово", "2,5", "1 234", "1.2.3", "-"})
        EXPECT_THROW(TextToFloatOrZero(S(bad)), ProcedureError) << bad;
}

TEST(NumberProcedures, GroupThousandsModes)
{
    struct Case { const char *text; int mode; const char *result; };
    // In mode 0 a space goes before each full group of three digits even at the front, so 100
    // gains a leading space and -123 gets one after its sign. Mode 1 fills 12 out to 12.00 but
    // leaves a longer fraction or a bare final point alone.
    const Case cases[] = {
        {"1234567.5", 1, "1 234 567.50"}, {"12", 1, "12.00"},        {"1234.567", 1, "1 234.567"},
        {"100", 0, " 100"},               {"1234567", 0, "1 234 567"}, {"-123", 0, "- 123"},
        {"12.", 1, "12."},                {"0.5", 1, "0.50"},          {"123456.7", 0, " 123 456.7"},
        {" 1234 ", 0, "1 234"},           {"5", 0, "5"},               {"1234.5", 0, "1 234.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupThousands(S(c.text), c.mode), S(c.result)) << c.text << " mode " << c.mode;
}

TEST(NumberProcedures, FormatByMaskDefaultMask)
{
    const QString mask = S("###########9\\.99;1; ");
    struct Case { double x; const char *result; };
    // The integer part, grouping spaces included, is right-aligned in twelve places, so the point
    // stays put. A third decimal is kept and makes the text longer: 12.345 takes 16 characters
    // instead of 15.
    const Case cases[] = {
        {1234.5, "       1 234.50"},
        {0.00001, "           0.00"},
        {0, "           0.00"},
        {-1234.5, "      -1 234.50"},
        {12.345, "          12.345"},
        {7, "           7.00"},
        {1234567.25, "   1 234 567.25"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatByMask(mask, c.x), S(c.result)) << c.x;
    EXPECT_EQ(FormatByMask(mask, 1234.5).size(), 15);
    // Wider masks place the point further right.
    EXPECT_EQ(FormatByMask(S("###############9\\.99;1; "), 5), QString(15, u' ') + u"5.00"_qs);
}

TEST(NumberProcedures, IntegerEditTextKeepsTheSign)
{
    const QString pad(12, u' ');
    struct Case { const char *text, *result; };
    // The padding is a fixed twelve spaces whatever the length of the number. A space between sign
    // and digits makes the text no number, so it gives 0.
    const Case cases[] = {
        {"-5", "-5"}, {"42 ", "42"}, {"", "0"}, {"abc", "0"}, {"  7", "7"}, {"-", "0"}, {"+3", "+3"}, {"- 5", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IntegerEditText(S(c.text)), pad + S(c.result)) << c.text;
}

TEST(NumberProcedures, ApplyOperator)
{
    EXPECT_EQ(ApplyOperator(u"*"_qs, 3, 4), 12);
    EXPECT_EQ(ApplyOperator(u"+"_qs, 3, 4), 7);
    EXPECT_EQ(ApplyOperator(u"-"_qs, 3, 4), -1);
    EXPECT_EQ(ApplyOperator(u"/"_qs, 6, 3), 2);
    EXPECT_EQ(ApplyOperator(u"0"_qs, 5, 6), 0);
    // An unknown operator gives 0 quietly, whereas dividing by zero throws.
    EXPECT_EQ(ApplyOperator(u"?"_qs, 5, 6), 0);
    EXPECT_THROW(ApplyOperator(u"/"_qs, 1, 0), ProcedureError);
}
