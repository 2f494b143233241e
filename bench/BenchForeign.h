#pragma once
// Tables written by another program, python3-dbf (Windows Cyrillic, dBase
// III), for the figures that must hold on a foreign file: PERS.DBF, 100,000
// cards; PODR.DBF, the 30 departments their B_KOD names; DANN.DBF, 10,000
// cards with one row each in OBRS.DBF, SPOLS.DBF and VOEN.DBF. Written once
// per process into its own temporary folder (about half a minute).
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

namespace BenchForeign {

inline constexpr const char *kPython = "/usr/bin/python3";

inline constexpr const char *kWriter = R"PY(
import sys, os, datetime, random, dbf
folder = sys.argv[1]
fams = ["Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев", "Соколов",
        "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов",
        "Егоров", "Павлов", "Козлов", "Степанов", "Ёлкин", "Жуков", "Абдуллаев"]
spec = ('KOD N(11,0); LK N(11,0); FAM C(20); IM C(12); OT C(15); B_KOD C(2); BB_K C(2); '
        'METKA C(1); OKLAD N(12,2); GR D; DOL C(40); DA1 C(60); TEL C(9)')
def cards(name, n, seed):
    r = random.Random(seed)
    t = dbf.Table(os.path.join(folder, name), spec, codepage='cp1251', dbf_type='db3')
    t.open(dbf.READ_WRITE)
    for i in range(1, n + 1):
        m = r.randrange(10)
        t.append((i, i + 1000, fams[r.randrange(len(fams))] + str(r.randrange(100)),
                  'Имя' + str(r.randrange(50)), 'Отчество', str(10 + r.randrange(30)), '01',
                  'R' if m < 7 else ('Y' if m < 9 else 'A'), 5000 + r.randrange(25000) + 0.5,
                  datetime.date(1950, 1, 1) + datetime.timedelta(days=r.randrange(18000)),
                  'Инженер-программист', 'г. Ташкент, ул. Навои, д. ' + str(r.randrange(200)),
                  str(2000000 + r.randrange(999999))))
    t.close()
def rows(name, spec, values):
    t = dbf.Table(os.path.join(folder, name), spec, codepage='cp1251', dbf_type='db3')
    t.open(dbf.READ_WRITE)
    for v in values:
        t.append(v)
    t.close()
cards('PERS.DBF', 100000, 7)
cards('DANN.DBF', 10000, 8)
rows('PODR.DBF', 'B_KOD C(2); NAME C(40)', [(str(10 + i), 'Отдел № %d' % (i + 1)) for i in range(30)])
rows('OBRS.DBF', 'KOD N(11,0); UCH C(40)', [(i, 'Университет') for i in range(1, 10001)])
rows('SPOLS.DBF', 'KOD N(11,0); SOST C(10)', [(i, 'женат') for i in range(1, 10001)])
rows('VOEN.DBF', 'KOD N(11,0); ZVAN C(20)', [(i, 'рядовой') for i in range(1, 10001)])
)PY";

// The folder with the foreign tables; empty (with a line on stderr) when
// python3-dbf is not there or fails.
inline QString folder()
{
    static QTemporaryDir dir;
    static const QString written = [] {
        QProcess p;
        p.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QString::fromUtf8(kWriter), dir.path()});
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "python3-dbf could not write the foreign tables: %s\n",
                         p.readAllStandardError().constData());
            return QString();
        }
        return dir.path();
    }();
    return written;
}

// python3-dbfread's decoded reading of a table in one process: every record
// read to its values, best of passes, in seconds (-1 when it cannot run).
inline double dbfreadSeconds(const QString &path, int passes = 3)
{
    QProcess p;
    p.start(QString::fromLatin1(kPython),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, time, dbfread\n"
                            "best = None\n"
                            "for i in range(int(sys.argv[2])):\n"
                            "    t = time.perf_counter()\n"
                            "    n = 0\n"
                            "    for r in dbfread.DBF(sys.argv[1], char_decode_errors='replace'):\n"
                            "        n += 1\n"
                            "    s = time.perf_counter() - t\n"
                            "    best = s if best is None or s < best else best\n"
                            "print(best)\n"),
             path, QString::number(passes)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const double s = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? s : -1;
}

} // namespace BenchForeign
