/*
 * Runs the procedures that make or open Word and Excel documents inside a WorkingFolder and checks
 * the files they leave in its OUTPUT folder. The folder object gathers opened documents and user
 * messages in two lists, and the tests judge the outcome by these lists rather than by return
 * values alone. Word files are read back through readDocument, which parses the main document
 * part, and once through LibreOffice.
 */
#include "ShellTestSupport.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/OfficeZip.h"
#include "shell/OfficeProcedures.h"
#include "platform/os/DiskIo.h"
#include "support/OfficeSuite.h"
#include "support/Utf8.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The paragraphs' texts and the fonts named in a document part; fails the
// test when the XML is not well-formed.
struct DocumentText
{
    QStringList paragraphs;
    QStringList fonts;
    // Sizes are stored in half-points, so 12 points appear as 24.
    QStringList sizes;
};

DocumentText readDocument(const QString &docx)
{
    DocumentText r;
    QByteArray xml;
    // A fatal assertion cannot be used in a function that returns a value. If the read fails, the
    // empty XML also trips the parser error check at the end.
    EXPECT_TRUE(OfficeZip::readEntry(docx, u"word/document.xml"_qs, &xml));
    QXmlStreamReader x(xml);
    QString paragraph;
    while (!x.atEnd()) {
        // name() gives the local name without the w prefix, while the attributes are looked up by
        // their qualified names.
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"p")
                paragraph.clear();
            else if (x.name() == u"t")
                paragraph += x.readElementText();
            else if (x.name() == u"rFonts")
                r.fonts << x.attributes().value(QLatin1String("w:ascii")).toString();
            else if (x.name() == u"sz")
                r.sizes << x.attributes().value(QLatin1String("w:val")).toString();
        } else if (x.isEndElement() && x.name() == u"p") {
            // The text runs collected since the paragraph's start tag become one entry; a
            // paragraph without text gives an empty string.
            r.paragraphs << paragraph;
        }
    }
    // atEnd() is also true after a parse error, so leaving the loop does not show that the whole
    // part was read.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return r;
}
} // namespace

TEST(OfficeProcedures, WordTypeTextFileWritesTheLinesInTheFont)
{
    WorkingFolder wf;
    // Windows Cyrillic with a character XML forbids and a lone CR.
    wf.dir().write(u"out_file"_qs, QByteArray("\xCF\xF0\xE8\xEA\xE0\xE7 \xB9 1\r\n\x01\xE2\xF2\xEE\xF0\xE0\xFF & <\x0B>\n\nend"));
    EXPECT_EQ(WordTypeTextFile(u"out_file"_qs, u"Arial"_qs, u"12"_qs), QString());
    ASSERT_EQ(wf.opened.size(), 1);
    const QString docx = wf.opened.first();
    EXPECT_TRUE(docx.endsWith(u".docx"_qs));
    EXPECT_TRUE(QFileInfo(docx).absolutePath().endsWith(u"/OUTPUT"_qs));
    const DocumentText doc = readDocument(docx);
    // CR LF and a bare LF both end a line, an empty line stays as an empty paragraph, and the last
    // line counts without a line end. The control characters 0x01 and 0x0B are dropped, while the
    // ampersand and angle brackets survive.
    EXPECT_EQ(doc.paragraphs, (QStringList{S("Приказ № 1"), S("вторая & <>"), QString(), u"end"_qs}));
    EXPECT_TRUE(doc.fonts.contains(u"Arial"_qs));
    EXPECT_TRUE(doc.sizes.contains(u"24"_qs));
    EXPECT_TRUE(wf.messages.isEmpty());

    // A second run makes a new document; the first one stays as it is.
    WordTypeTextFile(u"out_file"_qs, u"Arial"_qs, u"12"_qs);
    ASSERT_EQ(wf.opened.size(), 2);
    EXPECT_NE(wf.opened.at(0), wf.opened.at(1));

    // A missing file: its message, then the empty document in the font.
    WordTypeTextFile(u"nofile"_qs, u"Courier New"_qs, u"10"_qs);
    ASSERT_EQ(wf.messages.size(), 1);
    EXPECT_EQ(wf.messages.first(), S("Файл nofile отсутствует"));
    ASSERT_EQ(wf.opened.size(), 3);
    EXPECT_TRUE(readDocument(wf.opened.last()).fonts.contains(u"Courier New"_qs));
}

