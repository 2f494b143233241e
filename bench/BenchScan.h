#pragma once
// The floor the table benchmarks are measured against: a 100,000-row,
// 19-field card table written once in one piece, and its decoded scan
// (every field of every record to what it is), with the bare loop under it.
#include "BenchWritten.h"
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"
#include "platform/os/TextCodec.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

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
    (void)t.close(); // it only gave its layout
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

// folder/DANN.DBF with kRows generated cards; returns its path.
inline QString writeTable(const QString &folder)
{
    const FieldDefs f = personnelFields();
    if (!DbfTable::create(folder, "DANN", f))
        qFatal("the benchmark's table cannot be made in %s", qPrintable(folder));
    DbfTable t;
    t.open(folder, "DANN");
    const QStringList fams = {QStringLiteral("Иванов"), QStringLiteral("Петрова"), QStringLiteral("Сидоров"),
                              QStringLiteral("Кузнецова"), QStringLiteral("Смирнов")};
    QRandomGenerator rng(7);
    writeInOnePiece(folder + "/DANN.DBF", f, false, kRows, t, [&](QByteArray *r, int i) {
        BENCH_WRITTEN(t.setFieldValue(r, 0, i));
        BENCH_WRITTEN(t.setFieldValue(r, 1, 100000 + i));
        BENCH_WRITTEN(t.setFieldValue(r, 2, fams[i % 5] + QString::number(rng.bounded(1000))));
        BENCH_WRITTEN(t.setFieldValue(r, 3, QStringLiteral("Пётр")));
        BENCH_WRITTEN(t.setFieldValue(r, 4, QStringLiteral("Сергеевич")));
        BENCH_WRITTEN(t.setFieldValue(r, 5, QString::number(i % 90).rightJustified(2, QLatin1Char('0'))));
        BENCH_WRITTEN(t.setFieldValue(r, 6, QStringLiteral("01")));
        BENCH_WRITTEN(t.setFieldValue(r, 7, i % 7 ? "R" : "Y"));
        BENCH_WRITTEN(t.setFieldValue(r, 8, "101"));
        BENCH_WRITTEN(t.setFieldValue(r, 9, 5000 + (i % 300) * 17.25));
        BENCH_WRITTEN(t.setFieldValue(r, 10, i % 18));
        BENCH_WRITTEN(t.setFieldValue(r, 11, QDate(1960, 1, 1).addDays(i % 15000)));
        BENCH_WRITTEN(t.setFieldValue(r, 12, QDate(2000, 1, 1).addDays(i % 8000)));
        if (i % 3)
            BENCH_WRITTEN(t.setFieldValue(r, 13, QDate(2010, 1, 1).addDays(i % 4000)));
        BENCH_WRITTEN(t.setFieldValue(r, 14, i % 2 == 0));
        BENCH_WRITTEN(t.setFieldValue(r, 15, (i % 400) / 10.0));
        BENCH_WRITTEN(t.setFieldValue(r, 16, QStringLiteral("г. Ташкент, ул. Навои, дом %1").arg(i % 200)));
        BENCH_WRITTEN(t.setFieldValue(r, 17, "+998 71 000 00 00"));
    });
    return folder + "/DANN.DBF";
}

// One decoded scan of the table in folder/fileName: open, read every
// record, every field to what it is (a number, a date, a logical, a text
// decoded into one reused string), as a scan of the system reads it.
// Returns the rows read (-1: no open); fields, when given, grows by the
// fields decoded.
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
    std::vector<FieldKind> kinds;
    for (int i = 0; i < nf; ++i)
        kinds.push_back(t.field(i).kind());
    QString text;
    double number;
    QDate date;
    qint64 rows = 0;
    for (int rec = 1; rec <= n; ++rec) {
        const char *r = t.rawRecord(rec);
        if (DbfTable::isDeletedRecord(r))
            continue;
        for (int i = 0; i < nf; ++i) {
            switch (kinds[size_t(i)]) {
            case FieldKind::Text:
            case FieldKind::Memo:
                t.fieldTextInto(r, i, &text);
                benchmark::DoNotOptimize(text.constData());
                break;
            case FieldKind::Date:
                benchmark::DoNotOptimize(t.fieldDateOf(r, i, &date));
                benchmark::DoNotOptimize(date);
                break;
            case FieldKind::Logical:
                benchmark::DoNotOptimize(t.fieldLogical(r, i));
                break;
            default:
                benchmark::DoNotOptimize(t.fieldNumberOf(r, i, &number));
                benchmark::DoNotOptimize(number);
                break;
            }
        }
        ++rows;
    }
    if (fields)
        *fields += rows * nf;
    return rows;
}

