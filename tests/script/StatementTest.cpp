/*
 * Runs short scripts and compares the variable R, the recorded messages or the split and formatted
 * text with exact expectations. Most scripts go through runScript, which puts them into the global
 * ScriptText, lets a ScriptRun split, check and execute them, and keeps what the host was told.
 * Flow covers control structures and comments, StructureMessage the wording of errors, and the
 * plain tests the splitter, modules, progress and debugger hooks. ScriptText, DataPath,
 * InterpDebugMode and ShowScriptOutput are globals that outlive a test, so a test that changes the
 * data path or the debug mode has to put it back.
 */
#include "ScriptTestSupport.h"
#include "script/ScriptSource.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using FlowCase = ResultCase;

class Flow : public ResultSuite
{
};

TEST_P(Flow, GivesTheResult)
{
    // The returned run is not needed: runCase has already checked both R and the normal end.
    runCase();
}

// The loop variable ends one step past the limit, so FOR I:=1 TO 3 leaves 4. Changing it inside
// counts: with I:=I+4 it goes 1, 5, 6, 10, 11, which makes 2 passes. The limit is read on entry,
// so L:=10 in the body still gives 3. A line without "#" continues the statement before it,
// turning 1 and 2 into 12, while a "#" splits even within a // comment.
INSTANTIATE_TEST_SUITE_P(Structures, Flow, ::testing::Values(
    // IF / ELSE / ENDI
    FlowCase{"#R:='' #IF 1 < 2#R:='a'#ELSE#R:='b'#ENDI", "'a'"},
    FlowCase{"#IF (1 > 2) THEN#R:='a'#ELSE#R:='b'#ENDI", "'b'"},
    FlowCase{"#R:=''#IF 1 > 2#R:='a'#ENDI", "''"},
    // a condition that is neither .T. nor .F. runs both branches
    FlowCase{"#R:=''#IF 5#R:=R+'a'#ELSE#R:=R+'b'#ENDI", "'ab'"},
    FlowCase{"#R:=0#IF .T.#IF .F.#R:=1#ELSE#R:=2#ENDI#ELSE#R:=3#ENDI", "2"},
    FlowCase{"#if 1=1#r:='lower'#endi", "'lower'"},
    // DO CASE
    FlowCase{"#X:=2#DO CASE#CASE X=1#R:='one'#CASE X=2#R:='two'#CASE X>1#R:='more'#OTHERWISE#R:='other'#ENDC", "'two'"},
    FlowCase{"#X:=9#DO CASE#CASE X=1#R:='one'#CASE X=2#R:='two'#OTHERWISE#R:='other'#ENDC", "'other'"},
    FlowCase{"#R:=''#X:=9#DO CASE#CASE X=1#R:='one'#ENDC", "''"},
    FlowCase{"#X:=1#DO CASE#CASE X=1#DO CASE#CASE .F.#R:='a'#OTHERWISE#R:='b'#ENDC#CASE .T.#R:='c'#ENDC", "'b'"},
    // WHILE / ENDW / BREAK
    FlowCase{"#R:=0#WHILE R < 5#R:=R+1#ENDW", "5"},
    FlowCase{"#R:=0#WHILE .T.#R:=R+1#IF R=3#BREAK#ENDI#ENDW", "3"},
    FlowCase{"#R:=0#N:=0#WHILE 7#N:=N+1#R:=N#IF N>=4#BREAK#ENDI#ENDW", "4"},
    FlowCase{"#R:=0#WHILE R<3#R:=R+1#WHILE .T.#BREAK#ENDW#ENDW", "3"},
    // FOR / ENDF: the variable after the loop, the limit taken once
    FlowCase{"#R:=''#FOR I:=1 TO 3#R:=R+NTOC(I)#ENDF#R:=R+NTOC(I)", "'1234'"},
    FlowCase{"#R:=0#FOR I:=5 TO 3#R:=R+1#ENDF", "0"},
    FlowCase{"#L:=3#R:=0#FOR I:=1 TO L#L:=10#R:=R+1#ENDF", "3"},
    FlowCase{"#R:=0#FOR I:=1 TO 10#R:=R+1#I:=I+4#ENDF", "2"},
    FlowCase{"#R:=0#I:=2#FOR I TO 4#R:=R+I#ENDF", "9"},
    FlowCase{"#R:=0#FOR I:=1 TO 10#IF I=3#BREAK#ENDI#R:=I#ENDF", "2"},
    FlowCase{"#R:=0#FOR I:=1 TO 3#FOR J:=1 TO 2#R:=R+1#ENDF#ENDF", "6"},
    // LABEL / TO LABEL
    FlowCase{"#R:=0#LABEL 1#R:=R+1#IF R<4#TO LABEL 1#ENDI", "4"},
    FlowCase{"#R:=1#TO LABEL 2.#R:=2#LABEL 2#R:=R+10", "11"},
    // RETURN ends the run, statements after it stay unrun
    FlowCase{"#R:=1#RETURN#R:=2", "1"},
    // comments, continuation lines and the quoted hash
    FlowCase{"#R:='a'+\r\n'b'", "'ab'"},
    FlowCase{"#R:=1\r\n2", "12"},
    FlowCase{"#R:='#'", "'#'"},
    FlowCase{"#R:='a' + 'b' // note", "'ab'"},
    FlowCase{"#R:='a' /* note */", "'a'"},
    FlowCase{"#R:=1 // a note\r\n// R:=2\r\n#R:=R+1", "2"},
    // a "#" in a comment line starts a statement
    FlowCase{"#R:=1\r\n// #R:=5\r\n#R:=R+1", "6"},
    FlowCase{"R:=5\r\n#R:=R+1", "6"},
    FlowCase{"#R:=1\r\n/*\r\n#R:=2\r\n*/\r\n#R:=R+2", "3"},
    FlowCase{"#R:=1 /* note */ + 1", "2"},
    FlowCase{"#R := 1#r:=r + 1#R:=  r  +1", "3"}));

