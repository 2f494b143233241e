// Calls of the interpreter: a call's arguments as its group gives them
// (read where they stand), the called name's built-in or user function,
// and the frames of user function calls: entered with their parameters
// bound, left with the last value assigned.
#include "ScriptLibraryParts.h"
#include "ScriptProcs.h"
#include "ScriptRun.h"
#include "ScriptTables.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"

#include <algorithm>

using namespace ScriptCodes;
using namespace ScriptLibraryParts;

namespace {

ScriptValue trimmed(const ScriptValue &v)
{
    return ScriptValue(ScriptProcs::trimBlanks(v.text()));
}

using ScriptRunParts::untrimmed;

// Calls of user functions nest this deep at most.
constexpr size_t MaxFrames = 100000;

} // namespace

int ScriptRun::builtinId(const QString &name)
{
    // Table calls "T1." to "T0.": what is no table function falls through to
    // the general names.
    if (const int t = tableFunctionId(name); t >= 0)
        return t;
    const QHash<QString, int> &table = builtins();
    if (TableAliases::indexOf(name) >= 0) {
        const auto it = table.constFind(name.mid(3));
        return it == table.constEnd() ? -1 : *it;
    }
    const auto it = table.constFind(name);
    return it == table.constEnd() ? -1 : *it;
}

[[gnu::always_inline]] inline ScriptValue ScriptRun::callBuiltin(int id, Args &a)
{
    return m_builtins[size_t(id)].fn(ScriptCall{*this, a});
}

void ScriptRun::releasePlain()
{
    for (size_t i = 0; i < m_args.n; ++i) {
        if (m_args.plainMade[i]) {
            m_args.plain[i] = QString();
            m_args.plainMade[i] = 0;
        }
    }
    m_args.plainAny = false;
}

// ---------------------------------------------------------------- arguments

// The value of an argument written as one token, when the lookup makes
// it: an element's, or a value of a name's read with its blanks trimmed.
const ScriptValue *ScriptRun::argumentMade(const Tok &t, ArgValue &hold)
{
    if (t.nameId >= 0 && t.op == OpNone && !startsValue(t.v.first())) {
        const Variable &var = m_vars[size_t(t.nameId)];
        hold.hold(trimmed(var.defined ? var.value : t.v));
        return hold.p;
    }
    if (t.ref >= 0) {
        if (const int e = elementAt(t.ref); e >= 0 && untrimmed(m_elems[size_t(e)].value))
            return &m_elems[size_t(e)].value;
    }
    hold.hold(lookup(t.v, t.nameId, t.v.text().contains(IndexOpen), t.ref));
    return hold.p;
}

// The value of an argument of more tokens, as the operator passes gave it:
// a result that is no value (a name, an element reference) is looked up.
void ScriptRun::argumentOfValue(ScriptValue v, ArgValue &hold)
{
    if (!v.isEmpty() && !startsValue(v.first()))
        v = lookup(v, -1, v.text().contains(IndexOpen), -1);
    hold.hold(std::move(v));
}

// An argument of the tokens of one part: one token is the argument itself,
// more are evaluated by the operator passes, none is the empty value.
void ScriptRun::argumentOfTokens(const Tok *const *tokens, size_t count, ArgValue &hold)
{
    if (count == 1)
        hold.p = argument(*tokens[0], hold);
    else if (count == 0)
        hold.hold(ScriptValue());
    else
        argumentOfValue(operate(tokens, count), hold);
}

// A group's call read from its slots as they stand: the name and the
// arguments between the separators, as the evaluator hands them over.
ScriptRun::Called ScriptRun::callGroup(const Expr &e, int g, const ScriptCode::Ins *ret)
{
    const GroupCode &c = e.code[size_t(g)];
    gather(c, 0, c.members.size());
    const std::vector<const Tok *> tokens = m_group;
    if (tokens.empty()) {
        setResult(g, ScriptValue());
        return Called::Value;
    }
    m_args.name = &tokens[0]->v;
    if (tokens.size() > 1) {
        // A later assignment may change what an earlier argument reads:
        // then each is taken as a value of its own.
        const bool copies = std::any_of(tokens.begin(), tokens.end(), [](const Tok *t) { return t->op == OpAssign; });
        size_t from = 1;
        for (size_t i = 1; i <= tokens.size(); ++i) {
            if (i < tokens.size() && tokens[i]->op != OpSep)
                continue;
            ArgValue &a = m_argv[m_args.n++];
            argumentOfTokens(tokens.data() + from, i - from, a);
            if (copies && a.p != &a.own)
                a.hold(*a.p);
            from = i + 1;
        }
    }
    return call(*tokens[0], g, ret);
}

// A built-in or table function with the arguments gathered: the
// arguments let go whatever happens, a procedure's error in its box.
template <class Call> [[gnu::always_inline]] inline void ScriptRun::withArguments(Call &&call)
{
    try {
        call();
    } catch (const ProcedureError &e) {
        releaseArgs();
        throw Failure::inBox(e.message());
    } catch (...) {
        releaseArgs();
        throw;
    }
    releaseArgs();
}

// Its value to group g: no argument reads that slot.
[[gnu::flatten]] void ScriptRun::callKnown(bool table, int id, int g)
{
    withArguments([&]() __attribute__((always_inline)) {
        setResult(g, table ? callTable(id, m_args) : callBuiltin(id, m_args));
    });
}

