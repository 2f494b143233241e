// The card-file list over 100,000 employees: opening it until its rows are
// drawn (the first open in the process beside the later ones, and the
// resident peak), the print settings (F5) on it and closing it, beside the
// decoded scan of the same DANN.DBF in the same process.
#include "BenchCallgrind.h"
#include "BenchMain.h"
#include "BenchCards.h"
#include "output/TFormPrnast.h"
#include "personnel/TDannForm.h"
#include "platform/db/DatasetModel.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// 100,000 cards; VELNOR_BENCH_CARDS asks for another number (1000000 for
// an organisation's whole file).
const int kRows = qEnvironmentVariableIntValue("VELNOR_BENCH_CARDS") > 0
                      ? qEnvironmentVariableIntValue("VELNOR_BENCH_CARDS")
                      : 100000;

using BenchScan::tempDir;

QString dataFolder() { return tempDir().path() + "/data"; }

// The dictionary, the personnel table of 100,000 cards written in one piece.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QDir::setCurrent(tempDir().path());
    QDir(tempDir().path()).mkdir("data");
    DataPath = dataFolder() + "\\";
    CreateCardDictionary();
    CreatePersonnelTable();
    CreateAppointmentHistory();
    BenchCards::fill(dataFolder(), kRows);
    // The file on the disk before any run, as a table the program opens
    // has long been: else the first open's synced copy of the dictionary
    // waits behind the disk writing these tens of megabytes.
    ::sync();
}

double scanSeconds() { return BenchCards::scanSeconds(dataFolder()); }

