#include "ScriptRun.h"

#include "ScriptProcs.h"
#include "ScriptSource.h"
#include "ScriptTables.h"
#include "platform/os/NumberText.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <vector>

using namespace ScriptCodes;

namespace {

constexpr int MaxSlots = 201;
constexpr int MessageTurns = 1000;
// Bounds that keep a runaway script from eating the machine's memory.
constexpr qsizetype MaxTextLength = 64 * 1024 * 1024;
// Every statement is kept compiled for the run (about a kilobyte each), so
// their number is bounded: a script of a million statements took a
// gigabyte. Checked once, when the text is split.
constexpr qsizetype MaxStatements = 100000;

bool startsValue(QChar c)
{
    return c == Quote || (c >= u'0' && c <= u'9') || c == u'-';
}

const QString &trueText()
{
    static const QString t = ScriptValue::logical(true).text(); // shares its characters
    return t;
}
const QString &falseText()
{
    static const QString f = ScriptValue::logical(false).text();
    return f;
}

// Logical results share the texts above, so most tests end at the pointer.
inline bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Whether a value is the logical value of text t (".T." or ".F."): strings
// and numbers never are, and their texts are not written for the test.
inline bool isLogical(const ScriptValue &v, const QString &t)
{
    return !v.isString() && !v.isPendingNumber() && sameText(v.text(), t);
}

// The operator a value's text reads as; strings and numbers are none.
inline unsigned char opOfValue(const ScriptValue &v, unsigned char (*opOf)(const QString &))
{
    return v.isPendingNumber() || v.isString() ? 0 : opOf(v.text());
}

// Quote codes shown as the "'" the script wrote.
QString shown(QString text)
{
    text.replace(Quote, u'\'');
    return text;
}

ScriptValue trimmedValue(const ScriptValue &v)
{
    if (v.isPendingNumber() || v.isString())
        return v;
    const QString &t = v.text();
    if (t.isEmpty() || (t.front() != u' ' && t.back() != u' '))
        return v;
    return ScriptValue(ScriptProcs::trimBlanks(t));
}

} // namespace

ScriptRun::ScriptRun(ScriptHost &host) : m_host(host), m_tables(std::make_unique<TableAliases>())
{
    m_group.reserve(64);
}

ScriptRun::~ScriptRun() = default;

// ---------------------------------------------------------------- set-up

void ScriptRun::runSilent()
{
    InterpStopRequested = 0;
    ShowScriptOutput = false;
    m_progress = m_outputSuppressed = m_scriptProgress = m_resume = false;
    ScriptSource::includeModules(::ScriptText, DataPath);
    if (ScriptProcs::trimControls(::ScriptText).isEmpty())
        return;
    if (::ScriptText.contains(QStringLiteral("@ИНДИКАТОР"))) {
        m_progress = true;
        m_host.progressOpen();
    }
    if (split())
        execute();
    if (m_progress)
        m_host.progressClose();
}

bool ScriptRun::split()
{
    closeTables();
    InterpStopRequested = 0;
    m_nameIds.clear();
    m_vars.clear();
    m_varOrder.clear();
    m_elems.clear();
    m_arrays.clear();
    m_arrayIds.clear();
    m_groupCounts.clear();
    m_groupIds.clear();
    m_refs.clear();
    m_refIds.clear();
    ScriptSource::Split s = ScriptSource::splitStatements(::ScriptText);
    m_statementTexts = std::move(s.statements);
    m_listing = std::move(s.listing);
    if (!s.ok) {
        m_host.showNotice(s.line1, s.line2, QString(), QString());
        m_statementTexts.clear();
        return false;
    }
    if (m_statementTexts.size() > MaxStatements) {
        m_host.showNotice(QStringLiteral("В сценарии %1 операторов").arg(m_statementTexts.size()),
                          QStringLiteral("Допускается не больше %1").arg(MaxStatements),
                          QStringLiteral("Обработка прервана"), QString());
        m_statementTexts.clear();
        m_listing.clear();
        InterpStopRequested = 1;
        return false;
    }
    return true;
}

void ScriptRun::execute()
{
    LastScriptResult.clear();
    m_current = 0;
    m_inFunction = false;
    m_endedNormally = false;
    m_returnStack.clear();
    m_suspended.clear();
    m_resume = m_enteredFunction = m_abortStatement = false;
    m_formula = m_lastValue = m_lastAssigned = ScriptValue();
    m_progressShown = -1;
    m_functions.clear();
    m_heads.clear();
    m_st.assign(size_t(m_statementTexts.size()), Statement());

    // Keyword pass.
    static const QHash<QString, Keyword> keywords = {
        {QStringLiteral("IF"), KwIf}, {QStringLiteral("ELSE"), KwElse}, {QStringLiteral("ENDI"), KwEndi},
        {QStringLiteral("FOR"), KwFor}, {QStringLiteral("ENDF"), KwEndf}, {QStringLiteral("WHILE"), KwWhile},
        {QStringLiteral("ENDW"), KwEndw}, {QStringLiteral("TO LABEL"), KwToLabel},
        {QStringLiteral("LABEL"), KwLabel}, {QStringLiteral("BREAK"), KwBreak},
        {QStringLiteral("RETURN"), KwReturn}, {QStringLiteral("TERMINATE"), KwTerminate},
        {QStringLiteral("END_FUNCTION"), KwEndFunction}, {QStringLiteral("DO CASE"), KwDoCase},
        {QStringLiteral("CASE"), KwCase}, {QStringLiteral("ENDC"), KwEndc},
        {QStringLiteral("OTHERWISE"), KwOtherwise}};
    for (size_t i = 0; i < m_st.size(); ++i) {
        const QString &text = m_statementTexts.at(qsizetype(i));
        m_st[i].blank = text.isEmpty();
        if (text.isEmpty())
            continue;
        const QString t = ScriptProcs::trimControls(text) + u' ';
        QString word = t.left(t.indexOf(u' ')).toUpper();
        if (word == u"DO")
            word = t.left(7).toUpper();
        else if (word == u"TO")
            word = t.left(8).toUpper();
        const auto it = keywords.constFind(word);
        if (it != keywords.constEnd()) {
            m_st[i].kw = *it;
            m_st[i].linkText = word;
        }
    }

    try {
        if (!structurePass() || !bracketCheck())
            return;
        prepare();
        loop();
    } catch (const Failure &f) {
        if (f.errorBox)
            m_host.showError(f.line1);
        else
            m_host.showNotice(f.line1, f.line2, f.line3, QString());
        if (f.stop)
            InterpStopRequested = 1;
        m_endedNormally = false;
    }
}

