#pragma once
// Whether a reader can read a grid: every title and every value of the rows
// in view must fit its column in the font it is drawn with (text margins of
// the style included). Hidden columns and columns the layout collapsed to one
// pixel are not read.
#include <QStringList>

class QTableView;

// One line per cut text: column, text, pixels needed and given. Empty when
// everything can be read.
QStringList CutGridTexts(const QTableView *grid);
