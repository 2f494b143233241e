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
using ScriptOperators::comparisonHolds;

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

// The same, its results through locals of its own: the caller's stay in
// registers on the commonest road.
[[gnu::always_inline]] inline bool numberOfTextHere(const ScriptValue &v, double &x, bool &w)
{
    double y;
    bool whole;
    if (!numberOfText(v, y, whole))
        return false;
    x = y;
    w = whole;
    return true;
}

// x := a op b over numbers as the table tells it, whole told whether it
// stays whole; false when it gives no number here (a divisor the operator
// refuses, an operator of no arithmetic): the passes give the message.
[[gnu::always_inline]] inline bool numberOperation(unsigned char op, double a, double b, double &x, bool &whole)
{
    const ScriptOperators::Operator &o = ScriptOperators::of(op);
    if ((o.byZero && b == 0) || !ScriptOperators::arith(op, a, b, x))
        return false;
    whole = whole && o.wholeExact;
    return true;
}

// The same of any operator the loop's chain of the commonest does not
// test, out of the loop: inline, the chain would become a jump through a
// table. Its result by value, so that no operand of the loop's is kept in
// memory for it.
struct Made
{
    double x;
    bool made, whole;
};
[[gnu::noinline]] Made numberOperationByTable(unsigned char op, double a, double b, bool whole)
{
    double x = 0;
    const bool made = numberOperation(op, a, b, x, whole);
    return {x, made, whole};
}

// Whether the comparison op of two numbers holds, into holds; false of an
// operator that compares nothing. Out of the chain as the one above.
[[gnu::noinline]] int comparisonByTable(unsigned char op, double a, double b)
{
    bool holds = false;
    if (!ScriptOperators::comparisonHolds(op, ScriptProcs::compareValues(a, b), holds))
        return -1;
    return holds ? 1 : 0;
}

[[gnu::always_inline]] inline bool typedNumber(const ScriptValue &v, double &x, bool &w)
{
    if (v.readPending(x)) [[likely]] {
        w = true;
        return true;
    }
    return numberOfTextHere(v, x, w);
}

} // namespace

int ScriptRun::currentStatement() const
{
    if (!m_ip || m_statementOf.empty())
        return 0;
    return m_statementOf[size_t(m_ip - m_code.data())];
}

// The debugger's step at instruction ip; the instruction running is
// told only to whom asks for it then.
[[gnu::always_inline]] inline void ScriptRun::debugHook(const Ins *ip)
{
    if (InterpDebugMode == 1) [[unlikely]] {
        m_ip = ip;
        m_host.debuggerStep(*this);
    }
}

[[gnu::always_inline]] inline int ScriptRun::formulaTruth() const
{
    if (m_formulaTruth >= 0)
        return m_formulaTruth;
    if (isLogical(m_formula, trueText()))
        return 1;
    return isLogical(m_formula, falseText()) ? 0 : -1;
}

// A condition's logical value, as the evaluator leaves it; the value that
// is there already (the same text) is not written again, nor is the last
// value told of a new formula when it is that logical value already (a
// WHILE's condition, each turn of its loop).
[[gnu::always_inline]] inline void ScriptRun::setCondition(bool holds)
{
    if (m_formulaTruth != static_cast<signed char>(holds)) {
        const ScriptValue &want = holds ? m_true : m_false;
        if (!m_formula.sharesTextWith(want))
            m_formula = want;
        m_formulaTruth = holds;
    }
    if (m_lastTruth != static_cast<signed char>(holds))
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
        if (!var.value.countOn(f.forCurrent))
            countFor(f, var);
    }
}

