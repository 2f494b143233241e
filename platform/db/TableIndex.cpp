/*
 * Turns a key expression into a vector of terms once, then builds each record's key from it. The
 * parser recurses into a function's argument and stores the argument first, so a term refers to
 * its argument by a lower index. Parsing fills a fresh Impl, which replaces the current one only
 * on success. keyOf then joins the texts of the top-level parts in order, or returns a double when
 * the whole key is one numeric field.
 */
#include "TableIndex.h"

#include "platform/os/NumberText.h"

#include <QDate>
#include <vector>

namespace {

// Bounds of a key expression. Functions nest by recursion, so their depth
// is bounded; a key is at most kMaxKeyLength characters wide, so neither a
// SUBSTR count such as 2147483647 nor a chain of thousands of parts can make
// every record's key eat the memory. Past a bound the expression is refused
// with a message.
constexpr int kMaxKeyNesting = 32;
// Applied twice: parse refuses by declared widths, and keyOf cuts the built key, since memo text
// or a long number can exceed its field's declared width.
constexpr int kMaxKeyLength = 1024;
constexpr int kMaxParts = 64;

// One part of a key: a field read through a chain of functions.
struct Term
{
    enum Fn { Field, Upper, Dtos, Str, Substr };
    Fn fn = Field;
    int field = -1;     // for Field
    // An index into Impl::terms rather than a pointer, because the vector may reallocate while
    // terms are added.
    int inner = -1;     // argument term for functions
    // These defaults stand only when STR's argument is itself a function and no width is written;
    // a field argument supplies its own length and decimals.
    int width = 10, decimals = 0; // STR
    int start = 1, count = -1;    // SUBSTR
};

} // namespace

struct IndexKey::Impl
{
    FieldDefs fields;
    std::vector<Term> terms;
    QList<int> parts; // top-level terms joined by "+"
    QList<int> used;
    bool numeric = false;

    QString src;
    int at = 0;
    int depth = 0;
    QString error;

    void skip()
    {
        while (at < src.size() && src.at(at).isSpace())
            ++at;
    }

    QString name()
    {
        skip();
        const int b = at;
        while (at < src.size() && (src.at(at).isLetterOrNumber() || src.at(at) == QLatin1Char('_')))
            ++at;
        return src.mid(b, at - b);
    }

    bool expect(QChar c)
    {
        skip();
        if (at < src.size() && src.at(at) == c) {
            ++at;
            return true;
        }
        error = QStringLiteral("ожидается «%1» (позиция %2)").arg(c).arg(at + 1);
        return false;
    }

    // Reads digits only, so a sign is refused. With no digits, or a number too large for int,
    // toInt fails and the message points at where the number should begin.
    bool integer(int *out)
    {
        skip();
        const int b = at;
        while (at < src.size() && src.at(at).isDigit())
            ++at;
        bool ok = false;
        *out = src.mid(b, at - b).toInt(&ok);
        if (!ok)
            error = QStringLiteral("ожидается число (позиция %1)").arg(b + 1);
        return ok;
    }

    bool optionalComma()
    {
        skip();
        if (at < src.size() && src.at(at) == QLatin1Char(',')) {
            ++at;
            return true;
        }
        return false;
    }

