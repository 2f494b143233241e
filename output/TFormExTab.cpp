/*
 * A dialog that imports a range of rows from an Excel sheet into a database table. Choosing a
 * table fills in its fields and proposes a sheet column for each; the user may edit both lists,
 * which are matched by position. Starting the import checks all settings, then reads and converts
 * every cell into memory, and only then writes. Rows are either appended to the table, or put into
 * a scratch table that replaces it whole. An error found before the writing stage therefore leaves
 * the table as it was, and its reason is shown in the progress box.
 */
#include "TFormExTab.h"
#include "shell/FileChoice.h"

#include "platform/db/DbfTable.h"
#include "platform/office/XlsxReader.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// One chooser shared by all instances of the dialog, created on first use. While it is empty,
// chooseFile falls back to the ordinary file dialog.
TFormExTab::FileChooser &chooser()
{
    static TFormExTab::FileChooser c;
    return c;
}

QString chooseFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    if (chooser())
        return chooser()(parent, title, folder, filter);
    return ChooseFileToOpen(parent, title, folder, filter);
}

// Empty parts are kept so that later entries do not move up: "A,,C" gives three, the middle one
// empty. Even an empty text gives one empty entry.
QStringList splitList(const QString &text)
{
    QStringList r;
    for (const QString &part : text.split(u','))
        r << AllTrim(part);
    return r;
}

// The table is always the one of that name in the program folder.
QString bareName(const QString &name)
{
    QString s = AllTrim(name);
    // Either kind of slash ends the folder part: "base\T.dbf" gives "T.dbf". Without one both
    // searches return -1 and the name is kept whole.
    const qsizetype cut = qMax(s.lastIndexOf(u'\\'), s.lastIndexOf(u'/'));
    return cut >= 0 ? s.mid(cut + 1) : s;
}

QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return QStringLiteral("Строка");
    case FieldKind::Float:
        return QStringLiteral("Число");
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        return QStringLiteral("Целое");
    case FieldKind::Date:
        return QStringLiteral("Дата");
    default:
        return QStringLiteral("Не определено");
    }
}

// An empty cell or blank text counts as 0, so numeric fields receive a zero there. A decimal comma
// is accepted: "12,5" is read as 12.5. Error cells and text that does not parse give no value.
std::optional<double> numberOf(const XlsxValue &v)
{
    switch (v.kind) {
    case XlsxValue::Empty:
        return 0.0;
    case XlsxValue::Number:
    case XlsxValue::Boolean:
        return v.number;
    case XlsxValue::Text: {
        QString s = v.text.trimmed();
        if (s.isEmpty())
            return 0.0;
        s.replace(u',', u'.');
        return NumberText::parse(s);
    }
    default:
        return std::nullopt;
    }
}

// The cell's value for a field of that kind, as the field takes it; false
// when it does not convert. A null QVariant leaves the field empty.
bool convert(const XlsxValue &v, FieldKind kind, QVariant *out, QString *why)
{
    *out = QVariant();
    switch (kind) {
    // Text fields take the cell's text whatever its kind; only error cells are refused.
    case FieldKind::Text:
        if (v.kind == XlsxValue::Error)
            break;
        *out = v.kind == XlsxValue::Empty ? QString() : v.text;
        return true;
    case FieldKind::Float: {
        const auto n = numberOf(v);
        if (!n || !std::isfinite(*n))
            break;
        *out = *n;
        return true;
    }
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        const auto n = numberOf(v);
        // The bound lies below 2 to the power 53, up to which a double holds each whole number
        // exactly, so the conversion to qint64 cannot overflow.
        if (!n || !std::isfinite(*n) || std::fabs(*n) > 9.0e15)
            break;
        *out = qint64(std::nearbyint(*n));
        return true;
    }
    // A number is taken as days since 30 December 1899, and floor drops the time of day: 45292.75
    // gives 1 January 2024. Text must have the form dd.MM.yyyy. An empty cell is accepted and
    // leaves the field empty.
    case FieldKind::Date: {
        if (v.kind == XlsxValue::Empty)
            return true;
        QDate d;
        // The range check comes first because converting a huge or infinite double to qint64 is
        // undefined.
        if (v.kind == XlsxValue::Number && std::isfinite(v.number) && std::fabs(v.number) < 3.0e6)
            d = QDate(1899, 12, 30).addDays(qint64(std::floor(v.number)));
        else if (v.kind == XlsxValue::Text)
            d = QDate::fromString(v.text.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            break;
        *out = d;
        return true;
    }
    default:
        return true; // logical and memo fields stay empty
    }
    *why = QStringLiteral("Значение «%1» не подходит к типу поля").arg(v.text);
    return false;
}

