/*
 * Shows the staff schedule table in a grid and lets the user edit, add, copy, delete, reorder and
 * print its rows, or pick one position for a personnel card. The query result in m_query feeds
 * DataSource1, which feeds the grid, so the model is detached before the query is dropped and
 * attached again after a new one opens. Commands arrive as relay requests, answered on activation,
 * and work on the row that syncCurrent sets. Program-wide state such as ChooserMode, EditorMode
 * and CardPositionCode carries the mode in and the choice out, and closing resets the two modes.
 */
#include "TFormPoDol.h"
#include "RecordHandoff.h"

#include "forms/TFormHard.h"
#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "shell/RowExchange.h"
#include "shell/TableWindow.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/PathResolver.h"
#include "shell/WindowPlaces.h"
#include "shell/Colours.h"
#include "shell/DataGrid.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TFormSoob.h"
#include "shell/TableCopy.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString PoDolFormName = QStringLiteral("FormPoDol");
const QString ScheduleFile = QStringLiteral("DOL.DBF");

// Rows whose colour word is not blank draw their text in that colour,
// selected or not.
class ColourDelegate : public QStyledItemDelegate
{
public:
    ColourDelegate(std::function<QString(int)> colourOf, QObject *parent)
        : QStyledItemDelegate(parent), m_colourOf(std::move(colourOf))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option and its palette first; colours set before it would be
        // overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        // A colour word that gives no valid colour leaves the standard palette, so the row looks
        // like an uncoloured one.
        const QColor c = ColourOfField(m_colourOf(index.row()));
        if (!c.isValid())
            return;
        option->palette.setColor(QPalette::Text, c);
        option->palette.setColor(QPalette::HighlightedText, c);
    }

private:
    std::function<QString(int)> m_colourOf;
};

} // namespace

// ---- window ----

