// The month timesheet of 100,000 employees the way a clerk runs it: the
// computation dialog ("Все сотрудники", its progress bar and label), then
// the timesheet window until its rows are drawn. The computation alone in
// the same process is the floor the dialog is measured against; the window
// is measured against the decoded scan of its month table.
#include "BenchCallgrind.h"
#include "BenchMain.h"
#include "BenchScan.h"
#include "BenchTimesheet.h"
#include "platform/db/DbfTable.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TextProcedures.h"
#include "timesheet/TFormNewTab.h"
#include "timesheet/TFormTab.h"
#include "timesheet/TimesheetComputation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kEmployees = 100000;
const QDate kMonth = BenchTimesheet::kMonth;

BenchTimesheet::Folders folders() { return BenchTimesheet::temporaryFolders(); }
QString data() { return folders().data; }
QString work() { return folders().work; }

void prepare()
{
    if (!BenchTimesheet::prepareOnce(folders(), kEmployees))
        return;
    QDir::setCurrent(work());
    WriteTextFile(QStringLiteral("setup.sdc"), QString());
    DataPath = data() + u'/';
    PeriodStart = kMonth;
    PeriodMonth = QStringLiteral("03");
    PeriodYear = QStringLiteral("2005");
    Seams::setClock([] { return QDateTime(QDate(2005, 3, 20), QTime(10, 0)); });
    Seams::setMessageHandler([](const QString &) {});
    MainClientWidth = 1000;
    MainClientHeight = 600;
}

void resetMarkedTables()
{
    BenchTimesheet::resetMarkedTables(folders());
    QFile::remove(DbfTable::tablePath(data(), QStringLiteral("T0305.DBF")));
}

double computationSeconds()
{
    resetMarkedTables();
    TimesheetRunOptions o;
    o.dataFolder = data();
    o.periodStart = kMonth;
    o.department = QStringLiteral("all");
    QElapsedTimer timer;
    timer.start();
    TimesheetComputation c(o);
    c.run();
    return timer.nsecsElapsed() / 1e9;
}

void BM_TimesheetThroughTheDialog(benchmark::State &state)
{
    prepare();
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floor = computationSeconds();
        resetMarkedTables();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            TFormNewTab w;
            w.show();
            w.BitBtn2Click();
        }
        seconds = timer.nsecsElapsed() / 1e9;
        if (!QFile::exists(DbfTable::tablePath(data(), QStringLiteral("T0305.DBF"))))
            state.SkipWithError("no timesheet handed over");
    }
    state.counters["seconds"] = seconds;
    state.counters["x_computation"] = floor > 0 ? seconds / floor : 0;
    // Per employee, to hold against bench_timesheet's 10,000: a linear cost
    // gives the same figure.
    std::printf("timesheet of %d employees through the dialog: %.3f s, %.2fx the computation alone (%.3f s, "
                "%.1f us per employee)\n",
                kEmployees, seconds, floor > 0 ? seconds / floor : 0, floor, floor * 1e6 / kEmployees);
}
BENCHMARK(BM_TimesheetThroughTheDialog)->Unit(benchmark::kMillisecond)->Iterations(1);

// The month table in the data folder, computed once.
void prepareMonthTable()
{
    prepare();
    if (!QFile::exists(DbfTable::tablePath(data(), QStringLiteral("T0305.DBF")))) {
        computationSeconds();
        BENCH_WRITTEN(TimesheetComputation::copyToDataFolder(work(), data(), QStringLiteral("T0305.DBF")));
    }
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    WorkMode = QStringLiteral("tav");
}

// The window opened until its rows are drawn; the rows it shows.
int openWindow()
{
    auto w = std::make_unique<TFormTab>();
    w->show();
    w->activateWindowHandler();
    QCoreApplication::processEvents();
    w->DBGridTab->viewport()->grab();
    return w->DBGridTab->model()->rowCount();
}

void scanMonthTable() { BenchScan::scanDecoded(data(), QStringLiteral("T0305.DBF")); }

void BM_TimesheetWindowOpen(benchmark::State &state)
{
    prepareMonthTable();
    // Each opening beside a decoded scan of its table taken just before
    // it, best of each.
    double seconds = 0, scan = 0;
    const auto keepBest = [](double *best, double s) { *best = *best == 0 ? s : std::min(*best, s); };
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        scanMonthTable();
        keepBest(&scan, timer.nsecsElapsed() / 1e9);
        state.ResumeTiming();
        timer.restart();
        const int rows = openWindow();
        keepBest(&seconds, timer.nsecsElapsed() / 1e9);
        if (rows < kEmployees / 2)
            state.SkipWithError("the timesheet window shows too few rows");
    }
    state.counters["seconds"] = seconds;
    state.counters["x_scan"] = scan > 0 ? seconds / scan : 0;
    std::printf("timesheet window over %d employees: %.3f s, %.2fx the decoded scan of its month table (%.3f s)\n",
                kEmployees, seconds, scan > 0 ? seconds / scan : 0, scan);
}
BENCHMARK(BM_TimesheetWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

// Under callgrind: one opening of the window and one decoded scan of its
// month table, each counted alone.
void countedRuns()
{
    prepareMonthTable();
    scanMonthTable();
    openWindow();
    BenchCallgrind::counted("timesheet window 100k", [] { openWindow(); });
    BenchCallgrind::counted("decoded scan of T0305 100k", [] { scanMonthTable(); });
}

} // namespace

VELNOR_WIDGET_BENCHMARK_MAIN_COUNTED(countedRuns)