    // Parses one field or function call and returns its index in terms, or -1 with error set.
    // UPPER(SUBSTR(FAM,1,3)) stores FAM as 0, SUBSTR as 1 and UPPER as 2, and returns 2.
    int term()
    {
        const QString n = name();
        if (n.isEmpty()) {
            error = QStringLiteral("ожидается имя поля (позиция %1)").arg(at + 1);
            return -1;
        }
        skip();
        Term t;
        if (at < src.size() && src.at(at) == QLatin1Char('(')) {
            // 32 nested functions pass and the 33rd is refused. widthOf and textOf recurse along
            // the same chain, so this bounds them too.
            if (depth >= kMaxKeyNesting) {
                error = QStringLiteral("функции в ключе вложены глубже %1 уровней").arg(kMaxKeyNesting);
                return -1;
            }
            ++at;
            const QString fn = n.toUpper();
            if (fn == QLatin1String("UPPER"))
                t.fn = Term::Upper;
            else if (fn == QLatin1String("DTOS"))
                t.fn = Term::Dtos;
            else if (fn == QLatin1String("STR"))
                t.fn = Term::Str;
            else if (fn == QLatin1String("SUBSTR"))
                t.fn = Term::Substr;
            else {
                error = QStringLiteral("неизвестная функция %1").arg(n);
                return -1;
            }
            ++depth;
            t.inner = term();
            --depth;
            if (t.inner < 0)
                return -1;
            if (t.fn == Term::Str) {
                // This reference must not be used after the push_back below, which may move the
                // terms.
                const Term &in = terms[size_t(t.inner)];
                if (in.fn == Term::Field) {
                    t.width = fields[in.field].length;
                    t.decimals = fields[in.field].decimals;
                }
                if (optionalComma()) {
                    if (!integer(&t.width))
                        return -1;
                    // A written width drops the field's own decimals: for a field with 2 decimals
                    // STR(X) keeps 2, STR(X,8) has none and STR(X,8,1) has 1.
                    t.decimals = 0;
                    if (optionalComma() && !integer(&t.decimals))
                        return -1;
                }
                // Checks widths taken from the field as well, so STR of a field longer than 40 is
                // refused unless a width is written.
                if (t.width < 1 || t.width > 40 || t.decimals < 0 || t.decimals > 20) {
                    error = QStringLiteral("недопустимая ширина в STR");
                    return -1;
                }
            } else if (t.fn == Term::Substr) {
                if (!optionalComma()) {
                    error = QStringLiteral("SUBSTR без начала");
                    return -1;
                }
                if (!integer(&t.start))
                    return -1;
                if (optionalComma() && !integer(&t.count))
                    return -1;
                if (t.start < 1)
                    t.start = 1;
                if (t.start > 65535) {
                    error = QStringLiteral("недопустимое начало в SUBSTR");
                    return -1;
                }
                if (t.count > kMaxKeyLength) {
                    error = QStringLiteral("ключ индекса длиннее %1 знаков").arg(kMaxKeyLength);
                    return -1;
                }
            }
            if (!expect(QLatin1Char(')')))
                return -1;
        } else {
            t.fn = Term::Field;
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
                    t.field = i;
            if (t.field < 0) {
                error = QStringLiteral("нет поля %1").arg(n);
                return -1;
            }
            if (!used.contains(t.field))
                used.append(t.field);
        }
        terms.push_back(t);
        return int(terms.size()) - 1;
    }

    // Width of a term's text (memo text counts as its field's width; keys
    // are cut to the bound anyway).
    int widthOf(int i) const
    {
        const Term &t = terms[size_t(i)];
        switch (t.fn) {
        case Term::Field: {
            const FieldDef &f = fields[t.field];
            return f.kind() == FieldKind::Date ? 8 : qMax(1, f.length);
        }
        case Term::Upper: return widthOf(t.inner);
        case Term::Dtos: return qMax(8, widthOf(t.inner));
        case Term::Str: return t.width;
        // Without a count the rest of the text from start remains: a width of 20 with start 5
        // leaves 16, and a start past the end leaves 0.
        case Term::Substr: return t.count >= 0 ? t.count : qMax(0, widthOf(t.inner) - t.start + 1);
        }
        return 0;
    }

