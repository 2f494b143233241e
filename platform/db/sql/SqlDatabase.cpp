/*
 * Runs SQL over table files by lending each referenced file to a private in-memory SQLite
 * connection as a temporary virtual table. Both execute and query translate the statement, let
 * attach open and name the tables, prepare the SQL with those names put in, bind the parameters,
 * step through it and drop the virtual tables again. A query keeps record numbers where its rows
 * come straight from table records and copied values elsewhere. Statements must be finalized
 * before detach, because SQLite refuses to drop a table still in use. Failures leave their text in
 * one shared error string, which execute and query clear when they start.
 */
#include "SqlDatabase.h"

#include "SqlFunctions.h"
#include "SqlInternal.h"
#include "SqlValues.h"
#include "platform/db/DbfTable.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace LocalSql;

namespace {

// SQLite's words for what is wrong, in the system's words.
QString explainSqliteError(const QString &m)
{
    // The first pattern that matches decides the text, and at most one captured piece of the
    // message goes into %1.
    static const struct { const char *pattern; const char *text; } known[] = {
        {"^no such column: (.*)$", "нет поля %1"},
        {"^near \"(.*)\": syntax error$", "ошибка синтаксиса около «%1»"},
        {"^incomplete input$", "оператор не закончен"},
        {"^ambiguous column name: (.*)$", "поле %1 есть в нескольких таблицах"},
        {"^no such function: (.*)$", "неизвестная функция %1"},
        {"^wrong number of arguments to function (.*)\\(\\)$", "неверное число аргументов функции %1"},
        {"^misuse of aggregate( function)?:? ?(.*)$", "функция %1 здесь недопустима"},
        {"^table (.*) has (\\d+) columns but (\\d+) values were supplied$", "число значений не совпадает с числом полей"},
        {"^(\\d+) values for (\\d+) columns$", "число значений не совпадает с числом полей"},
        {"^table .* has no column named (.*)$", "нет поля %1"},
        {"^no such table: (.*)$", "нет таблицы %1"},
        {"^a GROUP BY clause is required before HAVING$", "HAVING без GROUP BY"},
    };
    for (const auto &k : known) {
        const QRegularExpression re(QString::fromLatin1(k.pattern));
        const auto match = re.match(m);
        if (match.hasMatch()) {
            QString text = QString::fromUtf8(k.text);
            if (text.contains(u"%1"))
                text = text.arg(match.captured(match.lastCapturedIndex()));
            return text;
        }
    }
    // A message no pattern knows is passed on as SQLite gave it.
    return m;
}

// Must be called before anything else runs on the connection, detach included, since the next
// SQLite call replaces the message.
QString sqliteMessage(sqlite3 *db)
{
    return explainSqliteError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Finalizes its statement on every way out of a scope. A null handle, as left by a failed prepare,
// is harmless to finalize.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

// --- SqlDatabase::Impl ---

SqlDatabase::Impl::Impl()
{
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    registerFunctions(db);
    // The module is given the address of the registry, through which attach passes it open tables
    // by key.
    registerDbfModule(db, &registry);
}

SqlDatabase::Impl::~Impl()
{
    // Runs while the registry member still exists. A statement not finalized by now would put the
    // real closing off, beyond the life of the registry the module points to.
    sqlite3_close_v2(db);
}

// Returns false so that callers can record the error and leave in one step. The statement is put
// on one line, its runs of blanks and line breaks collapsed.
bool SqlDatabase::Impl::fail(const QString &statement, const QString &what)
{
    error = u"Ошибка в запросе «"_qs + statement.simplified() + u"»: "_qs + what;
    return false;
}

// Opens a table for each reference and appends it and its virtual table's name at the same index,
// the order that sqlWithTables and the slots of a result rely on. On failure it drops what it made
// so far itself, so a caller that gets false must not detach again.
bool SqlDatabase::Impl::attach(const QString &statement, const Translation &tr,
                               QList<std::shared_ptr<OpenTable>> *tables, QStringList *names)
{
    for (const TableReference &ref : tr.tables) {
        const QString path = DbfTable::tablePath(folder, ref.written);
        // Tested before opening, so that a missing file gets its own message instead of the
        // table's reason for not opening.
        if (!QFileInfo(path).isFile()) {
            detach(*names);
            return fail(statement, u"нет таблицы «"_qs + ref.written + u"»"_qs);
        }
        auto table = std::make_shared<OpenTable>();
        if (!table->table.open(folder, ref.written, OpenMode::Shared)) {
            const QString why = table->table.errorText();
            detach(*names);
            return fail(statement, why.isEmpty() ? u"таблица «"_qs + ref.written + u"» не открывается"_qs
                                                 : why);
        }
        if (!table->reader.attach(table->table)) {
            detach(*names);
            return fail(statement, u"таблица «"_qs + ref.written + u"» не читается"_qs);
        }
        const int key = ++nextKey;
        // Registered before CREATE VIRTUAL TABLE, because SQLite calls the module during that
        // statement and the only thing it can pass about the table is the key as text. If the
        // creation fails, the entry is taken out again below.
        registry.tables.insert(key, table);
        // The counter is not reset between statements, so a name is not used twice on this
        // connection, even if an earlier drop failed.
        const QString name = u"t"_qs + QString::number(++nextTable);
        const QByteArray sql = "CREATE VIRTUAL TABLE temp.\"" + name.toUtf8()
                               + "\" USING velnor_dbf(" + QByteArray::number(key)
                               + (tr.tables.size() == 1 ? ", alone)" : ")");
        char *err = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString why = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            registry.tables.remove(key);
            detach(*names);
            return fail(statement, u"таблица «"_qs + ref.written + u"»: "_qs + why);
        }
        tables->append(table);
        names->append(name);
    }
    return true;
}

// Drops only the virtual tables. The OpenTable objects are shared, so those a result holds in its
// own list stay open for reading its records. Errors of the drop are ignored.
void SqlDatabase::Impl::detach(const QStringList &names)
{
    for (const QString &name : names) {
        const QByteArray sql = "DROP TABLE temp.\"" + name.toUtf8() + "\"";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
}

// Gives the statement's placeholders :p1, :p2... their values: the placeholder numbered i + 1
// belongs to tr.parameters[i]. Bindings belong to one prepared statement, so runQuery calls this
// for each statement it prepares.
bool SqlDatabase::Impl::bind(const QString &statement, void *handle, const Translation &tr,
                             const QVariantMap &params)
{
    auto *stmt = static_cast<sqlite3_stmt *>(handle);
    for (int i = 0; i < tr.parameters.size(); ++i) {
        const QString &name = tr.parameters[i];
        QVariant v;
        bool found = false;
        for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
            QString key = it.key();
            // The caller may write a name with or without its colon, in either case: ":Code" and
            // "code" both serve the parameter CODE.
            if (key.startsWith(u':'))
                key.remove(0, 1);
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                v = it.value();
                found = true;
                break;
            }
        }
        if (!found)
            return fail(statement, u"не задано значение параметра :"_qs + name);
        const int at = sqlite3_bind_parameter_index(stmt, (":p" + QByteArray::number(i + 1)).constData());
        // SQLite gives 0 for a placeholder this statement does not contain, which is no error
        // here. The value must have been supplied all the same, as that was checked first.
        if (at <= 0)
            continue;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(stmt, at);
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(stmt, at, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            sqlite3_bind_int64(stmt, at, v.toLongLong());
            break;
        // Unsigned 64-bit values go as doubles because the upper half of their range does not fit
        // SQLite's signed integers.
        case QMetaType::ULongLong:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, at, v.toDouble());
            break;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (!d.isValid()) {
                sqlite3_bind_null(stmt, at);
            } else {
                const QByteArray iso = isoDate(d);
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as the local array is gone before
                // the statement is stepped.
                sqlite3_bind_text(stmt, at, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        default: {
            // A null string becomes NULL, while an empty string that is not null is bound as empty
            // text.
            if (v.isNull()) {
                sqlite3_bind_null(stmt, at);
                break;
            }
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(stmt, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return true;
}

// Works on the file directly, without SQLite or attach. An existing file is refused rather than
// overwritten.
bool SqlDatabase::Impl::create(const QString &statement, const Translation &tr)
{
    const QString path = DbfTable::tablePath(folder, tr.createTable);
    if (QFileInfo::exists(path))
        return fail(statement, u"таблица «"_qs + tr.createTable + u"» уже существует"_qs);
    FieldDefs defs;
    for (const ColumnDefinition &c : tr.createColumns)
        defs.append(FieldDef(c.name, char(c.type.unicode()), c.width, c.decimals));
    QString why;
    if (!DbfTable::create(folder, tr.createTable, defs, TableFormat::DBase, &why))
        return fail(statement, why.isEmpty() ? u"таблица «"_qs + tr.createTable + u"» не создана"_qs : why);
    return true;
}

namespace {

// The shape is tested before the parse, so that only the ten-character form with hyphens, such as
// "2024-03-01", counts as a date, whatever other forms parseDateText reads.
bool isIsoDateText(const QString &s)
{
    return s.size() == 10 && s[4] == u'-' && s[7] == u'-' && LocalSql::parseDateText(s).has_value();
}

// Integers come out as LongLong and reals as Double, the two type ids by which runQuery later
// picks a definition for a computed column. Text and blobs both become strings.
QVariant storedValue(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, col);
    case SQLITE_NULL: return QVariant();
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    }
}

// A kept value as the field's kind holds it.
QVariant asKind(const FieldDef &f, const QVariant &v)
{
    // Null stays null here, as the conversions below would turn it into 0, false or empty text.
    if (v.isNull())
        return v;
    switch (f.kind()) {
    case FieldKind::Date:
        if (v.typeId() == QMetaType::QString) {
            const auto d = LocalSql::parseDateText(v.toString());
            // Text that is no date becomes null in a date field.
            return d ? QVariant(*d) : QVariant();
        }
        return v;
    case FieldKind::SmallInt:
    case FieldKind::Integer: return v.toLongLong();
    case FieldKind::Float: return v.toDouble();
    case FieldKind::Logical: return v.toBool();
    case FieldKind::Text:
    case FieldKind::Memo: return v.toString();
    }
    return v;
}

} // namespace

// Fills *out with the rows of a SELECT. The statement is first prepared as written to learn its
// columns; then, unless the result must be materialized, a variant that also or only yields record
// numbers is run in its place. On failure *out may be partly filled and is to be thrown away.
bool SqlDatabase::Impl::runQuery(const QString &statement, const QVariantMap &params, bool live,
                                 SqlQuery::Impl *out)
{
    Translation tr;
    QString why;
    if (!translate(statement, &tr, &why))
        return fail(statement, why);
    if (tr.kind != StatementKind::Select)
        return fail(statement, u"запрос должен начинаться с SELECT"_qs);

    QList<std::shared_ptr<OpenTable>> tables;
    QStringList names;
    if (!attach(statement, tr, &tables, &names))
        return false;
    // Declared before the statements below, so it is destroyed after them: they are finalized
    // first and the drops then succeed, on early returns too.
    struct Detach
    {
        Impl *self;
        QStringList names;
        ~Detach() { self->detach(names); }
    } detachLater{this, names};

    // The statement as written: checks it and tells where columns come from.
    Statement full;
    const QByteArray sql = tr.sqlWithTables(names).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &full.stmt, nullptr) != SQLITE_OK)
        return fail(statement, sqliteMessage(db));
    if (!bind(statement, full.stmt, tr, params))
        return false;

    const int n = sqlite3_column_count(full.stmt);
    QHash<QString, int> slotOfTable;
    for (int i = 0; i < names.size(); ++i)
        slotOfTable.insert(names[i], i);

    // Rows of DISTINCT, grouped or compound queries do not stand for single records, and without a
    // known end of the column list no rowids can be put in. In these cases all values are copied
    // and no record numbers are kept.
    const bool materialize = tr.distinct || tr.grouped || tr.compound || tr.selectListEnd < 0;
    out->tables = tables;
    out->slotCount = materialize ? 0 : int(tables.size());
    out->columns.clear();
    out->fields.clear();
    out->storedCount = 0;
    bool allFromTables = true;
    QList<int> originSlot, originField;
    for (int i = 0; i < n; ++i) {
        const char *tab = sqlite3_column_table_name(full.stmt, i);
        const char *origin = sqlite3_column_origin_name(full.stmt, i);
        int slot = -1, field = -1;
        // SQLite names no table or origin column for an expression, so such a column keeps slot -1
        // and its values are stored.
        if (tab && origin) {
            slot = slotOfTable.value(QString::fromUtf8(tab), -1);
            if (slot >= 0)
                field = int(LocalSql::columnNames(tables[slot]->table).indexOf(QString::fromUtf8(origin)));
        }
        // A column whose name is not among the table's fields is treated like an expression.
        if (field < 0)
            slot = -1;
        originSlot.append(slot);
        originField.append(field);
        SqlQuery::Impl::Column c;
        if (materialize || slot < 0) {
            c.stored = out->storedCount++;
            allFromTables = false;
        } else {
            // Read later from the table record by slot and field; no value is kept for it.
            c.slot = slot;
            c.field = field;
        }
        out->columns.append(c);
    }

    // Names: as SQLite gives them, a repeated name gets "_1", "_2"...
    QStringList columnNames;
    for (int i = 0; i < n; ++i) {
        const QString base = QString::fromUtf8(sqlite3_column_name(full.stmt, i)).toUpper();
        QString name = base;
        // Names are in upper case by now, so those differing only in case count as repeated. The
        // columns A, a and A_1 become A, A_1 and A_1_1.
        for (int k = 1; columnNames.contains(name); ++k)
            name = base + u'_' + QString::number(k);
        columnNames.append(name);
    }

    // Rows: when every column is a table's, only record numbers are read.
    Statement rowsOnly;
    sqlite3_stmt *run = full.stmt;
    int rowidAt = n;
    if (!materialize) {
        QString rowids;
        for (const TableReference &r : std::as_const(tr.tables)) {
            QString alias = r.alias;
            alias.replace(u'"', u"\"\""_qs);
            // One rowid for each table in slot order, so the record number of slot s stands at
            // result column rowidAt + s.
            rowids += (rowids.isEmpty() ? u""_qs : u", "_qs) + u'"' + alias + u"\".rowid"_qs;
        }
        Translation variant = tr;
        bool prepared = false;
        if (allFromTables) {
            // Keeps everything from the end of the column list on, so NAME, CODE before FROM
            // becomes just the rowids. An ORDER BY on an alias of the lost list then fails to
            // prepare, which leads to the longer variant below.
            variant.sql = u"SELECT "_qs + rowids + tr.sql.mid(tr.selectListEnd);
            const QByteArray s2 = variant.sqlWithTables(names).toUtf8();
            prepared = sqlite3_prepare_v2(db, s2.constData(), int(s2.size()), &rowsOnly.stmt, nullptr)
                       == SQLITE_OK;
            // ORDER BY 2 or an alias of the column list means the list counts.
            if (prepared && tr.orderByPosition) {
                // An ORDER BY 1 would prepare without complaint here and sort by record number.
                // The handle is finalized and cleared because the next prepare writes into the
                // same pointer.
                sqlite3_finalize(rowsOnly.stmt);
                rowsOnly.stmt = nullptr;
                prepared = false;
            }
            if (prepared)
                rowidAt = 0;
        }
        if (!prepared) {
            // The rowids go after the original columns, so positions 0 to n - 1 keep their meaning
            // for ORDER BY and for stored values. n is SQLite's own count, with any * already
            // expanded.
            variant.sql = tr.sql.left(tr.selectListEnd) + u", "_qs + rowids
                          + tr.sql.mid(tr.selectListEnd);
            const QByteArray s2 = variant.sqlWithTables(names).toUtf8();
            if (sqlite3_prepare_v2(db, s2.constData(), int(s2.size()), &rowsOnly.stmt, nullptr)
                != SQLITE_OK)
                return fail(statement, sqliteMessage(db));
            rowidAt = n;
        }
        if (!bind(statement, rowsOnly.stmt, tr, params))
            return false;
        run = rowsOnly.stmt;
    }

    out->rows = 0;
    out->recNos.clear();
    out->stored.clear();
    int rc;
    while ((rc = sqlite3_step(run)) == SQLITE_ROW) {
        for (int s = 0; s < out->slotCount; ++s)
            out->recNos.append(int(sqlite3_column_int64(run, rowidAt + s)));
        // Stored values lie row after row: column k of row r is at r * storedCount + k. When only
        // rowids were selected, storedCount is 0, so the missing columns are not asked for.
        if (out->storedCount)
            for (int i = 0; i < n; ++i)
                if (out->columns[i].stored >= 0)
                    out->stored.append(storedValue(run, i));
        ++out->rows;
    }
    if (rc != SQLITE_DONE)
        return fail(statement, sqliteMessage(db));

    // Field definitions: a table's field keeps its definition; a computed
    // column takes one from its values.
    for (int i = 0; i < n; ++i) {
        FieldDef def;
        // This holds for materialized columns too: SELECT DISTINCT of a field keeps the field's
        // own type and width although its values are copied.
        if (originSlot[i] >= 0) {
            def = tables[originSlot[i]]->table.field(originField[i]);
        } else {
            const int k = out->columns[i].stored;
            // Each flag stays true until a value contradicts it; nulls are skipped and decide
            // nothing. The definition needs all rows, so it is chosen only after the last one is
            // read.
            bool any = false, allInt = true, allNum = true, allDate = true;
            int width = 1;
            qint64 maxAbs = 0;
            for (int r = 0; r < out->rows; ++r) {
                const QVariant &v = out->stored[r * out->storedCount + k];
                if (v.isNull())
                    continue;
                any = true;
                if (v.typeId() == QMetaType::LongLong) {
                    allDate = false;
                    maxAbs = qMax(maxAbs, qAbs(v.toLongLong()));
                } else if (v.typeId() == QMetaType::Double) {
                    allInt = allDate = false;
                } else {
                    const QString s = v.toString();
                    allInt = allNum = false;
                    if (!isIsoDateText(s))
                        allDate = false;
                    width = qMax(width, int(s.size()));
                }
            }
            // The order matters, since all integers are also all numbers. Up to 99999999 in size,
            // integers get width 9, room for eight digits and a sign; from 100000000 on, 18. The
            // values 1 and 2.5 together give F 20,4, and a number mixed with text gives a
            // character field. The limit of 254 narrows the definition, not the kept text.
            if (!any)
                def = FieldDef(QString(), 'C', 1);
            else if (allInt)
                def = FieldDef(QString(), 'N', maxAbs < 100000000 ? 9 : 18, 0);
            else if (allNum)
                def = FieldDef(QString(), 'F', 20, 4);
            else if (allDate)
                def = FieldDef(QString(), 'D', 8);
            else
                def = FieldDef(QString(), 'C', qMin(width, 254));
        }
        def.name = columnNames[i];
        out->fields.append(def);
    }
    if (out->storedCount) {
        // Done after the definitions are settled, because they are inferred from the values as
        // SQLite returned them.
        for (int r = 0; r < out->rows; ++r)
            for (int i = 0; i < n; ++i) {
                const int k = out->columns[i].stored;
                if (k >= 0) {
                    QVariant &v = out->stored[r * out->storedCount + k];
                    v = asKind(out->fields[i], v);
                }
            }
    }

    // A live result needs each row to be one record of a single undamaged table and each column to
    // be one of its fields.
    out->live = live && !materialize && allFromTables && tables.size() == 1
                && !tables[0]->table.isDamaged();
    // Materialized rows refer to no record, so the result lets its tables go.
    if (out->slotCount == 0)
        out->tables.clear();
    return true;
}

// --- SqlDatabase ---

SqlDatabase::SqlDatabase(const QString &folder) : d(std::make_shared<Impl>())
{
    d->folder = folder;
}

SqlDatabase::~SqlDatabase() = default;

// Takes effect with the next statement, as attach and create read the folder each time.
void SqlDatabase::setFolder(const QString &folder) { d->folder = folder; }
QString SqlDatabase::folder() const { return d->folder; }
QString SqlDatabase::errorText() const { return d->error; }

// Puts a file name in quotes for use in a statement. An empty result means the name cannot be
// used: it is blank, or holds a quote, which would end the quoted name early, or a control
// character.
QString SqlDatabase::quotedTable(const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return QString();
    for (QChar c : name)
        if (c == u'"' || c.unicode() < 32)
            return QString();
    return u'"' + name + u'"';
}

bool SqlDatabase::execute(const QString &statement, const QVariantMap &params, int *rowsAffected)
{
    d->error.clear();
    if (rowsAffected)
        *rowsAffected = 0;
    Translation tr;
    QString why;
    if (!translate(statement, &tr, &why))
        return d->fail(statement, why);
    if (tr.kind == StatementKind::CreateTable)
        return d->create(statement, tr);

    QList<std::shared_ptr<OpenTable>> tables;
    QStringList names;
    if (!d->attach(statement, tr, &tables, &names))
        return false;
    bool ok = false;
    {
        // Lives in its own block so that it is finalized before detach drops the tables it uses.
        Statement st;
        const QByteArray sql = tr.sqlWithTables(names).toUtf8();
        if (sqlite3_prepare_v2(d->db, sql.constData(), int(sql.size()), &st.stmt, nullptr) != SQLITE_OK) {
            d->fail(statement, sqliteMessage(d->db));
        } else if (d->bind(statement, st.stmt, tr, params)) {
            int rc;
            // Stepped to the end even if rows come back; they are discarded.
            while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) {
                ok = true;
                // Left at 0 for a SELECT, for which SQLite would still report the count of an
                // earlier change.
                if (rowsAffected && tr.kind != StatementKind::Select)
                    *rowsAffected = sqlite3_changes(d->db);
            } else {
                d->fail(statement, sqliteMessage(d->db));
            }
        }
    }
    d->detach(names);
    return ok;
}

// Returns null on failure, with the reason in errorText. On success the query stands on its first
// row, if it has one, and keeps the statement, the parameters and the wish for a live result.
std::unique_ptr<SqlQuery> SqlDatabase::query(const QString &statement, const QVariantMap &params,
                                             bool live)
{
    d->error.clear();
    auto impl = std::make_unique<SqlQuery::Impl>();
    if (!d->runQuery(statement, params, live, impl.get()))
        return nullptr;
    impl->db = d;
    impl->statement = statement;
    impl->params = params;
    impl->liveAsked = live;
    impl->state = Dataset::State::Browse;
    auto q = std::unique_ptr<SqlQuery>(new SqlQuery(std::move(impl)));
    q->first();
    return q;
}
