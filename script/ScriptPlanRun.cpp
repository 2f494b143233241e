// The running of compiled plans: each operation of a plan made for its
// operand places, and the statements that the loop runs by their plans
// (arithmetic, WHILE tests, ENDF, direct built-in calls, appended texts,
// ELSE and ENDI) instead of by the general steps.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "shell/ProgramState.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

using namespace ScriptRunParts;

struct ScriptRun::NumFrame
{
    double stack[MaxSlots];
    bool whole[MaxSlots]; // a whole number below 1E15 (of the stored form)
    int top = 0;
    bool logical = false, truth = false;

    void push(double x, bool w)
    {
        stack[top] = x;
        whole[top++] = w;
    }
};

namespace {

// A value as a number of the plan, and whether it is whole and below 1E15
// (a number whose text is not written yet always is).
[[gnu::noinline]] bool planNumberOfText(const ScriptValue &v, double &x, bool &w)
{
    if (!plainNumber(v, x))
        return false;
    w = wholeBelow1E15(x);
    return true;
}

// Inline for the number whose text is not written yet, which loops mostly hold.
[[gnu::always_inline]] inline bool planNumber(const ScriptValue &v, double &x, bool &w)
{
    if (v.readPending(x)) {
        w = true;
        return true;
    }
    return planNumberOfText(v, x, w);
}

} // namespace

// An operand of a plan. Quick: only a number at hand (written, on the
// stack, or a number whose text is not written yet), read without taking
// it from the stack (depth 1 is the top), false for anything that needs
// more reading; otherwise any number, taken from the stack.
template <ScriptRun::NumSrc S, bool Quick>
[[gnu::always_inline]] inline bool ScriptRun::numOperand(NumFrame &f, int index, double written, bool writtenWhole,
                                                         int depth, double &x, bool &w) const
{
    auto number = [&](const ScriptValue &v) {
        if constexpr (Quick) {
            w = true;
            return v.readPending(x);
        } else {
            return planNumber(v, x, w);
        }
    };
    if constexpr (S == SrcConst) {
        x = written;
        w = writtenWhole;
        return true;
    } else if constexpr (S == SrcVar) {
        const Variable &var = m_vars[size_t(index)];
        return var.defined && number(var.value);
    } else if constexpr (S == SrcElem) {
        const int el = elementAt(index);
        return el >= 0 && number(m_elems[size_t(el)].value);
    } else if constexpr (S == SrcCall) {
        return number(m_callValue.v);
    } else if constexpr (Quick) {
        x = f.stack[f.top - depth];
        w = f.whole[f.top - depth];
        return true;
    } else {
        --f.top;
        x = f.stack[f.top];
        w = f.whole[f.top];
        return true;
    }
}

// Operands at hand are read inline and the operation done at once; its
// fast road makes no call, so it needs no frame of its own. Anything else
// goes the reading road of numBinaryRead, from the start.
template <ScriptRun::NumSrc A, ScriptRun::NumSrc B, unsigned char Op>
bool ScriptRun::numBinary(ScriptRun &r, const NumCode &c, NumFrame &f)
{
    double a, b;
    bool wa, wb;
    // The right operand is the top of two results on the stack.
    if (!r.numOperand<B, true>(f, c.b, c.cb, c.wholeB, 1, b, wb) ||
        !r.numOperand<A, true>(f, c.a, c.ca, c.wholeA, B == SrcStack ? 2 : 1, a, wa))
        return numBinaryRead<A, B, Op>(r, c, f);
    f.top -= int(A == SrcStack) + int(B == SrcStack);
    return numApply<Op>(c, f, a, wa, b, wb);
}

template <ScriptRun::NumSrc A, ScriptRun::NumSrc B, unsigned char Op>
bool ScriptRun::numBinaryRead(ScriptRun &r, const NumCode &c, NumFrame &f)
{
    double a, b;
    bool wa, wb;
    // The right operand first: of two results on the stack it is the top.
    if (!r.numOperand<B, false>(f, c.b, c.cb, c.wholeB, 1, b, wb) ||
        !r.numOperand<A, false>(f, c.a, c.ca, c.wholeA, 1, a, wa))
        return false;
    return numApply<Op>(c, f, a, wa, b, wb);
}

