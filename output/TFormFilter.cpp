/*
 * Builds a table filter condition from a field, an operator and a typed value, and keeps named
 * filters in a table for later use. The condition grows in two parallel globals: FilterExpression,
 * the form with field names, and FilterText, the readable form with field titles that Memo1 shows.
 * Choosing a field opens the editor for its type, and ShowConditionClick turns the editor's value
 * into a condition and joins it to what is already there. m_pending says that input still has to
 * be taken in, and m_join holds the И/ИЛИ that waits for the next condition. The caller gets its
 * answer through FilterAccepted and the other globals, not through the dialog's own result code.
 */
#include "TFormFilter.h"

#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/TextCodec.h"
#include "shell/DatePicker.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"
#include "shell/TMaskEditN.h"
#include "shell/TextProcedures.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString SavedFiltersTable = QStringLiteral("TAB_FIL.DBF");

QString trimmed(const QString &s) { return TrimText(s); }

QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    // In a dialog an auto-default button is pressed by Enter, so Enter typed in a value editor
    // would otherwise set off one of these buttons.
    b->setAutoDefault(false);
    return b;
}

// A value inside apostrophes of the filter language: an apostrophe of the
// value is doubled, so a typed "O'Neil" stays one text constant.
QString quoted(const QString &v) { return QStringLiteral("'") + QString(v).replace(u'\'', QStringLiteral("''")) + u'\''; }

// Opens the saved-filters table into t. With mustExist a missing table gives false without a
// message, so the caller decides what to tell the user; without it the table is created first.
// Failures to create or open are shown here, and callers just return or add their own notice.
bool openSaved(DbfTable &t, bool mustExist)
{
    if (!QFileInfo(DbfTable::tablePath(QString(), SavedFiltersTable)).isFile()) {
        if (mustExist)
            return false;
        // Made at start-up; a workstation that lost it gets it back.
        const FieldDefs defs{FieldDef(QStringLiteral("TNAME"), 'C', 25), FieldDef(QStringLiteral("TZAG"), 'C', 250),
                             FieldDef(QStringLiteral("TFIL1"), 'C', 250), FieldDef(QStringLiteral("TFIL2"), 'C', 250)};
        // Widths set here are the limits notFitting checks later: 25 for the name, 250 for the
        // heading and for either form of the condition.
        QString error;
        if (!DbfTable::create(QString(), SavedFiltersTable, defs, TableFormat::DBase, &error)) {
            Seams::showMessage(error);
            return false;
        }
    }
    if (!t.open(QString(), SavedFiltersTable)) {
        Seams::showMessage(t.errorText());
        return false;
    }
    return true;
}

// Texts longer than the column are cut to it.
// A saved filter must load back as it was saved: a text cut to its column
// gives another condition ("KOD = 12345" becomes "KOD = 1234") or none, so
// a filter whose texts do not fit the columns is refused, not cut.
QString notFitting(const DbfTable &t, const QString &field, const QString &value)
{
    // Length is measured on the text encoded in the table's code page, since the column holds
    // bytes and not QChars. A field the table lacks counts as fitting, because put passes it over.
    // An empty result means it fits; otherwise the text names the column and its width, as in
    // "TFIL2 длиннее 250 знаков".
    const int i = t.fieldIndex(field);
    if (i < 0 || encodeText(value, t.codePage()).size() <= t.field(i).length)
        return QString();
    return QStringLiteral("%1 длиннее %2 знаков").arg(field, QString::number(t.field(i).length));
}

// A field the saved-filters table lacks is passed over.
bool put(DbfTable &t, const QString &field, const QString &value)
{
    // A missing field answers true, so it does not make SaveClick cancel the record; false comes
    // from a setValue that was refused.
    const int i = t.fieldIndex(field);
    return i < 0 || t.setValue(i, value);
}
} // namespace

