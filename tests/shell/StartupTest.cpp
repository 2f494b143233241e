/*
 * Runs the program's start from FormCreate to FormClose and checks what it leaves on disk, in the
 * start-up globals and in the recorded dialogs. Starts that follow one another mostly sit in
 * blocks of their own, so that one window is destroyed before the next is made. The lock and
 * password tests also need a second process: they launch this same test binary with a filter for
 * one StartupChild test and pass the folders in environment variables, without which those child
 * tests skip. The weekday rules of the backup are checked by calling RunAutomaticBackup directly,
 * with no window.
 */
#include "StartupEnv.h"

namespace {

// The expected values follow from the fixture's clock: 2 March 2026 gives month "03", year "2026",
// a period starting on 1 March, and the 032026 in both settings files.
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
    // The lists are compared whole, so the order of the fields counts as well as their names,
    // types and lengths.
    for (const auto &[path, fields] : tables)
        EXPECT_EQ(fieldsOf(path), fields) << path.toStdString();
    {
        DbfTable sim;
        ASSERT_TRUE(sim.open(prog, "SIM.DBF"));
        // A new SIM.DBF and a new KOD_IND.DBF each start with exactly one record, whose date in
        // SIM.DBF comes from the fixed clock.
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
        // The 52 records of DANN_SK.DBF agree with the 52 fields of DANN.DBF checked above; a
        // field added to one has to appear in the other and in both numbers here.
        DbfTable sk, tab;
        ASSERT_TRUE(sk.open(data(), "DANN_SK.DBF"));
        EXPECT_EQ(sk.recordCount(), 52);
        ASSERT_TRUE(tab.open(data(), "TAB.DBF"));
        EXPECT_EQ(tab.recordCount(), 15);
    }
    // Names go through resolveIn because their letter case here need not match the disk: the same
    // picture is asked for as MOUSE.JPG here and as mouse.jpg in a later test.
    for (const char *f : {"zarp_frm", "soobfrm", "Delet.sdc", "a1.txt", "LANINK.DBF", "PRINTSET.DBF", "okna.dbf",
                          "nammec.dbf", "Sum_Prop.sdc", "MOUSE.JPG", "SOOB.JPG", "PRAZ.JPG"})
        EXPECT_TRUE(QFileInfo::exists(PathResolver::resolveIn(prog, QString::fromLatin1(f)))) << f;
    for (const char *d : {"prog/DOCUM/FRMK", "prog/DOCUM/FRMZ", "home/QZV_ZELT/NET_ZELT/DOCUM/FRMK",
                          "home/QZV_ZELT/NET_ZELT/DOCUM/FRMZ"})
        EXPECT_TRUE(QFileInfo(tmp.file(d)).isDir()) << d;
    // The few holidays of a new base are worth a warning.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // Taken after FormClose, so that anything written on leaving is already in it and only the
    // second start can make a difference.
    const auto before = snapshot();
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    const auto after = snapshot();
    // The keys show a file created or removed; the loop below then names each file whose bytes
    // changed.
    EXPECT_EQ(before.keys(), after.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(it.value(), after.value(it.key())) << it.key().toStdString();
}

TEST_F(StartupEnv, SecondCopyIsRefusedAndChangesNothing)
{
    Tzelt_o first;
    ASSERT_TRUE(started(first));
    // Planted so that a refused copy which tidied up, or acted on "EXIT", would show as a
    // difference between the snapshots.
    tmp.write("prog/sort_f1.dbf", "left by a sort");
    tmp.write("prog/soobfrm", "EXIT");
    QString endRun;
    // Records the path of the form instead of running it. It is installed after the first start,
    // so only later runs are seen.
    SetFormFileRunner([&](const QString &f, int) {
        endRun = f;
        return true;
    });
    // Has to be written before the snapshot, or it would itself count as a change.
    tmp.write("prog/DOCUM/FRMK/END_VX.FRM", "#");
    const auto before = snapshot();
    dialogs.clear();
    {
        Tzelt_o second;
        // started() also calls FormClose on the refused copy, so the empty endRun below covers its
        // leaving as well as its start.
        EXPECT_FALSE(started(second));
    }
    EXPECT_EQ(dialogs, QStringList{"TFormSoob: Программа запущена | cм. линейка \"Пуск\"| или не установлен драйвер BDE "});
    EXPECT_TRUE(endRun.isEmpty()); // only the copy that holds the lock runs it
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(first.holdsInstanceLock());
    first.FormClose();
    EXPECT_TRUE(endRun.endsWith("END_VX.FRM"));
    // The first window object still exists at this point, so this start succeeds only if
    // FormClose, not the destructor, gave the lock up.
    Tzelt_o third;
    EXPECT_TRUE(started(third));
    third.FormClose();
}

// This test program started again to run one StartupChild test on the
// given program and home folders.
void startChild(QProcess &child, const QString &prog, const QString &home, const char *test)
{
    // The child inherits the whole environment and gets the two folders on top. None of the
    // fixture's handlers cross into it, so each child test installs what it needs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNOR_CHILD_PROGRAM", prog);
    env.insert("VELNOR_CHILD_HOME", home);
    // Lets the child create its windows on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // Returns before the test has run; the caller must wait for the process before reading its
    // exit code or starting it again.
    child.start(QStringLiteral(VELNOR_TEST_BINARY), {QStringLiteral("--gtest_filter=StartupChild.") + QLatin1String(test)});
}

// The lock holds against another process too.
TEST_F(StartupEnv, SecondProcessIsRefused)
{
    Tzelt_o first;
    ASSERT_TRUE(started(first));
    QProcess child;
    startChild(child, prog, home, "TakesTheLock");
    ASSERT_TRUE(child.waitForFinished(30000));
    // A failed expectation in the child makes its test run exit with a code other than 0, which is
    // how the refusal gets back here.
    EXPECT_NE(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    first.FormClose();
    // The same child must succeed once the lock is free. Without this run, a child that failed for
    // some other reason would pass for a refused one.
    startChild(child, prog, home, "TakesTheLock");
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

// Run by the test above in a process of its own.
TEST(StartupChild, TakesTheLock)
{
    // The variable is set only by startChild, so an ordinary run of all tests skips this one.
    const QString prog = qEnvironmentVariable("VELNOR_CHILD_PROGRAM");
    if (prog.isEmpty())
        GTEST_SKIP() << "started by SecondProcessIsRefused";
    QDir::setCurrent(prog);
    PathResolver::setDefaultDriveRoot(qEnvironmentVariable("VELNOR_CHILD_HOME"));
    // Closes the notice of a refused start; nobody is there to do it, and the parent would wait
    // until its time ran out.
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    Tzelt_o w;
    const bool ok = w.FormCreate();
    // Closed and reset before the result is checked, whether or not the start succeeded.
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
    // The file holds the digest of "secret" between #~# marks, and each round below types "wrong",
    // so no round can match it. It is written after the first start, which therefore ran without a
    // password.
    writeSetup(QByteArray("#~#") + PasswordDigest::make("secret").toLatin1() + "#~#");
    tmp.write("home/QZV_ZELT/NET_ZELT/DOCUM/FRMK/BEG_VX.FRM", "#");
    int wentOn = 0;
    // Any form file run in this process counts as the program having gone on; BEG_VX.FRM, written
    // above, gives it one to run.
    SetFormFileRunner([&](const QString &, int) {
        ++wentOn;
        return true;
    });
    QProcess leaving;
    // Shares both folders with this process, so the two compete for the same lock until the "stop"
    // file appears.
    startChild(leaving, prog, home, "StartsAndLeavesUntilTold");
    ASSERT_TRUE(leaving.waitForStarted(10000));
    const QByteArray oldHome = qgetenv("VELNOR_HOME");
    // RunVelnor is called without a folder, so the program folder is handed over in the
    // environment; the old value is put back after the rounds.
    qputenv("VELNOR_HOME", prog.toLocal8Bit());
    typedPassword = "wrong";
    int asked = 0, refused = 0, hung = 0;
    for (int round = 0; round < 100; ++round) {
        dialogs.clear();
        // The window manager's activation, once the window is shown.
        QTimer activation;
        // The window is created inside RunVelnor, later than this point, so the timer polls for it
        // every millisecond.
        QObject::connect(&activation, &QTimer::timeout, qApp, [&] {
            if (zelt_o && zelt_o->isVisible()) {
                // Stopped before the call, so that an event loop running inside FormActivate
                // cannot activate the window a second time.
                activation.stop();
                zelt_o->FormActivate();
            }
        });
        activation.start(1);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A round that has not ended after five seconds is counted and its event loop told to
        // quit, so one hang fails the test instead of blocking it.
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [&] {
            ++hung;
            qApp->exit(7);
        });
        watchdog.start(5000);
        RunVelnor(*static_cast<QApplication *>(QCoreApplication::instance()));
        watchdog.stop();
        // Otherwise the next round's timer could find the old window through this pointer before
        // the new one exists.
        zelt_o = nullptr;
        // Objects given to deleteLater wait for an event loop, and none is running between rounds,
        // so they are destroyed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Each round adds to exactly one of the two counts, which is why they must sum to 100. A
        // round that hung before the password window lands in refused, so hung is checked
        // separately.
        if (std::any_of(dialogs.begin(), dialogs.end(), [](const QString &d) { return d.startsWith("TFormParol"); }))
            ++asked;
        else
            ++refused; // the leaving copy still held the program
    }
    tmp.write("home/stop", "");
    ASSERT_TRUE(leaving.waitForFinished(30000));
    EXPECT_EQ(leaving.exitCode(), 0) << leaving.readAllStandardOutput().toStdString();
    // A variable that was unset and one that was empty look the same here; both end up unset.
    if (oldHome.isEmpty())
        qunsetenv("VELNOR_HOME");
    else
        qputenv("VELNOR_HOME", oldHome);
    EXPECT_EQ(wentOn, 0);
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(asked + refused, 100);
    // At least one round must have reached the password window, or wentOn staying 0 would prove
    // nothing. How many rounds are refused depends on timing and is only printed.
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
    // This process has no fixture, so messages, pauses and dialogs have to be silenced here for
    // the loop to run unattended.
    Seams::setMessageHandler([](const QString &) {});
    Seams::setPauseHandler([](int) {});
    SystemWindow::setDialogAnswerer([](QDialog *d) { d->close(); });
    QElapsedTimer clock;
    clock.start();
    // The 60-second limit ends the loop even if the parent stops early and never writes the file.
    while (!QFile::exists(home + "/stop") && clock.elapsed() < 60000) {
        {
            Tzelt_o w;
            if (w.FormCreate())
                QCoreApplication::processEvents();
            // Called after a refused start too: this copy can lose the race to the parent just as
            // the parent can lose to it.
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
    // The folder is filled beforehand because an existing empty one brings up a question, which
    // the fixture answers with BitBtn2, and the start would end there.
    QDir().mkpath(data());
    Starter::layOut("data", data());
    {
        // Held: someone is numbering right now, whatever the file's time.
        HeldLockFile numbering(data() + "/add_doc");
        ASSERT_TRUE(numbering.tryTake());
        // Fifteen minutes before the fixture's clock of 10:00. A start that judged the lock by its
        // age alone could take this one for abandoned, although it is held.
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
    // One form and one table from the data folder and one picture from the program folder, so both
    // places and several kinds of file are covered.
    const QString form = PathResolver::resolveIn(data(), "DOCUM/FRMK/otp2.frm");
    const QString kinds = PathResolver::resolveIn(data(), "SPOLS.DBF");
    const QString mouse = PathResolver::resolveIn(prog, "mouse.jpg");
    for (const QString &f : {form, kinds, mouse}) {
        // Without this check, a file that was never laid out would pass the final test as one that
        // stayed deleted.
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
    // A neighbour in the same folder is still there, so the missing form is not explained by the
    // whole folder being gone.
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
    // The bytes before the change are the measure for the end of the test: putting back must
    // restore them exactly, not just the number of records.
    const QByteArray dann = tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF");
    const QByteArray nazn = tmp.read("home/QZV_ZELT/NET_ZELT/NAZN.DBF");
    {
        TableUndo journal(data(), "IZOKL.UND");
        QString error;
        ASSERT_TRUE(journal.begin({"DANN.DBF", "NAZN.DBF"}, "Смена окладов не была закончена", &error))
            << error.toStdString();
        // Declared after the journal and so closed before it: the new record is posted and the
        // table shut while the change is still open.
        DbfTable n;
        ASSERT_TRUE(n.open(data(), "NAZN.DBF"));
        ASSERT_TRUE(n.append() && n.post());
    } // killed: neither completed nor put back
    // Makes sure the change reached the disk; otherwise the equal bytes at the end would hold
    // without anything having been put back.
    ASSERT_NE(tmp.read("home/QZV_ZELT/NET_ZELT/NAZN.DBF"), nazn);
    messages.clear();
    // Messages pile up over both starts, so the single text expected below means that the first
    // start reported the change and the second stayed silent.
    for (int start = 0; start < 2; ++start) {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        w.FormClose();
    }
    EXPECT_EQ(messages.filter("Смена окладов"), QStringList({"Смена окладов не была закончена"}));
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF"), dann);
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/NAZN.DBF"), nazn);
}

// The undo folder of an older version's salary change, with its whole
// copies of DANN.DBF and NAZN.DBF: never put back over what was posted
// since, said once, and set aside; while an older version still runs the
// change (its lock held) it is left alone and nothing is said.
TEST_F(StartupEnv, AnOlderVersionsUnfinishedChangeIsToldOnceAndItsCopiesAreNotPutBack)
{
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        w.FormClose();
    }
    const QString folder = data() + "/IZOKL.UND";
    ASSERT_TRUE(QDir().mkpath(folder));
    tmp.write("home/QZV_ZELT/NET_ZELT/IZOKL.UND/LIST", "Смена окладов не была закончена\nDANN.DBF 10\n");
    // Not a table at all, so the comparison with dann at the end fails at once if this copy is put
    // back.
    tmp.write("home/QZV_ZELT/NET_ZELT/IZOKL.UND/DANN.DBF", "an older copy");
    const QByteArray dann = tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF");
    // Clears the messages first, so each call returns only what that one start said about the
    // folder.
    const auto start = [&] {
        messages.clear();
        Tzelt_o w;
        EXPECT_TRUE(started(w)) << dialogs.join("\n").toStdString();
        w.FormClose();
        return messages.filter("IZOKL.UND");
    };
    {
        // Released at the end of this block, which turns the same folder from a change in progress
        // into an abandoned one for the next start.
        HeldLockFile running(folder + "/LOCK");
        ASSERT_TRUE(running.tryTake());
        EXPECT_TRUE(start().isEmpty());
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    EXPECT_EQ(start(), QStringList({"Смена окладов прежней версии программы не была закончена: её копии DANN.DBF и "
                                    "NAZN.DBF не возвращены, изменения других рабочих мест сохранены (копии в "
                                    "папке IZOKL.UND.OLD)"}));
    // The previous start moved the folder aside, so there is nothing left to report.
    EXPECT_TRUE(start().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/IZOKL.UND.OLD/DANN.DBF"), "an older copy");
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF"), dann);
}

TEST_F(StartupEnv, EmptyExistingDataFolderIsNotTurnedIntoABaseUnasked)
{
    QDir().mkpath(data()); // an empty mount point
    questionAnswer = 2;
    {
        Tzelt_o w;
        EXPECT_FALSE(started(w));
    }
    // The question is the only window: declining it ends the start without a further notice.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith("TFormVopr:")) << dialogs[0].toStdString();
    EXPECT_TRUE(QDir(data()).entryList(QDir::Files).isEmpty());
    // The same untouched folder with the other answer: now the base is made in it.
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
    // Needed again because the folder the process stood in was deleted; the new one of the same
    // name is a different folder.
    QDir::setCurrent(prog);
    QDir().mkpath(data());
    // One table is enough for the folder not to count as empty, so the start fills it in without
    // asking. The check for no dialogs below depends on this.
    EXPECT_TRUE(DbfTable::create(data(), "POD.DBF", {FieldDef("POD", 'C', 30), FieldDef("B_KOD", 'C', 2)}));
    {
        // The block closes the exclusively opened table, so that its bytes can be read below and
        // the start can open it.
        DbfTable pod;
        ASSERT_TRUE(pod.open(data(), "POD.DBF", OpenMode::Exclusive));
        EXPECT_TRUE(pod.append()) << pod.errorText().toStdString();
        EXPECT_TRUE(pod.setValue("POD", QStringLiteral("Бухгалтерия"))) << pod.errorText().toStdString();
        EXPECT_TRUE(pod.setValue("B_KOD", QStringLiteral("01"))) << pod.errorText().toStdString();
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
        // The one record made above; a table laid out fresh in the program folder would not hold
        // it.
        EXPECT_EQ(local.recordCount(), 1); // the data folder's own, copied
    }
}

TEST_F(StartupEnv, MissingDataFolderGoesThroughTheSettingsWindow)
{
    // A minimal settings file: the path between S%& marks leads to a folder that does not exist,
    // and the station number 2 stands between !!! marks.
    tmp.write("prog/setup.sdc", "S%&C:\\NOWHERE\\S%&!!!2!!!");
    {
        Tzelt_o w;
        EXPECT_FALSE(started(w));
    }
    // With no settings window registered, nothing can correct the path, so the second notice
    // follows and the start ends.
    EXPECT_EQ(dialogs, (QStringList{"TFormSoob:Сеть не обнаружена|Укажите правильный путь|до сервера",
                                    "TFormSoob: Сеть повторно не обнаружена | Работа программы прервана |"}));
    // The settings window (its seam) points at a reachable folder.
    QDir().mkpath(home + "/SRV");
    // These two files keep the folder from being an empty one, which would bring up the question
    // about making a base.
    tmp.write("home/SRV/setup.sdc", "*^*Завод*^*");
    tmp.write("home/SRV/X.DBF", "");
    // Plays the user: the new path is written while the window is being created, and the bare
    // dialog it returns is closed by the answerer. The start then has to read the path again.
    WindowRegistry::registerWindow("TFormUstpro", [](QWidget *) {
        EXPECT_TRUE(WriteSetupValue("S%&", "C:\\SRV\\"));
        return new SystemDialog;
    });
    dialogs.clear();
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    EXPECT_EQ(dialogs, (QStringList{"TFormSoob:Сеть не обнаружена|Укажите правильный путь|до сервера",
                                    "SystemDialog:"}));
    EXPECT_EQ(DataPath, "C:\\SRV\\");
    // Still the number from the first settings file, as only the path was rewritten.
    EXPECT_EQ(StationNumber, "2");
    EXPECT_EQ(SettingsLocked, "1"); // workstation 2 with "PV7" 0
    EXPECT_TRUE(QFileInfo::exists(home + "/SRV/KOD_IND.DBF"));
    w.FormClose();
}

// The setting is three parts run together: five flags for Monday to Friday, ten characters for the
// date of the last backup, and the folder. Ten spaces in place of the date mean no backup yet.
struct BackupCase {
    const char *name;
    QDate today;
    QString setting;
    bool runs;
};

TEST_F(StartupEnv, BackupByWeekdayAndDate)
{
    QDir().mkpath(tmp.file("src"));
    // Tables are copied whatever the case of their extension, together with setup.sdc; other.txt
    // has to stay behind.
    tmp.write("src/A.DBF", "a");
    tmp.write("src/b.dbf", "b");
    tmp.write("src/setup.sdc", "s");
    tmp.write("src/other.txt", "t");
    const QString folder = tmp.path() + "/backup of the data folder"; // longer than 30 characters
    const QDate monday(2026, 3, 2);
    // Tuesday 3 March reads the second flag of 10111, which is 0, so nothing runs; Friday 6 March
    // reads the fifth of 00001, which is 1. Saturday has no flag, so even 11111 does not help. A
    // last date equal to today stops a second backup on the same day.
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
        // Emptied for each case, so that copies from an earlier one cannot be counted.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Starts as true so that the function has to clear it; the missing folder below starts
        // from false for the opposite reason.
        bool failed = true;
        const QString next = RunAutomaticBackup(c.setting, c.today, tmp.file("src"), &failed);
        EXPECT_FALSE(failed) << c.name;
        if (c.runs) {
            // A backup that ran changes only the date: 10000, 01.03.2026 and the folder become
            // 10000, 02.03.2026 and the same folder.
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
    // Between the 5%& marks stand 10000, 01.03.2026 and C:\NOBACKUP. The clock shows Monday 2
    // March, so a backup is due, but its folder does not exist.
    writeSetup("5%&1000001.03.2026C:\\NOBACKUP5%&");
    Tzelt_o w;
    // A failed backup does not stop the program from starting.
    ASSERT_TRUE(started(w));
    // With the old date kept, the backup still counts as due at the next start.
    EXPECT_EQ(ReadSetupValue("5%&"), "1000001.03.2026C:\\NOBACKUP");
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_TRUE(dialogs.last().contains("Резервная копия не создана")) << dialogs.last().toStdString();
    w.FormClose();
}

} // namespace
