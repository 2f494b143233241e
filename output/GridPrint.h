#pragma once
// A table window's grid as a print or Excel job: the job's column model is
// filled from the grid's shown columns (present order, titles and widths as
// shown, the grid's fonts), then the job goes to the print settings window
// or, when ExcelRequest is 1, straight to the Excel export.
#include "shell/DataGrid.h"

class QWidget;

struct GridPrintFonts
{
    int cellSize = 0;        // 0: the grid's own size
    int titleSize = 0;       // 0: the header's own size
    bool styleCodes = false; // the body font's style goes with every column
};

// Fills PrintFieldNames ... PrintFontSizes, PrintColumnCount and the title
// and header fonts from the columns of the grid.
void SetPrintColumns(const QTableView *grid, const QList<GridColumn> &columns, const GridPrintFonts &fonts = {});
// A job over a table of the working folder: PrintTableMode 1, PrintTableFile
// file, caption as the text before the table and none after it.
void SetPrintTable(const QString &file, const QString &caption);
// The print settings window, or the Excel export when ExcelRequest is 1
// ("TFormPrnast", "TFormTabEx" of the window registry).
void RunPrintJob(QWidget *owner);
// The print settings window whatever ExcelRequest holds.
void RunPrintSettings(QWidget *owner);
