/*
 * Converts between the raw bytes of a record's binary fields and Qt or C++ values, and reads and
 * sets single bits of the null-flags bytes. The functions share no state and take the caller's
 * pointer as it is, so the caller must have 8 bytes there for each value. The datetime and
 * currency writers check the range before they touch the record: after a false return the field
 * holds its old bytes.
 */
#include "DbfTypes.h"

#include <cmath>
#include <cstring>

namespace DbfTypes {

namespace {

quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16
           | quint32(quint8(p[3])) << 24;
}
void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}

constexpr qint64 kDayMs = 24 * 3600 * 1000;

} // namespace

QVariant dateTime(const char *p)
{
    if (std::memcmp(p, "        ", 8) == 0)
        return QVariant();
    const qint64 day = le32(p);
    const qint64 ms = le32(p + 4);
    if (day == 0)
        return QVariant();
    // Times are kept as the writer's clock shows them: no zone, no summer time.
    const QDate date = QDate::fromJulianDay(day);
    if (!date.isValid())
        return QVariant();
    // In UTC no hour is skipped or repeated, so 3600000 ms is 01:00 on any date.
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(ms);
}

bool putDateTime(char *p, const QDateTime &value)
{
    if (!value.isValid())
        return false;
    // The date and clock digits are relabelled as UTC, not converted, which would shift the hour
    // stored.
    const QDateTime utc(value.date(), value.time(), Qt::UTC);
    const qint64 day = utc.date().toJulianDay();
    const qint64 ms = utc.time().msecsSinceStartOfDay();
    if (day <= 0 || day > 0x7FFFFFFF || ms < 0 || ms >= kDayMs)
        return false;
    putLe32(p, quint32(day));
    putLe32(p + 4, quint32(ms));
    return true;
}

QVariant currency(const char *p)
{
    qint64 v;
    std::memcpy(&v, p, 8);
    return double(v) / 10000.0;
}

bool putCurrency(char *p, double value)
{
    const double scaled = std::round(value * 10000.0);
    // The limit lies just under 2^63, about 9.22e18, so the cast below cannot overflow.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return false;
    const qint64 v = qint64(scaled);
    std::memcpy(p, &v, 8);
    return true;
}

double float64(const char *p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

void putFloat64(char *p, double value) { std::memcpy(p, &value, 8); }

bool flagBit(const char *record, const DbfFormat::Layout &l, int bit)
{
    if (bit < 0 || l.nullFlagsOffset < 0 || bit / 8 >= l.nullFlagsLength)
        return false;
    // Bits count from the lowest of each byte: bit 10 is bit 2 of the second byte.
    return (quint8(record[l.nullFlagsOffset + bit / 8]) >> (bit % 8)) & 1;
}

void setFlagBit(char *record, const DbfFormat::Layout &l, int bit, bool on)
{
    if (bit < 0 || l.nullFlagsOffset < 0 || bit / 8 >= l.nullFlagsLength)
        return;
    char &b = record[l.nullFlagsOffset + bit / 8];
    b = on ? char(quint8(b) | (1u << (bit % 8))) : char(quint8(b) & ~(1u << (bit % 8)));
}

} // namespace DbfTypes
