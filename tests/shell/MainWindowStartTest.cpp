/*
 * Drives the main window through start, activation and closing in a temporary program folder and
 * checks the dialogs, the setup values and the tables that result. The usual path is to write
 * tables and setup text, build a Tzelt_o, let started() run it, call FormClose() and read the
 * files back. Setup has to be in place before the window starts, because the start acts on it.
 * StartupEnv supplies the folders, recorded dialogs and messages, and prepared answers; today is 2
 * March 2026 throughout. Later tests cover service lengths on the cards and the three interface
 * languages.
 */
#include "StartupEnv.h"
#include "support/VfpTable.h"

#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FirstActivationTest : public StartupEnv
{
protected:
    // Replaces the holiday table with the given rows, so a test may call it again for its next
    // case. A failed ASSERT leaves this helper but not the calling test.
    void writeHolidays(const QList<std::pair<QDate, QString>> &rows)
    {
        Starter::layOut("data", data());
        ASSERT_TRUE(DbfTable::create(data(), "PRAZ.DBF", {FieldDef("DATA", 'D', 8), FieldDef("NAME_P", 'C', 25)}));
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "PRAZ.DBF", OpenMode::Exclusive));
        for (const auto &[d, n] : rows) {
            EXPECT_TRUE(t.append()) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("DATA", d)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("NAME_P", n)) << t.errorText().toStdString();
            EXPECT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }
    // Builds a new window on each call, so every call is a first activation that reads the setup
    // afresh. It returns the dialogs of the activation; after a failed start it returns a text no
    // expected list holds, and closed keeps its former value.
    QStringList activate()
    {
        Tzelt_o w;
        if (!started(w))
            return {"not started"};
        // Drops the dialogs shown during the start, so that the returned list holds those of the
        // activation alone.
        dialogs.clear();
        w.FormActivate();
        // Read before FormClose(), so that it tells what the activation decided and not what the
        // closing below did.
        closed = w.closing();
        w.FormClose();
        return dialogs;
    }
    // Puts one holiday on the 20th of each month from January, so count may be 12 at most. With
    // today at 2 March the nearest one is 18 days ahead, too far to bring up a greeting.
    QList<std::pair<QDate, QString>> yearOf(int count, int year)
    {
        QList<std::pair<QDate, QString>> rows;
        for (int i = 0; i < count; ++i)
            rows << std::pair{QDate(year, 1 + i, 20), QStringLiteral("Праздник %1").arg(i)};
        return rows;
    }
    // Whether the last activation ended with the window closing; the password tests read it as
    // "not admitted".
    bool closed = false;
};

TEST_F(FirstActivationTest, HolidayWarningCountsThisAndNextYear)
{
    writeHolidays(yearOf(9, 2026));
    EXPECT_TRUE(activate().isEmpty());
    // Still nine rows, but the one in 2028 does not count, so eight are left and the warning
    // appears.
    writeHolidays(yearOf(8, 2026) + yearOf(1, 2028));
    EXPECT_EQ(activate(), QStringList{"TFormSoob: Введите все праздники за год | Это необходимо для правильного | "
                                      "расчета табелей "});
    // Four this year and five next year make nine together, which is enough.
    writeHolidays(yearOf(4, 2026) + yearOf(5, 2027));
    EXPECT_TRUE(activate().isEmpty());
}

TEST_F(FirstActivationTest, GreetingForHolidaysUpToFiveDaysAhead)
{
    writeSetup("");
    EXPECT_TRUE(WriteSetupValue("*^*", ScrambleOrgName("Завод")));
    DataPath = "C:\\QZV_ZELT\\NET_ZELT\\";
    // Both ends of the span count: today, 2 March, and 7 March, five days on, are greeted. 8 March
    // is too far ahead and 1 March has passed.
    struct Case {
        QDate day;
        bool greeted;
    } cases[] = {{QDate(2026, 3, 2), true}, {QDate(2026, 3, 7), true}, {QDate(2026, 3, 8), false},
                 {QDate(2026, 3, 1), false}};
    for (const auto &c : cases) {
        // The nine ordinary rows keep the holiday warning away, so the greeting can be compared as
        // the only dialog.
        writeHolidays(yearOf(9, 2026) + QList<std::pair<QDate, QString>>{{c.day, "Праздник весны"}});
        const QStringList shown = activate();
        const QString text = "TFormSoob: Поздравляем Завод! |    " + c.day.toString("dd.MM.yyyy") + " - Праздник весны|";
        EXPECT_EQ(shown, c.greeted ? QStringList{text} : QStringList{}) << c.day.toString().toStdString();
    }
}

