#include "shell/Startup.h"
#include "shell/DictionarySteps.h"
#include "shell/TFormVopr.h"
#include "shell/InterfaceLanguage.h"
#include "shell/PasswordDigest.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Starter.h"
#include "shell/OrgName.h"
#include "platform/db/FileLock.h"
#include "platform/db/TableUndo.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "shell/TFormUstpro.h"
#include "shell/WindowRegistry.h"
#include "shell/DocumentRunner.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/TextCodec.h"
#include "support/TempDir.h"
#include "support/WindowGrab.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QThread>
#include <QRandomGenerator>
#include <iostream>
#include <QMdiSubWindow>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <utime.h>

namespace {

// One workstation: a program folder laid out as a new installation, the
// home folder as drive "C:", a fixed clock, and every window answered.
class StartupEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldCurrent = QDir::currentPath();
        prog = tmp.file("prog");
        home = tmp.file("home");
        QDir().mkpath(home);
        Starter::layOut("program", prog);
        QDir::setCurrent(prog);
        RegisterDictionaries();
        PathResolver::setDefaultDriveRoot(home);
        setToday(QDate(2026, 3, 2)); // a Monday
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setPauseHandler([](int) {});
        SystemWindow::setDialogAnswerer([this](QDialog *d) { answer(d); });
        PasswordDigest::setConfigPath(tmp.file("velnor.conf"));
        ListSortField.clear();
        FirstActivation = 0;
        DataPath.clear();
    }
    void TearDown() override
    {
        for (const QString &step : {StartupSteps::CardDictionary, StartupSteps::AppointmentHistory,
                                    StartupSteps::TimesheetDictionary})
            StartupSteps::remove(step);
        SystemWindow::setDialogAnswerer({});
        Seams::setMessageHandler({});
        Seams::setPauseHandler({});
        Seams::setClock({});
        PasswordDigest::setConfigPath({});
        PathResolver::resetDriveRoots();
        SetFormFileRunner({});
        WindowRegistry::unregisterWindow("TFormUstpro");
        QDir::setCurrent(oldCurrent);
        DataPath.clear();
        ListSortField.clear();
        InterfaceLanguage.clear();
    }
    void setToday(const QDate &d)
    {
        Seams::setClock([d] { return QDateTime(d, QTime(10, 0)); });
    }

    // Notices and questions as one text each: the class and the lines.
    void answer(QDialog *d)
    {
        QStringList lines;
        for (const char *n : {"Label1", "Label2", "Label3"})
            if (auto *l = d->findChild<QLabel *>(QLatin1String(n)))
                lines << l->text();
        const QString cls = QString::fromLatin1(d->metaObject()->className());
        dialogs << cls + u':' + lines.join(u'|');
        if (cls == u"TFormVopr") {
            if (auto *b = d->findChild<QPushButton *>(questionAnswer == 1 ? "BitBtn1" : "BitBtn2"))
                b->click();
        } else if (cls == u"TFormParol") {
            if (passwordExit) {
                d->findChild<QPushButton *>("BitBtn2")->click();
            } else {
                d->findChild<QLineEdit *>("Edit1")->setText(typedPassword);
                d->findChild<QPushButton *>("BitBtn1")->click();
            }
        } else {
            d->close();
        }
    }
    QString data() const { return home + "/QZV_ZELT/NET_ZELT"; }
    // A settings file as a new installation writes it, with more keys.
    void writeSetup(const QByteArray &extra)
    {
        tmp.write("prog/setup.sdc", encodeText(DefaultSetupText(QDate(2026, 3, 2))) + extra);
    }
    QStringList fieldsOf(const QString &path) const
    {
        DbfTable t;
        QStringList out;
        if (!t.open(QFileInfo(path).path(), QFileInfo(path).fileName()))
            return {"cannot open " + path};
        for (const FieldDef &f : t.fields())
            out << QStringLiteral("%1 %2 %3").arg(f.name).arg(QChar(f.type)).arg(f.length);
        return out;
    }
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            files.insert(p.mid(tmp.path().size()), f.readAll());
        }
        return files;
    }
    bool started(Tzelt_o &w)
    {
        if (!w.FormCreate()) {
            w.FormClose();
            return false;
        }
        return true;
    }

    TempDir tmp;
    QString oldCurrent, prog, home;
    QStringList messages, dialogs;
    int questionAnswer = 2;
    bool passwordExit = false;
    QString typedPassword;
};

