/*
 * Turns the bytes of a code page into QString text and back, by one of three paths that the page
 * number picks. UTF-8 is left to Qt, the four Far East pages run a whole text through an ICU
 * converter, and the rest go byte by byte, by Latin-1's direct numbering or a table of the upper
 * 128 codes with its reverse map. Two tables are compile-time constants; others are filled from
 * ICU on first use and shared by the threads under a mutex, while each thread keeps converters of
 * its own.
 */
#include "TextCodec.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/ucnv.h>

namespace {

using HighHalf = std::array<char16_t, 128>;

// Both pages keep the Cyrillic letters in alphabet order; a high half is
// written as its other code points and the runs of letters put in place.
struct Letters
{
    int at;           // the first byte's place in the half (byte - 0x80)
    char16_t first;   // its code point; the next ones follow on
    int count;
};

template <std::size_t N>
constexpr HighHalf highHalf(std::initializer_list<Letters> runs, const std::array<char16_t, N> &others)
{
    HighHalf t{};
    std::array<bool, 128> taken{};
    for (const Letters &r : runs)
        for (int i = 0; i < r.count; ++i) {
            t[r.at + i] = char16_t(r.first + i);
            taken[r.at + i] = true;
        }
    std::size_t next = 0;
    for (int i = 0; i < 128; ++i)
        if (!taken[i])
            t[i] = others[next++];
    // Catches a list that is too long. One that is too short stops the compile as well, since
    // others[next] would read past its end in a constant expression.
    if (next != N)
        throw "the other code points do not fill the half"; // stops the compile
    return t;
}

// Windows-1251: bytes 0xC0..0xFF are А..я. 0x98 is unassigned and kept as
// U+0098 so that every byte survives a round trip.
constexpr HighHalf kCp1251 = highHalf({{0x40, 0x0410, 64}}, std::array<char16_t, 64>{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
});

// DOS 866: bytes 0x80..0xAF are А..п, 0xE0..0xEF р..я; box drawing between.
constexpr HighHalf kCp866 = highHalf({{0x00, 0x0410, 48}, {0x60, 0x0440, 16}}, std::array<char16_t, 64>{
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
});

// Null sends the callers on to Latin-1, ICU or refusal, so a page added here is no longer looked
// up in ICU by them.
const HighHalf *tableOf(CodePage page)
{
    switch (page) {
    case CodePage::Windows1251: return &kCp1251;
    case CodePage::Dos866: return &kCp866;
    default: return nullptr;
    }
}

// Any page but Dos866 gets the 1251 map, so call it only after tableOf() has found a table. The
// maps are built once, on the first call, and only read afterwards.
const std::unordered_map<char16_t, char> &reverseOf(CodePage page)
{
    static const auto build = [](const HighHalf &t) {
        std::unordered_map<char16_t, char> m;
        for (int i = 0; i < 128; ++i)
            m.emplace(t[i], char(0x80 + i));
        return m;
    };
    static const auto r1251 = build(kCp1251);
    static const auto r866 = build(kCp866);
    return page == CodePage::Dos866 ? r866 : r1251;
}

// ICU's name of a page the program has no table of its own for.
const char *icuName(CodePage page)
{
    // Switched on the number, as most of these pages have no enumerator. Null means that ICU is
    // not asked at all.
    switch (int(page)) {
    case 437: return "ibm-437";
    case 737: return "ibm-737";
    case 850: return "ibm-850";
    case 852: return "ibm-852";
    case 857: return "ibm-857";
    case 860: return "ibm-860";
    case 861: return "ibm-861";
    case 863: return "ibm-863";
    case 865: return "ibm-865";
    case 874: return "windows-874";
    case 932: return "windows-932";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1250: return "windows-1250";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 10000: return "macintosh";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10029: return "x-mac-centraleurroman";
    case 20866: return "KOI8-R";
    case 28595: return "ISO-8859-5";
    default: return nullptr;
    }
}

// Pages where a character may take two bytes: a table of 128 places cannot hold them, and the
// length of the text differs from that of its bytes.
bool farEast(CodePage page)
{
    const int n = int(page);
    return n == 932 || n == 936 || n == 949 || n == 950;
}

// A converter of this thread for a page, reset for a new text.
UConverter *converterOf(CodePage page)
{
    // A converter carries state from call to call and must not be used by two threads at once,
    // hence one set for each thread, closed when the thread ends.
    struct Converters
    {
        std::unordered_map<int, UConverter *> open;
        ~Converters()
        {
            for (auto &e : open)
                if (e.second)
                    ucnv_close(e.second);
        }
    };
    thread_local Converters cache;
    const auto it = cache.open.find(int(page));
    UConverter *c = nullptr;
    if (it != cache.open.end()) {
        c = it->second;
    } else {
        const char *name = icuName(page);
        UErrorCode e = U_ZERO_ERROR;
        c = name ? ucnv_open(name, &e) : nullptr;
        if (U_FAILURE(e) && c) {
            ucnv_close(c);
            c = nullptr;
        }
        // A failure is stored too, as null, so a page that will not open is tried once in a thread
        // and not for every text.
        cache.open.emplace(int(page), c);
    }
    // Drops what an earlier text left half read. The callbacks set on the converter outlast a
    // reset, so each user sets the one it relies on before converting.
    if (c)
        ucnv_reset(c);
    return c;
}

// A single-byte page of ICU as a table both ways, built once. Bytes below
// 0x80 are ASCII in every page a table may name.
struct SinglePage
{
    HighHalf high{};
    std::unordered_map<char16_t, char> reverse;
};

// Null for a Far East page or one that ICU cannot open, and that answer is kept as well. The
// pointer stays good after the lock is released: entries are not removed or changed, and the table
// is held by unique_ptr, so a rehash of the map does not move it.
const SinglePage *singlePageOf(CodePage page)
{
    static std::mutex mutex;
    static std::unordered_map<int, std::unique_ptr<SinglePage>> pages;
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = pages.find(int(page));
    if (it != pages.end())
        return it->second.get();
    std::unique_ptr<SinglePage> sp;
    if (!farEast(page)) {
        if (UConverter *c = converterOf(page)) {
            sp = std::make_unique<SinglePage>();
            for (int b = 0x80; b < 0x100; ++b) {
                const char byte = char(b);
                UChar u[4];
                UErrorCode e = U_ZERO_ERROR;
                ucnv_reset(c);
                // With STOP an unmapped byte comes back as an error, instead of a substitute that
                // would look like a real character.
                ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
                const int32_t n = ucnv_toUChars(c, u, 4, &byte, 1, &e);
                // A place in the table holds one UTF-16 unit, so a byte that gives none or several
                // counts as undefined.
                const char16_t ch = U_SUCCESS(e) && n == 1 ? char16_t(u[0]) : u'\uFFFD';
                sp->high[size_t(b - 0x80)] = ch;
                // Undefined bytes are left out of the reverse map; otherwise U+FFFD in a text
                // would be encoded as the first of them.
                if (ch != u'\uFFFD')
                    sp->reverse.emplace(ch, byte);
            }
        }
    }
    const SinglePage *out = sp.get();
    pages.emplace(int(page), std::move(sp));
    return out;
}

// A whole text of a Far East page through ICU; unmapped bytes become U+FFFD.
QString decodeFarEast(const char *data, qsizetype size, CodePage page)
{
    UConverter *c = converterOf(page);
    if (!c)
        return QString();
    // Room for one UTF-16 unit per byte; a two-byte character leaves some over, which truncate()
    // cuts off.
    QString out(size, Qt::Uninitialized);
    UErrorCode e = U_ZERO_ERROR;
    ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &e);
    e = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), data,
                                    int32_t(size), &e);
    // A result that fills the buffer exactly gives only a warning about the missing terminator,
    // which U_SUCCESS accepts. A real error gives an empty string.
    out.truncate(U_SUCCESS(e) ? n : 0);
    return out;
}

} // namespace

