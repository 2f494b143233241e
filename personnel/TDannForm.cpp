/*
 * Shows employees in a grid beside a photograph, and lets the user search by typing, filter, sort,
 * print, add, copy, delete and open a card. Creation prepares columns and commands; the query is
 * opened on the first activation. A later rebuild replaces the query, attaches the grid again and
 * moves to a row, and that row change updates the caption, the photograph and the shared current
 * key. A flag switches this row-change work off while the list is being rebuilt or scanned.
 * Commands from the main window arrive as raised marks and are answered on activation. The card
 * reports back through the window registry, after which the list is queried again with the
 * employee's row kept.
 */
#include "personnel/TDannForm.h"

#include "personnel/CardMarkDelegate.h"
#include "personnel/CardWorkCopy.h"
#include "personnel/DepartmentTables.h"
#include "personnel/EmployeeRecords.h"
#include "personnel/TFormDelYv.h"
#include "shell/TFormSoob.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/PathResolver.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "output/TFormFilter.h"
#include "shell/OrgName.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TableCopy.h"
#include "shell/DataGrid.h"
#include "shell/WindowPlaces.h"
#include "shell/TableWindow.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// The card meets the list through the window registry.
const QString CardWindowClass = QStringLiteral("TFormKart");

// The main-window items that only one list may use at a time.
const char *const ListItems[] = {"N7", "N8", "N5", "S_MenuTabA", "S_MenuO", "N45", "S_MenuRTab"};

QString hintOf(const char *button, const QString &fallback)
{
    return WindowRegistry::toolHint(QString::fromLatin1(button), fallback);
}

} // namespace

