#pragma once
// A Visual FoxPro table written byte by byte, as FoxPro writes one with
// nullable fields: version 0x30, the hidden _NullFlags field after the
// others, a null bit for each nullable field in field order. Its records
// hold every nullable field null and the others blank.
#include <QByteArray>
#include <QDate>
#include <QList>

#include <cstring>

struct VfpField
{
    const char *name;
    char type; // C N D I
    int length, decimals;
    bool nullable;
};

inline QByteArray vfpTable(const QList<VfpField> &fields, int records)
{
    int nullable = 0, recordLength = 1;
    for (const VfpField &f : fields) {
        nullable += f.nullable;
        recordLength += f.length;
    }
    const int flagsLength = nullable > 0 ? (nullable + 7) / 8 : 0;
    const int descriptors = int(fields.size()) + (flagsLength > 0);
    recordLength += flagsLength;
    const int headerLength = 32 + 32 * descriptors + 1 + 263;
    QByteArray h(headerLength, '\0');
    const auto put16 = [&](int at, int v) {
        h[at] = char(v & 0xFF);
        h[at + 1] = char(v >> 8);
    };
    h[0] = char(0x30);
    const QDate today = QDate::currentDate();
    h[1] = char(today.year() - 1900);
    h[2] = char(today.month());
    h[3] = char(today.day());
    for (int i = 0; i < 4; ++i)
        h[4 + i] = char(records >> (8 * i));
    put16(8, headerLength);
    put16(10, recordLength);
    h[29] = char(0xC9); // Windows-1251
    int offset = 1, d = 32;
    const auto descriptor = [&](const char *name, char type, int length, int decimals, char flags) {
        std::memcpy(h.data() + d, name, std::strlen(name));
        h[d + 11] = type;
        for (int i = 0; i < 4; ++i)
            h[d + 12 + i] = char(offset >> (8 * i));
        h[d + 16] = char(length);
        h[d + 17] = char(decimals);
        h[d + 18] = flags;
        offset += length;
        d += 32;
    };
    for (const VfpField &f : fields)
        descriptor(f.name, f.type, f.length, f.decimals, f.nullable ? 0x02 : 0x00);
    if (flagsLength > 0)
        descriptor("_NullFlags", '0', flagsLength, 0, 0x05);
    h[d] = 0x0D;

    QByteArray record(recordLength, ' ');
    offset = 1;
    int bit = 0;
    QByteArray flags(flagsLength, '\0');
    for (const VfpField &f : fields) {
        if (f.type == 'I')
            std::memset(record.data() + offset, 0, size_t(f.length));
        if (f.nullable) {
            flags[bit / 8] = char(quint8(flags[bit / 8]) | (1u << (bit % 8)));
            ++bit;
        }
        offset += f.length;
    }
    std::memcpy(record.data() + offset, flags.constData(), size_t(flagsLength));
    QByteArray file = h;
    for (int r = 0; r < records; ++r)
        file += record;
    file += '\x1A';
    return file;
}
