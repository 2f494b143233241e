/*
 * Lists employees by joining four personnel tables on KOD and shows the photograph and seven
 * history tables of the current one. The columns come from a dictionary read once at creation;
 * each activation runs the main query again. A new current row sets m_kod, which then drives the
 * detail queries and the photograph. Search, sorting and filtering each re-attach the main grid
 * and then choose a row, since attaching loses the current cell. The grids' models only point at
 * queries the window owns, so a query has to be detached or replaced in its model before it is
 * destroyed.
 */
#include "personnel/TFormProba.h"

#include "output/GridPrint.h"
#include "output/PrintJob.h"
#include "output/TFormFilter.h"
#include "output/TFormPrnast.h"
#include "output/TFormTabEx.h"
#include "personnel/CardList.h"
#include "personnel/CardMarkDelegate.h"
#include "personnel/CardWorkCopy.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/PathResolver.h"
#include "shell/DataGrid.h"
#include "shell/OrgName.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TableCopy.h"
#include "shell/TextProcedures.h"
#include "shell/TableWindow.h"
#include "shell/WindowRegistry.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QVBoxLayout>

// Searched as one string: a dictionary row belongs to the main grid when its table name occurs in
// it.
const QString TFormProba::JoinedTables = QStringLiteral("DANN.DBF/OBRS.DBF/SPOLS.DBF/VOEN.DBF");

namespace {

// Tables and Aliases are read by the same index, and the FROM clause follows this order.
// buildColumns numbers repeated names in the same order, so a change here has to keep the three in
// step.
const char *const Tables[] = {"DANN.DBF", "OBRS.DBF", "SPOLS.DBF", "VOEN.DBF"};
const char *const Aliases[] = {"D", "O", "S", "V"};
// DetailTables, DetailNames, the detail grids, models and queries share one index up to
// DetailCount. Index 0 is special: its columns are picked differently and its grid stands beside
// the photograph.
const char *const DetailTables[] = {"NAZN.DBF", "OTP.DBF", "BOLL.DBF", "KOM.DBF", "NAGR.DBF", "ATEST.DBF", "LICEN.DBF"};
const char *const DetailNames[] = {"DBGridNazn", "DBGridOtp", "DBGridBoll", "DBGridKom",
                                   "DBGridNagr", "DBGridAtest", "DBGridLicen"};

// Surrounding blanks and letter case do not count, so "foto " equals "FOTO".
bool sameName(const QString &a, const QString &b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// Turns the dictionary's text width into pixels, never below 1. Blank, "0", a negative number or
// text that is no number all give 1, and "120" gives 120.
int widthOf(const CardFieldRow &r)
{
    const QString v = r.file_v.trimmed();
    return v.isEmpty() || v == u"0" ? 1 : qMax(1, v.toInt());
}

// Attaching a dataset resets the grid's columns: the widths the user left
// (the dictionary's the first time) are put back.
void attach(DataGrid *view, DatasetModel *model, Dataset *data, const QList<int> &defaults, bool *fitted)
{
    // The widths have to be read before setDataset resets the header. They are taken only when the
    // header has as many sections as there are defaults; otherwise the defaults stand.
    QHeaderView *h = view->horizontalHeader();
    QList<int> sizes = defaults;
    const bool first = !*fitted;
    if (h->count() == defaults.size())
        for (int c = 0; c < h->count(); ++c)
            sizes[c] = h->sectionSize(c);
    // applyFilter hands over the same query object again, so it is detached first and the model
    // sees a real change of dataset.
    if (model->dataset() == data)
        model->setDataset(nullptr);
    model->setDataset(data);
    // The first time a column is at least as wide as its title and the
    // values shown, so that a dictionary width of a few pixels stays readable.
    for (int c = 0; c < sizes.size() && c < h->count(); ++c)
        view->setColumnWidth(c, sizes[c]);
    // Runs at each attach until one brings records. A list that starts empty is therefore still
    // fitted when its first rows arrive.
    if (first)
        view->fitColumns(sizes);
    // Fitted once there were values to fit; the user's widths stay then.
    if (data && data->recordCount() > 0)
        *fitted = true;
}

DataGrid *makeGrid(QWidget *parent, const QString &name)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Admits the one-pixel columns that widthOf gives for a blank or zero width.
    g->horizontalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->hide();
    g->setWordWrap(false);
    return g;
}

} // namespace