TEST_F(FirstActivationTest, StartupPassword)
{
    writeHolidays(yearOf(9, 2026));
    // A setup value stands between two copies of its key. What is stored under this key is a
    // digest, not the password itself.
    writeSetup(QByteArray("#~#") + PasswordDigest::make("secret").toLatin1() + "#~#");
    // The blanks around the typed text must not count against it.
    typedPassword = " secret ";
    activate();
    EXPECT_FALSE(closed);
    typedPassword = "wrong";
    activate();
    EXPECT_TRUE(closed);
    // The administrator password and the installation's service password
    // are accepted too.
    EXPECT_TRUE(WriteSetupValue("#4#", PasswordDigest::make("admin")));
    typedPassword = "admin";
    activate();
    EXPECT_FALSE(closed);
    // The service password comes from a file of its own, again as a digest, while the start-up
    // password in the setup file stays as it was.
    tmp.write("velnor.conf", "service_password=" + PasswordDigest::make("service").toLatin1() + "\n");
    typedPassword = "service";
    activate();
    EXPECT_FALSE(closed);
    // The accepted password is still in typedPassword, so the window closes here because the
    // password question was left, not because of a wrong answer.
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
        // The block ends the settings window's life before the first main window is built.
        TFormUstpro w;
        w.show();
        ASSERT_TRUE(w.Edit2->isEnabled());
        w.Edit2->setText(QStringLiteral("   "));
        // The handlers are called directly, in the order a user would cause them: entering the
        // field, then pressing the button. Blanks alone must store nothing and bring exactly one
        // message.
        w.Edit2Enter();
        w.BitBtn2Click();
        EXPECT_EQ(ReadSetupValue("#~#"), QString());
        EXPECT_EQ(messages, QStringList{PasswordDigest::BlankPasswordMessage});
        // Stored with blanks at both ends; the cases below show that the digest stands for the
        // bare word.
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
    // Any blanks at the ends are admitted, a missing letter is not, and blanks alone are refused
    // because a password is now set.
    for (const Case &c : {Case{"secret", true}, Case{" secret ", true}, Case{"secret  ", true}, Case{"secre", false},
                          Case{"   ", false}}) {
        SCOPED_TRACE(c.typed);
        typedPassword = QString::fromLatin1(c.typed);
        activate();
        EXPECT_EQ(closed, !c.admitted);
    }
    // A digest stored earlier with the blanks as typed still lets its user in.
    EXPECT_TRUE(WriteSetupValue("#~#", PasswordDigest::make("x")));
    // An empty file leaves no service password that could admit the user in place of the digest
    // under test.
    tmp.write("velnor.conf", QByteArray());
    // Built by hand so that the blanks go into the hash. The stored form has four parts joined by
    // a dollar sign: the scheme, the number of rounds, the salt and the hash, the last two in
    // base64.
    const QString old = QStringLiteral("pbkdf2-sha256$1000$") + QString::fromLatin1(QByteArray("0123456789abcdef").toBase64())
        + u'$' + QString::fromLatin1(PasswordDigest::pbkdf2Sha256(" old ", "0123456789abcdef", 1000).toBase64());
    EXPECT_TRUE(WriteSetupValue("#~#", old));
    typedPassword = " old ";
    activate();
    EXPECT_FALSE(closed);
}

// A digest is random text: where it holds the letters of the modes' keys,
// the start-up's first writes of those modes must not land inside it.
TEST_F(FirstActivationTest, StartupPasswordWhoseDigestHoldsOtherKeys)
{
    writeHolidays(yearOf(9, 2026));
    // The salt is chosen by its base64 text: 20 characters decode to 15 bytes and encode back to
    // the same text, so the digest really contains the four mode keys.
    const QByteArray salt = QByteArray::fromBase64("PV1APV2APV4APV7AiNDA");
    const QString digest = QStringLiteral("pbkdf2-sha256$1000$") + QString::fromLatin1(salt.toBase64()) + u'$'
        + QString::fromLatin1(PasswordDigest::pbkdf2Sha256("secret", salt, 1000).toBase64());
    // Guards the setup of the test: without a key inside the digest the checks below would prove
    // nothing.
    ASSERT_TRUE(digest.contains("PV4"));
    writeSetup("#~#" + digest.toLatin1() + "#~#");
    typedPassword = "secret";
    activate();
    EXPECT_FALSE(closed);
    // The start has stored the modes by now. The digest must read back unchanged, and each mode
    // must have its own value of 0, not a piece of the digest.
    EXPECT_EQ(ReadSetupValue("#~#"), digest);
    for (const char *key : {"PV1", "PV2", "PV4", "PV7"})
        EXPECT_EQ(ReadSetupValue(key), "0") << key;
    // The second start finds the modes already stored, and the password must still be accepted.
    activate();
    EXPECT_FALSE(closed);
}