TEST_F(StartupEnv, FreshStartCreatesEverythingAndSecondStartChangesNothing)
{
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        EXPECT_EQ(DataPath, "C:\\QZV_ZELT\\NET_ZELT\\");
        EXPECT_EQ(StationNumber, "1");
        EXPECT_EQ(PeriodMonth, "03");
        EXPECT_EQ(PeriodYear, "2026");
        EXPECT_EQ(PeriodStart, QDate(2026, 3, 1));
        EXPECT_EQ(InterfaceFontName, "Default");
        EXPECT_EQ(InterfaceFontSize, 10);
        EXPECT_EQ(SettingsLocked, "0");
        EXPECT_EQ(FirstActivation, 1);
        EXPECT_TRUE(w.holdsInstanceLock());
        w.FormClose();
    }
    const QByteArray setup = QFile(prog + "/setup.sdc").open(QIODevice::ReadOnly) ? QByteArray() : QByteArray();
    Q_UNUSED(setup);
    EXPECT_EQ(tmp.read("prog/setup.sdc"),
              QByteArray("*^* *^*!l!032026!l!!S8Default!S8iNDiNDS%&C:\\QZV_ZELT\\NET_ZELT\\S%&!!!1!!!\r\n"
                         "PV5PV5\r\nPV20PV2\r\nPV10PV1\r\nPV40PV4\r\nPV70PV7"));
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/setup.sdc"),
              QByteArray("*^* *^*!l!032026!l!!S8Default!S8iNDiNDS%&C:\\QZV_ZELT\\NET_ZELT\\S%&!!!1!!!"));

    const std::pair<QString, QStringList> tables[] = {
        {prog + "/SIM.DBF", {"FILE_N C 12", "BEG C 12", "D_BEG D 8", "ENDD C 12"}},
        {prog + "/TAB_FIL.DBF", {"TNAME C 25", "TZAG C 250", "TFIL1 C 250", "TFIL2 C 250"}},
        {prog + "/ERROR.DBF", {"KOD N 11", "LK C 5", "FIO C 20", "ERROR N 11", "DBF C 16"}},
        {data() + "/PRAZ.DBF", {"DATA D 8", "NAME_P C 25"}},
        {data() + "/KOD_IND.DBF", {"KOD N 11", "B_KOD C 2", "BB_K C 2", "KDOL C 3"}},
        {data() + "/OTCHETK.DBF", {"NAME C 26", "FIEL C 20", "ZNAT C 2", "PERI C 20", "NET C 10"}},
        {data() + "/TEL_KN.DBF", {"FIO C 25", "TEL C 9", "TEL1 C 9", "DA1 C 60", "NOTE C 50"}},
        {prog + "/PRAZ.DBF", {"DATA D 8", "NAME_P C 25"}}, // local copy
        {data() + "/TAB.DBF", {"TAB C 3", "NAMEL C 25", "NAMES C 4", "WID C 2", "TIP C 1", "FORMUL C 80", "METKA C 1"}},
    };
    for (const auto &[path, fields] : tables)
        EXPECT_EQ(fieldsOf(path), fields) << path.toStdString();
    {
        DbfTable sim;
        ASSERT_TRUE(sim.open(prog, "SIM.DBF"));
        ASSERT_EQ(sim.recordCount(), 1);
        sim.first();
        EXPECT_EQ(sim.text("FILE_N"), "ZASTAVK.JPG");
        EXPECT_EQ(sim.date("D_BEG"), QDate(2026, 3, 2));
        DbfTable kod;
        ASSERT_TRUE(kod.open(data(), "KOD_IND.DBF"));
        ASSERT_EQ(kod.recordCount(), 1);
        kod.first();
        EXPECT_EQ(kod.integer("KOD"), 0);
        EXPECT_EQ(kod.text("B_KOD"), "00");
        EXPECT_EQ(kod.text("BB_K"), "00");
        EXPECT_EQ(kod.text("KDOL"), "000");
    }
    // The dictionaries and the personnel tables made from them.
    EXPECT_EQ(fieldsOf(data() + "/DANN.DBF").size(), 52);
    EXPECT_EQ(fieldsOf(data() + "/NAZN.DBF").size(), 16);
    {
        DbfTable sk, tab;
        ASSERT_TRUE(sk.open(data(), "DANN_SK.DBF"));
        EXPECT_EQ(sk.recordCount(), 52);
        ASSERT_TRUE(tab.open(data(), "TAB.DBF"));
        EXPECT_EQ(tab.recordCount(), 15);
    }
    for (const char *f : {"zarp_frm", "soobfrm", "Delet.sdc", "a1.txt", "LANINK.DBF", "PRINTSET.DBF", "okna.dbf",
                          "nammec.dbf", "Sum_Prop.sdc", "MOUSE.JPG", "SOOB.JPG", "PRAZ.JPG"})
        EXPECT_TRUE(QFileInfo::exists(PathResolver::resolveIn(prog, QString::fromLatin1(f)))) << f;
    for (const char *d : {"prog/DOCUM/FRMK", "prog/DOCUM/FRMZ", "home/QZV_ZELT/NET_ZELT/DOCUM/FRMK",
                          "home/QZV_ZELT/NET_ZELT/DOCUM/FRMZ"})
        EXPECT_TRUE(QFileInfo(tmp.file(d)).isDir()) << d;
    // The few holidays of a new base are worth a warning.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    const auto before = snapshot();
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    const auto after = snapshot();
    EXPECT_EQ(before.keys(), after.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(it.value(), after.value(it.key())) << it.key().toStdString();
}

TEST_F(StartupEnv, SecondCopyIsRefusedAndChangesNothing)
{
    Tzelt_o first;
    ASSERT_TRUE(started(first));
    tmp.write("prog/sort_f1.dbf", "left by a sort");
    tmp.write("prog/soobfrm", "EXIT");
    QString endRun;
    SetFormFileRunner([&](const QString &f, int) {
        endRun = f;
        return true;
    });
    tmp.write("prog/DOCUM/FRMK/END_VX.FRM", "#");
    const auto before = snapshot();
    dialogs.clear();
    {
        Tzelt_o second;
        EXPECT_FALSE(started(second));
    }
    EXPECT_EQ(dialogs, QStringList{"TFormSoob: Программа запущена | cм. линейка \"Пуск\"| или не установлен драйвер BDE "});
    EXPECT_TRUE(endRun.isEmpty()); // only the copy that holds the lock runs it
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(first.holdsInstanceLock());
    first.FormClose();
    EXPECT_TRUE(endRun.endsWith("END_VX.FRM"));
    Tzelt_o third;
    EXPECT_TRUE(started(third));
    third.FormClose();
}

