// The settings window's two dictionary tabs: the card structure
// (DANN_SK.DBF) and the timesheet columns (TAB.DBF) in their grids, opened
// when a tab is first shown, their cell checks, marks and pick lists, the
// card dictionary's rows added and removed, the restructuring button, and
// the dictionaries' close and pack.
#include "TFormUstpro.h"

#include "CardDictionary.h"
#include "ProgramState.h"
#include "Seams.h"
#include "TextProcedures.h"
#include "TimesheetDictionary.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows the dictionary shows in the lists are drawn in bold red.
class VisibleRowsModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Column whose text decides the look of its row. While it is negative no row is marked.
    int visColumn = -1;

    // Changes the answer for two roles, colour and font, and only in rows whose mark cell holds
    // more than blanks. Other requests go through to the source model.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if ((role == Qt::ForegroundRole || role == Qt::FontRole) && visColumn >= 0) {
            // The mark is read from the same row whichever column is being painted, so the whole
            // row changes its look and not the mark cell alone.
            const QString vis = QIdentityProxyModel::data(index.siblingAtColumn(visColumn), Qt::DisplayRole).toString();
            if (!vis.trimmed().isEmpty()) {
                if (role == Qt::ForegroundRole)
                    return QColor(Qt::red);
                // Starts from the font the source model gives, so that the weight is the one thing
                // that differs.
                QFont f = QIdentityProxyModel::data(index, Qt::FontRole).value<QFont>();
                f.setBold(true);
                return f;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Cells with a pick list get a combo box whose text may also be typed.
// Cells whose value is a column name store it upper-cased, as the table
// stores its columns.
class PickListDelegate : public QStyledItemDelegate
{
public:
    // Asked each time a cell opens for editing. An unset function or an empty list leaves the cell
    // with the ordinary editor.
    std::function<QStringList(const QModelIndex &)> pickList;
    // Asked when the text of a line edit is stored. A combo box does not reach this test, because
    // its text is stored before it.
    std::function<bool(const QModelIndex &)> upperCase;
    using QStyledItemDelegate::QStyledItemDelegate;

    // The kind of editor made here decides the path of the two methods below: both test for a
    // combo box first and leave the rest to the base class.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList items = pickList ? pickList(index) : QStringList();
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("PickList"));
        box->setEditable(true);
        box->addItems(items);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // The box is editable, so this sets its text directly, and a stored value that is not
            // in the list is still shown.
            box->setCurrentText(index.data(Qt::EditRole).toString().trimmed());
            // A key that opened the cell replaces its value, as in a text cell.
            if (box->lineEdit())
                box->lineEdit()->selectAll();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // Stores a combo box's text as it stands, a line edit's text in upper case where upperCase
    // says so, and anything else the usual way.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && upperCase && upperCase(index)) {
            model->setData(index, ChangeCase(line->text(), 1), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// Builds the grid and its menu before the table is open. The functions given to the delegate and
// the menu therefore test m_card themselves or go through cardColumnName, which gives an empty
// name while nothing is open.
void TFormUstpro::buildCardTab()
{
    auto *lay = new QVBoxLayout(TabSheet2);
    lay->setContentsMargins(2, 2, 2, 2);
    DBGrid1 = new DataGrid(TabSheet2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Cells stay closed to typing until TabSheet2Show sets the triggers by workstation number.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(DBGrid1);

    auto *delegate = new PickListDelegate(DBGrid1);
    // Columns are recognised by field name, not by position. file_t offers a fixed set of codes;
    // file_p offers the values that CardLookupValues finds for the file_s of the same row, and
    // gets the ordinary editor when file_s is blank.
    delegate->pickList = [this](const QModelIndex &index) -> QStringList {
        const QString column = cardColumnName(index.column());
        if (column.compare(QStringLiteral("file_t"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("D"),
                    QStringLiteral("S")};
        if (column.compare(QStringLiteral("file_p"), Qt::CaseInsensitive) == 0 && m_card && m_card->isActive()) {
            const int s = m_card->fieldIndex(QStringLiteral("file_s"));
            // Read through the index being edited, so the lookup comes from that row even if the
            // dataset stands on another record.
            const QString lookup = index.siblingAtColumn(m_cardModel->columnOfField(QStringLiteral("file_s")))
                                       .data(Qt::DisplayRole)
                                       .toString();
            if (s >= 0 && !IsBlank(lookup))
                return CardLookupValues(lookup);
        }
        return {};
    };
    delegate->upperCase = [this](const QModelIndex &index) {
        return cardColumnName(index.column()).compare(QStringLiteral("file_n"), Qt::CaseInsensitive) == 0;
    };
    DBGrid1->setItemDelegate(delegate);
    connect(DBGrid1, &QTableView::clicked, this, &TFormUstpro::DBGrid1CellClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFormUstpro::DBGrid1DblClick);

    // Rows are added and removed as in the other editable grids: the keys
    // and the right mouse button's menu, on the main workstation only.
    DBGrid1->installEventFilter(this);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    NAdd = PopupMenu1->addAction(QStringLiteral("Добавить"));
    NAdd->setObjectName(QStringLiteral("NAdd"));
    NAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    NDel = PopupMenu1->addAction(QStringLiteral("Удалить"));
    NDel->setObjectName(QStringLiteral("NDel"));
    NDel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Shown in the menu; the grid's key filter runs them.
    for (QAction *a : {NAdd, NDel})
        a->setShortcutContext(Qt::WidgetShortcut);
    connect(NAdd, &QAction::triggered, this, &TFormUstpro::NAddClick);
    connect(NDel, &QAction::triggered, this, &TFormUstpro::NDelClick);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (StationNumber != u"1" || !m_card || !m_card->isActive())
            return;
        // The row under the pointer becomes current before the menu opens, because NDelClick
        // removes the grid's current row and knows nothing of the click's position.
        const QModelIndex index = DBGrid1->indexAt(at);
        if (index.isValid())
            DBGrid1->setCurrentIndex(index);
        // A fixed field of the card is not offered for removal.
        NDel->setEnabled(index.isValid() && CardRowRemovable(*m_card, index.row()));
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at));
    });
}

// Tells whether the key is a row command and, unless overrideOnly is set, runs it. With
// overrideOnly the answer is the same but no row is added or removed, so a key can be claimed
// without acting on it twice.
bool TFormUstpro::cardGridKey(QKeyEvent *key, bool overrideOnly)
{
    if (StationNumber != u"1" || !m_card || !m_card->isActive())
        return false;
    // The keypad flag is dropped so that Insert, Down and Delete on the numeric pad count too. Any
    // other modifier must match exactly.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // In an empty grid rowCount() - 1 is -1, which equals a currentRow() of -1, so there the Down
    // key adds the first row.
    const bool last = DBGrid1->model() && DBGrid1->currentRow() == DBGrid1->model()->rowCount() - 1;
    std::function<void()> command;
    // Insert works even while a cell is being edited, since NAddClick stores the edit first. Down
    // and Ctrl+Delete belong to the open editor and are commands only outside it.
    if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier)
        command = [this] { NAddClick(); };
    else if (key->key() == Qt::Key_Down && mods == Qt::NoModifier && last && !DBGrid1->editing())
        command = [this] { NAddClick(); };
    else if (key->key() == Qt::Key_Delete && mods == Qt::ControlModifier && !DBGrid1->editing())
        command = [this] { NDelClick(); };
    if (!command)
        return false;
    if (!overrideOnly)
        command();
    return true;
}

