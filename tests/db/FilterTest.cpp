/*
 * Checks how a text filter picks the records of a DbfTable. The fixture writes five records to a
 * fresh folder and opens them; a test then calls setFilter() and reads the surviving records back
 * through kods(), the row count or the navigation calls. Refused filters are checked for their
 * message as well, and for leaving the earlier filter in force. The table is real and open for
 * writing, so one test also edits a record and watches it drop out of the filtered rows.
 */
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// gtest builds a new fixture for each test, so a filter or an edit made by one never reaches the
// next.
struct FilterFixture : ::testing::Test
{
    // Declared before the table, so it is destroyed after it: the folder object outlives the open
    // files.
    TempDir tmp;
    DbfTable t;
    void SetUp() override
    {
        const FieldDefs f = {FieldDef("KOD", 'N', 5), FieldDef("FAM", 'C', 20), FieldDef("B_KOD", 'C', 2),
                             FieldDef("OKLAD", 'N', 10, 2), FieldDef("DR", 'D'), FieldDef("RAB", 'L')};
        // The values sit on the edges the filters probe: 500.0 and 499.99 lie on either side of
        // "500", records 2 and 5 share a date, and record 4 has no number, date or logical value.
        const QList<QVariantList> rows = {
            {1, QStringLiteral("Иванов"), "01", 500.0, QDate(1970, 1, 15), true},
            {2, QStringLiteral("ивашкина"), "01", 1500.0, QDate(1985, 6, 1), false},
            {3, QStringLiteral("Петров"), "02", 499.99, QDate(1990, 12, 31), true},
            {4, QStringLiteral("O'Brien"), "02", QVariant(), QVariant(), QVariant()},
            {5, QStringLiteral("Сидоров"), "03", 2000.0, QDate(1985, 6, 1), true},
        };
        QString err;
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs on a table
        // that was not built.
        ASSERT_TRUE(makeTable(tmp.path(), "F", f, rows, TableFormat::DBase, &err)) << err.toStdString();
        ASSERT_TRUE(t.open(tmp.path(), "F"));
    }
    QString kods() { return dump(t, "KOD").join(QLatin1Char(',')); }
};

} // namespace

