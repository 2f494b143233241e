/*
 * Sets the job globals, runs the layout through the fixture's layout() and compares the resulting
 * page model with positions worked out by hand. Nothing is painted for these checks; only the
 * saved PNGs are rendered, for looking at. The job lives in global variables, so a test fills them
 * before each layout() call, and a second call in the same test sees what was set before it plus
 * the new changes. Most expected numbers start from the origin (10, 15) of a first page and from
 * the text height the layout itself reports.
 */
#include "OutputTestSupport.h"

#include "shell/TFormVopr.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>

namespace {
const QString Break = QStringLiteral("ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ");

// Width of a text in the font of an item, as the layout measured it.
int widthIn(const QFont &f, const QString &text, int dpi = 144)
{
    // Font metrics depend on the resolution of the device, so a one-pixel image carries it: 144 /
    // 0.0254 + 0.5 gives 5669 dots per metre. With the screen's own resolution the widths would
    // differ from the layout's.
    QImage device(1, 1, QImage::Format_RGB32);
    const int dpm = int(dpi / 0.0254 + 0.5);
    device.setDotsPerMeterX(dpm);
    device.setDotsPerMeterY(dpm);
    return QFontMetrics(f, &device).horizontalAdvance(text);
}

QString pagesOf(const QString &prefix, int count)
{
    // The break mark has to stand on a line of its own, hence "^" on both sides: a count of 2
    // gives prefix1^mark^prefix2, which lays out as two pages.
    QStringList parts;
    for (int i = 1; i <= count; ++i)
        parts << prefix + QString::number(i);
    return parts.join(u'^' + Break + u'^');
}
} // namespace

using PrintEngine = PrintFolder;

TEST_F(PrintEngine, TextBlocksRunDownFromTheOrigin)
{
    PrintLines = {"@ТЕКСТПривет\r\nМир", "", "ничего", "@ТЕКСТДалее"};
    const LayoutResult r = layout();
    ASSERT_EQ(r.status, LayoutResult::Status::Done) << r.error.toStdString();
    ASSERT_EQ(r.pageCount(), 1);
    const PrintPage &p = r.model.pages.at(0);
    const PageItem *a = p.findText("Привет");
    const PageItem *b = p.findText("Мир");
    const PageItem *c = p.findText("Далее");
    ASSERT_TRUE(a && b && c);
    // The line height is read from the result, so the expected positions hold for whatever metrics
    // the installed font has.
    const int h = a->rect.height();
    // origin 10, content top trunc(10 x 1.5); one text height per line, 25 after a block
    EXPECT_EQ(a->rect.topLeft(), QPoint(10, 15));
    EXPECT_EQ(b->rect.topLeft(), QPoint(10, 15 + h));
    // Two lines of the first block and its gap come before this one. The two skipped elements in
    // between must add neither a line nor a gap.
    EXPECT_EQ(c->rect.topLeft(), QPoint(10, 15 + 2 * h + 25));
    EXPECT_EQ(p.texts().size(), 3); // the elements without a keyword print nothing
    savePng(r, 0, "text.png");
}

TEST_F(PrintEngine, AnEmptyTextPrintsOneEmptyLineAndTheGap)
{
    PrintLines = {"@ТЕКСТ", "@ТЕКСТпосле"};
    const LayoutResult r = layout();
    const PageItem *after = r.model.pages.at(0).findText("после");
    ASSERT_TRUE(after);
    // The empty line is as high as this text because both blocks use the default font, so one
    // height can stand for the other.
    EXPECT_EQ(after->rect.y(), 15 + after->rect.height() + 25);
}

TEST_F(PrintEngine, IndentsMoveTheOrigin)
{
    PrintLeftIndentCm = 1;
    PrintTopIndentCm = 2;
    PrintLines = {"@ТЕКСТА"};
    const LayoutResult r = layout();
    EXPECT_EQ(r.model.pages.at(0).findText("А")->rect.topLeft(), QPoint(55, 150)); // 10 + 45; trunc(100 x 1.5)
    EXPECT_EQ(PrintOriginX, 55);
    // The layout leaves the origin it used in these globals: 10 + 2 x 45 = 100, before the factor
    // 1.5 is applied to the content top.
    EXPECT_EQ(PrintOriginY, 100);
}

