/*
 * Checks the XLSX writer and reader, and the zip and row-writing code under them, mostly by
 * writing files and reading them back. The writer counts rows and columns from zero and the
 * reader's cell() from one, so what is written at (42, 1) is looked up at (43, 2). Hand-made
 * packages cover input the writer does not produce here. The two row modes of the workbook get
 * identical calls and are compared by cells and by raw XML. The last cases make the disk refuse
 * data and check the reported reason.
 */
#include "platform/office/OfficeZip.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheetRows.h"
#include "platform/office/XlsxWorkbook.h"
#include "platform/os/SafeFile.h"
#include "support/TempDir.h"
#include "support/Utf8.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <limits>

#include <sys/resource.h>

TEST(Xlsx, WrittenWorkbookReadsBack)
{
    TempDir dir;
    const QString path = dir.file(u"book.xlsx"_qs);
    {
        XlsxWorkbook book;
        ASSERT_TRUE(book.isValid());
        book.addSheet(S("Лист1"));
        book.setMargins(30, 30, 40, 30);
        book.setPrintGridLines(true);
        book.setColumnWidth(0, 12);
        // A default style holds for the writes after it and does not restyle earlier cells, which
        // is why both size 15 and Arial must turn up in the styles part.
        book.setDefaultStyle(XlsxStyle{QString(), 15, true, false, XlsxAlign::General});
        book.writeText(0, 1, S("Ведомость"));
        book.setDefaultStyle(XlsxStyle{u"Arial"_qs, 10});
        book.writeText(1, 0, S("Иванов"));
        book.writeNumber(1, 1, 1234.5);
        book.writeDate(1, 2, QDate(2004, 3, 5));
        book.writeText(2, 0, QString());
        ASSERT_TRUE(book.save(path));
    }
    QByteArray sheet;
    ASSERT_TRUE(OfficeZip::readEntry(path, u"xl/worksheets/sheet1.xml"_qs, &sheet));
    EXPECT_TRUE(sheet.contains("gridLines=\"1\"")) << sheet.toStdString();
    // Margins are given in points and stored in inches: 30 / 72 = 0.41666 on the left, 40 / 72 =
    // 0.55555 at the top.
    EXPECT_TRUE(sheet.contains("left=\"0.41666")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("top=\"0.55555"));
    // Column 0 becomes column 1 in the file, and the stored width is the requested 12 plus
    // 0.7109375.
    EXPECT_TRUE(sheet.contains("<col min=\"1\" max=\"1\" width=\"12.7109375\""));
    QByteArray styles;
    ASSERT_TRUE(OfficeZip::readEntry(path, u"xl/styles.xml"_qs, &styles));
    EXPECT_TRUE(styles.contains("<sz val=\"15\"/>"));
    EXPECT_TRUE(styles.contains("Arial"));
    EXPECT_TRUE(styles.contains("dd.mm.yyyy"));

    XlsxReader reader;
    QString error;
    ASSERT_TRUE(reader.open(path, &error)) << error.toStdString();
    EXPECT_EQ(reader.sheetNames(), QStringList{S("Лист1")});
    XlsxValue v;
    ASSERT_TRUE(reader.cell(u"B1"_qs, &v));
    EXPECT_EQ(v.kind, XlsxValue::Text);
    EXPECT_EQ(v.text, S("Ведомость"));
    EXPECT_EQ(reader.cell(2, 1).text, S("Иванов"));
    EXPECT_EQ(reader.cell(2, 2).kind, XlsxValue::Number);
    EXPECT_EQ(reader.cell(2, 2).number, 1234.5);
    // The reader hands a date back as its plain number. 1 January 2004 is 37987, and 31 + 29 + 4
    // days later is 38051.
    EXPECT_EQ(reader.cell(2, 3).number, 38051); // 5 March 2004 as a day serial
    EXPECT_EQ(reader.cell(9, 9).kind, XlsxValue::Empty);
    // Rows in an address start at 1, so row 0 is refused.
    EXPECT_FALSE(reader.cell(u"B0"_qs, &v));
}