template <unsigned char Op>
[[gnu::always_inline]] inline bool ScriptRun::numApply(const NumCode &c, NumFrame &f, double a, bool wa, double b,
                                                       bool wb)
{
    double x;
    if constexpr (Op >= OpLe && Op <= OpEq) {
        f.truth = comparisonHolds(Op, ScriptProcs::compareValues(a, b));
        f.logical = true;
        f.push(0, false);
        return true;
    } else {
        if constexpr (Op == OpAdd)
            x = a + b;
        else if constexpr (Op == OpSub)
            x = a - b;
        else if constexpr (Op == OpMul)
            x = a * b;
        else {
            if (b == 0)
                return false;
            x = a / b;
            wa = false;
        }
        if ((wa & wb) && std::fabs(x) < 1e15) {
            // Exact: whole numbers this small add and multiply without rounding.
            f.push(x + 0.0, true); // no "-0"
            return true;
        }
        return numRounded(c, f, x);
    }
}

// The end of a binary operation whose result may need rounding to the
// stored form: apart, so that the whole-number road stays short.
bool ScriptRun::numRounded(const NumCode &c, NumFrame &f, double x)
{
    if (!std::isfinite(x))
        return false;
    // A result that INT takes next: the whole part of its stored form is
    // its own whole part unless the 15 digits round it up to the next
    // whole number, which only a result this close to one can be.
    if (c.intNext && std::fabs(x) < 1e15 && 1 - std::fabs(x - std::trunc(x)) > std::fabs(x) * 1e-13) {
        f.push(x, false);
        return true;
    }
    f.push(stored(x), false);
    return true;
}

template <ScriptRun::NumSrc A, ScriptRun::NumKind K>
bool ScriptRun::numUnary(ScriptRun &r, const NumCode &c, NumFrame &f)
{
    double a;
    bool wa;
    if (!r.numOperand<A, false>(f, c.a, c.ca, c.wholeA, 1, a, wa))
        return false;
    if (wa) {
        f.push(K == NumAbs ? std::fabs(a) : a == 0 ? 0.0 : a, true);
    } else if constexpr (K == NumInt) {
        // A whole part below 1E15 is its own stored form.
        const double x = stored(std::trunc(a));
        f.push(x, std::fabs(x) < 1e15);
    } else {
        f.push(stored(std::fabs(a)), false);
    }
    return true;
}

// Entry I of the table of operations: its operand places and operator (or
// INT and ABS, as operators 13 and 14) read from I.
template <size_t I>
constexpr ScriptRun::NumFn ScriptRun::numEntry()
{
    constexpr auto A = NumSrc(I / (NumSources * 15)), B = NumSrc(I / 15 % NumSources);
    constexpr unsigned char Op = I % 15;
    if constexpr ((Op >= OpAdd && Op <= OpDiv) || (Op >= OpLe && Op <= OpEq))
        return &numBinary<A, B, Op>;
    else if constexpr (Op == 13 && B == SrcStack)
        return &numUnary<A, NumInt>;
    else if constexpr (Op == 14 && B == SrcStack)
        return &numUnary<A, NumAbs>;
    else
        return nullptr;
}

template <size_t... I>
constexpr auto ScriptRun::numTable(std::index_sequence<I...>)
{
    return std::array<NumFn, sizeof...(I)>{numEntry<I>()...};
}

ScriptRun::NumFn ScriptRun::numFunction(const NumCode &c)
{
    static constexpr auto table = numTable(std::make_index_sequence<NumSources * NumSources * 15>());
    const int op = c.kind == NumInt ? 13 : c.kind == NumAbs ? 14 : c.op;
    const NumSrc b = c.kind == NumOp ? c.srcB : SrcStack;
    return table[(size_t(c.srcA) * NumSources + size_t(b)) * 15 + size_t(op)];
}

// The plan of planArithmetic, on numbers. False when an operand is no
// number, a division by zero is due or a result overflows: the general
// passes then run the expression from the start (nothing has been changed
// yet) and give their message. Whole numbers below 1E15 are marked as
// such, so that their sums, differences and products need no rounding to
// the stored form (they already are in it).
// (runArithmetic's body, made part of the statements that the loop runs
// by the plan.)
inline __attribute__((always_inline)) bool ScriptRun::runPlan(const Expr &e, ScriptValue &result, signed char *truth)
{
    NumFrame f;
    for (const NumCode &c : e.code)
        if (!c.run(*this, c, f))
            return false;
    if (f.logical) {
        if (truth)
            *truth = f.truth ? 1 : 0;
        else
            result = ScriptValue::logical(f.truth);
        return true;
    }
    if (truth)
        *truth = -1;
    const double x = f.stack[0];
    if (e.planTarget < 0) {
        result = ScriptValue::number(x);
        return true;
    }
    // A whole number into a defined variable: stored in place, as the
    // assignment would store it.
    Variable &var = m_vars[size_t(e.planVar)];
    if (var.defined) {
        if (f.whole[0]) {
            var.value.assignWhole(x);
            lastIsNumber(x);
            return true;
        }
        if (var.value.setWhole(x)) {
            lastIsNumber(x == 0 ? 0.0 : x); // as setWhole stored it, no "-0"
            return true;
        }
    }
    assign(e.row[size_t(e.planTarget)].tok, ScriptValue::number(x));
    return true;
}

