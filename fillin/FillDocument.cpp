/*
 * Edits the main text of a Word document as an XML tree in memory and writes the result into a new
 * package. The open call must succeed first, since the edits work on the tree it parses, and their
 * changes to the text reach the package only in save. Searches run over a flat string built for
 * each paragraph, whose pieces lead back to the text nodes. Table edits and FindTableCell number
 * rows and cells from the same lists, so a found position can be passed on until an edit shifts
 * it. Pictures also write their own package parts at once, before save.
 */
#include "FillDocument.h"

#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

// Declared on the picture's run only so that the fragment can be parsed on its own; addPicture
// takes it off again before the run joins the document.
const char *const wordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const QString documentPart = QStringLiteral("word/document.xml");
// Targets in this part are relative to word/, so a picture stored as word/media/x.png is referred
// to as media/x.png.
const QString relsPart = QStringLiteral("word/_rels/document.xml.rels");
const QString typesPart = QStringLiteral("[Content_Types].xml");
// Stands for a tab or a line break in a paragraph's text: never matches.
constexpr char16_t separator = 0xFFFF;

// Stories of their own (text boxes) and the old form of an alternative are
// not part of the main text that Word searches.
bool otherStory(const XmlNode *n) { return n->is("w:txbxContent") || n->is("mc:Fallback"); }

// Wrappers that may stand between a table and its rows, or a row and its
// cells.
bool wrapper(const XmlNode *n)
{
    return n->is("w:sdt") || n->is("w:sdtContent") || n->is("w:customXml") || n->is("w:smartTag");
}

// Goes down through wrappers only, so the rows of a table nested in a cell are not counted with
// those of the outer table. The list is in document order and owns nothing: a pointer in it is
// good only while its node stays in the tree.
void collectThrough(XmlNode *parent, const char *name, QList<XmlNode *> *out)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        XmlNode *c = parent->child(i);
        if (c->is(name))
            *out << c;
        else if (wrapper(c))
            collectThrough(c, name, out);
    }
}

QList<XmlNode *> rowsOf(const XmlNode *table)
{
    QList<XmlNode *> r;
    // A null table gives an empty list, so the counts come out as 0 and the edits end with their
    // "no such row" kind of error.
    if (table)
        collectThrough(const_cast<XmlNode *>(table), "w:tr", &r);
    return r;
}

QList<XmlNode *> cellsOf(XmlNode *row)
{
    QList<XmlNode *> r;
    collectThrough(row, "w:tc", &r);
    return r;
}

// Walks through tables and cells as well as the body, so cell paragraphs come in document order
// among the others; FindTableCell relies on this for its first occurrence. A listed paragraph is
// not searched for further ones.
void collectParagraphs(XmlNode *n, QList<XmlNode *> *out)
{
    for (int i = 0; i < n->childCount(); ++i) {
        XmlNode *c = n->child(i);
        if (!c->isElement() || otherStory(c))
            continue;
        if (c->is("w:p"))
            *out << c;
        else
            collectParagraphs(c, out);
    }
}

// Ties a stretch of the flat paragraph text to the node it came from. Pieces lie end to end in
// document order: the text "Ab", a tab and "cd" give start 0 length 2, start 2 length 1 with a
// null node, and start 3 length 2.
struct Piece
{
    XmlNode *t; // null for a separator
    qsizetype start;
    qsizetype length;
};

// A snapshot: once replaceSpan has changed a node, the text and offsets here no longer fit the
// tree and have to be collected again.
struct ParagraphText
{
    QString text;
    QList<Piece> pieces;
};

void collectPieces(XmlNode *n, ParagraphText *pt)
{
    for (int i = 0; i < n->childCount(); ++i) {
        XmlNode *c = n->child(i);
        if (!c->isElement() || otherStory(c) || c->is("w:p"))
            continue;
        if (c->is("w:t")) {
            const QString s = c->text();
            pt->pieces << Piece{c, pt->text.size(), s.size()};
            pt->text += s;
        } else if (c->is("w:tab") || c->is("w:br") || c->is("w:cr") || c->is("w:sym")) {
            // Takes up one position so that the text on both sides does not join: with a tab
            // between "ab" and "cd", a search for "abcd" finds nothing.
            pt->pieces << Piece{nullptr, pt->text.size(), 1};
            pt->text += QChar(separator);
        } else {
            collectPieces(c, pt);
        }
    }
}