TEST_F(PrintEngine, LayoutMarks)
{
    PrintLines = {"@ТЕКСТСлово&&0800   123\r\n&&ЦЕНТРЗаголовок\r\nлево&&ПРАВОправо&&0300три",
                  "@ТЕКСТКООРДИНАТА.X.[100]КООРДИНАТА.Y.[200]Тут&&0050   там"};
    const LayoutResult r = layout();
    ASSERT_EQ(r.status, LayoutResult::Status::Done) << r.error.toStdString();
    const PrintPage &p = r.model.pages.at(0);
    EXPECT_EQ(p.findText("Слово")->rect.x(), 10);
    EXPECT_EQ(p.findText("123")->rect.x(), 810);
    const PageItem *centre = p.findText("Заголовок");
    ASSERT_TRUE(centre);
    // The centring measures the text with trailing blanks and uses the whole width of 1200,
    // without adding the origin, so the word sits a little left of the true middle.
    EXPECT_EQ(centre->rect.x(), (1200 - widthIn(centre->font, "Заголовок      ")) / 2);
    const PageItem *right = p.findText("право");
    ASSERT_TRUE(right);
    // Right-aligned text ends 10 units before the page edge at 1200.
    EXPECT_EQ(right->rect.x(), 1200 - (right->rect.width() + 10));
    EXPECT_EQ(p.findText("лево")->rect.x(), 10);
    // Marks are absolute within the line: this one goes back to 10 + 300 although the text before
    // it already stands at the right edge.
    EXPECT_EQ(p.findText("три")->rect.x(), 310);
    // marks count from the block's position
    EXPECT_EQ(p.findText("Тут")->rect.topLeft(), QPoint(110, 215));
    // The block starts at 10 + 100, and its mark adds 50 to that. Its top is 15 + 200, whatever
    // the three lines of the first block took up.
    EXPECT_EQ(p.findText("там")->rect.topLeft(), QPoint(160, 215));
    savePng(r, 0, "marks.png");
}

TEST_F(PrintEngine, FontsOfLinesAndBlocks)
{
    PrintSizeAdd = 2;
    PrintLines = {"@ТЕКСТШРИФТ.РАЗМЕР.[12]ШРИФТ.СТИЛЬ.[Наклонный]один\r\nШРИФТ.СТИЛЬ.[Жирный]два\r\n"
                  "ШРИФТ.СТИЛЬ.[Полужирный]ШРИФТ.НАЗВАНИЕ.[DejaVu Serif]три",
                  "@ТЕКСТчетыре"};
    LayoutResult r = layout();
    const PrintPage &p = r.model.pages.at(0);
    EXPECT_EQ(p.findText("один")->font.pointSize(), 14); // 12 + the increment
    EXPECT_TRUE(p.findText("один")->font.italic());
    // an unknown style name leaves the style alone; settings hold for the next lines
    EXPECT_TRUE(p.findText("два")->font.italic());
    EXPECT_EQ(p.findText("два")->font.pointSize(), 14);
    EXPECT_TRUE(p.findText("три")->font.bold());
    // A known style replaces the one before it and is not added to it, so the italic of the
    // earlier lines is gone.
    EXPECT_FALSE(p.findText("три")->font.italic());
    EXPECT_EQ(p.findText("три")->font.family(), "DejaVu Serif");
    // the next block starts again from the interface font, size 10
    EXPECT_EQ(p.findText("четыре")->font.pointSize(), 10);
    // The increment of 2 belongs to sizes given by a setting: the default size above stays 10 and
    // does not become 12.
    EXPECT_FALSE(p.findText("четыре")->font.bold());
    EXPECT_EQ(p.findText("четыре")->font.family(), "DejaVu Sans");

    // the fixed print font overrides every setting
    PrintFixedFontSize = 16;
    PrintFixedFontStyle = "Полужир.Наклон.";
    PrintFixedFontName = "DejaVu Sans Mono";
    // This assignment replaces the pages p refers to, so p must not be used from here on; the loop
    // goes through r again.
    r = layout();
    for (const PageItem &i : r.model.pages.at(0).texts()) {
        EXPECT_EQ(i.font.pointSize(), 16) << i.text.toStdString();
        EXPECT_TRUE(i.font.bold() && i.font.italic()) << i.text.toStdString();
        EXPECT_EQ(i.font.family(), "DejaVu Sans Mono");
    }
}

TEST_F(PrintEngine, PageBreakMarkAndPageNumbers)
{
    PrintLines = {"@ТЕКСТКООРДИНАТА.X.[300]а^" + Break + "^б", "@ТЕКСТ@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ.", "@ТЕКСТв",
                  "@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ."};
    LayoutResult r = layout();
    // The mark works as a line inside a block and also as the text of a block, with "@" and a full
    // stop around it. The last element has no text keyword, so it opens no fourth page.
    ASSERT_EQ(r.pageCount(), 3);
    const PageItem *b = r.model.pages.at(1).findText("б");
    ASSERT_TRUE(b);
    // the break line takes one text height at the top; the block's position is gone
    EXPECT_EQ(b->rect.topLeft(), QPoint(15, 20 + b->rect.height()));
    EXPECT_EQ(r.model.pages.at(0).findText("а")->rect.x(), 310);
    EXPECT_FALSE(r.model.pages.at(1).findText(Break));
    EXPECT_TRUE(r.model.pages.at(2).findText("в"));

    PageNumbering = 1;
    r = layout();
    ASSERT_EQ(r.pageCount(), 3);
    EXPECT_FALSE(r.model.pages.at(0).findText("- 1 -"));
    // The band takes 25 units: the text moves from 15 down to 40.
    EXPECT_EQ(r.model.pages.at(0).findText("а")->rect.y(), 40); // the band is reserved on page 1 too
    const PageItem *number = r.model.pages.at(1).findText("- 2 -");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->rect.topLeft(), QPoint(600, 15));
    EXPECT_EQ(number->font.pointSize(), 8);
    EXPECT_TRUE(number->font.bold());
    EXPECT_FALSE(r.model.pages.at(1).findText("б")->font.bold()); // the font comes back
    EXPECT_TRUE(r.model.pages.at(2).findText("- 3 -"));
}

