#include "DbfModuleOrder.h"

#include "DbfModuleFilter.h"
#include "DbfModuleValues.h"
#include "platform/db/sql/SqlFunctions.h"

#include <QSet>
#include <array>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace LocalSql::ModuleDetail {

namespace {

// Sort keys of the records: for each column of the order its value's
// class (null, number, text, blob: SQLite's order of them) and the value
// as bytes in its collation's order, so that the memcmp order of two keys
// is SQLite's order of the rows. Every part ends itself (fixed lengths, an
// ending byte below every character), so no key is the start of another.
constexpr char kNull = 0x10, kNumber = 0x20, kText = 0x30, kBlob = 0x40;

// Where a field's value goes when it is keyed.
struct ToKey
{
    QByteArray *key;
    void null() { key->append(kNull); }
    void integer(qint64 x) { number(double(x)); } // every kind ordered here is exact in a double
    void real(double x)
    {
        if (std::isnan(x))
            null(); // SQLite holds no NaN: it is NULL
        else
            number(x);
    }
    void number(double x)
    {
        if (x == 0)
            x = 0; // -0 and 0 are one value
        quint64 b;
        std::memcpy(&b, &x, sizeof b);
        b = (b >> 63) ? ~b : b | (quint64(1) << 63);
        key->append(kNumber);
        for (int i = 7; i >= 0; --i)
            key->append(char(b >> (8 * i)));
    }
    // Bytes in their own order (a date's ISO text, BINARY): a 0 byte as
    // 0 0xFF, the end as 0 0, so a shorter text comes first.
    void bytes(char kind, const char *p, int n)
    {
        key->append(kind);
        for (int i = 0; i < n; ++i) {
            key->append(p[i]);
            if (p[i] == 0)
                key->append('\xFF');
        }
        key->append(2, '\0');
    }
    void text(const char *p, int n) { bytes(kText, p, n); }
    void blob(const char *p, int n) { bytes(kBlob, p, n); }
};

struct OrderColumn
{
    int col;
    bool desc;
};

QList<OrderColumn> orderColumns(const char *order)
{
    QList<OrderColumn> columns;
    for (const QByteArray &t : QByteArray(order).split(','))
        columns.append({t.endsWith('-') ? t.chopped(1).toInt() : t.toInt(), t.endsWith('-')});
    return columns;
}

// How the key of a text column is made: from the field's bytes through a
// table of each byte's key (a page of one byte per character), else from
// its UTF-8 text.
struct TextKeys
{
    bool plain = false;
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<quint8, 256> size{};
};

// Each byte's key, from the text the table makes of it followed by a
// letter (so that a blank or a NUL is a character like any other): the
// keys of a field's bytes one after another are then its text's key.
TextKeys textKeys(VTab *vt, int col)
{
    TextKeys k;
    QByteArray rec = vt->table->blankRecord();
    QByteArrayView view;
    if (!vt->table->fieldBytes(rec.constData(), col, &view) || vt->defs[col].length < 1)
        return k;
    char *field = rec.data() + vt->offsets[col];
    QByteArray text, key;
    for (int b = 0; b < 256; ++b) {
        text.truncate(0);
        if (b < 0x80) {
            text.append(char(b));
        } else {
            field[0] = char(b);
            vt->table->appendFieldUtf8(rec.constData(), col, &text);
            // A byte whose text ends in a blank would change where the
            // text's trailing blanks begin.
            if (text.endsWith(' '))
                return k;
        }
        text.append('x');
        key.truncate(0);
        appendTextSortKey(text.constData(), int(text.size()), &key);
        if (key.size() < 2 || key.size() > 6 || key.at(key.size() - 2) != char('x' + 1))
            return k;
        k.size[size_t(b)] = quint8(key.size() - 2);
        std::memcpy(k.bytes[size_t(b)].data(), key.constData(), size_t(key.size() - 2));
    }
    k.plain = true;
    return k;
}

// Appends the key of a record under the order's columns.
void appendKey(VTab *vt, const char *rec, const QList<OrderColumn> &columns, const std::vector<TextKeys> &tables,
               QByteArray *key, QByteArray *text)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const OrderColumn &c = columns[i];
        const qsizetype at = key->size();
        QByteArrayView bytes;
        if (tables[size_t(i)].plain && vt->table->fieldBytes(rec, c.col, &bytes)) {
            const TextKeys &t = tables[size_t(i)];
            key->resize(at + 4 * bytes.size() + 2);
            char *o = key->data() + at;
            *o++ = kText;
            for (const char b : bytes) {
                const size_t u = quint8(b);
                std::memcpy(o, t.bytes[u].data(), 4);
                o += t.size[u];
            }
            *o++ = 0;
            key->resize(o - key->constData());
        } else if (vt->passes[c.col] == Pass::Text) {
            fieldUtf8(*vt->table, rec, c.col, text);
            key->append(kText);
            appendTextSortKey(text->constData(), int(text->size()), key);
        } else {
            ToKey out{key};
            fieldResult(out, vt, rec, c.col);
        }
        if (c.desc)
            for (char *p = key->data() + at, *end = key->data() + key->size(); p < end; ++p)
                *p = char(~*p);
    }
}

