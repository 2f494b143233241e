#pragma once
// A value of the script language. Every value is a text whose kind is read
// from its form; the number parsed from the text is kept beside it so that
// loops do not convert the same text again and again. A number made by an
// operation may carry only its number until someone needs the text: such a
// number is always a whole number below 1E15, whose text is its digits.
#include <QString>
#include <optional>

// Type code of a value text: 'C', 'D', 'N', 'B' or 'U'.
char scriptTypeOf(const QString &text);

namespace ScriptCodes {
inline constexpr QChar Quote = QChar(21);     // stands for "'" inside the interpreter
inline constexpr QChar Plus = QChar(1);
inline constexpr QChar Minus = QChar(2);
inline constexpr QChar Times = QChar(3);
inline constexpr QChar Divide = QChar(4);
inline constexpr QChar Power = QChar(5);
inline constexpr QChar Open = QChar(6);
inline constexpr QChar Close = QChar(7);
inline constexpr QChar IndexOpen = QChar(8);
inline constexpr QChar Comma = QChar(11);
inline constexpr QChar Colon = QChar(15);
inline constexpr QChar Equal = QChar(16);
inline constexpr QChar Greater = QChar(17);
inline constexpr QChar Less = QChar(18);
inline constexpr QChar IndexClose = QChar(28);
} // namespace ScriptCodes

// General number text of the interpreter: 15 significant digits, "." as
// the point, exponent form from 1E15 up and below 0.00001.
QString scriptNumberText(double value);

class ScriptValue
{
public:
    ScriptValue() = default;
    ScriptValue(const QString &text) : m_text(text) {}
    ScriptValue(QString &&text) : m_text(std::move(text)) {}

    // A number result of an operation, in the interpreter's number form:
    // its number is the number its text reads as.
    static ScriptValue number(double value);
    static ScriptValue string(const QString &content); // wrapped in quote codes
    static ScriptValue logical(bool value);

    const QString &text() const
    {
        if (m_lazyText) {
            m_text = scriptNumberText(m_num);
            m_lazyText = false;
        }
        return m_text;
    }
    bool isEmpty() const { return !m_lazyText && m_text.isEmpty(); }
    // A number whose text has not been written yet (it has no blanks).
    bool isPendingNumber() const { return m_lazyText; }
    // First character, or 0 for the empty value.
    QChar first() const
    {
        if (m_lazyText)
            return m_num < 0 ? QChar(u'-') : QChar(u'0');
        return m_text.isEmpty() ? QChar(0) : m_text.at(0);
    }
    // Type code: 'C', 'D', 'N', 'B' or 'U'.
    char type() const { return m_lazyText ? 'N' : scriptTypeOf(m_text); }
    // The text read as a floating-point number ("." as the point); nothing
    // when it is no number.
    std::optional<double> toNumber() const
    {
        // Inline, so that loops over known numbers pass no optional
        // through memory.
        if (m_numState > 0)
            return m_num;
        if (m_numState < 0)
            return std::nullopt;
        return parseNumber();
    }
    // The same as toNumber, for hot loops: no optional at all.
    bool readNumber(double &out) const
    {
        if (m_numState == 0)
            parseNumber();
        out = m_num;
        return m_numState > 0;
    }
    // Plain value: a string loses its first and last character.
    QString plain() const;

private:
    std::optional<double> parseNumber() const;

    mutable QString m_text;
    mutable double m_num = 0;
    mutable bool m_lazyText = false;
    mutable signed char m_numState = 0; // 0 unknown, 1 number, -1 no number
};

