// Calls of the interpreter: a called name's built-in or user function,
// the arguments as the call's group gives them, the direct road of the
// built-ins most loops call, and the entering of a user function.
#include "ScriptLibraryParts.h"
#include "ScriptProcs.h"
#include "ScriptRun.h"
#include "ScriptTables.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"

#include <algorithm>

using namespace ScriptCodes;
using namespace ScriptLibraryParts;

// ---------------------------------------------------------------- calls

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

namespace {

// The built-ins the shorter road calls, by name.
int builtinNamed(const char *name)
{
    return builtins().value(QString::fromUtf8(name), -1);
}

} // namespace

bool ScriptRun::directWithValue(int id)
{
    static const int len = builtinNamed("LEN"), lenm = builtinNamed("LENM"), at = builtinNamed("AT"),
                     subs = builtinNamed("SUBS");
    return id >= 0 && (id == len || id == lenm || id == at || id == subs);
}

bool ScriptRun::directAadd(int id)
{
    static const int aadd = builtinNamed("AADD");
    return id >= 0 && id == aadd;
}

size_t ScriptRun::directArgCount(int id)
{
    static const int len = builtinNamed("LEN"), lenm = builtinNamed("LENM"), at = builtinNamed("AT"),
                     subs = builtinNamed("SUBS"), aadd = builtinNamed("AADD");
    if (id < 0)
        return 0;
    if (id == len || id == lenm)
        return 1;
    if (id == at || id == aadd)
        return 2;
    return id == subs ? 3 : 0;
}

ScriptValue ScriptRun::callBuiltin(int id, Args &a)
{
    return builtinTable()[size_t(id)].fn(ScriptCall{*this, a});
}

void ScriptRun::releaseArgs()
{
    for (size_t i = 0; i < m_args.n; ++i) {
        m_argv[i].own.release();
        if (m_args.plainMade[i]) {
            m_args.plain[i] = QString();
            m_args.plainMade[i] = 0;
        }
    }
    m_args.n = 0;
}

// The value of an argument written as one token: a name's value, an
// element's, or the token itself.
ScriptValue ScriptRun::argumentOf(const Tok &t)
{
    if (t.nameId >= 0 && t.op == OpNone && !startsValue(t.v.first()))
        return lookup(t.v, t.nameId, false, -1); // without a copy of the name first
    ScriptValue v = t.v;
    if (!v.isEmpty() && !startsValue(v.first()))
        v = lookup(v, t.nameId, v.text().contains(IndexOpen), t.ref);
    return v;
}

// The value of an argument of more tokens, as the operator passes gave it:
// a result that is no value (a name, an element reference) is looked up.
ScriptValue ScriptRun::argumentOfValue(ScriptValue v)
{
    if (!v.isEmpty() && !startsValue(v.first()))
        v = lookup(v, -1, v.text().contains(IndexOpen), -1);
    return v;
}

ScriptValue ScriptRun::callLibrary(std::vector<const Tok *> &tokens)
{
    if (tokens.empty())
        return {};
    Args &a = m_args;
    const QString &name = tokens[0]->v.text();
    a.name = &name;
    a.v = m_argv.data();
    a.n = 0;
    // The arguments are let go after the call: a text held here would be
    // copied by the next statement that appends to it.
    struct Release
    {
        ScriptRun &r;
        ~Release() { r.releaseArgs(); }
    } release{*this};
    if (tokens.size() > 1) {
        // Cut at the separators; one token is the argument itself, more are
        // evaluated by the operator evaluator.
        std::vector<const Tok *> &part = m_part;
        part.clear();
        auto flush = [&] {
            ArgValue &arg = m_argv[a.n++];
            if (part.size() == 1)
                arg.hold(argumentOf(*part[0]));
            else
                arg.hold(argumentOfValue(part.empty() ? ScriptValue() : operate(part.data(), part.size())));
            part.clear();
        };
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i]->op == OpSep)
                flush();
            else
                part.push_back(tokens[i]);
        }
        flush();
    }

    const int id = tokens[0]->builtin != -2 ? tokens[0]->builtin : builtinId(name);
    if (id >= 0) {
        try {
            if (id >= TableCallBase)
                return callTable(id, a);
            return callBuiltin(id, a);
        } catch (const ProcedureError &e) {
            throw Failure::inBox(e.message());
        }
    }
    static const QString nill = QStringLiteral("NILL");
    if (tokens[0]->function >= 0) {
        enterFunction(m_heads[size_t(tokens[0]->function)], a, name);
        return ScriptValue(nill);
    }
    if (enterUserFunction(name, a))
        return ScriptValue(nill);

    m_host.showNotice(QStringLiteral("Ошибка В строке ") + QString::number(m_current + 1),
                      QStringLiteral("Неизвесная функция") + name, QStringLiteral("Обработка прервана"), QString());
    m_host.processMessages();
    InterpStopRequested = 1;
    m_abortStatement = true;
    return ScriptValue(QStringLiteral("NILL"));
}

