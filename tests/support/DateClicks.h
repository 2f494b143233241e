#pragma once
// Clicks into a part of a date input, as a clerk's mouse lands there, and
// what the input shows.
#include "shell/DatePicker.h"

#include <QLineEdit>
#include <QTest>

namespace DateClicks {

enum class Part { Day, Month, Year };

inline const char *partName(Part p) { return p == Part::Day ? "day" : p == Part::Month ? "month" : "year"; }

// Clicks in the middle of the part of the shown "dd.MM.yyyy" text; returns
// the caret position the click gave.
inline int clickOn(QDateEdit *picker, Part part)
{
    QLineEdit *edit = picker->findChild<QLineEdit *>();
    const int from = part == Part::Day ? 0 : part == Part::Month ? 3 : 6;
    const int to = part == Part::Year ? 10 : from + 2;
    const QString sample = QStringLiteral("00.00.0000");
    const QFontMetrics fm(edit->font());
    const int mid = (fm.horizontalAdvance(sample.left(from)) + fm.horizontalAdvance(sample.left(to))) / 2;
    const QMargins m = edit->textMargins();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2 + m.left() + mid, edit->height() / 2));
    return edit->cursorPosition();
}

inline QString shown(QDateEdit *picker) { return picker->findChild<QLineEdit *>()->text(); }

} // namespace DateClicks