TEST_F(FirstActivationTest, StartScriptOnceAndSortSettingR)
{
    writeHolidays(yearOf(9, 2026));
    // Existence of the file matters here, not its contents. The folder under home stands for drive
    // C: in the path expected below.
    tmp.write("home/QZV_ZELT/NET_ZELT/DOCUM/FRMK/BEG_VX.FRM", "#");
    QStringList runs;
    // Records the file name with the mode number appended instead of running the script. The
    // function refers to the local list, so it must not be called once the test has ended.
    SetFormFileRunner([&](const QString &f, int mode) {
        runs << f + QString::number(mode);
        return true;
    });
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    w.FormActivate();
    w.FormActivate();
    // Two activations but one run; the 0 at the end of the name is the mode.
    EXPECT_EQ(runs, QStringList{"C:\\QZV_ZELT\\NET_ZELT\\DOCUM\\FRMK\\BEG_VX.FRM0"});
    EXPECT_EQ(FirstActivation, 0);
    EXPECT_FALSE(w.closing());
    // This setting closes the window on a later activation too, after the first one has gone
    // through without closing.
    ListSortField = "R";
    w.FormActivate();
    EXPECT_TRUE(w.closing());
    w.FormClose();
}

TEST_F(StartupEnv, TimesheetCommandsComputeAMissingMonthFirst)
{
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    // The window has already started, so the station number is set both in the setup file and in
    // the variable.
    EXPECT_TRUE(WriteSetupValue("!!!", "2"));
    StationNumber = "2";
    QStringList opened;
    // Guarded pointers become null when a window is deleted elsewhere, which keeps the final
    // qDeleteAll() from deleting it twice.
    QList<QPointer<QWidget>> windows; // free windows: closed at the end
    WindowRegistry::registerWindow("TFormNewTab", [&](QWidget *) -> QWidget * {
        opened << "TFormNewTab";
        // The calculation leaves the month's table in the working folder.
        EXPECT_TRUE(DbfTable::create(QString(), "T0326.DBF", {FieldDef("KOD", 'N', 5)}));
        windows << new SystemDialog;
        return windows.last();
    });
    WindowRegistry::registerWindow("TFormTab", [&](QWidget *) -> QWidget * {
        opened << "TFormTab";
        return new QWidget;
    });
    // Cleared so that the value checked next can only come from the menu command.
    WorkMode.clear();
    w.menuItem("S_MenuTabA")->trigger();
    EXPECT_EQ(WorkMode, "tav");
    // T0326 is the table of March 2026. It is missing at first, so the calculation has to open
    // before the timesheet.
    EXPECT_EQ(opened, (QStringList{"TFormNewTab", "TFormTab"}));
    EXPECT_TRUE(QFileInfo::exists(data() + "/T0326.DBF")); // copied into the data folder
    // The month exists now: no calculation.
    opened.clear();
    w.menuItem("S_MenuTabA")->trigger();
    EXPECT_EQ(opened, QStringList{"TFormTab"});

    // "Создать": refused, nothing happens; confirmed, the calculation opens.
    opened.clear();
    // Leaves just the question of the next command in the list. Answer 2 refuses and answer 1 goes
    // on.
    dialogs.clear();
    questionAnswer = 2;
    w.menuItem("S_MenuRTab")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0], "TFormVopr:Табель T0326 уже расчитан|Ручные изменения будут потеряны| Продолжить новый расчет? ");
    questionAnswer = 1;
    w.menuItem("S_MenuRTab")->trigger();
    EXPECT_EQ(opened, QStringList{"TFormNewTab"});
    // Both factories refer to local lists, so they have to be gone before the test returns. The
    // children are closed next, then the main window, and the free windows that remain are deleted
    // last.
    WindowRegistry::unregisterWindow("TFormNewTab");
    WindowRegistry::unregisterWindow("TFormTab");
    w.closeAllChildren();
    w.FormClose();
    qDeleteAll(windows);
}

