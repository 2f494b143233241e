// Script loops of the interpreter. With VELNOR_BENCH_SCRIPT naming a script
// file, the program runs that file instead, headless: the current folder is
// the working folder, DataPath comes from its "setup.sdc" (the current
// folder when there is none), every message goes to standard error as one
// block of lines with a blank line after it, questions are answered
// "confirm" and no output window opens.
#include "script/ScriptHost.h"
#include "script/ScriptRun.h"
#include "script/ScriptSource.h"
#include "platform/os/PathResolver.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TextProcedures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void runLoop(benchmark::State &state, const QString &script)
{
    HeadlessScriptHost host;
    for (auto _ : state) {
        ScriptText = script;
        ScriptRun run(host);
        run.runSilent();
        if (!run.endedNormally())
            state.SkipWithError("the script did not end normally");
        benchmark::DoNotOptimize(run.lastValue());
    }
}

// The same loop in CPython, timed inside python3 itself (its start-up not
// counted); 0 when there is no python3.
double cpythonSeconds(const char *loop)
{
    const std::string code = std::string("import time\nt=time.perf_counter()\n") + loop +
                             "\nprint(time.perf_counter()-t)\n";
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromStdString(code)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return 0;
    return p.readAllStandardOutput().trimmed().toDouble();
}

void BM_NumericLoop(benchmark::State &state)
{
    QElapsedTimer clock;
    clock.start();
    runLoop(state, QStringLiteral("#S:=0#N:=0#WHILE N<1000000#N:=N+1#S:=S+N*2#ENDW"));
    const double ours = double(clock.nsecsElapsed()) / 1e9 / double(state.iterations());
    // Measured right after ours, so both meet the same load.
    const double python = cpythonSeconds("S=0\nN=0\nwhile N<1000000:\n    N=N+1\n    S=S+N*2");
    if (python > 0) {
        state.counters["cpython_ms"] = python * 1000;
        state.counters["ratio_to_cpython"] = ours / python;
    }
}
BENCHMARK(BM_NumericLoop)->Unit(benchmark::kMillisecond);

void BM_StringLoop(benchmark::State &state)
{
    runLoop(state, QStringLiteral("#FOR I:=1 TO 100000#T:=SUBS('abcdefgh',2,3)+ALLTRIM('  x  ')+NTOC(I)#ENDF"));
}
BENCHMARK(BM_StringLoop)->Unit(benchmark::kMillisecond);

int runScriptFile(const QString &file)
{
    if (LineBreak.isEmpty())
        LineBreak = QStringLiteral("\r\n");
    const QString setup = QStringLiteral("setup.sdc");
    DataPath = QFileInfo(PathResolver::resolve(setup)).isFile() ? ReadSetupValueFrom(setup, QStringLiteral("S%&"))
                                                                : QString();
    if (DataPath.isEmpty())
        DataPath = QDir::currentPath() + u'/';
    Seams::setMessageHandler([](const QString &text) {
        std::fprintf(stderr, "%s\n\n", text.toUtf8().constData());
    });
    HeadlessScriptHost host;
    if (!QFileInfo(PathResolver::resolve(file)).isFile()) {
        host.showPlainMessage(QStringLiteral("Файл формы не найден ") + file);
        return 1;
    }
    ScriptText = ReadTextFile(file);
    QString l1, l2;
    if (!ScriptSource::removeBlockComments(ScriptText, &l1, &l2)) {
        host.showNotice(l1, l2, QString(), QString());
        return 1;
    }
    if (ScriptText.contains(QStringLiteral("@ЗАПРОС.")))
        host.showQueryForm();
    ScriptRun run(host);
    run.runSilent();
    return run.endedNormally() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString file = qEnvironmentVariable("VELNOR_BENCH_SCRIPT");
    if (!file.isEmpty())
        return runScriptFile(file);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