// Builds the widgets and their connections first and calls FormCreate last, because that fills the
// buttons, menu items and grid made here. The model starts without a dataset; FormActivate
// supplies one.
TDannForm::TDannForm(QWidget *parent) : CardListWindow(parent)
{
    setObjectName(QStringLiteral("DannForm"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(Panel1);
    Image1 = new QLabel(Panel1);
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);

    // Takes the address of the member so that one lambda can fill seven of them. The buttons
    // refuse focus, so the grid keeps the keyboard and its current cell when one is clicked.
    auto button = [this](QPushButton **member, const char *name, void (TDannForm::*handler)()) {
        *member = new QPushButton(Panel1);
        (*member)->setObjectName(QString::fromLatin1(name));
        (*member)->setFocusPolicy(Qt::NoFocus);
        connect(*member, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(&BitBtnDanKar, "BitBtnDanKar", &TDannForm::BitBtnDanKarClick);
    button(&BitBtnDanDel, "BitBtnDanDel", &TDannForm::BitBtnDanDelClick);
    button(&BitBtnDanIns, "BitBtnDanIns", &TDannForm::BitBtnDanInsClick);
    button(&BitBtnPrPo, "BitBtnPrPo", &TDannForm::PrPo);
    button(&BitBtnDanFilz, "BitBtnDanFilz", &TDannForm::BitBtnDanFilzClick);
    button(&BitBtnInd, "BitBtnInd", &TDannForm::Ind);
    button(&BitBtnDanCop, "BitBtnDanCop", &TDannForm::BitBtnDanCopClick);

    DBGridDann = new DataGrid(this);
    DBGridDann->setObjectName(QStringLiteral("DBGridDann"));
    DBGridDann->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridDann->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGridDann->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridDann->horizontalHeader()->setSectionsMovable(true);
    DBGridDann->verticalHeader()->setDefaultSectionSize(QFontMetrics(SystemWindow::interfaceFont()).height() + 6);
    DBGridDann->verticalHeader()->hide();
    DBGridDann->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridDann->installEventFilter(this);
    connect(grid(), &DataGrid::columnsWidened, this, &TDannForm::followGridWidening);
    layout->addWidget(DBGridDann, 1);
    DataSourceDann = new DatasetModel(nullptr, this);
    // Must come before the connections below: setModel gives the view a new selection model, and a
    // connection made to the earlier one would hear nothing.
    DBGridDann->setModel(DataSourceDann);
    connect(DBGridDann, &QTableView::doubleClicked, this, [this] { BitBtnDanKarClick(); });
    connect(DBGridDann->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Attaching the grid moves from or to an invalid index. Leaving those out keeps a
                // rebuild from clearing the typed search text as if the user had changed the
                // column.
                if (previous.isValid() && current.isValid())
                    DBGridDannColEnter();
            });
    followCurrentRow(DBGridDann, [this] { DataSourceDannDataChange(); });

    PopupMenu1 = new QMenu(this);
    auto item = [this](QAction **member, const QString &caption, const QString &shortcut,
                       void (TDannForm::*handler)()) {
        *member = PopupMenu1->addAction(caption);
        if (!shortcut.isEmpty())
            (*member)->setShortcut(QKeySequence(shortcut));
        connect(*member, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    item(&N1, QStringLiteral("Карточка"), QStringLiteral("Ctrl+R"), &TDannForm::BitBtnDanKarClick);
    item(&N2, QStringLiteral("Удалить"), QStringLiteral("Ctrl+X"), &TDannForm::BitBtnDanDelClick);
    item(&N3, QStringLiteral("Добавить"), QStringLiteral("Ins"), &TDannForm::BitBtnDanInsClick);
    item(&N4, QStringLiteral("Продолжить поиск"), QStringLiteral("F3"), &TDannForm::PrPo);
    // F6 is the main window's filter dialog; the popup item does the same.
    item(&N5, QStringLiteral("Фильтр"), QStringLiteral("F6"), &TDannForm::BitBtnDanFilClick);
    item(&N6, QStringLiteral("Копировать"), QString(), &TDannForm::BitBtnDanCopClick);
    item(&N7, QStringLiteral("Индексировать"), QString(), &TDannForm::Ind);
    connect(DBGridDann, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGridDann->viewport()->mapToGlobal(at)); });
    // The card announces when it wrote its employee back.
    m_cardListener = WindowRegistry::listen(CardWindowClass, [this] { requeryAfterCard(); });

    FormCreate();
}

TDannForm::~TDannForm()
{
    // The callback holds this window's pointer, so a card announcing a save after the window is
    // gone would call into a destroyed object.
    WindowRegistry::stopListening(m_cardListener);
    // The grid must not outlive the query it shows.
    DataSourceDann->setDataset(nullptr);
}

void TDannForm::Register()
{
    RegisterTableWindow<TDannForm>(QStringLiteral("TDannForm"));
}

TDannForm *TDannForm::Open(QMdiArea *area)
{
    auto *w = new TDannForm;
    PlaceTableWindow(w, area, FullClientPlace());
    return w;
}

// Prepares everything that does not need the query: relay commands, panel layout, program-wide
// marks, dictionary and columns. The wait cursor set here is restored at the end, so an early
// return added in between would have to restore it too.
void TDannForm::FormCreate()
{
    setRelayCommands({
        {Relay::CancelFilter,
         [this] {
             CancelFilter();
             // A pending exact filter is dropped together with the cancel request, so it does not
             // narrow the list that was just widened.
             Relay::take(Relay::CancelFilter | Relay::ExactFilter);
         }},
        {Relay::Filter, [this] { BitBtnDanFilClick(); }},
        {Relay::ExactFilter, [this] { BitBtnDanFilzClick(); }},
        {Relay::Index, [this] { Ind(); }},
        {Relay::Edit,
         [this] {
             // Taken before the card opens, so that the next activation of the list does not
             // answer the same request again.
             Relay::take(Relay::Edit);
             BitBtnDanKarClick();
         }},
        {Relay::Confirm, [this] { BitBtnDanDelClick(); }},
        // Its own add and copy leave the add request raised for the card
        // they open; the list does not add a second time.
        {Relay::Add, [this] { BitBtnDanInsClick(); }, [this] { return !m_ownAddMark; }},
        {Relay::Copy, [this] { BitBtnDanCopClick(); }},
        Relay::clear(Relay::Confirm | Relay::Copy | Relay::ArchiveMove | Relay::Edit | Relay::Filter |
                     Relay::ExactFilter | Relay::CancelFilter),
        {Relay::FindNext, [this] { PrPo(); }, [this] { return !m_search.text().isEmpty(); }},
        {Relay::Print, [this] { printOnRequest(); }},
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_mode = WorkMode;
    const int height = FullClientPlace().height();
    resize(FullClientPlace().size());
    if (ListSortField.trimmed().isEmpty())
        ListSortField = QStringLiteral("FIO");

    // Panel: the photograph, then seven buttons 7 pixels apart, all as wide
    // as the widest caption of the language needs.
    const int fontSize = SystemWindow::interfaceFontSize();
    const int photoWidth = height / 4 + 2 * fontSize;
    const QString captions[] = {
        hintOf("ToolButtonEdi", QStringLiteral("Редактировать")),
        hintOf("ToolButtonDel", QStringLiteral("Удалить")),
        hintOf("ToolButtonNew", QStringLiteral("Добавить")),
        hintOf("ToolButtonFin", QStringLiteral("Продолжить поиск Shift+F7")),
        hintOf("ToolButtonFil", QStringLiteral("Фильтр  F6")),
        hintOf("ToolButtonInd", QStringLiteral("Индексы")),
        hintOf("ToolButtonCop", QStringLiteral("Копировать")),
    };
    // Has to keep the order of captions, as the loop below pairs the two by index.
    QPushButton *buttons[] = {BitBtnDanKar, BitBtnDanDel, BitBtnDanIns, BitBtnPrPo, BitBtnDanFilz, BitBtnInd, BitBtnDanCop};
    int buttonWidth = photoWidth - fontSize;
    for (int i = 0; i < 7; ++i) {
        buttons[i]->setFont(SystemWindow::interfaceFont());
        buttons[i]->setText(captions[i]);
        buttonWidth = qMax(buttonWidth, buttons[i]->sizeHint().width());
    }
    // The panel fits the wider of photograph and buttons, and the narrower is centred. With a
    // photo width of 220, font size 10 and a widest button of 250, the panel is 260, the photo
    // starts at 20 and the buttons at 5.
    const int panelWidth = qMax(photoWidth, buttonWidth + fontSize);
    Panel1->setFixedWidth(panelWidth);
    Image1->setGeometry((panelWidth - photoWidth) / 2, 0, photoWidth, photoWidth + fontSize);
    const int buttonHeight = SystemWindow::scaled(30);
    int top = Image1->height() + 7;
    for (QPushButton *b : buttons) {
        b->setGeometry((panelWidth - buttonWidth) / 2, top, buttonWidth, buttonHeight);
        top += buttonHeight + 7;
    }

    m_activated = false;
    m_search.clear();
    FilterHeading.clear();
    FilterExpression.clear();
    WindowRegistry::setListStatus(QStringLiteral("     "));
    CardSheet1Saved = 0;
    CardSheet2Saved = 0;
    // These marks are shared by the whole program. Left standing from an earlier window, they
    // would be answered by the first activation of this one.
    Relay::take(Relay::Edit | Relay::FindNext | Relay::Confirm | Relay::ArchiveMove | Relay::Excel | Relay::Add |
                Relay::Copy | Relay::Print | Relay::Filter | Relay::CancelFilter | Relay::ExactFilter);

    PictureDismissed = SystemWindow::loadPicture(QStringLiteral("skrprv.bmp"));
    PictureTimesheet = SystemWindow::loadPicture(QStringLiteral("check.bmp"));

    // Only one list of the kind at a time; the archive may stand beside it.
    setMenuItemsEnabled(false);

    CopyTableName = CardDictionaryTable;
    // What the main window's Button1 does; a copy not made is told there
    // and the older local copy stays as it was.
    (void)CopyTableToWorkFolder(CopyTableName);
    // Kept open while the list is open. FormCloseQuery releases it before the column layout is
    // saved, so this window does not hold the table during that write.
    m_dictionaryTable = std::make_unique<DbfTable>();
    QString error;
    if (!m_dictionaryTable->open(QString(), CardDictionaryTable))
        Seams::showMessage(m_dictionaryTable->errorText());
    const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, &error);
    if (rows)
        m_dictionary = *rows;
    else
        Seams::showMessage(error);

    // Finds FOTO's place among the DANN.DBF rows of the dictionary; rows after it mean that user
    // fields exist. With FOTO at index 40, 41 rows leave the mark as it was and 42 rows set it.
    int marker = -1;
    m_personnelRows = 0;
    for (const CardFieldRow &r : m_dictionary) {
        if (!r.inPersonnelTable())
            continue;
        if (marker < 0 && r.file_n.trimmed().compare(u"FOTO", Qt::CaseInsensitive) == 0)
            marker = m_personnelRows;
        ++m_personnelRows;
    }
    if (marker >= 0 && marker + 1 < m_personnelRows)
        UserFieldsPresent = 1;

    // Grid columns: the shown rows of DANN.DBF in dictionary order.
    DBGridDann->setFont(SystemWindow::interfaceFont());
    DBGridDann->horizontalHeader()->setFont(SystemWindow::interfaceFont());
    QStringList titles;
    QList<int> widths;
    m_fields.clear();
    // Fields, titles and widths grow together, so an index in m_fields is the logical column of
    // the grid. Searching, sorting, printing and saving the layout rely on that.
    for (const CardFieldRow &r : m_dictionary) {
        if (!r.inPersonnelTable() || r.vis.trimmed().isEmpty())
            continue;
        m_fields << r.file_n.trimmed();
        titles << (InterfaceLanguage == u"U" ? r.file_cu : InterfaceLanguage == u"E" ? r.file_ce : r.file_c);
        // A blank, zero, negative or unreadable width becomes 1, so "12" gives 12 and "-5" gives
        // 1. Widening in attachGrid later brings such a column to a usable size.
        const QString v = r.file_v.trimmed();
        widths << (v.isEmpty() || v == u"0" ? 1 : qMax(1, v.toInt()));
    }
    DataSourceDann->setColumns(m_fields, titles);
    m_fieldWidths = widths;
    // A first snapshot from the dictionary's widths. The first attachGrid replaces it with the
    // columns as they really appear.
    m_snapshot.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_snapshot << CardList::Column{m_fields[i], widths[i]};
    const int lk = m_fields.indexOf(QStringLiteral("LK"));
    if (lk >= 0) {
        // The dismissed mark is drawn over the timesheet mark.
        using Marks = CardMarkDelegate<TDannForm>;
        DBGridDann->setItemDelegateForColumn(lk, new Marks(this, Marks::OnTop::Dismissed));
    }

    // Used twice: to select the rows of the list, and as department and group of employees added
    // or copied from it.
    const DepartmentTables::ChosenCodes chosen = DepartmentTables::firstChosen(ChosenDepartmentCodes);
    m_departmentCode = chosen.department;
    m_groupCode = chosen.group;

    // Nobody is added to the archive list, so both the buttons and the menu items for add and copy
    // are turned off.
    if (m_mode == u"arx") {
        BitBtnDanIns->setEnabled(false);
        BitBtnDanCop->setEnabled(false);
        N3->setEnabled(false);
        N6->setEnabled(false);
    }
    QApplication::restoreOverrideCursor();
}

void TDannForm::setMenuItemsEnabled(bool on)
{
    for (const char *name : ListItems)
        WindowRegistry::setMenuItemEnabled(QString::fromLatin1(name), on);
}

// Opens the new query completely before it replaces the old one, so a failed open returns false
// with the old query still in place. After true the grid has no dataset, and the caller must call
// attachGrid.
bool TDannForm::openQuery()
{
    QString error;
    const QString filter = m_query ? m_query->filter() : QString();
    // Only the sort command orders a department list by the sort column.
    const QString mode = m_mode == u"kao" && m_sortedBySortField ? QStringLiteral("kaoSorted") : m_mode;
    // Lowered whether or not the open succeeds, so the sort command counts for one query and the
    // next rebuild of a department list returns to its usual order.
    m_sortedBySortField = false;
    auto q = CardList::openList(mode, ListSortField, m_departmentCode, m_groupCode, &error);
    if (!q) {
        Seams::showMessage(error);
        return false;
    }
    // A re-query keeps the filter in force.
    if (!filter.isEmpty())
        q->setFilter(filter);
    // Taken while the columns still exist, since detaching the dataset below resets the header.
    // Before the first attachment there is nothing to keep.
    if (m_gridAttachedOnce)
        m_arrangement = DBGridDann->horizontalHeader()->saveState();
    // The model points at the old query, which the assignment below destroys, so it has to let go
    // first.
    DataSourceDann->setDataset(nullptr);
    m_query = std::move(q);
    return true;
}

void TDannForm::attachGrid()
{
    // Attaching resets the grid's columns: the arrangement is carried over,
    // the first time from the dictionary.
    QHeaderView *header = DBGridDann->horizontalHeader();
    DataSourceDann->setDataset(m_query.get());
    if (m_gridAttachedOnce) {
        // The arrangement back, widened to the rows that came since.
        header->restoreState(m_arrangement);
        grid()->widenColumns();
    } else {
        // The dictionary's widths, widened to what the titles and the
        // rows in view need; the snapshot is what the list opened with.
        grid()->fitColumns(m_fieldWidths);
        m_snapshot = presentColumns();
        m_gridAttachedOnce = true;
    }
    // Set last: row changes raised while the dataset was attached and the columns were sized are
    // ignored by DataSourceDannDataChange.
    m_attached = true;
}

// Rebuilds the columns as they were before the widening and compares them with the snapshot. With
// LK 40 and FIO 120 in both, a widening of FIO to 150 moves the snapshot along and closing saves
// nothing. Had the user dragged LK to 60, the two differ and the snapshot stays, so his change is
// still seen at closing.
void TDannForm::followGridWidening(const QList<int> &previousWidths)
{
    // The list's own widening is no arrangement of the user's: when he
    // changed nothing, closing has nothing to save.
    QList<CardList::Column> before = presentColumns();
    QHeaderView *header = DBGridDann->horizontalHeader();
    // Walks in visual order with the same skipping as presentColumns, so i stays on the matching
    // entry, while previousWidths is indexed by logical column.
    for (int visual = 0, i = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= m_fields.size())
            continue;
        if (logical < previousWidths.size())
            before[i].width = previousWidths.at(logical);
        ++i;
    }
    if (before == m_snapshot)
        m_snapshot = presentColumns();
}

void TDannForm::updateEmptyList()
{
    const bool any = m_query && m_query->recordCount() > 0;
    for (QAction *a : {N1, N2, N4, N5, N7, N3, N6})
        a->setEnabled(any);
    // The loop above turns add and copy on as soon as there are rows, so the archive has to turn
    // them off again each time.
    if (m_mode == u"arx") {
        N3->setEnabled(false);
        N6->setEnabled(false);
    }
}

// Replaces the query and returns to the employee in CurrentKod, or to the first row when keepRow
// is false or the employee is not in the list. Landing on a row overwrites CurrentKod, so a caller
// that needs the old key must save it before the call.
void TDannForm::requery(bool keepRow)
{
    m_attached = false;
    if (!openQuery())
        return;
    attachGrid();
    int row = 0;
    if (keepRow) {
        const int kod = m_query->fieldIndex(QStringLiteral("KOD"));
        QVariantList values;
        for (int r = 0; kod >= 0 && r < m_query->recordCount(); ++r)
            if (m_query->rowValues(r, &values) && values.value(kod).toLongLong() == CurrentKod) {
                row = r;
                break;
            }
    }
    updateEmptyList();
    goToRow(row);
}

// The first activation opens the list; later ones query again only when a card sheet reports a
// save. The open is not tried a second time after a failure, since m_activated is set either way.
// Relay commands come last, when the list and its current row are in place.
void TDannForm::FormActivate()
{
    if (m_closed)
        return;
    if (!m_activated) {
        m_attached = false;
        if (openQuery()) {
            attachGrid();
            CurrentKod = 0;
            updateEmptyList();
            // The first row's change runs before the caption is set, so
            // the saved caption is the list's own.
            goToRow(0);
            setWindowTitle(CardList::listCaption(m_mode, m_query->recordCount(), ChosenDepartmentNames));
            if (subWindow())
                subWindow()->setWindowTitle(windowTitle());
            m_savedCaption = windowTitle();
        }
    }
    if (m_activated && (CardSheet1Saved == 1 || CardSheet2Saved == 1)) {
        requery(true);
        showRowCount();
    }
    CardSheet1Saved = 0;
    CardSheet2Saved = 0;
    m_activated = true;

    // Has to come before the commands are answered, because the entry for Add reads this flag to
    // tell the list's own request from one made in the main window.
    if (!Relay::raised(Relay::Add))
        m_ownAddMark = false;
    answerRelayCommands();
}

// The work done on arriving at a row. It returns at once while m_attached is false, which the code
// lowers around rebuilds and scans so that rows passed on the way do not load photographs or
// create appointment rows.
void TDannForm::DataSourceDannDataChange()
{
    if (!m_query || !m_attached)
        return;
    const bool hasRow = m_query->recordCount() > 0 && !(m_query->eof() && m_query->bof());
    if (hasRow) {
        const QString lk = m_query->text(QStringLiteral("LK"));
        setWindowTitle(CardList::rowCaption(windowTitle(), lk, m_query->text(QStringLiteral("FIO"))));
        if (subWindow())
            subWindow()->setWindowTitle(windowTitle());
    }
    showPhotograph(hasRow ? m_query->text(QStringLiteral("FOTO")).trimmed() : QString());
    if (!hasRow)
        return;
    CurrentKod = int(m_query->integer(QStringLiteral("KOD")));
    // A view-only workstation writes nothing: its list makes no appointment rows.
    if (!Relay::raised(Relay::Add) && CurrentKod != CardNewEmployee && !StationNumber.trimmed().isEmpty()) {
        // Reached only when no add is under way and the row is not the employee still being
        // entered. A false result with an empty error has nothing to report and is passed over.
        QString error;
        if (!CardList::ensureAppointmentRow(*m_query, m_dictionary, &error) && !error.isEmpty())
            Seams::showMessage(error);
    }
}

void TDannForm::showPhotograph(const QString &file) { CardList::showPhotograph(Image1, file); }

// Moves grid and query together and sees that the row-change work runs. Returns false, with
// nothing moved, when there is no query or the row lies outside the list, so row 0 of an empty
// list is refused.
bool TDannForm::goToRow(int row)
{
    if (!m_query || row < 0 || row >= m_query->recordCount())
        return false;
    const QModelIndex current = DBGridDann->currentIndex();
    const QModelIndex target = DataSourceDann->index(row, current.isValid() ? current.column() : 0);
    // Setting the index that is already current raises no signal, yet the data behind it may be
    // new after a rebuild or filter. The query is therefore moved and the row work called by hand.
    if (current.isValid() && current.row() == row) {
        m_query->moveToRow(row);
        DataSourceDannDataChange();
        return true;
    }
    DBGridDann->setCurrentIndex(target);
    if (!target.isValid()) {
        // A grid without shown columns still follows the rows.
        m_query->moveToRow(row);
        DataSourceDannDataChange();
    }
    return true;
}

int TDannForm::currentRow() const
{
    return m_query ? m_query->currentRow() : -1;
}

// Lists the columns from left to right as the user sees them, with their real widths. The same
// form serves as the snapshot and as the layout saved at closing, so the two can be compared
// directly.
QList<CardList::Column> TDannForm::presentColumns() const
{
    QList<CardList::Column> columns;
    QHeaderView *header = DBGridDann->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < m_fields.size())
            columns << CardList::Column{m_fields[logical], header->sectionSize(logical)};
    }
    return columns;
}

