#include "DbfCodePage.h"
#include "DbfFormat.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace DbfFormat {

namespace {

QByteArray upperAscii(QByteArrayView text)
{
    QByteArray t = text.toByteArray();
    for (char &c : t)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return t;
}

// The number of a page name without its prefix ("CP", "ANSI", "OEM", ...);
// 0 when what is left is not a number.
int pageNumber(QByteArray t)
{
    for (const char *prefix : {"WINDOWS", "ANSI", "OEM", "IBM", "DOS", "CP", "MS"})
        if (t.startsWith(prefix)) {
            t = t.mid(qsizetype(std::strlen(prefix)));
            break;
        }
    while (!t.isEmpty() && (t[0] == ' ' || t[0] == '-' || t[0] == '_'))
        t.remove(0, 1);
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n > 0 && n < 65536 ? n : 0;
}

// Letters of Russian texts by their share in ten-thousandths, а to я.
constexpr std::array<int, 32> kShare = {801, 159, 454, 170, 298, 845, 94, 165, 735, 121, 349, 440, 321, 670, 1097, 281,
                                        473, 547, 626, 262, 26,  97,  48, 144, 73,  36,  4,   190, 174, 32,  64,  201};
constexpr double kUnfit = -24;  // a character no text of the page holds
constexpr double kMark = -9;    // a mark Russian texts use: «», №, dashes
constexpr double kRare = -11;   // ё and the letters of the other Cyrillic languages
constexpr double kForeign = -6; // a letter of another script, read as UTF-8
// A value whose characters weigh less than this on average is no text of
// the page: Russian texts weigh about -5, one of 866 read as 1251 about -12.
constexpr double kTextFloor = -10;

// log2 of a Russian letter's share, by its place in а..я.
double letterWeight(int k)
{
    static const std::array<double, 32> weights = [] {
        std::array<double, 32> w{};
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = std::log2(kShare[i] / 10000.0);
        return w;
    }();
    return weights[size_t(k)];
}

bool isMark(char16_t c)
{
    switch (c) {
    case 0x00A0: case 0x00AB: case 0x00BB: case 0x00A7: case 0x00B0: case 0x00B7:
    case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D:
    case 0x201E: case 0x2022: case 0x2026: case 0x2116:
        return true;
    default:
        return false;
    }
}

bool isCyrillic(char16_t c) { return c >= 0x0400 && c <= 0x04FF; }
bool isLatin(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// For each character of s, whether it stands in a word of more Latin
// letters than Cyrillic ones: a Cyrillic letter there is a letter of a
// Latin page read in a Cyrillic one ("penedКs"), while a Latin letter
// typed into a Cyrillic word ("CтавТелеСот") is only a slip.
std::vector<bool> latinWords(const QString &s)
{
    std::vector<bool> out(size_t(s.size()), false);
    for (qsizetype i = 0; i < s.size();) {
        if (!isLatin(s[i].unicode()) && !isCyrillic(s[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype end = i;
        int latin = 0, cyrillic = 0;
        for (; end < s.size() && (isLatin(s[end].unicode()) || isCyrillic(s[end].unicode())); ++end)
            (isLatin(s[end].unicode()) ? latin : cyrillic)++;
        for (qsizetype k = i; k < end; ++k)
            out[size_t(k)] = latin > cyrillic;
        i = end;
    }
    return out;
}

// What a character past ASCII says of the page it was read in: its weight
// (log2 of how often texts hold it), and whether a text may hold it at
// all. A Cyrillic letter in a Latin word, or a capital right after a small
// letter, is what a text of another page read in this one looks like.
double weigh(const QString &s, qsizetype i, bool inLatinWord, bool utf8, bool *fits)
{
    const char16_t c = s[i].unicode();
    const char16_t prev = i > 0 ? s[i - 1].unicode() : u' ';
    *fits = true;
    if (isCyrillic(c)) {
        const char16_t lower = QChar(c).toLower().unicode();
        double w;
        if (lower >= u'а' && lower <= u'я')
            w = letterWeight(lower - u'а');
        else if (lower == u'ё' || lower == u'є' || lower == u'і' || lower == u'ї' || lower == u'ґ' || lower == u'ў')
            w = kRare;
        else
            w = kUnfit;
        const bool capital = lower != c;
        if (inLatinWord || (capital && isCyrillic(prev) && QChar(prev).isLower()))
            w = kUnfit;
        *fits = w > kUnfit;
        return w;
    }
    if (isMark(c))
        return kMark;
    if (utf8 && c != 0xFFFD && (QChar(c).isLetterOrNumber() || QChar(c).isPunct() || QChar(c).isSymbol()))
        return kForeign;
    *fits = false;
    return kUnfit;
}

} // namespace

CodePage codePageNamed(QByteArrayView text)
{
    QByteArray t = upperAscii(text);
    if (t.startsWith("\xEF\xBB\xBF"))
        t.remove(0, 3);
    const qsizetype eol = t.indexOf('\n');
    t = (eol >= 0 ? t.left(eol) : t).replace('\0', ' ').trimmed();
    if (t == "UTF-8" || t == "UTF8" || t == "65001")
        return CodePage::Utf8;
    if (t == "KOI8-R" || t == "KOI8R")
        return CodePage(20866);
    // The system's pages where a name says only "the Windows page" or "the
    // DOS page": this program's users work on Russian Windows.
    if (t == "ANSI")
        return CodePage::Windows1251;
    if (t == "OEM")
        return CodePage::Dos866;
    // ISO 8859: "ISO-8859-5", "ISO8859_5", "8859-5", and "88595" as GDAL
    // writes it; Windows numbers them 28591 and on.
    QByteArray iso = t;
    if (iso.startsWith("ISO"))
        iso = iso.mid(3);
    iso.replace('-', "").replace('_', "").replace(' ', "");
    if (iso.startsWith("8859") && iso.size() > 4) {
        bool ok = false;
        const int part = iso.mid(4).toInt(&ok);
        return ok && part >= 1 && part <= 16 ? CodePage(28590 + part) : CodePage::Unknown;
    }
    const int n = pageNumber(t);
    return n > 0 ? CodePage(n) : CodePage::Unknown;
}

TextGuess guessTextPage(const QList<QByteArrayView> &values)
{
    constexpr CodePage kPages[] = {CodePage::Windows1251, CodePage::Dos866, CodePage::Utf8};
    struct Tally
    {
        double score = 0;
        qint64 fitting = 0; // characters past ASCII that a text of the page holds
        qint64 inTexts = 0; // ... in values that read as texts of the page
        qint64 all = 0;     // ... of them all (bytes of what is no UTF-8)
    };
    std::array<Tally, 3> tally{};
    qint64 high = 0;
    for (const QByteArrayView v : values) {
        int bytes = 0;
        for (const char c : v)
            bytes += quint8(c) >= 0x80;
        if (bytes == 0)
            continue;
        high += bytes;
        const bool validUtf8 = looksLikeUtf8(v.toByteArray());
        for (size_t p = 0; p < tally.size(); ++p) {
            const bool utf8 = kPages[p] == CodePage::Utf8;
            if (utf8 && !validUtf8) {
                tally[p].score += kUnfit * bytes;
                tally[p].all += bytes;
                continue;
            }
            const QString s = decodeText(v.data(), v.size(), kPages[p]);
            const std::vector<bool> latin = latinWords(s);
            double score = 0;
            int chars = 0;
            for (qsizetype i = 0; i < s.size(); ++i) {
                if (s[i].unicode() < 0x80)
                    continue;
                bool fits = true;
                score += weigh(s, i, latin[size_t(i)], utf8, &fits);
                tally[p].fitting += fits;
                ++chars;
            }
            tally[p].score += score;
            tally[p].all += chars;
            if (score >= kTextFloor * chars)
                tally[p].inTexts += chars;
        }
    }
    TextGuess g;
    if (high == 0)
        return g;
    size_t best = 0, second = 1;
    if (tally[second].score > tally[best].score)
        std::swap(best, second);
    if (tally[2].score > tally[best].score) {
        second = best;
        best = 2;
    } else if (tally[2].score > tally[second].score) {
        second = 2;
    }
    g.page = kPages[best];
    // Plainly one page: nearly every character reads in it as one a text
    // of it holds, nearly every value as a text of it, and it fits them far
    // better than the next page does (by a bit for each byte).
    const double all = double(qMax<qint64>(1, tally[best].all));
    const double share = double(tally[best].fitting) / all;
    if (share >= 0.9 && double(tally[best].inTexts) / all >= 0.9
        && tally[best].score - tally[second].score >= double(high))
        g.kind = TextGuess::Plain;
    else if (share >= 0.5)
        g.kind = TextGuess::Likely;
    else
        g.kind = TextGuess::None;
    return g;
}

PageChoice choosePage(quint8 languageByte, const QByteArray *cpg,
                      const std::function<QList<QByteArrayView>()> &sample)
{
    PageChoice c;
    const QString byteText = QStringLiteral("0x%1").arg(languageByte, 2, 16, QLatin1Char('0'));
    // The .cpg comes first: GIS tools, the only programs that write one,
    // read the table by it whatever the byte says (and leave the byte 0).
    // dBase trusts the byte and never writes a .cpg. Where both name a page
    // and the pages differ, the texts are shown by the .cpg and the table
    // is read-only: a write in either page garbles the texts for the
    // programs that read by the other.
    if (cpg) {
        c.page = codePageNamed(*cpg);
        if (c.page == CodePage::Unknown) {
            c.page = languageByte ? codePageOf(languageByte) : CodePage::Windows1251;
            c.problem = QStringLiteral("файл .cpg называет неизвестную кодовую страницу «%1»")
                            .arg(QString::fromLatin1(cpg->left(40)).trimmed());
        } else if (!knownCodePage(c.page)) {
            c.problem = QStringLiteral("кодовая страница %1 из файла .cpg не поддерживается: буквы не латиницы не показываются")
                            .arg(codePageName(c.page));
        } else if (languageByte != 0 && codePageOf(languageByte) != c.page) {
            c.problem = QStringLiteral("байт языка %1 (кодовая страница %2) расходится с файлом .cpg (%3): тексты показаны в кодовой странице %3")
                            .arg(byteText, codePageName(codePageOf(languageByte)), codePageName(c.page));
        }
        return c;
    }
    if (languageByte != 0) {
        c.page = codePageOf(languageByte);
        if (c.page == CodePage::Unknown)
            c.problem = QStringLiteral("неизвестная кодовая страница (байт языка %1): буквы не латиницы не показываются").arg(byteText);
        else if (!knownCodePage(c.page))
            c.problem = QStringLiteral("кодовая страница %1 (байт языка %2) не поддерживается: буквы не латиницы не показываются")
                            .arg(codePageName(c.page), byteText);
        return c;
    }
    // No page named: the texts tell. The system's own tables (Windows
    // Cyrillic) and tables without letters past ASCII open as they always
    // did.
    const TextGuess g = guessTextPage(sample());
    switch (g.kind) {
    case TextGuess::NoText:
        c.untold = true;
        break;
    case TextGuess::Plain:
        c.page = g.page;
        break;
    case TextGuess::Likely:
        c.page = g.page;
        c.problem = QStringLiteral("кодовая страница не указана (байт языка 0), а по текстам не определяется наверняка: вероятнее всего %1")
                        .arg(codePageName(g.page));
        break;
    case TextGuess::None:
        c.page = CodePage::Windows1251;
        c.problem = QStringLiteral("кодовая страница не указана (байт языка 0), а тексты не похожи ни на 1251, ни на 866, ни на UTF-8");
        break;
    }
    return c;
}

quint8 languageByteToWrite(quint8 languageByte, CodePage page)
{
    if (languageByte != 0 || page == CodePage::Windows1251 || !knownCodePage(page))
        return languageByte;
    const quint8 named = languageByteOf(page);
    return codePageOf(named) == page ? named : languageByte;
}

} // namespace DbfFormat
