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

    // The width a number column needs: the length of the longest of its
    // values written with two decimals. That text only grows with the
    // value's magnitude, so the largest value and the most negative one
    // decide and no value is formatted on the way.
    class NumberWidth
    {
    public:
        void add(double value);
        int length() const;

    private:
        double m_largest = -1;  // of the values without a sign
        double m_negative = -1; // magnitude of the most negative one (-0 included)
    };

private:
    void FormCreate();
    void run();

    QString m_file;
};
