/*
 * Walks, filters and edits the rows of a SELECT as a dataset. A row is held as one record number
 * per table slot plus the stored values, and field values are read from the table files when asked
 * for. Callers count visible rows; rowAt turns these into result rows, which index recNos and
 * stored. Edits run through the cursor of the first table: edit or append opens its buffer,
 * setValue fills it, post or cancel closes it. Cursor moves post a pending edit first and drop the
 * cached current records.
 */
#include "SqlQuery.h"

#include "SqlInternal.h"
#include "platform/db/DbfTable.h"

namespace {
const QString kReadOnly = u"Результат запроса нельзя изменять: он не из одной таблицы"_qs;

// An edit in progress is posted before the cursor moves.
bool postPending(SqlQuery &q)
{
    const Dataset::State s = q.state();
    // When the post fails, the caller gives up its move, so the cursor and the unsaved values
    // stay.
    return (s != Dataset::State::Edit && s != Dataset::State::Insert) || q.post();
}
}

// row is a result row, not a visible one: callers outside the filter pass map it with rowAt first.
// With two slots, row 3 and slot 1 use recNos[3 * 2 + 1], entry 7. A record that cannot be read
// gives a null value.
QVariant SqlQuery::Impl::valueAt(int row, int column, bool inPass) const
{
    const Column &c = columns[column];
    if (c.stored >= 0)
        return stored[row * storedCount + c.stored];
    LocalSql::OpenTable &t = *tables[c.slot];
    const int recNo = recNos[row * slotCount + c.slot];
    const char *raw = inPass ? t.reader.passRecord(recNo) : t.reader.record(recNo);
    return raw ? t.table.fieldValue(raw, c.field) : QVariant();
}

QVariant SqlQuery::Impl::currentValue(int column) const
{
    const int row = rowAt(cur);
    const Column &c = columns[column];
    if (c.stored >= 0)
        return stored[row * storedCount + c.stored];
    // The records of all slots are copied together on the first request, so the row's other fields
    // need no further read. The cache is keyed by result row; whatever changes a record or the
    // rows must call forgetCurrent, or old values would show.
    if (currentRow != row) {
        currentRecords.resize(slotCount);
        for (int s = 0; s < slotCount; ++s) {
            const char *raw = tables[s]->reader.passRecord(recNos[row * slotCount + s]);
            // An empty array marks a record that could not be read; its fields come out null
            // below.
            currentRecords[s] = raw ? QByteArray(raw, tables[s]->reader.recordLength()) : QByteArray();
        }
        currentRow = row;
    }
    const QByteArray &rec = currentRecords[c.slot];
    return rec.isEmpty() ? QVariant() : tables[c.slot]->table.fieldValue(rec.constData(), c.field);
}

// While a record is edited or inserted, its values live in the table's own buffer. Slot 0 is
// enough, since edit and append refuse a result that is not live.
QVariant SqlQuery::Impl::bufferValue(int column) const
{
    return tables[0]->table.value(columns[column].field);
}

void SqlQuery::Impl::applyFilter()
{
    // visible is rebuilt from nothing, in rising row order. Without a filter it stays empty and
    // count() uses rows instead.
    visible.clear();
    if (!filtered)
        return;
    // One pass: each row's records read once for all the fields it tests.
    for (const auto &t : std::as_const(tables))
        t->reader.startPass();
    for (int r = 0; r < rows; ++r) {
        // The filter's field number is a result column, and r runs over all rows, hidden ones
        // included.
        const bool keep = filter.matches([&](int f) { return valueAt(r, f, true); });
        if (keep)
            visible.append(r);
    }
}

