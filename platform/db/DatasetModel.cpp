/*
 * Shows a Dataset as a Qt table model, reading rows in blocks into a small cache and writing cell
 * edits back through the dataset. data() is served from the cache, or from a draft row that may
 * stand below the last record; setData() brings the dataset to the record the row showed, then
 * edits and posts it. The dataset's signals come back as a full reload or as one dropped block.
 * The row count is a copy taken at a reload, so a change of it has to go with the matching model
 * notice.
 */
#include "DatasetModel.h"

#include "platform/db/DatasetUndo.h"

#include <QHash>
#include <QList>

namespace {
constexpr int kBlockRows = 64;
}

// Two numberings meet here: defs, draft and the cached values go by dataset field number, while
// columns and titles go by view column. columns translates from the second to the first.
struct DatasetModel::Impl
{
    // A row as read: the record it is and its values.
    struct CachedRow
    {
        int recNo = 0;
        QVariantList values;
    };
    // Becomes null by itself when the dataset is destroyed, hence the many tests of ds.
    QPointer<Dataset> ds;
    QList<int> columns; // dataset field numbers
    QStringList titles;
    QStringList wantedNames, wantedTitles;
    FieldDefs defs;
    // Eight blocks of 64 rows keep at most 512 rows in memory.
    int maxBlocks = 8;
    // Does not count the draft, so the draft's row number always equals rows.
    int rows = 0;
    bool hasDraft = false;
    QVariantList draft;    // values of the draft row, by field number
    bool postingDraft = false;
    // block number -> rows of values; most recently used last in lru
    mutable QHash<int, QList<CachedRow>> blocks;
    // Holds exactly the block numbers that are keys of blocks. Change both together: cached()
    // calls lru.last() as soon as it finds a block.
    mutable QList<int> lru;
    mutable qint64 fetched = 0;

    void rebuildColumns()
    {
        columns.clear();
        titles.clear();
        defs = ds ? ds->fields() : FieldDefs();
        if (!ds)
            return;
        if (wantedNames.isEmpty()) {
            for (int i = 0; i < defs.size(); ++i) {
                columns.append(i);
                titles.append(defs[i].name);
            }
            return;
        }
        // Unknown names are skipped and later columns close up. With A, X, B wanted and no X, B
        // becomes column 1, yet its title is still taken at position 2 of the wanted titles.
        for (int k = 0; k < wantedNames.size(); ++k) {
            const int f = ds->fieldIndex(wantedNames[k]);
            if (f < 0)
                continue;
            columns.append(f);
            titles.append(k < wantedTitles.size() && !wantedTitles[k].isEmpty() ? wantedTitles[k]
                                                                                 : defs[f].name);
        }
    }

    void drop()
    {
        blocks.clear();
        lru.clear();
    }

    const QVariantList *row(int r) const
    {
        // Comes before the cache, which refuses row numbers from rows upwards. The pointer
        // returned holds only until the cache or the draft next changes.
        if (hasDraft && r == rows)
            return &draft;
        const CachedRow *c = cached(r);
        return c ? &c->values : nullptr;
    }

    // The record a row shows; 0 for the draft and for none.
    int recNoAt(int r) const
    {
        const CachedRow *c = hasDraft && r == rows ? nullptr : cached(r);
        return c ? c->recNo : 0;
    }

    const CachedRow *cached(int r) const
    {
        if (!ds || r < 0 || r >= rows)
            return nullptr;
        // With 200 rows, row 130 is in block 2 (rows 128 to 191) at offset 2; block 3 is short and
        // holds rows 192 to 199.
        const int b = r / kBlockRows;
        auto it = blocks.find(b);
        if (it == blocks.end()) {
            QList<CachedRow> block;
            const int start = b * kBlockRows;
            const int end = qMin(rows, start + kBlockRows);
            block.reserve(end - start);
            for (int i = start; i < end; ++i) {
                // A row that cannot be read still takes its place, with record number 0 and no
                // values; otherwise the rows after it would shift within the block.
                CachedRow row;
                if (ds->rowValues(i, &row.values))
                    row.recNo = ds->recNoOfRow(i);
                else
                    row.values.clear();
                block.append(row);
                ++fetched;
            }
            // Room is made before the insert, so the new block cannot be the one thrown out.
            while (lru.size() >= maxBlocks) {
                blocks.remove(lru.takeFirst());
            }
            it = blocks.insert(b, block);
            lru.append(b);
        } else if (lru.last() != b) {
            lru.removeOne(b);
            lru.append(b);
        }
        const int k = r - b * kBlockRows;
        return k < it->size() ? &(*it)[k] : nullptr;
    }
};

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), d(std::make_unique<Impl>())
{
    setDataset(dataset);
}

DatasetModel::~DatasetModel() = default;

