// What leaves the program is what the window shows: the month timesheet of
// a fresh installation, every column of the default dictionary, printed to
// PDF, sent to Word and exported to Excel, read back by pdftotext and
// LibreOffice. With VELNOR_SHOTS naming a folder (a run under a real X
// display), screenshots of the preview and the settings window go there.
#include "FreshInstallation.h"

#include "output/PrintJob.h"
#include "output/TFormFilV.h"
#include "output/TFormPrnast.h"
#include "output/TFormTabEx.h"
#include "output/TFormWord.h"
#include "platform/db/DbfTable.h"
#include "shell/OrgName.h"
#include "shell/SetupFile.h"
#include "shell/TFormUstpro.h"
#include "support/OfficeSuite.h"
#include "support/PrintToPdf.h"
#include "timesheet/TFormTab.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScrollArea>

namespace {

// The words of a text, each as often as it stands there.
QMap<QString, int> wordCounts(const QString &text)
{
    QMap<QString, int> m;
    for (const QString &w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ++m[w];
    return m;
}

// The words of needed that the text lacks (counted: a word needed twice
// must stand there twice).
QStringList lacking(const QString &text, const QStringList &needed)
{
    QMap<QString, int> have = wordCounts(text);
    QStringList out;
    for (const QString &n : needed)
        for (const QString &w : n.split(u' ', Qt::SkipEmptyParts))
            if (have[w]-- <= 0)
                out << w;
    return out;
}

// A screenshot of the whole screen under a real display, when asked for.
void shot(const char *name)
{
    const QString folder = qEnvironmentVariable("VELNOR_SHOTS");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    QTest::qWait(300);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 folder + u'/' + QLatin1String(name) + QStringLiteral(".png")});
}

} // namespace

// The active window's print job sent out every way: printed to PDF
// through the settings window (the preview's first and last page looked at
// on the way), sent to Word, exported to Excel; the documents read back.
struct Printouts : FreshInstallation
{
    QStringList titles, fields;
    QString pdfText, wordText;
    QStringList csvLines;
    int previewPages = 0;
    QSize previewSize;
    int previewPageWidth = 0;

    // A fresh start as a clerk, the first count of three employees added.
    void startWithEmployees(qsizetype count)
    {
        ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
        departmentAndPosition();
        answerAsClerk();
        const QList<NewEmployee> people = {
            {QStringLiteral("Алиев"), QStringLiteral("Арслан"), QStringLiteral("Булатович"), 1, QDate(2020, 2, 1)},
            {QStringLiteral("Борисов"), QStringLiteral("Андрей"), QStringLiteral("Борисович"), 2, QDate(2021, 3, 16)},
            {QStringLiteral("Волков"), QStringLiteral("Игорь"), QStringLiteral("Петрович"), 3, QDate(2022, 5, 4)},
        };
        addEmployees(people.first(count));
    }