TEST_F(FilterFixture, ExpressionsSelectTheRightRecords)
{
    // Record 4 shows the rule for empty numbers: it fails "OKLAD < 500" but passes "OKLAD <> 500".
    // For the precedence case, reading left to right would take records 1 to 4 and keep only 2;
    // with "and" first, no '02' record exceeds 1000, which leaves 1 and 2.
    const struct
    {
        const char *filter;
        const char *kods;
    } cases[] = {
        {"B_KOD='01'", "1,2"},
        {"b_kod = '01 '", "1,2"},                      // trailing blanks do not count
        {"FAM='ИВ*'", "1,2"},                          // prefix, case-insensitive
        {"FAM='ИВ* '", ""},                            // a blank after "*": a plain character
        {"FAM = 'иванов'", "1"},
        {"FAM <> 'ИВ*'", "3,4,5"},
        {"FAM='O''Brien'", "4"},                       // doubled apostrophe
        {"OKLAD >= 500", "1,2,5"},
        {"OKLAD < 500", "3"},                          // an empty number matches no order comparison
        {"OKLAD = ''", "4"},
        {"OKLAD <> 500", "2,3,4,5"},
        {"DR = '01.06.1985'", "2,5"},
        {"DR < '01.01.1986' and DR > '01.01.1971'", "2,5"},
        {"DR >= '31.12.1990'", "3"},
        {"(B_KOD='01') and (OKLAD>=1000)", "2"},
        {"B_KOD='03' or (B_KOD='01' and FAM='ИВАН*')", "1,5"},
        {"(B_KOD='01' or B_KOD='02') and OKLAD > 499", "1,2,3"},
        {"B_KOD='01' or B_KOD='02' and OKLAD > 1000", "1,2"}, // and binds tighter
        {"not B_KOD='01'", "3,4,5"},
        {"RAB = 'T'", "1,3,5"},
        {"KOD > 1 AND KOD <= 3", "2,3"},
        {"KOD = '5'", "5"},
        {"", "1,2,3,4,5"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(t.setFilter(QString::fromUtf8(c.filter))) << c.filter << ": " << t.errorText().toStdString();
        EXPECT_EQ(kods(), QString::fromLatin1(c.kods)) << c.filter;
        // SkipEmptyParts matters for the filter that selects nothing: splitting "" would otherwise
        // give one empty part, and so a count of 1 instead of 0.
        EXPECT_EQ(t.recordCount(), QString::fromLatin1(c.kods).split(',', Qt::SkipEmptyParts).size()) << c.filter;
    }
}

TEST_F(FilterFixture, LetterCaseCountsWhenAsked)
{
    // The second argument turns case folding off: "ивашкина" still matches, "Иванов" no longer
    // does.
    ASSERT_TRUE(t.setFilter(QStringLiteral("FAM='ив*'"), false));
    EXPECT_EQ(kods(), QStringLiteral("2"));
}

TEST_F(FilterFixture, MalformedFiltersFailAndKeepThePreviousOne)
{
    // A working filter has to be in place first, or there would be nothing to show that a refusal
    // keeps it.
    ASSERT_TRUE(t.setFilter(QStringLiteral("B_KOD='02'")));
    const char *bad[] = {
        "B_KOD='01",          // apostrophe not closed
        "NOSUCH='1'",         // unknown field
        "B_KOD=",             // no value
        "B_KOD '01'",         // no operator
        "(B_KOD='01'",        // parenthesis
        "B_KOD='01')",
        "B_KOD='01' and",
        "OKLAD > 'много'",    // not a number
        "DR = '32.13.2020'",  // not a date
        "'01' = '01'",        // no field
        "B_KOD='01' # 1",
        "B_KOD=='01' or or",
    };
    for (const char *f : bad) {
        EXPECT_FALSE(t.setFilter(QString::fromUtf8(f))) << f;
        EXPECT_NE(t.errorText().indexOf(QStringLiteral("фильтр")), -1) << f;
        // The text and the rows are checked separately, since a refusal could restore one and lose
        // the other.
        EXPECT_EQ(t.filter(), QStringLiteral("B_KOD='02'"));
        EXPECT_EQ(kods(), QStringLiteral("3,4")) << f;
    }
}

TEST_F(FilterFixture, FilterAppliesToNavigationAndRows)
{
    ASSERT_TRUE(t.setFilter(QStringLiteral("OKLAD >= 1000")));
    ASSERT_TRUE(t.first());
    // recNo() stays the number in the file, not the place among the filtered rows.
    EXPECT_EQ(t.recNo(), 2);
    ASSERT_TRUE(t.last());
    EXPECT_EQ(t.recNo(), 5);
    EXPECT_TRUE(t.eof());
    // Rows count from zero over the filtered records: row 0 is record 2 and row 1 is record 5.
    EXPECT_EQ(t.recNoOfRow(1), 5);
    EXPECT_EQ(t.rowOfRecNo(3), -1);
    EXPECT_FALSE(t.goToRecord(3));
    // A record edited out of the filter leaves the rows.
    ASSERT_TRUE(t.goToRecord(2));
    ASSERT_TRUE(t.edit());
    // 10 is below the filter's 1000, so once posted only record 5 is left.
    ASSERT_TRUE(t.setValue("OKLAD", 10));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.recordCount(), 1);
}

// Expressions nested or chained far beyond any real filter: a refusal with
// a message, never a stack overflow. Long chains of "and"/"or" still work.
TEST_F(FilterFixture, DeepOrLongExpressionsAreRefusedOrEvaluatedWithoutRecursion)
{
    auto repeat = [](const char *piece, int n) { return QString::fromUtf8(piece).repeated(n); };
    const struct
    {
        QString filter;
        bool ok;
        // Looked at only when ok is true.
        const char *kods;
    } cases[] = {
        {repeat("(", 30000) + "KOD=1" + repeat(")", 30000), false, ""},
        {repeat("not ", 20000) + "KOD=1", false, ""},
        {repeat("(not ", 5000) + "KOD=1" + repeat(")", 5000), false, ""},
        {repeat("(", 60) + "KOD=1" + repeat(")", 60), true, "1"},
        {"KOD=1" + repeat(" and KOD=1", 50000), true, "1"},
        {"KOD=9" + repeat(" or KOD=9", 50000) + " or KOD=3", true, "3"},
        {"KOD>0" + repeat(" and (KOD<5 or KOD=5)", 2000), true, "1,2,3,4,5"},
    };
    for (const auto &c : cases) {
        // Only the start is printed: the longest chain here has 500,005 characters.
        EXPECT_EQ(t.setFilter(c.filter), c.ok) << c.filter.left(40).toStdString();
        if (c.ok) {
            EXPECT_EQ(kods(), QString::fromLatin1(c.kods));
        } else {
            // The wording tells a refusal for depth from an ordinary syntax error.
            EXPECT_NE(t.errorText().indexOf(QStringLiteral("вложено глубже")), -1) << t.errorText().left(200).toStdString();
        }
    }
}
