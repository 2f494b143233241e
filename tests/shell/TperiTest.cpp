/*
 * Drives the dialog that chooses the accounting month and year. The fixture lays out a program
 * folder with a settings file and a month-name table, sets the period globals and catches messages
 * and opened documents through Seams. Tests either show the dialog and look at its controls or
 * queue an action with answerWith and then run exec. A chosen period has to reach the settings
 * file, the globals and the main window's status text together, and a refusal or failed write must
 * leave the stored period and the globals as they were.
 */
#include "DialogTestSupport.h"
#include "platform/os/DiskIo.h"
#include "shell/SetupFile.h"
#include "shell/Seams.h"
#include "shell/Tperi.h"
#include "shell/Tzelt_o.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The stored value is month and year in one string, "032025", between two copies of the key !l!.
// The globals set here agree with it, so a change to either side shows up in the tests.
struct PeriFixture : ::testing::Test {
    ProgramFolder pf;
    QStringList messages;
    QStringList opened;
    void SetUp() override
    {
        pf.dir.write(QStringLiteral("setup.sdc"), QByteArray("!!!1!!!\r\n!l!032025!l!"));
        starterTable(QStringLiteral("data"), QStringLiteral("nammec.dbf"), pf.dir.path(), QStringLiteral("NAMMEC.DBF"));
        DataPath = pf.dir.path() + u'/';
        // The dialog accepts a period only in this mode and clears it on success, so a test that
        // sets a period again must set the mode again.
        WorkMode = QStringLiteral("per");
        PeriodMonth = QStringLiteral("03");
        PeriodYear = QStringLiteral("2025");
        PeriodStart = QDate(2025, 3, 1);
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setDocumentOpener([this](const QString &p) {
            opened << p;
            return true;
        });
    }
    void TearDown() override
    {
        // Both handlers hold a pointer to this fixture and must be taken out before it is
        // destroyed.
        Seams::setMessageHandler({});
        Seams::setDocumentOpener({});
        DataPath.clear();
        WorkMode.clear();
    }
    static std::function<void(QDialog *)> choose(int month, int year, const char *button = "BitBtn1")
    {
        return [=](QDialog *d) {
            // Rows count from 0 and months from 1, so March is row 2.
            d->findChild<QListWidget *>(QStringLiteral("ListBox1"))->setCurrentRow(month - 1);
            auto *years = d->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
            years->setCurrentIndex(years->findText(QString::number(year)));
            d->findChild<QPushButton *>(QLatin1String(button))->click();
        };
    }
    // The window run with that row of the months chosen and "Установить"
    // pressed: whether it stayed open.
    static bool stillOpenAfterSetting(int row)
    {
        // The action is copied on its way to the dialog; sharing the flag lets the copy that runs
        // report to this function.
        auto stillOpen = std::make_shared<bool>(false);
        // Queued before exec, because exec does not return until the dialog has been dealt with.
        answerWith([row, stillOpen](QDialog *d) {
            d->findChild<QListWidget *>(QStringLiteral("ListBox1"))->setCurrentRow(row);
            d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
            *stillOpen = d->isVisible();
        });
        Tperi f;
        f.exec();
        return *stillOpen;
    }
};

} // namespace

TEST_F(PeriFixture, ShowsStoredPeriod)
{
    Tperi f;
    f.show();
    EXPECT_EQ(f.ComboBox1->itemText(0), QStringLiteral("1995"));
    EXPECT_EQ(f.ComboBox1->itemText(f.ComboBox1->count() - 1), QStringLiteral("2055"));
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("2025"));
    EXPECT_EQ(f.ListBox1->count(), 12);
    // The third name of the table, chosen from the 03 in the settings file.
    EXPECT_EQ(f.ListBox1->currentItem()->text(), QStringLiteral("МАРТ"));
    // A second activation refills rather than extends.
    f.activateWindowHandler();
    EXPECT_EQ(f.ComboBox1->count(), 2055 - 1995 + 1);
    EXPECT_EQ(f.ListBox1->count(), 12);
    grabToPng(&f, QStringLiteral("Tperi"));
    f.hide();
}