// Where a value SQLite tests itself is kept: a mark of its kind, then its
// number or bytes.
struct ToKept
{
    QByteArray *to;
    void null() { to->append('N'); }
    void integer(qint64 x)
    {
        to->append('I');
        to->append(reinterpret_cast<const char *>(&x), sizeof x);
    }
    void real(double x)
    {
        to->append('R');
        to->append(reinterpret_cast<const char *>(&x), sizeof x);
    }
    void text(const char *p, int n)
    {
        to->append('T');
        to->append(p, n);
    }
    void blob(const char *p, int n)
    {
        to->append('B');
        to->append(p, n);
    }
};

// Sorts items (their slot numbers in rising order) by their keys from
// byte depth on, eight bytes at a time: the items by those bytes, then each
// run of items that agree in them by the next eight. Keys that agree and
// end in them are equal: they stay in slot order.
struct Item
{
    quint64 word;
    int slot;
};

void sortFrom(Item *items, qsizetype n, qsizetype depth, const char *pool, const std::vector<qsizetype> &start)
{
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype from = start[size_t(items[i].slot)] + depth;
        const qsizetype left = start[size_t(items[i].slot) + 1] - from;
        quint64 w = 0;
        if (left >= 8) {
            std::memcpy(&w, pool + from, 8);
            w = qFromBigEndian(w);
        } else {
            for (qsizetype k = 0; k < 8; ++k)
                w = (w << 8) | (k < left ? quint8(pool[from + k]) : 0);
        }
        items[i].word = w;
    }
    if (n < 256) {
        std::sort(items, items + n,
                  [](const Item &a, const Item &b) { return a.word != b.word ? a.word < b.word : a.slot < b.slot; });
    } else {
        // Many: by the words' bytes from the last, each pass keeping the
        // order of those that agree in its byte (items come in slot order),
        // a pass left out where every word has the same byte there.
        std::vector<Item> other(static_cast<size_t>(n));
        Item *from = items, *to = other.data();
        quint64 same = ~quint64(0);
        for (qsizetype i = 1; i < n; ++i)
            same &= ~(items[i].word ^ items[0].word);
        for (int shift = 0; shift < 64; shift += 8) {
            if (((same >> shift) & 0xFF) == 0xFF)
                continue;
            std::array<qsizetype, 257> count{};
            for (qsizetype i = 0; i < n; ++i)
                ++count[size_t((from[i].word >> shift) & 0xFF) + 1];
            for (size_t b = 1; b < count.size(); ++b)
                count[b] += count[b - 1];
            for (qsizetype i = 0; i < n; ++i)
                to[count[size_t((from[i].word >> shift) & 0xFF)]++] = from[i];
            std::swap(from, to);
        }
        if (from != items)
            std::copy(from, from + n, items);
    }
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i + 1;
        while (j < n && items[j].word == items[i].word)
            ++j;
        const int slot = items[i].slot;
        if (j - i > 1 && start[size_t(slot) + 1] - start[size_t(slot)] > depth + 8)
            sortFrom(items + i, j - i, depth + 8, pool, start);
        i = j;
    }
}

} // namespace

