/*
 * Collects paragraphs and tables as blocks in the order they are added and turns them into
 * WordprocessingML on saving. The helpers build the XML from the inside out: run properties, runs,
 * paragraphs, then tables, whose cells are paragraphs again. save either merges that body into the
 * parts loadTemplate took from a file or writes a small package of its own. OfficeZip reads and
 * writes the package. Saving changes neither the blocks nor the template parts, so more can be
 * added and the document saved again.
 */
#include "DocxDocument.h"

#include "OfficeZip.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const char *const wordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Goes through xmlSafe first, since a forbidden control character has no valid escaped form in XML
// 1.0 either. The quote is replaced too because font names end up inside attribute values.
QString escape(const QString &text)
{
    QString r;
    r.reserve(text.size() + 8);
    for (QChar c : DocxDocument::xmlSafe(text)) {
        switch (c.unicode()) {
        case '&': r += QStringLiteral("&amp;"); break;
        case '<': r += QStringLiteral("&lt;"); break;
        case '>': r += QStringLiteral("&gt;"); break;
        case '"': r += QStringLiteral("&quot;"); break;
        default: r += c;
        }
    }
    return r;
}

// Word counts font sizes in half points and widths in twentieths of a point: 10.5 pt becomes "21"
// as a size, and a width of 115 pt becomes "2300".
QString halfPoints(double pt) { return QString::number(qRound(pt * 2)); }
QString twips(double pt) { return QString::number(qRound(pt * 20)); }

// The order of the elements (fonts, bold, italic, size) is the one the schema prescribes. Bold,
// italic and size come in pairs, the second element being for complex scripts. A font with nothing
// set gives an empty string, so the document's defaults apply.
QString runProperties(const DocxFont &f)
{
    QString r;
    if (!f.name.isEmpty()) {
        const QString n = escape(f.name);
        r += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\" w:eastAsia=\"%1\"/>").arg(n);
    }
    if (f.bold)
        r += QStringLiteral("<w:b/><w:bCs/>");
    if (f.italic)
        r += QStringLiteral("<w:i/><w:iCs/>");
    if (f.size > 0)
        r += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(halfPoints(f.size));
    return r.isEmpty() ? r : QStringLiteral("<w:rPr>") + r + QStringLiteral("</w:rPr>");
}

// Plain characters gather in pending and are written as one text element when a break, a tab or
// the end comes. "a\tb" thus becomes the text "a", a tab element and the text "b".
QString runXml(const DocxRun &run)
{
    QString r = QStringLiteral("<w:r>") + runProperties(run.font);
    QString pending;
    auto flush = [&] {
        // Without xml:space="preserve" Word drops blanks at the ends of the text.
        if (!pending.isEmpty())
            r += QStringLiteral("<w:t xml:space=\"preserve\">") + escape(pending) + QStringLiteral("</w:t>");
        pending.clear();
    };
    for (QChar c : run.text) {
        if (c == u'\n') {
            flush();
            r += QStringLiteral("<w:br/>");
        } else if (c == u'\t') {
            flush();
            // A carriage return is dropped, so "\r\n" gives a single line break.
            r += QStringLiteral("<w:tab/>");
        } else if (c != u'\r') {
            pending += c;
        }
    }
    flush();
    return r + QStringLiteral("</w:r>");
}

QString paragraphXml(const DocxParagraph &p)
{
    QString r = QStringLiteral("<w:p>");
    // Indexed by the value of DocxAlign, so the order must follow that enum; "both" is Word's word
    // for justified.
    static const char *jc[] = {"left", "center", "right", "both"};
    const DocxFont *first = p.runs.isEmpty() ? nullptr : &p.runs.first().font;
    QString ppr;
    if (p.align != DocxAlign::Left)
        ppr += QStringLiteral("<w:jc w:val=\"%1\"/>").arg(QLatin1String(jc[int(p.align)]));
    // The paragraph mark takes the font of its text, so an empty line is as
    // high as its neighbours.
    if (first)
        ppr += runProperties(*first);
    // In the paragraph properties the alignment has to come before the run properties of the
    // paragraph mark, which is why ppr is filled in that order.
    if (!ppr.isEmpty())
        r += QStringLiteral("<w:pPr>") + ppr + QStringLiteral("</w:pPr>");
    // Runs without text are skipped here, yet the first of them has already given its font to the
    // paragraph mark above.
    for (const DocxRun &run : p.runs)
        if (!run.text.isEmpty())
            r += runXml(run);
    return r + QStringLiteral("</w:p>");
}

