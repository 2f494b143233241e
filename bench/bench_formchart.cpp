// A run-time form whose pie chart ("DBChart1") is drawn over a table of
// 10, 1,000 and 2,000 records: from the window's construction (the layout
// read, the table read into slices, the chart built) until it is shown
// and painted once; then the window closed and deleted. Target: 2,000
// records open under 0.5 s.
#include "BenchMain.h"
#include "forms/TFormHard.h"
#include "platform/db/DbfTable.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QFile>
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
        t.setFieldValue(&rec, 0, QStringLiteral("Подразделение %1").arg(r));
        t.setFieldValue(&rec, 1, 100.0 + (r * 7919) % 5000 / 4.0);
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
    static Folder folder;
    if (!writeTable(rows)) {
        state.SkipWithError("cannot write the chart's table");
        return false;
    }
    writeLayout(rows);
    return true;
}

void BM_PieChartOpens(benchmark::State &state)
{
    const int rows = int(state.range(0));
    if (!prepareChart(state, rows))
        return;
    int slices = 0, labels = 0;
    for (auto _ : state) {
        auto *w = new TFormHard;
        w->show();
        QCoreApplication::processEvents();
        w->pieChart()->grab();
        state.PauseTiming();
        if (auto *series = qobject_cast<QPieSeries *>(w->pieChart()->chart()->series().value(0))) {
            slices = series->count();
            labels = int(std::count_if(series->slices().cbegin(), series->slices().cend(),
                                       [](const QPieSlice *s) { return s->isLabelVisible(); }));
        }
        w->hide();
        delete w;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (slices != rows)
        state.SkipWithError("the chart does not show one slice per record");
    state.counters["slices"] = slices;
    state.counters["labels"] = labels;
}

void BM_PieChartCloses(benchmark::State &state)
{
    const int rows = int(state.range(0));
    if (!prepareChart(state, rows))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto *w = new TFormHard;
        w->show();
        QCoreApplication::processEvents();
        w->pieChart()->grab();
        state.ResumeTiming();
        w->hide();
        delete w;
        QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_PieChartOpens)->Arg(10)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PieChartCloses)->Arg(10)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

VELNOR_WIDGET_BENCHMARK_MAIN()
