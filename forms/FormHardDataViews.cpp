// The form's input table and its two charts: the grid that edits the
// table the statements opened, shown with the table's fonts, columns and
// current row, the indicators that follow that row, and the pie and line
// charts placed like any other component.
#include "TFormHard.h"

#include "FormDataViews.h"
#include "platform/db/DbfTable.h"
#include "shell/DataGrid.h"

#include <QChartView>
#include <QHeaderView>
#include <QMouseEvent>

namespace {

using K = ElementKind;

// The input table's grid: moving down from the last row offers a new row,
// as the data-aware grid appended one.
class InputGrid : public DataGrid
{
public:
    using DataGrid::DataGrid;
    // Both hooks are set in createDataViews(); an empty one is skipped.
    std::function<void()> movingPastLast;
    std::function<void()> doubleClicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        DataGrid::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton && doubleClicked)
            doubleClicked();
    }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // The hook runs before the base class works out the move, so a row offered by it is
        // already there to move into. In an empty grid the current row is -1 and so is the row
        // count less one, so moving down offers a row there too.
        if (action == MoveDown && model() && currentIndex().row() == model()->rowCount() - 1 && movingPastLast)
            movingPastLast();
        return DataGrid::moveCursor(action, modifiers);
    }
};

} // namespace

void TFormHard::createDataViews()
{
    auto *grid = new InputGrid(m_client);
    DBGridTab = grid;
    DBGridTab->setObjectName(QStringLiteral("DBGridTab"));
    DBGridTab->hide();
    DBGridTab->verticalHeader()->setDefaultSectionSize(QFontMetrics(SystemWindow::interfaceFont()).height() + 6);
    DBGridTab->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridTab->horizontalHeader()->setMinimumSectionSize(1);
    DBGridTab->installEventFilter(this);
    m_tabModel = new InputTableModel(m_model.inputTable, this);
    // setModel() creates the selection model, so it must come before the connection to
    // selectionModel() below.
    DBGridTab->setModel(m_tabModel);
    DBGridTab->setItemDelegate(new InputCellDelegate(DBGridTab));
    grid->movingPastLast = [this] {
        const InputTable &t = m_model.inputTable;
        // While new rows are refused the move past the last row adds none.
        if (t.autoAppend && !t.readOnly && t.editing && !m_tabModel->hasNewRow())
            m_tabModel->offerNewRow();
    };
    connect(DBGridTab->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // syncData() also moves the current cell, to follow the table; the flag keeps that
                // from being taken for a move by the user.
                if (!m_syncing && current.isValid())
                    gridRowEntered(current.row(), current.column());
            });
    // Puts the column widths back from the model after a reset. It is connected after setModel(),
    // so it runs after the view's own handling of the reset.
    connect(m_tabModel, &QAbstractItemModel::modelReset, this, [this] {
        for (int i = 0; i < m_model.inputTable.columns.size(); ++i)
            DBGridTab->setColumnWidth(i, m_model.inputTable.columns[i].width);
    });
    grid->doubleClicked = [this] { DBGridTabDblClick(); };
    DBChart1 = FormCharts::createPie(m_client);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart2 = FormCharts::createLine(m_client);
    DBChart2->setObjectName(QStringLiteral("DBChart2"));

}

static QFont styledFont(QFont font, const QString &name, int size, int style)
{
    if (!name.isEmpty())
        font.setFamily(name);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(style & FontStyle::Bold);
    font.setItalic(style & FontStyle::Italic);
    font.setUnderline(style & FontStyle::Underline);
    font.setStrikeOut(style & FontStyle::StrikeOut);
    return font;
}

