// The execution loop: the instructions of the statements, one after
// another, silently and under the debugger's hook alike. The turn marks
// count the turns of the loop (messages every 1000), see a stop request,
// and the debugger steps at the same instructions as any run.
#include "ScriptLibraryParts.h"
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "ScriptTables.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"

#include <cmath>

using namespace ScriptRunParts;
using namespace ScriptCode;

namespace {

// A value as a number of a typed instruction, and whether it is whole and
// below 1E15 (a number whose text is not written yet always is).
[[gnu::noinline]] bool numberOfText(const ScriptValue &v, double &x, bool &w)
{
    if (!plainNumber(v, x))
        return false;
    w = wholeBelow1E15(x);
    return true;
}

[[gnu::always_inline]] inline bool typedNumber(const ScriptValue &v, double &x, bool &w)
{
    if (v.readPending(x)) {
        w = true;
        return true;
    }
    return numberOfText(v, x, w);
}

// A value that a group or an assignment takes as it is, with no lookup.
inline bool needsNoLookup(const ScriptValue &v)
{
    return v.isEmpty() || startsValue(v.first());
}

// A variable's value as the lookup gives it: when it has no blanks to trim.
inline bool untrimmed(const ScriptValue &v)
{
    if (v.isPendingNumber() || v.isString())
        return true;
    const QString &t = v.text();
    return t.isEmpty() || (t.front() != u' ' && t.back() != u' ');
}

} // namespace

int ScriptRun::currentStatement() const
{
    if (!m_ip || m_statementOf.empty())
        return 0;
    return m_statementOf[size_t(m_ip - m_code.data())];
}

void ScriptRun::debugHook()
{
    if (InterpDebugMode == 1)
        m_host.debuggerStep(*this);
}

int ScriptRun::formulaTruth() const
{
    if (m_formulaTruth >= 0)
        return m_formulaTruth;
    if (isLogical(m_formula, trueText()))
        return 1;
    return isLogical(m_formula, falseText()) ? 0 : -1;
}

// A condition's logical value, as the evaluator leaves it; the value that
// is there already (the same text) is not written again.
void ScriptRun::setCondition(bool holds)
{
    if (m_formulaTruth != static_cast<signed char>(holds)) {
        const ScriptValue &want = holds ? m_true : m_false;
        if (!m_formula.sharesTextWith(want))
            m_formula = want;
        m_formulaTruth = holds;
    }
    m_formulaNew = true;
}

void ScriptRun::showProgress(int i)
{
    const int n = int(m_st.size());
    const int pct = int(std::nearbyint(double(i) * 100.0 / double(n)));
    m_host.progressSet(QStringLiteral("Выполнение ") + QString::number(pct) + QStringLiteral("%  "), i, n);
    m_progressShown = i;
}

// The count of a FOR whose variable is no whole number below 1E15 whose
// text is still unwritten: read as a whole number, one added.
void ScriptRun::countFor(StatementState &f, Variable &var)
{
    const qint64 v = wholeOf(var.value) + 1;
    if (!var.value.setWhole(double(v)))
        var.value = ScriptValue::number(double(v));
    f.forCurrent = v;
}

// ENDF: the loop variable counted on (in place) while the limit is not
// passed.
inline void ScriptRun::endFor(StatementState &f, int loopVar)
{
    if (f.forCurrent <= f.forLimit) {
        Variable &var = m_vars[size_t(loopVar)];
        keepLastAssigned(loopVar); // counting assigns nothing
        if (qint64 w; var.value.readWhole(w) && w + 1 < qint64(1e15)) {
            var.value.assignWhole(double(w + 1));
            f.forCurrent = w + 1;
        } else {
            countFor(f, var);
        }
    }
}

