/*
 * Tests the document journal on real tables in a data folder: the yearly table, document numbers,
 * creation, deletion, edit marks, exchange files and document kinds. Creating a document advances
 * the counter in LICHDOCU.DBF, adds a row to the year's journal and holds the lock file add_doc
 * meanwhile, so the creation tests look at these together. The recorded pauses show whether
 * creation had to wait. One test runs this binary again as two competing processes, and the last
 * one makes the disk fail at each call in turn while a year's table is being made.
 */
#include "JournalFixture.h"

#include "personnel/DocumentJournal.h"
#include "platform/os/DiskIo.h"
#include "platform/os/SafeFile.h"
#include "shell/TextProcedures.h"
#include "platform/os/DiskIo.h"

#include <QFile>
#include <cerrno>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <utime.h>

using namespace journaltest;
namespace DJ = DocumentJournal;

namespace {

class JournalStore : public DataFolder
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the year's table is made inside the data folder from
        // the template lying there.
        DataFolder::SetUp();
        QString error;
        ASSERT_TRUE(DJ::ensureYearTable(data(), "2025", &error)) << error.toStdString();
    }

    // A failed read is recorded as a test failure but doesn't stop the test; the caller then goes
    // on with whatever readKind left in k.
    DJ::Kind kind(qint64 n)
    {
        DJ::Kind k;
        QString error;
        EXPECT_TRUE(DJ::readKind(data(), n, &k, &error)) << error.toStdString();
        return k;
    }

    void addDocument(qint64 lichN, qint64 vid, const QDate &date, const QString &nPrik)
    {
        // The fixed name is what the archive test later expects in the FIO column.
        DataFolder::addDocument(lichN, vid, date, nPrik, 0, QStringLiteral("Иванов И.И."));
    }

    qint64 counter()
    {
        DbfTable t;
        // -999 marks an unreadable or empty table and can't be mistaken for a counter value used
        // here, not even the -1 that one test stores on purpose.
        if (!t.open(data(), "LICHDOCU.DBF") || !t.first())
            return -999;
        return t.integer("nom");
    }

    // The file's presence alone doesn't mean that the lock is held: a file nobody holds is taken
    // over at once.
    QString lockPath() const { return data() + "/add_doc"; }
};

TEST_F(JournalStore, ShippedTablesAndTheYearTable)
{
    // The later numbering tests depend on the second column: kinds 1 and 3 share group 1 and so
    // one run of numbers, while kind 2 has group 0 and counts for itself.
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "grup", "nazv", "nAvto", "frm1", "frm4"}),
              QStringList({"1|1|Приказ по личному составу|*|prik1.frm|prik4.frm",
                           "2|0|Приказ о предоставлении отпуска|*|potp1.frm|potp4.frm",
                           "3|1|Приказ об увольнении|*|puvl1.frm|puvl4.frm"}));
    EXPECT_EQ(rowsOf(data(), "LICHDOCU.DBF", {"nom"}), QStringList({"0"}));
    // The year's table has the template's fields and no rows.
    DbfTable t, tpl;
    ASSERT_TRUE(t.open(data(), Journal));
    ASSERT_TRUE(tpl.open(data(), "PRIKAZ.DBF"));
    EXPECT_EQ(t.recordCount(), 0);
    ASSERT_EQ(t.fieldCount(), tpl.fieldCount());
    for (int i = 0; i < t.fieldCount(); ++i)
        EXPECT_EQ(t.field(i).name, tpl.field(i).name);
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    // A second opening finds it and keeps its documents.
    addDocument(1, 1, QDate(2025, 5, 3), "1");
    QString error;
    ASSERT_TRUE(DJ::ensureYearTable(data(), "2025", &error));
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList({"1"}));
    // A new year gets its own empty table.
    ASSERT_TRUE(DJ::ensureYearTable(data(), "2026", &error));
    EXPECT_EQ(rowsOf(data(), "PRI_2026.DBF", {"lich_n"}), QStringList());
    // Without the template nothing is made, and the reason is named.
    QFile::remove(data() + "/PRIKAZ.DBF");
    EXPECT_FALSE(DJ::ensureYearTable(data(), "2027", &error));
    EXPECT_TRUE(error.contains("PRIKAZ.DBF"));
}

