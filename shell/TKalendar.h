#pragma once
// Calendar "Календарь": a stay-on-top month calendar with week numbers, a
// year and a month list that follow it, and jumps to the start or the end
// of the month, quarter or year. Returns nothing to the program.
#include "SystemWindow.h"

#include <QDate>

class QCalendarWidget;
class QComboBox;
class QGroupBox;
class QPushButton;

class TKalendar : public SystemDialog
{
    Q_OBJECT
public:
    explicit TKalendar(QWidget *parent = nullptr);

    QCalendarWidget *MonthCalendar1;
    QGroupBox *GroupBox1, *GroupBox2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6;
    QComboBox *ComboBox1, *ComboBox2;

    QDate date() const;
    void setDate(const QDate &d);

    void MonthCalendar1Click();
    void ComboBox1Change();
    void ComboBox2Change();
    void BitBtn1Click(); // start of month
    void BitBtn2Click(); // start of quarter
    void BitBtn3Click(); // start of year
    void BitBtn4Click(); // end of month
    void BitBtn5Click(); // end of quarter
    void BitBtn6Click(); // end of year

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override { action = CloseAction::Free; }
    void EscapePressed() override { close(); }

private:
    void jump(const QDate &d);
    bool m_syncing = false;
};

// Opens a new calendar window (it shows itself) and returns the empty text.
QString ShowCalendar();
