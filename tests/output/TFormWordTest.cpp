#include "PrintSettingsSupport.h"

#include "output/TFormWord.h"
#include "platform/office/OfficeZip.h"
#include "shell/NumberProcedures.h"

#include <QFontMetricsF>
#include <QImage>
#include <QXmlStreamReader>

namespace {

// What a reader of the written document sees: paragraphs of the body (each
// run's text, "*" before a bold run, "/" before an italic one, its size in
// points after "#"), the tables as rows of cell texts, the orientation.
struct DocText {
    QStringList paragraphs;     // plain text
    QStringList styled;         // runs with their marks
    QList<QList<QStringList>> tables;
    QList<int> gridColumns;     // columns of each table's grid
    QList<QList<double>> gridWidths; // each table's column widths, points
    bool landscape = false;
};

DocText readDocx(const QString &file)
{
    DocText d;
    QByteArray xml;
    EXPECT_TRUE(OfficeZip::readEntry(file, "word/document.xml", &xml));
    QXmlStreamReader r(xml);
    int tableDepth = 0;
    QString para, styled, runMarks, cell;
    bool bold = false, italic = false;
    QString size;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView n = r.name();
        if (r.isStartElement()) {
            if (n == u"tbl") {
                ++tableDepth;
                d.tables.append(QList<QStringList>());
                d.gridColumns << 0;
                d.gridWidths << QList<double>();
            } else if (n == u"gridCol") {
                ++d.gridColumns.last();
                d.gridWidths.last() << r.attributes().value("w:w").toDouble() / 20;
            } else if (n == u"tr") {
                d.tables.last().append(QStringList());
            } else if (n == u"tc") {
                cell.clear();
            } else if (n == u"p") {
                para.clear();
                styled.clear();
            } else if (n == u"r") {
                bold = italic = false;
                size.clear();
            } else if (n == u"b") {
                bold = true;
            } else if (n == u"i") {
                italic = true;
            } else if (n == u"sz") {
                size = QString::number(r.attributes().value("w:val").toInt() / 2);
            } else if (n == u"t") {
                const QString t = r.readElementText();
                para += t;
                styled += QString(bold ? "*" : "") + (italic ? "/" : "") + t + (size.isEmpty() ? "" : "#" + size);
            } else if (n == u"pgSz") {
                d.landscape = r.attributes().value("w:orient") == u"landscape";
            }
        } else if (r.isEndElement()) {
            if (n == u"tbl") {
                --tableDepth;
            } else if (n == u"tc") {
                d.tables.last().last() << cell;
            } else if (n == u"p") {
                if (tableDepth > 0) {
                    cell += para;
                } else {
                    d.paragraphs << para;
                    d.styled << styled;
                }
            }
        }
    }
    return d;
}

struct WordOutput : OutputFolder {
    // Runs the worker and reads what it wrote.
    DocText run()
    {
        TFormWord w;
        EXPECT_FALSE(w.outputFile().isEmpty()) << messages.join("; ").toStdString();
        EXPECT_EQ(opened, QStringList({w.outputFile()}));
        if (w.outputFile().isEmpty())
            return {};
        return readDocx(w.outputFile());
    }
    void people()
    {
        table("LIST.DBF", {{"FAM", 'C', 20}, {"SUMMA", 'N', 10, 2}, {"DR", 'D'}},
              {{"Иванов", 100.5, QDate(1980, 5, 1)}, {"Петров", 20.0, QDate(1975, 1, 31)}, {"Сидоров", 3.0, QDate()}});
    }
};

} // namespace

TEST_F(WordOutput, TextBlocksTypeTheirLinesWithoutLayoutMarks)
{
    PrintLines = {"@ТЕКСТПервая\r\nВторая",
                  "@ТЕКСТ&&0800Слово и &&ЦЕНТРцентр&&ПРАВОправо",
                  "@ТЕКСТКООРДИНАТА.X.[12]КООРДИНАТА.Y.[345]Текст после\r\nПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ\r\n   с отступом  ",
                  "@РАМКА[0,0,100,100]", "@ВТОРОЙ ЭКЗЕМПЛЯР", "",
                  "@ТЕКСТСумма СУММА_ФОРМАТ( 1234567.5 )"};
    const DocText d = run();
    // a block ends with its line break, so the next one starts a paragraph
    EXPECT_EQ(d.paragraphs, QStringList({"Первая", "Вторая", "Слово и центрправо", "Текст после", "   с отступом",
                                         "Сумма " + GroupThousands("1234567.5", 1), ""}))
        << d.paragraphs.join("|").toStdString();
    EXPECT_FALSE(d.landscape);
}