// field and column come from the two edit boxes; index and kind are valid only after Button1Click
// has found the field in the opened table.
struct Pair
{
    QString field;
    QString column;
    int index = -1;
    FieldKind kind = FieldKind::Text;
};

} // namespace

TFormExTab::TFormExTab(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormExTab"));
    setWindowTitle(QStringLiteral("  Импорт из Excel"));

    Label1 = new QLabel(QStringLiteral("Выберите книгу Excel (.xlsx) и файл БД, установите соответствие между "
                                       "полями БД и столбцами Excel и нажмите \"Начать\""),
                        this);
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("Будьте внимательны, сделайте предварительно копии"), this);
    Label2->setStyleSheet(QStringLiteral("color: #a00000;"));

    LabelBook = new QLabel(QStringLiteral("Книга Excel"), this);
    EditBook = new QLineEdit(this);
    ButtonBook = new QPushButton(QStringLiteral("Обзор"), this);
    LabelFile = new QLabel(QStringLiteral("Выбор файла БД"), this);
    Edit1 = new QLineEdit(this);
    Button2 = new QPushButton(QStringLiteral("Обзор"), this);
    LabelFields = new QLabel(QStringLiteral("Список полей БД"), this);
    Edit2 = new QLineEdit(this);
    LabelColumns = new QLabel(QStringLiteral("Список столбцов Excel"), this);
    Edit3 = new QLineEdit(this);
    LabelFrom = new QLabel(QStringLiteral("Со строки"), this);
    UpDown1 = new QSpinBox(this);
    UpDown1->setRange(0, 100);
    LabelTo = new QLabel(QStringLiteral("До строки"), this);
    UpDown2 = new QSpinBox(this);
    UpDown2->setRange(0, 30000);
    RadioButton1 = new QRadioButton(QStringLiteral("Очистить БД перед началом"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Добавить к указанной БД"), this);
    RadioButton1->setChecked(true);

    GroupBox1 = new QGroupBox(QStringLiteral("  Индикатор процесса  "), this);
    ProgressBar1 = new QProgressBar(GroupBox1);
    emptyProgress();
    ProgressBar1->setTextVisible(false);
    LabelRow = new QLabel(QStringLiteral("Строка:"), GroupBox1);
    LabelColumn = new QLabel(QStringLiteral("Колонка:"), GroupBox1);
    LabelValue = new QLabel(QStringLiteral("Значение:"), GroupBox1);
    LabelField = new QLabel(QStringLiteral("Поле:"), GroupBox1);
    LabelType = new QLabel(QStringLiteral("Тип поля:"), GroupBox1);
    Label3 = new QLabel(GroupBox1);
    Label4 = new QLabel(GroupBox1);
    Label5 = new QLabel(GroupBox1);
    Label6 = new QLabel(GroupBox1);
    Label7 = new QLabel(GroupBox1);
    Label8 = new QLabel(GroupBox1);
    Label9 = new QLabel(GroupBox1);
    Label9->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("  Начать"), this);
    // Keeps the dialog from treating this as its default button, so Enter in a text box does not
    // start the import.
    Button1->setAutoDefault(false);

    auto *g = new QGridLayout;
    g->addWidget(LabelBook, 0, 0);
    g->addWidget(EditBook, 0, 1, 1, 3);
    g->addWidget(ButtonBook, 0, 4);
    g->addWidget(LabelFile, 1, 0);
    g->addWidget(Edit1, 1, 1, 1, 3);
    g->addWidget(Button2, 1, 4);
    g->addWidget(LabelFields, 2, 0);
    g->addWidget(Edit2, 2, 1, 1, 4);
    g->addWidget(LabelColumns, 3, 0);
    g->addWidget(Edit3, 3, 1, 1, 4);
    g->addWidget(LabelFrom, 4, 0);
    g->addWidget(UpDown1, 4, 1);
    g->addWidget(LabelTo, 4, 2);
    g->addWidget(UpDown2, 4, 3);
    g->addWidget(RadioButton1, 5, 0, 1, 2);
    g->addWidget(RadioButton2, 5, 2, 1, 3);

    auto *p = new QGridLayout(GroupBox1);
    p->addWidget(ProgressBar1, 0, 0, 1, 2);
    const QList<QLabel *> captions{LabelRow, LabelColumn, LabelValue, LabelField, LabelType};
    const QList<QLabel *> values{Label3, Label4, Label5, Label6, Label7};
    for (int i = 0; i < captions.size(); ++i) {
        p->addWidget(captions.at(i), i + 1, 0);
        p->addWidget(values.at(i), i + 1, 1);
    }
    p->addWidget(Label8, 6, 0, 1, 2);
    p->addWidget(Label9, 7, 0, 1, 2);
    p->setColumnStretch(1, 1);

    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Label2);
    v->addLayout(g);
    v->addWidget(GroupBox1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Button1);
    v->addLayout(b);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ButtonBook, &QPushButton::clicked, this, [this] { ButtonBookClick(); });
    // Has to follow the creation of the controls, because findChildren sees only those that exist.
    // The search goes through all levels, so the line edits inside the spin boxes are filtered
    // too.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    resize(SystemWindow::scaled(560), 480);
    FormCreate();
}

