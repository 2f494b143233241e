// Texts that grow in place, elements found by their index and arguments
// passed as values take shorter roads than the general reading. Each case
// runs a script both ways and must give the same values and the same
// messages, to the letter; the general way is forced by parentheses (no
// in-place append), by an index held as a text rather than a number, or by
// an argument that is a text.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    QString values;
    QString messages;
    bool normal = false;
};

// R and every element of the arrays, in list order.
Outcome run(const QString &script)
{
    auto r = runScript(script);
    QString values = r->var(QStringLiteral("R"));
    for (const auto &e : r->run->arrayElements())
        values += u'|' + shownValue(e.first) + u'=' + shownValue(e.second);
    return {values, r->messages(), r->normal()};
}

struct Case
{
    const char *fast;
    const char *general;
    const char *expected; // R of both
};

class ValuePath : public ::testing::TestWithParam<Case>
{
};

TEST_P(ValuePath, SameAsTheGeneralWay)
{
    const Case c = GetParam();
    const Outcome fast = run(QString::fromUtf8(c.fast));
    const Outcome general = run(QString::fromUtf8(c.general));
    EXPECT_EQ(fast.values, general.values) << c.fast;
    EXPECT_EQ(fast.messages, general.messages) << c.fast;
    EXPECT_EQ(fast.normal, general.normal) << c.fast;
    EXPECT_EQ(fast.values.section(u'|', 0, 0), QString::fromUtf8(c.expected)) << c.fast;
}

INSTANTIATE_TEST_SUITE_P(Texts, ValuePath, ::testing::Values(
    // Appending in place, one piece or several, literals, variables, calls.
    Case{"#T:='ab'#P:='cd'#T:=T+P#R:=T", "#T:='ab'#P:='cd'#T:=(T+P)#R:=T", "'abcd'"},
    Case{"#T:=''#T:=T+'x'+SUBS('hello',2,2)+''#R:=T", "#T:=''#T:=(T+'x'+SUBS('hello',2,2)+'')#R:=T", "'xel'"},
    Case{"#T:='a'#FOR I:=1 TO 5#T:=T+NTOC(I)#ENDF#R:=T", "#T:='a'#FOR I:=1 TO 5#T:=(T+NTOC(I))#ENDF#R:=T",
         "'a12345'"},
    // The text appended to itself; another name holding the old text.
    Case{"#T:='ab'#T:=T+T#R:=T", "#T:='ab'#T:=(T+T)#R:=T", "'abab'"},
    Case{"#T:='ab'#U:=T#T:=T+'c'#R:=U+T", "#T:='ab'#U:=T#T:=(T+'c')#R:=U+T", "'ababc'"},
    // The last assigned value is a function's value: the grown text.
    Case{"#R:=F()#RETURN#FUNCTION F()#T:='q'#T:=T+'w'#END_FUNCTION",
         "#R:=F()#RETURN#FUNCTION F()#T:='q'#T:=(T+'w')#END_FUNCTION", "'qw'"},
    // Types that do not add: the same message either way, nothing changed.
    // (the run stops after the statement, so R is never assigned).
    Case{"#T:='ab'#T:=T+1#R:=T", "#T:='ab'#T:=(T+1)#R:=T", ""},
    Case{"#T:=5#T:=T+'a'#R:=T", "#T:=5#T:=(T+'a')#R:=T", ""},
    Case{"#T:=T+'a'#R:=T", "#T:=(T+'a')#R:=T", ""},
    Case{"#T:='ab'#T:=T+'c'+2#R:=T", "#T:='ab'#T:=(T+'c'+2)#R:=T", ""},
    // A quote code made by CHR: texts that begin with it without being strings.
    Case{"#T:=CHR(21)#T:=T+'a'#R:=LEN(T)", "#T:=CHR(21)#T:=(T+'a')#R:=LEN(T)", "2"},
    Case{"#T:='a'#P:=PADRIGHT(CHR(21)+'b',3,'c')#T:=T+P#R:=T", "#T:='a'#P:=PADRIGHT(CHR(21)+'b',3,'c')#T:=(T+P)#R:=T",
         "'abc"},
    // Strings compared, measured and cut as values.
    Case{"#T:='ab'#T:=T+'c'#R:=(T='abc')", "#T:='ab'#T:=(T+'c')#R:=(T='abc')", ".T."},
    Case{"#T:='ab'#T:=T+'c'#R:=AT('c',T)+LEN(T)", "#T:='ab'#T:=(T+'c')#R:=AT('c',T)+LEN(T)", "6"},
    Case{"#T:=''#R:=EMPTY(T)", "#T:=''#R:=EMPTY((T))", ".T."},
    // A piece cut out is made in the room of one let go: whatever still
    // holds the piece it replaced (another name, an element, a parameter)
    // keeps its text; a longer piece than the room still comes out whole.
    Case{"#S:='abcdefgh'#P:=SUBS(S,1,3)#Q:=P#P:=SUBS(S,4,3)#P:=SUBS(S,6,2)#R:=Q+P",
         "#S:='abcdefgh'#P:=(SUBS(S,1,3))#Q:=P#P:=(SUBS(S,4,3))#P:=(SUBS(S,6,2))#R:=Q+P", "'abcfg'"},
    Case{"#S:='abcdefgh'#P:=SUBS(S,1,3)#AADD('A',P)#P:=SUBS(S,4,3)#P:=SUBS(S,7,2)#R:=A[0]+P",
         "#S:='abcdefgh'#P:=(SUBS(S,1,3))#AADD('A',P)#P:=(SUBS(S,4,3))#P:=(SUBS(S,7,2))#R:=A[0]+P", "'abcgh'"},
    Case{"#S:='abcdefgh'#P:=SUBS(S,2,3)#R:=F(P)#RETURN#FUNCTION F(X)#P:=SUBS(S,5,3)#P:=SUBS(S,1,1)#Y:=X+P"
         "#END_FUNCTION",
         "#S:='abcdefgh'#P:=(SUBS(S,2,3))#R:=F(P)#RETURN#FUNCTION F(X)#P:=(SUBS(S,5,3))#P:=(SUBS(S,1,1))#Y:=X+P"
         "#END_FUNCTION",
         "'bcda'"},
    Case{"#S:='abcdefgh'#P:=SUBS(S,1,2)#P:=SUBS(S,3,1)#P:=SUBS(S,1,8)#R:=P",
         "#S:='abcdefgh'#P:=(SUBS(S,1,2))#P:=(SUBS(S,3,1))#P:=(SUBS(S,1,8))#R:=P", "'abcdefgh'"},
    Case{"#S:='abcdef'#T:=''#FOR I:=1 TO 5#P:=SUBS(S,I,2)#T:=T+P#ENDF#R:=T+P",
         "#S:='abcdef'#T:=''#FOR I:=1 TO 5#P:=(SUBS(S,I,2))#T:=(T+P)#ENDF#R:=T+P", "'abbccddeefef'"},
    // One character found in a short text by its scan, in a long one by the search.
    Case{"#R:=NTOC(AT('c','abc'))+NTOC(AT('z','abc'))+NTOC(AT('a',''))+NTOC(AT('y',REPLICATE('x',40)+'y'))",
         "#R:=NTOC(AT('c',('abc')))+NTOC(AT('z',('abc')))+NTOC(AT('a',('')))+NTOC(AT('y',(REPLICATE('x',40)+'y')))",
         "'30041'"}));

