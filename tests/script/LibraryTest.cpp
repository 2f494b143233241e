/*
 * Runs short scripts through the interpreter and checks the built-in functions by the shown text
 * of the variables left behind, by the messages recorded in the host and, for file functions, by
 * what is on disk. Single expressions go through one parameterised test that assigns them to R.
 * Behaviour that needs several statements is written as a whole script for runScript, whose result
 * is then read variable by variable. Tests that touch files use a fixture that makes a temporary
 * folder the current one, so scripts can name files without a path. Clock, period start, parameter
 * buffer, paths, environment and disk fault plan are shared by the whole process, so a test sets
 * what it needs before its script runs.
 */
#include "ScriptTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "platform/os/TextCodec.h"
#include "shell/Seams.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

using FnCase = ResultCase; // an expression

// Adds nothing to ResultSuite. It gives the Text, Numbers, Dates and Edges tables below a suite of
// their own, so that one test body serves them all.
class Function : public ResultSuite
{
};

// The expression from the table is appended to a fixed prefix, so each row runs as a complete
// script. A new row may use X, which is 7, and may rely on the fixed clock and period start.
TEST_P(Function, GivesTheValue)
{
    // The time parts are all different, so a mixed-up order would show. At 10:07:45 the expected
    // RANDOMISE() is 4507, seconds then minutes, while RANDOMFILENAME() ends in 0745, minutes then
    // seconds.
    Seams::setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 7, 45)); });
    // DATE1() is expected to give this day and DATE() the day of the clock. They lie in different
    // months so that one can't pass for the other.
    PeriodStart = QDate(2024, 2, 1);
    // X has to be assigned ahead of R because some rows read it: with X = 7, IIF(X > 1, 'a', 2)
    // takes its second argument and IIF(X > 10, 'a', 2) its third.
    runCase(QStringLiteral("#X:=7#R:="));
    // Withdraws the fixed time, which would otherwise stay in force for the tests that run
    // afterwards.
    Seams::setClock(nullptr);
}

// Positions count from 1, and a start of 0 acts like 1. STRTRAN repeats until the searched text is
// gone, so three blanks shrink to two and then to one; when the replacement contains the searched
// text it makes a single pass, or 'aXa' would grow without end. CHR takes its code modulo 256: 321
// - 256 = 65, 'A'. Padding adds the whole fill until the width is reached, so 'ab' to width 5 with
// 'xy' becomes six characters. Padded results carry no quotes, and 007 still adds as a number.
INSTANTIATE_TEST_SUITE_P(Text, Function, ::testing::Values(
    FnCase{"ALLTRIM('  a b  ')", "'a b'"},
    FnCase{"ALLTRIM(' ')", "''"},
    FnCase{"SUBS('abcdef', 2, 3)", "'bcd'"},
    FnCase{"SUBS('abc', 0, 2)", "'ab'"},
    FnCase{"SUBS('abc', 5, 1)", "''"},
    FnCase{"COPY('abc', 2, 10)", "'bc'"},
    FnCase{"SUBSDP('abc', 2, 0)", "''"},
    FnCase{"STRTRAN('a  b   c', '  ', ' ')", "'a b c'"},
    FnCase{"STRTRAN('aXa', 'a', 'aa')", "'aaXaa'"},
    FnCase{"REPLICATE('ab', 3)", "'ababab'"},
    FnCase{"REPLICATE('ab', 0)", "''"},
    FnCase{"SPACE(3)", "'   '"},
    FnCase{"EMPTY(' ')", ".T."},
    FnCase{"EMPTY(0)", ".F."},
    FnCase{"EMPTY('')", ".T."},
    FnCase{"LEN('abc')", "3"},
    FnCase{"AT('c', 'abcabc')", "3"},
    FnCase{"AT('z', 'abc')", "0"},
    FnCase{"RAT('a', 'banana')", "6"},
    FnCase{"RAT('an', 'banana')", "4"},
    FnCase{"CHR(65)", "'A'"},
    FnCase{"CHR(321)", "'A'"},
    FnCase{"CHR(192)", "'А'"},
    FnCase{"ORD('A')", "65"},
    FnCase{"ORD('Я')", "223"},
    FnCase{"UPPER_ALL('ёлка', 1)", "'ёЛКА'"},
    FnCase{"UPPER_ALL('ИВАНОВ ИВАН', 6)", "'Иванов иван'"},
    FnCase{"UPPER_ALL('Abc', 3)", "'Abc'"},
    FnCase{"ANSIUPPERCASE('ёлка')", "'ЁЛКА'"},
    FnCase{"NUMFORMAT('1234567.5', 1)", "'1 234 567.50'"},
    FnCase{"NUMONLY('-12.5')", ".T."},
    FnCase{"NUMONLY('12,5')", ".F."},
    FnCase{"PADLEFT(NTOC(7), 3, '0')", "007"},
    FnCase{"PADLEFT(NTOC(7), 3, '0') + 1", "8"},
    FnCase{"PADRIGHT('ab', 5, 'xy')", "abxyxy"},
    FnCase{"NTOC(X)", "'7'"},
    FnCase{"DTOC(CTOD('01.02.2020'))", "'01.02.2020'"},
    FnCase{"CTON(' 1 234 ')", "1234"},
    FnCase{"CTON('')", "0"},
    FnCase{"CTOD('01.02.2020') + 1", "02.02.2020"},
    FnCase{"IIF(X > 1, 'a', 2)", "'a'"},
    FnCase{"IIF(X > 10, 'a', 2)", "2"},
    FnCase{"MACROS('a+1')", "\x06 A \x01 1 \x07"}));

