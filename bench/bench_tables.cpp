// Table layer figures: a decoded scan of a 100,000-row, 19-field table,
// 100,000 appends, and seeks by index. With VELNOR_BENCH_TABLE naming a .DBF
// file, the scans run over that file instead of our own. The summary at the
// end scans the 100,000 cards python3-dbf wrote (BenchForeign.h) in turns
// with python3-dbfread reading them in one process and with the bare loop
// over the same bytes (targets: 40 times dbfread, within twice the bare
// loop); under bench/callgrind it counts one scan and one bare loop.
#include "BenchCallgrind.h"
#include "BenchForeign.h"
#include "BenchScan.h"
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRows = BenchScan::kRows;
using BenchScan::personnelFields;

using BenchScan::tempDir;

// Our own table, written once in one piece.
QString ownTable()
{
    static const QString path = BenchScan::writeTable(tempDir().path());
    return path;
}

QString scanTable()
{
    const QString foreign = qEnvironmentVariable("VELNOR_BENCH_TABLE");
    return foreign.isEmpty() ? ownTable() : foreign;
}

// Open, read every record and decode every field to its value.
void BM_ScanDecoded(benchmark::State &state)
{
    const QFileInfo fi(scanTable());
    qint64 rows = 0, fields = 0;
    for (auto _ : state) {
        QString error;
        const qint64 n = BenchScan::scanDecoded(fi.absolutePath(), fi.fileName(), &error, &fields);
        if (n < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        rows += n;
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["fields"] = benchmark::Counter(double(fields), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanDecoded)->Unit(benchmark::kMillisecond);

// The same through the cursor, as windows and scripts walk a table.
void BM_ScanCursor(benchmark::State &state)
{
    const QFileInfo fi(scanTable());
    for (auto _ : state) {
        DbfTable t;
        if (!t.open(fi.absolutePath(), fi.fileName())) {
            state.SkipWithError(t.errorText().toStdString().c_str());
            return;
        }
        const int nf = t.fieldCount();
        for (t.first(); !t.eof(); t.next())
            for (int i = 0; i < nf; ++i) {
                const QVariant v = t.value(i);
                benchmark::DoNotOptimize(v);
            }
    }
}
BENCHMARK(BM_ScanCursor)->Unit(benchmark::kMillisecond);

// Bulk appends are one operation: flushed once, at its end.
void BM_Append100k(benchmark::State &state)
{
    const QString folder = tempDir().path();
    for (auto _ : state) {
        if (QString error; !DbfTable::create(folder, "APP", personnelFields(), TableFormat::DBase, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        DbfTable::Operation operation;
        DbfTable t;
        t.open(folder, "APP");
        QByteArray r = t.blankRecord();
        BENCH_WRITTEN(t.setFieldValue(&r, 2, QStringLiteral("Иванов")));
        BENCH_WRITTEN(t.setFieldValue(&r, 9, 1234.5));
        BENCH_WRITTEN(t.setFieldValue(&r, 11, QDate(1980, 1, 1)));
        for (int i = 1; i <= kRows; ++i) {
            BENCH_WRITTEN(t.setFieldValue(&r, 0, i));
            if (t.appendRecord(r) == 0) {
                state.SkipWithError(t.errorText().toStdString().c_str());
                return;
            }
        }
    }
    state.counters["rows"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Append100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// One post as a window makes it, on its own: the record and then the header
// flushed to disk before it returns. Arg 0 appends, 1 edits, 2 deletes.
void BM_PostOne(benchmark::State &state)
{
    const QString folder = tempDir().path();
    DbfTable t;
    if (!DbfTable::create(folder, "POST", personnelFields()) || !t.open(folder, "POST")) {
        state.SkipWithError("the table cannot be made");
        return;
    }
    for (int i = 0; i < 100; ++i) {
        QByteArray r = t.blankRecord();
        BENCH_WRITTEN(t.setFieldValue(&r, 0, i));
        if (t.appendRecord(r) == 0) {
            state.SkipWithError(t.errorText().toStdString().c_str());
            return;
        }
    }
    const int kind = int(state.range(0));
    int rec = 1;
    for (auto _ : state) {
        bool ok = true;
        if (kind == 0) {
            ok = t.append() && t.setValue(2, QStringLiteral("Иванов")) && t.post();
        } else {
            rec = rec % t.fileRecordCount() + 1;
            if (kind == 1)
                ok = t.goToRecord(rec) && t.edit() && t.setValue(2, QStringLiteral("Петров")) && t.post();
            else
                ok = t.setRecordDeleted(rec, rec % 2 == 0);
        }
        if (!ok) {
            state.SkipWithError(t.errorText().toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_PostOne)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_SeekByIndex(benchmark::State &state)
{
    const QFileInfo fi(ownTable());
    DbfTable t;
    t.open(fi.absolutePath(), fi.fileName());
    if (!t.addIndex("KOD", "KOD") || !t.addIndex("FIO", "UPPER(FAM)+DTOS(DR)")) {
        state.SkipWithError(t.errorText().toStdString().c_str());
        return;
    }
    const bool text = state.range(0) == 1;
    t.setActiveIndex(text ? "FIO" : "KOD");
    QRandomGenerator rng(3);
    const QStringList prefixes = {QStringLiteral("ИВАНОВ1"), QStringLiteral("ПЕТРОВА2"), QStringLiteral("СМИРНОВ3")};
    qint64 found = 0;
    for (auto _ : state) {
        const bool ok = text ? t.seek(prefixes[int(rng.bounded(3))] + QString::number(rng.bounded(100)))
                             : t.seek(1 + int(rng.bounded(kRows)));
        found += ok;
    }
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_SeekByIndex)->Arg(0)->Arg(1);

double secondsOf(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e9;
}

void foreignScanSummary()
{
    const QString folder = BenchForeign::folder();
    if (folder.isEmpty())
        return;
    const QString path = folder + QStringLiteral("/PERS.DBF");
    const auto ours = [&] { BenchScan::scanDecoded(folder, QStringLiteral("PERS.DBF")); };
    const auto bare = [&] { BenchScan::scanBare(path); };
    ours();
    bare();
    if (BenchCallgrind::wanted()) {
        BenchCallgrind::counted("decoded scan", ours);
        BenchCallgrind::counted("bare loop", bare);
        return;
    }
    double o = 1e9, b = 1e9, py = 1e9;
    for (int i = 0; i < 3; ++i) {
        o = qMin(o, secondsOf(ours));
        const double p = BenchForeign::dbfreadSeconds(path, 1);
        if (p > 0)
            py = qMin(py, p);
        o = qMin(o, secondsOf(ours));
        b = qMin(b, secondsOf(bare));
    }
    std::printf("\ndecoded scan of 100,000 foreign cards: %.1f ms; python3-dbfread %.1f ms (%.1fx); "
                "bare loop %.1f ms (%.2fx the bare loop)\n",
                o * 1e3, py * 1e3, py / o, b * 1e3, o / b);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!BenchCallgrind::wanted())
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    foreignScanSummary();
    return 0;
}
