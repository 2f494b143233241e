/*
 * Runs print jobs to their two outputs, a PDF written through QPrinter and the preview window, and
 * checks both from the outside. The PDF tests count the pages of the written file or read its text
 * back. The preview tests click the tool buttons and look at the shown page, the zoom, the labels
 * and single pixels. The window lays the job out while it is being constructed, so the job globals
 * must be set before it is created. Messages are collected by the fixture's handler and do not
 * open a dialog.
 */
#include "OutputTestSupport.h"

#include "output/TFormFilV.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include "support/OfficeSuite.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

namespace {
const QString Break = QStringLiteral("ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ");

// Gives a complete text element, keyword included, so it can be put into PrintLines as it is.
QString pagesOf(int count)
{
    QStringList parts;
    for (int i = 1; i <= count; ++i)
        parts << "Страница " + QString::number(i);
    return "@ТЕКСТ" + parts.join(u'^' + Break + u'^');
}

// Returns -1 when the file cannot be opened or does not start like a PDF, which keeps a failed
// print apart from one with no pages.
int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    if (!pdf.startsWith("%PDF"))
        return -1;
    // The character after "Page" must not be "s", or the "/Type /Pages" node of the page tree
    // would be counted as a page too.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
    // search.
    return int(QString::fromLatin1(pdf).count(page));
}

// A QPrinter cannot be copied, so the caller owns it and hands it in to be set up.
void pdfPrinter(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
}
} // namespace

using PrintToPdf = PrintFolder;
using Preview = PrintFolder;

TEST_F(PrintToPdf, PrintsTheJobPageByPage)
{
    table("PTAB.DBF", {{"FAM", 'C', 20}, {"SUMMA", 'N', 12, 2}}, {{"Иванов", 1500.0}, {"Петров", 250.5}});
    PrintLines = {"@ТЕКСТ&&ЦЕНТРВедомость^Слово&&0800   123", "@ТАБЛИЦА@ВЫХОДНОЙ ФАЙЛ.ptab@ПОЛЯ.FAM,SUMMA"
                  "@НАЗВАНИЯ.Фамилия,Сумма@РАЗМЕР.200,120@ШРИФТ НАЗВАНИЕ.DejaVu Sans,DejaVu Sans@ШРИФТ СТИЛЬ.,"
                  "@ШРИФТ РАЗМЕР.10,10@ИТОГИ.1,2 ОБЩИЕ@",
                  "@ТЕКСТ" + Break + "^Вторая страница", "@РАМКА[0,100,1180,200]"};
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, dir.file("out.pdf"));

    // the printer's page is the preview's: one unit a logical unit, the
    // grid widths as they stand
    const LayoutResult r = LayoutPrintJob(LayoutTarget::forPrinter(printer), LayoutMode::Printer);
    ASSERT_EQ(r.status, LayoutResult::Status::Done) << r.error.toStdString();
    ASSERT_EQ(r.pageCount(), 2);
    // The logical page is narrower than the 1200 units of the logical page used in the layout
    // tests, because it is taken from the printer.
    EXPECT_EQ(r.model.pageWidth, 1120);
    EXPECT_EQ(r.model.pageHeight, 1628);
    EXPECT_EQ(r.model.sx, 1.0);
    // The position mark is not rescaled for the printer: it is 800 plus the origin of 10, the same
    // as on the logical page.
    EXPECT_EQ(r.model.pages.at(0).findText("123")->rect.x(), 800 + PrintOriginX);
    EXPECT_EQ(PrintOriginX, 10);
    EXPECT_EQ(PrintWorkWidths.at(0), 200);
    // painted as large as the printable area holds it
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const double k = PageScale(r.model, area.size());
    // The smaller of the two ratios wins, so the page keeps its proportions and neither side runs
    // over the printable area. The small allowances in the next checks are for floating-point
    // rounding.
    EXPECT_NEAR(k, std::min(area.width() / 1120.0, area.height() / 1628.0), 1e-9);
    EXPECT_LE(1628 * k, area.height() + 1e-6);
    EXPECT_LE(1120 * k, area.width() + 1e-6);

    // The layout above has filled the job globals, its working column lists among them, so the
    // next job starts from a clean state.
    ResetPrintJob();
    PrintLines = {"@ТЕКСТ&&ЦЕНТРВедомость^Слово&&0800   123", "@ТЕКСТ" + Break + "^Вторая страница"};
    // Constructing the object does the whole printing: the result can be asked for at once, and
    // the window is never shown.
    TFormPrnTabl engine(&printer);
    EXPECT_TRUE(engine.printed());
    EXPECT_EQ(engine.windowTitle(), "Печать таблицы");
    EXPECT_FALSE(engine.isVisible());
    EXPECT_EQ(pdfPages(dir.file("out.pdf")), 2);
    EXPECT_TRUE(messages.isEmpty());
}