// T := T + P (+ Q ...) over strings: the text of T grows in place, so
// that building a text piece by piece takes time in proportion to its
// length. False, nothing changed, for anything else (another type, a text
// too long, an undefined name): the operator passes give every message.
// The pieces are the tokens of a flat expression, or (d, a group) that
// group's members, tokens or the values of the groups before it.
bool ScriptRun::appendInPlace(const Ins &in)
{
    const Expr &ex = *static_cast<const Expr *>(in.p);
    if (in.d >= 0)
        return appendMembers(in, ex.code[size_t(in.d)].members);
    const std::vector<const Tok *> &toks = ex.flatTokens;
    const size_t m = toks.size();
    const int target = in.a;
    Variable &var = m_vars[size_t(target)];
    if (!var.defined || !var.value.isString())
        return false;
    qsizetype length = var.value.content().size() + 2;
    // A piece that needs no lookup, read where it stands; the compiler
    // tells the kind of a single piece (ka).
    auto standing = [&](const Tok &o, PieceFrom from) -> const ScriptValue * {
        if (from == PieceFrom::AsWritten)
            return &o.v;
        if (from == PieceFrom::Name && m_vars[size_t(o.nameId)].defined && m_vars[size_t(o.nameId)].value.isString())
            return &m_vars[size_t(o.nameId)].value; // as the lookup gives it: a string is never trimmed
        return nullptr;
    };
    if (m == 5) {
        // One piece, the commonest: appended where it stands.
        const ScriptValue *v = standing(*toks[4], PieceFrom(in.ka));
        if (v && v->isString() && joinFits(length, v->content().size() + 2)) {
            lastIsVariable(target); // no second holder of the text it grows
            var.value.appendString(*v);
            return true;
        }
    }
    // The pieces are read where they stand (written strings, other names
    // holding strings); only what a lookup makes is held here, in room
    // made first so that no piece moves.
    m_pieces.clear();
    m_pieces.reserve(m / 2);
    m_piecePlaces.clear();
    for (size_t k = 3; k < m; k += 2) {
        const Tok &o = *toks[k + 1];
        const ScriptValue *v = standing(o, pieceFrom(o, target));
        if (!v) {
            m_pieces.push_back(lookup(o.v, o.nameId, o.indexed, o.ref));
            v = &m_pieces.back();
        }
        if (!placePiece(v, length))
            return false;
    }
    joinPlacedPieces(var, target);
    return true;
}

// A piece of T := T + P + ... taken where it stands: false, nothing
// appended yet, when it is no string or the joined text would not fit.
bool ScriptRun::placePiece(const ScriptValue *v, qsizetype &length)
{
    if (!v->isString() || !joinFits(length, v->content().size() + 2))
        return false;
    length += v->content().size();
    m_piecePlaces.push_back(v);
    return true;
}

// Every piece placed: the target grows by them in one go.
void ScriptRun::joinPlacedPieces(Variable &var, int target)
{
    lastIsVariable(target); // no second holder of the text it grows
    for (const ScriptValue *p : m_piecePlaces)
        var.value.appendString(*p);
    m_pieces.clear();
}

// AADD's element appended with no call: its name as the argument reads
// it, its value as NumArg makes it. False, nothing changed, when the run
// has as many elements as it may: the call gives the message.
bool ScriptRun::addElement(const Ins &in)
{
    if (elementsFull())
        return false;
    const int a = arrayId(static_cast<const Tok *>(in.p)->v.content());
    appendElement(a, aaddIndex(a), ScriptValue::storedNumber(m_reg[size_t(in.a)]));
    return true;
}

// T := T + P (+ Q ...) of a group: a piece that is a group's value is a
// string as it stands, or the passes go.
bool ScriptRun::appendMembers(const Ins &in, const std::vector<Member> &members)
{
    const int target = in.a;
    Variable &var = m_vars[size_t(target)];
    if (!var.defined || !var.value.isString())
        return false;
    qsizetype length = var.value.content().size() + 2;
    const size_t m = members.size();
    m_pieces.clear();
    m_pieces.reserve(m / 2);
    m_piecePlaces.clear();
    for (size_t k = 3; k < m; k += 2) {
        const Member &o = members[k + 1];
        const ScriptValue *v;
        if (!o.tok) {
            v = &m_vals[size_t(m_base + o.result)].v;
        } else if (const PieceFrom from = pieceFrom(*o.tok, target); from == PieceFrom::AsWritten) {
            v = &o.tok->v;
        } else if (from == PieceFrom::Name && m_vars[size_t(o.tok->nameId)].defined) {
            v = &m_vars[size_t(o.tok->nameId)].value; // as the lookup gives it: a string is never trimmed
        } else {
            m_pieces.push_back(lookup(o.tok->v, o.tok->nameId, o.tok->indexed, o.tok->ref));
            v = &m_pieces.back();
        }
        if (!placePiece(v, length))
            return false;
    }
    joinPlacedPieces(var, target);
    setResult(in.d, ScriptValue()); // the assignment's group has no value
    return true;
}

