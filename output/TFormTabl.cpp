/*
 * Shows one DBF table in a grid window as laid down by a text specification, and lets the user
 * search, filter, sort, edit, choose a row or print. The constructor builds the widgets and then
 * setUp reads the specification named by the global EditorFile, so that global has to be filled
 * first. Cells travel from the open table through DatasetModel and then TableViewModel, which adds
 * number formats, styles and colours. Commands that change rows work on the table and then reload
 * the model, because the grid holds no rows of its own. Filter dialog and printing exchange their
 * data with this window through global variables. FormClose detaches the model before the table is
 * closed.
 */
#include "TFormTabl.h"

#include "EditorWindows.h"
#include "GridPrint.h"
#include "PrintJob.h"
#include "TFormFilter.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "shell/NumberProcedures.h"
#include "shell/RowExchange.h"
#include "shell/TableWindow.h"
#include "shell/Colours.h"
#include "shell/ProcedureError.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormVopr.h"
#include "shell/TableWorkers.h"
#include "shell/TextProcedures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace TableViewSpec {

QString value(const QString &spec, const QString &key) { return TrimText(PrintDirectives::sectionText(spec, key)); }

// Splits at each comma and keeps empty entries, so the position of an entry stays its column
// number. An empty value gives a list of one empty entry, not an empty list.
QStringList list(const QString &spec, const QString &key)
{
    QStringList out;
    for (const QString &e : value(spec, key).split(u','))
        out << AllTrim(e);
    return out;
}

// A plain, case-sensitive search of the whole text: the mark counts wherever it stands, and
// nothing after it is read.
bool flag(const QString &spec, const QString &key)
{
    return spec.contains(key);
}

// Writes a number for display with a space between thousands: 1234567.891 with two decimals
// becomes "1 234 567.89". Zero, also negative zero, becomes empty text.
QString formatFloat(double v, int decimals)
{
    if (v == 0)
        return QString();
    QString text = NumberText::formatFixed(v, decimals);
    // The sign is taken off first, as it would count as a digit in the grouping: "-123456" would
    // turn into "- 123 456".
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(u'.');
    QString whole = dot < 0 ? text : text.left(dot);
    const QString rest = dot < 0 ? QString() : text.mid(dot);
    // Going from the right keeps the positions still to come valid: in "1234567" the spaces go in
    // at 4 and then at 1.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    // A small negative number rounded to no decimals, such as -0.3, would read "-0"; it is shown
    // as "0". With decimals present the sign stays.
    if (whole == u"0" && rest.isEmpty() && negative)
        return whole;
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

} // namespace TableViewSpec

// What the grid shows over the dataset model: number formats, empty
// zeros, column styles, the separator column and the row colours of the
// JIR / COLOR / FON fields.
class TableViewModel : public QIdentityProxyModel
{
public:
    TableViewModel(TFormTabl *view, QObject *parent) : QIdentityProxyModel(parent), m_view(view) {}

    // Columns past the end of m_fields, such as the hidden colour columns, are no separators.
    // While setUp runs, m_fields still holds the whole specified list; the columns set up are its
    // beginning, so the numbers agree then too.
    bool isSeparator(int column) const
    {
        return column < m_view->m_fields.size() && m_view->m_fields.at(column).compare(u"RAZDEL", Qt::CaseInsensitive) == 0;
    }
    // Text of a JIR, COLOR or FON column in the row of the given cell, read from the source model
    // and so without the formats added here. A column of -1 means the table has no such field and
    // gives empty text.
    QString decoration(const QModelIndex &index, int column) const
    {
        if (column < 0)
            return QString();
        return sourceModel()->index(index.row(), column).data(Qt::DisplayRole).toString();
    }

    // Answers the display, font, colour and alignment roles itself and passes the others on.
    // Nothing is cached, so a change of grid font, column style or decimals shows at the next
    // repaint.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int c = index.column();
        const bool separator = isSeparator(c);
        if (role == Qt::DisplayRole) {
            if (separator)
                return QString();
            // -1 marks a column that is not a float; its text comes unchanged from the dataset
            // model.
            const int dec = m_view->columnDecimals(c);
            if (dec >= 0) {
                const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
                return v.isNull() ? QString() : TableViewSpec::formatFloat(v.toDouble(), dec);
            }
            return QIdentityProxyModel::data(index, role);
        }
        if (role == Qt::FontRole) {
            QFont f = m_view->DBGrid1->font();
            // The style is a bit set: 1 bold, 2 italic, 3 both.
            const int style = m_view->m_columnStyles.value(c);
            f.setBold(style & 1);
            f.setItalic(style & 2);
            // Any text in the JIR field makes the whole row bold, whatever the column style says;
            // italic is kept from the column.
            if (!IsBlank(decoration(index, m_view->m_jir)) && m_view->m_jir >= 0)
                f.setBold(true);
            return f;
        }
        if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
            // Text and background are both black, so the separator column appears as a solid line.
            if (separator)
                return QColor(Qt::black);
            const QColor colour =
                ColourOfField(decoration(index, role == Qt::ForegroundRole ? m_view->m_color : m_view->m_fon));
            // An empty variant lets the view use its ordinary palette when the field is blank or
            // names no colour.
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        if (role == Qt::TextAlignmentRole) {
            // A grid column number is not a field number; the model translates between them.
            // Columns that are not text, or have no field, are aligned to the right.
            const int f = m_view->m_model->fieldOfColumn(c);
            const bool text = f >= 0 && m_view->m_table->field(f).kind() == FieldKind::Text;
            return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
        }
        return QIdentityProxyModel::data(index, role);
    }

    // Gives the title the style of its column and leaves the separator without a title.
    // PrintJobFill also asks here for the font of the printed titles.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && isSeparator(section) && role == Qt::DisplayRole)
            return QString();
        if (o == Qt::Horizontal && role == Qt::FontRole) {
            QFont f = m_view->DBGrid1->font();
            const int style = m_view->m_columnStyles.value(section);
            f.setBold(style & 1);
            f.setItalic(style & 2);
            return f;
        }
        return QIdentityProxyModel::headerData(section, o, role);
    }

    // Takes the editable flag away cell by cell. The edit triggers set in applyEditRule cover the
    // grid as a whole; only this check keeps the separator column closed while the others can be
    // edited.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        if (!m_view->gridEditable() || isSeparator(index.column()))
            f &= ~Qt::ItemIsEditable;
        return f;
    }