void TFormExTab::setFileChooser(FileChooser c) { chooser() = std::move(c); }

void TFormExTab::registerWindow()
{
    WindowRegistry::registerWindow(QStringLiteral("TFormExTab"),
                                   [](QWidget *main) -> QWidget * { return new TFormExTab(main); });
}

// position counts from 0, the column number from 1, so the first field is offered the first column
// of the sheet.
QString TFormExTab::proposedColumn(int position)
{
    return XlsxReader::columnLetters(position + 1);
}

void TFormExTab::FormCreate()
{
    SystemWindow::applyInterfaceFont(this);
}

bool TFormExTab::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control, as the form always did.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Consuming the key keeps the focused button from reacting to it as well.
            return true;
        }
    }
    return SystemDialog::eventFilter(watched, event);
}

void TFormExTab::ButtonBookClick()
{
    const QString name = chooseFile(this, QStringLiteral(" Книга Excel "), QDir::currentPath(),
                                    QStringLiteral("Книги Excel (*.xlsx)"));
    // A cancelled choice keeps the book already entered, while Button2Click clears the table name
    // in that case.
    if (!name.isEmpty())
        EditBook->setText(name);
}

// No rows moved yet. An empty range would draw the bar as busy, full.
void TFormExTab::emptyProgress()
{
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
}

void TFormExTab::Button2Click()
{
    const QString chosen = chooseFile(this, QStringLiteral(" Каталог "), QDir::currentPath(),
                                      QStringLiteral("Таблицы (*.dbf *.DBF)"));
    // Clears only the table name; the lists of fields and columns stay as they were.
    if (chosen.isEmpty() || !(chosen.contains(QStringLiteral(".dbf")) || chosen.contains(QStringLiteral(".DBF")))) {
        Edit1->clear();
        return;
    }
    const QString name = bareName(chosen);
    Edit1->setText(name);
    DbfTable t;
    if (!t.open(QString(), name)) {
        Seams::showMessage(t.errorText());
        return;
    }
    // Both lists grow in step, one column per field, because the import later pairs them by
    // position.
    QStringList fields, columns;
    for (int i = 0; i < t.fieldCount(); ++i) {
        fields << t.field(i).name;
        columns << proposedColumn(i);
    }
    (void)t.close(); // only its fields read
    Edit2->setText(fields.join(QStringLiteral(", ")));
    Edit3->setText(columns.join(QStringLiteral(", ")));
}

void TFormExTab::showCell(int row, const QString &column, const QString &value, const QString &field,
                          const QString &type)
{
    Label3->setText(QString::number(row));
    Label4->setText(column);
    Label5->setText(value);
    Label6->setText(field);
    Label7->setText(type);
    // Shown as it goes, but a long import is not held up by painting
    // every single cell.
    if (!m_painted.isValid() || m_painted.elapsed() >= 40) {
        GroupBox1->repaint();
        m_painted.start();
    }
}

