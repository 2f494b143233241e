/*
 * Lists the descriptions of the user's reference books and turns the current row into an open
 * TSpForm, a rebuilt table, a copy or a moved row. The grid works directly on the description
 * table in DataPath: m_table owns it, and TableSpPl1 points to it and is null when it could not be
 * opened or the window has closed. Commands call syncCurrent before they read fields, so that the
 * table stands on the grid's row with its edits saved. openBook passes the description on through
 * the shared CurrentBook, which TSpForm copies while it is constructed.
 */
#include "personnel/TSpPolForm.h"

#include "personnel/TSpForm.h"
#include "personnel/UserBooks.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/RowExchange.h"
#include "shell/DataGrid.h"
#include "shell/TableWindow.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TFormVopr.h"
#include "shell/TableCopy.h"
#include "shell/TextProcedures.h"
#include "shell/WindowPlaces.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ViewOnlyMessage = QStringLiteral(" Режим для только просмотра ");

// A set mark shows the mark picture on an empty cell (the mark's "*" when
// the picture is missing); a clear mark an empty cell.
class MarkDelegate : public QStyledItemDelegate
{
public:
    // Keeps the form rather than the picture, so MarkPicture is read at each painting and may be
    // loaded after the delegate is made.
    MarkDelegate(TSpPolForm *form) : QStyledItemDelegate(form), m_form(form) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool set = !IsBlank(index.data(Qt::DisplayRole).toString());
        if (!set || m_form->MarkPicture.isNull()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The cell is drawn from a copy of the option with its text emptied, so background and
        // selection look as usual and "*" does not show under the picture. initStyleOption must
        // run first, since it is what fills in the text.
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        p->drawPixmap(option.rect.topLeft() + QPoint(2, 3), m_form->MarkPicture);
    }

private:
    TSpPolForm *m_form;
};

QString trimmedText(const DbfTable &t, const QString &field) { return t.text(field).trimmed(); }

} // namespace

TSpPolForm::TSpPolForm(QWidget *parent) : TableWindow(parent)
{
    setObjectName(UserBooks::FormName);
    setWindowTitle(QStringLiteral("Справочники пользователя"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", QStringLiteral("✕"), QStringLiteral("Удалить"),
                                this, &TSpPolForm::ToolButton3Click);
    ToolButton4 = AddToolButton(ToolBar1, "ToolButton4", QStringLiteral("⊕"), QStringLiteral("Добавить и копировать"),
                                this, &TSpPolForm::ToolButton4Click);
    ToolBar1->addSeparator();
    ToolButton9 = AddToolButton(ToolBar1, "ToolButton9", QStringLiteral("↓"), QStringLiteral("Сдвинуть строку вниз"),
                                this, &TSpPolForm::ToolButton9Click);
    ToolButton11 = AddToolButton(ToolBar1, "ToolButton11", QStringLiteral("↑"), QStringLiteral("Сдвинуть строку вверх"),
                                 this, &TSpPolForm::ToolButton11Click);
    ToolBar1->addSeparator();
    ToolButton5 = AddToolButton(ToolBar1, "ToolButton5", QStringLiteral("Структура"), QStringLiteral("Структура"),
                                this, &TSpPolForm::ToolButton5Click);

    DBGridSpPl1 = new DataGrid(this);
    setTableGrid(DBGridSpPl1);
    DBGridSpPl1->setObjectName(QStringLiteral("DBGridSpPl1"));
    DBGridSpPl1->selectCells();
    DBGridSpPl1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The double click is the window's own command; typing edits the cell.
    DBGridSpPl1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    DataSourceSpPl1 = new DatasetModel(nullptr, this);
    DataSourceSpPl1->setObjectName(QStringLiteral("DataSourceSpPl1"));
    DBGridSpPl1->setModel(DataSourceSpPl1);
    DBGridSpPl1->installEventFilter(this);
    connect(DBGridSpPl1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { DBGridSpPl1DblClick(index.column()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGridSpPl1, 1);

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("Редактировать"));
    N2 = PopupMenu1->addAction(QStringLiteral("Удалить"));
    N2->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    N3 = PopupMenu1->addAction(QStringLiteral("Добавить"));
    N3->setShortcut(QKeySequence(QStringLiteral("Ins")));
    N4 = PopupMenu1->addAction(QStringLiteral("Индексировать"));
    // "Редактировать", "Добавить" and "Индексировать" carry no command.
    for (QAction *a : {N1, N3, N4})
        a->setEnabled(false);
    connect(N2, &QAction::triggered, this, [this] { ToolButton3Click(); });
    connect(DBGridSpPl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridSpPl1->viewport()->mapToGlobal(p)); });

    FormCreate();
}