TEST(Xlsx, ReaderTakesEveryCellKindOfTheActiveSheet)
{
    TempDir dir;
    // activeTab counts from zero, so 1 makes the second sheet the one the reader starts on.
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>"
        "<sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Two\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    // One target is relative to the xl folder and the other starts at the package root; both forms
    // must lead to their sheet.
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"ws\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"ws\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>";
    // String 0 is plain. String 1 is split into formatted runs that must be joined, while its
    // phonetic rPh text must be left out. String 2 holds escaped characters next to look-alikes.
    const QByteArray shared = QString::fromUtf8(
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Привет</t></si>"
        "<si><r><t>Жир</t></r><r><t xml:space=\"preserve\"> ный</t></r><rPh><t>x</t></rPh></si>"
        "<si><t>a_x000D_b_x005F_x0041_ _xZZ00_ _x00</t></si></sst>").toUtf8();
    const QByteArray sheet1 = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    // The third cell of row 2 has no address and must take the column after B2, that is C2. Rows 3
    // to 6 are absent, and the cells of row 7 start at AA, column 27.
    const QByteArray sheet2 =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"D2\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"7\"><c r=\"AA7\"><v>2.5E3</v></c><c r=\"AB7\" t=\"b\"><v>1</v></c><c r=\"AC7\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"AD7\" t=\"str\"><f>A1</f><v>formula</v></c><c r=\"AE7\" s=\"1\"/></row></sheetData></worksheet>";
    const QString path = dir.file(u"in.xlsx"_qs);
    ASSERT_TRUE(OfficeZip::write(path, {{u"xl/workbook.xml"_qs, workbook},
                                        {u"xl/_rels/workbook.xml.rels"_qs, rels},
                                        {u"xl/sharedStrings.xml"_qs, shared},
                                        {u"xl/worksheets/sheet1.xml"_qs, sheet1},
                                        {u"xl/worksheets/sheet2.xml"_qs, sheet2}}));
    XlsxReader r;
    ASSERT_TRUE(r.open(path));
    EXPECT_EQ(r.activeSheet(), 1);
    EXPECT_EQ(r.cell(2, 1).text, S("Привет"));
    EXPECT_EQ(r.cell(2, 2).text, S("Жир ный"));
    EXPECT_EQ(r.cell(2, 3).text, u"inline"_qs);
    // _x000D_ becomes a carriage return. _x005F_ is an escaped underscore, and the x0041_ after it
    // must not be decoded a second time. _xZZ00_ has no hex number and _x00 is cut short, so both
    // stay as they are.
    EXPECT_EQ(r.cell(2, 4).text, u"a\rb_x0041_ _xZZ00_ _x00"_qs);
    XlsxValue v;
    // Lower-case letters are accepted in an address.
    ASSERT_TRUE(r.cell(u"aa7"_qs, &v));
    EXPECT_EQ(v.kind, XlsxValue::Number);
    EXPECT_EQ(v.number, 2500);
    // The text is made from the parsed number and is not the 2.5E3 found in the file.
    EXPECT_EQ(v.text, u"2500"_qs);
    EXPECT_EQ(r.cell(7, 28).kind, XlsxValue::Boolean);
    EXPECT_EQ(r.cell(7, 29).kind, XlsxValue::Error);
    EXPECT_EQ(r.cell(7, 30).text, u"formula"_qs);
    // AE7 has a style but no value, and formatting alone does not fill a cell.
    EXPECT_EQ(r.cell(7, 31).kind, XlsxValue::Empty);
    // This is the number of the last row, not the count of row elements, of which there are two.
    EXPECT_EQ(r.rowCount(), 7);
    ASSERT_TRUE(r.selectSheet(0));
    EXPECT_EQ(r.cell(1, 1).number, 1);
    EXPECT_FALSE(r.selectSheet(5));

    // The file starts with the letters of a zip signature, so failing here takes more than a look
    // at the first two bytes.
    dir.write(u"bad.xlsx"_qs, "PK not really");
    QString error;
    EXPECT_FALSE(XlsxReader().open(dir.file(u"bad.xlsx"_qs), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(XlsxReader().open(dir.file(u"missing.xlsx"_qs), &error));
}

TEST(Xlsx, Addresses)
{
    struct Case { const char *address; bool ok; int row, column; };
    // Letters count in base 26 without a zero: AD is 1 * 26 + 4 = 30, and XFD is 24 * 676 + 6 * 26
    // + 4 = 16384, the last column Excel has. XFE would be 16385 and is refused.
    const Case cases[] = {{"A1", true, 1, 1},   {"B7", true, 7, 2},  {"z10", true, 10, 26}, {"AA1", true, 1, 27},
                          {"AD3", true, 3, 30}, {"XFD1", true, 1, 16384}, {"A0", false, 0, 0}, {"7", false, 0, 0},
                          {"A", false, 0, 0},   {"A1B", false, 0, 0}, {"", false, 0, 0},    {"XFE1", false, 0, 0}};
    for (const Case &c : cases) {
        int r = 0, col = 0;
        EXPECT_EQ(XlsxReader::parseAddress(QString::fromLatin1(c.address), &r, &col), c.ok) << c.address;
        if (c.ok) {
            EXPECT_EQ(r, c.row);
            EXPECT_EQ(col, c.column);
            // Going back from the number must give the letters of the address, in upper case and
            // without the row digits.
            EXPECT_EQ(XlsxReader::columnLetters(col), QString::fromLatin1(c.address).toUpper().remove(QRegularExpression(u"[0-9]"_qs)));
        }
    }
}

// A workbook written row by row reads back as the one that keeps every cell,
// styles switching between dates and other cells, long texts and dates at
// the ends of the range included.
TEST(Xlsx, RowByRowWorkbookReadsLikeTheWholeOne)
{
    TempDir dir;
    // Longer than the 32767 characters a cell may hold, so both modes have to cut it at the same
    // place.
    const QString longText = QString(40000, QChar(u'ж'));
    // Both workbooks are filled by this one function, so a difference between the files comes from
    // the row mode and not from the data.
    const auto write = [&](XlsxWorkbook &book) {
        book.addSheet();
        book.setDefaultStyle(XlsxStyle{QString(), 15, true, false, XlsxAlign::General});
        book.writeText(0, 1, S("Ведомость"));
        book.setColumnWidth(0, 9);
        for (int r = 1; r <= 40; ++r) {
            book.setDefaultStyle(XlsxStyle{QString(), 10, r % 3 == 0});
            // Column 2 goes first, so the cells of these rows arrive out of order. The step of 997
            // days spreads the dates: row 1 gets 25 September 1902, and row 40 falls in 2009.
            book.writeDate(r, 2, QDate(1900, 1, 1).addDays(r * 997));
            book.writeText(r, 0, S("Иванов ") + QString::number(r));
            book.writeNumber(r, 1, r * 12.25);
            // Each fourth row passes a null date, which both modes must treat alike.
            book.writeDate(r, 3, r % 4 ? QDate(2099, 12, 31) : QDate());
            // Widths stand before the rows in the sheet XML, yet they keep changing here after
            // rows were written. The row-by-row mode must still end up with the last ones: 10, 11,
            // 12 and 13 for columns 0 to 3.
            book.setColumnWidth(r % 4, 10 + r % 4);
        }
        book.writeText(41, 0, longText);
        // Cells of a row out of order, one written twice, texts XML and
        // Excel must have escaped or kept spaced.
        book.writeText(42, 3, S("поздно"));
        book.writeText(42, 1, S("A & <B> \"в\" 'г'"));
        book.writeNumber(42, 0, 1);
        // The second write to the cell replaces the 1. The sum is not exactly 0.3 and takes 17
        // digits to read back unchanged.
        book.writeNumber(42, 0, 0.1 + 0.2);
        book.writeText(42, 2, S("  отступ\t"));
        book.writeText(43, 0, S("звонок\x07 и\x1f конец"));
        book.writeText(43, 1, S("строка\nвторая\r"));
        // The emoji is a valid surrogate pair and stays; the lone half after it is read back as a
        // question mark.
        book.writeText(43, 2, S("смайлик \U0001F600 ") + QChar(0xD800) + S("!"));
        book.writeNumber(43, 3, -1.5e-7);
        book.writeNumber(43, 4, 1e300);
        // Starting a sheet ends the rows of the one before, and row numbers may start low again.
        book.addSheet(S("Второй"));
        book.writeText(2, 4, S("второй лист"));
    };
    const QString whole = dir.file(u"whole.xlsx"_qs), rows = dir.file(u"rows.xlsx"_qs);
    {
        XlsxWorkbook book;
        write(book);
        ASSERT_TRUE(book.save(whole));
    }
    {
        XlsxWorkbook book(XlsxWorkbook::Rows::InOrder);
        write(book);
        ASSERT_TRUE(book.save(rows));
    }
    XlsxReader a, b;
    ASSERT_TRUE(a.open(whole));
    ASSERT_TRUE(b.open(rows));
    // Of 0.1 + 0.2 the library writes 16 digits; row by row the number
    // reads back exactly.
    const auto sameCells = [&](int rows, int columns) {
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) {
                if (r == 43 && c == 1)
                    continue;
                const XlsxValue x = a.cell(r, c), y = b.cell(r, c);
                EXPECT_EQ(x.kind, y.kind) << r << "," << c;
                EXPECT_EQ(x.number, y.number) << r << "," << c;
                EXPECT_EQ(x.text, y.text) << r << "," << c;
            }
    };
    // Rows 0 to 43 and columns 0 to 4 were written, which is 44 by 5 for the reader.
    sameCells(44, 5);
    EXPECT_EQ(b.cell(42, 1).text.size(), 32767);
    EXPECT_EQ(b.cell(43, 1).number, 0.1 + 0.2);
    EXPECT_EQ(b.cell(43, 2).text, S("A & <B> \"в\" 'г'"));
    EXPECT_EQ(b.cell(43, 3).text, S("  отступ\t"));
    EXPECT_EQ(b.cell(44, 1).text, S("звонок\x07 и\x1f конец"));
    EXPECT_EQ(b.cell(44, 2).text, S("строка\nвторая\r"));
    EXPECT_EQ(b.cell(44, 3).text, S("смайлик \U0001F600 ?!"));
    EXPECT_EQ(b.cell(44, 4).number, -1.5e-7);
    ASSERT_TRUE(a.selectSheet(1));
    ASSERT_TRUE(b.selectSheet(1));
    // The first sheet was added without a name and gets Sheet1.
    EXPECT_EQ(b.sheetNames(), (QStringList{S("Sheet1"), S("Второй")}));
    sameCells(3, 5);
    EXPECT_EQ(b.cell(3, 5).text, S("второй лист"));
    QByteArray sa, sb;
    ASSERT_TRUE(OfficeZip::readEntry(whole, u"xl/styles.xml"_qs, &sa));
    ASSERT_TRUE(OfficeZip::readEntry(rows, u"xl/styles.xml"_qs, &sb));
    // Cells refer to styles by index, so the modes must produce the same style table, byte for
    // byte.
    EXPECT_EQ(sa, sb);
    ASSERT_TRUE(OfficeZip::readEntry(whole, u"xl/worksheets/sheet1.xml"_qs, &sa));
    ASSERT_TRUE(OfficeZip::readEntry(rows, u"xl/worksheets/sheet1.xml"_qs, &sb));
    // Only the rows themselves may differ between the modes; what stands before and after them,
    // column widths included, must match exactly.
    EXPECT_EQ(sa.mid(0, sa.indexOf("<sheetData")), sb.mid(0, sb.indexOf("<sheetData")));
    // The range spans the used rows and columns. It starts at A1 although the first row has a cell
    // in B1 alone.
    EXPECT_TRUE(sb.contains("<dimension ref=\"A1:E44\"/>")) << sb.left(400).toStdString();
    EXPECT_EQ(sa.mid(sa.indexOf("</sheetData>")), sb.mid(sb.indexOf("</sheetData>")));
    ASSERT_TRUE(OfficeZip::readEntry(rows, u"xl/worksheets/sheet2.xml"_qs, &sb));
    // A sheet with one cell gives a single address, not a range: (2, 4) is E3.
    EXPECT_TRUE(sb.contains("<dimension ref=\"E3\"/>"));
}

// Written row by row, a cell of an earlier row is dropped, a number no
// workbook can hold is left blank, and a sheet with no cells stays as the
// library wrote it.
TEST(Xlsx, RowByRowDropsWhatItCannotWrite)
{
    TempDir dir;
    const QString path = dir.file(u"rows.xlsx"_qs);
    {
        XlsxWorkbook book(XlsxWorkbook::Rows::InOrder);
        book.addSheet();
        book.writeText(3, 0, S("третья"));
        // Row 3 has been started, so row 1 comes too late and is dropped, leaving the later row
        // intact.
        book.writeText(1, 0, S("поздно"));
        // Infinity and NaN cannot be stored as cell numbers. Their cells stay blank, and the 7
        // after them in the same row must still arrive.
        book.writeNumber(4, 0, std::numeric_limits<double>::infinity());
        book.writeNumber(4, 1, std::nan(""));
        book.writeNumber(4, 2, 7);
        book.addSheet();
        ASSERT_TRUE(book.save(path));
    }
    XlsxReader r;
    ASSERT_TRUE(r.open(path));
    EXPECT_EQ(r.cell(2, 1).kind, XlsxValue::Empty);
    EXPECT_EQ(r.cell(4, 1).text, S("третья"));
    EXPECT_EQ(r.cell(5, 1).kind, XlsxValue::Empty);
    EXPECT_EQ(r.cell(5, 2).kind, XlsxValue::Empty);
    EXPECT_EQ(r.cell(5, 3).number, 7);
    QByteArray sheet;
    ASSERT_TRUE(OfficeZip::readEntry(path, u"xl/worksheets/sheet1.xml"_qs, &sheet));
    EXPECT_FALSE(sheet.contains("inf")) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains("nan"));
    ASSERT_TRUE(OfficeZip::readEntry(path, u"xl/worksheets/sheet2.xml"_qs, &sheet));
    EXPECT_TRUE(sheet.contains("<sheetData/>"));
}

