// The evaluator of a compiled expression: groups from the deepest level up
// (suspended when a group enters a user function), and the operator passes
// of a group in the language's order, with their type messages.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "shell/DateProcedures.h"
#include "shell/ProgramState.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace ScriptRunParts;

// ---------------------------------------------------------------- formula evaluator

ScriptRun::Eval ScriptRun::evaluate(Expr &e, int phase)
{
    const Expr *x = &e;
    size_t step = 0;
    if (m_resume) {
        m_resume = false;
        if (m_suspended.empty()) {
            m_resumeValue = ScriptValue();
            return Eval::NoValue;
        }
        if (const Statement *st = m_suspended.back().statement) {
            m_suspended.pop_back();
            m_callValue.v = std::move(m_resumeValue);
            m_resumeValue = ScriptValue();
            return resumeFastCall(*st);
        }
        // The suspended expression goes on after the group whose call
        // entered the function, with the function's value in its place.
        Suspension s = std::move(m_suspended.back());
        m_suspended.pop_back();
        // The vectors of the function's own statements are kept for the
        // next suspension, emptied: no allocation per call.
        if (m_spareWork.size() < 16) {
            m_work.clear();
            m_results.clear();
            m_spareWork.push_back(std::move(m_work));
            m_spareResults.push_back(std::move(m_results));
        }
        m_work = std::move(s.work);
        m_results = std::move(s.results);
        x = s.expr;
        Tok &r = m_results[size_t(s.step)];
        r = Tok();
        r.v = m_resumeValue;
        r.op = opOfValue(m_resumeValue, opOf);
        m_work[size_t(x->groups[size_t(s.step)].first)].empty = r.v.isEmpty();
        step = size_t(s.step) + 1;
    } else {
        ScriptValue v;
        const bool planned = FastPaths && !e.code.empty() && runArithmetic(e, v);
        if (planned || e.flat) {
            // A flat expression is one group for the operator passes.
            if (!planned) {
                m_group.clear();
                for (const Tok &t : e.flatTokens)
                    m_group.push_back(&t);
                v = operate(m_group.data(), m_group.size());
            }
            return formulaOf(std::move(v));
        }
        if (e.tooLong)
            fail(QStringLiteral("Выражение длиннее ") + QString::number(MaxSlots) + QStringLiteral(" элементов"));
        m_work.resize(e.row.size());
        for (size_t i = 0; i < e.row.size(); ++i)
            m_work[i] = WorkSlot{&e.row[i].tok, e.row[i].empty};
        // Each group's value has a place of its own that does not move
        // while the expression is evaluated (or suspended).
        m_results.clear();
        m_results.resize(e.groups.size());
    }
    m_resumeValue = ScriptValue();

    for (; step < x->groups.size(); ++step) {
        const Group &g = x->groups[step];
        m_group.clear();
        for (int k = g.first; k < g.end; ++k) {
            const WorkSlot &w = m_work[size_t(k)];
            if (!w.empty && w.tok->op != OpOpen && w.tok->op != OpClose)
                m_group.push_back(w.tok);
        }
        ScriptValue v = g.call ? callLibrary(m_group) : operate(m_group.data(), m_group.size());
        if (m_abortStatement) {
            m_abortStatement = false;
            m_enteredFunction = false;
            return Eval::Suspended;
        }
        Tok &r = m_results[step];
        r = Tok();
        r.op = opOfValue(v, opOf);
        r.v = std::move(v);
        m_work[size_t(g.first)] = WorkSlot{&r, r.v.isEmpty()};
        for (int k = g.first + 1; k < g.end; ++k)
            m_work[size_t(k)].empty = true;
        if (m_enteredFunction) {
            m_enteredFunction = false;
            m_suspended.push_back(Suspension{std::move(m_work), std::move(m_results), x, int(step), phase});
            if (!m_spareWork.empty()) {
                m_work = std::move(m_spareWork.back());
                m_results = std::move(m_spareResults.back());
                m_spareWork.pop_back();
                m_spareResults.pop_back();
            }
            return Eval::Suspended;
        }
    }
    for (const WorkSlot &w : m_work) {
        if (!w.empty) {
            setFormula(w.tok->v);
            return Eval::Value;
        }
    }
    return Eval::NoValue;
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

// T := T + P (+ Q ...) over strings: the text of T grows in place, so
// that building a text piece by piece takes time in proportion to its
// length. Anything else (another type, a text too long, an undefined
// name) is left to the general passes, which give every message; nothing
// has been changed then.
bool ScriptRun::appendInPlace(const Tok *const *toks, size_t m)
{
    if (m < 5 || m % 2 == 0 || m > size_t(MaxSlots))
        return false;
    const Tok &target = *toks[0];
    if (target.nameId < 0 || target.indexed || target.op != OpNone || toks[1]->op != OpAssign ||
        toks[2]->nameId != target.nameId || toks[2]->indexed || toks[2]->op != OpNone)
        return false;
    Variable &var = m_vars[size_t(target.nameId)];
    if (!var.defined || !var.value.isString())
        return false;
    qsizetype length = var.value.content().size() + 2;
    // The pieces are read where they stand (written strings, other names
    // holding strings); only what a lookup makes is held here, in room
    // made first so that no piece moves.
    m_pieces.clear();
    m_pieces.reserve(m / 2);
    m_piecePlaces.clear();
    for (size_t k = 3; k < m; k += 2) {
        const Tok &o = *toks[k + 1];
        if (toks[k]->op != OpAdd || o.op != OpNone || o.v.first().unicode() <= 5)
            return false;
        const ScriptValue *v = nullptr;
        if (startsValue(o.v.first())) {
            v = &o.v;
        } else if (o.nameId >= 0 && !o.indexed && o.nameId != target.nameId && m_vars[size_t(o.nameId)].defined &&
                   m_vars[size_t(o.nameId)].value.isString()) {
            v = &m_vars[size_t(o.nameId)].value; // as the lookup gives it: a string is never trimmed
        } else {
            m_pieces.push_back(lookup(o.v, o.nameId, o.indexed, o.ref));
            v = &m_pieces.back();
        }
        if (!v->isString() || length + v->content().size() + 2 > MaxTextLength)
            return false;
        length += v->content().size();
        m_piecePlaces.push_back(v);
    }
    lastIsVariable(target.nameId); // no second holder of the text it grows
    for (const ScriptValue *p : m_piecePlaces)
        var.value.appendString(*p);
    m_pieces.clear();
    return true;
}

ScriptValue ScriptRun::operate(const Tok *const *toks, size_t count)
{
    if (ScriptValue v; FastPaths && operateNumbers(toks, count, v))
        return v;
    if (appendInPlace(toks, count))
        return {};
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
        put(l, i, r, checked(mul ? a * b : a / b));
    }
    // c. Plus and minus
    for (size_t i = 0, e = has({OpAdd, OpSub}) ? m : 0; i < e; ++i) {
        if (ops[i].empty || (ops[i].op != OpAdd && ops[i].op != OpSub))
            continue;
        const int l = left(i), r = right(i);
        const char lt = typ(l), rt = typ(r);
        if (ops[i].op == OpAdd) {
            if (lt == 'N' && rt == 'N')
                put(l, i, r, checked(numberOf(val(l)) + numberOf(val(r))));
            else if (lt == 'D' && rt == 'N')
                put(l, i, r, ScriptValue(DateToText(dateOf(val(l).text()).addDays(wholeOf(val(r))))));
            else if (lt == 'C' && rt == 'C') {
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
        if (lt == 'N' && rt == 'N')
            put(l, i, r, checked(numberOf(val(l)) - numberOf(val(r))));
        else if (lt == 'D' && rt == 'N')
            put(l, i, r, ScriptValue(DateToText(dateOf(val(l).text()).addDays(-wholeOf(val(r))))));
        else if (lt == 'D' && rt == 'D') {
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