TEST_F(JournalStore, NumbersReadFromTheirStart)
{
    // Blanks are passed over, even between digits, and reading stops at the first other character:
    // "1 2/к" gives 12. Text without a digit at its start, or no text at all, gives 0.
    const struct
    {
        const char *text;
        qint64 number;
    } cases[] = {{"12", 12}, {"12а", 12}, {" 7", 7}, {"", 0}, {"а5", 0}, {"1 2/к", 12}, {"007", 7}};
    for (const auto &c : cases)
        EXPECT_EQ(DJ::leadingNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    EXPECT_EQ(DJ::rangeDateText(QDate(2025, 5, 1)), "01.05.25");
    EXPECT_EQ(DJ::rangeDateText(QDate(2049, 12, 31)), "31.12.49");
}

TEST_F(JournalStore, NextNumberFollowsTheKindAndItsGroup)
{
    addDocument(1, 1, QDate(2025, 2, 1), "12");
    addDocument(2, 1, QDate(2025, 3, 1), "12а");
    addDocument(3, 1, QDate(2025, 4, 1), " 7");
    addDocument(4, 1, QDate(2024, 12, 31), "90"); // another year
    addDocument(5, 2, QDate(2025, 4, 1), "40");   // another kind, own numbering
    QString error;
    // The next number is the highest leading number plus one. For kind 1 the rows give 12, 12 and
    // 7, hence 13; the 90 falls in another year and the 40 belongs to kind 2.
    EXPECT_EQ(DJ::nextDocumentNumber(data(), Journal, kind(1), 2025, &error), 13);
    EXPECT_EQ(DJ::nextDocumentNumber(data(), Journal, kind(2), 2025, &error), 41);
    // Kinds 1 and 3 share group 1.
    addDocument(6, 3, QDate(2025, 4, 2), "20у");
    // "20у" of kind 3 counts as 20, so both kinds of the group now get 21.
    EXPECT_EQ(DJ::nextDocumentNumber(data(), Journal, kind(1), 2025, &error), 21);
    EXPECT_EQ(DJ::nextDocumentNumber(data(), Journal, kind(3), 2025, &error), 21);
    DJ::Kind manual = kind(1);
    manual.nAvto.clear();
    // With nAvto empty the journal's numbers are not followed: the answer is 1 although the group
    // has already reached 20.
    EXPECT_EQ(DJ::nextDocumentNumber(data(), Journal, manual, 2025, &error), 1);
}

TEST_F(JournalStore, CreatedDocumentsHaveTheirRowsAndNoLockRemains)
{
    DJ::NewDocument a, b, c;
    QString error;
    ASSERT_EQ(DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &a, &error), DJ::CreateResult::Created);
    ASSERT_EQ(DJ::createDocument(data(), Journal, kind(3), PeriodStart, "2", &b, &error), DJ::CreateResult::Created);
    ASSERT_EQ(DJ::createDocument(data(), Journal, kind(2), PeriodStart, "3", &c, &error), DJ::CreateResult::Created);
    EXPECT_EQ(a.lich_n, 1);
    EXPECT_EQ(b.lich_n, 2);
    EXPECT_EQ(c.n_prik, "1");
    // The two numbers run separately: lich_n goes 1, 2, 3 across all kinds, while n_prik goes 1, 2
    // within group 1 and starts again at 1 for kind 2. The nm column holds the station passed in.
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n", "n_vid", "data", "d_dol1", "n_prik", "datep", "nm", "sb"}),
              QStringList({"1|1|01.05.2025|01.05.2025|1|01.05.2025|2|", "2|3|01.05.2025|01.05.2025|2|01.05.2025|2|",
                           "3|2|01.05.2025|01.05.2025|1|01.05.2025|3|"}));
    EXPECT_EQ(counter(), 3);
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    // A free lock is taken at the first try, without a single pause.
    EXPECT_TRUE(pauses.isEmpty());
}

