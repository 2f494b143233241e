#pragma once
// Sizes a grid column as the user does: the mouse drags the right edge of
// its title on the header.
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace HeaderDrag {

// Drags the edge of the column's title until the column is width wide.
inline void sizeColumn(QHeaderView *header, int column, int width)
{
    const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
    const QPoint to = from + QPoint(width - header->sectionSize(column), 0);
    auto send = [header](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &e);
    };
    send(QEvent::MouseMove, from, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace HeaderDrag