SqlQuery::SqlQuery(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
SqlQuery::~SqlQuery() = default;

QString SqlQuery::statement() const { return d->statement; }
bool SqlQuery::isLive() const { return d->live; }
DbfTable *SqlQuery::table() const { return d->live ? &d->tables[0]->table : nullptr; }

bool SqlQuery::isActive() const { return d->state != State::Inactive; }
int SqlQuery::fieldCount() const { return int(d->fields.size()); }
FieldDef SqlQuery::field(int index) const { return d->fields.value(index); }
QString SqlQuery::displayName() const { return d->statement.simplified(); }

bool SqlQuery::first()
{
    d->forgetCurrent();
    if (!postPending(*this))
        return false;
    // Counted after postPending, because posting an insert adds a row. An empty result has cur -1
    // with eof and bof both true; otherwise both are cleared, so standing on row 0 is not yet bof.
    const bool empty = d->count() == 0;
    d->cur = empty ? -1 : 0;
    d->eof = d->bof = empty;
    if (!empty)
        d->bof = false;
    emit currentChanged();
    return true;
}

bool SqlQuery::next()
{
    // Keeps the readers' current pass, so blocks already read serve the next row. If an edit is
    // pending, post() calls forgetCurrent without this flag and the pass starts afresh.
    d->forgetCurrent(true);
    if (!postPending(*this))
        return false;
    d->bof = false;
    if (d->cur + 1 < d->count()) {
        ++d->cur;
        emit currentChanged();
    } else {
        // The cursor stays on the last row and no signal is sent: with three rows, next() at cur 2
        // leaves cur at 2 and sets eof.
        d->eof = true;
    }
    return true;
}

bool SqlQuery::prior()
{
    d->forgetCurrent();
    if (!postPending(*this))
        return false;
    d->eof = false;
    if (d->cur > 0) {
        --d->cur;
        emit currentChanged();
    } else {
        // Mirrors next(): bof is set by trying to go above the first row, not by reaching it.
        d->bof = true;
    }
    return true;
}

bool SqlQuery::last()
{
    d->forgetCurrent();
    if (!postPending(*this))
        return false;
    // Taken after postPending, as in first(). With no rows, n - 1 gives -1, the mark for no
    // current row.
    const int n = d->count();
    d->cur = n - 1;
    d->eof = d->bof = n == 0;
    emit currentChanged();
    return true;
}

bool SqlQuery::eof() const { return d->eof; }
bool SqlQuery::bof() const { return d->bof; }
int SqlQuery::recordCount() const { return d->count(); }
int SqlQuery::currentRow() const { return d->cur; }

// Takes a visible row. 0 means no single record stands behind it: the row is out of range, or the
// result has no table slot or several. With one slot, recNos is indexed by the result row
// directly.
int SqlQuery::recNoOfRow(int row) const
{
    if (d->slotCount != 1 || row < 0 || row >= d->count())
        return 0;
    return d->recNos[d->rowAt(row)];
}

int SqlQuery::recNo() const
{
    // cur still points at the row left behind by append(), and the new record has no number yet.
    if (d->state == State::Insert)
        return 0;
    return recNoOfRow(d->cur);
}

// Searches the visible rows one by one, so the cost grows with the result; a record hidden by the
// filter gives -1.
int SqlQuery::rowOfRecNo(int recNo) const
{
    if (d->slotCount != 1 || recNo <= 0)
        return -1;
    const int n = d->count();
    for (int r = 0; r < n; ++r)
        if (d->recNos[d->rowAt(r)] == recNo)
            return r;
    return -1;
}

bool SqlQuery::goToRecord(int recNo)
{
    const int row = rowOfRecNo(recNo);
    return row >= 0 && moveToRow(row);
}

bool SqlQuery::moveToRow(int row)
{
    d->forgetCurrent();
    // Checked before posting, so a bad row number leaves a pending edit untouched. A post does not
    // remove rows, so the number stays valid after it.
    if (row < 0 || row >= d->count())
        return false;
    if (!postPending(*this))
        return false;
    d->cur = row;
    d->eof = d->bof = false;
    emit currentChanged();
    return true;
}

bool SqlQuery::rowValues(int row, QVariantList *values) const
{
    values->clear();
    if (row < 0 || row >= d->count())
        return false;
    const int r = d->rowAt(row);
    const int n = int(d->fields.size());
    values->reserve(n);
    // One raw read per table for the whole row.
    if (d->storedCount == 0 && d->slotCount == 1) {
        LocalSql::OpenTable &t = *d->tables[0];
        const char *raw = t.reader.record(d->recNos[r]);
        // An unreadable record still fills the list, with one null per column, and the call
        // returns true.
        for (int i = 0; i < n; ++i)
            values->append(raw ? t.table.fieldValue(raw, d->columns[i].field) : QVariant());
        return true;
    }
    // Joined or stored columns are fetched one at a time, each from its own slot.
    for (int i = 0; i < n; ++i)
        values->append(d->valueAt(r, i));
    return true;
}

// Gives a table and its field numbers for reading values straight out of rowRecord(), which has
// the same conditions. If a column is stored or there is not exactly one slot, the list stays
// empty and nullptr is returned.
const DbfTable *SqlQuery::recordTable(QList<int> *fieldOfColumn) const
{
    fieldOfColumn->clear();
    if (d->storedCount != 0 || d->slotCount != 1)
        return nullptr;
    for (const Impl::Column &c : std::as_const(d->columns))
        fieldOfColumn->append(c.field);
    return &d->tables[0]->table;
}

void SqlQuery::Impl::fetchAhead(int row) const
{
    // Several columns of one row ask in turn; the records ahead are requested once. A stale
    // aheadOf costs speed, not correctness.
    if (row == aheadOf)
        return;
    aheadOf = row;
    const int next = row + LocalSql::RecordReader::kPrefetchAhead;
    if (next >= count())
        return;
    // next counts visible rows, recNos result rows: with two slots, result row 10 has entries 20
    // and 21.
    const int at = rowAt(next) * slotCount;
    for (int s = 0; s < slotCount; ++s)
        tables[s]->reader.prefetch(recNos[at + s]);
}

const char *SqlQuery::rowRecord(int row) const
{
    if (d->storedCount != 0 || d->slotCount != 1 || row < 0 || row >= d->count())
        return nullptr;
    d->fetchAhead(row);
    return d->tables[0]->reader.record(d->recNos[d->rowAt(row)]);
}

const char *SqlQuery::columnRecord(int row, int column, const DbfTable **table, int *field) const
{
    if (row < 0 || row >= d->count() || column < 0 || column >= d->columns.size())
        return nullptr;
    const Impl::Column &c = d->columns[column];
    // A stored value has no record behind it; table and field are then left unset, so the caller
    // must test the result first.
    if (c.stored >= 0)
        return nullptr;
    LocalSql::OpenTable &t = *d->tables[c.slot];
    *table = &t.table;
    *field = c.field;
    d->fetchAhead(row);
    return t.reader.record(d->recNos[d->rowAt(row) * d->slotCount + c.slot]);
}

QVariant SqlQuery::value(int index) const
{
    if (index < 0 || index >= d->fields.size())
        return QVariant();
    // Comes before the cursor check: an insert into an empty result has cur -1 but already has
    // values in the buffer.
    if (d->state == State::Edit || d->state == State::Insert)
        return d->bufferValue(index);
    if (d->cur < 0 || d->cur >= d->count())
        return QVariant();
    return d->currentValue(index);
}

bool SqlQuery::setValue(int index, const QVariant &value)
{
    if (index < 0 || index >= d->fields.size()) {
        d->error = u"нет поля номер "_qs + QString::number(index + 1) + u" в результате запроса"_qs;
        return false;
    }
    // Setting a value while browsing opens the edit by itself. An inactive result falls to the
    // next test and is refused.
    if (d->state == State::Browse && !edit())
        return false;
    if (d->state != State::Edit && d->state != State::Insert)
        return false;
    DbfTable &t = d->tables[0]->table;
    if (!t.setValue(d->columns[index].field, value)) {
        d->error = t.errorText();
        return false;
    }
    return true;
}

Dataset::State SqlQuery::state() const { return d->state; }
bool SqlQuery::isReadOnly() const { return !d->live; }

// Edits go through the table's own cursor: it reads the record afresh,
// locks it against other workstations and says what went wrong.
bool SqlQuery::edit()
{
    d->forgetCurrent();
    if (!d->live) {
        d->error = kReadOnly;
        return false;
    }
    // An edit already open is kept as it is; going to the record again would put its unsaved
    // values at risk.
    if (d->state == State::Edit || d->state == State::Insert)
        return true;
    if (d->cur < 0 || d->cur >= d->count()) {
        d->error = u"нет текущей записи"_qs;
        return false;
    }
    DbfTable &t = d->tables[0]->table;
    // The table's cursor is separate from cur and may stand elsewhere, so it is moved to the row's
    // record before the edit starts.
    if (!t.goToRecord(d->recNos[d->rowAt(d->cur)]) || !t.edit()) {
        d->error = t.errorText();
        return false;
    }
    d->state = State::Edit;
    return true;
}

bool SqlQuery::append()
{
    d->forgetCurrent();
    if (!d->live) {
        d->error = kReadOnly;
        return false;
    }
    if ((d->state == State::Edit || d->state == State::Insert) && !post())
        return false;
    DbfTable &t = d->tables[0]->table;
    if (!t.append()) {
        d->error = t.errorText();
        return false;
    }
    // cur is not moved: post() sets it to the new row, and cancel() falls back to the old one.
    d->state = State::Insert;
    d->eof = d->bof = false;
    emit currentChanged();
    return true;
}

bool SqlQuery::post()
{
    d->forgetCurrent();
    if (d->state != State::Edit && d->state != State::Insert)
        return true;
    DbfTable &t = d->tables[0]->table;
    // On failure the state stays Edit or Insert, so the values can be corrected and posted again,
    // or cancelled.
    if (!t.post()) {
        d->error = t.errorText();
        return false;
    }
    const int rec = t.recNo();
    // An edited row keeps its place: neither the sort order nor the filter is applied again until
    // a refresh or a new filter.
    if (d->state == State::Edit) {
        d->state = State::Browse;
        emit recordChanged(rec);
        return true;
    }
    // One entry per row is right just for a single slot without stored columns. With five rows,
    // the new one becomes row 5 at the end, and under a filter 5 is added to visible without
    // testing it.
    d->recNos.append(rec);
    ++d->rows;
    if (d->filtered)
        d->visible.append(d->rows - 1);
    d->cur = d->count() - 1;
    // Set before the signals, so that listeners calling value() read the result and not the
    // table's buffer.
    d->state = State::Browse;
    emit dataReset();
    emit currentChanged();
    return true;
}

void SqlQuery::cancel()
{
    d->forgetCurrent();
    const bool inserting = d->state == State::Insert;
    if (d->state == State::Edit || inserting) {
        d->tables[0]->table.cancel();
        d->state = State::Browse;
        if (inserting) {
            d->eof = d->bof = d->count() == 0;
            // The cursor returns to the row it had before append(), or to -1 in an empty result.
            d->cur = qMin(d->cur, d->count() - 1);
            emit currentChanged();
        }
    }
}

bool SqlQuery::deleteRecord()
{
    d->forgetCurrent();
    if (!d->live) {
        d->error = kReadOnly;
        return false;
    }
    // The new record is not yet in the result, so dropping the insert is all there is to delete.
    if (d->state == State::Insert) {
        cancel();
        return true;
    }
    if (d->cur < 0 || d->cur >= d->count()) {
        d->error = u"нет текущей записи"_qs;
        return false;
    }
    if (d->state == State::Edit)
        cancel();
    DbfTable &t = d->tables[0]->table;
    const int r = d->rowAt(d->cur);
    if (!t.goToRecord(d->recNos[r]) || !t.deleteRecord()) {
        d->error = t.errorText();
        return false;
    }
    // Later rows move down one, so the row numbers in visible must follow. With visible 1, 4, 6
    // and cur 1, r is 4: removing it leaves 1, 6, and the loop makes that 1, 5.
    d->recNos.remove(r);
    --d->rows;
    if (d->filtered) {
        d->visible.remove(d->cur);
        for (int &v : d->visible)
            if (v > r)
                --v;
    }
    // cur now stands on the row that followed the deleted one. After deleting the last row it
    // steps back, to -1 when none is left.
    if (d->cur >= d->count())
        d->cur = d->count() - 1;
    d->eof = d->bof = d->count() == 0;
    emit dataReset();
    emit currentChanged();
    return true;
}

bool SqlQuery::setFilter(const QString &expression, bool caseInsensitive)
{
    d->forgetCurrent();
    if (expression.trimmed().isEmpty()) {
        d->filtered = false;
        d->filterText.clear();
        d->filter = TableFilter();
        d->visible.clear();
    } else {
        // Parsed into a local filter, so a faulty expression leaves the present filter and its
        // rows as they were.
        TableFilter f;
        QString why;
        if (!f.parse(expression, d->fields, caseInsensitive, &why)) {
            d->error = why;
            return false;
        }
        d->filter = std::move(f);
        d->filterText = expression;
        d->filtered = true;
        d->applyFilter();
    }
    emit dataReset();
    first();
    return true;
}

QString SqlQuery::filter() const { return d->filterText; }

bool SqlQuery::setActiveIndex(const QString &name)
{
    // An empty name asks for no index, which is already the case, so it succeeds.
    if (name.trimmed().isEmpty())
        return true;
    d->error = u"у результата запроса нет индексов"_qs;
    return false;
}

QString SqlQuery::activeIndex() const { return QString(); }

void SqlQuery::refresh()
{
    d->forgetCurrent();
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
    // Read after the cancel, since recNo() gives 0 during an insert. keepRow is the fallback when
    // the result has no single record per row.
    const int keepRec = recNo();
    const int keepRow = d->cur;
    // The query runs into a separate Impl, so if it fails the old rows, tables and cursor remain
    // usable.
    Impl fresh;
    if (!d->db->runQuery(d->statement, d->params, d->liveAsked, &fresh)) {
        d->error = d->db->error;
        return;
    }
    d->tables = fresh.tables;
    d->fields = fresh.fields;
    d->columns = fresh.columns;
    d->slotCount = fresh.slotCount;
    d->storedCount = fresh.storedCount;
    d->rows = fresh.rows;
    d->recNos = std::move(fresh.recNos);
    d->stored = std::move(fresh.stored);
    d->live = fresh.live;
    // visible still holds row numbers of the old result; the filter must be run over the new rows
    // before listeners or the search below count them.
    d->applyFilter();
    emit dataReset();
    // The record is looked up first, as it may have moved to another row. If it is gone or hidden,
    // the cursor takes the same position, or the first row when the result has become too short.
    const int row = keepRec > 0 ? rowOfRecNo(keepRec) : -1;
    if (row >= 0)
        moveToRow(row);
    else if (keepRow >= 0 && keepRow < d->count())
        moveToRow(keepRow);
    else
        first();
}

QString SqlQuery::errorText() const { return d->error; }