TFormProba::TFormProba(QWidget *parent) : CardListWindow(parent)
{
    setObjectName(QStringLiteral("FormProba"));
    setWindowTitle(QStringLiteral("Общие базы - личные карточки, назначения, отпуска, больничные листы, командировки"));

    DBGridDann = makeGrid(this, QStringLiteral("DBGridDann"));
    DataSource1 = new DatasetModel(nullptr, this);
    DBGridDann->setModel(DataSource1);
    // Keys pressed in the main grid reach eventFilter first, which turns typed characters into a
    // surname search.
    DBGridDann->installEventFilter(this);
    connect(DBGridDann, &QTableView::doubleClicked, this, [this] { DBGridDannDblClick(); });
    connect(DBGridDann->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { DBGridDannTitleClick(); });
    // Moving to another row refreshes the histories and the photograph. goToRow relies on this
    // when it only sets the current index.
    followCurrentRow(DBGridDann, [this] { DataSource1DataChange(); });
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    for (int i = 0; i < DetailCount; ++i) {
        DetailGrids[i] = makeGrid(this, QString::fromLatin1(DetailNames[i]));
        DetailSources[i] = new DatasetModel(nullptr, this);
        DetailGrids[i]->setModel(DetailSources[i]);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGridDann);
    auto *upper = new QHBoxLayout;
    upper->setSpacing(0);
    upper->addWidget(Image1);
    upper->addWidget(DetailGrids[0], 1);
    layout->addLayout(upper);
    // Adds three detail grids side by side, starting at the given index: row(1) places 1 to 3 and
    // row(4) places 4 to 6. Grid 0 is already beside the photograph.
    auto row = [&](int from) {
        auto *h = new QHBoxLayout;
        h->setSpacing(0);
        for (int i = from; i < from + 3; ++i)
            h->addWidget(DetailGrids[i], 1);
        layout->addLayout(h);
    };
    row(1);
    row(4);

    // Comes last because it sets columns, fonts and delegates on the grids and models built above.
    FormCreate();
}

// The models are child objects and outlive the query members, which are destroyed right after this
// body. Detaching here keeps the models from pointing at freed queries.
TFormProba::~TFormProba()
{
    DataSource1->setDataset(nullptr);
    for (DatasetModel *m : DetailSources)
        m->setDataset(nullptr);
}

void TFormProba::Register()
{
    RegisterTableWindow<TFormProba>(QStringLiteral("TFormProba"));
}

TFormProba *TFormProba::Open(QMdiArea *area)
{
    auto *w = new TFormProba;
    // Ten pixels less than the main client area, but at least 300 each way: a client width of 200
    // gives 190 and so 300.
    PlaceTableWindow(w, area, QRect(1, 1, qMax(300, MainClientWidth - 10), qMax(300, MainClientHeight - 10)));
    return w;
}

