/*
 * Handles what the user does in the grid of a month's timesheet: recalculating or editing a row,
 * emptying a total column, deleting an employee's row, searching, printing and opening a card. The
 * commands share one cursor, the current record of QueryTabel, and those that walk or reopen the
 * view detach the grid first and attach it again at the end. TimesheetRowKod and
 * TimesheetCurrentKod carry the chosen employee to the other windows and back to the row after a
 * reread. Commands that arrive through Relay take their request back, so that it is not carried
 * out twice.
 */
#include "timesheet/TFormTab.h"
#include "personnel/CardWorkCopy.h"

#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/os/NumberText.h"
#include "shell/TableWindow.h"
#include "shell/CardDictionary.h"
#include "shell/DataGrid.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormVopr.h"
#include "shell/SetupFile.h"
#include "shell/TFormDelete.h"
#include "shell/TableCopy.h"
#include "shell/TextProcedures.h"
#include "shell/WindowPlaces.h"
#include "shell/WindowRegistry.h"
#include "timesheet/TimesheetComputation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The timesheet window's commands: computing a row, the short view, the
// row editor, deleting rows, search, print and the personal card.

namespace {

QWidget *mainWindow() { return WindowRegistry::mainWindow(); }

} // namespace

// ---- commands ----

void TFormTab::RassClick()
{
    if (!QueryTabel || QueryTabel->eof())
        return;
    // Set before anything else because showRowAgain finds its way back by this code. On the totals
    // row nothing is computed and the view is only totalled and read again.
    TimesheetRowKod = currentKod();
    TimesheetCurrentKod = TimesheetRowKod;
    if (!isTotalsRow()) {
        // The row is computed afresh: the clerk's corrections of it go.
        const QString yy = PeriodYear.right(2);
        // Only answer 1 goes on; any other leaves the row and the view untouched.
        if (AskQuestion(QStringLiteral("Табель T") + PeriodMonth + yy + QStringLiteral(": ")
                            + QueryTabel->text(QStringLiteral("FIO")).trimmed(),
                        QStringLiteral("Ручные изменения строки будут потеряны"),
                        QStringLiteral(" Продолжить новый расчет? "), QString())
            != 1)
            return;
        QString error;
        if (!RecalculateTimesheetRow(DataPath, PeriodStart, TimesheetRowKod, &error))
            Seams::showMessage(error);
    }
    showRowAgain();
}

// The view read again after the row was computed or corrected, the grid
// back on the same employee.
void TFormTab::showRowAgain()
{
    // TimesheetRowKod must already hold the employee's code. The totals are brought up to date
    // before the view is reopened, so the reopened view shows them, and the cursor is placed
    // before the grid is attached again.
    QueryTabel->refresh();
    Col_Cou();
    detachGrid();
    reopenView();
    locateKod(TimesheetRowKod);
    attachGrid();
}

// Empties the chosen total field in the rows of the view, one edit and post per row. Since the
// view may cover one department only, rows outside it keep their values.
void TFormTab::ToolButton11Click()
{
    if (!QueryTabel)
        return;
    const QModelIndex index = DBGridTab->currentIndex();
    // Without a current cell in the grid, the last column remembered by the window is used.
    const QString field = columnField(index.isValid() ? index.column() : m_currentColumn);
    // Separator columns and ordinary fields are turned away here, as is a total that this month's
    // table does not have.
    if (!isTotalField(field) || QueryTabel->fieldIndex(field) < 0)
        return;
    detachGrid();
    for (QueryTabel->first(); !QueryTabel->eof(); QueryTabel->next()) {
        if (!QueryTabel->edit())
            break;
        if (!QueryTabel->setValue(field, QString()) || !QueryTabel->post()) {
            Seams::showMessage(QueryTabel->errorText());
            // Drops the pending edit so that the cursor can leave the row. Rows posted before the
            // refusal stay emptied.
            QueryTabel->cancel();
            break;
        }
    }
    QueryTabel->first();
    attachGrid();
}

void TFormTab::CheckBox1Click()
{
    // Until the view has been opened, a change of the box is not written to the settings.
    if (!m_opened)
        return;
    // The option is read back from the settings file: one not stored (the
    // message shown) puts the box back.
    if (!WriteSetupValue(QStringLiteral("6T&"), CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))) {
        // Blocking the signals keeps the box from announcing its own restoration as another click.
        const QSignalBlocker quiet(CheckBox1);
        CheckBox1->setChecked(!CheckBox1->isChecked());
        return;
    }
    Button2Click();
}

// Sorts by LK or FIO only; with any other current column the present order stays.
void TFormTab::Ind()
{
    if (m_currentField != u"LK" && m_currentField != u"FIO")
        return;
    // Must be set before openView, which builds its ORDER BY from it. The order then holds for
    // later reopenings too.
    m_order = m_currentField;
    detachGrid();
    openView();
    QueryTabel->first();
    TimesheetCurrentKod = currentKod();
    attachGrid();
}

