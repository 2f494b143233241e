/*
 * Shows a splash picture over the work area: the constructor prepares the window, and FormActivate
 * paints it, holds it for a while and closes it.
 */
#include "TZastForm.h"

#include "shell/Seams.h"
#include "platform/os/PathResolver.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TZastForm::TZastForm(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("ZastForm"));
    // Closing also destroys the object, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(PathResolver::resolve(QStringLiteral("ZASTAVK.JPG"))));
    lay->addWidget(Image1);
    resize(543, 378);
    // Without a primary screen the size of 543 x 378 stays.
    if (QScreen *s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
}

void TZastForm::FormActivate()
{
    repaint();
    Seams::pause(2000);
    close();
}
