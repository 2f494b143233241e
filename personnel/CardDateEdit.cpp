#include "personnel/CardDateEdit.h"

#include "shell/Seams.h"

#include <QKeyEvent>

namespace {
// The lowest date stands for "no date"; no real card date lies there.
const QDate BlankDate(1800, 1, 1);
} // namespace

CardDateEdit::CardDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(BlankDate);
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDate(BlankDate);
}

void CardDateEdit::setCardDate(const QDate &date)
{
    setDate(date.isValid() && date > BlankDate ? date : BlankDate);
}

QDate CardDateEdit::cardDate() const
{
    return date() == BlankDate ? QDate() : date();
}

void CardDateEdit::keyPressEvent(QKeyEvent *e)
{
    // Delete empties the date; typing into a blank picker starts at today's
    // layout instead of the placeholder year.
    if (e->key() == Qt::Key_Delete) {
        setDate(BlankDate);
        return;
    }
    if (isBlank() && !e->text().isEmpty() && e->text().at(0).isDigit())
        setDate(Seams::today());
    QDateEdit::keyPressEvent(e);
}