// The lock holds against another process too.
TEST_F(StartupEnv, SecondProcessIsRefused)
{
    Tzelt_o first;
    ASSERT_TRUE(started(first));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNOR_CHILD_PROGRAM", prog);
    env.insert("VELNOR_CHILD_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VELNOR_TEST_BINARY), {"--gtest_filter=StartupChild.TakesTheLock"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_NE(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    first.FormClose();
    child.start(QStringLiteral(VELNOR_TEST_BINARY), {"--gtest_filter=StartupChild.TakesTheLock"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

// Run by the test above in a process of its own.
TEST(StartupChild, TakesTheLock)
{
    const QString prog = qEnvironmentVariable("VELNOR_CHILD_PROGRAM");
    if (prog.isEmpty())
        GTEST_SKIP() << "started by SecondProcessIsRefused";
    QDir::setCurrent(prog);
    PathResolver::setDefaultDriveRoot(qEnvironmentVariable("VELNOR_CHILD_HOME"));
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    Tzelt_o w;
    const bool ok = w.FormCreate();
    w.FormClose();
    SystemWindow::setDialogAnswerer({});
    EXPECT_TRUE(ok);
}

// A wrong start-up password ends the program, however the start meets a
// copy that is just leaving: a hundred starts of the whole program, each
// racing another process whose copy starts and leaves over and over.
TEST_F(StartupEnv, WrongStartupPasswordNeverLetsTheProgramOn)
{
    {
        Tzelt_o first; // lays the folders out
        ASSERT_TRUE(started(first));
        first.FormClose();
    }
    writeSetup(QByteArray("#~#") + PasswordDigest::make("secret").toLatin1() + "#~#");
    tmp.write("home/QZV_ZELT/NET_ZELT/DOCUM/FRMK/BEG_VX.FRM", "#");
    int wentOn = 0;
    SetFormFileRunner([&](const QString &, int) {
        ++wentOn;
        return true;
    });
    QProcess leaving;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNOR_CHILD_PROGRAM", prog);
    env.insert("VELNOR_CHILD_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    leaving.setProcessEnvironment(env);
    leaving.start(QStringLiteral(VELNOR_TEST_BINARY), {"--gtest_filter=StartupChild.StartsAndLeavesUntilTold"});
    ASSERT_TRUE(leaving.waitForStarted(10000));
    const QByteArray oldHome = qgetenv("VELNOR_HOME");
    qputenv("VELNOR_HOME", prog.toLocal8Bit());
    typedPassword = "wrong";
    int asked = 0, refused = 0, hung = 0;
    for (int round = 0; round < 100; ++round) {
        dialogs.clear();
        // The window manager's activation, once the window is shown.
        QTimer activation;
        QObject::connect(&activation, &QTimer::timeout, qApp, [&] {
            if (zelt_o && zelt_o->isVisible()) {
                activation.stop();
                zelt_o->FormActivate();
            }
        });
        activation.start(1);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [&] {
            ++hung;
            qApp->exit(7);
        });
        watchdog.start(5000);
        RunVelnor(*static_cast<QApplication *>(QCoreApplication::instance()));
        watchdog.stop();
        zelt_o = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (std::any_of(dialogs.begin(), dialogs.end(), [](const QString &d) { return d.startsWith("TFormParol"); }))
            ++asked;
        else
            ++refused; // the leaving copy still held the program
    }
    tmp.write("home/stop", "");
    ASSERT_TRUE(leaving.waitForFinished(30000));
    EXPECT_EQ(leaving.exitCode(), 0) << leaving.readAllStandardOutput().toStdString();
    if (oldHome.isEmpty())
        qunsetenv("VELNOR_HOME");
    else
        qputenv("VELNOR_HOME", oldHome);
    EXPECT_EQ(wentOn, 0);
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(asked + refused, 100);
    EXPECT_GT(asked, 0);
    std::cout << "password asked " << asked << " times, start refused " << refused << " times\n";
}

// Run by the test above in a process of its own: a copy starts and leaves
// until the home folder holds "stop".
TEST(StartupChild, StartsAndLeavesUntilTold)
{
    const QString prog = qEnvironmentVariable("VELNOR_CHILD_PROGRAM");
    if (prog.isEmpty())
        GTEST_SKIP() << "started by WrongStartupPasswordNeverLetsTheProgramOn";
    const QString home = qEnvironmentVariable("VELNOR_CHILD_HOME");
    QDir::setCurrent(prog);
    PathResolver::setDefaultDriveRoot(home);
    Seams::setMessageHandler([](const QString &) {});
    Seams::setPauseHandler([](int) {});
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(home + "/stop") && clock.elapsed() < 60000) {
        {
            Tzelt_o w;
            if (w.FormCreate())
                QCoreApplication::processEvents();
            w.FormClose();
        }
        // A moment between the copies, so that starts meet a leaving copy
        // and a free program alike.
        QThread::msleep(QRandomGenerator::global()->bounded(25));
    }
    SystemWindow::setDialogAnswerer({});
    Seams::setMessageHandler({});
    Seams::setPauseHandler({});
}

TEST_F(StartupEnv, StaleJournalLockOnlyIsRemoved)
{
    QDir().mkpath(data());
    Starter::layOut("data", data());
    {
        // Held: someone is numbering right now, whatever the file's time.
        HeldLockFile numbering(data() + "/add_doc");
        ASSERT_TRUE(numbering.tryTake());
        const QDateTime old = QDateTime(QDate(2026, 3, 2), QTime(9, 45));
        utimbuf times{old.toSecsSinceEpoch(), old.toSecsSinceEpoch()};
        ASSERT_EQ(utime(QFile::encodeName(data() + "/add_doc").constData(), &times), 0);
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
        EXPECT_TRUE(QFileInfo::exists(data() + "/add_doc"));
        EXPECT_TRUE(numbering.held());
    }
    // Left over by a workstation that died, however new: nobody holds it.
    tmp.write("home/QZV_ZELT/NET_ZELT/add_doc", "1");
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    EXPECT_FALSE(QFileInfo::exists(data() + "/add_doc"));
}

// A starter file is laid out once: one a clerk deleted on purpose stays
// deleted at the next start, in the data folder and the program folder.
TEST_F(StartupEnv, ADeletedStarterFileStaysDeleted)
{
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        w.FormClose();
    }
    const QString form = PathResolver::resolveIn(data(), "DOCUM/FRMK/otp2.frm");
    const QString kinds = PathResolver::resolveIn(data(), "SPOLS.DBF");
    const QString mouse = PathResolver::resolveIn(prog, "mouse.jpg");
    for (const QString &f : {form, kinds, mouse}) {
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        ASSERT_TRUE(QFile::remove(f));
    }
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        w.FormClose();
    }
    for (const QString &f : {form, kinds, mouse})
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(PathResolver::resolveIn(data(), "DOCUM/FRMK/otp1.frm")));
}

