#include "DbfModule.h"

#include "DbfModuleFilter.h"
#include "DbfModuleOrder.h"
#include "DbfModuleState.h"
#include "DbfModuleValues.h"
#include "SqlFunctions.h"
#include "platform/db/DbfTable.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace LocalSql {

using namespace ModuleDetail;

namespace {

constexpr int kLookupBase = 100;
// A scan in the order of a GROUP BY (idxStr "<column>[-],..."): SQLite
// groups the rows as they come instead of sorting them all first.
constexpr int kOrderedScan = 2;
// A scan in the order of the ORDER BY of a statement over this table alone
// (idxStr "<column>[-],...|<terms>|<kept columns>"): the records that pass
// the terms tested here are keyed once each and sorted, so SQLite sorts no
// rows, and the columns SQLite tests itself are kept from that pass.
constexpr int kSortedScan = 3;
std::atomic<bool> orderedScans{true};
std::atomic<bool> termsTestedHere{true};
std::atomic<int> orderedHere{0};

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

// The constraints (but skip, the lookup's) that the records are tested
// against here, after the lookup's argument: returns their "col:op,...".
// Costs stay as they were, so the plan SQLite chooses is the same.
QByteArray testHere(VTab *vt, sqlite3_index_info *info, int skip)
{
    QByteArray spec;
    if (!termsTestedHere)
        return spec;
    int arg = skip >= 0 ? 1 : 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        if (i == skip || !canTest(vt, info, i))
            continue;
        info->aConstraintUsage[i].argvIndex = ++arg;
        info->aConstraintUsage[i].omit = 1;
        spec += (spec.isEmpty() ? "" : ",") + QByteArray::number(info->aConstraint[i].iColumn) + ':'
                + QByteArray::number(info->aConstraint[i].op);
    }
    return spec;
}

void setIdxStr(sqlite3_index_info *info, const QByteArray &s)
{
    if (s.isEmpty())
        return;
    info->idxStr = sqlite3_mprintf("%s", s.constData());
    info->needToFreeIdxStr = 1;
}