private:
    TFormTabl *m_view;
};

namespace {
// Turns a style entry into the bits used by data() and headerData(): "B" 1, "I" 2, "BI" 3. The
// match is exact, so lower case or any other text means plain.
int styleOf(const QString &entry)
{
    if (entry == u"B")
        return 1;
    if (entry == u"I")
        return 2;
    if (entry == u"BI")
        return 3;
    return 0;
}

// Makes a text constant for a filter expression. Quotes inside are doubled so that they do not end
// the constant early: a'b becomes 'a''b'.
QString quotedText(const QString &v)
{
    return QStringLiteral("'") + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
}
} // namespace

// Builds the widgets, connects them and only then calls setUp, which enables buttons, moves
// indicators and gives the grid its model. The window deletes itself when closed, so a pointer to
// it must not be used after that.
TFormTabl::TFormTabl(QWidget *parent) : SystemChild(parent)
{
    setObjectName(QStringLiteral("FormTabl"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("  Табличный просмотр"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    ToolButtonDelete = AddToolButton(bar, "ToolButtonDelete", QStringLiteral("−"), QStringLiteral("Удалить строку"));
    ToolButtonAdd = AddToolButton(bar, "ToolButtonAdd", QStringLiteral("+"), QStringLiteral("Добавить строку"));
    ToolButtonCopy = AddToolButton(bar, "ToolButtonCopy", QStringLiteral("×2"), QStringLiteral("Скопировать строку"));
    ToolButtonUp = AddToolButton(bar, "ToolButtonUp", QStringLiteral("↑"), QStringLiteral("Переместить строку на одну вверх"));
    ToolButtonDown = AddToolButton(bar, "ToolButtonDown", QStringLiteral("↓"), QStringLiteral("Переместить строку на одну вниз"));
    ToolButtonFilter = AddToolButton(bar, "ToolButtonFilter", QStringLiteral("Фильтр"), QStringLiteral("Установить фильтр (F6)"));
    ToolButtonValueFilter = AddToolButton(bar, "ToolButtonValueFilter", QStringLiteral("="), QStringLiteral("Фильтр на значение в месте расположения курсора"));
    ToolButtonCancelFilter = AddToolButton(bar, "ToolButtonCancelFilter", QStringLiteral("✕"), QStringLiteral("Отменить фильтр (Shift +F6)"));
    ToolButtonSort = AddToolButton(bar, "ToolButtonSort", QStringLiteral("A↓"), QStringLiteral("Сортировка"));
    ToolButtonContinue = AddToolButton(bar, "ToolButtonContinue", QStringLiteral("»"), QStringLiteral("Продолжить автопоиск"));
    CheckBoxAutoSearch = new QCheckBox(QStringLiteral("Автопоиск"), bar);
    CheckBoxAutoSearch->setObjectName(QStringLiteral("CheckBoxAutoSearch"));
    bar->addWidget(CheckBoxAutoSearch);
    LabelSearch = new QLabel(bar);
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    QFont bf = LabelSearch->font();
    bf.setBold(true);
    LabelSearch->setFont(bf);
    bar->addWidget(LabelSearch);

    PanelIndicators = new QFrame(this);
    PanelIndicators->setFixedHeight(31);
    PanelIndicators->hide();
    for (int i = 0; i < 8; ++i) {
        auto *l = new QLabel(PanelIndicators);
        l->setObjectName(QStringLiteral("Indicator%1").arg(i + 1));
        // Spreads eight labels over 318 pixels in whole numbers: the first stands at 7, the second
        // at 7 + 318 / 7 = 52, the last at 325. The specification can replace position and width.
        l->setGeometry(7 + (i * 318) / 7, 8, 52, 14);
        l->hide();
        Indicators << l;
    }

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    // The style's usual minimum would widen the separator column, whose width is 1.
    DBGrid1->horizontalHeader()->setMinimumSectionSize(1);
    // The filter sees the keys before the grid does, which the shortcuts and the automatic search
    // depend on.
    DBGrid1->installEventFilter(this);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(PanelIndicators);

    connect(ToolButtonDelete, &QToolButton::clicked, this, &TFormTabl::DeleteRowClick);
    connect(ToolButtonAdd, &QToolButton::clicked, this, &TFormTabl::AddRowClick);
    connect(ToolButtonCopy, &QToolButton::clicked, this, &TFormTabl::CopyRowClick);
    connect(ToolButtonUp, &QToolButton::clicked, this, &TFormTabl::MoveUpClick);
    connect(ToolButtonDown, &QToolButton::clicked, this, &TFormTabl::MoveDownClick);
    connect(ToolButtonFilter, &QToolButton::clicked, this, &TFormTabl::FilterClick);
    connect(ToolButtonValueFilter, &QToolButton::clicked, this, &TFormTabl::ValueFilterClick);
    connect(ToolButtonCancelFilter, &QToolButton::clicked, this, &TFormTabl::CancelFilterClick);
    connect(ToolButtonSort, &QToolButton::clicked, this, &TFormTabl::SortClick);
    connect(ToolButtonContinue, &QToolButton::clicked, this, &TFormTabl::ContinueSearchClick);
    connect(CheckBoxAutoSearch, &QCheckBox::toggled, this, [this] { applyEditRule(); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { ChooseRow(); });

    // The table object has to exist before setUp, which opens it. It stays in place even if
    // opening fails, so the methods test isActive() and not the pointer.
    m_table = std::make_unique<DbfTable>();
    setUp();
    setRelayCommands({
        {Relay::Print, [this] { PrintJobFill(); }},
    });
}

// Covers a window destroyed without being closed. The model is a child object and outlives the
// members of this class, so it has to let go of the table before m_table is destroyed.
TFormTabl::~TFormTabl()
{
    if (!m_closed) {
        CloseAction a = CloseAction::Free;
        FormClose(a);
    }
}

// -1 stands for "no number format". It is also the answer for the hidden colour columns and,
// during setUp, for columns whose format is not yet decided.
int TFormTabl::columnDecimals(int column) const
{
    return m_decimals.value(column, -1);
}

// The text as the reader sees it, with spaces between thousands and zeros left empty; not suited
// for turning back into a number.
QString TFormTabl::cellText(int row, int column) const
{
    return m_view ? m_view->index(row, column).data(Qt::DisplayRole).toString() : QString();
}

// Automatic search and editing both want the typed characters, so cells can be edited only while
// the search box is unchecked.
bool TFormTabl::gridEditable() const
{
    return m_editing && !CheckBoxAutoSearch->isChecked();
}

void TFormTabl::applyEditRule()
{
    DBGrid1->setEditTriggers(gridEditable() ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                  | QAbstractItemView::AnyKeyPressed
                                            : QAbstractItemView::NoEditTriggers);
}

// Reads the specification, sets the buttons, opens the table, builds the columns, decides the
// number formats and applies the first filter. The order matters: the model needs the open table,
// the decimals need the model's field numbers, and the widths need the finished formats. A column
// error is kept and told at the end, so the columns before it are still shown.
void TFormTabl::setUp()
{
    resize(790, 430);
    move(1, 1);
    const QString specFile = EditorFile;
    try {
        // If reading fails, the set-up goes on with an empty specification and ends at the missing
        // table below.
        m_spec = ReadTextFile(specFile);
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
    }
    const QString &s = m_spec;
    using namespace TableViewSpec;
    m_tableFile = value(s, QStringLiteral("@ВЫХОДНОЙ ФАЙЛ."));
    // The window flag makes this a window of its own, which ShowTableView finds out through
    // isWindow().
    if (flag(s, QStringLiteral("@ФОРМА. МОДАЛЬНАЯ.")))
        setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    m_totals = value(s, QStringLiteral("@ИТОГИ."));
    m_rowLock = flag(s, QStringLiteral("@ЗАПРЕТИТЬ ПЕРЕМЕЩЕНИЕ СТРОК."));
    m_deleteOnExit = flag(s, QStringLiteral("@УДАЛЯТЬ ПРИ ВЫХОДЕ."));
    m_editing = flag(s, QStringLiteral("@РЕДАКТИРОВАНИЕ ВКЛЮЧИТЬ."));
    m_readOnly = flag(s, QStringLiteral("@ТОЛЬКО ПРОСМОТР."));
    m_before = value(s, QStringLiteral("@ТЕКСТ ДО ТАБЛИЦЫ."));
    m_after = value(s, QStringLiteral("@ТЕКСТ ПОСЛЕ ТАБЛИЦЫ."));
    if (flag(s, QStringLiteral("@ОБЛАСТЬ ИНДИКАТОРОВ.")))
        setUpIndicators();
    setWindowTitle(value(s, QStringLiteral("@ЗАГОЛОВОК.")));

    ToolButtonDelete->setEnabled(false);
    ToolButtonAdd->setEnabled(false);
    ToolButtonCopy->setEnabled(false);
    // Three rules follow one another and the later one wins: editing switches buttons on, then the
    // row lock and viewing only switch theirs off.
    if (m_editing) {
        ToolButtonAdd->setEnabled(true);
        ToolButtonCopy->setEnabled(true);
        ToolButtonDelete->setEnabled(true);
    }
    if (m_rowLock)
        for (QToolButton *b : {ToolButtonAdd, ToolButtonCopy, ToolButtonDelete, ToolButtonUp, ToolButtonDown, ToolButtonSort})
            b->setEnabled(false);
    if (m_readOnly)
        for (QToolButton *b : {ToolButtonUp, ToolButtonDown, ToolButtonFilter, ToolButtonCancelFilter, ToolButtonSort})
            b->setEnabled(false);

    CheckBoxAutoSearch->setChecked(!flag(s, QStringLiteral("@АВТОПОИСК ВЫКЛЮЧИТЬ.")));
    // Needed although the box is connected to this method: toggled is not sent when setChecked
    // leaves the state as it was.
    applyEditRule();

    m_fields = list(s, QStringLiteral("@ПОЛЯ."));
    m_titles = list(s, QStringLiteral("@НАЗВАНИЯ."));
    const QStringList widths = list(s, QStringLiteral("@РАЗМЕР."));
    // Without a style section the titles take its place. That gives the list the length the column
    // check asks for, and ordinary titles mean plain style in styleOf.
    m_styles = IsBlank(value(s, QStringLiteral("@СТИЛЬ."))) ? m_titles : list(s, QStringLiteral("@СТИЛЬ."));
    m_integerColumns.clear();
    if (s.contains(QStringLiteral("@ЦЕЛЫЕ КОЛОНКИ."))) {
        const QString v = value(s, QStringLiteral("@ЦЕЛЫЕ КОЛОНКИ.")).toUpper();
        // The closing comma lets the last name be found like the others: "summa,kol" becomes
        // "SUMMA,KOL," and the lookup further down asks for "KOL,".
        m_integerColumns = v.isEmpty() ? QString() : v + u',';
    }

    m_model = new DatasetModel(nullptr, this);
    m_view = new TableViewModel(this, this);
    auto fail = [this](const QString &text) {
        Seams::showMessage(text);
        m_fields = m_fields.mid(0, m_columnStyles.size());
    };
    if (IsBlank(m_tableFile) || !m_table->open(QString(), m_tableFile)) {
        // Without a table the window still opens, with an empty model behind the grid and no
        // fields. Filter, total and format set-up are skipped, and activeRow() answers -1 from
        // then on.
        m_fields.clear();
        Seams::showMessage(IsBlank(m_tableFile) ? QStringLiteral("Не задана таблица (@ВЫХОДНОЙ ФАЙЛ.) в ") + specFile
                                                : m_table->errorText());
        m_view->setSourceModel(m_model);
        DBGrid1->setModel(m_view);
        return;
    }
    // A table another program wrote that the program will not write to
    // (damage, a missing memo file, a field type it does not write): said
    // once, and the view shows what is whole.
    if (m_table->isDamaged())
        Seams::showMessage(QStringLiteral("Таблица %1 открыта только для чтения: %2")
                               .arg(m_table->path(), m_table->readOnlyReason()));

    // Columns up to the first one that cannot be set up.
    QStringList cols, titles;
    QList<int> colWidths;
    QString error;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString &f = m_fields.at(i);
        // The separator has to be a field of the table too, as this check comes before its special
        // treatment.
        const int fi = m_table->fieldIndex(f);
        if (fi < 0) {
            error = QStringLiteral("Поле ") + f + QStringLiteral(" не найдено в таблице ") + m_tableFile;
            break;
        }
        // The separator needs no title, width or style, but it uses up its position: if it is the
        // third field, the fourth field still takes the fourth entry of each list.
        const bool separator = f.compare(u"RAZDEL", Qt::CaseInsensitive) == 0;
        if (!separator && (i >= m_titles.size() || i >= widths.size() || i >= m_styles.size())) {
            error = QStringLiteral("Для поля ") + f
                    + QStringLiteral(" не заданы название, размер или стиль (@НАЗВАНИЯ., @РАЗМЕР., @СТИЛЬ.)");
            break;
        }
        bool ok = true;
        const int w = separator ? 1 : widths.at(i).toInt(&ok);
        if (!ok) {
            error = NotANumberMessage(widths.at(i));
            break;
        }
        cols << f;
        titles << (separator ? QString() : m_titles.at(i));
        colWidths << w;
        m_columnStyles << (separator ? 0 : styleOf(m_styles.value(i)));
    }
    const int visible = int(cols.size());
    // The row colours come from fields beside the listed ones, kept hidden.
    QStringList all = cols;
    // Appends the field behind the visible columns and returns its column number, or -1 if the
    // table lacks it. With four visible columns and only COLOR present, m_color is 4 while m_jir
    // and m_fon are -1.
    auto decoration = [&](const char *name) {
        const int fi = m_table->fieldIndex(QString::fromLatin1(name));
        if (fi < 0)
            return -1;
        all << m_table->field(fi).name;
        return int(all.size()) - 1;
    };
    m_jir = decoration("JIR");
    m_color = decoration("COLOR");
    m_fon = decoration("FON");
    // Kept because SortClick has to give the model its columns again after reopening the table.
    m_modelColumns = all;
    m_modelTitles = titles;
    m_model->setDataset(m_table.get());
    m_model->setColumns(all, titles);
    m_view->setSourceModel(m_model);
    DBGrid1->setModel(m_view);
    for (int c = visible; c < all.size(); ++c)
        DBGrid1->setColumnHidden(c, true);
    m_designWidths = colWidths.mid(0, visible);
    // Connected only after setModel, since the grid gets a new selection model there and a
    // connection to the earlier one would be lost.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                // The typed search text belongs to one column and is dropped when the cursor moves
                // to another.
                if (now.column() != before.column()) {
                    m_search.clear();
                    LabelSearch->clear();
                }
                // The table's current record is moved first, because refreshIndicators reads its
                // texts from that record.
                if (now.isValid())
                    m_model->setCurrentRow(now.row());
                refreshIndicators();
            });

    // Number formats of the float columns.
    const bool allWhole = flag(s, QStringLiteral("@ФОРМАТИРОВАТЬ КАК ЦЕЛЫЕ ВКЛЮЧИТЬ."));
    QList<int> floatCols;
    for (int c = 0; c < visible; ++c) {
        const int fi = m_model->fieldOfColumn(c);
        const bool isFloat = m_table->field(fi).kind() == FieldKind::Float;
        // One entry for each visible column: 0 or 2 decimals for a float, -1 for the rest.
        m_decimals << (isFloat ? (allWhole ? 0 : 2) : -1);
        if (!m_integerColumns.isEmpty() && m_integerColumns.contains(cols.at(c).toUpper() + u',')) {
            // Only the first error is kept, so a column error found earlier is not replaced by
            // this one.
            if (!isFloat && error.isEmpty())
                error = QStringLiteral("Поле ") + cols.at(c) + QStringLiteral(" не является вещественным");
            else if (isFloat)
                m_decimals[c] = 0;
        }
        if (isFloat)
            floatCols << c;
    }
    // Decimal scan through a second cursor: a column with values of more
    // than two decimals shows them all.
    if (!floatCols.isEmpty()) {
        // A cursor of its own reads through the table, so the current record of m_table stays
        // where it is.
        DbfTable scan;
        if (scan.open(QString(), m_tableFile)) {
            QList<int> most(floatCols.size(), 0);
            for (scan.first(); !scan.eof(); scan.next())
                for (int k = 0; k < floatCols.size(); ++k) {
                    const QString t = NumberText::format(scan.number(m_model->fieldOfColumn(floatCols.at(k))));
                    const qsizetype dot = t.indexOf(u'.');
                    // Counts the digits after the point: "12.345" has 6 characters and its point
                    // at 2, which gives 3. Texts with an exponent are passed over, as their length
                    // says nothing about decimals.
                    if (dot >= 0 && !t.contains(u'e', Qt::CaseInsensitive))
                        most[k] = qMax<int>(most[k], int(t.size() - dot - 1));
                }
            // Runs after the choice of 0 or 2 and overrides both, so three decimals in one record
            // give the whole column three, even if it was listed as an integer column.
            for (int k = 0; k < floatCols.size(); ++k)
                if (most[k] > 2)
                    m_decimals[floatCols.at(k)] = most[k];
        }
    }
    // From here on m_fields holds just the columns shown, in the order of the grid; filter dialog,
    // row choice and printing rely on that.
    m_fields = cols;
    // Widths once the numbers have their formats; again when shown.
    fitColumns();

    const QString filter = value(s, QStringLiteral("@ФИЛЬТР."));
    if (!IsBlank(filter) && !m_table->setFilter(filter, false))
        Seams::showMessage(m_table->errorText());
    if (m_view->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_view->index(0, 0));
    if (!error.isEmpty())
        fail(error);
    refreshIndicators();
}

// Reads up to eight indicator descriptions. It works on a copy without spaces, so the keys here
// are written without them, and any spacing in the specification matches. Values lose their spaces
// as well.
void TFormTabl::setUpIndicators()
{
    QString t = m_spec;
    t.remove(u' ');
    PanelIndicators->show();
    // Either eight entries or none: refreshIndicators takes an empty list to mean that there is no
    // indicator area.
    m_indicatorFields = QStringList(8, QString());
    auto v = [&](const QString &key) { return TableViewSpec::value(t, key).remove(QStringLiteral(":=")); };
    for (int n = 1; n <= 8; ++n) {
        const QString base = QStringLiteral("@ИНДИКАТОР") + QString::number(n);
        QLabel *l = Indicators.at(n - 1);
        // An indicator that is not described stays hidden, and its empty field name makes
        // refreshIndicators pass over it.
        if (!t.contains(base + u'.'))
            continue;
        l->show();
        if (t.contains(base + QStringLiteral(".ПОЛУЖИРНЫМ."))) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        // A number the indicator is given is used, anything else told.
        auto number = [&](const QString &key, const std::function<void(int)> &use) {
            if (!t.contains(base + key))
                return;
            bool ok = false;
            // This n is the number read and hides the loop's n; the key is still right because
            // base was put together before.
            const int n = v(base + key).toInt(&ok);
            if (ok)
                use(n);
            else
                Seams::showMessage(NotANumberMessage(v(base + key)));
        };
        number(QStringLiteral(".X."), [l](int x) { l->move(x, l->y()); });
        number(QStringLiteral(".ШИРИНА."), [l](int w) { l->resize(w, l->height()); });
        m_indicatorFields[n - 1] = v(base + QStringLiteral(".ПОЛЕ."));
    }
    if (t.contains(QStringLiteral("@ОБЛАСТЬИНДИКАТОРОВ.НАВЕРХУ."))) {
        auto *lay = static_cast<QVBoxLayout *>(layout());
        lay->removeWidget(PanelIndicators);
        // Position 1 lies between the toolbar at 0 and the grid.
        lay->insertWidget(1, PanelIndicators);
    }
}

// Shows the fields of the table's current record, so that record has to be set before the call. An
// unknown field or an empty table clears the label.
void TFormTabl::refreshIndicators()
{
    if (m_indicatorFields.isEmpty() || !m_table->isActive())
        return;
    for (int i = 0; i < 8; ++i) {
        const QString &f = m_indicatorFields.at(i);
        if (f.isEmpty())
            continue;
        const int fi = m_table->fieldIndex(f);
        Indicators.at(i)->setText(fi >= 0 && !m_table->eof() ? m_table->text(fi) : QString());
    }
}

// Without a cursor the first row counts as current; -1 means there are no rows.
int TFormTabl::currentRow() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : (m_view && m_view->rowCount() > 0 ? 0 : -1);
}

