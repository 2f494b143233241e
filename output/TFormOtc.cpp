/*
 * Shows the report list held in OTCHETK.DBF as an editable grid and runs the chosen row's form
 * file through the script entry, straight or step by step. The constructor builds the controls and
 * ends with FormCreate, which refreshes the local table copy, opens the table and attaches the
 * model, in that order. Toolbar buttons and pop-up items share most handlers. Run and edit both go
 * through currentReportFile, which moves the table to the grid's row before reading the file name.
 * Station 1 works on the table under DataPath, the other stations on their copy in the work
 * folder.
 */
#include "TFormOtc.h"

#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "script/ScriptEntry.h"
#include "shell/RowExchange.h"
#include "shell/DataGrid.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString TableName = QStringLiteral("OTCHETK.DBF");
const QString ReportFolder = QStringLiteral("DOCUM\\FRMK\\");

TFormOtc::EditorLauncher &editorLauncher()
{
    // Built at the first call, so a launcher can be stored before any window exists, whatever the
    // order of static initialisation.
    static TFormOtc::EditorLauncher l;
    return l;
}

// The local copy is replaced only when no window has it open: another
// report list of this workstation may be editing it.
void copyToWorkFolder()
{
    // DataPath is joined without a separator here and in currentReportFile, so it has to end with
    // one.
    const QString src = PathResolver::resolve(DataPath + TableName);
    const QString dst = PathResolver::resolve(TableName);
    // When DataPath leads to the work folder, source and target are one file and there is nothing
    // to copy.
    if (!QFileInfo(src).isFile() || QFileInfo(src).absoluteFilePath() == QFileInfo(dst).absoluteFilePath())
        return;
    // An exclusive open fails while another window holds the table; the old copy then stays,
    // without a message. On the first start there is no local file to probe, so the copy goes
    // ahead at once. The probe leaves scope before the copy begins.
    if (QFileInfo(dst).isFile()) {
        DbfTable probe;
        if (!probe.open(QString(), TableName, OpenMode::Exclusive))
            return;
    }
    QString error;
    if (!SafeFile::copyAtomic(src, dst, &error))
        Seams::showMessage(error);
}

} // namespace

