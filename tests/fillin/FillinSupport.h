/*
 * Builds Word packages from strings and reads the text of such packages back. para() and table()
 * produce WordprocessingML fragments, which a test concatenates and hands to makeTemplate() to be
 * wrapped in a document body and zipped; writeMain() puts the instruction file in the same folder.
 * On the way back, tables() and bodyParagraphs() fetch word/document.xml through entry(), parse it
 * and gather the text with cellText(). Failures to write, read or parse are recorded with EXPECT,
 * so the helpers still return and the test continues.
 */
#pragma once
// Small Word templates made in a temporary folder, the instruction file
// beside them, and the filled document read back.
#include "fillin/XmlTree.h"
#include "platform/office/OfficeZip.h"
#include "platform/os/TextCodec.h"
#include "support/TempDir.h"
#include "support/QStringPrinter.h"
#include "support/Utf8.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace fillin_test {

// Keeps characters such as & and < in the sample text from being taken as markup: "a<b" becomes
// "a&lt;b".
inline QString escaped(const QString &s) { return s.toHtmlEscaped(); }

// A paragraph; "|" splits the text into runs, as Word often stores it.
inline QString para(const QString &text)
{
    QString r = QStringLiteral("<w:p w14:paraId=\"1A2B3C4D\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>");
    // split() keeps empty parts, so "a||b" gives three runs with an empty one in the middle, and
    // an empty text still gives one run. xml:space="preserve" keeps the blank at the edge of a
    // run, as in "No |5".
    for (const QString &run : text.split(u'|'))
        r += QStringLiteral("<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">") + escaped(run)
             + QStringLiteral("</w:t></w:r>");
    return r + QStringLiteral("</w:p>");
}

inline QString table(const QList<QStringList> &rows)
{
    // The grid takes its column count from the first row alone; the later rows write as many cells
    // as they have.
    const int columns = rows.isEmpty() ? 0 : int(rows.first().size());
    QString r = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>");
    for (int c = 0; c < columns; ++c)
        r += QStringLiteral("<w:gridCol w:w=\"1500\"/>");
    r += QStringLiteral("</w:tblGrid>");
    for (const QStringList &row : rows) {
        r += QStringLiteral("<w:tr w14:paraId=\"0000AAAA\"><w:trPr><w:trHeight w:val=\"300\"/></w:trPr>");
        // The cell text goes through para(), so "|" splits it into runs here too, and every cell
        // holds the paragraph that the format requires.
        for (const QString &cell : row)
            r += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/></w:tcPr>") + para(cell)
                 + QStringLiteral("</w:tc>");
        r += QStringLiteral("</w:tr>");
    }
    return r + QStringLiteral("</w:tbl>");
}

// A .dotx with the given body.
inline QString makeTemplate(const TempDir &dir, const QString &name, const QString &body)
{
    // A QByteArray rather than a plain literal, so that the + below joins it to the literals. The
    // XML declaration has to be the very first thing in each part.
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    OfficeZip::Entries e;
    // The Override for word/document.xml takes precedence over the Default for xml, and its
    // "template.main" type is what marks the package as a template rather than a document.
    e << qMakePair(QStringLiteral("[Content_Types].xml"),
                   header + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/>"
                            "</Types>");
    e << qMakePair(QStringLiteral("_rels/.rels"),
                   header + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                            "</Relationships>");
    e << qMakePair(QStringLiteral("word/_rels/document.xml.rels"),
                   header + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    // The body goes in unescaped, so it must be well-formed and may use only the w and w14
    // prefixes declared here. sectPr has to be the last child of the body, hence its place after
    // the caller's content.
    e << qMakePair(QStringLiteral("word/document.xml"),
                   header + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                            "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:body>"
                       + body.toUtf8()
                       + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>");
    const QString path = dir.file(name);
    EXPECT_TRUE(OfficeZip::write(path, e));
    return path;
}

// "main.txt" in the system's code page with CR LF line ends.
inline void writeMain(const TempDir &dir, const QStringList &lines, bool utf8 = false)
{
    // join() puts line ends only between the lines, so one more is added to end the last: "a" and
    // "b" give "a\r\nb\r\n". An empty list gives a single empty line.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    dir.write(QStringLiteral("main.txt"), utf8 ? text.toUtf8() : encodeText(text));
}

inline QByteArray entry(const QString &docx, const QString &name)
{
    QByteArray content;
    EXPECT_TRUE(OfficeZip::readEntry(docx, name, &content)) << name.toStdString();
    return content;
}

// Appends to *out without clearing it. Elements other than w:t and w:br are descended into, so
// text split over runs is joined again: the cell "No |5" reads back as "No 5". Paragraphs of one
// cell follow each other with no separator.
inline void cellText(const XmlNode *n, QString *out)
{
    for (int i = 0; i < n->childCount(); ++i) {
        const XmlNode *c = n->child(i);
        if (c->is("w:t"))
            *out += c->text();
        else if (c->is("w:br"))
            *out += u'\n';
        else if (c->isElement())
            cellText(c, out);
    }
}

using Table = QList<QStringList>; // rows of cell texts

// Lists tables in document order. A table that is found is not searched for further ones: the text
// of a nested table ends up in the outer cell, through cellText().
inline void collectTables(const XmlNode *n, QList<Table> *out)
{
    for (int i = 0; i < n->childCount(); ++i) {
        const XmlNode *c = n->child(i);
        if (c->is("w:tbl")) {
            Table t;
            for (const XmlNode *tr : c->children("w:tr")) {
                QStringList row;
                for (const XmlNode *tc : tr->children("w:tc")) {
                    QString s;
                    cellText(tc, &s);
                    row << s;
                }
                t << row;
            }
            *out << t;
        } else if (c->isElement()) {
            collectTables(c, out);
        }
    }
}

inline QList<Table> tables(const QString &docx)
{
    XmlTree tree;
    EXPECT_TRUE(tree.parse(entry(docx, QStringLiteral("word/document.xml"))));
    QList<Table> r;
    // Without a root element the result is an empty list, next to the failure recorded above.
    if (tree.root())
        collectTables(tree.root(), &r);
    return r;
}

// Texts of the paragraphs outside tables.
inline QStringList bodyParagraphs(const QString &docx)
{
    XmlTree tree;
    EXPECT_TRUE(tree.parse(entry(docx, QStringLiteral("word/document.xml"))));
    QStringList r;
    if (!tree.root())
        return r;
    // Takes only the direct children of the body, which is what leaves out the paragraphs inside
    // table cells. An empty paragraph still adds an empty string, so positions in the list match
    // those in the document.
    for (const XmlNode *p : tree.root()->firstChild("w:body")->children("w:p")) {
        QString s;
        cellText(p, &s);
        r << s;
    }
    return r;
}

} // namespace fillin_test
