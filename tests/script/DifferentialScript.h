/*
 * Writes pseudo-random script texts from a seed and runs a script against a recording host, so
 * that two runs can be compared as plain text. Generator::script makes the text; runOnce puts it
 * in the global ScriptText and runs it through a ScriptRun that reports to a Host, whose lists
 * then become part of the Outcome. The interpreter's mode and stop flag are globals that runOnce
 * clears after a run, so runs must follow one another and not overlap.
 */
#pragma once
// Random scripts of the language's own shapes (expressions over numbers,
// texts, dates and logical values, arrays, loops, branches, labels, user
// functions calling each other and themselves, and the errors all of these
// can meet), and the record of what one run of a script shows: its
// variables, elements, last value and every message, progress text, call
// and message turn in the order they came.
#include "script/ScriptHost.h"
#include "script/ScriptRun.h"
#include "shell/ProgramState.h"
#include "support/FastPathsSetting.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace Differential {

// A value as the record keeps it: a long text by its length and hash.
inline QString recorded(const QString &value)
{
    if (value.size() <= 200)
        return value;
    // The arg calls bind to the literal alone, so a percent sign in the value is not taken as a
    // place to fill. qHash gets no seed and so uses 0, which gives equal texts equal hashes. A
    // value of 500 characters is kept as its first 40 and "...(500 characters, hash H)".
    return value.left(40) + QStringLiteral("...(%1 characters, hash %2)").arg(value.size()).arg(qHash(value));
}

// Records every call of the run in order; stops a run after a number of
// message turns, so that an endless random loop ends.
class Host : public ScriptHost
{
public:
    QStringList events;
    // Kept apart from events, so that a stepped run can still show the same events as a plain one.
    QStringList steps; // per debugger step: the statement and the variables then
    // Counted over the whole life of the Host and not reset, so a Host serves one run.
    int turns = 0;
    int maxTurns = 8; // times 1000 statements
    // The indicator's state, which the interpreter reads back through progressMaximum and
    // progressPosition. Opening and closing the indicator leave it alone.
    int progressMax = 0, progressPos = 0, progressStep = 10;