// A salary change whose workstation died part-way: the next start puts
// DANN.DBF and NAZN.DBF back and says so once.
TEST_F(StartupEnv, AnUnfinishedChangeIsPutBackAtTheNextStart)
{
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        w.FormClose();
    }
    const QByteArray dann = tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF");
    const QByteArray nazn = tmp.read("home/QZV_ZELT/NET_ZELT/NAZN.DBF");
    {
        TableUndo journal(data(), "IZOKL.UND");
        QString error;
        ASSERT_TRUE(journal.begin({"DANN.DBF", "NAZN.DBF"}, "Смена окладов не была закончена", &error))
            << error.toStdString();
        DbfTable n;
        ASSERT_TRUE(n.open(data(), "NAZN.DBF"));
        ASSERT_TRUE(n.append() && n.post());
    } // killed: neither completed nor put back
    ASSERT_NE(tmp.read("home/QZV_ZELT/NET_ZELT/NAZN.DBF"), nazn);
    messages.clear();
    for (int start = 0; start < 2; ++start) {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        w.FormClose();
    }
    EXPECT_EQ(messages.filter("Смена окладов"), QStringList({"Смена окладов не была закончена"}));
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF"), dann);
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/NAZN.DBF"), nazn);
}

TEST_F(StartupEnv, EmptyExistingDataFolderIsNotTurnedIntoABaseUnasked)
{
    QDir().mkpath(data()); // an empty mount point
    questionAnswer = 2;
    {
        Tzelt_o w;
        EXPECT_FALSE(started(w));
    }
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith("TFormVopr:")) << dialogs[0].toStdString();
    EXPECT_TRUE(QDir(data()).entryList(QDir::Files).isEmpty());
    questionAnswer = 1;
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    EXPECT_TRUE(QFileInfo::exists(data() + "/KOD_IND.DBF"));
}

// An installation whose folders exist but lack files (an emptied program
// folder, a data folder of an older base) gets what is missing, file by
// file; what exists stays byte for byte.
TEST_F(StartupEnv, ExistingFoldersAreFilledInFileByFile)
{
    QDir(prog).removeRecursively();
    QDir().mkpath(prog); // exists, but empty
    QDir::setCurrent(prog);
    QDir().mkpath(data());
    DbfTable::create(data(), "POD.DBF", {FieldDef("POD", 'C', 30), FieldDef("B_KOD", 'C', 2)});
    {
        DbfTable pod;
        ASSERT_TRUE(pod.open(data(), "POD.DBF", OpenMode::Exclusive));
        pod.append();
        pod.setValue("POD", QStringLiteral("Бухгалтерия"));
        pod.setValue("B_KOD", QStringLiteral("01"));
        ASSERT_TRUE(pod.post());
    }
    tmp.write("home/QZV_ZELT/NET_ZELT/DOCUM/FRMK/kr_dol1.frm", "mine");
    const QByteArray pod = tmp.read("home/QZV_ZELT/NET_ZELT/POD.DBF");
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        // The print defaults and the month of the status bar are there.
        EXPECT_EQ(w.statusText(1), "Расчетный месяц    МАРТ  2026");
        w.FormClose();
    }
    EXPECT_EQ(dialogs.size(), 0) << dialogs.join("\n").toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    for (const char *f : {"PRINTSET.DBF", "LANINK.DBF", "okna.dbf", "nammec.dbf", "Sum_Prop.sdc", "ParamPr.DBF",
                          "CREATE.DBF", "ZASTAVK.JPG", "check.bmp", "skrprv.bmp", "glav.bmp", "SIM.DBF", "POD.DBF",
                          "KAL.DBF", "PROD.DBF", "INFORG.DBF"})
        EXPECT_TRUE(QFileInfo::exists(PathResolver::resolveIn(prog, QString::fromLatin1(f)))) << f;
    for (const char *f : {"KAL.DBF", "PROD.DBF", "DOL.DBF", "BPOD.DBF", "OBRS.DBF", "OTP.DBF", "FOTO/EMPTY.BMP",
                          "DANN.DBF", "PRAZ.DBF"})
        EXPECT_TRUE(QFileInfo::exists(PathResolver::resolveIn(data(), QString::fromLatin1(f)))) << f;
    EXPECT_TRUE(QFileInfo(data() + "/PASSPORT").isDir());
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/POD.DBF"), pod);
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/DOCUM/FRMK/kr_dol1.frm"), "mine");
    {
        DbfTable local;
        ASSERT_TRUE(local.open(prog, "POD.DBF"));
        EXPECT_EQ(local.recordCount(), 1); // the data folder's own, copied
    }
}