// Like currentRow, but also -1 while the table is not open, so callers need a single test.
int TFormTabl::activeRow() const
{
    return m_table->isActive() ? currentRow() : -1;
}

// Sets *row even when it returns false; the values may be used only after true.
bool TFormTabl::currentValues(int *row, QVariantList *values) const
{
    *row = activeRow();
    return *row >= 0 && m_table->rowValues(*row, values);
}

// After the rows changed: the view shows them again, the cursor on the given
// row or, past the end, on the last one.
void TFormTabl::reloadAtRow(int row)
{
    m_model->reload();
    // After deleting row 9 of rows 0 to 9 the smaller of 9 and 8 is taken. An emptied table gives
    // -1, which goToRow ignores.
    goToRow(qMin(row, m_view->rowCount() - 1));
}

int TFormTabl::currentColumn() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.column() : 0;
}

// Moves the cursor within its column; a row out of range is ignored, so callers need not check for
// an empty view.
void TFormTabl::goToRow(int row)
{
    if (!m_view || row < 0 || row >= m_view->rowCount())
        return;
    DBGrid1->setCurrentIndex(m_view->index(row, qMax(0, currentColumn())));
    // Set here as well, because the grid reports no change when the index is the same as before,
    // for instance row 0 after a new filter.
    m_model->setCurrentRow(row);
}