TFormFilter::TFormFilter(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormFilter"));
    setWindowTitle(QStringLiteral("  Фильтр ( Генератор таблиц )"));

    auto *main = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    main->addLayout(left, 3);

    Label1 = new QLabel(QStringLiteral("Выберите столбец, по которому будет\n            задано условие фильтра"), this);
    left->addWidget(Label1);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    left->addWidget(ListBox1, 1);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    MaskEdit1 = new TMaskEditN(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    // Unfilled positions of the mask can come back as blanks, which ShowConditionClick removes
    // before it parses the number.
    MaskEdit1->setEditMask(QStringLiteral("###########9\\.99;1; "));
    MaskEdit1->setMaxLength(15);
    DateTimePicker1 = new DatePicker(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker1->setCalendarPopup(true);
    // Set before dateChanged is connected below, so the starting date does not count as user
    // input.
    DateTimePicker1->setDate(Seams::today());
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (QWidget *w : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(MaskEdit1),
                       static_cast<QWidget *>(DateTimePicker1), static_cast<QWidget *>(ComboBox1)})
        left->addWidget(w);

    auto *ops = new QHBoxLayout;
    SpeedButton1 = button(QStringLiteral("="), this);
    SpeedButton1->setToolTip(QStringLiteral("Равно"));
    SpeedButton2 = button(QStringLiteral("<="), this);
    SpeedButton2->setToolTip(QStringLiteral("Меньше либо равно"));
    SpeedButton3 = button(QStringLiteral(">="), this);
    SpeedButton3->setToolTip(QStringLiteral("Больше либо равно"));
    SpeedButton4 = button(QStringLiteral("<>"), this);
    SpeedButton4->setToolTip(QStringLiteral("Не равно"));
    LabelOperator = new QLabel(this);
    LabelOperator->setObjectName(QStringLiteral("LabelOperator"));
    // The caption is also the operator: b->text() goes unchanged into the expression, so changing
    // a caption changes the filter that is built.
    for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
        b->setFixedWidth(36);
        ops->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { OperatorClick(b->text()); });
    }
    ops->addWidget(LabelOperator);
    ops->addStretch();
    left->addLayout(ops);

    BitBtnAnd = button(QStringLiteral("  Уточнение ( И )"), this);
    BitBtnOr = button(QStringLiteral("  Расширение  ( ИЛИ )"), this);
    BitBtnShow = button(QStringLiteral("Показать условие"), this);
    auto *joins = new QHBoxLayout;
    joins->addWidget(BitBtnAnd);
    joins->addWidget(BitBtnOr);
    left->addLayout(joins);
    left->addWidget(BitBtnShow);

    auto *right = new QVBoxLayout;
    main->addLayout(right, 4);
    right->addWidget(new QLabel(QStringLiteral("Заданное условие"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    right->addWidget(Memo1, 2);
    right->addWidget(new QLabel(QStringLiteral("Заголовок таблицы"), this));
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    right->addWidget(Memo2, 1);

    auto *saved = new QGroupBox(this);
    auto *sg = new QGridLayout(saved);
    BitBtnCreate = button(QStringLiteral("Создать    фильтр"), saved);
    BitBtnSave = button(QStringLiteral("Сохранить фильтр"), saved);
    BitBtnLoad = button(QStringLiteral("Загрузить фильтр"), saved);
    BitBtnDelete = button(QStringLiteral("Удалить    фильтр"), saved);
    sg->addWidget(BitBtnCreate, 0, 0);
    sg->addWidget(BitBtnSave, 0, 1);
    sg->addWidget(BitBtnLoad, 1, 0);
    sg->addWidget(BitBtnDelete, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("Наименование фильтра"), saved), 2, 0, 1, 2);
    EditName = new QLineEdit(saved);
    EditName->setObjectName(QStringLiteral("EditName"));
    // Equals the width of TNAME in a newly created table.
    EditName->setMaxLength(25);
    sg->addWidget(EditName, 3, 0, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("Список фильтров"), saved), 4, 0, 1, 2);
    ListBox2 = new QListWidget(saved);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    sg->addWidget(ListBox2, 5, 0, 1, 2);
    right->addWidget(saved, 2);

    auto *bottom = new QHBoxLayout;
    BitBtnAccept = button(QStringLiteral("Установить фильтр"), this);
    BitBtnCancel = button(QStringLiteral("  Отказаться  "), this);
    BitBtnNew = button(QStringLiteral("  Новый фильтр  "), this);
    bottom->addWidget(BitBtnAccept);
    bottom->addWidget(BitBtnCancel);
    bottom->addWidget(BitBtnNew);
    right->addLayout(bottom);

    connect(BitBtnAnd, &QPushButton::clicked, this, &TFormFilter::AndClick);
    connect(BitBtnOr, &QPushButton::clicked, this, &TFormFilter::OrClick);
    connect(BitBtnShow, &QPushButton::clicked, this, &TFormFilter::ShowConditionClick);
    connect(BitBtnNew, &QPushButton::clicked, this, &TFormFilter::NewFilterClick);
    connect(BitBtnAccept, &QPushButton::clicked, this, &TFormFilter::AcceptClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFormFilter::CancelClick);
    connect(BitBtnCreate, &QPushButton::clicked, this, &TFormFilter::CreateClick);
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormFilter::SaveClick);
    connect(BitBtnLoad, &QPushButton::clicked, this, &TFormFilter::LoadClick);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TFormFilter::DeleteClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ChooseField(); });
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { SavedListChoose(); });
    // Any change in a value editor means a condition is being entered.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { m_pending = true; });
    // textEdited fires for typing but not for setText or clear, so code may reset these line
    // editors freely. The date and combo box signals below also fire on changes made by code,
    // which is why ChooseField saves and restores m_pending around filling the list.
    connect(MaskEdit1, &QLineEdit::textEdited, this, [this] { m_pending = true; });
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { m_pending = true; });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { m_pending = true; });
    ListBox1->installEventFilter(this);
    ListBox2->installEventFilter(this);

    const QFont f(InterfaceFontName.isEmpty() ? font().family() : InterfaceFontName, font().pointSize());
    for (QWidget *w : {static_cast<QWidget *>(ListBox1), static_cast<QWidget *>(ListBox2),
                       static_cast<QWidget *>(Memo1), static_cast<QWidget *>(Memo2),
                       static_cast<QWidget *>(Edit1), static_cast<QWidget *>(EditName),
                       static_cast<QWidget *>(ComboBox1)})
        w->setFont(f);
    resize(760, 470);
    // Runs last because it fills and disables widgets made above. The base constructor could not
    // do it: a virtual call there does not reach this class's override.
    FormCreate();
}

