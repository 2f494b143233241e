#include "TFormSpr.h"
#include "shell/DataGrid.h"
#include "shell/DatePicker.h"

#include "NormComputation.h"
#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "shell/WindowPlaces.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/CommandRelay.h"
#include "platform/db/DatasetUndo.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TableCopy.h"
#include "shell/TableWorkers.h"
#include "shell/TableWindow.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int BookHeight = 460;

int mainTag() { return WindowRegistry::openBookTag(); }

void setMainTag(int tag) { WindowRegistry::setOpenBookTag(tag); }

bool tableFileExists(const QString &systemPath) { return QFileInfo(PathResolver::resolve(systemPath)).isFile(); }

// The holidays table is there and may be written; one that does not open
// is left to the sort to tell.
bool holidaysWritable()
{
    if (!tableFileExists(DataPath + QStringLiteral("PRAZ.DBF")))
        return false;
    DbfTable holidays;
    return !holidays.open(DataPath, QStringLiteral("PRAZ.DBF")) || !holidays.isReadOnly();
}


QString twoDigitText(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

const QRegularExpression &dayFieldPattern()
{
    static const QRegularExpression re(QStringLiteral("^D(0[1-9]|[12][0-9]|3[01])$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

// ---- creation and placement ----

TFormSpr::TFormSpr(QWidget *parent) : TableWindow(parent)
{
    setObjectName(QStringLiteral("FormSpr"));

    DBGridSpr = new DataGrid(this);
    setTableGrid(DBGridSpr);
    DBGridSpr->setObjectName(QStringLiteral("DBGridSpr"));
    DBGridSpr->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridSpr->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGridSpr->verticalHeader()->setVisible(false);
    DBGridSpr->horizontalHeader()->setMinimumSectionSize(8);
    // Narrow day and month columns clip their codes as a grid does, rather
    // than putting an ellipsis in place of the hours.
    DBGridSpr->setTextElideMode(Qt::ElideNone);
    DBGridSpr->setWordWrap(false);
    DBGridSpr->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGridSpr);

    TableSpr = new DbfTable(this);
    TableSpr->setObjectName(QStringLiteral("TableSpr"));
    DataSourceSpr = new DatasetModel(nullptr, this);
    DataSourceSpr->setObjectName(QStringLiteral("DataSourceSpr"));
    DBGridSpr->setModel(DataSourceSpr);
    // A new row left without a change is no row: leaving it drops it.
    connect(DBGridSpr->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                const int draft = DataSourceSpr->draftRow();
                if (draft >= 0 && previous.row() == draft && current.row() != draft)
                    DataSourceSpr->dropDraftRow();
            });

    PanelPraz = new QFrame(this);
    PanelPraz->setObjectName(QStringLiteral("PanelPraz"));
    PanelPraz->setFrameShape(QFrame::Panel);
    PanelPraz->setFrameShadow(QFrame::Raised);
    PanelPraz->setAutoFillBackground(true);
    PanelPraz->setGeometry(20, 30, 300, 112);
    DateTimePicker1 = new DatePicker(PanelPraz);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setGeometry(10, 10, 120, 24);
    Edit15 = new QLineEdit(PanelPraz);
    Edit15->setObjectName(QStringLiteral("Edit15"));
    Edit15->setMaxLength(25);
    Edit15->setGeometry(10, 42, 280, 24);
    BitBtn9 = new QPushButton(QStringLiteral("Сохранить"), PanelPraz);
    BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
    BitBtn9->setGeometry(10, 76, 130, 26);
    BitBtn10 = new QPushButton(QStringLiteral("Отказ"), PanelPraz);
    BitBtn10->setObjectName(QStringLiteral("BitBtn10"));
    BitBtn10->setGeometry(160, 76, 130, 26);
    // Enter walks on to "Сохранить"; Enter there saves, so a clerk who
    // goes on with "Добавить" never types into a holiday that was not saved.
    BitBtn9->setAutoDefault(true);
    BitBtn10->setAutoDefault(true);
    PanelPraz->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The shortcuts are shown in the menu; the keys themselves reach the
    // window through the main window's relay.
    N1 = PopupMenu1->addAction(QStringLiteral("Редактировать"));
    N1->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    N2 = PopupMenu1->addAction(QStringLiteral("Удалить"));
    N2->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    N3 = PopupMenu1->addAction(QStringLiteral("Добавить"));
    N3->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    N5 = PopupMenu1->addAction(QStringLiteral("Копировать"));
    N5->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    N5->setObjectName(QStringLiteral("N5"));

    connect(N1, &QAction::triggered, this, [this] { BitBtnSprRedClick(); });
    connect(N2, &QAction::triggered, this, [this] { BitBtnSprDelClick(); });
    connect(N3, &QAction::triggered, this, [this] { BitBtnSprInsClick(); });
    connect(N5, &QAction::triggered, this, [this] { CopyClick(); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(DBGridSpr, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { DBGridSprDblClick(index); });
    connect(DBGridSpr, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridSpr->viewport()->mapToGlobal(p)); });

    DBGridSpr->installEventFilter(this);
    DateTimePicker1->installEventFilter(this);
    Edit15->installEventFilter(this);

    FormCreate();
}

TFormSpr::~TFormSpr()
{
    // The model must not outlive the table it shows.
    DataSourceSpr->setDataset(nullptr);
}

void TFormSpr::Register()
{
    // A new base's norms book gets the current year at its first start.
    RegisterYearNormsStep();
    RegisterTableWindow<TFormSpr>(QStringLiteral("TFormSpr"));
}

TFormSpr *TFormSpr::Open(QMdiArea *area)
{
    auto *w = new TFormSpr;
    if (!area) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }
    // At the place of its book. An MDI child always has its frame and
    // caption, whatever border the window asks for: the caption names the
    // book, the frame moves and closes it.
    PlaceTableWindow(w, area, FitIntoClientArea(w->bookGeometry(), area->viewport()->size()));
    return w;
}

QString TFormSpr::bookFile() const
{
    switch (m_book) {
    case Calendars:
        return QStringLiteral("KAL.DBF");
    case Norms:
        return QStringLiteral("PROD.DBF");
    default:
        return QStringLiteral("PRAZ.DBF");
    }
}

QRect TFormSpr::bookGeometry() const
{
    if (m_book == Holidays)
        return QRect((800 - 345) / 2, 0, 345, BookHeight);
    return QRect(1, 0, 793, BookHeight);
}

void TFormSpr::FormCreate()
{
    Relay::take(Relay::FindNext | Relay::Confirm | Relay::Add | Relay::Copy | Relay::Edit | Relay::Index |
                Relay::Print);
    setRelayCommands({
        Relay::clear(Relay::Filter | Relay::CancelFilter),
        {Relay::Edit, [this] { BitBtnSprRedClick(); }, [this] { return m_book != Calendars; }},
        {Relay::Confirm, [this] { BitBtnSprDelClick(); }},
        // While the holiday panel waits the request stays raised: every
        // activation opens the panel afresh.
        {Relay::Add, [this] { BitBtnSprInsClick(); }},
        {Relay::Copy, [this] { CopyClick(); }},
        {Relay::Index, [this] { Rass(); }},
        Relay::clear(Relay::Confirm | Relay::Copy | Relay::Edit | Relay::FindNext),
        {Relay::Print, [this] { PrintBook(); }},
    });

    const int tag = mainTag();
    m_book = tag == Calendars || tag == Norms ? tag : Holidays;

    QFont font = SystemWindow::interfaceFont();
    if (m_book != Holidays)
        font.setPointSize(8);
    DBGridSpr->useFont(font, 4);
    Edit15->setFont(SystemWindow::interfaceFont());
    if (m_book == Holidays) {
        setWindowTitle(QStringLiteral(" Праздники "));
        DBGridSpr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        setWindowTitle(m_book == Calendars ? QStringLiteral(" Календари для табеля ")
                                           : QStringLiteral(" Продолжительность работы "));
        // A double click in the calendars writes a day code, so it does not
        // open the cell for typing there.
        QAbstractItemView::EditTriggers triggers =
            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
        if (m_book == Norms)
            triggers |= QAbstractItemView::DoubleClicked;
        DBGridSpr->setEditTriggers(triggers);
        N1->setEnabled(false);
    }
    resize(bookGeometry().size());

    if (openTable() && m_book == Holidays)
        goToRow(TableSpr->recordCount() - 1);
    DBGridSpr->setFocus();
}

void TFormSpr::setupColumns()
{
    QStringList fields, titles;
    QList<int> widths;
    auto add = [&](const QString &f, const QString &t, int w) {
        fields << f;
        titles << t;
        widths << w;
    };
    switch (m_book) {
    case Holidays:
        add(QStringLiteral("Data"), QStringLiteral("Дата"), 95);
        add(QStringLiteral("name_p"), QStringLiteral("Наименование"), 200);
        break;
    case Calendars:
        add(QStringLiteral("NOM"), QStringLiteral("NN"), 20);
        add(QStringLiteral("MET"), QStringLiteral("M"), 20);
        add(QStringLiteral("Data"), QStringLiteral("Дата"), 70);
        add(QStringLiteral("praz"), QStringLiteral("П"), 15);
        for (int d = 1; d <= 31; ++d)
            add(QStringLiteral("d") + twoDigitText(d), twoDigitText(d), 19);
        break;
    default:
        add(QStringLiteral("Dyear"), QStringLiteral("Год"), 60);
        add(QStringLiteral("Dwee"), QStringLiteral("Д/н"), 30);
        add(QStringLiteral("Dlit"), QStringLiteral("Ч/д"), 31);
        for (int m = 1; m <= 12; ++m) {
            add(QStringLiteral("d") + twoDigitText(m), twoDigitText(m), 25);
            add(QStringLiteral("h") + twoDigitText(m), QString(), 25);
        }
        break;
    }
    // Only the columns the table has; names as the table stores them.
    m_fields.clear();
    m_titles.clear();
    m_widths.clear();
    for (int i = 0; i < fields.size(); ++i) {
        const int f = TableSpr->fieldIndex(fields[i]);
        if (f < 0)
            continue;
        m_fields << TableSpr->field(f).name;
        m_titles << titles[i];
        m_widths << widths[i];
    }
    // An empty title would show the field name in the grid.
    QStringList shown = m_titles;
    for (QString &t : shown)
        if (t.isEmpty())
            t = QStringLiteral(" ");
    DataSourceSpr->setColumns(m_fields, shown);
    DBGridSpr->fitColumns(m_widths);
}

bool TFormSpr::openTable()
{
    if (TableSpr->isActive())
        return true;
    if (!TableSpr->open(QString(), DataPath + bookFile())) {
        showTableError();
        DataSourceSpr->setDataset(nullptr);
        return false;
    }
    DataSourceSpr->setDataset(TableSpr);
    setupColumns();
    return true;
}

void TFormSpr::closeTable()
{
    if (!TableSpr->isActive())
        return;
    TableSprBeforeClose();
    DataSourceSpr->setDataset(nullptr);
    // The close flushes what the grid posted.
    if (!TableSpr->close())
        showTableError();
}

void TFormSpr::TableSprBeforeClose()
{
    // A value typed into a new row adds it; a new row left as it came goes.
    commitGridEdit();
    DataSourceSpr->dropDraftRow();
    if (TableSpr->state() == Dataset::State::Edit || TableSpr->state() == Dataset::State::Insert) {
        if (!TableSpr->post()) {
            showTableError();
            TableSpr->cancel();
        }
    }
    setMainTag(0);
}

void TFormSpr::TableSprAfterPost()
{
    // The table writes every post into its file at once; the grid only
    // has to show the row again.
    DataSourceSpr->reload();
}

void TFormSpr::showTableError()
{
    const QString text = TableSpr->errorText();
    if (!text.isEmpty())
        Seams::showMessage(text);
}

// ---- grid position ----

bool TFormSpr::syncCurrent()
{
    if (currentRow() < 0 && DataSourceSpr->rowCount() > 0)
        DBGridSpr->setCurrentIndex(DataSourceSpr->index(0, 0));
    return TableWindow::syncCurrent();
}

void TFormSpr::reloadGrid(int row)
{
    DataSourceSpr->reload();
    goToRow(qBound(0, row, DataSourceSpr->rowCount() - 1));
}

// ---- relay ----

void TFormSpr::FormActivate()
{
    if (m_closed)
        return;
    answerRelayCommands();
}

// ---- commands ----

void TFormSpr::showPanel()
{
    PanelPraz->move(20, 30);
    PanelPraz->show();
    PanelPraz->raise();
    DateTimePicker1->setFocus();
}

void TFormSpr::BitBtnSprInsClick()
{
    if (!WritableOrTold(TableSpr)) {
        Relay::take(Relay::Add);
        return;
    }
    if (m_book == Holidays) {
        Edit15->clear();
        DateTimePicker1->setDate(Seams::today());
        showPanel();
        Relay::take(Relay::Edit);
        Relay::set(Relay::Add);
        m_panelAdding = true;
        return;
    }
    // The add is done here and now; a raised request would add again at
    // the next activation.
    Relay::take(Relay::Add);
    commitGridEdit();
    QVariantList values;
    if (m_book == Calendars) {
        // A provisional number no other calendar has, for the user to
        // replace by its own.
        const int f = TableSpr->fieldIndex(QStringLiteral("NOM"));
        qint64 number = 0;
        QVariantList row;
        for (int r = 0; r < TableSpr->recordCount(); ++r)
            if (f >= 0 && TableSpr->rowValues(r, &row) && f < row.size())
                number = qMax(number, row[f].toLongLong());
        if (f >= 0) {
            values.resize(TableSpr->fieldCount());
            values[f] = number + 1;
        }
    }
    showNewRow(values);
}

void TFormSpr::showNewRow(const QVariantList &values)
{
    // The table gets the row with the user's first change of it.
    DataSourceSpr->setDraftRow(values);
    const int row = DataSourceSpr->draftRow();
    if (row < 0)
        return;
    const QModelIndex at = DataSourceSpr->index(row, qMax(0, DBGridSpr->currentIndex().column()));
    DBGridSpr->setCurrentIndex(at);
    DBGridSpr->scrollTo(at);
    DBGridSpr->setFocus();
}

void TFormSpr::BitBtnSprRedClick()
{
    if (m_book == Calendars)
        return;
    if (m_book == Norms) {
        Relay::set(Relay::Edit);
        Relay::take(Relay::Add);
        return;
    }
    // Nothing to edit in an empty book.
    if (!syncCurrent() || !WritableOrTold(TableSpr))
        return;
    Edit15->setText(TableSpr->text(QStringLiteral("name_p")));
    const QDate d = TableSpr->date(QStringLiteral("Data"));
    DateTimePicker1->setDate(d.isValid() ? d : Seams::today());
    showPanel();
    Relay::set(Relay::Edit);
    Relay::take(Relay::Add);
    m_panelAdding = false;
}

void TFormSpr::BitBtnSprDelClick()
{
    if (DataSourceSpr->draftRow() >= 0 && currentRow() == DataSourceSpr->draftRow()) {
        DataSourceSpr->dropDraftRow(); // the table never held it
    } else if (TableSpr->isActive() && TableSpr->recordCount() > 0 && WritableOrTold(TableSpr)) {
        commitGridEdit();
        const int row = qMax(0, currentRow());
        TFormDelete::Ask();
        if (Relay::confirmed() && syncCurrent()) {
            // A deletion that reports failure after reaching the disk is
            // put back, so the book holds what the grid shows.
            QString error;
            if (!DatasetInOne(*TableSpr, QStringLiteral("UDAL-XXXXXX.UND"),
                              QStringLiteral("Удаление строки не было закончено: строка возвращена"),
                              [this](QString *why) {
                                  if (TableSpr->deleteRecord())
                                      return true;
                                  *why = TableSpr->errorText();
                                  return false;
                              },
                              &error))
                Seams::showMessage(error);
            reloadGrid(row);
        }
    }
    Relay::take(Relay::Confirm);
}

void TFormSpr::CopyClick()
{
    if (!TableSpr->isActive() || TableSpr->recordCount() == 0 || !WritableOrTold(TableSpr))
        return;
    commitGridEdit();
    if (!syncCurrent())
        return;
    QVariantList values;
    if (!TableSpr->rowValues(TableSpr->currentRow(), &values))
        return;
    showNewRow(values);
}

void TFormSpr::BitBtn9Click()
{
    // The panel's own mode decides: the program-wide flag may have been
    // cleared by another window in between, and an add must never turn into
    // overwriting the current holiday.
    // The holiday posted as one operation of the record journal: a post
    // that reports failure after reaching the disk goes again, so the book
    // holds what the grid shows.
    QString error;
    const bool done = TableSpr->isActive()
                      && DatasetInOne(*TableSpr, QStringLiteral("PRAZ-XXXXXX.UND"),
                                      QStringLiteral("Запись праздника не была закончена: прежние записи возвращены"),
                                      [&](QString *why) {
                                          bool ok = m_panelAdding ? TableSpr->append()
                                                                  : syncCurrent() && TableSpr->edit();
                                          ok = ok && TableSpr->setValue(QStringLiteral("name_p"), Edit15->text())
                                               && TableSpr->setValue(QStringLiteral("Data"), DateTimePicker1->date())
                                               && TableSpr->post();
                                          if (!ok) {
                                              *why = TableSpr->errorText();
                                              TableSpr->cancel();
                                          }
                                          return ok;
                                      },
                                      &error);
    if (done) {
        TableSprAfterPost();
        reloadGrid(DataSourceSpr->rowOfRecNo(TableSpr->recNo()));
    } else {
        if (!error.isEmpty())
            Seams::showMessage(error);
        else
            showTableError();
        if (TableSpr->isActive())
            TableSprAfterPost();
    }
    PanelPraz->hide();
    Edit15->clear();
    DBGridSpr->setFocus();
    Relay::take(Relay::Edit | Relay::Add);
    m_panelAdding = false;
}

void TFormSpr::BitBtn10Click()
{
    PanelPraz->hide();
    Edit15->clear();
    DBGridSpr->setFocus();
    Relay::take(Relay::Edit | Relay::Add);
    m_panelAdding = false;
}

void TFormSpr::DBGridSprDblClick(const QModelIndex &index)
{
    if (m_book == Holidays) {
        BitBtnSprRedClick();
        return;
    }
    if (!index.isValid())
        return;
    // In the norms book the double click opens the cell for typing: where
    // the book cannot be written, the clerk hears why instead of nothing.
    if (m_book == Norms) {
        WritableOrTold(TableSpr);
        return;
    }
    const int f = DataSourceSpr->fieldOfColumn(index.column());
    if (f < 0)
        return;
    const QString name = TableSpr->field(f).name;
    QString code;
    if (dayFieldPattern().match(name).hasMatch())
        code = QStringLiteral("В#");
    else if (name.compare(QStringLiteral("PRAZ"), Qt::CaseInsensitive) == 0)
        code = QStringLiteral("*");
    else
        return;
    if (!WritableOrTold(TableSpr))
        return;
    commitGridEdit();
    if (!TableSpr->moveToRow(index.row()) || !TableSpr->edit() || !TableSpr->setValue(f, code)
        || !TableSpr->post()) {
        showTableError();
        TableSpr->cancel();
        return;
    }
    TableSprAfterPost();
    reloadGrid(index.row());
}

void TFormSpr::Rass()
{
    Relay::take(Relay::Index);
    if (m_book != Norms || !TableSpr->isActive())
        return;
    commitGridEdit();
    if (!syncCurrent())
        return;
    const int row = currentRow();
    // The holidays as they stand in the data folder, so that holidays
    // entered since the start-up count; the start-up copy when the data
    // folder has none.
    QSet<QDate> holidays;
    QString error;
    const bool shared = tableFileExists(DataPath + QStringLiteral("PRAZ.DBF"));
    const QString holidayTable = (shared ? DataPath : QString()) + QStringLiteral("PRAZ.DBF");
    if (!ReadHolidays(QString(), holidayTable, &holidays, &error)) {
        Seams::showMessage(error);
        return;
    }
    if (ComputeNormRow(*TableSpr, holidays, &error) == NormRowResult::Failed)
        Seams::showMessage(error);
    TableSpr->refresh();
    reloadGrid(row);
}

void TFormSpr::PrintBook()
{
    commitGridEdit();
    const int row = currentRow();
    PrintNumericFields.clear();
    SetPrintColumns(DBGridSpr, DBGridSpr->columnModel(m_fields));
    closeTable();
    SetPrintTable(bookFile(), windowTitle());
    // The print engine reads the working folder's copy: bring it up to what
    // the book holds now, edits of this session included.
    // A copy not made is told there; the older local copy stays as it was.
    (void)CopyTableToWorkFolder(bookFile());
    RunPrintJob(WindowRegistry::mainWindow(this));
    Relay::take(Relay::Print | Relay::Excel);
    if (m_closed)
        return;
    if (openTable())
        reloadGrid(row);
    PrintNumericFields.clear();
    // The book's table closed for the print and freed the reference-book
    // lock: from now on the main window opens a further editor beside this one.
}

// ---- closing ----

void TFormSpr::FormClose(CloseAction &action)
{
    if (!m_closed) {
        m_closed = true;
        closeTable();
        // The holidays are kept in date order whatever book was open. Where
        // they cannot be written nothing changed them here: nothing to order,
        // and nothing to tell on the way out.
        if (holidaysWritable())
            SortTableFile(DataPath + QStringLiteral("PRAZ"), QString(), QStringLiteral("DATA"));
        setMainTag(0);
    }
    action = CloseAction::Free;
}

// ---- keys ----

void TFormSpr::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    TableWindow::keyPressEvent(e);
}

bool TFormSpr::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == DBGridSpr)
            return DBGridSprKeyPress(key);
        if (watched == DateTimePicker1)
            return DateTimePicker1KeyPress(key);
        if (watched == Edit15)
            return Edit15KeyPress(key);
    }
    return TableWindow::eventFilter(watched, event);
}

bool TFormSpr::DBGridSprKeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !DBGridSpr->editing()) {
        closeWindow();
        return true;
    }
    // The holidays are changed through the panel only.
    if (m_book == Holidays && !e->text().isEmpty() && e->text().at(0).isPrint())
        return true;
    return false;
}

bool TFormSpr::DateTimePicker1KeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Edit15->setFocus();
        return true;
    }
    return false;
}

bool TFormSpr::Edit15KeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        BitBtn9->setFocus();
        return true;
    }
    return false;
}
