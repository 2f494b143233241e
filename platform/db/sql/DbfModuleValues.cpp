/*
 * Converts between the bytes of a record's fields and SQLite's values, in both directions. For
 * lookups, recordKey turns a field and probeKey a sought value into the same key bytes, so that
 * equal values meet in a hash; numberMatches adds the case of a text column compared with a
 * number. plainNumber and plainDate read the common forms straight from the bytes and return false
 * for the rest, which sends the caller to the table's own slower decoding. fieldValueOf goes the
 * other way and turns a SQLite value into one for a field, or into an error message.
 */
#include "DbfModuleValues.h"

#include "platform/os/NumberText.h"

#include <cstdlib>
#include <cstring>

namespace LocalSql::ModuleDetail {

// special is tested first because it overrides the field's type: even an N field is then left to
// the table's decoding.
Pass passOf(const FieldDef &f, bool special)
{
    if (special)
        return Pass::Special;
    if (f.kind() == FieldKind::Text || f.kind() == FieldKind::Memo)
        return Pass::Text;
    switch (f.type) {
    case 'N':
    case 'F': return Pass::Number;
    case 'D': return Pass::Date;
    case 'I':
    case '+': return Pass::Integer;
    default: return Pass::Value;
    }
}

// False means only that the form is not read here, not that the field is bad. On true, *out is set
// only when *null is false.
bool plainNumber(const char *p, int len, double *out, bool *null)
{
    int i = 0;
    while (i < len && p[i] == ' ')
        ++i;
    // A field of blanks alone, or of length 0, is null rather than zero.
    if (i == len) {
        *null = true;
        return true;
    }
    *null = false;
    bool neg = false;
    if (p[i] == '-') {
        neg = true;
        ++i;
    }
    quint64 mant = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < len; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            // Leading zeros count too. At most 17 digits keep mant below 1e17, well within 64
            // bits, and scale within the table of powers.
            if (++digits > 17)
                return false;
            mant = mant * 10 + quint64(c - '0');
            if (point)
                ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    while (i < len && p[i] == ' ')
        ++i;
    // Anything left after the trailing blanks, such as a plus sign, an exponent or a second point,
    // is refused, and so is a lone minus or point.
    if (i != len || digits == 0)
        return false;
    static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    // " -12.50" gives mant 1250 and scale 2, so 1250 / 100 = 12.5, then negated. These powers of
    // ten are exact in a double, so a mantissa below 2^53 is rounded once, by the division.
    double v = double(mant) / pow10[scale];
    *out = neg ? -v : v;
    return true;
}

// p must have eight bytes and iso room for ten; no ending NUL is written. iso is filled only for a
// valid date that is not null.
bool plainDate(const char *p, char *iso, bool *null)
{
    bool blank = true;
    // Blanks and NULs count alike as empty. A gap after a digit is refused at once, a gap before
    // one by the digit check below.
    for (int i = 0; i < 8; ++i) {
        if (p[i] != ' ' && p[i] != '\0')
            blank = false;
        else if (!blank)
            return false;
    }
    if (blank) {
        *null = true;
        return true;
    }
    *null = false;
    for (int i = 0; i < 8; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    const int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    const int m = (p[4] - '0') * 10 + (p[5] - '0');
    const int d = (p[6] - '0') * 10 + (p[7] - '0');
    // Eight digits need not be a date: 19800230 is refused here.
    if (!QDate::isValid(y, m, d))
        return false;
    std::memcpy(iso, p, 4);
    iso[4] = '-';
    iso[5] = p[4];
    iso[6] = p[5];
    iso[7] = '-';
    iso[8] = p[6];
    iso[9] = p[7];
    return true;
}

// Written into *key, its room reused (a lookup keys every record).
static void numberKey(double v, QByteArray *key)
{
    if (v == 0)
        v = 0; // -0 and 0 are one key
    key->truncate(0);
    // The double's bytes in the machine's own order: good for equality, not for sorting.
    key->append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Must give the same bytes as probeKey for equal values, or a lookup misses records. A null leaves
// the key empty; a blank text does not, as its mark T remains.
void recordKey(VTab *vt, const char *rec, int col, QByteArray *key)
{
    const DbfTable &t = *vt->table;
    key->truncate(0);
    switch (vt->kinds[col]) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        key->append('T');
        t.appendFieldUtf8(rec, col, key);
        qsizetype n = key->size();
        // Stops at 1 to keep the mark.
        while (n > 1 && key->at(n - 1) == ' ')
            --n;
        key->truncate(n);
        return;
    }
    case FieldKind::Date: {
        char iso[10];
        bool null = false;
        if (vt->defs[col].type == 'D' && plainDate(rec + vt->offsets[col], iso, &null)) {
            if (!null)
                key->append(iso, 10);
            return;
        }
        if (t.fieldIsNull(rec, col))
            return;
        const QDate d = t.fieldDate(rec, col);
        if (d.isValid())
            *key = isoDate(d);
        return;
    }
    case FieldKind::Logical:
        if (!t.fieldIsNull(rec, col))
            numberKey(t.fieldLogical(rec, col) ? 1 : 0, key);
        return;
    default: {
        double v;
        bool null = false;
        const FieldDef &f = vt->defs[col];
        // The value xColumn gives: a whole number for the integer kinds.
        const bool whole = vt->kinds[col] != FieldKind::Float;
        // null is tested before v, which is unset for a blank field. In an integer kind 7.00 is
        // keyed directly, but 7.5 differs from its whole part and goes to fieldInteger below. The
        // cast cannot overflow, as v has at most 17 digits.
        if ((f.type == 'N' || f.type == 'F') && plainNumber(rec + vt->offsets[col], f.length, &v, &null)
            && (null || !whole || v == double(qint64(v)))) {
            if (!null)
                numberKey(v, key);
            return;
        }
        if (!t.fieldIsNull(rec, col))
            numberKey(whole ? double(t.fieldInteger(rec, col)) : t.fieldNumber(rec, col), key);
        return;
    }
    }
}

// Follows the column's kind, not the value's type: integer 5 and real 5.0 both become the double 5
// for a number column. A value that cannot be read as that kind leaves the key empty.
void probeKey(VTab *vt, int col, sqlite3_value *v, QByteArray *key)
{
    key->truncate(0);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return;
    switch (vt->kinds[col]) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        int n = sqlite3_value_bytes(v);
        while (n > 0 && p[n - 1] == ' ')
            --n;
        key->append('T');
        key->append(p, n);
        return;
    }
    case FieldKind::Date: {
        if (type != SQLITE_TEXT)
            return;
        const auto d = parseDateText(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                     sqlite3_value_bytes(v));
        // Parsed and written again, so that any spelling parseDateText accepts gives the one ISO
        // form recordKey uses.
        if (d)
            key->append(isoDate(*d));
        return;
    }
    default: {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            numberKey(sqlite3_value_double(v), key);
            return;
        }
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                            sqlite3_value_bytes(v)).trimmed();
        if (const auto n = NumberText::parse(s))
            numberKey(*n, key);
        return;
    }
    }
}