TEST_F(StartupEnv, MissingDataFolderGoesThroughTheSettingsWindow)
{
    tmp.write("prog/setup.sdc", "S%&C:\\NOWHERE\\S%&!!!2!!!");
    {
        Tzelt_o w;
        EXPECT_FALSE(started(w));
    }
    EXPECT_EQ(dialogs, (QStringList{"TFormSoob:Сеть не обнаружена|Укажите правильный путь|до сервера",
                                    "TFormSoob: Сеть повторно не обнаружена | Работа программы прервана |"}));
    // The settings window (its seam) points at a reachable folder.
    QDir().mkpath(home + "/SRV");
    tmp.write("home/SRV/setup.sdc", "*^*Завод*^*");
    tmp.write("home/SRV/X.DBF", "");
    WindowRegistry::registerWindow("TFormUstpro", [](QWidget *) {
        WriteSetupValue("S%&", "C:\\SRV\\");
        return new SystemDialog;
    });
    dialogs.clear();
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    EXPECT_EQ(dialogs, (QStringList{"TFormSoob:Сеть не обнаружена|Укажите правильный путь|до сервера",
                                    "SystemDialog:"}));
    EXPECT_EQ(DataPath, "C:\\SRV\\");
    EXPECT_EQ(StationNumber, "2");
    EXPECT_EQ(SettingsLocked, "1"); // workstation 2 with "PV7" 0
    EXPECT_TRUE(QFileInfo::exists(home + "/SRV/KOD_IND.DBF"));
    w.FormClose();
}

struct BackupCase {
    const char *name;
    QDate today;
    QString setting;
    bool runs;
};

TEST_F(StartupEnv, BackupByWeekdayAndDate)
{
    QDir().mkpath(tmp.file("src"));
    tmp.write("src/A.DBF", "a");
    tmp.write("src/b.dbf", "b");
    tmp.write("src/setup.sdc", "s");
    tmp.write("src/other.txt", "t");
    const QString folder = tmp.path() + "/backup of the data folder"; // longer than 30 characters
    const QDate monday(2026, 3, 2);
    const BackupCase cases[] = {
        {"monday on, last yesterday", monday, "10000" + QString("01.03.2026") + folder, true},
        {"monday on, never before", monday, "10000" + QString("          ") + folder, true},
        {"monday on, already today", monday, "10000" + QString("02.03.2026") + folder, false},
        {"saturday", QDate(2026, 3, 7), "11111" + QString("01.03.2026") + folder, false},
        {"all off", monday, "00000" + QString("01.01.2020") + folder, false},
        {"tuesday off", QDate(2026, 3, 3), "10111" + QString("01.03.2026") + folder, false},
        {"friday on", QDate(2026, 3, 6), "00001" + QString("01.03.2026") + folder, true},
    };
    for (const auto &c : cases) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        bool failed = true;
        const QString next = RunAutomaticBackup(c.setting, c.today, tmp.file("src"), &failed);
        EXPECT_FALSE(failed) << c.name;
        if (c.runs) {
            EXPECT_EQ(next, c.setting.left(5) + c.today.toString("dd.MM.yyyy") + folder) << c.name;
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"A.DBF", "b.dbf", "setup.sdc"})) << c.name;
        } else {
            EXPECT_EQ(next, c.setting) << c.name;
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << c.name;
        }
    }
    // A missing backup folder: nothing claimed, the date kept.
    const QString missing = "10000" + QString("01.03.2026") + tmp.path() + "/nowhere";
    bool failed = false;
    EXPECT_EQ(RunAutomaticBackup(missing, monday, tmp.file("src"), &failed), missing);
    EXPECT_TRUE(failed);
}

TEST_F(StartupEnv, BackupFailureAtStartShowsANoticeAndKeepsTheDate)
{
    writeSetup("5%&1000001.03.2026C:\\NOBACKUP5%&");
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    EXPECT_EQ(ReadSetupValue("5%&"), "1000001.03.2026C:\\NOBACKUP");
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_TRUE(dialogs.last().contains("Резервная копия не создана")) << dialogs.last().toStdString();
    w.FormClose();
}

class FirstActivationTest : public StartupEnv
{
protected:
    void writeHolidays(const QList<std::pair<QDate, QString>> &rows)
    {
        Starter::layOut("data", data());
        ASSERT_TRUE(DbfTable::create(data(), "PRAZ.DBF", {FieldDef("DATA", 'D', 8), FieldDef("NAME_P", 'C', 25)}));
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "PRAZ.DBF", OpenMode::Exclusive));
        for (const auto &[d, n] : rows) {
            t.append();
            t.setValue("DATA", d);
            t.setValue("NAME_P", n);
            t.post();
        }
    }
    QStringList activate()
    {
        Tzelt_o w;
        if (!started(w))
            return {"not started"};
        dialogs.clear();
        w.FormActivate();
        closed = w.closing();
        w.FormClose();
        return dialogs;
    }
    QList<std::pair<QDate, QString>> yearOf(int count, int year)
    {
        QList<std::pair<QDate, QString>> rows;
        for (int i = 0; i < count; ++i)
            rows << std::pair{QDate(year, 1 + i, 20), QStringLiteral("Праздник %1").arg(i)};
        return rows;
    }
    bool closed = false;
};

TEST_F(FirstActivationTest, HolidayWarningCountsThisAndNextYear)
{
    writeHolidays(yearOf(9, 2026));
    EXPECT_TRUE(activate().isEmpty());
    writeHolidays(yearOf(8, 2026) + yearOf(1, 2028));
    EXPECT_EQ(activate(), QStringList{"TFormSoob: Введите все праздники за год | Это необходимо для правильного | "
                                      "расчета табелей "});
    writeHolidays(yearOf(4, 2026) + yearOf(5, 2027));
    EXPECT_TRUE(activate().isEmpty());
}

