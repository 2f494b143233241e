// The compiler of an expression: its tokens with their variables, element
// references and built-ins resolved, the order in which its groups are
// evaluated, and the plan of plain arithmetic over numbers.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "platform/os/NumberText.h"

#include <cmath>
#include <functional>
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
        if (startsValue(c)) {
            // Read the literal once. A whole number written as the
            // interpreter writes it ("2", not "02" or "2.0") is kept as its
            // number: an argument or an assignment then takes it without
            // copying or reading a text.
            if (const auto x = s.tok.v.toNumber(); x && c != Quote && wholeBelow1E15(*x)) {
                if (scriptNumberText(*x) == t)
                    s.tok.v = ScriptValue::number(*x);
            }
        } else if (s.tok.op == OpNone && c.unicode() > 5 && !s.tok.indexed)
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
    }
    planArithmetic(e);
    return e;
}

// Most statements of a loop are plain arithmetic over numbers: "N:=N+1",
// "S:=S+N*2", "K:=I-INT(I/26)*26+1", "S:=S+A[I]", "N<1000000". Their
// operator passes and groups come down to the usual precedence (times and
// divide before plus and minus, left to right, parentheses first), so such
// an expression is put in postfix order once; each run checks that every
// operand really is a number and otherwise takes the general passes, which
// also give every message. Only a name, ":=", then operands, parentheses,
// INT or ABS of one argument and the operators + - * /, or the same with
// one comparison outside parentheses and no assignment qualify.
void ScriptRun::planArithmetic(Expr &e)
{
    if (e.tooLong)
        return;
    std::vector<const Slot *> t;
    for (const Slot &s : e.row)
        if (!s.empty)
            t.push_back(&s);
    size_t pos = 0;
    if (t.size() >= 2 && t[1]->tok.op == OpAssign) {
        if (t[0]->tok.nameId < 0 || t[0]->tok.indexed || t[0]->call || t[0]->tok.op != OpNone)
            return;
        pos = 2;
    }
    const bool assigned = pos == 2;
    static const int intId = builtinId(QStringLiteral("INT")), absId = builtinId(QStringLiteral("ABS"));
    std::vector<NumStep> out;
    auto opAt = [&](size_t i) { return i < t.size() ? t[i]->tok.op : (unsigned char)(OpNone); };
    // Recursive descent over the tokens; false when the expression is not
    // plain arithmetic.
    std::function<bool()> sum;
    auto operand = [&]() -> bool {
        if (pos >= t.size())
            return false;
        const Slot &s = *t[pos];
        const Tok &k = s.tok;
        if (k.op == OpOpen) {
            ++pos;
            if (!sum() || opAt(pos) != OpClose)
                return false;
            ++pos;
            return true;
        }
        if (k.op != OpNone)
            return false;
        if (s.call) {
            const NumKind kind = k.builtin == intId ? NumInt : k.builtin == absId ? NumAbs : NumOp;
            if (kind == NumOp || k.builtin < 0 || opAt(pos + 1) != OpOpen)
                return false;
            pos += 2;
            if (!sum() || opAt(pos) != OpClose)
                return false;
            ++pos;
            out.push_back(NumStep{kind, OpNone, -1, 0});
            return true;
        }
        const QChar c = k.v.first();
        if (k.callValue) {
            out.push_back(NumStep{NumCall, OpNone, -1, 0});
        } else if (startsValue(c)) {
            double x = 0;
            if (c == Quote || k.v.type() != 'N' || !k.v.readNumber(x))
                return false;
            out.push_back(NumStep{NumConst, OpNone, -1, x});
        } else if (k.nameId >= 0 && !k.indexed) {
            out.push_back(NumStep{NumVar, OpNone, k.nameId, 0});
        } else if (k.ref >= 0) {
            out.push_back(NumStep{NumElem, OpNone, k.ref, 0});
        } else {
            return false;
        }
        ++pos;
        return true;
    };
    auto product = [&]() -> bool {
        if (!operand())
            return false;
        while (opAt(pos) == OpMul || opAt(pos) == OpDiv) {
            const unsigned char op = opAt(pos++);
            if (!operand())
                return false;
            out.push_back(NumStep{NumOp, op, -1, 0});
        }
        return true;
    };
    sum = [&]() -> bool {
        if (!product())
            return false;
        while (opAt(pos) == OpAdd || opAt(pos) == OpSub) {
            const unsigned char op = opAt(pos++);
            if (!product())
                return false;
            out.push_back(NumStep{NumOp, op, -1, 0});
        }
        return true;
    };
    if (!sum())
        return;
    const unsigned char cmp = opAt(pos);
    if (pos < t.size() && !assigned && cmp >= OpLe && cmp <= OpEq) {
        ++pos;
        if (!sum())
            return;
        out.push_back(NumStep{NumOp, cmp, -1, 0});
    }
    // The value must come out of an operation: a lone operand keeps its
    // text ("1.50" stays "1.50"), which the general passes give.
    if (pos != t.size() || out.empty() || out.back().kind == NumConst || out.back().kind == NumVar ||
        out.back().kind == NumElem || out.back().kind == NumCall)
        return;
    e.plan = std::move(out);
    e.code = codeOf(e.plan);
    e.planTarget = assigned ? int(t[0] - e.row.data()) : -1;
    e.planVar = assigned ? t[0]->tok.nameId : -1;
}

