// Plain arithmetic over numbers takes a shorter road than the general
// operator passes. Every expression here runs both ways (with the shorter
// roads turned off, and once more in parentheses) and must give the same
// value and the same messages, to the letter.
#include "ScriptTestSupport.h"
#include "script/ScriptRun.h"
#include "support/FastPathsSetting.h"

#include <gtest/gtest.h>

namespace ArithmeticPathTests {

const char *const Setup = "#A:=5#B:=2#C:=0.1#F:=1E300#S:='ab'#T:='7'#W:=' 7'#D:=CTOD('15.01.2020')#Z:=0"
                          "#H:=1.50#M:=-7.5#AADD('V',4)#AADD('V',' 3')#AADD('V','x')#AADD('V',2.25)#J:=1#K:='1'";

struct Outcome
{
    QString value;
    QString messages;
    bool normal = false;
};

Outcome run(const QString &statement)
{
    auto r = runScript(QString::fromUtf8(Setup) + statement + QStringLiteral("#E:=1"));
    return {r->var(QStringLiteral("R")) + u'|' + r->var(QStringLiteral("E")), r->messages(), r->normal()};
}

struct Case
{
    const char *statement; // "%" stands for the expression
    const char *expression;
};

class ArithmeticPath : public ::testing::TestWithParam<Case>
{
};

TEST_P(ArithmeticPath, SameAsTheGeneralPasses)
{
    const Case c = GetParam();
    const QString statement = QString::fromUtf8(c.statement), e = QString::fromUtf8(c.expression);
    const Outcome fast = run(QString(statement).replace(u'%', e));
    const Outcome bracketed = run(QString(statement).replace(u'%', u'(' + e + u')'));
    const Outcome general = [&] {
        const FastPathsSetting generalOnly(false);
        return run(QString(statement).replace(u'%', e));
    }();
    // An expression with groups of its own reads differently in one more
    // pair of parentheses once a group fails: only the flat ones compare.
    const bool flat = !e.contains(u'(');
    for (const Outcome *o : {&general, flat ? &bracketed : &general}) {
        EXPECT_EQ(fast.value, o->value) << c.expression;
        EXPECT_EQ(fast.messages, o->messages) << c.expression;
        EXPECT_EQ(fast.normal, o->normal) << c.expression;
    }
}

const char *const Assigned = "#R:=%";
const char *const Tested = "#R:=0#IF %#R:=1#ENDI";

INSTANTIATE_TEST_SUITE_P(Expressions, ArithmeticPath, ::testing::Values(
    // Precedence and order.
    Case{Assigned, "A + B * 3"}, Case{Assigned, "A - B - 1"}, Case{Assigned, "A * B / 4"},
    Case{Assigned, "A / B * B"}, Case{Assigned, "A - B * 3 + 10 / 4"}, Case{Assigned, "1 + 2 * 3 - 4 / 5 * 6"},
    // Fractions keep the language's 15 digits at every step.
    Case{Assigned, "1 / 3 * 3"}, Case{Assigned, "C + 0.2"}, Case{Assigned, "C * 3 - 0.3"},
    Case{Assigned, "2 / 3 + 2 / 3"}, Case{Assigned, "A / 7 * 7 - A"}, Case{Assigned, "0.00001 * 3"},
    Case{Assigned, "0.000001 * 3"}, Case{Assigned, "123456789012345 * 10"}, Case{Assigned, "999999999999999 + 1"},
    Case{Assigned, "1E14 * 10 + 1"}, Case{Assigned, "-1 * 0"}, Case{Assigned, "Z * -1"},
    // No "-0": whole parts of negative fractions, a "-0" written or read.
    Case{Assigned, "INT(-0.5) + INT(-0.3)"}, Case{Assigned, "INT(-0.5) - 0"}, Case{Assigned, "INT(-0.5) * 1"},
    Case{Assigned, "(Z * -1) + (Z * -1)"}, Case{Assigned, "CTON('-0') + CTON('-0')"}, Case{Assigned, "A * 0 - 0"},
    // A fraction kept as its number: its text, once asked for, is the one
    // the general passes write.
    Case{"#X:=%#R:=NTOC(X)", "C * 3"}, Case{"#X:=%#R:=NTOC(X)+'|'+NTOC(LEN(NTOC(X)))", "0.00001 * 3"},
    Case{"#X:=%#Y:=X#R:=Y*2", "M / 3"}, Case{"#X:=%#AADD('U',X)#R:=U[0]", "1 / 3"},
    Case{"#R:=G(%)#RETURN#FUNCTION G(X)#Y:=X#END_FUNCTION", "C * 3"}, Case{"#X:=%#R:=INT(X)+X", "A / 3"},
    // Comparisons of numbers, as conditions and as values.
    Case{Tested, "A < B"}, Case{Tested, "A + 1 >= 6"}, Case{Tested, "A * 2 = 10"}, Case{Tested, "A <> 5"},
    Case{Tested, "C * 3 = 0.3"}, Case{Tested, "B <= A - 3"}, Case{Tested, "A > B * 3"},
    Case{"#R:=1#WHILE R < A * 2#R:=R+1#ENDW", "R < A * 2"},
    // Text numbers in variables, a blank-padded one, strings, dates, logic.
    Case{Assigned, "T + 1"}, Case{Assigned, "W + 1"}, Case{Assigned, "T * T"}, Case{Assigned, "S + 1"},
    Case{Assigned, "1 + S"}, Case{Assigned, "S * 2"}, Case{Assigned, "D + 1"}, Case{Assigned, "D - D"},
    Case{Assigned, "A + Q"}, Case{Tested, "A < S"}, Case{Tested, "W < 8"}, Case{Tested, "D < 8"},
    // Errors inside the arithmetic.
    Case{Assigned, "A / 0"}, Case{Assigned, "A / Z"}, Case{Assigned, "F * F"}, Case{Assigned, "F * 10 - F * 10"},
    Case{Tested, "A / Z > 1"},
    // Parentheses, INT and ABS, array elements.
    Case{Assigned, "A - INT(A / 3) * 3 + 1"}, Case{Assigned, "(A + B) * (A - B)"}, Case{Assigned, "((A))+1"},
    Case{Assigned, "INT(M) + ABS(M)"}, Case{Assigned, "INT(1 / 3 * 3)"}, Case{Assigned, "ABS(Z - 0.1) * 10"},
    Case{Assigned, "INT(F * 10) + 1"}, Case{Assigned, "INT(0.999999999999999 + 0.0000000000000004)"},
    Case{Assigned, "INT(123456789012345 + 0.6)"}, Case{Assigned, "INT(-123456789012345 - 0.6)"},
    Case{Assigned, "INT(2.9999999999999996 * 1)"}, Case{Assigned, "INT(-2.9999999999999996 * 1)"},
    Case{Assigned, "INT(100 / 3) + INT(-100 / 3)"}, Case{Assigned, "INT(A / 3 * 3)"}, Case{Assigned, "(A / Z) + 1"}, Case{Assigned, "A * (S + 1)"},
    Case{Assigned, "INT(T) + 1"}, Case{Assigned, "INT(S) + 1"}, Case{Assigned, "ABS(D) + 1"},
    Case{Assigned, "(D + 1) - D"}, Case{Assigned, "F * F + (S + 1)"}, Case{Assigned, "INT(A / 2)"},
    Case{Assigned, "V[0] + V[3] * 2"}, Case{Assigned, "V[J] + 1"}, Case{Assigned, "V[2] + 1"},
    Case{Assigned, "V[9] + 1"}, Case{Assigned, "V[K] + 1"}, Case{Assigned, "(V[0] - 1) / 2"},
    Case{Tested, "INT(A / 2) = 2"}, Case{Tested, "(A - B) * 2 < V[0] + 3"}, Case{Tested, "V[3] * 4 = 9"},
    // An element given a number: found by its reference, or the general
    // way (no such element, an index not a whole number, a text, none).
    Case{"#V[0]:=%#R:=V[0]", "A * B + 1"}, Case{"#V[J]:=%#R:=V[J]", "C * 3"}, Case{"#V[9]:=%#R:=V[9]", "A + 1"},
    Case{"#V[K]:=%#R:=V[1]", "A + 1"}, Case{"#I:=0.5#V[I]:=%#R:=V[0]", "A + 1"}, Case{"#V[Q]:=%#R:=V[0]", "A + 1"},
    Case{"#V[J]:=%#R:=V[J]+V[J]", "INT(-0.5) * 1"}, Case{"#ARRAY('U',3)#U[2]:=%#R:=U[2]", "A / 3"},
    Case{"#V[0]:=(%)+1#R:=V[0]", "LEN(S) * 2"}, Case{"#V[0]:=%#R:=V[0]", "A / Z"},
    Case{"#ARRAY('U',3)#FOR I:=0 TO 2#U[I]:=%#ENDF#R:=U[0]+U[1]+U[2]", "I * 3 + 0.5"},
    // A lone operand keeps its text; a number goes through an operation.
    Case{Assigned, "H"}, Case{Assigned, "(H)"}, Case{Assigned, "H + 0"}, Case{Assigned, "1.50"},
    Case{Assigned, "M * 1"}, Case{Assigned, "V[3]"}, Case{Assigned, "INT(H)"},
    // Groups beside calls: the values of calls in the operator passes.
    Case{Assigned, "LEN(S) * 2 + A"}, Case{Assigned, "A - LEN(S) * C / 3"}, Case{Assigned, "LEN(S) / Z"},
    Case{Assigned, "LEN(S) * F * F"}, Case{Assigned, "SUBS(S,1,1) + 1"}, Case{Assigned, "LEN(S) + D"},
    Case{Assigned, "MAX(A,B) - C * 3"}, Case{Assigned, "ROUND(C * 3, 2) + 1 / 3"}, Case{Assigned, "LEN(S)"},
    Case{Assigned, "CTON('1.50') + 0"}, Case{Assigned, "CTON(' 2') * 2"}, Case{Assigned, "LEN(S) + V[1]"},
    Case{Tested, "LEN(S) = 2"}, Case{Tested, "LEN(S) + 1 < A / Z"}, Case{Tested, "AT('b', S) * 2 >= A - 1"},
    Case{Tested, "LEN(S) = S"}, Case{Tested, "LEN(S) < 3 .AND. A > 1"}, Case{Tested, "D + LEN(S) > D"},
    Case{"#AADD('U',%)#R:=U[0]", "A * 3 - LEN(S)"}, Case{"#R:=SUBS('abcdef',%,2)", "LEN(S) * 2 - 1"},
    // User functions: the caller's group goes on with the function's value.
    Case{"#R:=G(A) * 2 + %#RETURN#FUNCTION G(X)#Y:=X*C#END_FUNCTION", "B"},
    Case{"#R:=% - G(1)#RETURN#FUNCTION G(X)#Y:=X/3#END_FUNCTION", "A"},
    Case{"#R:=G(%)#RETURN#FUNCTION G(X)#Y:=X+1#END_FUNCTION", "A * B"},
    Case{"#R:=0#IF G(2) > %#R:=1#ENDI#RETURN#FUNCTION G(X)#Y:=X*X#END_FUNCTION", "A - 2"},
    Case{"#R:=G(A) + %#RETURN#FUNCTION G(X)#Y:='t'#END_FUNCTION", "1"},
    // Parameters: a padded text number is trimmed, a text stays a text.
    Case{"#R:=G(%)#RETURN#FUNCTION G(X)#Y:=X+1#END_FUNCTION", "W"},
    Case{"#R:=G(%)#RETURN#FUNCTION G(X)#Y:=X+1#END_FUNCTION", "T"},
    Case{"#R:=G(%)#RETURN#FUNCTION G(X)#Y:=X#END_FUNCTION", "H"},
    // Built-ins of plain arguments: values, variables, elements; wrong
    // counts and types, padded and undefined operands go the general way.
    Case{Assigned, "SUBS(S,1,1)"}, Case{Assigned, "SUBS(S,J,K)"}, Case{Assigned, "SUBS('abcdef',B,A)"},
    Case{Assigned, "SUBS(S,A,B)"}, Case{Assigned, "SUBS(S,T,1)"}, Case{Assigned, "SUBS(S,W,1)"},
    Case{Assigned, "SUBS(S,S,1)"}, Case{Assigned, "SUBS(S,1,H)"}, Case{Assigned, "SUBS(S,1)"},
    Case{Assigned, "SUBS(S,1,2,3)"}, Case{Assigned, "SUBS(S,0,-1)"}, Case{Assigned, "SUBS(A,1,1)"},
    Case{Assigned, "SUBS(V[2],1,1)"}, Case{Assigned, "SUBS(V[1],1,1)"}, Case{Assigned, "SUBS(S,V[0],1)"},
    Case{Assigned, "SUBS(S,Q,1)"}, Case{Assigned, "SUBS(D,1,2)"}, Case{Assigned, "SUBS(S,,1)"},
    Case{Assigned, "AT('b',S)"}, Case{Assigned, "AT(S,S)"}, Case{Assigned, "AT('',S)"}, Case{Assigned, "AT('z',S)"},
    Case{Assigned, "AT(A,'x5')"}, Case{Assigned, "AT(V[0],'34')"}, Case{Assigned, "AT('b')"},
    Case{Assigned, "AT('b',S,1)"}, Case{Assigned, "AT(W,'a 7')"}, Case{Assigned, "AT('a',Q)"},
    Case{Assigned, "LEN(S)"}, Case{Assigned, "LEN(A)"}, Case{Assigned, "LEN(H)"}, Case{Assigned, "LEN(V[1])"},
    Case{Assigned, "LEN(V[9])"}, Case{Assigned, "LEN(D)"}, Case{Assigned, "LEN('')"}, Case{Assigned, "LEN()"},
    Case{Assigned, "LEN(W)"}, Case{Assigned, "LEN(F)"}, Case{Assigned, "LEN(Z * 1)"},
    Case{Assigned, "LENM('V')"}, Case{Assigned, "LENM('NONE')"}, Case{Assigned, "LENM(S)"},
    Case{Assigned, "LENM()"}, Case{Assigned, "LENM(' V')"},
    // Texts with quotes inside: the quote codes stay where they are.
    Case{"#X:=CHR(39)+S+CHR(39)#R:=%", "SUBS(X,1,2)"}, Case{"#X:=CHR(39)+S+CHR(39)#R:=%", "AT(CHR(39),X)"},
    Case{"#X:=CHR(39)+S+CHR(39)#R:=%", "LEN(X)"}, Case{"#X:=CHR(39)#R:=%", "AT(X,'a''b')"},
    Case{"#X:=CHR(39)+S#AADD('U',X)#R:=%", "U[0]"},
    Case{"#AADD('U',%)#R:=U[0]+LENM('U')", "S"}, Case{"#AADD('U',%)#R:=U[0]+LENM('U')", "A"},
    Case{"#AADD('U',%)#R:=U[0]", "V[2]"}, Case{"#AADD('U',%)#R:=U[0]", "W"}, Case{"#AADD('U',%)#R:=U[0]", "H"},
    Case{"#AADD('U',%)#R:=LENM('U')", "Q"}, Case{"#%#R:=LENM('V')", "AADD('V',A)"},
    Case{"#%#R:=LENM('U')", "AADD('U')"}, Case{"#%#R:=LENM('U')", "AADD('U',1,2)"},
    Case{"#%#R:=V[4]+LENM(' V')", "AADD(' V',A)"}, Case{"#%#R:=LENM('U')", "AADD('U',)"},
    Case{"#R:=%", "AADD('U',1)"},
    Case{"#FOR I:=1 TO 3#AADD('U',I*2)#ENDF#S:=0#FOR I:=0 TO LENM('U')-1#S:=S+U[I]#ENDF#R:=S+%", "LENM('U')"}));

// Whole loops, with the statements that the loop runs by the plan: every
// variable, the run's last value, its messages, its progress and the
// message turns are those of the general steps.
TEST(ArithmeticPath, LoopStatementsAsTheGeneralSteps)
{
    const char *const scripts[] = {
        "#S:=0#N:=0#WHILE N<2500#N:=N+1#S:=S+N*2#ENDW",
        "#X:=0#WHILE X<1#X:=X+0.1#ENDW#Y:=X*3",
        "#N:=0#WHILE N<3#N:=N+1#IF N=2#N:='x'#ENDI#ENDW",
        "#N:=0#K:=0#WHILE N+1#K:=K+1#N:=N-1#IF K>3#BREAK#ENDI#ENDW",
        "#N:=5#WHILE N<3#N:=N+1#ENDW#M:=N*2",
        "#S:=0#FOR I:=1 TO 2000#S:=S+I#ENDF",
        "#S:=0#FOR I:=1 TO 10#I:=I+2#S:=S+I#ENDF",
        "#FOR I:=1 TO 5#I:='a'#ENDF",
        "#FOR I:=1 TO 3#Q:=I*2#ENDF",
        "#FOR I:=1 TO 3#N:=0#WHILE N<I#N:=N+1#ENDW#ENDF#T:=N+I",
        "#N:=0#WHILE N<5#N:=N+1#ENDW",
        "#N:=0#WHILE N<5#N:=N+1#ENDW#'t'",
        "#N:=0#WHILE N<5#N:=N+1#X:=N/0#ENDW",
        "#N:=999999999999990#WHILE N<999999999999999+5#N:=N+3#ENDW",
        "#@ИНДИКАТОР#N:=0#WHILE N<300#N:=N+1#S:=N*N#ENDW#R:=S",
        "#S:=0#FOR I:=1 TO 4#S:=S+G(I)#ENDF#RETURN#FUNCTION G(X)#N:=0#WHILE N<X#N:=N+1#ENDW#Y:=N*10#END_FUNCTION",
        // Calls of built-ins given to a name or compared, texts appended.
        "#S:='abcdefghijklmnopqrstuvwxyz'#T:=''#FOR I:=1 TO 60#K:=I-INT(I/26)*26+1#P:=SUBS(S,K,3)"
        "#IF AT('x',P)=0#T:=T+P#ELSE#T:=T+'-'#ENDI#ENDF#R:=LEN(T)",
        "#S:='abc'#N:=LEN(S)#M:=AT('c',S)#IF 3=LEN(S)#R:=1#ENDI#IF LEN(S)<N#R:=2#ELSE#R:=3#ENDI",
        "#S:='abc'#IF SUBS(S,1,1)=0#R:=1#ENDI",
        "#S:='abc'#IF LEN(S)=Q#R:=1#ENDI",
        "#S:='abc'#W:=' 3'#IF LEN(S)=W#R:=1#ELSE#R:=2#ENDI",
        "#S:='abc'#X:='t'#IF LEN(S)>X#R:=1#ENDI",
        "#P:=SUBS(N,1,1)",
        // A call's value assigned as it comes, the name also its argument.
        "#P:='abcdef'#P:=SUBS(P,2,3)#Q:=P#P:=SUBS(P,1,1)#R:=P+Q#T:=ALLTRIM(' x ')#U:=NTOC(LEN(T))",
        "#S:='ab'#P:=SUBS(S,'x',1)",
        "#AADD('V',5)#AADD('V','x')#P:=LENM('V')#IF LENM('V')=2#R:=V[1]#ENDI",
        "#T:='a'#FOR I:=1 TO 5#T:=T+'b'+T#ENDF#R:=LEN(T)",
        "#T:='a'#P:=5#T:=T+P",
        "#T:=5#T:=T+'x'",
        "#T:='a'#T:=T+Q",
        "#T:='a'#U:=' b '#FOR I:=1 TO 3#T:=T+U+T+U+'c'#ENDF#R:=T",
        "#T:='a'#U:=5#T:=T+'b'+U",
        "#T:='a'#P:=SUBS('xyz',2,1)#Q:=P#T:=T+P+Q#P:=3#R:=P",
        "#IF 1=1#R:=1#ELSE#R:=2#ENDI#IF 1=2#R:=R+10#ELSE#R:=R+20#ENDI",
        "#@ИНДИКАТОР#T:=''#FOR I:=1 TO 30#P:=SUBS('abc',2,1)#T:=T+P#ENDF#R:=T",
        // A text grown by pieces that calls cut out, separators beside them.
        "#S:='abcdef'#T:=''#FOR I:=1 TO 8#K:=I-INT(I/6)*6+1#T:=T+SUBS(S,AT(SUBS(S,K,1),S),3)+','#ENDF#R:=T",
        "#T:='a'#T:=T+SUBS('xyz',2,1)+T+NTOC(5)", "#T:='a'#T:=T+LEN('ab')+'x'", "#T:='a'#T:=T+AADD('V',1)+'x'",
        "#T:=5#T:=T+SUBS('xyz',2,1)", "#T:='a'#T:=T+SUBS('xyz',2,1)+Q", "#T:='a'#T:=T+SUBS(T,1,1)+T",
        "#T:='a'#U:=' b '#T:=T+U+SUBS('xyz',1,2)+U", "#T:='a'#X:=(T:=T+SUBS('xyz',2,1))#R:=T",
        "#T:='a'#T:=T+G(1)+','#RETURN#FUNCTION G(X)#Y:='<'+NTOC(X)+'>'#END_FUNCTION",
        "#T:='a'#FOR I:=1 TO 3#T:=T+SUBS(REPLICATE('x',40000000),1,30000000)+','#ENDF#R:=LEN(T)",
        // AADD as a statement, arguments of arithmetic.
        "#FOR I:=1 TO 50#AADD('A',I*3)#ENDF#S:=0#FOR I:=0 TO LENM('A')-1#S:=S+A[I]#ENDF#R:=S",
        "#FOR I:=1 TO 3#AADD('A',I/3)#AADD(' A ',I-1)#AADD('B',I<2)#ENDF#R:=A[4]",
        "#I:='x'#AADD('A',I*3)#R:=LENM('A')",
        "#AADD('A',Q+1)#R:=LENM('A')",
        "#AADD('A',1/0)#R:=LENM('A')",
        "#AADD('A')#R:=LENM('A')",
        "#AADD('A',1,2)#R:=LENM('A')",
        "#X:=5#AADD('A',X*2)#AADD(' A',X-1)",
        // The second AADD finds the run's elements at their limit.
        "#ARRAY('M',999999)#FOR I:=1 TO 3#AADD('A',I*2)#ENDF#R:=LENM('A')",
        "#S:='abcdef'#K:=2#P:=SUBS(S,K+1,K*2)#IF AT(SUBS(S,2,1),S)=K#R:=P#ENDI",
        "#S:='abcdef'#K:=2#IF AT('c',S)=K+1#R:=1#ENDI#IF LEN(S)*2=12#R:=R+1#ENDI",
        // User functions called from expression statements.
        "#S:=0#FOR I:=1 TO 40#S:=S+F(I,2)#ENDF#R:=S#RETURN#FUNCTION F(X,K)#Y:=X*K+1#END_FUNCTION",
        "#S:=0#FOR I:=1 TO 5#S:=S+F(I*2+1,I-1)#ENDF#R:=S#RETURN#FUNCTION F(X,K)#Y:=X*K#END_FUNCTION",
        "#R:=F(5)#RETURN#FUNCTION F(N)#IF N<2#Y:=1#ELSE#Y:=N*F(N-1)#ENDI#END_FUNCTION",
        "#T:=''#FOR I:=1 TO 3#T:=T+G(I)#ENDF#R:=T#RETURN#FUNCTION G(X)#Y:='<'+NTOC(X)+'>'#END_FUNCTION",
        "#R:=F(1)+F(2)#RETURN#FUNCTION F(X)#Y:=X*10#END_FUNCTION",
        "#F(3)#R:=Z#RETURN#FUNCTION F(X)#Z:=X+1#END_FUNCTION",
        "#R:=F(3)#RETURN#FUNCTION F(X)#END_FUNCTION",
        "#R:=F(3,4,5)#Q:=F()#RETURN#FUNCTION F(X,K)#Y:=X+1#END_FUNCTION",
        "#W:=' 7'#R:=F(W)#RETURN#FUNCTION F(X)#Y:=X+1#END_FUNCTION",
        "#R:=F('a')#RETURN#FUNCTION F(X)#Y:=X+1#END_FUNCTION",
        "#R:=F(Q)#RETURN#FUNCTION F(X)#Y:=X#END_FUNCTION",
        "#R:=F(1/0)#RETURN#FUNCTION F(X)#Y:=X#END_FUNCTION",
        "#I:=0#WHILE I<4#I:=I+1#S:=F(I)#ENDW#R:=S#RETURN#FUNCTION F(X)#N:=0#WHILE N<X#N:=N+1#ENDW#Y:=N#END_FUNCTION",
        "#FOR I:=1 TO F(3)#R:=I#ENDF#RETURN#FUNCTION F(X)#Y:=X*2#END_FUNCTION",
        "#R:=0#IF F(2)>1#R:=F(3)#ENDI#RETURN#FUNCTION F(X)#Y:=X*G(X)#END_FUNCTION#FUNCTION G(Z)#W:=Z+1#END_FUNCTION",
        "#R:=F(2)#END_FUNCTION#FUNCTION F(X)#Y:=X#END_FUNCTION",
        // Arguments written as numbers in other forms, a parameter of the
        // same name as its argument, a parameter that is changed.
        "#S:=0#FOR I:=1 TO 5#S:=S+F(I,02)+F(2.50,I)+F(-3,1E1)#ENDF#R:=S#RETURN#FUNCTION F(X,K)#Y:=X*K#END_FUNCTION",
        "#X:=3#K:=4#S:=0#FOR I:=1 TO 3#S:=S+F(K,X)#ENDF#R:=S#RETURN#FUNCTION F(X,K)#X:=X+K#Y:=X#END_FUNCTION",
        "#T:='a'#S:=0#FOR I:=1 TO 3#S:=S+F(T,I)#ENDF#R:=S#RETURN#FUNCTION F(X,K)#Y:=K#END_FUNCTION",
        // A loop variable counted up to 1E15, and one that is no whole number.
        "#FOR I:=999999999999997 TO 1000000000000001#R:=I#ENDF#Q:=I",
        "#FOR I:=0.5 TO 3#R:=I#ENDF",
        // The array named by a variable, and more elements than one block holds.
        "#N:='A'#FOR I:=1 TO 3#AADD(N,I)#ENDF#R:=LENM('A')",
        "#FOR I:=1 TO 3000#AADD('A',I)#ENDF#S:=0#FOR I:=0 TO LENM('A')-1#S:=S+A[I]#ENDF#R:=S+A[2999]",
        "#FOR I:=1 TO 1500#AADD('A',I)#AADD('B',I*2)#ENDF#ARRAYDELETE('A')#R:=LENM('B')+B[1499]+LENM('A')"
        "#AFILL('B',7)#Q:=B[0]+B[1499]",
        // The value left by a condition, after loops and between them.
        "#N:=0#WHILE N<3#N:=N+1#ENDW#'t'#WHILE N<5#N:=N+1#ENDW",
        "#N:=0#WHILE N<3#N:=N+1#ENDW#M:=1#WHILE N<2#N:=N+1#ENDW#P:=2",
    };
    auto record = [](const QString &text) {
        auto r = runScript(text);
        QStringList out;
        for (const QString &name : r->run->variableNames())
            out << name + u'=' + r->var(name);
        out << QStringLiteral("last=") + shownValue(r->run->lastValue()) << r->messages()
            << r->host.progress.join(u'|') << QString::number(r->host.processed) << QString::number(r->normal());
        return out.join(u'\n');
    };
    for (const char *script : scripts) {
        const QString text = QString::fromUtf8(script);
        const QString fast = record(text);
        const QString general = [&] {
            const FastPathsSetting generalOnly(false);
            return record(text);
        }();
        EXPECT_EQ(fast, general) << script;
    }
}

TEST(ArithmeticPath, AaddInPlaceStopsAtTheLimitOfElements)
{
    auto r = runScript(QStringLiteral("#ARRAY('M',999999)#FOR I:=1 TO 3#AADD('A',I*2)#L:=LENM('A')#ENDF#R:=1"));
    EXPECT_FALSE(r->normal());
    EXPECT_TRUE(r->messages().contains(QStringLiteral("Слишком много элементов массивов"))) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("L")), QStringLiteral("1"));
    EXPECT_EQ(r->var(QStringLiteral("I")), QStringLiteral("2"));
}

