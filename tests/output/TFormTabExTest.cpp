#include "PrintSettingsSupport.h"

#include "output/TFormTabEx.h"
#include "platform/office/OfficeZip.h"
#include "platform/office/XlsxReader.h"
#include "shell/Tzelt_o.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <random>

namespace {

struct ExcelExport : OutputFolder {
    XlsxReader book;
    void people()
    {
        table("LIST.DBF", {{"FAM", 'C', 20}, {"SUMMA", 'N', 10, 2}, {"DR", 'D'}, {"KOD", 'N', 5}},
              {{"Иванов", 100.5, QDate(1980, 5, 1), 7}, {"Петров", 20.0, QDate(), 8}});
        PrintTableFile = "LIST.DBF";
        PrintFieldNames = {"FAM", "SUMMA", "DR", "KOD"};
        PrintTitles = {"Фамилия", "Сумма", "Дата", "Код"};
        PrintWidths = {160, 80, 81, 7};
    }
    // Runs the export; false when no workbook came out.
    bool run()
    {
        TFormTabEx w;
        if (w.outputFile().isEmpty())
            return false;
        EXPECT_EQ(opened, QStringList({w.outputFile()}));
        QString error;
        EXPECT_TRUE(book.open(w.outputFile(), &error)) << error.toStdString();
        return true;
    }
    QString text(const QString &address) const
    {
        XlsxValue v;
        EXPECT_TRUE(book.cell(address, &v));
        return v.text;
    }
    XlsxValue::Kind kind(const QString &address) const
    {
        XlsxValue v;
        book.cell(address, &v);
        return v.kind;
    }
};

} // namespace

TEST_F(ExcelExport, TitlesRecordsAndEmptyTexts)
{
    people();
    ASSERT_TRUE(run()) << messages.join("; ").toStdString();
    // the empty text before stands in B1, the titles in row 2
    EXPECT_EQ(text("A2"), "Фамилия");
    EXPECT_EQ(text("D2"), "Код");
    EXPECT_EQ(kind("A2"), XlsxValue::Text);
    EXPECT_EQ(text("A3"), "Иванов");
    // numbers stay numbers, dates dates (day serial numbers)
    EXPECT_EQ(kind("B3"), XlsxValue::Number);
    EXPECT_EQ(text("B3"), "100.5");
    EXPECT_EQ(kind("C3"), XlsxValue::Number);
    EXPECT_EQ(text("C3"), QString::number(QDate(1899, 12, 30).daysTo(QDate(1980, 5, 1))));
    EXPECT_EQ(kind("D4"), XlsxValue::Number);
    EXPECT_EQ(kind("C4"), XlsxValue::Empty);
    EXPECT_EQ(text("A4"), "Петров");
    EXPECT_EQ(book.rowCount(), 4);
    // widths: the grid width divided by 8; margins and grid lines
    QByteArray sheet;
    ASSERT_TRUE(OfficeZip::readEntry(opened.at(0), "xl/worksheets/sheet1.xml", &sheet));
    EXPECT_TRUE(sheet.contains("width=\"20.") || sheet.contains("width=\"20\"")) << sheet.left(1500).toStdString();
    EXPECT_TRUE(sheet.contains("gridLines=\"1\"")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("left=\"0.41")) << sheet.toStdString(); // 30 points
    // the master lists reach the working copies
    EXPECT_EQ(PrintWorkFieldNames, PrintFieldNames);
}

TEST_F(ExcelExport, TextsBeforeAndAfterFillColumnB)
{
    people();
    const QString longLine(600, u'ж');
    PrintTextBefore = "Ведомость\r\n\r\n  итог &&0120 за май  \r\n" + longLine;
    PrintTextAfter = "ШРИФТ.РАЗМЕР.[12]&&ЦЕНТРКонец ШРИФТ.РАЗМЕР.[14]";
    ASSERT_TRUE(run()) << messages.join("; ").toStdString();
    EXPECT_EQ(text("B1"), "Ведомость");
    EXPECT_EQ(kind("B2"), XlsxValue::Empty);
    EXPECT_EQ(text("B3"), "итог " + QString(15, u' ') + " за май  ");
    EXPECT_EQ(text("B4"), QString(500, u'ж'));
    EXPECT_EQ(text("A5"), "Фамилия");
    EXPECT_EQ(text("A7"), "Петров");
    // only the first mark of a key goes
    EXPECT_EQ(text("B8"), "Конец ШРИФТ.РАЗМЕР.[14]");
    EXPECT_EQ(PrintTextBefore, QString(500, u'ж'));
    EXPECT_EQ(PrintTextAfter, "Конец ШРИФТ.РАЗМЕР.[14]");
}

