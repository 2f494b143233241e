#pragma once
// What every table window shares beside its grid (DataGrid.h): the way it
// opens in the main window's area.
//
// A table window builds its grid as a DataGrid, sets its columns (model
// columns, then fitColumns with the field widths it knows), keeps the
// current row through goToRow/syncCurrent, searches with a GridSearch, and
// prints or exports with SetPrintColumns(grid, grid->columnModel()) and
// RunPrintJob (output/GridPrint.h). It opens with ShowTableWindow.
#include "shell/DataGrid.h"

#include <QRect>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Places the window at its saved place under name, else at defaultPlace,
// inside the client area, in a sub-window of the area made active; without
// an area the window itself takes the place. A window whose table did not
// open (tableOpened false) is closed instead, leaving no empty window
// behind; false then.
bool ShowTableWindow(QWidget *window, QMdiArea *area, const QString &name, const QRect &defaultPlace,
                     bool tableOpened = true);