// Brings the grid's cursor and the dataset to the same row. A row outside the grid is ignored, so
// callers may pass the -1 that comes out for a table with no rows.
void TFormUstpro::showCardRow(int row, const QString &field, bool edit)
{
    if (!m_cardModel || !DBGrid1->model() || row < 0 || row >= DBGrid1->model()->rowCount())
        return;
    // A negative answer from columnOfField falls back to column 0.
    const int column = qMax(0, m_cardModel->columnOfField(field));
    const QModelIndex index = DBGrid1->model()->index(row, column);
    DBGrid1->setCurrentIndex(index);
    DBGrid1->scrollTo(index);
    // The currentChanged handler also moves the dataset, but it does not run when the cell was
    // already current, so the row is set here as well.
    m_cardModel->setCurrentRow(row);
    DBGrid1->setFocus();
    if (edit)
        DBGrid1->edit(index);
}

// The structure grid's pending edit stored before a row comes or goes:
// false, told, when it cannot be.
bool TFormUstpro::cardGridSettled()
{
    if (!m_card || !m_card->isActive())
        return false;
    // The open editor's text has to reach the dataset before the state is looked at, or the post
    // below would miss it.
    DBGrid1->commitPending();
    // A dataset in Browse has nothing waiting and is not posted. After a failed post the edit is
    // left in place, and the row command that asked does not go on.
    if (m_card->state() != Dataset::State::Browse && !m_card->post()) {
        Seams::showMessage(m_card->errorText());
        return false;
    }
    return true;
}

