/*
 * Asks the user for a script's parameters and stores the answers in QUES.DBF, one record per query
 * in the order of the text. FormCreate finds the "@ЗАПРОС." directives in the global ScriptText; a
 * query goes through readLine and then buildRow, which shows one of the controls prepared for its
 * slot. m_answered remembers kind and slot, and the tab order and the button's handler both work
 * from it. BitBtn1Click writes the table and leaves Relay::Confirm set only if every answer was
 * written.
 */
#include "TFormQues.h"
#include "WindowItems.h"

#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/DatePicker.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TMaskEditN.h"
#include "shell/TextProcedures.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

const QString &directive()
{
    static const QString d = QStringLiteral("@ЗАПРОС.");
    return d;
}
const QString &numberMask()
{
    // One mask for both sides: the editor gets it in the constructor and buildRow formats the
    // default with it, so the two must stay the same.
    static const QString m = QStringLiteral("###########9\\.99;1; ");
    return m;
}
const QString &answersTable()
{
    static const QString t = QStringLiteral("QUES.DBF");
    return t;
}

// Design widths of the controls.
constexpr int ButtonWidth = 130;
constexpr int DateWidth = 100;
constexpr int NumberWidth = 110;
constexpr int EditWidth = 121;
constexpr int ListWidth = 145;
constexpr int RowHeight = 21;

} // namespace

// Prepares each slot with a label and four alternative controls lying on the same spot, all
// hidden; the text decides later which one is shown. Slots are 26 pixels apart, so the third has
// its label at 72 and its controls at 65.
TFormQues::TFormQues(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormQues"));
    setWindowTitle(QStringLiteral("                   Параметры"));
    setHeadlessAutoClose(true);
    for (int n = 0; n < Slots; ++n) {
        const QString no = QString::number(n + 1);
        Label[n] = new QLabel(this);
        Label[n]->setObjectName(QStringLiteral("Label") + no);
        Label[n]->move(13, 20 + 26 * n);
        const int top = 13 + 26 * n;
        Edit[n] = new QLineEdit(this);
        Edit[n]->setObjectName(QStringLiteral("Edit") + no);
        Edit[n]->setGeometry(143, top, EditWidth, RowHeight);
        DateTimePicker[n] = new DatePicker(this);
        DateTimePicker[n]->setObjectName(QStringLiteral("DateTimePicker") + no);
        DateTimePicker[n]->setGeometry(143, top, DateWidth, RowHeight);
        DateTimePicker[n]->setCalendarPopup(true);
        DateTimePicker[n]->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        MaskEditN[n] = new TMaskEditN(this);
        MaskEditN[n]->setObjectName(QStringLiteral("MaskEditN") + no);
        MaskEditN[n]->setGeometry(143, top, NumberWidth, RowHeight);
        MaskEditN[n]->setEditMask(numberMask());
        ComboBox[n] = new QComboBox(this);
        ComboBox[n]->setObjectName(QStringLiteral("ComboBox") + no);
        ComboBox[n]->setEditable(true);
        ComboBox[n]->setInsertPolicy(QComboBox::NoInsert);
        ComboBox[n]->setGeometry(143, top, ListWidth, RowHeight);
        QWidget *controls[] = {Label[n], Edit[n], DateTimePicker[n], MaskEditN[n], ComboBox[n]};
        for (QWidget *w : controls) {
            w->hide();
            w->installEventFilter(this);
            // An editable combo box and a date field take their keys in a line edit inside them,
            // so the filter for Enter has to sit on that one too.
            for (QLineEdit *inner : w->findChildren<QLineEdit *>())
                inner->installEventFilter(this);
        }
    }
    BitBtn1 = new QPushButton(QStringLiteral("  Продолжить  "), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn1->setGeometry(143, 200, ButtonWidth, 27);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormQues::BitBtn1Click);
    FormCreate();
}

