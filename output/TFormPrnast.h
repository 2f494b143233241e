#pragma once
// The print settings window "Настройки печати": stands between a prepared
// print job and its outputs. It loads the stored defaults (PRINTSET.DBF) at
// every opening, lets the user change fonts, page settings and the columns
// of a table job, takes all of it into the print job and hands the job to
// the printer, the preview, Word or Excel.
//
// A producer fills the print job and runs the window modally (Run()).
#include "shell/SystemWindow.h"

#include <QPrinter>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFormPrnast : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormPrnast(QWidget *parent = nullptr);

    // Creates the window, shows it modally and frees it.
    static void Run(QWidget *parent = nullptr);

    // The standard print dialog; tests answer it (true: confirmed). Without
    // an answer and without a screen the dialog counts as cancelled.
    using PrintDialogHook = std::function<bool(QPrinter &printer)>;
    static void setPrintDialogHook(PrintDialogHook hook);

    // The output chosen by the last button: 0 close, 1 printer, 2 Word,
    // 3 preview, 4 Excel.
    static int OutputChoice;

    QPrinter &printer() { return m_printer; }

    // Font group.
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    QRadioButton *RadioButton1, *RadioButton2; // font: default, given
    QComboBox *ComboBox1;                      // font
    QRadioButton *RadioButton3, *RadioButton4; // style: default, given
    QComboBox *ComboBox2;                      // style
    QRadioButton *RadioButton5, *RadioButton6, *RadioButton7; // size: default, given, increment
    QComboBox *ComboBox3;                      // size
    QComboBox *ComboBox4;                      // increment
    QLabel *Label1;
    // Table group.
    QGroupBox *GroupBox5;
    QRadioButton *RadioButton8, *RadioButton9, *RadioButton10; // all, range, choice
    QSpinBox *SpinEdit1, *SpinEdit2;
    QPushButton *Button1, *Button2; // "Все ", "Отмена"
    QListWidget *ListBox1;
    // Page group.
    QGroupBox *GroupBox6, *GroupBox7;
    QRadioButton *RadioButton11, *RadioButton12; // portrait, landscape
    QSpinBox *SpinCopies, *SpinLeft, *SpinTop, *SpinFrom, *SpinTo;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3; // page numbers, logo, fit columns
    QCheckBox *CheckBox4;                          // a wide table smaller, to the page width
    // Buttons.
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn8;

    void BitBtn1Click(); // "На принтер"
    void BitBtn2Click(); // "Просмотр"
    void BitBtn3Click(); // "В Word"
    void BitBtn4Click(); // "В Excel"
    void BitBtn5Click(); // the dispatcher
    void BitBtn6Click(); // "  Закрыть  "
    void BitBtn8Click(); // "Сохранить"

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override;
    void EscapePressed() override { BitBtn6Click(); }

private:
    void enableFontBoxes();
    void enableTableControls();
    void printOnPrinter();
    bool takeSettings();
    void fillWorkLists();

    QPrinter m_printer;
};
