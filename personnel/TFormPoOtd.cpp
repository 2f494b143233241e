/*
 * Lists departments (POD.DBF) or department groups (BPOD.DBF), either to choose some for the next
 * window or to edit the list itself. FormCreate derives the mode from ChooserMode, WorkMode and
 * SettingsLocked, and openList connects Table1 to the grid. A group choice reopens the same window
 * on the departments of those groups; a department choice stores codes and names program-wide and
 * opens the window that WorkMode selects. In the editor, a panel collects the values and
 * BitBtn2Click writes them, together with the employee rows that repeat them. Commands first call
 * syncCurrent, so that table and grid stand on the same row.
 */
#include "TFormPoOtd.h"

#include "DepartmentTables.h"
#include "shell/WindowPlaces.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/TableWindow.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString PoOtdFormName = QStringLiteral("FormPoOtd");

// Marked rows are drawn in red; the style keeps the highlight text colour
// of a selected cell.
class MarkedRowsModel : public DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Any non-blank COLOR counts as a mark, whatever the word is. A table without that field,
        // or a row that cannot be read, falls through to the base colours.
        if (role == Qt::ForegroundRole && dataset()) {
            const int f = dataset()->fieldIndex(QStringLiteral("COLOR"));
            QVariantList values;
            if (f >= 0 && dataset()->rowValues(index.row(), &values) && f < values.size() &&
                !values.at(f).toString().trimmed().isEmpty())
                return QColor(Qt::red);
        }
        return DatasetModel::data(index, role);
    }
};

// addWidget wraps the button in an action of the bar; FormCreate finds that action again to show
// or hide the button.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

} // namespace

