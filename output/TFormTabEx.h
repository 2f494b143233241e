#pragma once
// The Excel export "Перенос в Excel": a table job of the print job (text
// before, title row, one row per record, text after) as a new workbook,
// written into the output folder and handed to the desktop. The worker does
// its whole job while it is created and is never shown; the main window's
// progress bar follows the records.
#include <QString>
#include <QStringList>
#include <QWidget>

// Runs the export of the current print job (every subsystem calls this).
void ShowExcelExport();

class TFormTabEx : public QWidget
{
    Q_OBJECT
public:
    explicit TFormTabEx(QWidget *parent = nullptr);

    QString outputFile() const { return m_file; }
    static QString lastOutputFile();

    // The 156 column names: A to Z, then AA to EZ.
    static QStringList columnLetters();
    // Text preparation of the texts before and after the table: amounts,
    // font and position marks, tab stops.
    static QString prepareText(const QString &text);

private:
    void FormCreate();
    void run();

    QString m_file;
};
