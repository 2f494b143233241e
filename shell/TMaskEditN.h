#pragma once
// Edit control for money and other decimal numbers with a numeric mask
// such as "###########9\.99;1; " (twelve integer places, two decimals).
// The first key after entering replaces the old value, "." (or ",") moves
// the digits typed so far up to the point, and leaving the control lays the
// value out again with grouped thousands and padded decimals.
//
// The mask is our own layout model, not Qt's input mask: a fixed-width text
// with the point at its place, typed over character by character; a value
// wider than the mask stays whole.
#include <QLineEdit>

class TMaskEditN : public QLineEdit
{
    Q_OBJECT
public:
    explicit TMaskEditN(QWidget *parent = nullptr);

    void setEditMask(const QString &mask);
    QString editMask() const { return m_mask; }

    // Integer places before the point (P - 2) and decimals of the mask.
    int integerPlaces() const;
    int decimalPlaces() const;
    // N blanks, ".", the mask's decimals as zeros.
    QString emptyLayout() const;
    bool firstKeyPending() const { return m_firstKey == 1; }

protected:
    void CMEnter();
    void CMExit();
    void KeyDown(int key);
    // False when the character was discarded.
    bool KeyPress(QChar &ch);

    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void typeChar(QChar ch);
    void backspace();
    void deleteChar();
    QString m_mask;
    int m_firstKey = 0;
};
