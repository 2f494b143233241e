/*
 * Browses folders for dBase table files and shows the chosen table in a grid, where it can be
 * edited, searched, filtered, sorted and printed. A click in the file list only stores the path in
 * BrowserCurrentFile; FOpen then opens it in Table1 and keeps the path in m_openFile, which
 * sorting, printing and reopening use. Menu, toolbar and relay commands lead to the same methods.
 * A step that closes Table1 first commits the grid edit and detaches DataSource1, and sorting and
 * printing attach it again through reopenTable. One panel serves both searching and creating
 * files.
 */
#include "TFormFilesDB.h"
#include "shell/NumberProcedures.h"
#include "shell/RowExchange.h"
#include "shell/WindowPlaces.h"
#include "shell/DataGrid.h"

#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "shell/TableWindow.h"
#include "output/TFormFilter.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TFormSoob.h"
#include "shell/TableWorkers.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

// These captions also carry state: BitBtn7Click compares the button's text with them to tell a
// search from a creation. The surrounding spaces count, so whoever shows the panel must put
// exactly one of these strings on BitBtn7.
const QString SearchCaption = QStringLiteral(" Начать поиск ");
const QString CreateCaption = QStringLiteral(" Создать ");

const QString FormName = QStringLiteral("FormFilesDB");

bool isTableName(const QString &path)
{
    return path.contains(QStringLiteral(".dbf")) || path.contains(QStringLiteral(".DBF"));
}


} // namespace