// Stores the pending edit, puts the dataset on the grid's row, adds the row, and reloads the model
// before the cursor is placed, because the new row's number counts in the reloaded rows.
void TFormUstpro::NAddClick()
{
    if (!cardGridSettled())
        return;
    const int current = DBGrid1->currentRow();
    if (current >= 0)
        m_cardModel->setCurrentRow(current);
    const int row = AddCardRow(*m_card);
    m_cardModel->reload();
    // A new row opens for typing in file_n. A negative row means none was added, and the cursor
    // returns near its old place: current 7 with 5 rows gives min(7, 4) = 4, and current -1 gives
    // 0.
    if (row >= 0)
        showCardRow(row, QStringLiteral("file_n"), true);
    else
        showCardRow(qMin(qMax(current, 0), m_cardModel->rowCount() - 1), QStringLiteral("file_n"), false);
}

// Needs the same order as NAddClick: edit stored, dataset on the grid's row, row removed, model
// reloaded, cursor placed. When DeleteCardRow answers false the grid is left as it is.
void TFormUstpro::NDelClick()
{
    if (!cardGridSettled())
        return;
    const int row = DBGrid1->currentRow();
    if (row < 0)
        return;
    // After the reload only the column of this index is used, to keep the cursor in the same
    // field.
    const QModelIndex at = DBGrid1->currentIndex();
    m_cardModel->setCurrentRow(row);
    const bool deleted = DeleteCardRow(*m_card);
    afterDialog();
    if (!deleted)
        return;
    m_cardModel->reload();
    const QString field = at.isValid() ? cardColumnName(at.column()) : QStringLiteral("file_n");
    // Row numbers start at 0. Deleting row 4 of five leaves four rows, and min(4, 3) = 3 selects
    // the new last one; deleting the only row gives -1, which showCardRow ignores.
    showCardRow(qMin(row, m_cardModel->rowCount() - 1), field, false);
}

// Builds the tab without data; TabSheet3Show attaches the model and allows typing. Unlike the card
// grid, this one gets no delegate, key filter or menu here.
void TFormUstpro::buildTimesheetTab()
{
    auto *lay = new QVBoxLayout(TabSheet3);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    ToolButton1 = new QToolButton(TabSheet3);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ToolButton1->setToolTip(QStringLiteral("Копировать"));
    ToolButton1->setAutoRaise(true);
    Label20 = new QLabel(QStringLiteral("  Подписи  "), TabSheet3);
    Label20->setObjectName(QStringLiteral("Label20"));
    Edit8 = new QLineEdit(TabSheet3);
    Edit8->setObjectName(QStringLiteral("Edit8"));
    bar->addWidget(ToolButton1);
    bar->addWidget(Label20);
    bar->addWidget(Edit8, 1);
    lay->addLayout(bar);
    DBGrid2 = new DataGrid(TabSheet3);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(DBGrid2);
    connect(ToolButton1, &QToolButton::clicked, this, &TFormUstpro::ToolButton1Click);
    connect(DBGrid2, &QTableView::doubleClicked, this, &TFormUstpro::DBGrid2DblClick);
}

// Works in a fixed order: pending edits are posted or dropped, the models let go of the tables,
// the tables are closed, and then they are packed. Tabs that were not shown have null pointers and
// are passed over.
void TFormUstpro::closeDictionaries()
{
    // A row that cannot be posted is cancelled, so that it does not hold up the close. The blank
    // row is removed after that, when no edit is pending any more.
    if (m_card && m_card->isActive()) {
        if (m_card->state() != Dataset::State::Browse && !m_card->post())
            m_card->cancel();
        DeleteFirstBlankCardRow(*m_card);
    }
    if (m_tab && m_tab->isActive() && m_tab->state() != Dataset::State::Browse && !m_tab->post())
        m_tab->cancel();
    // The models belong to the grids and live on after the close. Without a dataset they have no
    // closed table to read when a grid is painted.
    if (m_cardModel)
        m_cardModel->setDataset(nullptr);
    if (m_tabModel)
        m_tabModel->setDataset(nullptr);
    // The close flushes the rows posted here.
    for (DbfTable *t : {m_card.get(), m_tab.get()})
        if (t && !t->close())
            Seams::showMessage(t->errorText());
    // Packed only once nobody here holds them, in the folder they came from
    // even when Save has just pointed DataPath elsewhere.
    const QString current = DataPath;
    // PackDictionaries takes no folder, so it gets one through the global DataPath, which is
    // changed for this one call and then put back.
    DataPath = m_dictionaryFolder;
    PackDictionaries();
    DataPath = current;
}