void TDannForm::BitBtnDanKarClick()
{
    // An empty list has no employee whose card could be opened.
    if (!m_query || m_query->recordCount() == 0)
        return;
    const int row = DBGridDann->currentIndex().isValid() ? DBGridDann->currentIndex().row() : m_query->currentRow();
    // The card is opened from the query's current row, so the query is first brought to the row
    // selected in the grid.
    m_query->moveToRow(qMax(0, row));
    CardWorkCopy::openCard(m_dictionary, *m_query);
}

void TDannForm::requeryAfterCard()
{
    if (m_closed || !m_activated)
        return;
    // The card has taken over or given up the new employee: a later add
    // from the main window is the clerk's own again.
    if (!Relay::raised(Relay::Add))
        m_ownAddMark = false;
    // When a filter hides the employee, the rebuild lands on the first row and puts that row's key
    // into CurrentKod. The saved key is put back afterwards.
    const int kod = CurrentKod;
    requery(true);
    CurrentKod = kod;
    showRowCount();
}

void TDannForm::showRowCount()
{
    // A card saved a new employee or took an unsaved one out again.
    if (!m_query)
        return;
    setWindowTitle(CardList::withRowCount(windowTitle(), m_query->recordCount()));
    if (subWindow())
        subWindow()->setWindowTitle(windowTitle());
}

