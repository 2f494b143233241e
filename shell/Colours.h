#pragma once
// Colour words of scripts, form descriptions and print directives.
#include <QColor>
#include <QString>

// Windows colour value (blue in the high byte, red in the low byte) of the
// last colour word of the fixed order found in the text, letter case
// counting; 0 (black) when there is none. A compound word wins over the
// word it contains: "ТЕМНОСИНИЙ" is navy, "СВЕТЛОСЕРЫЙ" silver.
int ColorByName(const QString &text);
// The same value as a colour.
QColor ColorFromValue(int value);
// The colour a table's colour field names (any letter case, blanks around
// it ignored); invalid for a blank field, which keeps the grid's own.
QColor ColourOfField(const QString &word);
