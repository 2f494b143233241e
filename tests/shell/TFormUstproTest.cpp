/*
 * Drives the settings window TFormUstpro as a user would, with clicks and typed keys, and checks
 * what ends up in setup.sdc, in the program's global variables and in the DBF tables. The fixture
 * gives a test its own program folder, points drive C at it and installs handlers that record
 * messages, script runs and modal windows and answer those windows. A typical test sets the
 * globals or files, builds and shows the window, calls grantAdmin when it needs locked fields,
 * changes controls, clicks BitBtn1 to save and reads the keys back through setup(). Because the
 * settings live in globals, they must be set before the window is built.
 */
#include "DialogTestSupport.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/TextCodec.h"
#include "shell/CardDictionary.h"
#include "shell/DocumentRunner.h"
#include "shell/OrgName.h"
#include "shell/PasswordDigest.h"
#include "shell/ProgramState.h"
#include "support/GridReadability.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Starter.h"
#include "shell/TFormUstpro.h"
#include "shell/Tzelt_o.h"
#include "shell/TimesheetDictionary.h"
#include "shell/WindowRegistry.h"
#include "support/TypeKeys.h"

#include <QCheckBox>
#include <QtEndian>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A double click on a grid cell as the mouse makes it: a click, then the
// second press arriving as a double click.
void doubleClick(QTableView *grid, const QModelIndex &index)
{
    // visualRect gives viewport coordinates, so a cell scrolled out of sight would have its centre
    // outside the viewport and the click would miss it. Scrolling comes first.
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    // The event constructor wants the point in global coordinates too, so it is mapped from the
    // same local point.
    const QPointF global = grid->viewport()->mapToGlobal(QPointF(at));
    // The two button arguments differ: the first is the button that caused the event, the second
    // the buttons held after it. So the press carries LeftButton twice, while the release below
    // names LeftButton as cause and NoButton as held.
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and takes no ownership, so an event on the stack is enough, and
    // the grid has handled it when the call returns.
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
}

// A program folder with its settings file and a data folder; messages and
// windows opened from the settings window are caught.
class Ustpro : public ::testing::Test
{
protected:
    // Must stay the first member: data below is initialised from pf.dir, and members are built in
    // the order they are declared.
    ProgramFolder pf;
    QString data = pf.dir.file(QStringLiteral("data"));
    QStringList messages;  // one-line messages
    QStringList windows;   // modal windows: class and lines
    QStringList scripts;   // document runs
    // When set, it answers the password window TFormParol in place of the plain click on BitBtn1.
    // It stays set until a test replaces it, so a later password window in the same test gets the
    // same answer.
    std::function<void(QDialog *)> parolAnswer;

    // Puts the globals the window reads into a known state before each test, since a former test
    // in the same process may have changed them. Tests that need other values overwrite them
    // before they build the window.
    void SetUp() override
    {
        QDir().mkpath(data);
        // The closing slash belongs to the value; the save test likewise expects a stored path to
        // end in a separator.
        DataPath = data + u'/';
        StationNumber = QStringLiteral("1");
        DepartmentGroupFilter.clear();
        BackupSetting.clear();
        ComplexCalendarsMode = VacancyAccountingMode = SalaryMode = SettingsLocked = QStringLiteral("0");
        InterfaceFontName = QStringLiteral("Default");
        InterfaceFontSize = 10;
        LogoFile.clear();
        LogoOnLeft = 0;
        OrganisationTitle.clear();
        // February 2024 matters to the timesheet test: it makes the month table T0224.DBF, and the
        // leap year gives 29 days, hence the D29 column expected there.
        PeriodMonth = QStringLiteral("02");
        PeriodYear = QStringLiteral("2024");
        PeriodStart = QDate(2024, 2, 1);
        PathResolver::setDriveRoot(u'C', pf.dir.path());
        // A value stands between two copies of its key: !!!1!!! stores 1 under the key !!!, and
        // S%&C:\data\S%& stores the data path under S%&.
        pf.dir.write(QStringLiteral("setup.sdc"), "!!!1!!!S%&C:\\data\\S%&!S9 10!S9");
        // The service password is kept in the configuration file as a digest, so the tests type
        // the plain word while the program compares it with this line.
        pf.dir.write(QStringLiteral("velnor.conf"),
                     "service_password=" + PasswordDigest::make(QStringLiteral("servis"), 1000).toLatin1() + "\n");
        PasswordDigest::setConfigPath(pf.dir.file(QStringLiteral("velnor.conf")));
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        // The clock stands at 4 March 2026. The save tests count on it: a changed backup plan is
        // stored with the date 03.03.2026, one day before.
        Seams::setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); });
        // No script is really run. A run is noted as file name and mode, for example
        // SET_NASTR.FRM:0, and reported as successful.
        SetFormFileRunner([this](const QString &file, int mode) {
            scripts << QFileInfo(file).fileName() + QStringLiteral(":%1").arg(mode);
            return true;
        });
        // Called for the modal windows that a click opens. It notes the window first and then
        // closes it by a button, so the note is complete even when the answer opens further
        // windows.
        answerWith([this](QDialog *d) {
            QStringList lines;
            // A label the window does not have is skipped, while an empty label still adds an
            // empty part. So a window with none of the three is noted as its class name and a
            // colon.
            for (const char *n : {"Label1", "Label2", "Label3"})
                if (auto *l = d->findChild<QLabel *>(QLatin1String(n)))
                    lines << l->text();
            windows << QString::fromLatin1(d->metaObject()->className()) + u':' + lines.join(u'|');
            // The special answer applies to TFormParol alone; other windows, and TFormParol with
            // no answer set, get BitBtn1 clicked if they have one.
            if (parolAnswer && QLatin1String(d->metaObject()->className()) == QLatin1String("TFormParol"))
                parolAnswer(d);
            else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1")))
                b->click();
        });
    }
    // Undoes the process-wide settings. Several handlers capture this fixture, so they have to be
    // removed before it is destroyed, or a later call would reach a dead object.
    void TearDown() override
    {
        TFormUstpro::setFileChooser({});
        Seams::setMessageHandler({});
        Seams::setClock({});
        SetFormFileRunner({});
        PasswordDigest::setConfigPath({});
        PathResolver::resetDriveRoots();
        // Only the salary test registers this name, with a factory that refers to a local variable
        // of that test. Removing it here covers a test that stopped early as well.
        WindowRegistry::unregisterWindow(QStringLiteral("TFormIzokl"));
        DataPath.clear();
        StationNumber.clear();
    }

    // Reads the stored value from setup.sdc, not the program's variable. Tests compare both,
    // because a save has to keep the two in step.
    QString setup(const char *key) { return ReadSetupValue(QLatin1String(key)); }

    // Types the password into the password dialog and confirms it.
    void typeIntoParol(const QString &password)
    {
        // The password is captured by value: the function has long returned when the dialog opens
        // and the answer runs.
        parolAnswer = [password](QDialog *d) {
            auto *e = d->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            e->setText(password);
            d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        };
    }
    // Enters the administrator mode by way of the real password dialog. With a wrong password it
    // does not fail by itself; callers check administratorMode or the state of the controls.
    void grantAdmin(TFormUstpro &w, const QString &password = QStringLiteral("servis"))
    {
        typeIntoParol(password);
        // The dialog opens, is answered and closes within this click, so the new mode can be
        // checked on the next line.
        QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    }

    // A failed ASSERT ends only this helper. The calling test is marked as failed but runs on.
    void makeDictionaries()
    {
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreateTimesheetDictionary());
    }
    // Reads one field of a table in the data folder, in record order, so value(1) is the second
    // row. It opens the table by itself, apart from the window's own table object, and so sees
    // what has been written to the file.
    QStringList columnOf(const QString &table, const QString &field)
    {
        DbfTable t;
        QStringList out;
        // The error text takes the place of the data, so the comparison in the test fails and
        // prints the reason.
        if (!t.open(data, table))
            return {t.errorText()};
        for (t.first(); !t.eof(); t.next())
            out << t.text(field);
        return out;
    }
};

