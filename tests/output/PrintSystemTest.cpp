// Printing through a real print system: a CUPS scheduler of the test's own
// with a cups-pdf queue as the default printer. A list, a wide timesheet and
// a report go from the print settings window to the printer, and each
// printed page is the preview's page: as many pages, the same texts on each,
// rules as thin; each job carries its document's title.
#include "PrintScheduler.h"
#include "PrintSettingsSupport.h"

#include "output/TFormFilV.h"
#include "output/TFormPrnast.h"

#include <QAbstractButton>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTransform>
#include <QToolButton>

#include <algorithm>

namespace {

QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A value of pdfinfo's report ("Pages", "Title").
QString pdfInfo(const QString &pdf, const QString &key)
{
    for (const QString &line : runTool(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

// Thickness of the dark run that crosses row y (within reach rows) at column
// x of a page image; 0 when there is none.
int ruleAt(const QImage &img, int x, int y, int reach)
{
    auto dark = [&](int yy) { return yy >= 0 && yy < img.height() && qGray(img.pixel(x, yy)) < 128; };
    for (int d = 0; d <= reach; ++d)
        for (int yy : {y - d, y + d})
            if (dark(yy)) {
                int top = yy, bottom = yy;
                while (dark(top - 1))
                    --top;
                while (dark(bottom + 1))
                    ++bottom;
                return bottom - top + 1;
            }
    return 0;
}

// What one print shows and where it goes.
struct Printed {
    LayoutResult preview;
    int questions = 0;      // width questions asked
    QString printerName;
    QRectF paintRect;       // the printable area, points
    int resolution = 0;
};

struct PrintSystem : OutputFolder {
    PrintScheduler scheduler;
    void TearDown() override
    {
        TFormPrnast::setPrintDialogHook({});
        SystemWindow::setDialogAnswerer({});
        OutputFolder::TearDown();
    }

    // Runs the print settings window: its preview first, then "На принтер"
    // of the window or of the preview; the print dialog confirmed as it
    // stands (the default printer), a width question answered with printing.
    Printed print(bool fromPreview, bool landscape, const QString &name)
    {
        Printed r;
        TFormPrnast::setPrintDialogHook([&r](QPrinter &p) {
            r.printerName = p.printerName();
            r.paintRect = p.pageLayout().paintRect(QPageLayout::Point);
            r.resolution = p.resolution();
            return true;
        });
        SystemWindow::setDialogAnswerer([&r, fromPreview, landscape, name](QDialog *d) {
            if (auto *p = qobject_cast<TFormPrnast *>(d)) {
                QTest::mouseClick(landscape ? p->RadioButton12 : p->RadioButton11, Qt::LeftButton);
                QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
                if (!fromPreview)
                    QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
            } else if (auto *v = qobject_cast<TFormFilV *>(d)) {
                r.preview = v->layout();
                grabToPng(v, QStringLiteral("preview-") + name); // to look at beside the printed page
                QTest::mouseClick(fromPreview ? v->ToolButton6 : v->ToolButton5, Qt::LeftButton);
            } else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))) {
                ++r.questions;
                b->click();
            }
        });
        TFormPrnast::Run();
        return r;
    }

    // The printed job n against what the preview showed.
    void expectPrintedAsShown(const Printed &shown, int n, const QString &title)
    {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(shown.printerName, "PDF") << "the default printer of the print system";
        const QString pdf = scheduler.outputOf(n);
        ASSERT_FALSE(pdf.isEmpty()) << "no PDF for job " << n << "\n" << scheduler.log().right(3000).toStdString();
        const int pages = shown.preview.pageCount();
        ASSERT_GT(pages, 0);
        EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")).toInt(), pages);
        EXPECT_EQ(scheduler.jobName(n), title) << "the job's name";
        EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Title")).contains(title))
            << pdfInfo(pdf, QStringLiteral("Title")).toStdString();

        // Every text of a preview page stands on the same printed page.
        const QStringList printed = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                        .split(u'\f', Qt::SkipEmptyParts);
        ASSERT_GE(printed.size(), pages);
        for (int i = 0; i < pages; ++i) {
            QStringList lacking;
            const QString page = QString(printed.at(i)).simplified();
            for (const PageItem &t : shown.preview.model.pages.at(i).texts())
                if (!page.contains(t.text.simplified()))
                    lacking << t.text.simplified();
            EXPECT_EQ(lacking, QStringList()) << "page " << i + 1;
        }

        // The rules of page 1 as thick as in the preview: the PDF drawn at
        // one pixel a page unit beside the preview's own page.
        const PageModel &model = shown.preview.model;
        const double k = PageScale(model, shown.paintRect.size()); // points a unit
        const double dpi = 72.0 / k;
        const QString png = dir.file(QStringLiteral("page%1").arg(n));
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi, 'f', 3), QStringLiteral("-f"),
                                             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                             QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
        QImage paper(png + QStringLiteral(".png"));
        ASSERT_FALSE(paper.isNull());
        // A landscape page comes out turned onto the portrait sheet, its top
        // at the sheet's left: turned back for the comparison.
        if (shown.paintRect.width() > shown.paintRect.height() && paper.width() < paper.height())
            paper = paper.transformed(QTransform().rotate(90));
        paper.save(pngPath(QStringLiteral("printed-%1.png").arg(n)));
        const QImage screen = RenderPrintPage(model, 0);
        int rules = 0;
        for (const PageItem &l : model.pages.at(0).items) {
            if (l.kind != PageItem::Kind::Line || l.line.y1() != l.line.y2() || l.line.dx() < 200 || rules >= 3)
                continue;
            ++rules;
            const int x = l.line.x1() + l.line.dx() / 3, y = l.line.y1();
            const int onScreen = ruleAt(screen, x, y, 2);
            const int onPaper = ruleAt(paper, int(x + shown.paintRect.left() / k), int(y + shown.paintRect.top() / k), 6);
            EXPECT_EQ(onScreen, l.penWidth);
            EXPECT_NEAR(onPaper, onScreen, 1) << "rule at " << y;
        }
        EXPECT_GT(rules, 0);
    }
};

} // namespace

