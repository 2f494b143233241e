/*
 * Lays out small tables and checks the resulting page items: their texts, positions, lines, fonts
 * and colours, and how they fall on pages. Each test first writes PTAB.DBF, then sets PrintLines
 * and the other print globals, and only then calls layout(), which works from them. A table
 * directive comes in two forms: the long one from spec() carries its own fields, titles and
 * widths, while the short "@ТАБЛИЦАptab" prints from the PrintWork lists. The layout also writes
 * to those lists, so some tests check them afterwards.
 */
#include "OutputTestSupport.h"

#include <QAbstractButton>
#include <QDialog>

namespace {
// As the text of a row's first column this is a break mark, not a name; BreakMarkRows shows its
// two effects.
const QString TableBreak = QStringLiteral("ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ");

// The first four fields are the columns spec() prints. The last four are not in its field list,
// yet they steer how a row looks: separator lines, background, text colour and bold.
const FieldDefs Fields = {{"FAM", 'C', 30}, {"SUMMA", 'N', 12, 2}, {"STAVKA", 'N', 12, 2},
                          {"KOD", 'N', 5, 0}, {"LRAZDEL", 'C', 3}, {"FON", 'C', 12},
                          {"COLOR", 'C', 12}, {"JIR", 'C', 1}};

// The values go in by position, so the parameters must keep the order of Fields.
QVariantList row(const QString &fam, double sum, double stavka = 0, int kod = 0, const QString &razdel = {},
                 const QString &fon = {}, const QString &colour = {}, const QString &jir = {})
{
    return {fam, sum, stavka, kod, razdel, fon, colour, jir};
}

// The specification the run-time forms write, with optional totals.
QString spec(const QString &totals = {}, const QString &widths = "200,120,60,40")
{
    // Each list holds one entry per column, empty ones included: ",,," is four empty styles. The
    // integer column is written "stavka" although the field is STAVKA, so the tests also cover
    // matching without regard to case.
    QString s = "@ТАБЛИЦА@ВЫХОДНОЙ ФАЙЛ.PTAB.DBF@ПОЛЯ.FAM,SUMMA,STAVKA,KOD@НАЗВАНИЯ.Фамилия,Сумма,Ставка,Код"
                "@РАЗМЕР." + widths + "@ШРИФТ НАЗВАНИЕ.DejaVu Sans,DejaVu Sans,DejaVu Sans,DejaVu Sans"
                "@ШРИФТ СТИЛЬ.,,,@ШРИФТ РАЗМЕР.10,10,10,10@ЦЕЛЫЕ КОЛОНКИ.stavka@";
    // Without totals the whole "@ИТОГИ." part is left out, which is a case of its own: no
    // subtotals are printed then.
    if (!totals.isEmpty())
        s += "@ИТОГИ." + totals + "@";
    return s;
}

// Compares whole texts, so the two leading spaces of "  Итого по листу" and "  Всего" belong to
// what is looked for.
int countText(const LayoutResult &r, const QString &text)
{
    int n = 0;
    for (const PrintPage &p : r.model.pages)
        for (const PageItem &i : p.texts())
            n += i.text == text;
    return n;
}
} // namespace

using PrintTable = PrintFolder;

