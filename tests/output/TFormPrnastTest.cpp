/*
 * GoogleTest cases for the print settings window TFormPrnast, run on one fixture that fills the
 * global print job, swaps the print dialog for a hook and clicks the window's own buttons. Most
 * cases store a thirteen-row defaults table and set the job globals first, because the constructor
 * reads both and already writes back into the job. The buttons then carry the controls into the
 * job, the table, the preview or an output file, and the checks read the globals, the stored rows
 * and the collected messages. As the job is global state, the order of reset, setup and window
 * creation matters in each case.
 */
#include "PrintSettingsSupport.h"

#include "output/TFormFilV.h"
#include "output/TFormPrnast.h"
#include "output/TFormTabEx.h"
#include "output/TFormWord.h"
#include "shell/Startup.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "shell/WindowScroll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <memory>

namespace {

struct PrintSettings : OutputFolder {
    int dialogs = 0;
    void TearDown() override
    {
        // The hook is static and its lambdas capture this, so it has to be dropped before the
        // fixture dies. The interface language is global too and would turn the captions of later
        // tests English.
        TFormPrnast::setPrintDialogHook({});
        InterfaceLanguage.clear();
        OutputFolder::TearDown();
    }
    // A table job over a small table with four columns.
    void tableJob()
    {
        // The lists below run parallel to these columns: index 2 is SUMMA in the names, titles,
        // widths, style codes, fonts and sizes alike. The second title is blank on purpose, and
        // the four sizes differ so that a test can tell which column a size came from.
        table("LIST.DBF", {{"FAM", 'C', 20}, {"IM", 'C', 15}, {"SUMMA", 'N', 10, 2}, {"DR", 'D'}},
              {{"Иванов", "Иван", 100.5, QDate(1980, 5, 1)}, {"Петров", "Пётр", 20.0, QDate(1975, 1, 31)}});
        PrintTableFile = "LIST.DBF";
        PrintFieldNames = {"FAM", "IM", "SUMMA", "DR"};
        PrintTitles = {"Фамилия", "", "Сумма", "Дата"};
        PrintWidths = {160, 120, 80, 80};
        PrintStyleCodes = {"", "", "J", ""};
        PrintFontNames = {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans", "DejaVu Sans"};
        PrintFontSizes = {10, 11, 12, 13};
    }
    void answerPrintDialog(const QString &pdf)
    {
        // Accepts the dialog without showing it and sends the output to a PDF file, so no real
        // printer is needed. The path is captured by value because the hook outlives this call.
        TFormPrnast::setPrintDialogHook([this, pdf](QPrinter &p) {
            ++dialogs;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
    }
};

} // namespace

TEST_F(PrintSettings, OpensWithTheStoredDefaultsOverWhatTheJobHeld)
{
    // Each string is one row: a star before the bar is the row's mark, the text after it the
    // value. By position the rows are font name, style, size, size increment, column compression,
    // two further marks of which the second is page numbering, a row that is no setting, copies,
    // top margin, left margin, orientation and a last row the window leaves alone.
    printSet({"*|DejaVu Sans", "*|Полужирный", "*|12", "|3", "*|", "|", "*|", "*|", "|2", "|1", "|3", "|", "|"});
    tableJob();
    // a print directive of a script put these in before
    PrintFontName = "Arial";
    // The values put in here contradict the stored rows, so the checks after the constructor can
    // tell that the table wins over the job: Arial gives way to DejaVu Sans and the size mark goes
    // from 0 to 1.
    PrintFontSizeOn = 0;
    PageOrientation = "P";

    TFormPrnast w;
    EXPECT_EQ(w.windowTitle(), "Настройки печати");
    EXPECT_EQ(PrintFontName, "DejaVu Sans");
    EXPECT_EQ(PrintFontSizeOn, 1);
    EXPECT_TRUE(w.RadioButton2->isChecked());
    EXPECT_TRUE(w.ComboBox1->isEnabled());
    EXPECT_EQ(w.ComboBox1->currentText(), "DejaVu Sans");
    EXPECT_TRUE(w.RadioButton4->isChecked());
    EXPECT_EQ(w.ComboBox2->currentText(), "Полужирный");
    EXPECT_TRUE(w.RadioButton6->isChecked());
    EXPECT_EQ(w.ComboBox3->currentText(), "12");
    EXPECT_FALSE(w.ComboBox4->isEnabled());
    EXPECT_EQ(w.ComboBox4->currentText(), "3");
    EXPECT_TRUE(w.CheckBox3->isChecked());
    EXPECT_TRUE(w.CheckBox1->isChecked());
    // the logo box starts cleared and is off without a logo file
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_FALSE(w.CheckBox2->isEnabled());
    EXPECT_EQ(w.SpinCopies->value(), 2);
    EXPECT_EQ(w.SpinTop->value(), 1);
    EXPECT_EQ(w.SpinLeft->value(), 3);
    // a blank orientation opens in landscape
    EXPECT_TRUE(w.RadioButton12->isChecked());
    // the three lines of a job given as texts and a table
    EXPECT_EQ(PrintLines, QStringList({"", "@ТАБЛИЦАLIST.DBF", ""}));
    EXPECT_EQ(PrintTableMode, 1);
    EXPECT_TRUE(w.GroupBox5->isEnabled());
    ASSERT_EQ(w.ListBox1->count(), 4);
    // The second title of the job is blank. The list shows a row of dashes for it, so the line can
    // still be seen and picked.
    EXPECT_EQ(w.ListBox1->item(1)->text(), "--------------------");
    // The range end starts at the column count, four here, which is also its upper limit. The list
    // and the range start stay disabled until their own radio button is chosen.
    EXPECT_EQ(w.SpinEdit2->value(), 4);
    EXPECT_EQ(w.SpinEdit2->maximum(), 4);
    EXPECT_FALSE(w.ListBox1->isEnabled());
    EXPECT_FALSE(w.SpinEdit1->isEnabled());

    w.resize(820, 520);
    w.grab().save(pngPath("prnast.png"));
}

TEST_F(PrintSettings, TextJobDisablesTheTableGroup)
{
    defaultPrintSet();
    PrintLinesReady = 1;
    PrintLines = {"@ТЕКСТПривет"};
    // With PrintLinesReady set, the lines of the producer stand as they are, so this text must not
    // turn up in PrintLines.
    PrintTextBefore = "не то";
    TFormPrnast w;
    EXPECT_EQ(PrintLines, QStringList({"@ТЕКСТПривет"}));
    EXPECT_EQ(PrintTableMode, 0);
    EXPECT_FALSE(w.GroupBox5->isEnabled());
    EXPECT_FALSE(w.CheckBox3->isEnabled());
    EXPECT_TRUE(w.RadioButton11->isChecked());
    EXPECT_FALSE(w.CheckBox2->isEnabled());
    // texts of the job become lines only when the producer wrote none
    ResetPrintJob();
    defaultPrintSet();
    // The three lines stand for the text before, the table and the text after. "До" gets the text
    // mark in front, while the missing table and the text of two spaces each give an empty line.
    PrintTextBefore = "До";
    PrintTextAfter = "  ";
    // The logo name stands between two equal marks and the side between two others, which gives
    // LOGO.BMP and 1 below. A known logo only enables the box; it still starts cleared.
    dir.write("setup.sdc", "l!oLOGO.BMPl!o!S21!S2");
    TFormPrnast w2;
    EXPECT_EQ(PrintLines, QStringList({"@ТЕКСТДо", "", ""}));
    EXPECT_EQ(PrintTableMode, 0);
    EXPECT_EQ(LogoFile, "LOGO.BMP");
    EXPECT_EQ(LogoOnLeft, 1);
    EXPECT_TRUE(w2.CheckBox2->isEnabled());
    EXPECT_FALSE(w2.CheckBox2->isChecked());
}

TEST_F(PrintSettings, ColumnChoiceFillsTheWorkingLists)
{
    // One way of choosing columns, with the field names and font sizes the working lists must hold
    // after the button is pressed.
    struct Case {
        const char *name;
        std::function<void(TFormPrnast &)> choose;
        QStringList fields;
        QList<int> sizes;
    };
    // The increment counts only when all columns are printed: 10, 11, 12, 13 become 12, 13, 14, 15
    // with an increment of 2. A choice from the list or a range keeps the job's sizes. List rows
    // count from 0, so items 1 and 3 are IM and DR, while the range counts from 1, so 2 to 3 is IM
    // and SUMMA. An empty choice or a range from 3 to 2 gives empty lists.
    const Case cases[] = {
        {"all columns with the increment",
         [](TFormPrnast &w) { w.RadioButton7->setChecked(true); w.ComboBox4->setCurrentText("2"); },
         {"FAM", "IM", "SUMMA", "DR"}, {12, 13, 14, 15}},
        {"all columns",
         [](TFormPrnast &) {}, {"FAM", "IM", "SUMMA", "DR"}, {10, 11, 12, 13}},
        {"choice keeps the sizes",
         [](TFormPrnast &w) {
             w.RadioButton7->setChecked(true);
             w.ComboBox4->setCurrentText("2");
             w.RadioButton10->setChecked(true);
             w.ListBox1->item(1)->setSelected(true);
             w.ListBox1->item(3)->setSelected(true);
         },
         {"IM", "DR"}, {11, 13}},
        {"choice of nothing", [](TFormPrnast &w) { w.RadioButton10->setChecked(true); }, {}, {}},
        {"range with the increment",
         [](TFormPrnast &w) {
             w.RadioButton7->setChecked(true);
             w.ComboBox4->setCurrentText("2");
             w.RadioButton9->setChecked(true);
             w.SpinEdit1->setValue(2);
             w.SpinEdit2->setValue(3);
         },
         {"IM", "SUMMA"}, {11, 12}},
        {"range backwards",
         [](TFormPrnast &w) {
             w.RadioButton9->setChecked(true);
             w.SpinEdit1->setValue(3);
             w.SpinEdit2->setValue(2);
         },
         {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The job globals survive from one pass to the next, so each case starts from a reset job
        // and fresh tables before its window is built.
        ResetPrintJob();
        defaultPrintSet();
        tableJob();
        // A leftover entry shows that the button replaces the working list. Without it the cases
        // that expect an empty list would pass even if nothing had been done.
        PrintWorkFieldNames = {"old"};
        TFormPrnast w;
        c.choose(w);
        QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
        EXPECT_EQ(PrintWorkFieldNames, c.fields);
        EXPECT_EQ(PrintWorkFontSizes, c.sizes);
        EXPECT_EQ(PrintWorkTitles.size(), c.fields.size());
        // the blank title stays blank in the working copy
        if (c.fields.contains("IM"))
            EXPECT_EQ(PrintWorkTitles.at(c.fields.indexOf("IM")), "");
        QFile::remove(dir.file("PRINTSET.DBF"));
        QFile::remove(dir.file("LIST.DBF"));
    }
}

// Follows each control into the job global it sets, using the close button, which takes the
// settings over although it prints nothing.
TEST_F(PrintSettings, DispatcherTakesTheSettingsIntoTheJob)
{
    defaultPrintSet();
    tableJob();
    TFormPrnast w;
    w.RadioButton12->setChecked(true);
    // The range runs backwards, from 3 to 2, yet both limits must read 0 after closing.
    w.SpinFrom->setValue(3);
    w.SpinTo->setValue(2);
    w.SpinLeft->setValue(2);
    w.SpinCopies->setValue(3);
    w.RadioButton4->setChecked(true);
    w.ComboBox2->setCurrentText("Наклонный");
    w.RadioButton6->setChecked(true);
    w.ComboBox3->setCurrentText("14");
    w.CheckBox1->setChecked(false);
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_EQ(TFormPrnast::OutputChoice, 0);
    EXPECT_EQ(PageOrientation, "L");
    EXPECT_EQ(PreviewPageHeight, 1120);
    EXPECT_EQ(PreviewPageWidth, 1528);
    // "Закрыть" leaves no page range behind
    EXPECT_EQ(PrintFromPage, 0);
    EXPECT_EQ(PrintToPage, 0);
    EXPECT_EQ(PrintLeftIndentCm, 2);
    EXPECT_EQ(PrintCopies, "3");
    EXPECT_EQ(w.printer().copyCount(), 3);
    EXPECT_EQ(PrintFixedFontStyle, "Наклонный");
    EXPECT_EQ(PrintFixedFontSize, 14);
    // The job keeps a size in two forms: 14 as a number for the fixed font and "14" as text. With
    // a fixed size the increment is 0, and the fixed name stays empty because only the style and
    // size buttons were chosen.
    EXPECT_EQ(PrintSizeAdd, 0);
    EXPECT_EQ(PrintFixedFontName, "");
    EXPECT_EQ(PrintFontSizeOn, 1);
    EXPECT_EQ(PrintFontSize, "14");
    EXPECT_EQ(PageNumbering, 0);
    EXPECT_EQ(CompressColumns, 1);

    // a size that is no number stops the button: no document
    w.ComboBox3->setCurrentText("12pt");
    // 99 is a marker. If the button took over any size before it met the bad text, the marker
    // would be gone.
    PrintFixedFontSize = 99;
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("12pt"));
    EXPECT_EQ(PrintFixedFontSize, 99);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PrintSettings, SaveWritesTheRowsByPosition)
{
    // Rows 6 and 13 hold words that no control shows. They must come back unchanged, mark
    // included, which proves that saving rewrites only the rows it knows.
    printSet({"|Times New Roman", "|Нормальный", "|10", "|0", "*|", "*|шесть", "*|", "|", "|1", "|0", "|0", "|P",
              "*|тринадцать"});
    TFormPrnast w;
    w.RadioButton2->setChecked(true);
    w.ComboBox1->setCurrentText("DejaVu Serif");
    w.RadioButton7->setChecked(true);
    w.ComboBox4->setCurrentText("2");
    w.CheckBox3->setChecked(false);
    w.SpinCopies->setValue(4);
    w.SpinTop->setValue(2);
    w.SpinLeft->setValue(5);
    w.RadioButton12->setChecked(true);
    // Taken after landscape is chosen, so the comparison covers the save click alone: the choice
    // goes to the table as "L" while the job's orientation stays.
    const QString before = PageOrientation;
    QTest::mouseClick(w.BitBtn8, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    EXPECT_EQ(PageOrientation, before); // the job is not touched

    QList<PrintSetRow> rows;
    QString error;
    ASSERT_TRUE(ReadPrintSetRows(&rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 13);
    // Each row as printSet takes it: its mark, then its value.
    QStringList stored;
    // Puts a row back into the form printSet takes, so input and result can be compared place by
    // place: row 4 goes from "|0" to "*|2" and row 9 from "|1" to "|4".
    for (const PrintSetRow &r : rows)
        stored << QString(r.on ? "*" : "") + "|" + r.value;
    EXPECT_EQ(stored, QStringList({"*|DejaVu Serif", "|Нормальный", "|10", "*|2", "|", "*|шесть", "*|", "|", "|4", "|2",
                                   "|5", "|L", "*|тринадцать"}));

    // the next opening reads them back
    TFormPrnast again;
    EXPECT_TRUE(again.RadioButton7->isChecked());
    EXPECT_EQ(again.SpinLeft->value(), 5);
    EXPECT_TRUE(again.RadioButton12->isChecked());
}

TEST_F(PrintSettings, ShortOrMissingTableLosesNothing)
{
    printSet({"|Times New Roman", "|Нормальный", "|10"});
    {
        TFormPrnast w;
        w.SpinCopies->setValue(7);
        QTest::mouseClick(w.BitBtn8, Qt::LeftButton);
    }
    QList<PrintSetRow> rows;
    QString error;
    ASSERT_TRUE(ReadPrintSetRows(&rows, &error));
    // Saving extends the three rows to twelve, up to the orientation. The thirteenth is not added,
    // since no control writes it, and the font name in row 1 survives.
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.at(0).value, "Times New Roman");
    EXPECT_EQ(rows.at(8).value, "7");
    EXPECT_EQ(rows.at(11).value, "P");

    // without the table the opening stops at its message: the window shows
    // its start values, nothing of the job
    QFile::remove(dir.file("PRINTSET.DBF"));
    messages.clear();
    // The values below would show in the window if the opening went on past its message: five
    // copies, two column titles and a table line. None of them may appear.
    PrintCopies = "5";
    PrintLinesReady = 0;
    PrintLines.clear();
    PrintTableFile = "LIST.DBF";
    PrintTitles = {"Фамилия", "Имя"};
    TFormPrnast w;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("PRINTSET", Qt::CaseInsensitive)) << messages.at(0).toStdString();
    EXPECT_EQ(w.SpinCopies->value(), 1);
    EXPECT_EQ(w.ListBox1->count(), 0) << "no column list";
    EXPECT_TRUE(PrintLines.isEmpty()) << "no directive lines built";
    EXPECT_EQ(PrintCopies, "5") << "the job keeps what it had";
    QTest::mouseClick(w.BitBtn8, Qt::LeftButton);
    // Saving without the table gives a second message and does not create the file.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.file("PRINTSET.DBF")));

    // a stored count that is no number is reported; the edit keeps its start value
    printSet({"|", "|", "|", "|", "|", "|", "|", "|", "|два", "|0", "|0", "|P", "|"});
    messages.clear();
    TFormPrnast w2;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("два"));
    EXPECT_EQ(w2.SpinCopies->value(), 1);
}

TEST_F(PrintSettings, PreviewPrintRequestPrintsOnceAndCloses)
{
    defaultPrintSet();
    PrintLinesReady = 1;
    PrintLines = {"@ТЕКСТПервая строка"};
    PrintTotals = "1,2";
    const QString pdf = dir.file("out.pdf");
    answerPrintDialog(pdf);
    int previews = 0;
    // Run brings both dialogs here. The settings window is answered with the preview button, and
    // the preview that opens from it is answered with its print button, so the request passes back
    // and must reach the print dialog exactly once.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *p = qobject_cast<TFormPrnast *>(d))
            QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
        else if (auto *v = qobject_cast<TFormFilV *>(d)) {
            ++previews;
            v->ToolButton6Click();
        }
    });
    TFormPrnast::Run();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(TFormPrnast::OutputChoice, 3);
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    // closing empties the totals and the ready mark
    EXPECT_EQ(PrintLinesReady, 0);
    EXPECT_EQ(PrintTotals, "");
    // Closing clears the ready mark but keeps the lines themselves.
    EXPECT_EQ(PrintLines, QStringList({"@ТЕКСТПервая строка"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(PrintSettings, PrinterButtonClosesAlsoWhenCancelled)
{
    defaultPrintSet();
    PrintLinesReady = 1;
    PrintLines = {"@ТЕКСТСтрока"};
    TFormPrnast::setPrintDialogHook([this](QPrinter &) {
        ++dialogs;
        return false;
    });
    // Starts as true so that the test fails if the answerer never meets the window.
    bool stillOpen = true;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *p = qobject_cast<TFormPrnast *>(d)) {
            QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
            stillOpen = p->isVisible();
        }
    });
    TFormPrnast::Run();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(stillOpen);
}

TEST_F(PrintSettings, WordAndExcelLeaveTheWindowOpen)
{
    defaultPrintSet();
    tableJob();
    bool open = false;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *p = qobject_cast<TFormPrnast *>(d);
        if (!p)
            return;
        // The document is made before the range is chosen, and the workbook after it. That order
        // matters because the Excel button cuts the job's own column lists, here to columns 1 to
        // 3, so DR is lost to whatever runs later.
        QTest::mouseClick(p->BitBtn3, Qt::LeftButton);
        p->RadioButton9->setChecked(true);
        p->SpinEdit1->setValue(1);
        p->SpinEdit2->setValue(3);
        QTest::mouseClick(p->BitBtn4, Qt::LeftButton);
        open = p->isVisible();
    });
    TFormPrnast::Run();
    EXPECT_TRUE(open);
    ASSERT_EQ(opened.size(), 2) << messages.join("; ").toStdString();
    EXPECT_TRUE(opened.at(0).endsWith(".docx"));
    EXPECT_TRUE(opened.at(1).endsWith(".xlsx"));
    // "В Excel" shortens the master lists to the chosen columns
    EXPECT_EQ(PrintFieldNames, QStringList({"FAM", "IM", "SUMMA"}));
    EXPECT_EQ(PrintWidths, QList<int>({160, 120, 80}));
}