void ScriptRun::loop()
{
    // Threaded dispatch: each instruction jumps to the next one's code
    // through its own indirect jump, to the place the instruction holds.
    static const void *const dispatch[] = {
        &&L_Turn, &&L_Jump, &&L_End, &&L_Return, &&L_Terminate, &&L_EndFunction, &&L_IfBranch, &&L_CaseBranch,
        &&L_SkipMark, &&L_WhileBranch, &&L_WhileTable, &&L_ForCurrent, &&L_ForTest, &&L_EndFor, &&L_Evaluated,
        &&L_TooLong, &&L_Begin, &&L_Passes, &&L_Flat, &&L_Value, &&L_Finish, &&L_Arg, &&L_ArgPart, &&L_Call,
        &&L_CallBuiltin, &&L_CallTable, &&L_CallUser, &&L_CallUnknown, &&L_Fail, &&L_Num, &&L_NumInt, &&L_NumAbs,
        &&L_Cmp, &&L_NumVC, &&L_NumRC, &&L_NumVR, &&L_NumVV, &&L_NumVE, &&L_NumVG, &&L_CmpVC, &&L_NumStore, &&L_ElemStore,
        &&L_NumResult, &&L_TruthResult, &&L_NumArg, &&L_TruthArg, &&L_Append, &&L_AddElement, &&L_Store, &&L_Pass,
    };
    static_assert(sizeof(dispatch) / sizeof(dispatch[0]) == size_t(Pass) + 1);
    for (Ins &in : m_code)
        in.h = dispatch[in.op];
    const Ins *const code = m_code.data();
    const Ins *ip = code;
    int turnsLeft = MessageTurns;
    // A register that a result is read from holds a number in the stored
    // form (a whole number, or stored() of a fraction): only the register
    // that INT takes next may hold more digits.
    double *const reg = m_reg.data();
    char *const regWhole = m_regWhole.data();
    // An operand of a typed instruction as a number; false when it is none.
    // Tested in the order of their frequency: a chain of tests costs less
    // than a jump through a table for the first kinds.
    auto number = [&](std::uint8_t kind, int index, double &x, bool &w) __attribute__((always_inline)) -> bool {
        if (kind == SrcVar) // a name not defined yet holds the empty value, no number
            return typedNumber(m_vars[size_t(index)].value, x, w);
        if (kind == SrcConst) {
            x = m_consts[size_t(index)].x;
            w = m_consts[size_t(index)].whole;
            return true;
        }
        if (kind == SrcReg) {
            x = reg[index];
            w = regWhole[index] != 0;
            return true;
        }
        if (kind == SrcResult)
            return typedNumber(m_vals[size_t(m_base + index)].v, x, w);
        if (kind == SrcElem) {
            const int e = elementAt(index);
            return e >= 0 && typedNumber(m_elems.itemHere(size_t(e)).value, x, w);
        }
        return false;
    };
    auto expr = [](const Ins &in) -> const Expr & { return *static_cast<const Expr *>(in.p); };
    auto tok = [](const Ins &in) -> const Tok & { return *static_cast<const Tok *>(in.p); };
    // The operation of Num and of its kinds, on its operands as read, and
    // the instruction it goes on to. Inline in each kind, so that the
    // operands stay in registers.
    auto numOperation = [&](const Ins *in, double a, bool wa, double b, bool wb)
                            __attribute__((always_inline)) -> const Ins * {
        // The commonest operators each their own case, so that its arithmetic
        // folds to one machine operation; tested in the order of their
        // frequency. Any other goes by the table.
        double x;
        bool w = wa & wb;
        if (in->x == OpAdd) {
            if (!numberOperation(OpAdd, a, b, x, w))
                return code + in->f;
        } else if (in->x == OpMul) {
            if (!numberOperation(OpMul, a, b, x, w))
                return code + in->f;
        } else if (in->x == OpSub) {
            if (!numberOperation(OpSub, a, b, x, w))
                return code + in->f;
        } else if (in->x == OpDiv) {
            if (!numberOperation(OpDiv, a, b, x, w))
                return code + in->f; // a divisor 0: the passes give the message
        } else {
            const Made m = numberOperationByTable(in->x, a, b, w);
            if (!m.made)
                return code + in->f;
            x = m.x;
            w = m.whole;
        }
        if (w && x < 1e15 && x > -1e15) {
            // Exact: whole numbers this small add and multiply without rounding.
            const double kept = storedWhole(x);
            if ((in->y & StoresNext) && storeWholeIfDefined(m_vars[size_t(in[1].a)], kept))
                return code + in[1].b; // the NumStore's group is the whole expression: none to clear
            reg[in->c] = kept;
            regWhole[in->c] = 1;
        } else if (!std::isfinite(x)) {
            return code + in->f;
        } else if ((in->y & IntNext) && wholePartKeptStored(x)) {
            // INT takes it next, and its stored form has its whole part.
            reg[in->c] = x;
            regWhole[in->c] = 0;
        } else {
            reg[in->c] = stored(x);
            regWhole[in->c] = 0;
        }
        return in + 1;
    };
    // The operation of Cmp and its kinds.
    auto cmpOperation = [&](const Ins *in, double a, double b) __attribute__((always_inline)) -> const Ins * {
        // Each operator its own case, so that the comparison folds to one
        // machine comparison (the order made in each case folds into it);
        // tested in the order of their frequency, a chain of tests costing
        // less than a jump through a table.
        bool holds = false;
        if (in->x == OpLt)
            comparisonHolds(OpLt, ScriptProcs::compareValues(a, b), holds);
        else if (in->x == OpLe)
            comparisonHolds(OpLe, ScriptProcs::compareValues(a, b), holds);
        else if (in->x == OpEq)
            comparisonHolds(OpEq, ScriptProcs::compareValues(a, b), holds);
        else if (in->x == OpGt)
            comparisonHolds(OpGt, ScriptProcs::compareValues(a, b), holds);
        else if (in->x == OpGe)
            comparisonHolds(OpGe, ScriptProcs::compareValues(a, b), holds);
        else if (const int h = comparisonByTable(in->x, a, b); h >= 0)
            holds = h != 0;
        else
            return code + in->f; // no comparison: the passes give the message
        if (in->y & StoresNext) {
            setCondition(holds);
            return code + in[1].b;
        }
        reg[in->c] = holds ? 1 : 0;
        return in + 1;
    };
#define NEXT goto *ip->h
    // To x, a Turn: the flow instructions go only to statements' turns
    // (and past themselves to their own), so no dispatch is needed.
#define TO_TURN(x)  \
    do {            \
        ip = (x);   \
        goto L_Turn; \
    } while (0)
#define CASE(op) case ScriptCode::op: L_##op:
    for (;;) {
        switch (ip->op) {
        // ------------------------------------------------------ statements and flow
        CASE(Turn)
            if (--turnsLeft == 0) {
                turnsLeft = MessageTurns;
                m_ip = ip;
                m_host.processMessages();
            }
            if (InterpStopRequested == 1)
                return;
            ++ip;
            NEXT;
        CASE(Jump)
            ip = code + ip->a;
            NEXT;
        CASE(End)
        CASE(Return)
            m_ip = ip;
            normalEnd();
            return;
        CASE(Terminate)
            m_ip = ip;
            m_host.requestProgramEnd();
            normalEnd();
            return;
        CASE(EndFunction)
            m_ip = ip;
            if (m_frames.empty())
                fail(QStringLiteral("Оператор END_FUNCTION вне функции"));
            ip = m_frames.back().ret;
            leaveFunction();
            NEXT;
        CASE(IfBranch)
        CASE(CaseBranch) {
            debugHook(ip);
            // True: its ELSE (next CASE) is skipped when reached. False:
            // there (its mark cleared), or past the block.
            const int truth = formulaTruth();
            if (truth == 1 && ip->d >= 0) {
                m_state[size_t(ip->d)].skip = true;
            } else if (truth == 0) {
                if (ip->d >= 0)
                    m_state[size_t(ip->d)].skip = false;
                TO_TURN(code + (ip->d >= 0 ? ip->b : ip->c));
            }
            TO_TURN(ip + 1);
        }
        CASE(SkipMark) {
            StatementState &st = m_state[size_t(ip->a)];
            if (st.skip) {
                st.skip = false;
                TO_TURN(code + ip->b);
            }
            ++ip;
            NEXT;
        }
        CASE(WhileBranch)
            debugHook(ip);
            TO_TURN(formulaTruth() == 0 ? code + ip->b : ip + 1);
        CASE(WhileTable)
            TO_TURN(tableAtEnd(ip->a) ? code + ip->b : ip + 1);
        CASE(ForCurrent) {
            m_ip = ip;
            const Variable &var = m_vars[size_t(ip->b)];
            if (!var.defined)
                fail(QStringLiteral("Переменная цикла FOR ") + shown(m_st[size_t(ip->a)].loopVar) +
                     QStringLiteral(" не определена"));
            m_forCurrent = wholeOf(var.value);
            ++ip;
            NEXT;
        }
        CASE(ForTest) {
            m_ip = ip;
            StatementState &f = m_state[size_t(ip->a)];
            f.forCurrent = m_forCurrent;
            debugHook(ip);
            f.forLimit = wholeOf(m_formula);
            TO_TURN(f.forLimit < f.forCurrent ? code + ip->b : ip + 1);
        }
        CASE(EndFor) {
            StatementState &f = m_state[size_t(ip->a)];
            endFor(f, ip->b);
            TO_TURN(code + (f.forLimit < f.forCurrent ? ip->d : ip->c));
        }
        CASE(Evaluated)
            debugHook(ip);
            if (m_formulaNew) {
                m_formulaNew = false;
                if (m_formulaTruth < 0 || m_formulaTruth != m_lastTruth) {
                    if (!m_lastValue.sharesTextWith(m_formula))
                        m_lastValue = m_formula;
                    m_lastTruth = m_formulaTruth;
                }
            }
            if (m_progress && !m_scriptProgress && !m_inFunction && ip->a > m_progressShown) {
                m_ip = ip;
                showProgress(ip->a);
            }
            TO_TURN(ip + 1); // the statement's turn follows it
        CASE(TooLong)
            m_ip = ip;
            fail(QStringLiteral("Выражение длиннее ") + QString::number(MaxSlots) + QStringLiteral(" элементов"));
        // ------------------------------------------------------ expressions, the general way
        CASE(Begin)
            m_base = m_top;
            m_top += ip->a;
            if (m_vals.data() + m_top > m_vals.data() + m_vals.size()) // no division by the slot's size
                m_vals.resize(size_t(m_top) * 2);
            ++ip;
            NEXT;
        CASE(Passes) {
            m_ip = ip;
            const GroupCode &g = expr(*ip).code[size_t(ip->a)];
            gather(g, 0, g.members.size());
            setResult(ip->a, operate(m_group.data(), m_group.size()));
            ++ip;
            NEXT;
        }
        CASE(Flat) {
            m_ip = ip;
            const Expr &e = expr(*ip);
            if (ScriptValue v = operate(e.flatTokens.data(), e.flatTokens.size()); !v.isEmpty())
                setFormula(std::move(v));
            ++ip;
            NEXT;
        }
        CASE(Value)
            // The first slot that holds something: a token as written, or
            // a group's value that is not empty.
            for (const Member &m : expr(*ip).last) {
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
            NEXT;
        CASE(Finish)
            for (Tok *t = m_vals.data() + m_base, *const end = m_vals.data() + m_top; t < end; ++t)
                t->v.release();
            m_top = m_base;
            ++ip;
            NEXT;
        // ------------------------------------------------------ calls
        CASE(Arg) {
            ArgValue &a = m_argv[m_args.n++];
            a.p = argument(tok(*ip), a, ArgFrom(ip->ka));
            if (ip->y && a.p != &a.own)
                a.hold(*a.p);
            ++ip;
            NEXT;
        }
        CASE(ArgPart) {
            m_ip = ip;
            const GroupCode &g = expr(*ip).code[size_t(ip->a)];
            const auto [from, to] = g.parts[size_t(ip->b)];
            gather(g, size_t(from), size_t(to));
            ArgValue &a = m_argv[m_args.n++];
            argumentOfTokens(m_group.data(), m_group.size(), a);
            if (ip->y && a.p != &a.own)
                a.hold(*a.p);
            ++ip;
            NEXT;
        }
        CASE(Call) {
            m_ip = ip;
            switch (callGroup(expr(*ip), ip->a, ip + 1)) {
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
            NEXT;
        }
        CASE(CallBuiltin)
        CASE(CallTable) {
            m_ip = ip;
            m_args.name = &tok(*ip).v;
            if (!(ip->y & (PassesNext | StoresNext)))
                callKnown(ip->op == CallTable, ip->b, ip->a);
            else if ((ip->y & PassesNext) ? callKnownToFormula(ip->op == CallTable, ip->b, ip->a)
                                          : callKnownToName(ip->op == CallTable, ip->b, ip->a, ip[1])) {
                ip = code + ip[1].c;
                NEXT;
            }
            ++ip;
            NEXT;
        }
        CASE(CallUser) {
            m_ip = ip;
            enterFunction(m_heads[size_t(ip->b)], m_args, tok(*ip).v, ip->a, ip + 1);
            releaseArgs();
            ip = code + ip->c;
            NEXT;
        }
        CASE(CallUnknown)
            m_ip = ip;
            releaseArgs();
            callUnknown(tok(*ip).v.text());
            ip = code + ip->c;
            NEXT;
        // ------------------------------------------------------ typed
        CASE(Fail)
            ip = code + ip->f;
            NEXT;
        // The operands' kinds in the instruction: their reading folds to
        // the one kind; the operation is the same for every kind.
#define TYPED(op, ka, kb, operation)                                                                     \
    CASE(op) {                                                                                          \
        double a, b;                                                                                    \
        bool wa, wb;                                                                                    \
        ip = number(ka, ip->a, a, wa) && number(kb, ip->b, b, wb) ? operation : code + ip->f;            \
        NEXT;                                                                                           \
    }
    // Of a variable or register and the number the instruction holds.
#define TYPED_K(op, ka, operation)                                                                       \
    CASE(op) {                                                                                          \
        double a;                                                                                       \
        bool wa;                                                                                        \
        ip = number(ka, ip->a, a, wa) ? operation : code + ip->f;                                       \
        NEXT;                                                                                           \
    }
        TYPED_K(NumVC, SrcVar, numOperation(ip, a, wa, ip->k, true))
        TYPED_K(NumRC, SrcReg, numOperation(ip, a, wa, ip->k, true))
        TYPED(NumVR, SrcVar, SrcReg, numOperation(ip, a, wa, b, wb))
        TYPED(NumVV, SrcVar, SrcVar, numOperation(ip, a, wa, b, wb))
        TYPED(NumVE, SrcVar, SrcElem, numOperation(ip, a, wa, b, wb))
        TYPED(NumVG, SrcVar, SrcResult, numOperation(ip, a, wa, b, wb))
        TYPED(Num, ip->ka, ip->kb, numOperation(ip, a, wa, b, wb))
        TYPED_K(CmpVC, SrcVar, cmpOperation(ip, a, ip->k))
        TYPED(Cmp, ip->ka, ip->kb, cmpOperation(ip, a, b))
#undef TYPED
#undef TYPED_K
        CASE(NumInt)
        CASE(NumAbs) {
            double a = 0;
            bool wa = false;
            if (!number(ip->ka, ip->a, a, wa)) {
                ip = code + ip->f;
                NEXT;
            }
            if (wa) {
                reg[ip->c] = ip->op == NumAbs ? ScriptLibraryParts::absPart(a) : storedWhole(a);
                regWhole[ip->c] = 1;
            } else if (ip->op == NumInt) {
                // A whole part below 1E15 is its own stored form.
                const double x = stored(ScriptLibraryParts::intPart(a));
                reg[ip->c] = x;
                regWhole[ip->c] = std::fabs(x) < 1e15;
            } else {
                reg[ip->c] = stored(ScriptLibraryParts::absPart(a));
                regWhole[ip->c] = 0;
            }
            ++ip;
            NEXT;
        }
        CASE(NumStore) {
            // A whole number into a defined variable: stored in place, as
            // the assignment would store it.
            const double x = reg[ip->c];
            Variable &var = m_vars[size_t(ip->a)];
            const bool whole = regWhole[ip->c] || wholeBelow1E15(x);
            if (!(whole && storeWholeIfDefined(var, storedWhole(x)))) {
                m_ip = ip;
                assign(tok(*ip), ScriptValue::storedNumber(x));
            }
            if (ip->d >= 0)
                setResult(ip->d, ScriptValue()); // its group has no value
            ip = code + ip->b;
            NEXT;
        }
        CASE(ElemStore) {
            // An element that is there, its index a whole number: the
            // number stored as the assignment stores it. Any other goes
            // the general way, which gives the message.
            const int e = elementHere(ip->a);
            if (e < 0) {
                ip = code + ip->f;
                NEXT;
            }
            const double x = reg[ip->c];
            ScriptValue &value = m_elems[size_t(e)].value;
            if (regWhole[ip->c] || wholeBelow1E15(x)) {
                value.assignWhole(storedWhole(x));
                lastIsNumber(storedWhole(x));
            } else {
                value = ScriptValue::storedNumber(x);
                lastIs(ScriptValue::storedNumber(x));
            }
            if (ip->d >= 0)
                setResult(ip->d, ScriptValue()); // its group has no value
            ip = code + ip->b;
            NEXT;
        }
        CASE(NumResult)
            if (ip->a < 0)
                setFormula(ScriptValue::storedNumber(reg[ip->c]));
            else
                setResult(ip->a, ScriptValue::storedNumber(reg[ip->c]));
            ip = code + ip->b;
            NEXT;
        CASE(TruthResult)
            if (ip->a < 0)
                setCondition(reg[ip->c] != 0);
            else
                setResult(ip->a, ScriptValue(reg[ip->c] != 0 ? m_true : m_false));
            ip = code + ip->b;
            NEXT;
        CASE(NumArg) {
            ArgValue &arg = m_argv[m_args.n++];
            // A whole number is made in place: the room holds no value yet.
            if (regWhole[ip->c])
                arg.own.assignWhole(reg[ip->c]);
            else
                arg.own = ScriptValue::storedNumber(reg[ip->c]);
            arg.p = &arg.own;
            ip = code + ip->b;
            NEXT;
        }
        CASE(TruthArg)
            // A logical value is no value the lookup leaves alone: it is
            // looked up as a name, as the general argument is.
            argumentOfValue(reg[ip->c] != 0 ? m_true : m_false, m_argv[m_args.n++]);
            ip = code + ip->b;
            NEXT;
        CASE(Append)
        CASE(AddElement)
            if (!(ip->op == Append ? appendInPlace(*ip) : addElement(*ip))) {
                ip = code + ip->f;
                NEXT;
            }
            ip = code + ip->c;
            NEXT;
        CASE(Store)
        CASE(Pass) {
            const Expr &e = expr(*ip);
            const ScriptValue *v = nullptr;
            switch (ip->ka) {
            case SrcToken:
                v = &e.row[size_t(ip->b)].tok.v;
                break;
            case SrcVar: {
                const Variable &var = m_vars[size_t(ip->b)];
                if (var.defined && ScriptRunParts::untrimmed(var.value) && (ip->op == Pass || needsNoLookup(var.value)))
                    v = &var.value;
                break;
            }
            default:
                if (const ScriptValue &g = resultValue(ip->b); needsNoLookup(g))
                    v = &g;
                break;
            }
            if (!v) {
                ip = code + ip->f;
                NEXT;
            }
            if (ip->op == Store) {
                m_ip = ip;
                assign(e.row[size_t(ip->a)].tok, *v);
                if (ip->d >= 0)
                    setResult(ip->d, ScriptValue());
            } else if (ip->a >= 0) {
                setResult(ip->a, ScriptValue(*v));
            } else if (!v->isEmpty()) {
                setFormula(*v);
            }
            ip = code + ip->c;
            NEXT;
        }
        }
    }
#undef NEXT
#undef TO_TURN
#undef CASE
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