// ---------------------------------------------------------------- structure

bool ScriptRun::structurePass()
{
    const int n = int(m_st.size());
    auto error = [&](const QString &l1, const QString &l2) {
        m_host.showNotice(l1, l2, QString(), QString());
        return false;
    };
    auto mark = [&](int s, const char *what, int to) {
        m_st[size_t(s)].linkText += u' ' + QLatin1String(what) + QString::number(to);
    };
    auto number = [](int s) { return QString::number(s + 1); };
    // The statement that closes the block at s, walking in direction dir and
    // counting the blocks that `nested` opens inside it; -1 when none does.
    // The block's own statements of the kinds in `middle` go to atLevel.
    auto blockEnd = [&](int s, int dir, Keyword nested, Keyword close, std::initializer_list<Keyword> middle,
                        std::vector<int> *atLevel) {
        int depth = 1;
        for (int j = s + dir; j >= 0 && j < n; j += dir) {
            const Keyword k = m_st[size_t(j)].kw;
            if (k == nested)
                ++depth;
            else if (k == close && --depth == 0)
                return j;
            else if (depth == 1 && std::find(middle.begin(), middle.end(), k) != middle.end())
                atLevel->push_back(j);
        }
        return -1;
    };
    // Label numbers: the text after the keyword, points removed.
    auto labelNumber = [&](int s, qsizetype skip) -> std::optional<qint64> {
        const QString &t = m_statementTexts.at(s);
        const qsizetype blank = t.indexOf(u' ');
        QString num = blank < 0 ? QString() : t.mid(blank + skip);
        num.remove(u'.');
        return ScriptProcs::parseWhole(ScriptProcs::trimBlanks(num));
    };

    for (int s = 0; s < n; ++s) {
        Statement &st = m_st[size_t(s)];
        switch (st.kw) {
        case KwIf:
        case KwElse: {
            std::vector<int> elses;
            const int end = blockEnd(s, 1, KwIf, KwEndi, {KwElse}, &elses);
            if (st.kw == KwIf) {
                if (!elses.empty()) {
                    st.link = elses[0];
                    mark(s, "ELSE=", elses[0]);
                }
                if (elses.size() > 1)
                    return error(QStringLiteral("Ошибка. Оператор IF в строке ") + number(s),
                                 QStringLiteral("имеет более одного оператора ELSE"));
                if (end < 0)
                    return error(QStringLiteral("Ошибка. Оператор IF в строке ") + number(s),
                                 QStringLiteral("не закрыт оператором ENDI"));
            }
            if (end >= 0) {
                mark(s, "ENDI=", end);
                st.target = end;
            }
            break;
        }
        case KwCase:
        case KwOtherwise: {
            std::vector<int> cases;
            const int end = blockEnd(s, 1, KwDoCase, KwEndc, {KwCase, KwOtherwise}, &cases);
            if (!cases.empty()) {
                st.link = cases[0];
                mark(s, "NEXTCASE=", cases[0]);
            }
            if (end < 0)
                return error(QStringLiteral("Ошибка. Оператор DO CASE в строке ") + number(s),
                             QStringLiteral("не закрыт оператором ENDC"));
            mark(s, "ENDC=", end);
            st.target = end;
            break;
        }
        case KwWhile:
        case KwFor:
        case KwEndw:
        case KwEndf: {
            // A loop's head and its end find each other: forward from the
            // head, back from the end.
            struct LoopEnd
            {
                Keyword kw, partner;
                int dir;
                const char *mark, *line1, *line2;
            };
            static const LoopEnd ends[] = {
                {KwWhile, KwEndw, 1, "ENDW=", "Ошибка.Оператор WHILE в строке ", "не закрыт оператором ENDW"},
                {KwFor, KwEndf, 1, "ENDF=", "Ошибка. Оператор FOR в строке ", "не закрыт оператором ENDF"},
                {KwEndw, KwWhile, -1, "WHILE=", "Ошибка. Оператор ENDW в строке ", "не имеет оператора WHILE"},
                {KwEndf, KwFor, -1, "FOR=", "Ошибка. Оператор ENDF в строке ", "не имеет оператора FOR"},
            };
            const LoopEnd &e = *std::find_if(std::begin(ends), std::end(ends),
                                             [&](const LoopEnd &x) { return x.kw == st.kw; });
            const int end = blockEnd(s, e.dir, e.kw, e.partner, {}, nullptr);
            if (end < 0)
                return error(QString::fromUtf8(e.line1) + number(s), QString::fromUtf8(e.line2));
            (e.dir > 0 ? st.link : st.target) = end;
            mark(s, e.mark, end);
            break;
        }
        case KwToLabel: {
            const auto wanted = labelNumber(s, 6);
            if (!wanted)
                return error(QStringLiteral("Ошибка. Оператор TO LABEL в строке ") + number(s),
                             QStringLiteral("имеет неверный номер метки"));
            for (int j = 0; j < n && st.link < 0; ++j) {
                if (m_st[size_t(j)].kw != KwLabel)
                    continue;
                const auto have = labelNumber(j, 1);
                if (!have)
                    return error(QStringLiteral("Ошибка. Оператор LABEL в строке ") + number(j),
                                 QStringLiteral("имеет неверный номер метки"));
                if (*have == *wanted) {
                    st.link = j;
                    mark(s, "LABEL=", j);
                }
            }
            if (st.link < 0)
                m_host.showNotice(QStringLiteral("Предупреждение. Оператор TO LABEL в строке ") + number(s),
                                  QStringLiteral("указывает на несуществующую метку"), QString(), QString());
            break;
        }
        case KwBreak: {
            int depth = 1;
            for (int j = s + 1; j < n && st.link < 0; ++j) {
                const Keyword k = m_st[size_t(j)].kw;
                if (k == KwWhile || k == KwFor)
                    ++depth;
                else if ((k == KwEndw || k == KwEndf) && --depth == 0) {
                    st.link = j;
                    st.linkText += u'=' + QString::number(j);
                }
            }
            if (st.link < 0)
                m_host.showNotice(QStringLiteral("Предупреждение. Оператор BREAK в строке ") + number(s),
                                  QStringLiteral("используется вне цикла"), QString(), QString());
            break;
        }
        default:
            break;
        }
    }
    return true;
}

