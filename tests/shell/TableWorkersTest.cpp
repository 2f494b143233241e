/*
 * Checks the calls that pack, empty and sort a table file in the working folder, and the helper
 * that cuts the extension off a table name. Each fixture starts with a fresh DANN.DBF of four
 * rows, one marked as deleted, and collects the workers' notices in a list, so a test can see both
 * what happened to the file and what the user would have been told. A disabled test at the end is
 * the other half of the locking test: it runs in a child process and keeps the table open there.
 */
#include "ShellTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "shell/ProgramState.h"
#include "shell/TableWorkers.h"
#include "support/Utf8.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>

namespace {

struct Person
{
    const char *fam;
    int kod;
    bool deleted;
};

// A small personnel-like table with one row marked as deleted.
void makeTable(const QString &folder, const QString &name, const QList<Person> &rows)
{
    // The ASSERT macros below leave the function by a plain return, so it has to be void.
    const FieldDefs fields{FieldDef(u"FAM"_qs, 'C', 20), FieldDef(u"IM"_qs, 'C', 10), FieldDef(u"KOD"_qs, 'N', 6)};
    QString error;
    ASSERT_TRUE(DbfTable::create(folder, name, fields, TableFormat::DBase, &error)) << error.toStdString();
    DbfTable t;
    ASSERT_TRUE(t.open(folder, name, OpenMode::Exclusive)) << t.errorText().toStdString();
    for (const Person &p : rows) {
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(u"FAM"_qs, S(p.fam))) << t.errorText().toStdString();
        // Odd KOD values get "B" and even ones "A", so sorting by IM+FAM gives another order than
        // FAM or KOD alone.
        EXPECT_TRUE(t.setValue(u"IM"_qs, p.kod % 2 ? u"B"_qs : u"A"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(u"KOD"_qs, p.kod)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        // The row must be posted before it can be marked as deleted.
        if (p.deleted) {
            ASSERT_TRUE(t.deleteRecord());
        }
    }
}

// The list holds live rows only, while fileRecords also counts marked ones. Comparing the two
// shows whether a table was really packed.
QStringList column(const QString &folder, const QString &name, const QString &field, int *fileRecords = nullptr)
{
    QStringList r;
    DbfTable t;
    EXPECT_TRUE(t.open(folder, name)) << t.errorText().toStdString();
    for (t.first(); !t.eof(); t.next())
        r << t.text(field).trimmed();
    if (fileRecords)
        *fileRecords = t.fileRecordCount();
    return r;
}

// The rows are in neither name nor number order, so a sort has work to do. The deleted row lies
// third, so packing must close a gap in the middle and keep the order 3, 1, 2.
const QList<Person> people = {{"Сидоров", 3, false}, {"Абрамов", 1, false}, {"Петров", 4, true}, {"Борисов", 2, false}};

class TableWorkersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler captures this fixture and must be withdrawn in TearDown, before notices is
        // destroyed.
        setTableWorkerNotice([this](const QString &a, const QString &b) { notices << a + u" / "_qs + b; });
        makeTable(wf.path(), u"DANN.DBF"_qs, people);
    }
    void TearDown() override { setTableWorkerNotice({}); }
    QByteArray bytes() const { return wf.dir().read(u"DANN.DBF"_qs); }

    WorkingFolder wf;
    QStringList notices;
};
} // namespace

TEST_F(TableWorkersTest, PackAndEmpty)
{
    // The lower-case name has to find DANN.DBF even where file names are case-sensitive.
    EXPECT_EQ(PackTable(u"dann.dbf"_qs), 0);
    int records = 0;
    EXPECT_EQ(column(wf.path(), u"DANN.DBF"_qs, u"FAM"_qs, &records), (QStringList{S("Сидоров"), S("Абрамов"), S("Борисов")}));
    // One of the four records is physically gone.
    EXPECT_EQ(records, 3);
    EXPECT_EQ(PackMode, 0);
    // The name is kept in this global just as the caller passed it, in lower case.
    EXPECT_EQ(PackTableName, u"dann.dbf"_qs);

    EXPECT_EQ(ZapTable(wf.file(u"DANN.DBF"_qs)), 0);
    EXPECT_EQ(column(wf.path(), u"DANN.DBF"_qs, u"FAM"_qs, &records), QStringList());
    EXPECT_EQ(records, 0);
    DbfTable t;
    ASSERT_TRUE(t.open(wf.path(), u"DANN.DBF"_qs));
    // Emptying removes the records but keeps the structure.
    EXPECT_EQ(t.fieldCount(), 3);

    // A file that does not exist: nothing, not even a message.
    EXPECT_EQ(PackTable(u"nothere.dbf"_qs), 0);
    EXPECT_EQ(PackMode, 1);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(wf.messages.isEmpty());
}