    // Text of a term as dBase builds keys.
    QString textOf(int i, const ValueOf &valueOf) const
    {
        const Term &t = terms[size_t(i)];
        switch (t.fn) {
        case Term::Field: {
            const FieldDef &f = fields[t.field];
            const QVariant v = valueOf(t.field);
            switch (f.kind()) {
            case FieldKind::Date:
                return v.isNull() ? QString(8, QLatin1Char(' ')) : v.toDate().toString(QStringLiteral("yyyyMMdd"));
            case FieldKind::SmallInt:
            case FieldKind::Integer:
            case FieldKind::Float: {
                const QString s = v.isNull() ? QString() : NumberText::formatFixed(v.toDouble(), f.decimals);
                // Blanks on the left line up the digits: with length 4 and no decimals, 5 gets
                // three blanks and 12 gets two, so 5 orders before 12 as text too. An empty number
                // is all blanks.
                return s.rightJustified(f.length, QLatin1Char(' '));
            }
            case FieldKind::Logical:
                return v.isNull() ? QStringLiteral(" ") : (v.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
            default:
                // Only 'C' fields are padded to full width, so that the next part starts at the
                // same place in every key; other texts go in at their own length.
                return v.toString().leftJustified(f.type == 'C' ? f.length : 0, QLatin1Char(' '));
            }
        }
        case Term::Upper:
            return textOf(t.inner, valueOf).toUpper();
        case Term::Dtos: {
            const Term &in = terms[size_t(t.inner)];
            if (in.fn == Term::Field && fields[in.field].kind() == FieldKind::Date) {
                const QVariant v = valueOf(in.field);
                return v.isNull() ? QString(8, QLatin1Char(' ')) : v.toDate().toString(QStringLiteral("yyyyMMdd"));
            }
            return textOf(t.inner, valueOf);
        }
        case Term::Str: {
            const Term &in = terms[size_t(t.inner)];
            double x = 0;
            if (in.fn == Term::Field) {
                const QVariant v = valueOf(in.field);
                // An empty number counts as 0 here, while the same field without STR gives blanks.
                x = v.isNull() ? 0 : v.toDouble();
            } else {
                x = NumberText::parse(textOf(t.inner, valueOf).trimmed()).value_or(0);
            }
            QString s = NumberText::formatFixed(x, t.decimals);
            // A number that does not fit becomes asterisks to keep the width: 1234.5 with width 5
            // and 2 decimals needs 7 characters, so the key gets five asterisks.
            if (s.size() > t.width)
                return QString(t.width, QLatin1Char('*'));
            return s.rightJustified(t.width, QLatin1Char(' '));
        }
        case Term::Substr: {
            const QString s = textOf(t.inner, valueOf);
            QString part = s.mid(t.start - 1, t.count);
            // A short result is padded so that the part keeps its width: SUBSTR(X,2,3) of the text
            // AB gives B and two blanks. Without a count nothing is padded.
            if (t.count >= 0 && part.size() < t.count)
                part = part.leftJustified(t.count, QLatin1Char(' '));
            return part;
        }
        }
        return QString();
    }
};

IndexKey::IndexKey() : d(std::make_unique<Impl>()) {}
IndexKey::~IndexKey() = default;
IndexKey::IndexKey(IndexKey &&) noexcept = default;
IndexKey &IndexKey::operator=(IndexKey &&) noexcept = default;

// Reads terms separated by "+" or ";" until the text ends. An empty expression and a trailing
// separator are both refused, since term finds no name there. On failure d is untouched, so the
// previous key stays in use.
bool IndexKey::parse(const QString &expression, const FieldDefs &fields, QString *error)
{
    auto p = std::make_unique<Impl>();
    p->fields = fields;
    p->src = expression;
    for (;;) {
        const int t = p->term();
        if (t < 0) {
            if (error)
                *error = p->error;
            return false;
        }
        p->parts.append(t);
        if (p->parts.size() > kMaxParts) {
            if (error)
                *error = QStringLiteral("в ключе больше %1 частей").arg(kMaxParts);
            return false;
        }
        p->skip();
        if (p->at >= p->src.size())
            break;
        const QChar c = p->src.at(p->at);
        // A list of field names ("FAM;IMA") means the same as FAM+IMA.
        if (c == QLatin1Char('+') || c == QLatin1Char(';')) {
            ++p->at;
            continue;
        }
        if (error)
            *error = QStringLiteral("лишний текст в ключе (позиция %1)").arg(p->at + 1);
        return false;
    }
    int width = 0;
    for (int part : p->parts)
        width += p->widthOf(part);
    if (width > kMaxKeyLength) {
        if (error)
            *error = QStringLiteral("ключ индекса длиннее %1 знаков").arg(kMaxKeyLength);
        return false;
    }
    // Only a bare numeric field makes a numeric key: with OKLAD numeric, OKLAD alone does, while
    // STR(OKLAD) and OKLAD+FAM give text.
    if (p->parts.size() == 1) {
        const Term &t = p->terms[size_t(p->parts[0])];
        p->numeric = t.fn == Term::Field && ::isNumeric(fields[t.field].kind());
    }
    d = std::move(p);
    return true;
}

bool IndexKey::isNumeric() const { return d->numeric; }

QVariant IndexKey::keyOf(const ValueOf &valueOf) const
{
    if (d->numeric) {
        const QVariant v = valueOf(d->terms[size_t(d->parts[0])].field);
        return v.isNull() ? -std::numeric_limits<double>::infinity() : v.toDouble();
    }
    QString key;
    for (int p : d->parts) {
        key += d->textOf(p, valueOf);
        // Parts after the cut are not built at all, and two keys alike in their first 1024
        // characters become equal.
        if (key.size() > kMaxKeyLength) {
            key.truncate(kMaxKeyLength);
            break;
        }
    }
    return key;
}

QList<int> IndexKey::fieldsUsed() const { return d->used; }