// An entry put in place of another from pieces: bytes and files joined, the
// other entries as they were; a piece that cannot be read leaves the
// archive untouched.
TEST(OfficeZip, ReplacedEntryJoinsItsPieces)
{
    TempDir dir;
    const QString path = dir.file(u"a.zip"_qs);
    ASSERT_TRUE(OfficeZip::write(path, {{u"first.xml"_qs, "<one/>"}, {u"sheet.xml"_qs, "old"}, {u"last.xml"_qs, "<three/>"}}));
    // The loop makes 1588890 bytes, so the piece read from a file is far larger than those given
    // as bytes.
    QByteArray big;
    for (int i = 0; i < 100000; ++i)
        big += "<row r=\"" + QByteArray::number(i) + "\"/>";
    const QString piece = dir.write(u"rows.xml"_qs, big);
    QString error;
    // A piece is either bytes or a file path, with the other half left empty. The empty file adds
    // nothing and must not count as a failure.
    ASSERT_TRUE(OfficeZip::replaceEntry(path, u"sheet.xml"_qs, {{"<head>", {}}, {{}, piece}, {{}, dir.write(u"empty"_qs, "")}, {"</head>", {}}}, &error))
        << error.toStdString();
    // A name the archive does not have yet is added as a new entry.
    ASSERT_TRUE(OfficeZip::replaceEntry(path, u"added.xml"_qs, {{"new", {}}}));
    OfficeZip::Entries entries;
    ASSERT_TRUE(OfficeZip::readAll(path, &entries));
    QHash<QString, QByteArray> byName;
    for (const auto &e : entries)
        byName.insert(e.first, e.second);
    EXPECT_EQ(byName.size(), 4);
    EXPECT_EQ(byName.value(u"first.xml"_qs), "<one/>");
    EXPECT_EQ(byName.value(u"last.xml"_qs), "<three/>");
    EXPECT_EQ(byName.value(u"sheet.xml"_qs), "<head>" + big + "</head>");
    EXPECT_EQ(byName.value(u"added.xml"_qs), "new");

    QByteArray before;
    ASSERT_TRUE(SafeFile::readAll(path, &before));
    // The first piece is good and the second is missing, so the call fails with part of the entry
    // already supplied; the archive must keep its exact bytes.
    EXPECT_FALSE(OfficeZip::replaceEntry(path, u"sheet.xml"_qs, {{"x", {}}, {{}, dir.file(u"missing"_qs)}}, &error));
    EXPECT_FALSE(error.isEmpty());
    QByteArray after;
    ASSERT_TRUE(SafeFile::readAll(path, &after));
    EXPECT_EQ(before, after);
    // Hidden files are listed too, so a temporary file with a leading dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "a.zip, rows.xml, empty: nothing left over";
    EXPECT_FALSE(OfficeZip::replaceEntry(dir.file(u"none.zip"_qs), u"x"_qs, {{"x", {}}}));
}