// Sets the starting state from the globals. An existing FilterExpression is kept so that it can be
// extended, while the heading and FilterAccepted are reset; closing the window without accepting
// therefore reports 0.
void TFormFilter::FormCreate()
{
    FilterHeading.clear();
    FilterAccepted = 0;
    Edit1->clear();
    m_join = Join::None;
    setOperatorShown(QStringLiteral("="));
    m_savedMode = SavedMode::Load;
    showSavedMode(m_savedMode);
    // A text without its expression describes nothing. Left in place it would also block the first
    // condition, because ShowConditionClick starts a new filter only when both strings are empty.
    if (IsBlank(FilterExpression))
        FilterText.clear();
    Memo1->setPlainText(FilterText);
    Memo2->clear();
    setOperatorsEnabled(false);
    BitBtnAnd->setEnabled(!IsBlank(FilterExpression));
    BitBtnOr->setEnabled(!IsBlank(FilterExpression));
    // Guards against a count larger than the list: a count of 5 with 3 titles gives 3 rows.
    const int n = qMin<qsizetype>(FilterFieldCount, FilterFieldTitles.size());
    for (int i = 0; i < n; ++i)
        ListBox1->addItem(FilterFieldTitles.at(i));
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    hideEditors();
    EditName->setEnabled(false);
    ListBox2->setEnabled(false);
    // An existing filter counts as pending, so that ChooseField does not clear it when the user
    // picks a field to extend it. This stands at the end so that nothing above can overwrite it.
    m_pending = !IsBlank(FilterText);
}