void DatasetModel::setDataset(Dataset *dataset)
{
    beginResetModel();
    // Without this the former dataset's signals would go on reloading a model that no longer shows
    // it.
    if (d->ds)
        disconnect(d->ds, nullptr, this, nullptr);
    d->ds = dataset;
    if (dataset) {
        connect(dataset, &Dataset::dataReset, this, [this] {
            // The draft's own append is followed in setData.
            if (!d->postingDraft)
                reload();
        });
        connect(dataset, &Dataset::recordChanged, this, [this](int recNo) {
            const int r = d->ds ? d->ds->rowOfRecNo(recNo) : -1;
            // The record is not among the rows the model knows, so the row count itself may be
            // stale and one block is not enough.
            if (r < 0 || r >= d->rows) {
                reload();
                return;
            }
            const int b = r / kBlockRows;
            // The block is only forgotten; the next data() call for one of its rows reads it
            // again.
            d->blocks.remove(b);
            d->lru.removeOne(b);
            emit dataChanged(index(r, 0), index(r, qMax(0, columnCount() - 1)));
        });
        // By the time destroyed() arrives the QPointer is already null, so this empties the model
        // without touching the dying object.
        connect(dataset, &QObject::destroyed, this, [this] { setDataset(nullptr); });
    }
    d->rebuildColumns();
    d->drop();
    d->hasDraft = false;
    d->draft.clear();
    // An inactive dataset shows its columns, if it gives any, but no rows.
    d->rows = dataset && dataset->isActive() ? dataset->recordCount() : 0;
    endResetModel();
}

Dataset *DatasetModel::dataset() const { return d->ds; }

void DatasetModel::setColumns(const QStringList &fieldNames, const QStringList &titles)
{
    // Cached rows and the draft can stay: their values are kept by field number, and only the
    // choice of columns changes.
    beginResetModel();
    d->wantedNames = fieldNames;
    d->wantedTitles = titles;
    d->rebuildColumns();
    endResetModel();
}

int DatasetModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < d->columns.size() ? d->columns[column] : -1;
}