// Rows that cannot be written say so when they are finished.
TEST(XlsxSheetRows, AFileThatCannotBeWrittenFailsTheFinish)
{
    TempDir dir;
    // /dev/full opens normally but refuses the data with a disk-full error, while the second path
    // cannot even be opened. Neither shows while rows are added, so finish() has to report both.
    for (const QString &path : {u"/dev/full"_qs, dir.file(u"no/such/folder/rows.xml"_qs)}) {
        XlsxSheetRows rows(path, {});
        for (int r = 0; r < 30000; ++r)
            rows.text(r, 0, 0, S("Иванов Иван Иванович"));
        QString error;
        EXPECT_FALSE(rows.finish(&error)) << path.toStdString();
        EXPECT_TRUE(error.startsWith(S("Не удалось записать книгу Excel"))) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    // A full disk says so.
    XlsxSheetRows full(u"/dev/full"_qs, {});
    // One short row must fail just as 30000 do, so finish() may not succeed while data is still
    // unwritten.
    full.text(0, 0, 0, S("Иванов"));
    QString error;
    EXPECT_FALSE(full.finish(&error));
    EXPECT_TRUE(error.contains(S("нет места на диске"))) << error.toStdString();
}

// A write that gets only part of its bytes onto the disk (the file reached
// its limit part-way) names what stopped it, not "Unknown error".
TEST(XlsxSheetRows, AWriteCutShortSaysWhy)
{
    TempDir dir;
    const QString path = dir.file(u"rows.xml"_qs);
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    // The names alone take 38 bytes a row in UTF-8, over a million bytes for 30000 rows, so the
    // limit is hit part-way. Only the soft limit is lowered, because an ordinary process may raise
    // that one again.
    small.rlim_cur = 100000;
    // By default this signal ends the process. Once ignored, a write at the limit fails with
    // EFBIG, which the code can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Starts as true so that the check below passes only if finish() really returned false.
    bool finished = true;
    QString error;
    {
        XlsxSheetRows rows(path, {});
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        for (int r = 0; r < 30000; ++r)
            rows.text(r, 0, 0, S("Иванов Иван Иванович"));
        finished = rows.finish(&error);
        // The limit holds for the whole process, so it is lifted before rows is destroyed and
        // before other files are written.
        setrlimit(RLIMIT_FSIZE, &before);
    }
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(error.contains(S("файл слишком велик"))) << error.toStdString();
    EXPECT_FALSE(error.contains(u"Unknown"_qs)) << error.toStdString();
}
