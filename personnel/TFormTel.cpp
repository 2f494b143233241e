/*
 * Shows a phone book table in an editable grid, fed by one SQL query that is rebuilt whenever the
 * letter or the all-records box changes. The grid's model only borrows that query, so the code
 * detaches the model before it drops or replaces the query. Handlers first commit a pending cell
 * edit, because what follows may re-read the table or destroy the query under the editor. Adding
 * and deleting go through the base class's row helpers, while the import from cards opens both
 * tables directly. Printing works on a sorted local copy.
 */
#include "TFormTel.h"
#include "shell/WindowPlaces.h"
#include "shell/DataGrid.h"

#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "shell/TableWindow.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/PathResolver.h"
#include "shell/ProcedureError.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TableCopy.h"
#include "shell/TableWorkers.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString TelFormName = QStringLiteral("FormTel");
const QString BookFile = QStringLiteral("TEL_KN.DBF");
constexpr int FioWidth = 25;

// The letter tabs all in sight: narrow tabs round their letters, so that
// the whole alphabet stands in the window's width without scrolling.
class LetterTabStyle : public QProxyStyle
{
public:
    // PM_TabBarTabHSpace is the horizontal padding added to a tab's text, so 10 pixels replace the
    // platform's value; other metrics pass through to the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

class LetterTabBar : public QTabBar
{
public:
    explicit LetterTabBar(QWidget *parent) : QTabBar(parent)
    {
        // QWidget::setStyle does not take ownership of the style. Parenting it to the tab bar
        // frees it together with the bar.
        auto *narrow = new LetterTabStyle;
        narrow->setParent(this);
        setStyle(narrow);
    }
};

void setMainPhoneButton(bool enabled)
{
    WindowRegistry::setToolButtonEnabled(QStringLiteral("ToolButtonTel"), enabled);
}

const QString DeletionLog = QStringLiteral("Delet.sdc");

// Appends an entry to the deletion log: the log's whole text, every line
// ending in CR LF, then the entry without a line end. *former gets the
// text it had; false with the reason when it cannot be written.
bool appendToDeletionLog(const QString &entry, QString *former, QString *error)
{
    // The read and the write share one try block: if the read throws, the write is skipped, so the
    // log is not replaced by the new entry alone.
    try {
        *former = ReadTextFile(DeletionLog);
        WriteTextFile(DeletionLog, *former + entry);
        return true;
    } catch (const ProcedureError &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace

const QStringList &TFormTel::letters()
{
    // Built once and returned by reference. The position in this list is also the tab index, so
    // the order must match the tabs. Ё, Й, Ъ, Ы and Ь have no tab; a name beginning with one of
    // them is reached through the all-records box.
    static const QStringList list = QStringLiteral("А Б В Г Д Е Ж З И К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Э Ю Я")
                                        .split(QLatin1Char(' '));
    return list;
}

TFormTel::TFormTel(QWidget *parent) : TableWindow(parent)
{
    setObjectName(TelFormName);
    setWindowTitle(QStringLiteral("Телефонная книжка"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", QStringLiteral("☎+"), QStringLiteral("Добавить записи из карточек"));
    CheckBox1 = new QCheckBox(QStringLiteral("Показывать все записи"), ToolBar1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ToolBar1->addSeparator();
    ToolBar1->addWidget(CheckBox1);

    TabControl1 = new LetterTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setExpanding(false);
    TabControl1->setUsesScrollButtons(false);
    TabControl1->setElideMode(Qt::ElideNone);
    // The tabs are filled before currentChanged is connected. The first addTab already makes a tab
    // current, and a handler running then would reach openQuery while m_db is still null.
    for (const QString &l : letters())
        TabControl1->addTab(l);
    TabControl1->setCurrentIndex(0);

    DBGridTel = new DataGrid(this);
    setTableGrid(DBGridTel);
    DBGridTel->setObjectName(QStringLiteral("DBGridTel"));
    DBGridTel->selectCells();
    DBGridTel->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridTel->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    DataSourceTel = new DatasetModel(nullptr, this);
    DataSourceTel->setObjectName(QStringLiteral("DataSourceTel"));
    DBGridTel->setModel(DataSourceTel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(TabControl1);
    layout->addWidget(DBGridTel, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The shortcuts are shown in the menu; the keys reach the window through
    // the main window's relay.
    N1 = PopupMenu1->addAction(QStringLiteral("Добавить"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    N2 = PopupMenu1->addAction(QStringLiteral("Удалить"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));

    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    // clicked fires on the operator's action but not on setChecked, so setting the box from code
    // does not reload the grid; that needs a call to CheckBox1Click.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { CheckBox1Click(); });
    connect(DBGridTel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridTel->viewport()->mapToGlobal(p)); });

    // The database object must exist before FormCreate, which runs the first query through it.
    m_db = std::make_unique<SqlDatabase>(DataPath);
    FormCreate();
}

TFormTel::~TFormTel()
{
    // The model must not outlive the query it shows.
    DataSourceTel->setDataset(nullptr);
    // FormClose has already enabled the button for a window closed normally. Doing it again here
    // could enable it while a book opened since then is still on screen.
    if (!m_closed)
        setMainPhoneButton(true);
}

void TFormTel::Register()
{
    RegisterTableWindow<TFormTel>(QStringLiteral("TFormTel"));
}

TFormTel *TFormTel::Open(QMdiArea *area)
{
    // The constructor has already run the query, so a null m_query tells ShowTableWindow that
    // opening failed. The caller gets null when the window was not shown.
    auto *w = new TFormTel;
    return ShowTableWindow(w, area, TelFormName, QRect(5, 10, 790, 450), w->m_query != nullptr) ? w : nullptr;
}

void TFormTel::FormCreate()
{
    Relay::take(Relay::Edit | Relay::FindNext | Relay::Confirm | Relay::ArchiveMove | Relay::Add | Relay::Index |
                Relay::Copy | Relay::Print);
    // Confirm is bound to deletion in this window, and Add to a new entry, the same handlers the
    // popup menu uses.
    setRelayCommands({
        {Relay::SaveWindow, [this] { SaveWindowPlaceOnRequest(this, TelFormName); }},
        {Relay::Confirm, [this] { N2Click(); }},
        {Relay::Add, [this] { N1Click(); }},
        Relay::clear(Relay::Confirm | Relay::Add | Relay::Edit),
        {Relay::Print, [this] { PrintBook(); }},
    });

    // The size is set before openQuery because the column widths are computed from the window's
    // width.
    resize(790, 450);
    setMainPhoneButton(false);

    DBGridTel->useFont(SystemWindow::interfaceFont());
    openQuery();
    DBGridTel->setFocus();
}

QString TFormTel::selectedLetter() const
{
    const int i = TabControl1->currentIndex();
    // A tab bar without a current tab reports -1; the first letter is used then, so the filter
    // never gets an empty prefix.
    return i >= 0 && i < letters().size() ? letters()[i] : letters().first();
}

bool TFormTel::openQuery()
{
    // The model lets go of the old query before it is destroyed. If the new one fails, the grid
    // stays without a dataset and m_query stays null, which Open reads as failure.
    DataSourceTel->setDataset(nullptr);
    m_query.reset();
    const QString table = SqlDatabase::quotedTable(BookFile);
    QString sql = QStringLiteral("SELECT FIO, TEL, TEL1, DA1, NOTE FROM ") + table;
    QVariantMap params;
    if (!CheckBox1->isChecked()) {
        sql += QStringLiteral(" WHERE FIO LIKE :letter");
        // The letter is bound as a parameter with a trailing wildcard: the tab "Б" gives "Б%", so
        // names starting with Б match. With the box checked there is no WHERE clause and the tab
        // has no effect on the rows.
        params.insert(QStringLiteral("letter"), selectedLetter() + QLatin1Char('%'));
    }
    sql += QStringLiteral(" ORDER BY FIO");
    m_db->setFolder(DataPath);
    m_query = m_db->query(sql, params, true);
    if (!m_query) {
        Seams::showMessage(m_db->errorText());
        return false;
    }
    DataSourceTel->setDataset(m_query.get());
    setupColumns();
    if (m_query->recordCount() > 0)
        goToRow(0);
    return true;
}

void TFormTel::setupColumns()
{
    // Widths in tenths of the window width.
    const int w = width() / 10;
    // Fields, titles and widths are matched by position, so a column has to be added to all three
    // lists and to the SELECT. PrintBook reuses m_fields for the printed columns.
    m_fields = {QStringLiteral("FIO"), QStringLiteral("TEL"), QStringLiteral("TEL1"), QStringLiteral("DA1"),
                QStringLiteral("NOTE")};
    m_titles = {QStringLiteral("Наименование, ФИО"), QStringLiteral("Тел-н"), QStringLiteral("Тел-н"),
                QStringLiteral("Адрес"), QStringLiteral("Примечания")};
    // At the initial width of 790, w is 79 and the columns get 158, 79, 79, 237 and 158. They take
    // 711 pixels, leaving about a tenth of the window free. The widths are worked out again with
    // each successful query.
    const int widths[] = {2 * w, w, w, 3 * w, 2 * w};
    DataSourceTel->setColumns(m_fields, m_titles);
    DBGridTel->fitColumns(QList<int>(std::begin(widths), std::end(widths)));
}

// ---- commands ----

void TFormTel::CheckBox1Click()
{
    // The edit is committed first, since openQuery destroys the query that the edited row belongs
    // to.
    commitGridEdit();
    openQuery();
}

// The new row starts with the current tab's letter as its name, which keeps it within that
// letter's filter. The same letter is used when all records are shown.
void TFormTel::N1Click()
{
    commitGridEdit();
    // The operator completes the new entry in the grid.
    if (appendRow([this](Dataset &d) { return d.setValue(QStringLiteral("FIO"), selectedLetter()); }))
        DBGridTel->setFocus();
}

void TFormTel::N2Click()
{
    commitGridEdit();
    // Nothing to delete in an empty view: no question, no log entry.
    const QString fio = syncCurrent() ? m_query->text(QStringLiteral("FIO")) : QString();
    // The log line is written with the deletion: when either fails, the
    // entry stays and the log says nothing of it.
    QString former;
    // Stays false when the callback was not run or the log could not be written; in both cases
    // there is no log text to restore.
    bool logged = false;
    const bool deleted = deleteCurrentRow({}, [&](QString *error) {
        logged = appendToDeletionLog(QStringLiteral("(Тел-") + Seams::today().toString(QStringLiteral("dd.MM")).left(5) +
                                         QLatin1Char(';') + fio + QLatin1Char(')'),
                                     &former, error);
        return logged;
    });
    // The entry was logged but the row was not deleted, so the log is put back to the text saved
    // in former. A failure here is only reported.
    if (logged && !deleted) {
        try {
            WriteTextFile(DeletionLog, former);
        } catch (const ProcedureError &e) {
            Seams::showMessage(QString::fromUtf8(e.what()));
        }
    }
}

void TFormTel::ToolButton3Click()
{
    commitGridEdit();
    DbfTable cards;
    if (!cards.open(DataPath, QStringLiteral("DANN.DBF"))) {
        Seams::showMessage(cards.errorText());
        return;
    }
    if (!cards.setFilter(QStringLiteral("metka<>'A'"))) {
        Seams::showMessage(cards.errorText());
        return;
    }
    DbfTable book;
    if (!book.open(DataPath, BookFile)) {
        Seams::showMessage(book.errorText());
        return;
    }
    // The names the book holds, upper case, as the table stores them.
    QStringList held;
    for (book.first(); !book.eof(); book.next())
        held << ChangeCase(book.text(QStringLiteral("FIO")), 1);
    const int fioField = book.fieldIndex(QStringLiteral("FIO"));
    // The length comes from the book's own field; 25 is the fallback when the table has no FIO
    // field.
    const int width = fioField >= 0 ? book.field(fioField).length : FioWidth;
    for (cards.first(); !cards.eof(); cards.next()) {
        // A name longer than the book's field is stored cut: compare what the
        // book can hold, or every press would add the card again.
        const QString fio = AllTrim(cards.text(QStringLiteral("FIO")).left(width));
        // An empty key would be a prefix of every held name, and in an empty book it would add a
        // blank entry.
        if (fio.isEmpty())
            continue;
        const QString key = ChangeCase(fio, 1);
        bool found = false;
        for (const QString &h : held) {
            // A prefix match is enough: a card "ИВАНОВ" is skipped when the book holds "ИВАНОВ
            // ИВАН", but a card "ИВАНОВ ИВАН" is added when the book holds only "ИВАНОВ".
            if (h.startsWith(key)) {
                found = true;
                break;
            }
        }
        if (found)
            continue;
        // The chain stops at the first step that fails. The unfinished row is then cancelled and
        // the import ends, while rows posted earlier remain in the book.
        const bool ok = book.append() && book.setValue(QStringLiteral("FIO"), fio) &&
                        book.setValue(QStringLiteral("TEL"), cards.text(QStringLiteral("TEL"))) &&
                        book.setValue(QStringLiteral("TEL1"), cards.text(QStringLiteral("TEL1"))) &&
                        book.setValue(QStringLiteral("DA1"), cards.text(QStringLiteral("DA1"))) && book.post();
        if (!ok) {
            Seams::showMessage(book.errorText());
            book.cancel();
            return;
        }
        // Remembering the new name keeps a second card with the same name from being added in this
        // run.
        held << key;
    }
}

void TFormTel::PrintBook()
{
    commitGridEdit();
    // A fresh, packed copy of the whole book in the working folder, in name
    // order, whatever letter is shown.
    CopyTableName = BookFile;
    // A copy not made is told there; the older local copy stays as it was.
    (void)CopyTableToWorkFolder(CopyTableName);
    // Sorting follows the copy because it is the local file that gets ordered and then handed to
    // the printing code.
    SortTableFile(BookFile, QString(), QStringLiteral("FIO"));
    SetPrintTable(BookFile, windowTitle());

    SetPrintColumns(DBGridTel, DBGridTel->columnModel(m_fields), GridPrintFonts{0, 0, true});
    RunPrintSettings(this);
    Relay::take(Relay::Print | Relay::Excel);
}

// ---- activation and closing ----

void TFormTel::FormActivate()
{
    // An activation that arrives after closing is ignored, as the query is already gone.
    if (m_closed)
        return;
    answerRelayCommands();
}

void TFormTel::FormClose(CloseAction &action)
{
    // The cleanup runs once even if closing is requested again. The order matters: commit while
    // the query lives, detach the model, then destroy the query.
    if (!m_closed) {
        m_closed = true;
        commitGridEdit();
        DataSourceTel->setDataset(nullptr);
        m_query.reset();
        setMainPhoneButton(true);
    }
    action = CloseAction::Free;
}