TSpPolForm::~TSpPolForm()
{
    // The model is a child object and outlives the member m_table, so it must let go of the table
    // before the members are destroyed.
    DataSourceSpPl1->setDataset(nullptr);
}

void TSpPolForm::Register()
{
    RegisterTableWindow<TSpPolForm>(QStringLiteral("TSpPolForm"));
}

TSpPolForm *TSpPolForm::Open(QMdiArea *area)
{
    auto *w = new TSpPolForm;
    ShowTableWindow(w, area, UserBooks::FormName, QRect(1, 1, 790, 400));
    return w;
}

void TSpPolForm::FormCreate()
{
    setRelayCommands({
        {Relay::SaveWindow, [this] { SaveWindowPlaceOnRequest(this, UserBooks::FormName); }},
        {Relay::Confirm, [this] { BitBtnSpPolDelClick(); }},
        Relay::clear(Relay::Confirm),
    });
    resize(790, 400);
    MarkPicture = SystemWindow::loadPicture(QStringLiteral("glav.bmp"));
    // The working folder keeps a fresh copy; the list edits the shared table.
    CopyTableName = UserBooks::DescriptionTable;
    // What the main window's Button1 does; a copy not made is told there
    // and the older local copy stays as it was.
    (void)CopyTableToWorkFolder(CopyTableName);

    const QFont font = SystemWindow::interfaceFont();
    DBGridSpPl1->useFont(font);

    struct Column
    {
        const char *field;
        const char *title;
        int width;
    };
    // The order here is the order in the grid. Other code finds a column by its field name through
    // m_fields, so rows can be moved or left out without touching the double click or the mark
    // columns.
    static const Column columns[] = {
        {"Nom", "No", 40},         {"Nam", "Название справочника", 240}, {"Dbase", "Файл", 80},
        {"Net", "Сеть", 40},       {"Name", "Названия полей", 280},      {"Fields", "Поля", 280},
        {"len", "Ширина полей", 100}, {"Tip", "Типы полей", 280},       {"Filte", "Фильтр", 280},
        {"Lan", "Рус", 40},        {"rw", "Не ред", 40},
    };
    m_fields.clear();
    QStringList titles;
    QList<int> widths;
    for (const Column &c : columns) {
        // The read-only mark is the main workstation's.
        if (QLatin1String(c.field) == QLatin1String("rw") && StationNumber != u"1")
            continue;
        // m_fields, titles and widths grow together, so a column left out above is missing from
        // all three. Titles are decoded as UTF-8 because they are Cyrillic; field names are plain
        // ASCII.
        m_fields << QString::fromLatin1(c.field);
        titles << QString::fromUtf8(c.title);
        widths << c.width;
    }

    m_table = std::make_unique<DbfTable>();
    // If opening fails, TableSpPl1 stays null and the window still appears, with its columns but
    // no rows. Code that can run in that state has to test the pointer.
    if (!m_table->open(DataPath, UserBooks::DescriptionTable)) {
        Seams::showMessage(m_table->errorText());
        m_table.reset();
    } else {
        TableSpPl1 = m_table.get();
        DataSourceSpPl1->setDataset(TableSpPl1);
    }
    DataSourceSpPl1->setColumns(m_fields, titles);
    DBGridSpPl1->fitColumns(widths);
    // On stations other than "1" the rw column is absent, indexOf gives -1 and no delegate is set
    // for it.
    for (const QString &mark : {QStringLiteral("Net"), QStringLiteral("Lan"), QStringLiteral("rw")})
        if (const int c = int(m_fields.indexOf(mark)); c >= 0)
            DBGridSpPl1->setItemDelegateForColumn(c, new MarkDelegate(this));
    if (viewOnly())
        DBGridSpPl1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (TableSpPl1 && TableSpPl1->recordCount() > 0)
        goToRow(0);

    Relay::take(Relay::Edit | Relay::FindNext | Relay::Confirm | Relay::ArchiveMove | Relay::Add | Relay::Index |
                Relay::Copy | Relay::Filter | Relay::CancelFilter | Relay::Print);
}