TEST(OfficeProcedures, DocxOpensInLibreOffice)
{
    if (OfficeSuite::soffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // LibreOffice loads the whole package, so it catches faults that readDocument, looking at
    // document.xml only, would pass.
    WorkingFolder wf;
    wf.dir().write(u"out_file"_qs, QByteArray("\xCF\xF0\xE8\xEA\xE0\xE7\r\nline two\r\n"));
    WordTypeTextFile(u"out_file"_qs, u"Arial"_qs, u"12"_qs);
    ASSERT_EQ(wf.opened.size(), 1);
    QString log;
    ASSERT_TRUE(OfficeSuite::convert({wf.opened.first()}, u"txt:Text (encoded):UTF8"_qs, wf.path(), &log))
        << log.toStdString();
    const QString text = OfficeSuite::convertedText(wf.opened.first(), wf.path(), u"txt"_qs);
    EXPECT_TRUE(text.contains(S("Приказ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"line two"_qs));
}

TEST(OfficeProcedures, TemplatesAreCopiedNeverTouched)
{
    WorkingFolder wf;
    // Nothing at all for a template that does not exist.
    EXPECT_EQ(WordDocumentFrom(u"nofile.dotx"_qs), QString());
    EXPECT_EQ(ExcelWorkbookFrom(u"nofile.xltx"_qs), QString());
    EXPECT_TRUE(wf.opened.isEmpty());
    // A missing template is silent, unlike a missing text file, which WordTypeTextFile reports.
    EXPECT_TRUE(wf.messages.isEmpty());

    // Makes a template out of a saved document by swapping the content type of its main part; the
    // rest of the package stays the same.
    DocxDocument t;
    t.addParagraph(S("Шаблон"));
    ASSERT_TRUE(t.save(wf.file(u"blank.docx"_qs)));
    OfficeZip::Entries entries;
    ASSERT_TRUE(OfficeZip::readAll(wf.file(u"blank.docx"_qs), &entries));
    for (auto &e : entries)
        if (e.first == u"[Content_Types].xml")
            e.second.replace("wordprocessingml.document.main+xml", "wordprocessingml.template.main+xml");
    ASSERT_TRUE(OfficeZip::write(wf.file(u"FORM.DOTX"_qs), entries));
    const QByteArray before = wf.dir().read(u"FORM.DOTX"_qs);

    WordDocumentFrom(u"form.dotx"_qs);
    ASSERT_EQ(wf.opened.size(), 1);
    // The template is found whatever the case of the requested name, and the copy takes its
    // spelling from the disk: form.dotx finds FORM.DOTX and gives FORM.docx.
    EXPECT_TRUE(wf.opened.first().endsWith(u"/OUTPUT/FORM.docx"_qs)) << wf.opened.first().toStdString();
    QByteArray types;
    ASSERT_TRUE(OfficeZip::readEntry(wf.opened.first(), u"[Content_Types].xml"_qs, &types));
    // Copying under a new extension alone would leave the template type inside the .docx.
    EXPECT_TRUE(types.contains("wordprocessingml.document.main+xml"));
    EXPECT_EQ(readDocument(wf.opened.first()).paragraphs, QStringList{S("Шаблон")});
    EXPECT_EQ(wf.dir().read(u"FORM.DOTX"_qs), before);

    // These bytes are no real workbook, so an .xlt has to be copied as it is, with only the
    // extension changed.
    wf.dir().write(u"old.xlt"_qs, "binary workbook");
    ExcelWorkbookFrom(u"old.xlt"_qs);
    ASSERT_EQ(wf.opened.size(), 2);
    EXPECT_TRUE(wf.opened.last().endsWith(u"/OUTPUT/old.xls"_qs));
    EXPECT_EQ(wf.dir().read(u"OUTPUT/old.xls"_qs), QByteArray("binary workbook"));
    EXPECT_TRUE(wf.messages.isEmpty());
}

// An output folder that cannot be made stops the document with a message
// naming it; nothing is opened and nothing written.
TEST(OfficeProcedures, AnOutputFolderThatCannotBeMadeIsTold)
{
    const struct
    {
        const char *what;
        bool fileInItsPlace;
        bool flushFails;
    } cases[] = {{"a file named OUTPUT", true, false}, {"its entry not flushed", false, true}};
    const std::function<void()> procedures[] = {
        [] { WordTypeTextFile(u"text"_qs, u"Arial"_qs, u"12"_qs); },
        [] { ExcelWorkbookFrom(u"old.xlt"_qs); },
    };
    for (const auto &c : cases)
        for (const auto &procedure : procedures) {
            // Each of the four combinations gets a fresh folder, so the lists start empty and no
            // OUTPUT is left over from the run before.
            WorkingFolder wf;
            if (c.fileInItsPlace)
                wf.dir().write(u"OUTPUT"_qs, "not a folder");
            // Both input files exist, so the output folder is the one thing that can stop either
            // procedure.
            wf.dir().write(u"text"_qs, "line\r\n");
            wf.dir().write(u"old.xlt"_qs, "binary workbook");
            DiskIo::FaultPlan plan;
            plan.calls = DiskIo::FaultPlan::FolderSync;
            plan.error = EIO;
            DiskIo::setFaultPlan(c.flushFails ? &plan : nullptr);
            procedure();
            // The plan is a local passed by pointer, and a failing ASSERT below returns at once,
            // so it is unset before any check.
            DiskIo::setFaultPlan(nullptr);
            EXPECT_TRUE(wf.opened.isEmpty()) << c.what;
            ASSERT_EQ(wf.messages.size(), 1) << c.what;
            EXPECT_TRUE(wf.messages[0].startsWith(S("Не удаётся создать папку ") + wf.file(u"OUTPUT"_qs) + u':'))
                << c.what << ": " << wf.messages[0].toStdString();
            // After a failed flush the folder itself may remain, but it must be empty.
            EXPECT_TRUE(!QFileInfo(wf.file(u"OUTPUT"_qs)).isDir() || QDir(wf.file(u"OUTPUT"_qs)).isEmpty()) << c.what;
        }
}

TEST(OfficeProcedures, OnlyOfficeDocumentsOpenForAUser)
{
    WorkingFolder wf;
    wf.dir().write(u"Letter.DOCX"_qs, "x");
    wf.dir().write(u"run.sh"_qs, "x");
    wf.dir().write(u"a.docx.sh"_qs, "x");
    struct Case { const char *name; bool opens; };
    // The last extension decides, so a.docx.sh is refused. letter.docx matches Letter.DOCX on
    // disk, and missing.xls has an allowed extension but no file.
    const Case cases[] = {{"letter.docx", true}, {"run.sh", false}, {"a.docx.sh", false}, {"missing.xls", false}};
    for (const Case &c : cases) {
        wf.opened.clear();
        wf.messages.clear();
        EXPECT_EQ(OpenOfficeDocument(QString::fromLatin1(c.name)), c.opens) << c.name;
        EXPECT_EQ(wf.opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(wf.messages.size(), c.opens ? 0 : 1);
    }
    for (const char *ok : {"a.doc", "a.DOCX", "a.dot", "a.dotx", "a.rtf", "a.odt", "a.xls", "a.xlsx", "a.xlt", "a.xltx",
                           "a.ods", "a.csv", "C:\\DOCS\\b.Xlsx"})
        EXPECT_TRUE(IsOfficeDocumentName(QString::fromLatin1(ok))) << ok;
    // A bare docx has no dot and so no extension.
    for (const char *bad : {"a.exe", "a", "a.docx.desktop", "docx", "a.pdf", "a.html"})
        EXPECT_FALSE(IsOfficeDocumentName(QString::fromLatin1(bad))) << bad;
}
