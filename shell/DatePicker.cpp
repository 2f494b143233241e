#include "DatePicker.h"

#include "DateProcedures.h"
#include "Seams.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {
// The lowest date of a picker that may stay blank stands for "no date";
// no real date lies there.
const QDate BlankDate(1800, 1, 1);
const QString ShortFormat = QStringLiteral("dd.MM.yyyy");
const QString EmptyDraft = QStringLiteral("__.__.____");
constexpr int DraftSize = 10;

bool isDot(const QString &t, int i) { return i >= 0 && i < t.size() && t[i] == u'.'; }
} // namespace

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(ShortFormat);
    setCalendarPopup(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The typed text is ours until it is a whole date: the spin box must not
    // read it part by part, nor its validator fix it (31.02 would become
    // 29.02).
    lineEdit()->setValidator(nullptr);
    disconnect(lineEdit(), &QLineEdit::textChanged, nullptr, nullptr);
    disconnect(lineEdit(), &QLineEdit::cursorPositionChanged, nullptr, nullptr);
    lineEdit()->installEventFilter(this);
}

void DatePicker::setBlankAllowed(bool allowed)
{
    if (allowed == m_blankAllowed)
        return;
    m_blankAllowed = allowed;
    if (allowed) {
        setMinimumDate(BlankDate);
        setSpecialValueText(QStringLiteral(" "));
        setDate(BlankDate);
    } else {
        setSpecialValueText(QString());
        setMinimumDate(QDate(1753, 1, 1));
    }
}

void DatePicker::setDateOrBlank(const QDate &date)
{
    m_typing = false;
    if (m_blankAllowed)
        setDate(date.isValid() && date > BlankDate ? date : BlankDate);
    else if (date.isValid())
        setDate(date);
    showCommitted();
}

QDate DatePicker::dateOrBlank() const
{
    return m_blankAllowed && date() == BlankDate ? QDate() : date();
}

QString DatePicker::draftOfShown() const
{
    return isBlank() ? EmptyDraft : date().toString(ShortFormat);
}

void DatePicker::showCommitted()
{
    const QString shown = m_blankAllowed && date() == BlankDate ? specialValueText() : textFromDateTime(dateTime());
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

void DatePicker::showDraft(const QString &draft, int cursor)
{
    m_typing = true;
    lineEdit()->setText(draft);
    lineEdit()->setCursorPosition(qBound(0, cursor, int(draft.size())));
}

// Editing in place: the shown date becomes the draft, the caret stays.
void DatePicker::ensureDraft()
{
    if (m_typing)
        return;
    const bool shortShown = displayFormat() == ShortFormat;
    const int cursor = shortShown && !isBlank() ? lineEdit()->cursorPosition() : 0;
    const int selStart = lineEdit()->selectionStart();
    const int selLength = lineEdit()->selectedText().size();
    showDraft(draftOfShown(), cursor);
    if (shortShown && selStart >= 0 && selLength > 0)
        lineEdit()->setSelection(selStart, selLength);
}

void DatePicker::clearSelectedDigits(QString &draft, int &cursor) const
{
    if (!lineEdit()->hasSelectedText())
        return;
    const int from = lineEdit()->selectionStart();
    const int to = qMin(int(draft.size()), from + int(lineEdit()->selectedText().size()));
    for (int i = from; i < to; ++i)
        if (draft[i] != u'.')
            draft[i] = u'_';
    cursor = from;
}

bool DatePicker::takeIfWhole()
{
    const QString t = lineEdit()->text();
    static const QRegularExpression whole(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d$"));
    if (!whole.match(t).hasMatch())
        return false;
    const QDate d = QDate::fromString(t, ShortFormat);
    if (!d.isValid() || d < minimumDate() || d > maximumDate() || (m_blankAllowed && d == BlankDate))
        return false;
    // An edit in place goes on from the caret; the shown text is the same.
    const int cursor = lineEdit()->cursorPosition();
    m_typing = false;
    setDate(d);
    showCommitted();
    lineEdit()->setCursorPosition(displayFormat() == ShortFormat ? cursor : int(lineEdit()->text().size()));
    return true;
}

void DatePicker::typeDigit(QChar digit)
{
    if (m_fresh) {
        m_fresh = false;
        showDraft(EmptyDraft, 0);
    } else {
        ensureDraft();
    }
    QString t = lineEdit()->text();
    int c = lineEdit()->cursorPosition();
    clearSelectedDigits(t, c);
    if (isDot(t, c))
        ++c;
    if (c >= DraftSize)
        return; // the date is full; a further digit changes nothing
    t[c] = digit;
    ++c;
    if (isDot(t, c))
        ++c;
    showDraft(t, c);
    takeIfWhole();
}

void DatePicker::typeSeparator()
{
    // Nothing typed yet: a point is a discarded character.
    if (m_fresh || !m_typing)
        return;
    QString t = lineEdit()->text();
    int c = lineEdit()->cursorPosition();
    // A point after one digit of the day or the month pads it with a zero;
    // right before a point it steps over it.
    for (const int part : {0, 3}) {
        if (c == part + 1 && t[part].isDigit() && t[part + 1] == u'_') {
            t[part + 1] = t[part];
            t[part] = u'0';
            c = part + 3;
        } else if (c == part + 2) {
            c = part + 3;
        }
    }
    showDraft(t, c);
    takeIfWhole();
}

void DatePicker::backspace()
{
    if (m_fresh) {
        m_fresh = false;
        showDraft(EmptyDraft, 0);
        return;
    }
    ensureDraft();
    QString t = lineEdit()->text();
    int c = lineEdit()->cursorPosition();
    if (lineEdit()->hasSelectedText()) {
        clearSelectedDigits(t, c);
    } else {
        if (isDot(t, c - 1))
            --c;
        if (c <= 0)
            return;
        --c;
        t[c] = u'_';
    }
    showDraft(t, c);
}

void DatePicker::typeText(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.isDigit() && ch.unicode() < 128)
            typeDigit(ch);
        else if (ch == u'.' || ch == u',' || ch == u'/' || ch == u'-')
            typeSeparator();
        // any other character is discarded and changes nothing
    }
}