TEST(Statements, SplittingKeepsNumbersAndListing)
{
    // A "#" inside a longer string still splits, so 'x#y' becomes two statements, whereas the lone
    // '#' stays whole. The blank line takes a place as an empty statement, which keeps later
    // numbers in step with the text.
    const auto s = ScriptSource::splitStatements(QStringLiteral("first\r\n#A:='x#y'\r\n\r\n#B:='#'// c\r\n#C"));
    ASSERT_TRUE(s.ok);
    const QChar q(21);
    EXPECT_EQ(s.statements, (QStringList{QStringLiteral("first"), QStringLiteral("A:=") + q + u'x',
                                         QStringLiteral("y") + q, QString(), QStringLiteral("B:=") + q + u'#' + q,
                                         QStringLiteral("C")}));
    // The listing shares its index with the statements but keeps the plain quotes and the comment,
    // as the author of a script typed them.
    EXPECT_EQ(s.listing.value(4), QStringLiteral("B:='#'// c"));
}

TEST(Statements, FormattingIsCaseAndBlankInsensitiveOutsideStrings)
{
    const QString a = ScriptSource::formatStatement(QStringLiteral("x:=abs(-y)+'Lo w'"));
    const QString b = ScriptSource::formatStatement(QStringLiteral("X := ABS ( - Y ) + 'Lo w'"));
    EXPECT_EQ(a, b);
    const QChar q(21);
    // Outside strings, blanks within a name vanish and operators turn into codes, character by
    // character: := becomes 15 16, and further down >= becomes 17 16 and <> becomes 18 17. Text
    // between two codes 21 stays untouched.
    EXPECT_EQ(ScriptSource::formatStatement(QStringLiteral("a b:=1")), QStringLiteral("AB ") + QChar(15) + QChar(16) + QStringLiteral(" 1"));
    EXPECT_EQ(ScriptSource::formatStatement(QString(q) + QStringLiteral("a+b") + q), QString(q) + QStringLiteral("a+b") + q);
    EXPECT_EQ(ScriptSource::formatStatement(QStringLiteral("A>=B.and.C<>D")),
              QStringLiteral("A ") + QChar(17) + QChar(16) + QStringLiteral(" B .AND. C ") + QChar(18) + QChar(17) + QStringLiteral(" D"));
    // Brackets become codes 8 and 28, the same \x08 and \x1c that appear in the message about a
    // missing array element.
    EXPECT_EQ(ScriptSource::formatStatement(QStringLiteral("A[I]")), QStringLiteral("A") + QChar(8) + u'I' + QChar(28));
}

struct ErrorCase
{
    const char *script;
    const char *message; // every message, "|" between the lines, "\n" between messages
    bool runs;           // whether anything ran (R is set)
};

