#pragma once
// Parameter lookups of the script functions FIL_PARAM, STR_PARAM,
// BUF_PARAM and PARIZFILE, and the two small tables the library reads
// (the holidays of KOL_DAY and the program parameters of PARPROG).
#include <QDate>
#include <QSet>
#include <QString>

namespace ScriptParams {

// The value after the name: what stands between the next two "|".
QString valueAt(const QString &text, qsizetype position);
// The name in the text, then the name with ". " written ".".
QString stringParam(const QString &name, const QString &text);
// "|" + name, "|" + name with ". " as ".", "#" + that, that alone.
QString bufferParam(const QString &name, const QString &buffer);
// Field n (from 1) of the "|"-separated text; empty when there is none.
QString fileField(const QString &text, int n);

// Holiday dates (field "Data") of the table; a table that cannot be read
// raises ProcedureError.
QSet<QDate> holidays(const QString &table);
// PARPROG: row n of the parameter table, the text of "param", "*" for a
// marked row ("znach"), a blank when both are blank; a row beyond the last
// reads the last.
QString programParameter(const QString &table, int row);

} // namespace ScriptParams
