#pragma once
// Reads the cells of a workbook (.xlsx) as Excel's Value2 gives them:
// numbers (dates are day serial numbers) as numbers, text as text.
#include <QHash>
#include <QString>
#include <QStringList>

struct XlsxValue
{
    enum Kind { Empty, Number, Text, Boolean, Error };
    Kind kind = Empty;
    double number = 0;
    QString text; // the text, or the number's general text
};

class XlsxReader
{
public:
    // False (with a message) when the file is not a readable workbook.
    bool open(const QString &path, QString *error = nullptr);

    QStringList sheetNames() const { return m_sheetNames; }
    int activeSheet() const { return m_active; }
    // Loads the cells of a sheet (from 0); open() loads the active one.
    bool selectSheet(int index, QString *error = nullptr);

    // Row and column from 1.
    XlsxValue cell(int row, int column) const;
    // By address such as "B7"; an invalid address (row 0, no letters) gives
    // false.
    bool cell(const QString &address, XlsxValue *value) const;
    static bool parseAddress(const QString &address, int *row, int *column);
    static QString columnLetters(int column); // 1 -> "A", 27 -> "AA"

    int rowCount() const { return m_maxRow; }
    int columnCount() const { return m_maxColumn; }

private:
    QString m_path;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_shared;
    int m_active = 0;
    int m_maxRow = 0;
    int m_maxColumn = 0;
    QHash<quint64, XlsxValue> m_cells;
};