    void showNotice(const QString &a, const QString &b, const QString &c, const QString &p) override
    {
        events << QStringLiteral("notice:") + a + u'|' + b + u'|' + c + u'|' + p;
    }
    void showError(const QString &t) override { events << QStringLiteral("error:") + t; }
    void showPlainMessage(const QString &t) override { events << QStringLiteral("plain:") + t; }
    // The answers here and in chooseVariant are fixed, so a branch on them goes the same way in
    // every run.
    int askQuestion(const QString &a, const QString &b, const QString &c, const QString &) override
    {
        events << QStringLiteral("question:") + a + u'|' + b + u'|' + c;
        return 1;
    }
    int chooseVariant(const QString &d) override
    {
        events << QStringLiteral("choice:") + d;
        return 2;
    }
    void showQueryForm() override { events << QStringLiteral("query"); }
    // Only the file name is recorded; a difference in the other arguments would not show.
    void openTextEditor(const QString &f, const QString &, const QString &, int) override
    {
        events << QStringLiteral("editor:") + f;
    }
    void showTableView(const QString &f) override { events << QStringLiteral("table:") + f; }
    void showCalculator() override { events << QStringLiteral("calculator"); }
    void showCalendar() override { events << QStringLiteral("calendar"); }
    void wordTypeTextFile(const QString &f, const QString &, const QString &) override
    {
        events << QStringLiteral("word:") + f;
    }
    void launchProgram(const QString &c) override { events << QStringLiteral("exec:") + c; }
    void runFormFile(const QString &f) override { events << QStringLiteral("run:") + f; }
    void progressOpen() override { events << QStringLiteral("progress open"); }
    void progressSet(const QString &t, int pos, int max) override
    {
        events << QStringLiteral("progress:%1|%2|%3").arg(t).arg(pos).arg(max);
    }
    void progressClose() override { events << QStringLiteral("progress close"); }
    void progressSetMaximum(int n) override { events << QStringLiteral("max:%1").arg(progressMax = n); }
    void progressSetPosition(int n) override { events << QStringLiteral("pos:%1").arg(progressPos = n); }
    void progressSetStep(int n) override { events << QStringLiteral("step:%1").arg(progressStep = n); }
    void progressStepIt() override
    {
        // Passing the maximum starts again from 0, reaching it does not: with maximum 20 and step
        // 10 the positions go 10, 20, 0. With the starting maximum of 0 a step of 10 falls back to
        // 0 at once.
        progressPos += progressStep;
        if (progressPos > progressMax)
            progressPos = 0;
        events << QStringLiteral("next");
    }
    int progressMaximum() override { return progressMax; }
    int progressPosition() override { return progressPos; }
    void progressStatus(const QString &t) override { events << QStringLiteral("status:") + t; }
    void progressLine(int line, const QString &t, bool show) override
    {
        events << QStringLiteral("line:%1|%2|%3").arg(line).arg(t).arg(show);
    }
    void processMessages() override
    {
        events << QStringLiteral("turns");
        // With maxTurns 8 the eighth turn raises the flag. It is only a request: the run ends when
        // the interpreter acts on it, and runOnce has to clear it for the next run.
        if (++turns >= maxTurns)
            InterpStopRequested = 1;
    }
    // Recorded without waiting, so a script's pauses cost no time.
    void sleep(int ms) override { events << QStringLiteral("sleep:%1").arg(ms); }
    void setBusyCursor(bool b) override { events << (b ? QStringLiteral("busy") : QStringLiteral("idle")); }
    void requestProgramEnd() override { events << QStringLiteral("terminate"); }
    void debuggerStep(ScriptRun &run) override
    {
        // After 3000 steps the run goes on but adds nothing more here, which bounds the memory of
        // a long loop.
        if (steps.size() >= 3000)
            return;
        // One step reads like "12 A=5 N=3". Values are cut to 40 characters; a difference further
        // on in a text can still show among the final variables, where recorded hashes it.
        QString s = QString::number(run.currentStatement());
        for (const QString &name : run.variableNames())
            s += u' ' + name + u'=' + run.variable(name).left(40);
        steps << s;
    }
};

// What a run showed, as one text (quote codes shown as "'").
struct Outcome
{
    // Lines in a fixed order: variables, array elements, last value, result and flags, return
    // stack, then the events.
    QString text;
    QStringList steps;
};

inline Outcome runOnce(const QString &script, bool guardsFail, bool debugger)
{
    Host host;
    ScriptText = script;
    ParamBuffer.clear();
    InterpDebugMode = debugger ? 1 : 0;
    ScriptRun run(host);
    {
        // The setting object has a block of its own, so it is destroyed as soon as runSilent
        // returns and before the results are read below. guardsFail is turned round: true hands it
        // false.
        const FastPathsSetting paths(!guardsFail);
        run.runSilent();
    }
    InterpDebugMode = 0;
    QStringList out;
    for (const QString &name : run.variableNames())
        out << name + u'=' + recorded(run.variable(name));
    for (const auto &[key, value] : run.arrayElements())
        out << QStringLiteral("[") + key + QStringLiteral("]=") + recorded(value);
    // InterpStopRequested goes into the record here and is cleared only further down. Cleared
    // earlier, stop would read 0 for every run; left set, it would carry over into the next one.
    out << QStringLiteral("last=") + recorded(run.lastValue()) << QStringLiteral("result=") + LastScriptResult
        << QStringLiteral("normal=%1 output=%2 stop=%3").arg(run.endedNormally()).arg(ShowScriptOutput).arg(InterpStopRequested)
        << QStringLiteral("returns=") + run.returnStackText();
    out << host.events;
    InterpStopRequested = 0;
    QString text = out.join(u'\n');
    // Works on the joined text, so quote codes in variables and in events are both replaced. The
    // steps keep the code and can be compared with other steps, not with this text.
    text.replace(QChar(21), u'\'');
    return {text, host.steps};
}