void TFormProba::FormCreate()
{
    resize(qMax(300, MainClientWidth - 10), qMax(300, MainClientHeight - 10));
    Relay::take(Relay::Print);
    setRelayCommands({
        {Relay::CancelFilter, [this] { CancelFilter(); }},
        {Relay::Filter, [this] { BitBtnDanFilClick(); }},
        {Relay::ExactFilter, [this] { BitBtnDanFilzClick(); }},
        {Relay::Index, [this] { Ind(); }},
        {Relay::Print, [this] { printOnRequest(); }},
    });
    m_searchText.clear();
    Relay::take(Relay::Filter | Relay::ExactFilter | Relay::CancelFilter);
    m_activated = false;
    // A blank sort field would leave the ordering without a column name; a field already chosen is
    // kept.
    if (ListSortField.trimmed().isEmpty())
        ListSortField = QStringLiteral("FIO");

    PictureDismissed = SystemWindow::loadPicture(QStringLiteral("skrprv.bmp"));
    PictureTimesheet = SystemWindow::loadPicture(QStringLiteral("check.bmp"));
    const QFont font = SystemWindow::interfaceFont();
    DBGridDann->useFont(font);

    CopyTableName = CardDictionaryTable;
    // What the main window's Button1 does; a copy not made is told there
    // and the older local copy stays as it was.
    (void)CopyTableToWorkFolder(CopyTableName);
    // The rows are read once; holding the copy open would only make the
    // next list's refresh of it fail.
    QString error;
    // Without the dictionary the message is shown and the window still opens, but the main grid
    // gets no described columns.
    if (const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, &error))
        m_dictionary = *rows;
    else
        Seams::showMessage(error);

    // Counts the personnel table's rows and notes the zero-based place of the first FOTO among
    // them, while collecting the rows of the four joined tables in dictionary order.
    int personnel = 0;
    int marker = -1;
    m_joinedRows.clear();
    for (const CardFieldRow &r : m_dictionary) {
        if (r.inPersonnelTable()) {
            if (marker < 0 && sameName(r.file_n, QStringLiteral("FOTO")))
                marker = personnel;
            ++personnel;
        }
        // The blank test is needed because contains() is true for an empty string, which would let
        // rows without a table into the main grid.
        if (!r.base.trimmed().isEmpty() && JoinedTables.contains(r.base.trimmed(), Qt::CaseInsensitive))
            m_joinedRows << r;
    }
    // Set when at least one personnel row follows FOTO. With FOTO at place 39 of 42 rows, 40 < 42
    // holds; with 40 rows it is the last one and the flag is left as it was.
    if (marker >= 0 && marker + 1 < personnel)
        UserFieldsPresent = 1;
    readTableColumns();
    buildColumns();
}

// Adds one list per table even when the table does not open, so that index t keeps matching
// Tables. Names are stored in upper case because the lookups compare upper-case names.
void TFormProba::readTableColumns()
{
    m_tableColumns.clear();
    for (const char *t : Tables) {
        QStringList names;
        DbfTable table;
        if (table.open(DataPath, QString::fromLatin1(t)))
            for (int i = 0; i < table.fieldCount(); ++i)
                names << table.field(i).name.toUpper();
        m_tableColumns << names;
    }
}

void TFormProba::buildColumns()
{
    // The join repeats names (KOD above all): the result names a repeated
    // column with "_1", "_2"... in the order of the tables.
    QHash<QString, int> seen;
    // Maps each table's own column name to its name in the query result. A KOD present in all four
    // tables becomes KOD, KOD_1, KOD_2 and KOD_3.
    QList<QHash<QString, QString>> resultNames(4);
    for (int t = 0; t < 4; ++t)
        for (const QString &c : m_tableColumns[t]) {
            const int n = seen.value(c, 0);
            seen[c] = n + 1;
            resultNames[t].insert(c, n == 0 ? c : c + u'_' + QString::number(n));
        }
    // Gives the result name for a dictionary row. A column its table does not have, or whose table
    // did not open, keeps its plain name.
    auto resultName = [&](const CardFieldRow &r) {
        const QString name = r.file_n.trimmed().toUpper();
        for (int t = 0; t < 4; ++t)
            if (sameName(r.base, QString::fromLatin1(Tables[t])))
                return resultNames[t].value(name, name);
        return name;
    };

    m_gridFields.clear();
    QStringList titles;
    QList<int> widths;
    // m_gridFields, the titles and the widths are filled in the order of m_joinedRows, so a grid
    // column number is also an index into that list. Ind depends on this.
    for (const CardFieldRow &r : m_joinedRows) {
        m_gridFields << resultName(r);
        titles << r.file_c;
        widths << widthOf(r);
    }
    DataSource1->setColumns(m_gridFields, titles);
    m_gridWidths = widths;
    const int lk = int(m_gridFields.indexOf(QStringLiteral("LK")));
    if (lk >= 0) {
        // The timesheet mark is drawn over the dismissed mark.
        using Marks = CardMarkDelegate<TFormProba>;
        DBGridDann->setItemDelegateForColumn(lk, new Marks(this, Marks::OnTop::Timesheet));
    }

    for (int i = 0; i < DetailCount; ++i) {
        QStringList fields, names;
        QList<int> sizes;
        for (const CardFieldRow &r : m_dictionary) {
            // The first history takes its rows by inAppointmentHistory(), the other six by the
            // table name in the dictionary.
            const bool mine = i == 0 ? r.inAppointmentHistory() : sameName(r.base, QString::fromLatin1(DetailTables[i]));
            if (!mine)
                continue;
            fields << r.file_n.trimmed();
            names << r.file_c;
            sizes << widthOf(r);
        }
        // These two columns are added to the first history whatever the dictionary says, with
        // fixed widths of 50 and 90.
        if (i == 0) {
            fields << QStringLiteral("OSN") << QStringLiteral("DATA1");
            names << QStringLiteral("Приказ") << QStringLiteral("От");
            sizes << 50 << 90;
        }
        DetailSources[i]->setColumns(fields, names);
        m_detailWidths[i] = sizes;
    }
}

