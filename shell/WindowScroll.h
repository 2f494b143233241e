#pragma once
// Windows larger than the room they are given scroll instead of running off
// the screen or the main window's area: their controls move into a scroll
// area, and the window takes what room there is. A window that fits keeps
// its size.
//
// SystemDialog and SystemChild fit themselves when they are shown; a window
// that changes its own size later (the run-time form window) fits itself
// again afterwards. A window may bring its own scroll area: named
// "WindowScroll", a direct child holding the content, it is used as it is.
class QScrollArea;
class QSize;
class QWidget;

namespace WindowScroll {

// The client room of a window: a top-level window's screen (its available
// geometry) less the frame, an MDI child's area less the sub-window's
// frame; an empty size when there is none (a widget inside another).
QSize room(const QWidget *window);

// The size the window's content needs to show every control: the minimum
// of its layout, else the size it was given and the controls' extent.
QSize neededSize(const QWidget *window);

// Fits the window into its room: moved and cut to fit, with scroll bars
// where its content does not fit. true when it scrolls.
bool fit(QWidget *window);

// The scroll area the window's content stands in; nullptr when it has none.
QScrollArea *scrollArea(const QWidget *window);

} // namespace WindowScroll