TEST_F(WordOutput, FontMarksStayForLaterLines)
{
    PageOrientation = "L";
    PrintSizeAdd = 2;
    PrintFontSizeOn = 1;
    PrintFixedFontSize = 10;
    PrintLines = {"@ТЕКСТобычный\r\nШРИФТ.СТИЛЬ.[Полужирный]жирный\r\nдальше",
                  "@ТЕКСТи тут\r\nШРИФТ.РАЗМЕР.[ 12 ]ШРИФТ.СТИЛЬ.[Наклонный]наклон",
                  "@ТЕКСТШРИФТ.СТИЛЬ.[Нормальный]ШРИФТ.НАЗВАНИЕ.[DejaVu Serif]снова"};
    const DocText d = run();
    EXPECT_TRUE(d.landscape);
    // the fixed size of the settings, three points smaller: 10 + 2 - 3
    EXPECT_EQ(d.styled, QStringList({"обычный#9", "*жирный#9", "*дальше#9", "*и тут#9", "/наклон#11", "снова#11", ""}))
        << d.styled.join("|").toStdString();
}

TEST_F(WordOutput, TablesGetATitleRowAndOneRowPerRecord)
{
    people();
    table("SECOND.DBF", {{"NAME", 'C', 10}}, {{"один"}});
    PrintWorkFieldNames = {"FAM", "SUMMA", "DR"};
    PrintWorkTitles = {"Фамилия", "Сумма", "Дата"};
    PrintWorkWidths = {100, 60, 60};
    PrintLines = {"@ТЕКСТДо таблицы", "@ТАБЛИЦА LIST.DBF ",
                  "@ТАБЛИЦА@ВЫХОДНОЙ ФАЙЛ. second @ПОЛЯ. NAME @НАЗВАНИЯ. Имя @РАЗМЕР. 50", "@ТЕКСТПосле"};
    const DocText d = run();
    ASSERT_EQ(d.tables.size(), 2);
    EXPECT_EQ(d.tables.at(0), (QList<QStringList>{{"Фамилия", "Сумма", "Дата"},
                                                   {"Иванов", "100.5", "01.05.1980"},
                                                   {"Петров", "20", "31.01.1975"},
                                                   {"Сидоров", "3", ""}}));
    EXPECT_EQ(d.tables.at(1), (QList<QStringList>{{"Имя"}, {"один"}}));
    EXPECT_EQ(PrintTableFile, "second");
    EXPECT_EQ(PrintWorkFieldNames, QStringList({"NAME"}));
    // the blank before each table and after it stand in their own paragraphs
    EXPECT_EQ(d.paragraphs, QStringList({"До таблицы", " ", "  ", " ", "После", ""}))
        << d.paragraphs.join("|").toStdString();
}

TEST_F(WordOutput, ColumnsAreFittedAndLimited)
{
    QList<FieldDef> defs;
    QVariantList values;
    for (int i = 1; i <= 70; ++i) {
        defs << FieldDef(QString("F%1").arg(i), 'C', 5);
        values << QString::number(i);
        PrintWorkFieldNames << QString("F%1").arg(i);
        PrintWorkTitles << QString("T%1").arg(i);
        PrintWorkWidths << 30;
    }
    table("WIDE.DBF", defs, {values});
    PrintLines = {"@ТАБЛИЦАWIDE.DBF"};
    DocText d = run();
    // Too wide for a page: landscape, and the columns go on in further
    // tables of at most 63 columns, every one with its titles; none is lost.
    ASSERT_GE(d.tables.size(), 2);
    QStringList titles;
    for (const auto &t : d.tables) {
        EXPECT_LE(t.at(0).size(), 63);
        titles << t.at(0);
    }
    EXPECT_EQ(titles.size(), 70);
    EXPECT_EQ(titles.first(), "T1");
    EXPECT_EQ(titles.last(), "T70");
    EXPECT_TRUE(d.landscape);

    // fitted widths: the longer of title and texts, a float as 7
    opened.clear();
    people();
    CompressColumns = 1;
    PrintWorkFieldNames = {"FAM", "SUMMA"};
    PrintWorkTitles = {"Фам", "Сумма"};
    PrintWorkWidths = {100, 60};
    PrintLines = {"@ТАБЛИЦАLIST.DBF"};
    d = run();
    EXPECT_EQ(PrintWorkWidths, QList<int>({7, 7}));
}