TEST_F(PrintTable, HeaderCellsAndNumbers)
{
    // The rows hold the edge cases: a sum to be grouped, a fraction in the integer column, a sum
    // near zero (0.00005) and a rate of exactly 0.
    table("PTAB.DBF", Fields,
          {row("Иванов", 1234.5, 1.5, 7), row("Петров", 0.00005, 3, 12), row("Сидоров", 10, 0, 3)});
    PrintLines = {"@ТЕКСТВедомость", spec()};
    const LayoutResult r = layout();
    ASSERT_EQ(r.status, LayoutResult::Status::Done) << r.error.toStdString();
    const PrintPage &p = r.model.pages.at(0);
    // grid widths as they stand, the preview's; a column pitch of width + 10
    EXPECT_EQ(PrintWorkWidths, (QList<int>{200, 120, 60, 40}));
    const PageItem *title = p.findText("Ведомость");
    // The content starts at 15, and the table follows 25 below the title's height. Lines start at
    // x 10 and texts at 15, 5 inside the cell both ways.
    const int top = 15 + title->rect.height() + 25;
    const PageItem *fam = p.findText("Фамилия");
    ASSERT_TRUE(fam);
    EXPECT_EQ(fam->rect.topLeft(), QPoint(15, top + 5));
    EXPECT_EQ(p.findText("Сумма")->rect.x(), 15 + 210);
    EXPECT_EQ(p.findText("Ставка")->rect.x(), 15 + 210 + 130);
    EXPECT_EQ(p.findText("Код")->rect.x(), 15 + 210 + 130 + 70);
    // Each pitch is the width plus 10, so the top line runs from 10 to 10 + 210 + 130 + 70 + 50 =
    // 470.
    EXPECT_EQ(linesOf(p).at(0).line, QLine(10, top, 10 + 210 + 130 + 70 + 50, top));

    // floats right-aligned in their column, money grouped with two decimals
    const PageItem *sum = p.findText("1 234.50");
    ASSERT_TRUE(sum);
    // The column's text starts at 15 + 210 = 225 and is 120 wide, so the right edge of the number
    // is at 345.
    EXPECT_EQ(sum->rect.x() + sum->rect.width(), 225 + 120);
    // an integer column in general number format, its fraction kept
    EXPECT_TRUE(p.findText("1.5"));
    EXPECT_TRUE(p.findText("3"));
    // The code of "Сидоров" also prints as "3", so it is the absence of "3.00" that shows STAVKA
    // without fixed decimals.
    EXPECT_FALSE(p.findText("3.00"));
    // near zero and zero print nothing
    EXPECT_FALSE(p.findText("0"));
    EXPECT_FALSE(p.findText("0.00"));
    // integer fields print left-aligned as their text
    EXPECT_EQ(p.findText("12")->rect.x(), 425);
    EXPECT_EQ(p.findText("Сидоров")->rect.x(), 15);
    EXPECT_LT(p.findText("Иванов")->rect.y(), p.findText("Петров")->rect.y());
    // no totals without "@ИТОГИ.", whatever was set before
    EXPECT_EQ(countText(r, "  Итого по листу"), 0);
    savePng(r, 0, "table.png");
}

TEST_F(PrintTable, TotalsPerPageAndInAll)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 120; ++i)
        rows << row(QString("Сотрудник %1").arg(i), 100, 0, i);
    table("PTAB.DBF", Fields, rows);
    PrintTotals = "1,2"; // replaced by the specification's
    // The blanks around the column numbers must not matter. "ОБЩИЕ" asks for the grand total
    // besides the page subtotals.
    PrintLines = {spec(" 1 , 2 ОБЩИЕ")};
    const LayoutResult r = layout();
    ASSERT_EQ(r.status, LayoutResult::Status::Done) << r.error.toStdString();
    ASSERT_GE(r.pageCount(), 2);
    EXPECT_EQ(countText(r, "  Итого по листу"), r.pageCount());
    EXPECT_EQ(countText(r, "  Всего"), 1);
    EXPECT_TRUE(r.model.pages.last().findText("  Всего"));
    EXPECT_TRUE(r.model.pages.last().findText("12 000.00"));
    // every row once; the page subtotals add up to the grand total
    double subtotal = 0;
    // Counted over all pages, so a row lost or repeated at a page break shows up as a number other
    // than 120.
    int printed = 0;
    for (const PrintPage &p : r.model.pages) {
        EXPECT_TRUE(p.findText("Фамилия")) << "header on page " << p.number;
        const QList<PageItem> texts = p.texts();
        for (int k = 0; k < texts.size(); ++k) {
            if (texts.at(k).text.startsWith("Сотрудник "))
                ++printed;
            if (texts.at(k).text == "  Итого по листу")
                subtotal += QString(texts.at(k + 1).text).remove(' ').toDouble();
        }
    }
    EXPECT_EQ(printed, 120);
    EXPECT_DOUBLE_EQ(subtotal, 12000);
    // the header of a continued page starts at the content top
    EXPECT_EQ(linesOf(r.model.pages.at(1)).at(0).line.y1(), 15);
    savePng(r, 0, "totals-1.png");
    savePng(r, r.pageCount() - 1, "totals-last.png");
}

TEST_F(PrintTable, BreakMarkRows)
{
    // The mark stands in the middle with a sum of its own, 7, so that the totals tell whether its
    // row was counted.
    table("PTAB.DBF", Fields, {row("первый", 5), row(TableBreak, 7), row("третий", 11)});
    PrintLines = {spec()};
    LayoutResult r = layout();
    // without totals: the page breaks before the row, which prints as it is
    ASSERT_EQ(r.pageCount(), 2);
    EXPECT_TRUE(r.model.pages.at(0).findText("первый"));
    EXPECT_TRUE(r.model.pages.at(1).findText(TableBreak));
    EXPECT_TRUE(r.model.pages.at(1).findText("третий"));

    // with totals: the row is not printed, the subtotal takes its place
    PrintLines = {spec("1,2 ОБЩИЕ")};
    r = layout();
    ASSERT_EQ(r.pageCount(), 1);
    const PrintPage &p = r.model.pages.at(0);
    EXPECT_FALSE(p.findText(TableBreak));
    EXPECT_EQ(countText(r, "  Итого по листу"), 2);
    EXPECT_TRUE(p.findText("5.00"));  // subtotal of the rows before the mark
    EXPECT_TRUE(p.findText("11.00")); // subtotal after it
    // 5 + 7 + 11 = 23, while the two subtotals come to 16: the marked row's 7 is in the grand
    // total only.
    EXPECT_TRUE(p.findText("23.00")); // the grand total sums the marked row too
}

