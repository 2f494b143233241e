/*
 * Compares, folds and matches text for SQLite, and builds sort keys in the same order.
 * registerFunctions attaches the wrappers to one connection; SQLite then calls them with its
 * values, and they hand the text to compareText or compareDateText as raw UTF-8 with lengths, or
 * as QString to Qt's case folding and likeMatch. compareText orders characters by orderKey,
 * appendTextSortKey by orderRank: the two must agree, or rows sorted by key stand differently from
 * rows compared in SQL. No state is shared between calls.
 */
#include "SqlFunctions.h"

#include "SqlValues.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <sqlite3.h>

namespace LocalSql {

namespace {

// Cuts 0x20 alone; tabs and zero bytes stay. A text of nothing but blanks gets length 0 and so
// equals the empty text.
int trimmedLength(const char *s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// One code point of UTF-8 at p (n bytes left); advances *len.
unsigned decodeAt(const unsigned char *p, int n, int *len)
{
    const unsigned c = p[0];
    // The lead byte tells how many bytes follow; n must be at least 1. If the text ends before the
    // character does, the lead byte counts as a character of its own, so nothing past p[n - 1] is
    // read. Е (D0 95) has need 1 and gives (0x10 << 6) | 0x15 = 0x415.
    int need = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (need >= n)
        need = 0;
    unsigned cp = need == 0 ? c : need == 1 ? (c & 0x1F) : need == 2 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i <= need; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    *len = need + 1;
    return cp;
}

// Doubling leaves an odd number free after each code point, where Ё fits without moving its
// neighbours: Е gives 0x82A, Ё 0x82B, Ж 0x82C.
unsigned orderKey(unsigned cp)
{
    if (cp == 0x401) // Ё right after Е
        return 0x415 * 2 + 1;
    if (cp == 0x451) // ё right after е
        return 0x435 * 2 + 1;
    return cp * 2;
}

// The place of a code point in orderKey's order, counted without gaps:
// Ё moves to right after Е, ё right after е, the letters between them one
// place along; every other code point keeps its own number.
unsigned orderRank(unsigned cp)
{
    if (cp == 0x401)
        return 0x415;
    // Ё has left 0x401, so U+0402 up to Е move down one: Е becomes 0x414, Ё takes 0x415 and Ж
    // keeps 0x416.
    if (cp > 0x401 && cp <= 0x415)
        return cp - 1;
    if (cp == 0x451)
        return 0x436;
    // The mirror case: ж up to U+0450 move up one, filling the place ё left at 0x451. е keeps
    // 0x435, ё takes 0x436, ж becomes 0x437.
    if (cp > 0x435 && cp < 0x451)
        return cp + 1;
    return cp;
}

int textCollation(void *, int na, const void *a, int nb, const void *b)
{
    return compareText(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

int dateCollation(void *, int na, const void *a, int nb, const void *b)
{
    return compareDateText(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

QString argText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; u is destroyed right after it.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void upperFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Answered apart, because argText would turn NULL into an empty text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).toUpper());
}

void lowerFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).toLower());
}

// "%" any run, "_" one character; esc makes the next character plain.
bool likeMatch(QStringView pat, QStringView s, QChar esc, bool hasEsc)
{
    // starP is the pattern place after the last "%", starI the place in s where its run ends for
    // now. On a mismatch the run grows by one and matching restarts at starP. "%ab" on "aab": "a"
    // fits, "b" fails on the second "a", the run takes the first "a", then "ab" fits.
    qsizetype p = 0, i = 0, starP = -1, starI = 0;
    while (i < s.size()) {
        if (p < pat.size()) {
            const QChar c = pat[p];
            // Tested before the wildcards, so an escaped "%" is compared as itself. An escape
            // character that ends the pattern has nothing to escape and is treated like an
            // unescaped one.
            if (hasEsc && c == esc && p + 1 < pat.size()) {
                if (pat[p + 1] == s[i]) {
                    p += 2;
                    ++i;
                    continue;
                }
            } else if (c == u'%') {
                starP = ++p;
                starI = i;
                continue;
            } else if (c == u'_' || c == s[i]) {
                ++p;
                ++i;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP;
        i = ++starI;
    }
    // The text is used up: remaining "%" signs may stand for nothing, while another remaining
    // character means no match.
    while (p < pat.size() && pat[p] == u'%')
        ++p;
    return p == pat.size();
}

void likeFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // like(pattern, value[, escape])
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar esc;
    bool hasEsc = false;
    if (argc == 3) {
        const QString e = argText(argv[2]);
        // An empty or NULL escape is refused here too, as its size is 0.
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e[0];
        hasEsc = true;
    }
    const QString pattern = argText(argv[0]);
    const QString value = argText(argv[1]);
    sqlite3_result_int(ctx, likeMatch(pattern, value, esc, hasEsc) ? 1 : 0);
}

} // namespace

int compareText(const char *a, int na, const char *b, int nb)
{
    na = trimmedLength(a, na);
    nb = trimmedLength(b, nb);
    const int n = na < nb ? na : nb;
    int i = 0;
    // The common start eight bytes at a time: names share long beginnings.
    while (i + 8 <= n) {
        // memcpy because the texts may start at an unaligned address. The words are tested for
        // equality alone, so the machine's byte order does not matter; the byte loop below finds
        // the exact place.
        quint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
        i += 8;
    }
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n)
        return na == nb ? 0 : (na < nb ? -1 : 1);
    // Back to the start of the character that differs.
    while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80)
        --i;
    // Е (D0 95) and Ё (D0 81) differ in their second byte, which by itself would put Ё first;
    // decoded from D0 they give keys 0x82A and 0x82B.
    int la, lb;
    const unsigned ca = decodeAt(reinterpret_cast<const unsigned char *>(a) + i, na - i, &la);
    const unsigned cb = decodeAt(reinterpret_cast<const unsigned char *>(b) + i, nb - i, &lb);
    const unsigned ka = orderKey(ca), kb = orderKey(cb);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    // Equal keys from different bytes come from malformed UTF-8. The bytes then decide, so unequal
    // texts do not compare as 0.
    return std::memcmp(a + i, b + i, size_t(n - i)) < 0 ? -1 : 1;
}