// Opens the window without a password and checks where its fields come from and which controls
// stay locked. The file and the variables are given different values on purpose, which tells the
// two sources apart.
TEST_F(Ustpro, OpensRestrictedWithTheStoredSettings)
{
    // The file holds Windows Cyrillic.
    pf.dir.write(QStringLiteral("setup.sdc"),
                 encodeText(QStringLiteral("!!!1!!!S%&C:\\data\\S%&PV41PV4PV70PV7!T2Начальник отдела!T2!S912!S9"
                                           "l!ologo.jpgl!o!S21!S2")));
    // The file named under l!o has to exist, or Image1 would have no picture to show.
    pf.picture(QStringLiteral("logo.jpg"));
    ComplexCalendarsMode = QStringLiteral("1");
    DepartmentGroupFilter = QStringLiteral("01/02/");
    // The backup setting is one string: five flags, a date of ten characters, then the folder.
    // Here 10100 ticks CheckBox5 and CheckBox7 and leaves CheckBox6 empty, and Edit4 shows
    // C:\ARH\.
    BackupSetting = QStringLiteral("10100") + QStringLiteral("01.03.2026") + QStringLiteral("C:\\ARH\\");
    InterfaceFontName = QStringLiteral("DejaVu Sans");
    // Set to 1 so that the zeros below prove that opening the window clears these flags.
    ConfirmFlag = AddRequest = CopyRequest = EditRequest = FindNextRequest = 1;
    EnteredPassword = QStringLiteral("servis"); // the login's: does not count here

    TFormUstpro w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("  Установки программы "));
    EXPECT_EQ(ConfirmFlag + AddRequest + CopyRequest + EditRequest + FindNextRequest, 0);
    EXPECT_TRUE(EnteredPassword.isEmpty());
    EXPECT_FALSE(w.administratorMode());
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);

    // SalaryMode is "0" here, while the file holds 1 under PV4, so the tick shows that this box
    // follows the file.
    EXPECT_TRUE(w.CheckBox3->isChecked());
    EXPECT_FALSE(w.CheckBox4->isChecked());
    // The file has no key for this box, so its tick comes from ComplexCalendarsMode, set to 1
    // above.
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_EQ(w.Edit8->text(), QStringLiteral("Начальник отдела"));
    EXPECT_EQ(w.Edit5->text(), DataPath); // the activation shows the variable
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Edit7->text(), QStringLiteral("01/02/"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("C:\\ARH\\"));
    EXPECT_TRUE(w.CheckBox5->isChecked());
    EXPECT_FALSE(w.CheckBox6->isChecked());
    EXPECT_TRUE(w.CheckBox7->isChecked());
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("DejaVu Sans"));
    // 12 is the size stored under !S9; InterfaceFontSize was set to 10 in SetUp.
    EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("12"));
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("logo.jpg"));
    EXPECT_TRUE(w.RadioButton1->isChecked());
    // SetUp put 0 here, so opening the window has copied the stored !S2 value into the variable.
    EXPECT_EQ(LogoOnLeft, 1);
    EXPECT_FALSE(w.Image1->pixmap().isNull());

    // These controls open only in the administrator mode. Streaming the object name tells which of
    // them broke the rule, since the line number is the same for the whole loop.
    for (QWidget *c : std::initializer_list<QWidget *>{w.Edit4, w.Edit5, w.Edit6, w.Edit7, w.Button2, w.Button3,
                                                       w.Button4, w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4,
                                                       w.CheckBox5, w.BitBtn7, w.Label7})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.BitBtn5->isVisible());
    EXPECT_FALSE(w.BitBtn6->isVisible());
    EXPECT_FALSE(w.BitBtn4->isVisible());
    // System facts.
    EXPECT_FALSE(w.Label11->text().isEmpty());
    EXPECT_FALSE(w.Label13->text().isEmpty());
    // The figure depends on the machine, so only its shape is checked: digits, a point, exactly
    // three decimals and the unit. 512.000 would pass, 512.0 would not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]{3} Мбайт$")).match(w.Label15->text()).hasMatch())
        << w.Label15->text().toStdString();
    EXPECT_EQ(w.Label19->text(), QStringLiteral("29.04.2017"));
    // Layout: the save button at the right edge, less the font size.
    EXPECT_EQ(w.BitBtn1->x() + w.BitBtn1->width(), w.Panel1->width() - 10);
    EXPECT_EQ(w.BitBtn4->x() + w.BitBtn4->width(), w.BitBtn1->x() - 10);
    EXPECT_EQ(w.Edit4->x(), w.Label6->x() + w.Label6->width() + 5);
    EXPECT_EQ(w.CheckBox5->x(), w.Button2->x() + w.Button2->width() + 3);
    // The organisation row reads whole: its caption and button fit their texts.
    EXPECT_GE(w.SpeedButton1->width(), w.SpeedButton1->fontMetrics().horizontalAdvance(w.SpeedButton1->text()) + 8);
    EXPECT_GE(w.SpeedButton1->height(), w.SpeedButton1->fontMetrics().height());
    EXPECT_GE(w.LabelOrg->width(), w.LabelOrg->fontMetrics().horizontalAdvance(w.LabelOrg->text()));
    EXPECT_LE(w.SpeedButton1->x() + w.SpeedButton1->width(), w.TabSheet1->width());
    EXPECT_LE(w.EditOrg->y() + w.EditOrg->height(), w.TabSheet1->height());
    // Checks nine pairs, three neighbours against three widgets of the organisation row.
    // geometry() is relative to the parent widget, so the comparison counts on both widgets lying
    // in the same parent.
    for (const QWidget *other : {static_cast<QWidget *>(w.GroupBox4), static_cast<QWidget *>(w.BitBtn3),
                                 static_cast<QWidget *>(w.BitBtn7)})
        for (const QWidget *mine : {static_cast<QWidget *>(w.SpeedButton1), static_cast<QWidget *>(w.EditOrg),
                                    static_cast<QWidget *>(w.LabelOrg)})
            EXPECT_FALSE(mine->geometry().intersects(other->geometry())) << mine->objectName().toStdString() << " over "
                                                                         << other->objectName().toStdString();
    grabToPng(&w, QStringLiteral("TFormUstpro_general"));
    // Opening the window with good settings has to stay silent; a captured message is printed on
    // failure.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// One password attempt and its expected outcome: admin is the mode itself and the enabled fields,