bool ScriptRun::runArithmetic(const Expr &e, ScriptValue &result, signed char *truth)
{
    return runPlan(e, result, truth);
}

// ---------------------------------------------------------------- statements by the plan

void ScriptRun::showProgress(int i)
{
    const int n = int(m_st.size());
    const int pct = int(std::nearbyint(double(i) * 100.0 / double(n)));
    m_host.progressSet(QStringLiteral("Выполнение ") + QString::number(pct) + QStringLiteral("%  "), i, n);
    m_progressShown = i;
}

// A condition's logical value, as evaluate() leaves it; the value that is
// there already (the same text) is not written again.
inline __attribute__((always_inline)) void ScriptRun::setCondition(bool holds)
{
    if (m_formulaTruth != static_cast<signed char>(holds)) {
        const ScriptValue &want = holds ? m_true : m_false;
        if (!m_formula.sharesTextWith(want))
            m_formula = want;
        m_formulaTruth = holds;
    }
    m_formulaNew = true;
}

// What the loop does after an expression statement that left no value:
// mostly nothing, or the same logical value as last time, told inline.
inline __attribute__((always_inline)) void ScriptRun::afterExpression()
{
    if (m_formulaNew) {
        m_formulaNew = false;
        if (m_formulaTruth < 0 || m_formulaTruth != m_lastTruth)
            takeLastValue();
    }
    if (m_progress)
        progressAfter();
}

void ScriptRun::takeLastValue()
{
    if (!m_lastValue.sharesTextWith(m_formula))
        m_lastValue = m_formula;
    m_lastTruth = m_formulaTruth;
}

void ScriptRun::progressAfter()
{
    if (!m_scriptProgress && !m_inFunction && m_current > m_progressShown)
        showProgress(m_current);
}

// The statement at m_current by its shorter road: what the general steps
// below do with it when its plan holds. False, nothing changed, otherwise.
inline __attribute__((always_inline)) bool ScriptRun::fastStep(Statement &s)
{
    // Stays empty unless a WHILE's plan gives a number: no value is made
    // or destroyed for the statements that the loop runs most.
    ScriptValue &v = m_planValue;
    signed char truth = -1;
    switch (s.fast) {
    case FastNone:
        return false;
    case FastAssign:
        if (runPlan(s.expr, v, nullptr)) {
            afterExpression();
            return true;
        }
        // Texts, not numbers: appended to, when the statement is of that form.
        if (!s.append)
            return false;
        [[fallthrough]];
    case FastAppend:
        if (!appendInPlace(s.appendTokens.data(), s.appendTokens.size()))
            return false;
        afterExpression();
        return true;
    case FastCallAssign:
    case FastCallAlone: {
        ScriptValue r;
        if (!fastCallValue(s, r))
            return false;
        if (s.fast == FastCallAssign)
            assign(s.expr.row[size_t(s.call.target)].tok, std::move(r));
        afterExpression();
        return true;
    }
    case FastCallUser:
        return fastCallUser(s);
    case FastEndFunction: {
        // Back into a statement that called by the shorter road: the
        // general step a, and the statement's evaluation at once.
        if (m_returnStack.empty() || m_suspended.empty())
            return false;
        const int caller = m_returnStack.back();
        const Statement *held = m_suspended.back().statement;
        if (!held || held != &m_st[size_t(caller)])
            return false;
        leaveFunction(m_callValue.v);
        m_suspended.pop_back();
        resumeFastCall(*held);
        afterExpression();
        return true;
    }
    case FastCallIf: {
        ScriptValue r;
        double a, b;
        if (!fastCallValue(s, r) || !(r.readPending(a) || plainNumber(r, a)))
            return false;
        const Tok &o = s.expr.row[size_t(s.call.other)].tok;
        if (o.nameId >= 0) {
            const Variable &var = m_vars[size_t(o.nameId)];
            if (!var.defined || !(var.value.readPending(b) || plainNumber(var.value, b)))
                return false;
        } else if (!(o.v.readPending(b) || plainNumber(o.v, b))) {
            return false;
        }
        if (!s.call.callLeft)
            std::swap(a, b);
        const bool holds = comparisonHolds(s.call.cmp, ScriptProcs::compareValues(a, b));
        setCondition(holds);
        // As branchOn goes: a true IF has its ELSE skipped when reached; a
        // false one goes to its ELSE, or past its ENDI.
        if (holds) {
            if (s.link >= 0)
                m_st[size_t(s.link)].skip = true;
        } else if (s.link >= 0) {
            m_st[size_t(s.link)].skip = false;
            m_current = s.link;
        } else {
            m_current = s.target;
        }
        return true;
    }
    case FastElse:
        // Reached after a true IF: on past its ENDI.
        if (s.target >= 0 && m_st[size_t(s.target)].kw != KwEndi)
            return false;
        if (s.skip) {
            s.skip = false;
            if (s.target >= 0)
                m_current = s.target;
        }
        return true;
    case FastEndi:
        return true;
    case FastEndf:
        endFor(s);
        return true;
    case FastWhile:
        if (!runPlan(s.expr, v, &truth))
            return false;
        break;
    case FastEndw: {
        Statement &w = m_st[size_t(s.target)];
        if (!runPlan(w.expr, v, &truth))
            return false;
        m_current = s.target;
        break;
    }
    }
    // The WHILE's condition, as evaluate() leaves it.
    if (truth < 0) {
        setFormula(std::move(v));
        v = ScriptValue();
    } else {
        setCondition(truth != 0);
    }
    if (truth == 0)
        m_current = m_st[size_t(m_current)].link;
    return true;
}

