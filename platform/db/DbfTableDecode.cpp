// Field values read from a record's bytes: the page's tables, texts,
// numbers, dates, logical and Visual FoxPro fields, null bits, and the
// short ways of the bulk readers (texts as UTF-8, numbers, dates).
#include "DbfTableInternal.h"

// The readers below see the table through a const Impl: its field lists'
// elements are then read without the checks for a shared list that the
// non-const access makes at every field of every record.

#include <bit>
#include <cmath>

namespace {

qint64 toInt64(double x) { return std::fabs(x) < 9.0e18 ? qint64(x) : 0; }

// The length of a field's bytes without its trailing blanks and NULs,
// eight bytes at a time: short texts in wide fields. A byte is a blank or
// a NUL exactly when it has no bit but 0x20; the last byte that has one
// ends the text.
int trimmedLength(const char *p, int len)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        while (len >= 8) {
            quint64 tail;
            std::memcpy(&tail, p + len - 8, 8);
            const quint64 kept = tail & ~kBlanks;
            if (kept != 0)
                return len - std::countl_zero(kept) / 8;
            len -= 8;
        }
    }
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
        --len;
    return len;
}

} // namespace

void DbfTable::Impl::buildCodec()
{
    multiByte = !singleByteCodePage(L.codePage);
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QString s = decodeText(&c, 1, L.codePage);
        u16[b] = s.isEmpty() ? u'?' : char16_t(s.at(0).unicode());
        u8[b] = s.toUtf8();
        Utf8Of &p = u8packed[b];
        p.size = quint8(qMin<qsizetype>(u8[b].size(), 4));
        std::memset(p.bytes, 0, 4);
        std::memcpy(p.bytes, u8[b].constData(), p.size);
    }
}

QString DbfTable::Impl::text(const char *p, int len) const
{
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
        --len;
    if (multiByte)
        return decodeText(p, len, L.codePage);
    QString s(len, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(s.data());
    for (int i = 0; i < len; ++i)
        d[i] = u16[quint8(p[i])];
    return s;
}

QVariant DbfTable::Impl::plainValue(const char *p, int len, const FieldDef &f) const
{
    switch (f.type) {
    case 'C':
        return text(p, len);
    case 'N':
    case 'F': {
        double v;
        if (!parseNumber(p, len, &v))
            return QVariant();
        if (fieldKind(f) == FieldKind::Float)
            return v;
        // Damaged text such as "9e99" in a narrow field is no integer.
        if (!(std::fabs(v) < 9.0e18))
            return QVariant();
        return qint64(v);
    }
    case 'D': {
        const QDate dt = parseDate(p);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case 'L':
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return QVariant();
        }
    case 'I':
    case '+':
        return qint64(qint32(le32(p)));
    default:
        return otherValue(p, len, f);
    }
}

// A field of a table with _NullFlags: null by its bit, a V or Q field
// as long as its last byte says when its length bit is set.
QVariant DbfTable::Impl::flaggedValue(const char *rec, int i) const
{
    const FieldDef &f = L.fields[i];
    const char *p = rec + L.offsets[i];
    if (isNull(rec, i))
        return QVariant();
    int len = f.length;
    if (DbfTypes::flagBit(rec, L, L.lengthBits[i]))
        len = qMin(len - 1, int(quint8(p[len - 1])));
    return plainValue(p, len, f);
}

// Memo and binary fields, and Visual FoxPro's types.
QVariant DbfTable::Impl::otherValue(const char *p, int len, const FieldDef &f) const
{
    switch (f.type) {
    case 'M':
        return memoValue(p, len);
    case 'G':
    case 'P':
        // What the block says it holds; in a dBase memo file, bytes.
        return memoValue(p, len, L.memo != DbfFormat::MemoKind::Fpt);
    case 'W':
        return memoValue(p, len, true);
    case 'B':
        if (!L.foxPro)
            return memoValue(p, len, true);
        return DbfTypes::float64(p);
    case 'O':
        return DbfTypes::float64(p);
    case 'Y':
        return DbfTypes::currency(p);
    case 'T':
        return DbfTypes::dateTime(p);
    case 'Q':
        return QByteArray(p, len);
    default: // C and V cut to their length, unknown types as text
        return text(p, len);
    }
}

QVariant DbfTable::fieldValue(const char *record, int index) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index))
        return QVariant();
    return d->value(record, index);
}

bool DbfTable::fieldCanBeNull(int index) const { return d->L.nullBits.value(index, -1) >= 0; }

bool DbfTable::fieldIsNull(const char *record, int index) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index))
        return true;
    const FieldDef &f = d->L.fields[index];
    const char *p = record + d->L.offsets[index];
    if (d->L.nullFlagsOffset >= 0 && d->isNull(record, index))
        return true;
    double v = 0;
    switch (f.type) {
    case 'C':
    case 'M':
    case 'I':
        return false;
    case 'N':
    case 'F':
        return !parseNumber(p, f.length, &v) || (fieldKind(f) != FieldKind::Float && !(std::fabs(v) < 9.0e18));
    case 'D':
        return !parseDate(p).isValid();
    default:
        return fieldValue(record, index).isNull();
    }
}