// An element given the number of arithmetic stores it by its reference,
// no operator pass between: the element and the last value as an
// assignment leaves them, the debugger's stepped run the same.
TEST(ArithmeticPath, ElementStoredByItsReference)
{
    const QString script = QStringLiteral("#ARRAY('U',4)#FOR I:=0 TO 3#U[I]:=I*3+1#ENDF#U[1]:=U[1]/4#R:=U[0]+U[3]");
    auto r = runScript(script);
    ASSERT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("11"));
    bool stored = false;
    for (const auto &statement : r->run->compiledStatements())
        for (const ScriptCode::Op op : statement)
            stored = stored || op == ScriptCode::ElemStore;
    EXPECT_TRUE(stored);
    ScriptRun::FastPaths = false;
    auto g = runScript(script);
    ScriptRun::FastPaths = true;
    EXPECT_EQ(r->run->arrayElements(), g->run->arrayElements());
    EXPECT_EQ(r->var(QStringLiteral("R")), g->var(QStringLiteral("R")));
}

// A text grown by pieces that calls cut out grows in place: the statement
// is compiled into the appending instruction before its passes.
TEST(ArithmeticPath, PiecesOfCallsAppendedInPlace)
{
    auto r = runScript(QStringLiteral("#S:='abc'#T:=''#FOR I:=1 TO 3#T:=T+SUBS(S,I,1)+','#ENDF#R:=T"));
    ASSERT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("'a,b,c,'"));
    bool appended = false;
    for (const auto &statement : r->run->compiledStatements())
        for (const ScriptCode::Op op : statement)
            appended = appended || op == ScriptCode::Append;
    EXPECT_TRUE(appended);
}

TEST(ArithmeticPath, LoopsCountAsBefore)
{
    const QString loop = QStringLiteral("#S:=0#N:=0#WHILE N<1000#N:=N+1#S:=S+N*2#ENDW#X:=0#WHILE X<1#X:=X+0.1#ENDW");
    auto r = runScript(loop);
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("S")), QStringLiteral("1001000"));
    EXPECT_EQ(r->var(QStringLiteral("N")), QStringLiteral("1000"));
    auto g = runScript(QStringLiteral("#S:=0#N:=0#WHILE (N<1000)#N:=(N+1)#S:=(S+N*2)#ENDW#X:=0#WHILE (X<1)#X:=(X+0.1)#ENDW"));
    EXPECT_EQ(r->var(QStringLiteral("X")), g->var(QStringLiteral("X")));
}

} // namespace ArithmeticPathTests