// The generator. Names are few, so that statements meet each other's
// variables; numbers and texts mostly stay in their kind, so runs go far
// before an error, and now and then a kind is mixed or an error written.
class Generator
{
public:
    // One seed gives one series of scripts. Each call of script goes on from where the last one
    // left the generator, so the tenth script is reached only by making the nine before it.
    explicit Generator(quint64 seed) : m_g(seed) {}

    QString script()
    {
        // Drawn before any statement is written, because userCall needs the number of functions
        // while the main part is made, and the function texts come later. The upper bound of
        // bounded is left out, here and below, so this gives 0 to 3.
        m_functions = int(m_g.bounded(0, 4));
        // Label numbers start again with each script and then run on through its functions, so
        // that no two labels of one script share a number.
        m_labels = 0;
        QStringList st;
        if (chance(10))
            st << QStringLiteral("@ИНДИКАТОР");
        // Mostly every name has a value of its kind before it is used.
        for (const char *v : {"A", "B", "N", "I", "K", "Y"})
            if (chance(95))
                st << QString::fromUtf8(v) + QStringLiteral(":=") + QString::number(m_g.bounded(0, 9));
        for (const char *v : {"S", "T", "U"})
            if (chance(95))
                st << QString::fromUtf8(v) + QStringLiteral(":=") + textLiteral();
        // M gets 0 to 5 elements while element writes fixed indexes from 0 to 3, so a script can
        // meet elements that are not there.
        if (chance(90))
            st << QStringLiteral("ARRAY('M',%1)").arg(m_g.bounded(0, 6));
        if (chance(70))
            st << QStringLiteral("AFILL('M',%1)").arg(m_g.bounded(0, 3));
        for (int k = int(m_g.bounded(0, 5)); k > 0; --k)
            st << QStringLiteral("AADD('V',%1)").arg(QString::number(m_g.bounded(0, 9)));
        block(st, 0, int(m_g.bounded(2, 14)), false);
        st << QStringLiteral("RETURN");
        for (int f = 1; f <= m_functions; ++f) {
            // 0 to 2 parameters, named P10 and P11 for F1. userCall draws its arguments without
            // looking at this number, so calls with too few or too many arguments occur.
            const int params = int(m_g.bounded(0, 3));
            QStringList names;
            for (int p = 0; p < params; ++p)
                names << QStringLiteral("P%1%2").arg(f).arg(p);
            st << QStringLiteral("FUNCTION F%1(%2)").arg(f).arg(names.join(u','));
            m_inFunction = f;
            // A guard on recursion: calls go deeper only while D is small.
            st << QStringLiteral("D:=D+1");
            // The limit is 1 to 5 and D is already raised: with D<1 the body is skipped even at
            // the first call, with D<3 it runs at depths 1 and 2.
            st << QStringLiteral("IF D<%1").arg(m_g.bounded(1, 6));
            // Starting at depth 1 counts the IF around the body as one level of nesting.
            block(st, 1, int(m_g.bounded(1, 5)), false);
            st << QStringLiteral("ENDI");
            st << QStringLiteral("D:=D-1");
            if (chance(85))
                st << QStringLiteral("Y:=") + (chance(60) ? numberExpr(2) : textExpr(2));
            st << QStringLiteral("END_FUNCTION");
            m_inFunction = 0;
        }
        // D counts the depth of the calls.
        st.prepend(QStringLiteral("D:=0"));
        QString text;
        for (const QString &s : st)
            text += u'#' + s + (chance(5) ? QStringLiteral("\r\n") : QString());
        // The stray # can also land inside a name or a quoted text. The text holds at least D:=0,
        // so the bound given to bounded is above 0.
        if (chance(3))
            text.insert(int(m_g.bounded(int(text.size()))), QStringLiteral("#"));
        return text;
    }

private:
    // bounded(100) gives 0 to 99, so chance(30) holds for the 30 values 0 to 29.
    bool chance(int percent) { return int(m_g.bounded(100)) < percent; }
    // Takes a braced list directly and lets the compiler count N. The reference points into a
    // temporary array that lasts until the end of the full expression, so callers turn it into a
    // QString at once. An entry written twice is drawn twice as often.
    template <typename T, size_t N>
    const T &pick(const T (&a)[N])
    {
        return a[m_g.bounded(int(N))];
    }

