// The settings window when the settings file cannot be written: the save
// and the mode boxes tell it and leave the running program, the file and
// the window as they were.
#include "DialogTestSupport.h"
#include "platform/os/PathResolver.h"
#include "shell/DocumentRunner.h"
#include "shell/OrgName.h"
#include "shell/PasswordDigest.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TFormUstpro.h"
#include "support/DiskFaults.h"
#include "support/TypeKeys.h"
#include "support/WindowFaultSweep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray StoredSettings("!!!1!!!S%&C:\\data\\S%&!S9 10!S9F%&01/F%&PV40PV4");

// The program-wide variables the save takes, as one value to compare.
QStringList programState()
{
    return {DepartmentGroupFilter, BackupSetting,  SalaryMode,
            DataPath,              StationNumber,  SettingsLocked,
            InterfaceFontName,     QString::number(InterfaceFontSize),
            LogoFile,              QString::number(LogoOnLeft),
            OrganisationTitle,     ComplexCalendarsMode};
}

class SettingsSaveFaults : public ::testing::Test
{
protected:
    ProgramFolder pf;
    QString data = pf.dir.file(QStringLiteral("data"));
    QStringList messages;
    QStringList scripts;
    std::unique_ptr<TFormUstpro> w;

    void SetUp() override
    {
        QDir().mkpath(data);
        PathResolver::setDriveRoot(u'C', pf.dir.path());
        pf.dir.write(QStringLiteral("velnor.conf"),
                     "service_password=" + PasswordDigest::make(QStringLiteral("servis"), 1000).toLatin1() + "\n");
        PasswordDigest::setConfigPath(pf.dir.file(QStringLiteral("velnor.conf")));
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); });
        SetFormFileRunner([this](const QString &file, int) {
            scripts << QFileInfo(file).fileName();
            return true;
        });
        pf.dir.write(QStringLiteral("DOCUM/FRMK/SET_NASTR.FRM"), "#");
    }
    void TearDown() override
    {
        w.reset();
        Seams::setMessageHandler({});
        Seams::setClock({});
        SetFormFileRunner({});
        PasswordDigest::setConfigPath({});
        PathResolver::resetDriveRoots();
        DataPath.clear();
        StationNumber.clear();
        OrganisationTitle.clear();
    }

    // The stored settings, the program as started over them and the
    // window open in the administrator mode with every field changed.
    void openAndChange()
    {
        w.reset();
        pf.dir.write(QStringLiteral("setup.sdc"), StoredSettings);
        DataPath = QStringLiteral("C:\\data\\");
        StationNumber = QStringLiteral("1");
        DepartmentGroupFilter = QStringLiteral("01/");
        BackupSetting.clear();
        ComplexCalendarsMode = SalaryMode = SettingsLocked = QStringLiteral("0");
        InterfaceFontName = QStringLiteral("Default");
        InterfaceFontSize = 10;
        LogoFile.clear();
        LogoOnLeft = 1;
        OrganisationTitle = QStringLiteral("Завод");
        messages.clear();
        scripts.clear();
        w = std::make_unique<TFormUstpro>();
        w->show();
        answerWith([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("servis"));
            d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        });
        QTest::mouseClick(w->BitBtn3, Qt::LeftButton);
        answerWith({});
        ASSERT_TRUE(w->administratorMode());
        for (QLineEdit *e : {w->EditOrg, w->Edit7, w->Edit4, w->Edit5, w->Edit6, w->Edit3, w->Edit8})
            e->clear();
        TypeKeys::send(w->EditOrg, QStringLiteral("Фабрика"), TypeKeys::unknownCode);
        QTest::keyClicks(w->Edit7, QStringLiteral("05/"));
        QTest::keyClicks(w->Edit4, QStringLiteral("C:\\ARH\\"));
        QTest::mouseClick(w->CheckBox6, Qt::LeftButton);
        QTest::keyClicks(w->Edit5, QStringLiteral("C:\\BASE"));
        QTest::keyClicks(w->Edit6, QStringLiteral("2"));
        w->ComboBox1->setCurrentText(QStringLiteral("DejaVu Sans"));
        w->ComboBox2->setCurrentText(QStringLiteral("14"));
        QTest::keyClicks(w->Edit3, QStringLiteral("pic.bmp"));
        w->RadioButton2->setChecked(true);
        TypeKeys::send(w->Edit8, QStringLiteral("Подпись"), TypeKeys::unknownCode);
        messages.clear();
    }
    QByteArray settingsFile() { return pf.dir.read(QStringLiteral("setup.sdc")); }
};