bool DatePicker::commitTyped()
{
    if (!m_typing)
        return true;
    const QString typed = lineEdit()->text();
    if (takeIfWhole())
        return true;
    m_typing = false;
    if (typed == EmptyDraft && m_blankAllowed) {
        setDate(BlankDate);
        showCommitted();
        return true;
    }
    const bool unchanged = typed == draftOfShown();
    showCommitted();
    if (unchanged)
        return true;
    // Told after the event that left the input, so that a click that left
    // it completes first; the previous date is already shown again.
    const QString message = NotADateMessage(typed);
    QTimer::singleShot(0, qApp, [message] { Seams::showMessage(message); });
    return false;
}

void DatePicker::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (isReadOnly()) {
        QDateEdit::keyPressEvent(e);
        return;
    }
    // The calendar shows the taken date.
    if (key == Qt::Key_F4 || ((mods & Qt::AltModifier) && (key == Qt::Key_Down || key == Qt::Key_Up))) {
        m_typing = false;
        showCommitted();
        QDateEdit::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll)) {
        QDateEdit::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        typeText(QApplication::clipboard()->text());
        e->accept();
        return;
    }
    const bool shift = mods & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!commitTyped()) {
            m_fresh = true;
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
        return;
    case Qt::Key_Escape:
        if (m_typing) {
            m_typing = false;
            m_fresh = true;
            showCommitted();
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        m_fresh = false;
        if (key == Qt::Key_Left)
            lineEdit()->cursorBackward(shift);
        else if (key == Qt::Key_Right)
            lineEdit()->cursorForward(shift);
        else if (key == Qt::Key_Home)
            lineEdit()->home(shift);
        else
            lineEdit()->end(shift);
        e->accept();
        return;
    case Qt::Key_Backspace:
        backspace();
        e->accept();
        return;
    case Qt::Key_Delete:
        if (m_blankAllowed) {
            setDateOrBlank(QDate());
            m_fresh = true;
        } else {
            m_fresh = false;
            showDraft(EmptyDraft, 0);
        }
        e->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // No stepping of parts: the date changes only by what is typed.
        e->ignore();
        return;
    default:
        break;
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        e->ignore(); // shortcuts of the window
        return;
    }
    const QString text = e->text();
    if (!text.isEmpty() && text[0].unicode() >= 32) {
        typeText(text);
        e->accept();
        return;
    }
    e->ignore();
}

void DatePicker::focusInEvent(QFocusEvent *e)
{
    QDateEdit::focusInEvent(e);
    if (m_typing)
        return;
    m_fresh = true;
    // Entered by keyboard: the whole date is shown as what typing replaces.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason
        || e->reason() == Qt::OtherFocusReason || e->reason() == Qt::ShortcutFocusReason)
        lineEdit()->selectAll();
}

void DatePicker::focusOutEvent(QFocusEvent *e)
{
    // A popup or another window takes the focus for a while: the typing
    // goes on when it comes back.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        commitTyped();
        m_fresh = false;
    }
    QDateEdit::focusOutEvent(e);
}

void DatePicker::mousePressEvent(QMouseEvent *e)
{
    // Outside the text: the calendar button. It opens on the taken date.
    if (m_typing) {
        m_typing = false;
        showCommitted();
    }
    QDateEdit::mousePressEvent(e);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *e)
{
    // A click into the text: the next digit starts a new date there too.
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress && !isReadOnly())
        m_fresh = true;
    return QDateEdit::eventFilter(watched, e);
}

void DatePicker::wheelEvent(QWheelEvent *e)
{
    e->ignore(); // a turn of the wheel over a date must not change it
}

bool DatePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}
