/*
 * Pins down how numbers become text and text becomes numbers. Tables of values with their expected
 * texts cover the general format, fixed decimals and the parser, and one test repeats a few of
 * them under locales that write a decimal comma. The fixed format is also held against a slower
 * reference function, first on chosen edge values and then on a long random sweep.
 */
#include "platform/os/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

TEST(NumberText, GeneralFormat)
{
    // The sum 0.1 + 0.2 is stored as 0.30000000000000004 and must still read 0.3. Fifteen whole
    // digits stay plain while 1e15 turns to an exponent; at the small end 0.0001 stays plain and
    // 0.00001 becomes 1E-5.
    const struct { double v; const char *text; } cases[] = {
        {0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"}, {0.0001, "0.0001"}, {0.00001, "1E-5"}, {2.5e-7, "2.5E-7"}, {1234.5678, "1234.5678"},
        {-0.0, "0"}, {100, "100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberText::format(c.v), QString::fromLatin1(c.text)) << c.v;
}

// Under locales that write a decimal comma (the setup generates them), for
// the C library and for Qt alike, the texts keep their point.
TEST(NumberText, IgnoresTheLocale)
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The text belongs to the C library and a later setlocale may overwrite it, so it is copied
    // before the loop changes the locale.
    const std::string saved = old ? old : "C";
    const QLocale savedQt;
    for (const char *name : {"ru_RU.UTF-8", "de_DE.UTF-8"}) {
        ASSERT_TRUE(std::setlocale(LC_NUMERIC, name)) << name << " is not installed: run scripts/setup";
        char shown[16];
        std::snprintf(shown, sizeof shown, "%.1f", 1.5);
        EXPECT_STREQ(shown, "1,5") << name; // the locale really is in force
        QLocale::setDefault(QLocale(QString::fromLatin1(name).left(5)));
        EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5")) << name;
        EXPECT_EQ(NumberText::format(1.5), QStringLiteral("1.5")) << name;
        // Seven whole digits would also show a thousands separator if one crept in.
        EXPECT_EQ(NumberText::format(-1234567.25), QStringLiteral("-1234567.25")) << name;
        EXPECT_EQ(NumberText::formatFixed(2.5, 2), QStringLiteral("2.50")) << name;
        EXPECT_EQ(NumberText::parse(u"1.5"), 1.5) << name;
        EXPECT_EQ(NumberText::parse(u"1,5"), std::nullopt) << name;
    }
    // Both locales are settings of the whole process, so they go back for the tests that run after
    // this one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(savedQt);
}

TEST(NumberText, RoundingHalfToEvenInLongDouble)
{
    // 2.675 is stored slightly below its decimal value. Multiplied by 100 in plain double it would
    // become exactly 267.5 and round to 2.68; with the extra bits it stays below the tie and gives
    // 2.67.
    EXPECT_EQ(NumberText::formatFixed(2.675, 2), QStringLiteral("2.67"));
    EXPECT_EQ(NumberText::formatFixed(0.35, 1), QStringLiteral("0.3"));
    EXPECT_EQ(NumberText::formatFixed(2.5, 0), QStringLiteral("2"));
    EXPECT_EQ(NumberText::formatFixed(3.5, 0), QStringLiteral("4"));
    // What rounds to zero loses its minus sign.
    EXPECT_EQ(NumberText::formatFixed(-0.001, 2), QStringLiteral("0.00"));
    EXPECT_EQ(NumberText::formatFixed(1234.5, 2), QStringLiteral("1234.50"));
    // Negative digits round to the left of the point: 1250 is 12.5 hundreds, a tie that goes to
    // the even 12, hence 1200.
    EXPECT_DOUBLE_EQ(NumberText::roundDigits(1250, -2), 1200);
}

TEST(NumberText, StrictParser)
{
    // Digits may be missing on one side of the point, but a sign alone, an exponent without digits
    // or a leading space is refused. 1e999 is too large for a double and gives no value instead of
    // infinity.
    const struct { const char16_t *text; std::optional<double> v; } cases[] = {
        {u"12", 12}, {u"-12.5", -12.5}, {u"+3", 3}, {u".5", 0.5}, {u"5.", 5}, {u"1E3", 1000}, {u"1e-2", 0.01},
        {u"", std::nullopt}, {u"-", std::nullopt}, {u"12,5", std::nullopt}, {u" 12", std::nullopt},
        {u"inf", std::nullopt}, {u"nan", std::nullopt}, {u"0x10", std::nullopt}, {u"1E", std::nullopt},
        {u"1e999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberText::parse(c.text), c.v) << QString::fromUtf16(c.text).toStdString();
}

// The short way of formatFixed (digits straight from the rounded integer)
// against the long way (charconv over the rounded double), to the byte:
// ties at every decimal, values just either side of them, negative zero,
// the edge of fifteen digits, values the short way hands on, and a sweep.
TEST(NumberText, FixedShortWayMatchesTheLongWay)
{
    // A null text means that just the agreement of the two ways is checked. Decimals below zero
    // act as none: 1234.5 with -1 gives 1234, the even side of the tie, and not 1230.
    const struct { double v; int decimals; const char *text; } cases[] = {
        {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {2.675, 2, "2.67"}, {1.005, 2, "1.00"}, {1.015, 2, "1.01"},
        {0.5, 0, "0"}, {1.5, 0, "2"}, {-2.5, 0, "-2"}, {-0.5, 0, "0"}, {-0.005, 2, "-0.01"}, {-0.004, 2, "0.00"}, {-0.0, 2, "0.00"},
        {-0.0, 0, "0"}, {0.0, 3, "0.000"}, {-0.0051, 2, "-0.01"}, {0.05, 1, "0.1"}, {0.04999999999999999, 1, "0.0"},
        {0.001, 3, "0.001"}, {-12.5, 2, "-12.50"}, {1234.5, -1, "1234"}, {7, 15, "7.000000000000000"},
        {999999999999999.0, 0, "999999999999999"}, {1e15, 0, "1000000000000000"}, {1e15 + 2, 0, "1000000000000002"},
        {9999999999999.995, 2, "9999999999999.99"}, {99999999999.9995, 4, "99999999999.9995"},
        {123456789012.345678, 3, "123456789012.346"}, {0.1 + 0.2, 15, "0.300000000000000"},
        {1e300, 2, nullptr}, {-1e20, 0, "-100000000000000000000"}, {1.0 / 3, 20, "0.33333333333333331483"},
        {std::numeric_limits<double>::quiet_NaN(), 2, nullptr}, {std::numeric_limits<double>::infinity(), 2, nullptr},
        {-std::numeric_limits<double>::infinity(), 0, nullptr}, {5e-324, 2, "0.00"}, {1e308, 400, nullptr},
    };
    for (const auto &c : cases) {
        const QString reference = NumberText::formatFixedReference(c.v, c.decimals);
        EXPECT_EQ(NumberText::formatFixed(c.v, c.decimals), reference) << c.v << " " << c.decimals;
        // Without a fixed text, both ways could agree on the same wrong answer unnoticed.
        if (c.text)
            EXPECT_EQ(reference, QString::fromLatin1(c.text)) << c.v << " " << c.decimals;
        char buf[NumberText::kFixedCapacity];
        const int n = NumberText::formatFixedTo(buf, c.v, c.decimals);
        // The text is taken by the returned length, so the check does not lean on a closing zero
        // byte.
        EXPECT_EQ(QString::fromLatin1(buf, n), reference);
    }
    // Amounts as stored (cents, ties among them), and doubles of every size.
    std::mt19937_64 random(16);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = int(random() % 16);
        double v;
        switch (i % 3) {
        // The cast to a signed type comes before the subtraction, so amounts fall on both sides of
        // zero. Odd rounds add half a cent: 123.45 becomes 123.455, next to a tie at two decimals.
        case 0: v = double(qint64(random() % 2000000000000) - 1000000000000) / 100 + (i % 2 ? 0.005 : 0); break;
        // The shift leaves 53 bits, which a double holds exactly; ldexp then scales them by a
        // power of two from -90 to 9.
        case 1: v = std::ldexp(double(random() >> 11), int(random() % 100) - 90) * (i % 2 ? -1 : 1); break;
        default: {
            // Raw bits reach infinities, NaN and the tiniest values too.
            const quint64 bits = random();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        }
        ASSERT_EQ(NumberText::formatFixed(v, decimals), NumberText::formatFixedReference(v, decimals))
            << v << " " << decimals;
    }
}