ParagraphText paragraphText(XmlNode *p)
{
    ParagraphText pt;
    collectPieces(p, &pt);
    return pt;
}

// Puts value in place of text [at, at + length) of the paragraph; the value
// takes the formatting of the first character replaced, as in Word.
void replaceSpan(const ParagraphText &pt, qsizetype at, qsizetype length, const QString &value)
{
    const qsizetype end = at + length;
    bool placed = false;
    // Word often splits a phrase over several runs, so a span may cover many pieces. With pieces
    // "[na" and "me] x" and the span 0 to 6, the first piece becomes the value and the second
    // keeps " x".
    for (const Piece &piece : pt.pieces) {
        const qsizetype pEnd = piece.start + piece.length;
        // The end is exclusive on both sides, so a piece that only touches the span stays as it
        // is. Separators have no node to write to.
        if (!piece.t || pEnd <= at || piece.start >= end)
            continue;
        const QString s = piece.t->text();
        const qsizetype a = std::max(at, piece.start) - piece.start;
        const qsizetype b = std::min(end, pEnd) - piece.start;
        piece.t->setText(s.left(a) + (placed ? QString() : DocxDocument::xmlSafe(value)) + s.mid(b));
        // Without this, Word drops spaces at the ends of the node's text, and both the value and
        // the remainders around it may begin or end with one.
        piece.t->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        placed = true;
    }
}

// Starts above n itself and takes the nearest match, so in nested tables the innermost one wins.
// Null in gives null out, which lets FindTableCell chain three calls and test only the last
// result.
XmlNode *ancestor(XmlNode *n, const char *name)
{
    for (XmlNode *p = n ? n->parent() : nullptr; p; p = p->parent()) {
        if (p->is(name))
            return p;
        if (p->is("w:body"))
            break;
    }
    return nullptr;
}

// Word gives every paragraph its own identity; a copy must not repeat it.
void dropIdentity(XmlNode *n)
{
    n->removeAttribute(QStringLiteral("w14:paraId"));
    n->removeAttribute(QStringLiteral("w14:textId"));
}

// Searches depth first and passes over runs without w:rPr, so the result comes from the first run
// that has properties of its own. The pointer leads into the tree; a caller that wants to keep it
// must clone it.
XmlNode *firstRunProperties(XmlNode *n)
{
    for (int i = 0; i < n->childCount(); ++i) {
        XmlNode *c = n->child(i);
        if (!c->isElement() || otherStory(c))
            continue;
        if (c->is("w:r")) {
            if (XmlNode *rpr = c->firstChild("w:rPr"))
                return rpr;
            continue;
        }
        if (XmlNode *r = firstRunProperties(c))
            return r;
    }
    return nullptr;
}

// The formatting that text put into the cell takes: that of its first run,
// else that of its first paragraph mark.
std::unique_ptr<XmlNode> cellRunProperties(XmlNode *cell)
{
    if (XmlNode *rpr = firstRunProperties(cell))
        return rpr->clone();
    if (XmlNode *p = cell->firstChild("w:p"))
        if (XmlNode *ppr = p->firstChild("w:pPr"))
            if (XmlNode *rpr = ppr->firstChild("w:rPr")) {
                // Built child by child rather than cloned, because a paragraph mark's properties
                // may hold elements that have no place in a run.
                auto r = XmlNode::element(QStringLiteral("w:rPr"));
                for (int i = 0; i < rpr->childCount(); ++i) {
                    XmlNode *c = rpr->child(i);
                    // Revision marks belong to the paragraph mark only.
                    if (!c->is("w:ins") && !c->is("w:del") && !c->is("w:moveFrom") && !c->is("w:moveTo"))
                        r->append(c->clone());
                }
                return r;
            }
    // Null means that no formatting was found: emptyCellLike then adds no run, and setCellText
    // adds one without properties.
    return nullptr;
}