TEST_F(PeriFixture, SetWritesSettingsPeriodAndStatusBar)
{
    // The month is stored with two digits, so January 2030 becomes "012030". The language changes
    // the prefix of the status text while the month name stays Russian.
    struct Case {
        int month, year;
        const char *stored, *mm;
        const char *lang, *status;
    } cases[] = {
        {10, 2024, "102024", "10", "", "  Расчетный месяц:  ОКТЯБРЬ  2024"},
        // English and Uzbek take the prefixes of the language commands.
        {1, 2030, "012030", "01", "E", "Period    ЯНВАРЬ  2030"},
        {9, 1995, "091995", "09", "U", "Хисобот ойи    СЕНТЯБРЬ  1995"},
    };
    // The status bar belongs to the main window, so one is created if none exists. Its owner is
    // declared outside the condition to keep the window alive through the loop.
    Tzelt_o *main = zelt_o;
    std::unique_ptr<Tzelt_o> own;
    if (!main) {
        own = std::make_unique<Tzelt_o>();
        main = own.get();
    }
    for (const Case &c : cases) {
        // The round before has emptied the mode by accepting, and without it the button would do
        // nothing.
        WorkMode = QStringLiteral("per");
        InterfaceLanguage = QString::fromUtf8(c.lang);
        answerWith(choose(c.month, c.year));
        Tperi f;
        EXPECT_EQ(f.exec(), QDialog::Accepted);
        EXPECT_EQ(ReadSetupValue(QStringLiteral("!l!")), QString::fromUtf8(c.stored));
        EXPECT_EQ(PeriodMonth, QString::fromUtf8(c.mm));
        EXPECT_EQ(PeriodYear, QString::number(c.year));
        EXPECT_EQ(PeriodStart, QDate(c.year, c.month, 1));
        EXPECT_TRUE(WorkMode.isEmpty());
        if (zelt_o) {
            EXPECT_EQ(zelt_o->statusText(1), QString::fromUtf8(c.status));
        }
        EXPECT_EQ(Tperi::periodStatusText(PeriodStart), QString::fromUtf8(c.status));
    }
    // The rest of the settings file stays.
    EXPECT_EQ(ReadSetupValue(QStringLiteral("!!!")), QStringLiteral("1"));
}

TEST_F(PeriFixture, RefuseEscCloseBoxAndWrongModeChangeNothing)
{
    // Row 6 is July, unlike the stored March, so a choice that leaked through a refusal would be
    // seen as 07.
    for (auto action : {clickButton("BitBtn2"), pressEscape(), closeBox(), enterOn("BitBtn2")}) {
        WorkMode = QStringLiteral("per");
        answerWith([action](QDialog *d) {
            d->findChild<QListWidget *>(QStringLiteral("ListBox1"))->setCurrentRow(6);
            action(d);
        });
        Tperi f;
        f.exec();
        EXPECT_EQ(ReadSetupValue(QStringLiteral("!l!")), QStringLiteral("032025"));
        EXPECT_EQ(PeriodMonth, QStringLiteral("03"));
        EXPECT_EQ(PeriodStart, QDate(2025, 3, 1));
    }
    // Not opened for the period: "Установить" leaves the dialog open.
    WorkMode = QStringLiteral("ka");
    // In another mode the button neither stores the choice nor closes the window.
    EXPECT_TRUE(stillOpenAfterSetting(6));
    EXPECT_EQ(ReadSetupValue(QStringLiteral("!l!")), QStringLiteral("032025"));
}

// A period the settings file does not take is not taken either: the
// window stays open with the write's message.
TEST_F(PeriFixture, APeriodNotStoredIsNotTaken)
{
    const QByteArray before = pf.dir.read(QStringLiteral("setup.sdc"));
    auto stillOpen = std::make_shared<bool>(false);
    answerWith([stillOpen](QDialog *d) {
        d->findChild<QListWidget *>(QStringLiteral("ListBox1"))->setCurrentRow(6);
        // The plan lives on this function's stack and the disk layer holds its address, so it is
        // taken out right after the click. That also keeps the simulated full disk away from later
        // writes.
        DiskIo::FaultPlan plan;
        plan.calls = DiskIo::FaultPlan::Write;
        plan.error = ENOSPC;
        DiskIo::setFaultPlan(&plan);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        DiskIo::setFaultPlan(nullptr);
        *stillOpen = d->isVisible();
        // The failed attempt leaves the dialog running, and the refusing button is what ends exec,
        // hence the Rejected result below.
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    });
    Tperi f;
    EXPECT_EQ(f.exec(), QDialog::Rejected);
    EXPECT_TRUE(*stillOpen);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка записи в файл setup.sdc")});
    EXPECT_EQ(pf.dir.read(QStringLiteral("setup.sdc")), before);
    // The globals are compared as well as the file: had they been changed before the write, the
    // program would work in a month that the settings do not hold.
    EXPECT_EQ(PeriodMonth, QStringLiteral("03"));
    EXPECT_EQ(PeriodYear, QStringLiteral("2025"));
    EXPECT_EQ(PeriodStart, QDate(2025, 3, 1));
}

