/*
 * Opens, places and closes windows built around one grid, and adds or deletes records through
 * them. The row number lives in the grid, while the dataset is reached through the grid's model
 * and is put on that row by syncCurrent before a record is deleted. Both writes hand DatasetInOne
 * a body that returns false with a reason; afterwards the model is reloaded and the grid
 * positioned again, because the row numbers may have shifted. Relay flags carry the save request
 * and the answer to the delete question, and are taken down here once used.
 */
#include "TableWindow.h"

#include "CommandRelay.h"
#include "ProgramState.h"
#include "Seams.h"
#include "TFormDelete.h"
#include "Tzelt_o.h"
#include "WindowPlaces.h"
#include "platform/db/DatasetUndo.h"

#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlQuery.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

QMdiArea *MainArea(QWidget *main)
{
    // A null main, or a widget of another class, gives null, which PlaceTableWindow takes as the
    // order to place the window on its own.
    auto *frame = qobject_cast<Tzelt_o *>(main);
    return frame ? frame->mdiArea() : nullptr;
}

bool ShowTableWindow(QWidget *window, QMdiArea *area, const QString &name, const QRect &defaultPlace,
                     bool tableOpened)
{
    // Set before the close() below, so that a window refused for want of its table is freed too;
    // after false the caller must not use the pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!tableOpened) {
        window->close();
        return false;
    }
    PlaceTableWindow(window, area, OpeningPlace(name, defaultPlace));
    return true;
}

void PlaceTableWindow(QWidget *window, QMdiArea *area, const QRect &place, Qt::WindowFlags frame)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!area) {
        window->setGeometry(place);
        return;
    }
    QMdiSubWindow *sub = area->addSubWindow(window, frame);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    ShowSubWindowAt(sub, place);
}

QToolButton *AddToolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    return button;
}

QWidget *TableWindowFrame(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

void SaveWindowPlaceOnRequest(QWidget *window, const QString &name, const QString &folder)
{
    if (!Relay::raised(Relay::SaveWindow))
        return;
    // The frame is measured because the inner widget's geometry is relative to its sub-window and
    // would lose the position in the area.
    WriteWindowPlace(name, TableWindowFrame(window)->geometry(), folder);
    Relay::take(Relay::SaveWindow);
}

bool WritableOrTold(Dataset *data)
{
    if (!data || !data->isActive())
        return false;
    DbfTable *table = qobject_cast<DbfTable *>(data);
    if (auto *query = qobject_cast<SqlQuery *>(data))
        table = query->table();
    // A query result that is no table's own is not what a command writes:
    // the command's own table answers for it.
    if (!table)
        return true;
    if (!table->isReadOnly())
        return true;
    // A read-only table refuses an append before anything is touched, and
    // its refusal names what is missing.
    if (table->append()) {
        // The append got through despite the read-only mark, so the table does take changes; the
        // unposted record is dropped and the probe leaves no row.
        table->cancel();
        return true;
    }
    Seams::showMessage(table->errorText());
    return false;
}

bool WritableOrTold(const QString &folder, const QString &fileName)
{
    DbfTable table;
    if (!table.open(folder, fileName)) {
        Seams::showMessage(table.errorText());
        return false;
    }
    return WritableOrTold(&table);
}

void TableWindow::setTableGrid(DataGrid *grid)
{
    m_grid = grid;
    grid->installEventFilter(this);
}

bool TableWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast to QKeyEvent. Escape during an edit falls through to the
    // base class, so it does not close the window.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_grid->editing()) {
        closeWindow();
        return true;
    }
    return SystemChild::eventFilter(watched, event);
}

int TableWindow::currentRow() const { return m_grid ? m_grid->currentRow() : -1; }

bool TableWindow::goToRow(int row) { return m_grid && m_grid->goToRow(shownData(), row); }

Dataset *TableWindow::shownData() const
{
    const auto *model = m_grid ? qobject_cast<const DatasetModel *>(m_grid->model()) : nullptr;
    return model ? model->dataset() : nullptr;
}

bool TableWindow::syncCurrent() { return m_grid && m_grid->syncCurrent(shownData()); }

void TableWindow::commitGridEdit()
{
    if (m_grid)
        m_grid->commitPending();
}

void TableWindow::closeWindow() { TableWindowFrame(this)->close(); }

bool TableWindow::deleteCurrentRow(const std::function<bool()> &beforeDelete,
                                   const std::function<bool(QString *error)> &alongside)
{
    bool deleted = false;
    if (syncCurrent() && WritableOrTold(shownData())) {
        const int row = currentRow();
        TFormDelete::Ask();
        auto *model = qobject_cast<DatasetModel *>(m_grid->model());
        // The dataset is put on the grid's row again, in case either moved during the question.
        // beforeDelete comes last, so it runs only for a confirmed deletion that can go ahead.
        if (Relay::confirmed() && model && syncCurrent() && (!beforeDelete || beforeDelete())) {
            Dataset *data = shownData();
            QString error;
            const auto body = [&](QString *why) {
                if (!data->deleteRecord()) {
                    *why = data->errorText();
                    return false;
                }
                return !alongside || alongside(why);
            };
            // One operation of the record journal: a deletion that reports
            // failure after reaching the disk is put back, as is the
            // record when what goes with it fails.
            deleted = DatasetInOne(*data, QStringLiteral("UDAL-XXXXXX.UND"),
                                   QStringLiteral("Удаление строки не было закончено: строка возвращена"), body, &error);
            if (!deleted)
                Seams::showMessage(error);
            model->reload();
            // With the last of five rows deleted, row is 4 and four rows remain, so min(4, 3)
            // gives row 3.
            goToRow(qMin(row, model->rowCount() - 1));
        }
    }
    // Taken on every path, refusals included, so a leftover yes cannot confirm a later deletion.
    Relay::take(Relay::Confirm);
    return deleted;
}

bool TableWindow::appendRow(const std::function<bool(Dataset &)> &fill)
{
    Dataset *data = shownData();
    auto *model = m_grid ? qobject_cast<DatasetModel *>(m_grid->model()) : nullptr;
    if (!data || !model)
        return false;
    // A post that reports failure may have reached the disk: the new
    // record goes again then, so nothing stands that was said not added.
    QString error;
    const auto body = [&](QString *why) {
        if (data->append() && (!fill || fill(*data)) && data->post())
            return true;
        *why = data->errorText();
        // The reason is read before this cancel, so that cancelling cannot change it.
        data->cancel();
        return false;
    };
    if (!DatasetInOne(*data, QStringLiteral("DOBAV-XXXXXX.UND"),
                      QStringLiteral("Добавление строки не было закончено: строка убрана"), body, &error)) {
        Seams::showMessage(error);
        // Read again after a failure too, since the record may have been written and then removed.
        model->reload();
        return false;
    }
    model->reload();
    const int row = data->currentRow();
    goToRow(row >= 0 ? row : model->rowCount() - 1);
    return true;
}