// ROUND sends a half to the even neighbour (2.5 to 2, 3.5 to 4), while ROUND5 sends it up (2.5 to
// 3). INT cuts towards zero, so -3.7 gives -3. MAX and MIN compare by kind and not as text:
// 01.02.2020 is later than 15.01.2020 and 10 is above 2, although text order says the opposite in
// both cases.
INSTANTIATE_TEST_SUITE_P(Numbers, Function, ::testing::Values(
    FnCase{"ROUND(2.5, 0)", "2"},
    FnCase{"ROUND(3.5, 0)", "4"},
    FnCase{"ROUNDS(1.23456, 2)", "1.23"},
    FnCase{"ROUND5(2.5, 0)", "3"},
    FnCase{"INT(-3.7)", "-3"},
    FnCase{"INT(3.7)", "3"},
    FnCase{"ABS(-2.5)", "2.5"},
    FnCase{"SQRT(16)", "4"},
    FnCase{"SQR(3)", "9"},
    FnCase{"LN(1)", "0"},
    FnCase{"EXP(0)", "1"},
    FnCase{"POWER(2, 10)", "1024"},
    FnCase{"POWER(0, 0)", "1"},
    FnCase{"PI()", "3.141592653"},
    FnCase{"SIN(0)", "0"},
    FnCase{"COS(0)", "1"},
    FnCase{"TAN(0)", "0"},
    FnCase{"ARCTAN(0)", "0"},
    // the value carries its 15-digit text: 1.5707963267949 doubled
    FnCase{"ARCSIN(1) * 2", "3.1415926535898"},
    FnCase{"MAX('01.02.2020', '15.01.2020')", "01.02.2020"},
    FnCase{"MIN('01.02.2020', '15.01.2020')", "15.01.2020"},
    FnCase{"MAX(2, 10)", "10"},
    FnCase{"MIN(2, 10)", "2"},
    FnCase{"RANDOMISE()", "4507"}));

// DOW counts from Monday as 1, so Saturday 01.01.2000 gives 6. EOM has to know leap years:
// February 2004 ends on the 29th. A month number outside the year gives an empty name and no
// error.
INSTANTIATE_TEST_SUITE_P(Dates, Function, ::testing::Values(
    FnCase{"DATE()", "15.03.2024"},
    FnCase{"DATE1()", "01.02.2024"},
    FnCase{"TIME()", "10:07:45"},
    FnCase{"DAY('15.03.2024')", "15"},
    FnCase{"MONTH(DATE())", "3"},
    FnCase{"YEAR(DATE())", "2024"},
    FnCase{"MONTHNAME(2)", "'Февраль'"},
    FnCase{"MONTHNAME(13)", "''"},
    FnCase{"DOW('01.01.2000')", "6"},
    FnCase{"BOM('15.03.2024')", "01.03.2024"},
    FnCase{"EOM('10.02.2004')", "29.02.2004"},
    FnCase{"BOY('15.03.2024')", "01.01.2024"},
    FnCase{"RANDOMFILENAME()", "'Fil0745'"}));

// The edges of the shared procedures as the built-ins reach them: which
// argument is which, what is trimmed, what a value of the wrong kind gives.
INSTANTIATE_TEST_SUITE_P(Edges, Function, ::testing::Values(
    FnCase{"UPPER_ALL('   ', 1)", "''"},
    FnCase{"UPPER_ALL('  петров', 6)", "'  Петров'"},
    FnCase{"UPPER_ALL('1АБВ', 6)", "'1абв'"},
    FnCase{"NUMFORMAT('12', 1)", "'12.00'"},
    FnCase{"NUMFORMAT('100', 0)", "' 100'"},
    FnCase{"NUMFORMAT('-123', 0)", "'- 123'"},
    FnCase{"NUMFORMAT('1234.567', 1)", "'1 234.567'"},
    FnCase{"NUMFORMAT('12.', 1)", "'12.'"},
    FnCase{"NUMONLY('')", ".T."},
    FnCase{"NUMONLY('1-2.3.4')", ".T."},
    FnCase{"RAT('aa', 'aaa')", "1"},
    FnCase{"RAT('', 'abc')", "0"},
    FnCase{"STRTRAN('aaaa', 'aa', 'a')", "'a'"},
    FnCase{"STRTRAN('abc', '', 'x')", "'abc'"},
    FnCase{"EMPTY(CHR(9))", ".T."},
    FnCase{"SPACE(-2)", "''"},
    // only an empty fill is a blank on the right; on the left any blank one
    FnCase{"NTOC(PADRIGHT('ab', 4, CHR(9)))", "'ab\t\t'"},
    FnCase{"PADLEFT('7', 4, 'xy')", "xyxy7"},
    FnCase{"PADLEFT('abcd', 2, '0')", "abcd"},
    FnCase{"CTON('12abc')", "12abc"},
    FnCase{"IIF('.T.', 1, 2)", "1"},
    FnCase{"IIF(1, 1, 2)", "2"},
    FnCase{"CHR(-1)", "'я'"},
    FnCase{"ROUND(-2.5, 0)", "-2"},
    FnCase{"ROUND(7.7, -1)", "8"},
    FnCase{"ROUND(0.125, 2)", "0.12"},
    FnCase{"ROUND5(0.125, 2)", "0.13"},
    FnCase{"MAX(2, 2.0)", "2.0"},
    FnCase{"MIN(2.0, 2)", "2.0"},
    FnCase{"MONTHNAME(12)", "'Декабрь'"},
    FnCase{"MONTHNAME(17)", "''"},
    FnCase{"DOW('01.11.1999')", "1"},
    FnCase{"DOW('07.11.1999')", "7"},
    FnCase{"DOW('31.12.1998')", "4"},
    FnCase{"EOM('10.02.2003')", "28.02.2003"},
    FnCase{"EOM('10.04.2003')", "30.04.2003"},
    FnCase{"DAY('01/02/2020')", "1"},
    FnCase{"MONTH('01/02/2020')", "2"}));

