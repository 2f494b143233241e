#include "TableWindow.h"

#include "WindowPlaces.h"

#include <QMdiArea>
#include <QMdiSubWindow>

bool ShowTableWindow(QWidget *window, QMdiArea *area, const QString &name, const QRect &defaultPlace,
                     bool tableOpened)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!tableOpened) {
        window->close();
        return false;
    }
    const QRect place = OpeningPlace(name, defaultPlace);
    if (!area) {
        window->setGeometry(place);
        return true;
    }
    QMdiSubWindow *sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    sub->setGeometry(place);
    sub->show();
    area->setActiveSubWindow(sub);
    return true;
}
