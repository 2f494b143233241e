#pragma once
// Message window "Сообщение": up to three lines and a picture, sized to the
// longest line.
#include "SystemWindow.h"

class QFrame;
class QLabel;
class QPushButton;

class TFormSoob : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormSoob(QWidget *parent = nullptr);

    QFrame *Bevel3, *Panel1, *Panel2, *Panel3;
    QLabel *Image1, *Label1, *Label2, *Label3;
    QPushButton *BitBtn1;

    void BitBtn1Click() { done(QDialog::Accepted); }

protected:
    void FormCreate() override;
};

// Stores the lines and the picture into DialogLine1..3 and DialogPicture and
// shows the message; always 0.
int ShowNotice(const QString &line1, const QString &line2, const QString &line3, const QString &picture);