TEST_F(WordOutput, FailuresWriteNoDocument)
{
    people();
    const struct {
        const char *name;
        QStringList lines;
        QStringList fields;
        const char *message;
    } cases[] = {
        {"missing table", {"@ТЕКСТтекст", "@ТАБЛИЦАNONE.DBF"}, {"FAM"}, "NONE.DBF"},
        {"missing field", {"@ТАБЛИЦАLIST.DBF"}, {"NOPE"}, "NOPE"},
        {"size that is no number", {"@ТЕКСТШРИФТ.РАЗМЕР.[большой]текст"}, {"FAM"}, "большой"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        PrintLines = c.lines;
        PrintWorkFieldNames = c.fields;
        PrintWorkTitles = {"Заголовок"};
        PrintWorkWidths = {50};
        TFormWord w;
        EXPECT_TRUE(w.outputFile().isEmpty());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.at(0).contains(c.message)) << messages.at(0).toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WordOutput, DeletedRecordsLeaveNoGap)
{
    people();
    {
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), "LIST.DBF"));
        ASSERT_TRUE(t.first());
        ASSERT_TRUE(t.deleteRecord());
    }
    PrintWorkFieldNames = {"FAM"};
    PrintWorkTitles = {"Фамилия"};
    PrintWorkWidths = {100};
    PrintLines = {"@ТАБЛИЦАLIST.DBF"};
    const DocText d = run();
    ASSERT_EQ(d.tables.size(), 1);
    EXPECT_EQ(d.tables.at(0), (QList<QStringList>{{"Фамилия"}, {"Петров"}, {"Сидоров"}}));
}

// A column is never narrower than its widest value in the font it is set
// in: a total of two or three digits in a column the grid gives 5 units
// stays on one line; a long title may break between its words only.
TEST_F(WordOutput, AColumnHoldsItsWidestValueOnOneLine)
{
    table("NARROW.DBF", {{"A", 'C', 4}, {"B", 'C', 4}, {"C", 'C', 30}},
          {{"11", "432", "Иванов"}, {"7", "1", "Петров-Водкин Кузьма"}});
    PrintWorkFieldNames = {"A", "B", "C"};
    PrintWorkTitles = {"ФР", "ЧС", "Фамилия И.О."};
    PrintWorkWidths = {5, 5, 20};
    PrintLines = {"@ТЕКСТШРИФТ ТАБЛИЦЫ.НАЗВАНИЕ.[DejaVu Sans]ШРИФТ ТАБЛИЦЫ.РАЗМЕР.[11]", "@ТАБЛИЦАNARROW.DBF"};
    const DocText d = run();
    ASSERT_EQ(d.gridWidths.size(), 1);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(11 - 3);
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(72 / 0.0254 + 0.5));
    device.setDotsPerMeterY(int(72 / 0.0254 + 0.5));
    const QFontMetricsF fm(f, &device);
    const QStringList widest = {"11", "432", "Петров-Водкин Кузьма"};
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(d.gridWidths[0].value(c), fm.horizontalAdvance(widest[c])) << c;
    EXPECT_GT(d.gridWidths[0].value(2), fm.horizontalAdvance(QStringLiteral("Фамилия")));
}

// A table too wide for one Word table goes on in further tables, each of
// them starting with the columns that name the rows: row n of every block
// is the same employee, by name and number.
TEST_F(WordOutput, EveryBlockStartsWithTheNameColumns)
{
    QList<FieldDef> defs{FieldDef("NOM", 'C', 3), FieldDef("LK", 'N', 5), FieldDef("FIO", 'C', 25)};
    PrintWorkFieldNames = {"NOM", "LK", "FIO"};
    PrintWorkTitles = {"№№", "Т№", "ФИО"};
    PrintWorkWidths = {24, 32, 150};
    for (int d = 1; d <= 70; ++d) {
        defs << FieldDef(QString("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
        PrintWorkFieldNames << defs.last().name;
        PrintWorkTitles << QString::number(d);
        PrintWorkWidths << 28;
    }
    QList<QVariantList> rows;
    for (const char *name : {"Сидорова Н.П.", "Кузнецов А.В."}) {
        QVariantList v{QString::number(rows.size() + 1), 101 + int(rows.size()), QString::fromUtf8(name)};
        for (int d = 1; d <= 70; ++d)
            v << "Я";
        rows << v;
    }
    table("TAB_C.DBF", defs, rows);
    PrintLines = {"@ТАБЛИЦАTAB_C.DBF"};
    const DocText d = run();
    ASSERT_GE(d.tables.size(), 2);
    QStringList days;
    for (const auto &t : d.tables) {
        ASSERT_EQ(t.size(), 3);
        EXPECT_EQ(t.at(0).mid(0, 3), QStringList({"№№", "Т№", "ФИО"}));
        EXPECT_EQ(t.at(1).mid(0, 3), QStringList({"1", "101", "Сидорова Н.П."}));
        EXPECT_EQ(t.at(2).mid(0, 3), QStringList({"2", "102", "Кузнецов А.В."}));
        days << t.at(0).mid(3);
    }
    EXPECT_EQ(days.size(), 70) << "every day once";
    EXPECT_EQ(days.first(), "1");
    EXPECT_EQ(days.last(), "70");
}
