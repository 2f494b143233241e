#include "TFormWord.h"

#include "PrintJob.h"
#include "platform/db/DbfTable.h"
#include "shell/NumberProcedures.h"
#include "shell/OfficeProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <cmath>

using namespace PrintDirectives;

namespace {

QString &lastWordFile()
{
    static QString file;
    return file;
}

constexpr int MaxWordColumns = 63;

// Word counts every size of the job three points smaller; it takes no size
// below one point.
double wordSize(int size) { return qMax(1, size + PrintSizeAdd - 3); }

// Removes every mark that starts with key and runs to the first "]" after
// it; a mark without "]" stays.
QString removeMarks(QString text, const QString &key)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(key, from);
        if (at < 0)
            break;
        const qsizetype end = text.indexOf(u']', at + key.size());
        if (end < 0)
            break;
        text.remove(at, end - at + 1);
        from = at;
    }
    return text;
}

} // namespace

QString TFormWord::lastOutputFile() { return lastWordFile(); }

TFormWord::TFormWord(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormWord"));
    FormCreate();
}

void TFormWord::FormCreate()
{
    try {
        run();
    } catch (const ProcedureError &e) {
        // Nothing reaches the desktop from a run that did not complete.
        m_file.clear();
        Seams::showMessage(e.message());
    }
}

void TFormWord::run()
{
    // 1-3. A new document at 8 points, the fixed font of the settings.
    m_font = DocxFont();
    m_font.size = 8;
    if (PrintFontNameOn == 1)
        m_font.name = PrintFixedFontName;
    if (PrintFontSizeOn == 1)
        m_font.size = wordSize(PrintFixedFontSize);
    m_doc.setLandscape(PageOrientation == u"L");

    // 4. The lines in order; other blocks have no place in a document.
    for (const QString &element : std::as_const(PrintLines)) {
        const QString line = replaceTextFunctions(element, 10);
        if (line.contains(TextKey))
            textBlock(line);
        if (line.contains(TableKey))
            tableBlock(line);
    }
    flushParagraph();

    // 5. The document for the user; nothing is kept of it here.
    QString error;
    const QString file = NewOfficeOutputFile(QStringLiteral("Документ"), QStringLiteral(".docx"), &error);
    if (file.isEmpty() || !m_doc.save(file, &error))
        throw ProcedureError(error);
    m_file = file;
    lastWordFile() = file;
    HandOverDocument(file);
}

void TFormWord::flushParagraph()
{
    if (!m_paragraphOpen)
        return;
    m_doc.addParagraph(m_paragraph);
    m_paragraph = DocxParagraph();
    m_paragraphOpen = false;
}

void TFormWord::typeText(const QString &text)
{
    const QStringList pieces = text.split(u'\n');
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            flushParagraph();
        m_paragraphOpen = true;
        if (!pieces.at(i).isEmpty())
            m_paragraph.runs << DocxRun{pieces.at(i), m_font};
    }
}

void TFormWord::textBlock(QString block)
{
    // Text files edited elsewhere may end their lines with LF alone.
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    block.replace(u'\n', QStringLiteral("\r\n"));
    block.remove(TextKey);
    if (!block.contains(QStringLiteral("\r\n")))
        block += QStringLiteral("\r\n");

    // The inline table settings are no text: the font goes to the next
    // table, positions have no meaning in a document.
    Setting s = readSetting(block, TableFontNameKey);
    if (s.found)
        m_tableFont.name = s.value;
    readSetting(block, TableFontStyleKey);
    s = readSetting(block, TableFontSizeKey);
    if (s.found)
        m_tableFont.size = wordSize(TextToInteger(s.value));
    for (const QString &key : {HeaderFontNameKey, HeaderFontStyleKey, HeaderFontSizeKey, TableXKey, TableYKey})
        readSetting(block, key);

    // Layout marks: nothing of them is applied in Word.
    block.remove(QStringLiteral("&&ЦЕНТР"));
    block.remove(QStringLiteral("&&ПРАВО"));
    for (qsizetype at; (at = block.indexOf(QStringLiteral("&&"))) >= 0;)
        block.remove(at, 6);
    block = removeMarks(block, QStringLiteral("КООРДИНАТА."));

    // A block starts on a line of its own, also after a block that did not
    // end with a line break.
    if (m_paragraphOpen && !m_paragraph.runs.isEmpty())
        flushParagraph();

    // Line by line; every line after the first keeps the line feed of the
    // break before it.
    QStringList lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype br = block.indexOf(QStringLiteral("\r\n"), from);
        if (br < 0) {
            lines << block.mid(from);
            break;
        }
        lines << block.mid(from, br - from);
        from = br + 1; // the line feed starts the next line
    }
    for (QString line : lines) {
        if (line.contains(PageBreakMark))
            line.clear();
        Setting name = readSetting(line, LineFontNameKey);
        if (name.found)
            m_font.name = name.value;
        Setting style = readSetting(line, LineFontStyleKey);
        if (style.found) {
            switch (styleNumberOfName(style.value)) {
            case 0: m_font.bold = m_font.italic = false; break;
            case 1: m_font.bold = true; m_font.italic = false; break;
            case 2: m_font.bold = false; m_font.italic = true; break;
            case 3: m_font.bold = m_font.italic = true; break;
            default: break;
            }
        }
        Setting size = readSetting(line, LineFontSizeKey);
        if (size.found)
            m_font.size = wordSize(TextToInteger(size.value));
        typeText(line.startsWith(u'\n') ? TrimRight(line) : line.trimmed());
    }
}

