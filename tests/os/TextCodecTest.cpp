/*
 * Checks the conversion between bytes in a code page and Unicode text, in both directions. Round
 * trips show that nothing is lost, and fixed byte strings show that the right characters are
 * meant. There are two ways to encode: encodeText puts a question mark for what the page lacks,
 * while encodeTextExact refuses the text and names the character.
 */
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, Cp1251RoundTripsEveryByte)
{
    // Bytes without a character must survive as well: 0x98 has none in Windows-1251, yet it has to
    // come back as itself.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(encodeText(decodeText(all, CodePage::Windows1251), CodePage::Windows1251), all);
    EXPECT_EQ(encodeText(decodeText(all, CodePage::Dos866), CodePage::Dos866), all);
    EXPECT_EQ(encodeText(decodeText(all, CodePage::Latin1), CodePage::Latin1), all);
}

TEST(TextCodec, CyrillicLettersInBothPages)
{
    // The letter Ё stands outside the alphabet's run in both pages. In page 866 the small letters
    // are split as well, so о is AE but т is E2.
    const QString word = QStringLiteral("Ёлка ИТОГО: итого");
    EXPECT_EQ(encodeText(word, CodePage::Windows1251),
              QByteArray("\xA8\xEB\xEA\xE0 \xC8\xD2\xCE\xC3\xCE: \xE8\xF2\xEE\xE3\xEE"));
    EXPECT_EQ(encodeText(word, CodePage::Dos866),
              QByteArray("\xF0\xAB\xAA\xA0 \x88\x92\x8E\x83\x8E: \xA8\xE2\xAE\xA3\xAE"));
}

TEST(TextCodec, UnencodableBecomesQuestionMark)
{
    // The escape takes exactly four digits, so the b after it is a letter of its own and the
    // result has three bytes.
    EXPECT_EQ(encodeText(QStringLiteral("a\u4E2Db"), CodePage::Windows1251), QByteArray("a?b"));
    EXPECT_EQ(encodeText(QStringLiteral("я"), CodePage::Latin1), QByteArray("?"));
}

TEST(TextCodec, FileTextIsUtf8OnlyWithValidMultiByteSequences)
{
    const QString word = QStringLiteral("Приказ");
    EXPECT_EQ(decodeFileText(word.toUtf8()), word);
    // These bytes are not valid UTF-8, so the text is read in the default page that encodeText
    // used.
    EXPECT_EQ(decodeFileText(encodeText(word)), word);
    EXPECT_EQ(decodeFileText("plain ascii"), QStringLiteral("plain ascii"));
    // Plain ASCII does not count as UTF-8, as it reads the same either way.
    EXPECT_FALSE(looksLikeUtf8("plain"));
    // An overlong form and a truncated sequence are not UTF-8.
    EXPECT_FALSE(looksLikeUtf8("\xC0\xAF"));
    EXPECT_FALSE(looksLikeUtf8("ab\xD0"));
}

TEST(TextCodec, EveryPageOfTheTablesLanguageBytesRoundTripsWhatItDefines)
{
    // With the Cyrillic pages a .cpg may name (KOI8-R, ISO 8859-5).
    for (int n : {437, 737, 850, 852, 857, 860, 861, 863, 865, 866, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256,
                  1257, 10000, 10006, 10007, 10029, 20866, 28595}) {
        const CodePage page = CodePage(n);
        ASSERT_TRUE(knownCodePage(page)) << n;
        EXPECT_TRUE(singleByteCodePage(page)) << n;
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            const QString s = decodeText(one, page);
            ASSERT_EQ(s.size(), 1) << n << " " << b;
            // The replacement character marks a byte that the page does not define; it has no way
            // back, so the byte is skipped.
            if (s.at(0) == QChar(0xFFFD))
                continue;
            QByteArray back;
            EXPECT_TRUE(encodeTextExact(s, page, &back)) << n << " " << b;
            EXPECT_EQ(back, one) << n << " " << b;
        }
    }
    // A wrong table that is still one-to-one would pass the round trip, so a few known characters
    // are fixed here.
    EXPECT_EQ(decodeText("\x80\x9F\xE9", CodePage(1252)), QStringLiteral("€Ÿé"));
    EXPECT_EQ(decodeText("\x9D\xA5", CodePage(852)), QStringLiteral("Łą"));
}

TEST(TextCodec, FarEastPagesAndUtf8DecodeAndEncodeWholeTexts)
{
    // Characters take several bytes here: each Chinese, Japanese or Korean one has two in its own
    // page, and the sign № has three in UTF-8. The first row mixes in ASCII.
    const struct { int page; const char *bytes; const char16_t *text; } cases[] = {
        {936, "\xD6\xD0\xCE\xC4 ok", u"中文 ok"},
        {950, "\xA4\xA4\xA4\xE5", u"中文"},
        {932, "\x93\xFA\x96\x7B", u"日本"},
        {949, "\xC7\xD1\xB1\xB9", u"한국"},
        {65001, "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x84\x96", u"Ёлка №"},
    };
    for (const auto &c : cases) {
        const CodePage page = CodePage(c.page);
        EXPECT_FALSE(singleByteCodePage(page));
        EXPECT_EQ(decodeText(c.bytes, page), QString::fromUtf16(c.text)) << c.page;
        QByteArray out;
        EXPECT_TRUE(encodeTextExact(QString::fromUtf16(c.text), page, &out)) << c.page;
        EXPECT_EQ(out, QByteArray(c.bytes)) << c.page;
    }
}

TEST(TextCodec, ACharacterThePageHasNotIsRefusedAndNamed)
{
    // The starting content shows that a refused text leaves the output untouched.
    QByteArray out("kept");
    QChar bad;
    EXPECT_FALSE(encodeTextExact(QStringLiteral("Ann Жук"), CodePage(1252), &out, &bad));
    // The first character that cannot be encoded is reported: Ann passes and Ж stops the work.
    EXPECT_EQ(bad, QChar(u'Ж'));
    EXPECT_EQ(out, QByteArray("kept"));
    EXPECT_FALSE(encodeTextExact(QStringLiteral("ab中"), CodePage::Windows1251, &out, &bad));
    EXPECT_EQ(bad, QChar(u'中'));
    // UTF-8 holds every character, but half of one is none.
    EXPECT_FALSE(encodeTextExact(QString(QChar(0xD800)) + u'a', CodePage::Utf8, &out, &bad));
    EXPECT_EQ(bad, QChar(0xD800));
    EXPECT_EQ(out, QByteArray("kept"));
    // Pages without a converter (Mazovia, Kamenicky, bytes no program
    // defines): ASCII only, the rest shown as unknown.
    for (CodePage page : {CodePage(620), CodePage(895), CodePage::Unknown}) {
        EXPECT_FALSE(knownCodePage(page));
        EXPECT_EQ(decodeText("A\xA5", page), QStringLiteral("A\uFFFD"));
        EXPECT_FALSE(encodeTextExact(QStringLiteral("ą"), page, &out));
    }
}
