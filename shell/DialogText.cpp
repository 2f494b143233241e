/*
 * Trims, groups, reads and lays out texts and numbers for dialogs, and supplies upper-case month
 * names. Reading and printing of numbers rest on NumberText; the code around it strips blanks,
 * completes a bare point and pads to a mask. formatByMask builds on groupThousands in mode 0, and
 * the padding is worked out only after the grouping blanks are in. Input that cannot be used gives
 * 0 or an empty text, not an error.
 */
#include "DialogText.h"

#include "platform/os/NumberText.h"

#include <cmath>

namespace DialogText {

bool isBlank(const QString &s) { return trimText(s).isEmpty(); }

// Tabs, line ends and other control characters go along with blanks; a no-break space (code 160)
// stays.
QString trimText(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

QString groupThousands(const QString &text, int mode)
{
    QString intPart = text, decPart;
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        // The decimal part keeps its point, so it can be appended as it is and its digits are
        // never grouped.
        decPart = trimText(text.mid(dot));
        intPart = trimText(text.left(dot));
    }
    QString r;
    int copied = 0;
    for (qsizetype i = intPart.size() - 1; i >= 0; --i) {
        r.prepend(intPart[i]);
        // A blank goes in after every third character from the right, also when none follows:
        // "1234" gives "1 234", "123456" gives " 123 456" with a leading blank.
        if (++copied % 3 == 0)
            r.prepend(u' ');
    }
    r += decPart;
    // Pads without rounding or cutting: "5" becomes "5.00", "5.2" becomes "5.20", "5.123" stays.
    if (mode == 1) {
        const qsizetype p = r.indexOf(u'.');
        if (p < 0)
            r += QStringLiteral(".00");
        else if (r.size() - p - 1 == 1)
            r += u'0';
    }
    return r;
}

double textToNumber(const QString &text)
{
    QString s = text;
    s.remove(u' ');
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto isDigit = [&](qsizetype k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    QString digits;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    while (isDigit(i))
        digits += s[i++];
    if (i < n && s[i] == u'.') {
        ++i;
        while (isDigit(i))
            digits += s[i++];
    }
    qsizetype mantissaEnd = i;
    // From here fits means that the whole text is a number; an exponent must have a digit and
    // reach the end of the text.
    bool fits = (i == n);
    if (!fits && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (isDigit(j))
            ++j;
        fits = (j == n && j > expStart);
    }
    if (fits) {
        QString norm = s.left(mantissaEnd);
        // A point with digits on one side only, or alone.
        if (digits.isEmpty())
            return 0;
        // Completes a bare point before parsing: "5." becomes "5.0", and "5.e3" becomes "5.0e3"
        // once the exponent is put back.
        if (norm.endsWith(u'.'))
            norm += u'0';
        norm += s.mid(mantissaEnd);
        if (const auto v = NumberText::parse(norm))
            return *v;
    }
    if (digits.isEmpty())
        return 0;
    if (const auto v = NumberText::parse(digits))
        return *v;
    return 0;
}

QString formatByMask(const QString &mask, double x)
{
    // Magnitudes below 0.0001 are laid out as plain zero.
    if (std::fabs(x) * 10000 < 1)
        x = 0;
    QString t = NumberText::format(x);
    t.replace(u',', u'.');
    t = t.trimmed();
    t.remove(u' ');
    t = groupThousands(t, 0);
    if (!t.contains(u'.'))
        t += u'.';
    const qsizetype maskDot = mask.indexOf(u'.');
    const qsizetype textDot = t.indexOf(u'.');
    // The extra 1 allows for the backslash before the mask's point. In "####9\.99;1; " the point
    // is at 6; in "12.5" it is at 2, so 3 blanks go in front.
    const qsizetype pad = maskDot - textDot - 1;
    if (maskDot >= 0 && pad > 0)
        t.prepend(QString(pad, u' '));
    qsizetype semi = mask.indexOf(u';');
    if (semi < 0)
        semi = mask.size();
    // Decimals are the mask characters between the point and the semicolon, or the mask's end
    // without one. For "9\.99;1; " that is 2, so "12.5" gets one zero; longer decimals are not
    // cut.
    const qsizetype decimals = maskDot >= 0 ? semi - maskDot - 1 : 0;
    const qsizetype dot = t.indexOf(u'.');
    qsizetype present = trimText(t.mid(dot + 1)).size();
    for (; present < decimals; ++present)
        t += u'0';
    return t;
}

QStringList monthNamesUpper()
{
    return {QStringLiteral("ЯНВАРЬ"), QStringLiteral("ФЕВРАЛЬ"), QStringLiteral("МАРТ"),
            QStringLiteral("АПРЕЛЬ"), QStringLiteral("МАЙ"), QStringLiteral("ИЮНЬ"),
            QStringLiteral("ИЮЛЬ"), QStringLiteral("АВГУСТ"), QStringLiteral("СЕНТЯБРЬ"),
            QStringLiteral("ОКТЯБРЬ"), QStringLiteral("НОЯБРЬ"), QStringLiteral("ДЕКАБРЬ")};
}

QString monthNameUpper(int month)
{
    return month >= 1 && month <= 12 ? monthNamesUpper().at(month - 1) : QString();
}

} // namespace DialogText
