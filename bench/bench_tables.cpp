// Table layer figures: a decoded scan of a 100,000-row, 19-field table,
// 100,000 appends, and seeks by index. With VELNOR_BENCH_TABLE naming a .DBF
// file, the scans run over that file instead of our own.
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

FieldDefs personnelFields()
{
    return {FieldDef("KOD", 'N', 6),     FieldDef("LK", 'N', 6),       FieldDef("FAM", 'C', 25),
            FieldDef("IMA", 'C', 20),    FieldDef("OTH", 'C', 20),     FieldDef("B_KOD", 'C', 2),
            FieldDef("BB_K", 'C', 2),    FieldDef("METKA", 'C', 1),    FieldDef("KDOL", 'C', 3),
            FieldDef("OKLAD", 'N', 12, 2), FieldDef("GR", 'N', 2),     FieldDef("DR", 'D'),
            FieldDef("NPD", 'D'),        FieldDef("D_DOL", 'D'),       FieldDef("POL", 'L'),
            FieldDef("STAG", 'N', 5, 1), FieldDef("ADRES", 'C', 60),   FieldDef("TEL", 'C', 15),
            FieldDef("PRIM", 'C', 40)};
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Our own table, written once in one piece.
QString ownTable()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    const FieldDefs f = personnelFields();
    const QString folder = tempDir().path();
    DbfTable::create(folder, "DANN", f);
    DbfTable t;
    t.open(folder, "DANN");
    const QStringList fams = {QStringLiteral("Иванов"), QStringLiteral("Петрова"), QStringLiteral("Сидоров"),
                              QStringLiteral("Кузнецова"), QStringLiteral("Смирнов")};
    QByteArray bytes = DbfFormat::buildHeader(f, false, kRows);
    QRandomGenerator rng(7);
    for (int i = 1; i <= kRows; ++i) {
        QByteArray r = t.blankRecord();
        t.setFieldValue(&r, 0, i);
        t.setFieldValue(&r, 1, 100000 + i);
        t.setFieldValue(&r, 2, fams[i % 5] + QString::number(rng.bounded(1000)));
        t.setFieldValue(&r, 3, QStringLiteral("Пётр"));
        t.setFieldValue(&r, 4, QStringLiteral("Сергеевич"));
        t.setFieldValue(&r, 5, QString::number(i % 90).rightJustified(2, QLatin1Char('0')));
        t.setFieldValue(&r, 6, QStringLiteral("01"));
        t.setFieldValue(&r, 7, i % 7 ? "R" : "Y");
        t.setFieldValue(&r, 8, "101");
        t.setFieldValue(&r, 9, 5000 + (i % 300) * 17.25);
        t.setFieldValue(&r, 10, i % 18);
        t.setFieldValue(&r, 11, QDate(1960, 1, 1).addDays(i % 15000));
        t.setFieldValue(&r, 12, QDate(2000, 1, 1).addDays(i % 8000));
        if (i % 3)
            t.setFieldValue(&r, 13, QDate(2010, 1, 1).addDays(i % 4000));
        t.setFieldValue(&r, 14, i % 2 == 0);
        t.setFieldValue(&r, 15, (i % 400) / 10.0);
        t.setFieldValue(&r, 16, QStringLiteral("г. Ташкент, ул. Навои, дом %1").arg(i % 200));
        t.setFieldValue(&r, 17, "+998 71 000 00 00");
        bytes += r;
    }
    bytes += '\x1A';
    t.close();
    QFile out(folder + "/DANN.DBF");
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
    out.close();
    path = folder + "/DANN.DBF";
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
        DbfTable t;
        if (!t.open(fi.absolutePath(), fi.fileName())) {
            state.SkipWithError(t.errorText().toStdString().c_str());
            return;
        }
        const int n = t.fileRecordCount(), nf = t.fieldCount();
        double sum = 0;
        for (int rec = 1; rec <= n; ++rec) {
            const char *r = t.rawRecord(rec);
            if (DbfTable::isDeletedRecord(r))
                continue;
            for (int i = 0; i < nf; ++i) {
                const QVariant v = t.fieldValue(r, i);
                benchmark::DoNotOptimize(v);
            }
            ++rows;
            sum += 1;
        }
        fields += qint64(n) * nf;
        benchmark::DoNotOptimize(sum);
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

void BM_Append100k(benchmark::State &state)
{
    const QString folder = tempDir().path();
    for (auto _ : state) {
        DbfTable::create(folder, "APP", personnelFields());
        DbfTable t;
        t.open(folder, "APP");
        QByteArray r = t.blankRecord();
        t.setFieldValue(&r, 2, QStringLiteral("Иванов"));
        t.setFieldValue(&r, 9, 1234.5);
        t.setFieldValue(&r, 11, QDate(1980, 1, 1));
        for (int i = 1; i <= kRows; ++i) {
            t.setFieldValue(&r, 0, i);
            if (t.appendRecord(r) == 0) {
                state.SkipWithError(t.errorText().toStdString().c_str());
                return;
            }
        }
    }
    state.counters["rows"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Append100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeekByIndex(benchmark::State &state)
{
    const QFileInfo fi(ownTable());
    DbfTable t;
    t.open(fi.absolutePath(), fi.fileName());
    t.addIndex("KOD", "KOD");
    t.addIndex("FIO", "UPPER(FAM)+DTOS(DR)");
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
