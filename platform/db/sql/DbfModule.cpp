#include "DbfModule.h"

#include "SqlFunctions.h"
#include "SqlValues.h"
#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace LocalSql {

namespace {

struct PendingWrite
{
    enum Kind { Insert, Update, Delete } kind;
    int recNo = 0;
    QByteArray record;
};

// How a field's bytes reach SQLite, chosen once per field: in their own
// kind (numbers as numbers, dates as ISO text, texts as UTF-8), straight
// from the bytes where their form allows.
enum class Pass {
    Text,    // a text or memo field as UTF-8 without trailing blanks
    Number,  // N, F: plain number bytes read here
    Date,    // D: plain digits read here
    Integer, // I: four bytes
    Value,   // any other: the table's value, read once
    Special, // nullable, a datetime or binary: decoded by the table as it is
};

Pass passOf(const FieldDef &f, bool special)
{
    if (special)
        return Pass::Special;
    if (f.kind() == FieldKind::Text || f.kind() == FieldKind::Memo)
        return Pass::Text;
    switch (f.type) {
    case 'N':
    case 'F': return Pass::Number;
    case 'D': return Pass::Date;
    case 'I':
    case '+': return Pass::Integer;
    default: return Pass::Value;
    }
}

struct VTab
{
    sqlite3_vtab base;
    std::shared_ptr<OpenTable> open;
    DbfTable *table = nullptr;
    FieldDefs defs;
    QList<FieldKind> kinds;
    QList<int> offsets;
    QList<Pass> passes;
    QList<PendingWrite> pending;
    int nextInsertRowid = 0;
    // The statement's only table: no join, so a lookup never pays.
    bool alone = false;
    // Column -> key -> record numbers, built on first use.
    std::unordered_map<int, QHash<QByteArray, QVector<int>>> lookups;
    // Order of the visible records -> the records in it, built on first use.
    QHash<QByteArray, QVector<int>> orders;
};

// Scan: records rec..end. Lookup: the records of list from pos on.
struct Cursor
{
    sqlite3_vtab_cursor base;
    VTab *tab = nullptr;
    bool lookup = false;
    int rec = 0;
    int end = 0;
    QVector<int> list;
    int pos = 0;
    // The texts decoded so far, by field, with the record each is of:
    // SQLite reads a column again for a join's condition, a group and the
    // result, and the inner table of a join comes back to the same records.
    // (Writes reach the file only when the statement is complete.)
    QList<QByteArray> texts;
    QList<int> textRec; // the record a text is of; 0 for none
    // A lookup of a text column by its text: every record found holds
    // this text (the key without its kind mark), read from no record.
    int keyCol = -1;
    QByteArray keyText;
};

constexpr int kLookupBase = 100;
// A scan in the order of a GROUP BY (idxStr "<column>[-],..."): SQLite
// groups the rows as they come instead of sorting them all first.
constexpr int kOrderedScan = 2;
std::atomic<bool> orderedScans{true};

// Fast readers of the plain forms of number and date bytes ("   12.50",
// "20240301", blanks); false for anything else, which the table decodes.
bool plainNumber(const char *p, int len, double *out, bool *null)
{
    int i = 0;
    while (i < len && p[i] == ' ')
        ++i;
    if (i == len) {
        *null = true;
        return true;
    }
    *null = false;
    bool neg = false;
    if (p[i] == '-') {
        neg = true;
        ++i;
    }
    quint64 mant = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < len; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 17)
                return false;
            mant = mant * 10 + quint64(c - '0');
            if (point)
                ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    while (i < len && p[i] == ' ')
        ++i;
    if (i != len || digits == 0)
        return false;
    static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    double v = double(mant) / pow10[scale];
    *out = neg ? -v : v;
    return true;
}