TEST_F(StartupEnv, FontAndModesDefaults)
{
    // Two keys with nothing between them are a value that is present but empty.
    writeSetup("!S9!S9");
    EXPECT_TRUE(WriteSetupValue("!S8", ""));
    EXPECT_TRUE(WriteSetupValue("!S9", "12"));
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    EXPECT_EQ(InterfaceFontName, "MS Sans Serif");
    // The default font name is also written back to the setup file, while the stored size of 12 is
    // kept.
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
        // The block closes the exclusively opened table before the main window needs it.
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF", OpenMode::Exclusive));
        EXPECT_TRUE(t.append()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("KOD", 1)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("NTD", QDate(2016, 4, 10))) << t.errorText().toStdString(); // April: today's March is before it
        EXPECT_TRUE(t.setValue("MNTD", 0)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("DATA_ISP", QDate(2026, 5, 1))) << t.errorText().toStdString(); // still ahead
        EXPECT_TRUE(t.post()) << t.errorText().toStdString();
        EXPECT_TRUE(t.append()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("KOD", 2)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("NTD", QDate(2020, 3, 20))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("MNTD", 400)) << t.errorText().toStdString(); // plus 400 days: 24.04.2021
        EXPECT_TRUE(t.setValue("DATA_ISP", QDate(2025, 1, 1))) << t.errorText().toStdString();
        EXPECT_TRUE(t.post()) << t.errorText().toStdString();
    }
    // Opens the table afresh for each look, so it reads what is in the file. Rows count from 0.
    auto stag = [this](int row) {
        DbfTable t;
        t.open(data(), "DANN.DBF");
        t.first();
        t.moveBy(row);
        return std::pair{t.integer("STAG"), t.date("DATA_ISP")};
    };
    writeSetup("");
    // As workstation 2 the start must leave the cards alone; the same start as workstation 1 then
    // fills them.
    EXPECT_TRUE(WriteSetupValue("!!!", "2"));
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    EXPECT_EQ(stag(0).first, 0);
    EXPECT_TRUE(WriteSetupValue("!!!", "1"));
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    // April has not come round yet in March 2026, so 2026 - 2016 gives 9 and not 10. The date of 1
    // May 2026 is still ahead and stays.
    EXPECT_EQ(stag(0), std::pair(qint64(9), QDate(2026, 5, 1)));
    // The 400 days move the beginning to 24.04.2021: five calendar years, less one because April
    // is later than March, makes 4. The date that has passed becomes 01.01.2000.
    EXPECT_EQ(stag(1), std::pair(qint64(4), QDate(2000, 1, 1)));
}

