#pragma once
// What the fuzz target and the bounded parser test do with one input: lay
// it out as a table (and, past a split point, its memo files), open it and
// read everything a caller could read; past a second split point the rest
// is a filter and an index key expression over the table. Nothing may
// crash, hang or eat the memory.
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
    QString expression;
    const int exprAt = input.indexOf("#EXPR#");
    if (exprAt >= 0) {
        expression = QString::fromUtf8(input.mid(exprAt + 6));
        table = input.left(exprAt);
    }
    const int split = table.indexOf("#MEMO#");
    if (split >= 0) {
        memo = table.mid(split + 6);
        table = table.left(split);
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
    if (!expression.isEmpty()) {
        if (t.setFilter(expression))
            (void)t.recordCount();
        t.setFilter(QString());
        if (withIndex && t.addIndex(QStringLiteral("FX"), expression) && t.setActiveIndex(QStringLiteral("FX")))
            (void)t.recordCount();
    }
    return true;
}