bool ScriptRun::enterUserFunction(const QString &name, Args &a)
{
    const auto it = m_functions.constFind(name);
    if (it == m_functions.constEnd())
        return false;
    enterFunction(m_heads[size_t(*it)], a, name);
    return true;
}

// The parameter list of a heading, read once for the run: the text after
// "(", blanks and ")" removed, cut at the separators.
ScriptRun::FunctionHead ScriptRun::functionHead(int heading)
{
    FunctionHead head;
    head.heading = heading;
    const QString &h = m_statementTexts.at(heading);
    QString params = h.mid(h.indexOf(Open) + 1);
    params.remove(u' ');
    params.remove(Close);
    if (params.isEmpty())
        return head;
    const QStringList names = params.split(Comma);
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString p = ScriptProcs::trimBlanks(names.at(k));
        if (p.isEmpty())
            continue;
        Param param;
        param.target.v = ScriptValue(p);
        param.target.indexed = p.contains(IndexOpen);
        if (!param.target.indexed)
            param.target.nameId = nameId(param.target.v.text());
        param.position = size_t(k);
        head.params.push_back(std::move(param));
    }
    return head;
}

inline void ScriptRun::enterCall(const FunctionHead &head, const QString &name)
{
    if (m_returnStack.size() >= 100000)
        fail(QStringLiteral("Слишком глубокая вложенность вызовов функции ") + name);
    m_inFunction = true;
    m_returnStack.push_back(m_current);
    m_current = head.heading;
}

// A call whose arguments are all whole numbers below 1E15, read before any
// parameter takes its own: what enterFunction does with such arguments.
void ScriptRun::enterFunctionWhole(const FunctionHead &head, const double *args, size_t count, const QString &name)
{
    enterCall(head, name);
    for (const Param &p : head.params) {
        if (p.position >= count || p.target.nameId < 0 || p.target.indexed) {
            assign(p.target, p.position < count ? ScriptValue::number(args[p.position]) : ScriptValue::string(QString()));
            continue;
        }
        Variable &var = definedVariable(p.target.nameId);
        var.value.assignWhole(args[p.position]);
        lastIsNumber(args[p.position]);
    }
    m_enteredFunction = true;
}

void ScriptRun::enterFunction(const FunctionHead &head, const Args &a, const QString &name)
{
    // The values are taken before any parameter takes its own: a parameter
    // may be a name that a later argument reads.
    std::vector<ScriptValue> args;
    args.reserve(a.n);
    for (size_t i = 0; i < a.n; ++i)
        args.push_back(a.v[i].p == &a.v[i].own ? std::move(a.v[i].own) : *a.v[i].p);
    enterCall(head, name);
    // Each parameter takes its argument as an assignment would, blanks
    // trimmed; a number stays a number.
    for (const Param &p : head.params) {
        if (p.position < args.size()) {
            ScriptValue &v = args[p.position];
            // A whole number into a name: its number is all there is to
            // store, as assign() stores it.
            if (double x; p.target.nameId >= 0 && !p.target.indexed && v.readPending(x)) {
                Variable &var = definedVariable(p.target.nameId);
                var.value.assignWhole(x);
                lastIsNumber(x);
                continue;
            }
            // A value without blanks at its ends is taken as it is, its
            // number already read.
            const bool whole = v.isPendingNumber() || v.isString() || v.text().isEmpty() ||
                               (v.text().front() != u' ' && v.text().back() != u' ');
            assign(p.target, whole ? std::move(v) : ScriptValue(ScriptProcs::trimBlanks(v.text())));
        } else {
            assign(p.target, ScriptValue::string(QString()));
        }
    }
    m_enteredFunction = true;
}