TEST_F(FirstActivationTest, GreetingForHolidaysUpToFiveDaysAhead)
{
    writeSetup("");
    WriteSetupValue("*^*", ScrambleOrgName("Завод"));
    DataPath = "C:\\QZV_ZELT\\NET_ZELT\\";
    struct Case {
        QDate day;
        bool greeted;
    } cases[] = {{QDate(2026, 3, 2), true}, {QDate(2026, 3, 7), true}, {QDate(2026, 3, 8), false},
                 {QDate(2026, 3, 1), false}};
    for (const auto &c : cases) {
        writeHolidays(yearOf(9, 2026) + QList<std::pair<QDate, QString>>{{c.day, "Праздник весны"}});
        const QStringList shown = activate();
        const QString text = "TFormSoob: Поздравляем Завод! |    " + c.day.toString("dd.MM.yyyy") + " - Праздник весны|";
        EXPECT_EQ(shown, c.greeted ? QStringList{text} : QStringList{}) << c.day.toString().toStdString();
    }
}

TEST_F(FirstActivationTest, StartupPassword)
{
    writeHolidays(yearOf(9, 2026));
    writeSetup(QByteArray("#~#") + PasswordDigest::make("secret").toLatin1() + "#~#");
    typedPassword = " secret ";
    activate();
    EXPECT_FALSE(closed);
    typedPassword = "wrong";
    activate();
    EXPECT_TRUE(closed);
    // The administrator password and the installation's service password
    // are accepted too.
    WriteSetupValue("#4#", PasswordDigest::make("admin"));
    typedPassword = "admin";
    activate();
    EXPECT_FALSE(closed);
    tmp.write("velnor.conf", "service_password=" + PasswordDigest::make("service").toLatin1() + "\n");
    typedPassword = "service";
    activate();
    EXPECT_FALSE(closed);
    passwordExit = true;
    activate();
    EXPECT_TRUE(closed);
}

// The settings window and the start-up keep one rule: blanks at the ends of
// a password never count, and a password of blanks only is not set.
TEST_F(FirstActivationTest, StartupPasswordSetWithBlanksAtItsEnds)
{
    writeHolidays(yearOf(9, 2026));
    writeSetup(QByteArray());
    {
        TFormUstpro w;
        w.show();
        ASSERT_TRUE(w.Edit2->isEnabled());
        w.Edit2->setText(QStringLiteral("   "));
        w.Edit2Enter();
        w.BitBtn2Click();
        EXPECT_EQ(ReadSetupValue("#~#"), QString());
        EXPECT_EQ(messages, QStringList{PasswordDigest::BlankPasswordMessage});
        w.Edit2->setText(QStringLiteral(" secret "));
        w.Edit2Enter();
        w.BitBtn2Click();
        EXPECT_FALSE(ReadSetupValue("#~#").isEmpty());
        w.close();
    }
    struct Case {
        const char *typed;
        bool admitted;
    };
    for (const Case &c : {Case{"secret", true}, Case{" secret ", true}, Case{"secret  ", true}, Case{"secre", false},
                          Case{"   ", false}}) {
        SCOPED_TRACE(c.typed);
        typedPassword = QString::fromLatin1(c.typed);
        activate();
        EXPECT_EQ(closed, !c.admitted);
    }
    // A digest stored earlier with the blanks as typed still lets its user in.
    WriteSetupValue("#~#", PasswordDigest::make("x"));
    tmp.write("velnor.conf", QByteArray());
    const QString old = QStringLiteral("pbkdf2-sha256$1000$") + QString::fromLatin1(QByteArray("0123456789abcdef").toBase64())
        + u'$' + QString::fromLatin1(PasswordDigest::pbkdf2Sha256(" old ", "0123456789abcdef", 1000).toBase64());
    WriteSetupValue("#~#", old);
    typedPassword = " old ";
    activate();
    EXPECT_FALSE(closed);
}

TEST_F(FirstActivationTest, StartScriptOnceAndSortSettingR)
{
    writeHolidays(yearOf(9, 2026));
    tmp.write("home/QZV_ZELT/NET_ZELT/DOCUM/FRMK/BEG_VX.FRM", "#");
    QStringList runs;
    SetFormFileRunner([&](const QString &f, int mode) {
        runs << f + QString::number(mode);
        return true;
    });
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    w.FormActivate();
    w.FormActivate();
    EXPECT_EQ(runs, QStringList{"C:\\QZV_ZELT\\NET_ZELT\\DOCUM\\FRMK\\BEG_VX.FRM0"});
    EXPECT_EQ(FirstActivation, 0);
    EXPECT_FALSE(w.closing());
    ListSortField = "R";
    w.FormActivate();
    EXPECT_TRUE(w.closing());
    w.FormClose();
}