TEST_F(PrintEngine, PageRange)
{
    PrintLines = {"@ТЕКСТ" + pagesOf("стр", 5)};
    struct Case {
        // Zero leaves that end of the range open.
        int from, to;
        QList<int> pages;
    };
    // A start beyond the last page, as in 9 of 5, is ignored and the whole job comes out.
    const Case cases[] = {
        {0, 0, {1, 2, 3, 4, 5}}, {3, 0, {3, 4, 5}}, {0, 2, {1, 2}},
        {2, 4, {2, 3, 4}},       {9, 0, {1, 2, 3, 4, 5}}, {1, 1, {1}},
    };
    for (const Case &c : cases) {
        PrintFromPage = c.from;
        PrintToPage = c.to;
        const LayoutResult r = layout();
        QList<int> numbers;
        for (const PrintPage &p : r.model.pages) {
            // Pages keep the number they have in the full job, so a range from 3 starts with
            // number 3 and not with 1.
            numbers << p.number;
            EXPECT_TRUE(p.findText("стр" + QString::number(p.number)));
        }
        EXPECT_EQ(numbers, c.pages) << c.from << "-" << c.to;
    }
    // the preview pays no attention to the range; it counts at most its limit
    PrintFromPage = 3;
    EXPECT_EQ(layout(LayoutMode::Preview, false, 0).pageCount(), 5);
    // A limit of 0, as in the call above, means no limit.
    EXPECT_EQ(layout(LayoutMode::Preview, false, 4).pageCount(), 4);
}

TEST_F(PrintEngine, SecondCopyGoesIntoTheLowerHalf)
{
    PrintLines = {"@ТЕКСТА", "@ВТОРОЙ ЭКЗЕМПЛЯР", "@ТЕКСТБ", "@ТЕКСТ" + Break + "^В"};
    LayoutResult r = layout();
    ASSERT_EQ(r.pageCount(), 2);
    // The lower copy starts 814 + 40 = 854 units below the normal top, at 869, and does not depend
    // on how far the first copy reached.
    EXPECT_EQ(r.model.pages.at(0).findText("Б")->rect.topLeft(), QPoint(10, 15 + 814 + 40));
    // the offset stays on later pages
    EXPECT_EQ(r.model.pages.at(1).findText("В")->rect.y(), 15 + 854 + 5 + r.model.pages.at(1).findText("В")->rect.height());
    EXPECT_EQ(SecondCopyOffset, 854);
    // the preview shows the sheet as it prints, both copies
    const LayoutResult shown = layout(LayoutMode::Preview);
    ASSERT_EQ(shown.pageCount(), 2);
    // Texts are compared together with their positions, so a preview that dropped the offset would
    // fail here.
    EXPECT_EQ(textsAt(shown.model.pages.at(0)), textsAt(r.model.pages.at(0)));
}

