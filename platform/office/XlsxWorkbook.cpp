/*
 * Builds a workbook with libxlsxwriter in a temporary folder and copies the finished file to its
 * destination. A cell goes through sheetReady(), which adds a first sheet when there is none, and
 * format(), which finds or creates its format. It then goes to the library or, in the in-order
 * mode, to the XlsxSheetRows of the sheet. In that mode save() finishes the row files, lets the
 * library close the book and then puts the rows into the sheets it left empty. save() ends the
 * life of the book: later writes do nothing and a second save() fails.
 */
#include "XlsxWorkbook.h"

#include "OfficeZip.h"
#include "XlsxSheetRows.h"
#include "platform/os/DiskIo.h"
#include "platform/os/SafeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <xlsxwriter.h>

XlsxWorkbook::XlsxWorkbook(Rows rows)
    : m_dir(std::make_unique<QTemporaryDir>()), m_inOrder(rows == Rows::InOrder)
{
    // Without a folder no book is created; writes then do nothing and save() returns the error.
    if (!m_dir->isValid())
        return;
    m_scratch = m_dir->filePath(QStringLiteral("book.xlsx"));
    // The library's own scratch files go into our folder too.
    QByteArray tmpdir = QFile::encodeName(m_dir->path());
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    m_book = workbook_new_opt(QFile::encodeName(m_scratch).constData(), &options);
}

XlsxWorkbook::~XlsxWorkbook()
{
    // Reached only for a book that save() has not closed.
    if (m_book)
        workbook_close(m_book); // writes the scratch file, removed with the folder
}

int XlsxWorkbook::addSheet(const QString &name)
{
    if (!m_book)
        return -1;
    // Excel allows 31 characters in a sheet name. An empty name is passed as null, which makes the
    // library choose one.
    const QByteArray n = name.left(31).toUtf8();
    m_sheet = workbook_add_worksheet(m_book, n.isEmpty() ? nullptr : n.constData());
    // The library refuses some names, such as a duplicate or one with forbidden characters; the
    // sheet then gets a default name instead of being lost.
    if (!m_sheet)
        m_sheet = workbook_add_worksheet(m_book, nullptr);
    // One row file for each sheet, added in the same order, so that putRowsIntoSheets() can match
    // them by index. The callback asks the library for the index of a format, which is possible
    // only while the book is open.
    if (m_inOrder)
        m_rows.push_back(std::make_unique<XlsxSheetRows>(
            m_dir->filePath(QStringLiteral("rows%1.xml").arg(m_sheets)),
            [this](int f) { return int(lxw_format_get_xf_index(m_formatList[size_t(f)])); }));
    return m_sheets++;
}

void XlsxWorkbook::setMargins(double left, double right, double top, double bottom)
{
    if (!m_sheet && addSheet() < 0)
        return;
    // The library takes inches and the caller gives seventy-seconds of an inch: 36 becomes 0.5.
    worksheet_set_margins(m_sheet, left / 72.0, right / 72.0, top / 72.0, bottom / 72.0);
}

void XlsxWorkbook::setPrintGridLines(bool on)
{
    if (!m_sheet && addSheet() < 0)
        return;
    // The grid stays visible on screen either way; only printing changes.
    worksheet_gridlines(m_sheet, on ? LXW_SHOW_ALL_GRIDLINES : LXW_SHOW_SCREEN_GRIDLINES);
}

void XlsxWorkbook::setLandscape(bool on)
{
    if (!m_sheet && addSheet() < 0)
        return;
    if (on)
        worksheet_set_landscape(m_sheet);
    else
        worksheet_set_portrait(m_sheet);
}

void XlsxWorkbook::setColumnWidth(int column, double width)
{
    if ((!m_sheet && addSheet() < 0) || column < 0 || column >= LXW_COL_MAX)
        return;
    worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
}

namespace {
// Must compare the same fields as the key in lookUpFormat(); with one left out, format() would
// return the previous format for a different style.
bool sameStyle(const XlsxStyle &a, const XlsxStyle &b)
{
    return a.fontSize == b.fontSize && a.bold == b.bold && a.italic == b.italic && a.align == b.align &&
           a.fontName == b.fontName;
}
} // namespace

int XlsxWorkbook::format(const XlsxStyle &s, bool date)
{
    // Runs of cells mostly share a style, so the last one is remembered, apart for dates and other
    // cells, and the text key is built only when the style changes.
    LastFormat &last = m_last[date ? 1 : 0];
    if (last.format < 0 || !sameStyle(s, last.style)) {
        last.format = lookUpFormat(s, date);
        last.style = s;
    }
    return last.format;
}

int XlsxWorkbook::lookUpFormat(const XlsxStyle &s, bool date)
{
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(s.fontName)
                            .arg(s.fontSize)
                            .arg(s.bold)
                            .arg(s.italic)
                            .arg(int(s.align))
                            .arg(date);
    auto it = m_formats.find(key);
    if (it != m_formats.end())
        return it.value();
    lxw_format *f = workbook_add_format(m_book);
    if (!s.fontName.isEmpty())
        format_set_font_name(f, s.fontName.toUtf8().constData());
    if (s.fontSize > 0)
        format_set_font_size(f, s.fontSize);
    if (s.bold)
        format_set_bold(f);
    if (s.italic)
        format_set_italic(f);
    switch (s.align) {
    case XlsxAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
    case XlsxAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
    case XlsxAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
    case XlsxAlign::General: break;
    }
    if (date)
        format_set_num_format(f, "dd.mm.yyyy");
    // Callers get a position in this list instead of the pointer, so entries must not be removed
    // or reordered: cells waiting in a row file still refer to them by number.
    m_formatList.push_back(f);
    const int number = int(m_formatList.size()) - 1;
    m_formats.insert(key, number);
    return number;
}

