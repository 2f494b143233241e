#pragma once
// Password dialog "  Запрос пароля". Login mode: one masked field, the
// opener reads EnteredPassword and PasswordDialogState (1 = exit). Change
// mode (PasswordDialogState 2): below it the administrator password is set
// or changed once the old one has been verified.
#include "SystemWindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormParol : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormParol(QWidget *parent = nullptr);

    QFrame *Bevel1;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QPushButton *BitBtn1, *BitBtn2, *Button1;

    void BitBtn1Click();
    void BitBtn2Click();
    void Edit2Exit();
    void Edit3Enter();
    void Button1Click();

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override { action = CloseAction::Free; }
    void EscapePressed() override { BitBtn2Click(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool oldPasswordAccepted(const QString &typed) const;
    void setOldEnabled(bool on);
    void setNewEnabled(bool on);
    bool m_verified = false;
};
