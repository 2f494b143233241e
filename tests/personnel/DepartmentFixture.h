#pragma once
// Small department, group and employee tables for the department window's
// tests, written into a temporary folder.
#include "platform/db/DbfTable.h"
#include "support/TableRows.h"
#include "support/QStringPrinter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <ostream>

namespace DepartmentTest {

// One row: the values in the order of the table's fields.
using Row = QVariantList;

inline bool writeTable(const QString &folder, const QString &name, const FieldDefs &fields, const QList<Row> &rows)
{
    return TableRows::writeInFieldOrder(folder, name, fields, rows);
}

inline FieldDefs podFields()
{
    return {FieldDef("POD", 'C', 40), FieldDef("B_KOD", 'C', 2), FieldDef("BB_K", 'C', 2), FieldDef("COLOR", 'C', 1)};
}
inline FieldDefs bpodFields()
{
    return {FieldDef("BPOD", 'C', 40), FieldDef("BB_K", 'C', 2), FieldDef("COLOR", 'C', 1)};
}
inline FieldDefs dannFields()
{
    return {FieldDef("KOD", 'N', 6), FieldDef("FIO", 'C', 30), FieldDef("B_KOD", 'C', 2), FieldDef("BB_K", 'C', 2),
            FieldDef("POD", 'C', 40), FieldDef("METKA", 'C', 1)};
}
inline FieldDefs monthFields()
{
    return {FieldDef("KOD", 'N', 6), FieldDef("B_KOD", 'C', 2), FieldDef("BB_K", 'C', 2), FieldDef("LK", 'N', 5),
            FieldDef("FIO", 'C', 30)};
}

// Every row's fields, joined by "|", for comparisons.
inline QStringList readRows(const QString &folder, const QString &name, const QStringList &fields)
{
    return TableRows::texts(folder, name, fields);
}

} // namespace DepartmentTest
