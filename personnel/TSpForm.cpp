/*
 * Shows one table in a grid, with its columns, titles, widths and rights taken from the
 * description in CurrentBook. The constructor builds the widgets and ends in FormCreate, which
 * copies CurrentBook, registers the relay commands, opens the query and lays out the columns, so
 * the caller fills CurrentBook first. m_query owns the open table and the model only borrows it,
 * so the model is detached before the query is dropped. Toolbar, relay and keys lead to the same
 * methods; deleting, inserting and sorting first commit the open cell editor and depend on
 * refused().
 */
#include "personnel/TSpForm.h"

#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/PathResolver.h"
#include "shell/DataGrid.h"
#include "shell/NumberProcedures.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TableCopy.h"
#include "shell/TableWorkers.h"
#include "shell/TextProcedures.h"
#include "shell/TableWindow.h"
#include "shell/WindowRegistry.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cell editors report their keys to the window, which refuses a double quote.
class BookDelegate : public QStyledItemDelegate
{
public:
    // The filter is the window itself, so keys typed inside a cell editor pass through
    // TSpForm::eventFilter as well as those typed on the grid.
    BookDelegate(QObject *filter, QObject *parent) : QStyledItemDelegate(parent), m_filter(filter) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A null editor is a valid answer for a value that has no editor widget; it goes back to
        // the view as it is.
        if (editor)
            editor->installEventFilter(m_filter);
        return editor;
    }

private:
    QObject *m_filter;
};

const QString QuoteMessage = QStringLiteral(" Символ \" замените на одинарные кавычки ");

} // namespace

