#pragma once
// The splash picture "ZASTAVK.JPG" of the working folder over the whole
// work area; it waits a moment and closes itself when activated.
#include <QWidget>

class QLabel;

class TZastForm : public QWidget
{
    Q_OBJECT
public:
    explicit TZastForm(QWidget *parent = nullptr);
    QLabel *Image1 = nullptr;
    // Repaints, pauses 2000 ms (a seam) and closes.
    void FormActivate();
};
