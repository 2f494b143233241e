// The cursor of the Dataset interface: the visible records in the active
// order, moves, rows for the grids, the current record's values and its
// edit, append, post, cancel and deletion, the filter and refresh.
#include "DbfTableInternal.h"

// Turns the table's record numbers into a sequence to browse and keeps one record current. A
// record is known by its number (from 1), its position in the active order (from 0) and its row
// among the visible records (from 0): recAt and posOfRec convert between the first two, rows and
// rowOf between number and row. A move that lands ends in setCurrent, which copies the record into
// curBuf; edit and append fill editBuf, which post writes and cancel drops. Positions need
// ensureOrder first, rows need ensureRows.
int DbfTable::Impl::orderSize() const
{
    return active < 0 ? L.recordCount : int(tags[size_t(active)].entries.size());
}

// Without an active index the order is the file's own, so position 0 is record 1. The position is
// not checked: it must lie between 0 and orderSize() - 1.
int DbfTable::Impl::recAt(int p) const { return active < 0 ? p + 1 : tags[size_t(active)].entries[size_t(p)].rec; }

// The inverse of recAt. In file order the number is not checked, so callers check its range first;
// with an index, -1 means that the index has no entry for the record.
int DbfTable::Impl::posOfRec(int rec)
{
    if (active < 0)
        return rec - 1;
    if (!posValid) {
        const auto &e = tags[size_t(active)].entries;
        // Slot 0 stays unused because records count from 1. Entries for records 3, 1, 2 give
        // posOf[3] = 0, posOf[1] = 1, posOf[2] = 2.
        posOf.assign(size_t(L.recordCount) + 1, -1);
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i].rec >= 0 && e[i].rec <= L.recordCount)
                posOf[size_t(e[i].rec)] = int(i);
        posValid = true;
    }
    return rec >= 0 && rec < int(posOf.size()) ? posOf[size_t(rec)] : -1;
}

// The search starts at p itself, so a caller moving on passes the position next to the current
// one. A start past either end gives -1, which callers use to detect the end.
int DbfTable::Impl::findFrom(int p, int step) const
{
    const int n = orderSize();
    for (; p >= 0 && p < n; p += step)
        if (visible(recAt(p)))
            return p;
    return -1;
}

void DbfTable::Impl::setCurrent(int p)
{
    pos = p;
    cur = recAt(p);
    const char *r = raw(cur);
    // A copy, so the current record's values do not hang on the pointer from raw(). When the
    // record cannot be read the buffer is empty, and value() then gives null values.
    curBuf = r ? QByteArray(r, L.recordLength) : QByteArray();
}

void DbfTable::Impl::setEmpty()
{
    pos = -1;
    // Record numbers start at 1, so 0 stands for no current record; stepOne, moveBy and currentRow
    // test for it.
    cur = 0;
    curBuf.clear();
    eof = bof = true;
}

void DbfTable::Impl::ensureRows() const
{
    if (rowsValid)
        return;
    const_cast<Impl *>(this)->ensureOrder();
    rows.clear();
    // Four records with record 2 hidden give rows = {1, 3, 4} and rowOf = {-1, 0, -1, 1, 2}.
    rowOf.assign(size_t(L.recordCount) + 1, -1);
    const int n = orderSize();
    for (int p = 0; p < n; ++p) {
        const int rec = recAt(p);
        if (visible(rec)) {
            rowOf[size_t(rec)] = int(rows.size());
            rows.push_back(rec);
        }
    }
    rowsValid = true;
}

// Indexes and the browse order are built again on the next move.
void DbfTable::Impl::dropOrder()
{
    dropIndexes();
    invalidateRows();
    posValid = false;
}

// An open table, any edit posted: ready to move.
bool DbfTable::Impl::browsable()
{
    if (fd < 0)
        return fail(QStringLiteral("Таблица не открыта"));
    return browseMode();
}

