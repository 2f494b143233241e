// The general evaluation of a group: its tokens as they stand once the
// groups before it have their values, and the operator passes in the
// language's order, with their type messages.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "shell/DateProcedures.h"
#include "shell/ProgramState.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace ScriptRunParts;

// ---------------------------------------------------------------- groups

// A group's tokens from member from to member to, as the evaluator collects
// them: tokens as written, and the values of groups that are not empty and
// read as no parenthesis.
void ScriptRun::gather(const GroupCode &g, size_t from, size_t to)
{
    m_group.clear();
    for (size_t i = from; i < to; ++i) {
        const Member &m = g.members[i];
        if (m.tok) {
            m_group.push_back(m.tok);
            continue;
        }
        const Tok &r = m_vals[size_t(m_base + m.result)];
        if (!r.v.isEmpty() && r.op != OpOpen && r.op != OpClose)
            m_group.push_back(&r);
    }
}

// ---------------------------------------------------------------- operator evaluator

void ScriptRun::typeError(const QString &message, const ScriptValue &l, char lt, const ScriptValue &r, char rt)
{
    // The "@" that ends each operator's message marks where its operands
    // follow; the user reads a colon there, not the mark.
    QString head = message;
    if (head.endsWith(u'@'))
        head.chop(1);
    m_host.showNotice(lineText(),
                      head + QStringLiteral(": ") + shown(l.text()) + QStringLiteral(" (") + QChar(lt ? lt : 'U') +
                          QStringLiteral(")  и  ") + shown(r.text()) + QStringLiteral(" (") + QChar(rt ? rt : 'U') +
                          u')',
                      QString(), QString());
    InterpStopRequested = 1;
}