// Turning off the grid's edit triggers stops only typing in cells, so the changing commands ask
// this themselves.
bool TSpPolForm::viewOnly() const { return StationNumber.trimmed().isEmpty(); }

bool TSpPolForm::syncCurrent()
{
    // Commits the open editor first; otherwise a command would read the row as it was before the
    // text still being typed.
    commitGridEdit();
    return TableWindow::syncCurrent();
}

// ---- commands ----

void TSpPolForm::ToolButton3Click()
{
    // The button raises the command that FormCreate binds to the same handler, so both ways in
    // meet the deletion with Confirm set.
    Relay::set(Relay::Confirm);
    BitBtnSpPolDelClick();
}

void TSpPolForm::BitBtnSpPolDelClick()
{
    // syncCurrent stands first because text() needs the table placed on a row. A description whose
    // rw is "*" is kept without a message; a view-only station is told, but only if the list has
    // rows.
    if (!syncCurrent() || TableSpPl1->text(QStringLiteral("rw")).trimmed() == u"*" || viewOnly()) {
        if (viewOnly() && TableSpPl1 && TableSpPl1->recordCount() > 0)
            Seams::showMessage(ViewOnlyMessage);
        // Taken on this early way out too, so a refused deletion does not leave Confirm standing.
        Relay::take(Relay::Confirm);
        return;
    }
    // The book's table itself stays.
    deleteCurrentRow();
}

// Appends a copy of the current description under the next number. In an empty list it appends a
// blank one.
void TSpPolForm::ToolButton4Click()
{
    if (!TableSpPl1)
        return;
    if (viewOnly()) {
        Seams::showMessage(ViewOnlyMessage);
        return;
    }
    QStringList values;
    const bool any = syncCurrent();
    // The values are collected now because last() below moves the table off the row being copied.
    for (const QString &f : UserBooks::DescriptionFields())
        values << (any ? TableSpPl1->text(f) : QString());
    QString last = QStringLiteral("0");
    if (any && TableSpPl1->last())
        last = TableSpPl1->text(QStringLiteral("Nom")).trimmed();
    if (last.isEmpty())
        last = QStringLiteral("0");
    // The number follows the last record, not the highest one: "12" gives "13". An empty list
    // gives "1", and so does a last value that is not a number, as toLongLong then returns 0.
    const QString nom = QString::number(last.toLongLong() + 1);
    // Added as every list adds a row: a post that reports failure takes
    // its row away again, so no copy stands that was said not made.
    if (!appendRow([&](Dataset &d) {
            // The first refused field ends the filling with false. Nom is written last, so none of
            // the copied values can replace the new number.
            for (int i = 0; i < values.size(); ++i)
                if (!d.setValue(UserBooks::DescriptionFields().at(i), values.at(i)))
                    return false;
            return d.setValue(QStringLiteral("Nom"), nom);
        }))
        return;
    goToRow(DataSourceSpPl1->rowCount() - 1);
}

void TSpPolForm::ToolButton9Click() { moveRow(1); }

void TSpPolForm::ToolButton11Click() { moveRow(-1); }

// step is 1 for down and -1 for up. The row keeps its place in the file and the contents of two
// neighbouring rows are exchanged instead.
void TSpPolForm::moveRow(int step)
{
    if (!syncCurrent())
        return;
    const int row = currentRow();
    // With 5 rows the last is row 4, and 4 + 1 equals the record count. The two end checks keep
    // row + step inside the table for the exchange below.
    if (step > 0 && row + 1 == TableSpPl1->recordCount()) {
        Seams::showMessage(QStringLiteral(" Конец справочника "));
        return;
    }
    if (step < 0 && row == 0) {
        Seams::showMessage(QStringLiteral(" Начало справочника "));
        return;
    }
    if (viewOnly()) {
        Seams::showMessage(ViewOnlyMessage);
        return;
    }
    // The lock mark belongs to the description and travels with it.
    QList<int> fields;
    // Only the fields named by MovedFields change places; any other field stays with its record.
    for (const QString &f : UserBooks::MovedFields())
        fields << TableSpPl1->fieldIndex(f);
    // A refused exchange (told, both rows as they were) keeps the cursor.
    const bool exchanged = ExchangeRows(*TableSpPl1, row, row + step, fields);
    // The exchange went past the model, so the grid is reloaded first and the cursor placed
    // afterwards.
    DataSourceSpPl1->reload();
    goToRow(exchanged ? row + step : row);
}