// The ORDER BY of info as "<column>[-],...", when all its columns are this
// table's and of kinds ordered here as SQLite orders them; else empty.
QByteArray orderOf(VTab *vt, const sqlite3_index_info *info)
{
    QByteArray order;
    for (int i = 0; i < info->nOrderBy; ++i) {
        const int col = info->aOrderBy[i].iColumn;
        // Kinds whose value is a function of the field's own bytes.
        if (col < 0 || col >= vt->defs.size() || vt->passes[col] == Pass::Special || vt->defs[col].type == '\0'
            || !std::strchr("CNFDLIY", vt->defs[col].type))
            return QByteArray();
        order += (i ? "," : "") + QByteArray::number(col) + (info->aOrderBy[i].desc ? "-" : "");
    }
    return order;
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
        setIdxStr(info, testHere(vt, info, i));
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
    const QByteArray order = orderedScans && info->nOrderBy > 0 ? orderOf(vt, info) : QByteArray();
    const int distinct = order.isEmpty() ? -1 : sqlite3_vtab_distinct(info);
    if (distinct == 1 && !filtered && fewGroups(vt, info)) {
        info->idxNum = kOrderedScan;
        setIdxStr(info, order);
        info->orderByConsumed = 1;
        // Ordering every record costs about a second reading of them.
        info->estimatedCost = 2 * double(n) + 10;
        return SQLITE_OK;
    }
    // The ORDER BY (or GROUP BY) of a statement over this table alone: the
    // records that pass the conditions tested here, in its order.
    // The columns of the other conditions, which SQLite tests on every row,
    // are kept from that pass (idxStr "<order>|<terms>|<column>,...").
    if ((distinct == 0 || distinct == 1) && vt->alone) {
        info->idxNum = kSortedScan;
        const QByteArray terms = testHere(vt, info, -1);
        QByteArray kept;
        QList<int> seen;
        for (int i = 0; i < info->nConstraint; ++i) {
            const int col = info->aConstraint[i].iColumn;
            if (!info->aConstraint[i].usable || info->aConstraintUsage[i].argvIndex > 0 || col < 0
                || col >= vt->defs.size() || seen.contains(col))
                continue;
            seen.append(col);
            kept += (kept.isEmpty() ? "" : ",") + QByteArray::number(col);
        }
        setIdxStr(info, order + '|' + terms + '|' + kept);
        info->orderByConsumed = 1;
        return SQLITE_OK;
    }
    setIdxStr(info, testHere(vt, info, -1));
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

// Moves to the first visible record at or after the cursor.
void settle(Cursor *c)
{
    RecordReader &reader = c->tab->open->reader;
    if (c->lookup) {
        // Lookups hold visible records only.
        for (; c->pos < c->list.size(); ++c->pos) {
            // A list's records lie anywhere in the file: the one ahead is
            // fetched while SQLite handles those before it.
            if (c->pos + RecordReader::kPrefetchAhead < c->list.size())
                reader.prefetch(c->list[c->pos + RecordReader::kPrefetchAhead]);
            c->rec = c->list[c->pos];
            if (c->terms.empty() || passes(c->tab, c->terms, c->rec, reader.passRecord(c->rec), &c->texts, &c->textRec))
                return;
        }
        c->rec = 0;
        return;
    }
    while (c->rec <= c->end) {
        const char *raw = reader.scanRecord(c->rec);
        if (!raw) {
            c->rec = c->end + 1;
            return;
        }
        if (!DbfTable::isDeletedRecord(raw)
            && (c->terms.empty() || passes(c->tab, c->terms, c->rec, raw, &c->texts, &c->textRec)))
            return;
        ++c->rec;
    }
}

int xFilter(sqlite3_vtab_cursor *p, int idxNum, const char *idxStr, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    VTab *vt = c->tab;
    // What an earlier statement read may have been written since.
    vt->open->reader.startPass();
    const int count = vt->table->fileRecordCount();
    c->lookup = false;
    c->list.clear();
    c->pos = 0;
    c->keyCol = -1;
    c->terms.clear();
    c->kept.clear();
    c->rowSlots.clear();
    // A sorted scan's "<order>|<terms>|<kept>".
    const QList<QByteArray> sorted = idxNum == kSortedScan && idxStr ? QByteArray(idxStr).split('|') : QList<QByteArray>();
    if (idxNum != 1 && idxNum != kOrderedScan && idxStr) {
        const int first = idxNum >= kLookupBase ? 1 : 0;
        c->terms = termsOf(sorted.size() == 3 ? sorted[1].constData() : idxStr, argv + first, argc - first);
        argc = first;
    }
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
        QByteArray &key = c->probe;
        probeKey(vt, col, argv[0], &key);
        const int type = sqlite3_value_type(argv[0]);
        const bool text = vt->kinds[col] == FieldKind::Text || vt->kinds[col] == FieldKind::Memo;
        if (key.isEmpty())
            ;
        else if (text && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
            c->list = numberMatches(lookupOf(vt, col), key, sqlite3_value_double(argv[0]));
        else {
            const auto &lookup = lookupOf(vt, col);
            const auto at = lookup.constFind(key);
            if (at != lookup.constEnd())
                c->list = *at;
            if (text) {
                c->keyCol = col;
                c->keyText.resize(key.size() - 1);
                std::memcpy(c->keyText.data(), key.constData() + 1, size_t(key.size() - 1));
            }
        }
    } else if (idxNum == kOrderedScan && idxStr) {
        c->lookup = true;
        c->list = orderedRecords(vt, idxStr);
        ++orderedHere;
    } else if (sorted.size() == 3) {
        c->lookup = true;
        for (const QByteArray &col : sorted[2].split(','))
            if (!col.isEmpty())
                c->kept.push_back({col.toInt(), {}, {}});
        c->list = orderRecords(vt, sorted[0].constData(), c->terms, &c->kept, &c->rowSlots);
        c->terms.clear(); // tested while ordering
        ++orderedHere;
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

int xColumn(sqlite3_vtab_cursor *p, sqlite3_context *ctx, int col)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK; // an UPDATE that leaves this column alone
    VTab *vt = c->tab;
    for (const KeptColumn &k : c->kept) {
        if (k.col != col || c->pos >= qsizetype(c->rowSlots.size()))
            continue;
        const size_t slot = size_t(c->rowSlots[size_t(c->pos)]);
        const char *v = k.values.constData() + k.at[slot];
        const int n = int(k.at[slot + 1] - k.at[slot]) - 1;
        qint64 i;
        double d;
        switch (v[0]) {
        case 'I': std::memcpy(&i, v + 1, sizeof i); sqlite3_result_int64(ctx, i); break;
        case 'R': std::memcpy(&d, v + 1, sizeof d); sqlite3_result_double(ctx, d); break;
        case 'T': sqlite3_result_text(ctx, v + 1, n, SQLITE_TRANSIENT); break;
        case 'B': sqlite3_result_blob(ctx, v + 1, n, SQLITE_TRANSIENT); break;
        default: sqlite3_result_null(ctx); break;
        }
        return SQLITE_OK;
    }
    const char *rec = vt->open->reader.passRecord(c->rec);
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

int xRowid(sqlite3_vtab_cursor *p, sqlite3_int64 *rowid)
{
    *rowid = reinterpret_cast<Cursor *>(p)->rec;
    return SQLITE_OK;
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
void setTermsTestedHere(bool on) { termsTestedHere = on; }
int scansOrderedHere() { return orderedHere; }

bool registerDbfModule(sqlite3 *db, ModuleRegistry *registry)
{
    return sqlite3_create_module_v2(db, "velnor_dbf", &kModule, registry, nullptr) == SQLITE_OK;
}

} // namespace LocalSql