TEST_F(PeriFixture, NoMonthFoundIsRefused)
{
    // Names in mixed case: the stored month is not found, nothing is selected.
    QFile::remove(pf.dir.file(QStringLiteral("NAMMEC.DBF")));
    QFile::remove(pf.dir.file(QStringLiteral("nammec.dbf")));
    Tperi missing; // table missing: message and the built-in names
    missing.show();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(missing.ListBox1->count(), 12);
    missing.hide();

    // Row -1 clears the selection. With no month to store, the button leaves the window open and
    // the period unchanged.
    EXPECT_TRUE(stillOpenAfterSetting(-1));
    EXPECT_EQ(ReadSetupValue(QStringLiteral("!l!")), QStringLiteral("032025"));
    EXPECT_EQ(PeriodMonth, QStringLiteral("03"));
}

TEST_F(PeriFixture, HelpGoesToTheDocumentOpener)
{
    Tperi f;
    f.BitBtn3->click();
    // Without the page on disk nothing is handed to the opener, and the user gets a message
    // instead.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages.size(), 1);
    pf.dir.write(QStringLiteral("zhelp/Help_RU.htm"), "<html></html>");
    f.BitBtn3->click();
    ASSERT_EQ(opened.size(), 1);
    // The page goes out as a file URL, not a plain path, because the part after # leads to the
    // section on the period.
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("file:///"))) << opened[0].toStdString();
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("zhelp/Help_RU.htm#period"))) << opened[0].toStdString();
    EXPECT_FALSE(QFile::exists(pf.dir.file(QStringLiteral("ZHELP.bat"))));
}

// With no program on the desktop to open it, every way to the help (F1 and
// "Помощь" of the main window, "?" of this dialog) says in one message where
// the page is.
TEST_F(PeriFixture, HelpWithoutABrowserSaysWhereThePageIs)
{
    pf.dir.write(QStringLiteral("ZHELP/help_ru.htm"), "<html></html>");
    // Returning false plays a desktop that cannot open the page. The call is still recorded, so
    // the test can tell a failed attempt from none.
    Seams::setDocumentOpener([this](const QString &p) {
        opened << p;
        return false;
    });
    Tzelt_o main;
    main.show();
    // The F1 key goes to the widget with the focus, so the main window has to be active, and the
    // pending events are handled before the test relies on it.
    QApplication::setActiveWindow(&main);
    QApplication::processEvents();
    // The message must give the full path in the system's own separators and in the spelling found
    // on disk.
    const QString page = QDir::toNativeSeparators(QFileInfo(pf.dir.file(QStringLiteral("ZHELP/help_ru.htm"))).absoluteFilePath());
    struct Way {
        const char *name;
        std::function<void()> ask;
    };
    Tperi f;
    const Way ways[] = {
        {"F1", [&] {
             QApplication::setActiveWindow(&main);
             // Falls back to the window itself when nothing has the focus, as can happen without a
             // real desktop.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &main, Qt::Key_F1);
         }},
        {"Помощь", [&] { main.menuItem(QStringLiteral("S_MenuHelp"))->trigger(); }},
        {"?", [&] { QTest::mouseClick(f.BitBtn3, Qt::LeftButton); }},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        // Emptied for each way, so that the counts below belong to one request: one attempt to
        // open and one message.
        messages.clear();
        opened.clear();
        w.ask();
        EXPECT_EQ(opened.size(), 1);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Помощь находится в файле ") + page);
    }
}