TEST_F(PrintTable, SeparatorColourAndBoldRows)
{
    // One row for each effect: "2-" asks for two separator lines, then come a background with a
    // text colour, and the bold mark "*". The first row stays plain for comparison.
    table("PTAB.DBF", Fields,
          {row("до", 1), row("", 0, 0, 0, "2-"), row("цвет", 2, 0, 0, "", "красный", "синий"),
           row("жирный", 3, 0, 0, "", "", "", "*")});
    PrintLines = {spec()};
    const LayoutResult r = layout();
    const PrintPage &p = r.model.pages.at(0);
    const int before = p.findText("до")->rect.y();
    const int after = p.findText("цвет")->rect.y();
    QList<int> band;
    for (const PageItem &l : linesOf(p))
        if (l.line.y1() == l.line.y2() && l.line.y1() > before && l.line.y1() < after)
            band << l.line.y1();
    // the line under "до", then two lines a pen's width (4) apart
    ASSERT_EQ(band.size(), 3);
    // Starts at 2 because the first gap, from the row's own line to the separator, is not a pen's
    // width by rule.
    for (int k = 2; k < band.size(); ++k)
        EXPECT_EQ(band.at(k) - band.at(k - 1), 4);
    const PageItem *coloured = p.findText("цвет");
    EXPECT_EQ(coloured->colour, QColor(Qt::blue));
    bool redRow = false;
    for (const PageItem &i : p.items)
        redRow |= i.kind == PageItem::Kind::Rect && i.fill == QColor(Qt::red);
    EXPECT_TRUE(redRow);
    // Bold alone leaves the text black, and it covers the whole row, the sum as well as the name.
    EXPECT_EQ(p.findText("жирный")->colour, QColor(Qt::black));
    EXPECT_TRUE(p.findText("жирный")->font.bold());
    EXPECT_TRUE(p.findText("3.00")->font.bold());
    EXPECT_FALSE(p.findText("до")->font.bold());
    savePng(r, 0, "rows.png");
}

TEST_F(PrintTable, AColumnModelJobAndItsSettings)
{
    // No specification here: fields, titles, widths and fonts come from the lists below, which
    // need one entry per column.
    table("PTAB.DBF", Fields, {row("Иванов", 10), row("Петров", 20)});
    PrintWorkFieldNames = {"FAM", "SUMMA"};
    PrintWorkTitles = {"Фамилия", ""};
    PrintWorkWidths = {100, 80};
    PrintWorkStyleCodes = {"", ""};
    PrintWorkFontNames = {"DejaVu Sans", "DejaVu Sans"};
    PrintWorkFontSizes = {10, 10};
    PrintTitleFontStyle = 1;
    PrintTotals = "1,2";
    // The bracketed settings are taken out of the text line and act on the table after it: size 12
    // replaces the lists' 10, and the heading gets 14.
    PrintLines = {"@ТЕКСТШРИФТ ТАБЛИЦЫ.РАЗМЕР.[12]ШРИФТ ТАБЛИЦЫ.СТИЛЬ.[Наклонный]"
                  "ШРИФТ ЗАГОЛОВКА ТАБЛИЦЫ.РАЗМЕР.[14]КООРДИНАТА ТАБЛИЦЫ.X.[100]Список",
                  "@ТАБЛИЦАptab", "@ТЕКСТпосле", "@ТАБЛИЦАptab"};
    const LayoutResult r = layout();
    ASSERT_EQ(r.status, LayoutResult::Status::Done) << r.error.toStdString();
    const PrintPage &p = r.model.pages.at(0);
    // the lists as they stand, though two tables print from them
    EXPECT_EQ(PrintWorkWidths, (QList<int>{100, 80}));
    EXPECT_EQ(PrintWorkFontSizes, (QList<int>{12, 12}));
    EXPECT_EQ(PrintWorkStyleCodes, (QStringList{"N", "N"}));
    const PageItem *title = p.findText("Фамилия");
    // 15 + 100 = 115.
    EXPECT_EQ(title->rect.x(), 115); // moved by the table coordinate
    EXPECT_EQ(title->font.pointSize(), 14);
    EXPECT_TRUE(title->font.bold());
    EXPECT_TRUE(p.findText("Иванов")->font.italic());
    EXPECT_EQ(p.findText("Иванов")->font.pointSize(), 12);
    EXPECT_EQ(p.findText("после")->rect.x(), 10); // and back afterwards
    // PrintTotals counts here, as no specification replaces it. Each table sums for itself, 10 +
    // 20 = 30, and without "ОБЩИЕ" there is no grand total.
    EXPECT_EQ(countText(r, "  Итого по листу"), 2);
    EXPECT_EQ(countText(r, "  Всего"), 0);
    EXPECT_EQ(countText(r, "30.00"), 2);
    // the second table has no coordinate of its own
    QList<int> famX;
    for (const PageItem &i : p.texts())
        if (i.text == "Фамилия")
            famX << i.rect.x();
    EXPECT_EQ(famX, (QList<int>{115, 15}));
}