// Which shorter road a statement takes, if any.
void ScriptRun::markFast(Statement &st)
{
    if (st.blank)
        return;
    const Expr &e = st.expr;
    auto plainName = [](const Tok &t) {
        return t.nameId >= 0 && !t.indexed && t.op == OpNone && !startsValue(t.v.first());
    };
    // "T:=T+P+...": a name, ":=", the same name, then "+" and operands. It
    // may have a plan too, when its operands may be numbers.
    st.append = st.kw == KwNone && e.flat && e.flatTokens.size() >= 5 && e.flatTokens.size() % 2 == 1 &&
                plainName(e.flatTokens[0]) && e.flatTokens[1].op == OpAssign &&
                e.flatTokens[2].nameId == e.flatTokens[0].nameId && plainName(e.flatTokens[2]);
    // The statements stay where prepare() made them: their tokens too.
    if (st.append)
        for (const Tok &t : e.flatTokens)
            st.appendTokens.push_back(&t);
    if (!e.code.empty()) {
        if (st.kw == KwNone && e.planTarget >= 0)
            st.fast = FastAssign;
        else if (st.kw == KwWhile && st.whileAliasIndex < 0 && e.planTarget < 0)
            st.fast = FastWhile;
        return;
    }
    if (st.kw == KwElse) {
        st.fast = FastElse;
        return;
    }
    if (st.kw == KwEndFunction) {
        st.fast = FastEndFunction;
        return;
    }
    if (st.kw == KwEndi) {
        st.fast = FastEndi;
        return;
    }
    if (st.kw != KwNone && st.kw != KwIf)
        return;
    if (e.tooLong)
        return;
    if (st.append) {
        st.fast = FastAppend;
        return;
    }
    if (e.groups.size() != 2 || !e.groups[0].call || e.groups[1].call)
        return;
    const Group &g0 = e.groups[0], &g1 = e.groups[1];
    const Tok &name = e.row[size_t(g0.first)].tok;
    const bool user = name.builtin == -1 && name.function >= 0;
    if (!(user || directWithValue(name.builtin) || directAadd(name.builtin)) || g0.first < g1.first ||
        g0.end > g1.end)
        return;
    // The outer group as it reads once the call has its value: -2 stands
    // for the call.
    std::vector<int> live;
    for (int k = g1.first; k < g1.end; ++k) {
        if (k == g0.first)
            live.push_back(-2);
        else if (k > g0.first && k < g0.end)
            continue;
        else if (!e.row[size_t(k)].empty && e.row[size_t(k)].tok.op != OpOpen && e.row[size_t(k)].tok.op != OpClose)
            live.push_back(k);
    }
    FastCall c;
    c.builtin = name.builtin;
    c.first = g0.first;
    c.end = g0.end;
    // The arguments: parts between separators, each one slot or plain
    // arithmetic.
    std::vector<int> part;
    auto endPart = [&] {
        FastArg a;
        if (part.size() == 1) {
            a.slot = part[0];
        } else {
            Expr x;
            for (const int k : part)
                x.row.push_back(e.row[size_t(k)]);
            planArithmetic(x);
            if (x.code.empty() || x.planTarget >= 0)
                return false;
            a.plan = std::move(x);
        }
        c.args.push_back(std::move(a));
        part.clear();
        return true;
    };
    for (int k = g0.first + 1; k < g0.end; ++k) {
        const Slot &slot = e.row[size_t(k)];
        if (slot.empty || slot.tok.op == OpOpen || slot.tok.op == OpClose)
            continue;
        if (slot.tok.op == OpSep) {
            if (!endPart())
                return;
            c.seps.push_back(k);
        } else {
            part.push_back(k);
        }
    }
    if (!part.empty() && !endPart())
        return;
    if (c.args.empty())
        return;
    if (user) {
        // The outer group is the whole statement: its value is the statement's.
        if (st.kw != KwNone || g1.first != 0 || g1.end != int(e.row.size()))
            return;
        c.function = name.function;
        c.outer = live;
        // Plain arithmetic with the call's value: planned as a statement is.
        Expr x;
        for (const int k : live) {
            if (k >= 0) {
                x.row.push_back(e.row[size_t(k)]);
                continue;
            }
            Slot value;
            value.empty = false;
            value.tok.callValue = true;
            x.row.push_back(value);
        }
        planArithmetic(x);
        if (!x.code.empty())
            c.outerPlan = std::move(x);
        st.call = std::move(c);
        st.fast = FastCallUser;
        return;
    }
    if (live.size() == 1 && st.kw == KwNone && directAadd(c.builtin)) {
        st.call = std::move(c);
        st.fast = FastCallAlone;
        return;
    }
    if (live.size() != 3 || !directWithValue(c.builtin))
        return;
    auto tok = [&](int k) -> const Tok & { return e.row[size_t(k)].tok; };
    if (st.kw == KwNone) {
        if (live[0] < 0 || !plainName(tok(live[0])) || live[1] < 0 || tok(live[1]).op != OpAssign || live[2] != -2)
            return;
        c.target = live[0];
        st.call = std::move(c);
        st.fast = FastCallAssign;
        return;
    }
    if (live[1] < 0 || tok(live[1]).op < OpLe || tok(live[1]).op > OpEq || (live[0] == -2) == (live[2] == -2))
        return;
    c.callLeft = live[0] == -2;
    c.other = c.callLeft ? live[2] : live[0];
    c.cmp = tok(live[1]).op;
    const Tok &o = tok(c.other);
    const bool number = startsValue(o.v.first()) && o.v.first() != Quote && o.op == OpNone;
    if (!number && !plainName(o))
        return;
    st.call = std::move(c);
    st.fast = FastCallIf;
}

