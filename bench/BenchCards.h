#pragma once
// Helpers of the benchmarks over a large card file: DANN.DBF filled with
// generated employees in one write, and the process's memory figures.
#include "BenchScan.h"
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace BenchCards {

// Replaces the records of the existing DANN.DBF in folder by rows
// employees: a hundred departments, every fiftieth in the archive.
inline bool fill(const QString &folder, int rows)
{
    DbfTable t;
    if (!t.open(folder, "DANN.DBF"))
        return false;
    FieldDefs f;
    for (int i = 0; i < t.fieldCount(); ++i)
        f << t.field(i);
    const QStringList fams = {QStringLiteral("Иванов"), QStringLiteral("Петрова"), QStringLiteral("Сидоров"),
                              QStringLiteral("Кузнецова"), QStringLiteral("Смирнов")};
    auto at = [&](const char *name) { return t.fieldIndex(QString::fromLatin1(name)); };
    const int kod = at("KOD"), lk = at("LK"), fio = at("FIO"), metka = at("METKA"), dep = at("B_KOD"),
              grp = at("BB_K"), pod = at("POD"), dol = at("DOL"), ntd = at("NTD"), stag = at("STAG");
    return BenchScan::writeInOnePiece(folder + "/DANN.DBF", f, t.format() == TableFormat::FoxPro, rows, t,
                                      [&](QByteArray *r, int i) {
        auto set = [&](int field, const QVariant &v) {
            if (field >= 0)
                BENCH_WRITTEN(t.setFieldValue(r, field, v));
        };
        set(kod, i);
        set(lk, 100000 + i);
        set(fio, fams[i % 5] + QString::number(i % 997) + QStringLiteral(" Пётр Сергеевич"));
        set(metka, i % 50 ? "R" : "A");
        set(dep, QString::number(i % 100).rightJustified(2, QLatin1Char('0')));
        set(grp, QStringLiteral("10"));
        set(pod, QStringLiteral("Бухгалтерия"));
        set(dol, QStringLiteral("Бухгалтер"));
        set(ntd, QDate(1990, 1, 1).addDays(i % 9000));
        set(stag, 0);
    });
}

// Seconds of a decoded scan of folder's DANN.DBF: every field of every
// record to its value.
inline double scanSeconds(const QString &folder)
{
    return BenchScan::scanSeconds(folder, QStringLiteral("DANN.DBF"), 1);
}

// With VELNOR_BENCH_KEEP naming a folder, a copy of a file the benchmark
// wrote is left there as name, so that two builds' outputs can be compared
// byte for byte.
inline void keep(const QString &file, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELNOR_BENCH_KEEP");
    if (folder.isEmpty())
        return;
    QFile::remove(folder + "/" + name);
    QFile::copy(file, folder + "/" + name);
}

// kB of a line of /proc/self/status ("VmHWM", "VmRSS").
inline long statusKb(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

// Starts the peak (VmHWM) over from the present size.
inline void resetPeak()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Pages the process has touched for the first time so far (minor faults):
// on this machine each costs tens of microseconds.
inline long firstTouches()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The time of one piece of work, the resident size before it and the peak
// during it (kB), and the pages it touched afresh.
struct Measured
{
    double seconds = 0;
    long before = 0, peak = 0;
    long faults = 0;
};

template <typename Work>
Measured measure(Work &&work)
{
    Measured m;
    m.before = statusKb("VmRSS");
    resetPeak();
    const long faults = firstTouches();
    QElapsedTimer timer;
    timer.start();
    work();
    m.seconds = timer.nsecsElapsed() / 1e9;
    m.faults = firstTouches() - faults;
    m.peak = statusKb("VmHWM");
    return m;
}

} // namespace BenchCards