TEST_F(TableWorkersTest, SortByFieldAndExpression)
{
    struct Case { const char *source; const char *order; QStringList fam; };
    // The source is given with its extension, in lower case and without extension. Each case sorts
    // the table that the one before left behind. For IM+FAM the keys begin with "A" for Борисов
    // (KOD 2) and "B" for the other two, so he moves to the front.
    const Case cases[] = {
        {"DANN.DBF", "FAM", {S("Абрамов"), S("Борисов"), S("Сидоров")}},
        {"dann.dbf", "KOD", {S("Абрамов"), S("Борисов"), S("Сидоров")}},
        {"dann", "IM+FAM", {S("Борисов"), S("Абрамов"), S("Сидоров")}},
    };
    for (const Case &c : cases) {
        // An empty target sorts the table in place.
        SortTableFile(QString::fromLatin1(c.source), QString(), QString::fromLatin1(c.order));
        EXPECT_EQ(column(wf.path(), u"DANN.DBF"_qs, u"FAM"_qs), c.fam) << c.order;
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u"; "_qs).toStdString();
        EXPECT_FALSE(QFile::exists(wf.file(u"sort_f1.dbf"_qs)) || QFile::exists(wf.file(u"sort_f2.dbf"_qs)));
    }
    EXPECT_EQ(SortSource, u"dann"_qs);
    EXPECT_EQ(SortOrder, u"IM+FAM"_qs);
    EXPECT_EQ(QDir(wf.path()).entryList(QDir::Files), QStringList{u"DANN.DBF"_qs}); // no scratch left
}

TEST_F(TableWorkersTest, IndexesFollowThePackedAndSortedTable)
{
    {
        // The block closes the exclusive handle; left open, it would make PackTable and
        // SortTableFile find the table busy.
        DbfTable t;
        ASSERT_TRUE(t.open(wf.path(), u"DANN.DBF"_qs, OpenMode::Exclusive));
        ASSERT_TRUE(t.addIndex(u"BYKOD"_qs, u"KOD"_qs, true)) << t.errorText().toStdString();
    }
    PackTable(u"DANN.DBF"_qs);
    SortTableFile(u"DANN"_qs, QString(), u"FAM"_qs);
    ASSERT_TRUE(notices.isEmpty()) << notices.join(u"; "_qs).toStdString();
    DbfTable t;
    ASSERT_TRUE(t.open(wf.path(), u"DANN.DBF"_qs));
    ASSERT_TRUE(t.setActiveIndex(u"BYKOD"_qs)) << t.errorText().toStdString();
    QStringList kods;
    for (t.first(); !t.eof(); t.next())
        kods << t.text(u"KOD"_qs).trimmed();
    // After the sort by FAM the records lie with KOD 1, 2, 3, so the order 3, 2, 1 must come from
    // the descending index. The packed row 4 may not turn up in it.
    EXPECT_EQ(kods, (QStringList{u"3"_qs, u"2"_qs, u"1"_qs}));
}

TEST_F(TableWorkersTest, SortIntoATargetLeavesTheSource)
{
    // A leftover under the scratch name, not even a table, must neither stop the sort nor survive
    // it.
    wf.dir().write(u"sort_f1.dbf"_qs, "left over");
    const QByteArray before = bytes();
    // The dot in the folder name checks that only the file name loses its extension on the way to
    // the target.
    QDir(wf.path()).mkpath(u"ARCH.2024"_qs);
    SortTableFile(u"DANN.DBF"_qs, wf.path() + u"/ARCH.2024/SORTED.DBF"_qs, u"FAM"_qs);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u"; "_qs).toStdString();
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(column(wf.path() + u"/ARCH.2024"_qs, u"sorted.dbf"_qs, u"FAM"_qs),
              (QStringList{S("Абрамов"), S("Борисов"), S("Сидоров")}));
    EXPECT_FALSE(QFile::exists(wf.file(u"sort_f1.dbf"_qs)));
}

TEST_F(TableWorkersTest, FailedSortLeavesTheSourceUnchanged)
{
    const QByteArray before = bytes();
    // The failure must give exactly one notice and leave each byte of the source as it was.
    SortTableFile(u"DANN"_qs, QString(), u"NOFIELD"_qs);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(u"Ошибка / "_qs));
    EXPECT_EQ(bytes(), before);
    // Cleared so that the next count covers the missing source alone. A sort reports it, while
    // PackTable passes over a missing file in silence.
    notices.clear();
    SortTableFile(u"MISSING"_qs, QString(), u"FAM"_qs);
    EXPECT_EQ(notices.size(), 1);
}

