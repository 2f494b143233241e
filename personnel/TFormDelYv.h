#pragma once
// The delete-card dialog "            Удалить карточку?". Its buttons follow
// the status of the row it is asked about: an archived row may be deleted
// or sent back to the general list, any other row only moved to the
// archive. Answers go to ConfirmFlag (1 delete) and ArchiveMoveFlag (1
// move); both stay 0 when it is refused or closed otherwise.
#include "shell/SystemWindow.h"

class QLabel;
class QPushButton;

class TFormDelYv : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormDelYv(const QString &metka, QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QPushButton *BitBtn3 = nullptr /* Отказаться */, *BitBtn2 = nullptr /* move */, *BitBtn1 = nullptr /* Удалить */;

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void EscapePressed() override { BitBtn3Click(); }

private:
    QString m_metka;
};
