// A list wider than the page loses nothing on paper: the columns that do not
// fit go on the following pages, every title and every value is printed.
#include "PrintSettingsSupport.h"
#include "support/PrintToPdf.h"
#include "support/TableRows.h"

#include "output/PrintEngine.h"
#include "output/PrintJob.h"
#include "output/TFormFilV.h"
#include "output/TFormPrnast.h"
#include "shell/CardDictionary.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

namespace {

// Of the texts a1, b1, a2, b2 ... an, bn, those the printed text lacks.
QStringList lackingNumbered(const QString &text, int n, const QString &a, const QString &b)
{
    QStringList missing;
    for (int i = 1; i <= n; ++i)
        for (const QString &t : {a + QString::number(i), b + QString::number(i)})
            if (!text.contains(t))
                missing << t;
    return missing;
}

// The text of a PDF as pdftotext reads it (poppler-utils).
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct WidePrint : OutputFolder {
    void TearDown() override
    {
        TFormPrnast::setPrintDialogHook({});
        SystemWindow::setDialogAnswerer({});
        OutputFolder::TearDown();
    }
    // Runs the print settings window on the job and prints it to a PDF.
    QString printToPdf()
    {
        const QString pdf = dir.file("wide.pdf");
        PrintToPdf::answerWith(pdf);
        TFormPrnast::Run();
        return pdfText(pdf);
    }
};

} // namespace

TEST_F(WidePrint, FiftyTwoColumnListPrintsEveryTitleAndValue)
{
    defaultPrintSet();
    // The card-file list's 52 columns, as wide as a readable grid makes them.
    FieldDefs fields;
    QList<QVariantList> rows(2);
    ResetPrintJob();
    int n = 0;
    for (const CardFieldRow &r : DefaultCardRows()) {
        const QString name = QStringLiteral("C%1").arg(++n, 2, 10, QChar(u'0'));
        fields << FieldDef(name, 'C', 12);
        rows[0] << QStringLiteral("а%1").arg(n);
        rows[1] << QStringLiteral("б%1").arg(n);
        addPrintColumn(name, r.file_c.trimmed(), 90);
    }
    ASSERT_EQ(n, 52);
    table("WIDE.DBF", fields, rows);
    PrintTableFile = QStringLiteral("WIDE.DBF");
    PrintTextBefore = QStringLiteral("Список");
    PrintColumnCount = n;
    const QString text = printToPdf();
    ASSERT_FALSE(text.isEmpty());
    QStringList missing;
    for (int i = 0; i < n; ++i)
        for (const QString &t : {PrintTitles.at(i).section(u' ', 0, 0), QStringLiteral("а%1").arg(i + 1), QStringLiteral("б%1").arg(i + 1)})
            if (!text.contains(t))
                missing << t;
    EXPECT_EQ(missing, QStringList());
    EXPECT_GT(text.count(u'\f'), 1) << "the columns go on following pages";
}