// The key is set twice on purpose: first so that requery looks for it, then because landing may
// have replaced it. If new key 512 is hidden by the filter and the first row has KOD 7, CurrentKod
// becomes 7 and is set back to 512.
void TDannForm::rebuildAt(int kod)
{
    CurrentKod = kod;
    requery(true);
    CurrentKod = kod;
}

// Adds an employee in fixed steps: raise the add mark, allocate a key, insert the row, rebuild the
// list on it, insert the section rows, open the card. The add mark keeps the row changes of the
// rebuild from making an appointment row for the unfinished employee.
void TDannForm::BitBtnDanInsClick()
{
    // One card at a time: the open one comes forward instead.
    if (WindowRegistry::bringForward(CardWindowClass))
        return;
    Relay::set(Relay::Add);
    m_ownAddMark = true;
    if (StationNumber.isEmpty())
        return;
    const std::optional<int> key = EmployeeRecords::AllocateEmployeeKey();
    if (!key)
        return;
    m_attached = false;
    QString error;
    const QString name = EmployeeRecords::DepartmentName(m_departmentCode);
    if (!EmployeeRecords::InsertAddedEmployee(*key, m_departmentCode, m_groupCode, name, m_dictionary, &error)) {
        Seams::showMessage(error);
        // The list is rebuilt after a failed insert as well, because row-change work was switched
        // off above and requery switches it on again.
        rebuildAt(*key);
        return;
    }
    rebuildAt(*key);
    // A missing section table is reported; the card opens all the same, so
    // the new row is either filled in or removed again when it closes.
    if (!EmployeeRecords::InsertSectionRows(*key, &error))
        Seams::showMessage(error);
    // The card takes the new row from the table: the list's filter may hide it.
    DbfTable row;
    if (!row.open(DataPath, PersonnelTable)) {
        Seams::showMessage(row.errorText());
        return;
    }
    const int kod = row.fieldIndex(QStringLiteral("KOD"));
    for (bool ok = row.first(); ok && !row.eof(); ok = row.next())
        if (row.integer(kod) == *key) {
            // Set before the card opens, so that row changes in the list recognise this employee
            // as still being entered.
            CardNewEmployee = *key;
            CardWorkCopy::openCard(m_dictionary, row);
            return;
        }
}

