#include "DbfModuleOrder.h"

#include "DbfModuleValues.h"
#include "platform/db/sql/SqlFunctions.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace LocalSql::ModuleDetail {

namespace {

// A field's value as SQLite compares it, kept for ordering records.
struct SortValue
{
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    qsizetype at = 0; // text or blob bytes in the pool
    int size = 0;
};

struct ToSortValue
{
    SortValue *v;
    QByteArray *pool;
    void null() { v->type = SQLITE_NULL; }
    void integer(qint64 x)
    {
        v->type = SQLITE_INTEGER;
        v->i = x;
    }
    void real(double x)
    {
        v->type = SQLITE_FLOAT;
        v->d = x;
    }
    void bytes(int type, const char *p, int n)
    {
        v->type = type;
        v->at = pool->size();
        v->size = n;
        pool->append(p, n);
    }
    void text(const char *p, int n) { bytes(SQLITE_TEXT, p, n); }
    void blob(const char *p, int n) { bytes(SQLITE_BLOB, p, n); }
};

// SQLite's order of two values of a column: NULL, numbers (by value),
// texts (by the column's collation), blobs.
int compareValues(const SortValue &a, const SortValue &b, const char *pool, FieldKind kind)
{
    const auto rank = [](int type) {
        return type == SQLITE_NULL ? 0 : type == SQLITE_TEXT ? 2 : type == SQLITE_BLOB ? 3 : 1;
    };
    const int ra = rank(a.type), rb = rank(b.type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0: return 0;
    case 1: {
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        // long double holds every 64-bit integer exactly.
        const long double x = a.type == SQLITE_INTEGER ? (long double)a.i : (long double)a.d;
        const long double y = b.type == SQLITE_INTEGER ? (long double)b.i : (long double)b.d;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2:
        if (kind == FieldKind::Text || kind == FieldKind::Memo)
            return compareText(pool + a.at, a.size, pool + b.at, b.size);
        if (kind == FieldKind::Date)
            return compareDateText(pool + a.at, a.size, pool + b.at, b.size);
        [[fallthrough]];
    default: {
        const int c = std::memcmp(pool + a.at, pool + b.at, size_t(qMin(a.size, b.size)));
        return c != 0 ? (c < 0 ? -1 : 1) : a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    }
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

// The visible records in the order "<column>[-],...", by the values
// xColumn gives: the order SQLite's own sorting would give the rows, rows
// that agree in record order. The values are read once per distinct bytes
// of the fields (a GROUP BY has few groups), the records then placed by
// the rank of their bytes.
const QVector<int> &orderedRecords(VTab *vt, const char *order)
{
    const QByteArray spec(order);
    auto found = vt->orders.find(spec);
    if (found != vt->orders.end())
        return *found;
    struct Term
    {
        int col;
        bool desc;
    };
    QList<Term> terms;
    for (const QByteArray &t : spec.split(','))
        terms.append({t.endsWith('-') ? t.chopped(1).toInt() : t.toInt(), t.endsWith('-')});
    const int k = int(terms.size());
    RecordReader &reader = vt->open->reader;
    const int n = vt->table->fileRecordCount();

    // Each record's distinct bytes of the fields, numbered as first met.
    QVector<int> records, distinctOf;
    records.reserve(n);
    distinctOf.reserve(n);
    QHash<QByteArray, int> idOf;
    std::vector<int> firstRecord; // a record of each distinct key
    QByteArray key;
    forEachLiveRecord(vt, [&](int r, const char *rec) {
        key.truncate(0);
        for (const Term &t : terms)
            key.append(rec + vt->offsets[t.col], vt->defs[t.col].length);
        auto it = idOf.constFind(key);
        int id;
        if (it != idOf.constEnd()) {
            id = *it;
        } else {
            id = int(firstRecord.size());
            idOf.insert(key, id);
            firstRecord.push_back(r);
        }
        records.append(r);
        distinctOf.append(id);
    });

    // The values of each distinct key, sorted; keys of equal values share
    // a rank (bytes "12 " and " 12" are one number).
    const size_t d = firstRecord.size();
    std::vector<SortValue> values;
    values.reserve(d * size_t(k));
    QByteArray pool;
    for (int r : firstRecord) {
        const char *rec = reader.passRecord(r);
        for (const Term &t : terms) {
            values.emplace_back();
            ToSortValue out{&values.back(), &pool};
            fieldResult(out, vt, rec, t.col);
        }
    }
    const char *bytes = pool.constData();
    const auto compareKeys = [&](int x, int y) {
        for (int i = 0; i < k; ++i) {
            const int c = compareValues(values[size_t(x) * k + i], values[size_t(y) * k + i], bytes,
                                        vt->kinds[terms[i].col]);
            if (c != 0)
                return terms[i].desc ? -c : c;
        }
        return 0;
    };
    std::vector<int> byValue(d);
    for (size_t i = 0; i < d; ++i)
        byValue[i] = int(i);
    std::sort(byValue.begin(), byValue.end(), [&](int x, int y) { return compareKeys(x, y) < 0; });
    std::vector<int> rank(d);
    int ranks = 0;
    for (size_t i = 0; i < d; ++i) {
        if (i > 0 && compareKeys(byValue[i - 1], byValue[i]) != 0)
            ++ranks;
        rank[size_t(byValue[i])] = ranks;
    }
    ++ranks;

    // Records by rank, each rank in record order.
    std::vector<int> start(size_t(ranks) + 1, 0);
    for (int id : std::as_const(distinctOf))
        ++start[size_t(rank[size_t(id)]) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    QVector<int> sorted(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        sorted[start[size_t(rank[size_t(distinctOf[i])])]++] = records[i];
    return *vt->orders.insert(spec, std::move(sorted));
}

} // namespace LocalSql::ModuleDetail
