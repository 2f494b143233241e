#pragma once
// Excel import "  Импорт из Excel": copies a block of rows of a workbook's
// active sheet into a table of the program folder, column by column into
// the mapped fields, optionally emptying the table first. The workbook
// (.xlsx) is read here, cell by cell as Excel's Value2 gives them.
//
// Every cell of the block is read and converted before the table is
// touched, so a bad mapping, a bad row number or a value the field cannot
// take stops the import with nothing changed. Emptying builds the new
// table in a temporary file and puts it in place under the table's
// exclusive lock only when it is complete.
#include "shell/SystemWindow.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFormExTab : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormExTab(QWidget *parent = nullptr);

    // The open dialog of "Обзор" (title, start folder, name filter); an
    // empty answer is a cancel. Tests answer it.
    using FileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &folder,
                                              const QString &filter)>;
    static void setFileChooser(FileChooser chooser);
    // Registers the window under its class name for the main window.
    static void registerWindow();

    // Proposed column letters for field position p (from 0): "A".."Z",
    // "AA"..., as Excel names its columns.
    static QString proposedColumn(int position);

    QLabel *Label1, *Label2;
    QLabel *LabelBook, *LabelFile, *LabelFields, *LabelColumns, *LabelFrom, *LabelTo;
    QLineEdit *EditBook;    // the workbook (.xlsx)
    QPushButton *ButtonBook; // "Обзор" of the workbook
    QLineEdit *Edit1;       // "Выбор файла БД"
    QPushButton *Button2;   // "Обзор"
    QLineEdit *Edit2;       // "Список полей БД"
    QLineEdit *Edit3;       // "Список столбцов Excel"
    QSpinBox *UpDown1;      // "Со строки"
    QSpinBox *UpDown2;      // "До строки"
    QRadioButton *RadioButton1; // "Очистить БД перед началом"
    QRadioButton *RadioButton2; // "Добавить к указанной БД"
    QGroupBox *GroupBox1;   // "  Индикатор процесса  "
    QProgressBar *ProgressBar1;
    QLabel *LabelRow, *LabelColumn, *LabelValue, *LabelField, *LabelType; // captions
    QLabel *Label3, *Label4, *Label5, *Label6, *Label7;                     // current values
    QLabel *Label8;  // status line
    QLabel *Label9;  // why the last import stopped
    QPushButton *Button1; // "  Начать"

    void Button2Click();    // "Обзор" of the table
    void ButtonBookClick(); // "Обзор" of the workbook
    void Button1Click();    // "  Начать"

    // Why the last import stopped; empty after a complete one.
    QString lastError() const { return m_error; }

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCell(int row, const QString &column, const QString &value, const QString &field,
                  const QString &type);
    bool fail(const QString &reason);
    void emptyProgress();
    QString m_error;
    QElapsedTimer m_painted;
};
