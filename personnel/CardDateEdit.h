#pragma once
// Date picker of the personnel card with a blank state: an empty date is
// shown blank and read back as a null date, never as a made-up day.
#include "shell/DatePicker.h"

class CardDateEdit : public DatePicker
{
    Q_OBJECT
public:
    explicit CardDateEdit(QWidget *parent = nullptr);
    // A null date makes the picker blank.
    void setCardDate(const QDate &date) { setDateOrBlank(date); }
    // Null while blank.
    QDate cardDate() const { return dateOrBlank(); }
};
