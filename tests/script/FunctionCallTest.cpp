#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

using CallCase = ResultCase;

class UserFunction : public ResultSuite
{
};

TEST_P(UserFunction, ReturnsIntoItsCaller)
{
    EXPECT_TRUE(runCase()->run->returnStackText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Calls, UserFunction, ::testing::Values(
    CallCase{"#R:=SQ(4)#RETURN#FUNCTION SQ(X)#Y:=X*X#END_FUNCTION", "16"},
    CallCase{"#R:=SQ(2)+SQ(3)#RETURN#FUNCTION SQ(X)#Y:=X*X#END_FUNCTION", "13"},
    CallCase{"#R:=F(1)#RETURN#FUNCTION F(A, B)#Y:=A#IF B=''#Y:='none'#ENDI#END_FUNCTION", "'none'"},
    CallCase{"#R:=F('s', 2, 3)#RETURN#FUNCTION F(A)#Y:=A+'!'#END_FUNCTION", "'s!'"},
    CallCase{"#R:=G()#RETURN#FUNCTION G()#Y:=7#END_FUNCTION", "7"},
    // the value is that of the last assignment, a parameter binding counts
    CallCase{"#R:=F(5)#RETURN#FUNCTION F(A)#END_FUNCTION", "5"},
    // parameters and variables are global
    CallCase{"#A:=1#Z:=F(9)#R:=A#RETURN#FUNCTION F(A)#A:=A+1#END_FUNCTION", "10"},
    // recursion
    CallCase{"#ACC:=1#R:=FACT(5)#RETURN#FUNCTION FACT(N)#IF N<=1#V:=ACC#ELSE#ACC:=ACC*N#V:=FACT(N-1)#ENDI#V:=V#END_FUNCTION", "120"},
    // N is global: after the inner calls it is 1, and the product is taken then
    CallCase{"#R:=FACT(5)#RETURN#FUNCTION FACT(N)#IF N<=1#V:=1#ELSE#V:=N*FACT(N-1)#ENDI#V:=V#END_FUNCTION", "1"},
    // a function called from another returns to the right caller
    CallCase{"#R:=OUTER(2)#RETURN#FUNCTION OUTER(X)#T:=INNER(X)+1#T:=T*10#END_FUNCTION#FUNCTION INNER(Y)#U:=Y*Y#END_FUNCTION", "50"},
    // calls inside conditions finish the statement there
    CallCase{"#R:=''#IF ISBIG(5)#R:='big'#ELSE#R:='small'#ENDI#RETURN#FUNCTION ISBIG(X)#V:=(X>3)#END_FUNCTION", "'big'"},
    CallCase{"#R:=''#IF ISBIG(1)#R:='big'#ELSE#R:='small'#ENDI#RETURN#FUNCTION ISBIG(X)#V:=(X>3)#END_FUNCTION", "'small'"},
    CallCase{"#R:=0#WHILE LESS(R)#R:=R+1#ENDW#RETURN#FUNCTION LESS(X)#V:=(X<3)#END_FUNCTION", "3"},
    CallCase{"#X:=2#DO CASE#CASE ISONE(X)#R:='1'#CASE ISTWO(X)#R:='2'#ENDC#RETURN#FUNCTION ISONE(X)#V:=(X=1)#END_FUNCTION#FUNCTION ISTWO(X)#V:=(X=2)#END_FUNCTION", "'2'"},
    CallCase{"#R:=0#FOR I:=ONE() TO LIM()#R:=R+I#ENDF#RETURN#FUNCTION ONE()#V:=1#END_FUNCTION#FUNCTION LIM()#V:=4#END_FUNCTION", "10"},
    // the first of two headings takes the call
    CallCase{"#R:=F()#RETURN#FUNCTION F()#V:=1#END_FUNCTION#FUNCTION F()#V:=2#END_FUNCTION", "1"},
    // a name that only contains the heading text is no heading
    CallCase{"#R:=F(2)#RETURN#Q:=MYFUNCTIONF(1)#FUNCTION F(A)#V:=A#END_FUNCTION", "2"},
    // The value is the last one assigned, as it was then: a FOR counting
    // its variable on assigns nothing; a text appended to is assigned;
    // another name taking the text leaves it as it was.
    CallCase{"#R:=F()#RETURN#FUNCTION F()#FOR I:=SUBS('123',1,1) TO 3#ENDF#END_FUNCTION", "'1'"},
    CallCase{"#R:=F()#RETURN#FUNCTION F()#FOR I:=1 TO 3#ENDF#END_FUNCTION", "1"},
    CallCase{"#R:=F()#RETURN#FUNCTION F()#T:='a'#T:=T+'b'#T:=T+'c'#END_FUNCTION", "'abc'"},
    CallCase{"#R:=F()#RETURN#FUNCTION F()#T:='a'#U:=T#T:=T+'b'#R:=U#END_FUNCTION", "'a'"},
    CallCase{"#R:=F()+U#RETURN#FUNCTION F()#T:='a'#U:=T#T:=T+'b'#END_FUNCTION", "'aba'"},
    CallCase{"#R:=F('p')#RETURN#FUNCTION F(X)#END_FUNCTION", "'p'"},
    CallCase{"#R:=F('p')#RETURN#FUNCTION F(X)#X:=X+'q'#END_FUNCTION", "'pq'"},
    CallCase{"#AADD('A',1)#R:=F()#RETURN#FUNCTION F()#A[0]:='e'#AFILL('A','f')#END_FUNCTION", "'e'"},
    CallCase{"#R:=F(3)#RETURN#FUNCTION F(N)#IF N<1#Y:=''#ELSE#Y:=F(N-1)+'x'#ENDI#END_FUNCTION", "'xxx'"}));

TEST(UserFunction, FlowIntoAHeadingIsAnUnknownFunction)
{
    auto r = runScript(QStringLiteral("#R:=1#FUNCTION F(A)#V:=A#END_FUNCTION"));
    EXPECT_EQ(shownValue(r->host.notices.value(0)),
              QStringLiteral("Ошибка В строке 2|Неизвесная функцияFUNCTIONF|Обработка прервана"));
    EXPECT_FALSE(r->normal());
    EXPECT_FALSE(r->run->hasVariable(QStringLiteral("V")));
}

TEST(Calls, TableAliasesFallThroughToGeneralNames)
{
    auto r = runScript(QStringLiteral("#R:=T1.ALLTRIM(' A ')#S:=t2.len('abc')"));
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("'A'"));
    EXPECT_EQ(r->var(QStringLiteral("S")), QStringLiteral("3"));
}