TEST_F(ExcelExport, ColumnLettersGoToEZ)
{
    const QStringList letters = TFormTabEx::columnLetters();
    ASSERT_EQ(letters.size(), 156);
    EXPECT_EQ(letters.at(25), "Z");
    EXPECT_EQ(letters.at(29), "AD");
    EXPECT_EQ(letters.last(), "EZ");

    FieldDefs defs;
    QVariantList values;
    for (int i = 1; i <= 30; ++i) {
        defs << FieldDef(QString("F%1").arg(i), 'C', 4);
        values << QString("v%1").arg(i);
        PrintFieldNames << QString("F%1").arg(i);
        PrintTitles << QString("T%1").arg(i);
        PrintWidths << 40;
    }
    table("WIDE.DBF", defs, {values});
    PrintTableFile = "wide";
    ASSERT_TRUE(run()) << messages.join("; ").toStdString();
    EXPECT_EQ(text("AD2"), "T30");
    EXPECT_EQ(text("AD3"), "v30");
    EXPECT_EQ(book.columnCount(), 30);
}

TEST_F(ExcelExport, FailuresWriteNoWorkbook)
{
    people();
    const struct {
        const char *name;
        QString table, field, before;
        const char *message;
    } cases[] = {
        {"missing table", "NONE.DBF", "FAM", "", "NONE.DBF"},
        {"missing field", "LIST.DBF", "NOPE", "", "NOPE"},
        {"tab stop that is no number", "LIST.DBF", "FAM", "a&&12x4b", "12x4"},
        {"tab stop at the end", "LIST.DBF", "FAM", "a&&", "\"\" - неверное число"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        PrintTableFile = c.table;
        PrintFieldNames = {c.field};
        PrintTitles = {"Заголовок"};
        PrintWidths = {80};
        PrintTextBefore = c.before;
        EXPECT_FALSE(run());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.at(0).contains(c.message)) << messages.at(0).toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ExcelExport, MainWindowProgressFollowsTheRecords)
{
    people();
    Tzelt_o main;
    QList<int> steps;
    bool shown = false;
    QObject::connect(main.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        steps << v;
        shown = main.Panel1->isVisibleTo(&main);
    });
    ASSERT_TRUE(run()) << messages.join("; ").toStdString();
    EXPECT_EQ(main.ProgressBar1->maximum(), 2);
    EXPECT_EQ(steps.last(), 2);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(main.Panel1->isVisibleTo(&main));

    // a failed run leaves the panel hidden too
    PrintTableFile = "NONE.DBF";
    EXPECT_FALSE(run());
    EXPECT_FALSE(main.Panel1->isVisibleTo(&main));
}

// Every column comes out, each wide enough for its title and its values:
// a date in a narrow grid column is still readable.
TEST_F(ExcelExport, EveryColumnWideEnoughForItsValues)
{
    people();
    PrintWidths = {40, 20, 30, 7};
    ASSERT_TRUE(run()) << messages.join("; ").toStdString();
    EXPECT_EQ(book.columnCount(), 4);
    QByteArray sheet;
    ASSERT_TRUE(OfficeZip::readEntry(TFormTabEx::lastOutputFile(), "xl/worksheets/sheet1.xml", &sheet));
    const QString xml = QString::fromUtf8(sheet);
    QList<double> widths;
    static const QRegularExpression col(QStringLiteral("<col [^>]*min=\"(\\d+)\"[^>]*width=\"([0-9.]+)\""));
    for (auto m = col.globalMatch(xml); m.hasNext();) {
        const auto hit = m.next();
        widths << hit.captured(2).toDouble();
    }
    ASSERT_EQ(widths.size(), 4) << xml.left(600).toStdString();
    EXPECT_GE(widths[0], 8);  // "Иванов"
    EXPECT_GE(widths[1], 6);  // "100.50"
    EXPECT_GE(widths[2], 10); // a date
    EXPECT_GE(widths[3], 4);  // "Код"
}

