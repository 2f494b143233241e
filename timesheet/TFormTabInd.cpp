/*
 * Edits one employee's row of the month table in a calendar of line edits. The constructor makes
 * the controls, then FormCreate loads the card, the code list and the row and lays the window out.
 * Keys and focus changes in the day fields pass through eventFilter to the day handlers, which
 * share m_enteredDay, m_enteredValue and m_typed. A positive m_recNo means that a row was found
 * and m_table is open, so it is tested before the table is used. Saving writes days and totals in
 * one post, while the other ways of closing write the captured days back, and m_finished tells
 * FormClose which of the two has happened.
 */
#include "timesheet/TFormTabInd.h"

#include "platform/db/DbfTable.h"
#include "shell/DateProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TimesheetDictionary.h"
#include "shell/WindowRegistry.h"
#include "timesheet/TimesheetComputation.h"
#include "timesheet/TimesheetRow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kColumnStep = 55;
constexpr int kLineStep = 32;
constexpr int kFirstLineTop = 40;
// Ten pixels of left margin, seven weekday columns and 30 on the right: 10 + 7 * 55 + 30 = 425.
constexpr int kWindowWidth = 10 + 7 * kColumnStep + 30;

// Two digits with a leading zero: day 7 gives "D07".
QString dayFieldName(int day) { return QStringLiteral("D%1").arg(day, 2, 10, QChar(u'0')); }

// The accounting month as the main window set it; the program-wide start
// date when the texts say nothing.
QDate sheetMonth()
{
    // A text that is no number leaves 0, which makes the date invalid, as a month of 13 does; both
    // cases end in the fallback.
    bool okM = false, okY = false;
    const int m = PeriodMonth.trimmed().toInt(&okM), y = PeriodYear.trimmed().toInt(&okY);
    const QDate d(y, m, 1);
    return okM && okY && d.isValid() ? d : FirstDayOfMonth(PeriodStart);
}

bool isEnter(const QKeyEvent *e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Keys that reach a KeyPress handler: characters, Backspace and Enter;
// Tab, arrows and Delete are the edit's own.
bool isCharacterKey(const QKeyEvent *e)
{
    // Tested before the printable check below, because the text of these keys is a control
    // character and would fail it.
    if (isEnter(e) || e->key() == Qt::Key_Backspace)
        return true;
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape)
        return false;
    return !e->text().isEmpty() && e->text().at(0).isPrint();
}

} // namespace

// The key is read once, here, so TimesheetCurrentKod must be set before the window is made;
// changing it later does not move the window to another row.
TFormTabInd::TFormTabInd(QWidget *parent) : TFormTabInd(TimesheetCurrentKod, parent) {}

TFormTabInd::TFormTabInd(qint64 kod, QWidget *parent) : SystemDialog(parent), m_kod(kod)
{
    setObjectName(QStringLiteral("FormTabInd"));
    // Must come before build(), which makes one set of controls per day, and build() before
    // FormCreate(), which fills them.
    m_days = sheetMonth().daysInMonth();
    build();
    FormCreate();
}

// Defined here because the header only declares DbfTable, and destroying the unique_ptr needs the
// complete type.
TFormTabInd::~TFormTabInd() = default;