class StructureMessage : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(StructureMessage, HasTheExactWords)
{
    const ErrorCase c = GetParam();
    auto r = runScript(QString::fromUtf8(c.script));
    // Notices come first and errors after them, whatever their order in the run; plain messages
    // are left out. A notice has three parts, so one with an empty third line ends in "|".
    QStringList all = r->host.notices;
    all << r->host.errors;
    EXPECT_EQ(shownValue(all.join(u'\n')), QString::fromUtf8(c.message)) << c.script;
    // Structure, bracket and comment errors are found before anything executes, so R stays unset
    // even when R:=1 is the first statement. Warnings and errors met during execution leave it
    // set.
    EXPECT_EQ(r->run->hasVariable(QStringLiteral("R")), c.runs) << c.script;
}

// The number in a message counts statements, so in "#R:=1#IF .T." the IF is 2. Brackets inside
// strings do not count: ')'+(2)) has one too many. Comment marks nest, and two openings need two
// closings. RETURN does not hide an open IF after it, but @КОНЕЦ РАСЧЕТА ends the checked text.
// The last message is split after \x08 because the hex escape would otherwise swallow the digit 3.
INSTANTIATE_TEST_SUITE_P(Messages, StructureMessage, ::testing::Values(
    ErrorCase{"#R:=1#IF .T.#R:=2", "Ошибка. Оператор IF в строке 2|не закрыт оператором ENDI|", false},
    ErrorCase{"#IF .T.#ELSE#ELSE#ENDI", "Ошибка. Оператор IF в строке 1|имеет более одного оператора ELSE|", false},
    ErrorCase{"#IF .T.#IF .T.#ELSE#ENDI#ELSE#ENDI#R:=1", "", true},
    ErrorCase{"#DO CASE#CASE .T.#R:=1", "Ошибка. Оператор DO CASE в строке 2|не закрыт оператором ENDC|", false},
    ErrorCase{"#WHILE .T.#R:=1", "Ошибка.Оператор WHILE в строке 1|не закрыт оператором ENDW|", false},
    ErrorCase{"#R:=1#ENDW", "Ошибка. Оператор ENDW в строке 2|не имеет оператора WHILE|", false},
    ErrorCase{"#FOR I:=1 TO 2#R:=1", "Ошибка. Оператор FOR в строке 1|не закрыт оператором ENDF|", false},
    ErrorCase{"#\r\n\r\n#R:=1#ENDF", "Ошибка. Оператор ENDF в строке 4|не имеет оператора FOR|", false},
    ErrorCase{"#R:=1#RETURN#IF .T.", "Ошибка. Оператор IF в строке 3|не закрыт оператором ENDI|", false},
    ErrorCase{"#TO LABEL 7#R:=1", "Предупреждение. Оператор TO LABEL в строке 1|указывает на несуществующую метку|", true},
    ErrorCase{"#BREAK#R:=1", "Предупреждение. Оператор BREAK в строке 1|используется вне цикла|", true},
    ErrorCase{"#TO LABEL X#R:=1", "Ошибка. Оператор TO LABEL в строке 1|имеет неверный номер метки|", false},
    ErrorCase{"#R:=ABS((1)", "В строке 1 скобок \"(\" на 1 больше|R:=ABS((1)|Обработка формы прервана", false},
    ErrorCase{"#R:=1#X:=')'+(2))", "В строке 2 скобок \")\" на 1 больше|X:=')'+(2))|Обработка формы прервана", false},
    ErrorCase{"#R:=1#@КОНЕЦ РАСЧЕТА#X:=((", "", true},
    ErrorCase{"#R:=1#/*#X:=1", "Не хватает 1 закрытия коментария \"*/\"|Обработка прервана|", false},
    ErrorCase{"#R:=1#*/#X:=1", "Не хватает 1 открытия коментария \"/*\"|Обработка прервана|", false},
    ErrorCase{"#R:=1#/*#/*#*/#X:=1", "Не хватает 1 закрытия коментария \"*/\"|Обработка прервана|", false},
    ErrorCase{"#R:=1#/*#/*#*/#*/#X:=1", "", true},
    ErrorCase{"#R:=1#X:=NOSUCH(1)#Y:=2", "Ошибка В строке 2|Неизвесная функцияNOSUCH|Обработка прервана", true},
    ErrorCase{"#R:=1#X:=SUBS('a')", "Ошибка в строке 2|Не хватает аргументов функции SUBS|Обработка прервана", true},
    ErrorCase{"#R:=1#FOR K TO 3#ENDF", "Ошибка в строке 2|Переменная цикла FOR K не определена|Обработка прервана", true},
    ErrorCase{"#R:=1#END_FUNCTION", "Ошибка в строке 2|Оператор END_FUNCTION вне функции|Обработка прервана", true},
    ErrorCase{"#R:=1#FOR I:=1 TO 'x'#ENDF", "\"X\" - неверное целое число", true},
    ErrorCase{"#ARRAY('A', 3)#A[3]:=1#R:=1", "Элемент массива A\x08" "3\x1c не найден|Строка будет пропущена|", true}));