// refresh the visibility of BitBtn5, clear that of BitBtn6.
struct AdminCase {
    const char *name;
    QString typed;
    bool admin, refresh, clear;
};

// Two passwords open the administrator mode, the one whose digest is stored under #4# and the
// service password. Only the service password also shows BitBtn6. Blanks around the word are
// ignored, and blanks alone grant nothing.
TEST_F(Ustpro, PasswordButtonGrantsTheAdministratorMode)
{
    const QString adminDigest = PasswordDigest::make(QStringLiteral("admin"), 1000);
    const AdminCase cases[] = {
        {"administrator", QStringLiteral("admin"), true, true, false},
        {"administrator with blanks", QStringLiteral("  admin "), true, true, false},
        {"service", QStringLiteral("servis"), true, true, true},
        {"wrong", QStringLiteral("nimda"), false, false, false},
        {"blank", QStringLiteral("   "), false, false, false},
    };
    for (const AdminCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the window is built, and again for each case, so that every window starts
        // from the same stored digest.
        EXPECT_TRUE(WriteSetupValue(QStringLiteral("#4#"), adminDigest));
        TFormUstpro w;
        w.show();
        grantAdmin(w, c.typed);
        // After the dialog the buffer holds the stored digest, not the typed text, and it does so
        // for wrong passwords as well.
        EXPECT_EQ(PasswordBuffer, adminDigest);
        EXPECT_EQ(w.administratorMode(), c.admin);
        EXPECT_EQ(w.BitBtn5->isVisible(), c.refresh);
        EXPECT_EQ(w.BitBtn6->isVisible(), c.clear);
        for (QWidget *ctl : std::initializer_list<QWidget *>{w.Edit4, w.Edit5, w.Edit6, w.Edit7, w.Label9, w.Button4,
                                                             w.CheckBox1, w.CheckBox4, w.CheckBox9, w.BitBtn7, w.Edit1})
            EXPECT_EQ(ctl->isEnabled(), c.admin) << ctl->objectName().toStdString();
    }
    // The exit button of the dialog grants nothing, even after a good
    // password was typed into the login.
    EnteredPassword = QStringLiteral("admin");
    TFormUstpro w;
    w.show();
    // Replaces the answer left over from the last case of the loop; otherwise the dialog would be
    // confirmed instead of left.
    parolAnswer = [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click(); };
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_FALSE(w.administratorMode());
}