// Copies the current employee through the work copy: the table receives a bare row under the new
// key, while the copied data wait in the working folder for the card.
void TDannForm::BitBtnDanCopClick()
{
    Relay::take(Relay::Copy);
    if (WindowRegistry::bringForward(CardWindowClass))
        return;
    if (StationNumber.isEmpty() || !m_query || m_query->recordCount() == 0)
        return;
    Relay::set(Relay::Add);
    m_ownAddMark = true;
    const std::optional<int> key = EmployeeRecords::AllocateEmployeeKey();
    if (!key)
        return;
    CurrentKod = int(m_query->integer(QStringLiteral("KOD")));
    QString error;
    // Has to come before the insert and rebuild below, which move the list to the new row and
    // replace the query the source employee is read from. If either step fails, no row has been
    // inserted yet.
    if (!CardWorkCopy::build(m_dictionary, *m_query, &error) || !EmployeeRecords::RekeyWorkCopy(*key, &error)) {
        Seams::showMessage(error);
        return;
    }
    m_attached = false;
    if (!EmployeeRecords::InsertCopiedEmployee(*key, m_departmentCode, m_groupCode, &error))
        Seams::showMessage(error);
    rebuildAt(*key);
    // A failed insert was shown above and the list rebuilt; stopping here keeps a card from
    // opening for an employee who has no row.
    if (!error.isEmpty())
        return;
    const QString card = QStringLiteral("TFormKart");
    if (!WindowRegistry::isRegistered(card))
        return;
    CardNewEmployee = *key;
    WindowRegistry::openChild(card);
}