TEST_F(PrintSettings, EnglishCaptions)
{
    defaultPrintSet();
    // Must be set before the window is built, since the captions are checked straight after the
    // constructor. Two of them, the Excel button and the page group, stay Russian in English mode
    // too.
    InterfaceLanguage = "E";
    TFormPrnast w;
    EXPECT_EQ(w.windowTitle(), "Print");
    EXPECT_EQ(w.BitBtn1->text(), "Print");
    EXPECT_EQ(w.BitBtn2->text(), "Preview");
    EXPECT_EQ(w.BitBtn3->text(), "To file");
    EXPECT_EQ(w.BitBtn6->text(), "Close");
    EXPECT_EQ(w.BitBtn8->text(), "Save");
    EXPECT_EQ(w.BitBtn4->text(), "В Excel");
    EXPECT_EQ(w.GroupBox1->title(), "  Font for print  ");
    EXPECT_EQ(w.GroupBox5->title(), "  Installation for tables ");
    EXPECT_EQ(w.GroupBox6->title(), " Установки для страниц ");
}

TEST_F(PrintSettings, StartupStepReadsTheDefaults)
{
    // Style is unmarked but has a value: the mark and the text are loaded separately, so
    // PrintFontStyleOn is 0 while PrintFontStyle is still filled.
    printSet({"*|DejaVu Sans", "|Полужирный", "*|11", "*|1", "|", "|", "*|", "*|", "|3", "|4", "|5", "|L", "|"});
    RegisterPrintOutput();
    ASSERT_TRUE(StartupSteps::run(StartupSteps::PrintDefaults));
    EXPECT_EQ(PrintFontNameOn, 1);
    EXPECT_EQ(PrintFontName, "DejaVu Sans");
    EXPECT_EQ(PrintFontStyleOn, 0);
    EXPECT_EQ(PrintFontStyle, "Полужирный");
    EXPECT_EQ(PrintFontSizeOn, 1);
    EXPECT_EQ(PrintFontSize, "11");
    EXPECT_EQ(PrintSizeIncrementOn, 1);
    EXPECT_EQ(CompressColumns, 0);
    EXPECT_EQ(PageNumbering, 1);
    EXPECT_EQ(PrintLogoOn, 0); // row 8 is no setting
    EXPECT_EQ(PrintCopies, "3");
    EXPECT_EQ(PrintTopMargin, "4");
    EXPECT_EQ(PrintLeftMargin, "5");
    EXPECT_EQ(PageOrientation, "L");
    // The steps are registered globally, so this one is taken out again to keep it from other
    // tests.
    StartupSteps::remove(StartupSteps::PrintDefaults);

    // the print command empties the column model for its receiver
    EXPECT_TRUE(WindowRegistry::isRegistered("TFormPrnast"));
    tableJob();
    Tzelt_o main;
    main.N21Click();
    EXPECT_TRUE(PrintFieldNames.isEmpty());
    EXPECT_TRUE(PrintFontSizes.isEmpty());
    // The command leaves a request and a hook behind in global state; both are cleared for the
    // tests that follow.
    PrintRequest = 0;
    Tzelt_o::setPrintCommandHook({});
}

