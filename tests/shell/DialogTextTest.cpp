/*
 * Checks the text helpers behind the dialogs: digit grouping, forgiving number reading, output by
 * mask, and the month names. The first three tests compare literal inputs and results. The last
 * one works on files in a temporary folder and silences messages while it does so.
 */
#include "shell/DialogText.h"
#include "shell/MonthNames.h"
#include "shell/Seams.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(DialogTextTest, GroupThousands)
{
    // A blank goes before each group of three digits, even the first one, so 123 becomes " 123"
    // and a minus sign stays in front of that blank. Mode 1 pads decimals to two but never
    // shortens them: 1234.567 keeps all three, and a bare point as in "5." is left alone.
    struct Case {
        const char *text;
        int mode;
        const char *out;
    } cases[] = {
        {"1234567", 0, "1 234 567"}, {"123", 0, " 123"},       {"-123", 0, "- 123"},
        {"1234567.5", 1, "1 234 567.50"}, {"12", 1, "12.00"}, {"1234.567", 1, "1 234.567"},
        {"100", 0, " 100"},        {"5.", 1, "5."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DialogText::groupThousands(QString::fromUtf8(c.text), c.mode), QString::fromUtf8(c.out)) << c.text;
}

TEST(DialogTextTest, TextToNumberNeverFails)
{
    // Blanks between digits are skipped, a comma ends the number, and text without digits gives 0.
    // Note that "1.5x" is expected to give 15, not 1.5.
    struct Case {
        const char *text;
        double value;
    } cases[] = {{"1 234.50", 1234.5}, {"12,5", 12}, {"слово", 0}, {"1e3", 1000}, {"-12", -12},
                 {"5.", 5},            {".5", 0.5},  {".", 0},       {"", 0},       {"-", 0},
                 {"1.5x", 15}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(DialogText::textToNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DialogTextTest, FormatByMask)
{
    const QString mask = QStringLiteral("###########9\\.99;1; ");
    // The mask describes 15 characters, and the result is filled with blanks on the left to that
    // width: "1 234.50" has 8, so 7 blanks come first.
    EXPECT_EQ(DialogText::formatByMask(mask, 1234.5), QString(7, u' ') + QStringLiteral("1 234.50"));
    EXPECT_EQ(DialogText::formatByMask(mask, 0.00001), QString(11, u' ') + QStringLiteral("0.00"));
    EXPECT_EQ(DialogText::formatByMask(mask, 0.125).trimmed(), QStringLiteral("0.125")); // not cut
}

TEST(DialogTextTest, MonthNamesFromTableAndFallback)
{
    TempDir dir;
    // Swallows whatever messages the unusable tables below may raise; the last line of the test
    // removes this handler again.
    Seams::setMessageHandler([](const QString &) {});
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(ReadMonthNames(folder), DialogText::monthNamesUpper()); // missing
    dir.write(QStringLiteral("nammec.dbf"), QByteArray("\x03\x01\x01\x01garbage"));
    EXPECT_EQ(ReadMonthNames(folder), DialogText::monthNamesUpper()); // damaged
    // The damaged file has to go first: QFile::copy() does not overwrite, and where case matters
    // both spellings would lie side by side. The mixed case of the new name checks that the table
    // is found whatever its spelling.
    QFile::remove(dir.file(QStringLiteral("nammec.dbf")));
    QFile::copy(QStringLiteral(VELNOR_SOURCE_DIR "/starter/data/nammec.dbf"), dir.file(QStringLiteral("NamMec.DBF")));
    const QStringList names = ReadMonthNames(folder);
    // Stops here on a wrong size, because the lines below index into the list.
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names[2], QStringLiteral("МАРТ"));
    EXPECT_EQ(names[11], QStringLiteral("ДЕКАБРЬ"));
    Seams::setMessageHandler({});
}
