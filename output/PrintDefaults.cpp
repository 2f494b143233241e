/*
 * Moves the stored print defaults between a DBF table and the program-wide print settings, and
 * registers the print windows. Rows have no key: a row's position decides which setting it holds,
 * so reading, applying and writing must agree on the order. Reading and writing both open the
 * table and check its two fields first, and pass failures back as text; ReadPrintDefaults() shows
 * that text.
 */
#include "PrintDefaults.h"
#include "PrintEngine.h"

#include "PrintJob.h"
#include "TFormPrnast.h"
#include "TFormTabEx.h"
#include "platform/db/DbfTable.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/Startup.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

namespace {

const QString MarkField = QStringLiteral("VKL");
const QString ValueField = QStringLiteral("ZNACH");
const QString OnMark = QStringLiteral("*");

bool openTable(DbfTable &table, QString *error)
{
    if (table.open(QString(), PrintSetTable))
        return true;
    if (error)
        *error = table.errorText();
    return false;
}

// Checked before any row is touched, so that a table of another structure is refused as a whole
// with the missing field named.
bool checkFields(const DbfTable &table, QString *error)
{
    for (const QString &f : {MarkField, ValueField}) {
        if (table.fieldIndex(f) < 0) {
            if (error)
                *error = QStringLiteral("Поле %1 не найдено в таблице %2").arg(f, PrintSetTable);
            return false;
        }
    }
    return true;
}

} // namespace

bool ReadPrintSetRows(QList<PrintSetRow> *rows, QString *error)
{
    rows->clear();
    DbfTable table;
    if (!openTable(table, error) || !checkFields(table, error))
        return false;
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
        PrintSetRow r;
        r.on = table.text(MarkField).trimmed() == OnMark;
        r.value = table.text(ValueField).trimmed();
        rows->append(r);
    }
    return true;
}

void ApplyPrintSetRows(const QList<PrintSetRow> &rows)
{
    // Row numbers count from 1, list indexes from 0: row 12 is index 11. A row past the end gives
    // null and its setting is skipped.
    auto row = [&](int n) -> const PrintSetRow * { return n <= rows.size() ? &rows.at(n - 1) : nullptr; };
    struct Pair { int row; int *flag; QString *value; };
    // Rows 1 to 4 carry a flag and a value, 5 to 7 only a flag, 9 to 12 only a value; a null
    // pointer marks the unused half. Row 8 is not applied here.
    const Pair pairs[] = {
        {1, &PrintFontNameOn, &PrintFontName},
        {2, &PrintFontStyleOn, &PrintFontStyle},
        {3, &PrintFontSizeOn, &PrintFontSize},
        {4, &PrintSizeIncrementOn, &PrintSizeIncrement},
        {5, &CompressColumns, nullptr},
        {6, &PrintFitWidth, nullptr},
        {7, &PageNumbering, nullptr},
        {9, nullptr, &PrintCopies},
        {10, nullptr, &PrintTopMargin},
        {11, nullptr, &PrintLeftMargin},
        {12, nullptr, &PageOrientation},
    };
    for (const Pair &p : pairs) {
        const PrintSetRow *r = row(p.row);
        if (!r)
            continue;
        if (p.flag)
            *p.flag = r->on ? 1 : 0;
        if (p.value)
            *p.value = r->value;
    }
}

bool ReadPrintDefaults()
{
    // The rows go to a local list first, so a failed read never reaches the settings.
    QList<PrintSetRow> rows;
    QString error;
    if (!ReadPrintSetRows(&rows, &error)) {
        Seams::showMessage(error);
        return false;
    }
    ApplyPrintSetRows(rows);
    return true;
}

bool WritePrintSetRows(const QList<PrintSetRow> &rows, QString *error)
{
    DbfTable table;
    if (!openTable(table, error) || !checkFields(table, error))
        return false;
    auto fail = [&]() {
        if (error)
            *error = table.errorText();
        return false;
    };
    // A short table would have its last row written over and over.
    while (table.recordCount() < 12) {
        // Each pass stores one blank row: a table of 9 rows gets 3.
        if (!table.append() || !table.post())
            return fail();
    }
    enum Cols { Mark = 1, Value = 2, Both = 3 };
    // Bit masks by index, so what[8] belongs to row 9. They must match the pairs in
    // ApplyPrintSetRows(), or a setting is saved in a column that is not read back.
    const int what[12] = {Both, Both, Both, Both, Mark, Mark, Mark, Mark, Value, Value, Value, Value};
    int n = 0;
    // The record and n advance together, also after a continue; otherwise values would land in the
    // wrong rows. Table rows without a counterpart in the list keep their contents.
    for (bool ok = table.first(); ok && !table.eof() && n < 12; ok = table.next(), ++n) {
        if (!what[n] || n >= rows.size())
            continue;
        if (!table.edit())
            return fail();
        // Only the columns in the mask are set; the other one keeps what the table holds.
        if (((what[n] & Mark) && !table.setValue(MarkField, rows.at(n).on ? OnMark : QString()))
            || ((what[n] & Value) && !table.setValue(ValueField, rows.at(n).value))) {
            // The error text is taken before cancel(), which works on the same table and could
            // replace it.
            const bool failed = fail();
            table.cancel();
            return failed;
        }
        if (!table.post())
            return fail();
    }
    // The close flushes the rows: only then are they stored.
    if (!table.close())
        return fail();
    return true;
}

void RegisterPrintOutput()
{
    StartupSteps::install(StartupSteps::PrintDefaults, &ReadPrintDefaults);
    // The print command: the receiver fills the column model afresh.
    Tzelt_o::setPrintCommandHook([] {
        ClearPrintColumns();
    });
    WindowRegistry::registerWindow(QStringLiteral("TFormPrnast"), [](QWidget *main) { return new TFormPrnast(main); });
    // The export runs inside the factory, so there is no window to return and the caller gets
    // null.
    WindowRegistry::registerWindow(QStringLiteral("TFormTabEx"), [](QWidget *) -> QWidget * {
        ShowExcelExport();
        return nullptr;
    });
}