void TFormTabInd::build()
{
    static const char *const headings[7] = {"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"};
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(QString::fromUtf8(headings[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(51 + i));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        if (i == 6)
            l->setStyleSheet(QStringLiteral("color: red"));
        // Lets eventFilter see a click on the heading and hide the code list.
        l->installEventFilter(this);
        WeekLabel << l;
    }
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->lower();
    // Days 29 to 31 exist only in the months that have them.
    for (int d = 1; d <= m_days; ++d) {
        auto *number = new QLabel(QStringLiteral("%1").arg(d, 2, 10, QChar(u'0')), this);
        number->setObjectName(QStringLiteral("Label%1").arg(d));
        QFont f = number->font();
        f.setBold(true);
        number->setFont(f);
        number->setStyleSheet(QStringLiteral("color: blue"));
        number->installEventFilter(this);
        DayLabel << number;
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("DBEdit%1").arg(d));
        edit->setFont(f);
        edit->setMaxLength(4); // the day fields hold 4 characters
        // Codes come in only through the key rules and the code list.
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setAcceptDrops(false);
        edit->installEventFilter(this);
        DBEdit << edit;
        // Holds the field's text as read at opening; restoreCaptured takes the values to write
        // back from these labels.
        auto *captured = new QLabel(this);
        captured->setObjectName(QStringLiteral("Labell%1").arg(d));
        captured->hide();
        Labell << captured;
    }
    // Chains neighbouring days pair by pair, so that Tab follows the dates.
    for (int d = 1; d < m_days; ++d)
        setTabOrder(DBEdit[d - 1], DBEdit[d]);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->installEventFilter(this);
    ComboBox1->hide();
    // The activated signal comes from the user's choice only, so filling the list or resetting its
    // index does not run the handler.
    connect(ComboBox1, &QComboBox::activated, this, &TFormTabInd::ComboBox1Click);

    BitBtn1 = new QPushButton(QStringLiteral("Отказ"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn2 = new QPushButton(QStringLiteral("Сохранить"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Enter in a day field moves on; it must not press a default button.
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TFormTabInd::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormTabInd::BitBtn2Click);

    Label32 = new QLabel(QStringLiteral("Переходить по датам клавишей Tab  Сохранить - Enter  Отказ - Esc"), this);
    Label32->setObjectName(QStringLiteral("Label32"));
    // A hint line, a little smaller so that it fits the window's width.
    QFont hint = Label32->font();
    hint.setPointSizeF(hint.pointSizeF() * 0.8);
    Label32->setFont(hint);
}

void TFormTabInd::FormCreate()
{
    const QString data = DataPath;
    // The employee's week and day length from the card file.
    {
        // The inner block closes the card file before the month table is opened. With no matching
        // card both texts stay empty: the list then offers no hours, and a save whose formulas
        // hold day markers is refused.
        DbfTable dann;
        if (dann.open(data, QStringLiteral("DANN.DBF"), OpenMode::Shared)) {
            const int kod = dann.fieldIndex(QStringLiteral("KOD")), dwee = dann.fieldIndex(QStringLiteral("DWEE")),
                      dlit = dann.fieldIndex(QStringLiteral("DLIT"));
            for (dann.first(); kod >= 0 && !dann.eof(); dann.next()) {
                if (dann.integer(kod) == m_kod) {
                    m_dwee = dwee >= 0 ? dann.text(dwee).trimmed() : QString();
                    m_dlit = dlit >= 0 ? dann.text(dlit).trimmed() : QString();
                    break;
                }
            }
        }
    }

    // The code list: the names of the day totals; the working days offer
    // the employee's hours instead.
    ComboBox1->clear();
    // Not shown here: an unreadable dictionary just leaves the list empty, and BitBtn2Click reads
    // it again and reports the failure.
    QString error;
    if (const auto rows = ReadTimesheetDictionary(data, &error)) {
        for (const TimesheetColumnRow &r : *rows) {
            if (!r.inUse() || r.tip.trimmed() != u"R")
                continue;
            const QString name = r.nameS.trimmed();
            // With a DLIT of "8" the entry "ФР" is offered as "8"; with a blank DLIT it is left
            // out.
            const QString entry = name == u"ФР" ? m_dlit : name;
            if (!entry.isEmpty())
                ComboBox1->addItem(entry);
        }
    }
    // Adding the first item selects it, so the selection is taken off again.
    ComboBox1->setCurrentIndex(-1);

    // The row.
    const QDate start = sheetMonth();
    const QString name = MonthTableName(start.toString(QStringLiteral("MM")), QString::number(start.year()));
    m_table = std::make_unique<DbfTable>();
    if (!m_table->open(data, name, OpenMode::Shared)) {
        Seams::showMessage(m_table->errorText());
        // From here on m_table is null and m_recNo stays 0, the pair that the m_recNo tests
        // elsewhere rely on.
        m_table.reset();
    } else {
        const int kod = m_table->fieldIndex(QStringLiteral("KOD"));
        // Stops on the first row with the key and leaves the table standing on it; the title and
        // the days below are read from that current record.
        for (m_table->first(); kod >= 0 && !m_table->eof(); m_table->next())
            if (m_table->integer(kod) == m_kod) {
                m_recNo = m_table->recNo();
                break;
            }
        // Element d - 1 is the field of day d, the same indexing as DBEdit and Labell.
        for (int d = 1; d <= m_days; ++d)
            m_dayFields << m_table->fieldIndex(dayFieldName(d));
        if (m_dayFields.contains(-1))
            m_recNo = 0; // a table of another month
    }
    if (m_recNo > 0) {
        const int lk = m_table->fieldIndex(QStringLiteral("LK")), fio = m_table->fieldIndex(QStringLiteral("FIO"));
        setWindowTitle(u' ' + (lk >= 0 ? m_table->text(lk).trimmed() : QString()) + QStringLiteral("  ")
                       + (fio >= 0 ? m_table->text(fio).trimmed() : QString()));
        for (int d = 1; d <= m_days; ++d) {
            const QString v = m_table->text(m_dayFields[d - 1]);
            // The label keeps the field's text untrimmed, while the edit shows it trimmed.
            Labell[d - 1]->setText(v);
            DBEdit[d - 1]->setText(v.trimmed());
        }
    } else {
        // Nothing to edit: the buttons only close.
        setWindowTitle(QStringLiteral(" "));
        for (QLineEdit *e : std::as_const(DBEdit))
            e->setEnabled(false);
    }
    layOut();
}

// Places the days line by line and derives the window's height from the last line. It needs m_days
// and the controls of build().
void TFormTabInd::layOut()
{
    const int w = DayOfWeekNumber(sheetMonth());
    // A weekday number of 1 gives x = 10, the column of "ПН"; 7 gives 340, the column of "ВС".
    int x = w * kColumnStep - 45, top = kFirstLineTop;
    for (int i = 0; i < 7; ++i)
        WeekLabel[i]->setGeometry(10 + i * kColumnStep, 14, 30, 18);
    const int editHeight = DBEdit.isEmpty() ? 22 : qMax(22, DBEdit[0]->sizeHint().height());
    for (int d = 1; d <= m_days; ++d) {
        DayLabel[d - 1]->setGeometry(x, top + 2, 20, 18);
        DBEdit[d - 1]->setGeometry(x + 20, top, 25 + 8, editHeight);
        // The exact comparison holds because x starts on a column and moves by whole steps. The
        // last column, 10 + 6 * 55 = 340, turns the number red and begins a new line.
        if (x == 10 + 6 * kColumnStep) {
            DayLabel[d - 1]->setStyleSheet(QStringLiteral("color: red"));
            x = 10;
            top += kLineStep;
        } else {
            x += kColumnStep;
        }
    }
    const int s = SystemWindow::interfaceFontSize();
    // In a 31-day month starting in the first column, four line breaks take top from 40 to 168.
    // The frame then spans 35 to 202, past the last edits, which end at 190 when they are 22 high.
    Bevel1->setGeometry(5, 35, kWindowWidth - 25, top);
    // QRect::bottom() is the last row inside the frame, hence the 1 added.
    const int buttonsTop = Bevel1->geometry().bottom() + 1 + s;
    const int comboWidth = 70, buttonWidth = 100, buttonHeight = 28;
    // The lower controls are placed from right to left, each from its neighbour: the list at 325,
    // "Сохранить" at 215 and "Отказ" at 105.
    ComboBox1->setGeometry(kWindowWidth - 30 - comboWidth, buttonsTop, comboWidth, buttonHeight);
    BitBtn2->setGeometry(ComboBox1->x() - 10 - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    BitBtn1->setGeometry(BitBtn2->x() - 10 - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    const int buttonsBottom = buttonsTop + buttonHeight;
    Label32->setGeometry(10, buttonsBottom + s, kWindowWidth - 20, Label32->sizeHint().height());
    setClientSize(kWindowWidth, buttonsBottom + 7 * s - SystemWindow::FrameHeight);
}

void TFormTabInd::showEvent(QShowEvent *event)
{
    SystemDialog::showEvent(event);
    // Centred on the desktop.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormTabInd::FormClose(CloseAction &action)
{
    // A first key has already posted its day emptied: closing otherwise than
    // by the buttons (close box, Esc) would lose that day's value, so it
    // puts the opening values back as "Отказ" does.
    if (!m_finished && m_recNo > 0) {
        // Set before the write, so that a repeated close does not restore a second time.
        m_finished = true;
        restoreCaptured();
    }
    action = CloseAction::Free;
}

void TFormTabInd::showCodeList()
{
    if (m_recNo > 0)
        ComboBox1->show();
}

void TFormTabInd::hideCodeList()
{
    ComboBox1->hide();
}

// Starts a visit to a day: the text it has now is the one that the first key will replace, and
// m_typed is reset so that this happens once per visit.
void TFormTabInd::DBEdit1Enter(int day)
{
    showCodeList();
    m_enteredDay = day;
    m_enteredValue = DBEdit[day - 1]->text();
    m_typed = false;
}

bool TFormTabInd::writeDay(int day, const QString &value)
{
    // The order matters: m_recNo is tested first because m_table may be null without a row, and
    // each later step runs only if the one before it succeeded.
    if (m_recNo <= 0 || !m_table->goToRecord(m_recNo) || !m_table->edit()
        || !m_table->setValue(m_dayFields[day - 1], value) || !m_table->post()) {
        if (m_table)
            m_table->cancel();
        return false;
    }
    return true;
}

// Decides what a key does to a day; true makes eventFilter swallow it, false lets the edit insert
// it. With "8" in the day, typing 7 posts the day empty, clears the edit and returns false, so the
// edit ends up with "7". The typed text itself reaches the table only on saving.
bool TFormTabInd::DBEdit1KeyPress(int day, QKeyEvent *e)
{
    QLineEdit *edit = DBEdit[day - 1];
    if (day != m_enteredDay)
        DBEdit1Enter(day); // a key without a focus change (an inactive window)
    showCodeList();
    const bool enter = isEnter(e);
    // The first key replaces the value the day had on entering.
    if (!m_typed && !enter && edit->text() == m_enteredValue) {
        // Refused, the day keeps its value (told) and the key is not taken.
        if (m_recNo > 0 && !writeDay(day, QString())) {
            Seams::showMessage(m_table->errorText());
            return true;
        }
        edit->clear();
        m_typed = true;
    }
    if (enter) {
        // Enter walks through the month; on its last day it saves, as the
        // hint line "Сохранить - Enter" says.
        if (day < m_days)
            DBEdit[day]->setFocus();
        else
            BitBtn2Click();
        return true;
    }
    // A key without text becomes a null character and falls through to the refusal at the end.
    QChar c = e->text().isEmpty() ? QChar() : e->text().at(0);
    if (c == u',')
        c = u'.';
    // A comma is entered as a point, so "7,5" becomes "7.5", and a second point is dropped. The
    // point is inserted by hand because the edit would otherwise take the character of the key
    // itself.
    if (c == u'.') {
        if (edit->text().contains(u'.'))
            return true;
        edit->insert(QStringLiteral("."));
        return true;
    }
    if (c >= u'0' && c <= u'9')
        return false;
    return true; // everything else is refused, Backspace included
}

bool TFormTabInd::ComboBox1KeyPress(QKeyEvent *)
{
    // A character key in the list leads to the save button without pressing it; the key is used
    // up.
    BitBtn2->setFocus();
    return true;
}

void TFormTabInd::ComboBox1Click(int index)
{
    // m_enteredDay is 0 until a day has had the focus, and then there is no field to receive the
    // code.
    if (index < 0 || m_enteredDay < 1 || m_enteredDay > m_days)
        return;
    QLineEdit *edit = DBEdit[m_enteredDay - 1];
    // Set before the focus moves, because the focus event runs DBEdit1Enter, which then records
    // the picked code as the entering value; a key typed next replaces it. The cut to 4 characters
    // matches the field. Nothing is posted here.
    edit->setText(ComboBox1->itemText(index).left(4));
    hideCodeList();
    edit->setFocus();
}

bool TFormTabInd::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
        // An edit that is not a day gives index -1, so day 0, and goes on to the base class.
        const int day = int(DBEdit.indexOf(edit)) + 1;
        if (day >= 1) {
            if (event->type() == QEvent::FocusIn)
                DBEdit1Enter(day);
            else if (event->type() == QEvent::MouseButtonPress)
                showCodeList();
            else if (event->type() == QEvent::KeyPress) {
                auto *key = static_cast<QKeyEvent *>(event);
                if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                    return true; // no pasting of codes past the key rules
                // Tab, arrows, Delete and Esc are not character keys and keep their usual handling
                // through the base class.
                if (isCharacterKey(key))
                    return DBEdit1KeyPress(day, key);
            }
        }
    } else if (watched == ComboBox1) {
        // Opening the drop-down takes the focus from the box itself; without the visibility test
        // the list would vanish as it opens.
        if (event->type() == QEvent::FocusOut && !ComboBox1->view()->isVisible())
            hideCodeList();
        else if (event->type() == QEvent::KeyPress && isCharacterKey(static_cast<QKeyEvent *>(event)))
            return ComboBox1KeyPress(static_cast<QKeyEvent *>(event));
    } else if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel *>(watched)) {
        hideCodeList(); // a day number or a weekday heading
    }
    return SystemDialog::eventFilter(watched, event);
}

void TFormTabInd::mousePressEvent(QMouseEvent *event)
{
    hideCodeList();
    SystemDialog::mousePressEvent(event);
}

QStringList TFormTabInd::currentDays() const
{
    QStringList out;
    for (const QLineEdit *e : DBEdit)
        out << e->text();
    return out;
}

// A day whose value begins with "0" is no day at all.
static QStringList withoutZeroDays(QStringList days)
{
    // Works on its own copy: "0" and "0.5" become empty, "10" stays, and the positions do not
    // shift.
    for (QString &v : days)
        if (v.startsWith(u'0'))
            v.clear();
    return days;
}

bool TFormTabInd::postDays(const QStringList &values)
{
    // Callers have checked m_recNo, so m_table is not null here. The days go in as one edit: a
    // refused value cancels it, and the record is posted only when each day was accepted.
    if (!m_table->goToRecord(m_recNo) || !m_table->edit())
        return false;
    for (int d = 1; d <= m_days; ++d)
        if (!m_table->setValue(m_dayFields[d - 1], values.value(d - 1))) {
            m_table->cancel();
            return false;
        }
    return m_table->post();
}

void TFormTabInd::BitBtn2Click()
{
    if (m_recNo <= 0) {
        m_finished = true;
        close();
        return;
    }
    // The cleaned days go back into the edits, so the screen shows exactly what is counted and
    // saved.
    const QStringList days = withoutZeroDays(currentDays());
    for (int d = 1; d <= m_days; ++d)
        DBEdit[d - 1]->setText(days[d - 1]);

    // The totals are counted before anything is written, so that a failure
    // leaves the row as it stands.
    QString error;
    const auto rows = ReadTimesheetDictionary(DataPath, &error);
    // The holidays are added to this month further down, before the totals use it.
    TimesheetMonth month(sheetMonth());
    QList<TotalColumn> totals;
    QStringList names;
    bool markers = false;
    if (rows) {
        for (const TimesheetColumnRow &r : *rows) {
            const QString tip = r.tip.trimmed();
            if (!r.inUse() || (tip != u"R" && tip != u"H" && tip != u"C"))
                continue;
            // Both lists grow together, so names[i] is the column of totals[i] and of the sum
            // computed for it.
            totals << TotalColumn{tip, r.formul.trimmed()};
            names << TotalColumnName(tip, r.tab);
            // Only formulas with these markers need the week length, so an employee without a
            // usable DWEE can still be saved when no formula has them.
            markers = markers || r.formul.contains(u"+#") || r.formul.contains(u"-#");
        }
    }
    bool weekOk = false;
    const int weekLength = m_dwee.toInt(&weekOk);
    if (rows && markers && !weekOk)
        error = QStringLiteral("Число рабочих дней в неделе «%1» сотрудника с кодом %2 не является целым числом")
                    .arg(m_dwee)
                    .arg(m_kod);
    // Stays empty if the dictionary, the week length, the holidays or the computation fails; error
    // then holds the reason, shown below before the row is touched.
    std::optional<QList<std::optional<QString>>> sums;
    if (rows && (!markers || weekOk) && ReadTimesheetHolidays(DataPath, &month, &error)) {
        const TotalMarkers byDay{&month, weekLength};
        sums = ComputeRowTotals(days, 1, m_days, totals, &byDay, &error);
    }
    if (!sums) {
        Seams::showMessage(error);
        return;
    }

    // Days and totals share one edit and one post, so the row does not get new days with old
    // totals. A failure leaves the window open with m_finished unset, so closing it still restores
    // the opening days.
    if (!m_table->goToRecord(m_recNo) || !m_table->edit()) {
        Seams::showMessage(m_table->errorText());
        return;
    }
    bool ok = true;
    for (int d = 1; d <= m_days && ok; ++d)
        ok = m_table->setValue(m_dayFields[d - 1], days[d - 1]);
    for (int i = 0; i < totals.size() && ok; ++i) {
        // A column that the month table lacks (the dictionary changed
        // after the month was computed) is left out.
        const int field = m_table->fieldIndex(names[i]);
        // A total without a value leaves its column as it was.
        if (field >= 0 && (*sums)[i])
            ok = m_table->setValue(field, *(*sums)[i]);
    }
    if (!ok || !m_table->post()) {
        // Taken before cancel(), so that the message is about the step that failed.
        const QString text = m_table->errorText();
        m_table->cancel();
        Seams::showMessage(text);
        return;
    }
    // Must precede close(): FormClose would otherwise write the opening days over the row just
    // saved.
    m_finished = true;
    close();
}

// Writes the captured days back, except that a day beginning with "0" at opening returns empty.
// The totals need no restoring, as they are written only by a save that also closes the window.
bool TFormTabInd::restoreCaptured()
{
    QStringList captured;
    for (const QLabel *l : std::as_const(Labell))
        captured << l->text();
    if (!postDays(withoutZeroDays(captured))) {
        Seams::showMessage(m_table->errorText());
        return false;
    }
    return true;
}

void TFormTabInd::BitBtn1Click()
{
    // If the days cannot be put back, the window stays open and the user can try again.
    if (m_recNo > 0 && !restoreCaptured())
        return;
    m_finished = true;
    close();
}

void RegisterTimesheetRowEditor()
{
    // The factory makes a new window on each call, with the main window as its parent and the row
    // of TimesheetCurrentKod at that moment.
    WindowRegistry::registerWindow(QStringLiteral("TFormTabInd"),
                                   [](QWidget *mainWindow) -> QWidget * { return new TFormTabInd(mainWindow); });
}
