// A list wider than the page loses nothing on paper: the columns that do not
// fit go on the following pages, every title and every value is printed.
#include "PrintSettingsSupport.h"

#include "output/PrintJob.h"
#include "output/TFormPrnast.h"
#include "shell/CardDictionary.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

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
        TFormPrnast::setPrintDialogHook([pdf](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        SystemWindow::setDialogAnswerer([](QDialog *d) {
            if (auto *p = qobject_cast<TFormPrnast *>(d))
                QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
            else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1")))
                b->click(); // the width question: print
        });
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
        PrintFieldNames << name;
        PrintTitles << r.file_c.trimmed();
        PrintWidths << 90;
        PrintStyleCodes << QString();
        PrintFontNames << QStringLiteral("DejaVu Sans");
        PrintFontSizes << 10;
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