// T := T + P (+ Q ...) over strings: the text of T grows in place, so
// that building a text piece by piece takes time in proportion to its
// length. False, nothing changed, for anything else (another type, a text
// too long, an undefined name): the operator passes give every message.
bool ScriptRun::appendInPlace(const Ins &in)
{
    const std::vector<const Tok *> &toks = static_cast<const Expr *>(in.p)->flatTokens;
    const size_t m = toks.size();
    const int target = in.a;
    Variable &var = m_vars[size_t(target)];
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
        const ScriptValue *v = nullptr;
        if (startsValue(o.v.first())) {
            v = &o.v;
        } else if (o.nameId >= 0 && !o.indexed && o.nameId != target && m_vars[size_t(o.nameId)].defined &&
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
    lastIsVariable(target); // no second holder of the text it grows
    for (const ScriptValue *p : m_piecePlaces)
        var.value.appendString(*p);
    m_pieces.clear();
    return true;
}

void ScriptRun::loop()
{
    const Ins *const code = m_code.data();
    const Ins *ip = code;
    int turns = 0;
    double *const reg = m_reg.data();
    char *const regWhole = m_regWhole.data();
    // An operand of a typed instruction as a number; false when it is none.
    auto number = [&](std::uint8_t kind, int index, double &x, bool &w) -> bool {
        switch (kind) {
        case SrcReg:
            x = reg[index];
            w = regWhole[index] != 0;
            return true;
        case SrcConst:
            x = m_consts[size_t(index)].x;
            w = m_consts[size_t(index)].whole;
            return true;
        case SrcVar: {
            const Variable &v = m_vars[size_t(index)];
            return v.defined && typedNumber(v.value, x, w);
        }
        case SrcElem: {
            const int e = elementAt(index);
            return e >= 0 && typedNumber(m_elems[size_t(e)].value, x, w);
        }
        case SrcResult:
            return typedNumber(m_vals[size_t(m_base + index)].v, x, w);
        default:
            return false;
        }
    };
    auto expr = [](const Ins &in) -> const Expr & { return *static_cast<const Expr *>(in.p); };
    auto tok = [](const Ins &in) -> const Tok & { return *static_cast<const Tok *>(in.p); };
    for (;;) {
        const Ins &in = *ip;
        switch (in.op) {
        // ------------------------------------------------------ statements and flow
        case Turn:
            if (++turns == MessageTurns) {
                turns = 0;
                m_ip = ip;
                m_host.processMessages();
            }
            if (InterpStopRequested == 1)
                return;
            ++ip;
            continue;
        case Jump:
            ip = code + in.a;
            continue;
        case End:
        case Return:
            m_ip = ip;
            normalEnd();
            return;
        case Terminate:
            m_ip = ip;
            m_host.requestProgramEnd();
            normalEnd();
            return;
        case EndFunction:
            m_ip = ip;
            if (m_frames.empty())
                fail(QStringLiteral("Оператор END_FUNCTION вне функции"));
            ip = m_frames.back().ret;
            leaveFunction();
            continue;
        case IfBranch:
        case CaseBranch: {
            m_ip = ip;
            debugHook();
            // True: its ELSE (next CASE) is skipped when reached. False:
            // there (its mark cleared), or past the block.
            const int truth = formulaTruth();
            if (truth == 1 && in.d >= 0) {
                m_state[size_t(in.d)].skip = true;
            } else if (truth == 0) {
                if (in.d >= 0)
                    m_state[size_t(in.d)].skip = false;
                ip = code + (in.d >= 0 ? in.b : in.c);
                continue;
            }
            ++ip;
            continue;
        }
        case SkipMark: {
            StatementState &st = m_state[size_t(in.a)];
            if (st.skip) {
                st.skip = false;
                ip = code + in.b;
                continue;
            }
            ++ip;
            continue;
        }
        case WhileBranch:
            m_ip = ip;
            debugHook();
            ip = formulaTruth() == 0 ? code + in.b : ip + 1;
            continue;
        case WhileTable:
            ip = tableAtEnd(in.a) ? code + in.b : ip + 1;
            continue;
        case ForCurrent: {
            m_ip = ip;
            const Variable &var = m_vars[size_t(in.b)];
            if (!var.defined)
                fail(QStringLiteral("Переменная цикла FOR ") + shown(m_st[size_t(in.a)].loopVar) +
                     QStringLiteral(" не определена"));
            m_forCurrent = wholeOf(var.value);
            ++ip;
            continue;
        }
        case ForTest: {
            m_ip = ip;
            StatementState &f = m_state[size_t(in.a)];
            f.forCurrent = m_forCurrent;
            debugHook();
            f.forLimit = wholeOf(m_formula);
            ip = f.forLimit < f.forCurrent ? code + in.b : ip + 1;
            continue;
        }
        case EndFor: {
            StatementState &f = m_state[size_t(in.a)];
            endFor(f, in.b);
            ip = code + (f.forLimit < f.forCurrent ? in.d : in.c);
            continue;
        }
        case Evaluated:
            m_ip = ip;
            debugHook();
            if (m_formulaNew) {
                m_formulaNew = false;
                if (m_formulaTruth < 0 || m_formulaTruth != m_lastTruth) {
                    if (!m_lastValue.sharesTextWith(m_formula))
                        m_lastValue = m_formula;
                    m_lastTruth = m_formulaTruth;
                }
            }
            if (m_progress && !m_scriptProgress && !m_inFunction && in.a > m_progressShown)
                showProgress(in.a);
            ++ip;
            continue;
        case TooLong:
            m_ip = ip;
            fail(QStringLiteral("Выражение длиннее ") + QString::number(MaxSlots) + QStringLiteral(" элементов"));
        // ------------------------------------------------------ expressions, the general way
        case Begin:
            m_base = m_top;
            m_top += in.a;
            if (size_t(m_top) > m_vals.size())
                m_vals.resize(size_t(m_top) * 2);
            ++ip;
            continue;
        case Passes: {
            m_ip = ip;
            const GroupCode &g = expr(in).code[size_t(in.a)];
            gather(g, 0, g.members.size());
            setResult(in.a, operate(m_group.data(), m_group.size()));
            ++ip;
            continue;
        }
        case Flat: {
            m_ip = ip;
            const Expr &e = expr(in);
            if (ScriptValue v = operate(e.flatTokens.data(), e.flatTokens.size()); !v.isEmpty())
                setFormula(std::move(v));
            ++ip;
            continue;
        }
        case Value:
            // The first slot that holds something: a token as written, or
            // a group's value that is not empty.
            for (const Member &m : expr(in).last) {
                if (m.tok) {
                    setFormula(m.tok->v);
                    break;
                }
                if (ScriptValue &v = resultValue(m.result); !v.isEmpty()) {
                    setFormula(std::move(v));
                    break;
                }
            }
            ++ip;
            continue;
        case Finish:
            for (int i = m_base; i < m_top; ++i)
                m_vals[size_t(i)].v.release();
            m_top = m_base;
            ++ip;
            continue;
        // ------------------------------------------------------ calls
        case Arg: {
            ArgValue &a = m_argv[m_args.n++];
            a.p = argument(tok(in), a);
            if (in.y && a.p != &a.own)
                a.hold(*a.p);
            ++ip;
            continue;
        }
        case ArgPart: {
            m_ip = ip;
            const GroupCode &g = expr(in).code[size_t(in.a)];
            const auto [from, to] = g.parts[size_t(in.b)];
            gather(g, size_t(from), size_t(to));
            ArgValue &a = m_argv[m_args.n++];
            argumentOfTokens(m_group.data(), m_group.size(), a);
            if (in.y && a.p != &a.own)
                a.hold(*a.p);
            ++ip;
            continue;
        }
        case ScriptCode::Call: {
            m_ip = ip;
            switch (callGroup(expr(in), in.a, ip + 1)) {
            case Called::Value:
                ++ip;
                break;
            case Called::Entered:
                ip = code + m_turnOf[size_t(m_entered)];
                break;
            case Called::Left:
                ip = code + m_turnOf[size_t(currentStatement())];
                break;
            }
            continue;
        }
        case CallBuiltin:
        case CallTable: {
            m_ip = ip;
            m_args.name = &tok(in).v.text();
            ScriptValue v;
            try {
                v = in.op == CallTable ? callTable(in.b, m_args) : callBuiltin(in.b, m_args);
            } catch (const ProcedureError &e) {
                releaseArgs();
                throw Failure::inBox(e.message());
            } catch (...) {
                releaseArgs();
                throw;
            }
            releaseArgs();
            setResult(in.a, std::move(v));
            ++ip;
            continue;
        }
        case CallUser: {
            m_ip = ip;
            const QString &name = tok(in).v.text();
            m_args.name = &name;
            enterFunction(m_heads[size_t(in.b)], m_args, name, in.a, ip + 1);
            releaseArgs();
            ip = code + in.c;
            continue;
        }
        case CallUnknown:
            m_ip = ip;
            releaseArgs();
            callUnknown(tok(in).v.text());
            ip = code + in.c;
            continue;
        // ------------------------------------------------------ typed
        case Fail:
            ip = code + in.f;
            continue;
        case Num: {
            double a, b;
            bool wa, wb;
            if (!number(in.ka, in.a, a, wa) || !number(in.kb, in.b, b, wb)) {
                ip = code + in.f;
                continue;
            }
            if (in.x == OpDiv) {
                if (b == 0) {
                    ip = code + in.f; // the passes give the message
                    continue;
                }
                wa = false;
            }
            const double x = arith(in.x, a, b);
            if ((wa & wb) && std::fabs(x) < 1e15) {
                // Exact: whole numbers this small add and multiply without rounding.
                reg[in.c] = x + 0.0; // no "-0"
                regWhole[in.c] = 1;
            } else if (!std::isfinite(x)) {
                ip = code + in.f;
                continue;
            } else if (in.y && std::fabs(x) < 1e15 && 1 - std::fabs(x - std::trunc(x)) > std::fabs(x) * 1e-13) {
                // INT takes it next: the whole part of its stored form is its
                // own whole part unless the 15 digits round it up to the next
                // whole number, which only a result this close to one can be.
                reg[in.c] = x;
                regWhole[in.c] = 0;
            } else {
                reg[in.c] = stored(x);
                regWhole[in.c] = 0;
            }
            ++ip;
            continue;
        }
        case NumInt:
        case NumAbs: {
            double a;
            bool wa;
            if (!number(in.ka, in.a, a, wa)) {
                ip = code + in.f;
                continue;
            }
            if (wa) {
                reg[in.c] = in.op == NumAbs ? std::fabs(a) : a == 0 ? 0.0 : a;
                regWhole[in.c] = 1;
            } else if (in.op == NumInt) {
                // A whole part below 1E15 is its own stored form.
                const double x = stored(ScriptLibraryParts::intPart(a));
                reg[in.c] = x;
                regWhole[in.c] = std::fabs(x) < 1e15;
            } else {
                reg[in.c] = stored(std::fabs(a));
                regWhole[in.c] = 0;
            }
            ++ip;
            continue;
        }
        case Cmp: {
            double a, b;
            bool wa, wb;
            if (!number(in.ka, in.a, a, wa) || !number(in.kb, in.b, b, wb)) {
                ip = code + in.f;
                continue;
            }
            reg[in.c] = comparisonHolds(in.x, ScriptProcs::compareValues(a, b)) ? 1 : 0;
            ++ip;
            continue;
        }
        case NumStore: {
            // A whole number into a defined variable: stored in place, as
            // the assignment would store it.
            const double x = reg[in.c];
            const Tok &target = expr(in).row[size_t(in.a)].tok;
            Variable &var = m_vars[size_t(target.nameId)];
            if (var.defined && regWhole[in.c]) {
                var.value.assignWhole(x);
                lastIsNumber(x);
            } else if (var.defined && var.value.setWhole(x)) {
                lastIsNumber(x == 0 ? 0.0 : x); // as setWhole stored it, no "-0"
            } else {
                m_ip = ip;
                assign(target, ScriptValue::number(x));
            }
            if (in.d >= 0)
                setResult(in.d, ScriptValue());
            ip = code + in.b;
            continue;
        }
        case NumResult:
            if (in.a < 0)
                setFormula(ScriptValue::number(reg[in.c]));
            else
                setResult(in.a, ScriptValue::number(reg[in.c]));
            ip = code + in.b;
            continue;
        case TruthResult:
            if (in.a < 0)
                setCondition(reg[in.c] != 0);
            else
                setResult(in.a, reg[in.c] != 0 ? m_true : m_false);
            ip = code + in.b;
            continue;
        case NumArg:
            m_argv[m_args.n++].hold(ScriptValue::number(reg[in.c]));
            ip = code + in.b;
            continue;
        case TruthArg:
            // A logical value is no value the lookup leaves alone: it is
            // looked up as a name, as the general argument is.
            argumentOfValue(reg[in.c] != 0 ? m_true : m_false, m_argv[m_args.n++]);
            ip = code + in.b;
            continue;
        case Append:
            if (!appendInPlace(in)) {
                ip = code + in.f;
                continue;
            }
            ip = code + in.c;
            continue;
        case Store:
        case Pass: {
            const Expr &e = expr(in);
            ScriptValue *from = nullptr;
            const ScriptValue *v = nullptr;
            switch (in.ka) {
            case SrcToken:
                v = &e.row[size_t(in.b)].tok.v;
                break;
            case SrcVar: {
                const Variable &var = m_vars[size_t(in.b)];
                if (var.defined && untrimmed(var.value) && (in.op == Pass || needsNoLookup(var.value)))
                    v = &var.value;
                break;
            }
            default:
                from = &resultValue(in.b);
                if (needsNoLookup(*from))
                    v = from;
                else
                    from = nullptr;
                break;
            }
            if (!v) {
                ip = code + in.f;
                continue;
            }
            if (in.op == Store) {
                m_ip = ip;
                assign(e.row[size_t(in.a)].tok, from ? std::move(*from) : *v);
                if (in.d >= 0)
                    setResult(in.d, ScriptValue());
            } else if (in.a >= 0) {
                setResult(in.a, from ? std::move(*from) : *v);
            } else if (!v->isEmpty()) {
                setFormula(from ? std::move(*from) : *v);
            }
            ip = code + in.c;
            continue;
        }
        }
    }
}

void ScriptRun::normalEnd()
{
    if (m_progress)
        m_host.progressSet(QStringLiteral("Выполнение 100%  "), int(m_st.size()), int(m_st.size()));
    LastScriptResult = shown(m_lastValue.text());
    if (!m_outputSuppressed)
        ShowScriptOutput = true;
    m_endedNormally = true;
}
