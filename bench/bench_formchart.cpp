// A run-time form whose pie chart ("DBChart1") is drawn over a table of
// 10, 1,000 and 2,000 records: from the window's construction (the layout
// read, the table read into slices, the chart built) until it is shown
// and painted once; then the window closed and deleted. Target: 2,000
// records open under 0.5 s.
#include "BenchWritten.h"
#include "BenchCallgrind.h"
#include "BenchMain.h"
#include "forms/TFormHard.h"
#include "platform/db/DbfTable.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPixmap>
#include <QPieSeries>
#include <QPieSlice>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct Folder
{
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    Folder()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("data/DOCUM/FRMK")));
        QDir::setCurrent(dir.path());
        DataPath = dir.path() + QStringLiteral("/data/");
        Seams::setMessageHandler([](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
        QFile soob(dir.filePath(QStringLiteral("soobfrm")));
        soob.open(QIODevice::WriteOnly);
    }
    ~Folder()
    {
        QDir::setCurrent(old);
        Seams::setMessageHandler({});
    }
};

// The benchmark's folder, made current at the first use.
Folder &chartFolder()
{
    static Folder folder;
    return folder;
}

// DIAG<rows>.DBF: NAIM C(30), SUMMA N(12,2).
bool writeTable(int rows)
{
    const QString name = QStringLiteral("DIAG%1.DBF").arg(rows);
    if (QFile::exists(name))
        return true;
    if (!DbfTable::create(QString(), name, {FieldDef(QStringLiteral("NAIM"), 'C', 30),
                                            FieldDef(QStringLiteral("SUMMA"), 'N', 12, 2)}))
        return false;
    DbfTable t;
    if (!t.open(QString(), name, OpenMode::Exclusive))
        return false;
    for (int r = 1; r <= rows; ++r) {
        QByteArray rec = t.blankRecord();
        BENCH_WRITTEN(t.setFieldValue(&rec, 0, QStringLiteral("Подразделение %1").arg(r)));
        BENCH_WRITTEN(t.setFieldValue(&rec, 1, 100.0 + (r * 7919) % 5000 / 4.0));
        if (t.appendRecord(rec) <= 0)
            return false;
    }
    return true;
}

void writeLayout(int rows)
{
    const QString layout = QStringLiteral(
        "#ФОРМА.ЗАГОЛОВОК.:=Диаграмма#ФОРМА.ШИРИНА.:=900#ФОРМА.ВЫСОТА.:=600"
        "#ДИАГРАММА.ВКЛЮЧИТЬ.#ДИАГРАММА.X.:=10#ДИАГРАММА.Y.:=10#ДИАГРАММА.ШИРИНА.:=860#ДИАГРАММА.ВЫСОТА.:=540"
        "#ДИАГРАММА.ТАБЛИЦА.НАЗВАНИЕ.:=DIAG%1#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ НАЗВАНИЙ.:=NAIM"
        "#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ ДАННЫХ.:=SUMMA#ДИАГРАММА.ПРОЦЕНТ В НАЗВАНИИ.#ДИАГРАММА.ВЫДВИНУТЬ НАИБОЛЬШИЙ.:=10")
                               .arg(rows);
    QFile f(QStringLiteral("data/DOCUM/FRMK/d1.frm"));
    f.open(QIODevice::WriteOnly);
    f.write(encodeText(layout));
    FormLayoutFile = QStringLiteral("d1.frm");
    FormFillFile = QStringLiteral("d2.frm");
    FormProcessingFile = QStringLiteral("d3.frm");
    FormTransitionFile = QStringLiteral("d4.frm");
}

// The chart's table and form of so many rows, in the benchmark's own folder.
bool prepareChart(benchmark::State &state, int rows)
{
    chartFolder();
    if (!writeTable(rows)) {
        state.SkipWithError("cannot write the chart's table");
        return false;
    }
    writeLayout(rows);
    return true;
}

