#pragma once
// Text, number and date helpers of the interpreter that sit below the
// shared procedures: exact trims, whole-number reading, file text.
#include <QString>
#include <optional>

namespace ScriptProcs {

// The text without the characters at either end that cut(c) is true for.
template <typename Cut>
QString trimWhere(const QString &text, Cut cut)
{
    qsizetype b = 0, e = text.size();
    while (b < e && cut(text.at(b)))
        ++b;
    while (e > b && cut(text.at(e - 1)))
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

// -1, 0 or 1 as a is before, the same as or after b.
template <typename T>
[[gnu::always_inline]] inline int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Blanks (code 32) only.
QString trimBlanks(const QString &text);
// Everything of code 32 and below.
QString trimControls(const QString &text);

// A whole number as the platform reads one: optional blanks before, an
// optional sign, digits. Nothing when the text is no whole number.
std::optional<qint64> parseWhole(QStringView text);

} // namespace ScriptProcs
