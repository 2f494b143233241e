/*
 * Keeps the query on the grid's current row and runs the print job. The row handler and
 * startListPrint share m_attached: while it is false, row changes are ignored.
 */
#include "CardListWindow.h"

#include "personnel/CardList.h"
#include "platform/db/sql/SqlQuery.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"

#include <QItemSelectionModel>
#include <QTableView>

// Defined here because the header only forward-declares SqlQuery, and unique_ptr needs the
// complete type to delete it.
CardListWindow::~CardListWindow() = default;

bool CardListWindow::startListPrint(const QList<CardFieldRow> &rows)
{
    if (!m_query)
        return false;
    m_attached = false;
    const bool built = CardList::startPrintCopy(rows, *m_query);
    m_attached = true;
    // Comes after re-attaching, so that the handler hears this row change.
    goToRow(0);
    if (built)
        CardList::setPrintTexts(windowTitle());
    return built;
}

void CardListWindow::followCurrentRow(QTableView *grid, const std::function<void()> &changed)
{
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, changed](const QModelIndex &current) {
                if (!m_attached || !m_query || !current.isValid())
                    return;
                m_query->moveToRow(current.row());
                changed();
            });
}

void CardListWindow::printOnRequest()
{
    if (!Relay::raised(Relay::Print))
        return;
    PrintList();
    Relay::take(Relay::Print | Relay::Excel);
}