// The window of the chart built, shown and painted once. With
// VELNOR_BENCH_KEEP naming a folder, the chart's picture of each size is
// left there as pie<rows>.png, so that two builds' pictures can be
// compared pixel for pixel.
TFormHard *openChart(int rows)
{
    auto *w = new TFormHard;
    w->show();
    QCoreApplication::processEvents();
    const QPixmap picture = w->pieChart()->grab();
    const QString keep = qEnvironmentVariable("VELNOR_BENCH_KEEP");
    if (!keep.isEmpty())
        picture.save(QStringLiteral("%1/pie%2.png").arg(keep).arg(rows));
    return w;
}

void closeChart(TFormHard *w)
{
    w->hide();
    delete w;
    QCoreApplication::processEvents();
}

// The slowest open of each size, over every call of the benchmark.
QMap<int, double> &slowestOf()
{
    static QMap<int, double> slowest;
    return slowest;
}

// Resident kB of the process (VmRSS).
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The most the process grew by with a chart of each size open, in MB.
QMap<int, double> &grownOf()
{
    static QMap<int, double> grown;
    return grown;
}

// Every run's time, not only their mean: the slowest is the figure.
void BM_PieChartOpens(benchmark::State &state)
{
    const int rows = int(state.range(0));
    if (!prepareChart(state, rows))
        return;
    int slices = 0, labels = 0;
    // The benchmark is called again with more iterations: the slowest
    // open of every call, the first in the process among them.
    double &slowest = slowestOf()[rows];
    for (auto _ : state) {
        const long before = residentKb();
        QElapsedTimer timer;
        timer.start();
        TFormHard *w = openChart(rows);
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e9);
        state.PauseTiming();
        grownOf()[rows] = std::max(grownOf()[rows], (residentKb() - before) / 1024.0);
        if (auto *series = qobject_cast<QPieSeries *>(w->pieChart()->chart()->series().value(0))) {
            slices = series->count();
            labels = int(std::count_if(series->slices().cbegin(), series->slices().cend(),
                                       [](const QPieSlice *s) { return s->isLabelVisible(); }));
        }
        closeChart(w);
        state.ResumeTiming();
    }
    if (slices != rows)
        state.SkipWithError("the chart does not show one slice per record");
    state.counters["slices"] = slices;
    state.counters["labels"] = labels;
    state.counters["slowest_s"] = slowest;
}

void BM_PieChartCloses(benchmark::State &state)
{
    const int rows = int(state.range(0));
    if (!prepareChart(state, rows))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        TFormHard *w = openChart(rows);
        state.ResumeTiming();
        closeChart(w);
    }
}

// Under callgrind: the first chart of 2,000 rows in the process and a
// later one, each counted alone (bench/callgrind prints them).
int countedRuns()
{
    chartFolder();
    if (!writeTable(2000))
        return 1;
    writeLayout(2000);
    BenchCallgrind::counted("pie chart 2000 first", [] { closeChart(openChart(2000)); });
    BenchCallgrind::counted("pie chart 2000 later", [] { closeChart(openChart(2000)); });
    return 0;
}

BENCHMARK(BM_PieChartOpens)->Arg(10)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PieChartCloses)->Arg(10)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// With VELNOR_BENCH_SHOW=<rows> and a display of its own (QT_QPA_PLATFORM
// xcb): the chart of so many rows stays on screen for a look or a picture
// of the screen, until the window is closed or twenty seconds have passed.
int shownChart(int rows)
{
    chartFolder();
    if (!writeTable(rows))
        return 1;
    writeLayout(rows);
    TFormHard *w = openChart(rows);
    w->move(0, 0);
    QElapsedTimer timer;
    timer.start();
    while (w->isVisible() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    closeChart(w);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (const int rows = qEnvironmentVariableIntValue("VELNOR_BENCH_SHOW"))
        return shownChart(rows);
    if (BenchCallgrind::wanted())
        return countedRuns();
    benchmark::RunSpecifiedBenchmarks();
    for (auto it = slowestOf().cbegin(); it != slowestOf().cend(); ++it)
        std::printf("pie chart of %d rows: slowest open %.3f s, the process %.0f MB bigger with it open\n", it.key(),
                    it.value(), grownOf().value(it.key()));
    return 0;
}
