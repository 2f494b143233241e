// Every operator of the language's table, over operands of every kind, runs
// the same the typed way and the general way (every guard failing), to the
// value and the message; an operator the typed instructions take is
// compiled into them. The cases come from the table itself, so a row added
// is tested with no case written for it.
#include "ScriptTestSupport.h"
#include "script/ScriptCode.h"
#include "script/ScriptOperators.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

namespace OperatorTableTests {

using namespace ScriptOperators;

const char *const Setup = "#A:=7#B:=2#C:=0.1#Z:=0#M:=-3#S:='ab'#T:='abc'#D:=CTOD('15.01.2020')"
                          "#E:=CTOD('10.01.2020')#L:=.T.#AADD('V',4)#AADD('V',0)";
// Whole numbers, fractions, 0, a negative one, written numbers, elements,
// groups, strings, dates, a logical value, a name never given a value.
const char *const Operands[] = {"A", "B", "C", "Z", "M", "3", "0", "0.25", "V[0]", "V[1]", "(A - 1)",
                                "INT(C * 25)", "S", "T", "D", "E", "L", "Q"};

struct Outcome
{
    QString value, messages;
    bool normal = false;
    bool typed = false; // a typed operation in its code
};

bool isTypedOperation(ScriptCode::Op op)
{
    using namespace ScriptCode;
    return op == Num || op == Cmp || op == NumVC || op == NumRC || op == NumVR || op == NumVV || op == NumVE ||
           op == NumVG || op == CmpVC;
}

Outcome run(const QString &statement, bool fast)
{
    ScriptRun::FastPaths = fast;
    auto r = runScript(QString::fromUtf8(Setup) + statement + QStringLiteral("#Y:=1"));
    ScriptRun::FastPaths = true;
    Outcome o{r->var(QStringLiteral("R")) + u'|' + r->var(QStringLiteral("Y")), r->messages(), r->normal()};
    for (const auto &s : r->run->compiledStatements())
        for (const ScriptCode::Op op : s)
            o.typed = o.typed || isTypedOperation(op);
    return o;
}

// The statement both ways: the same outcome; true when the typed run had
// a typed operation in its code.
bool sameBothWays(const QString &statement)
{
    const Outcome fast = run(statement, true), general = run(statement, false);
    EXPECT_EQ(fast.value, general.value) << statement.toStdString();
    EXPECT_EQ(fast.messages, general.messages) << statement.toStdString();
    EXPECT_EQ(fast.normal, general.normal) << statement.toStdString();
    return fast.typed;
}

QString written(const Operator &o)
{
    return QString::fromUtf8(o.written);
}

bool operates(const Operator &o)
{
    return o.pass != NoPass && o.operation != Assignment;
}

TEST(OperatorTable, EachRowIsItsOperatorAndReadsAsItsToken)
{
    for (const Operator &o : Table) {
        EXPECT_EQ(of(o.op).op, o.op);
        if (o.op != OpNone)
            EXPECT_EQ(opOf(QStringView(o.symbol)), o.op) << o.written;
        // Only arithmetic has a meaning over two numbers, only a comparison
        // a truth of an order: any other operator is refused, never taken
        // for another.
        double x = 0;
        bool holds = false;
        EXPECT_EQ(arith(o.op, 6, 3, x), o.operation == Arithmetic) << o.written;
        EXPECT_EQ(comparisonHolds(o.op, 0, holds), o.operation == Comparison) << o.written;
        EXPECT_EQ(typed(o.op), o.operation == Arithmetic || o.operation == Comparison) << o.written;
    }
    for (const char16_t *text : {u"", u"A", u"+", u".T.", u".AND", u"AND", u"\x15+\x15", u"\x01\x01"})
        EXPECT_EQ(opOf(QStringView(text)), OpNone);
    double x = 0;
    EXPECT_FALSE(arith(OpCount, 1, 1, x));
    EXPECT_FALSE(arith(0xff, 1, 1, x));
}

TEST(OperatorTable, EveryOperatorOverEveryKindTheSameBothWays)
{
    for (const Operator &o : Table) {
        if (!operates(o))
            continue;
        const QString op = written(o);
        if (o.operation == Negation) {
            for (const char *x : Operands)
                sameBothWays(QStringLiteral("#R:=.NOT. ") + QString::fromUtf8(x));
            continue;
        }
        for (const char *xs : Operands)
            for (const char *ys : Operands) {
                const QString x = QString::fromUtf8(xs), y = QString::fromUtf8(ys);
                const QString e = x + u' ' + op + u' ' + y;
                sameBothWays(QStringLiteral("#R:=") + e);
                if (o.operation == Comparison)
                    sameBothWays(QStringLiteral("#R:=0#IF ") + e + QStringLiteral("#R:=1#ENDI"));
            }
        // Over two numbers the typed instructions take it.
        if (o.operation == Arithmetic)
            EXPECT_TRUE(sameBothWays(QStringLiteral("#R:=A ") + op + QStringLiteral(" B"))) << o.written;
        else if (o.operation == Comparison)
            EXPECT_TRUE(sameBothWays(QStringLiteral("#R:=0#IF A ") + op + QStringLiteral(" B#R:=1#ENDI")))
                << o.written;
        else
            EXPECT_FALSE(sameBothWays(QStringLiteral("#R:=A ") + op + QStringLiteral(" B"))) << o.written;
    }
}

// Two operators of the table in one expression, each order: the typed
// instructions' precedence is the passes'.
TEST(OperatorTable, PrecedenceOfEveryPairTheSameBothWays)
{
    for (const Operator &p : Table)
        for (const Operator &q : Table) {
            if (!operates(p) || !operates(q) || p.operation == Negation || q.operation == Negation)
                continue;
            for (const char *operands : {"A B C", "M 3 0.25", "C Z B"}) {
                const QStringList n = QString::fromUtf8(operands).split(u' ');
                const QString e = n[0] + u' ' + written(p) + u' ' + n[1] + u' ' + written(q) + u' ' + n[2];
                const bool typedRun = sameBothWays(QStringLiteral("#R:=") + e);
                if (p.operation == Arithmetic && q.operation == Arithmetic)
                    EXPECT_TRUE(typedRun) << e.toStdString();
                sameBothWays(QStringLiteral("#R:=0#IF ") + e + QStringLiteral("#R:=1#ENDI"));
            }
        }
}

// The assignment of the table: any kind of value, as the first of a group.
TEST(OperatorTable, AssignmentTheSameBothWays)
{
    for (const char *x : Operands) {
        sameBothWays(QStringLiteral("#R:=") + QString::fromUtf8(x));
        sameBothWays(QStringLiteral("#R:=") + QString::fromUtf8(x) + QStringLiteral(" + 1"));
    }
}

} // namespace OperatorTableTests
