#pragma once
// The floor the table benchmarks are measured against: a 100,000-row,
// 19-field card table written once in one piece, and its decoded scan
// (every field of every record to its value).
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace BenchScan {

constexpr int kRows = 100000;

// The benchmark's own folder, removed when the program ends.
inline QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

inline FieldDefs personnelFields()
{
    return {FieldDef("KOD", 'N', 6),     FieldDef("LK", 'N', 6),       FieldDef("FAM", 'C', 25),
            FieldDef("IMA", 'C', 20),    FieldDef("OTH", 'C', 20),     FieldDef("B_KOD", 'C', 2),
            FieldDef("BB_K", 'C', 2),    FieldDef("METKA", 'C', 1),    FieldDef("KDOL", 'C', 3),
            FieldDef("OKLAD", 'N', 12, 2), FieldDef("GR", 'N', 2),     FieldDef("DR", 'D'),
            FieldDef("NPD", 'D'),        FieldDef("D_DOL", 'D'),       FieldDef("POL", 'L'),
            FieldDef("STAG", 'N', 5, 1), FieldDef("ADRES", 'C', 60),   FieldDef("TEL", 'C', 15),
            FieldDef("PRIM", 'C', 40)};
}

// A table of rows records written in one piece at path: header, the
// records record(&bytes, i) fills from i = 1, the end mark. Far quicker
// than appending, and the same bytes the table layer would write.
template <class Record>
inline bool writeInOnePiece(const QString &path, const FieldDefs &defs, bool foxPro, int rows, DbfTable &t,
                            Record record)
{
    QByteArray bytes = DbfFormat::buildHeader(defs, foxPro, quint32(rows));
    const QByteArray blank = t.blankRecord();
    bytes.reserve(bytes.size() + qsizetype(rows) * blank.size() + 1);
    for (int i = 1; i <= rows; ++i) {
        QByteArray r = blank;
        record(&r, i);
        bytes += r;
    }
    bytes += '\x1A';
    t.close();
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

// folder/DANN.DBF with kRows generated cards; returns its path.
inline QString writeTable(const QString &folder)
{
    const FieldDefs f = personnelFields();
    DbfTable::create(folder, "DANN", f);
    DbfTable t;
    t.open(folder, "DANN");
    const QStringList fams = {QStringLiteral("Иванов"), QStringLiteral("Петрова"), QStringLiteral("Сидоров"),
                              QStringLiteral("Кузнецова"), QStringLiteral("Смирнов")};
    QRandomGenerator rng(7);
    writeInOnePiece(folder + "/DANN.DBF", f, false, kRows, t, [&](QByteArray *r, int i) {
        t.setFieldValue(r, 0, i);
        t.setFieldValue(r, 1, 100000 + i);
        t.setFieldValue(r, 2, fams[i % 5] + QString::number(rng.bounded(1000)));
        t.setFieldValue(r, 3, QStringLiteral("Пётр"));
        t.setFieldValue(r, 4, QStringLiteral("Сергеевич"));
        t.setFieldValue(r, 5, QString::number(i % 90).rightJustified(2, QLatin1Char('0')));
        t.setFieldValue(r, 6, QStringLiteral("01"));
        t.setFieldValue(r, 7, i % 7 ? "R" : "Y");
        t.setFieldValue(r, 8, "101");
        t.setFieldValue(r, 9, 5000 + (i % 300) * 17.25);
        t.setFieldValue(r, 10, i % 18);
        t.setFieldValue(r, 11, QDate(1960, 1, 1).addDays(i % 15000));
        t.setFieldValue(r, 12, QDate(2000, 1, 1).addDays(i % 8000));
        if (i % 3)
            t.setFieldValue(r, 13, QDate(2010, 1, 1).addDays(i % 4000));
        t.setFieldValue(r, 14, i % 2 == 0);
        t.setFieldValue(r, 15, (i % 400) / 10.0);
        t.setFieldValue(r, 16, QStringLiteral("г. Ташкент, ул. Навои, дом %1").arg(i % 200));
        t.setFieldValue(r, 17, "+998 71 000 00 00");
    });
    return folder + "/DANN.DBF";
}

// One decoded scan of the table in folder/fileName: open, read every
// record, every field to its value. Returns the rows read (-1: no open);
// fields, when given, grows by the fields decoded.
inline qint64 scanDecoded(const QString &folder, const QString &fileName, QString *error = nullptr,
                          qint64 *fields = nullptr)
{
    DbfTable t;
    if (!t.open(folder, fileName)) {
        if (error)
            *error = t.errorText();
        return -1;
    }
    const int n = t.fileRecordCount(), nf = t.fieldCount();
    qint64 rows = 0;
    for (int rec = 1; rec <= n; ++rec) {
        const char *r = t.rawRecord(rec);
        if (DbfTable::isDeletedRecord(r))
            continue;
        for (int i = 0; i < nf; ++i) {
            const QVariant v = t.fieldValue(r, i);
            benchmark::DoNotOptimize(v);
        }
        ++rows;
    }
    if (fields)
        *fields += rows * nf;
    return rows;
}

// The best of a few decoded scans, in seconds.
inline double scanSeconds(const QString &folder, const QString &fileName, int passes = 3)
{
    double best = 0;
    for (int i = 0; i < passes; ++i) {
        QElapsedTimer timer;
        timer.start();
        scanDecoded(folder, fileName);
        const double s = timer.nsecsElapsed() / 1e9;
        if (i == 0 || s < best)
            best = s;
    }
    return best;
}

} // namespace BenchScan
