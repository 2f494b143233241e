/*
 * Copies a grid's columns and fonts into the program-wide print job and starts that job.
 * SetPrintColumns() and SetPrintTable() only fill the shared job fields, so they have to run
 * before RunPrintJob(), which picks the Excel export or the settings window.
 */
#include "GridPrint.h"

#include "EditorWindows.h"
#include "PrintJob.h"

#include "shell/CommandRelay.h"
#include "shell/WindowRegistry.h"

#include <QHeaderView>

namespace {
// Bold is bit 1 and italic bit 2, so bold italic gives 3.
int styleNumber(const QFont &f) { return (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0); }
} // namespace

void SetPrintColumns(const QTableView *grid, const QList<GridColumn> &columns, const GridPrintFonts &fonts)
{
    const QFont title = grid->horizontalHeader()->font();
    const QFont cell = grid->font();
    PrintTitleFontName = title.family();
    PrintTitleFontStyle = styleNumber(title);
    PrintTitleFontSize = fonts.titleSize > 0 ? fonts.titleSize : title.pointSize();
    PrintHeaderFontName = cell.family();
    PrintHeaderFontStyle = styleNumber(cell);
    PrintHeaderFontSize = cell.pointSize();
    // The loop below only appends, so columns of an earlier job must go first.
    ClearPrintColumns();
    for (const GridColumn &c : columns) {
        PrintFieldNames << c.field;
        PrintTitles << c.title;
        PrintWidths << c.width;
        // An empty code is still appended: the lists are parallel, and a column is found by the
        // same index in each.
        PrintStyleCodes << (fonts.styleCodes ? PrintDirectives::styleCodeOfNumber(styleNumber(cell)) : QString());
        PrintFontNames << cell.family();
        PrintFontSizes << (fonts.cellSize > 0 ? fonts.cellSize : cell.pointSize());
    }
    PrintColumnCount = int(PrintFieldNames.size());
}

void SetPrintTable(const QString &file, const QString &caption)
{
    PrintTableMode = 1;
    PrintTableFile = file;
    PrintTextBefore = caption;
    PrintTextAfter.clear();
}

// Through the registry, so that a caller may stand in for the windows;
// nothing happens while they are not registered.
void RunPrintSettings(QWidget *owner) { EditorWindows::OpenPrintSettings(owner); }

void RunPrintJob(QWidget *owner)
{
    if (Relay::toExcel())
        EditorWindows::RunExcelExport(owner);
    else
        RunPrintSettings(owner);
}
