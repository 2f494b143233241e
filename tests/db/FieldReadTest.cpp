// Fields read from a record's bytes by the short ways of the bulk readers:
// a number field gives, for any bytes, what the reading it replaced gave
// (kept here as it was), down to the sign of a zero; a text field, for any
// bytes, the text the record's own reading gives and its bytes without the
// trailing blanks and NULs.
#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "support/TempDir.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The reading as it was: blanks and NULs around, a sign, digits with one
// point; anything else through the system's number text.
bool formerNumber(const char *p, int len, double *out)
{
    int i = 0;
    while (i < len && (p[i] == ' ' || p[i] == '\0'))
        ++i;
    int end = len;
    while (end > i && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    if (i >= end)
        return false;
    bool neg = false;
    int j = i;
    if (p[j] == '-' || p[j] == '+') {
        neg = p[j] == '-';
        ++j;
    }
    quint64 mant = 0;
    int digits = 0, frac = 0;
    bool point = false, simple = j < end;
    for (; j < end; ++j) {
        const char c = p[j];
        if (c >= '0' && c <= '9') {
            mant = mant * 10 + quint64(c - '0');
            ++digits;
            if (point)
                ++frac;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            simple = false;
            break;
        }
    }
    if (simple && digits > 0 && digits <= 18) {
        static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                       1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        double v = double(mant);
        if (frac)
            v /= pow10[frac];
        *out = neg ? -v : v;
        return true;
    }
    QString s = QString::fromLatin1(p + i, end - i);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.startsWith(QLatin1Char('+')))
        s.remove(0, 1);
    const auto v = NumberText::parse(s);
    if (!v)
        return false;
    *out = *v;
    return true;
}

} // namespace

TEST(NumberRead, AnyBytesReadAsTheFormerReadingReadThem)
{
    TempDir tmp;
    const FieldDefs fields = {FieldDef("KOD", 'N', 11), FieldDef("OKLAD", 'N', 12, 2), FieldDef("SUM", 'F', 20, 4),
                              FieldDef("WIDE", 'N', 20), FieldDef("ONE", 'N', 1)};
    ASSERT_TRUE(DbfTable::create(tmp.path(), "NUM.DBF", fields));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "NUM.DBF"));
    QRandomGenerator rng(11);
    const char alphabet[] = " 0123456789.-+,e\0x";
    int differ = 0, read = 0;
    for (int n = 0; n < 200000; ++n) {
        const int i = int(rng.bounded(fields.size()));
        const int width = fields[i].length;
        QByteArray record = t.blankRecord();
        char *p = record.data() + t.fieldOffset(i);
        if (n % 2) {
            // Any bytes of the alphabet.
            for (int k = 0; k < width; ++k)
                p[k] = alphabet[rng.bounded(int(sizeof alphabet) - 1)];
        } else {
            // A number as writers write it: right-aligned, perhaps signed,
            // perhaps with decimals, perhaps with more digits than fit.
            QByteArray text = QByteArray::number(qint64(rng.generate64() >> rng.bounded(64)));
            if (rng.bounded(3) == 0)
                text.insert(qsizetype(rng.bounded(text.size() + 1)), '.');
            if (rng.bounded(4) == 0)
                text.prepend(rng.bounded(2) ? '-' : '+');
            text = text.right(width).rightJustified(width, ' ');
            std::memcpy(p, text.constData(), size_t(width));
        }
        double got = 0, want = 0;
        const bool gotOk = t.fieldNumberOf(record.constData(), i, &got);
        bool wantOk = formerNumber(p, width, &want);
        // An integer field holds a whole number.
        if (wantOk && t.field(i).kind() != FieldKind::Float) {
            wantOk = std::fabs(want) < 9.0e18;
            want = double(qint64(want));
        }
        read += gotOk;
        const bool same = gotOk == wantOk && (!gotOk || std::memcmp(&got, &want, sizeof got) == 0);
        if (!same && ++differ <= 5)
            ADD_FAILURE() << "field " << i << " bytes «" << QByteArray(p, width).toStdString() << "»: " << gotOk
                          << " " << got << " against " << wantOk << " " << want;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(read, 50000); // most of the written numbers read
}

TEST(TextRead, AnyBytesGiveTheTextOfTheRecordsReading)
{
    TempDir tmp;
    const FieldDefs fields = {FieldDef("A", 'C', 1), FieldDef("B", 'C', 7), FieldDef("C", 'C', 8),
                              FieldDef("D", 'C', 9), FieldDef("E", 'C', 16), FieldDef("F", 'C', 60),
                              FieldDef("G", 'C', 254)};
    ASSERT_TRUE(DbfTable::create(tmp.path(), "TXT.DBF", fields));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "TXT.DBF"));
    QRandomGenerator rng(5);
    // Blanks, NULs, letters, and bytes one bit away from a blank.
    const char alphabet[] = {' ', ' ', ' ', '\0', 'a', 'Z', char(0xDF), char(0xA0), char(0x80), char(0x21), '0'};
    QString text;
    int differ = 0;
    for (int n = 0; n < 100000; ++n) {
        const int i = int(rng.bounded(fields.size()));
        const int width = fields[i].length;
        QByteArray record = t.blankRecord();
        char *p = record.data() + t.fieldOffset(i);
        // A text, then blanks and NULs to the end of the field.
        const int used = int(rng.bounded(width + 1));
        for (int k = 0; k < width; ++k)
            p[k] = k < used ? alphabet[rng.bounded(int(sizeof alphabet))] : (rng.bounded(4) ? ' ' : '\0');
        int kept = width;
        while (kept > 0 && (p[kept - 1] == ' ' || p[kept - 1] == '\0'))
            --kept;
        t.fieldTextInto(record.constData(), i, &text);
        QByteArrayView bytes;
        const bool plain = t.fieldBytes(record.constData(), i, &bytes);
        const bool same = text == t.fieldText(record.constData(), i) && plain && bytes == QByteArrayView(p, kept);
        if (!same && ++differ <= 5)
            ADD_FAILURE() << "field " << i << ": " << QByteArray(p, width).toHex().toStdString();
    }
    EXPECT_EQ(differ, 0);
}