// first() / last(): the first visible record seen from one end.
void DbfTable::Impl::toEnd(int dir)
{
    // Both calls can drop the order when the file has changed, so they come before ensureOrder and
    // the search.
    checkOutside();
    rereadCount();
    ensureOrder();
    const int p = dir > 0 ? findFrom(0, 1) : findFrom(orderSize() - 1, -1);
    if (p < 0) {
        setEmpty();
        return;
    }
    setCurrent(p);
    bof = dir > 0;
    eof = dir < 0;
}

// next() / prior(): false where there is no record that way; the end
// flag of that side is then set.
bool DbfTable::Impl::stepOne(int dir)
{
    ensureOrder();
    bool &end = dir > 0 ? eof : bof;
    bool &start = dir > 0 ? bof : eof;
    if (cur == 0) {
        end = true;
        return false;
    }
    const int p = findFrom(pos + dir, dir);
    // Trying to step clears the flag of the other side even when nothing lies ahead: next() on the
    // last visible record leaves the cursor there with eof set and bof cleared.
    start = false;
    if (p < 0) {
        end = true;
        return false;
    }
    setCurrent(p);
    end = false;
    return true;
}

// True also for a table with no visible record; eof and bof, both set then, tell the caller so.
bool DbfTable::first()
{
    if (!d->browsable())
        return false;
    d->toEnd(1);
    emit currentChanged();
    return true;
}

// True does not mean that the cursor moved: at the end it stays put, no signal goes out and eof is
// set.
bool DbfTable::next()
{
    if (!d->browsable())
        return false;
    if (d->stepOne(1))
        emit currentChanged();
    return true;
}

bool DbfTable::prior()
{
    if (!d->browsable())
        return false;
    if (d->stepOne(-1))
        emit currentChanged();
    return true;
}

bool DbfTable::last()
{
    if (!d->browsable())
        return false;
    d->toEnd(-1);
    emit currentChanged();
    return true;
}

// Returns the signed number of visible records passed. With n = 5 and two visible records ahead,
// the cursor lands on the second, eof is set and 2 is returned; landing exactly on the last record
// does not set eof.
int DbfTable::moveBy(int n)
{
    if (d->fd < 0 || !d->browseMode() || d->cur == 0)
        return 0;
    d->ensureOrder();
    int moved = 0;
    const int step = n > 0 ? 1 : -1;
    int p = d->pos;
    while (moved != n) {
        const int q = d->findFrom(p + step, step);
        if (q < 0) {
            if (step > 0)
                d->eof = true;
            else
                d->bof = true;
            break;
        }
        p = q;
        moved += step;
    }
    // Only the landing record is loaded and signalled, not those passed on the way.
    if (p != d->pos) {
        d->setCurrent(p);
        if (step > 0)
            d->bof = false;
        else
            d->eof = false;
        emit currentChanged();
    }
    return moved;
}

bool DbfTable::eof() const { return d->eof; }
bool DbfTable::bof() const { return d->bof; }

int DbfTable::recordCount() const
{
    if (d->fd < 0)
        return 0;
    d->ensureRows();
    return int(d->rows.size());
}

// During an insert cur still holds the record the cursor was on, which cancel() returns to; the
// new one has no number yet.
int DbfTable::recNo() const { return d->st == State::Insert ? 0 : d->cur; }

bool DbfTable::goToRecord(int recNo)
{
    if (!d->browsable())
        return false;
    if (recNo < 1 || recNo > d->L.recordCount)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    if (!d->visible(recNo))
        return d->fail(QStringLiteral("Запись %1 таблицы %2 удалена или не проходит фильтр").arg(recNo).arg(d->name()));
    d->ensureOrder();
    const int p = d->posOfRec(recNo);
    // A record can be visible and still have no entry in the active index.
    if (p < 0)
        return d->fail(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(d->name()));
    d->setCurrent(p);
    d->eof = d->bof = false;
    emit currentChanged();
    return true;
}

int DbfTable::currentRow() const
{
    if (d->fd < 0 || d->cur == 0)
        return -1;
    d->ensureRows();
    return d->cur < int(d->rowOf.size()) ? d->rowOf[size_t(d->cur)] : -1;
}