// The PDF the print engine writes reads back in poppler's pdftotext: the
// texts, the table's titles and values, the second page on its own.
TEST_F(PrintToPdf, PdfTextReadsBackInPdftotext)
{
    // The tool is an optional program of the machine, so its absence skips the test and does not
    // fail it.
    if (OfficeSuite::pdftotext().isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    table("PTAB.DBF", {{"FAM", 'C', 20}, {"SUMMA", 'N', 12, 2}}, {{"Иванов", 1500.0}, {"Петров", 250.5}});
    PrintLines = {"@ТЕКСТ&&ЦЕНТРВедомость", "@ТАБЛИЦА@ВЫХОДНОЙ ФАЙЛ.ptab@ПОЛЯ.FAM,SUMMA"
                  "@НАЗВАНИЯ.Фамилия,Сумма@РАЗМЕР.200,120@ШРИФТ НАЗВАНИЕ.DejaVu Sans,DejaVu Sans@ШРИФТ СТИЛЬ.,"
                  "@ШРИФТ РАЗМЕР.10,10@",
                  "@ТЕКСТ" + Break + "^Вторая страница"};
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, dir.file("read.pdf"));
    TFormPrnTabl engine(&printer);
    ASSERT_TRUE(engine.printed());
    // pdftotext ends each page with a form feed; skipping empty parts drops the piece after the
    // last one.
    const QStringList pages = OfficeSuite::pdfText(dir.file("read.pdf")).split(u'\f', Qt::SkipEmptyParts);
    // The pages are indexed below, so the test has to stop here if there are fewer than two.
    ASSERT_GE(pages.size(), 2);
    for (const char *word : {"Ведомость", "Фамилия", "Сумма", "Иванов", "Петров", "1 500.00", "250.50"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(word))) << word << "\n" << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains("Вторая страница")) << pages[1].toStdString();
    EXPECT_FALSE(pages[0].contains("Вторая страница"));
}

TEST_F(PrintToPdf, PageRangeAndFailures)
{
    PrintLines = {pagesOf(5)};
    PrintFromPage = 3;
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, dir.file("range.pdf"));
    ASSERT_TRUE(PrintJobOnPrinter(printer));
    // Starting at page 3 of 5 leaves pages 3, 4 and 5.
    EXPECT_EQ(pdfPages(dir.file("range.pdf")), 3);

    // a missing picture prints nothing and says why
    PrintLines = {"@ТЕКСТА", "@РИСУНОК[0,0,10,10,nofile.bmp]"};
    // A second printer with its own file, so the check for a missing file is not met by the PDF
    // written above.
    QPrinter p2(QPrinter::HighResolution);
    pdfPrinter(p2, dir.file("fail.pdf"));
    QString error;
    EXPECT_FALSE(PrintJobOnPrinter(p2, &error));
    // Not even an empty file may appear, so the layout has to succeed before painting on the
    // printer begins. The first text block alone would have been printable.
    EXPECT_FALSE(QFile::exists(dir.file("fail.pdf")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("nofile.bmp"));
}