// Each write of the save failing in turn: either the save is done whole,
// or it says so, the window stays open with what was typed, no variable
// of the program changes and the settings file stays whole.
TEST_F(SettingsSaveFaults, AFailedSaveKeepsTheProgramAndTheFile)
{
    openAndChange();
    const QStringList before = programState();
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    ASSERT_FALSE(w->isVisible());
    const QStringList saved = programState();
    const QByteArray written = settingsFile();
    ASSERT_EQ(ReadSetupValue(QStringLiteral("!!!")), QStringLiteral("2"));
    ASSERT_EQ(saved[3], QStringLiteral("C:\\BASE\\"));
    ASSERT_EQ(saved[10], QStringLiteral("Фабрика"));

    FaultFigures figures;
    runWithEachFault([&] { openAndChange(); }, [&] { QTest::mouseClick(w->BitBtn1, Qt::LeftButton); },
                     [&](const DiskFault &, int) {
                         ++figures.runs;
                         if (!w->isVisible()) {
                             ++figures.reportedDone;
                             EXPECT_EQ(programState(), saved);
                             EXPECT_EQ(settingsFile(), written);
                             EXPECT_EQ(scripts, QStringList{QStringLiteral("SET_NASTR.FRM")});
                             return;
                         }
                         figures.failed(messages.join(u' '));
                         EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка записи в файл setup.sdc")});
                         EXPECT_EQ(programState(), before);
                         // Unchanged, or whole as written when only the
                         // flush after the replacement failed.
                         const QByteArray now = settingsFile();
                         EXPECT_TRUE(now == StoredSettings || now == written) << now.toStdString();
                         EXPECT_EQ(ReadSetupValue(QStringLiteral("*^*")),
                                   now == written ? ScrambleOrgName(QStringLiteral("Фабрика")) : QString());
                         EXPECT_TRUE(scripts.isEmpty());
                         EXPECT_EQ(w->Edit5->text(), QStringLiteral("C:\\BASE"));
                     });
    figures.print("settings save");
    EXPECT_GT(figures.told, 0);
}

// The same save as one row of the window fault sweep: never closed as
// saved what the settings file does not hold, and the workstation the
// program runs as is the one the file names.
TEST_F(SettingsSaveFaults, EveryWriteTheDiskRefusesIsToldAndTheRunningSettingsAgreeWithTheFile)
{
    const std::vector<WindowCommand> commands = {
        {"Настройки", "Сохранить", [this] { openAndChange(); },
         [this] { QTest::mouseClick(w->BitBtn1, Qt::LeftButton); },
         [this] {
             WindowOutcome o;
             o.shownDone = !w->isVisible() && w->result() == QDialog::Accepted;
             o.storedNow = ReadSetupValue(QStringLiteral("!!!")) == QStringLiteral("2");
             o.storedDone = o.storedNow;
             o.storedBefore = ReadSetupValue(QStringLiteral("!!!")) == QStringLiteral("1");
             o.agree = StationNumber == ReadSetupValue(QStringLiteral("!!!"));
             return o;
         }},
    };
    sweepWindowCommands(commands, [] {}, messages);
}

// The organisation name is read from the data folder's copy: when only
// that copy cannot be written, the rest is saved, the name is told not
// kept and the program goes on showing the old one.
TEST_F(SettingsSaveFaults, ASharedCopyNotWrittenKeepsTheOldName)
{
    openAndChange();
    w->Edit5->clear();
    QTest::keyClicks(w->Edit5, QStringLiteral("C:\\data\\"));
    ASSERT_TRUE(WriteSetupValueTo(data + QStringLiteral("/setup.sdc"), QStringLiteral("*^*"),
                                  ScrambleOrgName(QStringLiteral("Завод"))));
    const QByteArray shared = pf.dir.read(QStringLiteral("data/setup.sdc"));
    DiskIo::FaultPlan plan;
    plan.folder = data;
    plan.calls = DiskIo::FaultPlan::Create;
    plan.error = EACCES;
    plan.sticky = true;
    DiskIo::setFaultPlan(&plan);
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    DiskIo::setFaultPlan(nullptr);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка записи в файл "))) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("Наименование организации не записано в общий файл настроек"));
    EXPECT_EQ(pf.dir.read(QStringLiteral("data/setup.sdc")), shared);
    EXPECT_EQ(OrganisationTitle, QStringLiteral("Завод"));
    EXPECT_EQ(ReadOrgName(), QStringLiteral("Завод"));
    // The other settings are kept and taken.
    EXPECT_EQ(ReadSetupValue(QStringLiteral("!!!")), QStringLiteral("2"));
    EXPECT_EQ(StationNumber, QStringLiteral("2"));
    EXPECT_EQ(DataPath, QStringLiteral("C:\\data\\"));
    EXPECT_TRUE(scripts.isEmpty());
}

// A mode box is stored as it is clicked: a write that fails puts the box
// back and keeps the mode.
TEST_F(SettingsSaveFaults, AModeBoxNotStoredGoesBack)
{
    openAndChange();
    struct Box {
        QCheckBox *box;
        const char *key;
        QString *mode;
    };
    for (const Box &b : {Box{w->CheckBox1, "PV2", &ComplexCalendarsMode}, Box{w->CheckBox3, "PV4", &SalaryMode},
                         Box{w->CheckBox4, "PV7", &SettingsLocked}}) {
        SCOPED_TRACE(b.key);
        messages.clear();
        const QByteArray stored = settingsFile();
        const bool was = b.box->isChecked();
        const QString mode = *b.mode;
        DiskIo::FaultPlan plan;
        plan.calls = DiskIo::FaultPlan::Write;
        plan.error = EIO;
        DiskIo::setFaultPlan(&plan);
        QTest::mouseClick(b.box, Qt::LeftButton);
        DiskIo::setFaultPlan(nullptr);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка записи в файл setup.sdc")});
        EXPECT_EQ(b.box->isChecked(), was);
        EXPECT_EQ(*b.mode, mode);
        EXPECT_EQ(settingsFile(), stored);
        // Without the fault the click is stored and taken.
        QTest::mouseClick(b.box, Qt::LeftButton);
        EXPECT_EQ(ReadSetupValue(QLatin1String(b.key)), b.box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_NE(b.box->isChecked(), was);
    }
    EXPECT_EQ(ComplexCalendarsMode, QStringLiteral("1"));
    EXPECT_EQ(SalaryMode, QStringLiteral("1"));
}

} // namespace