// The value of a statement's direct call, as its group gives it: planned
// arguments by their plans, the rest as the slots stand.
bool ScriptRun::fastCallValue(const Statement &s, ScriptValue &v)
{
    const FastCall &c = s.call;
    const std::vector<Slot> &row = s.expr.row;
    const size_t n = c.args.size();
    if (n != directArgCount(c.builtin))
        return false;
    struct Release
    {
        ScriptRun &r;
        ~Release() { r.releaseArgs(); }
    } release{*this};
    for (size_t i = 0; i < n; ++i) {
        const FastArg &a = c.args[i];
        ArgValue &arg = m_argv[i];
        if (a.slot >= 0) {
            if (!(arg.p = directArg(row[size_t(a.slot)].tok)))
                return false;
            continue;
        }
        Tok t;
        if (!runArithmetic(a.plan, t.v) || !directArg(t))
            return false;
        arg.hold(std::move(t.v));
        m_args.n = i + 1; // let go with the others
    }
    const QString &name = row[size_t(c.first)].tok.v.text();
    m_args.name = &name;
    m_args.v = m_argv.data();
    m_args.n = n;
    v = callBuiltin(c.builtin, m_args);
    return true;
}

// A user function called by the shorter road: its arguments as callLibrary
// makes them, the function entered, and the statement suspended with only
// its own slots to evaluate when the function returns.
bool ScriptRun::fastCallUser(Statement &s)
{
    const FastCall &c = s.call;
    const FunctionHead &head = m_heads[size_t(c.function)];
    // The function entered: the statement waits for its value.
    auto suspended = [&] {
        m_enteredFunction = false;
        Suspension &held = m_suspended.emplace_back();
        held.expr = &s.expr;
        held.statement = &s;
        return true;
    };
    // Whole numbers only, the usual call of a loop: the arguments are read
    // as numbers, then the parameters take them.
    if (constexpr size_t MaxWhole = 8; c.args.size() <= MaxWhole) {
        double whole[MaxWhole];
        size_t n = 0;
        for (const FastArg &arg : c.args) {
            if (arg.slot >= 0) {
                const ScriptValue *held = directArg(s.expr.row[size_t(arg.slot)].tok);
                if (!held || !held->readPending(whole[n]))
                    break;
            } else {
                // A plan changes nothing: it runs again below when this
                // road is left.
                ScriptValue v;
                if (!runPlan(arg.plan, v, nullptr) || !v.readPending(whole[n]))
                    break;
            }
            ++n;
        }
        if (n == c.args.size()) {
            enterFunctionWhole(head, whole, n, s.expr.row[size_t(c.first)].tok.v.text());
            return suspended();
        }
    }
    struct Release
    {
        ScriptRun &r;
        ~Release() { r.releaseArgs(); }
    } release{*this};
    size_t n = 0;
    for (const FastArg &arg : c.args) {
        if (arg.slot >= 0) {
            // A whole number: its number, as the lookup gives it.
            const Tok &t = s.expr.row[size_t(arg.slot)].tok;
            const ScriptValue *held = directArg(t);
            if (double x; held && held->readPending(x)) {
                ScriptValue w;
                w.assignWhole(x);
                m_argv[n++].hold(std::move(w));
            } else {
                m_argv[n++].hold(argumentOf(t));
            }
            m_args.n = n; // let go with the others
            continue;
        }
        ScriptValue v;
        if (!runArithmetic(arg.plan, v))
            return false;
        m_argv[n++].hold(argumentOfValue(std::move(v)));
        m_args.n = n;
    }
    const QString &name = s.expr.row[size_t(c.first)].tok.v.text();
    m_args.name = &name;
    m_args.v = m_argv.data();
    m_args.n = n;
    enterFunction(head, m_args, name);
    return suspended();
}

