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

// The built-ins that loops call most, given plain arguments (values
// written in the call, defined variables, elements), read them where they
// stand: no argument list, no copies. Another count of arguments, an
// argument that is an expression or an undefined name takes the general
// call, which gives every message; the conversions here give the general
// call's own.
namespace {

// The plain value of v without a copy when v keeps it (a string).
QStringView plainView(const ScriptValue &v, QString &hold)
{
    if (v.isString())
        return v.content();
    hold = v.plain();
    return hold;
}

} // namespace

bool ScriptRun::directWithValue(int id)
{
    return id == FnLen || id == FnLenm || id == FnAt || id == FnSubs;
}

bool ScriptRun::directAadd(int id)
{
    return id == FnAadd;
}

size_t ScriptRun::directArgCount(int id)
{
    switch (id) {
    case FnLen:
    case FnLenm:
        return 1;
    case FnAt:
    case FnAadd:
        return 2;
    case FnSubs:
        return 3;
    default:
        return 0;
    }
}

bool ScriptRun::callDirect(int id, const std::vector<const Tok *> &tokens, ScriptValue &out)
{
    const size_t want = directArgCount(id);
    if (want == 0 || tokens.size() != 2 * want)
        return false;
    const ScriptValue *v[3] = {};
    for (size_t k = 0; k < want; ++k) {
        if (k + 1 < want && tokens[2 * k + 2]->op != OpSep)
            return false;
        if (!(v[k] = directArg(*tokens[2 * k + 1])))
            return false;
    }
    return directCall(id, v, out);
}

bool ScriptRun::directCall(int id, const ScriptValue *const *v, ScriptValue &out)
{
    auto whole = [&](const ScriptValue &x) -> qint64 {
        if (qint64 w; x.readWhole(w))
            return w;
        // The plain value read where it stands: a string's content, or a
        // text that does not begin with the quote code.
        if (x.isString() || x.first() != Quote) {
            if (const auto w = ScriptProcs::parseWhole(x.isString() ? x.content() : x.text()))
                return *w;
        } else if (const auto w = ScriptProcs::parseWhole(x.plain())) {
            return *w;
        }
        conversionError(x.plain(), "неверное целое число");
    };
    switch (id) {
    case FnLen:
        out = num(double(v[0]->isString() ? v[0]->content().size() : v[0]->plain().size()));
        return true;
    case FnLenm:
        out = num(double(arrayCount(v[0]->plain())));
        return true;
    case FnAt: {
        QString hold0, hold1;
        const QStringView p = plainView(*v[0], hold0);
        const QStringView in = plainView(*v[1], hold1);
        // One character, the usual search, without the general search's setting up.
        out = num(p.isEmpty() ? 0 : double((p.size() == 1 ? in.indexOf(p.front()) : in.indexOf(p)) + 1));
        return true;
    }
    case FnSubs: {
        QString hold;
        const QStringView t = plainView(*v[0], hold);
        qint64 from = whole(*v[1]);
        const qint64 count = whole(*v[2]);
        if (from < 1)
            from = 1;
        out = from > t.size() || count <= 0
                  ? str(QString())
                  : str(t.mid(from - 1, qsizetype(std::min<qint64>(count, t.size()))).toString());
        return true;
    }
    case FnAadd: {
        const int array = v[0]->isString() ? arrayId(v[0]->content()) : arrayId(v[0]->plain());
        if (qint64(m_elems.size()) >= MaxArrayElements)
            fail(QStringLiteral("Слишком много элементов массивов"));
        appendElement(array, m_groupCounts[size_t(m_arrays[size_t(array)].group)], *v[1]);
        out = ScriptValue();
        return true;
    }
    default:
        return false;
    }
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
    if (const int id = tokens[0]->builtin; FastPaths && id >= 0 && id < TableCallBase)
        if (ScriptValue v; callDirect(id, tokens, v))
            return v;
    Args &a = m_args;
    a.name = tokens[0]->v.text();
    a.typed.clear();
    if (tokens.size() > 1) {
        // Cut at the separators; one token is the argument itself, more are
        // evaluated by the operator evaluator.
        std::vector<const Tok *> &part = m_part;
        part.clear();
        auto flush = [&] {
            if (part.size() == 1) {
                a.typed.push_back(argumentOf(*part[0]));
                part.clear();
                return;
            }
            a.typed.push_back(argumentOfValue(part.empty() ? ScriptValue() : operate(part.data(), part.size())));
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
    a.plain.resize(a.typed.size());
    a.plainMade.assign(a.typed.size(), 0);
    // The arguments are let go after the call: a text held here would be
    // copied by the next statement that appends to it.
    struct Release
    {
        Args &a;
        ~Release()
        {
            a.typed.clear();
            a.plain.clear();
        }
    } release{a};

    const QString &name = a.name;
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
        enterFunction(m_heads[size_t(tokens[0]->function)], a.typed, a.name);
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
    enterFunction(m_heads[size_t(*it)], a.typed, name);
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

void ScriptRun::enterFunction(const FunctionHead &head, std::vector<ScriptValue> &args, const QString &name)
{
    enterCall(head, name);
    // Each parameter takes its argument as an assignment would, blanks
    // trimmed; a number stays a number.
    for (const Param &p : head.params) {
        if (p.position < args.size()) {
            // The arguments are let go after the call: each is taken, not copied.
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