ScriptValue ScriptRun::operate(const Tok *const *toks, size_t count)
{
    const size_t m = std::min(count, size_t(MaxSlots));
    unsigned present = 0; // the operators of the group: passes without any are skipped
    if (m_ops.size() < m)
        m_ops.resize(m);
    OpTok *ops = m_ops.data();
    // The values looked up are let go at the end: a text held here would be
    // copied by the next statement that appends to it.
    struct Release
    {
        OpTok *ops;
        size_t m;
        ~Release()
        {
            for (size_t i = 0; i < m; ++i)
                if (ops[i].p == &ops[i].own)
                    ops[i].own = ScriptValue();
        }
    } release{ops, m};
    for (size_t i = 0; i < m; ++i) {
        const Tok &t = *toks[i];
        OpTok &o = ops[i];
        o.p = &t.v;
        o.nameId = t.nameId;
        o.ref = t.ref;
        o.op = t.op;
        o.type = 0;
        o.target = o.empty = false;
        o.indexed = t.indexed;
        present |= 1u << t.op;
    }
    for (size_t i = 1; i < m; ++i)
        if (ops[i].op == OpAssign)
            ops[i - 1].target = true;
    for (size_t i = 0; i < m; ++i) {
        OpTok &o = ops[i];
        const QChar c = o.v().first();
        if (c.unicode() <= 5)
            continue; // the arithmetic operators have no type
        // Operator tokens are no names: they stay themselves.
        if (!o.target && !startsValue(c) && o.op == OpNone)
            o.set(lookup(o.v(), o.nameId, o.indexed, o.ref));
        o.type = o.v().type();
    }
    auto left = [&](size_t i) -> int {
        for (size_t k = i; k-- > 0;)
            if (!ops[k].empty)
                return int(k);
        return -1;
    };
    auto right = [&](size_t i) -> int {
        for (size_t k = i + 1; k < m; ++k)
            if (!ops[k].empty)
                return int(k);
        return -1;
    };
    static const ScriptValue none;
    auto val = [&](int k) -> const ScriptValue & { return k >= 0 ? ops[k].v() : none; };
    auto typ = [&](int k) -> char { return k >= 0 ? ops[k].type : char(0); };
    auto pair = [&](int l, int r, char a, char b) { return typ(l) == a && typ(r) == b; };
    auto put = [&](int l, size_t i, int r, ScriptValue v) {
        // Result into the left operand; the operator and the right one go.
        if (l >= 0)
            ops[l].set(std::move(v));
        else
            ops[i].set(std::move(v));
        if (l >= 0)
            ops[i].empty = true;
        if (r >= 0)
            ops[r].empty = true;
    };
    auto checked = [&](double x) {
        if (!std::isfinite(x)) {
            throw Failure::inBox(QStringLiteral("Переполнение при вычислении"));
        }
        return ScriptValue::number(x);
    };

    auto has = [&](std::initializer_list<Op> list) {
        for (const Op o : list)
            if (present & (1u << o))
                return true;
        return false;
    };
    // a. Power
    for (size_t i = 0, e = has({OpPow}) ? m : 0; i < e; ++i) {
        if (ops[i].empty || ops[i].op != OpPow)
            continue;
        const int l = left(i), r = right(i);
        if (!pair(l, r, 'N', 'N')) {
            typeError(QStringLiteral("Возвед. в степень несовместимых типов@"), val(l), typ(l), val(r), typ(r));
            return {};
        }
        const qint64 n = wholeOf(val(r));
        const double b = numberOf(val(l));
        double x = 1;
        if (std::llabs(n) > 4096)
            x = std::pow(b, double(n));
        else if (n > 0)
            for (qint64 k = 0; k < n; ++k)
                x *= b;
        else
            for (qint64 k = 0; k < -n; ++k)
                x /= b;
        put(l, i, r, checked(x));
    }
    // b. Times and divide
    for (size_t i = 0, e = has({OpMul, OpDiv}) ? m : 0; i < e; ++i) {
        if (ops[i].empty || (ops[i].op != OpMul && ops[i].op != OpDiv))
            continue;
        const int l = left(i), r = right(i);
        const bool mul = ops[i].op == OpMul;
        if (!pair(l, r, 'N', 'N')) {
            typeError(mul ? QStringLiteral("Умножение несовместимых типов@") : QStringLiteral("Деление несовместимых типов@"),
                      val(l), typ(l), val(r), typ(r));
            return {};
        }
        const double a = numberOf(val(l)), b = numberOf(val(r));
        if (!mul && b == 0) {
            typeError(QStringLiteral("Деление на ноль@"), val(l), typ(l), val(r), typ(r));
            return {};
        }
        put(l, i, r, checked(arith(ops[i].op, a, b)));
    }
    // c. Plus and minus
    for (size_t i = 0, e = has({OpAdd, OpSub}) ? m : 0; i < e; ++i) {
        if (ops[i].empty || (ops[i].op != OpAdd && ops[i].op != OpSub))
            continue;
        const int l = left(i), r = right(i);
        const char lt = typ(l), rt = typ(r);
        if (ops[i].op == OpAdd) {
            if (lt == 'N' && rt == 'N') {
                const double a = numberOf(val(l)), b = numberOf(val(r)); // the left one read first
                put(l, i, r, checked(arith(OpAdd, a, b)));
            } else if (lt == 'D' && rt == 'N') {
                put(l, i, r, ScriptValue(DateToText(dateOf(val(l).text()).addDays(wholeOf(val(r))))));
            } else if (lt == 'C' && rt == 'C') {
                const ScriptValue &a = val(l), &b = val(r);
                if (a.isString() && b.isString()) {
                    if (a.content().size() + b.content().size() + 4 > MaxTextLength)
                        fail(QStringLiteral("Слишком длинная строка"));
                    ScriptValue joined = a;
                    joined.appendString(b);
                    put(l, i, r, std::move(joined));
                } else {
                    const QString &x = a.text(), &y = b.text();
                    if (x.size() + y.size() > MaxTextLength)
                        fail(QStringLiteral("Слишком длинная строка"));
                    put(l, i, r, ScriptValue(x.left(x.size() - 1) + y.mid(1)));
                }
            } else {
                typeError(QStringLiteral("Сложение несовместимых типов@"), val(l), lt, val(r), rt);
                return {};
            }
            continue;
        }
        if (rt == 'N' && lt != 'N' && lt != 'D') {
            // Unary minus: the number itself is negated, the left one stays.
            ops[r].set(checked(-numberOf(val(r))));
            ops[i].empty = true;
            continue;
        }
        if (lt == 'N' && rt == 'N') {
            const double a = numberOf(val(l)), b = numberOf(val(r));
            put(l, i, r, checked(arith(OpSub, a, b)));
        } else if (lt == 'D' && rt == 'N') {
            put(l, i, r, ScriptValue(DateToText(dateOf(val(l).text()).addDays(-wholeOf(val(r))))));
        } else if (lt == 'D' && rt == 'D') {
            const qint64 days = dateOf(val(r).text()).daysTo(dateOf(val(l).text()));
            put(l, i, r, ScriptValue::number(double(days)));
            ops[l].type = 'N';
        } else {
            typeError(QStringLiteral("Вычитание несовместимых типов@"), val(l), lt, val(r), rt);
            return {};
        }
    }
    // d. The first assignment of the group
    for (size_t i = 0, e = has({OpAssign}) ? m : 0; i < e; ++i) {
        if (ops[i].empty || ops[i].op != OpAssign)
            continue;
        const int l = left(i), r = right(i);
        if (l >= 0) {
            Tok target;
            target.v = ops[l].v();
            target.nameId = ops[l].nameId;
            target.indexed = ops[l].indexed;
            // The compiled reference only while the target is the token as
            // written (an earlier pass may have put a result there).
            target.ref = ops[l].p == &toks[l]->v ? ops[l].ref : -1;
            assign(target, val(r));
            ops[l].empty = true;
        }
        ops[i].empty = true;
        if (r >= 0)
            ops[r].empty = true;
        break;
    }
    // e. Comparisons and logic, one pass
    const bool logic = has({OpLe, OpGe, OpNe, OpGt, OpLt, OpEq, OpAnd, OpOr, OpNot});
    for (size_t i = 0; i < m && logic; ++i) {
        if (ops[i].empty)
            continue;
        const unsigned char op = ops[i].op;
        if (op < OpLe || op > OpNot)
            continue;
        if (op == OpNot) {
            const int r = right(i);
            const bool v = !isLogical(val(r), trueText());
            if (r >= 0) {
                ops[r].set(ScriptValue::logical(v));
                ops[i].empty = true;
            } else
                ops[i].set(ScriptValue::logical(v));
            continue;
        }
        const int l = left(i), r = right(i);
        if (op == OpAnd) {
            put(l, i, r, ScriptValue::logical(isLogical(val(l), trueText()) && isLogical(val(r), trueText())));
            continue;
        }
        if (op == OpOr) {
            put(l, i, r, ScriptValue::logical(isLogical(val(l), trueText()) || isLogical(val(r), trueText())));
            continue;
        }
        const char lt = typ(l), rt = typ(r);
        const bool nn = lt == 'N' && rt == 'N', dd = lt == 'D' && rt == 'D', cc = lt == 'C' && rt == 'C';
        const bool equality = op == OpEq || op == OpNe;
        if (!(nn || dd || (equality && cc))) {
            static const char *const names[] = {"<=", ">=", "<>", ">", "<", "="};
            const QString name = QLatin1String(names[op - OpLe]);
            typeError(QStringLiteral("Сравнение ") + name + QStringLiteral(" для несовместимых типов@"), val(l), lt,
                      val(r), rt);
            return {};
        }
        int cmp;
        if (nn) {
            const double a = numberOf(val(l)), b = numberOf(val(r));
            cmp = ScriptProcs::compareValues(a, b);
        } else if (dd) {
            const QDate a = dateOf(val(l).text()), b = dateOf(val(r).text());
            cmp = ScriptProcs::compareValues(a, b);
        } else if (val(l).isString() && val(r).isString())
            cmp = val(l).content() == val(r).content() ? 0 : 1;
        else
            cmp = val(l).text() == val(r).text() ? 0 : 1;
        put(l, i, r, ScriptValue::logical(comparisonHolds(op, cmp)));
    }
    for (size_t i = 0; i < m; ++i)
        if (!ops[i].empty)
            return ops[i].v();
    return {};
}