struct Main {
    std::unique_ptr<Tzelt_o> window;
    Main()
    {
        window = std::make_unique<Tzelt_o>();
        zelt_o = window.get();
        window->resize(1100, 760);
        window->show();
        MainClientWidth = 1000;
        MainClientHeight = 600;
        TDannForm::Register();
        // The main window drawn before anything is opened from it, as in
        // the program: its first painting is no part of the list's open.
        QCoreApplication::processEvents();
    }
    ~Main()
    {
        window->closeAllChildren();
        WindowRegistry::unregisterWindow("TDannForm");
        window.reset();
        zelt_o = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TDannForm *open()
    {
        WorkMode = QStringLiteral("ka");
        auto *w = qobject_cast<TDannForm *>(window->openChildWindow("TDannForm"));
        if (w)
            Tzelt_o::activateChild(w);
        QCoreApplication::processEvents();
        // The rows drawn into the window, as on the screen; a grab would
        // draw them into a picture of its own, fresh pages the screen never
        // needs.
        if (w)
            w->DBGridDann->viewport()->repaint();
        return w;
    }
};

void report(benchmark::State &state, const char *what, double seconds, double scan)
{
    state.counters["seconds"] = seconds;
    state.counters["x_scan"] = scan > 0 ? seconds / scan : 0;
    std::printf("%s over %d cards: %.3f s, %.1fx the decoded scan (%.3f s)\n", what, kRows, seconds,
                scan > 0 ? seconds / scan : 0, scan);
}

void closeList(Main &main)
{
    main.window->closeAllChildren();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The first open in the process against the later ones (best of them),
// each run's resident peak, and the scan taken after each.
void BM_CardListOpen(benchmark::State &state)
{
    prepare();
    Seams::setMessageHandler([](const QString &) {});
    Main main;
    double scan = 0, first = 0, later = 0;
    long peak = 0, before = 0;
    long anon = 0, file = 0;
    long firstFaults = 0, laterFaults = 0;
    int runs = 0;
    for (auto _ : state) {
        TDannForm *w = nullptr;
        const BenchCards::Measured m = BenchCards::measure([&] { w = main.open(); });
        if (!w || w->DBGridDann->model()->rowCount() < kRows - kRows / 50)
            state.SkipWithError("the list did not open");
        else if (w->DataSourceDann->rowsFetched() == 0)
            state.SkipWithError("the list's rows were not drawn");
        // What stays resident with the list open: the process's own memory
        // and the pages of mapped files (the libraries, any table mapped).
        anon = BenchCards::statusKb("RssAnon");
        file = BenchCards::statusKb("RssFile");
        state.PauseTiming();
        if (runs++ == 0) {
            first = m.seconds;
            firstFaults = m.faults;
        } else {
            later = later > 0 ? qMin(later, m.seconds) : m.seconds;
            laterFaults = laterFaults > 0 ? qMin(laterFaults, m.faults) : m.faults;
        }
        peak = qMax(peak, m.peak);
        before = m.before;
        closeList(main);
        const double scanned = scanSeconds();
        scan = scan > 0 ? qMin(scan, scanned) : scanned;
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["first_x_later"] = later > 0 ? first / later : 0;
    std::printf("card list peak %.0f MB (%.0f MB before the open); open: %.0f MB of its own, %.0f MB of mapped files\n",
                peak / 1024.0, before / 1024.0, anon / 1024.0, file / 1024.0);
    std::printf("card list first open %.3f s, later %.3f s: the first %.2fx a later one\n", first, later,
                later > 0 ? first / later : 0);
    std::printf("card list pages touched afresh: the first open %ld, a later one %ld\n", firstFaults, laterFaults);
    state.counters["first_faults"] = double(firstFaults);
    state.counters["later_faults"] = double(laterFaults);
    report(state, "card list open (later)", later, scan);
}
BENCHMARK(BM_CardListOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

// Program exit with the list open: the main window closes its children,
// then the program's windows go.
void BM_CardListExit(benchmark::State &state)
{
    prepare();
    Seams::setMessageHandler([](const QString &) {});
    double seconds = 0, scan = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto main = std::make_unique<Main>();
        QPointer<TDannForm> list = main->open();
        if (!list)
            state.SkipWithError("the list did not open");
        scan = scanSeconds();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        main->window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        seconds = timer.nsecsElapsed() / 1e9;
        if (list)
            state.SkipWithError("the list outlived the program");
    }
    report(state, "program exit with the card list open", seconds, scan);
}
BENCHMARK(BM_CardListExit)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CardListPrintSettings(benchmark::State &state)
{
    prepare();
    Seams::setMessageHandler([](const QString &) {});
    // The settings dialog is closed as soon as it shows.
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    Main main;
    double seconds = 0, scan = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TDannForm *w = main.open();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (w)
            w->PrintList();
        const double once = timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        BenchCards::keep(dataFolder() + "/DANN.DBF", "cardlist-DANN.DBF");
        BenchCards::keep(tempDir().path() + "/DANN_C.DBF", "cardlist-DANN_C.DBF");
        main.window->closeAllChildren();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The best of the runs, each beside the best scan: a shared
        // machine only ever adds time.
        const double scanned = scanSeconds();
        seconds = seconds > 0 ? qMin(seconds, once) : once;
        scan = scan > 0 ? qMin(scan, scanned) : scanned;
        state.ResumeTiming();
    }
    report(state, "card list print settings", seconds, scan);
}
BENCHMARK(BM_CardListPrintSettings)->Unit(benchmark::kMillisecond)->Iterations(3);

// Under callgrind: the first open in the process, a later one, the print
// settings on it and the decoded scan, each counted alone (bench/callgrind
// prints them).
void countedRuns()
{
    prepare();
    Seams::setMessageHandler([](const QString &) {});
    Main main;
    BenchCallgrind::counted("card list first open", [&] { main.open(); });
    closeList(main);
    TDannForm *w = nullptr;
    BenchCallgrind::counted("card list later open", [&] { w = main.open(); });
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    BenchCallgrind::counted("card list print settings", [&] {
        if (w)
            w->PrintList();
    });
    closeList(main);
    BenchCallgrind::counted("decoded scan", [] { scanSeconds(); });
}

} // namespace

VELNOR_WIDGET_BENCHMARK_MAIN_COUNTED(countedRuns)
