#include "platform/os/NumberText.h"

#include <gtest/gtest.h>
#include <clocale>

TEST(NumberText, GeneralFormat)
{
    const struct { double v; const char *text; } cases[] = {
        {0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"}, {0.0001, "0.0001"}, {0.00001, "1E-5"}, {2.5e-7, "2.5E-7"}, {1234.5678, "1234.5678"},
        {-0.0, "0"}, {100, "100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberText::format(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(NumberText, IgnoresTheLocale)
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(NumberText::format(1.5), QStringLiteral("1.5"));
        EXPECT_EQ(NumberText::parse(u"1.5"), 1.5);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, RoundingHalfToEvenInLongDouble)
{
    EXPECT_EQ(NumberText::formatFixed(2.675, 2), QStringLiteral("2.67"));
    EXPECT_EQ(NumberText::formatFixed(0.35, 1), QStringLiteral("0.3"));
    EXPECT_EQ(NumberText::formatFixed(2.5, 0), QStringLiteral("2"));
    EXPECT_EQ(NumberText::formatFixed(3.5, 0), QStringLiteral("4"));
    EXPECT_EQ(NumberText::formatFixed(-0.001, 2), QStringLiteral("0.00"));
    EXPECT_EQ(NumberText::formatFixed(1234.5, 2), QStringLiteral("1234.50"));
    EXPECT_DOUBLE_EQ(NumberText::roundDigits(1250, -2), 1200);
}

TEST(NumberText, StrictParser)
{
    const struct { const char16_t *text; std::optional<double> v; } cases[] = {
        {u"12", 12}, {u"-12.5", -12.5}, {u"+3", 3}, {u".5", 0.5}, {u"5.", 5}, {u"1E3", 1000}, {u"1e-2", 0.01},
        {u"", std::nullopt}, {u"-", std::nullopt}, {u"12,5", std::nullopt}, {u" 12", std::nullopt},
        {u"inf", std::nullopt}, {u"nan", std::nullopt}, {u"0x10", std::nullopt}, {u"1E", std::nullopt},
        {u"1e999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberText::parse(c.text), c.v) << QString::fromUtf16(c.text).toStdString();
}
