#pragma once
// How a field's bytes become the value SQLite sees (numbers as numbers,
// dates as ISO text, texts as UTF-8), the lookup keys of values, and how a
// value SQLite writes becomes what the field holds.
#include "platform/db/sql/DbfModuleState.h"
#include "platform/db/sql/SqlValues.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace LocalSql::ModuleDetail {

// Fast readers of the plain forms of number and date bytes ("   12.50",
// "20240301", blanks); false for anything else, which the table decodes.
bool plainNumber(const char *p, int len, double *out, bool *null);
// ISO text of a date field's bytes; false when not plain.
bool plainDate(const char *p, char *iso, bool *null);

// Lookup key of a column of a record into *key; empty for null (never
// equal).
void recordKey(VTab *vt, const char *rec, int col, QByteArray *key);
// Lookup key of the value compared with a column into *key; empty when it
// can equal no value of the column.
void probeKey(VTab *vt, int col, sqlite3_value *v, QByteArray *key);

// Records of a text column whose text is a number equal to a number
// compared with it: SQLite compares those as numbers, so no text key finds
// them. Together with the records of the number's own text.
QVector<int> numberMatches(const QHash<QByteArray, QVector<int>> &lookup, const QByteArray &ownText,
                           double value);

QString valueText(sqlite3_value *v);
// Converts an SQLite value to what the field holds; false with a message.
bool fieldValueOf(const FieldDef &f, sqlite3_value *v, QVariant *out, QString *error);

// Hands over the table's value of a field in its own kind: a whole
// number of an N field without decimals as an integer.
template <typename Out>
void resultValue(Out &out, const FieldDef &f, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: out.null(); return;
    case QMetaType::Bool: out.integer(v.toBool() ? 1 : 0); return;
    case QMetaType::LongLong: out.integer(v.toLongLong()); return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (f.type == 'N' && f.decimals == 0 && d >= -9e15 && d <= 9e15 && d == double(qint64(d)))
            out.integer(qint64(d));
        else
            out.real(d);
        return;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            out.null();
            return;
        }
        const QByteArray iso = isoDate(d);
        out.text(iso.constData(), int(iso.size()));
        return;
    }
    default: {
        QByteArray u = v.toString().toUtf8();
        qsizetype n = u.size();
        while (n > 0 && u[n - 1] == ' ')
            --n;
        out.text(u.constData(), int(n));
        return;
    }
    }
}

// Nullable fields, datetimes and binary fields: the table's own reading.
template <typename Out>
void resultSpecial(Out &out, const QVariant &v)
{
    if (v.isNull()) {
        out.null();
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        out.blob(b.constData(), int(b.size()));
    } else if (v.typeId() == QMetaType::QDateTime) {
        const QByteArray text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
        out.text(text.constData(), int(text.size()));
    } else if (v.typeId() == QMetaType::QDate) {
        const QByteArray text = isoDate(v.toDate());
        out.text(text.constData(), int(text.size()));
    } else if (v.typeId() == QMetaType::Double) {
        out.real(v.toDouble());
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        out.integer(v.toLongLong());
    } else if (v.typeId() == QMetaType::Bool) {
        out.integer(v.toBool() ? 1 : 0);
    } else {
        const QByteArray text = v.toString().toUtf8();
        out.text(text.constData(), int(text.size()));
    }
}

// The UTF-8 text of a text field without trailing blanks into *text.
void fieldUtf8(const DbfTable &t, const char *rec, int col, QByteArray *text);

// The value SQLite sees of a field of a record, any field but a text one
// (those the caller decodes with fieldUtf8, keeping the text).
template <typename Out>
void fieldResult(Out &out, VTab *vt, const char *rec, int col)
{
    const DbfTable &t = *vt->table;
    const FieldDef &f = vt->defs[col];
    const char *bytes = rec + vt->offsets[col];
    switch (vt->passes[col]) {
    case Pass::Text: {
        QByteArray text;
        fieldUtf8(t, rec, col, &text);
        out.text(text.constData(), int(text.size()));
        return;
    }
    case Pass::Number: {
        double v;
        bool null = false;
        if (!plainNumber(bytes, f.length, &v, &null))
            break;
        // "12.5" in an integer field: the table reads it as 12.
        if (!null && vt->kinds[col] != FieldKind::Float && v != double(qint64(v)))
            break;
        if (null)
            out.null();
        else if (f.decimals == 0 && v >= -9e15 && v <= 9e15 && v == double(qint64(v)))
            out.integer(qint64(v));
        else
            out.real(v);
        return;
    }
    case Pass::Date: {
        char iso[10];
        bool null = false;
        if (!plainDate(bytes, iso, &null))
            break;
        if (null)
            out.null();
        else
            out.text(iso, 10);
        return;
    }
    case Pass::Integer:
        out.integer(t.fieldInteger(rec, col));
        return;
    case Pass::Special:
        resultSpecial(out, t.fieldValue(rec, col));
        return;
    case Pass::Value:
        break;
    }
    resultValue(out, f, t.fieldValue(rec, col));
}

} // namespace LocalSql::ModuleDetail