// Its value, when it needs no lookup, to take (true: the instruction after
// the call is done); any other value to group g, for that instruction.
template <class Take> [[gnu::always_inline]] inline bool ScriptRun::callKnownTo(bool table, int id, int g, Take &&take)
{
    bool taken = false;
    withArguments([&]() __attribute__((always_inline)) {
        ScriptValue v = table ? callTable(id, m_args) : callBuiltin(id, m_args);
        if (!ScriptRunParts::needsNoLookup(v)) {
            setResult(g, std::move(v));
        } else {
            take(std::move(v));
            taken = true;
        }
    });
    return taken;
}

// As the Pass after it: the formula.
[[gnu::flatten]] bool ScriptRun::callKnownToFormula(bool table, int id, int g)
{
    return callKnownTo(table, id, g, [&](ScriptValue &&v) __attribute__((always_inline)) {
        if (!v.isEmpty())
            setFormula(std::move(v));
    });
}

// As the Store after it: assigned to its name, its group left no value.
[[gnu::flatten]] bool ScriptRun::callKnownToName(bool table, int id, int g, const ScriptCode::Ins &store)
{
    return callKnownTo(table, id, g, [&](ScriptValue &&v) __attribute__((always_inline)) {
        assign(static_cast<const Expr *>(store.p)->row[size_t(store.a)].tok, std::move(v));
        if (store.d >= 0)
            setResult(store.d, ScriptValue());
    });
}

// The called name's built-in, or user function, or the message of a name
// that is neither, with the arguments made.
ScriptRun::Called ScriptRun::call(const Tok &name, int g, const ScriptCode::Ins *ret)
{
    const QString &text = name.v.text();
    m_args.name = &name.v;
    const int id = name.builtin != -2 ? name.builtin : builtinId(text);
    if (id >= 0) {
        callKnown(id >= TableCallBase, id, g);
        return Called::Value;
    }
    const int function = name.function >= 0 ? name.function : m_functions.value(text, -1);
    if (function >= 0) {
        enterFunction(m_heads[size_t(function)], m_args, name.v, g, ret);
        releaseArgs();
        return Called::Entered;
    }
    releaseArgs();
    callUnknown(text);
    return Called::Left;
}

void ScriptRun::callUnknown(const QString &name)
{
    m_host.showNotice(QStringLiteral("Ошибка В строке ") + QString::number(lineNumber(currentStatement())),
                      QStringLiteral("Неизвесная функция") + name, QStringLiteral("Обработка прервана"), QString());
    m_host.processMessages();
    InterpStopRequested = 1;
    // The statement is left: its groups' values go.
    for (int i = m_base; i < m_top; ++i)
        m_vals[size_t(i)].v.release();
    m_top = m_base;
}

// ---------------------------------------------------------------- user functions

// A call of a user function: a frame pushed (where the caller goes on and
// the caller's values so far), the parameters bound. The run goes on after
// the heading.
void ScriptRun::enterFunction(const FunctionHead &head, const Args &a, const ScriptValue &name, int g,
                              const ScriptCode::Ins *ret)
{
    if (m_frames.size() >= MaxFrames) [[unlikely]]
        fail(QStringLiteral("Слишком глубокая вложенность вызовов функции ") + name.text());
    auto plainName = [](const Param &p) { return p.target.nameId >= 0 && !p.target.indexed; };
    m_frames.push_back(Frame{ret, m_base, m_top, m_base + g});
    m_inFunction = true;
    m_entered = head.heading;
    // Whole numbers into names, the commonest call: the numbers are read
    // before any parameter takes its own, with no value copied.
    constexpr size_t FewArgs = 8;
    if (head.plainNames && a.n >= head.needs && a.n <= FewArgs) {
        double x[FewArgs];
        bool wholes = true;
        for (size_t i = 0; i < a.n; ++i)
            wholes &= a.v[i].p->readPending(x[i]);
        if (wholes) {
            for (const Param &p : head.params)
                storeWhole(definedVariable(p.target.nameId), x[p.position]);
            return;
        }
    }
    // The values are taken before any parameter takes its own: a parameter
    // may be a name that a later argument reads.
    // Room kept from call to call: a call allocates nothing.
    std::vector<ScriptValue> &args = m_callValues;
    args.resize(a.n);
    for (size_t i = 0; i < a.n; ++i) {
        if (a.v[i].p == &a.v[i].own)
            args[i] = std::move(a.v[i].own);
        else
            args[i] = *a.v[i].p;
    }
    // Each parameter takes its argument as an assignment would, blanks
    // trimmed; a number stays a number.
    for (const Param &p : head.params) {
        if (p.position < args.size()) {
            ScriptValue &v = args[p.position];
            if (double w; plainName(p) && v.readPending(w)) {
                storeWhole(definedVariable(p.target.nameId), w);
                continue;
            }
            // A value without blanks at its ends is taken as it is, its
            // number already read.
            assign(p.target, untrimmed(v) ? std::move(v) : trimmed(v));
        } else {
            assign(p.target, ScriptValue::string(QString()));
        }
    }
    // No text stays held here: the next append to it would copy it.
    for (ScriptValue &v : args)
        v.release();
}

// END_FUNCTION: the function's value (the value assigned last, unless it
// is "NILL") in the place of its call, the caller's values back.
void ScriptRun::leaveFunction()
{
    const Frame f = m_frames.back();
    m_frames.pop_back();
    // A number or a string is never the text "NILL".
    const ScriptValue &last = lastAssigned();
    const bool none = !last.isPendingNumber() && !last.isString() && last.textEquals(QStringLiteral("NILL"));
    Tok &r = m_vals[size_t(f.slot)];
    if (none)
        r.v.release();
    else
        r.v = last;
    r.op = ScriptRunParts::opOfValue(r.v);
    m_base = f.base;
    m_top = f.top;
    m_inFunction = false;
}
