/*
 * Turns date text into QDate and back for the local SQL. Both parseDateText overloads hand their
 * characters to the one template parseChars, which splits the text into three numbers and lets the
 * separator decide their order; isoDate writes the column form.
 */
#include "SqlValues.h"

namespace LocalSql {

int expandTwoDigitYear(int yy)
{
    return yy < kCenturyPivot ? 2000 + yy : 1900 + yy;
}

namespace {

// Works on UTF-16 units and on UTF-8 bytes alike: just ASCII characters are accepted, so a byte of
// a longer UTF-8 sequence ends in the refusing branch.
template <typename Ch>
std::optional<QDate> parseChars(const Ch *p, int n)
{
    int b = 0, e = n;
    while (b < e && p[b] == ' ')
        ++b;
    while (e > b && p[e - 1] == ' ')
        --e;
    // Up to three numbers separated by "." or "-".
    int nums[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    Ch sep = 0;
    for (int i = b; i < e; ++i) {
        const Ch c = p[i];
        if (c >= '0' && c <= '9') {
            // At most four digits a part, so a number stays within 9999 and cannot overflow.
            if (++digits[part] > 4)
                return std::nullopt;
            nums[part] = nums[part] * 10 + (c - '0');
        } else if (c == '.' || c == '-') {
            // Refuses a third separator, which would index past the arrays, an empty part as in
            // "1..24", and mixed separators as in "1.3-24".
            if (part == 2 || digits[part] == 0 || (sep && c != sep))
                return std::nullopt;
            sep = c;
            ++part;
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || digits[2] == 0)
        return std::nullopt;
    int y, m, d;
    if (sep == '-') {
        if (digits[0] != 4 || digits[1] > 2 || digits[2] > 2)
            return std::nullopt;
        y = nums[0], m = nums[1], d = nums[2];
    } else {
        // "1.3.24" gives day 1, month 3, year 2024; a year of one or three digits is refused.
        if (digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4))
            return std::nullopt;
        d = nums[0], m = nums[1];
        y = digits[2] == 2 ? expandTwoDigitYear(nums[2]) : nums[2];
    }
    // QDate knows the month lengths, so "31.02.2024" fails here.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QDate> parseDateText(QStringView text)
{
    return parseChars(text.utf16(), int(text.size()));
}

std::optional<QDate> parseDateText(const char *utf8, int size)
{
    return parseChars(reinterpret_cast<const unsigned char *>(utf8), size);
}

QByteArray isoDate(const QDate &date)
{
    char buf[16];
    const int y = date.year(), m = date.month(), d = date.day();
    buf[0] = char('0' + y / 1000 % 10);
    buf[1] = char('0' + y / 100 % 10);
    buf[2] = char('0' + y / 10 % 10);
    buf[3] = char('0' + y % 10);
    buf[4] = '-';
    buf[5] = char('0' + m / 10);
    buf[6] = char('0' + m % 10);
    buf[7] = '-';
    buf[8] = char('0' + d / 10);
    buf[9] = char('0' + d % 10);
    return QByteArray(buf, 10);
}

} // namespace LocalSql
