#include "TableWindow.h"

#include "WindowPlaces.h"

#include <QMdiArea>
#include <QMdiSubWindow>

QMdiSubWindow *ShowTableWindow(QWidget *window, QMdiArea *area, const QString &name, const QRect &defaultPlace)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QRect place = OpeningPlace(name, defaultPlace);
    if (!area) {
        window->setGeometry(place);
        return nullptr;
    }
    QMdiSubWindow *sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    sub->setGeometry(place);
    sub->show();
    area->setActiveSubWindow(sub);
    return sub;
}
