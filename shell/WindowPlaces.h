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
