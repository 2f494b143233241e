/*
 * Turns on the blank state at construction, before any date is set.
 */
#include "personnel/CardDateEdit.h"

CardDateEdit::CardDateEdit(QWidget *parent)
    : DatePicker(parent)
{
    setBlankAllowed(true);
}
