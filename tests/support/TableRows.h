#pragma once
// Small tables written for a test: created afresh as FoxPro tables, opened
// alone and the rows appended in order; false at the first step that fails.
#include "platform/db/DbfTable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace TableRows {

// fill(table, row) sets one appended row's values.
template <typename Row, typename Fill>
bool write(const QString &folder, const QString &name, const FieldDefs &fields, const QList<Row> &rows, Fill fill)
{
    if (!DbfTable::create(folder, name, fields, TableFormat::FoxPro))
        return false;
    DbfTable t;
    if (!t.open(folder, name, OpenMode::Exclusive))
        return false;
    for (const Row &r : rows)
        if (!t.append() || !fill(t, r) || !t.post())
            return false;
    return true;
}

// Each row's values in the order of the table's fields.
inline bool writeInFieldOrder(const QString &folder, const QString &name, const FieldDefs &fields,
                              const QList<QVariantList> &rows)
{
    return write(folder, name, fields, rows, [](DbfTable &t, const QVariantList &r) {
        for (int i = 0; i < r.size(); ++i)
            if (!t.setValue(i, r.at(i)))
                return false;
        return true;
    });
}

// Each row's values by field name.
inline bool writeByName(const QString &folder, const QString &name, const FieldDefs &fields,
                        const QList<QMap<QString, QVariant>> &rows)
{
    return write(folder, name, fields, rows, [](DbfTable &t, const QMap<QString, QVariant> &r) {
        for (auto it = r.begin(); it != r.end(); ++it)
            if (!t.setValue(it.key(), it.value()))
                return false;
        return true;
    });
}

} // namespace TableRows
