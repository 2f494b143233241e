// The compiler of an expression: its tokens with their variables, element
// references and built-ins resolved, the order in which its groups are
// evaluated, and the plan of plain arithmetic over numbers with its runner.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "platform/os/NumberText.h"

#include <cmath>
#include <vector>

using namespace ScriptRunParts;

unsigned char ScriptRun::opOf(const QString &t)
{
    const qsizetype n = t.size();
    if (n == 0 || n > 5)
        return OpNone;
    const char16_t c = t.at(0).unicode();
    if (n == 1) {
        switch (c) {
        case 1: return OpAdd;
        case 2: return OpSub;
        case 3: return OpMul;
        case 4: return OpDiv;
        case 5: return OpPow;
        case 6: return OpOpen;
        case 7: return OpClose;
        case 11: return OpSep;
        case 16: return OpEq;
        case 17: return OpGt;
        case 18: return OpLt;
        default: return OpNone;
        }
    }
    if (n == 2) {
        const char16_t d = t.at(1).unicode();
        if (c == 15 && d == 16)
            return OpAssign;
        if (c == 18 && d == 16)
            return OpLe;
        if (c == 17 && d == 16)
            return OpGe;
        if (c == 18 && d == 17)
            return OpNe;
        return OpNone;
    }
    if (c != u'.')
        return OpNone;
    if (t == u".AND.")
        return OpAnd;
    if (t == u".OR.")
        return OpOr;
    if (t == u".NOT.")
        return OpNot;
    return OpNone;
}

ScriptRun::Expr ScriptRun::compile(const QString &f)
{
    Expr e;
    std::vector<QString> texts;
    e.row.emplace_back();
    texts.emplace_back();
    int depth = 1;
    bool prevBlank = true, inQuotes = false;
    auto next = [&](int d) {
        e.row.emplace_back();
        e.row.back().depth = d;
        texts.emplace_back();
    };
    for (const QChar c : f) {
        if (c == Quote)
            inQuotes = !inQuotes;
        else if (!inQuotes && c == u' ') {
            next(depth);
            prevBlank = true;
            continue;
        } else if (!inQuotes && c == Open) {
            ++depth;
            ++e.opens;
            if (!prevBlank) {
                e.row.back().call = true;
                e.row.back().depth = depth;
            }
            next(depth);
            texts.back() = QString(c);
            prevBlank = false;
            continue;
        } else if (!inQuotes && c == Close) {
            next(depth);
            texts.back() = QString(c);
            --depth;
            prevBlank = false;
            continue;
        }
        texts.back() += c;
        e.row.back().depth = depth;
        prevBlank = false;
    }
    e.tooLong = e.row.size() > size_t(MaxSlots);
    for (size_t i = 0; i < e.row.size(); ++i) {
        Slot &s = e.row[i];
        const QString &t = texts[i];
        s.empty = t.isEmpty();
        if (s.empty)
            continue;
        s.tok.v = ScriptValue(t);
        s.tok.op = opOf(t);
        if (s.tok.op == OpAssign)
            e.hasAssign = true;
        const QChar c = t.at(0);
        s.tok.indexed = t.contains(IndexOpen);
        if (startsValue(c))
            (void)s.tok.v.toNumber(); // read the literal once
        else if (s.tok.op == OpNone && c.unicode() > 5 && !s.tok.indexed)
            s.tok.nameId = nameId(t);
        else if (s.tok.op == OpNone && c.unicode() > 5)
            s.tok.ref = elementRef(t);
    }
    for (Slot &s : e.row)
        if (s.call && !s.empty)
            s.tok.builtin = builtinId(s.tok.v.text());
    if (!e.tooLong)
        planGroups(e);
    e.flat = e.opens == 0 && !e.tooLong;
    for (const Slot &s : e.row)
        if (!s.empty && s.tok.op == OpClose)
            e.flat = false;
    if (e.flat) {
        for (const Slot &s : e.row)
            if (!s.empty)
                e.flatTokens.push_back(s.tok);
        planArithmetic(e);
    }
    return e;
}

// Most statements of a loop are plain arithmetic over numbers: "N:=N+1",
// "S:=S+N*2", "N<1000000". Their operator passes come down to the usual
// precedence (times and divide before plus and minus, left to right), so
// such an expression is put in postfix order once; each run checks that
// every operand really is a number and otherwise takes the general passes,
// which also give every message. Only a name, ":=", then operands and the
// operators + - * /, or operands with + - * / and one comparison qualify.
void ScriptRun::planArithmetic(Expr &e)
{
    const std::vector<Tok> &t = e.flatTokens;
    size_t first = 0;
    if (t.size() >= 2 && t[1].op == OpAssign) {
        if (t[0].nameId < 0 || t[0].indexed)
            return;
        first = 2;
    }
    if (t.size() < first + 3 || (t.size() - first) % 2 == 0)
        return;
    auto rank = [](unsigned char op) {
        switch (op) {
        case OpMul: case OpDiv: return 3;
        case OpAdd: case OpSub: return 2;
        case OpLe: case OpGe: case OpNe: case OpGt: case OpLt: case OpEq: return 1;
        default: return 0;
        }
    };
    std::vector<int> out, stack;
    int comparisons = 0;
    for (size_t i = first; i < t.size(); ++i) {
        const Tok &k = t[i];
        if ((i - first) % 2 == 0) {
            // An operand: a number literal or a plain name.
            const QChar c = k.v.first();
            if (k.op != OpNone || k.indexed)
                return;
            if (startsValue(c)) {
                if (c == Quote || k.v.type() != 'N' || !k.v.toNumber())
                    return;
            } else if (k.nameId < 0) {
                return;
            }
            out.push_back(int(i));
            continue;
        }
        const int r = rank(k.op);
        if (r == 0)
            return;
        if (r == 1 && (++comparisons > 1 || first != 0))
            return; // an assigned comparison keeps its own order of passes
        while (!stack.empty() && rank(t[size_t(stack.back())].op) >= r) {
            out.push_back(stack.back());
            stack.pop_back();
        }
        stack.push_back(int(i));
    }
    while (!stack.empty()) {
        out.push_back(stack.back());
        stack.pop_back();
    }
    e.plan = std::move(out);
    e.planTarget = first ? 0 : -1;
}

