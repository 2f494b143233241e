// Start-up to the first activation on a prepared data folder, workstation
// "2" (no service-length pass); and on the main workstation over a data
// folder of 100,000 employees, beside the decoded scan of its card file.
// The splash picture's pause (two seconds of waiting the start-up asks for
// while "ZASTAVK.JPG" shows) is counted apart, not slept. Under
// bench/callgrind (with --benchmark_filter=LargeFolder) the first start
// over the folder, a later one and the decoded scan are counted alone.
#include "BenchCallgrind.h"
#include "BenchMain.h"
#include "BenchCards.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Starter.h"
#include "shell/Startup.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "platform/os/PathResolver.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <utility>
#include <benchmark/benchmark.h>

namespace {
// Milliseconds of pause asked for since the last call.
int g_pausedMs = 0;
void countPauses()
{
    Seams::setPauseHandler([](int ms) { g_pausedMs += ms; });
}
int takePausedMs() { return std::exchange(g_pausedMs, 0); }
// A program folder laid out in tmp and started once, which prepares the
// data folder; dialogs close and messages go unseen.
void firstStart(const QTemporaryDir &tmp)
{
    const QString prog = tmp.filePath("prog"), home = tmp.filePath("home");
    QDir().mkpath(home);
    Starter::layOut("program", prog);
    QDir::setCurrent(prog);
    PathResolver::setDefaultDriveRoot(home);
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    Seams::setMessageHandler([](const QString &) {});
    Tzelt_o first;
    first.FormCreate();
    first.FormClose();
}

// One start of the program up to its first activation, and its end.
void startUp(benchmark::State &state)
{
    Tzelt_o w;
    if (!w.FormCreate())
        state.SkipWithError("start-up failed");
    w.FormActivate();
    w.FormClose();
}
} // namespace

static void BM_StartupToFirstActivation(benchmark::State &state)
{
    QTemporaryDir tmp;
    firstStart(tmp);
    if (!WriteSetupValue("!!!", "2")) {
        state.SkipWithError("the settings file cannot be written");
        return;
    }
    countPauses();
    takePausedMs();
    for (auto _ : state)
        startUp(state);
    state.counters["pause_s"] = takePausedMs() / 1000.0 / double(state.iterations());
    Seams::setPauseHandler({});
}
BENCHMARK(BM_StartupToFirstActivation)->Unit(benchmark::kMillisecond);

static void BM_StartupLargeFolder(benchmark::State &state)
{
    constexpr int rows = 100000;
    QTemporaryDir tmp;
    firstStart(tmp);
    const QString data = PathResolver::resolve(DataPath);
    CreateCardDictionary();
    CreatePersonnelTable();
    if (!BenchCards::fill(data, rows)) {
        state.SkipWithError(("no card file to fill in " + data.toStdString()).c_str());
        return;
    }
    if (!WriteSetupValue("!!!", "1")) {
        state.SkipWithError("the settings file cannot be written");
        return;
    }
    countPauses();
    QElapsedTimer timer;
    timer.start();
    // The first start over the folder brings every card up to date.
    BenchCallgrind::counted("first start 100k", [&] { startUp(state); });
    const double first = timer.nsecsElapsed() / 1e9;
    if (BenchCallgrind::wanted()) {
        BenchCallgrind::counted("later start 100k", [&] { startUp(state); });
        BenchCallgrind::counted("decoded scan 100k", [&] { BenchScan::scanDecoded(data, QStringLiteral("DANN.DBF")); });
    }
    double seconds = 0;
    int paused = takePausedMs();
    for (auto _ : state) {
        timer.restart();
        startUp(state);
        seconds = timer.nsecsElapsed() / 1e9;
        paused = takePausedMs();
    }
    const double scan = BenchCards::scanSeconds(data);
    state.counters["first_s"] = first;
    state.counters["pause_s"] = paused / 1000.0;
    state.counters["x_scan"] = scan > 0 ? seconds / scan : 0;
    state.counters["first_x_scan"] = scan > 0 ? first / scan : 0;
    std::printf("start-up over %d cards: first %.3f s (%.1fx the decoded scan), then %.3f s, %.1fx the decoded "
                "scan (%.3f s); besides %.1f s of splash pause\n",
                rows, first, scan > 0 ? first / scan : 0, seconds, scan > 0 ? seconds / scan : 0, scan,
                paused / 1000.0);
    if (!WriteSetupValue("!!!", "2"))
        state.SkipWithError("the settings file cannot be written");
    Seams::setPauseHandler({});
}
BENCHMARK(BM_StartupLargeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

VELNOR_WIDGET_BENCHMARK_MAIN()