TFormOtc::TFormOtc(QWidget *parent) : TableWindow(parent), m_host(parent ? parent->window() : nullptr)
{
    setObjectName(QStringLiteral("FormOtc"));
    setWindowTitle(QStringLiteral("Отчетные формы"));
    // Replaces the host's text editor only if one was set; otherwise the host keeps its own.
    if (editorLauncher())
        m_host.launchers().textEditor = editorLauncher();

    ToolBar1 = new QToolBar(this);
    auto button = [this](const QString &text, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(ToolBar1);
        b->setText(text);
        b->setToolTip(hint);
        // SP_CustomBase serves here as the mark for "no icon": such a button shows its text, while
        // the two arrows show only the icon.
        if (icon != QStyle::SP_CustomBase) {
            b->setIcon(style()->standardIcon(icon));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButtonDel = button(QStringLiteral("Удалить"), QStringLiteral("Удалить"), QStyle::SP_CustomBase);
    ToolButtonRed = button(QStringLiteral("Редактировать"), QStringLiteral("Редактировать форму"), QStyle::SP_CustomBase);
    ToolButtonAdd = button(QStringLiteral("Добавить"), QStringLiteral("Добавить"), QStyle::SP_CustomBase);
    ToolButtonStep = button(QStringLiteral("По шагам"), QStringLiteral("По шагам"), QStyle::SP_CustomBase);
    ToolButtonRun = button(QStringLiteral("Создать отчет"), QStringLiteral("Создать отчет"), QStyle::SP_CustomBase);
    ToolButtonUp = button(QStringLiteral("Вверх"), QString(), QStyle::SP_ArrowUp);
    ToolButtonDown = button(QStringLiteral("Вниз"), QString(), QStyle::SP_ArrowDown);

    DBGrid1 = new DataGrid(this);
    setTableGrid(DBGrid1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out of the triggers because it runs the report.
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::SelectedClicked);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    auto item = [this](const QString &text, const QKeySequence &keys) {
        QAction *a = PopupMenu1->addAction(text);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // A shortcut limited to a widget and its children works only where the action is
            // added, so the grid needs it as well as the menu.
            DBGrid1->addAction(a);
        }
        return a;
    };
    NDel = item(QStringLiteral("Удалить"), QKeySequence(QStringLiteral("Ctrl+X")));
    NRed = item(QStringLiteral("Редактировать отчет"), QKeySequence(QStringLiteral("Ctrl+R")));
    NAdd = item(QStringLiteral("Добавить"), QKeySequence(QStringLiteral("Ctrl+V")));
    NStep = item(QStringLiteral("По шагам"), {});
    NRun = item(QStringLiteral("Создать отчет"), {});

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(ToolBar1);
    v->addWidget(DBGrid1);

    connect(ToolButtonDel, &QToolButton::clicked, this, [this] { ToolButtonDelClick(); });
    connect(ToolButtonRed, &QToolButton::clicked, this, [this] { ToolButtonRedClick(); });
    connect(ToolButtonAdd, &QToolButton::clicked, this, [this] { ToolButtonAddClick(); });
    connect(ToolButtonStep, &QToolButton::clicked, this, [this] { ToolButtonStepClick(); });
    connect(ToolButtonRun, &QToolButton::clicked, this, [this] { ToolButtonRunClick(); });
    connect(ToolButtonUp, &QToolButton::clicked, this, [this] { ToolButtonUpClick(); });
    connect(ToolButtonDown, &QToolButton::clicked, this, [this] { ToolButtonDownClick(); });
    connect(NDel, &QAction::triggered, this, [this] { ToolButtonDelClick(); });
    connect(NRed, &QAction::triggered, this, [this] { ToolButtonRedClick(); });
    connect(NAdd, &QAction::triggered, this, [this] { ToolButtonAddClick(); });
    // The pop-up item has its own handler, since it also unlocks delete and edit; the toolbar
    // button of the same name only runs the report.
    connect(NStep, &QAction::triggered, this, [this] { NStepClick(); });
    connect(NRun, &QAction::triggered, this, [this] { ToolButtonRunClick(); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    // Has to come last: it uses the grid, the buttons and the menu actions made above. Called from
    // a constructor, it runs this class's version even if a derived class overrides it.
    FormCreate();
}

TFormOtc::~TFormOtc()
{
    // Closed, and a failure told, by FormClose; here only when it never ran.
    if (m_table)
        (void)m_table->close();
}

void TFormOtc::registerWindow()
{
    WindowRegistry::registerWindow(QStringLiteral("TFormOtc"),
                                   [](QWidget *main) -> QWidget * { return new TFormOtc(main); });
}

// Reaches only windows built afterwards, as each constructor takes the launcher once.
void TFormOtc::setEditorLauncher(EditorLauncher launcher) { editorLauncher() = std::move(launcher); }

void TFormOtc::FormCreate()
{
    // 1. Design size; the saved layout, if any, follows at the first show.
    resize(qMax(200, MainClientWidth - 10), qMax(150, MainClientHeight - 10));

    // 2.
    Relay::take(Relay::Edit | Relay::FindNext | Relay::Confirm | Relay::ArchiveMove | Relay::Add | Relay::Index |
                Relay::Copy | Relay::Filter | Relay::CancelFilter);
    setRelayCommands({
        {Relay::SaveWindow,
         [this] {
             // Inside an MDI area the frame carries position and size, so the frame is what gets
             // saved; a free window saves itself.
             SystemWindow::saveLayout(subWindow() ? static_cast<QWidget *>(subWindow()) : this, layoutName());
             Relay::take(Relay::SaveWindow);
         }},
    });

    // 3.
    copyToWorkFolder();
    const bool main = StationNumber == u"1";

    // 4.
    const QFont font = SystemWindow::interfaceFont();
    const int size = SystemWindow::interfaceFontSize();
    DBGrid1->useFont(font);

    // 7. (before the columns, which need the fields)
    m_table = new DbfTable(this);
    // The work folder copy was refreshed above, before this open, because the window's own table
    // would otherwise hold the file during the probe. Edits on stations other than 1 go to that
    // copy and are overwritten by the next successful refresh.
    if (!m_table->open(main ? PathResolver::resolve(DataPath) : QString(), TableName))
        Seams::showMessage(m_table->errorText());
    m_model = new DatasetModel(m_table, this);

    // 5.
    QStringList names{QStringLiteral("NAME"), QStringLiteral("FIEL")};
    QStringList titles{QStringLiteral("Наименование"), QStringLiteral("Форма")};
    // Widths follow the interface font: at size 10 they are 250 and 100, plus 40 for NET on
    // station 1.
    QList<int> widths{25 * size, 10 * size};
    if (main) {
        names << QStringLiteral("NET");
        titles << QStringLiteral("PC");
        widths << 4 * size;
    }
    m_model->setColumns(names, titles);
    DBGrid1->setModel(m_model);
    // The design widths, widened to the titles and the names shown.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Goes from the model's column to its field name and then to the width of that name, so
        // widths stay right if the model's columns differ from the list; an unmatched column gets
        // 0.
        const int i = names.indexOf(m_table->isActive() ? m_table->field(m_model->fieldOfColumn(c)).name : QString());
        m_columnWidths << (i >= 0 ? widths.at(i) : 0);
    }
    DBGrid1->fitColumns(m_columnWidths);
    if (m_model->rowCount() > 0)
        setCurrentRow(0);

    // 6.
    if (SettingsLocked == u"1") {
        ToolButtonAdd->setEnabled(false);
        ToolButtonStep->setEnabled(false);
    }
    // Delete and edit wait for the pop-up "По шагам".
    ToolButtonDel->setEnabled(false);
    ToolButtonRed->setEnabled(false);
    NDel->setEnabled(false);
    NRed->setEnabled(false);
}

bool TFormOtc::event(QEvent *e)
{
    if (e->type() == QEvent::Show && !m_placed) {
        // Set once, so a window moved by the user is not put back at a later show. The base class
        // gets the event after the placement, which lets a saved layout override it. A client area
        // 1024 wide gives 1014; one 150 wide gives the minimum of 200.
        m_placed = true;
        if (QMdiSubWindow *sub = subWindow())
            sub->setGeometry(1, 1, qMax(200, MainClientWidth - 10), qMax(150, MainClientHeight - 10));
    }
    return TableWindow::event(e);
}

void TFormOtc::FormActivate()
{
    // The runner's result file starts empty for the reports of this list.
    if (QString error; !SafeFile::writeAtomic(PathResolver::resolve(QStringLiteral("SoobFrm")), QByteArray(), &error))
        Seams::showMessage(error);
    // Runs on each activation, after the result file has been emptied.
    answerRelayCommands();
}

void TFormOtc::FormClose(CloseAction &action)
{
    // The close flushes what the grid posted.
    if (m_table && !m_table->close())
        Seams::showMessage(m_table->errorText());
    // The window is freed even if the close failed; the user has only been told.
    action = CloseAction::Free;
}

bool TFormOtc::eventFilter(QObject *watched, QEvent *event)
{
    // Measured again over the rows in view once the grid has its size.
    if (watched == DBGrid1 && event->type() == QEvent::Show && !m_fitted) {
        // One time only, or each later show would undo column widths set by hand.
        m_fitted = true;
        DBGrid1->fitColumns(m_columnWidths);
    }
    return TableWindow::eventFilter(watched, event);
}

int TFormOtc::currentRow() const
{
    // Returns -1 for an empty list, which callers treat as "nothing to do". With rows but no
    // current cell, the first row counts as current.
    if (!m_model || m_model->rowCount() == 0)
        return -1;
    const int r = DBGrid1->currentIndex().row();
    return r >= 0 ? r : 0;
}

void TFormOtc::setCurrentRow(int row) { goToRow(row); }

QString TFormOtc::currentReportFile() const
{
    const int row = currentRow();
    // The table reads fields from its current record, so it must be moved to the grid's row first;
    // without this FIEL could come from another report.
    if (row < 0 || !m_model->setCurrentRow(row))
        return QString();
    return DataPath + ReportFolder + m_table->text(QStringLiteral("FIEL"));
}

void TFormOtc::runCurrent()
{
    // Handles waiting events, such as repaints, before the run. The row is read afterwards, so a
    // change of selection among them still counts.
    QApplication::processEvents();
    const QString file = currentReportFile();
    if (file.isEmpty())
        return;
    ScriptEntry::RunFormFile(m_host, file, 0);
}

// Leaves StepByStepRequested as the last run command set it.
void TFormOtc::DBGrid1DblClick() { runCurrent(); }

void TFormOtc::ToolButtonRunClick()
{
    StepByStepRequested = false;
    runCurrent();
}

void TFormOtc::ToolButtonStepClick()
{
    StepByStepRequested = true;
    runCurrent();
}

void TFormOtc::NStepClick()
{
    // The unlocking below comes after the run returns, happens even if no report was found, and
    // lasts as long as the window.
    ToolButtonStepClick();
    ToolButtonRed->setEnabled(true);
    ToolButtonDel->setEnabled(true);
    NRed->setEnabled(true);
    NDel->setEnabled(true);
}

void TFormOtc::ToolButtonRedClick()
{
    const QString file = currentReportFile();
    if (file.isEmpty())
        return;
    m_host.openTextEditor(file, ReadSetupValue(QStringLiteral("!S8")), QStringLiteral("10"), 0);
}

void TFormOtc::ToolButtonAddClick()
{
    if (!m_table->isActive() || !appendRow())
        return;
    DBGrid1->setFocus();
    // Opens the name cell for typing: NAME is the first column given to the model. Relies on the
    // appended row being current.
    DBGrid1->edit(m_model->index(currentRow(), 0));
}

void TFormOtc::ToolButtonDelClick()
{
    if (m_table->isActive())
        deleteCurrentRow();
}

void TFormOtc::exchangeWith(int offset)
{
    if (!m_table->isActive())
        return;
    const int row = currentRow();
    const int other = row + offset;
    // Stops at both ends of the list: with 5 rows, moving row 4 down gives 5 and moving row 0 up
    // gives -1, and both do nothing. An empty list has row -1 and stops here too.
    if (row < 0 || other < 0 || other >= m_model->rowCount())
        return;
    // Only these move; NET and znat keep their rows.
    QList<int> moving;
    for (const char *name : {"NAME", "FIEL", "PERI"}) {
        // A field the table lacks is skipped, so tables without PERI still work.
        const int i = m_table->fieldIndex(QString::fromLatin1(name));
        if (i >= 0)
            moving << i;
    }
    // A refused exchange (told, both rows as they were) keeps the cursor.
    if (!moving.isEmpty() && !ExchangeRows(*m_table, row, other, moving))
        return;
    // The cursor follows the moved report, so repeated clicks carry the same one further.
    setCurrentRow(other);
}

void TFormOtc::ToolButtonUpClick() { exchangeWith(-1); }

void TFormOtc::ToolButtonDownClick() { exchangeWith(1); }