// Cuts one directive into its parts. From "@ЗАПРОС.Сумма.ЧИСЛО.0.:=5#" come the caption "Сумма",
// the kind "ЧИСЛО", the width "0" and the value "5". A missing dot lets the current part reach to
// the end of the text and leaves the following ones empty.
TFormQues::QueryLine TFormQues::readLine(const QString &text, qsizetype at)
{
    QueryLine q;
    const qsizetype start = at + directive().size();
    // caption "." kind "." width "." ...
    qsizetype p = start;
    QString *parts[] = {&q.caption, &q.kind, &q.width};
    for (QString *part : parts) {
        const qsizetype dot = text.indexOf(u'.', p);
        const qsizetype end = dot < 0 ? text.size() : dot;
        *part = AllTrim(text.mid(p, end - p));
        p = dot < 0 ? text.size() : dot + 1;
    }
    // The default runs from the first ":=" to the first "#" after the
    // directive; the line break before that "#" is no part of it.
    const qsizetype hash = text.indexOf(u'#', start);
    if (hash >= 0) {
        const QString line = text.mid(start, hash - start);
        const qsizetype assign = line.indexOf(QStringLiteral(":="));
        if (assign >= 0)
            q.value = TrimText(line.mid(assign + 2));
    }
    return q;
}

// Line breaks and semicolons both separate items; CR LF is replaced first so that it counts once.
// "a;b" becomes "a;b;", splits into "a", "b" and "", and loses the last. An empty value yields one
// blank item, so the list made here is never empty.
QStringList TFormQues::listItems(const QString &value)
{
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    v.replace(u'\r', u';');
    v.replace(u'\n', u';');
    v += u';';
    QStringList items = v.split(u';');
    items.removeLast(); // nothing stands after the added ";"
    for (QString &i : items)
        i = AllTrim(i);
    return items;
}

void TFormQues::FormCreate()
{
    m_answered.clear();
    // Drops a confirmation left from an earlier query, so closing the window without the button
    // does not pass for an answer.
    Relay::take(Relay::Confirm);

    // The fonts have to be set before the rows are built, because buildRow measures each label and
    // may push the control aside by its width.
    const QFont font = SystemWindow::interfaceFont();
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(SystemWindow::interfaceFontSize());
    setFont(font);
    BitBtn1->setFont(font);
    for (int n = 0; n < Slots; ++n) {
        Label[n]->setFont(font);
        Edit[n]->setFont(font);
        ComboBox[n]->setFont(font);
        DateTimePicker[n]->setFont(font);
        MaskEditN[n]->setFont(fixed);
    }
    BitBtn1->resize(SystemWindow::scaled(ButtonWidth), BitBtn1->height());
    for (int n = 0; n < Slots; ++n) {
        DateTimePicker[n]->resize(SystemWindow::scaled(DateWidth), RowHeight);
        MaskEditN[n]->resize(SystemWindow::scaled(NumberWidth), RowHeight);
    }

    // A fresh answers table for every query.
    QString error;
    m_tableReady = DbfTable::create(QString(), answersTable(), {FieldDef(QStringLiteral("QUES"), 'C', 100)},
                                    TableFormat::FoxPro, &error);
    if (!m_tableReady)
        Seams::showMessage(QStringLiteral("Не удается создать таблицу ") + answersTable()
                           + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));

    const QString text = TrimText(::ScriptText);
    int row = 1;
    int maxRight = 0;
    int labelBottom = Label[0]->y();
    bool failed = false;
    qsizetype at = text.indexOf(directive());
    while (at >= 0) {
        const QueryLine q = readLine(text, at);
        if (q.kind == u"НАЗВАНИЕ") {
            setWindowTitle(u' ' + q.caption);
            // Cancels the increment at the end of the loop: a title takes no row, so the query
            // after it still gets the next free slot.
            --row;
        } else if (row <= Slots) {
            // Lines past the seventh row have no slot and are not asked.
            int right = 0;
            const bool built = buildRow(q, row - 1, &right);
            maxRight = std::max(maxRight, right);
            labelBottom = std::max(labelBottom, Label[row - 1]->y() + Label[row - 1]->height());
            if (!built) {
                failed = true;
                break;
            }
            // A line without a kind is shown as mere text and gets no record. An unknown kind does
            // get one, with an empty answer, so the records after it keep their places.
            if (!q.kind.isEmpty())
                m_answered.append({q.kind, row - 1});
        }
        ++row;
        at = text.indexOf(directive(), at + directive().size());
    }

    // Tab order: the rows, then the button.
    QWidget *previous = nullptr;
    for (const Answered &a : m_answered) {
        QWidget *w = nullptr;
        if (a.kind == u"СТРОКА") w = Edit[a.slot];
        else if (a.kind == u"ДАТА") w = DateTimePicker[a.slot];
        else if (a.kind == u"ЧИСЛО") w = MaskEditN[a.slot];
        else if (a.kind == u"СПИСОК") w = ComboBox[a.slot];
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    if (previous)
        setTabOrder(previous, BitBtn1);

    const int bw = BitBtn1->width();
    BitBtn1->move(std::max(0, (maxRight - bw) / 2), labelBottom + 30);
    // A building that an error ended leaves a window of few rows: its
    // caption is still read whole, beside the title bar's icon and buttons.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int caption = failed ? fontMetrics().horizontalAdvance(windowTitle()) + 4 * std::max(titleBar, 20) : 0;
    const int width = std::max({maxRight, bw, caption}) + 20;
    setOuterWidth(width);
    setOuterHeight(BitBtn1->y() + BitBtn1->height() + 42);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - outerWidth()) / 2, area.y() + (area.height() - outerHeight()) / 2);
    }
    if (previous)
        previous = nullptr;
    if (!m_answered.isEmpty())
        focusAfter(-1);
}

