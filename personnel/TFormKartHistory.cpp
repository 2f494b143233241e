// The personnel card's history tabs (appointments, sick leaves, vacations,
// business trips): one table of kinds drives their grids and the edit, add
// and delete handlers, which hand the row to its run-time form.
#include "personnel/TFormKartShared.h"
#include "shell/CommandRelay.h"

using namespace KartShared;

namespace {

// A history grid's column: field, title (blank: none) and design width.
struct HistoryColumn
{
    const char *field;
    const char *title;
    // Passed through SystemWindow::scaled before use, so it is a size at design scale and not a
    // count of screen pixels.
    int width;
};

// The history tab a page index stands for, from "Назначения" on. The
// appointments' columns start with the dictionary's appointment fields.
struct HistoryKind
{
    const char *table;
    // Base of the form file names: handOff appends a digit and .frm, so "otp" gives otp1.frm to
    // otp4.frm.
    const char *stem;
    const char *grid;
    // A pointer to member, so that one constant table serves whichever card is open: this->*view
    // gives the grid belonging to that card.
    DataGrid *TFormKart::*view;
    std::initializer_list<HistoryColumn> columns;
};
// clang-format off
const HistoryKind Histories[] = {
    {"NAZN.DBF", "Nazn", "DBGridNazn", &TFormKart::DBGridNazn, {{"Osn", "ПР", 30}, {"data1", "ОТ ...", 70}}},
    {"BOLL.DBF", "boll", "DBGridBoll", &TFormKart::DBGridBoll,
     {{"DATA1", "Начало", 75}, {"DATA2", "Конец", 75}, {"KOL_D", "Дни", 40}, {"NBOL", "Номер", 90},
      {"MET", "Пр", 30}, {"DIAG", "Диагноз", 366}, {"DAT", "", 35}, {"MET_T", "", 15}}},
    {"OTP.DBF", "otp", "DBGridOtp", &TFormKart::DBGridOtp,
     {{"DATA1", "Начало", 95}, {"KOL_D", "Дни", 50}, {"DATA2", "Конец", 95}, {"OTPER", "Тип", 140},
      {"S_DATA1", "За период c", 110}, {"S_DATA2", ".. по", 95}, {"Otp", "Пр", 35}, {"DATA3", "от .. ", 95},
      {"MET_T", "", 15}}},
    {"KOM.DBF", "kom", "DBGridKom", &TFormKart::DBGridKom,
     {{"DATA1", "Начало", 75}, {"DATA2", "Конец", 75}, {"NOMKOM", "Приказ", 80}, {"DATA3", "от", 75},
      {"Kom", "Куда направлен", 417}, {"MET_T", "", 15}}},
};
// clang-format on

bool formAnswered()
{
    // The run of the form is judged by the text it leaves in this file. A file that cannot be
    // opened, or holds nothing but blanks and line ends, counts as no answer.
    const QString path = PathResolver::resolve(QStringLiteral("doc_frm"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return !f.readAll().trimmed().isEmpty();
}

} // namespace

void TFormKart::buildHistoryPages()
{
    // The order must match Histories, because the same k picks the page here and the table row
    // below; historyIndex relies on it too.
    QWidget *const pages[] = {TabSheet4, TabSheet5, TabSheet6, TabSheet7};
    for (int k = 0; k < 4; ++k) {
        QWidget *page = pages[k];
        auto *view = new DataGrid(page);
        view->setObjectName(QString::fromLatin1(Histories[k].grid));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The point arrives in the coordinates of the grid's viewport, so it is mapped through the
        // viewport to land the menu under the mouse.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { PopupMenu1->popup(view->viewport()->mapToGlobal(at)); });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { N11Click(); });
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(view);
        // The grid is a child of its page, so Qt deletes it with the page; the member is a plain
        // pointer for historyGrid.
        this->*Histories[k].view = view;
    }
}

// ---- history tabs ----

int TFormKart::historyIndex() const
{
    // Counted from TabSheet4, so the four history tabs must stand side by side. With TabSheet4 at
    // position 3, current tab 5 gives 2, the OTP.DBF row; a tab before TabSheet4 gives a negative
    // number and so -1.
    const int k = PageControl1->currentIndex() - PageControl1->indexOf(TabSheet4);
    return k >= 0 && k < 4 ? k : -1;
}

// Callers take an empty name as the sign that the current tab is no history tab.
QString TFormKart::historyTable() const
{
    const int k = historyIndex();
    return k >= 0 ? QString::fromLatin1(Histories[k].table) : QString();
}

DataGrid *TFormKart::historyGrid() const
{
    const int k = historyIndex();
    return k >= 0 ? this->*Histories[k].view : nullptr;
}

// Replaces m_history with the employee's rows of the given table. On failure the user has been
// told by readEmployeeRows and m_history is null, which the handlers test for. On success the
// model is still detached, and the caller has to attach it.
bool TFormKart::openHistory(const QString &table)
{
    // Both users of the old table are detached first: the next assignment to m_history destroys
    // it, and they would be left pointing at a dead object.
    m_historyModel->setDataset(nullptr);
    DataSourcePod->setDataset(nullptr);
    m_history = std::make_unique<DbfTable>();
    if (!readEmployeeRows(*m_history, table, m_kod)) {
        m_history.reset();
        return false;
    }
    return true;
}

void TFormKart::reopenHistoryAtLast()
{
    const QString table = historyTable();
    if (table.isEmpty() || !openHistory(table))
        return;
    m_historyModel->setDataset(m_history.get());
    fitHistoryColumns();
    // For an employee with no rows this asks for row -1, which selectHistoryRow refuses.
    selectHistoryRow(m_history->recordCount() - 1);
}

void TFormKart::fitHistoryColumns()
{
    if (DataGrid *grid = historyGrid())
        grid->fitColumns(m_historyWidths);
}

// Keeps the table's position and the grid's current row together. A row outside 0 to recordCount()
// - 1 changes neither.
bool TFormKart::selectHistoryRow(int row)
{
    DataGrid *grid = historyGrid();
    if (!m_history || !grid || row < 0 || row >= m_history->recordCount())
        return false;
    m_history->moveToRow(row);
    grid->setCurrentIndex(m_historyModel->index(row, 0));
    return true;
}

// The index must be that of the current tab: the page is taken from it, but the table, grid and
// columns come from historyIndex, which asks PageControl1.
void TFormKart::showHistoryTab(int index)
{
    QWidget *page = PageControl1->widget(index);
    if (page == TabSheet3) {
        TabSheet3Show();
        return;
    }
    if (page == TabSheet2) {
        showExtraPage();
        return;
    }
    const QString table = historyTable();
    if (table.isEmpty())
        return;
    if (!openHistory(table))
        return;
    DataGrid *grid = historyGrid();
    QStringList fields, titles;
    QList<int> widths;
    if (page == TabSheet4) {
        // The appointments' leading columns come from the dictionary rows marked "*". When the
        // dictionary gives nothing, the two fixed columns are still shown.
        if (const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr)) {
            bool first = true;
            for (const CardFieldRow &r : *rows) {
                if (r.nazn.trimmed() != u"*")
                    continue;
                // The first marked row makes no column: three marked rows give two columns.
                if (first) {
                    first = false;
                    continue;
                }
                fields << r.file_n.trimmed();
                titles << r.file_c;
                // Text that is no number converts to 0 and so takes the width 70, as do zero and
                // negative values.
                const int v = r.file_v.trimmed().toInt();
                widths << (v > 0 ? v : 70);
            }
        }
    }
    for (const HistoryColumn &c : Histories[historyIndex()].columns) {
        fields << QString::fromLatin1(c.field);
        titles << (*c.title ? QString::fromUtf8(c.title) : QStringLiteral(" "));
        widths << c.width;
    }
    m_historyModel->setDataset(m_history.get());
    m_historyModel->setColumns(fields, titles);
    grid->setModel(m_historyModel);
    grid->setFont(SystemWindow::interfaceFont());
    // The design width, widened to the title and the values shown.
    m_historyWidths = QList<int>(m_historyModel->columnCount(), 0);
    // Widths are kept by model column, not by position in fields, and a field without a model
    // column is passed over. fitHistoryColumns uses the same list again after each reload.
    for (int i = 0; i < fields.size(); ++i)
        if (const int c = m_historyModel->columnOfField(fields[i]); c >= 0)
            m_historyWidths[c] = SystemWindow::scaled(widths[i]);
    grid->fitColumns(m_historyWidths);
    // The tab is shown many times but the grid needs one connection, which the property records.
    // It has to follow setModel, which gives the grid its selection model.
    if (!grid->property("connected").toBool()) {
        grid->setProperty("connected", true);
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
            if (m_history && i.isValid())
                m_history->moveToRow(i.row());
        });
    }
    // Adding is off for appointments, since their rows are made by the save of sheet 1. Their edit
    // and delete stay on even without rows; the handlers themselves turn back on an empty table.
    const bool rows = m_history->recordCount() > 0;
    if (page == TabSheet4) {
        N12->setEnabled(false);
        N11->setEnabled(editable());
        N13->setEnabled(editable());
    } else {
        N12->setEnabled(editable());
        N11->setEnabled(rows && editable());
        N13->setEnabled(rows && editable());
    }
    selectHistoryRow(m_history->recordCount() - 1);
}