// Changes nearly every field, saves once and checks each key together with its variable. It also
// fixes how the input is tidied: blanks are cut from the group filter and the path, and the path
// gets its closing backslash.
TEST_F(Ustpro, SaveWritesTheKeysAndRunsTheSettingsScript)
{
    // The script has to exist for the save to run it. Its content does not matter, since the
    // runner from SetUp only notes the call.
    pf.dir.write(QStringLiteral("DOCUM/FRMK/SET_NASTR.FRM"), "#");
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    w.Edit7->setText(QStringLiteral("  05/07/ "));
    w.Edit4->setText(QStringLiteral("C:\\ARH\\"));
    // CheckBox6 and CheckBox9 are the second and fifth backup flags. With no plan stored before,
    // the result is 01001.
    QTest::mouseClick(w.CheckBox6, Qt::LeftButton);
    QTest::mouseClick(w.CheckBox9, Qt::LeftButton);
    w.Edit5->setText(QStringLiteral(" C:\\SERVER\\BASE "));
    // The field holds 1 from the station number, so it is emptied first; typing 2 would otherwise
    // add to the old text.
    w.Edit6->setText(QString());
    QTest::keyClicks(w.Edit6, QStringLiteral("2"));
    w.ComboBox1->setCurrentText(QStringLiteral("DejaVu Sans"));
    w.ComboBox2->setCurrentText(QStringLiteral("14"));
    w.Edit3->setText(QStringLiteral("pic.bmp"));
    w.RadioButton2->setChecked(true);
    w.Edit8->setText(QStringLiteral("Подпись"));
    QTest::mouseClick(w.CheckBox3, Qt::LeftButton); // salary on, at once
    EXPECT_EQ(setup("PV4"), QStringLiteral("1"));

    // One click saves everything, closes the window and sets the dialog result to Accepted.
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(setup("F%&"), QStringLiteral("05/07/"));
    EXPECT_EQ(DepartmentGroupFilter, QStringLiteral("05/07/"));
    // The plan has changed from an empty one, so the date is set anew, to the day before the test
    // clock.
    EXPECT_EQ(setup("5%&"), QStringLiteral("01001") + QStringLiteral("03.03.2026") + QStringLiteral("C:\\ARH\\"));
    EXPECT_EQ(BackupSetting, setup("5%&"));
    EXPECT_EQ(setup("PV4"), QStringLiteral("1"));
    EXPECT_EQ(SalaryMode, QStringLiteral("1"));
    // The stored lock and the variable part here: the key stays 0, but the new station number is
    // 2, and there SettingsLocked becomes 1.
    EXPECT_EQ(setup("PV7"), QStringLiteral("0"));
    EXPECT_EQ(SettingsLocked, QStringLiteral("1")); // workstation 2 stays locked
    EXPECT_EQ(setup("S%&"), QStringLiteral("C:\\SERVER\\BASE\\"));
    EXPECT_EQ(DataPath, QStringLiteral("C:\\SERVER\\BASE\\"));
    EXPECT_EQ(setup("!!!"), QStringLiteral("2"));
    EXPECT_EQ(StationNumber, QStringLiteral("2"));
    EXPECT_EQ(setup("!S8"), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(InterfaceFontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(setup("!S9"), QStringLiteral("14"));
    EXPECT_EQ(InterfaceFontSize, 14);
    EXPECT_EQ(setup("l!o"), QStringLiteral("pic.bmp"));
    EXPECT_EQ(setup("!S2"), QStringLiteral("0"));
    EXPECT_EQ(LogoOnLeft, 0);
    EXPECT_EQ(setup("!T2"), QStringLiteral("Подпись"));
    // Comparing the whole list also proves that the script ran exactly once.
    EXPECT_EQ(scripts, QStringList{QStringLiteral("SET_NASTR.FRM:0")});
}

// The date inside the backup setting may change only when the flags or the folder change. Four
// windows in turn save an untouched plan, a new flag, a new flag beside a misleading folder name,
// and an emptied folder.
TEST_F(Ustpro, SaveKeepsTheLastBackupDateWhileThePlanIsUnchanged)
{
    const QString stored = QStringLiteral("10000") + QStringLiteral("28.02.2026") + QStringLiteral("C:\\ARH\\");
    // File and variable are both set, as they would be after a start of the program; the window
    // shows the variable.
    EXPECT_TRUE(WriteSetupValue(QStringLiteral("5%&"), stored));
    BackupSetting = stored;
    {
        TFormUstpro w;
        w.show();
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    }
    EXPECT_EQ(setup("5%&"), stored);
    EXPECT_TRUE(scripts.isEmpty()); // no SET_NASTR.FRM: nothing runs
    {
        TFormUstpro w;
        w.show();
        grantAdmin(w);
        // CheckBox8 is the fourth flag, so 10000 becomes 10010 and the date moves from 28.02.2026
        // to 03.03.2026.
        QTest::mouseClick(w.CheckBox8, Qt::LeftButton);
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    }
    EXPECT_EQ(setup("5%&"), QStringLiteral("10010") + QStringLiteral("03.03.2026") + QStringLiteral("C:\\ARH\\"));
    {
        // The plan is compared field by field: a folder whose name holds
        // the new flags does not hide the change.
        const QString folderWithFlags = QStringLiteral("10000") + QStringLiteral("28.02.2026") + QStringLiteral("C:\\A11000\\");
        EXPECT_TRUE(WriteSetupValue(QStringLiteral("5%&"), folderWithFlags));
        BackupSetting = folderWithFlags;
        TFormUstpro w;
        w.show();
        grantAdmin(w);
        // Turns 10000 into 11000, the very digits found in the folder name.
        QTest::mouseClick(w.CheckBox6, Qt::LeftButton);
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(setup("5%&"), QStringLiteral("11000") + QStringLiteral("03.03.2026") + QStringLiteral("C:\\A11000\\"));
    }
    {
        // An emptied archive field turns the backup off.
        TFormUstpro w;
        w.show();
        grantAdmin(w);
        // The window opens with the 11000 plan saved just before, so two flags are still ticked.
        // The empty folder outweighs them, and key and variable both end up empty.
        w.Edit4->clear();
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    }
    EXPECT_EQ(setup("5%&"), QString());
    EXPECT_EQ(BackupSetting, QString());
}

// Fixes the order and the failure rule of the save: the font name is written before the size is
// checked, the captions after it. A size that is not a number stops the save between the two.
TEST_F(Ustpro, SaveWithBlankOrBadFontFields)
{
    EXPECT_TRUE(WriteSetupValue(QStringLiteral("!S8"), QStringLiteral("Arial")));
    {
        TFormUstpro w;
        w.show();
        // A blank font name leaves the stored one alone but empties the variable, so the two
        // differ afterwards. A blank size ends up as 10 in both places.
        w.ComboBox1->setCurrentText(QString());
        w.ComboBox2->setCurrentText(QString());
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(setup("!S8"), QStringLiteral("Arial"));
    EXPECT_TRUE(InterfaceFontName.isEmpty());
    EXPECT_EQ(setup("!S9"), QStringLiteral("10"));
    EXPECT_EQ(InterfaceFontSize, 10);

    // Not a whole number: the first steps are written, the rest not, and
    // the window stays open.
    InterfaceFontSize = 12;
    TFormUstpro w;
    w.show();
    // Serves as a marker: the captions are written after the font size, so this text must not
    // reach the file.
    w.Edit8->setText(QStringLiteral("new captions"));
    w.ComboBox1->setCurrentText(QStringLiteral("Liberation Serif"));
    w.ComboBox2->setCurrentText(QStringLiteral("1x"));
    messages.clear();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    // ASSERT rather than EXPECT, because the next line reads messages[0].
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("1x")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(setup("!S8"), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(setup("!S9"), QStringLiteral("10"));
    EXPECT_EQ(InterfaceFontSize, 12);
    EXPECT_EQ(setup("!T2"), QString());
    // Leaving the size box assigns at once; a bad text keeps the size.
    messages.clear();
    w.ComboBox2->setCurrentText(QStringLiteral("16"));
    // Called directly, so the check does not depend on focus events. It returns true when the text
    // is a whole number and has been assigned.
    EXPECT_TRUE(w.ComboBox2Exit());
    EXPECT_EQ(InterfaceFontSize, 16);
    w.ComboBox2->setCurrentText(QStringLiteral("abc"));
    EXPECT_FALSE(w.ComboBox2Exit());
    EXPECT_EQ(InterfaceFontSize, 16);
    // The single message belongs to abc; the good value 16 caused none.
    EXPECT_EQ(messages.size(), 1);
    w.ComboBox1->setCurrentText(QStringLiteral(" Typed "));
    w.ComboBox1Exit();
    // The name is taken exactly as typed, with the blanks around it.
    EXPECT_EQ(InterfaceFontName, QStringLiteral(" Typed "));
}

// Blanks alone count as no path. Variable and key hold different spellings of the folder here, the
// temporary path and C:\data\, and both must come through the save unchanged.
TEST_F(Ustpro, SaveWithABlankPathKeepsTheDataFolder)
{
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    const QString before = DataPath;
    w.Edit5->setText(QStringLiteral("   "));
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(DataPath, before);
    EXPECT_EQ(setup("S%&"), QStringLiteral("C:\\data\\"));
}

// Sends keys one by one, because the filter works on key presses; setText goes past it.
TEST_F(Ustpro, WorkstationFieldTakesDigitsOnly)
{
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    w.Edit6->setFocus();
    w.Edit6->setText(QStringLiteral("12"));
    w.Edit6->end(false);
    // Of these three keys only the 3 is a digit, so 12 becomes 123.
    QTest::keyClicks(w.Edit6, QStringLiteral("a3-"));
    // A letter that arrives as text with key code 0. A filter looking only at the key code would
    // not recognise it as a letter.
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("Б"));
    QApplication::sendEvent(w.Edit6, &cyrillic);
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("123"));
    // Backspace is held back like a letter and leaves 123 as it is. Delete, tested next, does
    // work.
    QTest::keyClick(w.Edit6, Qt::Key_Backspace);
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("123"));
    // Delete removes the character after the cursor, so the cursor has to stand before the 1; 123
    // then becomes 23.
    w.Edit6->home(false);
    QTest::keyClick(w.Edit6, Qt::Key_Delete);
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("23"));
    // Return in this field must not press a default button and so close the window.
    QTest::keyClick(w.Edit6, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
}

// These boxes do not wait for Save: a click writes the key and the variable together, and a second
// click takes both back to 0. The numbers do not run in parallel, as CheckBox1 writes PV2 and
// CheckBox2 writes PV1.
TEST_F(Ustpro, ModeBoxesWriteAtOnce)
{
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(w.CheckBox2, Qt::LeftButton);
    QTest::mouseClick(w.CheckBox4, Qt::LeftButton);
    EXPECT_EQ(setup("PV2"), QStringLiteral("1"));
    EXPECT_EQ(setup("PV1"), QStringLiteral("1"));
    EXPECT_EQ(setup("PV7"), QStringLiteral("1"));
    // The modes are strings, so adding them joins them: three times "1" gives "111", which shows
    // that each of them is set.
    EXPECT_EQ(ComplexCalendarsMode + VacancyAccountingMode + SettingsLocked, QStringLiteral("111"));
    QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(setup("PV2"), QStringLiteral("0"));
    EXPECT_EQ(ComplexCalendarsMode, QStringLiteral("0"));
    w.reject(); // closing without Save keeps what the boxes wrote
    EXPECT_EQ(setup("PV1"), QStringLiteral("1"));
}

// BitBtn7 needs the administrator mode to be enabled, and station 1 to do its work. Elsewhere a
// click brings a message window instead.
TEST_F(Ustpro, SalaryChangeOnlyOnTheMainWorkstation)
{
    int opened = 0;
    // A plain SystemDialog stands in for the real window. The counter is captured by reference, so
    // this factory must not be used after the test ends.
    WindowRegistry::registerWindow(QStringLiteral("TFormIzokl"), [&opened](QWidget *parent) -> QWidget * {
        ++opened;
        return new SystemDialog(parent);
    });
    StationNumber = QStringLiteral("2");
    {
        TFormUstpro w;
        w.show();
        EXPECT_FALSE(w.BitBtn7->isEnabled());
        grantAdmin(w);
        EXPECT_TRUE(w.BitBtn7->isEnabled());
        // Drops the password dialog noted by grantAdmin, so that the list holds only what the next
        // click opens.
        windows.clear();
        QTest::mouseClick(w.BitBtn7, Qt::LeftButton);
        // The texts of Label1 to Label3 joined by bars; the bar at the end comes from an empty
        // Label3.
        EXPECT_EQ(windows, QStringList{QStringLiteral("TFormSoob: Данный режим | только для РС № 1 |")});
        EXPECT_EQ(opened, 0);
    }
    StationNumber = QStringLiteral("1");
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    windows.clear();
    QTest::mouseClick(w.BitBtn7, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(windows, QStringList{QStringLiteral("SystemDialog:")});
}

// Clicking a line of the list appends its code and a slash to Edit7 unless the code is there
// already. Codes follow the order of the clicks, not the order of the table.
TEST_F(Ustpro, GroupListAddsEachCodeOnce)
{
    // The two fields the list lines are made from: code and name are joined with a dash, as in the
    // line checked for item 0.
    ASSERT_TRUE(DbfTable::create(data, QStringLiteral("BPOD.DBF"),
                                 {FieldDef(QStringLiteral("bb_k"), 'C', 2), FieldDef(QStringLiteral("bpod"), 'C', 30)}));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, QStringLiteral("BPOD.DBF")));
        for (auto [k, n] : {std::pair{"01", "Управление"}, std::pair{"11", "Цех"}}) {
            EXPECT_TRUE(t.append()) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(QStringLiteral("bb_k"), QString::fromUtf8(k))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(QStringLiteral("bpod"), QString::fromUtf8(n))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    }
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    // The text already in the field stays in front of the codes added later.
    w.Edit7->setText(QStringLiteral("1/"));
    QTest::mouseClick(w.Button4, Qt::LeftButton);
    ASSERT_TRUE(w.ListBox1->isVisible());
    ASSERT_EQ(w.ListBox1->count(), 2);
    EXPECT_EQ(w.ListBox1->item(0)->text(), QStringLiteral("01 - Управление"));
    EXPECT_EQ(w.ListBox1->currentRow(), 0);
    grabToPng(&w, QStringLiteral("TFormUstpro_groups"));
    const QRect second = w.ListBox1->visualItemRect(w.ListBox1->item(1));
    // The same line is clicked twice and 11/ appears once, so 1/ becomes 1/11/ and no longer.
    QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w.Edit7->text(), QStringLiteral("1/11/"));
    // Calls the handler directly with the first line; the code 01 goes to the end although it
    // comes first in the table.
    w.ListBox1Click(w.ListBox1->item(0));
    EXPECT_EQ(w.Edit7->text(), QStringLiteral("1/11/01/"));
    // Leaving the list hides it.
    w.Edit5->setFocus();
    QApplication::processEvents();
    // Focus moves only in an active window, and some platforms never activate a test window, so
    // the check is made only where it can hold.
    if (w.isActiveWindow())
        EXPECT_FALSE(w.ListBox1->isVisible());
}