// The value of a text SQLite reads as a number when it is compared with
// one (blanks around allowed); false for any other text.
static bool numericText(const char *p, qsizetype n, double *out)
{
    qsizetype b = 0;
    while (b < n && p[b] == ' ')
        ++b;
    while (n > b && p[n - 1] == ' ')
        --n;
    if (b == n)
        return false;
    // strtod alone would also take hexadecimal, inf and nan, so the characters are limited first.
    for (qsizetype i = b; i < n; ++i) {
        const char ch = p[i];
        if (!((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E'))
            return false;
    }
    const QByteArray text(p + b, n - b);
    char *end = nullptr;
    *out = std::strtod(text.constData(), &end);
    // The characters may be allowed and still form no number: for 1-2 strtod stops at the minus.
    return end == text.constData() + text.size();
}

// lookup must be that of a text column, since the first byte of each key is skipped as its mark.
// Every distinct text is examined, so the cost grows with their number.
QVector<int> numberMatches(const QHash<QByteArray, QVector<int>> &lookup, const QByteArray &ownText,
                           double value)
{
    QVector<int> out = lookup.value(ownText);
    for (auto it = lookup.constBegin(); it != lookup.constEnd(); ++it) {
        double v;
        // For the value 5 with ownText T5, the keys T05 and T5.0 match as well. ownText is skipped
        // because its records are already in out.
        if (it.key() != ownText && numericText(it.key().constData() + 1, it.key().size() - 1, &v) && v == value)
            out += it.value();
    }
    // The hash is walked in no fixed order; sorting restores record order.
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces what *text held. The trimming is what lets passes compare by size and bytes.
void fieldUtf8(const DbfTable &t, const char *rec, int col, QByteArray *text)
{
    text->truncate(0);
    t.appendFieldUtf8(rec, col, text);
    qsizetype n = text->size();
    while (n > 0 && text->at(n - 1) == ' ')
        --n;
    text->truncate(n);
}

QString valueText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

// On true, an invalid QVariant in *out stands for null.
bool fieldValueOf(const FieldDef &f, sqlite3_value *v, QVariant *out, QString *error)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        *out = QVariant();
        return true;
    }
    const auto bad = [&](const QString &what) {
        *error = u"значение «"_qs + valueText(v) + u"» не подходит для поля "_qs + f.name
                 + u" ("_qs + what + u")"_qs;
        return false;
    };
    switch (f.kind()) {
    case FieldKind::Text:
    case FieldKind::Memo:
        // Numbers are formatted here because SQLite's own text of a real 5 would be 5.0.
        if (type == SQLITE_INTEGER)
            *out = QString::number(sqlite3_value_int64(v));
        else if (type == SQLITE_FLOAT)
            *out = NumberText::format(sqlite3_value_double(v));
        else
            *out = valueText(v);
        return true;
    case FieldKind::Date: {
        const QString s = valueText(v);
        // A blank text clears a date, as it does a number or a logical below; in a text field it
        // stays a text.
        if (s.trimmed().isEmpty()) {
            *out = QVariant();
            return true;
        }
        const auto d = parseDateText(s);
        if (!d)
            return bad(u"дата"_qs);
        *out = *d;
        return true;
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Float: {
        if (type == SQLITE_INTEGER) {
            *out = qint64(sqlite3_value_int64(v));
            return true;
        }
        if (type == SQLITE_FLOAT) {
            *out = sqlite3_value_double(v);
            return true;
        }
        const QString s = valueText(v).trimmed();
        if (s.isEmpty()) {
            *out = QVariant();
            return true;
        }
        const auto n = NumberText::parse(s);
        if (!n)
            return bad(u"число"_qs);
        *out = *n;
        return true;
    }
    case FieldKind::Logical: {
        // Any number but zero is true, so 2 and -1 are too.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            *out = sqlite3_value_double(v) != 0;
            return true;
        }
        const QString s = valueText(v).trimmed().toUpper();
        if (s.isEmpty()) {
            *out = QVariant();
            return true;
        }
        if (s == u"T" || s == u"TRUE" || s == u"Y" || s == u".T.")
            *out = true;
        else if (s == u"F" || s == u"FALSE" || s == u"N" || s == u".F.")
            *out = false;
        else
            return bad(u"логическое"_qs);
        return true;
    }
    }
    return false;
}

} // namespace LocalSql::ModuleDetail