TEST_F(JournalStore, AHeldLockIsWaitedForThenRefused)
{
    // Another workstation numbering: its lock is held, not merely present.
    DJ::NumberingLock other(data());
    ASSERT_TRUE(other.acquire());
    ASSERT_TRUE(QFileInfo::exists(lockPath()));
    int hourglass = 0;
    DJ::NewDocument doc;
    QString error;
    EXPECT_EQ(DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &doc, &error, [&] { ++hourglass; }),
              DJ::CreateResult::Locked);
    // The list has 100 entries of 100 ms each, which makes up the ten seconds.
    EXPECT_EQ(pauses, QList<int>(100, 100)); // ten seconds at most
    // The callback runs once for the whole wait, not once for each pause.
    EXPECT_EQ(hourglass, 1);
    EXPECT_TRUE(QFileInfo::exists(lockPath())); // the other workstation's lock stays
    EXPECT_TRUE(other.held());
    // A refused creation must not use up a number, so the counter stays where it was.
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList());

    // Released during the wait: creation goes on.
    pauses.clear();
    // The pause handler plays the other workstation and lets go during the third pause. Creation
    // must then succeed at its next try, which is why exactly three pauses are expected.
    Seams::setPauseHandler([&](int ms) {
        pauses << ms;
        if (pauses.size() == 3)
            other.release();
    });
    EXPECT_EQ(DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &doc, &error),
              DJ::CreateResult::Created);
    EXPECT_EQ(pauses.size(), 3);
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
}

// A data folder where nothing can be written (a read-only share, a full
// disk) is not waited for as if another workstation numbered: the clerk
// hears at once what happened and where. Root writes through a chmod, so
// the folder's refusal is injected in the disk layer.
TEST_F(JournalStore, AFolderThatCannotBeWrittenIsToldAtOnce)
{
    const struct { int error; const char *says; } cases[] = {
        {EROFS, "диск доступен только для чтения"}, {EACCES, "нет права на запись"}, {ENOSPC, "нет места на диске"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        pauses.clear();
        // Both creating and writing files fail, and sticky keeps them failing after the first
        // refusal, so a retry inside the call can't succeed by chance.
        DiskIo::FaultPlan plan;
        plan.calls = DiskIo::FaultPlan::Create | DiskIo::FaultPlan::Write;
        plan.error = c.error;
        plan.sticky = true;
        DiskIo::setFaultPlan(&plan);
        DJ::NewDocument doc;
        QString error;
        const auto result = DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &doc, &error);
        // The plan is a local passed by pointer, so it is withdrawn before it goes out of scope,
        // and also before the checks below read the tables.
        DiskIo::setFaultPlan(nullptr);
        // The result has to be Failed and not Locked, since Locked would tell the clerk that
        // another workstation is numbering.
        EXPECT_EQ(result, DJ::CreateResult::Failed);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(data())) << error.toStdString();
        EXPECT_TRUE(pauses.isEmpty());
        EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList());
        EXPECT_FALSE(QFileInfo::exists(lockPath()));
    }
}

TEST_F(JournalStore, ALeftOverLockIsTakenOverAtOnceWhateverItsTime)
{
    // Nobody holds it: a dead workstation's, however new or old its time,
    // also one from a clock that runs ahead.
    Seams::setClock({});
    for (const int age : {0, 9 * 60, 11 * 60, -11 * 60}) {
        // The temporary QFile closes again at the end of the statement, which leaves a lock file
        // that exists but that nobody holds.
        ASSERT_TRUE(QFile(lockPath()).open(QIODevice::WriteOnly));
        // Ages are in seconds: 9 * 60 puts the file nine minutes into the past, and -11 * 60 puts
        // it eleven minutes into the future.
        const time_t then = time(nullptr) - age;
        utimbuf times{then, then};
        ASSERT_EQ(utime(QFile::encodeName(lockPath()).constData(), &times), 0);
        pauses.clear();
        DJ::NewDocument doc;
        QString error;
        EXPECT_EQ(DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &doc, &error),
                  DJ::CreateResult::Created)
            << age;
        EXPECT_TRUE(pauses.isEmpty()) << age;
        EXPECT_FALSE(QFileInfo::exists(lockPath())) << age;
    }
    // Four ages, four documents: each takeover led to exactly one number being taken.
    EXPECT_EQ(counter(), 4);
}