// A disk that fills up during the sort's write: the table and the target
// stay as they were, and the user is told.
TEST_F(TableWorkersTest, SortOnAFullDiskChangesNothingAndSaysSo)
{
    struct Case
    {
        const char *what, *target;
    };
    const Case cases[] = {{"in place", ""}, {"into another table", "SORTED"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        // Neither case may change the table, so the second starts from the same data as the first.
        const QByteArray before = bytes();
        DiskIo::FaultPlan plan;
        plan.calls = DiskIo::FaultPlan::Write;
        plan.error = ENOSPC;
        plan.partial = true;
        DiskIo::setFaultPlan(&plan);
        SortTableFile(u"DANN"_qs, QString::fromLatin1(c.target), u"FAM"_qs);
        // Asked before the plan is reset; it shows that the sort really reached a failing write.
        const bool injected = DiskIo::faultInjected();
        DiskIo::setFaultPlan(nullptr);
        EXPECT_TRUE(injected);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.first().startsWith(u"Ошибка / "_qs)) << notices.first().toStdString();
        // The message names the file that could not be written.
        const QString written = *c.target ? QString::fromLatin1(c.target) : u"DANN"_qs;
        // Case is ignored because the message may spell the file name differently from the call.
        EXPECT_TRUE(notices.first().contains(written, Qt::CaseInsensitive)) << notices.first().toStdString();
        EXPECT_EQ(bytes(), before);
        // The listing must show the source alone, so an unfinished target has to be cleared away
        // as well.
        EXPECT_EQ(QDir(wf.path()).entryList(QDir::Files), QStringList{u"DANN.DBF"_qs}); // no scratch, no target
    }
}

TEST(TableNames, ExtensionCutInTheLastComponentOnly)
{
    struct Case { const char *name, *result; };
    // Dots in folder names are kept: "C:\\A.B\\T0124.DBF" loses only ".DBF". Within the last
    // component the cut is at the first dot, so "a.b.dbf" becomes "a". Spaces around the name are
    // dropped.
    const Case cases[] = {{"DANN.DBF", "DANN"},       {"dann.dbf", "dann"},          {"dann", "dann"},
                          {"C:\\A.B\\T0124.DBF", "C:\\A.B\\T0124"}, {"/x.y/t.dbf", "/x.y/t"}, {"a.b.dbf", "a"},
                          {" DANN.DBF ", "DANN"}};
    for (const Case &c : cases)
        EXPECT_EQ(TableNameWithoutExtension(QString::fromLatin1(c.name)), QString::fromLatin1(c.result)) << c.name;
}

TEST_F(TableWorkersTest, TableHeldElsewhereIsLeftAlone)
{
    const QByteArray before = bytes();
    {
        // Another window of this program.
        DbfTable other;
        // Opening the table in the default mode is enough to make all three calls refuse, even
        // within one process.
        ASSERT_TRUE(other.open(wf.path(), u"DANN.DBF"_qs));
        PackTable(u"DANN.DBF"_qs);
        ZapTable(u"DANN.DBF"_qs);
        SortTableFile(u"DANN"_qs, QString(), u"FAM"_qs);
        EXPECT_EQ(notices, QStringList(3, u"Ошибка / База занята"_qs));
        EXPECT_EQ(PackMode, 2);
        EXPECT_EQ(bytes(), before);
    }

    // Another process: the same test program holding the table open.
    notices.clear();
    TableHeldElsewhere holder(wf.file(u"DANN.DBF"_qs));
    // The calls below mean something only once the child really has the table open.
    ASSERT_TRUE(holder.holding()) << holder.output().toStdString();
    PackTable(u"DANN.DBF"_qs);
    ZapTable(u"DANN.DBF"_qs);
    SortTableFile(u"DANN"_qs, QString(), u"FAM"_qs);
    SortTableFile(u"SRC"_qs, u"DANN"_qs, u"FAM"_qs); // the held table as a target
    // The child is let go before the checks, and the bytes are read after it has released the
    // table.
    EXPECT_TRUE(holder.release());
    EXPECT_EQ(notices.size(), 4);
    for (const QString &n : notices)
        EXPECT_TRUE(n == u"Ошибка / База занята"_qs || n.startsWith(u"Ошибка / "_qs)) << n.toStdString();
    // The first three notices must match word for word; the fourth, from the sort into DANN, only
    // has to begin as an error.
    EXPECT_EQ(notices.mid(0, 3), QStringList(3, u"Ошибка / База занята"_qs));
    EXPECT_EQ(bytes(), before);
}

// Run by the test above in a child process: holds the table named by
// VELNOR_HOLD_TABLE open until its standard input closes.
TEST(TableHolder, DISABLED_HoldTable)
{
    // The DISABLED_ prefix keeps this out of normal runs. If disabled tests are run by hand, the
    // variable is not set and the test skips instead of waiting for input.
    const QString path = qEnvironmentVariable("VELNOR_HOLD_TABLE");
    if (path.isEmpty())
        GTEST_SKIP();
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), path)) << t.errorText().toStdString();
    // Printed only after the table is open, and std::endl flushes it, so a parent reading the pipe
    // gets the word at once.
    std::cout << "HOLDING" << std::endl;
    char c;
    // Blocks until the input ends; then the test returns and the table is closed with t.
    while (std::cin.get(c)) {
    }
}
