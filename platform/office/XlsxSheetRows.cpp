/*
 * Builds the XML of the rows in memory and appends it to a file in large blocks. text(), number()
 * and blank() go through accept(), which writes out the pending row when a later one begins, and
 * add(), which records the cell while its value's XML collects in m_values. writeRow() renders the
 * row into m_out, and flush() writes that at the offset reached so far. finish() is needed to get
 * the last row into the file, since the destructor only closes it. A failure to open or write is
 * remembered until finish() reports it.
 */
#include "XlsxSheetRows.h"

#include "XlsxReader.h"
#include "platform/os/DiskIo.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <unistd.h>

namespace {

// Checked only after a whole row, so a block can be larger than this.
constexpr size_t kFlushAt = size_t(1) << 20;

void appendInt(std::string &out, long long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, size_t(end - digits));
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example U+20AC: the top four bits give E2, the next six 82 and the last six AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The text as XML element content in UTF-8. Control characters, which XML
// cannot hold (or, like a carriage return, would not read back), go in
// Excel's own escape "_x000D_"; tab and line feed stay. A lone surrogate
// becomes "?", as Qt's own conversion has it.
void appendEscaped(std::string &out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
                // The pair made one character, so its low half is skipped.
                ++i;
            } else {
                appendUtf8(out, QChar::isSurrogate(c) ? char32_t(u'?') : char32_t(c));
            }
            continue;
        }
        switch (c) {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'\t':
        case u'\n': out += char(c); break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789ABCDEF";
                out += "_x00";
                out += hex[c >> 4];
                out += hex[c & 15];
                out += '_';
            } else {
                out += char(c);
            }
        }
    }
}

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

} // namespace

XlsxSheetRows::XlsxSheetRows(const QString &path, StyleIndex styleIndex)
    : m_path(path), m_styleIndex(std::move(styleIndex))
{
    m_fd = DiskIo::createFile(QFile::encodeName(path));
    // Kept now because finish() reports it much later, after other calls may have changed errno.
    if (m_fd < 0)
        m_errno = errno;
    m_out.reserve(kFlushAt + 4096);
}

XlsxSheetRows::~XlsxSheetRows()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool XlsxSheetRows::accept(int row, int column)
{
    // Rows only move forward, since an earlier one may already be in the file. Without an open
    // file nothing is collected either.
    if (row < m_row || m_fd < 0)
        return false;
    if (row > m_row) {
        // Must come before m_rowText changes: the pending row is still written under its old
        // number.
        writeRow();
        m_row = row;
        m_rowText.clear();
        appendInt(m_rowText, row + 1LL);
    }
    if (m_minRow < 0) {
        m_minRow = m_maxRow = row;
        m_minColumn = m_maxColumn = column;
    } else {
        // Rows never go back, so the latest is the largest; columns come in any order and need the
        // comparison.
        m_maxRow = row;
        m_minColumn = std::min(m_minColumn, column);
        m_maxColumn = std::max(m_maxColumn, column);
    }
    return true;
}

void XlsxSheetRows::add(int column, int style, Kind kind, size_t offset)
{
    // An equal column counts as out of order too, so that a cell written twice reaches the step in
    // writeRow() that drops the earlier one.
    if (!m_cells.empty() && column <= m_cells.back().column)
        m_inOrder = false;
    // An offset is kept rather than a pointer, as m_values may move while the row grows. The
    // length is what was appended since that offset, so callers take the offset before they append
    // the value.
    m_cells.push_back({column, style, kind, unsigned(offset), unsigned(m_values.size() - offset)});
}

void XlsxSheetRows::text(int row, int column, int style, QStringView text)
{
    if (text.isEmpty()) {
        blank(row, column, style);
        return;
    }
    if (!accept(row, column))
        return;
    const size_t offset = m_values.size();
    appendEscaped(m_values, text);
    add(column, style, isSpace(text.front()) || isSpace(text.back()) ? Kind::SpacedText : Kind::Text, offset);
}

void XlsxSheetRows::number(int row, int column, int style, double value)
{
    if (!std::isfinite(value)) {
        blank(row, column, style);
        return;
    }
    if (!accept(row, column))
        return;
    const size_t offset = m_values.size();
    char digits[32];
    // The shortest text that reads back as the same number.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_values.append(digits, size_t(end - digits));
    add(column, style, Kind::Number, offset);
}

void XlsxSheetRows::blank(int row, int column, int style)
{
    if (accept(row, column))
        add(column, style, Kind::Blank, m_values.size());
}