// This can share the name Function with the parameterised suite because GoogleTest puts the
// instantiation name in front of that one, as in Text/Function.
TEST(Function, DomainsAreCheckedAndStopTheRun)
{
    // Each entry breaks a different rule: a root or logarithm outside its domain, an arc function
    // beyond 1, a pole, a negative base with a fractional power, a result too large for a double,
    // a text where a number belongs, a day no month has.
    for (const char *e : {"SQRT(-1)", "LN(0)", "ARCSIN(2)", "ARCCOS(-2)", "COTAN(0)", "POWER(-8, 0.5)", "POWER(0, -1)",
                          "EXP(1000)", "SUBS('a', 'x', 1)", "ABS('x')", "DAY('32.01.2020')"}) {
        // The assignment to Z is a marker. It comes straight after the failing expression, so Z
        // exists only if the run went on.
        auto r = runScript(QStringLiteral("#R:=") + QString::fromUtf8(e) + QStringLiteral("#Z:=1"));
        // Exactly one error: the failure must be reported, and not a second time while the run is
        // unwinding.
        EXPECT_EQ(r->host.errors.size(), 1) << e;
        EXPECT_FALSE(r->normal()) << e;
        EXPECT_FALSE(r->run->hasVariable(QStringLiteral("Z"))) << e;
    }
}

// T appended on each pass keeps the growth going. The count of "x" goes 1, 2, 5, 26, since each
// one is replaced by a text holding them all and one more is added; the length goes 3, 6, 17, 98.
// A handful of passes is therefore enough to reach any practical bound.
TEST(Function, ATextThatDoublesItselfStopsAtTheLengthLimit)
{
    // Each pass puts the whole text in place of every "x" in it: without the
    // bound the process would grow until the system stopped it.
    auto r = runScript(QStringLiteral("#U:='axb'#T:='x'#WHILE .T.#U:=STRTRAN(U,T,U)+T#ENDW#Z:=1"));
    // The message names STRTRAN, which shows that the bound inside that function stopped the
    // script and not the one met when texts are added or a stop asked for by the host.
    EXPECT_TRUE(r->messages().contains(QStringLiteral("Слишком длинная строка в функции STRTRAN")))
        << r->messages().toStdString();
    EXPECT_FALSE(r->normal());
    EXPECT_FALSE(r->run->hasVariable(QStringLiteral("Z")));
}

// Elements count from 0, so the second AADD lands in A[1]. The script works on four arrays in one
// run, and deleting B must leave A with its two elements.
TEST(Arrays, BuildFillSearchAndSort)
{
    auto r = runScript(QStringLiteral(
        "#AADD('A', 5)#AADD('A', 6)#N:=LENM('A')#S1:=ASCAN('A', 5)#S2:=ASCAN('A', 7)#R:=A[1]"
        "#ARRAY('B', 3)#AFILL('B', 'x')#B1:=B[1]"
        "#ARRAY('C', 3)#C[0]:='b'#C[1]:='A'#C[2]:='c'#ASORT('C')#SORTED:=C[0]+C[1]+C[2]"
        "#ARRAY('D', 2)#D[0]:=10#D[1]:=9#ASORT('D')#NUMS:=NTOC(D[0])+NTOC(D[1])"
        "#ARRAYDELETE('B')#NB:=LENM('B')#NA:=LENM('A')#ARRAY('A', 1)#NA2:=LENM('A')"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("N")), QStringLiteral("2"));
    EXPECT_EQ(r->var(QStringLiteral("S1")), QStringLiteral("0"));
    // The value for "not found" is 99999 because 0 is a valid index: S1 above finds 5 at element
    // 0.
    EXPECT_EQ(r->var(QStringLiteral("S2")), QStringLiteral("99999"));
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("6"));
    EXPECT_EQ(r->var(QStringLiteral("B1")), QStringLiteral("'x'"));
    EXPECT_EQ(r->var(QStringLiteral("SORTED")), QStringLiteral("'Abc'"));
    // ASORT orders by text even when the elements are numbers: "10" comes before "9", giving
    // '109'. Numeric order would give '910'.
    EXPECT_EQ(r->var(QStringLiteral("NUMS")), QStringLiteral("'109'"));
    EXPECT_EQ(r->var(QStringLiteral("NB")), QStringLiteral("0"));
    EXPECT_EQ(r->var(QStringLiteral("NA")), QStringLiteral("2"));
    // ARRAY on a name already in use starts afresh: the two elements added earlier are gone and
    // only the one asked for is left.
    EXPECT_EQ(r->var(QStringLiteral("NA2")), QStringLiteral("1"));
}

