/*
 * Checks the language's expressions by running small scripts and reading back variables, messages
 * and interpreter globals. One table of cases fixes the text of each result and another the
 * message of each type error; the tests after them cover assignment, conversion errors, the order
 * of nested calls and the length limit. A failed operation arrives in the host's notices, a failed
 * conversion in its errors, and after either the next statement must not run.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace ExpressionTests {

using Case = ResultCase; // an expression

class ExpressionValue : public ResultSuite
{
};

TEST_P(ExpressionValue, GivesTheValue)
{
    // The expression is set in parentheses so that a comparison is evaluated whole before the
    // assignment takes its value. Notices are checked as well, since a failed run still assigns R.
    const auto r = runCase(QStringLiteral("#A:=5#B:=2#S:='ab'#D:=CTOD('15.01.2020')#R:=("), QStringLiteral(")"));
    EXPECT_TRUE(r->host.notices.isEmpty()) << r->messages().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Operators, ExpressionValue, ::testing::Values(
    Case{"2 + 3 * 4 ^ 2", "50"},
    Case{"(2 + 3) * 4", "20"},
    Case{"2 ^ 3 ^ 2", "64"},
    Case{"2 ^ (-1)", "0.5"},
    Case{"2 ^ 0", "1"},
    Case{"7 / 2", "3.5"},
    Case{"1 / 3", "0.333333333333333"},
    Case{"0.1 + 0.2", "0.3"},
    Case{"(0.1 + 0.2) = 0.3", ".T."},
    Case{"1E15 * 1", "1E15"},
    Case{"0.00001 * 1", "0.00001"},
    Case{"0.000001 * 1", "1E-6"},
    Case{"A - B", "3"},
    Case{"- A + 1", "-4"},
    Case{"A * (-B)", "-10"},
    Case{"S + 'cd'", "'abcd'"},
    Case{"S + ''", "'ab'"},
    Case{"D + 30", "14.02.2020"},
    Case{"D - 15", "31.12.2019"},
    Case{"D - CTOD('01.01.2020')", "14"},
    Case{"(D - CTOD('01.01.2020')) * 2", "28"},
    Case{"(1 < 2) .AND. (2 < 3)", ".T."},
    Case{"(1 > 2) .OR. (2 < 3)", ".T."},
    Case{"(1 > 2) .OR. (2 > 3)", ".F."},
    Case{".NOT. (1 > 2)", ".T."},
    Case{".NOT. .T.", ".F."},
    Case{"A <= 5", ".T."},
    Case{"A >= 6", ".F."},
    Case{"A <> 5", ".F."},
    Case{"S = 'ab'", ".T."},
    Case{"S = 'AB'", ".F."},
    Case{"D > CTOD('14.01.2020')", ".T."},
    Case{"10 > 9", ".T."},
    Case{"(A > B)", ".T."},
    Case{"UNDEFINED", "UNDEFINED"},
    Case{"undefined name", "UNDEFINEDNAME"},
    Case{".5", ".5"},
    Case{"ABS(-3)", "3"},
    Case{"MAX(ABS(-2), 1)", "2"},
    Case{"abs( - 3 ) + Max ( 1 , 2 )", "5"},
    Case{"'it''s'", "'it''s'"},
    Case{"'a b' + ' C'", "'a b C'"},
    Case{"1 - 2 - 3", "-4"},
    Case{"100000 * 100000 * 100000", "1E15"},
    Case{"999999999999999 + 0", "999999999999999"},
    Case{"2 * 0.5", "1"},
    Case{"-0 * 1", "0"}));

struct ErrorCase
{
    const char *expression;
    const char *message; // the second line of the message
};

class ExpressionError : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ExpressionError, StopsTheRunWithTheMessage)
{
    const ErrorCase c = GetParam();
    // R is the third statement, hence the 3 in the expected message. Z is the fourth and shows
    // whether the run went on.
    auto r = runScript(QStringLiteral("#A:=5#S:='ab'#R:=(") + QString::fromUtf8(c.expression) + QStringLiteral(")#Z:=1"));
    ASSERT_EQ(r->host.notices.size(), 1) << c.expression << r->messages().toStdString();
    EXPECT_EQ(shownValue(r->host.notices[0]),
              QStringLiteral("Ошибка в строке 3|") + QString::fromUtf8(c.message) + u'|')
        << c.expression;
    EXPECT_FALSE(r->normal());
    EXPECT_FALSE(r->run->hasVariable(QStringLiteral("Z")));
    // The assignment is still performed, with the empty value.
    EXPECT_TRUE(r->run->hasVariable(QStringLiteral("R")));
    // Together with hasVariable this tells a variable that holds an empty text from one that was
    // not assigned.
    EXPECT_EQ(r->var(QStringLiteral("R")), QString());
    EXPECT_EQ(InterpStopRequested, 1);
}

// A message names the left operand, then the right, with a letter for the kind: N number, C text,
// D date, B logical, U no known value. So Q, which is not assigned, shows its own name, and the
// absent left side of < 1 shows as nothing. Two logical values cannot be compared even with =, and
// < is refused for two texts.
INSTANTIATE_TEST_SUITE_P(TypeRules, ExpressionError, ::testing::Values(
    ErrorCase{"1 / 0", "Деление на ноль: 1 (N)  и  0 (N)"},
    ErrorCase{"S + 1", "Сложение несовместимых типов: 'ab' (C)  и  1 (N)"},
    ErrorCase{"1 + S", "Сложение несовместимых типов: 1 (N)  и  'ab' (C)"},
    ErrorCase{"1 + .T.", "Сложение несовместимых типов: 1 (N)  и  .T. (B)"},
    ErrorCase{"Q + 1", "Сложение несовместимых типов: Q (U)  и  1 (N)"},
    ErrorCase{"CTOD('01.01.2020') + CTOD('01.01.2020')", "Сложение несовместимых типов: 01.01.2020 (D)  и  01.01.2020 (D)"},
    ErrorCase{"S - S", "Вычитание несовместимых типов: 'ab' (C)  и  'ab' (C)"},
    ErrorCase{"CTOD('01.01.2020') - S", "Вычитание несовместимых типов: 01.01.2020 (D)  и  'ab' (C)"},
    ErrorCase{"S * 2", "Умножение несовместимых типов: 'ab' (C)  и  2 (N)"},
    ErrorCase{"S / 2", "Деление несовместимых типов: 'ab' (C)  и  2 (N)"},
    ErrorCase{"S ^ 2", "Возвед. в степень несовместимых типов: 'ab' (C)  и  2 (N)"},
    ErrorCase{"(1 = 1) = (2 = 2)", "Сравнение = для несовместимых типов: .T. (B)  и  .T. (B)"},
    ErrorCase{"S < 'b'", "Сравнение < для несовместимых типов: 'ab' (C)  и  'b' (C)"},
    ErrorCase{"S <= 1", "Сравнение <= для несовместимых типов: 'ab' (C)  и  1 (N)"},
    ErrorCase{"S >= 1", "Сравнение >= для несовместимых типов: 'ab' (C)  и  1 (N)"},
    ErrorCase{"S > 1", "Сравнение > для несовместимых типов: 'ab' (C)  и  1 (N)"},
    ErrorCase{"S <> 1", "Сравнение <> для несовместимых типов: 'ab' (C)  и  1 (N)"},
    ErrorCase{"2 + - 3", "Сложение несовместимых типов: 2 (N)  и  \x02 (U)"},
    ErrorCase{"< 1", "Сравнение < для несовместимых типов:  (U)  и  1 (N)"}));

TEST(Expression, AssignmentLeavesNoValueAndTakesTheNamedValue)
{
    auto ok = runScript(QStringLiteral("#1+1#X:=5#S:='q'#T:=S#U:=(1>2)#W:=-S"));
    // A minus before a string is no unary minus: the subtraction fails.
    EXPECT_FALSE(ok->normal());
    // The 2 comes from 1+1; the assignments after it do not replace it.
    EXPECT_EQ(ok->run->lastValue(), QStringLiteral("2"));
    EXPECT_EQ(ok->var(QStringLiteral("T")), QStringLiteral("'q'"));
    EXPECT_EQ(ok->var(QStringLiteral("U")), QStringLiteral(".F."));
    // The names come in the order of their first assignment. W is absent, unlike R in the
    // parenthesised failures above.
    EXPECT_EQ(ok->run->variableNames(), (QStringList{"X", "S", "T", "U"}));
    // value(0) gives an empty text when there is no notice, so the check fails without reading
    // past the list.
    EXPECT_TRUE(ok->host.notices.value(0).contains(QStringLiteral("Вычитание несовместимых типов: ")));
    auto fine = runScript(QStringLiteral("#1+1#X:=5"));
    // The global belongs to the latest run, so it is read before the next runScript.
    EXPECT_EQ(LastScriptResult, QStringLiteral("2"));

    auto r = runScript(QStringLiteral("#V:=A > B"));
    // Without parentheses the assignment takes A's own text and the
    // comparison is left without its left operand.
    EXPECT_EQ(r->var(QStringLiteral("V")), QStringLiteral("A"));
    ASSERT_EQ(r->host.notices.size(), 1);
    EXPECT_TRUE(r->host.notices[0].contains(QStringLiteral("Сравнение > для несовместимых типов: ")));
}

TEST(Expression, ConversionFailuresEndTheRun)
{
    // The exponent has to convert to a whole number, so 0.5 fails as a conversion and arrives in
    // errors, not in notices.
    auto r = runScript(QStringLiteral("#X:=2 ^ 0.5#Y:=1"));
    EXPECT_EQ(r->host.errors, QStringList{QStringLiteral("\"0.5\" - неверное целое число")});
    EXPECT_FALSE(r->normal());
    EXPECT_FALSE(r->run->hasVariable(QStringLiteral("Y")));

    // 31 February does not exist. Only the number of errors is checked here, not their wording.
    auto d = runScript(QStringLiteral("#X:=CTOD('31.02.2020') + 1#Y:=1"));
    EXPECT_EQ(d->host.errors.size(), 1);
    EXPECT_FALSE(d->run->hasVariable(QStringLiteral("Y")));

    auto n = runScript(QStringLiteral("#X:=CTON('1-2') + 1"));
    EXPECT_EQ(n->host.errors, QStringList{QStringLiteral("\"1-2\" - неверное число")});
}

TEST(Expression, DeepestGroupsFirstLeftToRight)
{
    // Each call writes the order it ran in; inner calls before outer ones,
    // groups of one depth from left to right.
    auto r = runScript(QStringLiteral(
        "#R:=IIF(.T., 1, AADD('L', 3)) + IIF(.T., 1, IIF(.T., 1, AADD('L', 1)) + IIF(.T., 1, AADD('L', 2)))"
        "#N:=LENM('L')"));
    // The call with 3 stands first but only one level deep, while the other two sit inside a
    // second IIF. The array must therefore hold 1, 2, 3 and not 3, 1, 2.
    EXPECT_EQ(r->var(QStringLiteral("N")), QStringLiteral("3")) << r->messages().toStdString();
    // Each IIF picks 1, so R is 1 + 1. The AADD calls in the branches not chosen have run all the
    // same: arguments are evaluated before IIF chooses.
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("2"));
    const auto e = r->run->arrayElements();
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].second, QStringLiteral("1"));
    EXPECT_EQ(e[1].second, QStringLiteral("2"));
    EXPECT_EQ(e[2].second, QStringLiteral("3"));
}

TEST(Expression, TooManySlotsIsAnError)
{
    // 121 ones and 120 plus signs make 241 parts, well over 201. The second script has 99 ones and
    // 98 signs, 197 parts, and must still give its sum.
    QString e = QStringLiteral("#X:=1");
    for (int i = 0; i < 120; ++i)
        e += QStringLiteral("+1");
    e += QStringLiteral("#Y:=1");
    auto r = runScript(e);
    ASSERT_EQ(r->host.notices.size(), 1);
    EXPECT_TRUE(r->host.notices[0].startsWith(QStringLiteral("Ошибка в строке 1|Выражение длиннее 201")));
    EXPECT_FALSE(r->run->hasVariable(QStringLiteral("Y")));

    QString ok = QStringLiteral("#X:=1");
    for (int i = 0; i < 98; ++i)
        ok += QStringLiteral("+1");
    auto r2 = runScript(ok);
    EXPECT_EQ(r2->var(QStringLiteral("X")), QStringLiteral("99"));
}

// A runaway nesting is refused as soon as the limit is passed, not read to
// its end first (a million levels once took seconds and a gigabyte).
TEST(Expression, DeepNestingIsRefusedAtTheLimit)
{
    // Hides the namespace's Case inside this test. open and close are each repeated depth times
    // around a single 1.
    struct Case
    {
        const char *what, *open, *close;
        int depth;
    };
    // The last case is small on purpose: 60 levels must already pass 201, as a level of IIF( takes
    // several slots.
    const Case cases[] = {
        {"IIF( a million deep", "IIF(.T., ", ", 0)", 1'000'000},
        {"parentheses a million deep", "(", ")", 1'000'000},
        {"IIF( just past the limit", "IIF(.T., ", ", 0)", 60},
    };
    for (const Case &c : cases) {
        const QString e = QStringLiteral("#X:=") + QString::fromLatin1(c.open).repeated(c.depth) + u'1'
                          + QString::fromLatin1(c.close).repeated(c.depth) + QStringLiteral("#Y:=1");
        auto r = runScript(e);
        ASSERT_EQ(r->host.notices.size(), 1) << c.what << r->messages().toStdString();
        EXPECT_TRUE(r->host.notices[0].startsWith(QStringLiteral("Ошибка в строке 1|Выражение длиннее 201"))) << c.what;
        EXPECT_FALSE(r->run->hasVariable(QStringLiteral("Y"))) << c.what;
    }
}

} // namespace ExpressionTests