// ISO text of a date field's bytes; false when not plain.
bool plainDate(const char *p, char *iso, bool *null)
{
    bool blank = true;
    for (int i = 0; i < 8; ++i) {
        if (p[i] != ' ' && p[i] != '\0')
            blank = false;
        else if (!blank)
            return false;
    }
    if (blank) {
        *null = true;
        return true;
    }
    *null = false;
    for (int i = 0; i < 8; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    const int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    const int m = (p[4] - '0') * 10 + (p[5] - '0');
    const int d = (p[6] - '0') * 10 + (p[7] - '0');
    if (!QDate::isValid(y, m, d))
        return false;
    std::memcpy(iso, p, 4);
    iso[4] = '-';
    iso[5] = p[4];
    iso[6] = p[5];
    iso[7] = '-';
    iso[8] = p[6];
    iso[9] = p[7];
    return true;
}

QByteArray numberKey(double v)
{
    if (v == 0)
        v = 0; // -0 and 0 are one key
    return QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
}

// Lookup key of a column of a record into *key; empty for null (never
// equal).
void recordKey(VTab *vt, const char *rec, int col, QByteArray *key)
{
    const DbfTable &t = *vt->table;
    key->truncate(0);
    switch (vt->kinds[col]) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        key->append('T');
        t.appendFieldUtf8(rec, col, key);
        qsizetype n = key->size();
        while (n > 1 && key->at(n - 1) == ' ')
            --n;
        key->truncate(n);
        return;
    }
    case FieldKind::Date: {
        char iso[10];
        bool null = false;
        if (vt->defs[col].type == 'D' && plainDate(rec + vt->offsets[col], iso, &null)) {
            if (!null)
                key->append(iso, 10);
            return;
        }
        if (t.fieldIsNull(rec, col))
            return;
        const QDate d = t.fieldDate(rec, col);
        if (d.isValid())
            *key = isoDate(d);
        return;
    }
    case FieldKind::Logical:
        if (!t.fieldIsNull(rec, col))
            *key = numberKey(t.fieldLogical(rec, col) ? 1 : 0);
        return;
    default: {
        double v;
        bool null = false;
        const FieldDef &f = vt->defs[col];
        // The value xColumn gives: a whole number for the integer kinds.
        const bool whole = vt->kinds[col] != FieldKind::Float;
        if ((f.type == 'N' || f.type == 'F') && plainNumber(rec + vt->offsets[col], f.length, &v, &null)
            && (null || !whole || v == double(qint64(v)))) {
            if (!null)
                *key = numberKey(v);
            return;
        }
        if (!t.fieldIsNull(rec, col))
            *key = numberKey(whole ? double(t.fieldInteger(rec, col)) : t.fieldNumber(rec, col));
        return;
    }
    }
}

// Lookup key of the value compared with a column; empty when it can equal
// no value of the column.
QByteArray probeKey(VTab *vt, int col, sqlite3_value *v)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return {};
    switch (vt->kinds[col]) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        int n = sqlite3_value_bytes(v);
        while (n > 0 && p[n - 1] == ' ')
            --n;
        QByteArray key;
        key.reserve(n + 1);
        key.append('T');
        key.append(p, n);
        return key;
    }
    case FieldKind::Date: {
        if (type != SQLITE_TEXT)
            return {};
        const auto d = parseDateText(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                     sqlite3_value_bytes(v));
        return d ? isoDate(*d) : QByteArray();
    }
    default: {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return numberKey(sqlite3_value_double(v));
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                            sqlite3_value_bytes(v)).trimmed();
        const auto n = NumberText::parse(s);
        return n ? numberKey(*n) : QByteArray();
    }
    }
}

// f(record number, record bytes) for each record that is not deleted, in
// record order, up to the first that cannot be read.
template <typename F>
void forEachLiveRecord(VTab *vt, F &&f)
{
    RecordReader &reader = vt->open->reader;
    const int n = vt->table->fileRecordCount();
    for (int r = 1; r <= n; ++r) {
        const char *rec = reader.record(r);
        if (!rec)
            break;
        if (!DbfTable::isDeletedRecord(rec))
            f(r, rec);
    }
}

