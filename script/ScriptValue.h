#pragma once
// A value of the script language. Every value is a text whose kind is read
// from its form; the number parsed from the text is kept beside it so that
// loops do not convert the same text again and again. A number made by an
// operation may carry only its number until someone needs the text: a
// whole number below 1E15, whose text is its digits, or a fraction in the
// stored form (storedNumber), whose text its number is read from.
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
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

// Whether x is a whole number below 1E15 (in magnitude): such a number is
// written as its digits. A conversion to a whole type tells it in two
// instructions, where the machine's trunc takes many.
inline bool wholeBelow1E15(double x)
{
    return std::fabs(x) < 1e15 && x == double(static_cast<long long>(x));
}

// The stored form of a whole number below 1E15, as every number the
// interpreter keeps is in its stored form: no "-0". (Of a fraction, its 15
// significant digits: stored() of the run's parts.)
[[gnu::always_inline]] constexpr double storedWhole(double x)
{
    return x + 0.0; // -0 + 0 is 0
}

// General number text of the interpreter: 15 significant digits, "." as
// the point, exponent form from 1E15 up and below 0.00001.
QString scriptNumberText(double value);

class ScriptValue
{
public:
    ScriptValue() = default;
    // A value of the given text. A well-formed string (a quote code at
    // both ends) keeps only its content, so that its plain value, its
    // length and appending to it cost no copy of the whole text.
    ScriptValue(const QString &text) : m_text(text) { takeString(); }
    ScriptValue(QString &&text) : m_text(std::move(text)) { takeString(); }
    // A copy shares the text; the quoted form of a string is written
    // again when the copy is asked for it.
    ScriptValue(const ScriptValue &o) : m_num(o.m_num), m_bits(o.m_bits)
    {
        if (!o.m_text.isNull())
            m_text = o.m_text;
    }
    // A move leaves the other value its kind and number, its text gone.
    ScriptValue(ScriptValue &&o) noexcept
        : m_text(std::move(o.m_text)), m_num(o.m_num), m_quoted(std::exchange(o.m_quoted, nullptr)), m_bits(o.m_bits)
    {
    }
    ~ScriptValue() { delete m_quoted; }
    ScriptValue &operator=(ScriptValue &&o) noexcept
    {
        m_text = std::move(o.m_text);
        if (m_quoted != o.m_quoted) {
            dropQuoted();
            m_quoted = std::exchange(o.m_quoted, nullptr);
        }
        m_num = o.m_num;
        m_bits = o.m_bits;
        return *this;
    }
    // A copy: the text a number does not have is not asked of the string
    // class (its assignment is not inline).
    ScriptValue &operator=(const ScriptValue &o)
    {
        if (!o.m_text.isNull())
            m_text = o.m_text;
        else if (!m_text.isNull())
            m_text = QString();
        dropQuoted();
        m_num = o.m_num;
        m_bits = o.m_bits;
        return *this;
    }

