#pragma once
// Accounting-month dialog "   Расчетный месяц": sets the program-wide
// period, the settings key "!l!" (MMYYYY) and the period text of the main
// window's status bar. The main window sets WorkMode to "per" first.
#include "SystemWindow.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class Tperi : public SystemDialog
{
    Q_OBJECT
public:
    explicit Tperi(QWidget *parent = nullptr);

    QLabel *Label1, *Label2;
    QListWidget *ListBox1;
    QComboBox *ComboBox1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;

    void BitBtn1Click();
    void BitBtn2Click() { done(QDialog::Rejected); }
    void BitBtn3Click();

    // The status-bar text of a period in the interface language.
    static QString periodStatusText(const QDate &start);

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
};