// An empty cell shaped like the given one: its properties, its first
// paragraph's properties and the formatting of its text.
std::unique_ptr<XmlNode> emptyCellLike(XmlNode *cell)
{
    auto tc = XmlNode::element(QStringLiteral("w:tc"));
    if (XmlNode *tcpr = cell->firstChild("w:tcPr")) {
        auto pr = XmlNode::element(QStringLiteral("w:tcPr"));
        for (int i = 0; i < tcpr->childCount(); ++i) {
            XmlNode *c = tcpr->child(i);
            // A copy stands alone: no spans or merges of the original.
            if (!c->is("w:gridSpan") && !c->is("w:vMerge") && !c->is("w:hMerge"))
                pr->append(c->clone());
        }
        tc->append(std::move(pr));
    }
    auto p = XmlNode::element(QStringLiteral("w:p"));
    // The paragraph's properties go in before the run, as w:pPr has to be the first child of w:p.
    if (XmlNode *src = cell->firstChild("w:p"))
        if (XmlNode *ppr = src->firstChild("w:pPr"))
            p->append(ppr->clone());
    // The run has no text and serves only to carry the formatting: a later setCellText on this
    // cell finds it there through cellRunProperties.
    if (auto rpr = cellRunProperties(cell)) {
        XmlNode *r = p->append(XmlNode::element(QStringLiteral("w:r")));
        r->append(std::move(rpr));
    }
    tc->append(std::move(p));
    return tc;
}

std::unique_ptr<XmlNode> emptyRowLike(XmlNode *row)
{
    auto tr = XmlNode::element(QStringLiteral("w:tr"));
    for (const auto &a : row->attributes())
        tr->setAttribute(a.first, a.second);
    // The loop above has just copied the row's identity along with its other attributes. The new
    // cells need no such step, since emptyCellLike builds their paragraphs without attributes.
    dropIdentity(tr.get());
    // The order matters: the schema wants w:tblPrEx, then w:trPr, then the cells.
    for (const char *pr : {"w:tblPrEx", "w:trPr"})
        if (XmlNode *n = row->firstChild(pr))
            tr->append(n->clone());
    for (XmlNode *tc : cellsOf(row))
        tr->append(emptyCellLike(tc));
    return tr;
}

// A table taken out of a cell leaves the cell its required paragraph.
void removeTable(XmlNode *table)
{
    // After this call the table pointer must not be used; both callers set theirs to null.
    XmlNode *parent = table->parent();
    if (!parent)
        return;
    parent->remove(table);
    if (parent->is("w:tc") && !parent->firstChild("w:p"))
        parent->append(XmlNode::element(QStringLiteral("w:p")));
}

// One row of the table below: the format name as QImageReader reports it, the extension for the
// stored part, and the type declared for that extension.
struct PictureFormat
{
    const char *readerName;
    const char *extension;
    const char *contentType;
};

// PNG has to stay first, because addPicture takes entry 0 for pictures it converts. Both JPEG
// names share one extension, so a single content type entry serves them.
const PictureFormat pictureFormats[] = {
    {"png", "png", "image/png"},   {"jpeg", "jpeg", "image/jpeg"}, {"jpg", "jpeg", "image/jpeg"},
    {"gif", "gif", "image/gif"},   {"bmp", "bmp", "image/bmp"},
};

// Covers the whole tree, text boxes and fallbacks included, since ids must not repeat there
// either. The caller sets the starting value; a missing or unreadable id counts as 0.
void maxDocPrId(const XmlNode *n, int *maxId)
{
    if (n->is("wp:docPr"))
        *maxId = std::max(*maxId, n->attribute(QStringLiteral("id")).toInt());
    for (int i = 0; i < n->childCount(); ++i)
        maxDocPrId(n->child(i), maxId);
}

// Drawing sizes are in EMU, 914400 to the inch and so 12700 to the point: 72 points give 914400.
qint64 emu(double points) { return qRound64(points * 12700.0); }

} // namespace