// Runs the modal form for one kind of history and tells whether it left an answer. The four file
// names are shared state, so they are set before the form is created.
bool TFormKart::handOff(const QString &stem)
{
    FormLayoutFile = stem + QStringLiteral("1.frm");
    FormFillFile = stem + QStringLiteral("2.frm");
    FormProcessingFile = stem + QStringLiteral("3.frm");
    FormTransitionFile = stem + QStringLiteral("4.frm");
    // If the card is destroyed while the form is open, the form goes with it as its child; the
    // guarded pointer is then null and the delete does nothing.
    QPointer<TFormHard> form = new TFormHard(this);
    form->exec();
    delete form.data();
    return formAnswered();
}

void TFormKart::N11Click()
{
    Relay::take(Relay::Add | Relay::Edit);
    if (!editable() || !m_history)
        return;
    QWidget *page = PageControl1->currentWidget();
    const QString table = historyTable();
    if (table.isEmpty() || m_history->recordCount() == 0)
        return;
    DataGrid *grid = historyGrid();
    // Without a current row in the grid the last record is meant.
    const int row = grid && grid->currentIndex().isValid() ? grid->currentIndex().row() : m_history->recordCount() - 1;
    m_history->moveToRow(row);
    // The last appointment is the one the card itself shows, and it is changed by saving sheet 1.
    // Of three rows, 0 and 1 can be edited here and 2 cannot.
    if (page == TabSheet4 && row == m_history->recordCount() - 1) {
        Seams::showMessage(QStringLiteral("Последнюю запись редактировать из карточки"));
        return;
    }
    if (!WriteRecordBuffer(*m_history))
        return;
    // Kept in a member because N12Click reads it afterwards to decide whether its new row stays.
    m_historyAnswered = handOff(QString::fromLatin1(Histories[historyIndex()].stem));
    // An answer not stored is told there; the reload shows what is stored.
    if (m_historyAnswered && m_history->moveToRow(row))
        (void)ApplyRecordForm(*m_history, FormAnswerRule::Card);
    m_historyModel->reload();
    fitHistoryColumns();
    selectHistoryRow(row);
}