void TFormTab::DBGridTabDblClick()
{
    if (!QueryTabel || QueryTabel->eof())
        return;
    // The editor learns its row from these shared codes, so they are set before it is created, and
    // showRowAgain uses the same code afterwards.
    TimesheetRowKod = currentKod();
    if (isTotalsRow() || !WritableOrTold(QueryTabel.get()))
        return;
    TimesheetCurrentKod = TimesheetRowKod;
    // When no window could be presented nothing was edited, so the reread is spared.
    if (WindowRegistry::runModal(WindowRegistry::create(QStringLiteral("TFormTabInd"), mainWindow()))
        == WindowRegistry::Presented::Nothing)
        return;
    showRowAgain();
}

void TFormTab::BitBtnTabDelClick()
{
    // Clears a confirmation left from earlier, so that only an answer given in the dialog below
    // counts. It is taken again at the end for the same reason.
    Relay::take(Relay::Confirm);
    if (!QueryTabel || QueryTabel->eof())
        return;
    TimesheetCurrentKod = currentKod();
    if (isTotalsRow())
        return;
    // Stays true for an employee who has no row in the personnel table. The first row with the
    // code decides otherwise.
    bool ask = true;
    {
        DbfTable dann;
        if (dann.open(DataPath, PersonnelTable)) {
            for (dann.first(); !dann.eof(); dann.next()) {
                if (dann.integer(QStringLiteral("KOD")) != TimesheetCurrentKod)
                    continue;
                const QString metka = dann.text(QStringLiteral("metka")).trimmed();
                const QDate dDol = dann.date(QStringLiteral("d_dol"));
                // An empty dismissal date is no dismissal before the month.
                ask = (metka == u"A" || metka == u"Y") && dDol.isValid() && dDol < PeriodStart;
                break;
            }
        }
    }
    if (!ask) {
        Seams::showMessage(u' ' + QueryTabel->text(QStringLiteral("FIO")).trimmed() + QStringLiteral(" не уволен "));
        return;
    }
    if (!WritableOrTold(QueryTabel.get()))
        return;
    TFormDelete::Create()->exec();
    if (Relay::confirmed()) {
        // The entry is made from the view's current record, so it has to be written before that
        // record is deleted.
        appendDeletionEntry();
        if (!QueryTabel->deleteRecord())
            Seams::showMessage(QueryTabel->errorText());
    }
    Relay::take(Relay::Confirm);
}

// Reads the whole log, brings its line ends to CRLF and writes it back with one entry added. The
// entry itself gets no line end; the next call supplies it when it rebuilds the lines.
void TFormTab::appendDeletionEntry()
{
    const QString file = QStringLiteral("Delet.sdc");
    QString old;
    try {
        old = ReadTextFile(file);
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
        return;
    }
    old.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = old.split(u'\n');
    // A file ending in a line break yields an empty last piece, which would otherwise become a
    // blank line before the new entry.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    const QDate today = Seams::today();
    // On 5 March, with "." as separator, month "02" and year "2024", the heading after the equals
    // signs reads 05.03-T0224-.
    QString entry = QStringLiteral("    ====    ") + today.toString(QStringLiteral("dd")) + DateSeparatorText.left(1)
                  + today.toString(QStringLiteral("MM")) + QStringLiteral("-T") + PeriodMonth + PeriodYear.right(2)
                  + u'-';
    for (int i = 0; i < QueryTabel->fieldCount(); ++i) {
        const QString name = QueryTabel->field(i).name;
        const QString value = QueryTabel->text(i).trimmed();
        // Every field whose name begins with D is left out, the day columns among them, and so are
        // empty values. The rest follow as name-value; pairs.
        if (value.isEmpty() || name.startsWith(u'D', Qt::CaseInsensitive))
            continue;
        entry += name + u'-' + value + u';';
    }
    try {
        WriteTextFile(file, text + entry);
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
    }
}

// ---- search ----

bool TFormTab::scanFrom(int row)
{
    const int count = QueryTabel->recordCount();
    // Compares beginnings only, ignoring case because m_searchText is kept in capitals. A hit
    // leaves the cursor on the row found; a miss leaves it on the last row tried, so the caller
    // has to put it back.
    for (int r = row; r < count; ++r) {
        QueryTabel->moveToRow(r);
        if (QueryTabel->text(m_searchField).trimmed().toUpper().startsWith(m_searchText))
            return true;
    }
    return false;
}