// Rebuilds the book's table from its description after a question. The read-only mark and the name
// are checked before asking, so the user is never asked about a rebuild that would then be
// refused.
void TSpPolForm::ToolButton5Click()
{
    if (!syncCurrent())
        return;
    if (viewOnly()) {
        Seams::showMessage(ViewOnlyMessage);
        return;
    }
    // Just the fields set below are handed to RebuildBook; the others stay at their defaults.
    BookDescription book;
    book.Dbase = trimmedText(*TableSpPl1, QStringLiteral("Dbase"));
    book.Fields = TableSpPl1->text(QStringLiteral("Fields"));
    book.Tip = TableSpPl1->text(QStringLiteral("Tip"));
    book.len = TableSpPl1->text(QStringLiteral("len"));
    book.Net = TableSpPl1->text(QStringLiteral("Net"));
    if (!IsBlank(TableSpPl1->text(QStringLiteral("rw")))) {
        Seams::showMessage(QStringLiteral(" Справочник только для просмотра "));
        return;
    }
    if (!UserBooks::IsBareTableName(book.Dbase)) {
        Seams::showMessage(UserBooks::BadNameMessage(book.Dbase));
        return;
    }
    // Only the answer 1 goes on; any other result leaves the table alone.
    if (AskQuestion(QStringLiteral(" Структура таблицы "), QStringLiteral(" ") + UserBooks::WithExtension(book.Dbase)
                        + QStringLiteral(" "),
                    QStringLiteral(" Перестроить по описанию? "), QString())
        != 1)
        return;
    QString error;
    // Replaced and Created are reported alike. The Busy text is put together here, while for
    // Failed the text comes from RebuildBook through error.
    switch (UserBooks::RebuildBook(book, &error)) {
    case RebuildOutcome::Replaced:
    case RebuildOutcome::Created:
        Seams::showMessage(QStringLiteral("Конец преобразования"));
        break;
    case RebuildOutcome::Busy:
        Seams::showMessage(QStringLiteral("База ") + UserBooks::WithExtension(book.Dbase)
                           + QStringLiteral(" занята другим пользователем, структура не изменена"));
        break;
    case RebuildOutcome::Failed:
        Seams::showMessage(error);
        break;
    }
}

// The name column opens the book and the mark columns switch their mark; a double click elsewhere
// does nothing. As the rw column exists only on station "1", that mark can be switched only there.
void TSpPolForm::DBGridSpPl1DblClick(int column)
{
    const QString field = m_fields.value(column);
    if (field == u"Nam")
        openBook();
    else if (field == u"Net" || field == u"Lan" || field == u"rw")
        toggleMark(field);
}

void TSpPolForm::toggleMark(const QString &field)
{
    if (!syncCurrent())
        return;
    if (viewOnly()) {
        Seams::showMessage(ViewOnlyMessage);
        return;
    }
    // Remembered because the reload below may lose the current row.
    const int row = currentRow();
    // An empty field becomes "*" and any other content becomes empty, so two double clicks bring
    // back a blank mark.
    const QString now = TableSpPl1->text(field);
    // The three steps stop at the first failure. The error text is shown before cancel drops the
    // begun edit, and the reload then shows what the table really holds.
    if (!TableSpPl1->edit() || !TableSpPl1->setValue(field, now.isEmpty() ? QStringLiteral("*") : QString())
        || !TableSpPl1->post()) {
        Seams::showMessage(TableSpPl1->errorText());
        TableSpPl1->cancel();
    }
    DataSourceSpPl1->reload();
    goToRow(row);
}