void TFormKart::N12Click()
{
    QWidget *page = PageControl1->currentWidget();
    if (editable() && m_history && (page == TabSheet5 || page == TabSheet6 || page == TabSheet7)) {
        // Start and end both get this day, which agrees with the one day put in KOL_D below.
        // Without a valid period the current month is used.
        const QDate d = FirstDayOfMonth(PeriodStart.isValid() ? PeriodStart : Seams::today());
        DbfTable &t = *m_history;
        if (!t.append()) {
            Seams::showMessage(t.errorText());
        } else {
            // The chain stops at the first refusal, so errorText() below still speaks of that
            // field. Fields the table lacks count as filled.
            bool filled = setByText(t, QStringLiteral("KOD"), QString::number(m_kod))
                          && setDate(t, QStringLiteral("DATA1"), d) && setDate(t, QStringLiteral("DATA2"), d);
            if (page == TabSheet5) {
                // With PeriodMonth "03" and PeriodYear "2024" this stores "0324".
                filled = filled && setByText(t, QStringLiteral("DAT"), PeriodMonth + PeriodYear.right(2))
                         && setByText(t, QStringLiteral("MET"), QStringLiteral("1"))
                         && setByText(t, QStringLiteral("KOL_D"), QStringLiteral("1"));
            } else {
                // Vacations and trips both get DATA3, but the day count goes to vacations alone.
                filled = filled && setDate(t, QStringLiteral("DATA3"), d)
                         && (page != TabSheet6 || setByText(t, QStringLiteral("KOL_D"), QStringLiteral("1")));
            }
            // Stays 0 when no row was stored, which keeps the clean-up below from deleting
            // anything.
            int added = 0;
            if (!filled || !t.post()) {
                Seams::showMessage(t.errorText());
                t.cancel();
            } else {
                added = t.recNo();
            }
            // This destroys the table that t refers to, so t must not be used from here on; the
            // new row is remembered by its number in added.
            reopenHistoryAtLast();
            N11->setEnabled(true);
            N13->setEnabled(true);
            // Cleared first because N11Click can return before it sets the flag, and an old true
            // would keep the unanswered row.
            m_historyAnswered = false;
            N11Click();
            // A row the form gave no answer for is no absence: a made-up day
            // would count in the timesheet.
            if (added > 0 && !m_historyAnswered && m_history && m_history->goToRecord(added)) {
                if (!m_history->deleteRecord())
                    Seams::showMessage(m_history->errorText());
                // The whole tab is shown again, not just reopened, so that edit and delete are
                // switched off if no row is left.
                showHistoryTab(PageControl1->currentIndex());
            }
        }
    }
    Relay::take(Relay::Add | Relay::Edit);
}

void TFormKart::N13Click()
{
    Relay::take(Relay::Confirm);
    if (!editable() || !m_history || m_history->recordCount() == 0)
        return;
    DataGrid *grid = historyGrid();
    const int row = grid && grid->currentIndex().isValid() ? grid->currentIndex().row() : m_history->recordCount() - 1;
    // The card's current appointment must keep its row, so the last one is refused before the
    // question is asked.
    if (PageControl1->currentWidget() == TabSheet4 && row == m_history->recordCount() - 1) {
        Seams::showMessage(QStringLiteral("Нельзя удалить последнюю запись"));
        return;
    }
    TFormDelete::Ask();
    if (Relay::confirmed() && m_history->moveToRow(row)) {
        if (!m_history->deleteRecord())
            Seams::showMessage(m_history->errorText());
        // Done after a failed deletion as well, so that the grid shows what the table really
        // holds.
        reopenHistoryAtLast();
    }
    Relay::take(Relay::Confirm);
}
