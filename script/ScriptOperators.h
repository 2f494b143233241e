#pragma once
// The operators of the language in one table: the token each is written
// as, the pass of the operator evaluator that applies it (its precedence),
// the kinds of operand it takes, its message, and whether the typed
// instructions do it over two numbers. The compiler reads a token's
// operator here, the general passes take the passes in the table's order,
// and the typed instructions' compiler takes the same precedence; the
// meaning over numbers is arith() (and power()), shared by both roads.
//
// An operator is added as a row of the table and a case of arith() (an
// operation on two numbers) or of the general passes' apply (any other).
#include "ScriptValue.h"

#include <QStringView>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace ScriptOperators {

enum Op : unsigned char {
    OpNone, OpAdd, OpSub, OpMul, OpDiv, OpPow, OpAssign, OpLe, OpGe, OpNe, OpGt, OpLt, OpEq,
    OpAnd, OpOr, OpNot, OpSep, OpOpen, OpClose, OpCount
};

// The passes of the operator evaluator, in their order: each applies its
// operators in one sweep from left to right, after every earlier pass.
enum Pass : unsigned char { NoPass, PowerPass, ProductPass, SumPass, AssignPass, LogicPass };
inline constexpr Pass Passes[] = {PowerPass, ProductPass, SumPass, AssignPass, LogicPass};

// What an operator does: the typed instructions take Arithmetic and
// Comparison over two numbers; the general passes all of them.
enum Operation : unsigned char {
    Punctuation, // a parenthesis or a separator: no operation
    Arithmetic,  // arith() of two numbers (and the kinds of its row beside)
    Raise,       // power() of a number by a whole number
    Comparison,  // comparisonHolds() of the order of two operands
    Logic,       // of logical values, no kinds checked
    Negation,    // of the logical value to its right
    Assignment,  // the first of a group: its left operand given its right one
};

struct Operator
{
    Op op;
    char16_t symbol[6]; // the token as the formatter writes it
    Pass pass;
    Operation operation;
    // The kind pairs (left type, right type) it takes, "NN DN CC"; an
    // operation of no kinds checks none.
    const char *kinds;
    const char *message;       // of any other kinds
    const char *byZero;        // of a right operand 0, where it is refused
    bool wholeExact;           // two whole numbers give a whole one, exact below 1E15
    const char *written;       // as the script writes it, for the tests
};

using namespace ScriptCodes;

inline constexpr Operator Table[] = {
    {OpNone, {}, NoPass, Punctuation, "", nullptr, nullptr, false, ""},
    {OpAdd, {Plus.unicode()}, SumPass, Arithmetic, "NN DN CC", "Сложение несовместимых типов@", nullptr, true, "+"},
    {OpSub, {Minus.unicode()}, SumPass, Arithmetic, "NN DN DD", "Вычитание несовместимых типов@", nullptr, true, "-"},
    {OpMul, {Times.unicode()}, ProductPass, Arithmetic, "NN", "Умножение несовместимых типов@", nullptr, true, "*"},
    {OpDiv, {Divide.unicode()}, ProductPass, Arithmetic, "NN", "Деление несовместимых типов@", "Деление на ноль@", false,
     "/"},
    {OpPow, {Power.unicode()}, PowerPass, Raise, "NN", "Возвед. в степень несовместимых типов@", nullptr, false, "^"},
    {OpAssign, {Colon.unicode(), Equal.unicode()}, AssignPass, Assignment, "", nullptr, nullptr, false, ":="},
    {OpLe, {Less.unicode(), Equal.unicode()}, LogicPass, Comparison, "NN DD", "Сравнение <= для несовместимых типов@",
     nullptr, false, "<="},
    {OpGe, {Greater.unicode(), Equal.unicode()}, LogicPass, Comparison, "NN DD",
     "Сравнение >= для несовместимых типов@", nullptr, false, ">="},
    {OpNe, {Less.unicode(), Greater.unicode()}, LogicPass, Comparison, "NN DD CC",
     "Сравнение <> для несовместимых типов@", nullptr, false, "<>"},
    {OpGt, {Greater.unicode()}, LogicPass, Comparison, "NN DD", "Сравнение > для несовместимых типов@", nullptr, false,
     ">"},
    {OpLt, {Less.unicode()}, LogicPass, Comparison, "NN DD", "Сравнение < для несовместимых типов@", nullptr, false,
     "<"},
    {OpEq, {Equal.unicode()}, LogicPass, Comparison, "NN DD CC", "Сравнение = для несовместимых типов@", nullptr, false,
     "="},
    {OpAnd, {u'.', u'A', u'N', u'D', u'.'}, LogicPass, Logic, "", nullptr, nullptr, false, ".AND."},
    {OpOr, {u'.', u'O', u'R', u'.'}, LogicPass, Logic, "", nullptr, nullptr, false, ".OR."},
    {OpNot, {u'.', u'N', u'O', u'T', u'.'}, LogicPass, Negation, "", nullptr, nullptr, false, ".NOT."},
    {OpSep, {Comma.unicode()}, NoPass, Punctuation, "", nullptr, nullptr, false, ","},
    {OpOpen, {Open.unicode()}, NoPass, Punctuation, "", nullptr, nullptr, false, "("},
    {OpClose, {Close.unicode()}, NoPass, Punctuation, "", nullptr, nullptr, false, ")"},
};
static_assert(sizeof(Table) / sizeof(Table[0]) == OpCount);