// Handles the keys of both lists. Returning true consumes the key, so it does not go on to the
// dialog, where Escape would close the window and not just leave the list of saved filters.
bool TFormFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ListBox1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            ChooseField();
            return true;
        }
        if (watched == ListBox2 && key == Qt::Key_Escape) {
            ListBox2->setEnabled(false);
            return true;
        }
        if (watched == ListBox2 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            SavedListChoose();
            return true;
        }
    }
    // Going back to the field list means another field may be chosen, so the editor of the former
    // one is hidden. The event is not consumed, as the list still has to take the focus.
    if (event->type() == QEvent::FocusIn && watched == ListBox1)
        hideEditors();
    return SystemDialog::eventFilter(watched, event);
}

// Row of the current field, or -1 when nothing is selected or the row has no entry in
// FilterFieldNames. Callers may thus index FilterFieldNames with at(); the other field lists are
// read with value(), which yields an empty string when they are shorter.
int TFormFilter::selectedField() const
{
    const int r = ListBox1->currentRow();
    return r >= 0 && r < FilterFieldNames.size() ? r : -1;
}

void TFormFilter::hideEditors()
{
    Edit1->hide();
    MaskEdit1->hide();
    DateTimePicker1->hide();
    ComboBox1->hide();
}

// An unknown or empty type code gives nullptr; such a field shows no editor, and
// ShowConditionClick builds no condition for it.
QWidget *TFormFilter::editorOf(const QString &type) const
{
    if (type == u"C")
        return Edit1;
    if (type == u"N")
        return MaskEdit1;
    if (type == u"D")
        return DateTimePicker1;
    if (type == u"S")
        return ComboBox1;
    return nullptr;
}

void TFormFilter::focusEditor()
{
    const int f = selectedField();
    if (QWidget *w = f >= 0 ? editorOf(FilterFieldTypes.value(f)) : nullptr)
        w->setFocus();
}

void TFormFilter::setOperatorsEnabled(bool on)
{
    for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        b->setEnabled(on);
}

void TFormFilter::setOperatorShown(const QString &op)
{
    m_operator = op;
    LabelOperator->setText(op);
}

// Bold type on the load or delete button tells the user what choosing a row in the list of saved
// filters will do.
void TFormFilter::showSavedMode(SavedMode mode)
{
    auto bold = [](QPushButton *b, bool on) {
        QFont f = b->font();
        f.setBold(on);
        b->setFont(f);
    };
    bold(BitBtnCreate, false);
    bold(BitBtnLoad, mode == SavedMode::Load);
    bold(BitBtnDelete, mode == SavedMode::Delete);
}

