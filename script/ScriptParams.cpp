/*
 * Finds parameter values in texts separated by "|" and reads two small tables through DbfTable.
 * The lookups by name pass the position they find to valueAt, which cuts out the value; what is
 * not found comes back as an empty string. The table readers open their table on each call and
 * throw ProcedureError when it does not open or lacks a needed field.
 */
#include "ScriptParams.h"

#include "platform/db/DbfTable.h"
#include "shell/ProcedureError.h"
#include "shell/TextProcedures.h"

namespace ScriptParams {

QString valueAt(const QString &text, qsizetype position)
{
    // The closing bar is required: from 0, "A|5|" gives "5" but "A|5" gives an empty string.
    const qsizetype first = text.indexOf(u'|', position);
    if (first < 0)
        return QString();
    const qsizetype second = text.indexOf(u'|', first + 1);
    if (second < 0)
        return QString();
    return text.mid(first + 1, second - first - 1);
}

QString stringParam(const QString &name, const QString &text)
{
    // indexOf finds an empty text at 0, so an empty name is ruled out first.
    qsizetype at = name.isEmpty() ? -1 : text.indexOf(name);
    if (at >= 0)
        return valueAt(text, at);
    QString joined = name;
    joined.replace(QStringLiteral(". "), QStringLiteral("."));
    at = joined.isEmpty() ? -1 : text.indexOf(joined);
    return at >= 0 ? valueAt(text, at) : QString();
}

QString bufferParam(const QString &name, const QString &buffer)
{
    QString joined = name;
    joined.replace(QStringLiteral(". "), QStringLiteral("."));
    const QString forms[] = {u'|' + name, u'|' + joined, u'#' + joined, joined};
    for (const QString &f : forms) {
        if (f.isEmpty())
            continue;
        const qsizetype at = buffer.indexOf(f);
        // The mark before the name is stepped over: in "|A|5|" its bar would otherwise open the
        // value and give "A", not "5".
        if (at >= 0)
            return valueAt(buffer, at + (f.startsWith(u'|') || f.startsWith(u'#') ? 1 : 0));
    }
    return QString();
}

QString fileField(const QString &text, int n)
{
    if (n < 1)
        return QString();
    // The added bar closes the last field: "a|b" splits into "a", "b" and "", so n may be 1 or 2.
    const QStringList parts = (text + u'|').split(u'|');
    // The part after the final "|" is no field.
    if (n > parts.size() - 1)
        return QString();
    return TrimText(parts.at(n - 1));
}

QSet<QDate> holidays(const QString &table)
{
    DbfTable t;
    if (!t.open(QString(), table))
        throw ProcedureError(QStringLiteral("Не удается открыть таблицу ") + table);
    QSet<QDate> out;
    const int field = t.fieldIndex(QStringLiteral("Data"));
    if (field < 0)
        throw ProcedureError(QStringLiteral("Поле Data не найдено в таблице ") + table);
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
        const QDate d = t.value(field).toDate();
        if (d.isValid())
            out.insert(d);
    }
    return out;
}

QString programParameter(const QString &table, int row)
{
    DbfTable t;
    if (!t.open(QString(), table))
        throw ProcedureError(QStringLiteral("Не удается открыть таблицу ") + table);
    const int znach = t.fieldIndex(QStringLiteral("znach")), param = t.fieldIndex(QStringLiteral("param"));
    if (znach < 0 || param < 0)
        throw ProcedureError(QStringLiteral("Поле znach или param не найдено в таблице ") + table);
    t.first();
    // first() stands on row 1, so row 3 moves by 2.
    if (row > 1)
        t.moveBy(row - 1);
    if (t.eof() && t.recordCount() > 0)
        t.last();
    QString value;
    if (t.recordCount() > 0) {
        if (!IsBlank(t.text(znach)))
            value = QStringLiteral("*");
        // A filled param overwrites the "*" set for znach.
        if (!IsBlank(t.text(param)))
            value = t.text(param);
    }
    if (IsBlank(value))
        value = QStringLiteral(" ");
    return value;
}

} // namespace ScriptParams
