/*
 * Checks how ColorByName turns Russian and English colour words into integer colours, and how
 * ColorFromValue unpacks such an integer into a QColor.
 */
#include "ShellTestSupport.h"
#include "shell/Colours.h"

#include <gtest/gtest.h>

TEST(Colours, ColorByNameLastWordOfTheOrderWins)
{
    struct Case { const char *text; int value; };
    // Matching is case-sensitive and finds words inside longer text; with no match the result is
    // 0, the same as black.
    const Case cases[] = {
        {"ТЕМНОСИНИЙ", 8388608}, {"СИНИЙ", 16711680},     {"NAVY", 8388608},       {"red", 0},
        {"", 0},                 {"СВЕТЛОСЕРЫЙ", 12632256}, {"СЕРЫЙ", 8421504},     {"СИНЕЗЕЛЕНЫЙ", 8421376},
        {"СВЕТЛОЗЕЛЕНЫЙ", 65280}, {"ЗЕЛЕНЫЙ", 32768},       {"КРАСНЫЙ", 255},        {"RED", 255},
        {"ЦВЕТ.КРАСНЫЙ]", 255},  {"MAROON", 128},          {"БЕЛЫЙ", 16777215},     {"ЧЕРНЫЙ", 0},
        {"AQUA", 16776960},      {"СИРЕНЕВЫЙ", 16711935},  {"ЖЕЛТЫЙ", 65535},      {"ФИОЛЕТОВЫЙ", 8388736},
        {"OLIVE", 32896},        {"TEAL", 8421376},        {"RED WHITE", 16777215}, {"WHITE RED", 16777215},
        {"красный", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorByName(QString::fromUtf8(c.text)), c.value) << c.text;
    // Red sits in the lowest byte and blue in the third: 8388608 is 128 * 65536, hence blue 128.
    EXPECT_EQ(ColorFromValue(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromValue(8388608), QColor(0, 0, 128));
}