// Keeps the reason in m_error and shows it at once. It does not stop the caller, which must return
// by itself.
bool TFormExTab::fail(const QString &reason)
{
    m_error = reason;
    Label8->setText(QStringLiteral("Ошибка при переносе"));
    Label9->setText(reason);
    GroupBox1->repaint();
    return false;
}

// Runs the whole import within the click: settings, checks, reading, writing. Each failure goes
// through fail() and returns, and local objects such as the tables and the scratch folder are then
// destroyed.
void TFormExTab::Button1Click()
{
    m_error.clear();
    // Makes showCell paint the first cell of this run straight away, whatever time has passed
    // since the last one.
    m_painted.invalidate();
    Label8->clear();
    Label9->clear();
    emptyProgress();

    // 1. The pairs: the field list decides their number.
    const QStringList fieldNames = splitList(Edit2->text());
    const QStringList columns = splitList(Edit3->text());
    QList<Pair> pairs;
    // Surplus columns are ignored. A field without a column gets an empty one, which the column
    // check below refuses, so no field is skipped silently.
    for (int i = 0; i < fieldNames.size(); ++i)
        pairs.append({fieldNames.at(i), i < columns.size() ? columns.at(i) : QString()});

    const int from = UpDown1->value();
    const int to = UpDown2->value();
    const bool clear = RadioButton1->isChecked();
    const QString tableName = bareName(Edit1->text());

    // Everything that can be checked is checked before the table changes.
    if (tableName.isEmpty()) {
        fail(QStringLiteral("Не выбран файл БД"));
        return;
    }
    const QString bookText = AllTrim(EditBook->text());
    if (bookText.isEmpty()) {
        fail(QStringLiteral("Не выбрана книга Excel"));
        return;
    }
    XlsxReader book;
    QString why;
    if (!book.open(PathResolver::resolve(bookText), &why)) {
        fail(why.isEmpty() ? QStringLiteral("Книга Excel не читается: ") + bookText : why);
        return;
    }
    DbfTable table;
    if (!table.open(QString(), tableName)) {
        fail(table.errorText());
        return;
    }
    if (table.isReadOnly()) {
        fail(QStringLiteral("Таблица ") + tableName + QStringLiteral(" не может быть изменена"));
        return;
    }
    // Taken by reference because the loop completes each pair: its index and kind from the table,
    // and its column in capitals, as the letter check needs.
    for (Pair &p : pairs) {
        p.index = table.fieldIndex(p.field);
        if (p.index < 0) {
            fail(QStringLiteral("Нет поля «%1» в таблице %2").arg(p.field, tableName));
            return;
        }
        p.kind = table.field(p.index).kind();
        p.column = p.column.toUpper();
        int r = 0, c = 0;
        // Digits must be refused before the row is added: "A1" would otherwise become "A11" and
        // pass as a good address. The test for empty is needed because all_of is true for an empty
        // string.
        const bool letters = !p.column.isEmpty()
            && std::all_of(p.column.begin(), p.column.end(), [](QChar ch) { return ch >= u'A' && ch <= u'Z'; });
        if (!letters || !XlsxReader::parseAddress(p.column + QStringLiteral("1"), &r, &c)) {
            fail(QStringLiteral("Неверный столбец Excel «%1» для поля %2").arg(p.column, p.field));
            return;
        }
    }
    // Both spin boxes start at 0, so an untouched range ends here. A range whose end lies below
    // its start passes and reads no rows: appending then adds nothing, while the clearing choice
    // leaves an empty table.
    if (to >= from && from < 1) {
        fail(QStringLiteral("Строки листа считаются с 1"));
        return;
    }

    // 2-5. Every cell read and converted first; the rows go in afterwards.
    if (to >= from)
        ProgressBar1->setRange(0, to - from + 1);
    QList<QVariantList> rows;
    // A record in memory on which every value is tried, so that one the table would refuse is
    // found here and not halfway through the writing.
    QByteArray probe = table.blankRecord();
    for (int r = from; r <= to; ++r) {
        // One slot for each field of the table, not for each pair. Fields outside the list keep a
        // null value and stay blank in the new record.
        QVariantList values(table.fieldCount());
        for (const Pair &p : pairs) {
            const QString address = p.column + QString::number(r);
            XlsxValue cell;
            const bool readable = book.cell(address, &cell) && cell.kind != XlsxValue::Error;
            const FieldDef def = table.field(p.index);
            showCell(r, p.column, readable ? cell.text : QStringLiteral("Не определено"), def.name,
                     kindName(p.kind));
            QVariant value;
            QString bad;
            // A failed conversion fills bad; a value refused by the field leaves it empty, and the
            // message then takes the table's own error text.
            if (!convert(cell, p.kind, &value, &bad) || !table.setFieldValue(&probe, p.index, value)) {
                fail(QStringLiteral("%1 (ячейка %2, поле %3)")
                         .arg(bad.isEmpty() ? table.errorText() : bad, address, def.name));
                return;
            }
            // A field listed twice ends up with the value of its last pair.
            values[p.index] = value;
        }
        rows << values;
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    }

    // Starts from a blank record and skips null values, so those fields keep their blank content.
    // The table is a parameter because the same rows go either into the target or into the scratch
    // table.
    auto buildRecord = [](DbfTable &t, const QVariantList &values, QByteArray *rec) {
        *rec = t.blankRecord();
        for (int i = 0; i < values.size(); ++i)
            if (!values.at(i).isNull() && !t.setFieldValue(rec, i, values.at(i)))
                return false;
        return true;
    };

    // The rows are flushed once, when the import ends.
    DbfTable::Operation operation;
    if (!clear) {
        for (const QVariantList &values : rows) {
            QByteArray rec;
            if (!buildRecord(table, values, &rec) || table.appendRecord(rec) == 0) {
                fail(table.errorText());
                return;
            }
        }
        // Both results count: appended rows may fail to reach the disk only here, and the import
        // must not report success then.
        if (!table.flush() || !table.close()) {
            fail(table.errorText());
            return;
        }
    } else {
        // The emptied table with its new rows is built whole in a scratch
        // table and copied over the old one while nobody else may open it.
        const FieldDefs fields = table.fields();
        // A FoxPro table stays one; every other format is rebuilt as dBase. Format and fields are
        // read before the table is closed.
        const TableFormat format = table.format() == TableFormat::FoxPro ? TableFormat::FoxPro : TableFormat::DBase;
        (void)table.close(); // nothing written to it yet
        // Opened only after the first handle is closed, since that handle would stand in the way
        // of exclusive access. It stays open until the copy is done.
        DbfTable held;
        if (!held.open(QString(), tableName, OpenMode::Exclusive)) {
            fail(held.errorText());
            return;
        }
        // The folder and the scratch table in it are deleted when this object goes out of scope,
        // after a failure too.
        QTemporaryDir scratchDir;
        QString error;
        if (!scratchDir.isValid()
            || !DbfTable::create(scratchDir.path(), QStringLiteral("IMPORT.DBF"), fields, format, &error)) {
            fail(error.isEmpty() ? QStringLiteral("Не удаётся создать временную таблицу") : error);
            return;
        }
        // Declared outside the block so that the path outlives the scratch table, which is
        // destroyed at the closing brace, before its file is copied.
        QString scratchPath;
        {
            DbfTable scratch;
            if (!scratch.open(scratchDir.path(), QStringLiteral("IMPORT.DBF"), OpenMode::Exclusive)) {
                fail(scratch.errorText());
                return;
            }
            for (const QVariantList &values : rows) {
                QByteArray rec;
                if (!buildRecord(scratch, values, &rec) || scratch.appendRecord(rec) == 0) {
                    fail(scratch.errorText());
                    return;
                }
            }
            scratchPath = scratch.path();
        }
        // The first step that changes the target; until here a failure leaves the old table with
        // all its rows.
        if (!SafeFile::copyAtomic(scratchPath, held.path(), &error)) {
            fail(error);
            return;
        }
        (void)held.close(); // only held while the copy replaced it
    }

    // 6.
    Label8->setText(QStringLiteral("Завершение переноса"));
    GroupBox1->repaint();
    Seams::pause(1000);
}