// Whether the ORDER BY columns of info have few distinct values against
// the records: then ordering the records (by distinct values) is cheaper
// than SQLite sorting the rows. Small tables always; others by a sample,
// its count of distinct bytes read as an estimate of the whole table's.
bool fewGroups(VTab *vt, const sqlite3_index_info *info)
{
    const int n = vt->table->fileRecordCount();
    constexpr int kSmall = 4096, kSample = 2048;
    if (n <= kSmall)
        return true;
    RecordReader &reader = vt->open->reader;
    reader.startPass();
    QSet<QByteArray> seen;
    QByteArray key;
    int taken = 0;
    for (int i = 0; i < kSample; ++i) {
        const char *rec = reader.passRecord(1 + int(qint64(i) * n / kSample));
        if (!rec)
            break;
        key.truncate(0);
        for (int t = 0; t < info->nOrderBy; ++t) {
            const int col = info->aOrderBy[t].iColumn;
            key.append(rec + vt->offsets[col], vt->defs[col].length);
        }
        seen.insert(key);
        ++taken;
    }
    const double k = double(seen.size());
    if (taken == 0 || k >= taken)
        return false;
    // Groups g such that a sample of taken records meets k of them:
    // g * (1 - exp(-taken / g)) = k, the left side growing with g.
    double lo = k, hi = 1e12;
    for (int i = 0; i < 60; ++i) {
        const double g = (lo + hi) / 2;
        (g * (1 - std::exp(-taken / g)) < k ? lo : hi) = g;
    }
    return lo * 8 <= n;
}

QVector<int> orderRecords(VTab *vt, const char *order, const std::vector<Term> &terms,
                          std::vector<KeptColumn> *kept, std::vector<int> *rowSlots)
{
    const QList<OrderColumn> columns = orderColumns(order);
    std::vector<TextKeys> tables;
    for (const OrderColumn &c : columns)
        tables.push_back(vt->passes[c.col] == Pass::Text ? textKeys(vt, c.col) : TextKeys());
    QVector<int> records;
    QByteArray pool;
    std::vector<qsizetype> start;
    const int n = vt->table->fileRecordCount();
    records.reserve(n);
    start.reserve(size_t(n) + 1);
    // Room for the longest keys: the pool never moves as it grows, and
    // room it never fills is never touched.
    qsizetype bound = 0;
    for (const OrderColumn &c : columns)
        bound += 12 + 4 * qsizetype(vt->defs[c.col].length);
    pool.reserve(bound * n);
    start.push_back(0);
    QList<QByteArray> texts(vt->defs.size());
    QList<int> textRec(vt->defs.size(), 0);
    QByteArray text;
    forEachLiveRecord(vt, [&](int r, const char *rec) {
        if (!terms.empty() && !passes(vt, terms, r, rec, &texts, &textRec))
            return;
        records.append(r);
        appendKey(vt, rec, columns, tables, &pool, &text);
        start.push_back(pool.size());
        if (kept)
            for (KeptColumn &k : *kept) {
                k.at.push_back(quint32(k.values.size()));
                if (vt->passes[k.col] == Pass::Text) {
                    k.values.append('T');
                    const qsizetype from = k.values.size();
                    vt->table->appendFieldUtf8(rec, k.col, &k.values);
                    qsizetype end = k.values.size();
                    while (end > from && k.values.at(end - 1) == ' ')
                        --end;
                    k.values.truncate(end);
                } else {
                    ToKept out{&k.values};
                    fieldResult(out, vt, rec, k.col);
                }
            }
    });
    if (kept)
        for (KeptColumn &k : *kept)
            k.at.push_back(quint32(k.values.size()));
    std::vector<Item> items(size_t(records.size()));
    for (size_t i = 0; i < items.size(); ++i)
        items[i].slot = int(i);
    sortFrom(items.data(), qsizetype(items.size()), 0, pool.constData(), start);
    QVector<int> sorted(records.size());
    for (size_t i = 0; i < items.size(); ++i)
        sorted[qsizetype(i)] = records[items[i].slot];
    if (rowSlots) {
        rowSlots->resize(items.size());
        for (size_t i = 0; i < items.size(); ++i)
            (*rowSlots)[i] = items[i].slot;
    }
    return sorted;
}

const QVector<int> &orderedRecords(VTab *vt, const char *order)
{
    const QByteArray spec(order);
    auto found = vt->orders.find(spec);
    if (found != vt->orders.end())
        return *found;
    return *vt->orders.insert(spec, orderRecords(vt, order, {}));
}

} // namespace LocalSql::ModuleDetail
