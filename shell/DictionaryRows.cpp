/*
 * Reads chosen columns of a table into lists of texts and tells whether a dataset has a current
 * row.
 */
#include "shell/DictionaryRows.h"

#include "shell/TextProcedures.h"
#include "platform/db/DbfTable.h"

std::optional<QList<QStringList>> ReadDictionaryTexts(const QString &folder, const QString &table,
                                                      const QStringList &columns, QString *error)
{
    DbfTable t;
    if (!t.open(folder, table, OpenMode::Shared)) {
        if (error)
            *error = t.errorText();
        // No value means that the table did not open; an opened table without rows gives an empty
        // list instead.
        return std::nullopt;
    }
    QList<int> idx;
    for (const QString &c : columns)
        idx << t.fieldIndex(c);
    QList<QStringList> rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList v;
        // Missing columns still take their place, so each row has one text per requested column,
        // in the same order.
        for (const int i : idx)
            v << (i >= 0 ? TrimRight(t.text(i)) : QString());
        rows << v;
    }
    return rows;
}

bool HasCurrentRow(const Dataset &d) { return d.isActive() && d.recordCount() > 0 && !(d.eof() && d.bof()); }