QString DbfTable::fieldText(const char *record, int index) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index))
        return QString();
    if (d->L.fields[index].type == 'C' && d->L.nullFlagsOffset < 0)
        return d->text(record + d->L.offsets[index], d->L.fields[index].length);
    return Dataset::valueText(d->L.fields[index], d->value(record, index));
}

void DbfTable::appendFieldUtf8(const char *record, int index, QByteArray *out) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index))
        return;
    if (d->L.fields[index].type != 'C' || d->multiByte || d->L.nullFlagsOffset >= 0) {
        out->append(fieldText(record, index).toUtf8());
        return;
    }
    const char *p = record + d->L.offsets[index];
    const int len = trimmedLength(p, d->L.fields[index].length);
    // Written in place: a byte of a single-byte page is at most four bytes
    // of UTF-8, copied as four.
    const qsizetype at = out->size();
    out->resize(at + qsizetype(len) * 4);
    char *o = out->data() + at;
    for (int i = 0; i < len; ++i) {
        const quint8 b = quint8(p[i]);
        if (b < 0x80) {
            *o++ = char(b);
        } else {
            const Impl::Utf8Of &u = d->u8packed[b];
            std::memcpy(o, u.bytes, 4);
            o += u.size;
        }
    }
    out->resize(o - out->constData());
}

qint64 DbfTable::fieldInteger(const char *record, int index) const
{
    const Impl *d = this->d.get();
    if (d->inRecord(record, index)) {
        const FieldDef &f = d->L.fields[index];
        const char *p = record + d->L.offsets[index];
        double v = 0;
        switch (f.type) {
        case 'N':
        case 'F':
            return parseNumber(p, f.length, &v) ? toInt64(v) : 0;
        case 'I':
            return qint32(le32(p));
        default:
            break;
        }
    }
    return integerOf(fieldValue(record, index));
}

double DbfTable::fieldNumber(const char *record, int index) const
{
    const Impl *d = this->d.get();
    if (d->inRecord(record, index)) {
        const FieldDef &f = d->L.fields[index];
        if (f.type == 'N' || f.type == 'F') {
            double v = 0;
            return parseNumber(record + d->L.offsets[index], f.length, &v) ? v : 0;
        }
    }
    return numberOf(fieldValue(record, index));
}

QDate DbfTable::fieldDate(const char *record, int index) const
{
    const Impl *d = this->d.get();
    if (d->inRecord(record, index) && d->L.fields[index].type == 'D')
        return parseDate(record + d->L.offsets[index]);
    const QVariant v = fieldValue(record, index);
    return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
}

bool DbfTable::fieldLogical(const char *record, int index) const
{
    const QVariant v = fieldValue(record, index);
    return !v.isNull() && v.toBool();
}


bool DbfTable::fieldNumberOf(const char *record, int index, double *out) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index))
        return false;
    const FieldDef &f = d->L.fields[index];
    if (d->L.nullFlagsOffset < 0) [[likely]] {
        const char *p = record + d->L.offsets[index];
        if (f.type == 'N' || f.type == 'F') {
            double v;
            if (!parseNumber(p, f.length, &v))
                return false;
            if (d->floatField[size_t(index)]) {
                *out = v;
                return true;
            }
            // As plainValue: an integer field holds a whole number.
            if (!(std::fabs(v) < 9.0e18))
                return false;
            *out = double(qint64(v));
            return true;
        }
        if (f.type == 'I' || f.type == '+') {
            *out = double(qint32(le32(p)));
            return true;
        }
    }
    const QVariant v = d->value(record, index);
    if (v.isNull())
        return false;
    *out = v.toDouble();
    return true;
}

bool DbfTable::fieldDateOf(const char *record, int index, QDate *out) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index))
        return false;
    if (d->L.fields[index].type == 'D' && d->L.nullFlagsOffset < 0) [[likely]] {
        int y, m, dd;
        if (!dateDigits(record + d->L.offsets[index], &y, &m, &dd))
            return false;
        const QDate dt(y, m, dd);
        if (!dt.isValid())
            return false;
        *out = dt;
        return true;
    }
    const QVariant v = d->value(record, index);
    if (v.typeId() != QMetaType::QDate || !v.toDate().isValid())
        return false;
    *out = v.toDate();
    return true;
}

bool DbfTable::fieldBytes(const char *record, int index, QByteArrayView *out) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index) || d->L.fields[index].type != 'C' || d->multiByte || d->L.nullFlagsOffset >= 0)
        return false;
    const char *p = record + d->L.offsets[index];
    *out = QByteArrayView(p, trimmedLength(p, d->L.fields[index].length));
    return true;
}

void DbfTable::fieldTextInto(const char *record, int index, QString *out) const
{
    const Impl *d = this->d.get();
    if (!d->inRecord(record, index) || d->L.fields[index].type != 'C' || d->multiByte || d->L.nullFlagsOffset >= 0) {
        *out = fieldText(record, index);
        return;
    }
    const char *p = record + d->L.offsets[index];
    const int len = trimmedLength(p, d->L.fields[index].length);
    if (out->size() != len || !out->isDetached())
        out->resize(len);
    char16_t *o = reinterpret_cast<char16_t *>(out->data());
    const char16_t *page = d->u16;
    for (int i = 0; i < len; ++i)
        o[i] = page[quint8(p[i])];
}