bool FillDocument::open(const QString &templatePath, QString *error)
{
    if (!m_docx.loadTemplate(templatePath, error))
        return false;
    QString why;
    // Text that parses but has no w:body is refused as well; addPicture later uses the body
    // without testing it.
    if (!m_body.parse(m_docx.templateEntry(documentPart), &why) || !m_body.root()->firstChild("w:body")) {
        if (error)
            *error = QStringLiteral("Шаблон поврежден: ") + templatePath;
        return false;
    }
    return true;
}

bool FillDocument::save(const QString &path, QString *error)
{
    m_docx.setTemplateEntry(documentPart, m_body.serialize());
    return m_docx.save(path, error);
}

bool FillDocument::FindTableCell(const QString &text, FoundCell *cell) const
{
    // With the separator taken out, the searched text cannot match a tab or a break. If nothing
    // remains the search stops here, as an empty text would match in the first paragraph.
    QString needle = text;
    needle.remove(QChar(separator));
    if (needle.isEmpty())
        return false;
    QList<XmlNode *> paragraphs;
    collectParagraphs(m_body.root(), &paragraphs);
    for (XmlNode *p : paragraphs) {
        if (paragraphText(p).text.indexOf(needle, 0, Qt::CaseInsensitive) < 0)
            continue;
        // Only the first occurrence counts: outside a table it is not found.
        XmlNode *tc = ancestor(p, "w:tc");
        XmlNode *tr = ancestor(tc, "w:tr");
        XmlNode *tbl = ancestor(tr, "w:tbl");
        if (!tbl)
            return false;
        // The nodes are looked up by pointer. An index of -1 means that the row or cell sits under
        // an element the lists do not pass through; this counts as not found, and the caller's
        // cell stays unchanged.
        const int row = int(rowsOf(tbl).indexOf(tr));
        const int column = int(cellsOf(tr).indexOf(tc));
        if (row < 0 || column < 0)
            return false;
        *cell = FoundCell{tbl, row + 1, column + 1};
        return true;
    }
    return false;
}