// Fills and shows the row's label and control; false makes the caller stop building. rightEdge is
// set to the label's edge before anything can fail, so the window can be sized for a failed row as
// well.
bool TFormQues::buildRow(const QueryLine &q, int slot, int *rightEdge)
{
    QLabel *label = Label[slot];
    label->setText(q.caption);
    label->adjustSize();
    label->show();
    int right = label->x() + label->width();
    *rightEdge = right;

    QWidget *control = nullptr;
    try {
        if (q.kind == u"СТРОКА") {
            int w = 0;
            if (!WindowItems::wholeNumber(q.width, &w))
                return false;
            Edit[slot]->setText(q.value);
            Edit[slot]->resize(std::max(0, w), RowHeight);
            control = Edit[slot];
        } else if (q.kind == u"ДАТА") {
            const QDate d = IsBlank(q.value) ? Seams::today() : TextToDate(q.value);
            DateTimePicker[slot]->setDate(d);
            DateTimePicker[slot]->resize(DateTimePicker[0]->width(), RowHeight);
            control = DateTimePicker[slot];
        } else if (q.kind == u"ЧИСЛО") {
            MaskEditN[slot]->setText(FormatByMask(numberMask(), TextToNumber(q.value)));
            MaskEditN[slot]->resize(MaskEditN[0]->width(), RowHeight);
            control = MaskEditN[slot];
        } else if (q.kind == u"СПИСОК") {
            int w = 0;
            if (!WindowItems::wholeNumber(q.width, &w))
                return false;
            if (!fillList(ComboBox[slot], q.value))
                return false;
            ComboBox[slot]->resize(std::max(0, w), RowHeight);
            control = ComboBox[slot];
        }
    } catch (const ProcedureError &e) {
        // A ProcedureError raised while the default is read ends here as a message. It must not
        // escape, since buildRow runs inside the constructor.
        Seams::showMessage(e.message());
        return false;
    }
    if (control) {
        // A label 150 wide starting at 13 ends at 163, so a control at 143 moves to 183; with a
        // label of 100 it stays.
        if (control->x() < right + 20)
            control->move(right + 20, control->y());
        control->show();
        *rightEdge = control->x() + control->width();
    }
    return true;
}