// The table properties keep the schema's order: width, borders, layout. The layout is fixed, so
// Word takes the column widths as given and does not fit them to the text.
QString tableXml(const DocxTable &t)
{
    QString r = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>");
    if (t.borders) {
        r += QStringLiteral("<w:tblBorders>");
        for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
            r += QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>").arg(QLatin1String(side));
        r += QStringLiteral("</w:tblBorders>");
    }
    r += QStringLiteral("<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>");
    QList<double> widths;
    // Fills widths with exactly one entry per column, which the cell loop below relies on. A
    // missing or zero width becomes an even share of 460 pt: with four columns that is 115 pt,
    // whatever the other columns have.
    for (int c = 0; c < t.columns; ++c) {
        const double w = c < t.columnWidths.size() ? t.columnWidths.at(c) : 0;
        widths << (w > 0 ? w : 460.0 / std::max(1, t.columns));
    }
    for (double w : widths)
        r += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(twips(w));
    r += QStringLiteral("</w:tblGrid>");
    for (int row = 0; row < t.rows; ++row) {
        r += QStringLiteral("<w:tr>");
        for (int c = 0; c < t.columns; ++c) {
            r += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr>").arg(twips(widths.at(c)));
            // A cell must hold at least one paragraph, so an empty cell gets one as well, and it
            // carries the table's font. Line breaks in the cell text stay inside this one
            // paragraph.
            DocxParagraph p;
            p.runs << DocxRun{t.cell(row, c), t.font};
            r += paragraphXml(p) + QStringLiteral("</w:tc>");
        }
        r += QStringLiteral("</w:tr>");
    }
    return r + QStringLiteral("</w:tbl>");
}

// Landscape needs both the swapped width and height and the orient attribute; the attribute alone
// does not turn the page. The sizes are in twips.
QString pageSize(bool landscape)
{
    return landscape ? QStringLiteral("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>")
                     : QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>");
}

QByteArray xmlHeader() { return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"; }

// The first entry of a list of named parts with that name, or its end.
template <typename Entries>
auto entryNamed(Entries &entries, const QString &name)
{
    // Takes a const or a changeable list and returns the matching kind of iterator, so
    // setTemplateEntry can write through the result. Names are compared exactly, case included.
    return std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.first == name; });
}
} // namespace

DocxTable::DocxTable(int rowCount, int columnCount) : rows(rowCount), columns(columnCount)
{
    cells.resize(rowCount);
    for (auto &r : cells)
        r.resize(columnCount);
}

// A position outside rows and columns is ignored without notice. The cells may be fewer than rows
// and columns say, when those fields were set by hand on a default table, so they are grown here
// before the write.
void DocxTable::setCell(int row, int column, const QString &text)
{
    if (row < 0 || column < 0 || row >= rows || column >= columns)
        return;
    if (cells.size() < rows)
        cells.resize(rows);
    if (cells[row].size() < columns)
        cells[row].resize(columns);
    cells[row][column] = text;
}

// Checks against the cells that exist, not against rows and columns, so a cell never filled reads
// as empty text and tableXml can ask for every position.
QString DocxTable::cell(int row, int column) const
{
    if (row < 0 || row >= cells.size() || column < 0 || column >= cells.at(row).size())
        return QString();
    return cells.at(row).at(column);
}

DocxDocument::DocxDocument() = default;

// Remembers that the orientation was chosen, even if it is portrait: save leaves a template's page
// size alone unless this was called.
void DocxDocument::setLandscape(bool landscape)
{
    m_landscape = landscape;
    m_orientationSet = true;
}

void DocxDocument::addParagraph(const QString &text, const DocxFont &font, DocxAlign align)
{
    DocxParagraph p;
    p.runs << DocxRun{text, font};
    p.align = align;
    m_blocks << Block(p);
}

void DocxDocument::addParagraph(const DocxParagraph &paragraph) { m_blocks << Block(paragraph); }

void DocxDocument::addTable(const DocxTable &table) { m_blocks << Block(table); }

// The pointer leads into the block list and holds only until the next block is added, which may
// move the blocks. nullptr when no table has been added.
DocxTable *DocxDocument::lastTable()
{
    for (qsizetype i = m_blocks.size() - 1; i >= 0; --i)
        if (auto *t = std::get_if<DocxTable>(&m_blocks[i]))
            return t;
    return nullptr;
}

QString DocxDocument::xmlSafe(const QString &text)
{
    QString r;
    r.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A character beyond the basic plane is two QChars, and both are kept together. Half a
        // pair on its own falls through to the next check and is dropped, as it could not be
        // written as valid UTF-8.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            r += c;
            r += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue;
        r += c;
    }
    return r;
}

QByteArray DocxDocument::bodyXml() const
{
    QString r;
    for (const Block &b : m_blocks) {
        if (const auto *p = std::get_if<DocxParagraph>(&b))
            r += paragraphXml(*p);
        else
            r += tableXml(std::get<DocxTable>(b));
    }
    return r.toUtf8();
}

