#pragma once
// The date input of every window. A date is typed whole, "15.03.1980" or
// "15031980", from its day on wherever the click landed: the first digit
// after entering (or after a click) starts a new date, a point after a
// one-digit day or month pads it, and the date is taken as soon as its
// eight digits make a real day. Cursor keys and Backspace edit the shown
// date in place instead. Tab leaves for the next control, never for the
// next part of the date. A date that is not whole when the input is left
// is reported and the previous date stays: nothing is made up.
#include <QDateEdit>

class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    // A picker that may stay blank: a null date is shown empty (the lowest
    // date stands for it) and Delete empties it.
    void setBlankAllowed(bool allowed);
    bool blankAllowed() const { return m_blankAllowed; }
    void setDateOrBlank(const QDate &date);
    // Null while blank.
    QDate dateOrBlank() const;
    bool isBlank() const { return !dateOrBlank().isValid(); }

    // True while the shown text is a date being typed and not yet taken.
    bool typing() const { return m_typing; }
    // Takes what was typed; false (reported, previous date shown again)
    // when it is not a whole date.
    bool commitTyped();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    QString draftOfShown() const;
    void ensureDraft();
    void showDraft(const QString &draft, int cursor);
    void showCommitted();
    void clearSelectedDigits(QString &draft, int &cursor) const;
    void typeDigit(QChar digit);
    void typeSeparator();
    void backspace();
    void typeText(const QString &text);
    bool takeIfWhole();
    bool m_blankAllowed = false;
    bool m_fresh = false;  // the next digit starts a new date
    bool m_typing = false; // the shown text is a draft
};