// Returns true when the key has been used up here and false when the grid should handle it, as
// with Tab, Enter and Esc. In LK and FIO a key extends the search; in other columns it starts
// editing.
bool TFormTab::DBGridTabKeyPress(QChar key)
{
    if (!QueryTabel || !m_opened)
        return false;
    if (key == u'\t' || key == u'\r' || key == u'\n' || key == QChar(27))
        return false;
    if (m_currentField == u"LK" || m_currentField == u"FIO") {
        // The first key picks the field for the whole search: "4" searches LK, while a letter or
        // "0" searches FIO.
        if (m_searchText.isEmpty())
            m_searchField = key >= u'1' && key <= u'9' ? QStringLiteral("LK") : QStringLiteral("FIO");
        const int here = QueryTabel->currentRow();
        bool found = false;
        // With 50 characters already typed, a further key counts as not found and ends the search.
        if (m_searchText.size() < 50) {
            m_searchText = (m_searchText + key).toUpper();
            Label2->setText(QStringLiteral("     ") + m_searchText);
            detachGrid();
            if (m_searchText.trimmed().isEmpty())
                QueryTabel->first();
            // Starts at the current row and not below it, so a row that matched "AB" is kept when
            // "ABC" still fits it. Rows above are not looked at.
            found = scanFrom(qMax(0, QueryTabel->currentRow()));
        }
        if (!found)
            searchFailed(here, QStringLiteral("\" не найдена "));
        searchDone();
        return true;
    }
    // Typing a number corrects the cell in place.
    const QString digits = QStringLiteral("0123456789.,*");
    if (!digits.contains(key))
        return false;
    // The cell the user sees as current takes the key, wherever the view's
    // record has been moved meanwhile.
    const int row = DBGridTab->currentRow();
    const QModelIndex index = m_model->index(row >= 0 ? row : QueryTabel->currentRow(), m_currentColumn);
    if (!index.isValid())
        return true;
    DBGridTab->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DBGridTab->setCurrentIndex(index);
    DBGridTab->edit(index);
    // The key that opened the editor would be lost, so it is sent on to it, with a comma turned
    // into a point. The event filter goes in first and thus sees this key as well.
    if (QWidget *editor = DBGridTab->indexWidget(index)) {
        editor->installEventFilter(this);
        const QChar typed = key == u',' ? QChar(u'.') : key;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
        QApplication::sendEvent(editor, &press);
    }
    return true;
}

// Searches from the row below the current one, so the present match is not found again, and does
// not wrap round to the top. After a miss the text is gone, and a new search has to be typed
// before this command does anything.
void TFormTab::PrPoClick()
{
    Relay::take(Relay::FindNext);
    if (!QueryTabel || m_searchText.isEmpty() || m_searchField.isEmpty())
        return;
    const int here = QueryTabel->currentRow();
    Label2->setText(QStringLiteral("     ") + m_searchText);
    detachGrid();
    if (!scanFrom(here + 1))
        searchFailed(here, QStringLiteral("\" далее не найдена "));
    searchDone();
}

// Nothing found: the grid goes back to the row the search started from
// and the search text is forgotten.
void TFormTab::searchFailed(int here, const QString &tail)
{
    QueryTabel->moveToRow(here);
    attachGrid();
    // The message quotes the search text, so it is shown before the text is cleared.
    Seams::showMessage(QStringLiteral("Строка \"") + m_searchText + tail);
    m_searchText.clear();
    m_searchField.clear();
    Label2->setText(QStringLiteral("     "));
}

void TFormTab::searchDone()
{
    TimesheetCurrentKod = currentKod();
    attachGrid();
    // Focus returns to the grid so that the next key typed extends the search.
    DBGridTab->setFocus();
}

// ---- print ----