TEST_F(PrintEngine, FramesAndPictures)
{
    picture("logo.png", 40, 20);
    // The picture is named in capitals while the file is in small letters: the lookup must not
    // depend on case.
    PrintLines = {"@ТЕКСТКООРДИНАТА.Y.[500]текст", "@РАМКА[100,200,300,40]", "@РИСУНОК[100,300,200,100,LOGO.PNG]"};
    LayoutResult r = layout();
    ASSERT_EQ(r.status, LayoutResult::Status::Done) << r.error.toStdString();
    const QList<PageItem> frame = linesOf(r.model.pages.at(0));
    ASSERT_EQ(frame.size(), 4);
    // The four sides run clockwise from the top left corner. With the origin added, the left edge
    // is 10 + 100, the top 15 + 200, the right 110 + 300 and the bottom 215 + 40.
    EXPECT_EQ(frame.at(0).line, QLine(110, 215, 410, 215));
    EXPECT_EQ(frame.at(1).line, QLine(410, 215, 410, 255));
    EXPECT_EQ(frame.at(2).line, QLine(410, 255, 110, 255));
    EXPECT_EQ(frame.at(3).line, QLine(110, 255, 110, 215));
    EXPECT_EQ(frame.at(0).penWidth, 4); // the preview's pen
    const PageItem &pic = r.model.pages.at(0).items.last();
    ASSERT_EQ(pic.kind, PageItem::Kind::Picture);
    // The 40 x 20 image is stretched to the size given in the element.
    EXPECT_EQ(pic.rect, QRect(110, 315, 200, 100));
    // neither moves the cursor
    EXPECT_EQ(r.model.pages.at(0).findText("текст")->rect.y(), 515);
    savePng(r, 0, "frame.png");

    // the calibration table stretches the far corner of frames
    table("PrintGkf.DBF", {{"KFSL", 'N', 10, 4}, {"KFST", 'N', 10, 4}, {"TKFH", 'N', 10, 4}, {"TKFW", 'N', 10, 4}},
          {{1.0, 1.0, 1.0, 2.0}});
    // Only the last factor differs from 1. It acts on the far edge measured from the origin, (100
    // + 300) x 2 + 10 = 810, while the left edge stays at 110.
    r = layout();
    EXPECT_EQ(linesOf(r.model.pages.at(0)).at(0).line, QLine(110, 215, 810, 215));
    // the preview reads no calibration, the pen is the same
    r = layout(LayoutMode::Preview);
    EXPECT_EQ(linesOf(r.model.pages.at(0)).at(0).line, QLine(110, 215, 410, 215));
    EXPECT_EQ(linesOf(r.model.pages.at(0)).at(0).penWidth, 4);
}

TEST_F(PrintEngine, AMissingPictureStopsWithAMessage)
{
    PrintLines = {"@ТЕКСТА", "@РИСУНОК[0,0,10,10,net.bmp]"};
    const LayoutResult r = layout();
    // The layout reports the failure in its result and does not throw, so a caller has to look at
    // the status before using the pages.
    EXPECT_EQ(r.status, LayoutResult::Status::Failed);
    EXPECT_TRUE(r.error.contains("net.bmp")) << r.error.toStdString();
}

TEST_F(PrintEngine, Logo)
{
    picture("firm.png", 100, 50);
    LogoFile = "FIRM.png";
    PrintLines = {"@ТЕКСТА"};
    // The single item is the text; a file name alone brings no logo.
    EXPECT_TRUE(layout().model.pages.at(0).items.size() == 1); // not asked for
    PrintLogoOn = 1;
    LayoutResult r = layout();
    ASSERT_EQ(r.model.pages.at(0).items.first().kind, PageItem::Kind::Picture);
    // The logo keeps its own size of 100 x 50 and stands 30 units from the chosen edge, here with
    // its left side at 1070.
    EXPECT_EQ(r.model.pages.at(0).items.first().rect, QRect(1200 - 30 - 100, 10, 100, 50));
    LogoOnLeft = 1;
    r = layout();
    EXPECT_EQ(r.model.pages.at(0).items.first().rect, QRect(30, 10, 100, 50));
    // an empty job still gives one page, with the logo
    PrintLines.clear();
    r = layout();
    ASSERT_EQ(r.pageCount(), 1);
    EXPECT_EQ(r.model.pages.at(0).items.size(), 1);
}

// The title a job is printed by: its first line that says something, its
// settings and marks left out; the table's name without text; a word at least.
TEST_F(PrintEngine, AJobIsTitledByItsFirstTextLine)
{
    // In the second case the frame, the settings and the blank line are passed over, the first
    // letter becomes a capital and the double blank shrinks to one. In the third the right-align
    // mark turns into a blank between the words. A break line is no title either. A table gives
    // its file name without folder and extension, but a full table specification does not.
    const struct {
        QStringList lines;
        const char *title;
    } cases[] = {
        {{"@ТЕКСТ Ведомость ", "@ТЕКСТДругое"}, "Ведомость"},
        {{"@РАМКА[0,0,10,10]", "@ТЕКСТШРИФТ.РАЗМЕР.[14]КООРДИНАТА.Y.[100]^  ^&&ЦЕНТРОтчет  о выплатах"}, "Отчет о выплатах"},
        {{"@ТЕКСТ&&0100Итого&&ПРАВОза май"}, "Итого за май"},
        {{"@ТЕКСТ" + Break + "^Вторая"}, "Вторая"},
        {{"@ТЕКСТ", "@ТАБЛИЦАdata/pers.dbf"}, "pers"},
        {{"@ТАБЛИЦА@ВЫХОДНОЙ ФАЙЛ.otch@ПОЛЯ.FAM@"}, "Печать"},
        {{}, "Печать"},
    };
    for (const auto &c : cases) {
        PrintLines = c.lines;
        EXPECT_EQ(PrintJobTitle(), QString::fromUtf8(c.title)) << c.lines.join(u'|').toStdString();
    }
}