// The file's bytes, read once.
inline const QByteArray &fileBytes(const QString &path)
{
    static QHash<QString, QByteArray> read;
    auto it = read.find(path);
    if (it == read.end()) {
        QFile f(path);
        it = read.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return *it;
}

// The floor under that: a bare loop over the same bytes (read into memory
// once, beforehand), each field decoded the plainest way: texts through a
// 256-entry table into one buffer, number digits to a double, date digits
// to a day. Single-byte pages and C N F D L fields only; -1 otherwise.
inline qint64 scanBare(const QString &path)
{
    const QByteArray &file = fileBytes(path);
    const char *b = file.constData();
    if (file.size() < 32)
        return -1;
    const int headerLength = quint8(b[8]) | quint8(b[9]) << 8, recordLength = quint8(b[10]) | quint8(b[11]) << 8;
    const quint32 count = quint32(quint8(b[4])) | quint32(quint8(b[5])) << 8 | quint32(quint8(b[6])) << 16
                          | quint32(quint8(b[7])) << 24;
    struct Field { char type; int offset, length; };
    std::vector<Field> fs;
    for (int at = 32, off = 1; at + 32 <= headerLength && b[at] != '\r'; at += 32) {
        const Field fd{b[at + 11], off, quint8(b[at + 16])};
        if (!std::strchr("CNFDL", fd.type))
            return -1;
        fs.push_back(fd);
        off += fd.length;
    }
    char16_t page[256];
    for (int i = 0; i < 256; ++i) {
        const char c = char(i);
        const QString s = decodeText(&c, 1, DbfFormat::codePageOf(quint8(b[29])));
        page[i] = s.isEmpty() ? u'?' : char16_t(s.at(0).unicode());
    }
    char16_t text[256];
    qint64 rows = 0;
    for (quint32 r = 0; r < count && headerLength + qint64(r + 1) * recordLength <= file.size(); ++r) {
        const char *rec = b + headerLength + qint64(r) * recordLength;
        if (rec[0] == '*')
            continue;
        for (const Field &fd : fs) {
            const char *p = rec + fd.offset;
            switch (fd.type) {
            case 'C': {
                int len = fd.length;
                while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
                    --len;
                for (int i = 0; i < len; ++i)
                    text[i] = page[quint8(p[i])];
                benchmark::DoNotOptimize(text);
                break;
            }
            case 'D': {
                int v[3] = {0, 0, 0};
                for (int i = 0; i < 8; ++i)
                    v[i < 4 ? 0 : i < 6 ? 1 : 2] = v[i < 4 ? 0 : i < 6 ? 1 : 2] * 10 + (p[i] - '0');
                // Days from the civil date.
                const int y = v[0] - (v[1] <= 2), era = y / 400, yoe = y - era * 400;
                const int doy = (153 * (v[1] + (v[1] > 2 ? -3 : 9)) + 2) / 5 + v[2] - 1;
                benchmark::DoNotOptimize(era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy);
                break;
            }
            case 'L':
                benchmark::DoNotOptimize(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
                break;
            default: {
                quint64 mant = 0;
                int frac = -1;
                bool neg = false;
                for (int i = 0; i < fd.length; ++i) {
                    const char c = p[i];
                    if (c >= '0' && c <= '9') {
                        mant = mant * 10 + quint64(c - '0');
                        frac += frac >= 0;
                    } else if (c == '.') {
                        frac = 0;
                    } else if (c == '-') {
                        neg = true;
                    }
                }
                static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
                double x = double(mant) / pow10[frac > 0 ? qMin(frac, 10) : 0];
                benchmark::DoNotOptimize(neg ? -x : x);
                break;
            }
            }
        }
        ++rows;
    }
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
