#include "TMaskEditN.h"

#include "NumberProcedures.h"

#include <QFocusEvent>
#include <QKeyEvent>

TMaskEditN::TMaskEditN(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Pasted text would bypass the layout.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
}

void TMaskEditN::setEditMask(const QString &mask)
{
    m_mask = mask;
}

int TMaskEditN::integerPlaces() const
{
    const qsizetype dot = m_mask.indexOf(u'.');
    if (dot < 0) {
        // No point: every placeholder before ";" is an integer place.
        const qsizetype semi = m_mask.indexOf(u';');
        return int(semi < 0 ? m_mask.size() : semi);
    }
    return qMax(0, int(dot) - 1); // P - 2 with P counted from 1
}

int TMaskEditN::decimalPlaces() const
{
    const qsizetype dot = m_mask.indexOf(u'.');
    if (dot < 0)
        return 0;
    qsizetype semi = m_mask.indexOf(u';');
    if (semi < 0)
        semi = m_mask.size();
    return qMax(0, int(semi - dot - 1));
}

QString TMaskEditN::emptyLayout() const
{
    const int d = decimalPlaces();
    if (m_mask.indexOf(u'.') < 0)
        return QString(integerPlaces(), u' ');
    return QString(integerPlaces(), u' ') + u'.' + QString(d, u'0');
}

void TMaskEditN::CMEnter()
{
    m_firstKey = 1;
}

void TMaskEditN::CMExit()
{
    if (m_mask.isEmpty())
        return;
    setText(FormatByMask(m_mask, TextToNumber(text())));
}

void TMaskEditN::KeyDown(int key)
{
    // Cursor and editing keys let the user edit the old value; digits,
    // minus, Delete, Insert, Help and Left keep the replacement pending.
    const bool keeps = key == Qt::Key_Left || key == Qt::Key_Insert || key == Qt::Key_Delete
                       || key == Qt::Key_Help || (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Minus;
    if (!keeps && m_firstKey == 1)
        m_firstKey = 0;
}

bool TMaskEditN::KeyPress(QChar &ch)
{
    if (ch == u',')
        ch = u'.';
    if (!(ch.isDigit() && ch.unicode() < 128) && ch != u'.' && ch != u'-')
        return false;
    if (m_firstKey == 1) {
        setText(emptyLayout());
        setCursorPosition(0);
    }
    if (ch == u'.' && m_mask.contains(u'.')) {
        QString t = text();
        const qsizetype dot = t.indexOf(u'.');
        QString whole = (dot >= 0 ? t.left(dot) : t).trimmed();
        const int n = integerPlaces();
        if (whole.size() < n)
            whole.prepend(QString(n - whole.size(), u' '));
        t = whole + u'.' + QString(decimalPlaces(), u'0');
        setText(t);
        setCursorPosition(int(whole.size()) + 1);
    }
    m_firstKey = 0;
    return true;
}

void TMaskEditN::typeChar(QChar ch)
{
    if (ch == u'.')
        return; // the point is a literal; KeyPress has placed the caret behind it
    QString t = text();
    int c = cursorPosition();
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0 && c == dot)
        ++c; // over the literal point, as the mask edit does
    if (ch == u'-' && dot >= 0 && c > dot)
        return; // decimals hold digits only
    if (c >= t.size())
        t += ch; // wider than the mask: kept whole
    else
        t[c] = ch;
    ++c;
    if (dot >= 0 && c == dot)
        ++c;
    setText(t);
    setCursorPosition(qMin(c, int(t.size())));
}

void TMaskEditN::backspace()
{
    QString t = text();
    int c = cursorPosition();
    if (c <= 0)
        return;
    --c;
    if (t[c] != u'.')
        t[c] = u' ';
    setText(t);
    setCursorPosition(c);
}

void TMaskEditN::deleteChar()
{
    QString t = text();
    const int c = cursorPosition();
    if (c >= t.size() || t[c] == u'.')
        return;
    t[c] = u' ';
    setText(t);
    setCursorPosition(c);
}

void TMaskEditN::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    CMEnter();
    deselect();
    setCursorPosition(0);
}

void TMaskEditN::focusOutEvent(QFocusEvent *e)
{
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        CMExit();
    QLineEdit::focusOutEvent(e);
}

void TMaskEditN::keyPressEvent(QKeyEvent *e)
{
    // The layout below writes the text itself; a read-only edit takes none.
    if (isReadOnly() || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const int key = e->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
        QLineEdit::keyPressEvent(e);
        return;
    default:
        break;
    }
    // A key that types a character is judged by the character alone: one
    // that is discarded must not end the first-key replacement either. The
    // point keys are the exception: their key code is not among those that
    // keep the replacement, so a first "." keeps the integer part and
    // starts the decimals.
    const QString typedText = e->text();
    const bool character = typedText.size() == 1 && typedText[0].unicode() >= 32
                           && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool point = character && (typedText[0] == u'.' || typedText[0] == u',');
    if (!character || point)
        KeyDown(key);
    deselect();
    // The layout is written with setText, which tells nobody: a change the
    // user typed is announced as a line edit announces it.
    const QString before = text();
    switch (key) {
    case Qt::Key_Left:
        cursorBackward(false);
        return;
    case Qt::Key_Right:
        cursorForward(false);
        return;
    case Qt::Key_Home:
        home(false);
        return;
    case Qt::Key_End:
        end(false);
        return;
    case Qt::Key_Backspace:
        backspace();
        break;
    case Qt::Key_Delete:
        deleteChar();
        break;
    default: {
        const QString typed = e->text();
        if (typed.size() != 1 || typed[0].unicode() < 32
            || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            e->accept(); // paste, cut, undo and the like would bypass the layout
            return;
        }
        QChar ch = typed[0];
        if (KeyPress(ch))
            typeChar(ch);
        e->accept();
        break;
    }
    }
    if (text() != before)
        emit textEdited(text());
}
