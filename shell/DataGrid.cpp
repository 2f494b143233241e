#include "DataGrid.h"

#include "platform/db/Dataset.h"

void DataGrid::commitPending()
{
    if (!editing())
        return;
    for (QWidget *w : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool DataGrid::goToRow(Dataset *data, int row)
{
    if (!data || !model() || row < 0 || row >= model()->rowCount())
        return false;
    const int column = qMax(0, currentIndex().column());
    setCurrentIndex(model()->index(row, column));
    scrollTo(model()->index(row, column));
    return data->moveToRow(row);
}

bool DataGrid::syncCurrent(Dataset *data)
{
    if (!data || data->recordCount() == 0)
        return false;
    int row = currentRow();
    if (row < 0 || row >= data->recordCount())
        row = 0;
    return data->moveToRow(row);
}