TEST_F(PrintTable, ColumnFitAndPreviewWidths)
{
    table("PTAB.DBF", Fields, {row("Длинная фамилия сотрудника", 1234567.25)});
    PrintLines = {spec("1,2")};
    CompressColumns = 1;
    LayoutResult r = layout();
    // p and fam point into r, so they may be used only until r is assigned again below.
    const PrintPage &p = r.model.pages.at(0);
    const PageItem *fam = p.findText("Длинная фамилия сотрудника");
    ASSERT_TRUE(fam);
    // The fit replaces the given 200 by the width of the longest text and stores it in the list;
    // the next column follows 10 further on.
    EXPECT_EQ(PrintWorkWidths.at(0), fam->rect.width());
    EXPECT_EQ(p.findText("Сумма")->rect.x(), 15 + fam->rect.width() + 10);

    // without the fit the preview and the printer take the widths as they stand
    CompressColumns = 0;
    r = layout(LayoutMode::Preview);
    EXPECT_EQ(r.model.pages.at(0).findText("Сумма")->rect.x(), 15 + 210);
    r = layout(LayoutMode::Printer);
    EXPECT_EQ(r.model.pages.at(0).findText("Сумма")->rect.x(), 15 + 210);
}

TEST_F(PrintTable, TheWidthQuestion)
{
    table("PTAB.DBF", Fields, {row("А", 1)});
    // The first table takes 800 + 400 + 60 + 40 and four gaps of 10, 1340 in all, the second 1440;
    // both are too wide for the page.
    PrintLines = {spec({}, "800,400,60,40"), "@ТЕКСТмежду", spec({}, "900,400,60,40")};
    QStringList asked;
    // The answerer keeps a reference to asked and notes every dialog, even one without the wanted
    // button.
    auto answer = [&asked](const char *button) {
        SystemWindow::setDialogAnswerer([&asked, button](QDialog *d) {
            asked << d->windowTitle();
            if (auto *b = d->findChild<QAbstractButton *>(QLatin1String(button)))
                b->click();
        });
    };
    answer("BitBtn2"); // "  Отказаться  "
    LayoutResult r = layout();
    EXPECT_EQ(r.status, LayoutResult::Status::Refused);
    EXPECT_EQ(r.pageCount(), 0);
    // One refusal ends the whole job: the second wide table is not asked about and no page comes
    // out.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(DialogLine1, "Ширина выводимого документа больше");

    asked.clear();
    answer("BitBtn1");
    r = layout();
    EXPECT_EQ(r.status, LayoutResult::Status::Done);
    EXPECT_EQ(asked.size(), 2); // once per wide table, before anything prints
    // the preview never asks
    asked.clear();
    EXPECT_EQ(layout(LayoutMode::Preview).status, LayoutResult::Status::Done);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(PrintTable, MissingTableOrFieldStopsWithAMessage)
{
    PrintLines = {"@ТАБЛИЦАnet.dbf"};
    // A valid field list, so that the missing file is the only reason to fail.
    PrintWorkFieldNames = {"FAM"};
    LayoutResult r = layout();
    EXPECT_EQ(r.status, LayoutResult::Status::Failed);
    EXPECT_TRUE(r.error.contains("net.dbf")) << r.error.toStdString();

    table("PTAB.DBF", Fields, {row("А", 1)});
    PrintLines = {"@ТАБЛИЦАPTAB", "@ТЕКСТ"};
    // One known field and one unknown: a single missing field stops the job, and the message names
    // it.
    PrintWorkFieldNames = {"FAM", "NETU"};
    r = layout();
    EXPECT_EQ(r.status, LayoutResult::Status::Failed);
    EXPECT_TRUE(r.error.contains("NETU")) << r.error.toStdString();

    // A totals column that is not a number fails too, although table and fields are all there.
    PrintLines = {spec("x,2")};
    r = layout();
    EXPECT_EQ(r.status, LayoutResult::Status::Failed);
}