TEST_F(JournalStore, CounterFailuresCreateNothingAndReleaseTheLock)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "LICHDOCU.DBF"));
        // From -1 the counter advances to 0, which is not accepted as a document number. The
        // advance is kept, so the next successful creation at the end of this test takes 1.
        ASSERT_TRUE(t.first() && t.edit() && t.setValue("nom", -1) && t.post());
    }
    DJ::NewDocument doc;
    QString error;
    EXPECT_EQ(DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &doc, &error),
              DJ::CreateResult::CounterFailed);
    EXPECT_EQ(counter(), 0); // the counter still advanced
    EXPECT_FALSE(QFileInfo::exists(lockPath()));

    // Held by another workstation: retried briefly, then given up.
    DbfTable other;
    // An exclusive opening keeps the counter table from creation although the numbering lock
    // itself is free. This ends as Failed after some pauses, unlike the unusable value above,
    // which ends as CounterFailed.
    ASSERT_TRUE(other.open(data(), "LICHDOCU.DBF", OpenMode::Exclusive));
    pauses.clear();
    EXPECT_EQ(DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &doc, &error), DJ::CreateResult::Failed);
    EXPECT_GT(pauses.size(), 5);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList());
    // Once the table is free the same call works, and the number 1 shows that the failed attempt
    // left the counter alone.
    EXPECT_EQ(DJ::createDocument(data(), Journal, kind(1), PeriodStart, "2", &doc, &error),
              DJ::CreateResult::Created);
    EXPECT_EQ(doc.lich_n, 1);
}

TEST_F(JournalStore, DeletedDocumentsGoToTheArchiveWhenThereIsOne)
{
    addDocument(7, 1, QDate(2025, 5, 3), "4");
    addDocument(8, 2, QDate(2025, 5, 4), "5");
    QString error;
    // No archive: just gone.
    ASSERT_TRUE(DJ::deleteDocument(data(), Journal, 8, QDate(2025, 5, 9), "3", &error));
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList({"7"}));

    // The archive has only some of the journal's fields, and ZZZ, which is not filled. The row
    // expected below shows values landing by field name, with DATEP and NM taken from the call's
    // date and station.
    ASSERT_TRUE(DbfTable::create(data(), "DELET_L.DBF",
                                 {{"LICH_N", 'N', 10}, {"N_PRIK", 'C', 10}, {"FIO", 'C', 40}, {"DATA", 'D', 8},
                                  {"DATEP", 'D', 8}, {"NM", 'N', 3}, {"ZZZ", 'C', 5}}));
    ASSERT_TRUE(DJ::deleteDocument(data(), Journal, 7, QDate(2025, 5, 9), "3", &error));
    EXPECT_EQ(rowsOf(data(), Journal, {"lich_n"}), QStringList());
    EXPECT_EQ(rowsOf(data(), "DELET_L.DBF", {"lich_n", "n_prik", "fio", "data", "datep", "nm", "zzz"}),
              QStringList({"7|4|Иванов И.И.|03.05.2025|09.05.2025|3|"}));
    // A document that is no longer there: nothing happens.
    EXPECT_TRUE(DJ::deleteDocument(data(), Journal, 7, QDate(2025, 5, 9), "3", &error));
    EXPECT_EQ(rowsOf(data(), "DELET_L.DBF", {"lich_n"}).size(), 1);
}

TEST_F(JournalStore, EditMarkAndExchangeFiles)
{
    addDocument(7, 1, QDate(2025, 5, 3), "4");
    QString error;
    ASSERT_TRUE(DJ::setEditMark(data(), Journal, 7, "2", &error));
    EXPECT_EQ(rowsOf(data(), Journal, {"sb"}), QStringList({"2"}));
    ASSERT_TRUE(DJ::setEditMark(data(), Journal, 7, "", &error));
    EXPECT_EQ(rowsOf(data(), Journal, {"sb"}), QStringList({""}));

    // The last argument decides what sav_zap holds: "new" when true, nothing when false. The
    // second call below therefore also proves that the old content is replaced.
    ASSERT_TRUE(DJ::writeDocumentExchange(1, 7, "4", QDate(2025, 5, 1), QDate(2025, 5, 31), Journal, true));
    auto file = [this](const char *name) { return tmp.read(name); };
    EXPECT_EQ(ReadTextFile("Durp_Rez"),
              "#ВИД ДОКУМЕНТА.ЗНАЧЕНИЕ.|1|\r\n#ЛИЧНЫЙ НОМЕР ДОКУМЕНТА.ЗНАЧЕНИЕ.|7|\r\n"
              "#ПОРЯДКОВЫЙ НОМЕР ДОКУМЕНТА.ЗНАЧЕНИЕ.|4|\r\n#ДАТА ОТ.ЗНАЧЕНИЕ.|01.05.2025|\r\n"
              "#ДАТА ДО.ЗНАЧЕНИЕ.|31.05.2025|\r\n#РЕЖИМ ДОКУМЕНТА.ЗНАЧЕНИЕ.|ДОКУМЕНТ|\r\n"
              "#БАЗА ДОКУМЕНТА.ЗНАЧЕНИЕ.|PRI_2025.DBF|\r\n");
    EXPECT_EQ(file("sav_zap"), "new");
    ASSERT_TRUE(DJ::writeDocumentExchange(1, 7, "4", QDate(2025, 5, 1), QDate(2025, 5, 31), Journal, false));
    EXPECT_EQ(file("sav_zap"), "");
}