    // A number result of an operation, in the interpreter's number form:
    // its number is the number its text reads as.
    // Inline: every operation's result is made here.
    static ScriptValue number(double value)
    {
        value = storedWhole(value);
        if (!wholeBelow1E15(value))
            return numberWithText(value);
        ScriptValue v;
        v.m_num = value;
        v.m_bits = Lazy | Known;
        return v;
    }
    // The same for a number already in that form (a number of at most 15
    // significant digits, which its text reads back as): its number is
    // kept, so that nobody reads the text again for it; the text of a
    // fraction is written when asked for, as number() writes it.
    static ScriptValue storedNumber(double value)
    {
        ScriptValue v;
        v.m_num = storedWhole(value);
        v.m_bits = wholeBelow1E15(value) ? Lazy | Known : Lazy | Fraction | Known;
        return v;
    }
    static ScriptValue string(const QString &content); // wrapped in quote codes
    static ScriptValue string(QString &&content);
    // A string of the n characters at from, made in the room a string let
    // go left behind (see leaveRoom) when there is one: a short piece then
    // costs no allocation, nor its release the next time.
    static ScriptValue piece(const QChar *from, qsizetype n, QString &room)
    {
        QString t = std::move(room);
        t.resize(n);
        copyChars(t.data(), from, n);
        return string(std::move(t));
    }
    // n characters copied; a piece of a few by moves of its size, where the
    // general copy's call and setting up cost more than the copy.
    static void copyChars(QChar *to, const QChar *from, qsizetype n)
    {
        switch (n) {
        case 1: std::memcpy(to, from, 2); break;
        case 2: std::memcpy(to, from, 4); break;
        case 3: std::memcpy(to, from, 6); break;
        case 4: std::memcpy(to, from, 8); break;
        default: std::memcpy(to, from, size_t(n) * sizeof(QChar)); break;
        }
    }
    // A string that is being let go leaves its storage in room when nobody
    // else holds it and a short piece is all it was made for; the value
    // itself is not to be read again.
    void leaveRoom(QString &room)
    {
        if ((m_bits & Str) && room.isNull() && m_text.isDetached() && m_text.capacity() <= RoomKept)
            room = std::move(m_text);
    }
    static constexpr qsizetype RoomKept = 64;
    static ScriptValue logical(bool value);