// Brings the grid and charts in line with the model. The table model is synced first, because the
// widths and the current cell set later depend on its columns and rows.
void TFormHard::syncData()
{
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    InputTable &t = m_model.inputTable;
    // Changing the parent hides the widget, so its visibility is set last. Without a parent it
    // stays hidden, as it would otherwise become a separate window.
    const auto place = [&](QWidget *w, const ElementParent &p, QRect r, int align, bool visible) {
        QWidget *parent = parentWidget(p);
        if (w->parentWidget() != parent)
            w->setParent(parent);
        Q_UNUSED(align) // an aligned component's place comes from alignComponents()
        w->setGeometry(r);
        w->setVisible(visible && parent);
    };

    const QFont cell = styledFont(SystemWindow::interfaceFont(), t.fontName, t.fontSize, t.fontStyle);
    m_tabModel->sync(cell);
    DBGridTab->setFont(cell);
    DBGridTab->horizontalHeader()->setFont(
        styledFont(SystemWindow::interfaceFont(), t.titleFontName, t.titleFontSize, t.titleFontStyle));
    for (int i = 0; i < t.columns.size(); ++i)
        if (DBGridTab->columnWidth(i) != t.columns[i].width)
            DBGridTab->setColumnWidth(i, t.columns[i].width);
    DBGridTab->setEditTriggers(t.readOnly || !t.editing ? QAbstractItemView::NoEditTriggers
                                                        : QAbstractItemView::AnyKeyPressed |
                                                              QAbstractItemView::EditKeyPressed |
                                                              QAbstractItemView::SelectedClicked);
    DBGridTab->setFocusPolicy(t.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (t.isOpen() && m_tabModel->rowCount() > 0 && !t.columns.isEmpty()) {
        // Past the end of the table the last stored row is shown: with 5 rows that is row 4. The
        // next line raises a negative row to 0 and holds the column within the list, so column 9
        // of 3 becomes 2.
        const int row = t.table->eof() ? m_tabModel->tableRows() - 1 : t.table->currentRow();
        const QModelIndex at = m_tabModel->index(std::max(0, row), std::clamp(t.currentColumn, 0, int(t.columns.size()) - 1));
        // The current cell is not moved while one is being edited, so a sync does not take the
        // open editor away from the user.
        if (DBGridTab->currentIndex() != at && !DBGridTab->editing())
            DBGridTab->setCurrentIndex(at);
    }
    place(DBGridTab, t.parent, QRect(t.x, t.y, t.width, t.height), t.align, t.visible);
    if (!DBGridTab->isHidden() && DBGridTab->parentWidget() == m_client)
        DBGridTab->raise();

    FormCharts::syncPie(DBChart1, m_model.pie);
    place(DBChart1, m_model.pie.parent, QRect(m_model.pie.x, m_model.pie.y, m_model.pie.width, m_model.pie.height), 0,
          m_model.pie.visible);
    FormCharts::syncLine(DBChart2, m_model.line);
    place(DBChart2, m_model.line.parent,
          QRect(m_model.line.x, m_model.line.y, m_model.line.width, m_model.line.height), 0, m_model.line.visible);
    // Lowered last, so the charts lie beneath the other components of their parents.
    DBChart1->lower();
    DBChart2->lower();
    m_syncing = wasSyncing;
}

// Refreshes just the indicators, which read the table's current row; call it after the table has
// moved.
void TFormHard::syncIndicators()
{
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_model.elements[i].kind == K::DbIndicator)
            syncElement(i);
}

// Makes the table follow the grid. In a table of 5 rows the offered row has index 5: entering it
// leaves the table and InputTableRecNo as they were, while entering row 0 to 4 withdraws the offer
// and moves the table.
void TFormHard::gridRowEntered(int row, int column)
{
    InputTable &t = m_model.inputTable;
    t.currentColumn = column;
    if (m_tabModel->hasNewRow() && row < m_tabModel->tableRows())
        m_tabModel->dropNewRow();
    // The record number is taken only after a successful move, so it always comes from the row the
    // table really stands on.
    if (t.isOpen() && row < m_tabModel->tableRows() && t.table->moveToRow(row))
        m_model.InputTableRecNo = t.table->recNo();
    syncIndicators();
}

void TFormHard::DBGridTabDblClick()
{
    // The record number is refreshed and CurrentElement set before ButtonTekClick(), so both are
    // in place when the processing starts.
    if (m_model.inputTable.isOpen())
        m_model.InputTableRecNo = m_model.inputTable.table->recNo();
    CurrentElement = QStringLiteral("DBGridTab-ДВОЙНОЙ ЩЕЛЧЕК");
    ButtonTekClick();
}