TEST(Statements, ModulesAreAppendedFromTheDataFolder)
{
    TempDir tmp;
    QDir().mkpath(tmp.file(QStringLiteral("docum/frmz")));
    tmp.write(QStringLiteral("docum/frmz/m1.prg"), "#R:=R+1\r\n");
    // Ends in a slash because the module folder is joined straight onto it. The folder is written
    // in lower case here, so the lookup must find it in that form too.
    DataPath = tmp.path() + u'/';
    auto r = runScript(QStringLiteral("#@МОДУЛИ m1.prg, missing.prg#R:=1"));
    // The module adds 1 to an R that the script itself sets to 1, so 2 proves that its text runs
    // after the script. The missing module is passed over without a message.
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("2"));
    EXPECT_TRUE(ScriptText.contains(QStringLiteral("#// Модуль m1.prg ==========")));
    EXPECT_TRUE(r->host.plain.isEmpty());
    // The folder goes away with tmp, so the global must not keep pointing at it.
    DataPath.clear();
}

TEST(Statements, MessagesAreLetThroughEvery1000Turns)
{
    QString s;
    for (int i = 0; i < 2500; ++i)
        s += QStringLiteral("#X:=1");
    auto r = runScript(s);
    // 2500 statements pass the thousand mark twice, at 1000 and 2000; the remaining 500 add no
    // call.
    EXPECT_EQ(r->host.processed, 2);
}

TEST(Statements, TerminateEndsNormallyAndAsksTheProgramToEnd)
{
    auto r = runScript(QStringLiteral("#R:=1#TERMINATE#R:=2"));
    EXPECT_TRUE(r->normal());
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("1"));
    EXPECT_EQ(r->host.calls, QStringList{QStringLiteral("terminate")});
    EXPECT_TRUE(ShowScriptOutput);
}

TEST(Statements, BlankScriptRunsNothing)
{
    // Set beforehand so that the last check can tell whether the blank run switched it on. Such a
    // run does not count as having ended normally.
    ShowScriptOutput = false;
    auto r = runScript(QStringLiteral("  \r\n "));
    EXPECT_FALSE(r->normal());
    EXPECT_FALSE(ShowScriptOutput);
}

TEST(Statements, BezPokazaKeepsTheOutputOff)
{
    auto r = runScript(QStringLiteral("#BEZ_POKAZA()#R:=1"));
    EXPECT_TRUE(r->normal());
    EXPECT_FALSE(ShowScriptOutput);
}

TEST(Statements, ProgressWindowFollowsTheStatements)
{
    auto r = runScript(QStringLiteral("#@ИНДИКАТОР#X:=1#X:=2#X:=3"));
    // The opening text has no blanks after the percent sign, while the later ones end in two. The
    // comparisons are of whole entries, so the blanks are part of what is expected.
    EXPECT_EQ(r->host.progress.first(), QStringLiteral("Выполнение 0%"));
    EXPECT_EQ(r->host.progress.last(), QStringLiteral("Выполнение 100%  "));
    EXPECT_TRUE(r->host.progress.contains(QStringLiteral("Выполнение 50%  ")));
}

TEST(Statements, DebuggerHookAfterEveryEvaluation)
{
    RecordingHost host;
    ScriptRun run(host);
    ScriptText = QStringLiteral("#X:=1#IF X=1#FOR I:=1 TO 2#ENDF#ENDI#WHILE .F.#ENDW");
    InterpDebugMode = 1;
    // Splitting has to succeed before execute() is called; runSilent is not used here, so the test
    // takes both steps itself.
    ASSERT_TRUE(run.split());
    run.execute();
    InterpDebugMode = 0;
    // X:=1, IF, FOR limit twice (entry and ... no: once on entry), WHILE
    EXPECT_EQ(host.debuggerSteps, 4);
    EXPECT_TRUE(run.endedNormally());
}

} // namespace