// The orientation and the column fit of the print settings: a list too wide
// for a portrait page fits a landscape one. Printed to PDF and previewed,
// every column title is there in each case; landscape takes them on one page.
TEST_F(WidePrint, LandscapeFromTheSettingsTakesAWideListOnOnePage)
{
    struct Case {
        bool landscape;
        const char *fit;
        int columns; // more than a portrait page holds, no more than a landscape one
    };
    const Case cases[] = {{false, "*|", 15}, {true, "*|", 15}, {false, "|", 10}, {true, "|", 10}};
    int pdfPages[2][2] = {}, previewPages[2][2] = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.landscape ? "landscape" : "portrait") + (c.fit[0] == '*' ? ", fit" : ""));
        printSet({"|DejaVu Sans", "|Нормальный", "|10", "|0", c.fit, "|", "*|", "|", "|1", "|0", "|0", "|P", "|"});
        FieldDefs fields;
        QList<QVariantList> rows(1);
        ResetPrintJob();
        const int n = c.columns;
        for (int i = 1; i <= n; ++i) {
            const QString name = QStringLiteral("K%1").arg(i, 2, 10, QChar(u'0'));
            fields << FieldDef(name, 'C', 14);
            rows[0] << QStringLiteral("значение%1").arg(i);
            addPrintColumn(name, QStringLiteral("Колонка%1").arg(i), 110);
        }
        table("ORIENT.DBF", fields, rows);
        PrintTableFile = QStringLiteral("ORIENT.DBF");
        PrintColumnCount = n;

        // The clerk turns the page in the settings window, then prints.
        const QString pdf = dir.file("orient.pdf");
        QFile::remove(pdf);
        PrintToPdf::printInto(pdf);
        QStringList previewMissing;
        int shownPages = 0;
        auto choose = [&](TFormPrnast *p) {
            QTest::mouseClick(c.landscape ? p->RadioButton12 : p->RadioButton11, Qt::LeftButton);
        };
        SystemWindow::setDialogAnswerer([&](QDialog *d) {
            if (auto *p = qobject_cast<TFormPrnast *>(d)) {
                choose(p);
                QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
                QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
            } else if (auto *v = qobject_cast<TFormFilV *>(d)) {
                shownPages = v->pageCount();
                for (int i = 1; i <= n; ++i) {
                    bool found = false;
                    for (const PrintPage &page : v->layout().model.pages)
                        found = found || page.findText(QStringLiteral("Колонка%1").arg(i));
                    if (!found)
                        previewMissing << QStringLiteral("Колонка%1").arg(i);
                }
            } else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))) {
                b->click(); // the width question: print
            }
        });
        TFormPrnast::Run();
        const QString text = pdfText(pdf);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(lackingNumbered(text, n, QStringLiteral("Колонка"), QStringLiteral("значение")), QStringList());
        EXPECT_EQ(previewMissing, QStringList());
        EXPECT_EQ(PageOrientation, c.landscape ? "L" : "P");
        const int f = c.fit[0] == '*' ? 1 : 0;
        pdfPages[c.landscape][f] = int(text.count(u'\f'));
        previewPages[c.landscape][f] = shownPages;
    }
    for (int f = 0; f < 2; ++f) {
        EXPECT_GT(pdfPages[0][f], 1) << "portrait continues the columns on a following page";
        EXPECT_EQ(pdfPages[1][f], 1) << "landscape takes every column on one page";
        EXPECT_EQ(previewPages[1][f], 1);
        EXPECT_GE(previewPages[0][f], previewPages[1][f]);
    }
    EXPECT_GT(previewPages[0][0], 1) << "the preview's portrait page holds fewer design-width columns";
}

// "Уменьшать по ширине страницы" (kept in the print defaults): a list wider
// than the page prints on one page width, smaller, every title and value
// there; the preview shows it so too. Without it the columns go on over the
// following pages.
TEST_F(WidePrint, FitToThePageWidthPrintsAWideListSmaller)
{
    const int n = 16; // twice as wide as a page, not beyond the least scale
    FieldDefs fields;
    QList<QVariantList> rows(1);
    auto job = [&] {
        ResetPrintJob();
        PrintFieldNames.clear();
        for (int i = 1; i <= n; ++i)
            addPrintColumn(QStringLiteral("K%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("Графа%1").arg(i), 110);
        PrintTableFile = QStringLiteral("FIT.DBF");
        PrintColumnCount = n;
    };
    for (int i = 1; i <= n; ++i) {
        fields << FieldDef(QStringLiteral("K%1").arg(i, 2, 10, QChar(u'0')), 'C', 14);
        rows[0] << QStringLiteral("знач%1").arg(i);
    }
    table("FIT.DBF", fields, rows);
    for (const bool fit : {true, false}) {
        SCOPED_TRACE(fit ? "fitted" : "bands");
        printSet({"|DejaVu Sans", "|Нормальный", "|10", "|0", "|", fit ? "*|" : "|", "*|", "|", "|1", "|0", "|0", "|P", "|"});
        job();
        const QString pdf = dir.file("fit.pdf");
        QFile::remove(pdf);
        PrintToPdf::printInto(pdf);
        int previewPages = 0;
        double previewScale = 0;
        bool boxShown = false;
        SystemWindow::setDialogAnswerer([&](QDialog *d) {
            if (auto *p = qobject_cast<TFormPrnast *>(d)) {
                boxShown = p->CheckBox4->isChecked();
                QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
                QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
            } else if (auto *v = qobject_cast<TFormFilV *>(d)) {
                previewPages = v->pageCount();
                previewScale = v->layout().scale;
            } else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))) {
                b->click(); // the width question: print
            }
        });
        TFormPrnast::Run();
        EXPECT_EQ(boxShown, fit);
        EXPECT_EQ(PrintFitWidth, fit ? 1 : 0);
        const QString text = pdfText(pdf);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(lackingNumbered(text, n, QStringLiteral("Графа"), QStringLiteral("знач")), QStringList());
        if (fit) {
            EXPECT_EQ(text.count(u'\f'), 1) << "one page";
            EXPECT_EQ(previewPages, 1);
            EXPECT_LT(previewScale, 1.0);
            EXPECT_GE(previewScale, LeastFitScale);
        } else {
            EXPECT_GT(text.count(u'\f'), 1);
            EXPECT_GT(previewPages, 1);
            EXPECT_EQ(previewScale, 1.0);
        }
    }
    // "Сохранить" keeps the choice in the defaults' sixth row.
    job();
    SystemWindow::setDialogAnswerer([](QDialog *d) {
        if (auto *p = qobject_cast<TFormPrnast *>(d)) {
            QTest::mouseClick(p->CheckBox4, Qt::LeftButton);
            QTest::mouseClick(p->BitBtn8, Qt::LeftButton);
            QTest::mouseClick(p->BitBtn6, Qt::LeftButton);
        }
    });
    TFormPrnast::Run();
    const QStringList stored = TableRows::texts(dir.path(), QStringLiteral("PRINTSET.DBF"), {QStringLiteral("VKL")},
                                                TableRows::Values::Trimmed);
    ASSERT_GE(stored.size(), 6);
    EXPECT_EQ(stored[5], QStringLiteral("*")) << "the box checked and saved";
}