void TDannForm::BitBtnDanDelClick()
{
    // Both marks are lowered before anything else, as they carry the dialog's answer further down.
    // One left over from earlier would otherwise be read as a confirmation.
    Relay::take(Relay::Confirm | Relay::ArchiveMove);
    if (StationNumber.isEmpty() || !m_query || m_query->recordCount() == 0)
        return;
    // These values are read out now because requery replaces the query, and the branches after the
    // dialog still need the key and status of the row the command began with.
    const int kod = int(m_query->integer(QStringLiteral("KOD")));
    const QString metka = m_query->text(QStringLiteral("METKA")).trimmed();
    const int lk = int(m_query->integer(QStringLiteral("LK")));
    const QString fio = m_query->text(QStringLiteral("FIO"));
    QString error;
    switch (EmployeeRecords::ClassifyDelete(kod, metka, lk, fio)) {
    case EmployeeRecords::DeleteAction::RefuseWorking:
        Seams::showMessage(EmployeeRecords::DismissFirstMessage);
        return;
    case EmployeeRecords::DeleteAction::DeleteAtOnce:
        if (!WritableOrTold(DataPath, PersonnelTable))
            return;
        m_attached = false;
        if (!EmployeeRecords::DeleteEmployeeRow(kod, &error))
            Seams::showMessage(error);
        requery(false);
        return;
    case EmployeeRecords::DeleteAction::Nothing:
        break;
    case EmployeeRecords::DeleteAction::AskDialog: {
        if (!WritableOrTold(DataPath, PersonnelTable))
            return;
        // The answer comes back through the relay marks tested after the switch; the result of
        // exec is not used. Closing the dialog without raising a mark leaves just the caption to
        // be refreshed.
        TFormDelYv dialog(metka, this);
        dialog.exec();
        break;
    }
    }
    if (Relay::confirmed()) {
        m_attached = false;
        if (!EmployeeRecords::DeleteEmployee(kod, &error))
            Seams::showMessage(error);
        Relay::take(Relay::Confirm);
        requery(false);
    } else if (Relay::archiveMoveChosen()) {
        Relay::take(Relay::ArchiveMove);
        if (metka == QLatin1String("R")) {
            bool named = false;
            // One filled name column is enough to make this a real employee, who must be dismissed
            // first. A row with status R and no name at all gets neither the notice nor a move.
            for (const char *column : {"FIO", "IM", "OT", "FAM"})
                named = named || !m_query->text(QString::fromLatin1(column)).trimmed().isEmpty();
            if (named) {
                ShowNotice(QStringLiteral("До удаления в архив"), QStringLiteral("надо сотрудника уволить"), QString(), QString());
                return;
            }
        } else if (metka == QLatin1String("A") || metka == QLatin1String("Y")) {
            // The move swaps the status: A becomes Y and Y becomes A, so the same command takes an
            // employee out of the present list and back again.
            m_attached = false;
            if (!EmployeeRecords::SetEmployeeStatus(kod, metka == QLatin1String("A") ? QStringLiteral("Y") : QStringLiteral("A"), &error))
                Seams::showMessage(error);
            requery(false);
        }
    }
    setWindowTitle(EmployeeRecords::ListCaptionAfterDelete(m_mode, m_query ? m_query->recordCount() : 0,
                                                           ChosenDepartmentNames));
    if (subWindow())
        subWindow()->setWindowTitle(windowTitle());
    DBGridDann->setFocus();
}

