#pragma once
// A recording host and a one-call runner for the interpreter tests.
#include "script/ScriptHost.h"
#include "script/ScriptRun.h"
#include "shell/ProgramState.h"
#include "support/QStringPrinter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class RecordingHost : public ScriptHost
{
public:
    QStringList notices;  // "line1|line2|line3"
    QStringList errors;
    QStringList plain;
    QStringList calls;    // window and program calls, in order
    int questionAnswer = 1;
    int choiceAnswer = 1;
    int processed = 0;
    int debuggerSteps = 0;
    QStringList progress;

    void showNotice(const QString &l1, const QString &l2, const QString &l3, const QString &) override
    {
        notices << (l1 + u'|' + l2 + u'|' + l3);
    }
    void showError(const QString &text) override { errors << text; }
    void showPlainMessage(const QString &text) override { plain << text; }
    int askQuestion(const QString &l1, const QString &l2, const QString &l3, const QString &p) override
    {
        calls << QStringLiteral("question:") + l1 + u'|' + l2 + u'|' + l3 + u'|' + p;
        return questionAnswer;
    }
    int chooseVariant(const QString &d) override
    {
        calls << QStringLiteral("choice:") + d;
        return choiceAnswer;
    }
    void showQueryForm() override { calls << QStringLiteral("query:") + ScriptText; }
    void openTextEditor(const QString &f, const QString &n, const QString &s, int m) override
    {
        calls << QStringLiteral("editor:%1|%2|%3|%4").arg(f, n, s).arg(m);
    }
    void showTableView(const QString &f) override { calls << QStringLiteral("table:") + f; }
    void showCalculator() override { calls << QStringLiteral("calculator"); }
    void showCalendar() override { calls << QStringLiteral("calendar"); }
    void wordTypeTextFile(const QString &f, const QString &n, const QString &s) override
    {
        calls << QStringLiteral("word:%1|%2|%3").arg(f, n, s);
    }
    void launchProgram(const QString &c) override { calls << QStringLiteral("exec:") + c; }
    void runFormFile(const QString &f) override { calls << QStringLiteral("run:") + f; }
    void progressSet(const QString &text, int, int) override { progress << text; }
    void processMessages() override { ++processed; }
    void sleep(int ms) override { calls << QStringLiteral("sleep:%1").arg(ms); }
    void setBusyCursor(bool b) override { calls << (b ? QStringLiteral("busy") : QStringLiteral("idle")); }
    void requestProgramEnd() override { calls << QStringLiteral("terminate"); }
    void debuggerStep(ScriptRun &) override { ++debuggerSteps; }
};

// Quote codes shown as "'".
inline QString shownValue(QString v)
{
    v.replace(QChar(21), u'\'');
    return v;
}

struct ScriptResult
{
    RecordingHost host;
    std::unique_ptr<ScriptRun> run;
    QString var(const QString &name) const { return shownValue(run->variable(name)); }
    bool normal() const { return run->endedNormally(); }
    QString messages() const
    {
        QStringList all = host.notices + host.errors + host.plain;
        return shownValue(all.join(u'\n'));
    }
};

// Runs a script text silently through a host, as the document runner would.
inline std::unique_ptr<ScriptRun> runWith(ScriptHost &host, const QString &text)
{
    auto run = std::make_unique<ScriptRun>(host);
    ScriptText = text;
    InterpDebugMode = 0;
    run->runSilent();
    return run;
}

// The same through a recording host.
inline std::unique_ptr<ScriptResult> runScript(const QString &text)
{
    auto r = std::make_unique<ScriptResult>();
    r->run = runWith(r->host, text);
    return r;
}

// A script, or an expression, and the value it leaves in R, quote codes as "'".
struct ResultCase
{
    const char *script;
    const char *expected;
};

// R holds expected and the run ended normally; a failure names the script
// and shows the run's messages.
inline void expectResult(const ScriptResult &r, const char *script, const char *expected)
{
    EXPECT_EQ(r.var(QStringLiteral("R")), QString::fromUtf8(expected)) << script << "\n" << r.messages().toStdString();
    EXPECT_TRUE(r.normal()) << script << "\n" << r.messages().toStdString();
}

// A table of ResultCase: each case's script, put between a lead and a tail,
// runs and leaves its R; the run is handed back for checks of the suite's own.
class ResultSuite : public ::testing::TestWithParam<ResultCase>
{
protected:
    std::unique_ptr<ScriptResult> runCase(const QString &lead = QString(), const QString &tail = QString()) const
    {
        const ResultCase &c = GetParam();
        auto r = runScript(lead + QString::fromUtf8(c.script) + tail);
        expectResult(*r, c.script, c.expected);
        return r;
    }
};
