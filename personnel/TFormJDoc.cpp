/*
 * Shows a journal window with two linked lists, the kinds of documents on the left and the current
 * year's documents of the chosen kind on the right. A move in the left list runs through
 * kindChanged to readDocuments, which builds a query from the kind, the date range and sometimes
 * the number. Creating, opening, deleting and editing go through DocumentJournal or a TFormHard
 * window, after which the lists are queried again and placed on a wanted row. Menu commands arrive
 * through the relay and act on the list that had the focus last. The two models hold plain
 * pointers to the query results, so a model is detached before its result is destroyed.
 */
#include "TFormJDoc.h"

#include "forms/TFormHard.h"
#include "personnel/RecordHandoff.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/PathResolver.h"
#include "shell/Colours.h"
#include "shell/DataGrid.h"
#include "shell/DatePicker.h"
#include "shell/TableWindow.h"
#include "shell/DateProcedures.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString JDocFormName = QStringLiteral("FormJDoc");
const QString ViewOnly = QStringLiteral(" Режим для только просмотра ");

// Whole-row styling of the kinds list from its optional JIR, COLOR and FON
// fields.
class KindDelegate : public QStyledItemDelegate
{
public:
    // Keeps the window and not its query, because readKinds destroys the query and makes another;
    // paint therefore asks for the present one each time.
    KindDelegate(TFormJDoc *window) : QStyledItemDelegate(window), m_window(window) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        SqlQuery *q = m_window->QueryD();
        const int jir = q ? q->fieldIndex(QStringLiteral("JIR")) : -1;
        const int color = q ? q->fieldIndex(QStringLiteral("COLOR")) : -1;
        const int fon = q ? q->fieldIndex(QStringLiteral("FON")) : -1;
        QVariantList values;
        // Without a query all three indexes are -1, so the test ends before q is used. A
        // dictionary with none of the three fields, or a row that cannot be read, is drawn in the
        // standard way.
        if ((jir < 0 && color < 0 && fon < 0) || !q->rowValues(index.row(), &values)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // A field the table lacks reads as an empty word, which leaves the weight or colour it
        // controls at its default.
        auto word = [&](int i) { return i >= 0 ? values.value(i).toString().trimmed() : QString(); };
        const bool selected = option.state & QStyle::State_Selected;
        const bool bold = !word(jir).isEmpty();
        QColor bg = option.palette.base().color();
        QColor fg = option.palette.text().color();
        // Selection colours win over the row's own, so the current row stays recognisable whatever
        // COLOR and FON hold.
        if (selected) {
            bg = option.palette.highlight().color();
            fg = option.palette.highlightedText().color();
        } else {
            // A word that gives no valid colour leaves the palette's colour in place.
            if (const QColor c = ColourOfField(word(fon)); c.isValid())
                bg = c;
            if (const QColor c = ColourOfField(word(color)); c.isValid())
                fg = c;
        }
        p->save();
        p->fillRect(option.rect, bg);
        QFont f = option.font;
        f.setBold(bold);
        p->setFont(f);
        p->setPen(fg);
        // The cast relies on the grid showing the DatasetModel directly. A proxy model put between
        // them would make it invalid. A column without a field gives a negative number and is
        // drawn with an empty definition.
        const int field = static_cast<const DatasetModel *>(index.model())->fieldOfColumn(index.column());
        const FieldDef def = field >= 0 ? q->field(field) : FieldDef();
        const QVariant v = field >= 0 ? values.value(field) : QVariant();
        QString text = index.data(Qt::DisplayRole).toString();
        // A zero in a Float field is drawn as an empty cell.
        if (def.kind() == FieldKind::Float && v.toDouble() == 0)
            text.clear();
        const bool isText = def.kind() == FieldKind::Text;
        const bool flush = bold && def.name.compare(QStringLiteral("NAZV"), Qt::CaseInsensitive) == 0;
        // In a cell 100 pixels wide, plain text starts at 5, a number ends 2 pixels before the
        // right edge, and the NAZV of a bold row starts at 0, so that bold names stand out to the
        // left of the ordinary ones.
        QRect r = option.rect.adjusted(flush ? 0 : (isText ? 5 : 0), 0, isText ? 0 : -2, 0);
        p->drawText(r, Qt::AlignVCenter | (isText || flush ? Qt::AlignLeft : Qt::AlignRight), text);
        p->restore();
    }

private:
    TFormJDoc *m_window;
};

