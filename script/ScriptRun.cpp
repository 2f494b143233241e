// A run of the interpreter: its set-up (modules, statement splitting, the
// keyword pass), the loop that walks the statements and their control flow,
// its messages, and what the debugger and callers read of it afterwards.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "ScriptSource.h"
#include "ScriptTables.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"

#include <cmath>

using namespace ScriptRunParts;

namespace {

// Every statement is kept compiled for the run (about a kilobyte each), so
// their number is bounded: a script of a million statements took a
// gigabyte. Checked once, when the text is split.
constexpr qsizetype MaxStatements = 100000;

} // namespace

ScriptRun::ScriptRun(ScriptHost &host) : m_host(host), m_tables(std::make_unique<TableAliases>())
{
    m_group.reserve(64);
    // A call has at most one argument per slot: room that never moves.
    m_argv.resize(size_t(MaxSlots) + 1);
    m_args.v = m_argv.data();
    m_args.plain.resize(m_argv.size());
    m_args.plainMade.assign(m_argv.size(), 0);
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
    m_lastArray = -1;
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
    m_lastVar = -1;
    m_formulaTruth = m_lastTruth = -1;
    m_formulaNew = false;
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

// END_FUNCTION: back to the statement that called, the function's value
// (the value assigned last, unless it is "NILL") kept for it.
void ScriptRun::leaveFunction(ScriptValue &value)
{
    m_current = m_returnStack.back();
    m_returnStack.pop_back();
    static const QString nill = QStringLiteral("NILL");
    // A number or a string is never the text "NILL".
    const ScriptValue &last = lastAssigned();
    const bool none = !last.isPendingNumber() && !last.isString() && last.textEquals(nill);
    if (none)
        value = ScriptValue();
    else
        value = last;
    m_inFunction = false;
}

// The count of a FOR whose variable is no whole number below 1E15 whose
// text is still unwritten: read as a whole number, one added.
void ScriptRun::countFor(Statement &f, Variable &var)
{
    const qint64 v = wholeOf(var.value) + 1;
    if (!var.value.setWhole(double(v)))
        var.value = ScriptValue::number(double(v));
    f.forCurrent = v;
}

void ScriptRun::loop()
{
    const int n = int(m_st.size());
    int turns = 0;
    while (m_current < n) {
        if (FastPaths && !m_resume && InterpDebugMode != 1 && m_st[size_t(m_current)].fast != FastNone &&
            fastRun(turns)) {
            if (InterpStopRequested == 1)
                return;
            continue;
        }
        bool advance = true;
        if (!m_st[size_t(m_current)].blank) {
            // a. Return from a user function into the statement that called it.
            if (m_st[size_t(m_current)].kw == KwEndFunction) {
                if (m_returnStack.empty())
                    fail(QStringLiteral("Оператор END_FUNCTION вне функции"));
                leaveFunction(m_resumeValue);
                m_resume = true;
                m_resumePhase = m_suspended.empty() ? 0 : m_suspended.back().phase;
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
            if (!suspended && m_st[size_t(m_current)].kw == KwEndf)
                endFor(m_st[size_t(m_current)]);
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
                    // Unchanged since it was taken: no copy (an assignment leaves it).
                    if (m_formulaNew) {
                        m_lastValue = m_formula;
                        m_lastTruth = m_formulaTruth;
                        m_formulaNew = false;
                    }
                    if (m_progress && !m_scriptProgress && !m_inFunction && i > m_progressShown)
                        showProgress(i);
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
