#pragma once
// What the fuzz target and the bounded parser test do with one input: lay
// it out as a table (and, past a split point, its memo files), open it and
// read everything a caller could read. Nothing may crash or hang.
#include "platform/db/DbfTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>

inline void writeFuzzFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Returns whether the table opened.
inline bool exerciseTableBytes(const QByteArray &input, const QString &dir, bool withIndex = true)
{
    QByteArray table = input, memo;
    const int split = input.indexOf("#MEMO#");
    if (split >= 0) {
        table = input.left(split);
        memo = input.mid(split + 6);
    }
    writeFuzzFile(dir + QStringLiteral("/FUZZ.DBF"), table);
    writeFuzzFile(dir + QStringLiteral("/FUZZ.DBT"), memo);
    writeFuzzFile(dir + QStringLiteral("/FUZZ.FPT"), memo);
    DbfTable t;
    if (!t.open(dir, QStringLiteral("FUZZ.DBF"), OpenMode::Shared))
        return false;
    const int n = t.fieldCount();
    int walked = 0;
    for (t.first(); !t.eof() && walked < 5000; t.next(), ++walked)
        for (int i = 0; i < n; ++i) {
            (void)t.text(i);
            (void)t.number(i);
            (void)t.date(i);
        }
    QByteArray utf8;
    for (int rec = 1; rec <= t.fileRecordCount() && rec <= 5000; ++rec) {
        const char *r = t.rawRecord(rec);
        if (!r)
            break;
        for (int i = 0; i < n; ++i) {
            utf8.clear();
            t.appendFieldUtf8(r, i, &utf8);
            (void)t.fieldValue(r, i);
            (void)t.fieldNumber(r, i);
        }
    }
    if (n > 0) {
        const QString name = t.field(0).name;
        t.setFilter(name + QStringLiteral(" = 'A*' or ") + name + QStringLiteral(" > '1'"));
        (void)t.recordCount();
        if (withIndex && t.addIndex(QStringLiteral("F0"), name) && t.setActiveIndex(QStringLiteral("F0")))
            (void)t.seek(QStringLiteral("A"), true);
    }
    return true;
}
