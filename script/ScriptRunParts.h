#pragma once
// What the units of the interpreter's run share: the bounds of an
// expression and of a text, and the small readings of values that every
// pass makes (value starts, logical values, the text a user is shown).
#include "ScriptOperators.h"
#include "ScriptValue.h"
#include "platform/os/NumberText.h"

#include <QString>
#include <cmath>

namespace ScriptRunParts {

using namespace ScriptCodes;

inline constexpr int MaxSlots = 201;
// Bounds that keep a runaway script from eating the machine's memory.
inline constexpr qsizetype MaxTextLength = 64 * 1024 * 1024;
inline constexpr qint64 MaxArrayElements = 1000000; // of every array of a run together

// Whether "+" may join two texts of a and b characters (a string's with
// its quote codes): the two of them within the longest text. The passes
// and the text appended in place refuse at the same length.
inline bool joinFits(qsizetype a, qsizetype b)
{
    return a + b <= MaxTextLength;
}

inline bool startsValue(QChar c)
{
    return c == Quote || (c >= u'0' && c <= u'9') || c == u'-';
}

inline const QString &trueText()
{
    static const QString t = ScriptValue::logical(true).text(); // shares its characters
    return t;
}
inline const QString &falseText()
{
    static const QString f = ScriptValue::logical(false).text();
    return f;
}

// Logical results share the texts above, so most tests end at the pointer.
inline bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Whether a value is the logical value of text t (".T." or ".F."): strings
// and numbers never are, and their texts are not written for the test.
inline bool isLogical(const ScriptValue &v, const QString &t)
{
    return !v.isString() && !v.isPendingNumber() && sameText(v.text(), t);
}

// A value that a group or an assignment takes as it is, with no lookup.
inline bool needsNoLookup(const ScriptValue &v)
{
    return v.isEmpty() || startsValue(v.first());
}

// A value as the lookup gives it, with no blanks at its ends to trim.
inline bool untrimmed(const ScriptValue &v)
{
    if (v.isPendingNumber() || v.isString())
        return true;
    const QString &t = v.text();
    return t.isEmpty() || (t.front() != u' ' && t.back() != u' ');
}

// The operator a value's text reads as; strings and numbers are none.
inline unsigned char opOfValue(const ScriptValue &v)
{
    return v.isPendingNumber() || v.isString() ? 0 : ScriptOperators::opOf(v.text());
}

// Quote codes shown as the "'" the script wrote.
inline QString shown(QString text)
{
    text.replace(Quote, u'\'');
    return text;
}

// The number of a value that the operator passes read as a number as it
// stands: blanks at its ends would be trimmed by the lookup first.
inline bool plainNumber(const ScriptValue &v, double &out)
{
    if (v.isPendingNumber())
        return v.readNumber(out);
    if (v.isString())
        return false;
    const QString &s = v.text();
    if (s.isEmpty() || s.front() == u' ' || s.back() == u' ')
        return false;
    return v.type() == 'N' && v.readNumber(out);
}

// A result as the general passes store it, through the number form of the
// language: a fraction keeps 15 significant digits.
inline double stored(double x)
{
    if (wholeBelow1E15(x))
        return storedWhole(x);
    return *NumberText::parse(scriptNumberText(x));
}

// Whether INT of x's stored form is INT of x itself, so that INT may take x
// as it is: true unless the 15 digits round x up to the next whole number,
// which only a number this close to one can be.
inline bool wholePartKeptStored(double x)
{
    return std::fabs(x) < 1e15 && 1 - std::fabs(x - std::trunc(x)) > std::fabs(x) * 1e-13;
}

} // namespace ScriptRunParts