TEST(Calls, ArgumentsAreEvaluatedAndLookedUp)
{
    auto r = runScript(QStringLiteral("#A:='xyz'#N:=2#R:=SUBS(A, N, N - 1)#ARRAY('M', 2)#M[1]:='q'#I:=1#S:=M[I] + A#T:=LEN(M[I])"));
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("'y'"));
    EXPECT_EQ(r->var(QStringLiteral("S")), QStringLiteral("'qxyz'"));
    EXPECT_EQ(r->var(QStringLiteral("T")), QStringLiteral("1"));
}

TEST(Values, IndexesAndNames)
{
    auto r = runScript(QStringLiteral("#ARRAY('A', 3)#A[0]:=1#J:=2#A[J]:='two'#R:=A[2]#U:=A[K]#V:=A[02]#W:=A[1]"));
    EXPECT_TRUE(r->host.notices.isEmpty()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("'two'"));
    EXPECT_EQ(r->var(QStringLiteral("U")), QStringLiteral("A\x08K\x1c")); // not found: its own text
    EXPECT_EQ(r->var(QStringLiteral("V")), QStringLiteral("A\x08" "02\x1c"));
    EXPECT_EQ(r->var(QStringLiteral("W")), QString());
}

TEST(Values, TypesFromTheForm)
{
    struct T
    {
        const char *value;
        char type;
    } cases[] = {{"01.02.2020", 'D'}, {"01/02/2020", 'N'}, {"\x15" "12\x15", 'C'}, {".5", 'U'}, {"-1", 'N'},
                 {".T.", 'B'}, {".F.", 'B'}, {".X.", 'U'}, {"", 'U'}, {"ab.cd.efgh", 'D'}, {"ABC", 'U'}};
    for (const T &c : cases)
        EXPECT_EQ(scriptTypeOf(QString::fromUtf8(c.value)), c.type) << c.value;
}

} // namespace

namespace {

// What the debugger's return stack holds at each step inside the calls.
class ReturnStackHost : public RecordingHost
{
public:
    QStringList stacks;
    void debuggerStep(ScriptRun &run) override { stacks << run.returnStackText(); }
};

TEST(UserFunctionFrames, TheReturnStackNamesEachCallingStatement)
{
    // The calls stand in the main part, in a function called from it, and
    // in the general road of a call whose group holds another group.
    ReturnStackHost host;
    ScriptRun run(host);
    ScriptText = QStringLiteral("#R:=OUTER(2)#Q:=(OUTER(1))+1#RETURN"
                                "#FUNCTION OUTER(X)#T:=INNER(X)+1#END_FUNCTION#FUNCTION INNER(Y)#U:=Y*Y#END_FUNCTION");
    InterpDebugMode = 1;
    run.runSilent();
    InterpDebugMode = 0;
    ASSERT_TRUE(run.endedNormally());
    EXPECT_EQ(run.variable(QStringLiteral("Q")), QStringLiteral("3"));
    // Statements are kept in the interpreter's form: found by their target.
    const QStringList &st = run.statements();
    auto frame = [&](QChar target) {
        for (qsizetype i = 0; i < st.size(); ++i)
            if (st[i].startsWith(target))
                return QStringLiteral("&&%!1") + QString::number(i);
        return QString();
    };
    const QString main1 = frame(u'R'), main2 = frame(u'Q'), outer = frame(u'T');
    EXPECT_TRUE(host.stacks.contains(main1));
    EXPECT_TRUE(host.stacks.contains(main1 + outer));
    EXPECT_TRUE(host.stacks.contains(main2 + outer));
    EXPECT_TRUE(host.stacks.last().isEmpty());
}

} // namespace