INSTANTIATE_TEST_SUITE_P(Arrays, ValuePath, ::testing::Values(
    // Reading by a number index and by the same index held as a text.
    Case{"#ARRAY('A',3)#A[1]:=7#I:=1#R:=A[I]", "#ARRAY('A',3)#A[1]:=7#I:=CTON('1')#R:=A[I]", "7"},
    Case{"#AADD('A','x')#AADD('A','y')#I:=1#R:=A[I]", "#AADD('A','x')#AADD('A','y')#I:=CTON('1')#R:=A[I]", "'y'"},
    Case{"#AADD('A',5)#R:=A[0]+1", "#AADD('A',5)#I:=CTON('0')#R:=A[I]+1", "6"},
    // Writing by a number index.
    Case{"#ARRAY('A',2)#I:=1#A[I]:='w'#R:=A[1]", "#ARRAY('A',2)#I:=CTON('1')#A[I]:='w'#R:=A[1]", "'w'"},
    // Indexes that name no element: the element's own text, the message.
    // (codes 8 and 28 stand for the brackets).
    Case{"#ARRAY('A',2)#I:=5#R:=A[I]", "#ARRAY('A',2)#I:=CTON('5')#R:=A[I]", "A\x08I\x1c"},
    Case{"#ARRAY('A',2)#I:=-1#R:=A[I]", "#ARRAY('A',2)#I:=CTON('-1')#R:=A[I]", "A\x08I\x1c"},
    Case{"#ARRAY('A',2)#I:=5#A[I]:=1#R:=1", "#ARRAY('A',2)#I:=CTON('5')#A[I]:=1#R:=1", "1"},
    Case{"#ARRAY('A',2)#R:=A[J]", "#ARRAY('A',2)#R:=A[ J ]", "A\x08J\x1c"},
    // Names that differ by blanks count together for AADD, not for reading.
    Case{"#AADD(' A',1)#AADD('A',2)#R:=LENM('A')", "#AADD(' A',1)#AADD('A',2)#R:=LENM('A')", "1"},
    Case{"#AADD(' A',1)#AADD('A',2)#I:=1#R:=A[I]", "#AADD(' A',1)#AADD('A',2)#I:=CTON('1')#R:=A[I]", "2"},
    // Deleting an array and appending again; a second element of one key
    // (the first in the list answers).
    Case{"#ARRAY(' A',2)#AADD('A',1)#AADD('A',2)#ARRAYDELETE(' A')#AADD('A',3)#I:=2#R:=A[I]",
         "#ARRAY(' A',2)#AADD('A',1)#AADD('A',2)#ARRAYDELETE(' A')#AADD('A',3)#I:=CTON('2')#R:=A[I]", "1"},
    Case{"#ARRAY('A',3)#ARRAY('A',1)#AADD('A',9)#I:=1#R:=A[I]+LENM('A')",
         "#ARRAY('A',3)#ARRAY('A',1)#AADD('A',9)#I:=CTON('1')#R:=A[I]+LENM('A')", "11"},
    // AFILL, ASCAN and ASORT over the elements of one array.
    Case{"#AADD('B',1)#AADD('A',2)#AADD('A',3)#AFILL('A',4)#I:=1#R:=A[I]+B[0]",
         "#AADD('B',1)#AADD('A',2)#AADD('A',3)#AFILL('A',4)#I:=CTON('1')#R:=A[I]+B[0]", "5"},
    Case{"#AADD('A','b')#AADD('B','a')#AADD('A','a')#R:=ASCAN('A','a')",
         "#AADD('A','b')#AADD('B','a')#AADD('A','a')#R:=ASCAN('A',' a ')", "1"},
    Case{"#AADD('A','b')#AADD('A','A')#ASORT('A')#I:=1#R:=A[I]",
         "#AADD('A','b')#AADD('A','A')#ASORT('A')#I:=CTON('1')#R:=A[I]", "'b'"}));