constexpr bool tableInOrder()
{
    for (int i = 0; i < OpCount; ++i)
        if (Table[i].op != i)
            return false;
    return true;
}
static_assert(tableInOrder(), "a row's place is its operator");

inline constexpr const Operator &of(unsigned char op)
{
    return Table[op < OpCount ? op : 0];
}

// The operators of a pass as a mask of bits by operator.
constexpr unsigned operatorsOf(Pass pass)
{
    unsigned mask = 0;
    for (const Operator &o : Table)
        if (o.pass == pass && o.op != OpNone)
            mask |= 1u << o.op;
    return mask;
}
static_assert(OpCount <= 32);
struct PassMasks
{
    unsigned mask[sizeof(Passes) / sizeof(Passes[0])];
    constexpr unsigned operator[](size_t k) const { return mask[k]; }
};
constexpr PassMasks passMasks()
{
    PassMasks p{};
    for (size_t k = 0; k < sizeof(Passes) / sizeof(Passes[0]); ++k)
        p.mask[k] = operatorsOf(Passes[k]);
    return p;
}
// The operators of each pass of Passes.
inline constexpr PassMasks PassOperators = passMasks();

// The place in Passes of the last pass of arithmetic: the passes up to it
// make a number of numbers, the typed instructions' sums.
constexpr int lastArithmeticPass()
{
    int last = -1;
    for (int k = 0; k < int(sizeof(Passes) / sizeof(Passes[0])); ++k)
        for (const Operator &o : Table)
            if (o.pass == Passes[k] && o.operation == Arithmetic)
                last = k;
    return last;
}
inline constexpr int LastArithmeticPass = lastArithmeticPass();

// Whether the operator takes a left operand of type lt and a right one of rt.
inline bool takes(const Operator &o, char lt, char rt)
{
    for (const char *k = o.kinds; k[0] && k[1]; k += k[2] ? 3 : 2)
        if (k[0] == lt && k[1] == rt)
            return true;
    return false;
}

// Whether the typed instructions do the operator over two numbers.
inline constexpr bool typed(unsigned char op)
{
    const Operation o = of(op).operation;
    return o == Arithmetic || o == Comparison;
}

// Whether a token that begins with c is an arithmetic operator's code (or
// none): such a token has no type and is never looked up as a name.
inline constexpr bool arithmeticCode(QChar c)
{
    return c.unicode() <= Power.unicode();
}

// The operator the token text reads as; OpNone for any other text.
inline unsigned char opOf(QStringView t)
{
    const qsizetype n = t.size();
    if (n == 0 || n > 5)
        return OpNone;
    // Operators begin with a code below the space or with the point.
    const char16_t c = t.at(0).unicode();
    if (c >= 32 && c != u'.')
        return OpNone;
    for (const Operator &o : Table)
        if (o.symbol[0] == c && QStringView(o.symbol) == t)
            return o.op;
    return OpNone;
}

// The meaning of an arithmetic operator on two numbers, for the passes and
// the typed instructions alike: false, x unset, for an operator that is no
// arithmetic one. A divisor 0 is refused by the caller (the row's byZero).
[[gnu::always_inline]] constexpr bool arith(unsigned char op, double a, double b, double &x)
{
    switch (op) {
    case OpAdd: x = a + b; return true;
    case OpSub: x = a - b; return true;
    case OpMul: x = a * b; return true;
    case OpDiv: x = a / b; return true;
    default: return false;
    }
}

// A number raised to a whole power: multiplied n times, divided for n < 0.
inline double power(double b, long long n)
{
    if (std::llabs(n) > 4096)
        return std::pow(b, double(n));
    double x = 1;
    if (n > 0)
        for (long long k = 0; k < n; ++k)
            x *= b;
    else
        for (long long k = 0; k < -n; ++k)
            x /= b;
    return x;
}

// Whether a comparison holds for the order cmp of its operands, into
// holds; false, holds unset, for an operator that compares nothing.
[[gnu::always_inline]] constexpr bool comparisonHolds(unsigned char op, int cmp, bool &holds)
{
    switch (op) {
    case OpLe: holds = cmp <= 0; return true;
    case OpGe: holds = cmp >= 0; return true;
    case OpNe: holds = cmp != 0; return true;
    case OpGt: holds = cmp > 0; return true;
    case OpLt: holds = cmp < 0; return true;
    case OpEq: holds = cmp == 0; return true;
    default: return false;
    }
}

} // namespace ScriptOperators
