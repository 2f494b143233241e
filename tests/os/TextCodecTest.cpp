#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, Cp1251RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(encodeText(decodeText(all, CodePage::Windows1251), CodePage::Windows1251), all);
    EXPECT_EQ(encodeText(decodeText(all, CodePage::Dos866), CodePage::Dos866), all);
    EXPECT_EQ(encodeText(decodeText(all, CodePage::Latin1), CodePage::Latin1), all);
}

TEST(TextCodec, CyrillicLettersInBothPages)
{
    const QString word = QStringLiteral("Ёлка ИТОГО: итого");
    EXPECT_EQ(encodeText(word, CodePage::Windows1251),
              QByteArray("\xA8\xEB\xEA\xE0 \xC8\xD2\xCE\xC3\xCE: \xE8\xF2\xEE\xE3\xEE"));
    EXPECT_EQ(encodeText(word, CodePage::Dos866),
              QByteArray("\xF0\xAB\xAA\xA0 \x88\x92\x8E\x83\x8E: \xA8\xE2\xAE\xA3\xAE"));
}

TEST(TextCodec, UnencodableBecomesQuestionMark)
{
    EXPECT_EQ(encodeText(QStringLiteral("a\u4E2Db"), CodePage::Windows1251), QByteArray("a?b"));
    EXPECT_EQ(encodeText(QStringLiteral("я"), CodePage::Latin1), QByteArray("?"));
}

TEST(TextCodec, FileTextIsUtf8OnlyWithValidMultiByteSequences)
{
    const QString word = QStringLiteral("Приказ");
    EXPECT_EQ(decodeFileText(word.toUtf8()), word);
    EXPECT_EQ(decodeFileText(encodeText(word)), word);
    EXPECT_EQ(decodeFileText("plain ascii"), QStringLiteral("plain ascii"));
    EXPECT_FALSE(looksLikeUtf8("plain"));
    // An overlong form and a truncated sequence are not UTF-8.
    EXPECT_FALSE(looksLikeUtf8("\xC0\xAF"));
    EXPECT_FALSE(looksLikeUtf8("ab\xD0"));
}