// Returns the first table, in alias order, that both describes the field in the dictionary and
// really has it, for example "D.KOD". Anything else falls back to D.FIO, so the unbound ORDER BY
// text holds only a column name found in a table or that default.
QString TFormProba::orderColumn(const QString &sortField) const
{
    const QString wanted = sortField.trimmed().toUpper();
    for (int t = 0; t < 4 && t < m_tableColumns.size(); ++t) {
        const bool described = std::any_of(m_joinedRows.begin(), m_joinedRows.end(), [&](const CardFieldRow &r) {
            return sameName(r.base, QString::fromLatin1(Tables[t])) && sameName(r.file_n, wanted);
        });
        if (described && m_tableColumns[t].contains(wanted))
            return QString::fromLatin1(Aliases[t]) + u'.' + wanted;
    }
    return QStringLiteral("D.FIO");
}

// Builds the join and its bound values. It is an inner join on KOD: an employee without a row in
// one of the other three tables is not listed.
TFormProba::Statement TFormProba::employeeStatement(const QString &surname) const
{
    Statement s;
    QStringList from;
    for (int t = 0; t < 4; ++t)
        from << SqlDatabase::quotedTable(QString::fromLatin1(Tables[t])) + u' ' + QString::fromLatin1(Aliases[t]);
    s.text = QStringLiteral("SELECT * FROM ") + from.join(QStringLiteral(", "))
             + QStringLiteral(" WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD");
    // Compares the start of FAM in upper case with the typed text, so the caller passes upper
    // case. For "ИВ" the length is 2 and the first two letters must equal it.
    if (!surname.isEmpty()) {
        // The typed text is a value: bound, never written into the statement.
        s.text += QStringLiteral(" AND SUBSTR(UPPER(D.FAM), 1, :n) = :fam");
        s.params.insert(QStringLiteral("n"), int(surname.size()));
        s.params.insert(QStringLiteral("fam"), surname);
    }
    s.text += QStringLiteral(" ORDER BY ") + orderColumn(ListSortField);
    return s;
}

// Runs the main query anew and swaps it into the grid; a blank surname lists everyone. If the
// query fails, the message is shown and the former query stays in place. The caller chooses the
// row afterwards.
bool TFormProba::runQuery(const QString &surname)
{
    const Statement s = employeeStatement(IsBlank(surname) ? QString() : surname);
    // Taken from the former query before it is replaced, so that a search, a new sort or a return
    // to the window keeps the filter.
    const QString filter = m_query ? m_query->filter() : QString();
    SqlDatabase db(DataPath);
    auto q = db.query(s.text, s.params, false);
    if (!q) {
        Seams::showMessage(db.errorText());
        return false;
    }
    if (!filter.isEmpty())
        q->setFilter(filter, true);
    m_attached = false;
    // Attaching loses the current cell. The column is remembered here so that goToRow can return
    // to it.
    if (DBGridDann->currentIndex().isValid())
        m_column = DBGridDann->currentIndex().column();
    // The model still points at the former query until attach replaces it, so that query is kept
    // alive to the end of the method.
    std::unique_ptr<SqlQuery> old = std::move(m_query);
    m_query = std::move(q);
    attach(DBGridDann, DataSource1, m_query.get(), m_gridWidths, &m_gridFitted);
    m_attached = true;
    return true;
}

