#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace NumberText {

QString format(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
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
    const long double x = decimals >= 0 ? (long double)value * scale : (long double)value / scale;
    const long double r = std::nearbyintl(x); // default rounding mode: half to even
    return double(decimals >= 0 ? r / scale : r * scale);
}

QString formatFixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    double r = roundDigits(value, decimals);
    if (r == 0)
        r = 0.0; // no "-0.00"

    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return format(value);
    return QString::fromLatin1(buf, qsizetype(res.ptr - buf));
}

std::optional<double> parse(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 350)
        return std::nullopt;
    std::string s;
    s.reserve(size_t(n));
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        if (text[0] == u'-')
            s += '-';
        ++i;
    }
    int digits = 0;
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
