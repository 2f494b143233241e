/*
 * Saves small DOCX files into a temporary folder, then takes their parts out of the zip again and
 * checks the XML. Reading back goes through the helpers below, so the checks see what reached the
 * disk and not what the writing object remembers. The template case saves one document, loads it
 * as the base of a second and saves that in turn. The last case calls the character filter
 * directly, with no file involved.
 */
#include "platform/office/DocxDocument.h"
#include "platform/office/OfficeZip.h"
#include "support/TempDir.h"
#include "support/Utf8.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value; after a failed
// read the caller goes on with what is in xml.
QByteArray part(const QString &docx, const QString &name)
{
    QByteArray xml;
    EXPECT_TRUE(OfficeZip::readEntry(docx, name, &xml)) << name.toStdString();
    return xml;
}

bool wellFormed(const QByteArray &xml)
{
    QXmlStreamReader x(xml);
    // atEnd() also turns true on a parse error, so damaged XML ends the loop. Empty input is an
    // error too, so a missing part does not pass as well formed.
    while (!x.atEnd())
        x.readNext();
    return !x.hasError();
}

// Text of every <w:t>, paragraph by paragraph, outside and inside tables.
QStringList paragraphs(const QByteArray &xml)
{
    QStringList r;
    QXmlStreamReader x(xml);
    QString p;
    while (!x.atEnd()) {
        x.readNext();
        // Names are compared without their prefix. The text is cleared at the start of a paragraph
        // and stored at its end, so an empty one still yields an empty string and keeps its place
        // in the list.
        if (x.isStartElement() && x.name() == u"p")
            p.clear();
        else if (x.isStartElement() && x.name() == u"t")
            p += x.readElementText();
        else if (x.isStartElement() && x.name() == u"tab")
            p += u'\t';
        else if (x.isStartElement() && x.name() == u"br")
            p += u'\n';
        else if (x.isEndElement() && x.name() == u"p")
            r << p;
    }
    return r;
}
} // namespace

TEST(DocxDocument, ParagraphsFontsAndOrientation)
{
    TempDir dir;
    DocxDocument doc;
    doc.setLandscape(true);
    doc.addParagraph(S("Приказ"), DocxFont{u"Times New Roman"_qs, 14, true, false}, DocxAlign::Center);
    DocxParagraph p;
    p.runs << DocxRun{u"a\tb"_qs, DocxFont{u"Arial"_qs, 10, false, true}} << DocxRun{u"\nc & <d>"_qs, {}};
    doc.addParagraph(p);
    const QString path = dir.file(u"doc.docx"_qs);
    ASSERT_TRUE(doc.save(path));

    for (const char *name : {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/styles.xml", "word/document.xml"})
        EXPECT_TRUE(wellFormed(part(path, QString::fromLatin1(name)))) << name;
    const QByteArray xml = part(path, u"word/document.xml"_qs);
    EXPECT_EQ(paragraphs(xml), (QStringList{S("Приказ"), u"a\tb\nc & <d>"_qs}));
    EXPECT_TRUE(xml.contains("w:orient=\"landscape\""));
    EXPECT_TRUE(xml.contains("w:ascii=\"Times New Roman\""));
    EXPECT_TRUE(xml.contains("<w:b/>"));
    EXPECT_TRUE(xml.contains("<w:i/>"));
    // The size is stored in half-points: 14 * 2 = 28.
    EXPECT_TRUE(xml.contains("<w:sz w:val=\"28\"/>"));
    EXPECT_TRUE(xml.contains("<w:jc w:val=\"center\"/>"));
}

TEST(DocxDocument, TablesWithBordersAndWidths)
{
    TempDir dir;
    DocxDocument doc;
    DocxTable t(2, 3);
    t.columnWidths = {50, 100.5};
    t.setCell(0, 0, S("ФИО"));
    t.setCell(1, 2, u"x"_qs);
    // Row 5, column 5 lies outside the 2 by 3 table; the write must leave no trace in the file.
    t.setCell(5, 5, u"ignored"_qs);
    doc.addTable(t);
    // A change made through lastTable() after the table was added must still be saved.
    doc.lastTable()->setCell(1, 0, u"late"_qs);
    DocxTable plain(1, 1);
    plain.borders = false;
    doc.addTable(plain);
    const QString path = dir.file(u"t.docx"_qs);
    ASSERT_TRUE(doc.save(path));
    const QByteArray xml = part(path, u"word/document.xml"_qs);
    ASSERT_TRUE(wellFormed(xml));
    EXPECT_EQ(xml.count("<w:tbl>"), 2);
    EXPECT_EQ(xml.count("<w:tblBorders>"), 1);
    EXPECT_EQ(xml.count("<w:tr>"), 3);
    // Widths go from points to twentieths of a point: 50 * 20 = 1000 and 100.5 * 20 = 2010.
    EXPECT_TRUE(xml.contains("<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2010\"/>"));
    const QStringList cells = paragraphs(xml);
    // Cells come row by row, so cell (1, 0) is at 1 * 3 + 0 = 3 and cell (1, 2) at 5.
    EXPECT_EQ(cells.mid(0, 6), (QStringList{S("ФИО"), QString(), QString(), u"late"_qs, QString(), u"x"_qs}));
    EXPECT_FALSE(xml.contains("ignored"));
    // A body must not end with a table.
    EXPECT_TRUE(xml.contains("</w:tbl><w:p/><w:sectPr>"));
}

TEST(DocxDocument, TextFromATemplate)
{
    TempDir dir;
    DocxDocument base;
    base.addParagraph(S("Шапка шаблона"), DocxFont{u"Arial"_qs, 12});
    ASSERT_TRUE(base.save(dir.file(u"base.docx"_qs)));

    DocxDocument doc;
    ASSERT_TRUE(doc.loadTemplate(dir.file(u"base.docx"_qs)));
    doc.addParagraph(S("Текст"));
    doc.setLandscape(true);
    ASSERT_TRUE(doc.save(dir.file(u"out.docx"_qs)));
    const QByteArray xml = part(dir.file(u"out.docx"_qs), u"word/document.xml"_qs);
    ASSERT_TRUE(wellFormed(xml));
    EXPECT_EQ(paragraphs(xml), (QStringList{S("Шапка шаблона"), S("Текст")}));
    EXPECT_TRUE(xml.contains("w:orient=\"landscape\""));
    // The section properties must close the body, so added text has to go in before those of the
    // template.
    EXPECT_LT(xml.indexOf(S("Текст").toUtf8()), xml.indexOf("<w:sectPr"));
    EXPECT_TRUE(part(dir.file(u"out.docx"_qs), u"word/styles.xml"_qs).contains("Times New Roman"));

    dir.write(u"bad.docx"_qs, "not a zip");
    QString error;
    EXPECT_FALSE(DocxDocument().loadTemplate(dir.file(u"bad.docx"_qs), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DocxDocument, CharactersXmlForbidsAreDropped)
{
    // The literal is split because b and d are hex digits and would be taken into the escapes
    // before them.
    const QString text = QString::fromUtf16(u"a\x01\x08" "b\tc\n\xFFFF" "d") + QChar(0xD800) + u"e"_qs;
    EXPECT_EQ(DocxDocument::xmlSafe(text), u"ab\tc\nde"_qs);
    // An emoji is a surrogate pair in UTF-16; a pair must survive where the lone half above is
    // dropped.
    const QString emoji = QString::fromUtf8("x😀y");
    EXPECT_EQ(DocxDocument::xmlSafe(emoji), emoji);
}
