// Start-up to the first activation on a prepared data folder, workstation
// "2" (no service-length pass), no splash picture.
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
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_StartupToFirstActivation(benchmark::State &state)
{
    QTemporaryDir tmp;
    const QString prog = tmp.filePath("prog"), home = tmp.filePath("home");
    QDir().mkpath(home);
    Starter::layOut("program", prog);
    QDir::setCurrent(prog);
    PathResolver::setDefaultDriveRoot(home);
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    Seams::setMessageHandler([](const QString &) {});
    {
        Tzelt_o first; // prepares the data folder
        first.FormCreate();
        first.FormClose();
    }
    WriteSetupValue("!!!", "2");
    for (auto _ : state) {
        Tzelt_o w;
        if (!w.FormCreate())
            state.SkipWithError("start-up failed");
        w.FormActivate();
        w.FormClose();
    }
}
BENCHMARK(BM_StartupToFirstActivation)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