// Takes over the interface font. The columns are measured again only if the font really changed,
// so merely activating the window leaves the widths alone.
void TFormTabl::FormActivate()
{
    QFont f = DBGrid1->font();
    if (!InterfaceFontName.isEmpty())
        f.setFamily(InterfaceFontName);
    if (f != DBGrid1->font()) {
        DBGrid1->setFont(f);
        fitColumns();
    }
    answerRelayCommands();
}

// Lets go of the table in a fixed order: model detached, filter removed, table closed, file
// deleted if asked for. m_closed makes a second call do nothing, as the destructor calls this too.
void TFormTabl::FormClose(CloseAction &action)
{
    Q_UNUSED(action)
    if (m_closed)
        return;
    m_closed = true;
    if (m_model)
        m_model->setDataset(nullptr);
    m_table->setFilter(QString());
    // The close flushes the rows posted here.
    if (!m_table->close())
        Seams::showMessage(m_table->errorText());
    if (m_deleteOnExit && !IsBlank(m_tableFile)) {
        // Only while nobody else has the table open.
        DbfTable probe;
        // Our own hold on the file ended with the close above, so a refused exclusive opening
        // means it is still in use and the file stays.
        if (probe.open(QString(), m_tableFile, OpenMode::Exclusive)) {
            const QString path = probe.path();
            (void)probe.close(); // opened only to see nobody holds it
            // A scratch table of this window: one left behind loses nothing.
            QFile::remove(path);
        }
    }
    // Withdraws the print job that PrintJobFill may have announced.
    PrintLinesReady = 0;
}