TEST_F(Preview, PagesButtonsAndPrintRequest)
{
    picture("chart.png", 200, 100, Qt::darkGreen);
    // The elements after the page text carry on where it ended, so the heading, the frame and the
    // picture all land on page 3.
    PrintLines = {pagesOf(3), "@ТЕКСТ&&ЦЕНТРИтог", "@РАМКА[100,300,500,200]", "@РИСУНОК[150,350,200,100,chart.png]"};
    TFormFilV w;
    EXPECT_EQ(w.windowTitle(), "  Предварительный просмотр");
    EXPECT_EQ(w.pageCount(), 3);
    EXPECT_EQ(w.shownPage(), 1);
    EXPECT_EQ(w.Label1->text(), "Всего  : 3");
    EXPECT_EQ(w.Label2->text(), "Текущ.: 1");
    // On the first page the buttons for the first and the previous page are off. On the last page
    // it is the other pair, as checked after the jump to page 3.
    EXPECT_FALSE(w.ToolButton1->isEnabled());
    EXPECT_FALSE(w.ToolButton4->isEnabled());
    EXPECT_TRUE(w.ToolButton3->isEnabled());
    EXPECT_TRUE(w.ToolButton8->isEnabled()); // the fitted page can be made smaller
    EXPECT_EQ(w.pageBitmap().size(), QSize(1120, 1628));

    w.ToolButton2->click();
    EXPECT_EQ(w.shownPage(), 3);
    EXPECT_FALSE(w.ToolButton3->isEnabled());
    EXPECT_FALSE(w.ToolButton2->isEnabled());
    EXPECT_TRUE(w.ToolButton4->isEnabled());
    EXPECT_EQ(w.Label2->text(), "Текущ.: 3");
    // the frame and the picture belong to page 3 and show there only
    EXPECT_EQ(w.pageBitmap().pixelColor(250, 400 + 15), QColor(Qt::darkGreen));
    w.ToolButton4->click();
    EXPECT_EQ(w.shownPage(), 2);
    // With the origin added the picture covers x from 160 and y from 365, 200 x 100 units, so this
    // point lies inside it on page 3. On page 2 the same point must be blank paper.
    EXPECT_EQ(w.pageBitmap().pixelColor(250, 415), QColor(Qt::white));

    // zoom: the page fitted to the width, between the fixed steps 3.7, 2.5
    // and the page's own size
    w.resize(795, 535);
    EXPECT_EQ(w.zoom(), w.fitZoom());
    EXPECT_EQ(w.zoomSteps(), 4);
    // Zoom steps are numbered from small to large. At 3.7 and 2.5 the page is about 302 and 448
    // wide, and the fitted page is over 600 but below 1120, so it takes the third place and the
    // full size the fourth.
    EXPECT_EQ(w.fitZoom(), 3);
    EXPECT_EQ(w.Image1->x(), 10);
    EXPECT_GT(w.Image1->width(), 600);
    EXPECT_LT(w.Image1->width(), 795 - 20);
    // The height follows from the width already rounded to whole pixels, so both sides keep the
    // page's proportions.
    EXPECT_EQ(w.Image1->height(), int(1628.0 * w.Image1->width() / 1120));
    w.ToolButton7->click();
    EXPECT_EQ(w.zoom(), 4);
    EXPECT_FALSE(w.ToolButton7->isEnabled());
    EXPECT_EQ(w.Image1->size(), QSize(1120, 1628));
    w.ToolButton8->click();
    w.ToolButton8->click();
    // Two steps down from 4: the first click passes the fitted page at 3.
    EXPECT_EQ(w.zoom(), 2);
    EXPECT_EQ(w.Image1->height(), int(1628 / 2.5));
    w.ToolButton8->click();
    EXPECT_EQ(w.zoom(), 1);
    EXPECT_FALSE(w.ToolButton8->isEnabled());
    EXPECT_EQ(w.Image1->height(), int(1628 / 3.7));
    // Zooming must not change the page that is shown.
    EXPECT_EQ(w.shownPage(), 2);

    // Back to page 3, so that the saved pictures show the frame and the chart.
    w.ToolButton2->click();
    w.show();
    w.pageBitmap().save(pngPath("preview-page.png"));
    w.grab().save(pngPath("preview-window.png"));

    // Cleared first, so that the 1 below can only come from the button. The window does not print
    // by itself: it leaves this request and closes.
    PreviewPrintRequest = 0;
    w.ToolButton6->click();
    EXPECT_EQ(PreviewPrintRequest, 1);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Preview, OpensOnTheFirstPageToPrintAndCountsAtMost101)
{
    PrintLines = {pagesOf(3)};
    PrintFromPage = 2;
    TFormFilV w;
    EXPECT_EQ(w.shownPage(), 2);
    w.ToolButton1->click();
    // The page range sets only where the window opens; earlier pages can still be reached.
    // Activating the window goes back to the start of the range.
    EXPECT_EQ(w.shownPage(), 1);
    w.activateWindowHandler();
    EXPECT_EQ(w.shownPage(), 2);

    // The range is opened again, so the second window starts on page 1.
    PrintFromPage = 0;
    PrintLines = {pagesOf(130)};
    TFormFilV many;
    EXPECT_EQ(many.pageCount(), 101);
    many.ToolButton2->click();
    EXPECT_EQ(many.shownPage(), 101);
    // The pages kept are the first 101 of the 130, so the last one carries that number.
    EXPECT_TRUE(many.layout().model.pages.last().findText("Страница 101"));
}

