#pragma once
// Saved places of windows: one row of okna.dbf (working folder) per window
// name, written by the remember-window command.
#include <QRect>
#include <QString>

// The saved place of the window; false when there is none (or it is empty).
bool ReadWindowPlace(const QString &windowName, QRect *place, const QString &folder = QString());
// Stores the place under the window's name, adding the row when missing;
// a failure is shown as a message.
void WriteWindowPlace(const QString &windowName, const QRect &place, const QString &folder = QString());

// A place moved, and cut where it must, so that the whole window stands in
// a client area of that size (an empty size leaves it as it is).
QRect FitIntoClientArea(const QRect &place, const QSize &client);
// Where a table window opens: its saved place, else the default place,
// inside the main window's client area.
QRect OpeningPlace(const QString &windowName, const QRect &defaultPlace, const QString &folder = QString());
// The whole client area less a small border: the place of the windows that
// fill it.
QRect FullClientPlace();