// Goes to the first row with this KOD, or to row 0 when the employee is no longer listed or the
// result has no such column.
void TFormProba::locate(int kod)
{
    if (!m_query)
        return;
    const int field = m_query->fieldIndex(QStringLiteral("KOD"));
    int row = 0;
    QVariantList values;
    for (int r = 0; field >= 0 && r < m_query->recordCount(); ++r)
        if (m_query->rowValues(r, &values) && values.value(field).toLongLong() == kod) {
            row = r;
            break;
        }
    goToRow(row);
}

// Makes a row current and brings its details up to date. An index out of range returns false; if
// the list is empty, the details and photograph of the former employee are cleared as well.
bool TFormProba::goToRow(int row)
{
    if (!m_query)
        return false;
    if (row < 0 || row >= m_query->recordCount()) {
        // An empty view: no employee, empty history.
        if (m_query->recordCount() == 0) {
            m_kod = 0;
            runDetails();
            showPhotograph(QString());
        }
        return false;
    }
    const QModelIndex current = DBGridDann->currentIndex();
    const QModelIndex target = DataSource1->index(row, current.isValid() ? current.column() : m_column);
    // Setting the same row again would signal no row change, so the query is moved and the details
    // are refreshed directly.
    if (!target.isValid() || (current.isValid() && current.row() == row)) {
        m_query->moveToRow(row);
        DataSource1DataChange();
        return true;
    }
    DBGridDann->setCurrentIndex(target);
    return true;
}

int TFormProba::currentRow() const { return m_query ? m_query->currentRow() : -1; }

// Gives the name used in the query result, such as KOD_1, not the dictionary's. It is empty when
// the column is out of range.
QString TFormProba::currentField() const
{
    const QModelIndex current = DBGridDann->currentIndex();
    return m_gridFields.value(current.isValid() ? current.column() : m_column);
}

void TFormProba::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    if (subWindow())
        subWindow()->setWindowTitle(caption);
}

// The early return leaves the details alone when there is no current record; goToRow handles the
// empty list. m_kod has to be set before runDetails, which binds it.
void TFormProba::DataSource1DataChange()
{
    if (!m_query || m_query->recordCount() == 0 || (m_query->eof() && m_query->bof()))
        return;
    m_kod = int(m_query->integer(QStringLiteral("KOD")));
    runDetails();
    showPhotograph(m_query->text(QStringLiteral("FOTO")).trimmed());
}

void TFormProba::runDetails()
{
    SqlDatabase db(DataPath);
    for (int i = 0; i < DetailCount; ++i) {
        const QString table = QString::fromLatin1(DetailTables[i]);
        // Keeps the former query alive until its model has been given the new one, or null after a
        // failure.
        std::unique_ptr<SqlQuery> old = std::move(m_details[i]);
        m_details[i] = db.query(QStringLiteral("SELECT * FROM ") + SqlDatabase::quotedTable(table)
                                    + QStringLiteral(" WHERE KOD = :kod"),
                                {{QStringLiteral("kod"), m_kod}}, false);
        if (!m_details[i]) {
            DetailSources[i]->setDataset(nullptr);
            // Said once per table, not at every row.
            if (!m_reportedFailures.contains(table)) {
                m_reportedFailures.insert(table);
                Seams::showMessage(db.errorText());
            }
            continue;
        }
        attach(DetailGrids[i], DetailSources[i], m_details[i].get(), m_detailWidths[i], &m_detailFitted[i]);
        // Opens each history at its last record: with 5 records, row 4 becomes current.
        const int last = m_details[i]->recordCount() - 1;
        if (last >= 0) {
            m_details[i]->moveToRow(last);
            DetailGrids[i]->setCurrentIndex(DetailSources[i]->index(last, 0));
        }
    }
}

