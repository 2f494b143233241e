#pragma once
// Small tables of the timesheet tests, written into a temporary folder.
#include "platform/db/DbfTable.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "support/QStringPrinter.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <ostream>

namespace TimesheetTest {

using Row = QMap<QString, QVariant>;

inline bool writeTable(const QString &folder, const QString &name, const FieldDefs &fields,
                       const QList<Row> &rows)
{
    return TableRows::writeByName(folder, name, fields, rows);
}

inline FieldDefs holidayFields()
{
    return {FieldDef("DATA", 'D', 8), FieldDef("NAME_P", 'C', 25)};
}

inline FieldDefs calendarFields()
{
    FieldDefs f{FieldDef("NOM", 'N', 3), FieldDef("MET", 'N', 2), FieldDef("DATA", 'D', 8),
                FieldDef("PRAZ", 'C', 1)};
    for (int d = 1; d <= 31; ++d)
        f << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0')), 'C', 4);
    return f;
}

// Year, days per week and hours per day as text, so that bad values can
// be stored too.
inline FieldDefs normFields()
{
    FieldDefs f{FieldDef("DYEAR", 'C', 4), FieldDef("DWEE", 'C', 2), FieldDef("DLIT", 'C', 2)};
    for (int m = 1; m <= 12; ++m) {
        f << FieldDef(QStringLiteral("D%1").arg(m, 2, 10, QLatin1Char('0')), 'C', 3);
        f << FieldDef(QStringLiteral("H%1").arg(m, 2, 10, QLatin1Char('0')), 'C', 3);
    }
    return f;
}

inline Row holiday(const QDate &d, const QString &name)
{
    return {{"DATA", d}, {"NAME_P", name}};
}

// Every row of a table as field -> text.
inline QList<QMap<QString, QString>> readRows(const QString &folder, const QString &name)
{
    QList<QMap<QString, QString>> rows;
    DbfTable t;
    if (!t.open(folder, name))
        return rows;
    for (t.first(); !t.eof(); t.next()) {
        QMap<QString, QString> r;
        for (int i = 0; i < t.fieldCount(); ++i)
            r[t.field(i).name] = t.text(i);
        rows << r;
    }
    return rows;
}

} // namespace TimesheetTest