// Reads into a local list first, so a failed load leaves an earlier template and the blocks as
// they were. The file counts as a Word document when it has the part word/document.xml.
bool DocxDocument::loadTemplate(const QString &path, QString *error)
{
    OfficeZip::Entries entries;
    if (!OfficeZip::readAll(path, &entries, error))
        return false;
    bool hasDocument = false;
    for (const auto &e : entries)
        if (e.first == u"word/document.xml")
            hasDocument = true;
    if (!hasDocument) {
        if (error)
            *error = QStringLiteral("Файл ") + path + QStringLiteral(" не является документом Word");
        return false;
    }
    m_templateEntries = entries;
    m_fromTemplate = true;
    return true;
}

// Empty both for a missing part and for a part without content; hasTemplateEntry tells the two
// apart.
QByteArray DocxDocument::templateEntry(const QString &name) const
{
    const auto it = entryNamed(m_templateEntries, name);
    return it != m_templateEntries.end() ? it->second : QByteArray();
}

bool DocxDocument::hasTemplateEntry(const QString &name) const
{
    return entryNamed(m_templateEntries, name) != m_templateEntries.end();
}

void DocxDocument::setTemplateEntry(const QString &name, const QByteArray &content)
{
    const auto it = entryNamed(m_templateEntries, name);
    if (it != m_templateEntries.end())
        it->second = content;
    else
        m_templateEntries << qMakePair(name, content);
}

bool DocxDocument::save(const QString &path, QString *error) const
{
    // A body that ends with a table needs a paragraph after it.
    QByteArray body = bodyXml();
    if (!m_blocks.isEmpty() && std::holds_alternative<DocxTable>(m_blocks.last()))
        body += "<w:p/>";

    OfficeZip::Entries out;
    if (m_fromTemplate) {
        // Each entry is taken by value, so the changes below go to the output alone and a second
        // save does not insert the body twice.
        for (auto e : m_templateEntries) {
            if (e.first == u"word/document.xml") {
                QByteArray xml = e.second;
                // Our content goes after the template's, before the body's
                // own section properties.
                qsizetype end = xml.lastIndexOf("</w:body>");
                if (end < 0) {
                    if (error)
                        *error = QStringLiteral("Шаблон поврежден");
                    return false;
                }
                // The body's own section properties are its last child, so they stand after the
                // last paragraph or table. A sectPr found before that end tag belongs to a section
                // break inside a paragraph; the content then goes right before the closing body
                // tag.
                const qsizetype sect = xml.lastIndexOf("<w:sectPr", end);
                const qsizetype lastBlock = std::max(xml.lastIndexOf("</w:p>", end), xml.lastIndexOf("</w:tbl>", end));
                const qsizetype at = (sect >= 0 && sect > lastBlock) ? sect : end;
                xml.insert(at, body);
                // Replaces the page size of every section, earlier ones included, and only when
                // setLandscape was called.
                if (m_orientationSet) {
                    QString s = QString::fromUtf8(xml);
                    static const QRegularExpression pgSz(QStringLiteral("<w:pgSz\\b[^>]*/>"));
                    s.replace(pgSz, pageSize(m_landscape));
                    xml = s.toUtf8();
                }
                e.second = xml;
            } else if (e.first == u"[Content_Types].xml") {
                // A template becomes a document.
                e.second.replace("wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml");
            }
            out << e;
        }
        return OfficeZip::write(path, out, error);
    }

    // Without a template the package is written from scratch. The section properties close the
    // body, as the last child must.
    QByteArray document = xmlHeader();
    document += "<w:document xmlns:w=\"";
    document += wordNs;
    document += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    document += body;
    document += "<w:sectPr>";
    document += pageSize(m_landscape).toUtf8();
    document += "<w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"708\" "
                "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

    // Names the content type of each part; a part added to this package needs its type here and,
    // to be found by Word, a relationship in one of the .rels parts.
    out << qMakePair(QStringLiteral("[Content_Types].xml"),
                     xmlHeader()
                         + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                           "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                           "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
                           "</Types>");
    out << qMakePair(QStringLiteral("_rels/.rels"),
                     xmlHeader()
                         + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                           "</Relationships>");
    out << qMakePair(QStringLiteral("word/_rels/document.xml.rels"),
                     xmlHeader()
                         + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                           "</Relationships>");
    // The defaults for runs with no font or size of their own: size 20 is in half points, so 10
    // pt, and line spacing 240 means single.
    out << qMakePair(QStringLiteral("word/styles.xml"),
                     xmlHeader() + "<w:styles xmlns:w=\"" + wordNs
                         + "\"><w:docDefaults><w:rPrDefault><w:rPr>"
                           "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\" w:eastAsia=\"Times New Roman\"/>"
                           "<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/><w:lang w:val=\"ru-RU\"/></w:rPr></w:rPrDefault>"
                           "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
                           "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                           "</w:styles>");
    out << qMakePair(QStringLiteral("word/document.xml"), document);
    return OfficeZip::write(path, out, error);
}
