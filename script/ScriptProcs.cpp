#include "ScriptProcs.h"


namespace ScriptProcs {

QString trimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == u' ')
        ++b;
    while (e > b && text.at(e - 1) == u' ')
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

QString trimControls(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

std::optional<qint64> parseWhole(const QString &text)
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
        if (v > (qint64(1) << 53))
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return neg ? -v : v;
}

} // namespace ScriptProcs
