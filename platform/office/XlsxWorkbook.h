#pragma once
// An Excel workbook written through libxlsxwriter: one or more sheets with
// column widths, fonts, alignment, page margins and printed grid lines.
#include <QDate>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class XlsxSheetRows;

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
    // row in any order); a cell of an earlier row is dropped. Such a
    // sheet's rows go straight into a scratch file as its XML, and save()
    // puts them into the workbook libxlsxwriter writes around them; the
    // cells of a sheet in any order are kept by libxlsxwriter.
    enum class Rows { AnyOrder, InOrder };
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
    [[nodiscard]] bool save(const QString &path, QString *error = nullptr);

private:
    // The number of a cell format in m_formatList.
    int format(const XlsxStyle &style, bool date);
    int lookUpFormat(const XlsxStyle &style, bool date);
    bool sheetReady(int row, int column);
    XlsxSheetRows *rows() const { return m_rows.empty() ? nullptr : m_rows.back().get(); }
    [[nodiscard]] bool putRowsIntoSheets(QString *error);

    QString m_scratch;
    std::unique_ptr<class QTemporaryDir> m_dir;
    bool m_inOrder = false;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    int m_sheets = 0;
    std::vector<std::unique_ptr<XlsxSheetRows>> m_rows; // of every sheet, when in order
    XlsxStyle m_default;
    std::vector<lxw_format *> m_formatList;
    QHash<QString, int> m_formats;
    // The format of the last cell, of a date and of anything else, reused
    // while the style stays the same.
    struct LastFormat {
        XlsxStyle style;
        int format = -1;
    } m_last[2];
};
