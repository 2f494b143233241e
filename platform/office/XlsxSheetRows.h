#pragma once
// The rows of one worksheet written straight into a file as the sheet's XML
// (what goes inside its <sheetData>), from the top down: a large export
// streams its cells this way instead of keeping them. The cells of one row
// may come in any order; the row goes out in column order when a later row
// begins, as a workbook written row by row would have it.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <string>
#include <vector>

class XlsxSheetRows
{
public:
    // The number, in the workbook's styles, of a style the caller numbered;
    // asked as the cells go out, so styles are numbered in the order of
    // their first cell.
    using StyleIndex = std::function<int(int style)>;
    XlsxSheetRows(const QString &path, StyleIndex styleIndex);
    ~XlsxSheetRows();
    XlsxSheetRows(const XlsxSheetRows &) = delete;
    XlsxSheetRows &operator=(const XlsxSheetRows &) = delete;

    // Rows and columns from 0. A cell of a row already written is dropped;
    // a cell written twice keeps the later value. Empty text is a blank
    // cell; a number that is not finite too (no workbook could hold it).
    void text(int row, int column, int style, QStringView text);
    void number(int row, int column, int style, double value);
    void blank(int row, int column, int style);

    // Writes the last row and closes the file; false (with a message) when
    // any of the file could not be written. The file is a scratch file the
    // workbook reads back: it is written through the disk layer, unflushed.
    bool finish(QString *error = nullptr);
    bool isEmpty() const { return m_minRow < 0; }
    // The range of the cells as the sheet's dimension gives it: "A1:D42",
    // or one address for a single cell.
    QByteArray dimension() const;
    QString path() const { return m_path; }

private:
    enum class Kind : unsigned char { Number, Text, SpacedText, Blank };
    struct Cell {
        int column;
        int style;
        Kind kind;
        unsigned offset; // the value's XML in m_values
        unsigned length;
    };
    bool accept(int row, int column);
    void add(int column, int style, Kind kind, size_t offset);
    void writeRow();
    void writeCell(const Cell &cell);
    const std::string &letters(int column);
    void flush();

    QString m_path;
    int m_fd = -1;
    long long m_written = 0; // bytes in the file so far
    StyleIndex m_styleIndex;
    bool m_failed = false;
    int m_errno = 0; // of the call that failed
    int m_row = -1;
    std::string m_rowText; // the current row's number, from 1
    std::vector<Cell> m_cells;
    bool m_inOrder = true; // columns of the current row strictly rising
    std::string m_values;
    std::string m_out;
    std::vector<std::string> m_letters;
    int m_minRow = -1, m_maxRow = -1, m_minColumn = -1, m_maxColumn = -1;
};
