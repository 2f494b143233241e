#pragma once
// Small tables written for a test: created afresh as FoxPro tables, opened
// alone and the rows appended in order; false at the first step that fails.
#include "platform/db/DbfTable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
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

enum class Values { AsStored, Trimmed };

// Every row's fields as "a|b|c", in file order; with a key, only the rows
// whose KOD it is. A table that does not open gives one line saying so.
inline QStringList texts(const QString &folder, const QString &table, const QStringList &fields,
                         Values values = Values::AsStored, int kod = -1)
{
    QStringList out;
    DbfTable t;
    if (!t.open(folder, table))
        return {QStringLiteral("<cannot open %1>").arg(table)};
    for (t.first(); !t.eof(); t.next()) {
        if (kod >= 0 && t.integer(QStringLiteral("KOD")) != kod)
            continue;
        QStringList v;
        for (const QString &f : fields)
            v << (values == Values::Trimmed ? t.text(f).trimmed() : t.text(f));
        out << v.join(u'|');
    }
    return out;
}

} // namespace TableRows
