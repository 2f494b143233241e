/*
 * Turns doubles into decimal text and back through charconv, which knows no locale. Fixed text is
 * first tried as an integer of scaled digits and falls back to charconv on the rounded double;
 * both ways have to give the same bytes. The reader checks the grammar itself while copying
 * accepted characters into a byte string, and only then lets from_chars compute the value. Nothing
 * is kept between calls, but rounding follows the floating-point mode of the calling thread.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace NumberText {

QString format(double value)
{
    // to_chars would write "nan" or "inf", which parse() refuses, so both become a readable zero.
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // Fifteen digits with sign, point and exponent take at most 22 characters
    // ("-1.23456789012345e-308"), so r.ec needs no check.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    // to_chars writes "1e+15" / "1e-05"; the system writes "1E15" / "1E-5".
    const auto e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = false;
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
            neg = exp[0] == '-';
            exp.erase(0, 1);
        }
        // One digit has to stay. From "1e-05" the sign goes into neg, "05" becomes "5" and the
        // result is "1E-5".
        while (exp.size() > 1 && exp[0] == '0')
            exp.erase(0, 1);
        s = mant + 'E' + (neg ? "-" : "") + exp;
    }
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

double roundDigits(double value, int decimals)
{
    if (std::isnan(value) || std::isinf(value))
        return value;
    long double scale = 1;
    for (int i = 0; i < std::abs(decimals); ++i)
        scale *= 10;
    // Negative decimals round left of the point: 1250 with -2 gives 12.5, then 12 by half to even,
    // then 1200.
    const long double x = decimals >= 0 ? (long double)value * scale : (long double)value / scale;
    const long double r = std::nearbyintl(x); // default rounding mode: half to even
    return double(decimals >= 0 ? r / scale : r * scale);
}

namespace {

// The reference: the value rounded as roundDigits rounds it, written by
// charconv with that many decimals; the general text when that overflows.
int formatFixedLong(char *out, double value, int decimals)
{
    double r = roundDigits(value, decimals);
    if (r == 0)
        r = 0.0; // no "-0.00"
    // The largest double has 309 digits before the point; with sign and point the 400 characters
    // leave room for 89 decimals, so only longer requests can overflow.
    const auto res = std::to_chars(out, out + kFixedCapacity, r, std::chars_format::fixed, decimals);
    if (res.ec == std::errc())
        return int(res.ptr - out);
    const QByteArray general = format(value).toLatin1();
    const int n = int(qMin<qsizetype>(general.size(), kFixedCapacity));
    std::memcpy(out, general.constData(), size_t(n));
    return n;
}

} // namespace

int formatFixedTo(char *out, double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // The product rounded as roundDigits forms it. An integer of at most 15
    // digits is then exactly the digits charconv gives for the rounded
    // double: below 2^50 / 10^d the double lies within an eighth of the last
    // decimal of the value it stands for.
    static constexpr long double kScale[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L,
                                             1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L};
    if (decimals <= 15 && std::isfinite(value)) {
        const long double x = (long double)value * kScale[decimals];
        const long double rounded = std::rintl(x); // default rounding mode: as nearbyintl
        if (std::fabs(rounded) <= 1e15L) {
            quint64 m = quint64(std::fabs(rounded));
            char digits[24];
            int n = 0;
            do {
                digits[n++] = char('0' + m % 10);
                m /= 10;
            } while (m);
            while (n <= decimals) // "0.05": a leading zero before the point
                digits[n++] = '0';
            int k = 0;
            // A value such as -0.001 with two decimals rounds to negative zero, which is not below
            // 0 and so gets no minus.
            if (rounded < 0 && rounded != 0)
                out[k++] = '-';
            // Read back from the highest digit, index decimals holds the units. For 12.5 with two
            // decimals m is 1250, stored as 0, 5, 2, 1, and the point follows the 2: "12.50".
            for (int i = n - 1; i >= 0; --i) {
                out[k++] = digits[i];
                if (i == decimals && decimals > 0)
                    out[k++] = '.';
            }
            return k;
        }
    }
    return formatFixedLong(out, value, decimals);
}

QString formatFixed(double value, int decimals)
{
    char buf[kFixedCapacity];
    return QString::fromLatin1(buf, formatFixedTo(buf, value, decimals));
}

QString formatFixedReference(double value, int decimals)
{
    char buf[kFixedCapacity];
    return QString::fromLatin1(buf, formatFixedLong(buf, value, decimals < 0 ? 0 : decimals));
}

std::optional<double> parse(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 350)
        return std::nullopt;
    std::string s;
    s.reserve(size_t(n));
    qsizetype i = 0;
    // from_chars takes no leading plus, so it is accepted here and left out of s.
    if (text[0] == u'-' || text[0] == u'+') {
        if (text[0] == u'-')
            s += '-';
        ++i;
    }
    int digits = 0;
    // Only ASCII digits pass, so the narrowing to char loses nothing.
    auto takeDigits = [&] {
        int k = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            s += char(text[i].unicode());
            ++i;
            ++k;
        }
        return k;
    };
    digits += takeDigits();
    if (i < n && text[i] == u'.') {
        s += '.';
        ++i;
        digits += takeDigits();
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        s += 'e';
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            s += char(text[i++].unicode());
        // Alone, from_chars would read "1e" as 1 and stop before the e.
        if (takeDigits() == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return std::nullopt;
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace NumberText
