#include "DataGrid.h"

#include "Seams.h"
#include "TableWindow.h"

#include "platform/db/Dataset.h"
#include "platform/db/DatasetModel.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QChildEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>

#include <utility>

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    // Saved layouts may keep a column one pixel wide.
    horizontalHeader()->setMinimumSectionSize(1);
    viewport()->installEventFilter(this);
    // What the user does with the columns by hand is his: the grid does not
    // widen a column he has sized.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (m_headerHeld && !m_sizedByUser.contains(logical))
            m_sizedByUser << logical;
    });
    // Other rows come into view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { requestWiden(); });
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    QTableView::setModel(model);
    if (!model)
        return;
    // New or changed rows are measured at once, and only those of them that
    // are in view; rows starting over are measured whole.
    auto all = [this] { widenColumns(); };
    m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, all)
                       << connect(model, &QAbstractItemModel::layoutChanged, this, all)
                       << connect(model, &QAbstractItemModel::rowsInserted, this,
                                  [this](const QModelIndex &, int first, int last) { widenToRows(first, last); })
                       << connect(model, &QAbstractItemModel::dataChanged, this,
                                  [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                      widenToRows(topLeft.row(), bottomRight.row());
                                  });
    // A value typed in place that was not stored is told, never dropped.
    if (auto *data = qobject_cast<DatasetModel *>(model))
        m_modelConnections << connect(data, &DatasetModel::writeRefused, this,
                                      [](const QString &message) { Seams::showMessage(message); });
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    requestWiden();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    requestWiden();
}

void DataGrid::requestWiden()
{
    // A scroll or a resize comes in many steps: measured once they passed.
    if (!m_fitting || m_widenPending)
        return;
    m_widenPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_widenPending = false;
            widenColumns();
        },
        Qt::QueuedConnection);
}

void DataGrid::widenColumns()
{
    const auto [top, bottom] = rowsInView();
    widenToRows(top, bottom);
}

void DataGrid::widenToRows(int first, int last)
{
    if (!m_fitting || !model())
        return;
    const auto [top, bottom] = rowsInView();
    first = qMax(first, top);
    last = qMin(last, bottom);
    const QHeaderView *header = horizontalHeader();
    QList<int> previous;
    bool widened = false;
    for (int c = 0; c < model()->columnCount(); ++c) {
        const int width = columnWidth(c);
        previous << width;
        if (isColumnHidden(c) || header->sectionResizeMode(c) != QHeaderView::Interactive
            || m_sizedByUser.contains(c) || width <= 1) // collapsed by the layout
            continue;
        const int needed = neededWidth(c, first, last);
        if (needed > width) {
            setColumnWidth(c, needed);
            widened = true;
        }
    }
    if (widened)
        emit columnsWidened(previous);
}

bool DataGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const EditTrigger last = std::exchange(m_lastTrigger, trigger);
    if (trigger == SelectedClicked && !(index.flags() & Qt::ItemIsUserCheckable))
        return holdClickEdit(index, last);
    // Any other opening, a key above all, ends a click's wait: the key opens
    // the cell clicked at once, and is not left to search for another row.
    m_clickEdit.stop();
    m_editLength = index.data(DatasetModel::MaxLengthRole).toInt();
    const bool opened = QTableView::edit(index, trigger, event);
    m_editLength = 0;
    if (opened) {
        QWidget *editor = indexWidget(index);
        if (editor && editor != m_editor) {
            m_editor = editor;
            m_editCell = index;
            m_editColumn = index.column();
            m_editRecNo = index.data(DatasetModel::RecordRole).toInt();
            m_editLost = false;
        }
        return true;
    }
    if (!refusedAsReadOnly(index, trigger))
        return false;
    // The key was answered: it neither searches nor moves the grid.
    return true;
}

bool DataGrid::holdClickEdit(const QModelIndex &index, EditTrigger last)
{
    // The release that ends a double click opens nothing.
    if (last == DoubleClicked || !index.isValid() || !(editTriggers() & SelectedClicked) || editing()
        || !(index.flags() & Qt::ItemIsEditable) || !(index.flags() & Qt::ItemIsEnabled)
        || !selectionModel()->isSelected(index))
        return false;
    m_clickedCell = index;
    m_clickEdit.start(QApplication::doubleClickInterval(), this);
    return true;
}

void DataGrid::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_clickEdit.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    m_clickEdit.stop();
    // Still the current cell, and the window still lets a click open it.
    if (m_clickedCell.isValid() && m_clickedCell == currentIndex() && !editing()
        && (editTriggers() & SelectedClicked))
        edit(m_clickedCell, AllEditTriggers, nullptr);
}

void DataGrid::keyboardSearch(const QString &search)
{
    // A grid typed into has its window's own search: a key that would begin
    // typing into the current cell never moves the grid to another row,
    // where the rest of what is typed would go.
    const QModelIndex cell = currentIndex();
    if ((editTriggers() & AnyKeyPressed) && (cell.flags() & Qt::ItemIsEditable))
        return;
    QTableView::keyboardSearch(search);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A click's edit waits for the cell clicked only.
    if (current != m_clickedCell)
        m_clickEdit.stop();
    QTableView::currentChanged(current, previous);
    // Another cell typed into is told again.
    if (current != previous)
        m_refusedCell = QPersistentModelIndex();
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == m_editor)
        m_editor = nullptr;
    QTableView::closeEditor(editor, hint);
}

void DataGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // The view puts the model's value into an open editor of a changed row;
    // a value the user has begun typing stays his, to be stored or dropped
    // by him.
    QPointer<QLineEdit> line = m_editor ? qobject_cast<QLineEdit *>(m_editor.data()) : nullptr;
    if (m_editor && !line)
        line = m_editor->findChild<QLineEdit *>();
    const bool keep = line && line->isModified();
    const QString typed = keep ? line->text() : QString();
    const int cursor = keep ? line->cursorPosition() : 0;
    QTableView::dataChanged(topLeft, bottomRight, roles);
    if (keep && line && line->text() != typed) {
        line->setText(typed);
        line->setCursorPosition(cursor);
        line->setModified(true);
    }
}

namespace {

// The dataset model a grid's model stands on, and the proxies between them
// from the top.
const DatasetModel *datasetModelUnder(const QAbstractItemModel *model, QList<const QAbstractProxyModel *> *proxies)
{
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        proxies->append(proxy);
        model = proxy->sourceModel();
    }
    return qobject_cast<const DatasetModel *>(model);
}

} // namespace

QModelIndex DataGrid::commitTarget() const
{
    if (m_editLost)
        return {};
    if (m_editRecNo <= 0
        || (m_editCell.isValid() && m_editCell.data(DatasetModel::RecordRole).toInt() == m_editRecNo))
        return m_editCell;
    // The rows moved under the editor: its record where it stands now.
    QList<const QAbstractProxyModel *> proxies;
    const DatasetModel *data = model() ? datasetModelUnder(model(), &proxies) : nullptr;
    if (!data)
        return {};
    int column = m_editColumn;
    QModelIndex probe = model()->index(0, column);
    for (const QAbstractProxyModel *proxy : std::as_const(proxies))
        probe = proxy->mapToSource(probe);
    if (probe.isValid())
        column = probe.column();
    QModelIndex there = data->index(data->rowOfRecNo(m_editRecNo), column);
    for (auto proxy = proxies.crbegin(); proxy != proxies.crend(); ++proxy)
        there = (*proxy)->mapFromSource(there);
    return there.isValid() && there.data(DatasetModel::RecordRole).toInt() == m_editRecNo ? there : QModelIndex();
}

bool DataGrid::refusedAsReadOnly(const QModelIndex &index, EditTrigger trigger)
{
    // Keys only: a double click is a window's own command, and the window
    // tells its refusal itself.
    constexpr EditTriggers typing = EditKeyPressed | AnyKeyPressed;
    if (!index.isValid() || !(trigger & typing & editTriggers()))
        return false;
    const auto *data = qobject_cast<const DatasetModel *>(model());
    Dataset *shown = data ? data->dataset() : nullptr;
    if (!shown || !shown->isReadOnly() || (data->flags(index) & Qt::ItemIsEditable))
        return false;
    // Typing into a table that cannot take it is told once for the cell,
    // not at every key of the value, and never dropped without a word.
    if (m_refusedCell == QPersistentModelIndex(index))
        return true;
    if (WritableOrTold(shown))
        return false;
    m_refusedCell = index;
    return true;
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_headerHeld = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerHeld = false;
        return QTableView::eventFilter(watched, event);
    }
    // A double click is the window's command: a click's edit it ends waits
    // no more, not even while the command runs.
    if (watched == viewport() && event->type() == QEvent::MouseButtonDblClick)
        m_clickEdit.stop();
    // The cell editor of a text field, whichever delegate made it, takes no
    // more characters than the field holds: the limit shows while typing.
    if (watched == viewport() && event->type() == QEvent::ChildPolished && m_editLength > 0) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        auto *line = qobject_cast<QLineEdit *>(child);
        if (!line && child->isWidgetType())
            line = child->findChild<QLineEdit *>();
        if (line && line->maxLength() != m_editLength) {
            // The view has selected the value for replacing: keep that.
            const int start = line->selectionStart();
            const int length = int(line->selectedText().size());
            line->setMaxLength(m_editLength);
            if (start >= 0 && length > 0)
                line->setSelection(start, length);
        }
    }
    return QTableView::eventFilter(watched, event);
}

void DataGrid::useFont(const QFont &font, int padding)
{
    setFont(font);
    horizontalHeader()->setFont(font);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + padding);
}