// Offers the DANN.DBF fields that have a caption and lets the dialog build the condition. The
// dialog answers through the shared FilterAccepted, FilterExpression and FilterText.
void TDannForm::BitBtnDanFilClick()
{
    QList<CardFieldRow> offered;
    for (const CardFieldRow &r : m_dictionary)
        if (r.inPersonnelTable() && !r.file_c.trimmed().isEmpty())
            offered << r;
    CardList::offerFilterFields(offered);
    // Cleared beforehand, so a dialog that is cancelled does not pass for an accepted one because
    // of an earlier answer.
    FilterAccepted = 0;
    RunFilterDialog(this);
    repaint();
    if (FilterAccepted == 1 && m_query) {
        // The exact conditions wait for the next exact filter to join them.
        if (applyFilter(FilterExpression)) {
            showStatus(QStringLiteral("Фильтр - ") + FilterText);
            setWindowTitle(CardList::filteredCaption(windowTitle(), m_query->recordCount(), QString()));
            if (subWindow())
                subWindow()->setWindowTitle(windowTitle());
        }
    }
    Relay::take(Relay::Filter | Relay::ExactFilter | Relay::CancelFilter);
}

// Filters the open query in place, without a new one. Reloading the model resets the header, so
// the arrangement is saved and restored around it. On false the error has been shown and the
// callers leave their caption and stored conditions alone.
bool TDannForm::applyFilter(const QString &filter)
{
    m_attached = false;
    const QByteArray arrangement = DBGridDann->horizontalHeader()->saveState();
    const bool ok = m_query->setFilter(filter, true);
    DataSourceDann->reload();
    DBGridDann->horizontalHeader()->restoreState(arrangement);
    m_attached = true;
    if (!ok) {
        Seams::showMessage(m_query->errorText());
        return false;
    }
    updateEmptyList();
    // The row change of the filtered list runs before the caption is set.
    goToRow(0);
    return true;
}

// Narrows the list to the value of the current cell. Repeated use adds conditions to the earlier
// ones, and the expression from the filter dialog stays in force beside them.
void TDannForm::BitBtnDanFilzClick()
{
    Relay::take(Relay::ExactFilter);
    const QString condition = m_query ? CardList::exactConditionAt(*m_query, m_query->currentRow(), currentField()) : QString();
    if (condition.isEmpty())
        return;
    const QString conditions = CardList::addCondition(m_exactFilterText, condition);
    if (!applyFilter(CardList::combinedFilter(conditions, FilterExpression)))
        return;
    // Stored only after the filter was accepted, so a condition the query refused is not carried
    // into the next one.
    m_exactFilterText = conditions;
    setWindowTitle(CardList::filteredCaption(windowTitle(), m_query->recordCount(),
                                             QStringLiteral(" Фильтр ") + m_exactFilterText));
    if (subWindow())
        subWindow()->setWindowTitle(windowTitle());
    WindowRegistry::setListStatus(WindowRegistry::listStatus() + QStringLiteral(" and ") + condition);
}

// Clears the exact conditions as well as the dialog's expression, because what remained would be
// joined to the next exact filter. The saved caption replaces the filtered one, with a fresh row
// count.
void TDannForm::CancelFilter()
{
    m_exactFilterText.clear();
    FilterExpression.clear();
    FilterText.clear();
    showStatus(QStringLiteral("     "));
    if (!m_query)
        return;
    applyFilter(QString());
    // The whole list again: its count as it is now, not as it opened.
    m_savedCaption = CardList::withRowCount(m_savedCaption, m_query->recordCount());
    setWindowTitle(m_savedCaption);
    if (subWindow())
        subWindow()->setWindowTitle(windowTitle());
}

void TDannForm::PrintList()
{
    if (!m_query)
        return;
    QList<CardFieldRow> mine;
    for (const CardFieldRow &r : m_dictionary)
        if (r.inPersonnelTable())
            mine << r;
    // Every column of the dictionary in its order; a shown one as wide as
    // the grid shows it.
    QList<GridColumn> columns;
    for (const CardFieldRow &r : mine) {
        GridColumn c = CardList::printColumn(r);
        // The position in m_fields is the grid's logical column, so the width is right even after
        // the user has moved columns. Fields the grid does not show keep the width from the
        // dictionary.
        const int shown = m_fields.indexOf(c.field);
        if (shown >= 0 && !DBGridDann->isColumnHidden(shown))
            c.width = DBGridDann->columnWidth(shown);
        columns << c;
    }
    // The copy reads the whole list: its row changes are not the user's.
    if (!startListPrint(mine))
        return;
    SetPrintColumns(DBGridDann, columns);
    RunPrintJob(WindowRegistry::mainWindow(this));
}