QDateEdit *makePicker(QWidget *parent, const char *name)
{
    auto *d = new DatePicker(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return d;
}

} // namespace

TFormJDoc::TFormJDoc(QWidget *parent) : SystemChild(parent)
{
    setObjectName(JDocFormName);
    setWindowTitle(QStringLiteral("Журнал документов"));

    DBGridD = new DataGrid(this);
    DBGridD->setObjectName(QStringLiteral("DBGridD"));
    DBGridD->selectRows();
    // Starts without data; readKinds attaches the query result. The model itself stays for the
    // window's life and only its dataset is exchanged.
    DataSourceD = new DatasetModel(nullptr, this);
    DataSourceD->setObjectName(QStringLiteral("DataSourceD"));
    DBGridD->setModel(DataSourceD);
    DBGridD->setItemDelegate(new KindDelegate(this));

    auto *right = new QWidget(this);
    ToolBar1 = new QToolBar(right);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton2 = AddToolButton(ToolBar1, "ToolButton2", QStringLiteral("Месяц"),
                             QStringLiteral("Документы текущего периода"));
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", QStringLiteral("Год"),
                             QStringLiteral("Документы текущего года"));
    ToolBar1->addSeparator();
    ToolBar1->addWidget(new QLabel(QStringLiteral("  От:  "), ToolBar1));
    DateTimePicker1 = makePicker(ToolBar1, "DateTimePicker1");
    ToolBar1->addWidget(DateTimePicker1);
    ToolBar1->addWidget(new QLabel(QStringLiteral("  до:  "), ToolBar1));
    DateTimePicker2 = makePicker(ToolBar1, "DateTimePicker2");
    ToolBar1->addWidget(DateTimePicker2);
    ToolBar1->addWidget(new QLabel(QStringLiteral("  №: "), ToolBar1));
    Edit4 = new QLineEdit(ToolBar1);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setMaximumWidth(90);
    ToolBar1->addWidget(Edit4);
    ToolBar1->addSeparator();
    ToolButton19 = AddToolButton(ToolBar1, "ToolButton19", QStringLiteral("Все"),
                              QStringLiteral("Отмена дополнительных условий по дате и номеру"));

    // Holds the grid and the "no list" label as two pages; readDocuments turns to one or the
    // other, and currentLichN takes the visible page into account.
    PanelL = new QStackedWidget(right);
    PanelL->setObjectName(QStringLiteral("PanelL"));
    DBGridL = new DataGrid(PanelL);
    DBGridL->setObjectName(QStringLiteral("DBGridL"));
    DBGridL->selectRows();
    DataSourceL = new DatasetModel(nullptr, this);
    DataSourceL->setObjectName(QStringLiteral("DataSourceL"));
    DBGridL->setModel(DataSourceL);
    LabelNoList = new QLabel(QStringLiteral("НЕТ СПИСКА ДОКУМЕНТОВ"), PanelL);
    LabelNoList->setObjectName(QStringLiteral("LabelNoList"));
    LabelNoList->setAlignment(Qt::AlignCenter);
    PanelL->addWidget(DBGridL);
    PanelL->addWidget(LabelNoList);

    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(ToolBar1);
    rightLayout->addWidget(PanelL, 1);

    // Stays hidden. Its handler is reached through the Edit command, a double click in the kinds
    // list, and the adding and copying of a kind.
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(DBGridD, 1);
    layout->addWidget(right, 2);

    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connect(ToolButton19, &QToolButton::clicked, this, [this] { ToolButton19Click(); });
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { DateTimePicker1Change(); });
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, [this] { DateTimePicker1Change(); });
    // Comes on Enter and also whenever the field loses the focus, so leaving the field reads the
    // documents again with its number.
    connect(Edit4, &QLineEdit::editingFinished, this, [this] { Edit4Exit(); });
    connect(DBGridD, &QTableView::doubleClicked, this, [this] { DBGridDDblClick(); });
    connect(DBGridL, &QTableView::doubleClicked, this, [this] { DBGridLDblClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // setModel creates the selection model, so this has to follow the setModel call above. Setting
    // another model later would replace it and silently lose this connection.
    connect(DBGridD->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { kindChanged(); });
    // The filters let eventFilter note which list had the focus last, which decides where a menu
    // command goes.
    DBGridD->installEventFilter(this);
    DBGridL->installEventFilter(this);

    // Must exist before FormCreate, which already runs the first queries through it.
    m_db = std::make_unique<SqlDatabase>(DataPath);
    FormCreate();
}

// The query results are members and are destroyed before the child widgets and models, which the
// base class deletes later. Detaching first keeps the models from pointing at freed results in
// between.
TFormJDoc::~TFormJDoc()
{
    DataSourceD->setDataset(nullptr);
    DataSourceL->setDataset(nullptr);
}

void TFormJDoc::Register()
{
    RegisterTableWindow<TFormJDoc>(QStringLiteral("TFormJDoc"));
}

TFormJDoc *TFormJDoc::Open(QMdiArea *area)
{
    auto *w = new TFormJDoc;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Leaves 10 pixels of the main window's client area free but never goes below 400 by 300: a
    // client width of 1000 gives 990, a width of 350 gives 400.
    const QRect place(1, 1, qMax(400, MainClientWidth - 10), qMax(300, MainClientHeight - 10));
    PlaceTableWindow(w, area, place, Qt::FramelessWindowHint);
    if (area)
        w->DBGridD->setFocus();
    return w;
}

void TFormJDoc::FormCreate()
{
    Relay::take(Relay::Add | Relay::Confirm | Relay::Edit | Relay::Copy);
    // The kinds of documents are the main workstation's to change.
    setRelayCommands({
        {Relay::Copy,
         [this] {
             // Copying exists for kinds only; with the documents list in focus, or on another
             // workstation, the command is taken and nothing happens.
             Relay::take(Relay::Copy);
             if (kindsFocused() && mainStation())
                 copyKind();
         }},
        {Relay::Edit, [this] { Button1Click(); }},
        {Relay::Confirm,
         [this] {
             // In this window Confirm means delete: a kind if the left list has the focus,
             // otherwise the current document. The main workstation limit applies to kinds alone.
             Relay::take(Relay::Confirm);
             if (kindsFocused()) {
                 if (mainStation())
                     deleteKind();
             } else {
                 DeleteDocument();
             }
             Relay::take(Relay::Confirm);
         }},
        {Relay::Add,
         [this] {
             Relay::take(Relay::Add);
             if (kindsFocused()) {
                 if (mainStation())
                     addKind();
             } else {
                 CreateDocument();
             }
         }},
    });

    const QFont font = SystemWindow::interfaceFont();
    DBGridD->useFont(font);
    DBGridL->useFont(font);
    LabelNoList->setFont(font);

    // The range, the year and the journal name must be set before readKinds, because that call
    // goes on to readDocuments, which uses the pickers and the name.
    setRange(FirstDayOfMonth(PeriodStart), LastDayOfMonth(PeriodStart));
    // The journal table is chosen once, at opening. Moving the date pickers changes the range
    // searched within it, not the table.
    m_year = PeriodYear;
    m_journal = DocumentJournal::yearTableName(m_year);
    QString error;
    if (!DocumentJournal::ensureYearTable(DataPath, m_year, &error))
        Seams::showMessage(error);
    readKinds(0);
    // Until a list has received the focus, commands go to the kinds.
    m_lastList = DBGridD;
}

bool TFormJDoc::mainStation() const { return StationNumber.trimmed() == u"1"; }

// ---- the kinds list ----

bool TFormJDoc::readKinds(qint64 standOn)
{
    // Detach first, then destroy: the model would otherwise keep a pointer to a deleted result.
    DataSourceD->setDataset(nullptr);
    m_kinds.reset();
    m_db->setFolder(DataPath);
    m_kinds = m_db->query(QStringLiteral("Select * From Doclistk.DBF"), {}, true);
    if (!m_kinds) {
        Seams::showMessage(m_db->errorText());
        // With no kinds readable there is no current kind either, and the right side is read again
        // so that it does not go on showing documents of the former one.
        m_kind = {};
        readDocuments(false, 0);
        return false;
    }
    DataSourceD->setDataset(m_kinds.get());
    QStringList fields{QStringLiteral("nazv")}, titles{QStringLiteral("Название")};
    if (mainStation()) {
        // Only the main workstation edits kinds, so only it sees their number and group columns.
        fields << QStringLiteral("N_vid") << QStringLiteral("Grup");
        titles << QStringLiteral("№№") << QStringLiteral("№№");
    }
    DataSourceD->setColumns(fields, titles);
    // The numbers 30 pixels, or what their title and values need.
    DBGridD->fitColumns({0, 30, 30});
    DBGridD->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The first row serves when standOn is 0 or is not found. With kind 7 in the third row,
    // standOn 7 gives row 2.
    int row = 0;
    if (standOn > 0)
        for (int r = 0; r < m_kinds->recordCount(); ++r)
            if (m_kinds->moveToRow(r) && m_kinds->integer(QStringLiteral("n_vid")) == standOn)
                row = r;
    // An empty dictionary has no row to go to, but kindChanged must still run to clear the current
    // kind and refresh the right side.
    if (m_kinds->recordCount() > 0)
        goToKindRow(row);
    else
        kindChanged();
    return true;
}

bool TFormJDoc::goToKindRow(int row)
{
    const bool ok = DBGridD->goToRow(m_kinds.get(), row);
    // Called directly because moving to the row that is already current gives no signal. If the
    // signal did come, this second call finds the same kind with its documents loaded and reads
    // nothing again.
    kindChanged();
    return ok;
}

void TFormJDoc::kindChanged()
{
    DocumentJournal::Kind kind;
    if (m_kinds && DBGridD->syncCurrent(m_kinds.get()) && !m_kinds->eof())
        kind = DocumentJournal::kindOfRow(*m_kinds);
    // The documents are kept when the kind number is unchanged and a result is loaded. After a
    // failed read m_docs is empty, so the next call tries again. Callers that need a fresh read of
    // the same kind clear m_kind first.
    const bool same = kind.n_vid == m_kind.n_vid && m_docs;
    m_kind = kind;
    if (!same || !m_docs)
        readDocuments(false, 0);
}

// ---- the documents list ----

void TFormJDoc::setRange(const QDate &from, const QDate &to)
{
    // setDate triggers DateTimePicker1Change. Without the flag each range would be queried twice,
    // the first time with the new start and the old end. The caller reads the documents
    // afterwards.
    m_settingRange = true;
    DateTimePicker1->setDate(from);
    DateTimePicker2->setDate(to);
    m_settingRange = false;
}

void TFormJDoc::readDocuments(bool withNumber, qint64 standOn)
{
    DataSourceL->setDataset(nullptr);
    // From here until the query succeeds m_docs is empty, so each early return below leaves a
    // state in which currentLichN gives 0 and no document command can act.
    m_docs.reset();
    setWindowTitle(QStringLiteral("  Журнал документов  ") + m_kind.nazv +
                   QStringLiteral("  ( Документы за текущий период )"));
    QList<DocumentJournal::Column> columns;
    QString error;
    if (!DocumentJournal::kindColumns(m_kind, &columns, &error))
        Seams::showMessage(error);
    if (columns.isEmpty()) {
        PanelL->setCurrentWidget(LabelNoList);
        return;
    }
    PanelL->setCurrentWidget(DBGridL);
    // A table name cannot be a bound parameter, so it is quoted into the text, while the dates,
    // the kind and the number are bound.
    QString sql = QStringLiteral("SELECT * FROM ") + SqlDatabase::quotedTable(m_journal) +
                  QStringLiteral(" WHERE DATA BETWEEN :d1 AND :d2 AND N_VID = :vid");
    QVariantMap params{{QStringLiteral("d1"), DocumentJournal::rangeDateText(DateTimePicker1->date())},
                       {QStringLiteral("d2"), DocumentJournal::rangeDateText(DateTimePicker2->date())},
                       {QStringLiteral("vid"), m_kind.n_vid}};
    const QString number = Edit4->text().trimmed();
    // Changing the kind and returning from a document pass false, so a number still standing in
    // Edit4 does not narrow those lists. The date and number controls pass true.
    if (withNumber && !number.isEmpty()) {
        sql += QStringLiteral(" AND N_PRIK = :num");
        params.insert(QStringLiteral("num"), number);
    }
    sql += QStringLiteral(" ORDER BY DATA");
    // A year table that could not be laid out was told at opening: the
    // list stays empty, with no query error on every kind.
    if (!QFileInfo(DbfTable::tablePath(DataPath, m_journal)).isFile())
        return;
    m_db->setFolder(DataPath);
    m_docs = m_db->query(sql, params, true);
    if (!m_docs) {
        Seams::showMessage(m_db->errorText());
        return;
    }
    DataSourceL->setDataset(m_docs.get());
    QStringList fields, titles;
    for (const auto &c : columns) {
        fields << c.field;
        titles << c.title;
    }
    DataSourceL->setColumns(fields, titles);
    // The kind's widths, widened to what the titles and values need.
    QList<int> widths;
    for (const auto &c : columns)
        widths << c.width;
    DBGridL->fitColumns(widths);
    const int rows = m_docs->recordCount();
    if (rows == 0)
        return;
    // Rows are in date order. Of 5 rows, standOn -1 gives row 0 and standOn 0 gives row 4, the
    // latest; a document key gives its own row, or row 4 if it is not in the range.
    int row = standOn < 0 ? 0 : rows - 1;
    if (standOn > 0)
        for (int r = 0; r < rows; ++r)
            if (m_docs->moveToRow(r) && m_docs->integer(QStringLiteral("lich_n")) == standOn)
                row = r;
    goToDocumentRow(row);
}

bool TFormJDoc::goToDocumentRow(int row) { return DBGridL->goToRow(m_docs.get(), row); }

qint64 TFormJDoc::currentLichN()
{
    // Zero stands for "no document" and makes the callers do nothing. syncCurrent first brings the
    // result to the grid's current row, since searches such as the one in readDocuments move it.
    if (!m_docs || PanelL->currentWidget() != DBGridL ||
        !DBGridL->syncCurrent(m_docs.get()) || m_docs->eof())
        return 0;
    return m_docs->integer(QStringLiteral("lich_n"));
}

void TFormJDoc::ToolButton2Click()
{
    // The number in Edit4 stays in force here and in ToolButton3Click; ToolButton19Click is the
    // one that also drops it.
    setRange(FirstDayOfMonth(PeriodStart), LastDayOfMonth(PeriodStart));
    readDocuments(true, 0);
}

void TFormJDoc::ToolButton3Click()
{
    setRange(FirstDayOfYear(PeriodStart), LastDayOfYear(PeriodStart));
    readDocuments(true, 0);
}

void TFormJDoc::ToolButton19Click()
{
    // clear() does not send editingFinished, so the list is read once, at the end.
    Edit4->clear();
    setRange(FirstDayOfMonth(PeriodStart), LastDayOfMonth(PeriodStart));
    readDocuments(true, 0);
}

void TFormJDoc::DateTimePicker1Change()
{
    if (!m_settingRange)
        readDocuments(true, 0);
}

void TFormJDoc::Edit4Exit() { readDocuments(true, 0); }

// ---- documents ----

void TFormJDoc::DBGridLDblClick()
{
    const qint64 lichN = currentLichN();
    if (lichN != 0)
        OpenDocument(lichN, false);
}

void TFormJDoc::runModalForm()
{
    // exec runs its own event loop, in which the form can be destroyed along with its parent. The
    // guarded pointer is then null and the delete does nothing.
    QPointer<TFormHard> form = new TFormHard(this);
    form->exec();
    delete form.data();
}

void TFormJDoc::OpenDocument(qint64 lichN, bool justCreated)
{
    if (lichN == 0)
        return;
    // Reads the record from the table itself and not from the list, because another workstation
    // may have marked, renumbered or deleted the document since the list was read.
    DbfTable t;
    if (!t.open(DataPath, m_journal)) {
        Seams::showMessage(t.errorText());
        return;
    }
    QString nPrik;
    qint64 sb = 0;
    bool found = false;
    for (t.first(); !t.eof() && !found; t.next())
        if (t.integer(QStringLiteral("lich_n")) == lichN) {
            found = true;
            nPrik = t.text(QStringLiteral("n_prik")).trimmed();
            sb = t.integer(QStringLiteral("sb"));
        }
    (void)t.close(); // only read
    // The document is no longer in the table, so there is nothing to open.
    if (!found)
        return;
    // A mark by another workstation only warns. With sb 3, station "1" sees the notice and goes
    // on, while station "3", which holds the mark itself, sees none.
    if (sb != 0 && QString::number(sb) != StationNumber.trimmed())
        ShowNotice(QStringLiteral("Этот документ редактируется пользователем"),
                   QStringLiteral("№") + QString::number(sb) + QStringLiteral(". Вы можете редактировать его, но будут"),
                   QStringLiteral("сохранены данные сохранившего последним"), QString());

    // Keeps a second document from being started from the list meanwhile. Each way out below this
    // line has to enable the grid again.
    DBGridL->setEnabled(false);
    QString error;
    // A mark that could not be set is told once and not taken off again.
    const bool marked = DocumentJournal::setEditMark(DataPath, m_journal, lichN, StationNumber, &error);
    if (!marked)
        Seams::showMessage(error);
    readDocuments(false, lichN);
    // Its forms read the document from these files: without them (the
    // failure shown) they would show the one opened before.
    if (!DocumentJournal::writeDocumentExchange(m_kind.n_vid, lichN, nPrik, DateTimePicker1->date(),
                                                DateTimePicker2->date(), m_journal, justCreated)) {
        // Takes back the mark set above, as no form will open; an empty station text clears it. A
        // mark that was never set is left alone.
        if (marked && !DocumentJournal::setEditMark(DataPath, m_journal, lichN, QString(), &error))
            Seams::showMessage(error);
        readDocuments(false, lichN);
        DBGridL->setEnabled(true);
        DBGridL->setFocus();
        return;
    }
    // TFormHard gets its files through these shared variables, so they are set before the form is
    // created.
    FormLayoutFile = m_kind.frm1;
    FormFillFile = m_kind.frm2;
    FormProcessingFile = m_kind.frm3;
    FormTransitionFile = m_kind.frm4;
    runModalForm();
    if (marked && !DocumentJournal::setEditMark(DataPath, m_journal, lichN, QString(), &error))
        Seams::showMessage(error);
    // The form may have changed the record, so the list is read again and returns to the same
    // document, now without the mark.
    readDocuments(false, lichN);
    DBGridL->setEnabled(true);
    DBGridL->setFocus();
}

void TFormJDoc::CreateDocument()
{
    // A workstation without a number may look but not create or delete.
    if (StationNumber.trimmed().isEmpty()) {
        ShowNotice(ViewOnly, QString(), QString(), QString());
        return;
    }
    if (m_kind.n_vid == 0)
        return;
    QString error;
    // The year table is laid out now if the opening could not, else the
    // reason is told again.
    if (!DocumentJournal::ensureYearTable(DataPath, m_year, &error)) {
        Seams::showMessage(error);
        return;
    }
    if (!WritableOrTold(DataPath, m_journal))
        return;
    DocumentJournal::Kind kind = m_kind;
    // The numbering group is the one stored now, not the one read earlier.
    DocumentJournal::readKind(DataPath, m_kind.n_vid, &kind, nullptr);
    DocumentJournal::NewDocument doc;
    // createDocument calls the function below when it has to wait. It puts one wait cursor on the
    // stack and the flag allows for one restore, so it may be called at most once.
    bool waiting = false;
    const auto result = DocumentJournal::createDocument(DataPath, m_journal, kind, PeriodStart, StationNumber, &doc,
                                                        &error, [&] {
                                                            waiting = true;
                                                            QApplication::setOverrideCursor(Qt::WaitCursor);
                                                        });
    if (waiting)
        QApplication::restoreOverrideCursor();
    switch (result) {
    case DocumentJournal::CreateResult::Locked:
        ShowNotice(QStringLiteral("База документов блокирована"), QStringLiteral("Новый документ не создан"),
                   QStringLiteral("Повторите попытку"), QString());
        return;
    case DocumentJournal::CreateResult::CounterFailed:
        ShowNotice(QStringLiteral("Ошибка при получении номера документа"), QStringLiteral("Повторите операцию"),
                   QString(), QString());
        return;
    case DocumentJournal::CreateResult::Failed:
        Seams::showMessage(error);
        return;
    case DocumentJournal::CreateResult::Created:
        break;
    }
    // The list is read first, so that the new document is in it and current; OpenDocument then
    // treats it as just created.
    readDocuments(false, doc.lich_n);
    OpenDocument(doc.lich_n, true);
}

void TFormJDoc::DeleteDocument()
{
    const qint64 lichN = currentLichN();
    if (lichN == 0)
        return;
    if (StationNumber.trimmed().isEmpty()) {
        ShowNotice(ViewOnly, QString(), QString(), QString());
        return;
    }
    // A key other than 0 from currentLichN guarantees that m_docs is loaded.
    if (!WritableOrTold(m_docs.get()))
        return;
    if (AskQuestion(QStringLiteral("Удалить Документ?"), QString(), QString(), QString()) != 1)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = DocumentJournal::deleteDocument(DataPath, m_journal, lichN, Seams::today(), StationNumber, &error);
    // Reads the list again whether or not the deletion succeeded. The deleted key cannot be found
    // any more, so -1 asks for the first row.
    readDocuments(false, -1);
    QApplication::restoreOverrideCursor();
    if (!ok)
        Seams::showMessage(error);
}

// ---- kinds ----

bool TFormJDoc::Button1Click()
{
    Relay::take(Relay::Edit);
    if (!mainStation()) {
        ShowNotice(ViewOnly, QString(), QString(), QString());
        return false;
    }
    if (!m_kinds || !DBGridD->syncCurrent(m_kinds.get()) || m_kinds->eof() || !WritableOrTold(m_kinds.get()))
        return false;
    // The number and the row are noted before the form runs: the row finds the record again for
    // storing the answer, the number finds the kind again after the list is read anew.
    const qint64 nVid = m_kind.n_vid;
    const int row = DBGridD->currentRow();
    bool stored = false;
    // The record is handed over in a buffer, the form works on it, and ApplyRecordForm brings the
    // answer back. If the buffer cannot be written, no form opens and false is returned.
    if (WriteRecordBuffer(*m_kinds)) {
        // The record editor runs in mode 1, the reference form opened by DBGridDDblClick in mode
        // 2; FormCloseQuery puts the mode back to 0.
        EditorMode = 1;
        FormLayoutFile = QStringLiteral("kr_doc1.frm");
        FormFillFile = QStringLiteral("kr_doc2.frm");
        FormProcessingFile = QStringLiteral("kr_doc3.frm");
        FormTransitionFile = QStringLiteral("kr_doc4.frm");
        runModalForm();
        // The window can be closed while the form is open, and FormClose drops m_kinds, so it is
        // tested again before the row is looked up.
        if (m_kinds && m_kinds->moveToRow(row) && ApplyRecordForm(*m_kinds)) {
            stored = true;
            // Forgetting the kind makes kindChanged see a different number and read the documents
            // again; the edit may have changed the name or columns although the number is the
            // same.
            m_kind = {};
            readKinds(nVid);
        }
        // An answer left behind is told; the next hand-off deletes it before
        // its form runs, so it is never applied.
        (void)DiscardRecordForm();
    }
    DBGridD->viewport()->update();
    DBGridD->setFocus();
    m_lastList = DBGridD;
    return stored;
}

void TFormJDoc::DBGridDDblClick()
{
    // A kind with an empty n_spr has no reference form, so a double click edits the kind's own
    // record instead.
    if (m_kind.n_spr.isEmpty()) {
        Button1Click();
        return;
    }
    EditorMode = 2;
    FormLayoutFile = m_kind.frm1;
    FormFillFile = m_kind.frm2;
    FormProcessingFile = m_kind.frm3;
    FormTransitionFile = m_kind.frm4;
    // A reference form that stays open beside the journal, as a child of the
    // main window, so that it hears the relayed commands.
    auto *form = new TFormHard;
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_kindForm = form;
    // Outside an MDI area there is no subwindow, and the form is shown as a window of its own.
    if (QMdiArea *area = subWindow() ? subWindow()->mdiArea() : nullptr) {
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // When the form goes, its frame must go too, or an empty subwindow would remain. With sub
        // as the receiver the connection ends by itself if the frame is destroyed first.
        connect(form, &QObject::destroyed, sub, [sub] { sub->close(); });
        sub->show();
        area->setActiveSubWindow(sub);
    } else {
        form->show();
    }
}

void TFormJDoc::addKind()
{
    QString error;
    const qint64 n = DocumentJournal::addKind(DataPath, &error);
    if (!n) {
        Seams::showMessage(error);
        return;
    }
    // Remembered before readKinds moves to the new kind, so that giving up the addition can return
    // to the old place.
    const qint64 before = m_kind.n_vid;
    // Button1Click edits the current row, so the new kind has to be made current first.
    readKinds(n);
    if (!Button1Click())
        dropAbandonedKind(n, before);
}

void TFormJDoc::copyKind()
{
    if (m_kind.n_vid == 0)
        return;
    QString error;
    const qint64 source = m_kind.n_vid;
    const qint64 n = DocumentJournal::copyKind(DataPath, source, &error);
    if (!n) {
        Seams::showMessage(error);
        return;
    }
    readKinds(n);
    // A copy given up returns to the kind it was made from.
    if (!Button1Click())
        dropAbandonedKind(n, source);
}

// A kind added or copied and then left in its editor without an answer
// ("Выход", the close box) is taken out again, so that no nameless or
// duplicate kind stays behind in the dictionary.
void TFormJDoc::dropAbandonedKind(qint64 nVid, qint64 standOn)
{
    // The query result is let go before the deletion, as in deleteKind, because it keeps the table
    // open.
    DataSourceD->setDataset(nullptr);
    m_kinds.reset();
    QString error;
    if (!DocumentJournal::deleteKind(DataPath, nVid, &error))
        Seams::showMessage(error);
    // Cleared so that the documents are read again for the kind returned to. For example, kind 12
    // added from kind 5 and then given up is deleted, and the list stands on 5 again.
    m_kind = {};
    readKinds(standOn);
}

void TFormJDoc::deleteKind()
{
    if (m_kind.n_vid == 0 || !WritableOrTold(m_kinds.get()))
        return;
    if (AskQuestion(QStringLiteral("Удалить Документ?"), QString(), QString(), QString()) != 1)
        return;
    QString error;
    // The kinds query keeps the table open shared: let it go first.
    DataSourceD->setDataset(nullptr);
    m_kinds.reset();
    if (!DocumentJournal::deleteKind(DataPath, m_kind.n_vid, &error))
        Seams::showMessage(error);
    m_kind = {};
    // The deleted kind cannot be returned to, so the list goes to its first row.
    readKinds(0);
}

// ---- relay, activation and closing ----

bool TFormJDoc::kindsFocused() const
{
    // The focus a list had before the menu or tool bar took the command.
    const QWidget *fw = focusWidget();
    // If the focus is in neither list, for instance in a date picker or the number field, the list
    // focused last decides.
    if (fw == DBGridD || fw == DBGridL)
        return fw == DBGridD;
    return m_lastList == DBGridD;
}

void TFormJDoc::FormActivate()
{
    // The window can still be activated between its closing and its deletion; by then its results
    // are gone and it must not answer commands.
    if (m_closed)
        return;
    answerRelayCommands();
}

void TFormJDoc::FormCloseQuery(bool &canClose)
{
    canClose = true;
    EditorMode = 0;
    // Tidying only: "doc_buf" is written anew before every form that reads it.
    QFile::remove(PathResolver::resolve(QStringLiteral("doc_buf")));
    // Tidying too, told when it stays: every hand-off deletes it first.
    (void)DiscardRecordForm();
}

void TFormJDoc::FormClose(CloseAction &action)
{
    // The results are released once, however often closing is requested, with the models detached
    // first. The window object itself lives on for a while, so the members stay valid but empty.
    if (!m_closed) {
        m_closed = true;
        DataSourceD->setDataset(nullptr);
        DataSourceL->setDataset(nullptr);
        m_kinds.reset();
        m_docs.reset();
    }
    action = CloseAction::Free;
}

bool TFormJDoc::eventFilter(QObject *watched, QEvent *event)
{
    // Only takes note of the focus; the event goes on to the base class, so the grids behave as
    // usual.
    if (event->type() == QEvent::FocusIn && (watched == DBGridD || watched == DBGridL))
        m_lastList = static_cast<QWidget *>(watched);
    return SystemChild::eventFilter(watched, event);
}