// The restructuring button is shared by the tabs. Here it has no table to work on, so it is hidden
// and the mode is set to None, for which BitBtn4Click does nothing.
void TFormUstpro::TabSheet1Show()
{
    m_mode = RestructureMode::None;
    BitBtn4->hide();
}

// Opens the table and makes its model once. Later shows find it active and renew only the button,
// the mode and the edit triggers. An open that fails is tried again the next time the tab is
// shown.
void TFormUstpro::TabSheet2Show()
{
    if (!m_card)
        m_card = std::make_unique<DbfTable>();
    if (!m_card->isActive()) {
        if (!m_card->open(DataPath, CardDictionaryTable, OpenMode::Shared)) {
            Seams::showMessage(m_card->errorText());
            return;
        }
        m_cardModel = new DatasetModel(m_card.get(), DBGrid1);
        // An identity proxy keeps rows and columns one to one, so the row and column numbers of
        // the grid are handed to m_cardModel unchanged throughout this tab. A proxy that sorts or
        // filters would break that.
        auto *proxy = new VisibleRowsModel(DBGrid1);
        proxy->setSourceModel(m_cardModel);
        proxy->visColumn = m_cardModel->columnOfField(QStringLiteral("vis"));
        DBGrid1->setModel(proxy);
        DBGrid1->fitColumns();
        // Connected after setModel, because setModel gives the view a new selection model and a
        // connection to the earlier one would be lost.
        connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current, const QModelIndex &previous) {
                    // The cell being left is checked on its own row before the dataset moves on.
                    // Going from row 2, column 1 to row 3, column 4 sets row 2, checks column 1,
                    // and then sets row 3. A move within one column makes no such check.
                    if (previous.isValid() && previous.column() != current.column()) {
                        m_cardModel->setCurrentRow(previous.row());
                        DBGrid1ColExit(previous.column());
                    }
                    if (current.isValid()) {
                        m_cardModel->setCurrentRow(current.row());
                        if (current.column() != previous.column())
                            DBGrid1ColEnter(current.column());
                    }
                });
    }
    BitBtn4->setText(QStringLiteral(" Изменить структуру карточки "));
    m_mode = RestructureMode::Card;
    // The number is kept as text and compared as text. On any other workstation the button stays
    // hidden and no key or click trigger opens a cell.
    const bool main = StationNumber == u"1";
    DBGrid1->setEditTriggers(main ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                        | QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    BitBtn4->setVisible(main);
}

// Follows the path of the card tab, but with a fixed list of columns and no proxy, so the grid
// works on m_tabModel directly.
void TFormUstpro::TabSheet3Show()
{
    if (!m_tab)
        m_tab = std::make_unique<DbfTable>();
    if (!m_tab->isActive()) {
        if (!m_tab->open(DataPath, TimesheetDictionaryTable, OpenMode::Shared)) {
            Seams::showMessage(m_tab->errorText());
            return;
        }
        m_tabModel = new DatasetModel(m_tab.get(), DBGrid2);
        // Fields and titles are paired by position, seven of each, and the seven widths below keep
        // the same order. A column added or moved has to change in all three lists.
        m_tabModel->setColumns({QStringLiteral("tab"), QStringLiteral("nameL"), QStringLiteral("nameS"),
                                QStringLiteral("tip"), QStringLiteral("wid"), QStringLiteral("formul"),
                                QStringLiteral("metka")},
                               {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Кр."),
                                QStringLiteral("Т"), QStringLiteral("Ш"), QStringLiteral("Формула"),
                                QStringLiteral("М")});
        DBGrid2->setModel(m_tabModel);
        // At least the widths the tab always had; wider where a title or
        // value needs it.
        QList<int> widths;
        for (const int w : {35, 230, 40, 20, 20, 400, 20})
            widths << SystemWindow::scaled(w);
        DBGrid2->fitColumns(widths);
        connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) {
                    if (current.isValid())
                        m_tabModel->setCurrentRow(current.row());
                });
    }
    BitBtn4->setText(QStringLiteral(" Изменить структуру табеля "));
    m_mode = RestructureMode::Timesheet;
    // The button does not depend on the workstation number here, as it does on the card tab;
    // typing into the cells does.
    BitBtn4->setVisible(true);
    DBGrid2->setEditTriggers(StationNumber == u"1" ? QAbstractItemView::SelectedClicked
                                     | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                                   : QAbstractItemView::NoEditTriggers);
}