int FillDocument::ReplaceAllText(const QString &name, const QString &value)
{
    QString needle = name;
    needle.remove(QChar(separator));
    if (needle.isEmpty())
        return 0;
    QList<XmlNode *> paragraphs;
    collectParagraphs(m_body.root(), &paragraphs);
    int count = 0;
    for (XmlNode *p : paragraphs) {
        // Kept past the last value put in, or a value that contains the name would be replaced
        // without end: "a" replaced by "aa" moves this to 2, and the search stops.
        qsizetype from = 0;
        for (;;) {
            // Collected anew on each turn, because the last replacement changed the node texts and
            // with them all later offsets.
            const ParagraphText pt = paragraphText(p);
            const qsizetype at = pt.text.indexOf(needle, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            replaceSpan(pt, at, needle.size(), value);
            // The search goes on after the value put in.
            from = at + value.size();
            ++count;
        }
    }
    return count;
}

int FillDocument::rowCount(const XmlNode *table) { return int(rowsOf(table).size()); }

int FillDocument::columnCount(const XmlNode *table)
{
    // Cells are counted as elements, so one that spans several grid columns counts once. Rows of
    // 3, 2 and 4 cells give 4.
    int n = 0;
    for (XmlNode *tr : rowsOf(table))
        n = std::max(n, int(cellsOf(tr).size()));
    return n;
}

bool FillDocument::deleteRow(XmlNode *&table, int row, QString *error)
{
    const QList<XmlNode *> rows = rowsOf(table);
    // Here and in the other table edits, error must point to a string: unlike in open, it is
    // written without a null check.
    if (row < 1 || row > rows.size()) {
        *error = QStringLiteral("в таблице нет строки ") + QString::number(row);
        return false;
    }
    // Removed through its own parent, which may be a content control inside the table rather than
    // the table itself.
    rows.at(row - 1)->parent()->remove(rows.at(row - 1));
    // The list dates from before the removal, so a size of 1 means that no row is left.
    if (rows.size() == 1) {
        removeTable(table);
        table = nullptr;
    }
    return true;
}

bool FillDocument::deleteColumn(XmlNode *&table, int column, QString *error)
{
    if (column < 1 || column > columnCount(table)) {
        *error = QStringLiteral("в таблице нет столбца ") + QString::number(column);
        return false;
    }
    // The list is made once before the loop, so taking rows out on the way does not disturb it.
    // Rows too short to have the column keep their cells: deleting column 3 from rows of 3 and 2
    // cells changes only the first.
    for (XmlNode *tr : rowsOf(table)) {
        const QList<XmlNode *> cells = cellsOf(tr);
        if (cells.size() >= column)
            cells.at(column - 1)->parent()->remove(cells.at(column - 1));
        if (cellsOf(tr).isEmpty())
            tr->parent()->remove(tr);
    }
    // The grid holds the column widths, so its entry goes together with the cells.
    if (XmlNode *grid = table->firstChild("w:tblGrid")) {
        const QList<XmlNode *> cols = grid->children("w:gridCol");
        if (cols.size() >= column)
            grid->remove(cols.at(column - 1));
    }
    if (rowsOf(table).isEmpty()) {
        removeTable(table);
        table = nullptr;
    }
    return true;
}

bool FillDocument::insertRowBefore(XmlNode *table, int row, QString *error)
{
    const QList<XmlNode *> rows = rowsOf(table);
    if (row >= 1 && row <= rows.size()) {
        XmlNode *before = rows.at(row - 1);
        XmlNode *parent = before->parent();
        parent->insert(parent->indexOf(before), emptyRowLike(before));
        return true;
    }
    // With 3 rows, row 4 appends. A table without rows has no model to copy, so even row 1 fails
    // there.
    if (row == rows.size() + 1 && !rows.isEmpty()) {
        XmlNode *last = rows.last();
        XmlNode *parent = last->parent();
        parent->insert(parent->indexOf(last) + 1, emptyRowLike(last));
        return true;
    }
    *error = QStringLiteral("в таблице нет строки ") + QString::number(row);
    return false;
}

bool FillDocument::addColumn(XmlNode *table, QString *error)
{
    const QList<XmlNode *> rows = rowsOf(table);
    if (rows.isEmpty()) {
        *error = QStringLiteral("в таблице нет строк");
        return false;
    }
    // Each row grows after its own last cell and copies that cell's shape, so rows of unequal
    // length stay unequal.
    for (XmlNode *tr : rows) {
        const QList<XmlNode *> cells = cellsOf(tr);
        if (cells.isEmpty())
            continue;
        XmlNode *last = cells.last();
        last->parent()->insert(last->parent()->indexOf(last) + 1, emptyCellLike(last));
    }
    // The new grid column repeats the last one's width.
    if (XmlNode *grid = table->firstChild("w:tblGrid")) {
        const QList<XmlNode *> cols = grid->children("w:gridCol");
        if (!cols.isEmpty())
            grid->append(cols.last()->clone());
    }
    return true;
}

bool FillDocument::setCellText(XmlNode *table, int row, int column, const QString &text, QString *error)
{
    const QList<XmlNode *> rows = rowsOf(table);
    if (row < 1 || row > rows.size()) {
        *error = QStringLiteral("в таблице нет строки ") + QString::number(row);
        return false;
    }
    const QList<XmlNode *> cells = cellsOf(rows.at(row - 1));
    if (column < 1 || column > cells.size()) {
        *error = QStringLiteral("в строке ") + QString::number(row) + QStringLiteral(" таблицы нет ячейки ")
                 + QString::number(column);
        return false;
    }
    XmlNode *tc = cells.at(column - 1);
    // Must come before the clearing below, which removes the runs that hold this formatting.
    std::unique_ptr<XmlNode> rpr = cellRunProperties(tc);
    std::unique_ptr<XmlNode> p;
    // Taken out of the cell rather than copied, so it survives the clearing and keeps its
    // paragraph properties.
    if (XmlNode *first = tc->firstChild("w:p"))
        p = tc->take(first);
    else
        p = XmlNode::element(QStringLiteral("w:p"));
    // The cell's whole content goes: later paragraphs, nested tables.
    for (int i = tc->childCount() - 1; i >= 0; --i)
        if (!tc->child(i)->is("w:tcPr"))
            tc->remove(tc->child(i));
    // Counts down so that removing a child does not shift the ones still to be visited.
    for (int i = p->childCount() - 1; i >= 0; --i)
        if (!p->child(i)->is("w:pPr"))
            p->remove(p->child(i));
    // An empty text leaves a paragraph without runs; the paragraph itself stays, because a cell
    // must have one.
    if (!text.isEmpty()) {
        XmlNode *r = p->append(XmlNode::element(QStringLiteral("w:r")));
        if (rpr)
            r->append(std::move(rpr));
        // Character 11 is "\v". A text "a", two of them and "b" gives three parts, of which the
        // empty middle one adds only its break.
        const QStringList lines = text.split(QChar(11));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                r->append(XmlNode::element(QStringLiteral("w:br")));
            if (!lines.at(i).isEmpty()) {
                XmlNode *t = r->append(XmlNode::element(QStringLiteral("w:t")));
                t->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                t->setText(DocxDocument::xmlSafe(lines.at(i)));
            }
        }
    }
    // Goes back last, behind w:tcPr, which has to lead the cell.
    tc->append(std::move(p));
    return true;
}