void TSpPolForm::openBook()
{
    if (!syncCurrent())
        return;
    BookDescription book;
    // Tied by position to the first ten names of DescriptionFields: 0 goes to Nam, 1 to Dbase, 9
    // to Net. Changing the order on one side alone would put values into the wrong members without
    // any error.
    QString *to[] = {&book.Nam, &book.Dbase, &book.Fields, &book.Name, &book.Tip,
                     &book.len, &book.Lan,   &book.Filte,  &book.rw,   &book.Net};
    for (int i = 0; i < 10; ++i)
        *to[i] = TableSpPl1->text(UserBooks::DescriptionFields().at(i));
    book.Dbase = book.Dbase.trimmed();
    // The name goes into a path and a statement: only a bare table name.
    if (!UserBooks::IsBareTableName(book.Dbase)) {
        Seams::showMessage(UserBooks::BadNameMessage(book.Dbase));
        return;
    }
    // TSpForm::openQuery checks this name again with the extension on it, so IsBareTableName has
    // to accept both forms.
    book.Dbase = UserBooks::WithExtension(book.Dbase);
    // Without the Lan mark the described columns are dropped, and TSpForm then shows every field
    // of the table under its own name.
    if (book.Lan.isEmpty()) {
        book.Fields.clear();
        book.Name.clear();
        book.Tip.clear();
        book.len.clear();
    }
    // The Net mark decides where the table is looked for: under DataPath when set, by its bare
    // name otherwise. Testing for the file here gives a message instead of an empty window.
    const QString shown = IsBlank(book.Net) ? book.Dbase : DataPath + book.Dbase;
    if (!QFileInfo(PathResolver::resolve(shown)).isFile()) {
        Seams::showMessage(QStringLiteral("Файл ") + shown + QStringLiteral(" не существует"));
        return;
    }
    // Must be set before Open, because the TSpForm constructor copies it. Later changes to
    // CurrentBook do not reach a window that is already open.
    CurrentBook = book;
    auto *frame = WindowRegistry::mdiArea();
    if (!frame && subWindow())
        frame = subWindow()->mdiArea();
    TSpForm::Open(frame);
}

// True lets the key go on to the grid, false makes eventFilter swallow it. A row whose met field
// is "*" cannot be edited; where the table has no such field, or there is no current row, the key
// passes.
bool TSpPolForm::DBGridSpPl1KeyPress()
{
    if (viewOnly() || !TableSpPl1)
        return false;
    const int row = currentRow();
    QVariantList values;
    const int met = TableSpPl1->fieldIndex(QStringLiteral("met"));
    if (row >= 0 && met >= 0 && TableSpPl1->rowValues(row, &values) && values.value(met).toString().trimmed() == u"*")
        return false;
    return true;
}

// ---- activation and closing ----

void TSpPolForm::FormActivate()
{
    if (m_closed)
        return;
    answerRelayCommands();
}

void TSpPolForm::FormClose(CloseAction &action)
{
    if (!m_closed) {
        m_closed = true;
        // The commit needs the table still open. After that the model is detached, TableSpPl1 is
        // cleared and the table is freed, so neither the model nor the pointer refers to a freed
        // table.
        commitGridEdit();
        DataSourceSpPl1->setDataset(nullptr);
        TableSpPl1 = nullptr;
        m_table.reset();
    }
    action = CloseAction::Free;
}

bool TSpPolForm::eventFilter(QObject *watched, QEvent *event)
{
    // While a cell is being edited this is skipped, so Escape closes the window only when no
    // editor is open.
    if (watched == DBGridSpPl1 && event->type() == QEvent::KeyPress && !DBGridSpPl1->editing()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key that carries text, or F2, could start an edit. Arrow keys have no text and pass
        // freely; Tab does carry text, so it is let through by name below to keep moving between
        // cells.
        const bool edits = !key->text().isEmpty() || key->key() == Qt::Key_F2;
        if (key->key() == Qt::Key_Escape) {
            closeWindow();
            return true;
        }
        if (edits && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && !DBGridSpPl1KeyPress())
            return true;
    }
    return TableWindow::eventFilter(watched, event);
}