bool knownCodePage(CodePage page)
{
    if (tableOf(page) || page == CodePage::Latin1 || page == CodePage::Utf8)
        return true;
    // Opens the converter, so the answer holds for the ICU data at hand and not just for the list
    // of names.
    if (farEast(page))
        return converterOf(page) != nullptr;
    return singlePageOf(page) != nullptr;
}

// Goes by the number alone: a page that cannot be read counts as single-byte too, so ask
// knownCodePage() separately.
bool singleByteCodePage(CodePage page) { return !farEast(page) && page != CodePage::Utf8; }

QString codePageName(CodePage page)
{
    return page == CodePage::Utf8 ? QStringLiteral("UTF-8") : QString::number(int(page));
}

// Each path assigns *out only after the whole text has passed, which is what keeps it untouched on
// refusal. out must not be null; bad may be.
bool encodeTextExact(QStringView text, CodePage page, QByteArray *out, QChar *bad)
{
    const auto refuse = [bad](QChar c) {
        if (bad)
            *bad = c;
        return false;
    };
    if (page == CodePage::Utf8) {
        // Every character has its bytes; a lone surrogate is no character.
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A proper pair is stepped over as one character: D83D DE00 passes, while D83D before
            // a plain letter, or at the end, is refused.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                return refuse(text[i]);
        }
        *out = text.toUtf8();
        return true;
    }
    if (farEast(page)) {
        UConverter *c = converterOf(page);
        // Without a converter plain ASCII can still be written, as decodeText() can still read it.
        if (!c) {
            for (QChar ch : text)
                if (ch.unicode() >= 0x80)
                    return refuse(ch);
            *out = text.toLatin1();
            return true;
        }
        QByteArray bytes(text.size() * 4 + 4, Qt::Uninitialized);
        UErrorCode e = U_ZERO_ERROR;
        // ICU's default is to write a substitute character and report success, which would hide
        // the loss from the caller.
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
        const int32_t n = ucnv_fromUChars(c, bytes.data(), int32_t(bytes.size()),
                                          reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &e);
        // The error does not tell where it arose, so the characters are tried one at a time, with
        // a reset before each, until one fails alone.
        if (U_FAILURE(e)) {
            // The first character that has no bytes there.
            for (qsizetype i = 0; i < text.size(); ++i) {
                char one[8];
                UErrorCode e1 = U_ZERO_ERROR;
                ucnv_reset(c);
                const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                ucnv_fromUChars(c, one, 8, reinterpret_cast<const UChar *>(text.utf16() + i), int32_t(len), &e1);
                if (U_FAILURE(e1))
                    return refuse(text[i]);
                i += len - 1;
            }
            // The whole failed though each character passes by itself: there is no culprit to
            // name, so U+FFFD stands in.
            return refuse(QChar(u'\uFFFD'));
        }
        bytes.truncate(n);
        *out = bytes;
        return true;
    }
    // One byte for each UTF-16 unit. A character that needs a surrogate pair is refused at its
    // first half, so the sizes agree whenever the loop ends.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *dst = bytes.data();
    const HighHalf *table = tableOf(page);
    const std::unordered_map<char16_t, char> *rev = table ? &reverseOf(page) : nullptr;
    const SinglePage *sp = nullptr;
    if (!table && page != CodePage::Latin1) {
        sp = singlePageOf(page);
        rev = sp ? &sp->reverse : nullptr;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            dst[i] = char(c);
        } else if (page == CodePage::Latin1) {
            if (c > 0xFF)
                return refuse(text[i]);
            dst[i] = char(c);
        } else {
            // No table for the page: ASCII has passed above, and the first character beyond it is
            // refused.
            if (!rev)
                return refuse(text[i]);
            const auto it = rev->find(c);
            if (it == rev->end())
                return refuse(text[i]);
            dst[i] = it->second;
        }
    }
    *out = bytes;
    return true;
}

