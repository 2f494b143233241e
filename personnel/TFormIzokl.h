#pragma once
// "Изменение окладов": one order changes the salaries of the working
// employees, either to the staff schedule or by a percentage with rounding,
// and can be printed through the order script "CHOICE_O.FRM". Opened
// modally from the settings window on workstation "1".
#include "shell/SystemWindow.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TMaskEditN;

class TFormIzokl : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormIzokl(QWidget *parent = nullptr);

    static void Register();

    QRadioButton *RadioButton1 = nullptr; // to the staff schedule
    QRadioButton *RadioButton2 = nullptr; // by a percentage
    QLineEdit *Edit1 = nullptr;           // percentage
    QLineEdit *Edit2 = nullptr;           // rounding step
    TMaskEditN *MaskEditN1 = nullptr;     // salary range from
    TMaskEditN *MaskEditN2 = nullptr;     // to
    QLineEdit *Edit3 = nullptr;           // order number
    QDateEdit *DateTimePicker1 = nullptr; // order date
    QLineEdit *Edit4 = nullptr;           // department
    TMaskEditN *MaskEditN3 = nullptr;     // example salary
    QLabel *Label9 = nullptr;             // the example's new salary
    QLabel *StatusBar1 = nullptr;         // status line
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;

    void BitBtn1Click(); // "Изменить"
    void BitBtn2Click(); // "Выход"
    void BitBtn3Click(); // "Печатать приказ"
    void BitBtn4Click(); // "...."
    void Edit1Exit();

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override;

private:
    bool inputsComplete() const;
    void status(const QString &text, const QColor &color);
};
