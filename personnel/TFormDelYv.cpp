/*
 * Asks what to do with a card and leaves the answer in two relay flags beside the dialog result.
 * The mark given to the constructor is trimmed once and then decides what the buttons offer.
 * FormActivate clears both flags, and each button handler settles both of them before done() ends
 * the dialog.
 */
#include "personnel/TFormDelYv.h"

#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"

#include <QLabel>
#include <QPushButton>

TFormDelYv::TFormDelYv(const QString &metka, QWidget *parent) : SystemDialog(parent), m_metka(metka.trimmed())
{
    setObjectName(QStringLiteral("FormDelYv"));
    setWindowTitle(QStringLiteral("            Удалить карточку?"));
    setClientSize(290, 122);
    setHeadlessAutoClose(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 10, 81, 79);
    Image1->setScaledContents(true);
    BitBtn3 = new QPushButton(QStringLiteral("Отказаться"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(110, 10, 170, 25);
    BitBtn2 = new QPushButton(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(110, 48, 170, 25);
    BitBtn1 = new QPushButton(QStringLiteral("Удалить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(110, 86, 170, 25);
    // Enter lands on the refusing button, which is the default and also gets the focus below, so a
    // stray key press neither deletes nor moves a card.
    BitBtn3->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormDelYv::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormDelYv::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormDelYv::BitBtn3Click);

    FormCreate();
    BitBtn3->setFocus();
}

void TFormDelYv::FormCreate()
{
    Image1->setPixmap(SystemWindow::loadPicture(QStringLiteral("MOUSE.JPG")));
    const bool archived = m_metka == QLatin1String("A");
    BitBtn2->setText(archived ? QStringLiteral("В общий список") : QStringLiteral("В архив уволенных"));
    BitBtn1->setVisible(archived);
}

void TFormDelYv::FormActivate()
{
    // Drops an answer left over from an earlier question.
    Relay::take(Relay::Confirm | Relay::ArchiveMove);
}

void TFormDelYv::BitBtn1Click()
{
    // A hidden button answers nothing, also when clicked from code.
    if (m_metka != QLatin1String("A"))
        return;
    Relay::set(Relay::Confirm);
    Relay::take(Relay::ArchiveMove);
    done(QDialog::Accepted);
}

void TFormDelYv::BitBtn2Click()
{
    // One flag serves both directions: the row's own status tells whether it goes to the archive
    // or comes back.
    Relay::take(Relay::Confirm);
    Relay::set(Relay::ArchiveMove);
    done(QDialog::Accepted);
}

void TFormDelYv::BitBtn3Click()
{
    Relay::take(Relay::Confirm | Relay::ArchiveMove);
    done(QDialog::Rejected);
}
