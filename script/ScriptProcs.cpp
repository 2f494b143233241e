/*
 * Trims text by two rules, blanks alone or everything up to code 32, and reads whole numbers
 * strictly, giving nothing rather than a partial value.
 */
#include "ScriptProcs.h"


namespace ScriptProcs {

QString trimBlanks(const QString &text)
{
    return trimWhere(text, [](QChar c) { return c == u' '; });
}

QString trimControls(const QString &text)
{
    return trimWhere(text, [](QChar c) { return c.unicode() <= 32; });
}

std::optional<qint64> parseWhole(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    bool neg = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        neg = text.at(i++) == u'-';
    if (i == n)
        return std::nullopt;
    qint64 v = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tested before the multiplication: v is at most 2^53 here, so ten times it plus a digit
        // stays well inside qint64.
        if (v > (qint64(1) << 53))
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return neg ? -v : v;
}

} // namespace ScriptProcs