bool ScriptRun::bracketCheck()
{
    static const QString stopMark = QStringLiteral("@КОНЕЦ РАСЧЕТА");
    for (qsizetype s = 0; s < m_statementTexts.size(); ++s) {
        const QString &t = m_statementTexts.at(s);
        if (t.contains(stopMark))
            break;
        int open = 0, close = 0;
        bool inQuotes = false;
        for (const QChar c : t) {
            if (c == Quote)
                inQuotes = !inQuotes;
            else if (!inQuotes && c == u'(')
                ++open;
            else if (!inQuotes && c == u')')
                ++close;
        }
        if (open != close) {
            m_host.showNotice(QStringLiteral("В строке ") + QString::number(s + 1) + QStringLiteral(" скобок ") +
                                  (open > close ? QStringLiteral("\"(\"") : QStringLiteral("\")\"")) +
                                  QStringLiteral(" на ") + QString::number(std::abs(open - close)) +
                                  QStringLiteral(" больше"),
                              shown(t), QStringLiteral("Обработка формы прервана"), QString());
            return false;
        }
    }
    return true;
}

void ScriptRun::prepare()
{
    for (size_t i = 0; i < m_st.size(); ++i) {
        Statement &st = m_st[i];
        QString &text = m_statementTexts[qsizetype(i)];
        if (st.blank)
            continue;
        const qsizetype blank = text.indexOf(u' ');
        const QString rest = blank < 0 ? QString() : ScriptProcs::trimBlanks(text.mid(blank + 1));
        switch (st.kw) {
        case KwIf: {
            QString cond = rest;
            if (cond.size() > 4 && cond.right(4).toUpper() == u"THEN")
                cond = ScriptProcs::trimBlanks(cond.left(cond.size() - 4));
            const QString f = ScriptSource::formatStatement(cond);
            text = QStringLiteral("IF ") + f;
            st.expr = compile(f);
            break;
        }
        case KwCase:
        case KwWhile: {
            const QString f = ScriptSource::formatStatement(rest);
            text = (st.kw == KwCase ? QStringLiteral("CASE ") : QStringLiteral("WHILE ")) + f;
            st.expr = compile(f);
            if (st.kw == KwWhile) {
                const QString up = text.toUpper();
                const qsizetype notAt = up.indexOf(QStringLiteral(".NOT."));
                if (up.contains(QStringLiteral(".EOF")) && notAt >= 0 && !up.contains(QStringLiteral(".AND.")) &&
                    !up.contains(QStringLiteral(".OR."))) {
                    const qsizetype t = up.indexOf(u'T', notAt + 5);
                    if (t >= 0) {
                        st.whileAlias = up.mid(t, 2);
                        st.whileAliasIndex = TableAliases::indexOf(st.whileAlias);
                    }
                }
            }
            break;
        }
        case KwFor: {
            const QString up = text.toUpper();
            const qsizetype to = up.indexOf(QStringLiteral(" TO "));
            const QString init = ScriptProcs::trimBlanks((to < 0 ? up : up.left(to)).mid(3));
            const QString lim = to < 0 ? QString() : ScriptProcs::trimBlanks(up.mid(to + 4));
            st.limit = compile(ScriptSource::formatStatement(lim));
            const qsizetype as = init.indexOf(QStringLiteral(":="));
            // The loop variable as the statements spell it: formatted, so
            // that a name written with a blank is the same variable.
            st.loopVar = ScriptSource::formatStatement(as < 0 ? init : ScriptProcs::trimBlanks(init.left(as)));
            st.loopVarId = nameId(st.loopVar);
            st.expr = compile(ScriptSource::formatStatement(init));
            st.forCurrent = st.forLimit = 0;
            break;
        }
        case KwNone: {
            text = ScriptSource::formatStatement(text);
            st.expr = compile(text);
            // A user function heading: the first one of a name takes the calls.
            static const QString heading = QStringLiteral("FUNCTION");
            if (text.startsWith(heading)) {
                const qsizetype open = text.indexOf(Open);
                if (open > heading.size()) {
                    const QString name = text.mid(heading.size(), open - heading.size());
                    if (!m_functions.contains(name)) {
                        m_functions.insert(name, int(m_heads.size()));
                        m_heads.push_back(functionHead(int(i)));
                    }
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // Calls of user functions find their heading once, not at every call.
    if (!m_functions.isEmpty()) {
        for (Statement &st : m_st) {
            resolveFunctions(st.expr);
            resolveFunctions(st.limit);
        }
    }
    if (m_progress)
        m_host.progressSet(QStringLiteral("Выполнение 0%"), 0, int(m_st.size()));
}

void ScriptRun::resolveFunctions(Expr &e)
{
    for (Slot &s : e.row)
        if (s.call && !s.empty && s.tok.builtin == -1)
            s.tok.function = m_functions.value(s.tok.v.text(), -1);
}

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
        if (startsValue(c))
            (void)s.tok.v.toNumber(); // read the literal once
        else if (s.tok.op == OpNone && c.unicode() > 5 && !s.tok.indexed)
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
        planArithmetic(e);
    }
    return e;
}

// Most statements of a loop are plain arithmetic over numbers: "N:=N+1",
// "S:=S+N*2", "N<1000000". Their operator passes come down to the usual
// precedence (times and divide before plus and minus, left to right), so
// such an expression is put in postfix order once; each run checks that
// every operand really is a number and otherwise takes the general passes,
// which also give every message. Only a name, ":=", then operands and the
// operators + - * /, or operands with + - * / and one comparison qualify.
void ScriptRun::planArithmetic(Expr &e)
{
    const std::vector<Tok> &t = e.flatTokens;
    size_t first = 0;
    if (t.size() >= 2 && t[1].op == OpAssign) {
        if (t[0].nameId < 0 || t[0].indexed)
            return;
        first = 2;
    }
    if (t.size() < first + 3 || (t.size() - first) % 2 == 0)
        return;
    auto rank = [](unsigned char op) {
        switch (op) {
        case OpMul: case OpDiv: return 3;
        case OpAdd: case OpSub: return 2;
        case OpLe: case OpGe: case OpNe: case OpGt: case OpLt: case OpEq: return 1;
        default: return 0;
        }
    };
    std::vector<int> out, stack;
    int comparisons = 0;
    for (size_t i = first; i < t.size(); ++i) {
        const Tok &k = t[i];
        if ((i - first) % 2 == 0) {
            // An operand: a number literal or a plain name.
            const QChar c = k.v.first();
            if (k.op != OpNone || k.indexed)
                return;
            if (startsValue(c)) {
                if (c == Quote || k.v.type() != 'N' || !k.v.toNumber())
                    return;
            } else if (k.nameId < 0) {
                return;
            }
            out.push_back(int(i));
            continue;
        }
        const int r = rank(k.op);
        if (r == 0)
            return;
        if (r == 1 && (++comparisons > 1 || first != 0))
            return; // an assigned comparison keeps its own order of passes
        while (!stack.empty() && rank(t[size_t(stack.back())].op) >= r) {
            out.push_back(stack.back());
            stack.pop_back();
        }
        stack.push_back(int(i));
    }
    while (!stack.empty()) {
        out.push_back(stack.back());
        stack.pop_back();
    }
    e.plan = std::move(out);
    e.planTarget = first ? 0 : -1;
}

// Whether a comparison holds for the order cmp of its operands.
bool ScriptRun::comparisonHolds(unsigned char op, int cmp)
{
    switch (op) {
    case OpLe: return cmp <= 0;
    case OpGe: return cmp >= 0;
    case OpNe: return cmp != 0;
    case OpGt: return cmp > 0;
    case OpLt: return cmp < 0;
    case OpEq: return cmp == 0;
    default: return false;
    }
}

// The plan of planArithmetic, on numbers. False when an operand is no
// number or a division by zero is due: the general passes then run the
// expression from the start (nothing has been changed yet).
bool ScriptRun::runArithmetic(const Expr &e, ScriptValue &result)
{
    double stack[MaxSlots];
    int top = 0;
    bool logical = false, truth = false;
    const std::vector<Tok> &t = e.flatTokens;
    // Results go through the number form of the language, as the general
    // passes store them: a fraction keeps 15 significant digits.
    auto stored = [](double x) {
        if (x == 0)
            return 0.0; // no "-0"
        if (std::fabs(x) < 1e15 && x == std::trunc(x))
            return x;
        return *NumberText::parse(scriptNumberText(x));
    };
    for (const int i : e.plan) {
        const Tok &k = t[size_t(i)];
        if (k.op == OpNone) {
            const ScriptValue *v = &k.v;
            if (k.nameId >= 0) {
                const Variable &var = m_vars[size_t(k.nameId)];
                if (!var.defined)
                    return false;
                v = &var.value;
                if (v->isString())
                    return false;
                if (!v->isPendingNumber()) {
                    const QString &s = v->text();
                    if (s.isEmpty() || s.front() == u' ' || s.back() == u' ')
                        return false;
                }
            }
            if (v->type() != 'N' || !v->readNumber(stack[top]))
                return false;
            ++top;
            continue;
        }
        const double b = stack[--top], a = stack[--top];
        double x;
        switch (k.op) {
        case OpAdd: x = a + b; break;
        case OpSub: x = a - b; break;
        case OpMul: x = a * b; break;
        case OpDiv:
            if (b == 0)
                return false;
            x = a / b;
            break;
        default: {
            truth = comparisonHolds(k.op, ScriptProcs::compareValues(a, b));
            logical = true;
            stack[top++] = 0;
            continue;
        }
        }
        if (!std::isfinite(x)) {
            throw Failure::inBox(QStringLiteral("Переполнение при вычислении"));
        }
        stack[top++] = stored(x);
    }
    if (logical) {
        result = ScriptValue::logical(truth);
        return true;
    }
    if (e.planTarget < 0) {
        result = ScriptValue::number(stack[0]);
        return true;
    }
    // A whole number into a defined variable: stored in place, as the
    // assignment would store it.
    Variable &var = m_vars[size_t(t[size_t(e.planTarget)].nameId)];
    if (var.defined && var.value.setWhole(stack[0])) {
        m_lastAssigned.setWhole(stack[0]);
        result = ScriptValue();
        return true;
    }
    assign(t[size_t(e.planTarget)], ScriptValue::number(stack[0]));
    result = ScriptValue();
    return true;
}

// ---------------------------------------------------------------- execution

void ScriptRun::debugHook()
{
    if (InterpDebugMode == 1)
        m_host.debuggerStep(*this);
}

// After the condition of an IF or a CASE: true has its ELSE / next CASE
// skipped when reached, false goes there (or to the block's end). true when
// the run went to the ELSE / next CASE.
bool ScriptRun::branchOn(Statement &s)
{
    debugHook();
    if (isLogical(m_formula, trueText()) && s.link >= 0)
        m_st[size_t(s.link)].skip = true;
    else if (isLogical(m_formula, falseText())) {
        if (s.link >= 0) {
            m_st[size_t(s.link)].skip = false;
            m_current = s.link;
            return true;
        }
        m_current = s.target;
    }
    return false;
}

void ScriptRun::loop()
{
    const int n = int(m_st.size());
    int turns = 0;
    while (m_current < n) {
        bool advance = true;
        if (!m_st[size_t(m_current)].blank) {
            // a. Return from a user function into the statement that called it.
            if (m_st[size_t(m_current)].kw == KwEndFunction) {
                if (m_returnStack.empty())
                    fail(QStringLiteral("Оператор END_FUNCTION вне функции"));
                m_current = m_returnStack.back();
                m_returnStack.pop_back();
                static const QString nill = QStringLiteral("NILL");
                m_resumeValue = m_lastAssigned.textEquals(nill) ? ScriptValue() : m_lastAssigned;
                m_resume = true;
                m_resumePhase = m_suspended.empty() ? 0 : m_suspended.back().phase;
                m_inFunction = false;
            }
            bool suspended = false;
            // b. IF
            if (m_st[size_t(m_current)].kw == KwIf) {
                Statement &s = m_st[size_t(m_current)];
                if (evaluate(s.expr) == Eval::Suspended)
                    suspended = true;
                else
                    branchOn(s);
            }
            // c. ELSE after a true IF
            if (!suspended && m_st[size_t(m_current)].kw == KwElse && m_st[size_t(m_current)].skip) {
                Statement &s = m_st[size_t(m_current)];
                s.skip = false;
                if (s.target >= 0)
                    m_current = s.target;
            }
            // d. CASE
            if (!suspended && m_st[size_t(m_current)].kw == KwCase) {
                Statement &s = m_st[size_t(m_current)];
                if (s.skip) {
                    s.skip = false;
                    m_current = s.target;
                } else if (evaluate(s.expr) == Eval::Suspended)
                    suspended = true;
                else if (branchOn(s))
                    advance = false;
            }
            // e. OTHERWISE after a true CASE
            if (!suspended && m_st[size_t(m_current)].kw == KwOtherwise && m_st[size_t(m_current)].skip) {
                Statement &s = m_st[size_t(m_current)];
                s.skip = false;
                m_current = s.target;
            }
            // f. ENDW
            if (!suspended && m_st[size_t(m_current)].kw == KwEndw)
                m_current = m_st[size_t(m_current)].target;
            // g. WHILE
            if (!suspended && m_st[size_t(m_current)].kw == KwWhile) {
                Statement &s = m_st[size_t(m_current)];
                if (s.whileAliasIndex >= 0) {
                    // Fast end test: the table's end flag, no evaluation.
                    if (tableAtEnd(s.whileAliasIndex))
                        m_current = s.link;
                } else if (evaluate(s.expr) == Eval::Suspended)
                    suspended = true;
                else {
                    debugHook();
                    if (isLogical(m_formula, falseText()))
                        m_current = s.link;
                }
            }
            // h. FOR
            if (!suspended && m_st[size_t(m_current)].kw == KwFor) {
                Statement &s = m_st[size_t(m_current)];
                const bool resumingLimit = m_resume && m_resumePhase == 1;
                if (!resumingLimit && s.expr.hasAssign && evaluate(s.expr, 0) == Eval::Suspended)
                    suspended = true;
                else {
                    const Variable &var = m_vars[size_t(s.loopVarId)];
                    if (!var.defined)
                        fail(QStringLiteral("Переменная цикла FOR ") + shown(s.loopVar) + QStringLiteral(" не определена"));
                    const qint64 current = wholeOf(var.value);
                    Statement &s2 = m_st[size_t(m_current)];
                    if (evaluate(s2.limit, 1) == Eval::Suspended)
                        suspended = true;
                    else {
                        Statement &s3 = m_st[size_t(m_current)];
                        s3.forCurrent = current;
                        debugHook();
                        s3.forLimit = wholeOf(m_formula);
                        if (s3.forLimit < s3.forCurrent)
                            m_current = s3.link;
                    }
                }
            }
            // i. ENDF
            if (!suspended && m_st[size_t(m_current)].kw == KwEndf) {
                m_current = m_st[size_t(m_current)].target;
                Statement &f = m_st[size_t(m_current)];
                if (f.forCurrent <= f.forLimit) {
                    Variable &var = m_vars[size_t(f.loopVarId)];
                    const qint64 v = wholeOf(var.value) + 1;
                    var.value = ScriptValue::number(double(v));
                    f.forCurrent = v;
                }
                if (f.forLimit < f.forCurrent)
                    m_current = f.link;
            }
            // j, k. BREAK and TO LABEL
            if (!suspended && m_st[size_t(m_current)].kw == KwBreak && m_st[size_t(m_current)].link >= 0)
                m_current = m_st[size_t(m_current)].link;
            if (!suspended && m_st[size_t(m_current)].kw == KwToLabel && m_st[size_t(m_current)].link >= 0)
                m_current = m_st[size_t(m_current)].link;
            // l, m. RETURN and TERMINATE
            if (!suspended && m_st[size_t(m_current)].kw == KwReturn) {
                normalEnd();
                return;
            }
            if (!suspended && m_st[size_t(m_current)].kw == KwTerminate) {
                m_host.requestProgramEnd();
                normalEnd();
                return;
            }
            // n. Expression statement
            if (!suspended && m_st[size_t(m_current)].kw == KwNone && !m_st[size_t(m_current)].blank) {
                const int i = m_current;
                if (evaluate(m_st[size_t(i)].expr) != Eval::Suspended) {
                    debugHook();
                    m_lastValue = m_formula;
                    if (m_progress && !m_scriptProgress && !m_inFunction && i > m_progressShown) {
                        const int pct = int(std::nearbyint(double(i) * 100.0 / double(n)));
                        m_host.progressSet(QStringLiteral("Выполнение ") + QString::number(pct) + QStringLiteral("%  "),
                                           i, n);
                        m_progressShown = i;
                    }
                }
            }
        }
        if (advance)
            ++m_current;
        if (++turns == MessageTurns) {
            turns = 0;
            m_host.processMessages();
        }
        if (InterpStopRequested == 1)
            return;
    }
    normalEnd();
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

qint64 ScriptRun::wholeOf(const ScriptValue &v) const
{
    if (qint64 w; v.readWhole(w))
        return w;
    if (const auto n = v.toNumber(); n && v.type() == 'N' && *n == std::trunc(*n) && std::fabs(*n) < 9e15) {
        // Only digit texts are whole numbers: "1.0" or "1E3" are not.
        const QString &t = v.text();
        bool digits = true;
        for (qsizetype i = t.startsWith(u'-') ? 1 : 0; i < t.size(); ++i)
            if (t.at(i) < u'0' || t.at(i) > u'9')
                digits = false;
        if (digits)
            return qint64(*n);
    }
    if (const auto w = ScriptProcs::parseWhole(v.plain()))
        return *w;
    conversionError(v.plain(), "неверное целое число");
}

void ScriptRun::conversionError(const QString &text, const char *what) const
{
    throw Failure::inBox(u'"' + shown(text) + QStringLiteral("\" - ") + QString::fromUtf8(what));
}

double ScriptRun::numberOf(const ScriptValue &v) const
{
    if (const auto n = v.toNumber())
        return *n;
    conversionError(v.plain(), "неверное число");
}

QDate ScriptRun::dateOf(const QString &text) const
{
    try {
        return TextToDate(text);
    } catch (const ProcedureError &) {
        conversionError(text, "неверная дата");
    }
}

void ScriptRun::fail(const QString &line2) const
{
    Failure f;
    f.line1 = lineText();
    f.line2 = line2;
    f.line3 = QStringLiteral("Обработка прервана");
    throw f;
}

QString ScriptRun::lineText() const
{
    return QStringLiteral("Ошибка в строке ") + QString::number(m_current + 1);
}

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
        // The suspended expression goes on after the group whose call
        // entered the function, with the function's value in its place.
        Suspension s = std::move(m_suspended.back());
        m_suspended.pop_back();
        m_work = std::move(s.work);
        m_results = std::move(s.results);
        x = s.expr;
        Tok &r = m_results[size_t(s.step)];
        r = Tok();
        r.v = m_resumeValue;
        r.op = opOfValue(m_resumeValue, opOf);
        m_work[size_t(x->groups[size_t(s.step)].first)].empty = r.v.isEmpty();
        step = size_t(s.step) + 1;
    } else if (e.flat) {
        ScriptValue v;
        if (e.plan.empty() || !runArithmetic(e, v)) {
            m_group.clear();
            for (const Tok &t : e.flatTokens)
                m_group.push_back(&t);
            v = operate(m_group.data(), m_group.size());
        }
        if (v.isEmpty())
            return Eval::NoValue;
        m_formula = std::move(v);
        return Eval::Value;
    } else {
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
            return Eval::Suspended;
        }
    }
    for (const WorkSlot &w : m_work) {
        if (!w.empty) {
            m_formula = w.tok->v;
            return Eval::Value;
        }
    }
    return Eval::NoValue;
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
    m_pieces.clear();
    for (size_t k = 3; k < m; k += 2) {
        const Tok &o = *toks[k + 1];
        if (toks[k]->op != OpAdd || o.op != OpNone || o.v.first().unicode() <= 5)
            return false;
        ScriptValue v = startsValue(o.v.first()) ? o.v : lookup(o.v, o.nameId, o.indexed, o.ref);
        if (!v.isString() || length + v.content().size() + 2 > MaxTextLength)
            return false;
        length += v.content().size();
        m_pieces.push_back(std::move(v));
    }
    m_lastAssigned = ScriptValue(); // it may hold the same text
    for (const ScriptValue &p : m_pieces)
        var.value.appendString(p);
    m_pieces.clear();
    m_lastAssigned = var.value;
    return true;
}

ScriptValue ScriptRun::operate(const Tok *const *toks, size_t count)
{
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

// ---------------------------------------------------------------- values

int ScriptRun::nameId(const QString &name)
{
    const auto it = m_nameIds.constFind(name);
    if (it != m_nameIds.constEnd())
        return *it;
    const int id = int(m_vars.size());
    m_vars.push_back(Variable{name, ScriptValue(), false});
    m_nameIds.insert(name, id);
    return id;
}

ScriptRun::Variable *ScriptRun::findVariable(const QString &name)
{
    const auto it = m_nameIds.constFind(name);
    if (it == m_nameIds.constEnd() || !m_vars[size_t(*it)].defined)
        return nullptr;
    return &m_vars[size_t(*it)];
}

const ScriptRun::Variable *ScriptRun::findVariable(const QString &name) const
{
    return const_cast<ScriptRun *>(this)->findVariable(name);
}

QString ScriptRun::substituteIndex(const QString &ref) const
{
    const qsizetype p = ref.indexOf(IndexOpen);
    QString out = ref;
    const QString index = ref.mid(p + 1);
    if (index.isEmpty() || !((index.at(0) >= u'0' && index.at(0) <= u'9') || index.at(0) == u'-')) {
        const qsizetype close = index.indexOf(IndexClose);
        const QString name = ScriptProcs::trimBlanks(close < 0 ? index : index.left(close));
        if (const Variable *v = findVariable(name))
            out = ref.left(p + 1) + v->value.text() + IndexClose;
    }
    out.remove(u' ');
    return out;
}

ScriptValue ScriptRun::lookup(const ScriptValue &v, int hint, bool indexed, int ref)
{
    if (hint >= 0) {
        const Variable &var = m_vars[size_t(hint)];
        return trimmedValue(var.defined ? var.value : v);
    }
    if (ref >= 0) {
        if (const int e = elementAt(ref); e >= 0)
            return trimmedValue(m_elems[size_t(e)].value);
    }
    const QString &t = v.text();
    if (indexed || t.contains(IndexOpen)) {
        if (const int e = elementOfKey(substituteIndex(t)); e >= 0)
            return trimmedValue(m_elems[size_t(e)].value);
        return trimmedValue(v);
    }
    if (const Variable *var = findVariable(t))
        return trimmedValue(var->value);
    return trimmedValue(v);
}

void ScriptRun::assign(const Tok &target, ScriptValue value)
{
    if (!value.isEmpty() && !startsValue(value.first()))
        value = lookup(value, -1, false);
    // A name slot never holds the code of "[" (compile marks those indexed).
    if (target.nameId >= 0 && !target.indexed) {
        Variable &var = m_vars[size_t(target.nameId)];
        if (!var.defined) {
            var.defined = true;
            m_varOrder.push_back(target.nameId);
        }
        var.value = value;
        m_lastAssigned = std::move(value);
        return;
    }
    const QString &t = target.v.text();
    if (!target.indexed && !t.contains(IndexOpen)) {
        const int id = nameId(t);
        Variable &var = m_vars[size_t(id)];
        if (!var.defined) {
            var.defined = true;
            m_varOrder.push_back(id);
        }
        var.value = value;
        m_lastAssigned = std::move(value);
        return;
    }
    int e = target.ref >= 0 ? elementAt(target.ref) : -1;
    if (e < 0) {
        const QString key = substituteIndex(t);
        e = elementOfKey(key);
        if (e < 0) {
            m_host.showNotice(QStringLiteral("Элемент массива ") + key + QStringLiteral(" не найден"),
                              QStringLiteral("Строка будет пропущена"), QString(), QString());
            return;
        }
    }
    m_elems[size_t(e)].value = value;
    m_lastAssigned = std::move(value);
}

void ScriptRun::assignName(const QString &name, const ScriptValue &value)
{
    Tok t;
    t.v = ScriptValue(name);
    t.indexed = name.contains(IndexOpen);
    assign(t, value);
}

// ---------------------------------------------------------------- arrays
//
// Keys are never built to find an element: an array knows, per index, the
// first element of the list that has it, and how many elements it has.
// A key text (a reference after index substitution) names the element
// whose array name is the text before its last code of "[" and whose index
// is the decimal text between that and the closing code, since an index
// holds neither code.

int ScriptRun::arrayId(const QString &name)
{
    if (const auto it = m_arrayIds.constFind(name); it != m_arrayIds.constEnd())
        return *it;
    const QString trimmed = AllTrim(name);
    int group;
    if (const auto g = m_groupIds.constFind(trimmed); g != m_groupIds.constEnd()) {
        group = *g;
    } else {
        group = int(m_groupCounts.size());
        m_groupCounts.push_back(0);
        m_groupIds.insert(trimmed, group);
    }
    const int id = int(m_arrays.size());
    m_arrays.push_back(ArrayInfo{name, group, 0, {}});
    m_arrayIds.insert(name, id);
    return id;
}

qint64 ScriptRun::arrayCount(const QString &name) const
{
    const auto it = m_arrayIds.constFind(name);
    return it == m_arrayIds.constEnd() ? 0 : m_arrays[size_t(*it)].count;
}

QString ScriptRun::elementKey(const Element &e) const
{
    return m_arrays[size_t(e.array)].name + IndexOpen + QString::number(e.index) + IndexClose;
}

void ScriptRun::appendElement(const QString &array, qint64 index, const ScriptValue &v)
{
    const int id = arrayId(array);
    ArrayInfo &a = m_arrays[size_t(id)];
    const int at = int(m_elems.size());
    m_elems.push_back(Element{id, index, v});
    ++a.count;
    ++m_groupCounts[size_t(a.group)];
    if (index >= qint64(a.first.size()))
        a.first.resize(size_t(index) + 1, -1);
    if (a.first[size_t(index)] < 0)
        a.first[size_t(index)] = at;
}

// Removes every element whose key begins with the name and the code of "[".
void ScriptRun::removeArray(const QString &name)
{
    const QString prefix = name + IndexOpen;
    std::vector<char> gone(m_arrays.size());
    for (size_t i = 0; i < m_arrays.size(); ++i)
        gone[i] = m_arrays[i].name == name || m_arrays[i].name.startsWith(prefix);
    const auto e = std::remove_if(m_elems.begin(), m_elems.end(),
                                  [&](const Element &x) { return gone[size_t(x.array)] != 0; });
    if (e != m_elems.end()) {
        m_elems.erase(e, m_elems.end());
        rebuildElementIndex();
    }
}

void ScriptRun::rebuildElementIndex()
{
    for (ArrayInfo &a : m_arrays) {
        a.count = 0;
        a.first.clear();
    }
    std::fill(m_groupCounts.begin(), m_groupCounts.end(), 0);
    for (size_t i = 0; i < m_elems.size(); ++i) {
        const Element &e = m_elems[i];
        ArrayInfo &a = m_arrays[size_t(e.array)];
        ++a.count;
        ++m_groupCounts[size_t(a.group)];
        if (e.index >= qint64(a.first.size()))
            a.first.resize(size_t(e.index) + 1, -1);
        if (a.first[size_t(e.index)] < 0)
            a.first[size_t(e.index)] = int(i);
    }
}

namespace {

// An index as keys write it: decimal digits without a leading zero.
std::optional<qint64> keyIndex(QStringView t)
{
    if (t.isEmpty() || t.size() > 15 || (t.size() > 1 && t.front() == u'0'))
        return std::nullopt;
    qint64 k = 0;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        k = k * 10 + (c.unicode() - u'0');
    }
    return k;
}

} // namespace

int ScriptRun::elementOfKey(const QString &key) const
{
    if (key.size() < 3 || key.back() != IndexClose)
        return -1;
    const qsizetype open = key.lastIndexOf(IndexOpen);
    if (open < 0)
        return -1;
    const auto k = keyIndex(QStringView(key).sliced(open + 1, key.size() - open - 2));
    if (!k)
        return -1;
    const auto it = m_arrayIds.constFind(key.left(open));
    if (it == m_arrayIds.constEnd())
        return -1;
    const ArrayInfo &a = m_arrays[size_t(*it)];
    return *k < qint64(a.first.size()) ? a.first[size_t(*k)] : -1;
}

// A reference token of the form name, "[", index, "]" with a plain name
// and an index that is digits or a variable name gets an entry; others
// (nested brackets, quoted parts) are read the general way.
int ScriptRun::elementRef(const QString &t)
{
    if (const auto it = m_refIds.constFind(t); it != m_refIds.constEnd())
        return *it;
    const qsizetype open = t.indexOf(IndexOpen);
    if (open <= 0 || t.size() < open + 3 || t.back() != IndexClose || t.count(IndexOpen) != 1 ||
        t.count(IndexClose) != 1 || t.contains(u' ') || t.contains(Quote))
        return -1;
    const QString index = t.sliced(open + 1, t.size() - open - 2);
    ElementRef r;
    r.array = arrayId(t.left(open));
    const QChar c = index.front();
    if ((c >= u'0' && c <= u'9') || c == u'-')
        r.literal = keyIndex(index).value_or(-1);
    else
        r.indexVar = nameId(index);
    const int id = int(m_refs.size());
    m_refs.push_back(r);
    m_refIds.insert(t, id);
    return id;
}

int ScriptRun::elementAt(int ref) const
{
    const ElementRef &r = m_refs[size_t(ref)];
    qint64 k = r.literal;
    if (r.indexVar >= 0) {
        // A whole number whose text is its digits; any other value is read
        // the general way.
        const Variable &v = m_vars[size_t(r.indexVar)];
        if (!v.defined || !v.value.readWhole(k))
            return -1;
    }
    if (k < 0)
        return -1;
    const ArrayInfo &a = m_arrays[size_t(r.array)];
    return k < qint64(a.first.size()) ? a.first[size_t(k)] : -1;
}

// ---------------------------------------------------------------- inspection

QStringList ScriptRun::variableNames() const
{
    QStringList out;
    for (const int id : m_varOrder)
        out << m_vars[size_t(id)].name;
    return out;
}

bool ScriptRun::hasVariable(const QString &name) const
{
    return findVariable(name) != nullptr;
}

QString ScriptRun::variable(const QString &name) const
{
    const Variable *v = findVariable(name);
    return v ? v->value.text() : QString();
}

QList<QPair<QString, QString>> ScriptRun::arrayElements() const
{
    QList<QPair<QString, QString>> out;
    for (const Element &e : m_elems)
        out.append({elementKey(e), e.value.text()});
    return out;
}

QString ScriptRun::returnStackText() const
{
    QString out;
    for (const int p : m_returnStack)
        out += QStringLiteral("&&%!1") + QString::number(p);
    return out;
}
