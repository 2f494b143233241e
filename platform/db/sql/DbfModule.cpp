#include "DbfModule.h"

#include "SqlValues.h"
#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"

#include <QByteArray>
#include <QList>
#include <cstring>
#include <sqlite3.h>

namespace LocalSql {

namespace {

struct PendingWrite
{
    enum Kind { Insert, Update, Delete } kind;
    int recNo = 0;
    QByteArray record;
};

struct VTab
{
    sqlite3_vtab base;
    std::shared_ptr<DbfTable> table;
    QList<PendingWrite> pending;
    int nextInsertRowid = 0;
};

struct Cursor
{
    sqlite3_vtab_cursor base;
    VTab *tab = nullptr;
    int rec = 0;
    int end = 0;
    const char *raw = nullptr;
    QByteArray scratch;
};

void setError(sqlite3_vtab *vt, const QString &message)
{
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

QByteArray declaration(const DbfTable &t)
{
    QByteArray sql = "CREATE TABLE x(";
    const int n = t.fieldCount();
    for (int i = 0; i < n; ++i) {
        const FieldDef f = t.field(i);
        if (i)
            sql += ", ";
        QByteArray name = f.name.toUtf8();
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
    const std::shared_ptr<DbfTable> table = registry->tables.take(key);
    if (!table) {
        *err = sqlite3_mprintf("table is not prepared");
        return SQLITE_ERROR;
    }
    const int rc = sqlite3_declare_vtab(db, declaration(*table).constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *vt = new VTab{};
    vt->table = table;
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
    info->idxNum = 0;
    const int n = vt->table->fileRecordCount();
    info->estimatedCost = double(n) + 10;
    info->estimatedRows = n;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab *p, sqlite3_vtab_cursor **out)
{
    auto *c = new Cursor{};
    c->tab = reinterpret_cast<VTab *>(p);
    *out = &c->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor *p)
{
    delete reinterpret_cast<Cursor *>(p);
    return SQLITE_OK;
}

// Moves to the first visible record at or after c->rec.
void settle(Cursor *c)
{
    DbfTable &t = *c->tab->table;
    while (c->rec <= c->end) {
        c->raw = t.rawRecord(c->rec);
        if (!c->raw) {
            c->rec = c->end + 1;
            break;
        }
        if (!DbfTable::isDeletedRecord(c->raw))
            return;
        ++c->rec;
    }
    c->raw = nullptr;
}

int xFilter(sqlite3_vtab_cursor *p, int idxNum, const char *, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    const int count = c->tab->table->fileRecordCount();
    if (idxNum == 1 && argc == 1) {
        const sqlite3_int64 r = sqlite3_value_int64(argv[0]);
        const bool numeric = sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER;
        if (!numeric || r < 1 || r > count) {
            c->rec = 1;
            c->end = 0;
        } else {
            c->rec = c->end = int(r);
        }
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
    ++c->rec;
    settle(c);
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor *p)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    return c->rec > c->end;
}

int xColumn(sqlite3_vtab_cursor *p, sqlite3_context *ctx, int col)
{
    auto *c = reinterpret_cast<Cursor *>(p);
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK; // an UPDATE that leaves this column alone
    DbfTable &t = *c->tab->table;
    // The block cache may have moved on since xNext.
    const char *rec = t.rawRecord(c->rec);
    if (!rec) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const FieldDef f = t.field(col);
    switch (f.kind()) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        c->scratch.clear();
        t.appendFieldUtf8(rec, col, &c->scratch);
        qsizetype n = c->scratch.size();
        while (n > 0 && c->scratch[n - 1] == ' ')
            --n;
        sqlite3_result_text(ctx, c->scratch.constData(), int(n), SQLITE_TRANSIENT);
        break;
    }
    case FieldKind::Date: {
        if (t.fieldIsNull(rec, col)) {
            sqlite3_result_null(ctx);
            break;
        }
        const QDate d = t.fieldDate(rec, col);
        if (!d.isValid()) {
            sqlite3_result_null(ctx);
            break;
        }
        const QByteArray iso = isoDate(d);
        sqlite3_result_text(ctx, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
        break;
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        if (t.fieldIsNull(rec, col))
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, t.fieldInteger(rec, col));
        break;
    case FieldKind::Float:
        if (t.fieldIsNull(rec, col)) {
            sqlite3_result_null(ctx);
        } else if (f.decimals == 0 && f.type == 'N') {
            const double v = t.fieldNumber(rec, col);
            if (v >= -9e15 && v <= 9e15 && v == double(qint64(v)))
                sqlite3_result_int64(ctx, qint64(v));
            else
                sqlite3_result_double(ctx, v);
        } else {
            sqlite3_result_double(ctx, t.fieldNumber(rec, col));
        }
        break;
    case FieldKind::Logical:
        if (t.fieldIsNull(rec, col))
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int(ctx, t.fieldLogical(rec, col) ? 1 : 0);
        break;
    }
    return SQLITE_OK;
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
        const char *raw = t.rawRecord(w.recNo);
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
        const FieldDef f = t.field(i);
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
    return SQLITE_OK;
}

int xCommit(sqlite3_vtab *p)
{
    reinterpret_cast<VTab *>(p)->pending.clear();
    return SQLITE_OK;
}

int xRollback(sqlite3_vtab *p)
{
    auto *vt = reinterpret_cast<VTab *>(p);
    vt->pending.clear();
    vt->nextInsertRowid = 0;
    return SQLITE_OK;
}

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

bool registerDbfModule(sqlite3 *db, ModuleRegistry *registry)
{
    return sqlite3_create_module_v2(db, "velnor_dbf", &kModule, registry, nullptr) == SQLITE_OK;
}

} // namespace LocalSql