void TFormProba::showPhotograph(const QString &file) { CardList::showPhotograph(Image1, file); }

// The first activation keeps the caption for CancelFilter and starts at the first employee; later
// ones read the data again. A closed window does nothing, since its queries are gone.
void TFormProba::FormActivate()
{
    if (m_closed)
        return;
    if (m_activated) {
        // Back in front: the current data, on the same employee.
        const int kod = m_kod;
        // The KOD was copied beforehand because choosing a row overwrites m_kod.
        if (runQuery(QString()))
            locate(kod);
    } else {
        m_savedCaption = windowTitle();
        if (runQuery(QString())) {
            m_kod = 0;
            goToRow(0);
        }
    }
    m_activated = true;

    answerRelayCommands();
}

void TFormProba::DBGridDannDblClick()
{
    m_searchText.clear();
    if (!m_query || m_query->recordCount() == 0)
        return;
    const QModelIndex current = DBGridDann->currentIndex();
    // The card is opened from the query's current record, so the query is first moved to the
    // grid's row, or to row 0 if neither has a position.
    m_query->moveToRow(current.isValid() ? current.row() : qMax(0, m_query->currentRow()));
    // The same opener as the card-file list; WorkMode "sa" makes it view-only.
    CardWorkCopy::openCard(m_dictionary, *m_query);
}

// Each key lengthens the search text and runs the query again: "и" and then "в" search for "ИВ". A
// double click or a click on a title starts the text afresh.
void TFormProba::DBGridDannKeyPress(const QString &typed)
{
    m_searchText = (m_searchText + typed).toUpper();
    if (runQuery(m_searchText)) {
        m_kod = 0;
        goToRow(0);
    }
}

// Does not sort by the clicked column; that is done by Ind. It ends the surname search and shows
// the whole list on the same employee.
void TFormProba::DBGridDannTitleClick()
{
    m_searchText.clear();
    const int kod = m_kod;
    if (runQuery(QString()))
        locate(kod);
}

// Filters the existing query in place instead of running a new one; an empty text removes the
// filter. The grid is attached again before the result is checked, so it is usable after a failure
// too. A filter that matches nothing still returns true.
bool TFormProba::applyFilter(const QString &filter)
{
    if (!m_query)
        return false;
    m_attached = false;
    if (DBGridDann->currentIndex().isValid())
        m_column = DBGridDann->currentIndex().column();
    const bool ok = m_query->setFilter(filter, true);
    attach(DBGridDann, DataSource1, m_query.get(), m_gridWidths, &m_gridFitted);
    m_attached = true;
    if (!ok) {
        Seams::showMessage(m_query->errorText());
        return false;
    }
    goToRow(0);
    return true;
}

void TFormProba::BitBtnDanFilzClick()
{
    Relay::take(Relay::ExactFilter);
    const QModelIndex current = DBGridDann->currentIndex();
    // Takes the value of the current cell, or of row 0 when no cell is current. Without a query
    // the condition is empty and nothing happens.
    const QString condition =
        m_query ? CardList::exactConditionAt(*m_query, current.isValid() ? current.row() : 0, currentField()) : QString();
    if (condition.isEmpty())
        return;
    // Each use adds a condition to the earlier exact ones, and the dialog's FilterExpression is
    // combined with them. The new text is stored only after it was applied, so a rejected
    // condition does not carry over into the next attempt.
    const QString conditions = CardList::addCondition(m_exactFilterText, condition);
    if (!applyFilter(CardList::combinedFilter(conditions, FilterExpression)))
        return;
    m_exactFilterText = conditions;
    setCaption(QStringLiteral(" Фильтр ") + m_exactFilterText);
}

void TFormProba::BitBtnDanFilClick()
{
    CardList::offerFilterFields(m_joinedRows);
    // Reset before the dialog, so that a 1 left from an earlier run is not taken for acceptance.
    FilterAccepted = 0;
    RunFilterDialog(this);
    repaint();
    if (FilterAccepted == 1 && applyFilter(FilterExpression))
        setCaption(QStringLiteral("Фильтр - ") + FilterText);
    Relay::take(Relay::Filter | Relay::ExactFilter | Relay::CancelFilter);
}