void TFormTabl::fitColumns()
{
    DBGrid1->fitColumns(m_designWidths);
}

// Handles the grid's keys first. True means the key is used up; false hands it on to the grid for
// its normal work.
bool TFormTabl::eventFilter(QObject *watched, QEvent *event)
{
    // Before the first show only a few rows are in view: the widths are
    // measured again over the rows the reader sees.
    if (watched == DBGrid1 && event->type() == QEvent::Show && !m_shownFitted) {
        m_shownFitted = true;
        fitColumns();
    }
    if (watched != DBGrid1 || event->type() != QEvent::KeyPress)
        return SystemChild::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const int key = k->key();
    if (key == Qt::Key_Escape) {
        TableWindowFrame(this)->close();
        return true;
    }
    // When editing is off or rows are locked, Insert and Delete are not taken here and go on like
    // other keys.
    if (m_editing && !m_rowLock && key == Qt::Key_Insert) {
        AddRowClick();
        return true;
    }
    if (m_editing && !m_rowLock && key == Qt::Key_Delete) {
        DeleteRowClick();
        return true;
    }
    if (!m_readOnly) {
        if (key == Qt::Key_F3) {
            if (!m_rowLock)
                SortClick();
            // F3 is used up even under the row lock, so it does not reach the grid.
            return true;
        }
        if (key == Qt::Key_F6) {
            // Shift arrives as a key press of its own before F6, so the key remembered last tells
            // Shift+F6 from plain F6.
            if (m_lastKey == Qt::Key_Shift)
                CancelFilterClick();
            else
                FilterClick();
            return true;
        }
        m_lastKey = key;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)
        return false;
    // Only printable characters feed the search; combinations with Ctrl are left to the grid.
    if (CheckBoxAutoSearch->isChecked() && !k->text().isEmpty() && k->text().at(0).isPrint()
        && !(k->modifiers() & Qt::ControlModifier)) {
        AutoSearchKey(k->text().at(0));
        return true;
    }
    return false;
}

