#pragma once
// The appointment dialog "Новое назначение" of the personnel card: a new
// appointment with its order, a correction of the current one, or nothing.
// Input CardAppointmentDate; output AppointmentAction (1 new, 2 correction,
// 3 abandon; the close box leaves it as it was), AppointmentOrderNumber and
// AppointmentOrderDate.
#include "shell/SystemWindow.h"

class CardDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormNewDan : public SystemDialog
{
    Q_OBJECT
public:
    // newEmployee: the card of an employee just added, who has no
    // appointment to correct. orderWidth: the width of the order column.
    explicit TFormNewDan(bool newEmployee, int orderWidth = 10, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;         // order number
    CardDateEdit *DateTimePicker1 = nullptr; // order date
    QPushButton *BitBtn1 = nullptr;     // "Создать новое назначение"
    QPushButton *BitBtn2 = nullptr;     // "Только внести изменения"
    QPushButton *BitBtn3 = nullptr;     // "Отказ от всех действий"

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void FormCreate() override;
    void EscapePressed() override { reject(); }

private:
    bool m_newEmployee;
};
