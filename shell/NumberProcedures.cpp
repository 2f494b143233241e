/*
 * Converts between numbers and their texts, rounds, groups digits and applies the four arithmetic
 * operators. There are two ways of reading: TextToNumber takes what it can from the front of a
 * text and otherwise gives 0, while TextToFloatOrZero and TextToInteger raise ProcedureError with
 * the NotANumberMessage text. FormatByMask goes the other way and uses GroupThousands before it
 * pads to the mask.
 */
#include "NumberProcedures.h"

#include "ProcedureError.h"
#include "TextProcedures.h"
#include "platform/os/NumberText.h"

#include <cmath>

double RoundDigits(int digits, double x)
{
    // A negative digit count is treated as 0.
    return NumberText::roundDigits(x, digits > 0 ? digits : 0);
}

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Length of the longest prefix of s that reads as a number.
qsizetype numberPrefix(const QString &s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    if (i < n && (s.at(i) == u'+' || s.at(i) == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s.at(i))) {
        ++i;
        ++digits;
    }
    // good is the end of the longest number found so far, while i runs ahead. In "12e+" it stays
    // at 2 because the exponent has no digit; in "12e+5x" it moves to 5.
    qsizetype good = digits > 0 ? i : 0;
    if (i < n && s.at(i) == u'.') {
        ++i;
        while (i < n && isDigit(s.at(i))) {
            ++i;
            ++digits;
        }
        // Digits on either side of the point are enough, so "5." and ".5" both count, but a lone
        // "." does not.
        if (digits > 0)
            good = i;
    }
    if (digits == 0)
        return 0;
    if (i < n && (s.at(i) == u'e' || s.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (s.at(j) == u'+' || s.at(j) == u'-'))
            ++j;
        qsizetype expDigits = 0;
        while (j < n && isDigit(s.at(j))) {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            good = j;
    }
    return good;
}

} // namespace

double TextToNumber(const QString &text)
{
    QString s = text;
    // Blanks go first, so a grouped text such as "1 234.50" reads as one number; "12.5 kg" becomes
    // "12.5kg" and is cut to "12.5".
    s.remove(u' ');
    const qsizetype len = numberPrefix(s);
    if (len == 0)
        return 0;
    const auto v = NumberText::parse(QStringView(s).left(len));
    return v ? *v : 0;
}

double TextToFloatOrZero(const QString &text)
{
    // Only a blank text means 0 here; any other text that does not parse raises the error, quoted
    // as it was entered.
    if (IsBlank(text))
        return 0;
    const auto v = NumberText::parse(TrimText(text));
    if (!v)
        throw ProcedureError(NotANumberMessage(text));
    return *v;
}

QString NotANumberMessage(const QString &text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\" - неверное число");
}

int TextToInteger(const QString &text)
{
    const QString t = TrimText(text);
    const qsizetype first = !t.isEmpty() && (t.at(0) == u'-' || t.at(0) == u'+') ? 1 : 0;
    // A lone sign or an empty text has no digits after first and is refused, and so is any point
    // or inner blank.
    bool digits = t.size() > first;
    for (qsizetype i = first; i < t.size() && digits; ++i)
        digits = isDigit(t.at(i));
    bool ok = false;
    // toInt also reports overflow through ok, so "3000000000" raises the error although it is all
    // digits.
    const int v = digits ? t.toInt(&ok) : 0;
    if (!ok)
        throw ProcedureError(NotANumberMessage(text));
    return v;
}

QString GroupThousands(const QString &text, int mode)
{
    QString intPart = text;
    QString decPart;
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        decPart = AllTrim(text.mid(dot));
        intPart = text.left(dot);
    }
    intPart = AllTrim(intPart);
    QString grouped;
    int copied = 0;
    for (qsizetype i = intPart.size() - 1; i >= 0; --i) {
        grouped.prepend(intPart.at(i));
        // Counting runs from the right: "1234567.5" gives "1 234 567.5". When the length is a
        // multiple of three, a leading blank stays: "123456" gives " 123 456".
        if (++copied % 3 == 0)
            grouped.prepend(u' ');
    }
    QString r = grouped + decPart;
    if (mode == 1) {
        const qsizetype p = r.indexOf(u'.');
        if (p < 0)
            r += QStringLiteral(".00");
        else if (r.size() - p - 1 == 1)
            r += u'0';
    }
    return r;
}

QString FormatByMask(const QString &mask, double x)
{
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 as well as
    // magnitudes below 0.0001.
    if (!(std::fabs(x) * 10000 >= 1))
        x = 0;
    QString t = NumberText::format(x);
    t.replace(u',', u'.');
    t = TrimText(t);
    t.remove(u' ');
    t = GroupThousands(t, 0);
    if (!t.contains(u'.'))
        t += u'.';
    // Positions count from 1 here, with 0 for a character that is absent; a mask without a point
    // therefore gives a negative pad and no blanks.
    const qsizetype maskDot = mask.indexOf(u'.') + 1;
    const qsizetype maskSemi = mask.indexOf(u';') + 1;
    const qsizetype textDot = t.indexOf(u'.') + 1;
    // The extra 1 is the backslash before the mask's point: with "####9\.99;1; " and "12.5", 7 - 3
    // - 1 gives 3 blanks.
    const qsizetype pad = maskDot - textDot - 1;
    if (pad > 0)
        t.prepend(QString(pad, u' '));
    const qsizetype decimals = maskSemi - maskDot - 1;
    if (decimals > 0) {
        // Zeros are only added: two mask decimals turn "12.5" into "12.50", while longer decimals
        // stay uncut.
        const qsizetype have = std::min<qsizetype>(TrimText(t.mid(t.indexOf(u'.') + 1)).size(), decimals);
        for (qsizetype k = have; k < decimals; ++k)
            t += u'0';
    }
    return t;
}

QString IntegerEditText(const QString &text)
{
    QString t = AllTrim(text);
    // A sign may stand before the digits: a stored -5 stays -5.
    const qsizetype first = (!t.isEmpty() && (t.at(0) == u'-' || t.at(0) == u'+')) ? 1 : 0;
    // Only the first character after the sign is tested; "", "-" and "abc" all become "0".
    if (t.size() <= first || !isDigit(t.at(first)))
        t = QStringLiteral("0");
    return QString(12, u' ') + t;
}

double ApplyOperator(const QString &op, double a, double b)
{
    if (op == u"+")
        return a + b;
    if (op == u"-")
        return a - b;
    if (op == u"*")
        return a * b;
    if (op == u"/") {
        // Floating-point division would quietly give infinity or NaN, so a zero divisor raises an
        // error instead.
        if (b == 0)
            throw ProcedureError(QStringLiteral("Деление на ноль"));
        return a / b;
    }
    // An unknown operator gives 0 and no error.
    return 0;
}