bool TFormTab::buildPrintCopy()
{
    // Writes the view's rows into TAB_C.DBF, built from the month's column dictionary, and returns
    // false once a failure has been shown. It appends to PrintNumericFields, which the caller must
    // have emptied, and leaves the cursor past the last row.
    QString error;
    auto defs = MonthTableColumns(m_dict, PeriodStart, &error);
    if (!defs) {
        Seams::showMessage(error);
        return false;
    }
    // The copy's data columns carry the integer width of the print job.
    for (FieldDef &f : *defs) {
        // Numeric names are collected with a comma after each. Of the character fields, "D01" is
        // set to length 4, while a name such as "DAB" gives no number and keeps its own.
        if (f.type == 'N') {
            PrintNumericFields += f.name + u',';
        } else if (f.type == 'C' && f.name.size() == 3 && f.name.startsWith(u'D') && f.name.mid(1).toInt() > 0) {
            f.length = 4;
        }
    }
    const QString copy = QStringLiteral("TAB_C.DBF");
    if (!DbfTable::create(QString(), copy, *defs, TableFormat::FoxPro, &error)) {
        Seams::showMessage(error);
        return false;
    }
    DbfTable Table34;
    if (!Table34.open(QString(), copy, OpenMode::Exclusive)) {
        Seams::showMessage(Table34.errorText());
        return false;
    }
    // By name, so a month table from an older dictionary still prints what
    // both have.
    QList<int> from;
    for (int i = 0; i < Table34.fieldCount(); ++i)
        from << QueryTabel->fieldIndex(Table34.field(i).name);
    const int nom = Table34.fieldIndex(QStringLiteral("NOM"));
    const int lk = Table34.fieldIndex(QStringLiteral("LK"));
    int number = 0;
    for (QueryTabel->first(); !QueryTabel->eof(); QueryTabel->next()) {
        const bool totals = QueryTabel->integer(QStringLiteral("LK")) == TimesheetTotalsKod;
        QByteArray record = Table34.blankRecord();
        // A value the copy refuses stops it as a refused append does.
        bool stored = true;
        for (int i = 0; i < from.size(); ++i) {
            // A field the view lacks keeps the content of the blank record.
            if (from[i] < 0)
                continue;
            QVariant v = QueryTabel->value(from[i]);
            if (Table34.field(i).type == 'C' && !v.isNull())
                v = QueryTabel->text(from[i]);
            // After the first refusal no further field is tried, so errorText still describes that
            // refusal.
            stored = stored && Table34.setFieldValue(&record, i, v);
        }
        // Only employees are numbered: two employees and the totals row give 1 and 2, and the
        // totals row takes no number. Its LK, which holds the totals code, is emptied below.
        if (!totals && nom >= 0)
            stored = stored && Table34.setFieldValue(&record, nom, Table34.field(nom).type == 'C'
                                                                       ? QVariant(QString::number(++number))
                                                                       : QVariant(qint64(++number)));
        if (totals && lk >= 0)
            stored = stored && Table34.setFieldValue(&record, lk, QVariant());
        if (!stored || !Table34.appendRecord(record)) {
            Seams::showMessage(Table34.errorText());
            return false;
        }
    }
    return true;
}

// The totals are computed before the copy is made, so that the printout carries current ones. The
// numeric field list has to last until the print job has run, and is cleared only then.
void TFormTab::printTimesheet()
{
    PrintTableMode = 1;
    PrintNumericFields.clear();
    Col_Cou();
    detachGrid();
    const bool built = buildPrintCopy();
    locateTotals();
    if (built) {
        // The number column is normally hidden and must be visible when SetPrintColumns reads the
        // grid. hideLeadingColumns hides it again at the end.
        if (m_nomColumn >= 0)
            DBGridTab->setColumnHidden(m_nomColumn, false);
        PrintTableFile = QStringLiteral("TAB_C.DBF");
        // Only the part of the caption before the first slash is printed.
        PrintTextBefore = OrganisationTitle + QStringLiteral("   ") + m_caption.section(u'/', 0, 0);
        PrintTextAfter = ReadSetupValue(QStringLiteral("!T2"));
        // Every column the window shows goes out, also a total that no
        // employee has this month: the printout is the timesheet as seen.
        SetPrintColumns(DBGridTab, DBGridTab->columnModel(fieldList()), GridPrintFonts{8, 8, true});
    }
    QueryTabel->first();
    attachGrid();
    if (built) {
        RunPrintJob(mainWindow());
    }
    // Both requests are taken back even when the copy failed, so neither stays pending.
    Relay::take(Relay::Print | Relay::Excel);
    hideLeadingColumns(true);
    PrintNumericFields.clear();
}

// ---- personal card ----

void TFormTab::ToolButton2Click()
{
    if (!QueryTabel || QueryTabel->eof())
        return;
    const qint64 kod = currentKod();
    SqlQuery *dann = nullptr;
    // Records marked A are passed over, so an employee who has only such a record is reported as
    // having no card. QueryDann owns the result and must live until openCard returns, as dann only
    // points into it.
    auto QueryDann = m_db->query(QStringLiteral("SELECT * FROM \"DANN.DBF\" WHERE METKA <> \"A\" AND KOD = ")
                                     + QString::number(kod),
                                 {}, false);
    dann = QueryDann.get();
    if (!dann || dann->isEmpty()) {
        Seams::showMessage(QStringLiteral(" Нет Карточки "));
        return;
    }
    dann->first();
    // The shared codes change only once a card record has been found.
    TimesheetCurrentKod = kod;
    TimesheetRowKod = kod;
    QString error;
    auto rows = ReadCardDictionary(QString(), CardDictionaryTable, &error);
    if (!rows) {
        Seams::showMessage(error);
        return;
    }
    // The card-opening procedure of the card file: work copy, then the
    // card (or the open card brought forward).
    CardWorkCopy::openCard(*rows, *dann);
}