bool DbfTable::moveToRow(int row)
{
    if (d->fd < 0)
        return false;
    d->ensureRows();
    if (row < 0 || row >= int(d->rows.size()))
        return d->fail(QStringLiteral("Нет строки %1 в таблице %2").arg(row + 1).arg(d->name()));
    return goToRecord(d->rows[size_t(row)]);
}

bool DbfTable::rowValues(int row, QVariantList *values) const
{
    values->clear();
    if (d->fd < 0)
        return false;
    d->ensureRows();
    if (row < 0 || row >= int(d->rows.size()))
        return false;
    // Rows come from the stored record, so an edit not yet posted shows in value() but not here.
    const char *r = d->raw(d->rows[size_t(row)]);
    if (!r)
        return false;
    const int n = int(d->L.fields.size());
    values->reserve(n);
    for (int i = 0; i < n; ++i)
        values->append(d->value(r, i));
    return true;
}

const DbfTable *DbfTable::recordTable(QList<int> *fieldOfColumn) const
{
    fieldOfColumn->clear();
    for (int i = 0; i < d->L.fields.size(); ++i)
        fieldOfColumn->append(i);
    return this;
}

const char *DbfTable::rowRecord(int row) const
{
    if (d->fd < 0)
        return nullptr;
    d->ensureRows();
    if (row < 0 || row >= int(d->rows.size()))
        return nullptr;
    return d->raw(d->rows[size_t(row)]);
}

int DbfTable::recNoOfRow(int row) const
{
    if (d->fd < 0)
        return 0;
    d->ensureRows();
    return row >= 0 && row < int(d->rows.size()) ? d->rows[size_t(row)] : 0;
}

int DbfTable::rowOfRecNo(int recNo) const
{
    if (d->fd < 0)
        return -1;
    d->ensureRows();
    // Slot 0 and hidden records hold -1, so record 0 needs no test of its own.
    return recNo >= 0 && recNo < int(d->rowOf.size()) ? d->rowOf[size_t(recNo)] : -1;
}

QVariant DbfTable::value(int index) const
{
    if (index < 0 || index >= d->L.fields.size())
        return QVariant();
    const QByteArray &b = (d->st == State::Edit || d->st == State::Insert) ? d->editBuf : d->curBuf;
    // Covers the cleared buffers: no current record, or one that could not be read.
    if (b.size() != d->L.recordLength)
        return QVariant();
    return d->value(b.constData(), index);
}

bool DbfTable::setValue(int index, const QVariant &value)
{
    if (d->st != State::Edit && d->st != State::Insert)
        return d->fail(QStringLiteral("Таблица %1 не в режиме редактирования").arg(d->name()));
    if (index < 0 || index >= d->L.fields.size())
        return d->fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(index + 1).arg(d->name()));
    return d->setField(&d->editBuf, index, value);
}

Dataset::State DbfTable::state() const { return d->st; }
bool DbfTable::isReadOnly() const { return d->fd < 0 || d->readOnly; }

bool DbfTable::edit()
{
    if (d->st == State::Edit || d->st == State::Insert)
        return true;
    // The lock comes before the read, so the edit starts from bytes read under it. It is released
    // on each failure below, and otherwise held until post() or cancel().
    if (!d->lockCurrent())
        return false;
    QByteArray fresh;
    if (!d->readFresh(d->cur, &fresh)) {
        d->unlockRecord();
        return false;
    }
    // The first byte is the deletion flag; another station may have set it since the cursor read
    // the record.
    if (fresh[0] == '*') {
        d->unlockRecord();
        return d->fail(QStringLiteral("Запись %1 таблицы %2 удалена").arg(d->cur).arg(d->name()));
    }
    d->curBuf = fresh;
    d->editBuf = fresh;
    d->st = State::Edit;
    return true;
}

bool DbfTable::append()
{
    if (!d->checkWritable())
        return false;
    if (!d->browseMode())
        return false;
    // The new record lives only in memory until post(), so cancel() has nothing to undo in the
    // file.
    d->editBuf = blankRecord();
    d->st = State::Insert;
    return true;
}

