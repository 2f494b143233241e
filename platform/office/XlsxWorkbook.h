#pragma once
// An Excel workbook written through libxlsxwriter: one or more sheets with
// column widths, fonts, alignment, page margins and printed grid lines.
#include <QDate>
#include <QHash>
#include <QString>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

enum class XlsxAlign { General, Left, Center, Right };

struct XlsxStyle
{
    QString fontName;   // empty: Calibri
    double fontSize = 0; // 0: 11
    bool bold = false;
    bool italic = false;
    XlsxAlign align = XlsxAlign::General;
};

class XlsxWorkbook
{
public:
    // How cells may be written. InOrder keeps only the current row in
    // memory: rows must then be written from the top down (cells within a
    // row in any order); a cell of an earlier row is dropped.
    enum class Rows { AnyOrder, InOrder };
    // Cells are kept by libxlsxwriter in a scratch file until save().
    explicit XlsxWorkbook(Rows rows = Rows::AnyOrder);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    bool isValid() const { return m_book != nullptr; }
    // Adds a sheet and makes it the current one; the first call names the
    // first sheet.
    int addSheet(const QString &name = QString());

    // Page set-up of the current sheet, margins in points as Excel gives
    // them.
    void setMargins(double left, double right, double top, double bottom);
    void setPrintGridLines(bool on);
    void setLandscape(bool on);
    // Width in characters of a column (from 0).
    void setColumnWidth(int column, double width);
    // The style of cells written from now on that give none.
    void setDefaultStyle(const XlsxStyle &style) { m_default = style; }
    const XlsxStyle &defaultStyle() const { return m_default; }

    // Rows and columns from 0.
    void writeText(int row, int column, const QString &text);
    void writeText(int row, int column, const QString &text, const XlsxStyle &style);
    void writeNumber(int row, int column, double value);
    void writeNumber(int row, int column, double value, const XlsxStyle &style);
    void writeDate(int row, int column, const QDate &date);
    void writeDate(int row, int column, const QDate &date, const XlsxStyle &style);

    // Writes the .xlsx; the file is replaced only when complete. The
    // workbook cannot be written to afterwards.
    bool save(const QString &path, QString *error = nullptr);

private:
    lxw_format *format(const XlsxStyle &style, bool date);
    lxw_format *lookUpFormat(const XlsxStyle &style, bool date);

    QString m_scratch;
    std::unique_ptr<class QTemporaryDir> m_dir;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    int m_sheets = 0;
    XlsxStyle m_default;
    QHash<QString, lxw_format *> m_formats;
    // The format of the last cell, of a date and of anything else, reused
    // while the style stays the same.
    struct LastFormat {
        XlsxStyle style;
        lxw_format *format = nullptr;
    } m_last[2];
};