void appendTextSortKey(const char *text, int n, QByteArray *key)
{
    n = trimmedLength(text, n);
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // A character's rank as bytes whose first tells how many follow, in
    // rising ranges: ASCII 1..0x80, up to U+03FF two bytes (0x81..0x84),
    // U+0400..U+045F one byte (0x85..0xE4), the rest four (0xE5).
    qsizetype at = key->size();
    // One byte of text gives at most four bytes of key, plus the end mark. The write pointer is
    // taken after this resize, which may move the buffer.
    key->resize(at + 4 * qsizetype(n) + 1);
    auto *o = reinterpret_cast<unsigned char *>(key->data()) + at;
    for (int i = 0; i < n;) {
        unsigned cp;
        if (p[i] < 0x80) {
            cp = p[i++];
        } else {
            int len;
            cp = decodeAt(p + i, n - i, &len);
            i += len;
        }
        // Е, Ё and Ж have ranks 0x414 to 0x416 and become the single bytes 0x99, 0x9A and 0x9B.
        const unsigned r = orderRank(cp);
        if (r < 0x80) {
            *o++ = static_cast<unsigned char>(r + 1);
        } else if (r < 0x400) {
            *o++ = static_cast<unsigned char>(0x81 + ((r - 0x80) >> 8));
            *o++ = static_cast<unsigned char>((r - 0x80) & 0xFF);
        } else if (r < 0x460) {
            *o++ = static_cast<unsigned char>(0x85 + (r - 0x400));
        } else {
            // High byte first, so that memcmp follows the number: U+2116 leaves 0x1CB6 and is
            // written E5 00 1C B6.
            const unsigned v = r - 0x460;
            *o++ = 0xE5;
            *o++ = static_cast<unsigned char>(v >> 16);
            *o++ = static_cast<unsigned char>(v >> 8);
            *o++ = static_cast<unsigned char>(v);
        }
    }
    *o++ = 0;
    key->resize(o - reinterpret_cast<unsigned char *>(key->data()));
}

int compareDateText(const char *a, int na, const char *b, int nb)
{
    // Both in the column's ISO form: text order is date order.
    const auto iso = [](const char *s, int n) { return n == 10 && s[4] == '-' && s[7] == '-'; };
    if (iso(a, na) && iso(b, nb))
        return std::memcmp(a, b, 10);
    // Mixed forms must be read as dates: "01.03.2024" against "2024-02-15" is smaller as text but
    // later as a date, so the result is 1.
    const auto da = parseDateText(a, na);
    const auto db = parseDateText(b, nb);
    if (da && db)
        return *da < *db ? -1 : (*da == *db ? 0 : 1);
    // A text that is no date sorts after every date.
    if (da)
        return -1;
    if (db)
        return 1;
    // Neither side is a date: byte order decides, the shorter first after a common start. Trailing
    // blanks count here, unlike in compareText.
    const int n = na < nb ? na : nb;
    const int c = std::memcmp(a, b, size_t(n));
    return c != 0 ? (c < 0 ? -1 : 1) : (na == nb ? 0 : (na < nb ? -1 : 1));
}

bool registerFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The chain stops at the first failure and leaves the earlier registrations in place. "like"
    // is registered for two and three arguments because SQLite calls the longer form for LIKE with
    // ESCAPE.
    return sqlite3_create_collation(db, "VTEXT", SQLITE_UTF8, nullptr, textCollation) == SQLITE_OK
        && sqlite3_create_collation(db, "VDATE", SQLITE_UTF8, nullptr, dateCollation) == SQLITE_OK
        && sqlite3_create_function(db, "upper", 1, flags, nullptr, upperFunc, nullptr, nullptr)
               == SQLITE_OK
        && sqlite3_create_function(db, "lower", 1, flags, nullptr, lowerFunc, nullptr, nullptr)
               == SQLITE_OK
        && sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunc, nullptr, nullptr)
               == SQLITE_OK
        && sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunc, nullptr, nullptr)
               == SQLITE_OK;
}

} // namespace LocalSql
