#include "ScriptValue.h"

#include <cstring>

#include "platform/os/NumberText.h"

#include <cmath>

QString scriptNumberText(double value)
{
    const double a = std::fabs(value);
    // The shared formatter switches to the exponent below 0.0001; the
    // interpreter's values keep the fixed form down to 0.00001.
    if (a >= 1e-5 && a < 1e-4) {
        QString s = NumberText::formatFixed(value, 19);
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
        return s;
    }
    return NumberText::format(value);
}

ScriptValue ScriptValue::numberWithText(double value)
{
    ScriptValue v;
    v.m_text = scriptNumberText(value);
    return v;
}

ScriptValue ScriptValue::string(const QString &content)
{
    ScriptValue v;
    v.m_text = content;
    v.m_bits = Str | NoNumber;
    return v;
}

ScriptValue ScriptValue::string(QString &&content)
{
    ScriptValue v;
    v.m_text = std::move(content);
    v.m_bits = Str | NoNumber;
    return v;
}

ScriptValue ScriptValue::logical(bool value)
{
    static const QString t = QStringLiteral(".T."), f = QStringLiteral(".F.");
    return ScriptValue(value ? t : f);
}

char scriptTypeOf(const QString &s)
{
    if (s.isEmpty())
        return 'U';
    const QChar c = s.at(0);
    if (c == ScriptCodes::Quote)
        return 'C';
    if (s.size() == 10 && s.at(2) == u'.' && s.at(5) == u'.')
        return 'D';
    if ((c >= u'0' && c <= u'9') || c == u'-')
        return 'N';
    if (s.size() == 3 && c == u'.' && s.at(2) == u'.' && (s.at(1) == u'T' || s.at(1) == u'F'))
        return 'B';
    return 'U';
}

std::optional<double> ScriptValue::parseNumber() const
{
    const auto n = NumberText::parse(m_text);
    m_bits |= n ? Known : NoNumber;
    m_num = n ? *n : 0;
    return n;
}

QString ScriptValue::plainOfText() const
{
    // A text that begins with the quote code without ending in one (a
    // string function's bare result can be such) loses its two ends too.
    const QString &t = text();
    if (!t.isEmpty() && t.at(0) == ScriptCodes::Quote)
        return t.size() >= 2 ? t.mid(1, t.size() - 2) : QString();
    return t;
}

QString ScriptValue::quoted() const
{
    QString s;
    s.reserve(m_text.size() + 2);
    s += ScriptCodes::Quote;
    s += m_text;
    s += ScriptCodes::Quote;
    return s;
}

QString ScriptValue::withoutQuoteCodes() const
{
    QString t = m_bits & Str ? m_text : text();
    t.remove(ScriptCodes::Quote);
    return t;
}

bool ScriptValue::textEquals(const QString &t) const
{
    if (m_bits & Str)
        return t.size() == m_text.size() + 2 && t.front() == ScriptCodes::Quote && t.back() == ScriptCodes::Quote &&
               QStringView(t).sliced(1, m_text.size()) == m_text;
    if (m_bits & Lazy) {
        // Numbers begin with a digit or a minus; whole ones are digits.
        if (t.isEmpty() || (!(m_bits & Fraction) && t.size() > 17) ||
            !(t.front() == u'-' || (t.front() >= u'0' && t.front() <= u'9')))
            return false;
    }
    return text() == t;
}

void ScriptValue::appendString(const ScriptValue &s)
{
    dropQuoted();
    // The characters themselves, copied into the room the text grows by:
    // the string class's own append of a string asks again what this one
    // has already told. (The size grows by half again when it must, so a
    // text built piece by piece is copied a bounded number of times.)
    const qsizetype n = s.m_text.size();
    if (n == 0)
        return;
    if (&s == this) {
        m_text.append(QString(m_text));
        return;
    }
    const qsizetype at = m_text.size();
    m_text.resize(at + n);
    copyChars(m_text.data() + at, s.m_text.constData(), n);
}