bool FillDocument::addPicture(const QString &file, int left, int top, int width, int height, QString *error)
{
    const QString path = PathResolver::resolve(file);
    QByteArray bytes;
    if (!QFileInfo(path).isFile() || !SafeFile::readAll(path, &bytes)) {
        *error = QStringLiteral("Невозможно считать файл ") + file;
        return false;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Found from the bytes, not from the file name: a PNG named x.jpg is stored as PNG.
    const QByteArray format = reader.format().toLower();
    // Decoded even when the bytes go in unchanged, to refuse damaged files and to learn the size
    // and resolution.
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("Невозможно загрузить рисунок ") + file;
        return false;
    }
    const PictureFormat *kind = nullptr;
    for (const PictureFormat &f : pictureFormats)
        if (format == f.readerName)
            kind = &f;
    if (!kind) {
        // Other pictures go in as PNG, which every Word reads.
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        // A picture that does not convert is refused, never put in empty.
        if (!image.save(&png, "PNG")) {
            *error = QStringLiteral("Невозможно загрузить рисунок ") + file;
            return false;
        }
        bytes = png.data();
        kind = &pictureFormats[0];
    }
    // Each side is worked out by itself, so giving only the width does not scale the height.
    // Without a stated resolution 96 dots per inch are assumed: 192 pixels make 2 inches, or 144
    // points.
    if (width <= 0 || height <= 0) {
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
        if (width <= 0)
            width = qRound(image.width() / dpmX / 0.0254 * 72);
        if (height <= 0)
            height = qRound(image.height() / dpmY / 0.0254 * 72);
    }

    // The picture's part, its relationship and its content type.
    QString media;
    // Skips names that the template already uses. The counter also raises relativeHeight below, so
    // a later picture lies over an earlier one.
    do {
        ++m_pictures;
        media = QStringLiteral("media/dokvel%1.%2").arg(m_pictures).arg(QLatin1String(kind->extension));
    } while (m_docx.hasTemplateEntry(QStringLiteral("word/") + media));
    m_docx.setTemplateEntry(QStringLiteral("word/") + media, bytes);

    XmlTree rels;
    if (!m_docx.hasTemplateEntry(relsPart)
        || !rels.parse(m_docx.templateEntry(relsPart))) {
        rels.parse("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    }
    QStringList ids;
    for (XmlNode *r : rels.root()->children("Relationship"))
        ids << r->attribute(QStringLiteral("Id"));
    QString rid;
    // Starts at the picture's number and counts up while the id is taken; the empty string only
    // gets the first turn going.
    for (int n = m_pictures; rid.isEmpty() || ids.contains(rid); ++n)
        rid = QStringLiteral("rIdDokvel%1").arg(n);
    XmlNode *rel = rels.root()->append(XmlNode::element(QStringLiteral("Relationship")));
    rel->setAttribute(QStringLiteral("Id"), rid);
    rel->setAttribute(QStringLiteral("Type"),
                      QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"));
    rel->setAttribute(QStringLiteral("Target"), media);
    // Stored right away, since the next picture reads this part again to see which ids are taken.
    m_docx.setTemplateEntry(relsPart, rels.serialize());

    XmlTree types;
    if (types.parse(m_docx.templateEntry(typesPart))) {
        bool known = false;
        // One entry serves every part with the extension, so a second picture of the same kind
        // adds nothing.
        for (XmlNode *d : types.root()->children("Default"))
            if (d->attribute(QStringLiteral("Extension")).compare(QLatin1String(kind->extension), Qt::CaseInsensitive) == 0)
                known = true;
        if (!known) {
            XmlNode *d = types.root()->insert(0, XmlNode::element(QStringLiteral("Default")));
            d->setAttribute(QStringLiteral("Extension"), QLatin1String(kind->extension));
            d->setAttribute(QStringLiteral("ContentType"), QLatin1String(kind->contentType));
            m_docx.setTemplateEntry(typesPart, types.serialize());
        }
    }

    // Earlier pictures are already in the tree and are counted here: a highest id of 7 gives 8,
    // and a document without drawings gives 1.
    int docPrId = 0;
    maxDocPrId(m_body.root(), &docPrId);
    ++docPrId;
    const QString cx = QString::number(emu(width)), cy = QString::number(emu(height));
    // Escaped because it goes into XML text, where a name like R&D.png would break the parse. The
    // values below are filled in by a single arg call, in one pass, so a "%1" in a file name stays
    // as it is.
    const QString name = DocxDocument::xmlSafe(QFileInfo(path).fileName()).toHtmlEscaped();
    // Placed on the page, in front of the text, as Word places a picture
    // added without an anchor.
    const QString xml =
        QStringLiteral("<w:r xmlns:w=\"%1\"><w:drawing>"
                       "<wp:anchor xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                       "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"%2\" "
                       "behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
                       "<wp:simplePos x=\"0\" y=\"0\"/>"
                       "<wp:positionH relativeFrom=\"page\"><wp:posOffset>%3</wp:posOffset></wp:positionH>"
                       "<wp:positionV relativeFrom=\"page\"><wp:posOffset>%4</wp:posOffset></wp:positionV>"
                       "<wp:extent cx=\"%5\" cy=\"%6\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
                       "<wp:wrapNone/><wp:docPr id=\"%7\" name=\"%8\"/>"
                       "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                       "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                       "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%7\" name=\"%8\"/><pic:cNvPicPr/></pic:nvPicPr>"
                       "<pic:blipFill><a:blip r:embed=\"%9\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                       "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%5\" cy=\"%6\"/></a:xfrm>"
                       "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                       "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>")
            .arg(QLatin1String(wordNs), QString::number(251659264 + m_pictures), QString::number(emu(left)),
                 QString::number(emu(top)), cx, cy, QString::number(docPrId), name, rid);
    XmlTree run;
    if (!run.parse(xml.toUtf8())) {
        *error = QStringLiteral("Невозможно загрузить рисунок ") + file;
        return false;
    }
    // Cloned because the parsed fragment belongs to a local tree that ends with this method.
    std::unique_ptr<XmlNode> r = run.root()->clone();
    r->removeAttribute(QStringLiteral("xmlns:w")); // the document declares it

    // Anchored in the first paragraph: the selection stands at the start.
    QList<XmlNode *> paragraphs;
    collectParagraphs(m_body.root(), &paragraphs);
    // Needed when there is no paragraph at all: the new one goes to the front, as w:sectPr has to
    // stay last in the body.
    XmlNode *body = m_body.root()->firstChild("w:body");
    XmlNode *first = paragraphs.isEmpty() ? body->insert(0, XmlNode::element(QStringLiteral("w:p")))
                                          : paragraphs.first();
    // The run goes right behind w:pPr, which must remain first in the paragraph, or to the very
    // front when there is none.
    first->insert(first->firstChild("w:pPr") ? first->indexOf(first->firstChild("w:pPr")) + 1 : 0, std::move(r));
    return true;
}
