#pragma once
// Calculator " Калькулятор": four operations, a memory and clipboard
// transfer. Its values are program-wide (CalcValue...), so a calculator
// opened later starts from the last value.
#include "SystemWindow.h"

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

class Tcalc_f : public SystemDialog
{
    Q_OBJECT
public:
    explicit Tcalc_f(QWidget *parent = nullptr);

    // Window state: result shown (-1), first number (0), operator pending
    // 1 "+", 2 "-", 3 "*", 4 "/".
    int state() const { return m_state; }
    QString entryText() const;      // Label1, the raw text being shown
    QString expressionText() const; // Label2, the raw pending expression

    QFrame *Display;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QPushButton *Button0, *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8,
        *Button9, *Button_t, *Button_eq, *Button_plus, *Button_minus, *Button_mul, *Button_div, *Button_zn,
        *Button_C, *Button_back, *Button_Mplus, *Button_Mminus, *Button_MC;
    QToolButton *SpeedButton1, *SpeedButton3, *SpeedButton2;

    void ButtonClick(QChar digit);
    void Button_tClick();
    void Button_opClick(int op);
    void Button_eqClick();
    void Button_znClick();
    void Button_CClick();
    void Button_backClick();
    void Button_MClick(int sign);
    void Button_MCClick();
    void SpeedButton1Click(); // paste
    void SpeedButton3Click(); // current value to the clipboard
    void SpeedButton2Click(); // result to the clipboard
    // The keyboard, whichever button has the focus.
    void FormKeyPress(QChar key);

protected:
    void FormActivate() override;
    void FormClose(CloseAction &action) override { action = CloseAction::Free; }
    void EscapePressed() override { close(); }
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showValue(const QString &text);
    void setExpression(const QString &text);
    void applyPending();
    void followMemory();
    void showResult();
    int m_state = -1;
};

// Opens a new calculator window without waiting; returns the empty text.
QString ShowCalculator();