void DataGrid::commitPending()
{
    if (!editing())
        return;
    for (QWidget *w : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool DataGrid::goToRow(Dataset *data, int row)
{
    if (!data || !model() || row < 0 || row >= model()->rowCount())
        return false;
    const int column = qMax(0, currentIndex().column());
    setCurrentIndex(model()->index(row, column));
    scrollTo(model()->index(row, column));
    return data->moveToRow(row);
}

bool DataGrid::syncCurrent(Dataset *data)
{
    if (!data || data->recordCount() == 0)
        return false;
    int row = currentRow();
    if (row >= data->recordCount())
        return false; // a new row the dataset does not hold yet
    if (row < 0)
        row = 0;
    return data->moveToRow(row);
}

QPair<int, int> DataGrid::rowsInView() const
{
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0)
        return {0, -1};
    int top = rowAt(0);
    int bottom = rowAt(viewport()->height() - 1);
    if (!isVisible() || top < 0) {
        // Not laid out yet: the viewport has no height of its own, so count
        // the rows the screen could show.
        top = 0;
        const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
        const int height = isVisible() ? viewport()->height()
                                       : qMax(viewport()->height(), screen() ? screen()->availableGeometry().height() : 0);
        bottom = qMax(0, height) / rowHeight;
    }
    if (bottom < 0)
        bottom = rows - 1;
    return {top, qMin(bottom, rows - 1)};
}

int DataGrid::neededWidth(int column) const
{
    const auto [top, bottom] = rowsInView();
    return neededWidth(column, top, bottom);
}

int DataGrid::neededWidth(int column, int first, int last) const
{
    if (!model())
        return 0;
    int width = qMax(0, horizontalHeader()->sectionSizeHint(column));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int r = qMax(0, first); r <= last && r < model()->rowCount(); ++r) {
        const QModelIndex i = model()->index(r, column);
        QAbstractItemDelegate *d = itemDelegateForIndex(i);
        if (d)
            width = qMax(width, d->sizeHint(option, i).width() + (showGrid() ? 1 : 0));
    }
    return width;
}

void DataGrid::selectCells()
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setVisible(false);
    setWordWrap(false);
}

void DataGrid::selectRows()
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    setWordWrap(false);
}

void DataGrid::fitColumns(const QList<int> &fieldWidths)
{
    if (!model())
        return;
    m_fitting = true;
    m_sizedByUser.clear();
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int field = c < fieldWidths.size() ? fieldWidths.at(c) : 0;
        if (field == 1)
            setColumnWidth(c, 1);
        else
            setColumnWidth(c, qMax(field, neededWidth(c)));
    }
}

void DataGrid::commitData(QWidget *editor)
{
    if (!editor || m_committing)
        return;
    QModelIndex target = currentIndex();
    if (editor != m_editor) {
        QTableView::commitData(editor);
    } else {
        target = commitTarget();
        if (!target.isValid()) {
            if (!m_editLost) {
                m_editLost = true;
                const auto *line = qobject_cast<const QLineEdit *>(editor);
                Seams::showMessage(QStringLiteral("Запись, в которую вводилось значение%1, больше не показана: "
                                                  "значение не записано")
                                       .arg(line ? QStringLiteral(" \"%1\"").arg(line->text()) : QString()));
            }
            return;
        }
        // As the view does it: the editor's own events (a message taking
        // its focus) do not commit it again meanwhile.
        QAbstractItemDelegate *delegate = itemDelegateForIndex(target);
        editor->removeEventFilter(delegate);
        m_committing = true;
        delegate->setModelData(editor, model(), target);
        m_committing = false;
        editor->installEventFilter(delegate);
    }
    const int column = target.column();
    if (column < 0 || columnWidth(column) <= 1)
        return;
    const int needed = neededWidth(column);
    if (needed > columnWidth(column))
        setColumnWidth(column, needed);
}

QList<GridColumn> DataGrid::columnModel(const QStringList &fields) const
{
    QList<GridColumn> columns;
    if (!model())
        return columns;
    const auto *data = qobject_cast<const DatasetModel *>(model());
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || isColumnHidden(logical))
            continue;
        GridColumn c;
        c.logical = logical;
        if (logical < fields.size())
            c.field = fields.at(logical);
        else if (data && data->dataset() && data->fieldOfColumn(logical) >= 0)
            c.field = data->dataset()->field(data->fieldOfColumn(logical)).name;
        c.title = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        c.width = columnWidth(logical);
        const QVariant align = model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole);
        const QVariant cellAlign = model()->rowCount() > 0 ? model()->index(0, logical).data(Qt::TextAlignmentRole) : QVariant();
        c.numeric = (cellAlign.isValid() ? cellAlign : align).toInt() & Qt::AlignRight;
        columns << c;
    }
    return columns;
}

bool GridSearch::type(const QString &typed)
{
    if (m_text.size() >= Limit)
        return false;
    m_text = (m_text + typed).toUpper();
    return true;
}

int GridSearch::findFrom(const Dataset &data, int field, int row, bool fromStart, bool inText) const
{
    if (field < 0 || field >= data.fieldCount())
        return -1;
    const FieldDef def = data.field(field);
    QVariantList values;
    for (int r = qMax(0, row); r < data.recordCount(); ++r) {
        if (!data.rowValues(r, &values))
            continue;
        const QString value = Dataset::valueText(def, values.value(field)).trimmed().toUpper();
        const int at = int(value.indexOf(m_text));
        if (at >= 0 && ((fromStart && at == 0) || inText))
            return r;
    }
    return -1;
}