// Only builds the widgets and connections. No table is opened before FormCreate, which Open calls
// once the window has its MDI frame.
TFormPoOtd::TFormPoOtd(QWidget *parent) : SystemChild(parent)
{
    setObjectName(PoOtdFormName);
    setWindowTitle(QStringLiteral("ВЫБОР ОТДЕЛА"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton3 = toolButton(ToolBar1, "ToolButton3", QStringLiteral("Вызвать списки по указанным отделам"));
    ToolButton4 = toolButton(ToolBar1, "ToolButton4", QStringLiteral("Отметить "));
    ToolButton2 = toolButton(ToolBar1, "ToolButton2", QStringLiteral("Отметить все "));
    ToolButtonEdit = toolButton(ToolBar1, "ToolButtonEdit", QStringLiteral("Редактировать"));
    ToolButtonAdd = toolButton(ToolBar1, "ToolButtonAdd", QStringLiteral("Добавить"));
    ToolButtonDelete = toolButton(ToolBar1, "ToolButtonDelete", QStringLiteral("Удалить"));
    layout->addWidget(ToolBar1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *panel = new QHBoxLayout(Panel1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(40);
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Neither code can be typed: a new one comes from freeCode, and a department's group from
    // ComboBox1.
    Edit2->setReadOnly(true);
    Edit3 = new QLineEdit(Panel1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    BitBtn3 = new QPushButton(QStringLiteral("...."), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("Отказ"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Сохранить"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *b : {BitBtn3, BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto caption = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, Panel1);
        l->setBuddy(buddy);
        return l;
    };
    LabelName = caption(QStringLiteral("Наименование"), Edit1);
    LabelCode = caption(QStringLiteral("Код"), Edit2);
    LabelGroup = caption(QStringLiteral("Группа"), Edit3);
    LabelGroupChoice = caption(QStringLiteral("Группа отделов"), ComboBox1);
    panel->addWidget(LabelName);
    panel->addWidget(Edit1, 4);
    panel->addWidget(LabelCode);
    panel->addWidget(Edit2, 1);
    panel->addWidget(LabelGroup);
    panel->addWidget(Edit3, 1);
    panel->addWidget(BitBtn3);
    panel->addWidget(LabelGroupChoice);
    panel->addWidget(ComboBox1, 2);
    panel->addWidget(BitBtn1);
    panel->addWidget(BitBtn2);
    Panel1->hide();
    layout->addWidget(Panel1);

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row height follows the interface font: size 10 gives rows 24 pixels high.
    DBGrid1->verticalHeader()->setDefaultSectionSize(SystemWindow::interfaceFontSize() * 2 + 4);
    DBGrid1->installEventFilter(this);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("Редактировать"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    N2 = PopupMenu1->addAction(QStringLiteral("Добавить"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(Qt::Key_Insert));
    N3 = PopupMenu1->addAction(QStringLiteral("Удалить"));
    N3->setObjectName(QStringLiteral("N3"));
    N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // The shortcuts are shown in the menu; the grid's key filter runs them,
    // so the main window's own Ctrl+X does not compete.
    for (QAction *a : {N1, N2, N3})
        a->setShortcutContext(Qt::WidgetShortcut);

    Table1 = new DbfTable(this);
    // The model starts without a dataset; openList attaches Table1 after the file is open and
    // filtered.
    DataSource1 = new MarkedRowsModel(nullptr, this);
    DBGrid1->setModel(DataSource1);

    connect(ToolButton3, &QToolButton::clicked, this, &TFormPoOtd::ToolButton3Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TFormPoOtd::ToolButton4Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TFormPoOtd::ToolButton2Click);
    connect(ToolButtonEdit, &QToolButton::clicked, this, &TFormPoOtd::N1Click);
    connect(ToolButtonAdd, &QToolButton::clicked, this, &TFormPoOtd::N2Click);
    connect(ToolButtonDelete, &QToolButton::clicked, this, &TFormPoOtd::N3Click);
    connect(N1, &QAction::triggered, this, &TFormPoOtd::N1Click);
    connect(N2, &QAction::triggered, this, &TFormPoOtd::N2Click);
    connect(N3, &QAction::triggered, this, &TFormPoOtd::N3Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormPoOtd::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormPoOtd::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormPoOtd::BitBtn1Click);
    // Qt sends activated only for a choice made by the user, so filling the list and setting its
    // index in BitBtn3Click do not come through here.
    connect(ComboBox1, &QComboBox::activated, this, &TFormPoOtd::ComboBox1Exit);
    ComboBox1->installEventFilter(this);
    // A double click does the same as Enter and the first button; in an editor, ToolButton3Click
    // turns it into an edit.
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFormPoOtd::ToolButton3Click);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
}

TFormPoOtd::~TFormPoOtd()
{
    // Freed without closing (the main window going away): only the
    // program-wide state goes back; the main window's menus may be gone.
    if (!m_closed)
        ChooserMode = 0;
}

void TFormPoOtd::Register()
{
    RegisterTableWindow<TFormPoOtd>(QStringLiteral("TFormPoOtd"));
}

// Puts the window in its MDI frame before FormCreate runs, because FormCreate sets the frame's
// geometry. Returns null when the table did not open.
TFormPoOtd *TFormPoOtd::Open(QMdiArea *area)
{
    auto *w = new TFormPoOtd;
    // Both the window and its MDI frame are marked for deletion on close, so neither outlives the
    // other.
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->FormCreate();
    // A list whose table did not open leaves no empty window behind.
    if (!w->Table1->isActive()) {
        TableWindowFrame(w)->close();
        return nullptr;
    }
    if (QMdiSubWindow *sub = w->subWindow()) {
        sub->show();
        area->setActiveSubWindow(sub);
    } else {
        w->show();
    }
    w->DBGrid1->setFocus();
    return w;
}

void TFormPoOtd::setMainItemEnabled(const char *name, bool on)
{
    WindowRegistry::setMenuItemEnabled(QString::fromLatin1(name), on);
}

void TFormPoOtd::restoreSavedPlace()
{
    QWidget *frame = TableWindowFrame(this);
    // The default area is the main window's client area less 10 each way: 1024 by 700 gives 1014
    // by 690. If either side is 10 or less, 640 by 480 is used.
    const QRect whole = MainClientWidth > 10 && MainClientHeight > 10
                            ? QRect(1, 1, MainClientWidth - 10, MainClientHeight - 10)
                            : QRect(1, 1, 640, 480);
    frame->setGeometry(OpeningPlace(PoOtdFormName, whole));
}

void TFormPoOtd::saveWindowPlace()
{
    WriteWindowPlace(PoOtdFormName, TableWindowFrame(this)->geometry());
}

// Settles the mode first, since the buttons, the file to open and the columns depend on it, then
// clears old marks, and only then opens the list.
void TFormPoOtd::FormCreate()
{
    // Saving the window place is the one command carried out here. The others are cleared, so that
    // a request made over this window does not wait for the next one.
    setRelayCommands({
        {Relay::SaveWindow,
         [this] {
             saveWindowPlace();
             Relay::take(Relay::SaveWindow);
         }},
        Relay::clear(Relay::Edit | Relay::FindNext | Relay::Confirm | Relay::ArchiveMove | Relay::Add | Relay::Index |
                     Relay::Copy | Relay::Filter | Relay::CancelFilter | Relay::ExactFilter | Relay::Print |
                     Relay::Excel),
    });
    restoreSavedPlace();
    SystemWindow::applyInterfaceFont(DBGrid1);
    SystemWindow::applyInterfaceFont(DBGrid1->horizontalHeader());

    m_groupsTable = ChooserMode == 3;
    // A "g" anywhere in WorkMode asks for groups: "kag" starts with groups, "kao" with
    // departments. ChooserMode 3 shows groups whatever WorkMode says.
    m_groups = WorkMode.contains(QLatin1Char('g')) || ChooserMode == 3;
    // Editing needs a ChooserMode above 1 and unlocked settings. With ChooserMode 2 and
    // SettingsLocked "1", neither the choice buttons nor the editing buttons are shown.
    m_editAllowed = ChooserMode > 1 && SettingsLocked != QLatin1String("1");
    const bool editor = ChooserMode > 1;
    // A tool bar shows and hides its widgets through their actions.
    const auto showButton = [this](QToolButton *b, bool on) {
        for (QAction *a : ToolBar1->actions())
            if (ToolBar1->widgetForAction(a) == b)
                a->setVisible(on);
    };
    showButton(ToolButton3, !editor);
    showButton(ToolButton4, !editor);
    showButton(ToolButton2, !editor);
    showButton(ToolButtonEdit, m_editAllowed);
    showButton(ToolButtonAdd, m_editAllowed);
    showButton(ToolButtonDelete, m_editAllowed);
    // Only an editor that may edit has a pop-up menu.
    DBGrid1->setContextMenuPolicy(m_editAllowed ? Qt::CustomContextMenu : Qt::NoContextMenu);

    // Marks are stored in the table itself and may remain from an earlier use; the count starts at
    // 0 to match the clearing below.
    m_marked = 0;
    // The menu item stays disabled while this window is open; FormClose enables it again.
    setMainItemEnabled("N10", false);

    m_filtered = !DepartmentGroupFilter.isEmpty();
    QString error;
    bool podReadable = true;
    {
        // The inner block closes this table before openList opens the same file through Table1. If
        // the group filter fails, the marks are not cleared either, and the one error is shown.
        DbfTable pod;
        if (!pod.open(DataPath, QStringLiteral("POD.DBF"))) {
            showError(pod.errorText());
            podReadable = false;
        } else if ((m_filtered && !DepartmentTables::applyGroupFilter(pod, DepartmentGroupFilter, ChosenGroupCodes,
                                                                       &error)) ||
                   !DepartmentTables::clearMarks(pod, &error)) {
            showError(error);
        }
    }
    // Groups live in another file, so an unreadable POD.DBF does not stop them. For departments
    // the open is skipped, which spares a second message about the same file; Table1 then stays
    // inactive and Open closes the window.
    if (m_groups || podReadable)
        openList(m_groups ? QStringLiteral("BPOD.DBF") : QStringLiteral("POD.DBF"), m_filtered);
    if (m_groups)
        setWindowTitle(QStringLiteral("ВЫБОР ГРУППЫ"));
    DBGrid1->setFocus();
}

// Switches the grid to another table. False means that the file did not open; a filter that fails
// is reported, but the list is still shown.
bool TFormPoOtd::openList(const QString &file, bool filtered)
{
    // The model is detached before the table beneath it closes and comes back only after the
    // filter is set, so the grid does not read a closed or half-prepared table.
    DataSource1->setDataset(nullptr);
    // The close flushes what the grid posted.
    if (!Table1->close())
        showError(Table1->errorText());
    if (!Table1->open(DataPath, file)) {
        showError(Table1->errorText());
        return false;
    }
    QString error;
    if (filtered && !DepartmentTables::applyGroupFilter(*Table1, DepartmentGroupFilter, ChosenGroupCodes, &error))
        showError(error);
    DataSource1->setDataset(Table1);
    setupColumns();
    reloadGrid(0);
    return true;
}

void TFormPoOtd::setupColumns()
{
    const int size = SystemWindow::interfaceFontSize();
    // Before the first layout the viewport may have no useful width; the window's own width less
    // 30 stands in for it.
    const int gridWidth = DBGrid1->viewport()->width() > 100 ? DBGrid1->viewport()->width() : width() - 30;
    if (m_groups) {
        DataSource1->setColumns({QStringLiteral("BPOD"), QStringLiteral("BB_K")},
                                {QStringLiteral("Наименование групп"), QStringLiteral("КГР")});
        // The name column takes what the codes leave: with font size 10 and a grid of 600, it gets
        // 530 and the code 40. The three-column list gives 490, 40 and 40. A very narrow grid
        // still leaves 50 for the name.
        grid()->fitColumns({qMax(50, gridWidth - 7 * size), 4 * size});
    } else if (m_afterGroupStep) {
        // After a group step the departments show without their group.
        DataSource1->setColumns({QStringLiteral("POD"), QStringLiteral("B_KOD")},
                                {QStringLiteral("Наименование отделов"), QStringLiteral("КОТ")});
        grid()->fitColumns({qMax(50, gridWidth - 11 * size), 4 * size});
    } else {
        DataSource1->setColumns({QStringLiteral("POD"), QStringLiteral("B_KOD"), QStringLiteral("BB_K")},
                                {QStringLiteral("Наименование отделов"), QStringLiteral("КОТ"),
                                 QStringLiteral("КГР")});
        grid()->fitColumns({qMax(50, gridWidth - 11 * size), 4 * size, 4 * size});
    }
}

// A negative row means the table's current one. The row is clamped to the rows left: after the
// last of eight is deleted, row 7 becomes 6. An empty list gets no current row.
void TFormPoOtd::reloadGrid(int row)
{
    if (row < 0)
        row = Table1->isActive() ? Table1->currentRow() : 0;
    DataSource1->reload();
    const int rows = DataSource1->rowCount();
    if (rows > 0)
        setCurrentGridRow(qBound(0, row, rows - 1));
}

int TFormPoOtd::currentGridRow() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Moves the grid's cursor and the table's together, since commands read from the table what the
// user sees in the grid. A row out of range changes nothing.
void TFormPoOtd::setCurrentGridRow(int row)
{
    if (row < 0 || row >= DataSource1->rowCount())
        return;
    DBGrid1->setCurrentIndex(DataSource1->index(row, 0));
    DataSource1->setCurrentRow(row);
}

// Brings Table1 to the row selected in the grid before a command uses it; with nothing selected,
// the first row is taken. False means a closed or empty table, and callers must then stop.
bool TFormPoOtd::syncCurrent()
{
    if (!Table1->isActive() || Table1->recordCount() == 0)
        return false;
    int row = currentGridRow();
    if (row < 0)
        row = 0;
    return DataSource1->setCurrentRow(row);
}

void TFormPoOtd::showError(const QString &text)
{
    Seams::showMessage(text);
}

QString TFormPoOtd::nameField() const
{
    return m_groups ? QStringLiteral("BPOD") : QStringLiteral("POD");
}

// BB_K has two roles: in the group table it is the row's own code, in the department table it is
// the group the department belongs to.
QString TFormPoOtd::codeField() const
{
    return m_groups ? QStringLiteral("BB_K") : QStringLiteral("B_KOD");
}

// ---- commands ----

void TFormPoOtd::ToolButton3Click()
{
    // The button, Enter and a double click all arrive here, so an editor begins editing instead of
    // choosing.
    if (m_editAllowed) {
        N1Click();
        return;
    }
    if (!syncCurrent())
        return; // nothing to choose from
    if (m_groups)
        groupStep();
    else
        departmentChoice();
}

// Stores the chosen codes and names program-wide, then opens the next window by the first letter
// of WorkMode: "k" gives TDannForm, "t" gives TFormTab. With any other letter, the choice is only
// stored.
void TFormPoOtd::departmentChoice()
{
    DBGrid1->setUpdatesEnabled(false);
    const DepartmentTables::Choice c = DepartmentTables::departmentChoice(*Table1, m_marked > 0);
    DBGrid1->setUpdatesEnabled(true);
    // The choice works on the table directly and may leave it on another row, so the grid is moved
    // to wherever the table now stands.
    setCurrentGridRow(Table1->currentRow());
    ChosenDepartmentCodes = c.codes;
    ChosenDepartmentNames = c.names;

    QString className;
    if (WorkMode.startsWith(QLatin1Char('k'))) {
        className = QStringLiteral("TDannForm");
    } else if (WorkMode.startsWith(QLatin1Char('t'))) {
        QString error;
        // The totals must be written before the timesheet window opens. If that fails, the window
        // is not opened, though the choice above remains stored.
        if (!DepartmentTables::writeTimesheetTotals(
                DataPath, DepartmentTables::timesheetTableName(PeriodMonth, PeriodYear), ChosenDepartmentCodes,
                &error)) {
            showError(error);
            return;
        }
        className = QStringLiteral("TFormTab");
    }
    if (className.isEmpty())
        return;
    // The chooser stays open behind the list.
    if (WindowRegistry::mainWindow()) {
        WindowRegistry::openChild(className);
    } else if (QWidget *w = WindowRegistry::create(className, nullptr)) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}

// Keeps the chosen groups and turns this same window into the list of their departments.
void TFormPoOtd::groupStep()
{
    ChosenGroupCodes = DepartmentTables::groupChoice(*Table1, m_marked > 0);
    // Read now, because openList below replaces the group table in Table1, and the group's name
    // becomes the window title.
    const QString caption = Table1->text(QStringLiteral("BPOD"));
    // Without its "g", the mode now means departments, while the leading "k" still leads
    // departmentChoice to TDannForm.
    if (WorkMode == QLatin1String("kag"))
        WorkMode = QStringLiteral("kao");
    // These flags must change before openList, because setupColumns, nameField and codeField read
    // them.
    m_groups = false;
    m_afterGroupStep = true;
    m_filtered = true;
    setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
    // The marks counted so far belong to the group table and say nothing about the departments.
    m_marked = 0;
    openList(QStringLiteral("POD.DBF"), true);
}

void TFormPoOtd::ToolButton4Click()
{
    if (!syncCurrent())
        return;
    const int row = Table1->currentRow();
    QString error;
    // toggleMark reports by how much the number of marks changed; 0 means that nothing was stored.
    const int change = DepartmentTables::toggleMark(*Table1, &error);
    if (change == 0) {
        showError(error);
        return;
    }
    m_marked += change;
    reloadGrid(row);
}

// Reverses the mark on the rows of the list, so a second click brings back the former choice. A
// negative result means that the run stopped part way.
void TFormPoOtd::ToolButton2Click()
{
    if (!Table1->isActive())
        return;
    QString error;
    DBGrid1->setUpdatesEnabled(false);
    const int marked = DepartmentTables::invertAllMarks(*Table1, &error);
    DBGrid1->setUpdatesEnabled(true);
    if (marked < 0) {
        showError(error);
        // What was posted stays; count it again.
        int count = 0;
        // The recount leaves the table past its last row; reloadGrid(0) brings it back to a real
        // one.
        for (Table1->first(); !Table1->eof(); Table1->next())
            count += DepartmentTables::isMarked(*Table1) ? 1 : 0;
        m_marked = count;
    } else {
        m_marked = marked;
    }
    reloadGrid(0);
}

void TFormPoOtd::openPanel(PanelMode mode)
{
    // BitBtn2Click reads this mode to choose between a new row and a change. For groups, the code
    // field and the group picker are hidden, since a group's own code is shown in Edit3.
    m_panel = mode;
    Edit2->setVisible(!m_groups);
    LabelCode->setVisible(!m_groups);
    BitBtn3->setVisible(!m_groups);
    ComboBox1->setVisible(!m_groups);
    LabelGroupChoice->setVisible(!m_groups);
    Panel1->show();
    Edit1->setFocus();
}

void TFormPoOtd::closePanel()
{
    Panel1->hide();
    m_panel = PanelMode::Closed;
    // The remembered values belong to one editing session and must not be compared with the next
    // row.
    m_oldName.clear();
    m_oldCode.clear();
    m_oldGroup.clear();
    DBGrid1->setFocus();
}

// Fills the panel from the current row and remembers what it held; nothing is written until
// BitBtn2Click. For a group, Edit2 and Edit3 both receive BB_K.
void TFormPoOtd::N1Click()
{
    if (!m_editAllowed || !syncCurrent() || !WritableOrTold(Table1))
        return;
    Edit1->setText(Table1->text(nameField()));
    Edit2->setText(Table1->text(codeField()));
    Edit3->setText(Table1->text(QStringLiteral("BB_K")));
    ComboBox1->clear();
    // Taken from the fields rather than the table: Edit1 cuts a name at 40 characters, and an
    // untouched name must still compare as equal.
    m_oldName = Edit1->text();
    m_oldCode = Edit2->text();
    m_oldGroup = Edit3->text();
    openPanel(PanelMode::Editing);
}

// Opens the panel for a new row with a free code already filled in. No row is appended yet, so
// cancelling leaves the table as it was.
void TFormPoOtd::N2Click()
{
    if (!m_editAllowed || !WritableOrTold(Table1))
        return;
    const QString code = DepartmentTables::freeCode(*Table1, codeField());
    if (code.isEmpty()) {
        ShowNotice(QStringLiteral(" Все коды от 01 до 99 "), QStringLiteral(" уже заняты "), QString(), QString());
        return;
    }
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    ComboBox1->clear();
    m_oldName.clear();
    m_oldCode.clear();
    m_oldGroup.clear();
    // A group's code goes into Edit3, because BitBtn2Click writes BB_K from there.
    if (m_groups)
        Edit3->setText(code);
    else
        Edit2->setText(code);
    openPanel(PanelMode::Adding);
}

// Deletes the current row after a question, unless employees still carry its code. If the employee
// check itself fails, the row is kept.
void TFormPoOtd::N3Click()
{
    if (!m_editAllowed || !syncCurrent() || !WritableOrTold(Table1))
        return;
    const int row = Table1->currentRow();
    // The record number is kept across the modal question, and the table is put back on it before
    // anything is read or deleted.
    const int rec = Table1->recNo();
    TFormDelete::Ask();
    // The answer comes back as a Confirm request. It is taken on both paths; left pending, it
    // could be read as a command later.
    if (!Relay::confirmed()) {
        Relay::take(Relay::Confirm);
        return;
    }
    Relay::take(Relay::Confirm);
    if (!Table1->goToRecord(rec))
        return;
    const QString keyField = m_groups ? QStringLiteral("BB_K") : QStringLiteral("B_KOD");
    bool used = false;
    QString error;
    if (!DepartmentTables::employeesWith(DataPath, keyField, Table1->text(keyField), &used, &error)) {
        showError(error);
        return;
    }
    if (used) {
        ShowNotice(QStringLiteral(" В данном отделе "), QStringLiteral(" есть сотрудники "),
                   QStringLiteral(" Удаление невозможно! "), QString());
        return;
    }
    if (!Table1->deleteRecord())
        showError(Table1->errorText());
    // The same row number now shows the following entry, or the last one if the end of the list
    // was deleted.
    reloadGrid(row);
}

// True means that the picker has nothing to offer and the user has been told why. A table that
// cannot be opened counts the same, so callers only have to stop.
bool TFormPoOtd::noGroupsTold()
{
    DbfTable bpod;
    if (!bpod.open(DataPath, QStringLiteral("BPOD.DBF"))) {
        showError(bpod.errorText());
        return true;
    }
    if (bpod.recordCount() > 0)
        return false;
    // An empty picker would leave the user guessing: groups are made in
    // their own editor before a department can join one.
    ShowNotice(QStringLiteral(" Групп отделов еще нет "), QStringLiteral(" Добавьте группу в меню "),
               QStringLiteral(" Справочники → Группы отделов "), QString());
    return true;
}

// Fills the picker with "name/code" entries and opens it on the department's present group. Edit3
// changes only when ComboBox1Exit reads an entry.
void TFormPoOtd::BitBtn3Click()
{
    ComboBox1->clear();
    if (noGroupsTold()) {
        BitBtn3->setFocus();
        return;
    }
    DbfTable bpod;
    if (!bpod.open(DataPath, QStringLiteral("BPOD.DBF"))) {
        showError(bpod.errorText());
        return;
    }
    int selected = -1;
    const QString current = Edit3->text().trimmed();
    for (bpod.first(); !bpod.eof(); bpod.next()) {
        const QString code = bpod.text(QStringLiteral("BB_K"));
        // The count before addItem is the index that the entry is about to get. The first matching
        // code wins.
        if (!current.isEmpty() && selected < 0 && code.trimmed() == current)
            selected = ComboBox1->count();
        ComboBox1->addItem(bpod.text(QStringLiteral("BPOD")) + QLatin1Char('/') + code);
    }
    // Adding to an empty combo box makes its first entry current. Setting -1 when nothing matched
    // undoes that, so ComboBox1Exit does not assign a group nobody chose.
    ComboBox1->setCurrentIndex(selected);
    ComboBox1->setFocus();
    ComboBox1->showPopup();
}

// Copies the code of the selected entry into Edit3. It also runs when the box gains or loses the
// focus, so with no selection it must leave the group alone.
void TFormPoOtd::ComboBox1Exit()
{
    if (ComboBox1->currentIndex() < 0)
        return;
    // The code follows the last "/": a group name may hold one itself.
    const QString item = ComboBox1->currentText();
    // With "A/B/07" the last slash stands before "07", and the two characters after it are the
    // code.
    const int slash = item.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        Edit3->setText(item.mid(slash + 1, 2).trimmed());
}

// Checks the panel, then appends a new row or changes the current one. A changed department also
// changes the employee rows that repeat its name, code or group. On a refusal or an error the
// panel stays open with the values typed.
void TFormPoOtd::BitBtn2Click()
{
    if (m_panel == PanelMode::Closed || !Table1->isActive())
        return;
    const QString name = Edit1->text();
    const QString code = Edit2->text();
    const QString group = Edit3->text();
    // A department belongs to a group: its code is two digits, 01 to 99.
    if (!m_groups && !DepartmentTables::isGroupCode(group)) {
        // A blank group and a malformed one get different messages, but both lead back to the
        // button that opens the picker.
        if (group.trimmed().isEmpty()) {
            // With no group at all the picker could offer none.
            if (!noGroupsTold())
                ShowNotice(QStringLiteral(" Не указана группа отдела "),
                           QStringLiteral(" Выберите группу кнопкой \"....\" "), QString(), QString());
        } else {
            ShowNotice(QStringLiteral(" Номер группы - две цифры "), QStringLiteral(" от 01 до 99 "), QString(), QString());
        }
        BitBtn3->setFocus();
        return;
    }

    if (m_panel == PanelMode::Adding) {
        // The chain stops at the first refusal, and cancel then drops the unfinished row.
        const bool ok = Table1->append() && Table1->setValue(nameField(), name) &&
                        (m_groups ? Table1->setValue(QStringLiteral("BB_K"), group)
                                  : Table1->setValue(QStringLiteral("B_KOD"), code) &&
                                        Table1->setValue(QStringLiteral("BB_K"), group)) &&
                        Table1->post();
        if (!ok) {
            showError(Table1->errorText());
            Table1->cancel();
            return;
        }
        // Read after post and before the reload, so that the cursor lands on the new row.
        const int row = Table1->currentRow();
        closePanel();
        reloadGrid(row);
        return;
    }

    if (!syncCurrent())
        return;
    const int row = Table1->currentRow();
    // Compared with what the panel held when it opened, so saving without a change asks nothing
    // and leaves the employee rows alone.
    const bool moveGroup = group != m_oldGroup;
    const bool rename = name != m_oldName || code != m_oldCode;
    if (!m_groups) {
        // Both questions come before anything is written, so a refusal of
        // the second leaves no half-done change in the employee rows.
        if (moveGroup && !Table1->text(QStringLiteral("BB_K")).trimmed().isEmpty() &&
            AskQuestion(QStringLiteral("Вы меняете существующий номер группы"), QStringLiteral("Весь отдел будет"),
                        QStringLiteral("перемещен в новую группу"), QString()) != 1)
            return;
        if (rename && !Table1->text(QStringLiteral("B_KOD")).trimmed().isEmpty() &&
            AskQuestion(QStringLiteral("Вы меняете наименование отдела"), QStringLiteral("Весь отдел будет"),
                        QStringLiteral("переименован"), QString()) != 1)
            return;
    }
    // The employees' rows and the department's (or group's) own row as one
    // operation of the record journal: whichever write the disk refuses,
    // what was written goes back and the tables go on agreeing.
    const auto body = [&](QString *why) {
        if (!m_groups && moveGroup && !DepartmentTables::moveDepartmentToGroup(DataPath, code, group, why))
            return false;
        if (!m_groups && rename && !DepartmentTables::renameDepartment(DataPath, m_oldCode, code, name, why))
            return false;
        // The row with the remembered code; appended when another
        // workstation deleted it meanwhile.
        bool found = false;
        if (Table1->text(codeField()).trimmed() == m_oldCode.trimmed())
            found = true;
        else
            for (Table1->first(); !Table1->eof(); Table1->next())
                if (Table1->text(codeField()).trimmed() == m_oldCode.trimmed()) {
                    found = true;
                    break;
                }
        // Only the row holding the old code may be overwritten, so the search goes by code, not by
        // position.
        bool ok = found ? Table1->edit() : Table1->append();
        ok = ok && Table1->setValue(nameField(), name) && Table1->setValue(codeField(), code);
        if (ok && !m_groups)
            ok = Table1->setValue(QStringLiteral("BB_K"), group);
        ok = ok && Table1->post();
        if (!ok) {
            *why = Table1->errorText();
            Table1->cancel();
        }
        return ok;
    };
    // The journal must name each table the operation writes. Renaming a department lists POD.DBF
    // and DANN.DBF; a save without changes, or any save of a group, lists only the window's own
    // table.
    QStringList tables{QFileInfo(Table1->path()).fileName()};
    if (!m_groups && (moveGroup || rename))
        tables << QStringLiteral("DANN.DBF");
    QString error;
    if (!TableUndo::inOne(DataPath, QStringLiteral("OTDEL-XXXXXX.UND"), tables,
                          QStringLiteral("Изменение отдела не было закончено: прежние записи возвращены"), body, &error)) {
        // The records may have been put back on the disk beneath Table1, so it reads them again
        // before the message appears.
        Table1->refresh();
        showError(error);
        return;
    }
    closePanel();
    reloadGrid(row);
}

void TFormPoOtd::BitBtn1Click()
{
    closePanel();
}

// ---- window ----

void TFormPoOtd::FormActivate()
{
    // Once closed, the table is detached, and a late activation must not start commands on it.
    if (m_closed)
        return;
    answerRelayCommands();
}

// Gives back what FormCreate took: the menu item, the shared ChooserMode and the table.
void TFormPoOtd::FormClose(CloseAction &action)
{
    if (m_closed)
        return;
    // Set first, so that the destructor does not reset ChooserMode again after another window may
    // have set it.
    m_closed = true;
    if (Table1->isActive())
        Table1->setFilter(QString());
    setMainItemEnabled("N10", true);
    ChooserMode = 0;
    // The model lets go before the table closes, as in openList.
    DataSource1->setDataset(nullptr);
    if (!Table1->close())
        showError(Table1->errorText());
    action = CloseAction::Free;
}

// A key may come twice, first as ShortcutOverride and then as KeyPress. The switch only picks the
// command; the first event claims the key and the second runs it.
bool TFormPoOtd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ComboBox1) {
        // The focus events cover a picker left by keyboard or mouse without a fresh choice.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            ComboBox1Exit();
        return SystemChild::eventFilter(watched, event);
    }
    if (watched != DBGrid1 || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return SystemChild::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    std::function<void()> command;
    switch (key->key()) {
    case Qt::Key_Escape:
        // Closes the frame, not just the widget in it, so that no empty MDI window remains.
        command = [this] { QWidget *f = TableWindowFrame(this); f->close(); };
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = [this] { ToolButton3Click(); };
        break;
    case Qt::Key_R:
        // Where editing is not allowed, no command is set and the key goes on to the main window's
        // shortcuts.
        if (ctrl && m_editAllowed)
            command = [this] { N1Click(); };
        break;
    case Qt::Key_Insert:
        if (m_editAllowed)
            command = [this] { N2Click(); };
        break;
    case Qt::Key_X:
        if (ctrl && m_editAllowed)
            command = [this] { N3Click(); };
        break;
    default:
        break;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the window handles itself win over the main window's shortcuts.
        if (command)
            event->accept();
        // Claiming the key here makes Qt deliver it as an ordinary key press, so Ctrl+X reaches
        // N3Click and not the main window's shortcut.
        return command != nullptr;
    }
    if (command) {
        command();
        return true;
    }
    // No typing into the grid.
    if (!key->text().isEmpty() && key->text().at(0).isPrint() && !ctrl)
        return true;
    return SystemChild::eventFilter(watched, event);
}

void TFormPoOtd::keyPressEvent(QKeyEvent *event)
{
    // Escape pressed outside the grid, for instance in a panel field, arrives here and closes the
    // whole window, not only the panel.
    if (event->key() == Qt::Key_Escape) {
        QWidget *f = TableWindowFrame(this);
        f->close();
        return;
    }
    SystemChild::keyPressEvent(event);
}