// The card file a Visual FoxPro table whose length and date fields are
// nullable and null: the values the start-up puts into them read back as
// values, their null bits gone.
TEST_F(StartupEnv, ServiceLengthsIntoNullableFieldsOfAVisualFoxProTable)
{
    Starter::layOut("data", data());
    QFile file(data() + "/DANN.DBF");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The last flag of each field makes it nullable, here the length and the date; the 2 at the
    // end is the number of records.
    file.write(vfpTable({{"KOD", 'N', 6, 0, false},
                         {"NTD", 'D', 8, 0, false},
                         {"MNTD", 'N', 5, 0, false},
                         {"STAG", 'N', 3, 0, true},
                         {"DATA_ISP", 'D', 8, 0, true}},
                        2));
    file.close();
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF", OpenMode::Exclusive)) << t.errorText().toStdString();
        // Without write access the cards could not be filled, so the test stops here and gives the
        // table's own reason.
        ASSERT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
        const struct { int kod; QDate ntd; int mntd; } cards[] = {{1, QDate(2016, 4, 10), 0}, {2, QDate(2020, 3, 20), 400}};
        for (int i = 0; i < 2; ++i) {
            // The records exist already, so they are edited and not appended. Record numbers start
            // at 1 while the array starts at 0.
            ASSERT_TRUE(t.goToRecord(i + 1) && t.edit());
            EXPECT_TRUE(t.setValue("KOD", cards[i].kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("NTD", cards[i].ntd)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue("MNTD", cards[i].mntd)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
        // The length must still be null at this point, or the check after the start would show
        // nothing about its null bit.
        ASSERT_TRUE(t.fieldIsNull(t.rawRecord(1), t.fieldIndex("STAG")));
    }
    writeSetup("");
    EXPECT_TRUE(WriteSetupValue("!!!", "1"));
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    }
    DbfTable t;
    ASSERT_TRUE(t.open(data(), "DANN.DBF"));
    const int stag = t.fieldIndex("STAG"), isp = t.fieldIndex("DATA_ISP");
    for (int rec = 1; rec <= 2; ++rec) {
        SCOPED_TRACE(rec);
        EXPECT_FALSE(t.fieldIsNull(t.rawRecord(rec), stag));
        EXPECT_FALSE(t.fieldIsNull(t.rawRecord(rec), isp));
        // A null date is treated like one that has passed and is set to 01.01.2000.
        EXPECT_EQ(t.fieldDate(t.rawRecord(rec), isp), QDate(2000, 1, 1));
    }
    EXPECT_EQ(t.fieldValue(t.rawRecord(1), stag).toInt(), 9);
    EXPECT_EQ(t.fieldValue(t.rawRecord(2), stag).toInt(), 4);
}

// A card file of more cards than one write takes, two of them held on
// another workstation and one deleted: every other card gets its length
// and its date, the held ones keep theirs until a start after they are let
// go, and a second start writes nothing.
TEST_F(StartupEnv, ServiceLengthsOfManyCardsLeaveHeldCardsAlone)
{
    constexpr int kCards = 9000;
    Starter::layOut("data", data());
    ASSERT_TRUE(DbfTable::create(data(), "DANN.DBF",
                                 {FieldDef("KOD", 'N', 6), FieldDef("NTD", 'D', 8), FieldDef("MNTD", 'N', 5),
                                  FieldDef("STAG", 'N', 3), FieldDef("DATA_ISP", 'D', 8)}));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF"));
        // Gathers all records in memory and appends them in one call, which spares 9000 separate
        // posts.
        QByteArray records;
        for (int i = 1; i <= kCards; ++i) {
            // Fields go by position: 3, the length, is left blank and later reads as 0. The first
            // byte of a record is its deletion mark, and an asterisk there deletes record 7.
            QByteArray r = t.blankRecord();
            EXPECT_TRUE(t.setFieldValue(&r, 0, i)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&r, 1, QDate(2016, 4, 10))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&r, 2, 0)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&r, 4, QDate(2025, 1, 1))) << t.errorText().toStdString();
            if (i == 7)
                r[0] = '*';
            records += r;
        }
        ASSERT_EQ(t.appendRecords(records), 1);
    }
    // Each card's length and date, by record number from 1.
    const auto cards = [this] {
        DbfTable t;
        EXPECT_TRUE(t.open(data(), "DANN.DBF"));
        // Starts with one unused entry so that the index equals the record number; the size is
        // therefore one more than the number of cards.
        std::vector<std::pair<qint64, QDate>> out(1);
        for (int rec = 1; rec <= t.fileRecordCount(); ++rec)
            out.push_back({t.fieldInteger(t.rawRecord(rec), 3), t.fieldDate(t.rawRecord(rec), 4)});
        return out;
    };
    // One card near each end of the file, so that skipping is tried early and late in the writing.
    const QList<int> held = {3, 8500};
    QFile::remove(tmp.file("held"));
    // A child process plays the other workstation. It leaves through _exit(), so that it does not
    // run the clean-up of the test program it was copied from.
    const pid_t pid = ::fork();
    if (pid == 0) {
        DbfTable t;
        if (!t.open(data(), "DANN.DBF"))
            ::_exit(2);
        for (int rec : held)
            if (!t.holdRecord(rec, 7))
                ::_exit(3);
        // Created after both records are held, this file tells the parent that it may go on. The
        // child then keeps its hold until the file "release" appears.
        tmp.write("held", QByteArray());
        while (!QFileInfo::exists(tmp.file("release")))
            ::usleep(2000);
        ::_exit(0);
    }
    // The start must not run before the holds are in place, or it would fill the two cards as
    // well.
    while (!QFileInfo::exists(tmp.file("held")))
        ::usleep(2000);
    writeSetup("");
    EXPECT_TRUE(WriteSetupValue("!!!", "1"));
    const auto start = [this] {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        w.FormClose();
    };
    start();
    // The child lets go by ending, and waitpid() makes sure that it has ended before the next
    // start.
    tmp.write("release", QByteArray());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Held cards are passed over without a message to the user.
    EXPECT_TRUE(messages.filter("DANN").isEmpty()) << messages.join(" | ").toStdString();
    const std::pair<qint64, QDate> before{0, QDate(2025, 1, 1)}, after{9, QDate(2000, 1, 1)};
    auto now = cards();
    ASSERT_EQ(now.size(), size_t(kCards + 1));
    // Counts the differences and checks the sum once, so a failure does not print thousands of
    // lines. The held cards and the deleted record 7 are expected to be as they were.
    int wrong = 0;
    for (int rec = 1; rec <= kCards; ++rec)
        wrong += now[size_t(rec)] != (held.contains(rec) || rec == 7 ? before : after);
    EXPECT_EQ(wrong, 0);
    start(); // the held cards now
    now = cards();
    EXPECT_EQ(now[3], after);
    EXPECT_EQ(now[8500], after);
    // Every card that can be filled is now right, so another start must leave the file the same
    // byte for byte.
    const QByteArray done = tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF");
    start();
    EXPECT_EQ(tmp.read("home/QZV_ZELT/NET_ZELT/DANN.DBF"), done);
}