int DatasetModel::columnOfField(const QString &name) const
{
    // Searches the shown columns only, so a field the dataset has but the view leaves out gives
    // -1.
    for (int c = 0; c < d->columns.size(); ++c)
        if (d->defs[d->columns[c]].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DatasetModel::setCacheRows(int rows)
{
    // Rounds up to whole blocks: 100 rows give 2 blocks, that is 128 rows. The minimum of 1 is
    // needed because with 0 the loop in cached() would take from an empty lru.
    d->maxBlocks = qMax(1, (rows + kBlockRows - 1) / kBlockRows);
    d->drop();
}

void DatasetModel::reload()
{
    beginResetModel();
    // The columns are looked up again because the dataset may have been reopened with other
    // fields. A draft not yet posted is lost in a reload.
    d->rebuildColumns();
    d->drop();
    d->hasDraft = false;
    d->draft.clear();
    d->rows = d->ds && d->ds->isActive() ? d->ds->recordCount() : 0;
    endResetModel();
}

void DatasetModel::setDraftRow(const QVariantList &values)
{
    if (!d->ds || !d->ds->isActive() || d->ds->isReadOnly())
        return;
    // An earlier draft goes first, so there is never more than one row beyond the dataset's own.
    dropDraftRow();
    QVariantList draft = values;
    // Filled up with nulls to one value per field, so a short list shows its remaining cells
    // empty.
    while (draft.size() < d->defs.size())
        draft.append(QVariant());
    beginInsertRows(QModelIndex(), d->rows, d->rows);
    d->draft = draft;
    d->hasDraft = true;
    endInsertRows();
}

int DatasetModel::draftRow() const { return d->hasDraft ? d->rows : -1; }

void DatasetModel::dropDraftRow()
{
    if (!d->hasDraft)
        return;
    beginRemoveRows(QModelIndex(), d->rows, d->rows);
    d->hasDraft = false;
    d->draft.clear();
    endRemoveRows();
}

// Appends a record, fills in the draft's values, then the typed one last, so that it replaces a
// drafted value of the same field, and posts. Each failure after append() cancels the new record
// and leaves the draft standing for another try. A value the field does not take returns false
// without writeRefused; a failed append or post sends it.
bool DatasetModel::postDraft(int field, const QVariant &value)
{
    Dataset *ds = d->ds;
    if (!ds->append()) {
        emit writeRefused(ds->errorText());
        return false;
    }
    for (int i = 0; i < d->draft.size() && i < d->defs.size(); ++i)
        if (!d->draft.at(i).isNull() && !ds->setValue(i, d->draft.at(i))) {
            ds->cancel();
            return false;
        }
    if (!ds->setValue(field, value)) {
        ds->cancel();
        return false;
    }
    // While this is set, a dataReset sent during post() does not run reload(), which would remove
    // the draft and recount the rows before the new record's place is compared below.
    d->postingDraft = true;
    const bool posted = ds->post();
    d->postingDraft = false;
    if (!posted) {
        // Fetched before cancel(), so that the cancel cannot replace the message.
        const QString why = ds->errorText();
        ds->cancel();
        emit writeRefused(why);
        return false;
    }
    // The draft has become the dataset's new record. Where it stands in the
    // natural order, the view keeps its row and cell; elsewhere (an order or
    // a filter) the view starts over.
    const int row = d->rows;
    d->hasDraft = false;
    d->draft.clear();
    d->drop();
    // With 10 rows the draft is row 10. If there are now 11 records and the new one stands at row
    // 10, the view's total of 11 is unchanged, so dataChanged is enough and no rows need to be
    // inserted.
    if (ds->recordCount() == row + 1 && ds->rowOfRecNo(ds->recNo()) == row) {
        d->rows = row + 1;
        emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
    } else {
        reload();
    }
    return true;
}

bool DatasetModel::setCurrentRow(int row) { return d->ds && d->ds->moveToRow(row); }

int DatasetModel::rowOfRecNo(int recNo) const { return d->ds ? d->ds->rowOfRecNo(recNo) : -1; }

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->rows + (d->hasDraft ? 1 : 0);
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= d->columns.size())
        return QVariant();
    const int f = d->columns[index.column()];
    const FieldDef &def = d->defs[f];
    // Length and alignment come from the field definition alone, so asking for them reads no rows.
    if (role == MaxLengthRole)
        return def.kind() == FieldKind::Text ? QVariant(int(def.length)) : QVariant();
    if (role == RecordRole)
        return d->recNoAt(index.row());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (isRightAligned(def.kind()) ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const QVariantList *values = d->row(index.row());
    // An unreadable row has no values and shows blank cells.
    if (!values || f >= values->size())
        return QVariant();
    const QVariant &v = values->at(f);
    // Editors get the typed value, the display its text: a date stays a QDate here and becomes
    // "dd.MM.yyyy" below.
    if (role == Qt::EditRole)
        return v;
    return Dataset::valueText(def, v);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < d->titles.size() ? QVariant(d->titles[section]) : QVariant();
    // The position in the view counted from 1, not the record number, which RecordRole gives.
    return section + 1;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && d->ds && !d->ds->isReadOnly()
        && d->defs.value(fieldOfColumn(index.column())).kind() != FieldKind::Memo)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !d->ds || d->ds->isReadOnly())
        return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return false;
    if (d->hasDraft && index.row() == d->rows) {
        // Nothing typed, nothing to add: the draft waits for a real change.
        const bool blank = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
        // Both sides pass through valueText(), so typed text "5" equals a drafted number 5, and
        // blanks count as null. Equal texts add no record.
        if (Dataset::valueText(d->defs[f], blank ? QVariant() : value)
            == Dataset::valueText(d->defs[f], d->draft.value(f)))
            return false;
        return postDraft(f, value);
    }
    // The record the row shows, wherever the dataset holds it now.
    const int recNo = d->recNoAt(index.row());
    // Record number 0 means the row has none in a single table file, as with joins, so it can be
    // reached only by position.
    if (recNo > 0 ? !d->ds->goToRecord(recNo) : !d->ds->moveToRow(index.row())) {
        // Gone from the dataset (deleted, filtered out): told, never put
        // into the record that took its row.
        if (recNo > 0)
            emit writeRefused(d->ds->errorText());
        return false;
    }
    // One operation of the record journal: a post that reports failure
    // after reaching the disk (its flush refused) is put back, so the cell
    // shows what the table holds.
    Dataset *ds = d->ds;
    // Tells a value the field did not take from a failed edit or post: the first returns false
    // silently, the others send writeRefused with the reason.
    bool valueRefused = false;
    QString error;
    if (!DatasetInOne(
            *ds, QStringLiteral("YACH-XXXXXX.UND"),
            QStringLiteral("Изменение значения не было закончено: прежнее значение возвращено"),
            [&](QString *why) {
                if (!ds->edit()) {
                    *why = ds->errorText();
                    return false;
                }
                if (!ds->setValue(f, value)) {
                    valueRefused = true;
                    ds->cancel();
                    return false;
                }
                if (!ds->post()) {
                    *why = ds->errorText();
                    ds->cancel();
                    return false;
                }
                return true;
            },
            &error)) {
        // The cache goes on failure too, so the repaint requested below reads what the table now
        // holds instead of the values from before the attempt.
        d->drop();
        if (!valueRefused)
            emit writeRefused(error);
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
        return false;
    }
    // The record may have moved (an index order) or the dataset said so
    // itself; drop its block either way.
    d->drop();
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

// A running total since the model was made; dropping the cache does not reset it, and rows read
// again count again.
qint64 DatasetModel::rowsFetched() const { return d->fetched; }
