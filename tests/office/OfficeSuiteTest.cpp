/*
 * Writes two documents and two workbooks, has LibreOffice turn them into plain text and CSV, and
 * looks for the written values in the result. The same calls fill both workbooks, one for each row
 * mode, so a single expected list serves both. Files are saved before the conversion starts, and
 * the converted ones go into a folder of their own. The converter's log is printed when a
 * conversion fails.
 */
#include "platform/office/DocxDocument.h"
#include "platform/office/XlsxWorkbook.h"
#include "support/OfficeSuite.h"
#include "support/TempDir.h"
#include "support/Utf8.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

// What we write opens in a real office suite and says what we wrote: the
// documents through Writer, the workbooks through Calc, each format in one
// LibreOffice call.
TEST(OfficeSuite, DocumentsAndWorkbooksReadBackInLibreOffice)
{
    // A machine without the suite reports the test as skipped, not failed.
    if (OfficeSuite::soffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    {
        DocxDocument doc;
        doc.setLandscape(true);
        doc.addParagraph(S("Приказ № 12"), DocxFont{u"Times New Roman"_qs, 14, true, false}, DocxAlign::Center);
        DocxTable t(2, 2);
        t.setCell(0, 0, S("ФИО"));
        t.setCell(0, 1, S("Оклад"));
        t.setCell(1, 0, S("Иванов И.И."));
        t.setCell(1, 1, u"1234.50"_qs);
        doc.addTable(t);
        ASSERT_TRUE(doc.save(dir.file(u"order.docx"_qs)));
        DocxDocument second;
        second.addParagraph(S("Справка & <подпись>"));
        ASSERT_TRUE(second.save(dir.file(u"note.docx"_qs)));
    }
    // A workbook of cells in any order and one written row by row.
    for (const auto rows : {XlsxWorkbook::Rows::AnyOrder, XlsxWorkbook::Rows::InOrder}) {
        XlsxWorkbook book(rows);
        ASSERT_TRUE(book.isValid());
        book.addSheet(S("Лист1"));
        book.setColumnWidth(0, 14);
        // Column 1 is written before column 0 on purpose: the in-order mode asks for rows in
        // order, not for cells in order within a row.
        book.writeText(0, 1, S("Оклад"));
        book.writeText(0, 0, S("Фамилия"));
        book.writeText(1, 0, S("Петров & <Ко>"));
        book.writeNumber(1, 1, 1234.5);
        book.writeText(2, 0, S("Сидорова"));
        book.writeNumber(2, 1, 0.25);
        book.writeDate(2, 2, QDate(2004, 3, 5));
        ASSERT_TRUE(book.save(dir.file(rows == XlsxWorkbook::Rows::InOrder ? u"rows.xlsx"_qs : u"list.xlsx"_qs)));
    }
    const QString out = dir.file(u"out"_qs);
    QDir().mkpath(out);
    QString log;
    ASSERT_TRUE(OfficeSuite::convert({dir.file(u"order.docx"_qs), dir.file(u"note.docx"_qs)},
                                     u"txt:Text (encoded):UTF8"_qs, out, &log))
        << log.toStdString();
    const QString order = OfficeSuite::convertedText(u"order.docx"_qs, out, u"txt"_qs);
    EXPECT_TRUE(order.contains(S("Приказ № 12"))) << order.toStdString();
    // Cells are looked up one by one, so the check does not depend on how the text export lays out
    // a table.
    for (const char *cell : {"ФИО", "Оклад", "Иванов И.И.", "1234.50"})
        EXPECT_TRUE(order.contains(S(cell))) << cell << "\n" << order.toStdString();
    EXPECT_TRUE(OfficeSuite::convertedText(u"note.docx"_qs, out, u"txt"_qs).contains(S("Справка & <подпись>")));

    ASSERT_TRUE(OfficeSuite::convert({dir.file(u"list.xlsx"_qs), dir.file(u"rows.xlsx"_qs)},
                                     u"csv:Text - txt - csv (StarCalc):44,34,76"_qs, out, &log))
        << log.toStdString();
    for (const QString &name : {u"list.xlsx"_qs, u"rows.xlsx"_qs}) {
        QStringList rows = OfficeSuite::convertedText(name, out, u"csv"_qs).split(u'\n', Qt::SkipEmptyParts);
        // Trimming takes off a carriage return that splitting at the line feed would leave behind.
        for (QString &r : rows)
            r = r.trimmed();
        // The date in the third column makes the sheet three columns wide, so the two rows without
        // a third cell end in a comma. The date comes out as it is displayed, not as its serial
        // number.
        EXPECT_EQ(rows, (QStringList{S("Фамилия,Оклад,"), S("Петров & <Ко>,1234.5,"), S("Сидорова,0.25,05.03.2004")}))
            << name.toStdString();
    }
}