// Each card's lengths and dates written as its own edit of the card wrote
// them, whatever the fields: a text length, one too narrow for long
// service, numbers with decimals (whose text never equals the years), a
// memo, a date kept in a text field, blank, future and ancient starts and
// a deleted card. The reference sets each value on each card through
// setFieldValue(); the start must leave the same bytes in the table and
// its memo file.
TEST_F(StartupEnv, ServiceLengthsOfOddFieldsAreTheBytesEachCardsEditWrites)
{
    // The two layouts also leave out different fields: the first has no MNSD, the second neither
    // MNTD, MNPD nor DATA_DOG. A missing day count adds nothing to the start, and a missing date
    // is passed over.
    const FieldDefs layouts[] = {
        {FieldDef("KOD", 'N', 6), FieldDef("NTD", 'D', 8), FieldDef("MNTD", 'N', 5), FieldDef("STAG", 'C', 2),
         FieldDef("NSD", 'D', 8), FieldDef("PSTAG", 'N', 1), FieldDef("NPD", 'D', 8), FieldDef("MNPD", 'N', 5),
         FieldDef("TSTAG", 'N', 6, 2), FieldDef("DATA_ISP", 'C', 10), FieldDef("DATA_DOG", 'D', 8)},
        {FieldDef("KOD", 'N', 6), FieldDef("NTD", 'D', 8), FieldDef("STAG", 'M', 10), FieldDef("NSD", 'D', 8),
         FieldDef("MNSD", 'N', 4), FieldDef("PSTAG", 'F', 5, 1), FieldDef("NPD", 'D', 8), FieldDef("TSTAG", 'C', 1),
         FieldDef("DATA_ISP", 'D', 8)},
    };
    // With today at 2 March 2026 the year 1900 gives 126 years, too wide for a text field of two
    // characters. 2016-03-02 gives exactly 10, 2027 gives 0, and the invalid date leaves the start
    // blank.
    const QList<QDate> starts = {QDate(),           QDate(2016, 4, 10), QDate(1900, 1, 1), QDate(2027, 1, 1),
                                 QDate(2016, 3, 2), QDate(1960, 12, 31), QDate(2025, 3, 1)};
    // One of each kind: blank, already at the reset date, still ahead, and passed.
    const QList<QVariant> dates = {QVariant(), QDate(2000, 1, 1), QDate(2030, 5, 5), QDate(2025, 1, 1)};
    const QString ref = tmp.file("ref");
    QDir().mkpath(ref);
    for (const FieldDefs &fields : layouts) {
        SCOPED_TRACE(fields[3].name.toStdString() + fields[3].type);
        Starter::layOut("data", data());
        // The table and the memo file of the previous layout must not remain beside the new one.
        QFile::remove(data() + "/DANN.DBF");
        QFile::remove(data() + "/DANN.DBT");
        ASSERT_TRUE(DbfTable::create(data(), "DANN.DBF", fields));
        {
            DbfTable t;
            ASSERT_TRUE(t.open(data(), "DANN.DBF", OpenMode::Exclusive));
            // The lists are stepped through at different speeds, every card, every second and
            // every third, so that 60 cards meet many combinations of start, day count and old
            // value.
            for (int i = 0; i < 60; ++i) {
                ASSERT_TRUE(t.append());
                const auto set = [&](const char *name, const QVariant &v) {
                    // An invalid date is refused and leaves the field blank:
                    // the blank start is one of the cases.
                    if (t.fieldIndex(name) >= 0 && !v.isNull())
                        (void)t.setValue(name, v);
                };
                set("KOD", i);
                set("NTD", starts[i % starts.size()]);
                set("NSD", starts[(i / 2) % starts.size()]);
                set("NPD", starts[(i / 3) % starts.size()]);
                set("MNTD", (i % 4) * 200);
                set("MNSD", i % 5 == 0 ? 9999 : 0);
                set("MNPD", -(i % 3) * 100);
                set("STAG", i % 6 == 0 ? QVariant("9") : QVariant());
                set("PSTAG", i % 7 == 0 ? 5 : 0);
                set("DATA_ISP", dates[i % dates.size()]);
                set("DATA_DOG", dates[(i / 2) % dates.size()]);
                ASSERT_TRUE(t.post());
            }
            // Deleted cards have to come through unchanged on both sides.
            for (int rec : {5, 17})
                ASSERT_TRUE(t.setRecordDeleted(rec));
        }
        // Keeps the bytes from before the start and copies the same files to the reference folder,
        // so both sides begin equal. The old copy is removed first because QFile::copy() does not
        // overwrite.
        QMap<QString, QByteArray> before;
        for (const QString name : {"DANN.DBF", "DANN.DBT"}) {
            QFile::remove(ref + "/" + name);
            QFile f(data() + "/" + name);
            if (f.open(QIODevice::ReadOnly))
                before[name] = f.readAll();
            if (f.exists())
                ASSERT_TRUE(QFile::copy(data() + "/" + name, ref + "/" + name));
        }
        // The reference: each card's values decided through the cursor and
        // set on its bytes one by one.
        {
            DbfTable t;
            ASSERT_TRUE(t.open(ref, "DANN.DBF", OpenMode::Shared));
            const QDate today = Seams::today(), reset(2000, 1, 1);
            // Each row names a length field, its start date and the days to add to that date.
            const char *lengths[][3] = {{"STAG", "NTD", "MNTD"}, {"PSTAG", "NSD", "MNSD"}, {"TSTAG", "NPD", "MNPD"}};
            QList<int> written;
            std::map<int, QList<QPair<int, QVariant>>> values;
            for (const auto &l : lengths)
                written << t.fieldIndex(l[0]);
            for (const char *name : {"DATA_ISP", "DATA_DOG"})
                if (t.fieldIndex(name) >= 0)
                    written << t.fieldIndex(name);
            for (t.first(); !t.eof(); t.next()) {
                auto &card = values[t.recNo()];
                for (const auto &l : lengths) {
                    QDate start = t.date(l[1]);
                    // The day count is added to a valid start alone, and just where the layout has
                    // such a field.
                    if (start.isValid() && t.fieldIndex(l[2]) >= 0)
                        start = start.addDays(t.integer(l[2]));
                    const int years = FullYearsSince(start, today);
                    const int i = t.fieldIndex(l[0]);
                    // A card whose text already equals the years gets no entry. A text field is
                    // given the number as text, other kinds as an integer.
                    if (t.text(i).trimmed() != QString::number(years))
                        card.append({i, t.field(i).kind() == FieldKind::Text ? QVariant(QString::number(years))
                                                                             : QVariant(qint64(years))});
                }
                for (const char *name : {"DATA_ISP", "DATA_DOG"}) {
                    const int i = t.fieldIndex(name);
                    // A field the layout lacks is taken as already reset, so nothing is noted for
                    // it. A blank or passed date is set to the reset date, and one still ahead is
                    // left.
                    const QDate d = i < 0 ? reset : t.date(i);
                    if ((!d.isValid() || today > d) && d != reset)
                        card.append({i, reset});
                }
            }
            // The map is sorted by record number, so this list is too. Cards without a change are
            // left out.
            QList<int> recs;
            for (const auto &[rec, v] : values)
                if (!v.isEmpty())
                    recs << rec;
            ASSERT_TRUE(t.writeFields(
                recs, written,
                [&](int rec, QByteArray *record) {
                    // Returning true here without touching the bytes leaves a deleted card as it
                    // is.
                    if (DbfTable::isDeletedRecord(record->constData()))
                        return true;
                    // A value that does not fit leaves its field, as each
                    // card's edit did: the odd fields are the cases.
                    for (const auto &[i, v] : values[rec])
                        (void)t.setFieldValue(record, i, v);
                    return true;
                },
                DbfTable::WhenHeld::Skip));
        }
        writeSetup("");
        // Now the real start does the same work on the untouched original, as workstation 1 and
        // with the same today.
        EXPECT_TRUE(WriteSetupValue("!!!", "1"));
        {
            Tzelt_o w;
            ASSERT_TRUE(started(w));
            w.FormClose();
        }
        EXPECT_TRUE(messages.filter("DANN").isEmpty()) << messages.join(" | ").toStdString();
        for (const QString name : {"DANN.DBF", "DANN.DBT"}) {
            QFile a(data() + "/" + name), b(ref + "/" + name);
            // The memo file must exist on both sides or on neither; if there is none, there is
            // nothing to compare.
            ASSERT_EQ(a.exists(), b.exists()) << name.toStdString();
            if (!a.exists())
                continue;
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            const QByteArray got = a.readAll(), want = b.readAll();
            EXPECT_TRUE(got == want) << name.toStdString() << ": " << got.size() << " vs " << want.size() << " bytes";
            // The start must also have changed the file, or two sides that both did nothing would
            // pass.
            EXPECT_NE(got, before[name]) << name.toStdString();
        }
    }
}