void TDannForm::showStatus(const QString &text)
{
    WindowRegistry::setListStatus(text);
}

// Gives the field of the current cell, or of the first column when no cell is current. The result
// is empty when the list shows no columns, and callers must allow for that.
QString TDannForm::currentField() const
{
    const QModelIndex current = DBGridDann->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    return column >= 0 && column < m_fields.size() ? m_fields[column] : QString();
}

int TDannForm::findFrom(int row) const
{
    if (!m_query)
        return -1;
    return m_search.findFrom(*m_query, m_query->fieldIndex(currentField()), row, WindowRegistry::searchFromStart(),
                             WindowRegistry::searchInText());
}

// Adds the typed text to the search and looks from the current row on, that row included, so a row
// that still matches the longer text keeps its place. When nothing is found the list returns to
// the row it started from and the search begins anew.
void TDannForm::DBGridDannKeyPress(const QString &typed)
{
    if (!m_query)
        return;
    const int before = qMax(0, DBGridDann->currentIndex().row());
    int found = -1;
    if (m_search.type(typed)) {
        showStatus(QStringLiteral("     ") + m_search.text());
        // Rows are scanned with the grid detached: no row change per row.
        m_attached = false;
        found = findFrom(m_search.text().trimmed().isEmpty() ? 0 : before);
        m_attached = true;
    }
    if (found >= 0) {
        goToRow(found);
        return;
    }
    goToRow(before);
    // The message quotes the search text, so it has to be shown before the text is cleared.
    Seams::showMessage(QStringLiteral("Строка \"") + m_search.text() + QStringLiteral("\" не найдена "));
    m_search.clear();
    showStatus(QStringLiteral("     "));
}

// Continues the search one row below the current one; starting on the row itself would find the
// same match again. Found or not, the request mark is taken at the end.
void TDannForm::PrPo()
{
    if (!m_query)
        return;
    const int before = qMax(0, DBGridDann->currentIndex().row());
    const int start = m_search.text().trimmed().isEmpty() ? 0 : before + 1;
    showStatus(QStringLiteral("     ") + m_search.text());
    m_attached = false;
    // Nothing typed is nothing to find further.
    const int found = m_search.text().isEmpty() ? -1 : findFrom(start);
    m_attached = true;
    if (found >= 0) {
        goToRow(found);
    } else {
        goToRow(before);
        Seams::showMessage(QStringLiteral("Строка \"") + m_search.text() + QStringLiteral("\" далее не найдена "));
        m_search.clear();
        showStatus(QStringLiteral("     "));
    }
    Relay::take(Relay::FindNext);
}

// The typed text was meant for the column just left, so it is dropped. A status text that tells of
// a filter stays, because the filter is still in force.
void TDannForm::DBGridDannColEnter()
{
    m_search.clear();
    if (!WindowRegistry::listStatus().contains(QStringLiteral("Фильтр")))
        WindowRegistry::setListStatus(QStringLiteral("     "));
}

// Sorts by the current column and goes to the first row. The field and the flag must be set before
// requery, since openQuery reads both and lowers the flag.
void TDannForm::Ind()
{
    const QString field = currentField();
    if (!field.isEmpty() && m_query) {
        ListSortField = field;
        m_sortedBySortField = true;
        requery(false);
        // As in the card list: a sort not stored is only not the next start's.
        (void)WriteSetupValue(QStringLiteral("iND"), ListSortField);
    }
    Relay::take(Relay::Index);
}

// Does the closing work once and lets the window close. The layout is compared with the snapshot,
// so widening done by the list itself is not stored. Setting m_closed makes later activations and
// card announcements do nothing, and the menu items become free for another list.
void TDannForm::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (m_closed)
        return;
    WindowRegistry::setListStatus(QStringLiteral("     "));
    m_dictionaryTable.reset();
    QString error;
    // A view-only workstation leaves the shared dictionary as it is.
    if (!StationNumber.trimmed().isEmpty()
        && CardList::saveColumnLayout(presentColumns(), m_snapshot, &error) == CardList::LayoutResult::Failed)
        Seams::showMessage(error);
    setMenuItemsEnabled(true);
    m_closed = true;
}

void TDannForm::FormClose(CloseAction &action)
{
    m_dictionaryTable.reset();
    action = CloseAction::Free;
}

void TDannForm::keyPressEvent(QKeyEvent *e)
{
    // Closes the surrounding MDI window when there is one; closing just this widget would leave
    // its frame standing.
    if (e->key() == Qt::Key_Escape) {
        (subWindow() ? static_cast<QWidget *>(subWindow()) : this)->close();
        return;
    }
    CardListWindow::keyPressEvent(e);
}

// Sees the grid's keys before the grid does, so typing drives this list's search and not the
// view's own keyboard search, and Enter opens the card. Keys without text, such as the arrows,
// pass on to the grid. Tab does carry text and is therefore excluded by its key code.
bool TDannForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == DBGridDann && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Escape) {
            (subWindow() ? static_cast<QWidget *>(subWindow()) : this)->close();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtnDanKarClick();
            return true;
        }
        const QString typed = static_cast<QKeyEvent *>(e)->text();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab && !typed.isEmpty()) {
            DBGridDannKeyPress(typed);
            return true;
        }
    }
    return CardListWindow::eventFilter(watched, e);
}