// The plan in the form it runs in: each operation with the places of its
// operands and the function made for them.
std::vector<ScriptRun::NumCode> ScriptRun::codeOf(const std::vector<NumStep> &plan)
{
    // Operands waiting for their operation: where each stands. Results of
    // operations are on the run's stack in the same order.
    struct Operand
    {
        NumSrc src = SrcStack;
        int index = -1;
        double value = 0;
        bool whole = false;
    };
    std::vector<Operand> waiting;
    std::vector<NumCode> code;
    for (const NumStep &k : plan) {
        switch (k.kind) {
        case NumConst:
            waiting.push_back({SrcConst, -1, k.value, wholeBelow1E15(k.value)});
            continue;
        case NumVar:
            waiting.push_back({SrcVar, k.index, 0, false});
            continue;
        case NumElem:
            waiting.push_back({SrcElem, k.index, 0, false});
            continue;
        case NumCall:
            waiting.push_back({SrcCall, -1, 0, false});
            continue;
        case NumInt:
        case NumAbs:
        case NumOp:
            break;
        }
        NumCode c;
        c.kind = k.kind;
        c.op = k.op;
        if (k.kind == NumOp) {
            const Operand b = waiting.back();
            waiting.pop_back();
            c.srcB = b.src, c.b = b.index, c.cb = b.value, c.wholeB = b.whole;
        }
        const Operand a = waiting.back();
        waiting.pop_back();
        c.srcA = a.src, c.a = a.index, c.ca = a.value, c.wholeA = a.whole;
        code.push_back(c);
        waiting.push_back({});
    }
    for (size_t i = 0; i + 1 < code.size(); ++i)
        code[i].intNext = code[i].kind == NumOp && code[i + 1].kind == NumInt && code[i + 1].srcA == SrcStack;
    for (NumCode &c : code) {
        c.run = numFunction(c);
        if (!c.run)
            return {};
    }
    return code;
}

// A group of the operator passes over numbers only: operands (numbers
// written, variables, array elements, values of groups and calls) and the
// operators + - * /, after a name and ":=" or with one comparison. Times
// and divide come first, then plus and minus, each left to right, every
// result stored as the passes store it. False when the group is of another
// shape, an operand is no number, or a division by zero or an overflow is
// due: the general passes then take the group from the start, unchanged.
bool ScriptRun::operateNumbers(const Tok *const *toks, size_t m, ScriptValue &result)
{
    if (m > size_t(MaxSlots) || m < 3)
        return false;
    size_t first = 0;
    if (toks[1]->op == OpAssign) {
        const Tok &t = *toks[0];
        if (t.nameId < 0 || t.indexed || t.op != OpNone)
            return false;
        first = 2;
    }
    if ((m - first) % 2 == 0 || m < first + 3)
        return false;
    auto operand = [&](const Tok &k, double &x) {
        if (k.op != OpNone)
            return false;
        if (startsValue(k.v.first()))
            return plainNumber(k.v, x);
        if (k.nameId >= 0 && !k.indexed) {
            const Variable &var = m_vars[size_t(k.nameId)];
            return var.defined && plainNumber(var.value, x);
        }
        if (k.ref >= 0) {
            const int el = elementAt(k.ref);
            return el >= 0 && plainNumber(m_elems[size_t(el)].value, x);
        }
        return false;
    };
    // One side: terms of products, summed left to right.
    auto side = [&](size_t from, size_t to, double &out) {
        double acc = 0, term = 0;
        unsigned char sumOp = OpNone;
        if (!operand(*toks[from], term))
            return false;
        for (size_t i = from + 1; i + 1 < to; i += 2) {
            const unsigned char op = toks[i]->op;
            double x;
            if (!operand(*toks[i + 1], x))
                return false;
            if (op == OpMul || op == OpDiv) {
                if (op == OpDiv && x == 0)
                    return false;
                const double y = op == OpMul ? term * x : term / x;
                if (!std::isfinite(y))
                    return false;
                term = stored(y);
                continue;
            }
            if (op != OpAdd && op != OpSub)
                return false;
            if (sumOp == OpNone) {
                acc = term;
            } else {
                const double y = sumOp == OpAdd ? acc + term : acc - term;
                if (!std::isfinite(y))
                    return false;
                acc = stored(y);
            }
            sumOp = op;
            term = x;
        }
        if (sumOp == OpNone) {
            out = term;
        } else {
            const double y = sumOp == OpAdd ? acc + term : acc - term;
            if (!std::isfinite(y))
                return false;
            out = stored(y);
        }
        return true;
    };
    size_t cmpAt = 0;
    for (size_t i = first + 1; i < m; i += 2) {
        const unsigned char op = toks[i]->op;
        if (op >= OpLe && op <= OpEq) {
            if (cmpAt || first)
                return false; // an assigned comparison keeps its own order of passes
            cmpAt = i;
        }
    }
    double a;
    if (!cmpAt) {
        if (!side(first, m, a))
            return false;
    } else {
        double b;
        if (!side(first, cmpAt, a) || !side(cmpAt + 1, m, b))
            return false;
        result = ScriptValue::logical(comparisonHolds(toks[cmpAt]->op, ScriptProcs::compareValues(a, b)));
        return true;
    }
    if (!first) {
        result = ScriptValue::number(a);
        return true;
    }
    Variable &var = m_vars[size_t(toks[0]->nameId)];
    if (var.defined && var.value.setWhole(a)) {
        lastIsNumber(a == 0 ? 0.0 : a); // as setWhole stored it, no "-0"
    } else {
        assign(*toks[0], ScriptValue::number(a));
    }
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