TFormPoDol::TFormPoDol(QWidget *parent) : TableWindow(parent), m_mode(ChooserMode == 5 ? 5 : 4)
{
    // m_mode is a copy taken at construction, where any value but 5 counts as 4. Later checks use
    // the copy, because ChooserMode is shared and goes back to 0 when a window closes.
    setObjectName(PoDolFormName);
    setWindowTitle(QStringLiteral(" Штатное расписание "));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton5 = AddToolButton(ToolBar1, "ToolButton5", QStringLiteral("↓"), QStringLiteral("Передвинуть на одну строку вниз"));
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", QStringLiteral("↑"), QStringLiteral("Передвинуть на одну строку вверх"));

    DBGrid1 = new DataGrid(this);
    setTableGrid(DBGrid1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->selectRows();
    DataSource1 = new DatasetModel(nullptr, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DBGrid1->setModel(DataSource1);
    // The delegate asks for the row's colour at paint time and so has to cope with moments when no
    // query is open, as during printing. A missing color field or an unreadable row gives an empty
    // word.
    DBGrid1->setItemDelegate(new ColourDelegate(
        [this](int row) {
            QVariantList values;
            if (!m_query || !m_query->rowValues(row, &values))
                return QString();
            const int f = m_query->fieldIndex(QStringLiteral("color"));
            return f >= 0 && f < values.size() ? values[f].toString() : QString();
        },
        DBGrid1));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGrid1, 1);

    connect(ToolButton5, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    DBGrid1->installEventFilter(this);

    // The database object must exist before FormCreate, which opens the query through it.
    m_db = std::make_unique<SqlDatabase>(DataPath);
    FormCreate();
}

// m_query is destroyed right after this body, while the model, a child object, lives on until the
// base destructor. Detaching here keeps the model from pointing at a freed dataset.
TFormPoDol::~TFormPoDol() { DataSource1->setDataset(nullptr); }

// The factory gives back null for the chooser because RunChooser returns only after its modal
// window has gone, so there is no window left to hand over.
void TFormPoDol::Register()
{
    WindowRegistry::registerWindow(QStringLiteral("TFormPoDol"), [](QWidget *main) -> QWidget * {
        if (ChooserMode == 5) {
            RunChooser(main);
            return nullptr;
        }
        return Open(MainArea(main));
    });
}

// The constructor has already tried to open the query; whether it succeeded goes to
// ShowTableWindow, and the caller gets null when that reports false.
TFormPoDol *TFormPoDol::Open(QMdiArea *area)
{
    auto *w = new TFormPoDol;
    return ShowTableWindow(w, area, PoDolFormName, QRect(0, 0, 760, 450), w->m_query != nullptr) ? w : nullptr;
}

bool TFormPoDol::RunChooser(QWidget *parent)
{
    // Set before the window is created, since the constructor reads it to fix the mode.
    ChooserMode = 5;
    // The window deletes itself on close, so it is held by a guarded pointer that turns null
    // instead of dangling.
    QPointer<TFormPoDol> w = new TFormPoDol(parent);
    w->setWindowFlags(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    // The stored place counts from the main window's client area; the chooser is a
    // window of its own, so it opens over the window that asks for it, title bar
    // included inside the screen.
    QRect place = OpeningPlace(PoDolFormName, QRect(0, 0, 760, 450));
    const QWidget *over = parent ? parent->window() : nullptr;
    const QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect();
    // setGeometry places the client area without its frame, so the usable area starts one title
    // bar lower: with a top of 0 and a bar of 30 it starts at 30.
    area.setTop(area.top() + w->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    place.moveCenter(over ? over->geometry().center() : area.center());
    if (area.isValid())
        place = FitIntoClientArea(place.translated(-area.topLeft()), area.size()).translated(area.topLeft());
    w->setGeometry(place);
    // Both widgets may be destroyed while the loop below runs; guarded pointers then reach
    // bringBack as null.
    const QPointer<QWidget> asker = parent;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QEventLoop loop;
    // The loop ends when the window is destroyed, not merely hidden, so FormClose has run by the
    // time the result is read.
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    // If the window was already destroyed during show, its signal has passed and the loop would
    // wait for ever.
    if (w)
        loop.exec();
    WindowRegistry::bringBack(asker, focus);
    // 2 is the value DBGrid1DblClick sets. FormCreate takes an older Add request first, so closing
    // without a choice gives false.
    return AddRequest == 2;
}

void TFormPoDol::FormCreate()
{
    // Requests left over from another window are dropped, or the first activation would carry them
    // out on this table.
    Relay::take(Relay::FindNext | Relay::Confirm | Relay::Add | Relay::Copy | Relay::Edit | Relay::Print);
    // The position choice for the card performs none of the schedule's
    // commands, and leaves an add for the card.
    const auto editing = [this] { return m_mode != 5; };
    setRelayCommands({
        {Relay::SaveWindow, [this] { SaveWindowPlaceOnRequest(this, PoDolFormName); }},
        Relay::clear(Relay::Filter | Relay::CancelFilter),
        {Relay::Edit, [this] { BitBtnDolRedClick(); }, editing},
        {Relay::Confirm, [this] { BitBtnDolDelClick(); }, editing},
        {Relay::Add, [this] { BitBtnDolInsClick(); }, editing},
        {Relay::Copy, [this] { CopyClick(); }, editing},
        Relay::clear(Relay::Confirm | Relay::Copy | Relay::Edit | Relay::FindNext),
        Relay::clear(Relay::Add, editing),
        {Relay::Print, [this] { PrintSchedule(); }, editing},
        Relay::clear(Relay::Print | Relay::Excel),
    });

    ToolBar1->setVisible(m_mode != 5);

    const QFont font = SystemWindow::interfaceFont();
    QFont title = font;
    title.setBold(true);
    DBGrid1->useFont(font);
    DBGrid1->horizontalHeader()->setFont(title);
    openQuery();
    if (m_mode == 5 && m_query) {
        // Both codes are trimmed before the comparison, as table fields may be padded. Without a
        // match the cursor stays on the first row, where openQuery put it.
        const QString code = AllTrim(CardPositionCode);
        for (int r = 0; r < m_query->recordCount(); ++r) {
            QVariantList values;
            const int f = m_query->fieldIndex(QStringLiteral("kdol"));
            if (f >= 0 && m_query->rowValues(r, &values) && AllTrim(values.value(f).toString()) == code) {
                goToRow(r);
                break;
            }
        }
    }
    DBGrid1->setFocus();
}

// Opens the schedule afresh and refills the grid. On failure the message is shown, m_query stays
// null and the model has no dataset, which is why other methods test m_query.
bool TFormPoDol::openQuery()
{
    // The model lets go first, since the reset below frees the dataset it points at.
    DataSource1->setDataset(nullptr);
    m_query.reset();
    m_db->setFolder(DataPath);
    m_query = m_db->query(QStringLiteral("Select * From ") + SqlDatabase::quotedTable(ScheduleFile), {}, true);
    if (!m_query) {
        Seams::showMessage(m_db->errorText());
        return false;
    }
    DataSource1->setDataset(m_query.get());
    m_fields = {QStringLiteral("dol"),  QStringLiteral("dol1"), QStringLiteral("razr"),   QStringLiteral("klas"),
                QStringLiteral("kat"),  QStringLiteral("stat"), QStringLiteral("s_stat"), QStringLiteral("kdol")};
    m_titles = {QStringLiteral("Должность"), QStringLiteral("Оклад"), QStringLiteral("Разряд"),
                QStringLiteral("Класс"),     QStringLiteral("Кат"),   QStringLiteral("Штат"),
                QStringLiteral("СВШ"),       QStringLiteral("КД")};
    DataSource1->setColumns(m_fields, m_titles);
    // The widths follow the order of m_fields; a column added there needs a title and a width here
    // as well.
    const int widths[] = {353, 90, 65, 50, 40, 48, 40, 40};
    DBGrid1->fitColumns(QList<int>(std::begin(widths), std::end(widths)));
    if (m_query->recordCount() > 0)
        goToRow(0);
    return true;
}

// ---- commands ----

namespace {
// The run-time form answered: "doc_frm" is there and not blank.
bool positionFormAnswered()
{
    QFile f(PathResolver::resolve(QStringLiteral("doc_frm")));
    return f.open(QIODevice::ReadOnly) && !f.readAll().trimmed().isEmpty();
}
} // namespace

// Takes the counter from the first row of KOD_IND.DBF, raises it by one, stores it and only then
// hands it out: 41 becomes 42 and gives "042", while 999 is refused. A code that is not used
// afterwards leaves a gap and is not given back.
QString TFormPoDol::AllocatePositionCode()
{
    // Exclusive access keeps two workstations from reading the same counter before either has
    // stored its increase.
    DbfTable keys;
    if (!keys.open(DataPath, QStringLiteral("KOD_IND.DBF"), OpenMode::Exclusive)) {
        // Locked elsewhere, or a folder without the right to write.
        Seams::showMessage(keys.heldElsewhere() ? QStringLiteral(" База блокирована ") : keys.errorText());
        return QString();
    }
    keys.first();
    const qint64 next = keys.integer(QStringLiteral("kdol")) + 1;
    // Employee rows hold three characters: a fourth digit would be cut and
    // give two positions the same code.
    if (next > 999) {
        Seams::showMessage(QStringLiteral(" Коды должностей исчерпаны "));
        return QString();
    }
    // An empty counter table fails here at the eof test, before any edit starts.
    const bool ok = !keys.eof() && keys.edit() && keys.setValue(QStringLiteral("kdol"), next) && keys.post();
    if (!ok) {
        Seams::showMessage(keys.errorText());
        keys.cancel();
        return QString();
    }
    // A code whose counter is not on the disk would be handed out again.
    if (!keys.close()) {
        Seams::showMessage(keys.errorText());
        return QString();
    }
    return QString::number(next).rightJustified(3, QLatin1Char('0'));
}

// Passes the current row through a buffer to the modal TFormHard, whose layout and steps come from
// the four file names set here, then applies the answer to the same row. The result tells only
// whether the form was answered, so a refused store still returns true and BitBtnDolInsClick keeps
// its new row.
bool TFormPoDol::BitBtnDolRedClick()
{
    bool answered = false;
    if (syncCurrent()) {
        // The row number is kept because the query is positioned again after the modal form and
        // the reload.
        const int row = currentRow();
        if (WriteRecordBuffer(*m_query)) {
            EditorMode = 1;
            FormLayoutFile = QStringLiteral("kr_dol1.frm");
            FormFillFile = QStringLiteral("kr_dol2.frm");
            FormProcessingFile = QStringLiteral("kr_dol3.frm");
            FormTransitionFile = QStringLiteral("kr_dol4.frm");
            QPointer<TFormHard> form = new TFormHard(this);
            form->exec();
            delete form.data();
            answered = positionFormAnswered();
            // An answer not stored is told there; the reload shows what is stored.
            if (m_query && m_query->moveToRow(row))
                (void)ApplyRecordForm(*m_query);
            DataSource1->reload();
            // The row is clamped to what the reload found: row 5 of a table that now has five rows
            // becomes 4, and an empty table gives 0.
            goToRow(qMax(0, qMin(row, DataSource1->rowCount() - 1)));
        }
    }
    DBGrid1->setFocus();
    // Add is taken too, because adding a position also runs through this method.
    Relay::take(Relay::Edit | Relay::Add);
    return answered;
}

// Order matters: the code is reserved first, then a row holding only that code is appended, then
// the editor fills it in. A failure to get a code or append the row ends the command before the
// form opens.
void TFormPoDol::BitBtnDolInsClick()
{
    if (!m_query)
        return;
    const QString code = AllocatePositionCode();
    if (code.isEmpty())
        return;
    if (!appendRow([&](Dataset &d) { return d.setValue(QStringLiteral("kdol"), code); }))
        return;
    const int row = currentRow();
    if (BitBtnDolRedClick())
        return;
    // A form left without an answer adds no position: the empty row goes.
    if (m_query && m_query->moveToRow(row) && AllTrim(m_query->text(QStringLiteral("kdol"))) == code
        && AllTrim(m_query->text(QStringLiteral("dol"))).isEmpty()) {
        // Reached only if the row still carries the new code and a blank name, so a row that
        // another change put in this place is not deleted.
        if (!m_query->deleteRecord())
            Seams::showMessage(m_query->errorText());
        DataSource1->reload();
        goToRow(qMax(0, qMin(row - 1, DataSource1->rowCount() - 1)));
    }
}

// The source values are read before the code is allocated, so an unreadable row uses up no code.
void TFormPoDol::CopyClick()
{
    if (!syncCurrent())
        return;
    QVariantList values;
    if (!m_query->rowValues(currentRow() < 0 ? 0 : currentRow(), &values))
        return;
    const QString code = AllocatePositionCode();
    if (code.isEmpty())
        return;
    // A refused append is told there and adds nothing.
    (void)appendRow([&](Dataset &d) {
        // The first refused field stops the loop, and the false result reaches appendRow. kdol is
        // set last because the loop has just copied the old position's code into it.
        bool ok = true;
        for (int i = 0; ok && i < values.size() && i < d.fieldCount(); ++i)
            ok = d.setValue(i, values[i]);
        return ok && d.setValue(QStringLiteral("kdol"), code);
    });
}

// Deletes the current position unless a card in DANN.DBF holds the same KDOL with METKA equal to
// "R"; a card with another mark does not block it. The scan stops at the first match.
void TFormPoDol::BitBtnDolDelClick()
{
    if (syncCurrent()) {
        const QString code = AllTrim(m_query->text(QStringLiteral("kdol")));
        DbfTable cards;
        bool used = false;
        if (!cards.open(DataPath, QStringLiteral("DANN.DBF"))) {
            // Without the card file the check cannot be made: keep the row.
            Seams::showMessage(cards.errorText());
            Relay::take(Relay::Confirm);
            return;
        }
        for (cards.first(); !cards.eof() && !used; cards.next())
            used = AllTrim(cards.text(QStringLiteral("KDOL"))) == code &&
                   AllTrim(cards.text(QStringLiteral("METKA"))) == QStringLiteral("R");
        (void)cards.close(); // only read
        if (used) {
            ShowNotice(QStringLiteral(" Данная должность "), QStringLiteral(" используется в картотеке сотрудников "),
                       QStringLiteral(" Удаление невозможно "), QString());
        } else {
            // A pending Confirm is taken before the deletion starts, so that it is not still
            // waiting while deleteCurrentRow runs.
            Relay::take(Relay::Confirm);
            deleteCurrentRow();
        }
    }
    Relay::take(Relay::Confirm);
}

// Moves a position by swapping field contents between two records; the records themselves stay in
// place. Fields missing from the table are skipped, and one not in the list stays with its old
// row. The callers must make sure that the other row exists.
void TFormPoDol::exchangeWith(int other)
{
    const int row = currentRow();
    QList<int> moved;
    for (const char *name : {"dol", "kdol", "dol1", "razr", "klas", "kat", "stat", "s_stat", "color", "color1"})
        if (const int f = m_query->fieldIndex(QLatin1String(name)); f >= 0)
            moved << f;
    // A refused exchange (told, both rows as they were) keeps the cursor.
    const bool exchanged = moved.isEmpty() || ExchangeRows(*m_query, row, other, moved);
    DataSource1->reload();
    // The cursor follows the moved position, so repeated clicks carry the same one further.
    goToRow(exchanged ? other : row);
}

void TFormPoDol::ToolButton5Click()
{
    if (!syncCurrent())
        return;
    // Rows count from 0: with 12 records, row 11 is the last and has no neighbour below.
    if (currentRow() >= m_query->recordCount() - 1) {
        Seams::showMessage(QStringLiteral(" Конец справочника "));
        return;
    }
    exchangeWith(currentRow() + 1);
}

void TFormPoDol::ToolButton3Click()
{
    if (!syncCurrent())
        return;
    if (currentRow() <= 0) {
        Seams::showMessage(QStringLiteral(" Начало справочника "));
        return;
    }
    exchangeWith(currentRow() - 1);
}

void TFormPoDol::DBGrid1DblClick()
{
    if (m_mode != 5) {
        BitBtnDolRedClick();
        return;
    }
    if (!syncCurrent())
        return;
    // RunChooser looks for this 2 after the window has gone. The code must be read before
    // closeWindow, since FormClose drops the query.
    Relay::set(Relay::Add, 2);
    CardPositionCode = m_query->text(QStringLiteral("kdol"));
    closeWindow();
}

void TFormPoDol::PrintSchedule()
{
    PrintNumericFields.clear();
    // The columns are taken while the model still has its dataset; the next steps detach it.
    SetPrintColumns(DBGrid1, DBGrid1->columnModel(m_fields));

    // The list lets go of the table while the local copy is made.
    const int row = currentRow();
    DataSource1->setDataset(nullptr);
    m_query.reset();
    CopyTableName = ScheduleFile;
    // A copy not made is told there; the older local copy stays as it was.
    (void)CopyTableToWorkFolder(CopyTableName);
    SetPrintTable(ScheduleFile, windowTitle());
    RunPrintJob(this);
    // The query was dropped for the copy, so the list is read again and the cursor put back on the
    // remembered row.
    openQuery();
    goToRow(row);
    Relay::take(Relay::Print | Relay::Excel);
}

// ---- activation and closing ----

void TFormPoDol::FormActivate()
{
    // An activation that arrives during closing must not run commands on a query already released.
    if (m_closed)
        return;
    answerRelayCommands();
}

void TFormPoDol::FormClose(CloseAction &action)
{
    // The release runs once even if closing is reported again; a second pass could reset a
    // ChooserMode that another window has set since.
    if (!m_closed) {
        m_closed = true;
        EditorMode = 0;
        DataSource1->setDataset(nullptr);
        m_query.reset();
        ChooserMode = 0;
    }
    action = CloseAction::Free;
}

bool TFormPoDol::eventFilter(QObject *watched, QEvent *event)
{
    // The grid has the focus, so its keys are caught here first. A letter or a space is swallowed,
    // while arrow keys have no text and Enter's text is not printable, so both reach the grid.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            closeWindow();
            return true;
        }
        // Typed characters are swallowed; navigation keys go to the grid.
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return TableWindow::eventFilter(watched, event);
}

void TFormPoDol::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    // Accepting the remaining keys keeps them from travelling on to the parent window.
    e->accept();
}
