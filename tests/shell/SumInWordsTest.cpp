/*
 * Checks how a money amount becomes Russian, English or Uzbek words, including kopecks, short
 * currency words and line breaks. The fixture copies the shipped vocabulary into a working folder
 * before each test, so the expected phrases depend on that file. The same folder collects the
 * program's messages, which lets a test tell a quiet result from a reported problem. The last test
 * checks on its own the rule that picks one of three word forms for a group of digits.
 */
#include "ShellTestSupport.h"
#include "shell/ProcedureError.h"
#include "shell/SumInWords.h"
#include "shell/TextProcedures.h"
#include "support/Utf8.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The vocabulary that ships with the program, in a fresh working folder.
class SumInWordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so an unreadable
        // vocabulary shows up here and not as wrong words in every case.
        QFile f(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/Sum_Prop.sdc"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        wf.dir().write(u"Sum_Prop.sdc"_qs, f.readAll());
    }
    WorkingFolder wf;
};
} // namespace

TEST_F(SumInWordsTest, RublesAndKopecksInWords)
{
    struct Case { double amount; const char *words; };
    // Each non-empty phrase ends with a blank. One thousand takes the feminine "одна" while one
    // ruble takes "один", as 1001001 shows. 12.345 gives 34 kopecks, not 35, and an amount below
    // one kopeck gives an empty text. 2147483647 is the largest signed 32-bit value.
    const Case cases[] = {
        {0, ""},
        {1, "один рубль "},
        {2, "два рубля "},
        {5, "пять рублей "},
        {11, "одиннадцать рублей "},
        {21, "двадцать один рубль "},
        {112, "сто двенадцать рублей "},
        {1000, "одна тысяча рублей "},
        {2000, "две тысячи рублей "},
        {11000, "одиннадцать тысяч рублей "},
        {21000, "двадцать одна тысяча рублей "},
        {1000000, "один миллион рублей "},
        {1001001, "один миллион одна тысяча один рубль "},
        {2147483647, "два миллиарда сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок семь рублей "},
        {12.345, "двенадцать рублей тридцать четыре копейки "},
        {12.5, "двенадцать рублей пятьдесят копеек "},
        {0.01, "одна копейка "},
        {0.02, "две копейки "},
        {0.11, "одиннадцать копеек "},
        {1.21, "один рубль двадцать одна копейка "},
        {0.00001, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SumInWords(0, 0, QString(), c.amount, 0), S(c.words)) << c.amount;
    EXPECT_TRUE(wf.messages.isEmpty());
}

TEST_F(SumInWordsTest, KopecksInDigitsAndCaseMode)
{
    // Zero rubles leave no ruble words at all, and kopecks in digits are padded to two places.
    // Case mode 6 then has no letter to raise at the start, so the text stays as it is.
    EXPECT_EQ(SumInWords(1, 0, QString(), 0.05, 0), S("05 копеек "));
    EXPECT_EQ(ChangeCase(SumInWords(1, 0, QString(), 0.05, 0), 6), S("05 копеек "));
    EXPECT_EQ(SumInWords(1, 0, QString(), 1.21, 0), S("один рубль 21 копейка "));
    EXPECT_EQ(SumInWords(1, 0, QString(), 7, 0), S("семь рублей "));
    EXPECT_EQ(SumInWords(0, 1, QString(), 5.5, 0), S("пять руб. пятьдесят коп. "));
    // A section name made of blanks works like an empty one.
    EXPECT_EQ(SumInWords(1, 1, u"  "_qs, 1000.02, 0), S("одна тысяча руб. 02 коп. "));
    EXPECT_EQ(ChangeCase(SumInWords(0, 0, QString(), 1000, 0), 6), S("Одна тысяча рублей "));
}

TEST_F(SumInWordsTest, LineWidth)
{
    for (int width : {10, 20, 35}) {
        const QString text = SumInWords(0, 0, QString(), 2147483647.99, width);
        SCOPED_TRACE(width);
        const QStringList lines = text.split(u"\r\n"_qs);
        EXPECT_GT(lines.size(), 1);
        for (const QString &line : lines) {
            EXPECT_LE(line.size(), width) << line.toStdString();
            // The kopeck word must stay on the line of its number, so a break just before it
            // counts as a failure.
            EXPECT_FALSE(line.startsWith(S("копе"))) << line.toStdString();
        }
        QString joined = lines.join(QString());
        // Breaking only inserts line ends: joining the pieces must restore the unbroken text,
        // blanks included.
        EXPECT_EQ(joined, SumInWords(0, 0, QString(), 2147483647.99, 0));
    }
    const QString one = SumInWords(1, 0, QString(), 21.05, 12);
    for (const QString &line : one.split(u"\r\n"_qs))
        EXPECT_FALSE(line.startsWith(S("копе"))) << one.toStdString();
    // A stretch without blanks is cut at the width.
    EXPECT_EQ(SumInWords(0, 0, QString(), 17, 4), S("семн\r\nадца\r\nть \r\nрубл\r\nей "));
}

TEST_F(SumInWordsTest, OtherLanguagesAndMissingWords)
{
    EXPECT_EQ(SumInWords(0, 0, S("АНГЛИЙСКИЙ"), 1234.5, 0), S("one thousand two hundred thirty four rubles fifty kopecks "));
    EXPECT_EQ(SumInWords(0, 0, S("УЗБЕКСКИЙ"), 1234, 0), S("bir ming ikki yuz o'ttiz to'rt so'm "));
    // An unknown section gives empty words, not words of another section.
    const QString unknown = SumInWords(0, 0, S("НЕМЕЦКИЙ"), 5, 0);
    EXPECT_TRUE(IsBlank(unknown));
    // The words are gone but blanks remain, so a caller has to test such a result with IsBlank()
    // and not isEmpty().
    EXPECT_FALSE(unknown.isEmpty());
    EXPECT_TRUE(wf.messages.isEmpty());

    // Without the vocabulary the digits of the kopecks still come out, and the whole call reports
    // the absent file once.
    QFile::remove(wf.file(u"Sum_Prop.sdc"_qs));
    const QString noFile = SumInWords(1, 0, QString(), 0.05, 0);
    EXPECT_EQ(noFile.trimmed(), u"05"_qs);
    ASSERT_EQ(wf.messages.size(), 1);
    EXPECT_EQ(wf.messages.first(), S("Файл Sum_Prop.sdc отсутствует"));
}

TEST_F(SumInWordsTest, AmountsOutOfRange)
{
    // One above the signed 32-bit maximum is refused, while the maximum itself is converted in the
    // first test.
    EXPECT_THROW(SumInWords(0, 0, QString(), 2147483648.0, 0), ProcedureError);
    EXPECT_THROW(SumInWords(0, 0, QString(), 1e15, 0), ProcedureError);
    EXPECT_THROW(SumInWords(0, 0, QString(), -5, 0), ProcedureError);
    // A negative amount too small to make a kopeck counts as zero and does not throw.
    EXPECT_EQ(SumInWords(0, 0, QString(), -0.00001, 0), QString());
}

TEST(PluralForm, Groups)
{
    struct Case { const char *group; int form; };
    // Groups are three characters, padded with blanks or zeros. The last digit decides, unless the
    // tens digit is 1: "101" gives form 1, but "111" and " 11" give form 3.
    const Case cases[] = {{"  1", 1}, {" 21", 1}, {"111", 3}, {"  2", 2}, {" 34", 2}, {"  5", 3},
                          {"000", 3}, {" 11", 3}, {" 14", 3}, {"101", 1}, {" 05", 3}};
    for (const Case &c : cases)
        EXPECT_EQ(PluralForm(S(c.group)), c.form) << c.group;
}