TEST_F(Preview, LandscapeAndEnglish)
{
    PageOrientation = "L";
    // The preview page size is set by hand along with the orientation; it is the upright height's
    // counterpart for a page lying on its side.
    PreviewPageWidth = 1528;
    PreviewPageHeight = 1120;
    InterfaceLanguage = "E";
    PrintLines = {"@ТЕКСТ&&ПРАВОсправа"};
    TFormFilV w;
    // The captions are fixed during construction, so the language can be put back at once and the
    // texts below are still English.
    InterfaceLanguage.clear();
    EXPECT_EQ(w.windowTitle(), "Preview");
    EXPECT_EQ(w.ToolButton3->text(), "Next");
    EXPECT_EQ(w.pageBitmap().size(), QSize(1528, 1120));
    EXPECT_EQ(w.zoom(), w.fitZoom());
    EXPECT_EQ(w.Image1->height(), int(1120.0 * w.Image1->width() / 1528));
    // Goes down to the smallest step; the loop ends because the button switches itself off there.
    while (w.ToolButton8->isEnabled())
        w.ToolButton8->click();
    EXPECT_EQ(w.Image1->geometry().top(), 100);
    // At this step a landscape page is widened by 1.3 after the first rounding: 1528 / 3.7 gives
    // 412, and 412 x 1.3 gives 535.
    EXPECT_EQ(w.Image1->width(), int(int(1528 / 3.7) * 1.3));
    const PageItem *right = w.layout().model.pages.at(0).findText("справа");
    ASSERT_TRUE(right);
    // The right edge is that of the landscape preview page, 1528, with the usual 10 units kept
    // free.
    EXPECT_EQ(right->rect.x(), 1528 - (right->rect.width() + 10));
}

TEST_F(Preview, AFailureLeavesTheWindowOpenWithAMessage)
{
    PrintLines = {"@ТЕКСТДо", "@ТАБЛИЦАnetu.dbf"};
    PrintWorkFieldNames = {"A"};
    TFormFilV w;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("netu.dbf"));
    EXPECT_EQ(w.pageCount(), 1);
    // What was laid out before the failure stays visible. Printing differs here: a failed job
    // writes nothing at all.
    EXPECT_TRUE(w.layout().model.pages.at(0).findText("До"));
}