TEST_F(JournalStore, KindColumnsAndKindEdits)
{
    QList<DJ::Column> cols;
    QString error;
    // The widths in raz pair up by position with the fields: kind 2 has "60,100,300,100,100", so
    // the third column, fio, is 300 wide.
    ASSERT_TRUE(DJ::kindColumns(kind(2), &cols, &error));
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols[2].field, "fio");
    EXPECT_EQ(cols[2].title, "Сотрудник");
    EXPECT_EQ(cols[2].width, 300);
    DJ::Kind bad = kind(2);
    // Two widths for five fields are refused, and the list filled by the call before is emptied,
    // so a caller can't go on with stale columns.
    bad.raz = "50,80";
    EXPECT_FALSE(DJ::kindColumns(bad, &cols, &error));
    EXPECT_TRUE(cols.isEmpty());
    // Here the count is right but one width is not a number; the message has to name the faulty
    // piece.
    bad.raz = "50,80,x,1,1";
    EXPECT_FALSE(DJ::kindColumns(bad, &cols, &error));
    EXPECT_TRUE(error.contains("x"));
    // Without fields there is nothing to pair the widths with, so even this bad raz is accepted
    // and gives no columns.
    bad.fil.clear();
    EXPECT_TRUE(DJ::kindColumns(bad, &cols, &error));
    EXPECT_TRUE(cols.isEmpty());

    // New kinds follow the highest number, 4 for the blank one and 5 for the copy. Deleting kind 1
    // afterwards renumbers nothing.
    EXPECT_EQ(DJ::addKind(data(), &error), 4);
    EXPECT_EQ(DJ::copyKind(data(), 2, &error), 5);
    ASSERT_TRUE(DJ::deleteKind(data(), 1, &error));
    EXPECT_EQ(rowsOf(data(), "DOCLISTK.DBF", {"n_vid", "grup", "nazv", "frm1", "raz"}),
              QStringList({"2|0|Приказ о предоставлении отпуска|potp1.frm|60,100,300,100,100", "3|1|Приказ об увольнении|puvl1.frm|60,100,260,130,250",
                           "4||||", "5|0|Приказ о предоставлении отпуска|potp1.frm|60,100,300,100,100"}));
}

// ---- two workstations numbering at once ----

constexpr int PerProcess = 100;

// The child side: VELNOR_JOURNAL_CHILD names the data folder and the station.
TEST(JournalChild, Run)
{
    const QString job = qEnvironmentVariable("VELNOR_JOURNAL_CHILD");
    // In an ordinary run the variable is not set and this test skips itself; it does its work only
    // when started by the test below.
    if (job.isEmpty())
        GTEST_SKIP() << "run by JournalStore.TwoProcessesNeverShareANumber";
    const QStringList parts = job.split(u'|');
    DJ::Kind k;
    QString error;
    ASSERT_TRUE(DJ::readKind(parts[0], 1, &k, &error)) << error.toStdString();
    for (int i = 0; i < PerProcess; ++i) {
        DJ::NewDocument doc;
        // The other station may keep the lock past one wait on a slow machine
        // (a sanitizer build): the clerk told "busy" tries again.
        DJ::CreateResult r = DJ::CreateResult::Locked;
        // Only Locked is tried again, up to ten times. Any other result ends the loop at once and
        // is judged by the assertion after it.
        for (int attempt = 0; attempt < 10 && r == DJ::CreateResult::Locked; ++attempt)
            r = DJ::createDocument(parts[0], Journal, k, QDate(2025, 5, 1), parts[1], &doc, &error);
        ASSERT_EQ(r, DJ::CreateResult::Created) << error.toStdString();
    }
}

