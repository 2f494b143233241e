#pragma once
// The month timesheet computation dialog "РАСЧЕТ ТАБЕЛЯ за ": computes the
// accounting month's table for all employees or one department
// (TimesheetComputation.h) and hands it to the data folder when it closes.
#include "shell/SystemWindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TFormNewTab : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormNewTab(QWidget *parent = nullptr);

    QLabel *Label1;
    QFrame *Bevel1;
    QProgressBar *ProgressBar1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
    QLineEdit *Edit1;

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Edit1KeyPress();

    // "all" or the department code of the computation.
    QString departmentFilter() const { return m_department; }
    bool isComputing() const { return m_running; }

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(CloseAction &action) override;

private:
    // Shows a message in the label, the window growing to hold every line.
    void showInLabel(const QString &text);

    QString m_department = QStringLiteral("all");
    bool m_running = false;
    bool m_stop = false;
    bool m_computed = false; // a computation started: closing hands the table over
    bool m_failed = false;   // the last computation stopped on an error: the table is partial
};