// The value is either a plain list of items or a table reference with the markers in the fixed
// order БАЗА., ПОЛЕ., ФИЛЬТР. All three must be there, even when no filter follows the last. The
// box is touched only after everything else has succeeded.
bool TFormQues::fillList(QComboBox *box, const QString &value)
{
    QStringList items;
    if (value.contains(QStringLiteral("БАЗА."))) {
        const qsizetype b = value.indexOf(QStringLiteral("БАЗА."));
        const qsizetype f = value.indexOf(QStringLiteral("ПОЛЕ."), b);
        const qsizetype r = f < 0 ? -1 : value.indexOf(QStringLiteral("ФИЛЬТР."), f);
        if (f < 0 || r < 0) {
            Seams::showMessage(QStringLiteral("Неверное описание списка: ") + value);
            return false;
        }
        // The offsets 5, 5 and 7 are the lengths of the markers with their dots. In "БАЗА.T ПОЛЕ.F
        // ФИЛЬТР." the markers stand at 0, 7 and 14, which gives the table "T", the field "F" and
        // an empty filter.
        const QString table = AllTrim(value.mid(b + 5, f - b - 5));
        const QString field = AllTrim(value.mid(f + 5, r - f - 5));
        const QString filter = AllTrim(value.mid(r + 7));
        // The list's table comes from the document: a table of the working
        // or the data folder, nothing outside them.
        if (!PathResolver::resolveInside({QDir::currentPath(), DataPath}, DbfTable::tablePath(QString(), table))) {
            Seams::showMessage(QStringLiteral("Таблица ") + table
                               + QStringLiteral(" находится вне рабочей папки и папки данных"));
            return false;
        }
        DbfTable t;
        if (!t.open(QString(), table)) {
            Seams::showMessage(QStringLiteral("Не удается открыть таблицу ") + table
                               + (t.errorText().isEmpty() ? QString() : QStringLiteral(": ") + t.errorText()));
            return false;
        }
        const int index = t.fieldIndex(field);
        if (index < 0) {
            Seams::showMessage(QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в таблице ") + table);
            return false;
        }
        if (!filter.isEmpty() && !t.setFilter(filter)) {
            Seams::showMessage(QStringLiteral("Неверный фильтр ") + filter
                               + (t.errorText().isEmpty() ? QString() : QStringLiteral(": ") + t.errorText()));
            return false;
        }
        const FieldDef def = t.field(index);
        for (bool ok = t.first(); ok && !t.eof(); ok = t.next())
            items << Dataset::valueText(def, t.value(index));
        (void)t.close(); // only read
    } else {
        items = listItems(value);
    }
    // Only the table form can end here, when no record was listed, as listItems gives at least one
    // item.
    if (items.isEmpty()) {
        Seams::showMessage(QStringLiteral("Список пуст: ") + value);
        return false;
    }
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(0);
    return true;
}

// Every answer becomes text for the character field: the date through DateToText, the number as
// the masked editor holds it, the list as the text standing in the box, whether chosen or typed.
QString TFormQues::answerOf(const Answered &a) const
{
    if (a.kind == u"СТРОКА")
        return Edit[a.slot]->text();
    if (a.kind == u"ДАТА")
        return DateToText(DateTimePicker[a.slot]->date());
    if (a.kind == u"ЧИСЛО")
        return MaskEditN[a.slot]->text();
    if (a.kind == u"СПИСОК")
        return ComboBox[a.slot]->currentText();
    // A kind the window does not know asks nothing.
    return QString();
}

// Moves to the control of the next slot, or to the button if that slot shows none. With -1 it
// looks through the slots for the first one in use.
void TFormQues::focusAfter(int slot)
{
    for (int n = slot + 1; n < Slots; ++n) {
        QWidget *order[] = {ComboBox[n], DateTimePicker[n], MaskEditN[n], Edit[n]};
        for (QWidget *w : order) {
            // isHidden() and not isVisible(): FormCreate calls this before the window is shown,
            // when isVisible() would be false for every control.
            if (!w->isHidden() && w->isEnabled()) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        // Only the next slot is tried; past it the button takes the focus.
        if (slot >= 0)
            break;
    }
    BitBtn1->setFocus(Qt::TabFocusReason);
}

bool TFormQues::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            for (int n = 0; n < Slots; ++n) {
                QWidget *controls[] = {Edit[n], DateTimePicker[n], MaskEditN[n], ComboBox[n]};
                for (QWidget *w : controls) {
                    // The key may arrive at the control itself or at the line edit inside it,
                    // whose parent is the control.
                    if (watched == w || (watched->parent() == w)) {
                        focusAfter(n);
                        // Enter only moves on: it does not press the button.
                        return true;
                    }
                }
            }
        }
    }
    return SystemDialog::eventFilter(watched, event);
}

// Confirm is set in advance and taken back if the table is not ready, a record cannot be written
// or close() fails. The window closes with Accepted in either case, so the flag and not the
// dialog's result tells whether the answers are there.
void TFormQues::BitBtn1Click()
{
    Relay::set(Relay::Confirm);
    DbfTable t;
    bool written = m_tableReady && t.open(QString(), answersTable());
    if (written) {
        for (const Answered &a : m_answered) {
            if (!t.append() || !t.setValue(QStringLiteral("QUES"), answerOf(a)) || !t.post()) {
                written = false;
                break;
            }
        }
        if (!t.close())
            written = false;
    }
    if (!written) {
        // Without its answers the script must not run.
        Relay::take(Relay::Confirm);
        Seams::showMessage(QStringLiteral("Не удается записать ответы в таблицу ") + answersTable()
                           + (t.errorText().isEmpty() ? QString() : QStringLiteral(": ") + t.errorText()));
    }
    done(QDialog::Accepted);
}

// The text travels through the global ScriptText, which must be set before the form is built,
// since the constructor already reads it. The returned string is always empty; the answers are
// found in QUES.DBF.
QString ShowQueryForm(const QString &text)
{
    ::ScriptText = text;
    TFormQues form;
    form.exec();
    return QString();
}
