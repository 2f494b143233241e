#pragma once
// Date picker of the personnel card with a blank state: an empty date is
// shown blank and read back as a null date, never as a made-up day.
#include <QDateEdit>

class CardDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit CardDateEdit(QWidget *parent = nullptr);
    // A null date makes the picker blank.
    void setCardDate(const QDate &date);
    // Null while blank.
    QDate cardDate() const;
    bool isBlank() const { return !cardDate().isValid(); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