// Follows the start-up password through its life: set, protected, unlocked, removed. Edit1 takes
// the old password and Edit2 the new one, and at each checked step only one of them is open.
TEST_F(Ustpro, StartupPassword)
{
    EXPECT_TRUE(WriteSetupValue(QStringLiteral("#4#"), PasswordDigest::make(QStringLiteral("admin"), 1000)));
    TFormUstpro w;
    w.show();
    // No start-up password yet: the first one is typed straight in.
    EXPECT_FALSE(w.Edit1->isEnabled());
    EXPECT_TRUE(w.Edit2->isEnabled());
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.Edit2->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    w.Edit2->setFocus();
    // Called directly in case the focus change does not arrive; entering the field is what enables
    // BitBtn2.
    w.Edit2Enter();
    EXPECT_TRUE(w.BitBtn2->isEnabled());
    QTest::keyClicks(w.Edit2, QStringLiteral("start"));
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    const QString digest = setup("#~#");
    // The key holds a digest, not the word itself, and matches() connects the two.
    EXPECT_NE(digest, QStringLiteral("start"));
    EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("start"), digest));
    // Once a password is stored the fields change places: the old one has to be given before a new
    // one can be typed.
    EXPECT_TRUE(w.Edit1->isEnabled());
    EXPECT_FALSE(w.Edit2->isEnabled());
    EXPECT_FALSE(w.BitBtn2->isEnabled());

    // A wrong old password keeps the new field closed.
    w.Edit1->setText(QStringLiteral("wrong"));
    w.Edit1Exit();
    EXPECT_FALSE(w.Edit2->isEnabled());
    w.BitBtn2Click(); // pressed anyway: nothing is written
    EXPECT_EQ(setup("#~#"), digest);

    // Three passwords unlock the new field: the start-up password itself, the administrator's and
    // the service one.
    for (const QString &accepted : {QStringLiteral("start"), QStringLiteral("admin"), QStringLiteral("servis")}) {
        SCOPED_TRACE(accepted.toStdString());
        // Puts the fields back to their first state; after a successful round Edit1 is closed and
        // could not take the next password.
        w.activateWindowHandler();
        ASSERT_TRUE(w.Edit1->isEnabled());
        w.Edit1->setText(accepted);
        w.Edit1Exit();
        EXPECT_FALSE(w.Edit1->isEnabled());
        EXPECT_TRUE(w.Edit2->isEnabled());
    }
    // An empty new password removes the start-up password.
    w.Edit2->clear();
    w.Edit2Enter();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(setup("#~#"), QString());
    EXPECT_FALSE(w.Edit1->isEnabled());
    EXPECT_TRUE(w.Edit2->isEnabled());
    EXPECT_FALSE(pf.dir.read(QStringLiteral("setup.sdc")).contains("start"));
}

// Button1 asks the file chooser for a picture, shows it and writes its name at once, without Save.
// Names are kept relative to the program folder and with backslashes, as in LOGO\firm.jpg.
TEST_F(Ustpro, LogoPickedWithTheButton)
{
    pf.picture(QStringLiteral("LOGO/firm.jpg"));
    QDir().mkpath(pf.dir.file(QStringLiteral("LOGO")));
    pf.picture(QStringLiteral("LOGO/firm.jpg"));
    pf.picture(QStringLiteral("firm.png"));
    QString title, folder;
    QString answer = pf.dir.file(QStringLiteral("LOGO/firm.jpg"));
    // The variables are captured by reference: title and folder bring the arguments out, and
    // changing answer steers the later clicks.
    TFormUstpro::setFileChooser([&](const QString &t, const QString &f, const QString &) {
        title = t;
        folder = f;
        return answer;
    });
    TFormUstpro w;
    w.show();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral(" Поиск логотипа "));
    // The temporary folder may be reached through a link, so both sides are reduced to their
    // canonical form before comparing.
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(pf.dir.path()).canonicalPath());
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("LOGO\\firm.jpg"));
    EXPECT_EQ(setup("l!o"), QStringLiteral("LOGO\\firm.jpg"));
    EXPECT_EQ(LogoFile, QStringLiteral("LOGO\\firm.jpg"));
    EXPECT_FALSE(w.Image1->pixmap().isNull());
    // Choosing a file from the LOGO subfolder must leave the program folder as the current one.
    EXPECT_EQ(QDir::currentPath(), pf.dir.path());

    // Another extension, or a file that is gone: neither shown nor written.
    answer = pf.dir.file(QStringLiteral("firm.png"));
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    // The field takes the new name, while the stored key keeps the earlier JPEG.
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("firm.png"));
    EXPECT_EQ(setup("l!o"), QStringLiteral("LOGO\\firm.jpg"));
    answer = pf.dir.file(QStringLiteral("gone.jpg"));
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(setup("l!o"), QStringLiteral("LOGO\\firm.jpg"));
}