TEST_F(StartupEnv, TimesheetCommandsComputeAMissingMonthFirst)
{
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    WriteSetupValue("!!!", "2");
    StationNumber = "2";
    QStringList opened;
    QList<QPointer<QWidget>> windows; // free windows: closed at the end
    WindowRegistry::registerWindow("TFormNewTab", [&](QWidget *) -> QWidget * {
        opened << "TFormNewTab";
        // The calculation leaves the month's table in the working folder.
        DbfTable::create(QString(), "T0326.DBF", {FieldDef("KOD", 'N', 5)});
        windows << new SystemDialog;
        return windows.last();
    });
    WindowRegistry::registerWindow("TFormTab", [&](QWidget *) -> QWidget * {
        opened << "TFormTab";
        return new QWidget;
    });
    WorkMode.clear();
    w.menuItem("S_MenuTabA")->trigger();
    EXPECT_EQ(WorkMode, "tav");
    EXPECT_EQ(opened, (QStringList{"TFormNewTab", "TFormTab"}));
    EXPECT_TRUE(QFileInfo::exists(data() + "/T0326.DBF")); // copied into the data folder
    // The month exists now: no calculation.
    opened.clear();
    w.menuItem("S_MenuTabA")->trigger();
    EXPECT_EQ(opened, QStringList{"TFormTab"});

    // "Создать": refused, nothing happens; confirmed, the calculation opens.
    opened.clear();
    dialogs.clear();
    questionAnswer = 2;
    w.menuItem("S_MenuRTab")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0], "TFormVopr:Табель T0326 уже расчитан|Ручные изменения будут потеряны| Продолжить новый расчет? ");
    questionAnswer = 1;
    w.menuItem("S_MenuRTab")->trigger();
    EXPECT_EQ(opened, QStringList{"TFormNewTab"});
    WindowRegistry::unregisterWindow("TFormNewTab");
    WindowRegistry::unregisterWindow("TFormTab");
    w.closeAllChildren();
    w.FormClose();
    qDeleteAll(windows);
}

TEST_F(StartupEnv, FontAndModesDefaults)
{
    writeSetup("!S9!S9");
    WriteSetupValue("!S8", "");
    WriteSetupValue("!S9", "12");
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    EXPECT_EQ(InterfaceFontName, "MS Sans Serif");
    EXPECT_EQ(ReadSetupValue("!S8"), "MS Sans Serif");
    EXPECT_EQ(InterfaceFontSize, 12);
    EXPECT_EQ(ComplexCalendarsMode, "0");
    EXPECT_EQ(ReadSetupValue("PV7"), "0");
    w.FormClose();
}

TEST_F(StartupEnv, ServiceLengthsOnTheMainWorkstationOnly)
{
    Starter::layOut("data", data());
    ASSERT_TRUE(DbfTable::create(data(), "DANN.DBF",
                                 {FieldDef("KOD", 'N', 6), FieldDef("NTD", 'D', 8), FieldDef("MNTD", 'N', 5),
                                  FieldDef("STAG", 'N', 3), FieldDef("DATA_ISP", 'D', 8)}));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF", OpenMode::Exclusive));
        t.append();
        t.setValue("KOD", 1);
        t.setValue("NTD", QDate(2016, 4, 10)); // April: today's March is before it
        t.setValue("MNTD", 0);
        t.setValue("DATA_ISP", QDate(2026, 5, 1)); // still ahead
        t.post();
        t.append();
        t.setValue("KOD", 2);
        t.setValue("NTD", QDate(2020, 3, 20));
        t.setValue("MNTD", 400); // plus 400 days: 24.04.2021
        t.setValue("DATA_ISP", QDate(2025, 1, 1));
        t.post();
    }
    auto stag = [this](int row) {
        DbfTable t;
        t.open(data(), "DANN.DBF");
        t.first();
        t.moveBy(row);
        return std::pair{t.integer("STAG"), t.date("DATA_ISP")};
    };
    writeSetup("");
    WriteSetupValue("!!!", "2");
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    EXPECT_EQ(stag(0).first, 0);
    WriteSetupValue("!!!", "1");
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    EXPECT_EQ(stag(0), std::pair(qint64(9), QDate(2026, 5, 1)));
    EXPECT_EQ(stag(1), std::pair(qint64(4), QDate(2000, 1, 1)));
}

TEST(FullYears, CountsByMonths)
{
    const QDate today(2026, 3, 2);
    EXPECT_EQ(FullYearsSince(QDate(2016, 3, 31), today), 10); // same month counts whole
    EXPECT_EQ(FullYearsSince(QDate(2016, 4, 1), today), 9);
    EXPECT_EQ(FullYearsSince(QDate(2026, 3, 3), today), 0); // after today
    EXPECT_EQ(FullYearsSince(QDate(), today), 0);
}

// ---- interface language ----

class LanguageTest : public StartupEnv
{
};