void TFormProba::CancelFilter()
{
    // The shared FilterExpression is cleared along with the exact conditions, because the next
    // exact filter would otherwise bring it back.
    m_exactFilterText.clear();
    FilterExpression.clear();
    FilterText.clear();
    applyFilter(QString());
    setCaption(m_savedCaption);
    Relay::take(Relay::CancelFilter | Relay::ExactFilter);
}

void TFormProba::Ind()
{
    Relay::take(Relay::Index);
    const QModelIndex current = DBGridDann->currentIndex();
    const int column = current.isValid() ? current.column() : m_column;
    if (column < 0 || column >= m_joinedRows.size())
        return;
    // Only a described column that its table has can order the view.
    const QString name = m_joinedRows[column].file_n.trimmed();
    // D.FIO is also the fallback of orderColumn, so this answer for a name other than FIO means
    // that the column cannot be sorted by.
    if (orderColumn(name) == u"D.FIO" && !sameName(name, QStringLiteral("FIO")))
        return;
    ListSortField = name;
    if (runQuery(QString())) {
        m_kod = 0;
        goToRow(0);
    }
    // The list is sorted all the same; a sort not stored (the message
    // shown) is only not the one of the next start.
    (void)WriteSetupValue(QStringLiteral("iND"), ListSortField);
}

void TFormProba::PrintList()
{
    if (!m_query)
        return;
    // One KOD: that of DANN.DBF.
    QList<CardFieldRow> rows;
    // Keeps each joined column except the KOD of the other three tables, which the join makes
    // equal to the first.
    for (const CardFieldRow &r : m_joinedRows)
        if (r.inPersonnelTable() || !sameName(r.file_n, QStringLiteral("KOD")))
            rows << r;
    if (!startListPrint(rows))
        return;
    QList<GridColumn> columns;
    for (const CardFieldRow &r : rows)
        columns << CardList::printColumn(r);
    // The columns are handed over before either output starts, so the Excel export and the print
    // form work from the same choice.
    SetPrintColumns(DBGridDann, columns);
    if (Relay::toExcel())
        ShowExcelExport();
    else
        TFormPrnast::Run(WindowRegistry::mainWindow(this));
}

void TFormProba::FormClose(CloseAction &action)
{
    if (!m_closed) {
        // Guards against a second release and makes later activations return at once. The models
        // are detached before the queries are freed.
        m_closed = true;
        DataSource1->setDataset(nullptr);
        for (DatasetModel *m : DetailSources)
            m->setDataset(nullptr);
        m_query.reset();
        for (auto &d : m_details)
            d.reset();
    }
    action = CloseAction::Free;
}

void TFormProba::resizeEvent(QResizeEvent *event)
{
    CardListWindow::resizeEvent(event);
    const int h = height();
    // Three eighths of the height, at least 40. For 800 the main grid gets 400 - 100 = 300, the
    // photograph is 150 by 150, the first two detail rows are 150 high, and the last row is left
    // with 200.
    const int band = qMax(40, h / 2 - h / 8);
    DBGridDann->setFixedHeight(band);
    const int half = band / 2;
    Image1->setFixedSize(half, half);
    DetailGrids[0]->setFixedHeight(half);
    for (int i = 1; i < 4; ++i)
        DetailGrids[i]->setFixedHeight(band - half);
}

bool TFormProba::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGridDann && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        // Tab and Shift+Tab return false and go on to move the focus. Enter and Escape return
        // true, so the grid does not see them and they do not enter the search text.
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter
            || k == Qt::Key_Escape)
            return k != Qt::Key_Tab && k != Qt::Key_Backtab;
        // Keys that produce text feed the search and are consumed, which keeps the grid's own
        // keyboard search out. Keys without text, such as the arrows, go on to the base class.
        if (!key->text().isEmpty()) {
            DBGridDannKeyPress(key->text());
            return true;
        }
    }
    return CardListWindow::eventFilter(watched, event);
}
