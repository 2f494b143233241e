#pragma once
// One fuzz step over the statement splitter, the formatter and the
// evaluator: any text must run without a crash and end. Shared by the
// bounded random test and the libFuzzer target.
#include "script/ScriptHost.h"
#include "script/ScriptRun.h"
#include "script/ScriptSource.h"
#include "shell/ProgramState.h"

#include <QString>

// Answers everything, shows nothing, and stops a run after a number of
// message turns, so an endless loop in a random script ends.
class FuzzHost : public ScriptHost
{
public:
    int turns = 0;
    int maxTurns = 20; // times 1000 statements
    void showNotice(const QString &, const QString &, const QString &, const QString &) override {}
    void showError(const QString &) override {}
    void showPlainMessage(const QString &) override {}
    int askQuestion(const QString &, const QString &, const QString &, const QString &) override { return 1; }
    int chooseVariant(const QString &) override { return 1; }
    void showQueryForm() override {}
    void openTextEditor(const QString &, const QString &, const QString &, int) override {}
    void showTableView(const QString &) override {}
    void showCalculator() override {}
    void showCalendar() override {}
    void wordTypeTextFile(const QString &, const QString &, const QString &) override {}
    void launchProgram(const QString &) override {}
    void runFormFile(const QString &) override {}
    void sleep(int) override {}
    void processMessages() override
    {
        if (++turns >= maxTurns)
            InterpStopRequested = 1;
    }
};

// Scripts that name file, folder or settings functions are left out: a
// random one could touch files outside the test.
inline bool fuzzScriptIsSafe(const QString &text)
{
    QString flat;
    flat.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() > 32)
            flat += c.toUpper();
    for (const char *word : {"FILE", "DIR", "SETUP", "PARPROG", "KOL_DAY", "BUF", "ZAPROS", "ЗАПРОС", "МОДУЛИ"})
        if (flat.contains(QString::fromUtf8(word)))
            return false;
    return true;
}

// What became of one text.
enum class FuzzEnd { LeftOut, Normal, Stopped };

inline FuzzEnd fuzzScriptOnce(const QString &text)
{
    (void)ScriptSource::formatStatement(text);
    QString copy = text;
    (void)ScriptSource::removeBlockComments(copy, nullptr, nullptr);
    if (!fuzzScriptIsSafe(text))
        return FuzzEnd::LeftOut;
    FuzzHost host;
    ScriptText = text;
    InterpDebugMode = 0;
    ScriptRun run(host);
    run.runSilent();
    return run.endedNormally() ? FuzzEnd::Normal : FuzzEnd::Stopped;
}