// Looks from the given row to the end, without starting over, for a value containing m_search, and
// moves the cursor there. It compares the stored value's text and not the formatted cell, so the
// spaces between thousands play no part. Values are put in upper case here, so m_search must
// already be.
bool TFormTabl::scanFrom(int row)
{
    const int col = currentColumn();
    const int fi = m_model->fieldOfColumn(col);
    if (fi < 0)
        return false;
    const FieldDef def = m_table->field(fi);
    const int n = m_table->recordCount();
    QVariantList values;
    for (int r = qMax(0, row); r < n; ++r) {
        if (!m_table->rowValues(r, &values) || fi >= values.size())
            continue;
        if (Dataset::valueText(def, values.at(fi)).toUpper().contains(m_search)) {
            goToRow(r);
            return true;
        }
    }
    return false;
}

// Adds one character to the search text and looks again. The search includes the current row: if
// "A" stopped at row 3, "AB" is tried from row 3 on, so the cursor stays if that row still fits. A
// miss returns to the first row and clears the text. Past 50 characters typing is ignored.
void TFormTabl::AutoSearchKey(QChar ch)
{
    if (m_search.size() >= 50)
        return;
    if (m_search.isEmpty())
        goToRow(0);
    m_search = ChangeCase(m_search + ch, 1);
    LabelSearch->setText(m_search);
    if (!scanFrom(currentRow())) {
        goToRow(0);
        Seams::showMessage(QStringLiteral("Строка \"") + m_search + QStringLiteral("\" не найдена"));
        m_search.clear();
        LabelSearch->clear();
    }
}

void TFormTabl::ContinueSearchClick()
{
    if (!CheckBoxAutoSearch->isChecked())
        return;
    const int start = currentRow();
    // One row further on, or the present match would be found again. With nothing typed it starts
    // at row 0.
    const int from = m_search.isEmpty() ? 0 : start + 1;
    LabelSearch->setText(m_search);
    if (!scanFrom(from)) {
        // Unlike a miss while typing, this keeps both the row and the search text.
        goToRow(start);
        Seams::showMessage(QStringLiteral("Строка \"") + m_search + QStringLiteral("\"далее не найдена"));
    }
}

void TFormTabl::AddRowClick()
{
    // Every insert is refused under the row lock, whatever the buttons say.
    if (m_rowLock || !m_table->isActive())
        return;
    // The row is posted at once with no values entered; cancel drops a half-made one when either
    // step is refused.
    if (!m_table->append() || !m_table->post()) {
        Seams::showMessage(m_table->errorText());
        m_table->cancel();
        return;
    }
    reloadAtRow(LastRow);
}

// Appends the copy through a second cursor on the same file, then shows the last row. The values
// are read from m_table beforehand.
void TFormTabl::CopyRowClick()
{
    int row = -1;
    QVariantList values;
    if (!currentValues(&row, &values))
        return;
    DbfTable second;
    if (!second.open(QString(), m_tableFile) || !second.append()) {
        Seams::showMessage(second.errorText());
        return;
    }
    // A copy short of a value is no copy.
    bool copied = true;
    // Stops at the first refused value, and the row is then cancelled instead of posted.
    for (int i = 0; copied && i < values.size() && i < second.fieldCount(); ++i)
        copied = second.setValue(i, values.at(i));
    if (!copied || !second.post()) {
        Seams::showMessage(second.errorText());
        second.cancel();
        return;
    }
    if (!second.close())
        Seams::showMessage(second.errorText());
    // The row was written by the other cursor, so m_table has to take in the change before the
    // model is reloaded.
    m_table->refresh();
    reloadAtRow(LastRow);
}