    void sendOut(const char *shotPrefix)
    {
        const QString pdf = tmp.file(QStringLiteral("%1.pdf").arg(QLatin1String(shotPrefix)));
        PrintToPdf::printInto(pdf);
        onDialog = [&](QDialog *d) {
            if (auto *p = qobject_cast<TFormPrnast *>(d)) {
                titles = PrintTitles;
                fields = PrintFieldNames;
                QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
                QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
                return true;
            }
            if (auto *v = qobject_cast<TFormFilV *>(d)) {
                previewPages = v->pageCount();
                previewSize = v->size();
                previewPageWidth = v->Image1->width();
                shot((QByteArray(shotPrefix) + "-preview-first").constData());
                QTest::mouseClick(v->ToolButton2, Qt::LeftButton);
                shot((QByteArray(shotPrefix) + "-preview-last").constData());
                QTest::mouseClick(v->ToolButton5, Qt::LeftButton);
                return true;
            }
            return false;
        };
        main->relay(&PrintRequest);
        settle();
        TFormPrnast::setPrintDialogHook({});
        pdfText = OfficeSuite::pdfText(pdf);

        onDialog = [&](QDialog *d) {
            if (auto *p = qobject_cast<TFormPrnast *>(d)) {
                QTest::mouseClick(p->BitBtn3, Qt::LeftButton);
                QTest::mouseClick(p->BitBtn6, Qt::LeftButton);
                return true;
            }
            return false;
        };
        main->relay(&PrintRequest);
        settle();
        onDialog = {};
        const QString docx = TFormWord::lastOutputFile();
        ExcelRequest = 1;
        main->relay(&PrintRequest);
        settle();
        const QString xlsx = TFormTabEx::lastOutputFile();
        ASSERT_FALSE(docx.isEmpty()) << messages.join("\n").toStdString();
        ASSERT_FALSE(xlsx.isEmpty()) << messages.join("\n").toStdString();
        const QString shots = qEnvironmentVariable("VELNOR_SHOTS");
        if (!shots.isEmpty()) {
            QFile::copy(docx, shots + u'/' + QLatin1String(shotPrefix) + QStringLiteral(".docx"));
            QFile::copy(xlsx, shots + u'/' + QLatin1String(shotPrefix) + QStringLiteral(".xlsx"));
            QFile::copy(pdf, shots + u'/' + QLatin1String(shotPrefix) + QStringLiteral(".pdf"));
        }
        const QString out = tmp.file(QStringLiteral("converted-%1").arg(QLatin1String(shotPrefix)));
        QDir().mkpath(out);
        QString log;
        ASSERT_TRUE(OfficeSuite::convert({docx}, QStringLiteral("txt:Text (encoded):UTF8"), out, &log)) << log.toStdString();
        ASSERT_TRUE(OfficeSuite::convert({xlsx}, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), out, &log))
            << log.toStdString();
        wordText = OfficeSuite::convertedText(docx, out, QStringLiteral("txt"));
        csvLines = OfficeSuite::convertedText(xlsx, out, QStringLiteral("csv")).split(u'\n');
        if (!shots.isEmpty())
            QProcess::execute(OfficeSuite::soffice(), {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                       QStringLiteral("pdf"), QStringLiteral("--outdir"), shots, docx});
    }

    static QStringList cells(const QString &line)
    {
        QStringList c = line.split(u',');
        for (QString &s : c)
            s = s.remove(u'"').trimmed();
        return c;
    }
    // The Excel sheet's rows after its title row, in the job's columns.
    QList<QStringList> sheetRows() const
    {
        int titleLine = -1;
        for (int i = 0; i < csvLines.size() && titleLine < 0; ++i)
            if (cells(csvLines[i]).mid(0, titles.size()) == titles)
                titleLine = i;
        QList<QStringList> rows;
        if (titleLine < 0)
            return rows;
        for (int i = titleLine + 1; i < csvLines.size(); ++i)
            if (!csvLines[i].trimmed().isEmpty())
                rows << cells(csvLines[i]).mid(0, titles.size());
        return rows;
    }
};

TEST_F(Printouts, TimesheetLeavesTheProgramWhole)
{
    if (OfficeSuite::soffice().isEmpty() || OfficeSuite::pdftotext().isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils missing";
    today = QDate(2026, 12, 1);
    ASSERT_NO_FATAL_FAILURE(startWithEmployees(3));
    QList<qint64> keys;
    {
        DbfTable dann;
        ASSERT_TRUE(dann.open(data(), QStringLiteral("DANN.DBF")));
        for (dann.first(); !dann.eof(); dann.next())
            keys << dann.integer(QStringLiteral("KOD"));
    }
    ASSERT_EQ(keys.size(), 3);
    // A vacation, a sick leave and a trip in December.
    auto absence = [&](const char *table, qint64 kod, QDate from, QDate to, const char *code) {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), QString::fromLatin1(table)));
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(QStringLiteral("KOD"), kod)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(QStringLiteral("DATA1"), from)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(QStringLiteral("DATA2"), to)) << t.errorText().toStdString();
        if (code)
            EXPECT_TRUE(t.setValue(QStringLiteral("OTP_P"), QString::fromUtf8(code))) << t.errorText().toStdString();
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    };
    absence("OTP.DBF", keys[0], QDate(2026, 12, 7), QDate(2026, 12, 17), "ОТ");
    absence("BOLL.DBF", keys[1], QDate(2026, 12, 14), QDate(2026, 12, 17), nullptr);
    absence("KOM.DBF", keys[2], QDate(2026, 12, 21), QDate(2026, 12, 22), nullptr);
    ASSERT_TRUE(WriteSetupValue(QStringLiteral("6T&"), QStringLiteral("0"))); // the full view

    main->menuItem(QStringLiteral("S_MenuTabA"))->trigger();
    settle();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1) << messages.join("\n").toStdString();
    auto *tab = qobject_cast<TFormTab *>(main->mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(tab, nullptr);
    main->mdiArea()->subWindowList().first()->showMaximized();
    settle();

    const QSize clientSize(MainClientWidth, MainClientHeight);
    sendOut("timesheet");
    ASSERT_EQ(titles.size(), 43) << titles.join(u',').toStdString();
    EXPECT_TRUE(fields.contains(QStringLiteral("R006")) && fields.contains(QStringLiteral("R007")))
        << "БС and УЧ go out though nobody has them this month";
    // The preview opened over the main window's client area, the page as
    // wide as the window allows.
    EXPECT_GE(previewPages, 1);
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_GE(previewSize.width(), std::min(clientSize.width(), screenWidth - 10));
    EXPECT_GT(previewPageWidth, previewSize.width() * 8 / 10);

    // The rows as they went out: the print copy of the view.
    QList<QStringList> rows;
    {
        DbfTable copy;
        ASSERT_TRUE(copy.open(prog, QStringLiteral("TAB_C.DBF")));
        for (copy.first(); !copy.eof(); copy.next()) {
            QStringList r;
            for (const QString &f : fields)
                r << copy.text(f).trimmed();
            rows << r;
        }
    }
    ASSERT_EQ(rows.size(), 4); // three employees and the totals
    QStringList totals, all = titles;
    for (const QStringList &r : rows)
        for (int c = 0; c < fields.size(); ++c) {
            if ((fields[c].startsWith(u'R') || fields[c].startsWith(u'H')) && !r[c].isEmpty())
                totals << r[c];
            if (!r[c].isEmpty())
                all << r[c];
        }
    EXPECT_GE(totals.size(), 3 * 6);
    ASSERT_FALSE(pdfText.isEmpty());
    EXPECT_EQ(lacking(pdfText, titles + totals), QStringList());
    for (const QString &page : pdfText.split(u'\f', Qt::SkipEmptyParts))
        EXPECT_FALSE(page.trimmed().isEmpty()) << "no blank page";
    EXPECT_EQ(lacking(wordText, all), QStringList());
    EXPECT_EQ(sheetRows(), rows);

    if (!qEnvironmentVariable("VELNOR_SHOTS").isEmpty()) {
        // The settings window with the organisation name typed in.
        main->S_MenuCloAlClick();
        settle();
        auto *u = new TFormUstpro(main.get());
        u->setAttribute(Qt::WA_DeleteOnClose);
        u->show();
        settle();
        u->EditOrg->setFocus();
        u->EditOrg->selectAll();
        QTest::keyClick(u->EditOrg, Qt::Key_Delete);
        TypeKeys::send(u->EditOrg, QStringLiteral("ООО «Велнор-Сервис»"), TypeKeys::unknownCode);
        shot("settings-organisation");
        QTest::mouseClick(u->BitBtn1, Qt::LeftButton);
        settle();
        shot("main-status-bar");
        EXPECT_EQ(main->statusText(0), QStringLiteral("ООО «Велнор-Сервис»")) << dialogs.join(u'\n').toStdString();
    }
}