// Both buttons ask for a file and keep only its folder, translated back to drive C. The archive
// path keeps its case; the data path is put in capitals.
TEST_F(Ustpro, BrowseForTheArchiveAndTheDataFolder)
{
    // Mixed case on purpose: Srv/Base shows which of the two buttons changes the case, and whether
    // the capitals still lead to the folder.
    QDir().mkpath(pf.dir.file(QStringLiteral("Srv/Base")));
    QStringList titles;
    TFormUstpro::setFileChooser([&](const QString &t, const QString &f, const QString &) {
        titles << t + u'@' + QDir(f).canonicalPath();
        return pf.dir.file(QStringLiteral("Srv/Base/setup.sdc"));
    });
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("C:\\Srv\\Base\\"));
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    EXPECT_EQ(w.Edit5->text(), QStringLiteral("C:\\SRV\\BASE\\"));
    const QString root = QDir(pf.dir.path()).canonicalPath();
    EXPECT_EQ(titles, (QStringList{QStringLiteral(" Архив @") + root, QStringLiteral(" Поиск сервера @") + root}));
    // The desktop's activation arriving after the handler keeps the choice.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(w.Edit5->text(), QStringLiteral("C:\\SRV\\BASE\\"));
    EXPECT_TRUE(w.Edit5->isEnabled());
    // A later one refreshes the fields from the program's values again.
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(w.Edit5->text(), DataPath);
    // The upper-cased path still finds the folder.
    EXPECT_TRUE(QFileInfo(PathResolver::resolve(w.Edit5->text())).isDir());
}