namespace {

// The width of a text in points, in the font the document gives it (Word's
// default when the font names none).
double textPoints(const QString &text, const DocxFont &font)
{
    static QImage device = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(72 / 0.0254 + 0.5));
        i.setDotsPerMeterY(int(72 / 0.0254 + 0.5));
        return i;
    }();
    QFont f(font.name.isEmpty() ? QStringLiteral("Times New Roman") : font.name);
    f.setPointSizeF(font.size > 0 ? font.size : 10);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return QFontMetricsF(f, &device).horizontalAdvance(text);
}

// The least width of each column: its widest value whole on one line, and
// the longest word of its title, with the cell's margins on both sides.
// A little to spare, since the reader's program may set the font slightly
// wider than it is measured here.
QList<double> leastWidths(const DocxTable &t)
{
    constexpr double Margins = 12, Spare = 1.08;
    QList<double> least;
    for (int c = 0; c < t.columns; ++c) {
        double w = 0;
        for (int r = 0; r < t.rows; ++r) {
            const QString text = t.cell(r, c).trimmed();
            if (r == 0) {
                for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
                    w = std::max(w, textPoints(word, t.font));
            } else {
                w = std::max(w, textPoints(text, t.font));
            }
        }
        least << (w > 0 ? w * Spare + Margins : 0);
    }
    return least;
}

} // namespace

QList<DocxTable> TFormWord::fitTableToPage(const DocxTable &given, int nameColumns)
{
    // Text width of an A4 page between the document's margins, in points;
    // the font shrinks at most to this share of its size.
    constexpr double PortraitWidth = 496, LandscapeWidth = 743, LeastScale = 0.7;
    // No column is narrower than what it holds.
    DocxTable t = given;
    if (t.font.size <= 0)
        t.font.size = 10;
    const QList<double> least = leastWidths(t);
    for (int c = 0; c < t.columns; ++c) {
        while (t.columnWidths.size() <= c)
            t.columnWidths << 0;
        t.columnWidths[c] = std::max(t.columnWidths.at(c), least.at(c));
    }
    double total = 0;
    for (double w : t.columnWidths)
        total += w;
    if (total <= (m_doc.landscape() ? LandscapeWidth : PortraitWidth) && t.columns <= MaxWordColumns)
        return {t};
    // A wide table turns the page; wider still, columns and font shrink
    // together, and what does not fit so goes on in a further table of
    // the following columns, every one with the titles.
    m_doc.setLandscape(true);
    if (total <= LandscapeWidth && t.columns <= MaxWordColumns)
        return {t};
    const double k = std::max(LeastScale, LandscapeWidth / total);
    DocxTable scaled = t;
    scaled.font.size = std::floor(t.font.size * k * 2) / 2;
    const QList<double> scaledLeast = leastWidths(scaled);
    QList<double> widths;
    for (int c = 0; c < t.columns; ++c)
        widths << std::max(given.columnWidths.value(c) * k, scaledLeast.at(c));
    // The columns naming the rows come again first in every further part,
    // while they leave at least half the page to the others.
    QList<int> names;
    double namesWidth = 0;
    for (int c = 0; c < std::min(nameColumns, t.columns); ++c) {
        if (2 * (namesWidth + widths.at(c)) > LandscapeWidth || names.size() + 1 >= MaxWordColumns / 2)
            break;
        names << c;
        namesWidth += widths.at(c);
    }
    QList<DocxTable> parts;
    int from = 0;
    while (from < t.columns) {
        QList<int> part = from == 0 ? QList<int>() : names;
        double used = from == 0 ? 0 : namesWidth;
        const qsizetype lead = part.size();
        int to = from;
        while (to < t.columns && part.size() < MaxWordColumns
               && (part.size() == lead || used + widths.at(to) <= LandscapeWidth)) {
            used += widths.at(to);
            part << to++;
        }
        DocxTable table(t.rows, int(part.size()));
        table.borders = t.borders;
        table.font = scaled.font;
        for (int k = 0; k < part.size(); ++k) {
            table.columnWidths << widths.at(part.at(k));
            for (int r = 0; r < t.rows; ++r)
                table.setCell(r, k, t.cell(r, part.at(k)));
        }
        parts << table;
        from = to;
    }
    return parts;
}