TEST_F(JournalStore, TwoProcessesNeverShareANumber)
{
    QList<QProcess *> children;
    for (const char *station : {"2", "3"}) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELNOR_JOURNAL_CHILD", data() + "|" + station);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Each child is this same test binary, filtered down to the child test. Both are started
        // before either is waited for, so that their creations overlap.
        p->start(QStringLiteral(VELNOR_TEST_BINARY), {"--gtest_filter=JournalChild.Run"});
        children << p;
    }
    for (QProcess *p : children) {
        ASSERT_TRUE(p->waitForFinished(180000));
        // The channels are merged, so a child's whole output, error stream included, explains a
        // bad exit code here.
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    // Sets drop duplicates: each reaches 200 entries only if none of the 200 rows repeats a
    // number.
    QSet<QString> lichN, numbers;
    QMap<QString, int> byStation;
    const QStringList rows = rowsOf(data(), Journal, {"lich_n", "n_prik", "nm"});
    for (const QString &r : rows) {
        const QStringList v = r.split(u'|');
        lichN.insert(v[0]);
        numbers.insert(v[1]);
        ++byStation[v[2]];
    }
    EXPECT_EQ(rows.size(), 2 * PerProcess);
    EXPECT_EQ(lichN.size(), 2 * PerProcess);
    EXPECT_EQ(numbers.size(), 2 * PerProcess);
    EXPECT_EQ(byStation.value("2"), PerProcess);
    EXPECT_EQ(byStation.value("3"), PerProcess);
    // Unique numbers could still have gaps. Finding each of 1 to 200 shows that no number was
    // skipped either.
    for (int i = 1; i <= 2 * PerProcess; ++i) {
        EXPECT_TRUE(lichN.contains(QString::number(i))) << i;
        EXPECT_TRUE(numbers.contains(QString::number(i))) << i;
    }
    EXPECT_EQ(counter(), 2 * PerProcess);
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
}

} // namespace

// The year's table made while the disk fails at any of its calls (full
// from then on, or one call refused): none or a whole one, the failure
// named, and the next opening makes it.
TEST_F(JournalStore, AYearTableCutShortByTheDiskIsMadeNextTime)
{
    // The template's bytes are kept because a finished year's table must equal them byte for byte.
    const QByteArray tpl = [&] {
        QFile f(data() + "/PRIKAZ.DBF");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(tpl.isEmpty());
    struct Fault
    {
        int calls, error;
        bool sticky;
    };
    int year = 2030;
    // The first fault is a full disk, where every write fails from the chosen one on. The second
    // refuses a single call of any sort with an I/O error and lets the rest through.
    for (const Fault &f : {Fault{DiskIo::FaultPlan::Write, ENOSPC, true}, Fault{DiskIo::FaultPlan::Any, EIO, false}}) {
        QString error;
        // The failing call is set so far away that it is never reached; this plan only counts how
        // many calls one undisturbed run makes.
        const DiskIo::FaultPlan count{.calls = f.calls, .nth = 1 << 30};
        DiskIo::setFaultPlan(&count);
        ASSERT_TRUE(DJ::ensureYearTable(data(), QString::number(year++), &error));
        const int calls = DiskIo::faultCallsCounted();
        DiskIo::setFaultPlan(nullptr);
        ASSERT_GT(calls, 0);
        // Each counted call fails once in its turn. The year moves on every time, so each attempt
        // starts without a table of that name.
        for (int n = 1; n <= calls; ++n) {
            const QString y = QString::number(year++);
            const QString name = "PRI_" + y + ".DBF";
            const DiskIo::FaultPlan plan{.calls = f.calls, .nth = n, .error = f.error, .sticky = f.sticky, .partial = true};
            DiskIo::setFaultPlan(&plan);
            const bool made = DJ::ensureYearTable(data(), y, &error);
            DiskIo::setFaultPlan(nullptr);
            EXPECT_FALSE(made) << n;
            EXPECT_TRUE(error.contains(name)) << error.toStdString();
            QFile t(data() + "/" + name);
            // After a failure the file may be missing, but if it is there it has to be complete; a
            // shortened table would be taken for the real one at the next opening.
            if (t.open(QIODevice::ReadOnly))
                EXPECT_EQ(t.readAll(), tpl) << n;
            t.close();
            // With the fault gone the same call must succeed, whether it makes the table or finds
            // a whole one, and no temporary file of the interrupted attempt may remain.
            ASSERT_TRUE(DJ::ensureYearTable(data(), y, &error)) << n << error.toStdString();
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            EXPECT_EQ(t.readAll(), tpl) << n;
            EXPECT_TRUE(SafeFile::leftovers(data(), {name}).isEmpty()) << n;
        }
    }
}