// Starts entering a condition on the selected field: unlocks the operators and joins, shows the
// matching editor and resets the operator to "=". Without pending input the former filter is
// dropped and a new one begins.
void TFormFilter::ChooseField()
{
    const int f = selectedField();
    if (f < 0)
        return;
    setOperatorsEnabled(true);
    BitBtnAnd->setEnabled(true);
    BitBtnOr->setEnabled(true);
    // Locked while a value is entered, so the current row stays the field the editor belongs to;
    // ShowConditionClick reads that row again. The И, ИЛИ and new-filter buttons unlock it.
    ListBox1->setEnabled(false);
    hideEditors();
    const QString type = FilterFieldTypes.value(f);
    if (type == u"S") {
        // Values of the same-named field of the reference table, in table order.
        const bool pending = m_pending;
        // Clearing and filling the box emit currentTextChanged, which sets m_pending; the value
        // saved above undoes that.
        ComboBox1->clear();
        const QString lookup = FilterLookupTables.value(f);
        DbfTable t;
        // If no table is named or it cannot be opened, a message is shown and the list stays
        // empty, but the editor still appears. The blank test comes first, so open() is not tried
        // with the folder alone.
        if (IsBlank(lookup) || !t.open(QString(), DataPath + AllTrim(lookup))) {
            Seams::showMessage(IsBlank(lookup) ? QStringLiteral("Таблица для поля ") + FilterFieldNames.at(f)
                                                     + QStringLiteral(" не задана")
                                               : t.errorText());
        } else if (const int i = t.fieldIndex(FilterFieldNames.at(f)); i < 0) {
            Seams::showMessage(QStringLiteral("Поле ") + FilterFieldNames.at(f) + QStringLiteral(" не найдено в ")
                               + t.displayName());
        } else {
            // Values are added as they come, so a value that occurs in several records is listed
            // several times.
            for (t.first(); !t.eof(); t.next())
                ComboBox1->addItem(t.text(i));
        }
        m_pending = pending; // filling the list is not the user's input
    }
    if (QWidget *w = editorOf(type)) {
        w->show();
        w->setFocus();
    }
    setOperatorShown(QStringLiteral("="));
    // Nothing pending means the filter on show is finished, for instance just loaded, and a newly
    // chosen field replaces it. After И or ИЛИ m_pending is true and the earlier part stays.
    if (!m_pending) {
        FilterExpression.clear();
        FilterText.clear();
        Memo1->clear();
    }
}

void TFormFilter::OperatorClick(const QString &op)
{
    setOperatorShown(op);
    focusEditor();
}

// Turns the current editor's value into a condition and adds it to both globals. It takes effect
// in two cases: a join is waiting and an expression exists, or both strings are empty. Otherwise
// it just refreshes Memo1, so repeated calls do not add the same condition twice.
void TFormFilter::ShowConditionClick()
{
    setOperatorsEnabled(false);
    const int f = ListBox1->count() > 0 ? selectedField() : -1;
    if (f >= 0) {
        const QString type = FilterFieldTypes.value(f);
        QString v;
        if (type == u"C")
            v = Edit1->text();
        else if (type == u"N")
            v = QString(MaskEdit1->text()).remove(u' ');
        else if (type == u"D")
            v = DateTimePicker1->date().toString(QStringLiteral("dd.MM.yyyy"));
        else if (type == u"S")
            v = ComboBox1->currentText();
        v = trimmed(v);
        const QString name = FilterFieldNames.at(f);
        const QString title = FilterFieldTitles.value(f);
        const QString op = u' ' + m_operator + u' ';
        QString expr, text;
        if (type == u"C") {
            // Character conditions end in an asterisk: Iv on field NAME gives NAME = 'Iv*', and an
            // empty value gives NAME = '*'. Apostrophes are doubled in the expression but not in
            // the readable text, which is meant for display.
            expr = name + op + quoted(v + u'*');
            text = title + op + u'\'' + v + QStringLiteral("*'");
        } else if (type == u"N") {
            // Only a number may stand unquoted in the expression.
            if (v.isEmpty() || !NumberText::parse(v))
                v = QStringLiteral("0");
            expr = name + op + v;
            text = title + op + v;
        } else if (type == u"D") {
            expr = name + op + quoted(v);
            text = title + op + v;
        } else if (type == u"S") {
            // Taken from the reference table, so the value is compared as it stands, without the
            // asterisk of typed text.
            expr = name + op + quoted(v);
            text = title + op + u'\'' + v + u'\'';
        }
        if (!expr.isEmpty()) {
            // Whatever was built so far goes into brackets, so conditions combine strictly in the
            // order entered. KOD = 5, then И with NUM >= 7, gives (KOD = 5) and NUM >= 7; a
            // further ИЛИ wraps all of that: ((KOD = 5) and NUM >= 7) or the next one.
            if (m_join != Join::None && !IsBlank(FilterExpression)) {
                const bool andJoin = m_join == Join::And;
                FilterExpression = u'(' + FilterExpression + (andJoin ? QStringLiteral(") and ") : QStringLiteral(") or "))
                                   + expr;
                FilterText = u'(' + FilterText + (andJoin ? QStringLiteral(") И ") : QStringLiteral(") ИЛИ ")) + text;
            } else if (FilterExpression.isEmpty() && FilterText.isEmpty()) {
                FilterExpression = expr;
                FilterText = text;
            }
        }
    }
    // A join serves one condition. Clearing it here is what keeps a second call from adding the
    // same condition again.
    m_join = Join::None;
    Memo1->setPlainText(FilterText);
}

