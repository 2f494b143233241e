// The month timesheet for 10,000 employees: the whole computation from the
// dictionary, the card file, holidays, calendars and absences to the closed
// working-folder table (targets: under 0.2 s and at most 3.5 times the
// decoded scan of a 100,000-row card table, measured in the same run), and
// the hand-over to the data folder.
#include "BenchCallgrind.h"
#include "BenchCards.h"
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
#include <sys/resource.h>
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

// Processor time of the process so far, in seconds: user and system apart
// (the system's share is mostly the tables' writes reaching the disk).
struct Cpu
{
    double user = 0, system = 0;
    double total() const { return user + system; }
    Cpu operator-(const Cpu &o) const { return {user - o.user, system - o.system}; }
};
Cpu cpuNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {s(u.ru_utime), s(u.ru_stime)};
}

QString scanFolder()
{
    static const QString folder = [] {
        const QString f = QFileInfo(folders().seed).path() + QStringLiteral("/scan");
        QDir().mkpath(f);
        BenchScan::writeTable(f);
        return f;
    }();
    return folder;
}

void BM_MonthTimesheet10k(benchmark::State &state)
{
    prepare();
    int computed = 0;
    // Each pass beside a scan taken just before it: the machine's speed
    // swings from minute to minute. Wall and processor time, best of each.
    double best = 0, total = 0, scan = 0;
    Cpu bestCpu, scanCpu;
    const auto keepBest = [](double *best, double s) { *best = *best == 0 ? s : std::min(*best, s); };
    const auto keepBestCpu = [](Cpu *best, const Cpu &c) {
        if (best->total() == 0 || c.total() < best->total())
            *best = c;
    };
    for (auto _ : state) {
        state.PauseTiming();
        resetMarkedTables();
        QElapsedTimer timer;
        timer.start();
        Cpu cpu = cpuNow();
        BenchScan::scanDecoded(scanFolder(), QStringLiteral("DANN.DBF"));
        keepBestCpu(&scanCpu, cpuNow() - cpu);
        keepBest(&scan, timer.nsecsElapsed() / 1e9);
        state.ResumeTiming();
        timer.restart();
        cpu = cpuNow();
        const TimesheetRunResult r = TimesheetComputation(options()).run();
        keepBestCpu(&bestCpu, cpuNow() - cpu);
        const double s = timer.nsecsElapsed() / 1e9;
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
        computed = r.computed;
        keepBest(&best, s);
        total += s;
    }
    BenchCards::keep(DbfTable::tablePath(work(), TimesheetComputation(options()).tableName()), "timesheet-T.DBF");
    for (const QString &name : BenchTimesheet::kMarked)
        BenchCards::keep(DbfTable::tablePath(data(), name), "timesheet-" + name);
    const double mean = total / double(state.iterations());
    state.counters["employees"] = computed;
    state.counters["x_scan"] = scan > 0 ? best / scan : 0;
    const double xCpu = scanCpu.total() > 0 ? bestCpu.total() / scanCpu.total() : 0;
    state.counters["x_scan_cpu"] = xCpu;
    std::printf("month timesheet of %d employees: %.1f ms (best %.1f ms, %.1f us per employee), %.2fx (best %.2fx) "
                "the decoded scan of %d cards (best %.1f ms); processor time %.1f ms (user %.1f, system %.1f), "
                "%.2fx the scan's (%.1f ms: user %.1f, system %.1f)\n",
                kEmployees, mean * 1e3, best * 1e3, mean * 1e6 / kEmployees, scan > 0 ? mean / scan : 0,
                scan > 0 ? best / scan : 0, BenchScan::kRows, scan * 1e3, bestCpu.total() * 1e3, bestCpu.user * 1e3,
                bestCpu.system * 1e3, xCpu, scanCpu.total() * 1e3, scanCpu.user * 1e3, scanCpu.system * 1e3);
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

// Under callgrind: one computation and one decoded scan, each counted
// alone, their instructions printed by bench/callgrind.
void countedRuns()
{
    prepare();
    BenchScan::scanDecoded(scanFolder(), QStringLiteral("DANN.DBF"));
    resetMarkedTables();
    TimesheetComputation(options()).run();
    resetMarkedTables();
    BenchCallgrind::counted("month timesheet 10k", [] { TimesheetComputation(options()).run(); });
    BenchCallgrind::counted("decoded scan 100k",
                            [] { BenchScan::scanDecoded(scanFolder(), QStringLiteral("DANN.DBF")); });
}

} // namespace

VELNOR_BENCHMARK_MAIN_COUNTED(countedRuns)