// The statement of such a call goes on: its other slots, with the
// function's value in the call's place, in one group as evaluate() takes
// them.
ScriptRun::Eval ScriptRun::resumeFastCall(const Statement &s)
{
    // The function's value is in m_callValue; only its value and operator
    // change, the rest stays as Tok() made it.
    Tok &r = m_callValue;
    if (FastPaths && !s.call.outerPlan.code.empty()) {
        ScriptValue v;
        if (runPlan(s.call.outerPlan, v, nullptr)) {
            r.v = ScriptValue();
            return formulaOf(std::move(v));
        }
    }
    r.op = opOfValue(r.v, opOf);
    m_group.clear();
    for (const int k : s.call.outer) {
        if (k != -2)
            m_group.push_back(&s.expr.row[size_t(k)].tok);
        else if (!r.v.isEmpty())
            m_group.push_back(&r);
    }
    ScriptValue v = operate(m_group.data(), m_group.size());
    r.v = ScriptValue(); // a text held here would be copied by the next append to it
    return formulaOf(std::move(v));
}

// Statements by the shorter road, one after another while they take it,
// with the loop's turns counted as loop() counts them. False when the
// first statement does not take it.
bool ScriptRun::fastRun(int &loopTurns)
{
    const int n = int(m_st.size());
    int turns = loopTurns; // counted here, in a register (a failure ends the run anyway)
    bool any = false;
    while (m_current < n && fastStep(m_st[size_t(m_current)])) {
        any = true;
        ++m_current;
        // A statement that went on after a user function's return runs the
        // operator passes, whose messages stop the run after it.
        if (++turns == MessageTurns) {
            turns = 0;
            loopTurns = 0;
            m_host.processMessages();
        }
        if (InterpStopRequested == 1 || InterpDebugMode == 1 || m_resume)
            break;
    }
    loopTurns = turns;
    return any;
}