namespace {
bool inRange(int row, int column) { return row >= 0 && column >= 0 && row < LXW_ROW_MAX && column < LXW_COL_MAX; }
} // namespace

// The sheet is added before the position is checked, so a write outside the grid is ignored but
// can still create the first sheet.
bool XlsxWorkbook::sheetReady(int row, int column) { return (m_sheet || addSheet() >= 0) && inRange(row, column); }

void XlsxWorkbook::writeText(int row, int column, const QString &text) { writeText(row, column, text, m_default); }

void XlsxWorkbook::writeText(int row, int column, const QString &text, const XlsxStyle &style)
{
    if (!sheetReady(row, column))
        return;
    // Cells hold at most 32767 characters.
    const QStringView t = QStringView(text).left(32767);
    if (m_inOrder) {
        rows()->text(row, column, format(style, false), t);
        return;
    }
    worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), t.toUtf8().constData(),
                           m_formatList[size_t(format(style, false))]);
}

void XlsxWorkbook::writeNumber(int row, int column, double value) { writeNumber(row, column, value, m_default); }

void XlsxWorkbook::writeNumber(int row, int column, double value, const XlsxStyle &style)
{
    if (!sheetReady(row, column))
        return;
    if (m_inOrder)
        rows()->number(row, column, format(style, false), value);
    else
        worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, m_formatList[size_t(format(style, false))]);
}

void XlsxWorkbook::writeDate(int row, int column, const QDate &date) { writeDate(row, column, date, m_default); }

void XlsxWorkbook::writeDate(int row, int column, const QDate &date, const XlsxStyle &style)
{
    if (!sheetReady(row, column))
        return;
    const int f = format(style, true);
    // An invalid date leaves an empty cell that still has the date format.
    if (!date.isValid()) {
        if (m_inOrder)
            rows()->blank(row, column, f);
        else
            worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column), m_formatList[size_t(f)]);
        return;
    }
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    lxw_datetime dt{};
    dt.year = y;
    dt.month = m;
    dt.day = d;
    // A date is stored as its day serial number, and the format alone makes it show as a date: 1
    // January 2024 is 45292.
    if (m_inOrder)
        rows()->number(row, column, f, lxw_datetime_to_excel_datetime(&dt));
    else
        worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &dt, m_formatList[size_t(f)]);
}

// Each sheet written in order was left empty for libxlsxwriter; its rows go
// between the sheet's head (columns, views) and its tail (page set-up).
bool XlsxWorkbook::putRowsIntoSheets(QString *error)
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const XlsxSheetRows &rows = *m_rows[i];
        if (rows.isEmpty())
            continue;
        // The library numbers its sheet parts from 1, in the order the sheets were added.
        const QString name = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        QByteArray sheet;
        if (!OfficeZip::readEntry(m_scratch, name, &sheet, error))
            return false;
        static const QByteArray emptyData = "<sheetData/>";
        // This is how the library writes a sheet without cells; the text before and after it
        // becomes the head and tail of the new part.
        const qsizetype at = sheet.indexOf(emptyData);
        if (at < 0) {
            if (error)
                *error = QStringLiteral("Не удалось записать книгу Excel: нет места для строк листа");
            return false;
        }
        QByteArray head = sheet.left(at);
        // For a sheet it believes empty the library gives the range as A1, so the range of the
        // streamed cells is put in.
        head.replace("<dimension ref=\"A1\"/>", "<dimension ref=\"" + rows.dimension() + "\"/>");
        // The rows are passed as a file path between two pieces of bytes, so a large sheet is not
        // loaded here.
        const QList<OfficeZip::Piece> content{{head + "<sheetData>", {}},
                                              {{}, rows.path()},
                                              {"</sheetData>" + sheet.mid(at + emptyData.size()), {}}};
        if (!OfficeZip::replaceEntry(m_scratch, name, content, error))
            return false;
    }
    return true;
}

bool XlsxWorkbook::save(const QString &path, QString *error)
{
    if (!m_book) {
        if (error)
            *error = QStringLiteral("Не удалось создать книгу Excel");
        return false;
    }
    // A workbook needs at least one sheet. Adding it before the loop lets its row file be finished
    // with the others.
    if (m_sheets == 0)
        addSheet();
    // The last rows go out first: their styles must be numbered before the
    // library writes the styles (and frees the formats).
    bool rowsWritten = true;
    // After the first failure the other row files are not finished, so the message of that failure
    // is kept.
    for (const auto &rows : m_rows)
        rowsWritten = rowsWritten && rows->finish(error);
    // Cleared so that a value found after closing comes from this call, and copied at once before
    // other calls can change it.
    errno = 0;
    const lxw_error rc = workbook_close(m_book);
    const int closeErrno = errno;
    // The library frees the book even when closing fails, so the pointers are dropped before any
    // return; otherwise the destructor would close it again.
    m_book = nullptr;
    m_sheet = nullptr;
    if (!rowsWritten)
        return false;
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("Не удалось записать книгу Excel во временной папке %1: %2")
                         .arg(m_dir->path(), closeErrno ? DiskIo::errorText(closeErrno)
                                                        : QString::fromUtf8(lxw_strerror(rc)));
        return false;
    }
    // The destination is touched only once all rows are in the scratch file, so a failure before
    // that leaves an existing file as it was.
    return putRowsIntoSheets(error) && SafeFile::copyAtomic(m_scratch, path, error);
}