TEST(FullYears, CountsByMonths)
{
    // Days of the month do not count. From March 2016 it is 2026 - 2016 = 10 even for a start on
    // the 31st, and from April one less. A start after today or an invalid date gives 0.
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
    // A row may name a menu item, a button or both, so the two names are gathered separately and
    // compared with the window's own objects.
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
    // The window's own captions, taken before any language has been applied, for the comparison at
    // the end.
    QMap<QString, QString> russian;
    for (QAction *a : w.menuItems())
        russian[a->objectName()] = a->text();
    for (QToolButton *b : w.toolButtons())
        russian[b->objectName()] = b->toolTip();
    // Russian comes last, so the loop leaves the window in the language of the captions saved
    // above.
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
        // Applying a language also stores its code in the setup file and in the variable, not just
        // in the captions.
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
    // No start runs in this test, so the period shown in the status bar is set by hand.
    PeriodStart = QDate(2026, 3, 1);
    PeriodYear = "2026";
    // The labels change with the language, while the month name stays Russian in all three.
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
    // Leaves just the messages of the next call in the list.
    messages.clear();
    ApplyInterfaceLanguage(w, Language::English);
    // The first two rows name objects the window does not have, and each gives one message with
    // its kind and name. The third row must still be applied to both its menu item and its button.
    EXPECT_EQ(messages, (QStringList{"Caption N99", "Hint ToolButtonOld"}));
    EXPECT_EQ(w.menuItem("N7")->text(), "Card file");
    EXPECT_EQ(w.toolButton("ToolButtonKall")->toolTip(), "Card file");
}