// Tries the whole text at once and goes character by character only after a refusal. "A€" in page
// 866 becomes "A?", and a surrogate pair that the page lacks gives one "?", not two.
QByteArray encodeText(QStringView text, CodePage page)
{
    QByteArray out;
    if (encodeTextExact(text, page, &out))
        return out;
    // Character by character, "?" for those the page has not.
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray one;
        out += encodeTextExact(text.mid(i, len), page, &one) ? one : QByteArray("?");
        i += len - 1;
    }
    return out;
}

QString decodeText(const char *data, qsizetype size, CodePage page)
{
    if (page == CodePage::Utf8)
        return QString::fromUtf8(data, size);
    if (farEast(page)) {
        if (converterOf(page))
            return decodeFarEast(data, size, page);
        // Unknown has no table, so the loop below keeps ASCII and turns each higher byte into
        // U+FFFD, one character per byte.
        page = CodePage::Unknown;
    }
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    const HighHalf *table = tableOf(page);
    if (!table && page != CodePage::Latin1) {
        const SinglePage *sp = singlePageOf(page);
        table = sp ? &sp->high : nullptr;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b < 0x80 || page == CodePage::Latin1)
            dst[i] = QChar(char16_t(b));
        else
            dst[i] = table ? QChar((*table)[b - 0x80]) : QChar(u'\uFFFD');
    }
    return out;
}

QString decodeText(const QByteArray &bytes, CodePage page)
{
    return decodeText(bytes.constData(), bytes.size(), page);
}

// Pure ASCII gives false, which does no harm in decodeFileText(), as ASCII reads the same in 1251.
// Windows Cyrillic seldom passes: "Пр" is CF F0, where CF announces one continuation byte and F0
// is not one.
bool looksLikeUtf8(const QByteArray &bytes)
{
    bool multiByte = false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // The lead byte gives the length and the top bits of the code point. For D0 9F, len is 2
        // and cp starts as 0x10; the next byte adds 0x1F, making 0x41F, "П". A continuation byte
        // in the lead's place falls through to false.
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the data rejects the whole text; the check also keeps
        // the loop below inside the buffer.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length. C0 80 decodes to 0, below the 0x80 that two bytes must reach,
        // so it is refused as overlong.
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        multiByte = true;
        i += len;
    }
    return multiByte;
}

QString decodeFileText(const QByteArray &bytes)
{
    if (looksLikeUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeText(bytes, CodePage::Windows1251);
}