TSpForm::TSpForm(QWidget *parent) : TableWindow(parent)
{
    setObjectName(QStringLiteral("SpForm"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton1 = AddToolButton(ToolBar1, "ToolButton1", QStringLiteral("✕"), QStringLiteral("Удалить"),
                                this, &TSpForm::ToolButton1Click);
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", QStringLiteral("Сортировка"), QStringLiteral("Сортировка"),
                                this, &TSpForm::ToolButton3Click);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *search = new QHBoxLayout(Panel1);
    search->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel(QStringLiteral("Поиск по "), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    BitBtn1 = new QPushButton(QStringLiteral("Отказ"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Поиск"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    search->addWidget(Label1);
    search->addWidget(Edit1, 1);
    search->addWidget(BitBtn2);
    search->addWidget(BitBtn1);
    Panel1->hide();
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    Edit1->installEventFilter(this);

    DBGridSp1 = new DataGrid(this);
    setTableGrid(DBGridSp1);
    DBGridSp1->setObjectName(QStringLiteral("DBGridSp1"));
    DBGridSp1->selectCells();
    DBGridSp1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    // The view does not take ownership of a delegate, so the grid is given as its parent to have
    // it freed with the grid.
    DBGridSp1->setItemDelegate(new BookDelegate(this, DBGridSp1));
    DataSourceSp1 = new DatasetModel(nullptr, this);
    DataSourceSp1->setObjectName(QStringLiteral("DataSourceSp1"));
    DBGridSp1->setModel(DataSourceSp1);
    DBGridSp1->installEventFilter(this);
    // setModel gives the grid a new selection model, so this connection must come after it.
    // Requiring a valid previous index leaves out the moment the first cell becomes current, and
    // the caption keeps the plain book name until the user really changes column.
    connect(DBGridSp1->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (current.isValid() && previous.isValid())
                    DBGridSp1ColEnter();
            });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1);
    layout->addWidget(DBGridSp1, 1);

    // Must stay last: FormCreate uses the grid, the model and the panel made above. Called from a
    // constructor, it runs this class's version even if a derived class overrides it.
    FormCreate();
}

TSpForm::~TSpForm()
{
    // m_query is a member and dies before the child objects do, so the model has to let go of it
    // here.
    DataSourceSp1->setDataset(nullptr);
}

TSpForm *TSpForm::Open(QMdiArea *area)
{
    auto *w = new TSpForm;
    PlaceTableWindow(w, area, QRect(10, 50, 790, 375));
    return w;
}

void TSpForm::FormCreate()
{
    setRelayCommands({
        {Relay::Confirm, [this] { BitBtnSpDelClick(); }},
        Relay::clear(Relay::Confirm),
        // The first find next shows the search panel.
        {Relay::FindNext,
         [this] {
             // isHidden tells whether the panel itself was hidden; isVisible would also be false
             // while the whole window is not yet shown. The first command only opens the panel,
             // the next one sets the label and moves the focus there.
             if (Panel1->isHidden())
                 Panel1->show();
             else
                 Find();
             Relay::take(Relay::FindNext);
         }},
        {Relay::Print, [this] { PrintBook(); }},
    });
    // From here on the window works from its own copy.
    m_book = CurrentBook;
    setWindowTitle(m_book.Nam);
    resize(790, 375);
    openQuery();
    buildColumns();
    // This stops typing in cells only. Deletion, insertion and sorting are stopped by refused().
    if (!IsBlank(m_book.rw))
        DBGridSp1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (m_query && m_query->recordCount() > 0)
        goToRow(0);
    Relay::take(Relay::Confirm | Relay::FindNext | Relay::Print);
}

// On failure the user is told, m_query stays null and the grid stays detached. The callers go on
// without looking at the result, so whatever follows has to test m_query.
bool TSpForm::openQuery()
{
    DataSourceSp1->setDataset(nullptr);
    m_query.reset();
    // The description was checked when the book was opened; a copy handed
    // over otherwise is checked again before it becomes a statement.
    if (!UserBooks::IsBareTableName(m_book.Dbase)) {
        Seams::showMessage(UserBooks::BadNameMessage(m_book.Dbase));
        return false;
    }
    SqlDatabase db(UserBooks::BookFolder(m_book));
    // The same two conditions as in refused(): a blank rw mark and a station number. If one
    // changes, the other must follow, or the commands and the query will disagree on whether the
    // book can be changed.
    const bool live = IsBlank(m_book.rw) && !StationNumber.trimmed().isEmpty();
    // A table name cannot be bound as a parameter, so it becomes part of the statement text; that
    // is why the name check above must come before this line.
    m_query = db.query(QStringLiteral("Select * From ") + SqlDatabase::quotedTable(m_book.Dbase), {}, live);
    if (!m_query) {
        Seams::showMessage(db.errorText());
        return false;
    }
    DataSourceSp1->setDataset(m_query.get());
    return true;
}

void TSpForm::buildColumns()
{
    m_fields.clear();
    m_titles.clear();
    if (!m_query)
        return;
    // TSpPolForm::openBook empties Fields when the description's Lan is empty, which leads here.
    if (IsBlank(m_book.Fields)) {
        // Every field under its own name, in the window's own font.
        for (int i = 0; i < m_query->fieldCount(); ++i) {
            m_fields << m_query->field(i).name;
            m_titles << m_query->field(i).name;
        }
        DataSourceSp1->setColumns(m_fields, m_titles);
        return;
    }
    const QFont font = SystemWindow::interfaceFont();
    DBGridSp1->useFont(font);
    // Three parallel lists: item i of each describes the same column. A missing title only gives
    // an empty heading, while a missing width counts as a bad number below.
    const QStringList names = UserBooks::ListItems(m_book.Fields);
    const QStringList titles = UserBooks::ListItems(m_book.Name);
    const QStringList widths = UserBooks::ListItems(m_book.len);
    QList<int> sizes;
    QString error;
    for (int i = 0; i < names.size(); ++i) {
        bool ok = false;
        // With names A, B, C and widths 40, x, 80, column A is built, B stops the loop and C is
        // never reached. A width list shorter than the names ends the same way, because value(i)
        // past the end is an empty string.
        const int width = widths.value(i).trimmed().toInt(&ok);
        if (!ok) {
            // The columns built so far stay.
            error = NotANumberMessage(widths.value(i));
            break;
        }
        const QString name = names[i].trimmed();
        // A described field that the table lacks is left out together with its title and width, so
        // m_fields, m_titles and sizes stay in step.
        if (m_query->fieldIndex(name) < 0)
            continue;
        m_fields << name;
        m_titles << titles.value(i);
        sizes << width;
    }
    DataSourceSp1->setColumns(m_fields, m_titles);
    DBGridSp1->fitColumns(sizes);
    if (!error.isEmpty())
        Seams::showMessage(error);
}

// Without a current cell the first column counts as current. With no columns at all the result is
// an empty string, which the sort takes as nothing to do.
QString TSpForm::currentField() const
{
    const QModelIndex current = DBGridSp1->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    return m_fields.value(column);
}

// A book that may not be changed here says so; true when refused.
bool TSpForm::refused()
{
    // Checked before the book's own mark, so a station without a number gets this message even for
    // a book that is read-only itself.
    if (StationNumber.trimmed().isEmpty()) {
        Seams::showMessage(QStringLiteral(" Режим для только просмотра "));
        return true;
    }
    if (!IsBlank(m_book.rw)) {
        Seams::showMessage(QStringLiteral(" Справочник только для просмотра "));
        return true;
    }
    return false;
}

// ---- commands ----

void TSpForm::ToolButton1Click()
{
    // Raises the same command that FormCreate binds to BitBtnSpDelClick, so the button and the
    // relay enter the deletion in the same state.
    Relay::set(Relay::Confirm);
    BitBtnSpDelClick();
}

void TSpForm::BitBtnSpDelClick()
{
    commitGridEdit();
    // refused() is handed over as a question for deleteCurrentRow to ask, not asked beforehand.
    deleteCurrentRow([this] { return !refused(); });
}

void TSpForm::InsertRow()
{
    commitGridEdit();
    if (!m_query || refused())
        return;
    // The new row is filled in in the grid.
    if (appendRow())
        DBGridSp1->setFocus();
}

void TSpForm::ToolButton3Click()
{
    commitGridEdit();
    const QString order = currentField();
    // refused() comes last because it shows a message; with no query or no usable column the
    // command ends silently.
    if (!m_query || order.isEmpty() || m_query->fieldIndex(order) < 0 || refused())
        return;
    const QString prefix = IsBlank(m_book.Net) ? QString() : DataPath;
    const QString base = m_book.Dbase.section(u'.', 0, 0);
    // For Dbase "TOWNS.DBF" the base is "TOWNS" and the file looked for is TOWNS.mdx, under
    // DataPath when the Net mark is set. A table with such an index file beside it is not sorted.
    if (QFileInfo(PathResolver::resolve(prefix + base + QStringLiteral(".mdx"))).isFile()) {
        Seams::showMessage(QStringLiteral(" Файл ") + prefix + m_book.Dbase + QStringLiteral(" индексирован "));
        return;
    }
    const QString field = currentField();
    // Taken before the model is detached, since the current cell is lost with the dataset. An
    // invalid index has column -1, which becomes 0, matching currentField().
    const int column = qMax(0, DBGridSp1->currentIndex().column());
    // The table must be closed while SortTableFile works on its file. m_fields and m_titles are
    // kept, so after reopening the same columns are set again without parsing the description.
    DataSourceSp1->setDataset(nullptr);
    m_query.reset();
    SortTableFile(prefix + AllTrim(base), QString(), order);
    openQuery();
    DataSourceSp1->setColumns(m_fields, m_titles);
    if (m_query && m_query->recordCount() > 0) {
        DBGridSp1->setCurrentIndex(DataSourceSp1->index(0, column));
        goToRow(0);
    }
    Q_UNUSED(field)
    Relay::take(Relay::Index);
}

// Follows the current column: caption and search label name its field, and text typed for the
// previous column is dropped.
void TSpForm::DBGridSp1ColEnter()
{
    const QString field = currentField();
    setWindowTitle(m_book.Nam + QStringLiteral("     ") + field);
    if (subWindow())
        subWindow()->setWindowTitle(windowTitle());
    Label1->setText(QStringLiteral("Поиск по ") + field + QStringLiteral(" = "));
    Edit1->clear();
}

// Does no searching: it names the current column and moves the focus to the input. FindAga does
// the search, on Enter or on the button.
void TSpForm::Find()
{
    Label1->setText(QStringLiteral("Поиск по ") + currentField() + QStringLiteral(" = "));
    Edit1->setFocus();
}

void TSpForm::BitBtn1Click()
{
    Panel1->hide();
    Edit1->clear();
}

void TSpForm::BitBtn2Click() { FindAga(); }

void TSpForm::FindAga()
{
    const QString typed = Edit1->text();
    // A blank input has to stop here: an empty prefix would equal the start of every value and
    // match the next row at once.
    if (IsBlank(typed) || !m_query)
        return;
    // Puts a value still being typed into the table first, so the search reads it as well.
    commitGridEdit();
    const QString field = currentField();
    const int f = m_query->fieldIndex(field);
    if (f < 0)
        return;
    const QString wanted = ChangeCase(AllTrim(typed), 1);
    const FieldDef def = m_query->field(f);
    QVariantList values;
    int found = -1;
    QString matched;
    // From the row after the current one to the end.
    for (int r = qMax(0, currentRow()) + 1; r < m_query->recordCount(); ++r) {
        // The search starts below the current row: from row 4 it begins at row 5, so repeating it
        // walks from match to match. A row that cannot be read is passed over.
        if (!m_query->rowValues(r, &values))
            continue;
        // Compares only the beginning: for a wanted text of 2 characters, the value "Ivanov" is
        // cut to "Iv". Both sides are trimmed and go through the same ChangeCase call, so neither
        // may be changed alone.
        const QString value = ChangeCase(AllTrim(Dataset::valueText(def, values.value(f))).left(wanted.size()), 1);
        if (value == wanted) {
            found = r;
            matched = value;
            break;
        }
    }
    if (found >= 0) {
        goToRow(found);
        // matched holds just the compared beginning of the value, after ChangeCase, not the whole
        // cell. The message for a failed search shows the text as typed.
        setWindowTitle(m_book.Nam + QStringLiteral("    Найдено значение ") + field + QStringLiteral(" = ") + matched);
    } else {
        goToRow(0);
        setWindowTitle(m_book.Nam + QStringLiteral("    Не найдено ") + field + QStringLiteral(" = ") + typed);
    }
    if (subWindow())
        subWindow()->setWindowTitle(windowTitle());
    // setFocus() without an argument gives Qt::OtherFocusReason, which eventFilter tests for.
    // Another reason would run DBGridSp1ColEnter, replacing the caption set above and clearing
    // Edit1.
    DBGridSp1->setFocus();
}

void TSpForm::PrintBook()
{
    commitGridEdit();
    // PrintNumericFields is shared with other code, so it is cleared before the job and again
    // after it, and no list leaks from one job into another.
    PrintNumericFields.clear();
    // Read before the job, as the Excel command is taken at the end.
    const bool excel = Relay::toExcel();
    // The export carries each column's font style; the print does not.
    GridPrintFonts fonts;
    fonts.styleCodes = excel;
    SetPrintColumns(DBGridSp1, DBGridSp1->columnModel(m_fields), fonts);
    // The print reads the working folder: a shared book goes there first.
    if (!IsBlank(m_book.Net))
        // A copy not made is told there; the older local copy stays as it was.
        (void)CopyTableToWorkFolder(m_book.Dbase);
    // The name goes without DataPath even for a shared book, because the working folder's copy is
    // printed. The current caption goes along, including any column name or search result it
    // shows.
    SetPrintTable(m_book.Dbase, windowTitle());
    if (excel)
        PrintNumericFields = QStringLiteral("ND,");
    RunPrintJob(this);
    Relay::take(Relay::Print | Relay::Excel);
    PrintNumericFields.clear();
}

// ---- activation and closing ----

void TSpForm::FormActivate()
{
    // After FormClose the query is gone, so a late activation must not answer commands.
    if (m_closed)
        return;
    if (!IsBlank(m_book.rw))
        DBGridSp1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    answerRelayCommands();
}

void TSpForm::FormClose(CloseAction &action)
{
    // The teardown runs once even if closing is asked for again. The commit comes first because it
    // still needs the open query.
    if (!m_closed) {
        m_closed = true;
        commitGridEdit();
        DataSourceSp1->setDataset(nullptr);
        m_query.reset();
    }
    action = CloseAction::Free;
}

// Receives events from the search field, the grid and, through BookDelegate, the cell editors.
// Returning true swallows the key.
bool TSpForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == Edit1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            FindAga();
            return true;
        }
        // An open cell editor is recognised by its parent, the grid's viewport. The search field
        // is left out, so a double quote can be typed there.
        const bool inGrid = watched == DBGridSp1 || (watched != Edit1 && watched->parent() == DBGridSp1->viewport());
        // Tested on the grid too, because with AnyKeyPressed the first typed character opens the
        // editor and would otherwise get into the cell.
        if (inGrid && key->text().contains(u'"')) {
            Seams::showMessage(QuoteMessage);
            return true;
        }
        if (watched == DBGridSp1 && key->key() == Qt::Key_Insert && !DBGridSp1->editing()) {
            InsertRow();
            return true;
        }
    }
    // The user entering the grid; the search's own return of the focus
    // keeps the caption it has just set.
    if (watched == DBGridSp1 && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::OtherFocusReason)
        DBGridSp1ColEnter();
    return TableWindow::eventFilter(watched, event);
}