    QString numberVar() { return QString::fromUtf8(pick({"A", "B", "N", "I", "K", "Y"})); }
    QString textVar() { return QString::fromUtf8(pick({"S", "T", "U"})); }
    QString element()
    {
        const QString arr = QString::fromUtf8(pick({"M", "V"}));
        switch (m_g.bounded(4)) {
        case 0: return arr + QStringLiteral("[I]");
        case 1: return arr + QStringLiteral("[K]");
        default: return arr + u'[' + QString::number(m_g.bounded(0, 4)) + u']';
        }
    }
    QString numberAtom()
    {
        switch (m_g.bounded(9)) {
        case 0: return QString::number(m_g.bounded(0, 1000));
        // Spellings such as "07" and "1.50" differ from what a calculation writes for the same
        // number, so a road that recalculates a value instead of passing its text on can be
        // noticed.
        case 1: return QString::fromUtf8(pick({"0.1", "1.5", "2.25", "0.333", "1E3", "1E15", "999999999999999",
                                               "0.00001", "07", "1.50", "3"}));
        case 2: return QString::fromUtf8(pick({"-1", "-2.5", "(-7)"}));
        case 3:
        case 4: return numberVar();
        case 5: return element();
        default: return QString::number(m_g.bounded(0, 20));
        }
    }
    QString textLiteral()
    {
        if (chance(50))
            return QStringLiteral("'") + QString(QChar(char16_t(u'a' + m_g.bounded(26)))) + u'\'';
        // Among these are texts holding # and the comma, which separate statements and arguments
        // outside quotes, a doubled quote, and texts that look like a number or a date.
        return QString::fromUtf8(pick({"''", "'a'", "'ab'", "'Abc d'", "' x '", "'xyz'", "'12'", "'x,y'", "'#'",
                                       "'Ёж'", "'a''b'", "'01.02.2020'"}));
    }
    QString textAtom() { return chance(50) ? textLiteral() : textVar(); }
    // A piece appended to a text: texts grow by pieces, not by doubling.
    QString piece()
    {
        // Each choice adds little, however long the variables have become. Repeating S:=S+S
        // instead would make a text about a million times longer in 20 loop turns.
        if (chance(70))
            return textLiteral();
        return chance(50) ? QStringLiteral("NTOC(") + numberVar() + u')'
                          : QStringLiteral("SUBS(") + textVar() + QStringLiteral(",1,2)");
    }
    // Writes an expression that is mostly a number. The depth falls by one with each nested
    // expression and at 0 only atoms are written, so the recursion ends; userCall lowers the depth
    // for its own arguments. textExpr and boolExpr follow the same scheme, as the three call each
    // other.
    QString numberExpr(int depth)
    {
        if (depth <= 0 || chance(30))
            return numberAtom();
        switch (m_g.bounded(16)) {
        case 0:
        case 1:
        // The operands get no parentheses, so the rank of the operators matters, as in 2+3*4. A
        // negative atom can put two signs together, as in 2+-1. Division is one entry of seven,
        // the others two each.
        case 2: return numberExpr(depth - 1) + QString::fromUtf8(pick({"+", "-", "*", "/", "+", "-", "*"})) +
                       numberExpr(depth - 1);
        case 3: return u'(' + numberExpr(depth - 1) + u')';
        case 4: return QStringLiteral("INT(") + numberExpr(depth - 1) + u')';
        case 5: return QStringLiteral("ABS(") + numberExpr(depth - 1) + u')';
        case 6: return QStringLiteral("LEN(") + textExpr(depth - 1) + u')';
        case 7: return QStringLiteral("AT(") + textExpr(depth - 1) + u',' + textExpr(depth - 1) + u')';
        case 8: return QString::fromUtf8(pick({"MAX(", "MIN(", "ROUND("})) + numberExpr(depth - 1) + u',' +
                       QString::number(m_g.bounded(0, 4)) + u')';
        // script does not set up W, so LENM can also ask for an array that was not made.
        case 9: return QStringLiteral("LENM('") + QString::fromUtf8(pick({"M", "V", "W"})) + QStringLiteral("')");
        case 10: return QStringLiteral("CTON(") + (chance(80) ? QStringLiteral("NTOC(") + numberExpr(depth - 1) + u')'
                                                              : textExpr(depth - 1)) + u')';
        case 11: return QStringLiteral("IIF(") + boolExpr(depth - 1) + u',' + numberExpr(depth - 1) + u',' +
                        numberExpr(depth - 1) + u')';
        // Exponents are whole, 0 to 3. A fractional one is a conversion error that ends the run,
        // and error writes that case instead.
        case 12: return numberExpr(depth - 1) + QStringLiteral("^") + QString::number(m_g.bounded(0, 3));
        case 13: return userCall(depth);
        case 14: return QStringLiteral("ASCAN('V',") + numberExpr(depth - 1) + u')';
        default: return numberExpr(depth - 1) + u'+' + numberAtom();
        }
    }
    QString textExpr(int depth)
    {
        if (depth <= 0 || chance(30))
            return textAtom();
        switch (m_g.bounded(12)) {
        case 0:
        case 1: return textExpr(depth - 1) + u'+' + (chance(80) ? piece() : textExpr(depth - 1));
        // Start and length are free number expressions, so negative, fractional and too large ones
        // can come up.
        case 2: return QStringLiteral("SUBS(") + textExpr(depth - 1) + u',' + numberExpr(depth - 1) + u',' +
                       numberExpr(depth - 1) + u')';
        case 3: return QStringLiteral("NTOC(") + numberExpr(depth - 1) + u')';
        case 4: return QStringLiteral("ALLTRIM(") + textExpr(depth - 1) + u')';
        case 5: return QStringLiteral("UPPER_ALL(") + textExpr(depth - 1) + u',' + QString::number(m_g.bounded(0, 7)) + u')';
        case 6: return QStringLiteral("STRTRAN(") + textExpr(depth - 1) + u',' + textAtom() + u',' + textAtom() + u')';
        case 7: return QStringLiteral("REPLICATE(") + textLiteral() + u',' + QString::number(m_g.bounded(0, 4)) + u')';
        case 8: return u'(' + textExpr(depth - 1) + u')';
        case 9: return QStringLiteral("IIF(") + boolExpr(depth - 1) + u',' + textExpr(depth - 1) + u',' +
                       textExpr(depth - 1) + u')';
        case 10: return QStringLiteral("PADLEFT(") + textExpr(depth - 1) + QStringLiteral(",4,'0')");
        default: return userCall(depth);
        }
    }
    QString boolExpr(int depth)
    {
        if (depth <= 0 || chance(20))
            return QString::fromUtf8(pick({".T.", ".F.", "(A<B)", "(N>=3)", "EMPTY(S)"}));
        switch (m_g.bounded(7)) {
        case 0: return u'(' + boolExpr(depth - 1) + u')' + QString::fromUtf8(pick({".AND.", ".OR."})) + u'(' +
                       boolExpr(depth - 1) + u')';
        case 1: return QStringLiteral(".NOT.(") + boolExpr(depth - 1) + u')';
        // Texts are compared with = and <> only: the expression tests show that < between two
        // texts is a type error.
        case 2: return u'(' + textExpr(depth - 1) + QString::fromUtf8(pick({"=", "<>"})) + textExpr(depth - 1) + u')';
        case 3: return QStringLiteral("EMPTY(") + textExpr(depth - 1) + u')';
        // Three of the seven draws end here. The outer parentheses matter: V:=A > B without them
        // assigns A's own text and leaves the comparison without its left operand.
        default: return u'(' + numberExpr(depth - 1) + QString::fromUtf8(pick({"<", ">", "<=", ">=", "=", "<>"})) +
                        numberExpr(depth - 1) + u')';
        }
    }
    QString userCall(int depth)
    {
        // Without functions the call becomes a number atom, also where textExpr asked for a text.
        if (m_functions == 0)
            return numberAtom();
        // The bound is one past the last function, so two functions give F1 or F2. A body may name
        // its own function or a later one.
        const int f = int(m_g.bounded(1, m_functions + 1));
        QStringList args;
        const int n = int(m_g.bounded(0, 3));
        for (int k = 0; k < n; ++k)
            args << (chance(70) ? numberExpr(depth - 1) : textExpr(depth - 1));
        return QStringLiteral("F%1(%2)").arg(f).arg(args.join(u','));
    }
    // A condition as statements write them: bare or in parentheses.
    QString condition()
    {
        QString c = boolExpr(2);
        if (chance(15))
            c = numberExpr(1); // neither .T. nor .F. now and then
        return c;
    }
    QString error()
    {
        // The FOR entry holds two statements, split by the # inside it. Failed assignments go
        // mostly to X, which the expression writers above do not read.
        return QString::fromUtf8(pick({"X:=1/0", "X:=S+1", "X:=NOSUCH(1)", "M[9]:=1", "X:=SUBS('a')",
                                       "X:=CTON('1-2')+1", "X:=2^0.5", "X:=(1=1)=(2=2)", "FOR Q TO 3#ENDF", "X:=A B",
                                       "X:=INT('x')", "X:=1E300*1E300", "X:=-S", "X:=)1("}));
    }