// A timesheet wider than the page: every band of columns after the first
// starts again with the columns that name the rows (№, the personnel
// number, ФИО), so that its rows read by themselves. On the preview's pages
// and in the printed PDF.
TEST_F(WidePrint, EveryBandStartsWithTheNameColumns)
{
    printSet({"|DejaVu Sans", "|Нормальный", "|8", "|0", "|", "|", "*|", "|", "|1", "|0", "|0", "|P", "|"});
    ResetPrintJob();
    FieldDefs fields{FieldDef(QStringLiteral("NOM"), 'C', 3), FieldDef(QStringLiteral("LK"), 'N', 5),
                     FieldDef(QStringLiteral("FIO"), 'C', 25)};
    QStringList titles{QStringLiteral("№№"), QStringLiteral("Т№"), QStringLiteral("ФИО")};
    QList<int> widths{24, 32, 150};
    for (int d = 1; d <= 31; ++d) {
        fields << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
        titles << QString::number(d);
        widths << 28;
    }
    for (const char *t : {"ФР", "УЧ", "В#", "БАЛ", "ЧС"}) {
        fields << FieldDef(QStringLiteral("R%1").arg(fields.size()), 'N', 6);
        titles << QString::fromUtf8(t);
        widths << 40;
    }
    QList<QVariantList> rows;
    const QStringList names{QStringLiteral("Сидорова Н.П."), QStringLiteral("Кузнецов А.В.")};
    for (int r = 0; r < names.size(); ++r) {
        QVariantList v{QString::number(r + 1), 101 + r, names.at(r)};
        for (int d = 1; d <= 31; ++d)
            v << QStringLiteral("Я");
        for (int k = 0; k < 5; ++k)
            v << 500 + k;
        rows << v;
    }
    table("TAB_C.DBF", fields, rows);
    for (int i = 0; i < fields.size(); ++i)
        addPrintColumn(fields.at(i).name, titles.at(i), widths.at(i), 8);
    PrintTableFile = QStringLiteral("TAB_C.DBF");
    PrintNumericFields = QStringLiteral("LK,");

    const QString pdf = dir.file("bands.pdf");
    PrintToPdf::printInto(pdf);
    QList<QStringList> previewPages; // the texts of each page
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *p = qobject_cast<TFormPrnast *>(d)) {
            QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
            QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
        } else if (auto *v = qobject_cast<TFormFilV *>(d)) {
            for (const PrintPage &page : v->layout().model.pages) {
                QStringList texts;
                for (const PageItem &item : page.texts())
                    texts << item.text.trimmed();
                previewPages << texts;
            }
        } else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))) {
            b->click(); // the width question: print
        }
    });
    TFormPrnast::Run();
    ASSERT_GE(previewPages.size(), 2) << "the days run over the page";
    for (int p = 0; p < previewPages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        for (const QString &t : {QStringLiteral("№№"), QStringLiteral("Т№"), QStringLiteral("ФИО"), names.at(0),
                                 names.at(1), QStringLiteral("102")})
            EXPECT_TRUE(previewPages.at(p).contains(t)) << t.toStdString();
    }
    EXPECT_TRUE(previewPages.last().contains(QStringLiteral("ЧС")));
    // Nothing lost: every day stands on some page, every total once.
    QStringList all;
    for (const QStringList &page : previewPages)
        all << page;
    for (int i = 3; i < titles.size(); ++i)
        EXPECT_GE(all.count(titles.at(i)), 1) << titles.at(i).toStdString();
    for (int i = titles.size() - 5; i < titles.size(); ++i)
        EXPECT_EQ(all.count(titles.at(i)), 1) << titles.at(i).toStdString();

    const QStringList pdfPages = pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pdfPages.size(), 2);
    for (int p = 0; p < pdfPages.size(); ++p)
        for (const QString &name : names)
            EXPECT_TRUE(pdfPages.at(p).contains(name)) << p + 1 << ": " << name.toStdString();
}