TEST_F(LanguageTest, StartAppliesStoredLanguageOrCopiesTheTable)
{
    // The value E between the two keys selects English.
    writeSetup("PV5EPV5");
    {
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        EXPECT_EQ(w.menuItem("N7")->text(), "All employees");
        EXPECT_EQ(InterfaceLanguage, "E");
        w.FormClose();
    }
    EXPECT_TRUE(WriteSetupValue("PV5", "X")); // anything else is Russian
    QFile::remove(prog + "/LANINK.DBF");
    {
        // A starter file removed is not laid out again: the table comes
        // from the data folder, and the language applies from the next start.
        Tzelt_o w;
        ASSERT_TRUE(started(w));
        // Without the table this start leaves the window's own Russian captions in place, and the
        // language code is empty.
        EXPECT_EQ(InterfaceLanguage, "");
        EXPECT_EQ(w.menuItem("N7")->text(), "Общая картотека");
        w.FormClose();
    }
    // The start has put the missing table back, and the next window already runs with it.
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
    EXPECT_TRUE(WriteSetupValue("*^*", ScrambleOrgName("ООО Ромашка")));
    Tzelt_o w;
    ASSERT_TRUE(started(w));
    ApplyInterfaceLanguage(w, Language::Russian);
    w.setWindowTitle(w.windowTitle() + "     " + OrganisationTitle);
    w.resize(1100, 600);
    w.show();
    // A child window is added so that the picture also shows one inside the main window.
    auto *child = new QWidget;
    child->setWindowTitle("Окно");
    w.addChild(child)->resize(420, 260);
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QString dir = testOutputFolder("grabs");
    // The test checks that the pictures could be saved; what they show is not compared.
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
    // For English translate() gives back the source text. Being last, this call also leaves Qt in
    // English for tests that run later in the process.
    LoadQtTranslations(Language::English);
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
}