// SpeedButton1 takes the organisation's name from INFORG.DBF in the program folder, cuts the
// blanks around it and stores it in scrambled form. Title variable and main window caption change
// along with it.
TEST_F(Ustpro, OrganisationNameImport)
{
    ASSERT_TRUE(DbfTable::create(pf.dir.path(), QStringLiteral("INFORG.DBF"), {FieldDef(QStringLiteral("znach"), 'C', 60)}));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(pf.dir.path(), QStringLiteral("INFORG.DBF")));
        EXPECT_TRUE(t.append()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(QStringLiteral("znach"), QStringLiteral("  ООО «Ромашка» "))) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    // The data folder gets a settings file with a blank name between the *^* keys, ready to take
    // the new one.
    pf.dir.write(QStringLiteral("data/setup.sdc"), "*^* *^*");
    QMainWindow main;
    // The caption ends with the name held in OrganisationTitle. The import changes that ending and
    // keeps the program name and the spaces before it.
    main.setWindowTitle(QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3     Старое"));
    OrganisationTitle = QStringLiteral("Старое");
    auto *w = new TFormUstpro(&main);
    w->show();
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(UnscrambleOrgName(setup("*^*")), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(ReadOrgName(), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3     ООО «Ромашка»"));
    EXPECT_EQ(OrganisationTitle, QStringLiteral("ООО «Ромашка»"));
    // Deleted by hand before main goes out of scope; a deleted child removes itself from its
    // parent, so it is not destroyed twice.
    delete w;

    // A blank name keeps the stored one.
    {
        DbfTable t;
        ASSERT_TRUE(t.open(pf.dir.path(), QStringLiteral("INFORG.DBF")));
        t.first();
        EXPECT_TRUE(t.edit()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(QStringLiteral("znach"), QString())) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    TFormUstpro w2(&main);
    w2.show();
    QTest::mouseClick(w2.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(UnscrambleOrgName(setup("*^*")), QStringLiteral("ООО «Ромашка»"));
}

TEST_F(Ustpro, ClearCommandRunsTheServiceScript)
{
    TFormUstpro w;
    w.show();
    grantAdmin(w);
    ASSERT_TRUE(w.BitBtn6->isVisible());
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_TRUE(scripts.isEmpty()); // missing: skipped without a message
    EXPECT_TRUE(messages.isEmpty());
    // The folders are in lower case here and in capitals in the save test; the window finds the
    // script either way.
    pf.dir.write(QStringLiteral("docum/frmk/clear.frm"), "#");
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("clear.frm:0")});
}

// Works through the card dictionary on the second tab: marking, type check, pick lists, and
// clean-up on close. Editing depends on the station number, not on a password, as grantAdmin is
// never called here.
TEST_F(Ustpro, CardStructureTab)
{
    makeDictionaries();
    {
        TFormUstpro w;
        w.show();
        w.PageControl1->setCurrentIndex(1);
        EXPECT_EQ(w.restructureMode(), TFormUstpro::RestructureMode::Card);
        ASSERT_TRUE(w.BitBtn4->isVisible());
        EXPECT_EQ(w.BitBtn4->text(), QStringLiteral(" Изменить структуру карточки "));
        QAbstractItemModel *model = w.DBGrid1->model();
        ASSERT_EQ(model->rowCount(), 52);
        EXPECT_EQ(model->columnCount(), 12);
        EXPECT_EQ(CutGridTexts(w.DBGrid1), QStringList());
        EXPECT_NE(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Shown rows bold red.
        EXPECT_TRUE(model->data(model->index(0, 0), Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(model->data(model->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

        // A double click on "vis" toggles the mark; the row is no longer red.
        const int vis = 9, type = 2;
        // Uses row 1 and leaves row 0 marked; the read-only check at the end relies on row 0 still
        // holding its star.
        doubleClick(w.DBGrid1, model->index(1, vis));
        EXPECT_EQ(columnOf(CardDictionaryTable, QStringLiteral("vis")).value(1), QString());
        EXPECT_FALSE(model->data(model->index(1, 0), Qt::FontRole).value<QFont>().bold());

        // An empty type: clicking into it tells which types there are.
        DbfTable *dict = w.cardDictionary();
        // The table is changed through the window's own object, so grid and test work on the same
        // data. A change goes in this order: move to the row, edit, set the value, post.
        dict->moveToRow(2);
        ASSERT_TRUE(dict->edit()) << dict->errorText().toStdString();
        // x is none of the types in the message. The click on the cell brings the message and
        // leaves the stored type empty.
        EXPECT_TRUE(dict->setValue(QStringLiteral("file_t"), QStringLiteral("x"))) << dict->errorText().toStdString();
        ASSERT_TRUE(dict->post());
        messages.clear();
        w.DBGrid1->scrollTo(model->index(2, type));
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {},
                          w.DBGrid1->visualRect(model->index(2, type)).center());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Установите для поля значения типа C N F D S")});
        EXPECT_EQ(columnOf(CardDictionaryTable, QStringLiteral("file_t")).value(2), QString());
        // The type cell offers the pick list.
        w.DBGrid1->setCurrentIndex(model->index(3, type));
        w.DBGrid1->edit(model->index(3, type));
        auto *pick = w.DBGrid1->findChild<QComboBox *>(QStringLiteral("PickList"));
        ASSERT_NE(pick, nullptr);
        // One entry for each type named in the message: C, N, F, D and S.
        EXPECT_EQ(pick->count(), 5);
        grabToPng(&w, QStringLiteral("TFormUstpro_card"));
        // A default value is chosen from the row's lookup table of the
        // working folder.
        ASSERT_TRUE(DbfTable::create(pf.dir.path(), QStringLiteral("SPR_POL.DBF"), {FieldDef(QStringLiteral("pol"), 'C', 3)}));
        {
            DbfTable t;
            ASSERT_TRUE(t.open(pf.dir.path(), QStringLiteral("SPR_POL.DBF")));
            for (const QString &v : {QStringLiteral("муж"), QStringLiteral("жен")}) {
                EXPECT_TRUE(t.append()) << t.errorText().toStdString();
                EXPECT_TRUE(t.setValue(0, v)) << t.errorText().toStdString();
                ASSERT_TRUE(t.post());
            }
        }
        // Row 7 is tied to the new table through file_s, and the pick list of its default value is
        // then filled from that table.
        dict->moveToRow(7);
        ASSERT_TRUE(dict->edit()) << dict->errorText().toStdString();
        EXPECT_TRUE(dict->setValue(QStringLiteral("file_s"), QStringLiteral("SPR_POL.DBF"))) << dict->errorText().toStdString();
        ASSERT_TRUE(dict->post());
        const QModelIndex defaultCell = model->index(7, 6);
        w.DBGrid1->setCurrentIndex(defaultCell);
        w.DBGrid1->edit(defaultCell);
        QComboBox *values = nullptr;
        // A closed cell editor is deleted later by the event loop, so the type list from before
        // may still be found under the same name. The visible one is the current editor.
        for (QComboBox *c : w.DBGrid1->findChildren<QComboBox *>(QStringLiteral("PickList")))
            if (c->isVisible())
                values = c;
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->count(), 2);
        EXPECT_EQ(values->itemText(1), QStringLiteral("жен"));

        // A blank name that the window leaves behind goes when it closes.
        ASSERT_TRUE(dict->append()) << dict->errorText().toStdString();
        ASSERT_TRUE(dict->post());
        // The blank row is really there, 53 instead of 52, so the count after closing proves that
        // it was removed.
        EXPECT_EQ(dict->recordCount(), 53);
        w.reject();
    }
    EXPECT_EQ(columnOf(CardDictionaryTable, QStringLiteral("file_n")).size(), 52);
    {
        // The close packed the table: the header counts no deleted record.
        QFile f(DbfTable::tablePath(data, CardDictionaryTable));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(8);
        // In a DBF header bytes 4 to 7 hold the record count, low byte first, and records only
        // marked as deleted are still included. 52 therefore means that the blank record is
        // physically gone.
        EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 4), 52u);
    }

    // Elsewhere the grid is read-only and the button hidden.
    StationNumber = QStringLiteral("2");
    TFormUstpro w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    EXPECT_FALSE(w.BitBtn4->isVisible());
    EXPECT_EQ(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    QAbstractItemModel *model = w.DBGrid1->model();
    // The same double click that cleared a mark on station 1 must leave the star in place here.
    doubleClick(w.DBGrid1, model->index(0, 9));
    EXPECT_EQ(columnOf(CardDictionaryTable, QStringLiteral("vis")).value(0), QStringLiteral("*"));
    // Back on the general tab the button goes.
    w.PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(w.BitBtn4->isVisible());
}

// Starts the rebuild of the card with BitBtn4 and answers its question with no. The closing
// message still appears, and no second window is opened.
TEST_F(Ustpro, CardRestructuringFromTheButton)
{
    makeDictionaries();
    // The rebuild works on the personnel table, so it is created next to the dictionaries.
    ASSERT_TRUE(CreatePersonnelTable());
    TFormUstpro w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    windows.clear();
    parolAnswer = nullptr;
    // Questions answered with "Нет" (BitBtn2 is "no" in the question window).
    answerWith([this](QDialog *d) {
        windows << QString::fromLatin1(d->metaObject()->className());
        if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn2")))
            b->click();
    });
    QTest::mouseClick(w.BitBtn4, Qt::LeftButton);
    EXPECT_EQ(windows, QStringList{QStringLiteral("TFormVopr")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Конец преобразования")});
}

// Follows the timesheet dictionary into a month table: rows are copied, unmarked and recoded, then
// BitBtn4 rebuilds the table for the accounting month from the marked rows.
TEST_F(Ustpro, TimesheetStructureTab)
{
    makeDictionaries();
    StationNumber = QStringLiteral("1");
    TFormUstpro w;
    w.show();
    w.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(w.restructureMode(), TFormUstpro::RestructureMode::Timesheet);
    EXPECT_TRUE(w.BitBtn4->isVisible());
    EXPECT_EQ(w.BitBtn4->text(), QStringLiteral(" Изменить структуру табеля "));
    QAbstractItemModel *model = w.DBGrid2->model();
    ASSERT_EQ(model->rowCount(), 15);
    ASSERT_EQ(model->columnCount(), 7);
    EXPECT_EQ(CutGridTexts(w.DBGrid2), QStringList());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("М"));
    EXPECT_EQ(w.ToolButton1->toolTip(), QStringLiteral("Копировать"));
    EXPECT_EQ(w.Label20->text(), QStringLiteral("  Подписи  "));

    // Copy row "002", then unmark row "021" with a double click.
    w.DBGrid2->setCurrentIndex(model->index(7, 1));
    // The copy goes to the end as row 15. Its name gets a 1 added to stay distinct, but the code
    // 002 is taken over unchanged.
    QTest::mouseClick(w.ToolButton1, Qt::LeftButton);
    EXPECT_EQ(columnOf(TimesheetDictionaryTable, QStringLiteral("nameL")).value(15), QStringLiteral("Отпускные1"));
    EXPECT_EQ(columnOf(TimesheetDictionaryTable, QStringLiteral("tab")).value(15), QStringLiteral("002"));
    // Takes the mark from row 14, so its column H021 has to vanish from the month table.
    doubleClick(w.DBGrid2, model->index(14, 6));
    EXPECT_EQ(columnOf(TimesheetDictionaryTable, QStringLiteral("metka")).value(14), QString());
    // The copy names the same column as its original: the rebuild refuses.
    DbfTable *dict = w.timesheetDictionary();
    dict->moveToRow(15);
    ASSERT_TRUE(dict->edit()) << dict->errorText().toStdString();
    // A code of its own lets the rebuild go through and appears afterwards as the column R099.
    EXPECT_TRUE(dict->setValue(QStringLiteral("tab"), QStringLiteral("099"))) << dict->errorText().toStdString();
    ASSERT_TRUE(dict->post());

    // A month table for the accounting month, then the rebuild.
    FieldDefs old{FieldDef(QStringLiteral("KOD"), 'N', 10), FieldDef(QStringLiteral("H021"), 'C', 8)};
    // The name is made of T, month and year: 02 and 2024 give T0224. The old table has H021, which
    // is to go, and KOD, whose value is to survive.
    ASSERT_TRUE(DbfTable::create(data, QStringLiteral("T0224.DBF"), old));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, QStringLiteral("T0224.DBF")));
        EXPECT_TRUE(t.append()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(QStringLiteral("KOD"), 7)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    QTest::mouseClick(w.BitBtn4, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, QStringLiteral("T0224.DBF")));
        // February 2024 has 29 days, so a day column D29 is needed.
        EXPECT_GE(t.fieldIndex(QStringLiteral("D29")), 0);
        EXPECT_LT(t.fieldIndex(QStringLiteral("H021")), 0);
        EXPECT_GE(t.fieldIndex(QStringLiteral("R099")), 0);
        t.first();
        // The record from the old table is carried over with its value.
        EXPECT_EQ(t.integer(QStringLiteral("KOD")), 7);
    }
    // The grid shows the rows that went into the table.
    EXPECT_EQ(model->rowCount(), 15);
    grabToPng(&w, QStringLiteral("TFormUstpro_timesheet"));

    // Save writes the captions field.
    w.Edit8->setText(QStringLiteral("Табельщик"));
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(setup("!T2"), QStringLiteral("Табельщик"));
}

// The start-up that finds no data folder opens the real window; the user
// enters the administrator mode, points at the server and saves.
TEST_F(Ustpro, StartupWithoutDataFolderGoesThroughTheWindow)
{
    const QString prog = pf.dir.file(QStringLiteral("prog"));
    // A separate folder for drive C, so that program and data lie apart, unlike in the other
    // tests.
    const QString home = pf.dir.file(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/SRV"));
    Starter::layOut(QStringLiteral("program"), prog);
    QDir::setCurrent(prog);
    // The fixed root for C from SetUp has to go first, so that the default root below applies to
    // that drive.
    PathResolver::resetDriveRoots();
    PathResolver::setDefaultDriveRoot(home);
    Seams::setPauseHandler([](int) {});
    pf.dir.write(QStringLiteral("prog/setup.sdc"), "S%&C:\\NOWHERE\\S%&!!!1!!!");
    pf.dir.write(QStringLiteral("home/SRV/setup.sdc"), "*^* *^*");
    DataPath.clear();
    FirstActivation = 0;
    // The start-up opens the settings window by its registered name, so it must be registered
    // before FormCreate.
    RegisterSettingsWindow();
    // Replaces the handler from SetUp, as the settings window needs a whole series of steps.
    // Clicking BitBtn3 in it opens the password dialog, which enters this same handler again and
    // takes the second branch.
    answerWith([this](QDialog *d) {
        const QString cls = QString::fromLatin1(d->metaObject()->className());
        windows << cls;
        if (auto *w = qobject_cast<TFormUstpro *>(d)) {
            typeIntoParol(QStringLiteral("servis"));
            QTest::mouseClick(w->BitBtn3, Qt::LeftButton);
            w->Edit5->setText(QStringLiteral("C:\\SRV\\"));
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        } else if (parolAnswer && cls == u"TFormParol") {
            parolAnswer(d);
        } else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))) {
            b->click();
        }
    });
    {
        Tzelt_o w;
        const bool started = w.FormCreate();
        // Closed before the check, so the program is shut down properly even when the start
        // failed.
        w.FormClose();
        EXPECT_TRUE(started) << windows.join(u' ').toStdString();
    }
    WindowRegistry::unregisterWindow(QStringLiteral("TFormUstpro"));
    Seams::setPauseHandler({});
    // Only the first three windows are fixed: the message, the settings window, and the password
    // dialog opened from it.
    EXPECT_EQ(windows.mid(0, 3), (QStringList{QStringLiteral("TFormSoob"), QStringLiteral("TFormUstpro"),
                                              QStringLiteral("TFormParol")}));
    EXPECT_EQ(DataPath, QStringLiteral("C:\\SRV\\"));
    EXPECT_EQ(ReadSetupValue(QStringLiteral("S%&")), QStringLiteral("C:\\SRV\\"));
    // The folder held nothing but setup.sdc, so this table shows that the start-up went on to
    // create its files in the new place.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/SRV/KOD_IND.DBF")));
}

