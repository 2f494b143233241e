/*
 * Shows one month's timesheet table in a grid and keeps its totals row up to date. The constructor
 * builds the widgets, and FormCreate then reads the column dictionary, queries the month table
 * into QueryTabel, makes sure a totals row exists and turns the dictionary into grid columns. The
 * model gets the dataset only at the first activation, when m_opened is set and Col_Cou sums the
 * total columns into the totals row. Later activations answer pending menu commands and run the
 * query again. TimesheetCurrentKod follows the current row and carries the position over such a
 * new query.
 */
#include "timesheet/TFormTab.h"
#include "personnel/CardWorkCopy.h"
#include "personnel/DepartmentTables.h"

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
#include <QHash>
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

#include <cstring>
#include <optional>
#include <vector>

namespace {

// Stands in the field place of a spacing column; Button2Click takes these entries out again before
// the model gets its columns.
const QString Separator = QStringLiteral("mmm");

// Day 3 gives "D03" and day 12 gives "D12": two digits, padded with a zero.
QString dayField(int d) { return QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')); }

// The type letter comes first, so tip "R" with tab "05" gives "R05"; isTotalField relies on that
// leading letter.
QString totalName(const TimesheetColumnRow &r) { return r.tip.trimmed() + r.tab.trimmed(); }

int widthOf(const TimesheetColumnRow &r)
{
    // A blank or unreadable width counts as 0; only the "D" columns of Button2Click replace that 0
    // with a default.
    return NumberText::parse(r.wid.trimmed()).value_or(0);
}

// Right alignment of the numeric data columns and the day and hour totals.
class AlignDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Grid column numbers, filled anew whenever Button2Click rebuilds the columns, since a
    // column's number may change then.
    QSet<int> right;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, alignment included, so the alignment has
        // to be set after it.
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = (right.contains(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
};

// A pass over every row of the view that leaves the cursor where it is:
// fields read from the records' bytes where the rows are records of one
// table (texts decoded into one reused string), else from the row's
// values. Values as Dataset's integer() and text() give them.
class RowPass
{
public:
    // The count is taken once here, so a pass does not follow rows added or deleted while it runs.
    explicit RowPass(const Dataset &ds) : m_ds(ds), m_table(ds.recordTable(&m_fieldOf)), m_rows(ds.recordCount()) {}

    int rows() const { return m_rows; }
    // Row r becomes the one read; false when it cannot be read.
    bool at(int r)
    {
        // A null record is what marks a row as unreadable; the field readers below may be used
        // only after at() returned true.
        if (m_table)
            return (m_raw = m_ds.rowRecord(r)) != nullptr;
        m_values.clear();
        return m_ds.rowValues(r, &m_values);
    }
    // Where the rows are table records the column indexes m_fieldOf directly, so callers must rule
    // out -1 from a failed field lookup first.
    qint64 integer(int column) const
    {
        if (m_table)
            return m_table->fieldInteger(m_raw, m_fieldOf[column]);
        // value() gives an empty QVariant for a column beyond the row's values instead of failing.
        return Dataset::integerOf(m_values.value(column));
    }
    // A text field's bytes as stored, trailing blanks cut; false where the
    // rows are no records or the field's bytes are no plain text.
    bool bytes(int column, QByteArrayView *out) const
    {
        return m_table && m_table->fieldBytes(m_raw, m_fieldOf[column], out);
    }
    // Valid up to the next text().
    QStringView text(int column)
    {
        if (m_table)
            m_table->fieldTextInto(m_raw, m_fieldOf[column], &m_text);
        else
            m_text = Dataset::valueText(m_ds.field(column), m_values.value(column));
        return m_text;
    }

private:
    const Dataset &m_ds;
    // Must stay declared before m_table: members are initialised in this order, and recordTable()
    // writes into this list while m_table is being set.
    QList<int> m_fieldOf;
    const DbfTable *m_table;
    const int m_rows;
    const char *m_raw = nullptr;
    QVariantList m_values;
    QString m_text;
};

// The first row of the totals, -1 for none.
int totalsRow(const Dataset &ds, int lk)
{
    // Rows that cannot be read are passed over, and the cursor of the dataset does not move.
    RowPass pass(ds);
    for (int r = 0; r < pass.rows(); ++r)
        if (pass.at(r) && pass.integer(lk) == TimesheetTotalsKod)
            return r;
    return -1;
}

} // namespace

// The grid, model and check box must all exist before FormCreate runs at the end, because it sets
// fonts, columns and the tick on them.
TFormTab::TFormTab(QWidget *parent) : SystemChild(parent)
{
    setObjectName(QStringLiteral("FormTab"));
    setWindowFlag(Qt::FramelessWindowHint);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton2 = AddToolButton(ToolBar1, "ToolButton2", QStringLiteral("Карточка"), QStringLiteral("Личная карточка  F6"),
                                this, &TFormTab::ToolButton2Click);
    ToolButton4 = AddToolButton(ToolBar1, "ToolButton4", QStringLiteral("Расчет"), QStringLiteral("Расчет"), this,
                                &TFormTab::RassClick);
    ToolButton11 = AddToolButton(ToolBar1, "ToolButton11", QStringLiteral("Очистить"), QStringLiteral("Очистить"), this,
                                 &TFormTab::ToolButton11Click);
    CheckBox1 = new QCheckBox(QStringLiteral("Укороченный"), ToolBar1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ToolBar1->addWidget(CheckBox1);
    Label1 = new QLabel(QStringLiteral("ПОИСК:  "), ToolBar1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ToolBar1->addWidget(Label1);
    Label2 = new QLabel(ToolBar1);
    Label2->setObjectName(QStringLiteral("Label2"));
    ToolBar1->addWidget(Label2);

    DBGridTab = new DataGrid(this);
    DBGridTab->setObjectName(QStringLiteral("DBGridTab"));
    DBGridTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridTab->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridTab->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGridTab->verticalHeader()->setVisible(false);
    DBGridTab->horizontalHeader()->setMinimumSectionSize(4);
    DBGridTab->setTextElideMode(Qt::ElideNone);
    DBGridTab->setWordWrap(false);
    // Button2Click casts the grid's delegate back to AlignDelegate without a check, so no other
    // delegate type may be set here.
    DBGridTab->setItemDelegate(new AlignDelegate(DBGridTab));
    DBGridTab->installEventFilter(this);
    DBGridTab->viewport()->installEventFilter(this);
    DBGridTab->setContextMenuPolicy(Qt::CustomContextMenu);
    // Starts without a dataset; openView and attachGrid supply one once m_opened is set.
    m_model = new DatasetModel(nullptr, this);
    m_model->setObjectName(QStringLiteral("DataSourceTab"));
    DBGridTab->setModel(m_model);
    // Connected after setModel(), because setting a model gives the view a new selection model and
    // a connection to the old one would be lost.
    connect(DBGridTab->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (!now.isValid() || !QueryTabel)
                    return;
                // Moves the dataset only when the grid is on another row, so a step sideways
                // within a row does not run the row change again.
                if (now.row() != QueryTabel->currentRow()) {
                    m_model->setCurrentRow(now.row());
                    DataSourceTabDataChange();
                }
                if (!before.isValid() || now.column() != before.column()) {
                    // Leaving a column ends in-place editing and the search.
                    DBGridTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
                    m_searchText.clear();
                    Label2->setText(QStringLiteral("     "));
                    setCurrentColumn(now.column());
                }
            });
    connect(DBGridTab, &QTableView::doubleClicked, this, [this] { DBGridTabDblClick(); });
    connect(DBGridTab, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A total column may be corrected in place.
        if (isTotalField(columnField(index.column()))) {
            DBGridTab->setEditTriggers(QAbstractItemView::AllEditTriggers);
            DBGridTab->edit(index);
            // indexWidget() returns the editor just opened; with the filter on it, eventFilter can
            // turn a typed comma into a point.
            if (QWidget *editor = DBGridTab->indexWidget(index))
                editor->installEventFilter(this);
        }
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](QAction **member, const char *name, const QString &text, const QKeySequence &key) {
        *member = PopupMenu1->addAction(text);
        (*member)->setObjectName(QLatin1String(name));
        // The action is added to the window as well as to the menu, so that its key works while
        // the popup is closed.
        if (!key.isEmpty()) {
            (*member)->setShortcut(key);
            (*member)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(*member);
        }
    };
    item(&N5, "N5", QStringLiteral("Редактировать"), QKeySequence(QStringLiteral("Ctrl+R")));
    item(&N1, "N1", QStringLiteral("Пересчет"), QKeySequence());
    item(&N2, "N2", QStringLiteral("Удалить"), QKeySequence(QStringLiteral("Ctrl+X")));
    item(&N6, "N6", QStringLiteral("Личная карточка"), QKeySequence());
    item(&N3, "N3", QStringLiteral("Поиск"), QKeySequence(QStringLiteral("F7")));
    connect(N5, &QAction::triggered, this, [this] { DBGridTabDblClick(); });
    connect(N2, &QAction::triggered, this, [this] { BitBtnTabDelClick(); });
    connect(N6, &QAction::triggered, this, [this] { ToolButton2Click(); });
    connect(DBGridTab, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridTab->viewport()->mapToGlobal(p)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGridTab);

    FormCreate();
    // clicked, unlike toggled, is not sent by setChecked(), so putting back the stored tick does
    // not count as a user's choice.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
}

// Tests the first letter only: "R05" and "h01" are totals, "FIO" is not. An empty name, as
// columnField gives for a column out of range, is none either.
bool TFormTab::isTotalField(const QString &field)
{
    return field.startsWith(u'R', Qt::CaseInsensitive) || field.startsWith(u'H', Qt::CaseInsensitive)
        || field.startsWith(u'C', Qt::CaseInsensitive);
}

TFormTab::~TFormTab()
{
    // Members are destroyed before the child objects, so QueryTabel goes before the model does;
    // without this the model would still point to it.
    m_model->setDataset(nullptr);
}

void TFormTab::Register()
{
    // The factory ignores the parent it is handed and creates the window without one.
    WindowRegistry::registerWindow(QStringLiteral("TFormTab"),
                                   [](QWidget *) -> QWidget * { return new TFormTab(nullptr); });
}

// ---- opening ----

void TFormTab::FormCreate()
{
    setRelayCommands({
        {Relay::SaveWindow,
         [this] {
             // Inside an MDI area the place to store is that of the surrounding subwindow;
             // otherwise it is the window's own.
             SystemWindow::saveLayout(subWindow() ? static_cast<QWidget *>(subWindow()) : this, layoutName());
             Relay::take(Relay::SaveWindow);
         }},
        {Relay::Confirm,
         [this] {
             BitBtnTabDelClick();
             Relay::take(Relay::Confirm);
         }},
        {Relay::Index,
         [this] {
             Ind();
             Relay::take(Relay::Index);
         }},
        {Relay::FindNext, [this] { PrPoClick(); }, [this] { return !m_searchText.isEmpty(); }},
        {Relay::Edit,
         [this] {
             Relay::take(Relay::Edit);
             DBGridTabDblClick();
         }},
        Relay::clear(Relay::Add | Relay::Copy | Relay::ArchiveMove | Relay::FindNext | Relay::Edit),
        {Relay::Print, [this] { printTimesheet(); }},
    });
    setGeometry(OpeningPlace(layoutName(), FullClientPlace()));

    // Fresh local copy of the card dictionary, for the personal card.
    CopyTableName = CardDictionaryTable;
    // A copy not made is told there; the older local copy stays as it was.
    (void)CopyTableToWorkFolder(CopyTableName);
    {
        // Counts the dictionary rows of the personnel table and notes the record number of the
        // first FOTO row. More personnel rows than that number set the flag: FOTO at record 40
        // with 45 rows does, with 40 rows it does not. The flag is only set here, never cleared.
        DbfTable Table1;
        if (Table1.open(QString(), CardDictionaryTable)) {
            int count = 0, foto = 0;
            for (Table1.first(); !Table1.eof(); Table1.next()) {
                const QString base = Table1.text(QStringLiteral("base")).trimmed();
                if (base.compare(PersonnelTable, Qt::CaseInsensitive) == 0)
                    ++count;
                if (!foto && Table1.text(QStringLiteral("file_n")).trimmed() == u"FOTO")
                    foto = Table1.recNo();
            }
            if (foto && foto < count)
                UserFieldsPresent = 1;
        }
    }

    // While this is false openView leaves the model without data and reopenView does not look for
    // a row.
    m_opened = false;
    m_searchText.clear();
    Label2->clear();
    CardSheet1Saved = CardSheet2Saved = 0;
    Relay::take(Relay::Edit | Relay::FindNext | Relay::Confirm | Relay::ArchiveMove | Relay::Add | Relay::Copy |
                Relay::Print);
    // The main window's items stay disabled while the timesheet is open; FormClose enables them
    // again.
    setMainItemsEnabled(false);

    m_mode = WorkMode;
    // These two codes become the query's parameters, which are used only in mode "tao".
    const DepartmentTables::ChosenCodes chosen = DepartmentTables::firstChosen(ChosenDepartmentCodes);
    m_departmentCode = chosen.department;
    m_groupCode = chosen.group;
    DBGridTab->setFont(SystemWindow::interfaceFont());
    DBGridTab->horizontalHeader()->setFont(SystemWindow::interfaceFont());

    m_tableName = MonthTableName(PeriodMonth, PeriodYear);
    QString error;
    if (auto rows = ReadTimesheetDictionary(DataPath, &error)) {
        // Only rows in use are kept, in dictionary order, which is also the column order within
        // each group. If the dictionary cannot be read, the list stays empty and the window opens
        // without columns.
        for (const TimesheetColumnRow &r : *rows)
            if (r.inUse())
                m_dict << r;
    } else {
        Seams::showMessage(error);
    }
    // Ticked only by a stored "1": without a stored choice the view is
    // short and the box clear, and its first click ticks it and keeps the
    // short view.
    CheckBox1->setChecked(ReadSetupValue(QStringLiteral("6T&")) == u"1");

    m_db = std::make_unique<SqlDatabase>(DataPath);
    // On failure QueryTabel is null, and FormActivate then does nothing; everything below needs an
    // open query.
    if (!openView())
        return;

    // One totals row directly behind the other is a left-over: drop it.
    if (locateTotals()) {
        // Looks only at the row right behind the first totals row. The record number must differ,
        // so that the one remaining totals row is never deleted.
        const int rec = QueryTabel->recNo();
        QueryTabel->next();
        if (!QueryTabel->eof() && QueryTabel->integer(QStringLiteral("LK")) == TimesheetTotalsKod
            && QueryTabel->recNo() != rec && !QueryTabel->deleteRecord())
            Seams::showMessage(QueryTabel->errorText());
    } else if (QueryTabel->append()) {
        // The row is posted only when all three fields were accepted; the first failure shows the
        // error and cancels the new row.
        if (!QueryTabel->setValue(QStringLiteral("KOD"), TimesheetTotalsKod)
            || !QueryTabel->setValue(QStringLiteral("LK"), TimesheetTotalsKod)
            || !QueryTabel->setValue(QStringLiteral("FIO"), QStringLiteral("итого:")) || !QueryTabel->post()) {
            Seams::showMessage(QueryTabel->errorText());
            QueryTabel->cancel();
        }
        // Queries again so that the new row stands where the selection's order puts it.
        reopenView();
    }
    QueryTabel->first();
    TimesheetCurrentKod = currentKod();
    // Needs the open query, because columns whose field the month table lacks are left out.
    Button2Click();
    setCurrentColumn(0);
}

// Mode "tao" limits the rows to one department and group, and the added OR keeps the shared totals
// row in that view. The literal 99999 has to agree with TimesheetTotalsKod, by which the other
// methods recognise that row. The order is appended only when one is set.
QString TFormTab::selection() const
{
    QString s = QStringLiteral("SELECT * FROM ") + SqlDatabase::quotedTable(m_tableName);
    if (m_mode == u"tao")
        s += QStringLiteral(" WHERE (B_KOD = :b_kod AND BB_K = :bb_k) OR LK = 99999");
    if (!m_order.isEmpty())
        s += QStringLiteral(" ORDER BY ") + m_order;
    return s;
}

bool TFormTab::openView()
{
    QVariantMap params;
    if (m_mode == u"tao")
        params = {{QStringLiteral("b_kod"), m_departmentCode}, {QStringLiteral("bb_k"), m_groupCode}};
    // The model must let go first, because the assignment to QueryTabel destroys the dataset it
    // was showing.
    m_model->setDataset(nullptr);
    QueryTabel = m_db->query(selection(), params, true);
    if (!QueryTabel) {
        Seams::showMessage(m_db->errorText());
        return false;
    }
    // Has to be made for every new query; the earlier connection ended with the earlier dataset.
    connect(QueryTabel.get(), &Dataset::currentChanged, this, [this] { DataSourceTabDataChange(); });
    if (m_opened) {
        m_model->setDataset(QueryTabel.get());
        applyColumnLayout();
    }
    return true;
}

void TFormTab::reopenView()
{
    // Copied first, because moving through the new rows runs DataSourceTabDataChange, which
    // overwrites TimesheetCurrentKod.
    const qint64 kod = TimesheetCurrentKod;
    if (!openView())
        return;
    if (m_opened)
        locateKod(kod);
}

// Stops only the repainting. The switch is not counted: a single attachGrid turns painting on
// again, however many calls came before, so each detachGrid needs an attachGrid after it on every
// path.
void TFormTab::detachGrid() { DBGridTab->setUpdatesEnabled(false); }

void TFormTab::attachGrid()
{
    // Takes effect when openView ran before m_opened was set, as at the first activation; later
    // openView has already handed the dataset over.
    if (QueryTabel && m_opened && m_model->dataset() != QueryTabel.get()) {
        m_model->setDataset(QueryTabel.get());
        applyColumnLayout();
    }
    DBGridTab->setUpdatesEnabled(true);
    if (QueryTabel && m_opened) {
        const int row = QueryTabel->currentRow();
        if (row >= 0) {
            // Keeps the currentChanged handler from taking this for a move by the user, which
            // would clear the search text.
            QSignalBlocker block(DBGridTab->selectionModel());
            DBGridTab->setCurrentIndex(m_model->index(row, m_currentColumn));
        }
    }
}

// Walks from the first row and stays on the match. When no row has this code, as after a deletion,
// the cursor goes to the first row and the result is false. QueryTabel must be open.
bool TFormTab::locateKod(qint64 kod)
{
    for (QueryTabel->first(); !QueryTabel->eof(); QueryTabel->next())
        if (QueryTabel->integer(QStringLiteral("KOD")) == kod)
            return true;
    QueryTabel->first();
    return false;
}

// Makes the totals row current. A caller that has just passed over all rows hands in the row
// number it met; with kTotalsRowUnknown the row is searched for here. After a false result the
// cursor stands behind the last row.
bool TFormTab::locateTotals(int knownRow)
{
    const int lk = QueryTabel->fieldIndex(QStringLiteral("LK"));
    // Found without moving through the rows; the totals row's change runs
    // once it is current.
    const int row = knownRow != kTotalsRowUnknown ? knownRow : lk >= 0 ? totalsRow(*QueryTabel, lk) : -1;
    if (row >= 0) {
        {
            // Blocked only for the move, so that the change is reported once, by the emit below,
            // and only if the move reached a row.
            const QSignalBlocker quiet(QueryTabel.get());
            QueryTabel->moveToRow(row);
        }
        if (!QueryTabel->eof()) {
            emit QueryTabel->currentChanged();
            return true;
        }
    }
    // None (a table not yet given one): the walk that leaves every row's
    // change behind, as before.
    for (QueryTabel->first(); !QueryTabel->eof(); QueryTabel->next())
        if (QueryTabel->integer(lk) == TimesheetTotalsKod)
            return true;
    return false;
}

bool TFormTab::isTotalsRow() const
{
    // The LK field decides, not KOD; without a query or behind the last row the answer is false.
    return QueryTabel && !QueryTabel->eof() && QueryTabel->integer(QStringLiteral("LK")) == TimesheetTotalsKod;
}

qint64 TFormTab::currentKod() const
{
    // 0 stands for no current row.
    return QueryTabel && !QueryTabel->eof() ? QueryTabel->integer(QStringLiteral("KOD")) : 0;
}

// ---- columns ----

QString TFormTab::columnField(int column) const
{
    // Any column out of range, -1 included, gives an empty name, so callers need not check an
    // invalid index.
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
}

int TFormTab::columnOfField(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Rebuilds all columns from the dictionary in a fixed order: data fields, days, then totals of
// type C, R and H. Widths grow with the interface font size s.
void TFormTab::Button2Click()
{
    const int s = SystemWindow::interfaceFontSize();
    m_columns.clear();
    for (const TimesheetColumnRow &r : m_dict) {
        if (r.tip.trimmed() != u"D")
            continue;
        // The text before the first semicolon names the field and the first letter after it tells
        // the kind: "nom;N" gives field NOM, aligned right.
        const QString field = r.formul.section(u';', 0, 0).trimmed().toUpper();
        const QString letter = r.formul.section(u';', 1).trimmed().left(1);
        const int w = widthOf(r);
        // With font size 9 a dictionary width of 10 gives 90; a missing width gives 60 whatever
        // the font. The long name serves as title when the short one is blank.
        m_columns << Column{field, r.nameS.trimmed().isEmpty() ? r.nameL.trimmed() : r.nameS.trimmed(),
                            w ? w * s : 60, letter == u"N"};
    }
    m_columns << Column{Separator, QString(), 10, false};
    // Day columns need both a clear box and a stored "0"; with nothing stored the box is clear
    // too, but the view stays short.
    if (!CheckBox1->isChecked() && ReadSetupValue(QStringLiteral("6T&")) == u"0") {
        // Ends at the month's real length, so a 30-day month gets D01 to D30 even if the table has
        // a D31.
        const int days = LastDayOfMonth(PeriodStart).day();
        for (int d = 1; d <= days; ++d)
            m_columns << Column{dayField(d), QStringLiteral("%1").arg(d, 2, 10, QChar(u'0')), 2 * s, false};
        m_columns << Column{Separator, QString(), 15, false};
    }
    // s / 2 is a whole-number division: with font size 9 it is 4, so a width of 6 gives 24.
    for (const TimesheetColumnRow &r : m_dict)
        if (r.tip.trimmed() == u"C")
            m_columns << Column{totalName(r), r.nameS.trimmed(), widthOf(r) * (s / 2), false};
    // R and H totals take their width from the font size alone; the dictionary's width is not used
    // for them.
    for (const TimesheetColumnRow &r : m_dict)
        if (r.tip.trimmed() == u"R")
            m_columns << Column{totalName(r), r.nameS.trimmed(), 2 * s, true};
    m_columns << Column{Separator, QString(), 15, false};
    for (const TimesheetColumnRow &r : m_dict)
        if (r.tip.trimmed() == u"H")
            m_columns << Column{totalName(r), r.nameS.trimmed(), 3 * s, true};

    // The grid shows only fields of the month table: the separators are
    // the dictionary's spacing and a total the table lacks (dictionary
    // changed after the computation) has nothing to show.
    QList<Column> shown;
    for (const Column &c : m_columns)
        if (c.field != Separator && QueryTabel && QueryTabel->fieldIndex(c.field) >= 0)
            shown << c;
    m_columns = shown;
    QStringList fields, titles;
    auto *delegate = static_cast<AlignDelegate *>(DBGridTab->itemDelegate());
    delegate->right.clear();
    // -1 means there is no NOM column, and hideLeadingColumns then hides nothing.
    m_nomColumn = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        fields << m_columns[i].field;
        titles << m_columns[i].title;
        if (m_columns[i].right)
            delegate->right.insert(i);
        // An exact comparison is enough, because data field names were put in capitals above.
        if (m_columns[i].field == u"NOM")
            m_nomColumn = i;
    }
    // The model must know the new columns before the layout sets widths and hiding by column
    // number.
    m_model->setColumns(fields, titles);
    applyColumnLayout();
}

void TFormTab::applyColumnLayout()
{
    hideLeadingColumns(true);
    QList<int> widths;
    for (const Column &c : m_columns)
        widths << c.width;
    DBGridTab->fitColumns(widths);
}

void TFormTab::hideLeadingColumns(bool hide)
{
    // Hides everything up to and including NOM: with NOM in column 2, columns 0 to 2 vanish. With
    // hide false all columns show again.
    for (int i = 0; i < m_columns.size(); ++i)
        DBGridTab->setColumnHidden(i, hide && i <= m_nomColumn);
}

void TFormTab::setCurrentColumn(int column)
{
    // Number and field name are kept together; attachGrid uses the number to return to the same
    // column after a new query.
    m_currentColumn = column;
    m_currentField = columnField(column).toUpper();
}

// ---- activation ----

void TFormTab::FormActivate()
{
    // A modal window of a command closing re-activates this window; the
    // command in progress must not run a second time from there.
    if (!QueryTabel || m_inActivation)
        return;
    QScopedValueRollback<bool> busy(m_inActivation, true);
    DBGridTab->setEnabled(true);
    CardSheet1Saved = CardSheet2Saved = 0;
    if (!m_opened) {
        const QString month = MonthNameUpper(PeriodStart);
        const QString year = QString::number(PeriodStart.year());
        // The totals row is not a person: 25 rows are announced as 24.
        const QString n = QString::number(QueryTabel->recordCount() - 1);
        if (m_mode == u"tao")
            m_caption = QStringLiteral(" ТАБЕЛЬ за ") + month + u' ' + year + QStringLiteral("   ОТДЕЛ - ")
                      + ChosenDepartmentNames.trimmed() + QStringLiteral(" - ") + n + QStringLiteral(" чел. /");
        else
            m_caption = QStringLiteral(" ТАБЕЛЬ за ") + month + u' ' + year + QStringLiteral(" - ") + n
                      + QStringLiteral(" чел. /");
        setWindowTitle(m_caption);
        if (subWindow())
            subWindow()->setWindowTitle(m_caption);
        // Set before Col_Cou, since the attachGrid at its end hands the model its dataset only
        // when the window counts as opened.
        m_opened = true;
        Col_Cou();
        attachGrid();
    }
    // Commands run before the query is repeated, so the grid then shows what they changed in the
    // table.
    answerRelayCommands();
    detachGrid();
    reopenView();
    attachGrid();
}

void TFormTab::DataSourceTabDataChange()
{
    if (!QueryTabel || QueryTabel->eof())
        return;
    // On the totals row the title keeps the last person shown. Before the first activation the
    // caption is empty and the title is left alone.
    if (!isTotalsRow() && !m_caption.isEmpty()) {
        const QString mark = QStringLiteral("чел. /");
        const qsizetype at = m_caption.indexOf(mark);
        // Built from m_caption rather than from the present title, so the names of earlier rows do
        // not pile up. left() returns the whole caption when fewer than two characters follow the
        // mark.
        const QString head = at >= 0 ? m_caption.left(at + mark.size() + 2) : m_caption;
        const QString title = head + QStringLiteral("  Т№ ") + QueryTabel->text(QStringLiteral("LK"))
                            + QStringLiteral("   ") + QueryTabel->text(QStringLiteral("FIO")).trimmed();
        setWindowTitle(title);
        if (subWindow())
            subWindow()->setWindowTitle(title);
    }
    // Done for the totals row too, so a new query can return to it.
    TimesheetCurrentKod = currentKod();
}

// ---- totals ----

void TFormTab::Col_Cou()
{
    // Sums the R and H columns over the view's rows and posts the results in the totals row. It
    // ends on the first row, so a caller that wants its old position must find it again.
    if (!QueryTabel)
        return;
    detachGrid();
    QStringList names;
    QList<int> fields; // looked up once, not for every row
    for (const TimesheetColumnRow &r : m_dict) {
        const QString tip = r.tip.trimmed();
        const int f = QueryTabel->fieldIndex(totalName(r));
        // C columns are not summed, and a total whose field the table lacks is skipped. names,
        // fields and sums share one index from here on.
        if ((tip == u"R" || tip == u"H") && f >= 0) {
            names << totalName(r);
            fields << f;
        }
    }
    const int lk = QueryTabel->fieldIndex(QStringLiteral("LK"));
    QList<double> sums(names.size(), 0.0);
    int totalsRow = -1; // the first totals row the pass meets
    {
        // A pass over the rows, not a walk of the user's: the cursor stays.
        // A column holds few distinct values: each one's number is read
        // once, found again by its stored bytes (up to seven of them,
        // packed with their count into one key).
        const auto numberOf = [](QStringView text) -> std::optional<double> {
            // A blank cell gives no value; text that is not a number gives 0, so neither changes a
            // sum.
            const QStringView v = text.trimmed();
            return v.isEmpty() ? std::nullopt : std::optional<double>(NumberText::parse(v).value_or(0.0));
        };
        // One store for each column, because a key holds only the bytes and says nothing about the
        // field they came from.
        std::vector<QHash<quint64, std::optional<double>>> known(size_t(names.size()));
        RowPass pass(*QueryTabel);
        for (int r = 0; r < pass.rows(); ++r) {
            if (!pass.at(r))
                continue;
            // LK is checked before it is read, as integer() must not get -1.
            if (lk >= 0 && pass.integer(lk) == TimesheetTotalsKod) {
                if (totalsRow < 0)
                    totalsRow = r;
                // Every totals row is left out, not just the first; otherwise old totals would be
                // added to the new ones.
                continue;
            }
            for (int i = 0; i < names.size(); ++i) {
                std::optional<double> value;
                QByteArrayView stored;
                if (pass.bytes(fields[i], &stored) && stored.size() <= 7) {
                    // The count takes one byte of the eight, hence the limit of seven. On a
                    // little-endian machine "12" gives the bytes 2, '1', '2', that is 0x323102;
                    // unused bytes stay 0, and the count keeps texts of different length apart.
                    quint64 key = quint64(stored.size());
                    std::memcpy(reinterpret_cast<char *>(&key) + 1, stored.data(), size_t(stored.size()));
                    auto &values = known[size_t(i)];
                    auto it = values.constFind(key);
                    if (it == values.constEnd()) {
                        // Bounds the memory for a column with many distinct values; emptying it
                        // costs only repeated parsing, and insert() below supplies a fresh
                        // iterator.
                        if (values.size() >= 4096)
                            values.clear();
                        it = values.insert(key, numberOf(pass.text(fields[i])));
                    }
                    value = *it;
                } else {
                    value = numberOf(pass.text(fields[i]));
                }
                if (value)
                    sums[i] += *value;
            }
        }
    }
    if (locateTotals(totalsRow) && QueryTabel->edit()) {
        // Totals short of a column are not posted as the totals.
        bool whole = true;
        // Stops at the first field that refuses its value. A sum of 0 is stored as empty text, so
        // the cell looks blank.
        for (int i = 0; whole && i < names.size(); ++i)
            whole = QueryTabel->setValue(names[i], sums[i] != 0 ? NumberText::format(sums[i]) : QString());
        if (!whole || !QueryTabel->post()) {
            Seams::showMessage(QueryTabel->errorText());
            QueryTabel->cancel();
        }
    }
    QueryTabel->first();
    attachGrid();
}

// ---- keys and closing ----

bool TFormTab::eventFilter(QObject *watched, QEvent *event)
{
    // In a cell editor "," is entered as ".".
    if (watched != DBGridTab && watched != DBGridTab->viewport() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->text() == u",") {
        // The replacement event passes this filter again, but its text is now a point, so it goes
        // on to the editor.
        QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
        QApplication::sendEvent(watched, &dot);
        return true;
    }
    // The popup's keys belong to the grid, also where the main window's
    // menu carries the same key (Ctrl+R).
    if (watched == DBGridTab && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // Accepting ShortcutOverride makes Qt deliver the key to the grid as an ordinary KeyPress
        // instead of firing a shortcut. The action is triggered only on that KeyPress, so it runs
        // once.
        const QKeySequence typed(static_cast<QKeyEvent *>(event)->keyCombination());
        for (QAction *a : {N5, N2})
            if (a->isEnabled() && a->shortcut() == typed) {
                event->accept();
                if (event->type() == QEvent::KeyPress)
                    a->trigger();
                return true;
            }
    }
    if (watched == DBGridTab && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            TableWindowFrame(this)->close();
            return true;
        }
        // Printable characters typed on the grid go to DBGridTabKeyPress; those with Ctrl are left
        // to the base class.
        if (!k->text().isEmpty() && k->text().at(0).isPrint() && !(k->modifiers() & Qt::ControlModifier))
            return DBGridTabKeyPress(k->text().at(0));
    }
    // When the focus comes back to the grid, in-place editing is off until a total column is
    // clicked again.
    if (watched == DBGridTab && event->type() == QEvent::FocusIn)
        DBGridTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return SystemChild::eventFilter(watched, event);
}

void TFormTab::keyPressEvent(QKeyEvent *event)
{
    // Serves Escape where the grid's filter has not already handled it, for instance with the
    // focus on another control.
    if (event->key() == Qt::Key_Escape) {
        TableWindowFrame(this)->close();
        return;
    }
    SystemChild::keyPressEvent(event);
}

void TFormTab::setMainItemsEnabled(bool on)
{
    WindowRegistry::setToolButtonEnabled(QStringLiteral("ToolButtonTall"), on);
    const char *items[] = {"S_MenuPeri", "N10", "S_MenuTabA", "N29"};
    for (const char *name : items)
        WindowRegistry::setMenuItemEnabled(QLatin1String(name), on);
    // This item is only ever enabled here; opening the timesheet does not disable it.
    if (on)
        WindowRegistry::setMenuItemEnabled(QStringLiteral("S_MenuO"), true);
}

void TFormTab::FormClose(CloseAction &action)
{
    // The model is detached before the dataset is destroyed, as in openView.
    m_model->setDataset(nullptr);
    QueryTabel.reset();
    setMainItemsEnabled(true);
    action = CloseAction::Free;
}

QStringList TFormTab::fieldList() const
{
    // Follows the grid's column order and includes hidden columns; separators are no longer in the
    // list.
    QStringList fields;
    for (const Column &c : m_columns)
        fields << c.field;
    return fields;
}
