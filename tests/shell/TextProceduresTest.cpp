/*
 * Table-driven checks of the text helpers: trimming, 1-based ranges and searches, replacing, case
 * change, padding, and text file reading and writing. Many of the tests list inputs with their
 * expected results and run them through one loop, so a new rule is usually a new row. ReplaceAll
 * is also compared with a plain repeated search on random words. The file tests run in a
 * WorkingFolder, whose messages list shows what the helpers told the user, and they feed the
 * reader's output back into the search helpers or compare it with what was written.
 */
#include "ShellTestSupport.h"
#include "shell/ProcedureError.h"
#include "shell/TextProcedures.h"
#include "support/Utf8.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

// The helpers differ in what counts as blank. AllTrim and TrimRight take off spaces alone, so
// "\ta" keeps its tab, while TrimText also drops tabs and line ends. IsBlank goes with TrimText: "
// \t " is blank although AllTrim leaves "\t" of it.
TEST(TextProcedures, BlankNotions)
{
    struct Case { const char *text; const char *allTrim; const char *trimText; bool blank; const char *trimRight; };
    const Case cases[] = {
        {" ", "", "", true, ""},
        {"   ", "", "", true, ""},
        {"", "", "", true, ""},
        {" a ", "a", "a", false, " a"},
        {"  ab  c  ", "ab  c", "ab  c", false, "  ab  c"},
        {"\ta", "\ta", "a", false, "\ta"},
        {"\t\r\n", "\t\r\n", "", true, "\t\r\n"},
        {" \t ", "\t", "", true, " \t"},
        {"x\r\n", "x\r\n", "x", false, "x\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AllTrim(S(c.text)), S(c.allTrim));
        EXPECT_EQ(TrimText(S(c.text)), S(c.trimText));
        EXPECT_EQ(IsBlank(S(c.text)), c.blank);
        EXPECT_EQ(TrimRight(S(c.text)), S(c.trimRight));
    }
    EXPECT_EQ(SpaceStr(3), u"   "_qs);
    EXPECT_EQ(SpaceStr(0), QString());
    EXPECT_EQ(SpaceStr(-2), QString());
}

TEST(TextProcedures, CopyRangeBounds)
{
    // Positions count from 1 and both ends are included, so 2 to 4 of "abcdef" is "bcd". A start
    // below 1 is moved up to 1 while the end stays put: 0 to 2 of "abc" gives "ab", not three
    // characters. An end past the text is cut to its length, and a reversed range is empty.
    struct Case { const char *text; int from, to; const char *result; };
    const Case cases[] = {
        {"abcdef", 2, 4, "bcd"}, {"abcdef", 4, 2, ""}, {"abc", 0, 2, "ab"}, {"abc", 2, 10, "bc"},
        {"abc", 5, 7, ""},       {"abc", 1, 0, ""},    {"abc", -3, -1, ""}, {"", 1, 5, ""},
        {"abc", 3, 3, "c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CopyRange(S(c.text), c.from, c.to), S(c.result)) << c.text << " " << c.from << " " << c.to;
}

TEST(TextProcedures, SearchAndCount)
{
    // last is a 1-based position, tail the length from the last match to the end of the text,
    // count the matches with overlaps included; 0 means not found. Normally tail is size - last +
    // 1, as in "an" in "banana": 6 - 4 + 1 = 3. Overlaps break that tie: for "aa" in "aaa" LastPos
    // blots out the whole match at 1, leaving a single "a", and answers 1, while the tail of 2
    // starts at the true last match.
    struct Case { const char *pattern, *text; int last, tail, count; };
    // Literals such as "\x05" "a" are split because a hex escape takes in as many hex digits as
    // follow it; joined, the letter would become part of the code.
    const Case cases[] = {
        {"a", "banana", 6, 1, 3},
        {"an", "banana", 4, 3, 2},
        {"aa", "aaa", 1, 2, 2},
        {"a", "aaa", 3, 1, 3},
        {"aa", "aaaa", 3, 2, 3},
        {"", "abc", 0, 0, 0},
        {"x", "", 0, 0, 0},
        {"x", "abc", 0, 0, 0},
        {"\\", "C:\\A\\BCDEF", 5, 6, 2},
        {"ба", "бабаба", 5, 2, 3},
        // The blot character itself in the pattern: blotted text matches it.
        {"\x05" "a", "a\x05" "aa", 3, 3, 1},
        {"\x05\x05", "\x05\x05x\x05\x05", 4, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(LastPos(S(c.pattern), S(c.text)), c.last);
        EXPECT_EQ(TailFromLast(S(c.pattern), S(c.text)), c.tail);
        EXPECT_EQ(CountOccurrences(S(c.pattern), S(c.text)), c.count);
    }
}

TEST(TextProcedures, ReplaceAllRepeats)
{
    // Replacing goes on until the pattern is gone, so matches formed by an earlier replacement
    // count too. "abab" with "ab" to "ba" goes baab, baba, bbaa. An empty pattern, or one equal to
    // its replacement, leaves the text as it is.
    struct Case { const char *text, *pattern, *replacement, *result; };
    const Case cases[] = {
        {"один  два   три    четыре", "  ", " ", "один два три четыре"},
        {"aaaa", "aa", "a", "a"},
        {"abc", "b", "b", "abc"},
        {"abc", "", "x", "abc"},
        {"abc", "x", "y", "abc"},
        {"aXbXc", "X", "", "abc"},
        {"abab", "ab", "ba", "bbaa"},
        // The replacement holds the pattern: one pass, not an endless loop.
        {"aab", "a", "aa", "aaaab"},
        {"x.y", ".", "..", "x..y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceAll(S(c.text), S(c.pattern), S(c.replacement)), S(c.result)) << c.text;
}

namespace {

// The reference for the random test: it searches again from the start after each replacement,
// which is slow but plainly right for short words. The early return covers the inputs that would
// otherwise never settle, and the guard bounds the loop.
QString naiveReplaceAll(QString text, const QString &pattern, const QString &replacement)
{
    if (pattern.isEmpty() || pattern == replacement || !text.contains(pattern))
        return text;
    for (int guard = 0; guard < 100000; ++guard) {
        const qsizetype i = text.indexOf(pattern);
        if (i < 0)
            break;
        text.replace(i, pattern.size(), replacement);
    }
    return text;
}
} // namespace

TEST(TextProcedures, ReplaceAllMatchesTheRepeatedSearch)
{
    // A fixed seed makes each run produce the same words, so a failing round can be repeated.
    QRandomGenerator rng(4);
    const QString letters = QStringLiteral("abc");
    // Takes the greatest length first and the least second; bounded() excludes its upper end,
    // hence the + 1. Three letters keep the alphabet small enough for patterns to turn up often in
    // the texts.
    auto word = [&](int maxLen, int minLen) {
        QString s;
        const int n = minLen + int(rng.bounded(maxLen - minLen + 1));
        for (int i = 0; i < n; ++i)
            s += letters.at(rng.bounded(int(letters.size())));
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString text = word(14, 0), pattern = word(3, 1), replacement = word(3, 0);
        // A replacement that holds the pattern is done in one pass by ReplaceAll, whereas the
        // reference would keep finding it and grow the text until its guard ran out. The two
        // differ there by design, so such rounds are skipped.
        if (replacement.contains(pattern) && replacement != pattern)
            continue;
        ASSERT_EQ(ReplaceAll(text, pattern, replacement), naiveReplaceAll(text, pattern, replacement))
            << text.toStdString() << " / " << pattern.toStdString() << " / " << replacement.toStdString();
    }
    // A long run of blanks collapses without quadratic work.
    const QString run = u"a"_qs + QString(200000, u' ') + u"b"_qs;
    EXPECT_EQ(ReplaceAll(run, u"  "_qs, u" "_qs), u"a b"_qs);
}

TEST(TextProcedures, ReplaceAllWithinStopsBeforeTheLimitIsPassed)
{
    // A null result marks a case that must be refused. The limit itself is still allowed: "aXa"
    // with "a" to "aa" grows from 3 to 5 characters, which fits 5 and not 4.
    struct Case { const char *text, *pattern, *replacement; qsizetype limit; const char *result; };
    const Case cases[] = {
        {"aXa", "a", "aa", 5, "aaXaa"},      // one pass, exactly at the limit
        {"aXa", "a", "aa", 4, nullptr},      // one pass, one past it
        {"aXbX", "X", "YY", 6, "aYYbYY"},    // repeated search, exactly at the limit
        {"aXbX", "X", "YY", 5, nullptr},     // repeated search, one past it
        {"aaaa", "aa", "a", 4, "a"},         // a shrinking text never passes it
        {"abcdef", "x", "y", 5, nullptr},    // nothing replaced, already too long
    };
    for (const Case &c : cases) {
        // Starting from a filled string proves that a refusal clears the output instead of leaving
        // the old text in it.
        QString out = u"stale"_qs;
        const bool fits = ReplaceAllWithin(S(c.text), S(c.pattern), S(c.replacement), c.limit, &out);
        EXPECT_EQ(fits, c.result != nullptr) << c.text << " " << c.limit;
        EXPECT_EQ(out, c.result ? S(c.result) : QString()) << c.text << " " << c.limit;
        if (c.result) // unbounded, the same text
            EXPECT_EQ(ReplaceAll(S(c.text), S(c.pattern), S(c.replacement)), S(c.result));
    }
    // A text that would square itself is refused by its count, never built.
    const QString big(1 << 20, u'a');
    QString out;
    // The result would hold 2^20 times 2^20 characters against a limit of 2^26, so the size has to
    // be worked out from the match count before anything is allocated.
    EXPECT_FALSE(ReplaceAllWithin(big, u"a"_qs, big, qsizetype(64) << 20, &out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(TextProcedures, ChangeCaseModes)
{
    // Mode 1 raises letters, mode 2 lowers them and mode 3 changes nothing; the first two pass
    // over Ё and ё, so "ёлка" becomes "ёЛКА". Mode 6 keeps the first character after leading
    // spaces and lowers the rest: in "1АБВ" the digit takes that place and the letters all go
    // down. Text that is blank in the sense of IsBlank comes back empty.
    struct Case { const char *text; int mode; const char *result; };
    const Case cases[] = {
        {"ИВАНОВ ИВАН", 6, "Иванов иван"},
        {"ёлка", 1, "ёЛКА"},
        {"ЁЖИК", 2, "Ёжик"},
        {"1АБВ", 6, "1абв"},
        {"  ПЕТРОВ", 6, "  Петров"},
        {"   ", 1, ""},
        {"\t\r\n", 2, ""},
        {"Abc Где", 3, "Abc Где"},
        {"Abc Где", 1, "ABC ГДЕ"},
        {"Abc ГДЕ", 2, "abc где"},
        {"ъЫьЭЮЯ", 1, "ЪЫЬЭЮЯ"},
        {"\tпетров", 6, "\tпетров"},
        {"№ 5 q", 6, "№ 5 q"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChangeCase(S(c.text), c.mode), S(c.result)) << c.text << " mode " << c.mode;
}

TEST(TextProcedures, NumericCheckAndPadding)
{
    // The check looks at single characters: digits, minus and dot pass wherever they stand.
    // "1-2.3.4" therefore passes without being a number, and an empty string has nothing to object
    // to.
    EXPECT_FALSE(HasNonNumeric(u"-12.5"_qs));
    EXPECT_TRUE(HasNonNumeric(u"-12,5"_qs));
    EXPECT_FALSE(HasNonNumeric(QString()));
    EXPECT_FALSE(HasNonNumeric(u"1-2.3.4"_qs));
    EXPECT_TRUE(HasNonNumeric(u"1 2"_qs));

    // The fill is added whole until the length is reached, so a longer fill can overshoot: "7" to
    // 4 with "ab" goes ab7, then abab7, five characters. An empty fill means a space, and text
    // already long enough is not cut. A tab is kept by PadRight but turned into spaces by PadLeft.
    struct Case { bool left; const char *text; int length; const char *fill, *result; };
    const Case cases[] = {
        {false, "ab", 5, "", "ab   "},   {false, "ab", 5, "xy", "abxyxy"}, {false, "abcdef", 3, "x", "abcdef"},
        {false, "ab", 5, "\t", "ab\t\t\t"}, {true, "7", 3, "0", "007"},     {true, "7", 3, " ", "  7"},
        {true, "7", 3, "", "  7"},        {true, "7", 3, "\t", "  7"},      {true, "abcd", 3, "0", "abcd"},
        {true, "7", 4, "ab", "abab7"},
    };
    for (const Case &c : cases) {
        const QString r = c.left ? PadLeft(S(c.text), c.length, S(c.fill)) : PadRight(S(c.text), c.length, S(c.fill));
        EXPECT_EQ(r, S(c.result)) << c.text << " " << c.length;
    }
}

TEST(TextProcedures, ReadTextFileLineRules)
{
    WorkingFolder wf;
    // Lines end at LF, a CR is dropped wherever it stands, and byte 1A ends the text even in the
    // middle of a line. Each line read gets CR LF, the last one too if the file lacks it, while an
    // empty file stays empty. Both Windows-1251 and UTF-8 bytes are recognised, and a byte order
    // mark does not reach the text.
    struct Case { const char *name; QByteArray bytes; const char *result; };
    const Case cases[] = {
        {"lf.txt", "one\ntwo", "one\r\ntwo\r\n"},
        {"crlf.txt", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"empty.txt", "", ""},
        {"lonecr.txt", "a\rb\nc", "ab\r\nc\r\n"},
        {"eof.txt", "ab\ncd\x1A" "ef\n", "ab\r\ncd\r\n"},
        {"eoffirst.txt", "\x1A" "abc", ""},
        {"blanklines.txt", "\n\n", "\r\n\r\n"},
        {"cp1251.txt", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\n"), "Привет\r\n"},
        {"utf8.txt", QString::fromUtf8("Привет\nмир").toUtf8(), "Привет\r\nмир\r\n"},
        {"bom.txt", QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Ёж\r\n").toUtf8(), "Ёж\r\n"},
    };
    for (const Case &c : cases) {
        wf.dir().write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(ReadTextFile(QString::fromLatin1(c.name)), S(c.result)) << c.name;
    }
    EXPECT_TRUE(wf.messages.isEmpty());

    // Found without regard to letter case, as the system names its files.
    wf.dir().write(u"SoobFrm"_qs, "EXIT");
    EXPECT_EQ(ReadTextFile(u"soobfrm"_qs), u"EXIT\r\n"_qs);

    // A missing file gives an empty string, as an empty file does; the message is what tells them
    // apart.
    EXPECT_EQ(ReadTextFile(u"nofile.txt"_qs), QString());
    ASSERT_EQ(wf.messages.size(), 1);
    EXPECT_EQ(wf.messages.first(), S("Файл nofile.txt отсутствует"));
}

TEST(TextProcedures, SettingsStyleSearchAcrossLines)
{
    // A value between two copies of its key survives the line ends that the
    // reader adds, and the key's last copy is found after them.
    WorkingFolder wf;
    wf.dir().write(u"setup.sdc"_qs, QByteArray("S%&C:\\QZV\\S%&\n!!!1!!!\n!l!012026!l!"));
    const QString text = ReadTextFile(u"setup.sdc"_qs);
    const QString key = u"!l!"_qs;
    // With the line ends added the text has 38 characters. The key starts at 25 and again at 34,
    // found as 38 - 5 + 1, so the value is the range 28 to 33.
    const int first = int(text.indexOf(key)) + 1;
    const int last = int(text.size()) - TailFromLast(key, text) + 1;
    EXPECT_EQ(CopyRange(text, first + 3, last - 1), u"012026"_qs);
    EXPECT_EQ(LastPos(u"S%&"_qs, text), 11);
}

TEST(TextProcedures, WriteTextFileIsWindowsCyrillic)
{
    WorkingFolder wf;
    const QString text = S("Приказ № 5\r\nЁлка: 12.5");
    EXPECT_TRUE(WriteTextFile(u"out_file"_qs, text));
    const QByteArray bytes = wf.dir().read(u"out_file"_qs);
    EXPECT_EQ(bytes, QByteArray("\xCF\xF0\xE8\xEA\xE0\xE7 \xB9 5\r\n\xA8\xEB\xEA\xE0: 12.5"));
    // The writer adds no line end of its own; the extra CR LF comes from the reader.
    EXPECT_EQ(ReadTextFile(u"out_file"_qs), text + u"\r\n"_qs);

    EXPECT_TRUE(WriteTextFile(u"empty"_qs, QString()));
    EXPECT_TRUE(QFile::exists(wf.file(u"empty"_qs)));
    EXPECT_EQ(wf.dir().read(u"empty"_qs), QByteArray());

    // An existing file of another spelling is overwritten, not twinned.
    wf.dir().write(u"SOOBFRM"_qs, "old");
    WriteTextFile(u"soobfrm"_qs, u"new"_qs);
    EXPECT_EQ(wf.dir().read(u"SOOBFRM"_qs), QByteArray("new"));
    // This tells the two spellings apart only on a file system that respects letter case.
    EXPECT_FALSE(QFile::exists(wf.file(u"soobfrm"_qs)));

    // A file that cannot be created is reported by an exception, not by a false result.
    EXPECT_THROW(WriteTextFile(u"no_such_folder/x.txt"_qs, u"x"_qs), ProcedureError);
}
