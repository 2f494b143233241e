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
#include <iterator>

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

void ScriptRun::unknownOperator(unsigned char op) const
{
    fail(QStringLiteral("Неизвестная операция ") + QString::fromUtf8(ScriptOperators::of(op).written));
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
        if (ScriptOperators::arithmeticCode(c))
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

    // The operator at i applied to its operands, as its row of the table
    // tells: Failed after a type message, PassEnds after the one operator
    // its pass applies.
    enum Applied { Done, Failed, PassEnds };
    auto apply = [&](size_t i) -> Applied {
        const unsigned char op = ops[i].op;
        const ScriptOperators::Operator &o = ScriptOperators::of(op);
        if (o.operation == ScriptOperators::Negation) {
            // Only a right operand; the result in its place.
            const int r = right(i);
            const bool v = !isLogical(val(r), trueText());
            if (r >= 0) {
                ops[r].set(ScriptValue::logical(v));
                ops[i].empty = true;
            } else
                ops[i].set(ScriptValue::logical(v));
            return Done;
        }
        const int l = left(i), r = right(i);
        if (o.operation == ScriptOperators::Assignment) {
            if (l >= 0) {
                Tok target;
                target.v = ops[l].v();
                target.nameId = ops[l].nameId;
                target.indexed = ops[l].indexed;
                // The compiled reference only while the target is the token
                // as written (an earlier pass may have put a result there).
                target.ref = ops[l].p == &toks[l]->v ? ops[l].ref : -1;
                assign(target, val(r));
                ops[l].empty = true;
            }
            ops[i].empty = true;
            if (r >= 0)
                ops[r].empty = true;
            return PassEnds; // only the first of the group
        }
        if (o.operation == ScriptOperators::Logic) {
            const bool a = isLogical(val(l), trueText()), b = isLogical(val(r), trueText());
            bool holds = false;
            if (op == OpAnd)
                holds = a && b;
            else if (op == OpOr)
                holds = a || b;
            else
                unknownOperator(op);
            put(l, i, r, ScriptValue::logical(holds));
            return Done;
        }
        const char lt = typ(l), rt = typ(r);
        if (op == OpSub && rt == 'N' && lt != 'N' && lt != 'D') {
            // Unary minus: the number itself is negated, the left one stays.
            ops[r].set(checked(-numberOf(val(r))));
            ops[i].empty = true;
            return Done;
        }
        if (!ScriptOperators::takes(o, lt, rt)) {
            typeError(QString::fromUtf8(o.message), val(l), lt, val(r), rt);
            return Failed;
        }
        const bool nn = lt == 'N' && rt == 'N', dd = lt == 'D' && rt == 'D';
        if (o.operation == ScriptOperators::Comparison) {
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
            bool holds = false;
            if (!ScriptOperators::comparisonHolds(op, cmp, holds))
                unknownOperator(op);
            put(l, i, r, ScriptValue::logical(holds));
            return Done;
        }
        if (o.operation == ScriptOperators::Raise && nn) {
            const qint64 n = wholeOf(val(r));
            const double b = numberOf(val(l));
            put(l, i, r, checked(ScriptOperators::power(b, n)));
            return Done;
        }
        if (o.operation != ScriptOperators::Arithmetic)
            unknownOperator(op);
        if (nn) {
            const double a = numberOf(val(l)), b = numberOf(val(r)); // the left one read first
            if (o.byZero && b == 0) {
                typeError(QString::fromUtf8(o.byZero), val(l), lt, val(r), rt);
                return Failed;
            }
            double x = 0;
            if (!ScriptOperators::arith(op, a, b, x))
                unknownOperator(op);
            put(l, i, r, checked(x));
        } else if (lt == 'D' && rt == 'N' && (op == OpAdd || op == OpSub)) {
            const qint64 days = wholeOf(val(r));
            put(l, i, r, ScriptValue(DateToText(dateOf(val(l).text()).addDays(op == OpAdd ? days : -days))));
        } else if (dd && op == OpSub) {
            const qint64 days = dateOf(val(r).text()).daysTo(dateOf(val(l).text()));
            put(l, i, r, ScriptValue::number(double(days)));
            ops[l].type = 'N';
        } else if (lt == 'C' && rt == 'C' && op == OpAdd) {
            const ScriptValue &a = val(l), &b = val(r);
            if (a.isString() && b.isString()) {
                if (!joinFits(a.content().size() + 2, b.content().size() + 2))
                    fail(QStringLiteral("Слишком длинная строка"));
                ScriptValue joined = a;
                joined.appendString(b);
                put(l, i, r, std::move(joined));
            } else {
                const QString &x = a.text(), &y = b.text();
                if (!joinFits(x.size(), y.size()))
                    fail(QStringLiteral("Слишком длинная строка"));
                put(l, i, r, ScriptValue(x.left(x.size() - 1) + y.mid(1)));
            }
        } else {
            unknownOperator(op);
        }
        return Done;
    };
    // The passes in the table's order, each a sweep from left to right over
    // the operators of its pass; a pass of none of them is skipped.
    for (size_t k = 0; k < std::size(ScriptOperators::Passes); ++k) {
        const unsigned mask = ScriptOperators::PassOperators[k];
        if (!(present & mask))
            continue;
        for (size_t i = 0; i < m; ++i) {
            if (ops[i].empty || !(mask & (1u << ops[i].op)))
                continue;
            const Applied done = apply(i);
            if (done == Failed)
                return {};
            if (done == PassEnds)
                break;
        }
    }
    for (size_t i = 0; i < m; ++i)
        if (!ops[i].empty)
            return ops[i].v();
    return {};
}