    // count is the number of draws, not of entries added to st: one draw may add a whole loop.
    void block(QStringList &st, int depth, int count, bool inLoop)
    {
        for (int i = 0; i < count; ++i)
            statement(st, depth, inLoop);
    }

    void statement(QStringList &st, int depth, bool inLoop)
    {
        // Kinds 0 to 8 open no block. From depth 3 on only they are drawn, so statement and block
        // stop calling each other and blocks nest at most three deep.
        const int kind = int(m_g.bounded(depth >= 3 ? 9 : 17));
        switch (kind) {
        case 0:
        case 1:
            st << numberVar() + QStringLiteral(":=") + numberExpr(3);
            return;
        case 2:
            st << textVar() + QStringLiteral(":=") + textExpr(3);
            return;
        case 3:
            st << textVar() + QStringLiteral(":=") + textVar() + u'+' + piece() +
                      (chance(40) ? u'+' + piece() : QString());
            return;
        case 4:
            if (chance(50))
                st << element() + QStringLiteral(":=") + (chance(70) ? numberExpr(2) : textExpr(2));
            else
                st << QStringLiteral("AADD('") + QString::fromUtf8(pick({"V", "W", "M", " V"})) + QStringLiteral("',") +
                          (chance(70) ? numberExpr(2) : textExpr(2)) + u')';
            return;
        case 5:
            st << QString::fromUtf8(pick({"N:=N+1", "K:=K+1", "S:=S+NTOC(N)", "AFILL('M',N)", "ASORT('V')",
                                          "ARRAY('W',2)", "ARRAYDELETE('M')", "PROGRESSNEXT()", "PROGRESSBEGIN()",
                                          "PROGRESSEND()", "PROGRESSMAX(5)", "INDIKATOR(S)", "BEZ_POKAZA()",
                                          "SLEEP(0)", "MESSAGE('m',S,'')", "T1.EOF()", "R:=T1.ALLTRIM(S)",
                                          "PROCESSMESSAGES()", "X:=MACROS('a+1')", "X:=STR_PARAM('A',S)"}));
            return;
        case 6:
            // The value shows in the record as "last=", which a later assignment leaves as it is.
            st << (chance(60) ? numberExpr(3) : textExpr(2)); // a value left as the last one
            return;
        case 7:
            if (chance(40))
                st << error();
            else
                st << numberVar() + QStringLiteral(":=") + userCall(2);
            return;
        case 8:
            // inLoop is handed down through IF, CASE and label blocks and starts as false in a
            // function body, so a BREAK has a loop around it in the same body.
            if (inLoop && chance(60))
                st << QStringLiteral("BREAK");
            else
                st << numberVar() + QStringLiteral(":=") + numberExpr(2);
            return;
        case 9:
        case 10:
            st << QStringLiteral("IF ") + condition() + (chance(20) ? QStringLiteral(" THEN") : QString());
            block(st, depth + 1, int(m_g.bounded(1, 4)), inLoop);
            if (chance(50)) {
                st << QStringLiteral("ELSE");
                block(st, depth + 1, int(m_g.bounded(1, 3)), inLoop);
            }
            st << QStringLiteral("ENDI");
            return;
        case 11: {
            st << QStringLiteral("DO CASE");
            const int cases = int(m_g.bounded(1, 4));
            for (int c = 0; c < cases; ++c) {
                st << QStringLiteral("CASE ") + condition();
                block(st, depth + 1, int(m_g.bounded(0, 3)), inLoop);
            }
            if (chance(50)) {
                st << QStringLiteral("OTHERWISE");
                block(st, depth + 1, int(m_g.bounded(0, 3)), inLoop);
            }
            st << QStringLiteral("ENDC");
            return;
        }
        case 12:
        case 13: {
            // A WHILE counted by a variable of its own, now and then on a
            // condition of another kind.
            const QString w = QStringLiteral("W%1").arg(depth);
            // The counter is named after the depth, so a loop nested in this one has another
            // counter. A later loop at the same depth can use the name again because it starts
            // from 0.
            st << w + QStringLiteral(":=0");
            // A limit of 0 skips the body, and 29 is the largest. A loop on a free condition may
            // not end by itself; the Host's turn limit is there for that.
            if (chance(85))
                st << QStringLiteral("WHILE ") + w + u'<' + QString::number(m_g.bounded(0, 30));
            else
                st << QStringLiteral("WHILE ") + condition();
            st << w + QStringLiteral(":=") + w + QStringLiteral("+1");
            block(st, depth + 1, int(m_g.bounded(1, 4)), true);
            st << QStringLiteral("ENDW");
            return;
        }
        case 14: {
            const QString v = QString::fromUtf8(pick({"I", "J", "I"}));
            // The start is -2 to 3 and the limit mostly -1 to 24, so empty ranges such as 3 TO -1
            // occur.
            QString limit = chance(70) ? QString::number(m_g.bounded(-1, 25)) : numberExpr(1);
            st << QStringLiteral("FOR ") + v + QStringLiteral(":=") + QString::number(m_g.bounded(-2, 4)) +
                      QStringLiteral(" TO ") + limit;
            block(st, depth + 1, int(m_g.bounded(1, 4)), true);
            if (chance(10))
                st << v + QStringLiteral(":=") + v + QStringLiteral("+2");
            st << QStringLiteral("ENDF");
            return;
        }
        case 15: {
            // A label jumped back to a bounded number of times.
            const int l = ++m_labels;
            const QString c = QStringLiteral("L%1").arg(l);
            st << c + QStringLiteral(":=0") << QStringLiteral("LABEL %1").arg(l) << c + QStringLiteral(":=") + c +
                                                                                       QStringLiteral("+1");
            block(st, depth + 1, int(m_g.bounded(0, 3)), inLoop);
            // With L1<3 the block runs three times: the jump is taken at 1 and 2 but not at 3.
            // With L1<1 it runs once.
            st << QStringLiteral("IF ") + c + u'<' + QString::number(m_g.bounded(1, 5)) << QStringLiteral("TO LABEL %1").arg(l)
               << QStringLiteral("ENDI");
            return;
        }
        default:
            // In the main part m_inFunction is 0 and chance draws nothing. Adding or removing a
            // draw anywhere changes all that follows for the same seed.
            if (m_inFunction && chance(30))
                st << QStringLiteral("Y:=") + userCall(2);
            else
                st << QStringLiteral("WHILE .NOT. T1.EOF()") << QStringLiteral("T1.NEXT()") << QStringLiteral("ENDW");
            return;
        }
    }

    QRandomGenerator m_g;
    int m_functions = 0;
    int m_inFunction = 0;
    int m_labels = 0;
};

} // namespace Differential