// With a large interface font the print settings outgrow a small screen:
// the window stays inside it and its bottom buttons are reached by scrolling.
TEST_F(PrintSettings, OnASmallScreenTheWindowScrollsToItsButtons)
{
    defaultPrintSet();
    tableJob();
    // The size has to be in force while the window is built and laid out. It goes back to 10 right
    // after the events are handled, ahead of the skip and the assertion that can leave the test
    // early.
    InterfaceFontSize = 16;
    TFormPrnast w;
    w.show();
    QCoreApplication::processEvents();
    InterfaceFontSize = 10;
    const QRect screen = w.screen()->availableGeometry();
    const QSize need = WindowScroll::neededSize(&w);
    EXPECT_TRUE(screen.contains(QRect(w.pos(), w.size()))) << w.width() << "x" << w.height();
    // Scrolling can be tested only when the content is larger than the screen in at least one
    // direction. The check that the window lies inside the screen has already run by then.
    if (need.width() <= screen.width() && need.height() <= screen.height())
        GTEST_SKIP() << "the window fits this screen";
    QScrollArea *scroll = WindowScroll::scrollArea(&w);
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(w.BitBtn6);
    QCoreApplication::processEvents();
    // The button's corner is mapped into viewport coordinates, so the whole button, not just a
    // part, must lie in the visible area.
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        QRect(w.BitBtn6->mapTo(scroll->viewport(), QPoint(0, 0)), w.BitBtn6->size())));
}