// Turns a grid column into its field name by way of the model. The name is empty when no table is
// open or the column has no field, and then it matches none of the names the callers compare it
// with.
QString TFormUstpro::cardColumnName(int column) const
{
    if (!m_cardModel || !m_card || !m_card->isActive())
        return QString();
    const int field = m_cardModel->fieldOfColumn(column);
    return field < 0 ? QString() : m_card->field(field).name;
}

void TFormUstpro::DBGrid1CellClick(const QModelIndex &index)
{
    if (!index.isValid() || !m_cardModel)
        return;
    // CheckCardCell gets a field name but no row, so the dataset must already stand on the clicked
    // one.
    m_cardModel->setCurrentRow(index.row());
    CheckCardCell(*m_card, cardColumnName(index.column()));
}

// Checks the row on which the dataset stands. The currentChanged handler therefore sets the row
// being left before it calls this.
void TFormUstpro::DBGrid1ColExit(int column)
{
    if (m_card && m_card->isActive())
        CheckCardCell(*m_card, cardColumnName(column));
}

void TFormUstpro::DBGrid1ColEnter(int column)
{
    // The pick list of "file_p" is made by the delegate from the row's
    // lookup table when the cell is edited.
    Q_UNUSED(column)
}

// In the vis and nazn columns a double click switches the mark and opens no editor. Other columns
// open for typing on workstation 1. The dataset is moved first, because the mark is switched on
// its current record.
void TFormUstpro::DBGrid1DblClick(const QModelIndex &index)
{
    if (!index.isValid() || !m_cardModel)
        return;
    m_cardModel->setCurrentRow(index.row());
    const QString column = cardColumnName(index.column());
    if (column.compare(QStringLiteral("vis"), Qt::CaseInsensitive) == 0
        || column.compare(QStringLiteral("nazn"), Qt::CaseInsensitive) == 0) {
        ToggleCardMark(*m_card, column);
        return;
    }
    if (StationNumber == u"1")
        DBGrid1->edit(index);
}

void TFormUstpro::DBGrid2DblClick(const QModelIndex &index)
{
    if (!index.isValid() || !m_tabModel)
        return;
    m_tabModel->setCurrentRow(index.row());
    const int field = m_tabModel->fieldOfColumn(index.column());
    // The field number can be negative, so it is tested before it is used to ask for the name.
    if (field >= 0 && m_tab->field(field).name.compare(QStringLiteral("metka"), Qt::CaseInsensitive) == 0) {
        ToggleTimesheetMark(*m_tab);
        return;
    }
    if (StationNumber == u"1")
        DBGrid2->edit(index);
}

void TFormUstpro::ToolButton1Click()
{
    if (m_tab && m_tab->isActive())
        CopyTimesheetRow(*m_tab);
}

// One button serves both dictionaries, and m_mode, set when a tab is shown, picks the work. A
// pending edit is posted first so that the rebuilding sees what the grid shows; if the post fails,
// nothing is rebuilt.
void TFormUstpro::BitBtn4Click()
{
    if (m_mode == RestructureMode::Card) {
        if (m_card && m_card->isActive() && m_card->state() != Dataset::State::Browse && !m_card->post()) {
            Seams::showMessage(m_card->errorText());
            return;
        }
        RestructureCardTables();
        afterDialog();
        if (m_card && m_card->isActive()) {
            // The dataset is refreshed before the model, which takes its rows from it.
            m_card->refresh();
            m_cardModel->reload();
        }
    } else if (m_mode == RestructureMode::Timesheet) {
        if (m_tab && m_tab->isActive() && m_tab->state() != Dataset::State::Browse && !m_tab->post()) {
            Seams::showMessage(m_tab->errorText());
            return;
        }
        const bool rebuilt = RebuildMonthTable();
        afterDialog();
        // The grid shows the rows that went into the table.
        if (rebuilt && m_tab && m_tab->isActive()) {
            // The filter is set only after a successful rebuild, so a failed one leaves the grid
            // with the rows it had. The model is reloaded last, to pick up the filtered rows.
            m_tab->refresh();
            m_tab->setFilter(QStringLiteral("metka='+'"));
            m_tabModel->reload();
        }
    }
}
