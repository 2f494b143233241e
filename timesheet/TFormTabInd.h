#pragma once
// The timesheet row editor "FormTabInd": one employee's row of the
// accounting month's table T<MM><YY>.DBF of the data folder, its days laid
// out as a calendar (one column per weekday, one line per week). "Сохранить"
// writes the days and recounts every total column of the row from TAB.DBF,
// with the formula markers "+#" (only days off) and "-#" (only working
// days); "Отказ" puts back the days the row held at opening.
//
// Inputs: DataPath (the month table, DANN.DBF for DWEE and DLIT, TAB.DBF,
// PRAZ.DBF), PeriodStart / PeriodMonth / PeriodYear (the accounting month),
// InterfaceFontSize, and the row key: the constructor's kod, or
// TimesheetCurrentKod for the registry's factory "TFormTabInd"
// (RegisterTimesheetRowEditor). The timesheet window shows it with exec()
// and deletes it afterwards (a window run by exec() belongs to its caller;
// shown otherwise it frees itself when closed). The month table changes
// while it is open: a day's first typed key posts the emptied day at once;
// closing by the close box or Esc puts the opening days back, as "Отказ".
#include "shell/SystemWindow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class DbfTable;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormTabInd : public SystemDialog
{
    Q_OBJECT
public:
    // kod: KOD of the row in the month table.
    explicit TFormTabInd(qint64 kod, QWidget *parent = nullptr);
    // The row of TimesheetCurrentKod.
    explicit TFormTabInd(QWidget *parent = nullptr);
    ~TFormTabInd() override;

    // Day controls, index 0 is day 1; only the days of the month exist.
    QList<QLineEdit *> DBEdit;   // DBEdit1 ... DBEdit31
    QList<QLabel *> DayLabel;    // Label1 ... Label31, the day numbers
    QList<QLabel *> Labell;      // Labell1 ... Labell31, hidden: the values at opening
    QList<QLabel *> WeekLabel;   // Label51 ... Label57, "ПН" ... "ВС"
    QFrame *Bevel1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "Отказ"
    QPushButton *BitBtn2 = nullptr; // "Сохранить"
    QLabel *Label32 = nullptr;

    void BitBtn1Click();
    void BitBtn2Click();
    void ComboBox1Click(int index);

    int monthDays() const { return m_days; }
    bool hasRow() const { return m_recNo > 0; }

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void layOut();
    void DBEdit1Enter(int day);
    // true when the key is dropped.
    bool DBEdit1KeyPress(int day, QKeyEvent *event);
    bool ComboBox1KeyPress(QKeyEvent *event);
    void hideCodeList();
    void showCodeList();
    [[nodiscard]] bool writeDay(int day, const QString &value);
    [[nodiscard]] bool postDays(const QStringList &values);
    bool restoreCaptured();
    QStringList currentDays() const;

    qint64 m_kod = 0;
    int m_days = 0;
    QString m_dwee, m_dlit;
    std::unique_ptr<DbfTable> m_table;
    int m_recNo = 0;
    QList<int> m_dayFields;
    // The day field entered last: its day, its value on entering, and
    // whether a key has replaced that value since.
    int m_enteredDay = 0;
    QString m_enteredValue;
    bool m_typed = false;
    bool m_finished = false; // closed by "Сохранить" or "Отказ"
};

// Registers "TFormTabInd" with the window registry.
void RegisterTimesheetRowEditor();