// The card-file list with the 52 columns of the default dictionary: every
// title and every value of both employees in the PDF, in Word's text and in
// Excel's sheet.
TEST_F(Printouts, CardFileListLeavesTheProgramWhole)
{
    if (OfficeSuite::soffice().isEmpty() || OfficeSuite::pdftotext().isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils missing";
    ASSERT_NO_FATAL_FAILURE(startWithEmployees(2));
    main->menuItem(QStringLiteral("N7"))->trigger();
    settle();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    main->mdiArea()->subWindowList().first()->showMaximized();
    settle();
    sendOut("cardfile");
    ASSERT_EQ(titles.size(), 52) << titles.join(u',').toStdString();
    // Texts and dates as they stand; numbers as the reader's program
    // writes them would need its own formatting, so they are left out here
    // (the timesheet's totals are all checked above as texts).
    QList<QStringList> rows;
    QList<bool> isText;
    {
        DbfTable copy;
        ASSERT_TRUE(copy.open(prog, QStringLiteral("DANN_C.DBF")));
        for (const QString &f : fields)
            isText << (copy.field(copy.fieldIndex(f)).type == 'C');
        for (copy.first(); !copy.eof(); copy.next()) {
            QStringList r;
            for (const QString &f : fields) {
                const char type = copy.field(copy.fieldIndex(f)).type;
                r << (type == 'D' ? copy.value(copy.fieldIndex(f)).toDate().toString(QStringLiteral("dd.MM.yyyy"))
                      : type == 'C' ? copy.text(f).trimmed()
                                    : QString());
            }
            rows << r;
        }
    }
    ASSERT_EQ(rows.size(), 2);
    QStringList all = titles;
    for (const QStringList &r : rows)
        for (const QString &v : r)
            if (!v.isEmpty())
                all << v;
    ASSERT_FALSE(pdfText.isEmpty());
    EXPECT_EQ(lacking(pdfText, all), QStringList());
    EXPECT_EQ(lacking(wordText, all), QStringList());
    const QList<QStringList> sheet = sheetRows();
    ASSERT_EQ(sheet.size(), rows.size()) << csvLines.join(u'\n').toStdString();
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < fields.size(); ++c)
            if (isText[c] && !rows[r][c].isEmpty() && sheet[r].value(c) != rows[r][c])
                ADD_FAILURE() << fields[c].toStdString() << ": " << sheet[r].value(c).toStdString() << " != "
                              << rows[r][c].toStdString();
}
