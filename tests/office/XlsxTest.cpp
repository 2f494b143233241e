#include "platform/office/OfficeZip.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxWorkbook.h"
#include "support/TempDir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
QString S(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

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
    EXPECT_TRUE(sheet.contains("left=\"0.41666")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("top=\"0.55555"));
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
    EXPECT_EQ(reader.cell(2, 3).number, 38051); // 5 March 2004 as a day serial
    EXPECT_EQ(reader.cell(9, 9).kind, XlsxValue::Empty);
    EXPECT_FALSE(reader.cell(u"B0"_qs, &v));
}

TEST(Xlsx, ReaderTakesEveryCellKindOfTheActiveSheet)
{
    TempDir dir;
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>"
        "<sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Two\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"ws\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"ws\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>";
    const QByteArray shared = QString::fromUtf8(
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Привет</t></si>"
        "<si><r><t>Жир</t></r><r><t xml:space=\"preserve\"> ный</t></r><rPh><t>x</t></rPh></si></sst>").toUtf8();
    const QByteArray sheet1 = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    const QByteArray sheet2 =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>inline</t></is></c></row>"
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
    XlsxValue v;
    ASSERT_TRUE(r.cell(u"aa7"_qs, &v));
    EXPECT_EQ(v.kind, XlsxValue::Number);
    EXPECT_EQ(v.number, 2500);
    EXPECT_EQ(v.text, u"2500"_qs);
    EXPECT_EQ(r.cell(7, 28).kind, XlsxValue::Boolean);
    EXPECT_EQ(r.cell(7, 29).kind, XlsxValue::Error);
    EXPECT_EQ(r.cell(7, 30).text, u"formula"_qs);
    EXPECT_EQ(r.cell(7, 31).kind, XlsxValue::Empty);
    EXPECT_EQ(r.rowCount(), 7);
    ASSERT_TRUE(r.selectSheet(0));
    EXPECT_EQ(r.cell(1, 1).number, 1);
    EXPECT_FALSE(r.selectSheet(5));

    dir.write(u"bad.xlsx"_qs, "PK not really");
    QString error;
    EXPECT_FALSE(XlsxReader().open(dir.file(u"bad.xlsx"_qs), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(XlsxReader().open(dir.file(u"missing.xlsx"_qs), &error));
}

TEST(Xlsx, Addresses)
{
    struct Case { const char *address; bool ok; int row, column; };
    const Case cases[] = {{"A1", true, 1, 1},   {"B7", true, 7, 2},  {"z10", true, 10, 26}, {"AA1", true, 1, 27},
                          {"AD3", true, 3, 30}, {"XFD1", true, 1, 16384}, {"A0", false, 0, 0}, {"7", false, 0, 0},
                          {"A", false, 0, 0},   {"A1B", false, 0, 0}, {"", false, 0, 0},    {"XFE1", false, 0, 0}};
    for (const Case &c : cases) {
        int r = 0, col = 0;
        EXPECT_EQ(XlsxReader::parseAddress(QString::fromLatin1(c.address), &r, &col), c.ok) << c.address;
        if (c.ok) {
            EXPECT_EQ(r, c.row);
            EXPECT_EQ(col, c.column);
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
    const QString longText = QString(40000, QChar(u'ж'));
    const auto write = [&](XlsxWorkbook &book) {
        book.addSheet();
        book.setDefaultStyle(XlsxStyle{QString(), 15, true, false, XlsxAlign::General});
        book.writeText(0, 1, S("Ведомость"));
        book.setColumnWidth(0, 9);
        for (int r = 1; r <= 40; ++r) {
            book.setDefaultStyle(XlsxStyle{QString(), 10, r % 3 == 0});
            book.writeDate(r, 2, QDate(1900, 1, 1).addDays(r * 997));
            book.writeText(r, 0, S("Иванов ") + QString::number(r));
            book.writeNumber(r, 1, r * 12.25);
            book.writeDate(r, 3, r % 4 ? QDate(2099, 12, 31) : QDate());
            book.setColumnWidth(r % 4, 10 + r % 4);
        }
        book.writeText(41, 0, longText);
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
    for (int r = 1; r <= 42; ++r)
        for (int c = 1; c <= 4; ++c) {
            const XlsxValue x = a.cell(r, c), y = b.cell(r, c);
            EXPECT_EQ(x.kind, y.kind) << r << "," << c;
            EXPECT_EQ(x.number, y.number) << r << "," << c;
            EXPECT_EQ(x.text, y.text) << r << "," << c;
        }
    EXPECT_EQ(b.cell(42, 1).text.size(), 32767);
    QByteArray sa, sb;
    ASSERT_TRUE(OfficeZip::readEntry(whole, u"xl/styles.xml"_qs, &sa));
    ASSERT_TRUE(OfficeZip::readEntry(rows, u"xl/styles.xml"_qs, &sb));
    EXPECT_EQ(sa, sb);
    ASSERT_TRUE(OfficeZip::readEntry(whole, u"xl/worksheets/sheet1.xml"_qs, &sa));
    ASSERT_TRUE(OfficeZip::readEntry(rows, u"xl/worksheets/sheet1.xml"_qs, &sb));
    EXPECT_EQ(sa.mid(0, sa.indexOf("<sheetData")), sb.mid(0, sb.indexOf("<sheetData")));
}
