#pragma once
// The grid of every table window. A cell being typed into is written to the
// table before a command, a print or closing touches the table, as the
// data-aware grids did. Columns are made wide enough to read: their title
// and the values of the rows in view, in the grid's own font, measured
// again whenever the rows change or others come into view, so a value
// added later is not cut. The shown columns in their present order are the
// column model of a print or an export.
//
// What is typed goes into the cell it was typed at: a key that opens a cell
// is never taken for the view's own search, and a click on the selected
// cell that will open it gives way at once to a key typed meanwhile. A value
// typed in place is stored into the record its editor was opened on, even
// if the grid's current row or the rows themselves changed meanwhile, and
// what has been typed is not replaced when the row is read again; a record
// that has left the grid is told, its value written nowhere else.
#include <QBasicTimer>
#include <QFont>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

class Dataset;

// One shown column of a grid, as a print or an export takes it.
struct GridColumn
{
    int logical = -1;  // the model's column
    QString field;     // the dataset field it shows
    QString title;
    int width = 0;     // pixels, as shown
    bool numeric = false;
};

class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    using QTableView::edit;

    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // The cell grid of a book: one cell current and selected at a time, no
    // row numbers, no wrapped text.
    void selectCells();
    // The list grid of a window that edits elsewhere: whole rows selected,
    // one at a time, nothing typed in place, no row numbers, no wrapped text.
    void selectRows();
    // Cells and titles in font, rows tall enough for it with padding pixels.
    void useFont(const QFont &font, int padding = 6);
    // Writes the open cell editor's text to the model and closes it.
    void commitPending();

    // The grid's rows are the dataset's rows in order.
    int currentRow() const;
    // Puts the grid and the dataset on the row, keeping the column.
    bool goToRow(Dataset *data, int row);
    // Puts the dataset on the grid's current row (the first when none);
    // false on an empty view and on a new row the dataset does not hold yet.
    bool syncCurrent(Dataset *data);

    // The rows a reader sees: those in the viewport once shown, before that
    // as many from the top as the screen's height holds.
    QPair<int, int> rowsInView() const;
    // Pixels a column needs to show its title and the values of the rows
    // in view (or of rows first to last) without cutting them.
    int neededWidth(int column) const;
    int neededWidth(int column, int first, int last) const;
    // Sets every shown column to the larger of its field width (by logical
    // column; missing or 0: none) and what it needs. A column the layout
    // collapsed to one pixel stays so. From then on the columns widen by
    // themselves to the rows in view (never narrow) when the rows change,
    // the view scrolls or grows, except those the user has sized by hand.
    void fitColumns(const QList<int> &fieldWidths = {});
    // Widens the fitted columns to the rows in view now: for a window that
    // has put back widths of its own (a saved arrangement).
    void widenColumns();
    // The shown columns in their present order. Field names come from the
    // dataset model, or from fields by logical column where given.
    QList<GridColumn> columnModel(const QStringList &fields = {}) const;

    void setModel(QAbstractItemModel *model) override;

signals:
    // The grid widened columns by itself; the widths before, by logical
    // column, so that a window can tell its own widening from the user's.
    void columnsWidened(const QList<int> &previousWidths);

protected:
    // A value typed in place widens its column when it would be cut.
    void commitData(QWidget *editor) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void timerEvent(QTimerEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    // What has been typed into the open cell is kept when its row is read
    // again meanwhile.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    // Widens the shown columns to the rows in view once the events that
    // asked for it have passed; to the rows first to last of them now.
    void requestWiden();
    void widenToRows(int first, int last);
    // A cell typed into over a read-only dataset: its reason told, once
    // for the cell; true when so.
    bool refusedAsReadOnly(const QModelIndex &index, EditTrigger trigger);
    // A click on the selected cell: it opens once the double-click interval
    // has passed without a double click, a key or another current cell.
    bool holdClickEdit(const QModelIndex &index, EditTrigger last);
    // The cell a committed value goes to: that of the record the editor was
    // opened on; invalid when the grid no longer shows that record.
    QModelIndex commitTarget() const;

    int m_editLength = 0; // characters the cell being opened holds; 0: no limit
    bool m_fitting = false;      // fitColumns was called: the columns follow the rows
    bool m_widenPending = false;
    bool m_headerHeld = false;   // the user's mouse is on the header
    QList<int> m_sizedByUser;    // logical columns the user has sized
    QPersistentModelIndex m_refusedCell; // typing into it was refused and told
    QBasicTimer m_clickEdit;             // a click's edit waiting for the interval
    QPersistentModelIndex m_clickedCell;
    EditTrigger m_lastTrigger = NoEditTriggers;
    // The open editor, its cell and the record that cell showed.
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editCell;
    int m_editColumn = -1;
    int m_editRecNo = 0;   // 0: a draft row, or no record numbers
    bool m_editLost = false; // its record went from the grid, and that was told
    bool m_committing = false;
    QList<QMetaObject::Connection> m_modelConnections;
};

// Incremental search of a table window: the typed text grows key by key
// and is looked for in one column from a row on.
class GridSearch
{
public:
    const QString &text() const { return m_text; }
    void clear() { m_text.clear(); }
    // Adds typed characters (upper-cased); false when the text is full.
    bool type(const QString &typed);
    // First row from row on whose value of field begins with the text
    // (or holds it, when inText), -1 when none.
    int findFrom(const Dataset &data, int field, int row, bool fromStart = true, bool inText = false) const;

    static constexpr int Limit = 50;

private:
    QString m_text;
};