void TFormWord::tableBlock(const QString &line)
{
    // 1. The table and its columns.
    PrintTableFile = QString(line).remove(TableKey).trimmed();
    if (PrintTableFile.contains(SpecKey)) {
        const QString spec = PrintTableFile;
        PrintTableFile = sectionValue(spec + u'@', SpecKey);
        PrintWorkFieldNames = commaList(sectionValue(spec + u'@', QStringLiteral("@ПОЛЯ.")));
        PrintWorkTitles = commaList(sectionValue(spec + u'@', QStringLiteral("@НАЗВАНИЯ.")));
        PrintWorkWidths.clear();
        for (const QString &w : commaList(sectionValue(spec + u'@', QStringLiteral("@РАЗМЕР."))))
            PrintWorkWidths << TextToInteger(w);
    }
    // Every column goes out; a table of more than Word takes is split.
    const int columns = int(PrintWorkTitles.size());
    DbfTable table;
    const QList<int> fields = openJobTable(table, columns);
    while (PrintWorkWidths.size() < columns)
        PrintWorkWidths << 0;

    // 2-4. One blank before the table, then the table at the end.
    typeText(QStringLiteral(" "));
    flushParagraph();
    DocxTable t(table.recordCount() + 1, columns);
    t.borders = true;
    t.font = m_tableFont.name.isEmpty() && m_tableFont.size == 0 ? m_font : m_tableFont;
    t.font.bold = t.font.italic = false;
    if (t.font.size == 0)
        t.font.size = m_font.size;
    if (t.font.name.isEmpty())
        t.font.name = m_font.name;
    m_tableFont = DocxFont();

    // 5. Title row.
    const bool fit = CompressColumns == 1;
    for (int j = 0; j < columns; ++j) {
        t.setCell(0, j, PrintWorkTitles.at(j));
        if (fit)
            PrintWorkWidths[j] = int(PrintWorkTitles.at(j).size());
    }
    // 6. One row per record, in table order: rows follow each other even
    // where deleted records leave gaps in the numbering.
    int row = 1;
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next(), ++row) {
        for (int k = 0; k < columns; ++k) {
            const QString text = table.text(fields.at(k));
            t.setCell(row, k, text);
            if (fit) {
                const bool isFloat = table.field(fields.at(k)).kind() == FieldKind::Float;
                PrintWorkWidths[k] = qMax(PrintWorkWidths.at(k), isFloat ? 7 : int(text.size()));
            }
        }
    }
    (void)table.close(); // only read
    // 7. Widths.
    for (int j = 0; j < columns; ++j)
        t.columnWidths << (fit ? PrintWorkWidths.at(j) * 10 : PrintWorkWidths.at(j));
    const QList<DocxTable> parts = fitTableToPage(t, rowNameColumns(PrintWorkFieldNames));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            typeText(QStringLiteral(" "));
            flushParagraph();
        }
        m_doc.addTable(parts.at(i));
    }
    // 8. One blank after the table.
    typeText(QStringLiteral(" "));
}