// Asks first, and only the answer 1 deletes. The cursor keeps its row number and so lands on the
// row that moved up, or on the last one.
void TFormTabl::DeleteRowClick()
{
    const int row = activeRow();
    if (row < 0)
        return;
    if (AskQuestion(QStringLiteral("Удалить Запись?"), QString(), QString(), QString()) != 1)
        return;
    if (!m_table->moveToRow(row) || !m_table->deleteRecord()) {
        Seams::showMessage(m_table->errorText());
        return;
    }
    reloadAtRow(row);
}

// The two rows exchange their values; the cursor follows the moved row.
// (Done in memory: no buffer tables beside the user's own files.)
void TFormTabl::moveRow(int step)
{
    const int row = currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= m_table->recordCount())
        return;
    // The records stay in place and only their values change over, so the moved values end up in
    // the record of the other row. If row 4 goes down and row 5 is record 12, the cursor then
    // looks for record 12.
    const int recB = m_table->recNoOfRow(other);
    // A refused exchange (told, both rows as they were) keeps the cursor.
    const bool moved = ExchangeRows(*m_table, row, other);
    m_model->reload();
    const int r = moved ? m_table->rowOfRecNo(recB) : row;
    // If that record is in no row of the view afterwards, the cursor stays at the old row number.
    goToRow(r >= 0 ? r : row);
}

void TFormTabl::MoveUpClick()
{
    moveRow(-1);
}

void TFormTabl::MoveDownClick()
{
    moveRow(1);
}

// Sorts the file itself, not just the view, so the table has to be closed meanwhile and the model
// detached before that. Field, filter and path are noted first because they are needed after the
// close. The table is opened again even when the sorting was left out.
void TFormTabl::SortClick()
{
    const int c = currentColumn();
    const int fi = m_model->fieldOfColumn(c);
    if (fi < 0 || !m_table->isActive())
        return;
    const QString field = m_table->field(fi).name;
    const QString filter = m_table->filter();
    const QString path = m_table->path();
    m_model->setDataset(nullptr);
    // A table whose posted rows could not be flushed is not sorted.
    if (m_table->close())
        SortTableFile(path, QString(), field);
    else
        Seams::showMessage(m_table->errorText());
    if (!m_table->open(QString(), path))
        Seams::showMessage(m_table->errorText());
    else if (!filter.isEmpty())
        m_table->setFilter(filter, true);
    m_model->setDataset(m_table.get());
    // The model gets the same columns as in setUp, hidden colour columns included, so m_jir,
    // m_color and m_fon stay right.
    m_model->setColumns(m_modelColumns, m_modelTitles);
    goToRow(0);
}

// Hands the visible columns to the filter dialog through global lists with one entry per column,
// and takes FilterAccepted and FilterExpression back. A refused expression is told, and the filter
// the table then reports decides about the buttons.
void TFormTabl::FilterClick()
{
    FilterFieldNames.clear();
    FilterFieldTitles.clear();
    FilterFieldTypes.clear();
    for (int c = 0; c < m_fields.size(); ++c) {
        const int fi = m_model->fieldOfColumn(c);
        const FieldKind k = fi >= 0 ? m_table->field(fi).kind() : FieldKind::Memo;
        FilterFieldNames << m_fields.at(c);
        FilterFieldTitles << m_model->headerData(c, Qt::Horizontal).toString();
        // N stands for numbers, C for text, D for dates; other kinds, and columns without a field,
        // get an empty type.
        FilterFieldTypes << (isNumeric(k) ? QStringLiteral("N")
                             : k == FieldKind::Text ? QStringLiteral("C")
                             : k == FieldKind::Date ? QStringLiteral("D")
                                                    : QString());
    }
    FilterFieldCount = int(m_fields.size());
    RunFilterDialog(this);
    DBGrid1->viewport()->update();
    if (FilterAccepted == 1 && !m_table->setFilter(FilterExpression, true))
        Seams::showMessage(m_table->errorText());
    m_model->reload();
    // Asks the table and not the dialog, since an earlier filter may still hold after a cancelled
    // dialog. Adding, copying and sorting are off while one does.
    const bool filtered = !IsBlank(m_table->filter());
    ToolButtonAdd->setEnabled(!filtered);
    ToolButtonCopy->setEnabled(!filtered);
    ToolButtonSort->setEnabled(!filtered);
    if (!m_editing) {
        ToolButtonAdd->setEnabled(false);
        ToolButtonCopy->setEnabled(false);
        ToolButtonDelete->setEnabled(false);
    }
    goToRow(0);
}

// Builds a condition from the cell under the cursor, such as KOL = 5 or, for text and dates, a
// quoted constant, and replaces the present filter with it.
void TFormTabl::ValueFilterClick()
{
    const int row = currentRow();
    const int fi = m_model->fieldOfColumn(currentColumn());
    if (row < 0 || fi < 0)
        return;
    QVariantList values;
    if (!m_table->rowValues(row, &values))
        return;
    const FieldDef def = m_table->field(fi);
    const QVariant v = values.value(fi);
    QString expr;
    switch (def.kind()) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        expr = def.name + QStringLiteral(" = ") + QString::number(v.toLongLong());
        break;
    case FieldKind::Date:
        expr = def.name + QStringLiteral(" = ") + quotedText(v.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        break;
    case FieldKind::Float:
        // Written without the display format, whose spaces between thousands do not belong in an
        // expression.
        expr = def.name + QStringLiteral(" = ") + NumberText::format(v.toDouble());
        break;
    case FieldKind::Text:
        expr = def.name + QStringLiteral(" = ") + quotedText(Dataset::valueText(def, v));
        break;
    default:
        break;
    }
    if (!m_table->setFilter(expr, true))
        Seams::showMessage(m_table->errorText());
    m_model->reload();
    goToRow(0);
}

