// A run of the interpreter: its set-up (modules, statement splitting, the
// keyword pass), its messages, and what the debugger and callers read of it
// afterwards.
#include "ScriptRun.h"
#include "ScriptLibraryParts.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "ScriptSource.h"
#include "ScriptTables.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"

#include <cmath>

using namespace ScriptRunParts;
using ScriptLibraryParts::builtinTable;

namespace {

// Every statement is kept compiled for the run (about a kilobyte each), so
// their number is bounded: a script of a million statements took a
// gigabyte. Checked once, when the text is split.
constexpr qsizetype MaxStatements = 100000;

} // namespace

ScriptRun::ScriptRun(ScriptHost &host)
    : m_host(host), m_tables(std::make_unique<TableAliases>()), m_builtins(builtinTable().data())
{
    m_group.reserve(64);
    // A call has at most one argument per slot: room that never moves.
    m_argv.resize(size_t(MaxSlots) + 1);
    // m_args.v points into m_argv, so resizing that vector later would leave it dangling. The two
    // plain arrays get the same length, so one argument index serves all three.
    m_args.v = m_argv.data();
    m_args.plain.resize(m_argv.size());
    m_args.plainMade.assign(m_argv.size(), 0);
}

// Defined here because the header only forward-declares TableAliases, and unique_ptr needs the
// complete type to delete it.
ScriptRun::~ScriptRun() = default;

// ---------------------------------------------------------------- set-up

void ScriptRun::runSilent()
{
    InterpStopRequested = 0;
    ShowScriptOutput = false;
    m_progress = m_outputSuppressed = m_scriptProgress = false;
    ScriptSource::includeModules(::ScriptText, DataPath);
    if (ScriptProcs::trimControls(::ScriptText).isEmpty())
        return;
    // The marker counts wherever it stands in the text, which is searched before it is split.
    if (::ScriptText.contains(QStringLiteral("@ИНДИКАТОР"))) {
        m_progress = true;
        m_host.progressOpen();
    }
    if (split())
        execute();
    // Reached after a failed split or a script failure too, since execute() catches Failure
    // itself, so an opened progress display does not stay behind.
    if (m_progress)
        m_host.progressClose();
}

bool ScriptRun::split()
{
    // What a run leaves (variables, arrays, elements) is dropped here and not in execute(), so it
    // stays readable afterwards. The id tables hold places in the vectors cleared beside them, so
    // they have to be emptied together.
    closeTables();
    InterpStopRequested = 0;
    m_nameIds.clear();
    m_vars.clear();
    m_varOrder.clear();
    m_elems.clear();
    m_arrays.clear();
    m_arrayIds.clear();
    // arrayId() indexes m_arrays with this without a bounds check, so an old entry must not
    // outlive the clear.
    m_lastArray = -1;
    m_groupCounts.clear();
    m_groupIds.clear();
    m_refs.clear();
    m_refIds.clear();
    ScriptSource::Split s = ScriptSource::splitStatements(::ScriptText);
    // Needs the split result whole, so it comes before the moves below.
    m_fileLines = ScriptSource::statementFileLines(s, ScriptSource::fileLinesOf(::ScriptText));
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
    // m_ip and the frames point into m_code, so they are let go before it is cleared further down.
    m_ip = nullptr;
    m_inFunction = false;
    m_endedNormally = false;
    m_frames.clear();
    m_vals.clear();
    m_base = m_top = 0;
    releaseArgs();
    m_formula = m_lastValue = m_lastAssigned = ScriptValue();
    m_lastVar = -1;
    m_formulaTruth = m_lastTruth = -1;
    m_formulaNew = false;
    m_progressShown = -1;
    m_functions.clear();
    m_heads.clear();
    m_code.clear();
    m_exprs.clear();
    // One fresh entry per statement text, so one index serves both lists. The old entries held
    // pointers into m_exprs, which was just emptied.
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
        // The added blank ends a statement of one word: "endi" becomes "endi ", the blank is found
        // at 4 and the word is "ENDI". Only a blank ends the word, so "IF(A)" is looked up whole
        // and matches no keyword.
        const QString t = ScriptProcs::trimControls(text) + u' ';
        QString word = t.left(t.indexOf(u' ')).toUpper();
        // Two-word keywords are cut by length, 7 and 8 characters, so exactly one blank must part
        // the words: "TO LABEL X" gives "TO LABEL".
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
        // A failure made by inBox() leaves the flag as it was: this run ends, but the program is
        // not asked to stop.
        if (f.stop)
            InterpStopRequested = 1;
        m_endedNormally = false;
    }
}

qint64 ScriptRun::wholeOf(const ScriptValue &v) const
{
    if (qint64 w; v.readWhole(w))
        return w;
    // Below 9e15 a double holds every whole number exactly (2^53 is about 9.007e15), so the cast
    // further down loses nothing.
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
    // Strings and numbers of 9e15 and above are read from their text here. "1E3" is refused at the
    // E and ends in the conversion error.
    if (const auto w = ScriptProcs::parseWhole(v.plain()))
        return *w;
    conversionError(v.plain(), "неверное целое число");
}

void ScriptRun::conversionError(const QString &text, const char *what) const
{
    // Goes to the error box with its text alone, without the line number that fail() gives.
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
        // execute() catches Failure only, so the procedure's own exception is turned into one
        // here.
        return TextToDate(text);
    } catch (const ProcedureError &) {
        conversionError(text, "неверная дата");
    }
}

void ScriptRun::fail(const QString &line2) const
{
    // The defaults of Failure apply: it is shown in the message window and sets
    // InterpStopRequested.
    Failure f;
    f.line1 = lineText();
    f.line2 = line2;
    f.line3 = QStringLiteral("Обработка прервана");
    throw f;
}

QString ScriptRun::lineText() const
{
    return QStringLiteral("Ошибка в строке ") + QString::number(lineNumber(currentStatement()));
}

int ScriptRun::lineNumber(int statement) const
{
    // Statements count from 0, so without a file line statement 4 is reported as 5.
    return statement >= 0 && size_t(statement) < m_fileLines.size() ? m_fileLines[size_t(statement)] : statement + 1;
}

// ---------------------------------------------------------------- inspection

QStringList ScriptRun::variableNames() const
{
    QStringList out;
    // A name gets its slot in m_vars before it has a value; m_varOrder takes it when it is first
    // defined, so names merely mentioned are left out.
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
    // An empty result can also be the value of an existing variable; hasVariable() tells the two
    // apart.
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
    // ret is the instruction after the call, so one less is the call itself: with ret at
    // instruction 8, entry 7 of m_statementOf gives the calling statement, counted from 0. The
    // outermost call comes first.
    for (const Frame &f : m_frames)
        out += QStringLiteral("&&%!1") + QString::number(m_statementOf[size_t(f.ret - 1 - m_code.data())]);
    return out;
}