// The same element can be reached under one spelling of an array's name and missed under another,
// so the counts below are taken with both spellings.
TEST(Arrays, NamesValuesAndEmptyElements)
{
    // AADD counts the elements under the trimmed name, LENM and ARRAYDELETE
    // take the name exactly; ASCAN trims both sides and tells a number from
    // the same digits in a string only by content; ASORT puts empty values first.
    auto r = runScript(QStringLiteral(
        "#ARRAY('A', 2)#AADD(' A', 1)#N1:=LENM('A')#N2:=LENM(' A')"
        "#ARRAYDELETE('a')#N3:=LENM('A')#ARRAY('A', 0)#N4:=LENM('A')#AFILL('Q', 1)#N5:=LENM('Q')"
        "#ARRAY('B', 2)#B[0]:=5#B[1]:=' x'#S1:=ASCAN('B', 'x ')#S2:=ASCAN('B', '5')#S3:=ASCAN('B', '')"
        "#ARRAY('C', 3)#C[0]:='b'#C[1]:=''#C[2]:='a'#ASORT('C')#SORTED:=NTOC(C[0])+'|'+NTOC(C[1])+'|'+NTOC(C[2])"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("N1")), QStringLiteral("2"));
    // The element added under ' A' is stored with the blank in its name. It therefore counts here,
    // while the count for 'A' stays at 2.
    EXPECT_EQ(r->var(QStringLiteral("N2")), QStringLiteral("1"));
    // Deleting 'a' leaves A whole: array names given as text are matched with regard to case.
    EXPECT_EQ(r->var(QStringLiteral("N3")), QStringLiteral("2"));
    EXPECT_EQ(r->var(QStringLiteral("N4")), QStringLiteral("0"));
    // AFILL only overwrites elements that exist. On an unknown name it creates none and raises no
    // error.
    EXPECT_EQ(r->var(QStringLiteral("N5")), QStringLiteral("0"));
    EXPECT_EQ(r->var(QStringLiteral("S1")), QStringLiteral("1"));
    EXPECT_EQ(r->var(QStringLiteral("S2")), QStringLiteral("0"));
    // Neither element of B is empty, so an empty search text finds nothing. It must not count as
    // contained in the first element, which would give 0.
    EXPECT_EQ(r->var(QStringLiteral("S3")), QStringLiteral("99999"));
    EXPECT_EQ(r->var(QStringLiteral("SORTED")), QStringLiteral("'|a|b'"));
}

// The current folder belongs to the process, so while one of these tests runs, every relative path
// resolves inside m_tmp.
class InFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before the change below, or TearDown would return to the temporary folder
        // instead of the original one.
        m_old = QDir::currentPath();
        QDir::setCurrent(m_tmp.path());
    }
    // Runs before the members are destroyed, so the process has already left the folder when m_tmp
    // goes away.
    void TearDown() override { QDir::setCurrent(m_old); }
    TempDir m_tmp;
    QString m_old;
};

// One script walks a file through its whole life, and later steps depend on earlier ones: the copy
// is renamed and then deleted, and the folder can be removed only after its file is.
TEST_F(InFolder, FilesAndFolders)
{
    // Written as In.txt but asked for as in.txt, and out.txt is later looked up as OUT.TXT:
    // scripts find files without regard to case. The bare line feed and the missing final line end
    // are there for the check on R.
    m_tmp.write(QStringLiteral("In.txt"), "a\nb");
    auto r = runScript(QStringLiteral(
        "#R:=FILESTR('in.txt')#STRFILE('out.txt', 'x' + CHR(13) + CHR(10) + 'y')#E1:=FILEEXISTS('OUT.TXT')"
        "#C:=COPYFILE('out.txt', 'copy.txt')#RN:=RENAMEFILE('copy.txt', 'moved.txt')#DL:=DELETEFILE('moved.txt')"
        "#DL2:=DELETEFILE('moved.txt')#CREATEDIR('sub')#CREATEFILE('sub\\e.dat')#L:=ALLFILESDIR('sub', '*.*')"
        "#DELETEFILE('sub\\e.dat')#REMOVEDIR('sub')#E2:=FILEEXISTS('sub\\e.dat')#M:=FILESTR('none.txt')"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    // FILESTR reads by lines and ends each with CR LF, the last one too, so "a\nb" comes back as
    // two complete lines.
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("'a\r\nb\r\n'"));
    // STRFILE writes the text exactly as given and adds no line end.
    EXPECT_EQ(m_tmp.read(QStringLiteral("out.txt")), QByteArray("x\r\ny"));
    for (const char *v : {"E1", "C", "RN", "DL"})
        EXPECT_EQ(r->var(QString::fromLatin1(v)), QStringLiteral(".T.")) << v;
    // The first DELETEFILE has already removed the file. Deleting a missing one answers false and
    // lets the script go on.
    EXPECT_EQ(r->var(QStringLiteral("DL2")), QStringLiteral(".F."));
    EXPECT_EQ(r->var(QStringLiteral("E2")), QStringLiteral(".F."));
    // Each entry is name, size and time stamp separated by bars. Only the first two are compared,
    // since the stamp depends on when the test runs.
    EXPECT_TRUE(r->var(QStringLiteral("L")).startsWith(QStringLiteral("'e.dat|0|")));
    EXPECT_TRUE(r->var(QStringLiteral("L")).endsWith(QStringLiteral("\r\n'")));
    EXPECT_FALSE(QDir(m_tmp.file(QStringLiteral("sub"))).exists());
    EXPECT_EQ(r->var(QStringLiteral("M")), QStringLiteral("''"));
    // A missing file gives an empty string and one plain message. It doesn't stop the script, as
    // the normal end checked above shows.
    EXPECT_EQ(r->host.plain, QStringList{QStringLiteral("Файл none.txt отсутствует")});
}

// The listing is compared as one text, so names, sizes, stamps, order and line ends are all
// checked together.
TEST_F(InFolder, AllFilesDirSortsWithoutRegardToCaseAndSkipsDotNames)
{
    m_tmp.write(QStringLiteral("b.TXT"), "12345");
    m_tmp.write(QStringLiteral("A.txt"), "1");
    m_tmp.write(QStringLiteral(".hidden"), "1");
    m_tmp.write(QStringLiteral("noext"), "1");
    {
        // The inner block closes the file before the script lists the folder, so the changed time
        // is in place by then.
        QFile b(m_tmp.file(QStringLiteral("b.TXT")));
        ASSERT_TRUE(b.open(QIODevice::ReadWrite));
        ASSERT_TRUE(b.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(13, 45, 30)), QFileDevice::FileModificationTime));
    }
    auto r = runScript(QStringLiteral("#R:=ALLFILESDIR('.', '*.txt')#S:=ALLFILESDIR('.', '')#T:=ALLFILESDIR('.', 'x*')"));
    // The DOS date and time format: years since 1980, month, day, hour, minute and half the
    // seconds, packed from the high bits down. 2020 gives 40 and 30 seconds give 15; the whole is
    // 1353805231. Seconds are stored in steps of two, so a test time should use an even number.
    const quint32 packed = (40u << 25) | (5u << 21) | (17u << 16) | (13u << 11) | (45u << 5) | 15u;
    // The time of A.txt isn't fixed, so its stamp is cut out of R itself: the third field between
    // bars, up to the line end. Only the stamp of b.TXT is checked by value. The pattern '*.txt'
    // has to match the upper-case extension too.
    EXPECT_EQ(r->var(QStringLiteral("R")),
              QStringLiteral("'A.txt|1|%1\r\nb.TXT|5|%2\r\n'")
                  .arg(r->var(QStringLiteral("R")).section(u'|', 2, 2).section(u'\r', 0, 0))
                  .arg(packed));
    // An empty pattern takes any name, with or without an extension. Four files were written, and
    // .hidden is the one left out.
    EXPECT_EQ(r->var(QStringLiteral("S")).count(QStringLiteral("\r\n")), 3);
    EXPECT_EQ(r->var(QStringLiteral("T")), QStringLiteral("''"));
}

