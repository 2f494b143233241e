/*
 * Supplies twelve month names, read from the month-name table or, when that does not work out,
 * built from MonthNameUpper after a message. Callers thus get twelve entries in either case,
 * January first.
 */
#include "MonthNames.h"

#include "DateProcedures.h"
#include "Seams.h"
#include "platform/db/DbfTable.h"

#include <QDate>
#include <QFileInfo>

namespace {
QStringList builtInNames()
{
    QStringList names;
    // Only the month counts here; the year and day merely make the date valid.
    for (int m = 1; m <= 12; ++m)
        names << MonthNameUpper(QDate(2000, m, 1));
    return names;
}
} // namespace

QStringList ReadMonthNames(const QString &folder)
{
    const QString path = DbfTable::tablePath(folder, QStringLiteral("nammec.dbf"));
    // Tested apart from opening, so that a missing table and a damaged one get different messages.
    if (!QFileInfo(path).isFile()) {
        Seams::showMessage(QStringLiteral("Таблица ") + path + QStringLiteral(" не найдена"));
        return builtInNames();
    }
    DbfTable table;
    QStringList names;
    if (table.open(folder, QStringLiteral("nammec.dbf")) && table.fieldIndex(QStringLiteral("NAM")) >= 0) {
        // Reading stops at twelve names, so further rows are ignored.
        for (bool ok = table.first(); ok && !table.eof() && names.size() < 12; ok = table.next())
            names << table.text(QStringLiteral("NAM")).trimmed();
    }
    // A failed open, a missing NAM field and a table with too few rows all end here, since each
    // leaves fewer than twelve names.
    if (names.size() != 12) {
        Seams::showMessage(QStringLiteral("Таблица ") + path + QStringLiteral(" повреждена")
                           + (table.errorText().isEmpty() ? QString() : QStringLiteral(": ") + table.errorText()));
        return builtInNames();
    }
    return names;
}