// Order matters: ShowConditionClick first adds the present condition with the join chosen before
// it, then clears m_join. Setting the new join earlier would tie the present condition with the
// wrong word. OrClick works the same way.
void TFormFilter::AndClick()
{
    ListBox1->setEnabled(true);
    ShowConditionClick();
    m_join = Join::And;
    m_pending = true;
}

void TFormFilter::OrClick()
{
    ListBox1->setEnabled(true);
    ShowConditionClick();
    m_join = Join::Or;
    m_pending = true;
}

void TFormFilter::NewFilterClick()
{
    ListBox1->setEnabled(true);
    // A join left from earlier does no harm: with the expression empty ShowConditionClick ignores
    // it, starts afresh and then clears it.
    FilterExpression.clear();
    FilterText.clear();
    Memo1->clear();
    // Lets "Установить фильтр" take the selected field's editor value even if the user types
    // nothing more.
    m_pending = true;
    setOperatorShown(QStringLiteral("="));
    hideEditors();
    ListBox2->clear();
    ListBox2->setEnabled(false);
    EditName->setEnabled(false);
    auto normal = [](QPushButton *b) {
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
    };
    for (QPushButton *b : {BitBtnCreate, BitBtnSave, BitBtnLoad, BitBtnDelete})
        normal(b);
}

// Takes in pending input, then reports success only if an expression exists. With a blank one the
// window still closes through accept(), but FilterAccepted stays 0 and the caller sees no filter.
void TFormFilter::AcceptClick()
{
    if (m_pending)
        ShowConditionClick();
    // An empty box leaves FilterHeading as it is, either blank from FormCreate or as set by
    // SavedListChoose.
    if (!IsBlank(Memo2->toPlainText()))
        FilterHeading = Memo2->toPlainText();
    if (!IsBlank(FilterExpression)) {
        FilterAccepted = 1;
        // When the pending branch above has run, m_join is already None and the expression is not
        // empty, so this call adds nothing and just refreshes Memo1.
        ShowConditionClick();
    }
    accept();
}

void TFormFilter::CancelClick()
{
    FilterAccepted = 0;
    reject();
}

// The condition being typed belongs to the filter that is saved (as
// "Установить фильтр" takes it); without pending input nothing is added.
void TFormFilter::CreateClick()
{
    if (m_pending)
        ShowConditionClick();
    EditName->setEnabled(true);
    EditName->clear();
    EditName->setFocus();
}

void TFormFilter::SaveClick()
{
    if (IsBlank(EditName->text()))
        return;
    if (m_pending)
        ShowConditionClick();
    DbfTable t;
    if (!openSaved(t, false))
        return;
    // Read after ShowConditionClick, so both forms of the condition include the pending input.
    // TFIL1 holds the readable text and TFIL2 the expression; SavedListChoose needs them as a
    // pair.
    const QList<QPair<QString, QString>> values = {{QStringLiteral("TNAME"), EditName->text()},
                                                   {QStringLiteral("TFIL1"), Memo1->toPlainText()},
                                                   {QStringLiteral("TFIL2"), FilterExpression},
                                                   {QStringLiteral("TZAG"), TrimText(Memo2->toPlainText())}};
    // All texts are checked before append(), so a refusal leaves the table untouched and one
    // message names all the columns that are too narrow.
    QStringList tooLong;
    for (const auto &[field, value] : values) {
        const QString why = notFitting(t, field, value);
        if (!why.isEmpty())
            tooLong << why;
    }
    if (!tooLong.isEmpty()) {
        // The name box stays open: the user may shorten and save again.
        Seams::showMessage(QStringLiteral("Фильтр не сохранён: он не помещается в таблицу %1 (%2)")
                               .arg(SavedFiltersTable, tooLong.join(QStringLiteral(", "))));
        return;
    }
    if (t.append()) {
        bool whole = true;
        for (const auto &[field, value] : values)
            whole = whole && put(t, field, value);
        if (!whole || !t.post()) {
            Seams::showMessage(t.errorText());
            t.cancel();
        }
    } else {
        Seams::showMessage(t.errorText());
    }
    // Reached after a stored record and after a table error alike; the early returns above leave
    // the name box as it was.
    EditName->setEnabled(false);
}

