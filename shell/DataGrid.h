#pragma once
// The grid of a table window. A cell being typed into is written to the
// table before a command, a print or closing touches the table, as the
// data-aware grids did.
#include <QTableView>

class Dataset;

class DataGrid : public QTableView
{
public:
    using QTableView::QTableView;

    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Writes the open cell editor's text to the model and closes it.
    void commitPending();

    // The grid's rows are the dataset's rows in order.
    int currentRow() const;
    // Puts the grid and the dataset on the row, keeping the column.
    bool goToRow(Dataset *data, int row);
    // Puts the dataset on the grid's current row (the first when none).
    bool syncCurrent(Dataset *data);
};