const std::string &XlsxSheetRows::letters(int column)
{
    // The names are computed once and reused for each row. The returned reference holds only until
    // a larger column makes the vector grow.
    if (size_t(column) >= m_letters.size()) {
        const size_t from = m_letters.size();
        m_letters.resize(size_t(column) + 1);
        for (size_t c = from; c < m_letters.size(); ++c)
            m_letters[c] = XlsxReader::columnLetters(int(c) + 1).toStdString();
    }
    return m_letters[size_t(column)];
}

void XlsxSheetRows::writeCell(const Cell &cell)
{
    m_out += "<c r=\"";
    m_out += letters(cell.column);
    m_out += m_rowText;
    m_out += '"';
    // Index 0 is the workbook's default format and needs no attribute.
    if (const int s = m_styleIndex ? m_styleIndex(cell.style) : 0) {
        m_out += " s=\"";
        appendInt(m_out, s);
        m_out += '"';
    }
    const std::string_view value(m_values.data() + cell.offset, cell.length);
    switch (cell.kind) {
    case Kind::Number:
        m_out += "><v>";
        m_out += value;
        m_out += "</v></c>";
        break;
    case Kind::Text:
        m_out += " t=\"inlineStr\"><is><t>";
        m_out += value;
        m_out += "</t></is></c>";
        break;
    // Without xml:space="preserve" Excel drops the spaces at the ends of the text.
    case Kind::SpacedText:
        m_out += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        m_out += value;
        m_out += "</t></is></c>";
        break;
    case Kind::Blank: m_out += "/>"; break;
    }
}

void XlsxSheetRows::writeRow()
{
    if (m_cells.empty())
        return;
    if (!m_inOrder) {
        // Column order; of a cell written twice the later one.
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell &a, const Cell &b) { return a.column < b.column; });
        // The stable sort leaves equal columns in the order written, and unique() running
        // backwards keeps the first it meets, the latest. Columns 2, 0, 2 sort to 0, 2, 2; the
        // survivors gather at the back, last.base() points at the first of them, and erasing what
        // lies before it leaves 0 and the later 2.
        auto last = std::unique(m_cells.rbegin(), m_cells.rend(), [](const Cell &a, const Cell &b) { return a.column == b.column; });
        m_cells.erase(m_cells.begin(), last.base());
    }
    m_out += "<row r=\"";
    m_out += m_rowText;
    m_out += "\">";
    for (const Cell &cell : m_cells)
        writeCell(cell);
    m_out += "</row>";
    m_cells.clear();
    m_values.clear();
    m_inOrder = true;
    if (m_out.size() >= kFlushAt)
        flush();
}

void XlsxSheetRows::flush()
{
    if (m_out.empty() || m_failed)
        return;
    // Writes at an explicit position, so m_written must advance by exactly the size of each block.
    if (!DiskIo::writeAll(m_fd, m_out.data(), m_out.size(), off_t(m_written))) {
        m_failed = true;
        m_errno = errno;
    }
    m_written += qint64(m_out.size());
    m_out.clear();
}

bool XlsxSheetRows::finish(QString *error)
{
    if (m_fd >= 0) {
        writeRow();
        flush();
        // close() can still report a failed write; its error is taken only when no earlier one is
        // held.
        if (::close(m_fd) != 0 && !m_failed) {
            m_failed = true;
            m_errno = errno;
        }
        // Keeps the destructor from closing the descriptor again. Cells added later are refused,
        // and a second finish() returns false.
        m_fd = -1;
    } else {
        m_failed = true;
    }
    if (m_failed && error)
        *error = QStringLiteral("Не удалось записать книгу Excel: %1: %2")
                     .arg(m_path, DiskIo::errorText(m_errno ? m_errno : EIO));
    return !m_failed;
}

QByteArray XlsxSheetRows::dimension() const
{
    if (isEmpty())
        return "A1";
    const auto address = [](int row, int column) {
        // Positions are kept from 0 and addresses count from 1: rows 0 to 41 and columns 0 to 3
        // give "A1:D42".
        return XlsxReader::columnLetters(column + 1).toLatin1() + QByteArray::number(row + 1);
    };
    const QByteArray first = address(m_minRow, m_minColumn);
    if (m_minRow == m_maxRow && m_minColumn == m_maxColumn)
        return first;
    return first + ':' + address(m_maxRow, m_maxColumn);
}