// Switches the buttons on first and then takes back those barred by missing edit rights or the row
// lock; the other way round the bars would be lost.
void TFormTabl::CancelFilterClick()
{
    m_table->setFilter(QString());
    m_model->reload();
    ToolButtonAdd->setEnabled(true);
    ToolButtonCopy->setEnabled(true);
    ToolButtonSort->setEnabled(true);
    if (!m_editing)
        for (QToolButton *b : {ToolButtonAdd, ToolButtonCopy, ToolButtonDelete})
            b->setEnabled(false);
    if (m_rowLock)
        for (QToolButton *b : {ToolButtonAdd, ToolButtonCopy, ToolButtonDelete, ToolButtonUp, ToolButtonDown, ToolButtonSort})
            b->setEnabled(false);
    goToRow(0);
}

// Writes the chosen row to a text file and closes the window. Each line has the form
// KOL.ЗНАЧЕНИЕ.|5|, with the table name and the record number ahead of the fields. If writing
// fails, the window stays open.
void TFormTabl::ChooseRow()
{
    int row = -1;
    QVariantList values;
    if (!currentValues(&row, &values))
        return;
    QString text = QStringLiteral("ВЫХОДНОЙ ФАЙЛ.ЗНАЧЕНИЕ.|") + m_tableFile + QStringLiteral("|") + LineBreak;
    // The record number is given and not the row, which changes with the filter.
    text += QStringLiteral("ТЕКУЩАЯ ЗАПИСЬ.ЗНАЧЕНИЕ.|") + QString::number(m_table->recNoOfRow(row)) + QStringLiteral("|")
            + LineBreak;
    for (const QString &f : m_fields) {
        const int fi = m_table->fieldIndex(f);
        const QString v = fi >= 0 ? Dataset::valueText(m_table->field(fi), values.value(fi)) : QString();
        text += f + QStringLiteral(".ЗНАЧЕНИЕ.|") + v + QStringLiteral("|") + LineBreak;
    }
    try {
        WriteTextFile(QStringLiteral("Tablica"), text);
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
        return;
    }
    TableWindowFrame(this)->close();
}

void TFormTabl::PrintJobFill()
{
    PrintLinesReady = 1;
    PrintLines = QStringList(6, QString());
    PrintLines[0] = QStringLiteral("@ТЕКСТ") + m_before;
    PrintLines[1] = QStringLiteral("@ТАБЛИЦА") + m_tableFile;
    PrintLines[2] = QStringLiteral("@ТЕКСТ") + m_after;
    PrintNumericFields = m_integerColumns;
    PrintTotals = m_totals;
    const QString second = QStringLiteral("@ТАБЛИЦА2.");
    const qsizetype at = m_spec.indexOf(second);
    if (at >= 0) {
        const QString first = m_spec.left(at);
        // Begins one character before the second table's mark; qMax covers a mark at the very
        // start.
        const QString rest = m_spec.mid(qMax<qsizetype>(0, at - 1));
        // With two tables this line carries the whole first part of the specification instead of
        // the file name. Removing the mark turns "@ТЕКСТ ДО ТАБЛИЦЫ." in it into " ДО ТАБЛИЦЫ.".
        PrintLines[1] = QStringLiteral("@ТАБЛИЦА") + QString(first).remove(QStringLiteral("@ТЕКСТ"));
        PrintLines[3] = QStringLiteral("@ТЕКСТ") + AllTrim(TableViewSpec::value(rest, QStringLiteral("@ТЕКСТ ДО ТАБЛИЦЫ.")));
        PrintLines[4] = QStringLiteral("@ТАБЛИЦА") + QString(rest).remove(QStringLiteral("@ТЕКСТ"));
        PrintLines[5] = QStringLiteral("@ТЕКСТ") + AllTrim(TableViewSpec::value(rest, QStringLiteral("@ТЕКСТ ПОСЛЕ ТАБЛИЦЫ.")));
    }
    const QList<GridColumn> columns = DBGrid1->columnModel(m_fields);
    SetPrintColumns(DBGrid1, columns);
    // The titles print in the font the view gives them.
    const QFont grid = DBGrid1->font();
    // Column 0 is asked, so the style of the first column decides the font of all printed titles.
    const QFont title = m_view ? m_view->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>() : grid;
    PrintTitleFontName = title.family();
    // The same bits as in styleOf: 1 bold, 2 italic, 3 both.
    PrintTitleFontStyle = (title.bold() ? 1 : 0) + (title.italic() ? 2 : 0);
    PrintTitleFontSize = title.pointSize();
    // Each column prints in its own style.
    for (int i = 0; i < columns.size(); ++i)
        PrintStyleCodes[i] = PrintDirectives::styleCodeOfNumber(m_columnStyles.value(columns[i].logical));
    if (Relay::toExcel()) {
        // These three are filled only on the way to Excel; the print settings get the same
        // contents through PrintLines.
        PrintTableFile = m_tableFile;
        PrintTextBefore = m_before;
        PrintTextAfter = m_after;
        EditorWindows::RunExcelExport(this);
    } else {
        EditorWindows::OpenPrintSettings(this);
    }
    Relay::take(Relay::Excel | Relay::Print);
}

// The main window owns the new view, which also deletes itself on closing. EditorFile has to name
// the specification by now, as the constructor reads it.
TFormTabl *CreateTableView(QWidget *mainWindow)
{
    auto *w = new TFormTabl(mainWindow);
    return w;
}

// Sets EditorFile before the window is created and shows it either on its own or inside the main
// window, depending on the flag setUp found. The result is 0 in both cases, also when the table
// could not be opened.
int ShowTableView(const QString &specificationFile)
{
    EditorFile = specificationFile;
    TFormTabl *w = CreateTableView(EditorWindows::mainWindow());
    if (w->isWindow())
        w->show();
    else
        EditorWindows::showAsChild(w);
    return 0;
}
