// The month timesheet for 10,000 employees: the whole computation from the
// dictionary, the card file, holidays, calendars and absences to the closed
// working-folder table (the target is under one second), and the hand-over
// to the data folder.
#include "platform/db/DbfTable.h"
#include "shell/TimesheetDictionary.h"
#include "timesheet/TimesheetComputation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEmployees = 10000;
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

void fill(const QString &name, const FieldDefs &defs, int count, const std::function<QVariantList(int)> &row)
{
    DbfTable::create(seed(), name, defs, TableFormat::FoxPro);
    DbfTable t;
    t.open(seed(), name, OpenMode::Exclusive);
    for (int i = 0; i < count; ++i) {
        QByteArray rec = t.blankRecord();
        const QVariantList v = row(i);
        for (int f = 0; f < v.size(); ++f)
            t.setFieldValue(&rec, f, v[f]);
        t.appendRecord(rec);
    }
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
    // About a year of absences each: most rows lie outside the month.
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
    for (const QString &name : {TimesheetDictionaryTable, QStringLiteral("PRAZ.DBF"), QStringLiteral("KAL.DBF")})
        QFile::copy(seed() + u'/' + name, data() + u'/' + name);
}

// Fresh marks for every pass, so each one writes them all again.
void resetMarkedTables()
{
    for (const QString &name : kMarked) {
        QFile::remove(data() + u'/' + name);
        QFile::copy(seed() + u'/' + name, data() + u'/' + name);
    }
}

TimesheetRunOptions options()
{
    TimesheetRunOptions o;
    o.dataFolder = data();
    o.workFolder = work();
    o.periodStart = kMonth;
    o.department = QStringLiteral("all");
    o.runScripts = false;
    return o;
}

void BM_MonthTimesheet10k(benchmark::State &state)
{
    prepare();
    int computed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetMarkedTables();
        state.ResumeTiming();
        const TimesheetRunResult r = TimesheetComputation(options()).run();
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
        computed = r.computed;
    }
    state.counters["employees"] = computed;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
