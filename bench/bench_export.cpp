// Excel export of 52 columns x 90,000 rows through the export worker: time,
// peak memory of the run and memory still held afterwards, beside the
// decoded scan of the same table in the same process.
#include "BenchMain.h"
#include "BenchCards.h"
#include "output/PrintJob.h"
#include "output/TFormTabEx.h"
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRows = 90000;
// A multiple of four, so the cycle by k % 4 gives 13 columns of each of its four kinds.
constexpr int kColumns = 52;

using BenchScan::tempDir;

// A card table of 52 columns: texts, numbers and dates in turn.
QString prepare()
{
    // Filled on the first call only: a later call returns the same path and does not build the
    // table again.
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    folder = tempDir().path();
    FieldDefs f;
    for (int k = 0; k < kColumns; ++k) {
        const QString name = QStringLiteral("F%1").arg(k);
        // The same k % 4 cases choose the values in the row filler below, so a kind changed here
        // has to be changed there too.
        switch (k % 4) {
        case 0: f << FieldDef(name, 'C', 25); break;
        case 1: f << FieldDef(name, 'N', 10, 2); break;
        case 2: f << FieldDef(name, 'D'); break;
        default: f << FieldDef(name, 'C', 12); break;
        }
    }
    if (!DbfTable::create(folder, "DANN", f))
        qFatal("the benchmark's table cannot be made in %s", qPrintable(folder));
    DbfTable t;
    t.open(folder, "DANN");
    BenchScan::writeInOnePiece(folder + "/DANN.DBF", f, false, kRows, t, [&](QByteArray *r, int i) {
        for (int k = 0; k < kColumns; ++k) {
            switch (k % 4) {
            case 0: BENCH_WRITTEN(t.setFieldValue(r, k, QStringLiteral("Иванов %1").arg(i % 977))); break;
            // Runs from 1000 to 1000 + 299 * 17.25 = 6157.75, which fits the ten places and two
            // decimals of the field.
            case 1: BENCH_WRITTEN(t.setFieldValue(r, k, 1000 + (i % 300) * 17.25)); break;
            case 2:
                // Rows 0, 5, 10 and so on get no date, so a fifth of the rows go through the
                // export with their date columns unset.
                if (i % 5)
                    BENCH_WRITTEN(t.setFieldValue(r, k, QDate(1960, 1, 1).addDays((i + k) % 15000)));
                break;
            // The largest is 89999 * 7 + 51 = 630044, six digits in a field of 12.
            default: BENCH_WRITTEN(t.setFieldValue(r, k, QString::number(i * 7 + k))); break;
            }
        }
    });
    return folder;
}

double scanSeconds(const QString &folder) { return BenchCards::scanSeconds(folder); }

void BM_ExportExcel(benchmark::State &state)
{
    const QString folder = prepare();
    QDir::setCurrent(folder);
    PathResolver::setDefaultDriveRoot(folder);
    // A message raised during the export marks the benchmark as failed.
    Seams::setMessageHandler([&](const QString &m) { state.SkipWithError(m.toStdString().c_str()); });
    // Receives the finished workbook; the copy has to be taken before the file is removed.
    Seams::setDocumentOpener([&](const QString &file) {
        BenchCards::keep(folder + "/DANN.DBF", "export-DANN.DBF");
        BenchCards::keep(file, "export.xlsx");
        return QFile::remove(file);
    });
    PrintTableFile = QStringLiteral("DANN.DBF");
    // The three lists run in parallel, one entry per column, and are appended to below, so they
    // start empty.
    PrintFieldNames.clear();
    PrintTitles.clear();
    PrintWidths.clear();
    for (int k = 0; k < kColumns; ++k) {
        PrintFieldNames << QStringLiteral("F%1").arg(k);
        PrintTitles << QStringLiteral("Графа %1").arg(k);
        PrintWidths << 80;
    }
    double scan = 0;
    BenchCards::Measured m;
    long after = 0;
    for (auto _ : state) {
        // The worker is built and destroyed inside the measured call, so its clean-up counts in
        // the time.
        m = BenchCards::measure([] {
            TFormTabEx worker;
            benchmark::DoNotOptimize(worker.outputFile());
        });
        // Read after the worker is gone but before the scan, whose own memory would otherwise
        // count as kept by the export.
        after = BenchCards::statusKb("VmRSS");
        scan = scanSeconds(folder);
    }
    const double seconds = m.seconds;
    const long peak = m.peak, before = m.before;
    state.counters["seconds"] = seconds;
    state.counters["peak_MB"] = (peak - before) / 1024.0;
    state.counters["kept_MB"] = (after - before) / 1024.0;
    state.counters["x_scan"] = scan > 0 ? seconds / scan : 0;
    std::printf("export %d x %d: %.2f s, peak %.0f MB (+%.0f MB), kept +%.0f MB, %.1fx the decoded scan (%.3f s)\n", kColumns,
                kRows, seconds, peak / 1024.0, (peak - before) / 1024.0, (after - before) / 1024.0, scan > 0 ? seconds / scan : 0,
                scan);
    // Both handlers hold references to this function's locals, so they are dropped before it
    // returns.
    Seams::setDocumentOpener({});
    Seams::setMessageHandler({});
}
BENCHMARK(BM_ExportExcel)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

VELNOR_WIDGET_BENCHMARK_MAIN()