TEST_F(Ustpro, RegisteredUnderItsClassName)
{
    RegisterSettingsWindow();
    // Created without a parent, so the test owns the window and has to delete it.
    QWidget *w = WindowRegistry::create(QStringLiteral("TFormUstpro"), nullptr);
    EXPECT_NE(qobject_cast<TFormUstpro *>(w), nullptr);
    delete w;
    WindowRegistry::unregisterWindow(QStringLiteral("TFormUstpro"));
}

} // namespace

// The name typed on the general tab: Save keeps it in both settings files,
// the main window shows it at once in its caption and status bar, and a
// window of the next start reads it back.
TEST_F(Ustpro, OrganisationNameTypedAndSaved)
{
    pf.dir.write(QStringLiteral("data/setup.sdc"), "*^* *^*");
    Tzelt_o main;
    main.setWindowTitle(QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3     Старое"));
    OrganisationTitle = QStringLiteral("Старое");
    // Shows OrganisationTitle in the first part of the status bar, so the variable has to be set
    // before the call.
    ShowOrganisation(&main);
    EXPECT_EQ(main.statusText(0), QStringLiteral("Старое"));
    auto *w = new TFormUstpro(&main);
    w->show();
    EXPECT_EQ(w->EditOrg->text(), QStringLiteral("Старое"));
    // The name can be edited without the administrator mode, which this test never enters.
    EXPECT_TRUE(w->EditOrg->isEnabled());
    w->EditOrg->setFocus();
    w->EditOrg->selectAll();
    // Empties the field by key, so the new name replaces the old one instead of being added to it.
    QTest::keyClick(w->EditOrg, Qt::Key_Delete);
    TypeKeys::send(w->EditOrg, QStringLiteral("ООО «Лютик»"), TypeKeys::unknownCode);
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(UnscrambleOrgName(setup("*^*")), QStringLiteral("ООО «Лютик»"));
    EXPECT_EQ(ReadOrgName(), QStringLiteral("ООО «Лютик»"));
    EXPECT_EQ(OrganisationTitle, QStringLiteral("ООО «Лютик»"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3     ООО «Лютик»"));
    EXPECT_EQ(main.statusText(0), QStringLiteral("ООО «Лютик»"));
    delete w;

    // The next start: the name comes from the settings, not the starter.
    OrganisationTitle = ReadOrgName();
    Tzelt_o next;
    ShowOrganisation(&next);
    EXPECT_EQ(next.statusText(0), QStringLiteral("ООО «Лютик»"));
    TFormUstpro again(&next);
    again.show();
    EXPECT_EQ(again.EditOrg->text(), QStringLiteral("ООО «Лютик»"));
    // TearDown does not clear this variable, so the test empties it itself.
    OrganisationTitle.clear();
}