bool DbfTable::post()
{
    if (d->st == State::Browse || d->st == State::Inactive)
        return true;
    if (d->st == State::Edit) {
        const int rec = d->cur;
        const QByteArray old = d->curBuf;
        // A failed write leaves the edit state, the buffer and the lock as they are, so the caller
        // can post again or cancel.
        if (!writeRecord(rec, d->editBuf))
            return false;
        Q_UNUSED(old);
        d->curBuf = d->editBuf;
        d->st = State::Browse;
        d->unlockRecord();
        if (d->active >= 0)
            d->pos = d->posOfRec(rec);
        // With an index or a filter the new values may move the record or hide it, so the whole
        // view is reset; otherwise no row shifts and one record is announced.
        if (d->active >= 0 || !d->filter.isEmpty())
            emit dataReset();
        else
            emit recordChanged(rec);
        return true;
    }
    const int rec = appendRecord(d->editBuf);
    if (rec <= 0)
        return false;
    d->st = State::Browse;
    // Appending makes the positions stale and may drop the indexes, so the order is made ready
    // before the new record is looked up.
    d->ensureOrder();
    const int p = d->posOfRec(rec);
    // Only the order is asked, not the filter: the new record becomes current even if the filter
    // hides it.
    if (p >= 0) {
        d->setCurrent(p);
        d->eof = d->bof = false;
    }
    emit dataReset();
    emit currentChanged();
    return true;
}

void DbfTable::cancel()
{
    if (d->st == State::Edit || d->st == State::Insert)
        d->st = State::Browse;
    d->editBuf.clear();
    d->unlockRecord();
}

bool DbfTable::deleteRecord()
{
    if (d->st == State::Insert) {
        cancel();
        return true;
    }
    if (d->st == State::Edit)
        cancel();
    // Not while another user holds the record in edit.
    if (!d->lockCurrent())
        return false;
    d->unlockRecord();
    if (!setRecordDeleted(d->cur, true))
        return false;
    d->ensureOrder();
    // The search starts beside the deleted record, forward first. Deleting the last of records 1,
    // 2, 3 falls back to 2 with eof set, so a loop that runs until eof ends instead of handling
    // record 2 again.
    int p = d->findFrom(d->pos + 1, 1);
    if (p >= 0) {
        d->setCurrent(p);
        d->eof = false;
        d->bof = false;
    } else {
        p = d->findFrom(d->pos - 1, -1);
        if (p >= 0) {
            d->setCurrent(p);
            d->eof = true;
            d->bof = false;
        } else {
            d->setEmpty();
        }
    }
    emit dataReset();
    emit currentChanged();
    return true;
}

bool DbfTable::setFilter(const QString &expression, bool caseInsensitive)
{
    if (d->fd < 0)
        return d->fail(QStringLiteral("Таблица не открыта"));
    TableFilter f;
    QString err;
    // Parsed into a local filter, so an error in the expression leaves the old filter and any edit
    // under way untouched.
    if (!f.parse(expression, d->L.fields, caseInsensitive, &err))
        return d->fail(QStringLiteral("Ошибка в условии фильтра «%1» таблицы %2: %3").arg(expression.trimmed(), d->name(), err));
    if (!d->browseMode())
        return false;
    d->filter = std::move(f);
    d->invalidateRows();
    first();
    emit dataReset();
    return true;
}

QString DbfTable::filter() const { return d->filter.expression(); }

void DbfTable::refresh()
{
    if (d->fd < 0)
        return;
    // During an edit or insert nothing is read again, which keeps the cursor and its buffers in
    // place.
    if (d->st == State::Browse) {
        d->reload();
        // The reread count may be smaller than before, so the old number is checked before the
        // record is loaded anew; if it is gone or hidden, the cursor goes to the first visible
        // record.
        if (d->cur > 0 && d->cur <= d->L.recordCount && d->visible(d->cur)) {
            d->ensureOrder();
            d->setCurrent(d->posOfRec(d->cur));
        } else {
            first();
        }
        emit dataReset();
    }
}