    // The whole text, quote codes included.
    const QString &text() const
    {
        if (m_bits & Lazy) {
            m_text = scriptNumberText(m_num);
            m_bits &= ~(Lazy | Fraction);
        }
        if (m_bits & Str) {
            if (!m_quoted)
                m_quoted = new QString(quoted());
            return *m_quoted;
        }
        return m_text;
    }
    bool isEmpty() const { return !(m_bits & (Lazy | Str)) && m_text.isEmpty(); }
    // A number whose text has not been written yet (it has no blanks):
    // whole, or a fraction in the stored form.
    bool isPendingNumber() const { return m_bits & Lazy; }
    // A string kept as its content (the text has a quote code at both ends).
    bool isString() const { return m_bits & Str; }
    // The content of a string between its quote codes.
    const QString &content() const { return m_text; }
    // First character, or 0 for the empty value.
    QChar first() const
    {
        if (m_bits & Lazy)
            return m_num < 0 ? QChar(u'-') : QChar(u'0');
        if (m_bits & Str)
            return ScriptCodes::Quote;
        return m_text.isEmpty() ? QChar(0) : m_text.at(0);
    }
    // Type code: 'C', 'D', 'N', 'B' or 'U'.
    char type() const { return m_bits & Lazy ? 'N' : m_bits & Str ? 'C' : scriptTypeOf(m_text); }
    // The text read as a floating-point number ("." as the point); nothing
    // when it is no number.
    std::optional<double> toNumber() const
    {
        // Inline, so that loops over known numbers pass no optional
        // through memory.
        if (m_bits & Known)
            return m_num;
        if (m_bits & NoNumber)
            return std::nullopt;
        return parseNumber();
    }
    // The same as toNumber, for hot loops: no optional at all.
    bool readNumber(double &out) const
    {
        if (!(m_bits & (Known | NoNumber)))
            parseNumber();
        out = m_num;
        return m_bits & Known;
    }
    // A whole number below 1E15 whose text is its digits: the number.
    bool readWhole(qint64 &out) const
    {
        if ((m_bits & (Lazy | Fraction)) != Lazy)
            return false;
        out = qint64(m_num);
        return true;
    }
    // Whether both values are texts (no string, no pending number) sharing
    // their characters: the same value, told without comparing the texts.
    bool sharesTextWith(const ScriptValue &o) const
    {
        return !((m_bits | o.m_bits) & (Lazy | Str)) && m_text.constData() == o.m_text.constData() &&
               m_text.size() == o.m_text.size();
    }
    // A number whose text is not written yet: the whole number below 1E15.
    bool readPending(double &out) const
    {
        out = m_num;
        return m_bits == (Lazy | Known); // a pending number's number is always known
    }
    // A whole number whose text is not written yet, one added in place
    // while the sum stays below 1E15: the sum in now. False, nothing
    // changed, for any other value.
    bool countOn(qint64 &now)
    {
        if ((m_bits & (Lazy | Fraction)) != Lazy || !(m_num + 1 < 1e15))
            return false;
        m_num += 1; // exact, and never -0
        m_bits = Lazy | Known;
        now = qint64(m_num);
        return true;
    }
    // A whole number whose text is not written yet becomes the whole number
    // below 1E15 given (not -0) in place; false, nothing changed, for any
    // other value.
    [[gnu::always_inline]] bool replacePendingWhole(double value)
    {
        if (m_bits != (Lazy | Known)) [[unlikely]]
            return false;
        m_num = value;
        return true;
    }
    // setWhole of a value known to be a whole number below 1E15, not -0.
    [[gnu::always_inline]] void assignWhole(double value)
    {
        // A number whose text is not written yet has nothing else to clear,
        // nor has the empty value.
        if (!(m_bits & Lazy) && (!m_text.isNull() || m_quoted))
            dropTexts();
        m_num = value;
        m_bits = Lazy | Known;
    }
    // Becomes the number result value, as number(value) would make it, in
    // place. False (nothing changed) when value is no whole number below 1E15.
    bool setWhole(double value)
    {
        if (!wholeBelow1E15(value))
            return false;
        dropTexts();
        m_num = storedWhole(value);
        m_bits = Lazy | Known;
        return true;
    }
    // Becomes the empty value; a value that holds no text frees nothing.
    [[gnu::always_inline]] void release()
    {
        // A number whose text is not written yet holds no text to free,
        // nor does the empty value.
        if (!(m_bits & Lazy) && (!m_text.isNull() || m_quoted))
            dropTexts();
        m_num = 0;
        m_bits = 0;
    }
    // Plain value: a string loses its first and last character.
    QString plain() const
    {
        if (m_bits & Str)
            return m_text;
        return plainOfText();
    }
    // The text with every quote code removed.
    QString withoutQuoteCodes() const;
    // Whether the whole text equals t, without writing the text of a
    // string or a number.
    bool textEquals(const QString &t) const;
    // This string followed by the content of s (both strings): the text
    // grows in place when nobody else holds it.
    void appendString(const ScriptValue &s);

private:
    // What the value is: a number whose text is not written yet (whole
    // below 1E15 unless Fraction), a string kept as its content, and
    // whether its text reads as a number (Known, its number in m_num) or
    // not (NoNumber); neither until someone asks.
    enum Bits : std::uint8_t { Lazy = 1, Fraction = 2, Str = 4, Known = 8, NoNumber = 16 };
    void dropQuoted()
    {
        if (m_quoted) [[unlikely]] {
            delete m_quoted;
            m_quoted = nullptr;
        }
    }
    void dropTexts()
    {
        if (!m_text.isNull())
            m_text = QString();
        dropQuoted();
    }
    void takeString()
    {
        // Read through a const view: a shared text must not be detached.
        const QString &t = m_text;
        const qsizetype n = t.size();
        if (n >= 2 && t.at(0) == ScriptCodes::Quote && t.at(n - 1) == ScriptCodes::Quote) {
            m_text = m_text.sliced(1, n - 2);
            m_bits = Str | NoNumber;
        }
    }
    static ScriptValue numberWithText(double value);
    QString quoted() const;
    QString plainOfText() const;
    std::optional<double> parseNumber() const;

    mutable QString m_text; // the text; of a string, its content
    mutable double m_num = 0;
    mutable QString *m_quoted = nullptr; // of a string, its whole text once asked for
    mutable std::uint8_t m_bits = 0;
};
