// The settings window's save under a disk that fails at each of its writes
// in turn (WindowFaultSweep.h): told, never closed as saved what the
// settings file does not hold, and the program's running settings agree
// with the file.
#include "DialogTestSupport.h"
#include "platform/db/TableUndo.h"
#include "platform/os/PathResolver.h"
#include "shell/DocumentRunner.h"
#include "shell/PasswordDigest.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TFormUstpro.h"
#include "support/WindowFaultSweep.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SettingsWriteFaults : public ::testing::Test
{
protected:
    std::unique_ptr<ProgramFolder> pf;
    QStringList messages;

    void SetUp() override
    {
        pf = std::make_unique<ProgramFolder>();
        const QString data = pf->dir.file(QStringLiteral("data"));
        QDir().mkpath(data);
        DataPath = data + u'/';
        StationNumber = QStringLiteral("1");
        SettingsLocked = QStringLiteral("0");
        PathResolver::setDriveRoot(u'C', pf->dir.path());
        pf->dir.write(QStringLiteral("setup.sdc"), "!!!1!!!S%&C:\\data\\S%&!S9 10!S9");
        pf->dir.write(QStringLiteral("velnor.conf"),
                      "service_password=" + PasswordDigest::make(QStringLiteral("servis"), 1000).toLatin1() + "\n");
        PasswordDigest::setConfigPath(pf->dir.file(QStringLiteral("velnor.conf")));
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); });
        SetFormFileRunner([](const QString &, int) { return true; });
        // The password dialog gets the service password; any other window
        // its first button.
        answerWith([](QDialog *d) {
            if (QLatin1String(d->metaObject()->className()) == QLatin1String("TFormParol"))
                d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("servis"));
            if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1")))
                b->click();
        });
    }
    void TearDown() override
    {
        window.reset();
        Seams::setMessageHandler({});
        Seams::setClock({});
        SetFormFileRunner({});
        PasswordDigest::setConfigPath({});
        PathResolver::resetDriveRoots();
        DataPath.clear();
        StationNumber.clear();
        SettingsLocked.clear();
        pf.reset();
    }

    std::unique_ptr<TFormUstpro> window;
};

} // namespace

TEST_F(SettingsWriteFaults, EveryWriteTheDiskRefusesIsToldAndTheRunningSettingsAgreeWithTheFile)
{
    const std::vector<WindowCommand> commands = {
        {"Настройки", "Сохранить",
         [this] {
             window = std::make_unique<TFormUstpro>();
             window->show();
             QTest::mouseClick(window->BitBtn3, Qt::LeftButton); // the administrator's password
             window->Edit6->setText(QString());
             QTest::keyClicks(window->Edit6, QStringLiteral("2"));
         },
         [this] { QTest::mouseClick(window->BitBtn1, Qt::LeftButton); },
         [this] {
             WindowOutcome o;
             // Closed as saved.
             o.shownDone = !window->isVisible() && window->result() == QDialog::Accepted;
             o.storedNow = ReadSetupValue(QStringLiteral("!!!")) == QStringLiteral("2");
             o.storedDone = o.storedNow;
             o.storedBefore = ReadSetupValue(QStringLiteral("!!!")) == QStringLiteral("1");
             // The workstation the program runs as is the one the file names.
             o.agree = StationNumber == ReadSetupValue(QStringLiteral("!!!"));
             return o;
         }},
    };
    sweepWindowCommands(
        commands,
        [this] {
            TearDown();
            messages.clear();
            SetUp();
        },
        messages);
}