TEST_F(LanguageTest, EveryItemAndButtonInAllThreeLanguages)
{
    QList<TranslationRow> rows;
    ASSERT_TRUE(ReadTranslationTable("LANINK.DBF", &rows));
    Tzelt_o w;
    // Every item and button has its row; each row names one of them.
    QSet<QString> items, buttons;
    for (const auto &r : rows) {
        if (!r.caption.isEmpty())
            items << r.caption;
        if (!r.hint.isEmpty())
            buttons << r.hint;
        EXPECT_FALSE(r.ing.trimmed().isEmpty()) << r.caption.toStdString() << r.hint.toStdString();
        EXPECT_FALSE(r.uzb.trimmed().isEmpty()) << r.caption.toStdString() << r.hint.toStdString();
    }
    for (QAction *a : w.menuItems()) {
        EXPECT_TRUE(items.contains(a->objectName())) << a->objectName().toStdString();
    }
    for (QToolButton *b : w.toolButtons())
        EXPECT_TRUE(buttons.contains(b->objectName())) << b->objectName().toStdString();

    PeriodStart = QDate(2026, 3, 1);
    PeriodYear = "2026";
    QMap<QString, QString> russian;
    for (QAction *a : w.menuItems())
        russian[a->objectName()] = a->text();
    for (QToolButton *b : w.toolButtons())
        russian[b->objectName()] = b->toolTip();
    for (Language l : {Language::English, Language::Uzbek, Language::Russian}) {
        ApplyInterfaceLanguage(w, l);
        for (const auto &r : rows) {
            if (!r.caption.isEmpty()) {
                EXPECT_EQ(w.menuItem(r.caption)->text(), r.text(l)) << r.caption.toStdString();
            }
            if (!r.hint.isEmpty()) {
                EXPECT_EQ(w.toolButton(r.hint)->toolTip(), r.text(l)) << r.hint.toStdString();
            }
        }
        EXPECT_EQ(ReadSetupValue("PV5"), LanguageCode(l));
        EXPECT_EQ(InterfaceLanguage, LanguageCode(l));
    }
    // Back in Russian every caption is the window's own again (table text
    // comes without its trailing blanks, as the engine gave it).
    auto chopped = [](QString t) {
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    };
    for (QAction *a : w.menuItems())
        EXPECT_EQ(a->text(), chopped(russian[a->objectName()])) << a->objectName().toStdString();
    for (QToolButton *b : w.toolButtons())
        EXPECT_EQ(b->toolTip(), chopped(russian[b->objectName()])) << b->objectName().toStdString();
    EXPECT_EQ(w.windowTitle(), " QZV-ОТДЕЛ КАДРОВ 6.3");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(LanguageTest, StatusBarTextsAndMissingItems)
{
    Tzelt_o w;
    PeriodStart = QDate(2026, 3, 1);
    PeriodYear = "2026";
    const struct {
        Language l;
        const char *month, *today;
    } cases[] = {
        {Language::Russian, "Расчетный месяц    МАРТ  2026", "   Текущая дата    02.03.2026"},
        {Language::English, "Period    МАРТ  2026", "Date    02.03.2026"},
        {Language::Uzbek, "Хисобот ойи    МАРТ  2026", "Бугунги сана    02.03.2026"},
    };
    for (const auto &c : cases) {
        ApplyInterfaceLanguage(w, c.l);
        EXPECT_EQ(w.statusText(1), QString::fromUtf8(c.month));
        EXPECT_EQ(w.statusText(2), QString::fromUtf8(c.today));
    }
    // A row naming an item that is gone: one message per command, the rest
    // still applied.
    ASSERT_TRUE(CreateTranslationTable(prog, "LANINK.DBF",
                                       {{"N99", "", "Старое", "Old", "Эски"},
                                        {"", "ToolButtonOld", "Старая", "Old", "Эски"},
                                        {"N7", "ToolButtonKall", "Картотека", "Card file", "Картотека"}}));
    QFile::remove(prog + "/LANINK.DBF");
    ASSERT_TRUE(CreateTranslationTable(prog, "LANINK.DBF",
                                       {{"N99", "", "Старое", "Old", "Эски"},
                                        {"", "ToolButtonOld", "Старая", "Old", "Эски"},
                                        {"N7", "ToolButtonKall", "Картотека", "Card file", "Картотека"}}));
    messages.clear();
    ApplyInterfaceLanguage(w, Language::English);
    EXPECT_EQ(messages, (QStringList{"Caption N99", "Hint ToolButtonOld"}));
    EXPECT_EQ(w.menuItem("N7")->text(), "Card file");
    EXPECT_EQ(w.toolButton("ToolButtonKall")->toolTip(), "Card file");
}

TEST_F(LanguageTest, StartAppliesStoredLanguageOrCopiesTheTable)
{
    writeSetup("PV5EPV5");
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        EXPECT_EQ(w.menuItem("N7")->text(), "All employees");
        EXPECT_EQ(InterfaceLanguage, "E");
        w.FormClose();
    }
    WriteSetupValue("PV5", "X"); // anything else is Russian
    QFile::remove(prog + "/LANINK.DBF");
    {
        // A starter file removed is not laid out again: the table comes
        // from the data folder, and the language applies from the next start.
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        EXPECT_EQ(InterfaceLanguage, "");
        EXPECT_EQ(w.menuItem("N7")->text(), "Общая картотека");
        w.FormClose();
    }
    EXPECT_TRUE(QFileInfo::exists(prog + "/LANINK.DBF"));
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        EXPECT_EQ(InterfaceLanguage, "");
        EXPECT_EQ(w.menuItem("N7")->text(), "Общая картотека");
        EXPECT_EQ(w.statusText(1), "Расчетный месяц    МАРТ  2026");
        w.FormClose();
    }
}

TEST_F(StartupEnv, MainWindowScreenshotAfterStart)
{
    writeSetup("");
    WriteSetupValue("*^*", ScrambleOrgName("ООО Ромашка"));
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    ApplyInterfaceLanguage(w, Language::Russian);
    w.setWindowTitle(w.windowTitle() + "     " + OrganisationTitle);
    w.resize(1100, 600);
    w.show();
    auto *child = new QWidget;
    child->setWindowTitle("Окно");
    w.addChild(child)->resize(420, 260);
    QCoreApplication::processEvents();
    const QString dir = testOutputFolder("grabs");
    EXPECT_TRUE(w.grab().save(dir + "/Tzelt_o-started.png"));
    ApplyInterfaceLanguage(w, Language::English);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + "/Tzelt_o-english.png"));
    w.FormClose();
}

} // namespace

// Qt's own dialogs speak the interface language too.
TEST(QtTranslations, FollowTheInterfaceLanguage)
{
    ASSERT_TRUE(LoadQtTranslations(Language::Russian));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Печать"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
    LoadQtTranslations(Language::Uzbek); // Qt has no Uzbek: Russian, as the system's windows
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Печать"));
    LoadQtTranslations(Language::English);
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
}