TFormFilesDB::TFormFilesDB(QWidget *parent) : TableWindow(parent)
{
    setObjectName(QStringLiteral("FormFilesDB"));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton12 = AddToolButton(bar, "ToolButton12", QStringLiteral("✚"), QStringLiteral("Создать новый файл"));
    ToolButton11 = AddToolButton(bar, "ToolButton11", QStringLiteral("▲"), QString());
    ToolButton14 = AddToolButton(bar, "ToolButton14", QStringLiteral("▼"), QString());
    CheckBox1 = new QCheckBox(QStringLiteral("   Все файлы"), bar);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("    Автопоиск"), bar);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    // Starts checked to agree with the read-only grid that FormCreate sets up; CheckBox2Click ties
    // the two together from then on.
    CheckBox2->setChecked(true);
    Label2 = new QLabel(bar);
    Label2->setObjectName(QStringLiteral("Label2"));
    bar->addSeparator();
    bar->addWidget(CheckBox1);
    bar->addWidget(CheckBox2);
    bar->addSeparator();
    bar->addWidget(Label2);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    DriveComboBox1 = new QComboBox(left);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DirectoryListBox1 = new QListWidget(left);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    FileListBox1 = new QListWidget(left);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    leftLayout->addWidget(DriveComboBox1);
    leftLayout->addWidget(DirectoryListBox1, 1);
    leftLayout->addWidget(FileListBox1, 2);
    left->setFixedWidth(200);

    DBGrid1 = new DataGrid(this);
    setTableGrid(DBGrid1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->hide();
    Table1 = new DbfTable(this);
    Table1->setObjectName(QStringLiteral("Table1"));
    // The model starts without a dataset and has one only while Table1 is open.
    DataSource1 = new DatasetModel(nullptr, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // Must come before the connection to selectionModel() below: setting a model gives the view a
    // new selection model, and a connection made to the earlier one would no longer hear column
    // changes.
    DBGrid1->setModel(DataSource1);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(right);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    auto *panelLayout = new QHBoxLayout(Panel1);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    BitBtn7 = new QPushButton(QStringLiteral("Начать поиск"), Panel1);
    BitBtn7->setObjectName(QStringLiteral("BitBtn7"));
    BitBtn2 = new QPushButton(QStringLiteral("Отказ"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    panelLayout->addWidget(Label1);
    panelLayout->addWidget(Edit1, 1);
    panelLayout->addWidget(BitBtn7);
    panelLayout->addWidget(BitBtn2);
    Panel1->hide();
    rightLayout->addWidget(Panel1);
    rightLayout->addWidget(DBGrid1, 1);

    auto *body = new QHBoxLayout;
    body->addWidget(left);
    body->addWidget(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("Просмотр базы"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("Удалить"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    N5 = PopupMenu1->addAction(QStringLiteral(" Создать"));
    N5->setObjectName(QStringLiteral("N5"));

    connect(N1, &QAction::triggered, this, [this] { FOpen(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(N5, &QAction::triggered, this, [this] { N5Click(); });
    connect(ToolButton12, &QToolButton::clicked, this, [this] { N5Click(); });
    connect(ToolButton11, &QToolButton::clicked, this, [this] { ToolButton11Click(); });
    connect(ToolButton14, &QToolButton::clicked, this, [this] { ToolButton14Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(DriveComboBox1, &QComboBox::activated, this, [this] { DriveComboBox1Change(); });
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this, [this] { DirectoryListBox1DblClick(); });
    connect(FileListBox1, &QListWidget::itemClicked, this, [this] { FileListBox1Click(); });
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this] { FOpen(); });
    // Arrow keys change the row without a click, and a click on the row that is already current
    // changes no row, so both signals are needed to catch every choice.
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this] { FileListBox1Click(); });
    // A scroll area reports the menu position in viewport coordinates, so it is mapped through the
    // viewport and not through the grid itself.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    FileListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(FileListBox1->viewport()->mapToGlobal(p)); });
    // A column change hides the panel and ends the running search.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] {
        hidePanel();
        // Label2 is the mark of a running search. Once it is blank, the next FindAga asks for a
        // new text instead of continuing in a column the text was not meant for.
        Label2->clear();
        if (Table1->isActive())
            setGridCaption();
    });
    // A press in a grid that already has the focus brings no focus event, so eventFilter alone
    // would miss it and N2Click could still take the file list for the place touched last.
    connect(DBGrid1, &QAbstractItemView::pressed, this, [this] { m_fileListFocused = false; });
    Edit1->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    FileListBox1->installEventFilter(this);

    // Runs last because it sets texts and states on the widgets, actions and table made above and
    // fills the lists.
    FormCreate();
}

// Table1 and DataSource1 are children of this window and are deleted after this body, in the base
// destructor. Detaching first keeps the model from holding a table that is already gone.
TFormFilesDB::~TFormFilesDB() { DataSource1->setDataset(nullptr); }

void TFormFilesDB::Register()
{
    RegisterTableWindow<TFormFilesDB>(QStringLiteral("TFormFilesDB"));
}

TFormFilesDB *TFormFilesDB::Open(QMdiArea *area)
{
    auto *w = new TFormFilesDB;
    // The size leaves 10 pixels of the client area free but does not go below 400 by 300: a client
    // width of 1000 gives 990, a width of 405 gives 400 and not 395.
    ShowTableWindow(w, area, FormName, QRect(1, 1, qMax(400, MainClientWidth - 10), qMax(300, MainClientHeight - 10)));
    return w;
}

void TFormFilesDB::FormCreate()
{
    // The table commands want a chosen file.
    const auto chosen = [] { return !IsBlank(BrowserCurrentFile); };
    // Ties each relay flag to the method that answers it. The condition reads BrowserCurrentFile
    // at the moment it is asked, not when this table is built, so a file clicked later counts.
    setRelayCommands({
        {Relay::SaveWindow,
         [this] {
             // This entry takes its own flag because the list of flags cleared at the end of the
             // table does not name SaveWindow.
             SaveWindowPlace();
             Relay::take(Relay::SaveWindow);
         }},
        {Relay::Edit, [this] { FOpen(); }},
        {Relay::Confirm, [this] { N2Click(); }},
        {Relay::FindNext, [this] { FindAga(); }, chosen},
        {Relay::Add, [this] { appendRow(); }, chosen},
        {Relay::ExactFilter, [this] { Filz(); }, chosen},
        {Relay::Filter, [this] { FiltO(); }, chosen},
        {Relay::CancelFilter, [this] { Filno(); }, chosen},
        {Relay::Index, [this] { Ind(); }, chosen},
        {Relay::Print, [this] { PrintTable(); }, chosen},
        Relay::clear(Relay::Confirm | Relay::Add | Relay::Copy | Relay::ArchiveMove | Relay::FindNext | Relay::Edit |
                     Relay::Index | Relay::Filter | Relay::CancelFilter | Relay::ExactFilter | Relay::Print |
                     Relay::Excel),
    });
    setWindowTitle(SystemWindow::byLanguage(QStringLiteral("Просмотр файлов"), QStringLiteral("Other bases"),
                                            QStringLiteral("Хар-хил базалар")));
    N1->setText(SystemWindow::byLanguage(QStringLiteral("Просмотр базы"), QStringLiteral("Edit"),
                                         QStringLiteral("Узгартириш")));
    N2->setText(SystemWindow::byLanguage(QStringLiteral("Удалить"), QStringLiteral("Cut"), QStringLiteral("Киркиш")));
    N5->setText(SystemWindow::byLanguage(QStringLiteral(" Создать"), QStringLiteral("Create"),
                                         QStringLiteral("Жамлаш")));
    BitBtn7->setText(SystemWindow::byLanguage(QStringLiteral("Начать поиск"), QStringLiteral("Find"),
                                              QStringLiteral("Кидирув")));
    BitBtn2->setText(SystemWindow::byLanguage(QStringLiteral("Отказ"), QStringLiteral("Cancel"),
                                              QStringLiteral("Кайтариш")));
    Label1->setText(SystemWindow::byLanguage(QStringLiteral("Поиск по "), QStringLiteral("Search by"),
                                             QStringLiteral("Кидирув")));
    // In other languages these three keep the Russian texts given in the constructor.
    if (InterfaceLanguage == QLatin1String("E")) {
        ToolButton12->setToolTip(QStringLiteral("Create"));
        CheckBox1->setText(QStringLiteral("   All files"));
        CheckBox2->setText(QStringLiteral(" Autofind  "));
    }

    // Conditions left here would leak into this window's first filter, since Filz joins both
    // BrowserExactFilter and FilterExpression to the condition it builds.
    FilterExpression.clear();
    FilterText.clear();
    Relay::take(Relay::Filter | Relay::CancelFilter | Relay::ExactFilter);
    BrowserExactFilter.clear();

    // Read once, so that the template test, the print check and the saved window place keep
    // referring to the same folder even if the process changes its working folder later.
    m_programFolder = QDir::currentPath();
    // Creation is offered only when the file chosen last, in a browser of
    // this run, was the program folder's own template.
    const bool template_ = BrowserCurrentFile == m_programFolder + QStringLiteral("/CREATE.DBF");
    N5->setEnabled(template_);
    ToolButton12->setEnabled(template_);
    // There are no rows to move until FOpen turns these buttons on. It does so before the table is
    // opened, so moveRow still checks for itself that a table is active.
    ToolButton11->setEnabled(false);
    ToolButton14->setEnabled(false);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The combo box reports a pick even when the entry is already current, so choosing this single
    // entry leads back to the root from any folder.
    DriveComboBox1->addItem(QStringLiteral("/"));
    showFolder(m_programFolder);

    Relay::take(Relay::Print);
    // Cleared only after the template test above has read what the previous browser left. From
    // here on the table commands have no chosen file until one is clicked.
    BrowserCurrentFile.clear();
    Edit1->clear();
}

// ---- folder and file lists ----

void TFormFilesDB::showFolder(const QString &folder)
{
    // absolutePath also folds "..", which is how the parent entry works: in /a/b a double click on
    // ".." passes /a/b/.. and m_folder becomes /a.
    m_folder = QDir(folder).absolutePath();
    fillLists();
}

void TFormFilesDB::fillLists()
{
    QDir dir(m_folder);
    DirectoryListBox1->clear();
    if (!dir.isRoot())
        DirectoryListBox1->addItem(QStringLiteral(".."));
    DirectoryListBox1->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    QDir files(m_folder);
    // QDir matches name filters without regard to case unless told otherwise, so this one pattern
    // also lists names ending in .DBF.
    if (!CheckBox1->isChecked())
        files.setNameFilters({QStringLiteral("*.dbf")});
    // Clearing and filling the list can change its current row. Without the block
    // FileListBox1Click would take that for a choice by the user and overwrite BrowserCurrentFile
    // or m_fileListFocused.
    FileListBox1->blockSignals(true);
    FileListBox1->clear();
    FileListBox1->addItems(files.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
    FileListBox1->blockSignals(false);
}

void TFormFilesDB::DriveComboBox1Change() { showFolder(DriveComboBox1->currentText()); }

void TFormFilesDB::DirectoryListBox1DblClick()
{
    QListWidgetItem *item = DirectoryListBox1->currentItem();
    if (!item)
        return;
    showFolder(QDir(m_folder).absoluteFilePath(item->text()));
}

void TFormFilesDB::FileListBox1Click()
{
    // Only notes the choice; the table that is open stays open. Without a current item the earlier
    // choice is kept, but the list still counts as the place touched last.
    QListWidgetItem *item = FileListBox1->currentItem();
    if (item)
        BrowserCurrentFile = QDir(m_folder).absoluteFilePath(item->text());
    m_fileListFocused = true;
}

void TFormFilesDB::CheckBox1Click() { fillLists(); }

void TFormFilesDB::CheckBox2Click()
{
    // The box works as the edit switch of the grid: checked, no key or click opens a cell editor.
    // FOpen does not touch the triggers, so the setting holds from one table to the next.
    DBGrid1->setEditTriggers(CheckBox2->isChecked()
                                 ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
}

// ---- the grid ----

QString TFormFilesDB::fieldName() const
{
    // With no current cell the column is -1 and qMax turns it into the first one. Grid columns are
    // not field numbers, so the model translates them. The result is empty when no table is active
    // or the column has no field, and callers must expect that.
    const int column = qMax(0, DBGrid1->currentIndex().column());
    const int f = DataSource1->fieldOfColumn(column);
    return f >= 0 && Table1->isActive() ? Table1->field(f).name : QString();
}

void TFormFilesDB::setGridCaption()
{
    setWindowTitle(QStringLiteral("   ") + BrowserCurrentFile + QStringLiteral("     ") + fieldName());
}


void TFormFilesDB::FOpen()
{
    // With all files listed the choice may be something other than a table; it is passed over
    // without a message and the open table stays as it is.
    if (IsBlank(BrowserCurrentFile) || !isTableName(BrowserCurrentFile))
        return;
    commitGridEdit();
    ToolButton11->setEnabled(true);
    ToolButton14->setEnabled(true);
    DBGrid1->show();
    // The pending edit is committed before this, while the model still has its table, and the
    // model lets go before the close so that the grid does not read from a closed table.
    DataSource1->setDataset(nullptr);
    // The close flushes what the grid posted.
    if (!Table1->close())
        Seams::showMessage(Table1->errorText());
    // The filter belonged to the table just closed. It is forgotten before the new one opens, or
    // reopenTable would later apply it to a table with other fields.
    m_filterOn = false;
    m_filterText.clear();
    if (!Table1->open(QString(), BrowserCurrentFile)) {
        m_openFile.clear();
        Seams::showMessage(Table1->errorText());
        return;
    }
    // From here the two paths may part: clicks in the file list move BrowserCurrentFile on, while
    // m_openFile keeps naming the table in the grid. It is empty after a failed open.
    m_openFile = BrowserCurrentFile;
    // Set by hand, as the focus event may not come in an inactive window. A delete command right
    // after opening then means a row and not the file.
    m_fileListFocused = false;
    DataSource1->setDataset(Table1);
    QFont font = DBGrid1->font();
    font.setFamily(SystemWindow::interfaceFont().family());
    DBGrid1->setFont(font);
    DBGrid1->fitColumns();
    goToRow(0);
    setGridCaption();
    DBGrid1->setFocus();
}

void TFormFilesDB::appendRow()
{
    if (!Table1->isActive())
        return;
    // The pending edit has to land in its own row before the append moves on to a new one.
    commitGridEdit();
    // A refused append is told there and adds nothing.
    (void)TableWindow::appendRow();
}

void TFormFilesDB::N2Click()
{
    hidePanel();
    if (IsBlank(BrowserCurrentFile))
        return;
    // What the user touched last, the file list or the grid, says what goes:
    // focus alone is not reliable where the window is not active.
    if (m_fileListFocused) {
        // The open table itself is never deleted this way.
        if (BrowserCurrentFile == m_openFile && Table1->isActive())
            return;
        ShowNotice(QStringLiteral("  Внимание! "), QStringLiteral(" Будет удален файл "), BrowserCurrentFile,
                   QString());
        Relay::set(Relay::Confirm, 3);
        // For a file under the program folder this is the path below that folder, cut to 20
        // characters: with the folder /work, the file /work/OLD.DBF gives "/OLD.DBF".
        WorkMode = BrowserCurrentFile.mid(m_programFolder.size()).left(20);
        TFormDelete::Ask();
        if (Relay::confirmed()) {
            if (QString error; !SafeFile::removeFile(BrowserCurrentFile, &error))
                Seams::showMessage(QStringLiteral(" Файл ") + BrowserCurrentFile + QStringLiteral(" не удален \n")
                                   + error);
            // Read again from the disk also when the removal failed, so the list shows what is
            // really there.
            fillLists();
        }
        // Taken whatever the answer was. This window ties the same flag to N2Click, so a flag left
        // standing could be answered as a new delete command.
        Relay::take(Relay::Confirm);
        return;
    }
    commitGridEdit();
    deleteCurrentRow();
}

// ---- the panel: search and create ----

void TFormFilesDB::hidePanel() { Panel1->hide(); }

// Works in two stages. With Label2 blank no search is running, so the panel opens and BitBtn7Click
// starts the search later. With Label2 filled the last text is searched again from the row below
// the current one, since starting on the current row would find the same match again.
void TFormFilesDB::FindAga()
{
    if (!Table1->isActive())
        return;
    if (IsBlank(Label2->text())) {
        Label1->setText(QStringLiteral("Поиск по ") + fieldName() + QStringLiteral(" = "));
        BitBtn7->setText(SearchCaption);
        Panel1->show();
        Edit1->setFocus();
        return;
    }
    search(currentRow() + 1, Edit1->text());
}

void TFormFilesDB::search(int fromRow, const QString &text)
{
    const QString name = fieldName();
    const int f = Table1->fieldIndex(name);
    if (f < 0)
        return;
    // Compares beginnings only: a key of 3 characters is held against the first 3 characters of
    // the trimmed value, both passed through the same ChangeCase. An empty key equals the empty
    // beginning of any value, so it stops at the first row tried.
    const QString key = ChangeCase(AllTrim(text), 1);
    // A current row of -1 starts at 0. The loop has no count of its own and ends when moveToRow
    // refuses a row past the last one.
    for (int row = qMax(0, fromRow); Table1->moveToRow(row); ++row) {
        const QString value = ChangeCase(AllTrim(Table1->text(f)).left(key.size()), 1);
        if (value == key) {
            goToRow(row);
            return;
        }
    }
    setWindowTitle(QStringLiteral("   ") + BrowserCurrentFile + QStringLiteral("    Не найдено ") + name +
                   QStringLiteral(" = ") + text);
    // Nothing was found, so the search counts as ended and the next FindAga opens the panel again
    // instead of repeating it.
    Label2->clear();
    goToRow(0);
}

void TFormFilesDB::BitBtn7Click()
{
    if (BitBtn7->text() == SearchCaption) {
        Relay::take(Relay::FindNext);
        // Filled before the search, because a search that finds nothing blanks it again. Filled
        // afterwards, it would mark a failed search as still running.
        Label2->setText(QStringLiteral("  Поиск по ") + fieldName() + QStringLiteral(" = ") + Edit1->text());
        // A first search includes the current row, unlike the repeat in FindAga, which starts one
        // row lower.
        search(currentRow(), Edit1->text());
        hidePanel();
    } else if (BitBtn7->text() == CreateCaption) {
        createTable();
    }
}

void TFormFilesDB::BitBtn2Click()
{
    hidePanel();
    Relay::take(Relay::FindNext);
    // Together with taking the flag this ends the search, so a later FindNext begins with a new
    // text.
    Label2->clear();
}

void TFormFilesDB::N5Click()
{
    Edit1->clear();
    Label1->setText(QStringLiteral("Создать файл "));
    BitBtn7->setText(CreateCaption);
    Panel1->show();
    Edit1->setFocus();
}

// Builds a new table from the one open in the grid, which serves as its description: each row
// stands for one field, with its name in file_n, its type letter in file_t and its width in
// file_w. Problems are reported and the panel is hidden; without an active table nothing happens.
void TFormFilesDB::createTable()
{
    const QString typed = Edit1->text();
    const QString name = AllTrim(typed);
    const QString ending = name.right(4);
    if (ending != QLatin1String(".DBF") && ending != QLatin1String(".dbf")) {
        setWindowTitle(QStringLiteral(" Неверное название файла ") + typed);
        hidePanel();
        return;
    }
    // A bare name belongs to the folder the list shows.
    const QString target = QDir(m_folder).absoluteFilePath(name);
    if (QFileInfo::exists(PathResolver::resolve(target))) {
        setWindowTitle(QStringLiteral(" Файл ") + typed + QStringLiteral(" существует "));
        hidePanel();
        return;
    }
    if (!Table1->isActive())
        return;
    // All three columns are checked before the first row is read, so the loop below can ask for
    // them by name.
    for (const char *needed : {"file_n", "file_w", "file_t"}) {
        if (Table1->fieldIndex(QString::fromLatin1(needed)) < 0) {
            Seams::showMessage(QStringLiteral("Поле ") + QString::fromLatin1(needed) +
                               QStringLiteral(" не найдено в ") + Table1->displayName());
            hidePanel();
            return;
        }
    }
    FieldDefs fields;
    for (Table1->first(); !Table1->eof(); Table1->next()) {
        const QString width = AllTrim(Table1->text(QStringLiteral("file_w")));
        bool ok = false;
        const int w = width.toInt(&ok);
        // One width that is not a number stops the whole creation. No file exists yet at this
        // point, as it is made only after the last row has been read.
        if (!ok) {
            Seams::showMessage(NotANumberMessage(width));
            hidePanel();
            return;
        }
        const QString fieldName = AllTrim(Table1->text(QStringLiteral("file_n")));
        const QString type = AllTrim(Table1->text(QStringLiteral("file_t")));
        // A row with another type letter adds no field. Numbers are at least 1 wide, and a date is
        // 8 wide whatever file_w says, as dBase stores it as eight digits. For F the decimals
        // follow from the width: 10 gives 2, 3 gives 1, and 2 or less gives 0.
        if (type == QLatin1String("C"))
            fields << FieldDef(fieldName, 'C', w);
        else if (type == QLatin1String("N"))
            fields << FieldDef(fieldName, 'N', qMax(1, w));
        else if (type == QLatin1String("D"))
            fields << FieldDef(fieldName, 'D', 8);
        else if (type == QLatin1String("F"))
            fields << FieldDef(fieldName, 'F', qMax(1, w), qMin(2, qMax(0, w - 2)));
    }
    QString error;
    if (!DbfTable::create(m_folder, name, fields, TableFormat::FoxPro, &error)) {
        Seams::showMessage(error);
        hidePanel();
        return;
    }
    setWindowTitle(QStringLiteral(" Файл ") + typed + QStringLiteral("  создан "));
    hidePanel();
    fillLists();
}

// ---- filters ----

bool TFormFilesDB::applyFilter(const QString &expression)
{
    commitGridEdit();
    // Noted before the reload, which may lose the current cell. Putting the column back matters
    // because fieldName, and with it search, sort and exact filter, goes by the current column.
    const int column = qMax(0, DBGrid1->currentIndex().column());
    if (!Table1->setFilter(expression, true)) {
        // The error is shown before setFilter is called again, since that call might replace the
        // text.
        Seams::showMessage(Table1->errorText());
        // The table keeps the filtering it had.
        Table1->setFilter(m_filterOn ? m_filterText : QString(), true);
        DataSource1->reload();
        return false;
    }
    // Recorded only once the table has accepted the expression, so the way back after a refusal
    // and reopenTable both work with one that was valid. An empty expression means no filter.
    m_filterText = expression;
    m_filterOn = !expression.isEmpty();
    DataSource1->reload();
    if (DataSource1->rowCount() > 0)
        DBGrid1->setCurrentIndex(DataSource1->index(0, column));
    goToRow(0);
    return true;
}

void TFormFilesDB::Filz()
{
    // The grid row and the table's own cursor are separate. The cursor is moved first because the
    // text and value below are read from the row it stands on.
    if (!Table1->isActive() || currentRow() < 0 || !Table1->moveToRow(currentRow()))
        return;
    const QString name = fieldName();
    const int f = Table1->fieldIndex(name);
    if (f < 0)
        return;
    setWindowTitle(QStringLiteral("   ") + BrowserCurrentFile + QStringLiteral("  Фильтр ") + name +
                   QStringLiteral(" = ") + AllTrim(Table1->text(f)));
    const QVariant v = Table1->value(f);
    QString value;
    switch (Table1->field(f).kind()) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Float:
        // An empty number equals only the empty constant.
        value = v.isNull() ? QStringLiteral("''") : NumberText::format(v.toDouble());
        break;
    case FieldKind::Date:
        // A date goes in quotes as day, month and year, so 5 March 2001 becomes '05.03.2001'; an
        // empty date becomes ''.
        value = QLatin1Char('\'') + (v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"))) +
                QLatin1Char('\'');
        break;
    case FieldKind::Text: {
        QString text = Table1->text(f);
        // A stored apostrophe must not end the constant.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        // With the doubling above, the text D'Arc ends up as 'D''Arc'.
        value = QLatin1Char('\'') + text + QLatin1Char('\'');
        break;
    }
    default:
        Seams::showMessage(QStringLiteral(" Фильтр по полю ") + name + QStringLiteral(" невозможен "));
        return;
    }
    const QString condition = name + QStringLiteral(" = ") + value;
    // Kept so that a condition the table refuses is dropped again and does not spoil the next
    // exact filter.
    const QString previous = BrowserExactFilter;
    // Each call narrows the result further. Choosing 30 in AGE gives "(AGE = 30)"; choosing 7 in
    // DEPT next gives "((AGE = 30)) and (DEPT = 7)".
    BrowserExactFilter = previous.isEmpty()
                             ? QStringLiteral("(") + condition + QStringLiteral(")")
                             : QStringLiteral("(") + previous + QStringLiteral(") and (") + condition +
                                   QStringLiteral(")");
    // An expression from the filter dialog is joined in as well, so the exact filter narrows that
    // selection instead of replacing it.
    const QString expression =
        IsBlank(FilterExpression) ? BrowserExactFilter
                                  : QStringLiteral("(") + BrowserExactFilter + QStringLiteral(") and (") +
                                        FilterExpression + QStringLiteral(")");
    // Set after the grid reloaded, which rewrites the caption.
    if (applyFilter(expression))
        setWindowTitle(QStringLiteral("   ") + BrowserCurrentFile + QStringLiteral("  Фильтр ") + BrowserExactFilter);
    else
        BrowserExactFilter = previous;
    Edit1->clear();
}

void TFormFilesDB::FiltO()
{
    if (!Table1->isActive())
        return;
    commitGridEdit();
    // The four lists run in parallel: one index means the same column in each, so they are emptied
    // together and every column taken adds one entry to each. Hidden columns and columns without a
    // field are left out.
    FilterFieldNames.clear();
    FilterFieldTitles.clear();
    FilterFieldTypes.clear();
    FilterLookupTables.clear();
    for (int c = 0; c < DataSource1->columnCount(); ++c) {
        if (DBGrid1->isColumnHidden(c))
            continue;
        const int f = DataSource1->fieldOfColumn(c);
        if (f < 0)
            continue;
        const FieldDef def = Table1->field(f);
        QString type;
        switch (def.kind()) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Float: type = QStringLiteral("N"); break;
        case FieldKind::Text: type = QStringLiteral("C"); break;
        case FieldKind::Date: type = QStringLiteral("D"); break;
        default: break;
        }
        FilterFieldNames << def.name;
        FilterFieldTitles << DataSource1->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        FilterFieldTypes << type;
        // There is no lookup table here, but the empty entry keeps this list in step with the
        // others.
        FilterLookupTables << QString();
    }
    FilterFieldCount = int(FilterFieldNames.size());
    // Reset before the dialog runs, so an acceptance from an earlier run cannot apply a filter
    // now.
    FilterAccepted = 0;
    RunFilterDialog(this);
    update();
    if (FilterAccepted == 1)
        applyFilter(FilterExpression);
    Relay::take(Relay::Filter | Relay::ExactFilter | Relay::CancelFilter);
}

void TFormFilesDB::Filno()
{
    Relay::take(Relay::CancelFilter | Relay::ExactFilter);
    BrowserExactFilter.clear();
    if (Table1->isActive()) {
        commitGridEdit();
        const QString kept = m_filterText;
        Table1->setFilter(QString(), true);
        m_filterOn = false;
        // The text outlives the filter but has no effect by itself: applyFilter and reopenTable
        // look at m_filterOn before they use it.
        m_filterText = kept;
        DataSource1->reload();
        goToRow(0);
    }
    setWindowTitle(QStringLiteral("   ") + BrowserCurrentFile);
    Edit1->clear();
}

// ---- sort, print, row moves ----

bool TFormFilesDB::reopenTable()
{
    // Opens m_openFile and not BrowserCurrentFile, as the user may have clicked another file
    // since. On failure the path is emptied and the model stays without a dataset. The filter is
    // set before the model is attached, and if the table refuses it, all rows are shown.
    if (!Table1->open(QString(), m_openFile)) {
        Seams::showMessage(Table1->errorText());
        m_openFile.clear();
        return false;
    }
    // The filtering comes back as it was before the table was closed.
    if (m_filterOn && !Table1->setFilter(m_filterText, true))
        m_filterOn = false;
    DataSource1->setDataset(Table1);
    goToRow(0);
    return true;
}

// A table with a production index (".mdx") keeps its order by that index:
// sorting or moving its rows is refused.
bool TFormFilesDB::indexed()
{
    // The index is looked for beside the table under the same base name: /data/STAFF.DBF leads to
    // /data/STAFF.mdx. The message is shown here, so callers just return when the answer is true.
    const QFileInfo file(m_openFile);
    const QString mdx = QDir(file.absolutePath()).filePath(TableNameWithoutExtension(file.fileName()) +
                                                          QStringLiteral(".mdx"));
    if (!QFileInfo::exists(PathResolver::resolve(mdx)))
        return false;
    Seams::showMessage(QStringLiteral(" Файл ") + m_openFile + QStringLiteral(" индексирован "));
    return true;
}

void TFormFilesDB::Ind()
{
    if (!Table1->isActive() || indexed())
        return;
    // The sort key is the field of the current column; a column without a field sorts nothing.
    const QString order = fieldName();
    if (order.isEmpty())
        return;
    commitGridEdit();
    // Sorting works on the file itself, so the pending edit is committed, the model detached and
    // the table closed before SortTableFile gets the path without its extension.
    DataSource1->setDataset(nullptr);
    const QFileInfo file(m_openFile);
    // A table whose posted rows could not be flushed is not sorted.
    if (Table1->close())
        SortTableFile(QDir(file.absolutePath()).filePath(AllTrim(TableNameWithoutExtension(file.fileName()))),
                      QString(), order);
    else
        Seams::showMessage(Table1->errorText());
    // Done whether or not the sort took place, so that the grid gets its table and filter back.
    reopenTable();
    Relay::take(Relay::Index);
}

void TFormFilesDB::PrintTable()
{
    if (!Table1->isActive())
        return;
    // The print engine reads the table by its bare name from the working
    // folder, so only a table of that very folder can be printed.
    const QFileInfo file(m_openFile);
    if (QDir::cleanPath(file.absolutePath()).compare(QDir::cleanPath(m_programFolder), Qt::CaseInsensitive) != 0) {
        Seams::showMessage(QStringLiteral("  Печать только из текущего каталога "));
        return;
    }
    commitGridEdit();
    PrintNumericFields.clear();
    // The columns have to be taken while the model still has its dataset, which the next line
    // removes.
    SetPrintColumns(DBGrid1, DBGrid1->columnModel());
    DataSource1->setDataset(nullptr);
    // Printed only as it stands on the disk.
    if (!Table1->close()) {
        Seams::showMessage(Table1->errorText());
        reopenTable();
        return;
    }
    // The bare name is enough after the folder check above, and the window caption goes along with
    // it, including what a filter has written there.
    SetPrintTable(file.fileName(), windowTitle());
    RunPrintJob(this);
    reopenTable();
    // Emptied before and after the job, so that entries from one print do not carry over into
    // another.
    PrintNumericFields.clear();
}

void TFormFilesDB::ToolButton11Click() { moveRow(-1); }
void TFormFilesDB::ToolButton14Click() { moveRow(1); }

// Swaps the values of the current row and its neighbour, so the order of
// the file changes; the cursor follows the moved row.
void TFormFilesDB::moveRow(int step)
{
    if (!Table1->isActive() || indexed())
        return;
    commitGridEdit();
    const int row = currentRow();
    const int other = row + step;
    // Keeps the move inside the shown rows: with 10 rows, moving row 0 up gives -1 and moving row
    // 9 down gives 10, and both are refused.
    if (row < 0 || other < 0 || other >= DataSource1->rowCount())
        return;
    const bool moved = ExchangeRows(*Table1, row, other);
    // Reloaded before the result is looked at, so the grid shows what the table holds after a
    // failed exchange too.
    DataSource1->reload();
    if (!moved)
        return;
    // The limit guards against a row count that became smaller with the reload.
    goToRow(qMin(other, DataSource1->rowCount() - 1));
}

void TFormFilesDB::SaveWindowPlace()
{
    // Saves the place of the frame around this window, under the same name that Open passes to
    // ShowTableWindow.
    WriteWindowPlace(FormName, TableWindowFrame(this)->geometry(), m_programFolder);
}

// ---- relay, keys, closing ----

void TFormFilesDB::FormActivate()
{
    // An activation can still arrive between closing and deletion; the table is closed by then, so
    // commands are no longer answered.
    if (m_closed)
        return;
    answerRelayCommands();
}

void TFormFilesDB::FormClose(CloseAction &action)
{
    // The flag lets the closing steps run once even if the close comes again. A failed flush is
    // reported but does not keep the window open.
    if (!m_closed) {
        m_closed = true;
        commitGridEdit();
        DataSource1->setDataset(nullptr);
        if (!Table1->close())
            Seams::showMessage(Table1->errorText());
    }
    action = CloseAction::Free;
}

void TFormFilesDB::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    TableWindow::keyPressEvent(e);
}

bool TFormFilesDB::eventFilter(QObject *watched, QEvent *event)
{
    // Only these two widgets move the mark. Focus going to Edit1 leaves it alone, so N2Click still
    // knows whether the list or the grid was used before.
    if (event->type() == QEvent::FocusIn && (watched == FileListBox1 || watched == DBGrid1))
        m_fileListFocused = watched == FileListBox1;
    if (event->type() == QEvent::FocusIn && watched == DBGrid1) {
        hidePanel();
        // Entering the grid also puts the file and field back into the caption, replacing messages
        // such as the one about a created file.
        if (Table1->isActive())
            setGridCaption();
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // While a cell is being edited, Escape belongs to the editor and must not close the window
        // with it.
        if (key->key() == Qt::Key_Escape && !(watched == DBGrid1 && DBGrid1->editing())) {
            closeWindow();
            return true;
        }
        // Enter in the text field does what BitBtn7 does, search or create. With an empty field it
        // does nothing, but the key is still consumed.
        if (watched == Edit1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (!Edit1->text().isEmpty())
                BitBtn7Click();
            return true;
        }
    }
    return TableWindow::eventFilter(watched, event);
}