// Where no desktop program opens the workbook, the user is told where it is.
TEST_F(ExcelExport, WithoutAProgramTheFileIsNamed)
{
    people();
    Seams::setDocumentOpener([](const QString &) { return false; });
    TFormTabEx w;
    ASSERT_FALSE(w.outputFile().isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains(QDir::toNativeSeparators(QFileInfo(w.outputFile()).absoluteFilePath())))
        << messages.at(0).toStdString();
}

// A disk that fails at any write or flush of the export: no half workbook
// is left in the output folder, and one that is there opens with every
// record; a failure says what happened, in the program's words; the
// exported table stays as it was.
TEST_F(ExcelExport, AFailingDiskLeavesNoWorkbookAndSaysWhy)
{
    people();
    const QString folder = dir.file(QStringLiteral("OUTPUT"));
    const auto left = [&] {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    QString file;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            messages.clear();
            opened.clear();
            for (const QString &f : left())
                QFile::remove(QDir(folder).filePath(f));
        },
        [&] {
            TFormTabEx w;
            file = w.outputFile();
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            DbfTable source;
            if (!source.open(dir.path(), QStringLiteral("LIST.DBF"))) {
                ++figures.unopened;
                ADD_FAILURE() << source.errorText().toStdString();
            } else {
                figures.lost += qMax(0, 2 - source.recordCount());
                EXPECT_EQ(source.recordCount(), 2);
            }
            if (!file.isEmpty()) {
                ++figures.reportedDone;
                const bool whole = book.open(file) && book.rowCount() == 4 && text("A4") == "Петров";
                figures.doneButNot += !whole;
                EXPECT_TRUE(whole) << file.toStdString();
                EXPECT_EQ(left(), QStringList({QFileInfo(file).fileName()}));
                return;
            }
            figures.failed(messages.join(u'\n'));
            ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_TRUE(messages.at(0).contains(DiskIo::errorText(fault.error))) << messages.at(0).toStdString();
            EXPECT_FALSE(messages.at(0).contains("Unknown")) << messages.at(0).toStdString();
            EXPECT_TRUE(opened.isEmpty());
            // Only a flush of the folder that failed after the workbook was
            // placed leaves one, and that one whole.
            const QStringList stays = left();
            EXPECT_LE(stays.size(), 1) << stays.join(u' ').toStdString();
            if (stays.size() == 1) {
                const bool whole = book.open(QDir(folder).filePath(stays.at(0))) && book.rowCount() == 4;
                figures.lost += !whole;
                EXPECT_TRUE(whole) << stays.at(0).toStdString();
            }
        });
    figures.print("Excel export");
}

// A number column's width from its extremes against the longest text of each
// value with two decimals: ties, carries into a new digit, negative zero and
// values that round to it, and magnitudes up to the largest double.
TEST(ExcelExportWidth, NumberWidthIsTheLongestTextOfTheColumn)
{
    const double max = std::numeric_limits<double>::max();
    const QList<QList<double>> columns = {
        {0}, {-0.0}, {-0.001}, {-0.0, 0.001}, {-0.004999, -0.0}, {-0.005}, {9.995}, {9.994999}, {99.995, 5},
        {-9.995, 10}, {0.125, 0.375}, {1e15, -1e14}, {1e20, 1e21, 1e22}, {1e300, -1e299}, {-1e300}, {5e-324},
        {max}, {-max, 1}, {123456789.125, -123456789.125}, {999.995, -999.994}, {1017.25, 1000, 5095.75},
    };
    const auto longest = [](const QList<double> &values) {
        int n = 0;
        for (double v : values)
            n = qMax(n, int(QString::number(v, 'f', 2).size()));
        return n;
    };
    for (const QList<double> &values : columns) {
        TFormTabEx::NumberWidth width;
        for (double v : values)
            width.add(v);
        EXPECT_EQ(width.length(), longest(values)) << values.first();
    }
    // Random columns over every magnitude and sign.
    std::mt19937_64 random(52);
    for (int c = 0; c < 2000; ++c) {
        QList<double> values;
        TFormTabEx::NumberWidth width;
        for (int i = 0; i < 20; ++i) {
            const double v = std::ldexp(double(random() >> 11), int(random() % 120) - 60) * (random() % 3 ? 1 : -1)
                             / 9007199254740992.0 * 1000;
            values << v;
            width.add(v);
        }
        ASSERT_EQ(width.length(), longest(values)) << values.first();
    }
    EXPECT_EQ(TFormTabEx::NumberWidth().length(), 0);
}
