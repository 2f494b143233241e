#pragma once
// What every table window shares beside its grid (DataGrid.h): the base
// class keeping the grid's current row and the window's closing, and the
// way it opens in the main window's area.
//
// A table window derives from TableWindow, builds its grid as a DataGrid
// (setTableGrid), sets its columns (model
// columns, then fitColumns with the field widths it knows), keeps the
// current row through goToRow/syncCurrent, searches with a GridSearch, and
// prints or exports with SetPrintColumns(grid, grid->columnModel()) and
// RunPrintJob (output/GridPrint.h). It opens with ShowTableWindow.
#include "shell/DataGrid.h"
#include "shell/SystemWindow.h"
#include "shell/WindowRegistry.h"

#include <QRect>
#include <QString>
#include <QToolButton>

#include <functional>

class Dataset;
class QMdiArea;
class QToolBar;
class QMdiSubWindow;
class QWidget;

// Opens the window at place in a sub-window of area (with the frame flags
// given, Qt::FramelessWindowHint for a borderless child) made active;
// without an area the window itself takes the place. Either closes for good.
void PlaceTableWindow(QWidget *window, QMdiArea *area, const QRect &place, Qt::WindowFlags frame = {});

// The main window's MDI area; none when main is not the main window.
QMdiArea *MainArea(QWidget *main);
// Registers className for the window that Window::Open(area) opens in the
// main window's area.
template <class Window>
void RegisterTableWindow(const QString &className)
{
    WindowRegistry::registerWindow(className, [](QWidget *main) -> QWidget * { return Window::Open(MainArea(main)); });
}

// Places the window at its saved place under name, else at defaultPlace,
// inside the client area, in a sub-window of the area made active; without
// an area the window itself takes the place. A window whose table did not
// open (tableOpened false) is closed instead, leaving no empty window
// behind; false then.
bool ShowTableWindow(QWidget *window, QMdiArea *area, const QString &name, const QRect &defaultPlace,
                     bool tableOpened = true);

// What the window stands in on the screen: its sub-window, else itself.
QWidget *TableWindowFrame(QWidget *window);
// The remember-window command as an activation meets it: while
// SaveWindowRequest is 1, the frame's place is stored under name (okna.dbf
// of folder, the working folder when empty) and the request cleared.
void SaveWindowPlaceOnRequest(QWidget *window, const QString &name, const QString &folder = QString());

// Whether data's table takes changes. When it does not (a folder without
// the right to write, a damaged file), the table layer's reason is shown
// and false returned: a command that would write says so at once instead
// of opening a panel, a question or a row that could never be stored.
// None, or a closed one: false, nothing told; a query result that is no
// table's own (not live): true, its command's own table answers.
bool WritableOrTold(Dataset *data);
// The same for the table fileName of folder; one that does not open is
// told as well.
bool WritableOrTold(const QString &folder, const QString &fileName);

// A tool-bar button named name with its text and hint, added to bar. It
// takes no focus, so that the grid keeps the current cell.
QToolButton *AddToolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint);
// The same running the window's handler when clicked.
template <class Window>
QToolButton *AddToolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint, Window *window,
                           void (Window::*handler)())
{
    QToolButton *button = AddToolButton(bar, name, text, hint);
    QObject::connect(button, &QToolButton::clicked, window, [window, handler] { (window->*handler)(); });
    return button;
}

// A window around one grid whose model (a DatasetModel) shows the window's
// dataset: the grid keeps the current row, the dataset follows it.
class TableWindow : public SystemChild
{
    Q_OBJECT
public:
    using SystemChild::SystemChild;

    // The grid's current row; -1 when none.
    int currentRow() const;
    // Puts the grid and the dataset on the row, keeping the column; false
    // when the view has no such row.
    bool goToRow(int row);

protected:
    // Escape in the grid, while no cell is being typed into, closes the
    // window.
    void setTableGrid(DataGrid *grid);
    DataGrid *tableGrid() const { return m_grid; }
    // The dataset the grid's model shows; none while it shows none.
    Dataset *shownData() const;
    // The dataset's current record follows the grid's current row (the
    // first when none); false on an empty view.
    bool syncCurrent();
    // The delete command on the current row: nothing on an empty view, else
    // the question (TFormDelete); confirmed, with the grid still on a row
    // and beforeDelete (when given) agreeing, the dataset's record goes, the
    // view is read again and the grid stands where the row was. ConfirmFlag
    // is 0 afterwards. alongside (when given) writes what goes with the
    // deletion (a line of a log) after the record went, as one operation
    // of the record journal: when it fails, or the deletion's flush does,
    // the record comes back and the reason is shown. true when the record
    // went.
    bool deleteCurrentRow(const std::function<bool()> &beforeDelete = {},
                          const std::function<bool(QString *error)> &alongside = {});
    // The add command: an empty record appended to the dataset (fill, when
    // given, sets its first values), posted, the view read again and the
    // grid on the new row; on failure the message and nothing added.
    [[nodiscard]] bool appendRow(const std::function<bool(Dataset &)> &fill = {});
    // A cell being typed into is written before a command touches the table.
    void commitGridEdit();
    // Closes the window's frame: its sub-window, else the window itself.
    void closeWindow();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Set once what closing does has run, whichever of the window and its
    // frame was closed first.
    bool m_closed = false;

private:
    DataGrid *m_grid = nullptr;
};
