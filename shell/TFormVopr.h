#pragma once
// Question window "Выбор ответа": up to three lines and a picture; answers
// confirm (1), refuse (2) or nothing (0, the close box).
#include "SystemWindow.h"

class QFrame;
class QLabel;
class QPushButton;

class TFormVopr : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormVopr(QWidget *parent = nullptr);

    QFrame *Panel1, *Panel2, *Panel3, *Panel4;
    QLabel *Label1, *Label2, *Label3, *Image1;
    QPushButton *BitBtn1, *BitBtn2;

    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override;
    void EscapePressed() override { BitBtn2Click(); }
};

// Stores the lines and the picture into DialogLine1..3 and DialogPicture,
// asks, and returns DialogAnswer: 1 confirm, 2 refuse, 0 closed.
int AskQuestion(const QString &line1, const QString &line2, const QString &line3, const QString &picture);