const QHash<QByteArray, QVector<int>> &lookupOf(VTab *vt, int col)
{
    auto it = vt->lookups.find(col);
    if (it != vt->lookups.end())
        return it->second;
    QHash<QByteArray, QVector<int>> &map = vt->lookups[col];
    map.reserve(vt->table->fileRecordCount());
    QByteArray key;
    forEachLiveRecord(vt, [&](int r, const char *rec) {
        recordKey(vt, rec, col, &key);
        if (key.isEmpty())
            return;
        // Keys repeat (codes of a few sections): one copy of each kept.
        auto at = map.find(key);
        if (at == map.end())
            at = map.insert(QByteArray(key.constData(), key.size()), {});
        at->append(r);
    });
    return map;
}

void setError(sqlite3_vtab *vt, const QString &message)
{
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

QByteArray declaration(const DbfTable &t)
{
    QByteArray sql = "CREATE TABLE x(";
    const int n = t.fieldCount();
    const QStringList names = columnNames(t);
    for (int i = 0; i < n; ++i) {
        const FieldDef f = t.field(i);
        if (i)
            sql += ", ";
        QByteArray name = names[i].toUtf8();
        name.replace('"', "\"\"");
        sql += '"' + name + "\" ";
        switch (f.kind()) {
        case FieldKind::Text:
        case FieldKind::Memo: sql += "TEXT COLLATE VTEXT"; break;
        case FieldKind::Date: sql += "DATE COLLATE VDATE"; break;
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Logical: sql += "INTEGER"; break;
        case FieldKind::Float: sql += f.decimals == 0 && f.type == 'N' ? "NUMERIC" : "REAL"; break;
        }
    }
    sql += ")";
    return sql;
}

int xConnect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out,
             char **err)
{
    auto *registry = static_cast<ModuleRegistry *>(aux);
    const int key = argc > 3 ? std::atoi(argv[3]) : -1;
    const std::shared_ptr<OpenTable> open = registry->tables.take(key);
    if (!open) {
        *err = sqlite3_mprintf("table is not prepared");
        return SQLITE_ERROR;
    }
    const int rc = sqlite3_declare_vtab(db, declaration(open->table).constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *vt = new VTab{};
    vt->open = open;
    vt->table = &open->table;
    vt->alone = argc > 4 && std::strcmp(argv[4], "alone") == 0;
    vt->defs = open->table.fields();
    for (int i = 0; i < vt->defs.size(); ++i) {
        vt->kinds.append(vt->defs[i].kind());
        vt->offsets.append(open->table.fieldOffset(i));
        vt->passes.append(passOf(vt->defs[i], open->table.fieldCanBeNull(i) || std::strchr("TGPWQB", vt->defs[i].type)));
    }
    *out = &vt->base;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab *p)
{
    auto *vt = reinterpret_cast<VTab *>(p);
    sqlite3_free(vt->base.zErrMsg);
    delete vt;
    return SQLITE_OK;
}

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
    QSet<QByteArray> seen;
    QByteArray key;
    int taken = 0;
    for (int i = 0; i < kSample; ++i) {
        const char *rec = reader.record(1 + int(qint64(i) * n / kSample));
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

int xBestIndex(sqlite3_vtab *p, sqlite3_index_info *info)
{
    auto *vt = reinterpret_cast<VTab *>(p);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    // An equality with another table's column: a lookup of this column.
    // (Against a constant one scan is as good as building the lookup.)
    for (int i = 0; i < info->nConstraint && !vt->alone; ++i) {
        const auto &c = info->aConstraint[i];
        if (!c.usable || c.iColumn < 0 || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        sqlite3_value *rhs = nullptr;
        if (sqlite3_vtab_rhs_value(info, i, &rhs) == SQLITE_OK)
            continue;
        // Nullable, datetime and binary columns have no lookup keys of
        // their kind: a scan, SQLite comparing.
        if (vt->passes[c.iColumn] == Pass::Special)
            continue;
        const FieldKind kind = vt->kinds[c.iColumn];
        const char *coll = sqlite3_vtab_collation(info, i);
        const char *want = kind == FieldKind::Text || kind == FieldKind::Memo ? "VTEXT"
                           : kind == FieldKind::Date                            ? "VDATE"
                                                                                : nullptr;
        if (want && (!coll || sqlite3_stricmp(coll, want) != 0))
            continue;
        info->aConstraintUsage[i].argvIndex = 1;
        info->aConstraintUsage[i].omit = 0; // SQLite checks again
        info->idxNum = kLookupBase + c.iColumn;
        info->estimatedCost = 20;
        info->estimatedRows = 10;
        return SQLITE_OK;
    }
    info->idxNum = 0;
    const int n = vt->table->fileRecordCount();
    info->estimatedCost = double(n) + 10;
    info->estimatedRows = n;
    // The rows of a GROUP BY in the order of its columns, when they are all
    // this table's and of kinds ordered here as SQLite orders them (rows
    // that agree in record order); not when conditions on this table leave
    // SQLite few rows to sort.
    bool filtered = false;
    for (int i = 0; i < info->nConstraint; ++i)
        filtered = filtered || info->aConstraint[i].usable;
    if (orderedScans && !filtered && info->nOrderBy > 0 && sqlite3_vtab_distinct(info) == 1) {
        QByteArray order;
        for (int i = 0; i < info->nOrderBy; ++i) {
            const int col = info->aOrderBy[i].iColumn;
            // Kinds whose value is a function of the field's own bytes.
            if (col < 0 || col >= vt->defs.size() || vt->passes[col] == Pass::Special
                || vt->defs[col].type == '\0' || !std::strchr("CNFDLIY", vt->defs[col].type)) {
                order.clear();
                break;
            }
            order += (i ? "," : "") + QByteArray::number(col) + (info->aOrderBy[i].desc ? "-" : "");
        }
        if (!order.isEmpty() && fewGroups(vt, info)) {
            info->idxNum = kOrderedScan;
            info->idxStr = sqlite3_mprintf("%s", order.constData());
            info->needToFreeIdxStr = 1;
            info->orderByConsumed = 1;
            // Ordering every record costs about a second reading of them.
            info->estimatedCost = 2 * double(n) + 10;
        }
    }
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab *p, sqlite3_vtab_cursor **out)
{
    auto *c = new Cursor{};
    c->tab = reinterpret_cast<VTab *>(p);
    c->texts.resize(c->tab->defs.size());
    c->textRec.fill(0, c->tab->defs.size());
    *out = &c->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor *p)
{
    delete reinterpret_cast<Cursor *>(p);
    return SQLITE_OK;
}

// The value of a text SQLite reads as a number when it is compared with
// one (blanks around allowed); false for any other text.
bool numericText(const char *p, qsizetype n, double *out)
{
    qsizetype b = 0;
    while (b < n && p[b] == ' ')
        ++b;
    while (n > b && p[n - 1] == ' ')
        --n;
    if (b == n)
        return false;
    for (qsizetype i = b; i < n; ++i) {
        const char ch = p[i];
        if (!((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E'))
            return false;
    }
    const QByteArray text(p + b, n - b);
    char *end = nullptr;
    *out = std::strtod(text.constData(), &end);
    return end == text.constData() + text.size();
}

// Records of a text column whose text is a number equal to a number
// compared with it: SQLite compares those as numbers, so no text key finds
// them. Together with the records of the number's own text.
QVector<int> numberMatches(const QHash<QByteArray, QVector<int>> &lookup, const QByteArray &ownText,
                           double value)
{
    QVector<int> out = lookup.value(ownText);
    for (auto it = lookup.constBegin(); it != lookup.constEnd(); ++it) {
        double v;
        if (it.key() != ownText && numericText(it.key().constData() + 1, it.key().size() - 1, &v) && v == value)
            out += it.value();
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Moves to the first visible record at or after the cursor.
void settle(Cursor *c)
{
    RecordReader &reader = c->tab->open->reader;
    if (c->lookup) {
        // Lookups hold visible records only.
        c->rec = c->pos < c->list.size() ? c->list[c->pos] : 0;
        return;
    }
    while (c->rec <= c->end) {
        const char *raw = reader.record(c->rec);
        if (!raw) {
            c->rec = c->end + 1;
            return;
        }
        if (!DbfTable::isDeletedRecord(raw))
            return;
        ++c->rec;
    }
}

const QVector<int> &orderedRecords(VTab *vt, const char *order);

int xFilter(sqlite3_vtab_cursor *p, int idxNum, const char *idxStr, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    VTab *vt = c->tab;
    const int count = vt->table->fileRecordCount();
    c->lookup = false;
    c->list.clear();
    c->pos = 0;
    c->keyCol = -1;
    if (idxNum == 1 && argc == 1) {
        const sqlite3_int64 r = sqlite3_value_int64(argv[0]);
        const bool numeric = sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER;
        if (!numeric || r < 1 || r > count) {
            c->rec = 1;
            c->end = 0;
        } else {
            c->rec = c->end = int(r);
        }
    } else if (idxNum >= kLookupBase && argc == 1) {
        const int col = idxNum - kLookupBase;
        c->lookup = true;
        const QByteArray key = probeKey(vt, col, argv[0]);
        const int type = sqlite3_value_type(argv[0]);
        const bool text = vt->kinds[col] == FieldKind::Text || vt->kinds[col] == FieldKind::Memo;
        if (key.isEmpty())
            ;
        else if (text && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
            c->list = numberMatches(lookupOf(vt, col), key, sqlite3_value_double(argv[0]));
        else {
            c->list = lookupOf(vt, col).value(key);
            if (text) {
                c->keyCol = col;
                c->keyText = key.mid(1);
            }
        }
    } else if (idxNum == kOrderedScan && idxStr) {
        c->lookup = true;
        c->list = orderedRecords(vt, idxStr);
    } else {
        c->rec = 1;
        c->end = count;
    }
    settle(c);
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor *p)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    if (c->lookup)
        ++c->pos;
    else
        ++c->rec;
    settle(c);
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor *p)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    return c->lookup ? c->pos >= c->list.size() : c->rec > c->end;
}

// Where a field's value goes: SQLite's result of xColumn, or a sort key.
struct ToSqlite
{
    sqlite3_context *ctx;
    void null() { sqlite3_result_null(ctx); }
    void integer(qint64 v) { sqlite3_result_int64(ctx, v); }
    void real(double v) { sqlite3_result_double(ctx, v); }
    void text(const char *p, int n) { sqlite3_result_text(ctx, p, n, SQLITE_TRANSIENT); }
    void blob(const char *p, int n) { sqlite3_result_blob(ctx, p, n, SQLITE_TRANSIENT); }
};

// Hands over the table's value of a field in its own kind: a whole
// number of an N field without decimals as an integer.
template <typename Out>
void resultValue(Out &out, const FieldDef &f, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: out.null(); return;
    case QMetaType::Bool: out.integer(v.toBool() ? 1 : 0); return;
    case QMetaType::LongLong: out.integer(v.toLongLong()); return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (f.type == 'N' && f.decimals == 0 && d >= -9e15 && d <= 9e15 && d == double(qint64(d)))
            out.integer(qint64(d));
        else
            out.real(d);
        return;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            out.null();
            return;
        }
        const QByteArray iso = isoDate(d);
        out.text(iso.constData(), int(iso.size()));
        return;
    }
    default: {
        QByteArray u = v.toString().toUtf8();
        qsizetype n = u.size();
        while (n > 0 && u[n - 1] == ' ')
            --n;
        out.text(u.constData(), int(n));
        return;
    }
    }
}

// Nullable fields, datetimes and binary fields: the table's own reading.
template <typename Out>
void resultSpecial(Out &out, const QVariant &v)
{
    if (v.isNull()) {
        out.null();
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        out.blob(b.constData(), int(b.size()));
    } else if (v.typeId() == QMetaType::QDateTime) {
        const QByteArray text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
        out.text(text.constData(), int(text.size()));
    } else if (v.typeId() == QMetaType::QDate) {
        const QByteArray text = isoDate(v.toDate());
        out.text(text.constData(), int(text.size()));
    } else if (v.typeId() == QMetaType::Double) {
        out.real(v.toDouble());
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        out.integer(v.toLongLong());
    } else if (v.typeId() == QMetaType::Bool) {
        out.integer(v.toBool() ? 1 : 0);
    } else {
        const QByteArray text = v.toString().toUtf8();
        out.text(text.constData(), int(text.size()));
    }
}

// The UTF-8 text of a text field without trailing blanks into *text.
void fieldUtf8(const DbfTable &t, const char *rec, int col, QByteArray *text)
{
    text->truncate(0);
    t.appendFieldUtf8(rec, col, text);
    qsizetype n = text->size();
    while (n > 0 && text->at(n - 1) == ' ')
        --n;
    text->truncate(n);
}

// The value SQLite sees of a field of a record, any field but a text one
// (those the caller decodes with fieldUtf8, keeping the text).
template <typename Out>
void fieldResult(Out &out, VTab *vt, const char *rec, int col)
{
    const DbfTable &t = *vt->table;
    const FieldDef &f = vt->defs[col];
    const char *bytes = rec + vt->offsets[col];
    switch (vt->passes[col]) {
    case Pass::Text: {
        QByteArray text;
        fieldUtf8(t, rec, col, &text);
        out.text(text.constData(), int(text.size()));
        return;
    }
    case Pass::Number: {
        double v;
        bool null = false;
        if (!plainNumber(bytes, f.length, &v, &null))
            break;
        // "12.5" in an integer field: the table reads it as 12.
        if (!null && vt->kinds[col] != FieldKind::Float && v != double(qint64(v)))
            break;
        if (null)
            out.null();
        else if (f.decimals == 0 && v >= -9e15 && v <= 9e15 && v == double(qint64(v)))
            out.integer(qint64(v));
        else
            out.real(v);
        return;
    }
    case Pass::Date: {
        char iso[10];
        bool null = false;
        if (!plainDate(bytes, iso, &null))
            break;
        if (null)
            out.null();
        else
            out.text(iso, 10);
        return;
    }
    case Pass::Integer:
        out.integer(t.fieldInteger(rec, col));
        return;
    case Pass::Special:
        resultSpecial(out, t.fieldValue(rec, col));
        return;
    case Pass::Value:
        break;
    }
    resultValue(out, f, t.fieldValue(rec, col));
}

int xColumn(sqlite3_vtab_cursor *p, sqlite3_context *ctx, int col)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK; // an UPDATE that leaves this column alone
    VTab *vt = c->tab;
    const char *rec = vt->open->reader.record(c->rec);
    if (!rec) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    if (col == c->keyCol) {
        sqlite3_result_text(ctx, c->keyText.constData(), int(c->keyText.size()), SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    if (vt->passes[col] == Pass::Text) {
        QByteArray &text = c->texts[col];
        if (c->textRec[col] != c->rec) {
            fieldUtf8(*vt->table, rec, col, &text);
            c->textRec[col] = c->rec;
        }
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    ToSqlite out{ctx};
    fieldResult(out, vt, rec, col);
    return SQLITE_OK;
}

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
        const char *rec = reader.record(r);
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

int xRowid(sqlite3_vtab_cursor *p, sqlite3_int64 *rowid)
{
    *rowid = reinterpret_cast<Cursor *>(p)->rec;
    return SQLITE_OK;
}

QString valueText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

// Converts an SQLite value to what the field holds; false with a message.
bool fieldValueOf(const FieldDef &f, sqlite3_value *v, QVariant *out, QString *error)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        *out = QVariant();
        return true;
    }
    const auto bad = [&](const QString &what) {
        *error = u"значение «"_qs + valueText(v) + u"» не подходит для поля "_qs + f.name
                 + u" ("_qs + what + u")"_qs;
        return false;
    };
    switch (f.kind()) {
    case FieldKind::Text:
    case FieldKind::Memo:
        if (type == SQLITE_INTEGER)
            *out = QString::number(sqlite3_value_int64(v));
        else if (type == SQLITE_FLOAT)
            *out = NumberText::format(sqlite3_value_double(v));
        else
            *out = valueText(v);
        return true;
    case FieldKind::Date: {
        const QString s = valueText(v);
        if (s.trimmed().isEmpty()) {
            *out = QVariant();
            return true;
        }
        const auto d = parseDateText(s);
        if (!d)
            return bad(u"дата"_qs);
        *out = *d;
        return true;
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Float: {
        if (type == SQLITE_INTEGER) {
            *out = qint64(sqlite3_value_int64(v));
            return true;
        }
        if (type == SQLITE_FLOAT) {
            *out = sqlite3_value_double(v);
            return true;
        }
        const QString s = valueText(v).trimmed();
        if (s.isEmpty()) {
            *out = QVariant();
            return true;
        }
        const auto n = NumberText::parse(s);
        if (!n)
            return bad(u"число"_qs);
        *out = *n;
        return true;
    }
    case FieldKind::Logical: {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            *out = sqlite3_value_double(v) != 0;
            return true;
        }
        const QString s = valueText(v).trimmed().toUpper();
        if (s.isEmpty()) {
            *out = QVariant();
            return true;
        }
        if (s == u"T" || s == u"TRUE" || s == u"Y" || s == u".T.")
            *out = true;
        else if (s == u"F" || s == u"FALSE" || s == u"N" || s == u".F.")
            *out = false;
        else
            return bad(u"логическое"_qs);
        return true;
    }
    }
    return false;
}

int xUpdate(sqlite3_vtab *p, int argc, sqlite3_value **argv, sqlite3_int64 *rowid)
{
    auto *vt = reinterpret_cast<VTab *>(p);
    DbfTable &t = *vt->table;
    if (t.isDamaged()) {
        setError(p, u"таблица "_qs + t.displayName() + u" повреждена или недоступна для записи"_qs);
        return SQLITE_ERROR;
    }
    if (argc == 1) {
        vt->pending.append({PendingWrite::Delete, int(sqlite3_value_int64(argv[0])), {}});
        return SQLITE_OK;
    }
    const bool insert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    PendingWrite w{insert ? PendingWrite::Insert : PendingWrite::Update, 0, {}};
    if (insert) {
        if (sqlite3_value_type(argv[1]) != SQLITE_NULL) {
            setError(p, u"номер записи задать нельзя"_qs);
            return SQLITE_CONSTRAINT;
        }
        w.record = t.blankRecord();
    } else {
        w.recNo = int(sqlite3_value_int64(argv[0]));
        if (sqlite3_value_int64(argv[1]) != w.recNo) {
            setError(p, u"номер записи изменить нельзя"_qs);
            return SQLITE_CONSTRAINT;
        }
        const char *raw = vt->open->reader.record(w.recNo);
        if (!raw) {
            setError(p, u"нет записи "_qs + QString::number(w.recNo));
            return SQLITE_ERROR;
        }
        w.record = QByteArray(raw, t.recordLength());
    }
    const int n = t.fieldCount();
    for (int i = 0; i < n && i + 2 < argc; ++i) {
        sqlite3_value *v = argv[i + 2];
        if (!insert && sqlite3_value_nochange(v))
            continue;
        if (insert && sqlite3_value_type(v) == SQLITE_NULL)
            continue;
        const FieldDef &f = vt->defs[i];
        QVariant value;
        QString error;
        if (!fieldValueOf(f, v, &value, &error)) {
            setError(p, error);
            return SQLITE_MISMATCH;
        }
        if (!t.setFieldValue(&w.record, i, value)) {
            setError(p, u"значение «"_qs + valueText(v) + u"» не помещается в поле "_qs + f.name);
            return SQLITE_MISMATCH;
        }
    }
    if (insert) {
        if (vt->nextInsertRowid <= 0)
            vt->nextInsertRowid = t.fileRecordCount() + 1;
        *rowid = vt->nextInsertRowid++;
    }
    vt->pending.append(std::move(w));
    return SQLITE_OK;
}

int xBegin(sqlite3_vtab *p)
{
    auto *vt = reinterpret_cast<VTab *>(p);
    vt->pending.clear();
    vt->nextInsertRowid = 0;
    return SQLITE_OK;
}

// The statement is complete: now the writes reach the file.
int xSync(sqlite3_vtab *p)
{
    auto *vt = reinterpret_cast<VTab *>(p);
    DbfTable &t = *vt->table;
    const QList<PendingWrite> writes = std::exchange(vt->pending, {});
    // A record another user has open for editing is not written over: the
    // whole statement fails before anything is written.
    for (const PendingWrite &w : writes) {
        if (w.kind == PendingWrite::Insert)
            continue;
        if (!t.goToRecord(w.recNo) || !t.edit()) {
            setError(p, t.errorText());
            return SQLITE_BUSY;
        }
        t.cancel();
    }
    // One statement is one operation: its writes are flushed once, at the end.
    DbfTable::Operation operation;
    for (const PendingWrite &w : writes) {
        bool ok = false;
        switch (w.kind) {
        case PendingWrite::Insert: ok = t.appendRecord(w.record) > 0; break;
        case PendingWrite::Update: ok = t.writeRecord(w.recNo, w.record); break;
        case PendingWrite::Delete: ok = t.setRecordDeleted(w.recNo, true); break;
        }
        if (!ok) {
            setError(p, t.errorText().isEmpty() ? u"не удалось записать в таблицу "_qs + t.displayName()
                                                 : t.errorText());
            return SQLITE_IOERR;
        }
    }
    if (!operation.finish()) {
        setError(p, t.errorText());
        return SQLITE_IOERR;
    }
    return SQLITE_OK;
}

int xCommit(sqlite3_vtab *p)
{
    reinterpret_cast<VTab *>(p)->pending.clear();
    return SQLITE_OK;
}

// Nothing has reached the file: the statement starts over.
int xRollback(sqlite3_vtab *p) { return xBegin(p); }

int xRename(sqlite3_vtab *, const char *) { return SQLITE_ERROR; }

sqlite3_module makeModule()
{
    sqlite3_module m{};
    m.iVersion = 2;
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    m.xRename = xRename;
    return m;
}

const sqlite3_module kModule = makeModule();

} // namespace

QStringList columnNames(const DbfTable &t)
{
    QStringList names;
    const int n = t.fieldCount();
    for (int i = 0; i < n; ++i) {
        const QString base = t.field(i).name;
        QString name = base;
        for (int k = 2; names.contains(name, Qt::CaseInsensitive); ++k)
            name = base + u'_' + QString::number(k);
        names.append(name);
    }
    return names;
}

void setOrderedScans(bool on) { orderedScans = on; }

bool registerDbfModule(sqlite3 *db, ModuleRegistry *registry)
{
    return sqlite3_create_module_v2(db, "velnor_dbf", &kModule, registry, nullptr) == SQLITE_OK;
}

} // namespace LocalSql
