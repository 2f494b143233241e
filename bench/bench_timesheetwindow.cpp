// The month timesheet of 100,000 employees the way a clerk runs it: the
// computation dialog ("Все сотрудники", its progress bar and label), then
// the timesheet window until its rows are drawn. The computation alone in
// the same process is the floor the dialog is measured against.
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TextProcedures.h"
#include "shell/TimesheetDictionary.h"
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

#include <cstdio>
#include <functional>

namespace {

constexpr int kEmployees = 100000;
const QDate kMonth(2005, 3, 1);
const QStringList kMarked = {"DANN.DBF", "OTP.DBF", "BOLL.DBF", "KOM.DBF"};

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}
QString seed() { return tempDir().path() + QStringLiteral("/seed"); }
QString data() { return tempDir().path() + QStringLiteral("/data"); }
QString work() { return tempDir().path() + QStringLiteral("/work"); }

// A table written in one piece.
void fill(const QString &name, const FieldDefs &defs, int count, const std::function<QVariantList(int)> &row)
{
    DbfTable::create(seed(), name, defs, TableFormat::FoxPro);
    DbfTable t;
    t.open(seed(), name);
    QByteArray bytes = DbfFormat::buildHeader(defs, true, quint32(count));
    for (int i = 0; i < count; ++i) {
        QByteArray rec = t.blankRecord();
        const QVariantList v = row(i);
        for (int f = 0; f < v.size(); ++f)
            t.setFieldValue(&rec, f, v[f]);
        bytes += rec;
    }
    bytes += '\x1A';
    t.close();
    QFile out(DbfTable::tablePath(seed(), name));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QDir().mkpath(seed());
    QDir().mkpath(data());
    QDir().mkpath(work());
    const QList<TimesheetColumnRow> dict = DefaultTimesheetRows();
    fill(TimesheetDictionaryTable,
         {FieldDef("TAB", 'C', 3), FieldDef("NAMEL", 'C', 25), FieldDef("NAMES", 'C', 4), FieldDef("WID", 'C', 2),
          FieldDef("TIP", 'C', 1), FieldDef("FORMUL", 'C', 50), FieldDef("METKA", 'C', 1)},
         int(dict.size()), [&](int i) {
             const TimesheetColumnRow &r = dict[i];
             return QVariantList{r.tab, r.nameL, r.nameS, r.wid, r.tip, r.formul, r.metka};
         });
    const QList<QDate> holidays = {QDate(2005, 3, 8), QDate(2005, 4, 1), QDate(2005, 1, 1)};
    fill("PRAZ.DBF", {FieldDef("DATA", 'D'), FieldDef("NAME_P", 'C', 25)}, int(holidays.size()),
         [&](int i) { return QVariantList{holidays[i], QStringLiteral("праздник")}; });
    FieldDefs kal = {FieldDef("NOM", 'N', 3), FieldDef("MET", 'N', 2), FieldDef("DATA", 'D'), FieldDef("PRAZ", 'C', 1)};
    for (int d = 1; d <= 31; ++d)
        kal << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
    fill("KAL.DBF", kal, 2, [](int i) {
        QVariantList v{i + 1, i == 0 ? QVariant(4) : QVariant(), QDate(2005, 2, 27), QStringLiteral("*")};
        for (int d = 1; d <= 31; ++d)
            v << (i == 0 ? QStringList{"12", "12", "В#", "В#"}.at((d - 1) % 4) : QStringLiteral("8"));
        return v;
    });
    fill("POD.DBF", {FieldDef("B_KOD", 'C', 2), FieldDef("POD", 'C', 30)}, 20,
         [](int i) { return QVariantList{QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("Цех %1").arg(i)}; });
    fill("DANN.DBF",
         {FieldDef("KOD", 'N', 6), FieldDef("B_KOD", 'C', 2), FieldDef("BB_K", 'C', 2), FieldDef("NOM", 'C', 3),
          FieldDef("LK", 'N', 6), FieldDef("FIO", 'C', 25), FieldDef("METKA", 'C', 1), FieldDef("MET_T", 'C', 1),
          FieldDef("NPD", 'D'), FieldDef("D_DOL", 'D'), FieldDef("DWEE", 'C', 1), FieldDef("DLIT", 'C', 3),
          FieldDef("KAL", 'C', 2)},
         kEmployees, [](int i) {
             const bool dismissed = i % 50 == 0;
             return QVariantList{i + 1, QStringLiteral("%1").arg(i % 20, 2, 10, QChar(u'0')), "01", "1", i + 1,
                                 QStringLiteral("Сотрудник %1").arg(i + 1), dismissed ? "Y" : "R", "*",
                                 QDate(2000, 1, 1).addDays(i % 2000 + (i % 97 == 0 ? 1900 : 0)),
                                 dismissed ? QVariant(QDate(2005, 3, 1).addDays(i % 40 - 10)) : QVariant(),
                                 i % 3 == 0 ? "6" : "5", i % 4 == 0 ? "7.5" : "8",
                                 i % 10 == 0 ? QString::number(i % 20 == 0 ? 1 : 2) : QStringLiteral("0")};
         });
    const FieldDefs absence = {FieldDef("KOD", 'N', 6), FieldDef("DATA1", 'D'), FieldDef("DATA2", 'D'),
                               FieldDef("MET_T", 'C', 1), FieldDef("OTPER", 'C', 20), FieldDef("OTP_P", 'C', 4)};
    auto absences = [&](const char *name, int every, int length) {
        fill(name, absence, kEmployees * 12 / every, [=](int i) {
            const QDate from = QDate(2004, 9, 1).addDays((i * 37) % 365);
            return QVariantList{(i * every / 12) % kEmployees + 1, from, from.addDays(length), "*",
                                i % 5 == 0 ? "учебный" : "трудовой", i % 5 == 0 ? "УЧ" : "ОТ"};
        });
    };
    absences("OTP.DBF", 2, 14);
    absences("BOLL.DBF", 4, 6);
    absences("KOM.DBF", 6, 3);
    for (const QString &name : {TimesheetDictionaryTable, QStringLiteral("PRAZ.DBF"), QStringLiteral("KAL.DBF"),
                                QStringLiteral("POD.DBF")})
        QFile::copy(DbfTable::tablePath(seed(), name), DbfTable::tablePath(data(), name));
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
    for (const QString &name : kMarked) {
        QFile::remove(DbfTable::tablePath(data(), name));
        QFile::copy(DbfTable::tablePath(seed(), name), DbfTable::tablePath(data(), name));
    }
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
    std::printf("timesheet of %d employees through the dialog: %.3f s, %.2fx the computation alone (%.3f s)\n",
                kEmployees, seconds, floor > 0 ? seconds / floor : 0, floor);
}
BENCHMARK(BM_TimesheetThroughTheDialog)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TimesheetWindowOpen(benchmark::State &state)
{
    prepare();
    if (!QFile::exists(DbfTable::tablePath(data(), QStringLiteral("T0305.DBF")))) {
        computationSeconds();
        TimesheetComputation::copyToDataFolder(work(), data(), QStringLiteral("T0305.DBF"));
    }
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    WorkMode = QStringLiteral("tav");
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto w = std::make_unique<TFormTab>();
        w->show();
        w->activateWindowHandler();
        QCoreApplication::processEvents();
        w->DBGridTab->viewport()->grab();
        seconds = timer.nsecsElapsed() / 1e9;
        if (w->DBGridTab->model()->rowCount() < kEmployees / 2)
            state.SkipWithError("the timesheet window shows too few rows");
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["seconds"] = seconds;
    std::printf("timesheet window over %d employees: %.3f s\n", kEmployees, seconds);
}
BENCHMARK(BM_TimesheetWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