// The same name-and-value lookup is tried on a file, on a text passed in and on the buffer. The
// buffer is filled twice in the script, so the order of the statements matters.
TEST_F(InFolder, ParameterLookupsAndTheBuffer)
{
    const QString ex = QStringLiteral("#СЕМЬЯ.ФИО.|x|\r\n#ФАМИЛИЯ.ЗНАЧЕНИЕ.|Иванов|\r\n");
    QFile f(m_tmp.file(QStringLiteral("ex.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The names are Cyrillic, so the text goes through encodeText to get the bytes the script
    // functions read. The field file below is plain ASCII and needs no such step.
    f.write(encodeText(ex));
    f.close();
    m_tmp.write(QStringLiteral("fields.txt"), "a| |c");
    // The buffer is global and survives runs, so whatever an earlier test left in it has to go
    // first.
    ParamBuffer.clear();
    auto r = runScript(QStringLiteral(
        "#P1:=FIL_PARAM('ex.txt', 'ФАМИЛИЯ.ЗНАЧЕНИЕ.')#P2:=FIL_PARAM('ex.txt', 'ФАМИЛИЯ. ЗНАЧЕНИЕ.')"
        "#P3:=FIL_PARAM('ex.txt', 'НЕТ.')#P4:=FIL_PARAM('ex.txt', 'ФИО.')"
        "#STR_BUF('  |A|1|B|2|  ')#B1:=BUF_PARAM('A')#B2:=BUF_PARAM('B')#B3:=BUF_PARAM('C')"
        "#S1:=STR_PARAM('K', 'K|v|')#F2:=PARIZFILE('fields.txt', 2)#F3:=PARIZFILE('fields.txt', 3)"
        "#F4:=PARIZFILE('fields.txt', 4)#FIL_BUF('ex.txt')#B4:=BUF_PARAM('ФАМИЛИЯ.ЗНАЧЕНИЕ.')"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("P1")), QStringLiteral("'Иванов'"));
    // Blanks inside the requested name don't matter: this request has one after the dot and still
    // finds the entry.
    EXPECT_EQ(r->var(QStringLiteral("P2")), QStringLiteral("'Иванов'"));
    // A name not found gives a single blank, not an empty string. Scripts that test for a missing
    // value depend on the difference.
    EXPECT_EQ(r->var(QStringLiteral("P3")), QStringLiteral("' '"));
    // The end of a name is enough: 'ФИО.' finds the entry 'СЕМЬЯ.ФИО.'.
    EXPECT_EQ(r->var(QStringLiteral("P4")), QStringLiteral("'x'"));
    EXPECT_EQ(r->var(QStringLiteral("B1")), QStringLiteral("'1'"));
    EXPECT_EQ(r->var(QStringLiteral("B2")), QStringLiteral("'2'"));
    EXPECT_EQ(r->var(QStringLiteral("B3")), QStringLiteral("' '"));
    EXPECT_EQ(r->var(QStringLiteral("S1")), QStringLiteral("'v'"));
    EXPECT_EQ(r->var(QStringLiteral("F2")), QStringLiteral("' '"));
    EXPECT_EQ(r->var(QStringLiteral("F3")), QStringLiteral("'c'"));
    // Field 4 lies past the end of "a| |c" and gives a blank, just like field 2, which really
    // holds one. The result alone can't tell the two apart.
    EXPECT_EQ(r->var(QStringLiteral("F4")), QStringLiteral("' '"));
    // FIL_BUF replaced what STR_BUF had stored. It stands last in the script so that B1 to B3
    // still read the earlier content.
    EXPECT_EQ(r->var(QStringLiteral("B4")), QStringLiteral("'Иванов'"));
    // The buffer outlives the run.
    EXPECT_TRUE(ParamBuffer.startsWith(QStringLiteral("#СЕМЬЯ")));
    // This script fills nothing itself, so the value can only come from the buffer left by the run
    // before.
    auto next = runScript(QStringLiteral("#R:=BUF_PARAM('СЕМЬЯ.ФИО.')"));
    EXPECT_EQ(next->var(QStringLiteral("R")), QStringLiteral("'x'"));
}

// Creates a table and adds the rows, with values in field order. An empty folder name puts it in
// the current folder, where the scripts look. The ASSERT macros need a void function, and a
// failure leaves only this helper: the calling test goes on.
void makeTable(const QString &folder, const QString &name, const FieldDefs &fields,
               const QList<QVariantList> &rows)
{
    ASSERT_TRUE(DbfTable::create(folder, name, fields));
    DbfTable t;
    ASSERT_TRUE(t.open(folder, name));
    for (const QVariantList &row : rows) {
        ASSERT_TRUE(t.append());
        // A value that is refused doesn't end the loop, so one run reports all bad values in a
        // row.
        for (int i = 0; i < row.size(); ++i)
            EXPECT_TRUE(t.setValue(i, row[i])) << t.errorText().toStdString();
        // Each row is posted before the next append begins, so a failure points to the row that
        // caused it.
        ASSERT_TRUE(t.post());
    }
}

// The first argument chooses which days count. The week holds one of each weekday and the holiday
// falls on a working day, so the four kinds give four different results.
TEST_F(InFolder, KolDayCountsWorkingDays)
{
    makeTable(QString(), QStringLiteral("Praz.DBF"), {FieldDef(QStringLiteral("Data"), 'D', 8)},
              {{QDate(2024, 3, 6)}});
    // 4 to 10 March 2024: Monday to Sunday, a holiday on the Wednesday.
    auto r = runScript(QStringLiteral(
        "#K5:=KOL_DAY('5', '04.03.2024', '10.03.2024')#K6:=KOL_DAY('6', '04.03.2024', '10.03.2024')"
        "#K7:=KOL_DAY('7', '04.03.2024', '10.03.2024')#K9:=KOL_DAY('9', '04.03.2024', '10.03.2024')"
        "#KR:=KOL_DAY('5', '10.03.2024', '04.03.2024')"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    // Monday to Friday is 5 days, less the holiday: 4. Kind 6 adds Saturday and gives 5, kind 7
    // adds Sunday and gives 6, and kind 9 counts all 7 days without regard to the holiday table.
    EXPECT_EQ(r->var(QStringLiteral("K5")), QStringLiteral("4"));
    EXPECT_EQ(r->var(QStringLiteral("K6")), QStringLiteral("5"));
    EXPECT_EQ(r->var(QStringLiteral("K7")), QStringLiteral("6"));
    EXPECT_EQ(r->var(QStringLiteral("K9")), QStringLiteral("7"));
    // Reversed dates count the days between them, as in order.
    EXPECT_EQ(r->var(QStringLiteral("KR")), QStringLiteral("4"));
}

TEST_F(InFolder, KolDayWithAHolidayOnSaturday)
{
    makeTable(QString(), QStringLiteral("Praz.DBF"), {FieldDef(QStringLiteral("Data"), 'D', 8)},
              {{QDate(2024, 3, 9)}});
    auto r = runScript(QStringLiteral("#K5:=KOL_DAY('5', '04.03.2024', '10.03.2024')#K7:=KOL_DAY('7', '04.03.2024', '10.03.2024')"));
    // The holiday falls on a Saturday, which the five-day week doesn't count anyway, so it must
    // not be taken off a second time. The seven-day count does lose it: 7 - 1 = 6.
    EXPECT_EQ(r->var(QStringLiteral("K5")), QStringLiteral("5"));
    EXPECT_EQ(r->var(QStringLiteral("K7")), QStringLiteral("6"));
    // Without the table the holidays can't be known. The function must stop the script with an
    // error rather than return a count that ignores them.
    QFile::remove(m_tmp.file(QStringLiteral("Praz.DBF")));
    auto missing = runScript(QStringLiteral("#K:=KOL_DAY('5', '04.03.2024', '10.03.2024')#Z:=1"));
    EXPECT_EQ(missing->host.errors.size(), 1);
    EXPECT_FALSE(missing->run->hasVariable(QStringLiteral("Z")));
}

// The argument of PARPROG is a row number starting at 1, and the three rows cover the three kinds
// of answer.
TEST_F(InFolder, ParProgReadsTheParameterTable)
{
    // Row 1 is marked but has no text and gives '*', row 2 is not marked and gives a blank, and
    // row 3 is marked and gives its text.
    makeTable(QString(), QStringLiteral("ParamPr.DBF"),
              {FieldDef(QStringLiteral("znach"), 'C', 1), FieldDef(QStringLiteral("param"), 'C', 20)},
              {{QStringLiteral("1"), QString()}, {QString(), QString()}, {QStringLiteral("1"), QStringLiteral("abc")}});
    auto r = runScript(QStringLiteral("#P1:=PARPROG(1)#P2:=PARPROG(2)#P3:=PARPROG(3)#P9:=PARPROG(9)"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("P1")), QStringLiteral("'*'"));
    EXPECT_EQ(r->var(QStringLiteral("P2")), QStringLiteral("' '"));
    EXPECT_EQ(r->var(QStringLiteral("P3")), QStringLiteral("'abc'"));
    // There is no ninth row. The number stops at the last one, so the answer is that of row 3.
    EXPECT_EQ(r->var(QStringLiteral("P9")), QStringLiteral("'abc'"));
}

TEST_F(InFolder, SettingsAndProgramValues)
{
    // A setting is stored between two copies of its key: '!!!1!!!' holds the value 1 under the key
    // '!!!'.
    m_tmp.write(QStringLiteral("setup.sdc"), "S%&/data/S%&!!!1!!!");
    DataPath = QStringLiteral("/data/");
    StationNumber = QStringLiteral("1");
    // VZA_SETUP reads '!T2' in the same script that has just written it with POL_SETUP, so a
    // change must be visible at once and not only in the next run.
    auto r = runScript(QStringLiteral(
        "#V:=VZA_SETUP('!!!')#POL_SETUP('!T2', 'sign')#W:=VZA_SETUP('!T2')#N:=NETPATH()#U:=NETUST()"
        "#S:=NETSTATION()#FW:=FULLWIDTH()"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("V")), QStringLiteral("'1'"));
    EXPECT_EQ(r->var(QStringLiteral("W")), QStringLiteral("'sign'"));
    EXPECT_EQ(r->var(QStringLiteral("N")), QStringLiteral("'/data/'"));
    EXPECT_EQ(r->var(QStringLiteral("U")), QStringLiteral("1"));
    EXPECT_EQ(r->var(QStringLiteral("S")), QStringLiteral("'1'"));
    EXPECT_EQ(r->var(QStringLiteral("FW")), QStringLiteral("0"));
    // Checks the file itself: the new setting must have reached the disk in the same key, value,
    // key form.
    EXPECT_TRUE(m_tmp.read(QStringLiteral("setup.sdc")).contains("!T2sign!T2"));
    // Both paths are globals, so they are emptied again for the tests that follow.
    DataPath.clear();
    StationNumber.clear();
}

TEST_F(InFolder, AmountsInWordsAndTheProgramFolder)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/Sum_Prop.sdc"),
                            m_tmp.file(QStringLiteral("Sum_Prop.sdc"))));
    // Makes the temporary folder the program folder, where Sum_Prop.sdc was just copied. It is set
    // for this one run only and removed before the checks.
    qputenv("VELNOR_HOME", m_tmp.path().toUtf8());
    auto r = runScript(QStringLiteral("#R:=SUM_PROPIS(21.5, 1, 0, '', 0)#D:=DIRNAME()#E:=SUBS(DIRNAME(), LEN(DIRNAME()), 1)"));
    qunsetenv("VELNOR_HOME");
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    // Only the beginning is compared: the whole part of 21.5 in words. The wording of the currency
    // and the fraction is left open.
    EXPECT_TRUE(r->var(QStringLiteral("R")).startsWith(QStringLiteral("'двадцать один"))) << r->var(QStringLiteral("R")).toStdString();
    EXPECT_EQ(r->var(QStringLiteral("D")), u'\'' + QDir(m_tmp.path()).absolutePath() + u'\'');
    // E is the last character of DIRNAME(), taken with its length as the start position. The
    // folder comes without a closing slash, so scripts have to add one themselves.
    EXPECT_NE(r->var(QStringLiteral("E")), QStringLiteral("'/'"));
}

// The recording host stands in for real windows. It notes each request with its arguments joined
// by bars and answers at once, so the test needs no screen.
TEST(Windows, CallsReachTheHost)
{
    auto r = runScript(QStringLiteral(
        "#Q:=QUESTION('a', 'b', 'c', 'p.jpg')#M:=MESSAGE('x', 'y', 'z')#C:=ВЫБОР('desc')#Z:=ZAPROS('@ЗАПРОС.q')"
        "#CALCULATOR()#CALENDAR()#TABLICA('t.txt')#REDACTOR('f', 'Arial', '10', 1)#WORDTEXT('f', 'Arial', '12')"
        "#WINEXEC('dokvel main.txt')#ZAPUSK_FRM('a.frm')#SLEEP(5)#CURSORHOURGLASS()#CURSORDEFAULT()#FREE_FORM()"
        "#PROCESSMESSAGES()"));
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("Q")), QStringLiteral("1"));
    EXPECT_EQ(r->var(QStringLiteral("M")), QStringLiteral("0"));
    EXPECT_EQ(r->var(QStringLiteral("C")), QStringLiteral("1"));
    EXPECT_EQ(r->var(QStringLiteral("Z")), QStringLiteral("''"));
    EXPECT_EQ(r->host.notices, QStringList{QStringLiteral("x|y|z")});
    // The list is compared in full and in order, so a swapped argument or a call made twice would
    // show. MESSAGE is missing here because the host keeps notices in a list of their own.
    EXPECT_EQ(r->host.calls,
              (QStringList{"question:a|b|c|p.jpg", "choice:desc", "query:@ЗАПРОС.q", "calculator", "calendar",
                           "table:t.txt", "editor:f|Arial|10|1", "word:f|Arial|12", "exec:dokvel main.txt",
                           "run:a.frm", "sleep:5", "busy", "idle"}));
    // ZAPROS leaves its text in the global ScriptText. Code that runs after it can't expect to
    // find the running script there.
    EXPECT_EQ(ScriptText, QStringLiteral("@ЗАПРОС.q"));
    // Only a lower bound, because the interpreter also processes messages by itself during a run.
    EXPECT_GE(r->host.processed, 1);
}

} // namespace