TEST_F(Preview, SaysWhenItStopsAtItsPageLimitAndKeepsItsButtonsClear)
{
    PrintLines = {pagesOf(120)};
    InterfaceFontSize = 14;
    TFormFilV w;
    // The large font matters only while the window is built; the usual size is put back for
    // whatever follows.
    InterfaceFontSize = 10;
    EXPECT_EQ(w.pageCount(), 101);
    // The plus sign tells that the count stopped at the limit and the job may be longer.
    EXPECT_EQ(w.Label1->text(), "Всего  : 101+");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("101")) << messages.at(0).toStdString();
    w.show();
    // Widgets get their final places only when the pending layout events have run, so this must
    // come before the geometry is read.
    QApplication::processEvents();
    // Both rectangles are mapped to the window's coordinates; positions relative to different
    // parents could not be compared.
    const QRect close(w.ToolButton5->mapTo(&w, QPoint(0, 0)), w.ToolButton5->size());
    const QRect total(w.Label1->mapTo(&w, QPoint(0, 0)), w.Label1->size());
    EXPECT_FALSE(close.intersects(total)) << close.x() << "," << close.width() << " " << total.x() << "," << total.width()
                                          << " window " << w.width() << " bar " << w.ToolBar1->width() << "/" << w.ToolBar1->minimumWidth();
    EXPECT_TRUE(w.ToolButton5->isVisible());
}

// Over the main window's client area, the page as wide as the window
// allows: readable at once, without "Увеличить".
TEST_F(Preview, OpensOverTheMainClientAreaWithThePageFittedToItsWidth)
{
    QMainWindow main;
    auto *client = new QWidget;
    main.setCentralWidget(client);
    // As large as the screen takes it whole.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    main.resize(room.width() - 40, room.height() - 80);
    main.show();
    QApplication::processEvents();
    // These globals tell the preview how large the main client area is. They are read only after
    // the window has been shown and its events handled, when the size is final.
    MainClientWidth = client->width();
    MainClientHeight = client->height();
    PrintLines = {pagesOf(2)};
    {
        TFormFilV w;
        w.show();
        QApplication::processEvents();
        // The client area's size (wider only where the tool bar needs it,
        // never beyond the screen).
        EXPECT_GE(w.width(), MainClientWidth);
        EXPECT_LE(w.width(), room.width());
        // The window may be lower than the client area by the height of its frame, but not higher.
        EXPECT_GE(w.height(), MainClientHeight - SystemWindow::FrameHeight);
        EXPECT_LE(w.height(), MainClientHeight);
        EXPECT_LE(std::abs(w.x() - client->mapToGlobal(QPoint(0, 0)).x()), 2);
        EXPECT_EQ(w.zoom(), w.fitZoom());
        EXPECT_EQ(w.Image1->x(), 10);
        // The page leaves 10 pixels free on each side, hence 20, and may lose up to 2 more to
        // rounding.
        EXPECT_GE(w.Image1->width(), w.ScrollBox1->viewport()->width() - 20 - 2);
        EXPECT_LE(w.Image1->width(), w.ScrollBox1->viewport()->width() - 20);
        EXPECT_GT(w.Image1->width(), MainClientWidth * 8 / 10) << "the page as wide as the window";
        // A narrower window keeps the page fitted.
        w.resize(MainClientWidth - 200, MainClientHeight - 100);
        // The page is fitted again in answer to the resize, so the event has to be handled before
        // the width is checked.
        QApplication::processEvents();
        EXPECT_LE(w.Image1->width(), w.ScrollBox1->viewport()->width() - 20);
        EXPECT_GT(w.Image1->width(), (MainClientWidth - 200) * 8 / 10);
    }
    // Set back to zero once the preview is gone, so that later windows do not take their size from
    // a main window that no longer exists.
    MainClientWidth = MainClientHeight = 0;
}
