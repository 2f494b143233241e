// The month timesheet for 10,000 employees: the whole computation from the
// dictionary, the card file, holidays, calendars and absences to the closed
// working-folder table (targets: under 0.2 s and at most 3.5 times the
// decoded scan of a 100,000-row card table, measured in the same run), and
// the hand-over to the data folder.
#include "BenchMain.h"
#include "BenchScan.h"
#include "BenchTimesheet.h"
#include "platform/db/DbfTable.h"
#include "timesheet/TimesheetComputation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kEmployees = 10000;

BenchTimesheet::Folders folders() { return BenchTimesheet::temporaryFolders(); }
QString data() { return folders().data; }
QString work() { return folders().work; }

void prepare() { BenchTimesheet::prepareOnce(folders(), kEmployees); }

void resetMarkedTables() { BenchTimesheet::resetMarkedTables(folders()); }

TimesheetRunOptions options()
{
    TimesheetRunOptions o;
    o.dataFolder = data();
    o.workFolder = work();
    o.periodStart = BenchTimesheet::kMonth;
    o.department = QStringLiteral("all");
    o.runScripts = false;
    return o;
}

void BM_MonthTimesheet10k(benchmark::State &state)
{
    prepare();
    int computed = 0;
    double best = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetMarkedTables();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const TimesheetRunResult r = TimesheetComputation(options()).run();
        const double s = timer.nsecsElapsed() / 1e9;
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
        computed = r.computed;
        best = best == 0 ? s : std::min(best, s);
        total += s;
    }
    // The floor in the same run: a decoded scan of 100,000 cards.
    const QString scanFolder = QFileInfo(folders().seed).path() + QStringLiteral("/scan");
    QDir().mkpath(scanFolder);
    BenchScan::writeTable(scanFolder);
    const double scan = BenchScan::scanSeconds(scanFolder, QStringLiteral("DANN.DBF"), 5);
    const double mean = total / double(state.iterations());
    state.counters["employees"] = computed;
    state.counters["x_scan"] = scan > 0 ? mean / scan : 0;
    std::printf("month timesheet of %d employees: %.1f ms (best %.1f ms, %.1f us per employee), %.2fx (best %.2fx) "
                "the decoded scan of %d cards (%.1f ms)\n",
                kEmployees, mean * 1e3, best * 1e3, mean * 1e6 / kEmployees, scan > 0 ? mean / scan : 0,
                scan > 0 ? best / scan : 0, BenchScan::kRows, scan * 1e3);
}
BENCHMARK(BM_MonthTimesheet10k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HandOver10k(benchmark::State &state)
{
    prepare();
    resetMarkedTables();
    TimesheetComputation c(options());
    c.run();
    for (auto _ : state)
        benchmark::DoNotOptimize(TimesheetComputation::copyToDataFolder(work(), data(), c.tableName()));
}
BENCHMARK(BM_HandOver10k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

VELNOR_BENCHMARK_MAIN()
