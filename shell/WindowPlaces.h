#pragma once
// Saved places of windows: one row of okna.dbf (working folder) per window
// name, written by the remember-window command.
#include <QRect>
#include <QString>

class QMdiSubWindow;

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
// Shows a new sub-window of its area at place and makes it active. An area
// whose windows are maximised gives the new one their state at once: it is
// placed in the normal state and maximised again, so that it fills the area
// with its frame's controls and takes the place when restored (a place given
// to a maximised frame would leave it frameless at that size). The place is
// the frame's, or the window's own with the frame added around it and kept
// inside the area; an empty place leaves the place to the area.
enum class SubWindowPlace { OfTheFrame, OfTheWindow };
void ShowSubWindowAt(QMdiSubWindow *sub, const QRect &place, SubWindowPlace of = SubWindowPlace::OfTheFrame);
