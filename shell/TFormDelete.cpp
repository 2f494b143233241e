/*
 * Asks whether to delete a row, column or file, and passes the answer on through the relay flag
 * Relay::Confirm rather than a return value. Activation takes the flag down and only the delete
 * button raises it, so closing in another way means no. ConfirmFlag and WorkMode must be set
 * before the window is created, because the constructor builds the title from them.
 */
#include "TFormDelete.h"

#include <QPointer>

#include "TextProcedures.h"
#include "CommandRelay.h"
#include "ProgramState.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TFormDelete::TFormDelete(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormDelete"));
    setWindowTitle(QStringLiteral("            Удалить ?"));
    setClientSize(228, 102);
    // With no screen and no answerer the window closes at once, which counts as a refusal.
    setHeadlessAutoClose(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(5, 8, 91, 89);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 13, 81, 79);
    Image1->setScaledContents(true);
    Image1->setAlignment(Qt::AlignCenter);

    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel2->setGeometry(105, 8, 116, 89);
    BitBtnNoDel = new QPushButton(QStringLiteral("Отказаться"), this);
    BitBtnNoDel->setObjectName(QStringLiteral("BitBtnNoDel"));
    BitBtnNoDel->setGeometry(117, 24, 92, 25);
    BitBtnDel = new QPushButton(QStringLiteral("Удалить"), this);
    BitBtnDel->setObjectName(QStringLiteral("BitBtnDel"));
    BitBtnDel->setGeometry(117, 59, 92, 25);
    BitBtnDel->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // Enter refuses unless the user moves to the other button first.
    BitBtnNoDel->setDefault(true);
    setTabOrder(BitBtnNoDel, BitBtnDel);
    connect(BitBtnDel, &QPushButton::clicked, this, &TFormDelete::BitBtnDelClick);
    connect(BitBtnNoDel, &QPushButton::clicked, this, &TFormDelete::BitBtnNoDelClick);

    // Has to follow the creation of Image1, which FormCreate fills.
    FormCreate();
    BitBtnNoDel->setFocus();
}

TFormDelete *TFormDelete::Create()
{
    auto *form = new TFormDelete;
    SystemWindow::keepUntilExit(form);
    return form;
}

void TFormDelete::Ask()
{
    // Guarded because the form may be gone when exec() returns; deleting null does nothing. The
    // exit list drops the deleted form by itself.
    QPointer<TFormDelete> ask = Create();
    ask->exec();
    delete ask.data();
}

void TFormDelete::FormCreate()
{
    Image1->setPixmap(SystemWindow::loadPicture(QStringLiteral("MOUSE.JPG")));
    // Other values keep the plain title from the constructor.
    if (ConfirmFlag == 2)
        setWindowTitle(QStringLiteral("Удалить столбец - ") + TrimText(WorkMode));
    else if (ConfirmFlag == 3)
        setWindowTitle(QStringLiteral("Удалить файл - ") + TrimText(WorkMode));
}

void TFormDelete::FormActivate()
{
    // Closing by the close box keeps the row.
    Relay::take(Relay::Confirm);
}

void TFormDelete::BitBtnDelClick()
{
    // Raised before done(), so the answer is in place when exec() returns to the caller.
    Relay::set(Relay::Confirm);
    done(QDialog::Accepted);
}

void TFormDelete::BitBtnNoDelClick()
{
    Relay::take(Relay::Confirm);
    done(QDialog::Rejected);
}