// The file functions with the disk failing at each of their calls: false,
// and the files as before (or as after, when only the last flush failed);
// never a half file.
TEST_F(InFolder, FileFunctionsUnderADiskFaultLeaveNoHalfFile)
{
    // One file operation with the folder content it starts from and the content it must leave when
    // it succeeds.
    struct Case
    {
        const char *script;
        const char *before, *after; // "file=content;..." as they stand
        bool stops = false;         // a failure stops the script with an error
    };
    // The cases cover copying over an existing file and to a new name, renaming, deleting and
    // emptying. CREATEFILE is used as a bare statement, so its case sets R to .F. first and to .T.
    // only afterwards: if the failure stops the script, R keeps .F. and the common check on R
    // still holds.
    const Case cases[] = {
        {"#R:=COPYFILE('new.txt', 'old.txt')", "old.txt=old;new.txt=new", "old.txt=new;new.txt=new"},
        {"#R:=COPYFILE('new.txt', 'third.txt')", "old.txt=old;new.txt=new", "old.txt=old;new.txt=new;third.txt=new"},
        {"#R:=RENAMEFILE('new.txt', 'moved.txt')", "old.txt=old;new.txt=new", "old.txt=old;moved.txt=new"},
        {"#R:=DELETEFILE('old.txt')", "old.txt=old;new.txt=new", "new.txt=new"},
        {"#R:=.F.#CREATEFILE('old.txt')#R:=.T.", "old.txt=old;new.txt=new", "old.txt=;new.txt=new", true},
    };
    // Hidden files are listed too, so a temporary file left behind by a failed operation appears
    // as an extra entry and fails the comparison.
    auto files = [&] {
        QStringList out;
        for (const QString &n : QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            out << n + u'=' + QString::fromLatin1(m_tmp.read(n));
        return out.join(u';');
    };
    // Sorts the expected entries, so the table may list them in any order while files() gives them
    // by name.
    auto state = [](const char *s) {
        QStringList l = QString::fromLatin1(s).split(u';');
        l.sort();
        return l.join(u';');
    };
    for (const Case &c : cases) {
        // Restores the starting state before each run, also clearing away whatever the run before
        // left. It is called while no fault plan is set, so the set-up itself can't fail.
        auto prepare = [&] {
            for (const QString &n : QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(m_tmp.file(n));
            m_tmp.write(QStringLiteral("old.txt"), "old");
            m_tmp.write(QStringLiteral("new.txt"), "new");
        };
        prepare();
        DiskIo::FaultPlan count;
        // A number that is never reached: the script runs without a fault while its disk calls are
        // counted.
        count.nth = 1 << 30;
        DiskIo::setFaultPlan(&count);
        runScript(QString::fromLatin1(c.script));
        const int calls = DiskIo::faultCallsCounted();
        DiskIo::setFaultPlan(nullptr);
        EXPECT_EQ(files(), state(c.after)) << c.script;
        // With no calls counted the loop below would not run at all, and the case would pass
        // without testing anything.
        ASSERT_GT(calls, 0) << c.script;
        // Repeats the script once for each disk call and lets a different one fail each time. If
        // the count is 4, there are four runs, failing at calls 1, 2, 3 and 4.
        for (int n = 1; n <= calls; ++n) {
            prepare();
            DiskIo::FaultPlan plan;
            plan.nth = n;
            plan.error = ENOSPC;
            plan.partial = true;
            DiskIo::setFaultPlan(&plan);
            auto r = runScript(QString::fromLatin1(c.script));
            // The plan is a local passed by address, so it is withdrawn before it goes out of
            // scope and before files() reads the folder.
            DiskIo::setFaultPlan(nullptr);
            // False is required even when the new content is already in place: a failed last flush
            // means it isn't certain to last.
            EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral(".F.")) << c.script << " call " << n;
            if (c.stops) {
                EXPECT_FALSE(r->normal()) << c.script << " call " << n;
                EXPECT_TRUE(r->messages().contains(QStringLiteral("Ошибка записи в файл old.txt")))
                    << c.script << " call " << n << ": " << r->messages().toStdString();
            }
            const QString now = files();
            EXPECT_TRUE(now == state(c.before) || now == state(c.after)) << c.script << " call " << n << ": " << now.toStdString();
        }
    }
    // A rename never takes the place of an existing file.
    m_tmp.write(QStringLiteral("old.txt"), "old");
    // Both files are written again because the last case may have left old.txt empty. Their
    // different contents show afterwards that neither was moved or overwritten.
    m_tmp.write(QStringLiteral("new.txt"), "new");
    auto r = runScript(QStringLiteral("#R:=RENAMEFILE('new.txt', 'old.txt')"));
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral(".F."));
    EXPECT_EQ(m_tmp.read(QStringLiteral("old.txt")), "old");
    EXPECT_EQ(m_tmp.read(QStringLiteral("new.txt")), "new");
}
