/*
 * Supplies the parts of Dataset that do not depend on how records are stored, built on the virtual
 * calls a concrete dataset implements. Access by name goes through fieldIndex() to a field number,
 * and the typed readers pass value(index) to converters such as integerOf() and numberOf(). A
 * failed name lookup travels on as -1 and ends as an empty value, 0, false or a null date, so the
 * readers report no error of their own.
 */
#include "Dataset.h"

#include "platform/os/NumberText.h"

#include <cmath>

namespace {
// Integers of float values; what cannot be one gives 0 instead of undefined
// behaviour.
qint64 wholeNumber(double x)
{
    // The limit lies below 2^63, about 9.22e18, so the cast is defined. NaN fails the comparison
    // and gives 0 too. The fraction is cut towards zero: -2.7 gives -2.
    return std::fabs(x) < 9.0e18 ? qint64(x) : 0;
}
} // namespace

Dataset::Dataset(QObject *parent) : QObject(parent) {}
Dataset::~Dataset() = default;

const DbfTable *Dataset::recordTable(QList<int> *) const { return nullptr; }
const char *Dataset::rowRecord(int) const { return nullptr; }
const char *Dataset::columnRecord(int, int, const DbfTable **, int *) const { return nullptr; }

FieldDefs Dataset::fields() const
{
    FieldDefs out;
    const int n = fieldCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(field(i));
    return out;
}

int Dataset::fieldIndex(const QString &name) const
{
    const QString want = name.trimmed();
    const int n = fieldCount();
    // The first match wins when two columns carry the same name.
    for (int i = 0; i < n; ++i)
        if (field(i).name.compare(want, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Dataset::moveBy(int n)
{
    // A step counts only if it reached a record. On the 8th of 10 records moveBy(5) returns 2 and
    // leaves eof() true; backwards the count is negative.
    int moved = 0;
    while (n > 0) {
        if (!next() || eof())
            break;
        --n;
        ++moved;
    }
    while (n < 0) {
        if (!prior() || bof())
            break;
        ++n;
        --moved;
    }
    return moved;
}

QVariant Dataset::value(const QString &name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? QVariant() : value(i);
}

bool Dataset::setValue(const QString &name, const QVariant &v)
{
    const int i = fieldIndex(name);
    return i >= 0 && setValue(i, v);
}

QString Dataset::valueText(const FieldDef &def, const QVariant &v)
{
    // Tested before the kind, so an empty number gives "" and not "0", and an empty logical "" and
    // not "False".
    if (v.isNull())
        return QString();
    switch (def.kind()) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return QString::number(v.toLongLong());
    case FieldKind::Float:
        return NumberText::format(v.toDouble());
    case FieldKind::Date:
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case FieldKind::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return v.toString();
}

QString Dataset::text(int index) const
{
    if (index < 0 || index >= fieldCount())
        return QString();
    return valueText(field(index), value(index));
}
QString Dataset::text(const QString &name) const { return text(fieldIndex(name)); }

qint64 Dataset::integer(int index) const { return integerOf(index < 0 ? QVariant() : value(index)); }
qint64 Dataset::integer(const QString &name) const { return integer(fieldIndex(name)); }

qint64 Dataset::integerOf(const QVariant &v)
{
    if (v.isNull())
        return 0;
    // A double is handled apart because QVariant's own conversion to an integer rounds: 2.7 must
    // give 2 here, not 3.
    if (v.typeId() == QMetaType::Double)
        return wholeNumber(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        const auto n = NumberText::parse(v.toString().trimmed());
        return n ? wholeNumber(*n) : 0;
    }
    return v.toLongLong();
}

double Dataset::number(int index) const { return numberOf(index < 0 ? QVariant() : value(index)); }
double Dataset::number(const QString &name) const { return number(fieldIndex(name)); }

double Dataset::numberOf(const QVariant &v)
{
    if (v.isNull())
        return 0;
    // Text is parsed by NumberText, as in integerOf(), so both readers accept the same spellings;
    // here the fraction is kept.
    if (v.typeId() == QMetaType::QString) {
        const auto n = NumberText::parse(v.toString().trimmed());
        return n ? *n : 0;
    }
    return v.toDouble();
}

QDate Dataset::date(int index) const
{
    const QVariant v = index < 0 ? QVariant() : value(index);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    // Text must match dd.MM.yyyy, otherwise the date is null. Values of any other type also give a
    // null date.
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
    return QDate();
}
QDate Dataset::date(const QString &name) const { return date(fieldIndex(name)); }

bool Dataset::logical(int index) const
{
    const QVariant v = index < 0 ? QVariant() : value(index);
    // Text follows QVariant's rule: "", "0" and "false" are false, other text is true.
    return !v.isNull() && v.toBool();
}
bool Dataset::logical(const QString &name) const { return logical(fieldIndex(name)); }