TEST_F(PrintSystem, ListTimesheetAndReportPrintAsThePreviewShowsThem)
{
    const QString why = PrintScheduler::missing();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QString error;
    ASSERT_TRUE(scheduler.start(&error)) << error.toStdString();
    printSet({"|DejaVu Sans", "|Нормальный", "|10", "|0", "|", "|", "|", "|", "|1", "|0", "|0", "|P", "|"});

    // A list: a reference book's grid, as wide as the preview's page holds.
    {
        FieldDefs fields{{"KOD", 'C', 4}, {"NAIM", 'C', 40}, {"GOD", 'N', 4}, {"DNI", 'N', 4}, {"CHAS", 'N', 6, 1}};
        QList<QVariantList> rows;
        for (int i = 1; i <= 25; ++i)
            rows << QVariantList{QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("Календарь смены %1").arg(i),
                                 2026, 240 + i, 1900.5 + i};
        table("KALEND.DBF", fields, rows);
        ResetPrintJob();
        const QStringList titles{"Код", "Наименование календаря", "Год", "Рабочих дней", "Часов"};
        const QList<int> widths{60, 420, 120, 200, 200}; // 1050 of the 1110 the page holds
        for (int i = 0; i < fields.size(); ++i)
            addPrintColumn(fields.at(i).name, titles.at(i), widths.at(i));
        PrintTitleFontName = QStringLiteral("DejaVu Sans");
        PrintTitleFontSize = 10;
        PrintTableMode = 1;
        PrintTableFile = QStringLiteral("KALEND.DBF");
        PrintTextBefore = QStringLiteral(" Календари для табеля ");
        const Printed list = print(false, false, QStringLiteral("list"));
        EXPECT_EQ(list.questions, 0) << "the list fits the preview's page, and so the printer's";
        EXPECT_EQ(list.preview.pageCount(), 1);
        expectPrintedAsShown(list, 1, QStringLiteral("Календари для табеля"));
    }

    // A timesheet wider than the page, printed from the preview: the days
    // go on in bands over the following pages.
    {
        FieldDefs fields{{"NOM", 'C', 3}, {"LK", 'N', 5}, {"FIO", 'C', 25}};
        QStringList titles{"№№", "Т№", "ФИО"};
        QList<int> widths{24, 32, 150};
        for (int d = 1; d <= 31; ++d) {
            fields << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
            titles << QString::number(d);
            widths << 28;
        }
        for (const char *t : {"ФР", "УЧ", "БАЛ"}) {
            fields << FieldDef(QStringLiteral("R%1").arg(fields.size()), 'N', 6);
            titles << QString::fromUtf8(t);
            widths << 40;
        }
        QList<QVariantList> rows;
        for (int r = 0; r < 12; ++r) {
            QVariantList v{QString::number(r + 1), 101 + r, QStringLiteral("Работник%1 А.Б.").arg(r + 1)};
            for (int d = 1; d <= 31; ++d)
                v << (d % 7 == 0 ? QStringLiteral("В") : QStringLiteral("Я"));
            for (int k = 0; k < 3; ++k)
                v << 160 + k;
            rows << v;
        }
        table("TAB_C.DBF", fields, rows);
        ResetPrintJob();
        for (int i = 0; i < fields.size(); ++i)
            addPrintColumn(fields.at(i).name, titles.at(i), widths.at(i), 8);
        PrintTableMode = 1;
        PrintTableFile = QStringLiteral("TAB_C.DBF");
        PrintTextBefore = QStringLiteral("Табель учета рабочего времени");
        PrintNumericFields = QStringLiteral("LK,");
        const Printed sheet = print(true, false, QStringLiteral("timesheet"));
        EXPECT_EQ(sheet.questions, 1);
        EXPECT_GE(sheet.preview.pageCount(), 2);
        expectPrintedAsShown(sheet, 2, QStringLiteral("Табель учета рабочего времени"));
    }

    // A report of directive lines: a centred heading, positioned text, a
    // table with totals, a frame, a second page; in landscape.
    {
        table("OTCH.DBF", {{"FAM", 'C', 20}, {"SUMMA", 'N', 12, 2}},
              {{"Иванов", 1500.0}, {"Петров", 250.5}, {"Сидоров", 75.25}});
        ResetPrintJob();
        PrintLinesReady = 1;
        PrintLines = {"@ТЕКСТ&&ЦЕНТРОтчет о выплатах^Подразделение&&0700Бухгалтерия",
                      "@ТАБЛИЦА@ВЫХОДНОЙ ФАЙЛ.otch@ПОЛЯ.FAM,SUMMA@НАЗВАНИЯ.Фамилия,Сумма@РАЗМЕР.300,200"
                      "@ШРИФТ НАЗВАНИЕ.DejaVu Sans,DejaVu Sans@ШРИФТ СТИЛЬ.,@ШРИФТ РАЗМЕР.10,10@ИТОГИ.1,2 ОБЩИЕ@",
                      "@РАМКА[0,500,1000,120]", "@ТЕКСТПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ^Подписи&&0600Главный бухгалтер"};
        const Printed report = print(false, true, QStringLiteral("report"));
        EXPECT_EQ(report.questions, 0);
        EXPECT_EQ(report.preview.pageCount(), 2);
        EXPECT_GT(report.paintRect.width(), report.paintRect.height()) << "landscape";
        expectPrintedAsShown(report, 3, QStringLiteral("Отчет о выплатах"));
    }
}