// Whether a comparison holds for the order cmp of its operands.
bool ScriptRun::comparisonHolds(unsigned char op, int cmp)
{
    switch (op) {
    case OpLe: return cmp <= 0;
    case OpGe: return cmp >= 0;
    case OpNe: return cmp != 0;
    case OpGt: return cmp > 0;
    case OpLt: return cmp < 0;
    case OpEq: return cmp == 0;
    default: return false;
    }
}

// The plan of planArithmetic, on numbers. False when an operand is no
// number or a division by zero is due: the general passes then run the
// expression from the start (nothing has been changed yet).
bool ScriptRun::runArithmetic(const Expr &e, ScriptValue &result)
{
    double stack[MaxSlots];
    int top = 0;
    bool logical = false, truth = false;
    const std::vector<Tok> &t = e.flatTokens;
    // Results go through the number form of the language, as the general
    // passes store them: a fraction keeps 15 significant digits.
    auto stored = [](double x) {
        if (x == 0)
            return 0.0; // no "-0"
        if (std::fabs(x) < 1e15 && x == std::trunc(x))
            return x;
        return *NumberText::parse(scriptNumberText(x));
    };
    for (const int i : e.plan) {
        const Tok &k = t[size_t(i)];
        if (k.op == OpNone) {
            const ScriptValue *v = &k.v;
            if (k.nameId >= 0) {
                const Variable &var = m_vars[size_t(k.nameId)];
                if (!var.defined)
                    return false;
                v = &var.value;
                if (v->isString())
                    return false;
                if (!v->isPendingNumber()) {
                    const QString &s = v->text();
                    if (s.isEmpty() || s.front() == u' ' || s.back() == u' ')
                        return false;
                }
            }
            if (v->type() != 'N' || !v->readNumber(stack[top]))
                return false;
            ++top;
            continue;
        }
        const double b = stack[--top], a = stack[--top];
        double x;
        switch (k.op) {
        case OpAdd: x = a + b; break;
        case OpSub: x = a - b; break;
        case OpMul: x = a * b; break;
        case OpDiv:
            if (b == 0)
                return false;
            x = a / b;
            break;
        default: {
            truth = comparisonHolds(k.op, ScriptProcs::compareValues(a, b));
            logical = true;
            stack[top++] = 0;
            continue;
        }
        }
        if (!std::isfinite(x)) {
            throw Failure::inBox(QStringLiteral("Переполнение при вычислении"));
        }
        stack[top++] = stored(x);
    }
    if (logical) {
        result = ScriptValue::logical(truth);
        return true;
    }
    if (e.planTarget < 0) {
        result = ScriptValue::number(stack[0]);
        return true;
    }
    // A whole number into a defined variable: stored in place, as the
    // assignment would store it.
    Variable &var = m_vars[size_t(t[size_t(e.planTarget)].nameId)];
    if (var.defined && var.value.setWhole(stack[0])) {
        m_lastAssigned.setWhole(stack[0]);
        result = ScriptValue();
        return true;
    }
    assign(t[size_t(e.planTarget)], ScriptValue::number(stack[0]));
    result = ScriptValue();
    return true;
}

// The formula evaluator's order: from the deepest level up, the groups of
// one level from left to right (a group is a run of slots of that level),
// each group's slots falling to the level below once it is evaluated.
void ScriptRun::planGroups(Expr &e)
{
    const size_t n = e.row.size();
    std::vector<int> depth(n);
    std::vector<char> call(n);
    for (size_t i = 0; i < n; ++i) {
        depth[i] = e.row[i].depth;
        call[i] = e.row[i].call;
    }
    int d = 1 + e.opens;
    while (d > 0) {
        size_t i = 0;
        while (i < n) {
            if (depth[i] != d) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < n && depth[j] == d)
                ++j;
            e.groups.push_back(Group{int(i), int(j), call[i] != 0});
            for (size_t k = i; k < j; ++k) {
                depth[k] = d - 1;
                call[k] = 0;
            }
            i = j;
        }
        d = 0;
        for (const int x : depth)
            d = std::max(d, x);
    }
}