// Shared by loading and deleting; m_savedMode must be set beforehand, since it decides which
// button is bold and what SavedListChoose does with the chosen row.
void TFormFilter::fillSavedList()
{
    EditName->clear();
    Memo2->clear();
    EditName->setEnabled(false);
    showSavedMode(m_savedMode);
    DbfTable t;
    // A missing, unreadable or empty table ends in the same notice, and the list keeps its former
    // content and state.
    if (!openSaved(t, true) || t.recordCount() == 0) {
        ShowNotice(QStringLiteral(" Нет введенных таблиц "), QString(), QString(), QString());
        return;
    }
    ListBox2->clear();
    ListBox2->setEnabled(true);
    const int i = t.fieldIndex(QStringLiteral("TNAME"));
    for (t.first(); !t.eof(); t.next())
        ListBox2->addItem(t.text(i));
    ListBox2->setCurrentRow(0);
}

void TFormFilter::LoadClick()
{
    m_savedMode = SavedMode::Load;
    fillSavedList();
}

void TFormFilter::DeleteClick()
{
    m_savedMode = SavedMode::Delete;
    fillSavedList();
}

// Loads or deletes the chosen filter according to m_savedMode, then returns to load mode and locks
// the list; another choice needs the load or delete button again.
void TFormFilter::SavedListChoose()
{
    QListWidgetItem *item = ListBox2->currentItem();
    if (!item || !ListBox2->isEnabled())
        return;
    // Copied before the list is cleared below, which destroys the item.
    const QString name = item->text();
    DbfTable t;
    if (!openSaved(t, true))
        return;
    const int fn = t.fieldIndex(QStringLiteral("TNAME"));
    // Records are matched by name, not by row number, so a table changed since the list was filled
    // still gives the right name. The first match in table order is taken, and reaching eof means
    // the name is gone.
    for (t.first(); !t.eof(); t.next())
        if (t.text(fn) == name)
            break;
    if (!t.eof()) {
        if (m_savedMode == SavedMode::Delete) {
            if (!t.deleteRecord())
                Seams::showMessage(t.errorText());
            ListBox2->clear();
        } else {
            EditName->setText(t.text(fn));
            Memo1->setPlainText(t.text(QStringLiteral("TFIL1")));
            // Expression and text are replaced together, so they keep describing the same
            // condition.
            FilterExpression = t.text(QStringLiteral("TFIL2"));
            FilterText = t.text(QStringLiteral("TFIL1"));
            Memo2->setPlainText(t.text(QStringLiteral("TZAG")));
        }
    }
    m_savedMode = SavedMode::Load;
    showSavedMode(m_savedMode);
    // A loaded filter is complete: accepting it does not require editor input, and choosing a
    // field starts a new filter unless И or ИЛИ is pressed first.
    m_pending = false;
    ListBox2->setEnabled(false);
    FilterHeading = Memo2->toPlainText();
}

// Runs the dialog modally and returns 1 when a filter was accepted, otherwise 0. The result of
// exec() is not used, because accept() also closes the window when no condition was given.
int RunFilterDialog(QWidget *parent)
{
    TFormFilter form(parent);
    form.exec();
    return FilterAccepted;
}
