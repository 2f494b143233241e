#pragma once
// Chooses an item of a drop-down list with the mouse as a clerk does: a
// click on the box's arrow opens the list, a click on the item chooses it.
//
// The list ignores a mouse release that comes sooner than a double click
// after it opened (the release of the opening click); a test clicks at
// once, so the interval is set to nothing while the list is open.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace ComboClicks {

// False when the list did not open or has no such row.
inline bool choose(QComboBox *box, int row)
{
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(0);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 6, box->height() / 2));
    QCoreApplication::processEvents();
    QAbstractItemView *list = box->view();
    const QModelIndex item = list->model()->index(row, box->modelColumn());
    const bool open = list->isVisible() && item.isValid();
    if (open) {
        list->scrollTo(item);
        const QPoint at = list->visualRect(item).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QApplication::setDoubleClickInterval(interval);
    QCoreApplication::processEvents();
    return open;
}

} // namespace ComboClicks
