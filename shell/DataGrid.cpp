#include "DataGrid.h"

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