INSTANTIATE_TEST_SUITE_P(Calls, ValuePath, ::testing::Values(
    // Numbers passed as numbers and as texts; parameters bound in order.
    Case{"#R:=F(2,3)#RETURN#FUNCTION F(X,K)#Y:=X*K+1#END_FUNCTION",
         "#R:=F(CTON('2'),CTON(' 3'))#RETURN#FUNCTION F(X,K)#Y:=X*K+1#END_FUNCTION", "7"},
    Case{"#S:=0#FOR I:=1 TO 3#S:=S+F(I)#ENDF#R:=S#RETURN#FUNCTION F(X)#Y:=X*2#END_FUNCTION",
         "#S:=0#FOR I:=1 TO 3#S:=S+F(NTOC(I))#ENDF#R:=S#RETURN#FUNCTION F(X)#Y:=CTON(X)*2#END_FUNCTION", "12"},
    // A missing argument is the empty string; a string keeps its quotes.
    Case{"#R:=F(1)#RETURN#FUNCTION F(A,B)#Y:=B+'!'#END_FUNCTION",
         "#R:=F(CTON('1'))#RETURN#FUNCTION F(A,B)#Y:=B+'!'#END_FUNCTION", "'!'"},
    Case{"#R:=F(' x ')#RETURN#FUNCTION F( A )#Y:=A#END_FUNCTION",
         "#V:=' x '#R:=F(V)#RETURN#FUNCTION F(A)#Y:=A#END_FUNCTION", "' x '"},
    // Counts and positions of built-ins from numbers and from texts.
    Case{"#I:=2#R:=SUBS('abcdef',I,I+1)", "#I:=CTON('2')#R:=SUBS('abcdef',I,CTON('3'))", "'bcd'"},
    Case{"#I:=1.5#R:=SUBS('abcdef',I,2)", "#I:=CTON('1.5')#R:=SUBS('abcdef',I,2)", ""},
    Case{"#R:=REPLICATE('ab',1+1)", "#R:=REPLICATE('ab','2')", "'abab'"},
    // A call before its heading and a call of no function at all.
    Case{"#R:=G(4)#RETURN#FUNCTION G(X)#Y:=X+1#END_FUNCTION", "#R:=G(CTON('4'))#RETURN#FUNCTION G(X)#Y:=X+1#END_FUNCTION",
         "5"},
    Case{"#R:=H(4)", "#R:=H(CTON('4'))", ""}));

TEST(ValuePath, LongTextsAndArraysCountAsBefore)
{
    // A text of a thousand pieces and an array of a thousand elements, the
    // fast way and the general way.
    auto fast = runScript(QStringLiteral("#T:=''#FOR I:=1 TO 1000#T:=T+SUBS('abc',I-INT(I/3)*3+1,1)#AADD('A',I)#ENDF"
                                         "#S:=0#FOR I:=0 TO LENM('A')-1#S:=S+A[I]#ENDF#R:=NTOC(S)+T"));
    auto general = runScript(QStringLiteral("#T:=''#FOR I:=1 TO 1000#T:=(T+SUBS('abc',I-INT(I/3)*3+1,1))#AADD('A',I)#ENDF"
                                            "#S:=0#FOR I:=0 TO LENM('A')-1#J:=CTON(NTOC(I))#S:=S+A[J]#ENDF#R:=NTOC(S)+T"));
    EXPECT_TRUE(fast->normal()) << fast->messages().toStdString();
    EXPECT_EQ(fast->var(QStringLiteral("R")), general->var(QStringLiteral("R")));
    EXPECT_TRUE(fast->var(QStringLiteral("R")).startsWith(QStringLiteral("'500500bca")));
    EXPECT_EQ(fast->var(QStringLiteral("R")).size(), 1000 + 6 + 2);
}

} // namespace
