/*
 * Checks RebuildSharedTable, which gives a shared table a new field list by way of a scratch table
 * and replaces the shared file only if the old values fit. The fixture fills DANN.DBF with three
 * live rows, a deleted one and two index tags; the tests call rebuild() with other field lists and
 * read the result back through column(). Where the table must stay as it was, its bytes are
 * compared with a snapshot taken beforehand. Disk errors come from a DiskIo fault plan, which
 * stays in force until it is reset, so the tests take it away before they read the table again.
 */
#include "ShellTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "shell/TableRebuild.h"
#include "support/Utf8.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A shared table of a "data" folder with a few columns and rows, and the
// working folder as scratch.
class Rebuild : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the table below is created in its data folder.
        DataFolderTest::SetUp();
        const FieldDefs fields{FieldDef(u"FAM"_qs, 'C', 20), FieldDef(u"KOD"_qs, 'N', 6),
                               FieldDef(u"DOL1"_qs, 'F', 12, 2), FieldDef(u"GR"_qs, 'D', 8),
                               FieldDef(u"OLD"_qs, 'C', 5)};
        ASSERT_TRUE(DbfTable::create(data, u"DANN.DBF"_qs, fields));
        DbfTable t;
        ASSERT_TRUE(t.open(data, u"DANN.DBF"_qs, OpenMode::Exclusive));
        // The values are picked for the conversions tested later: 1500.25 needs decimals,
        // "Сидоров" has seven letters, and the second row has a zero amount and a null date, which
        // must come back as empty text.
        const struct { const char *fam; int kod; double sal; QDate gr; } rows[] = {
            {"Иванов", 1, 1500.25, QDate(1980, 5, 1)}, {"Петров", 2, 0, QDate()}, {"Сидоров", 3, 99, QDate(1975, 1, 31)}};
        for (const auto &r : rows) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(u"FAM"_qs, S(r.fam))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"KOD"_qs, r.kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"DOL1"_qs, r.sal)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"GR"_qs, r.gr)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"OLD"_qs, u"x"_qs)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
        // A deleted record is not carried over.
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(u"FAM"_qs, u"Gone"_qs)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
        ASSERT_TRUE(t.deleteRecord());
        // IFAM can outlive a rebuild that keeps FAM. IOLD depends on OLD, which none of the new
        // field lists contains.
        ASSERT_TRUE(t.addIndex(u"IFAM"_qs, u"FAM"_qs));
        ASSERT_TRUE(t.addIndex(u"IOLD"_qs, u"OLD"_qs));
    }
    // The whole file is read, header included, so equal bytes rule out a changed structure as well
    // as changed rows.
    QByteArray bytes() const { return wf.dir().read(u"data/DANN.DBF"_qs); }
    // The empty folder argument puts the scratch table DANN_N.DBF into the working folder, not
    // next to the shared table.
    RebuildOutcome rebuild(const FieldDefs &fields, QString *error, RebuildOptions o = {})
    {
        return RebuildSharedTable(data, u"DANN.DBF"_qs, fields, QString(), u"DANN_N.DBF"_qs, o, error);
    }
    // Reads through a handle of its own, in record order since no index is chosen. It can run
    // while the calling test has the table open in the default mode.
    QStringList column(const QString &name)
    {
        DbfTable t;
        QStringList out;
        EXPECT_TRUE(t.open(data, u"DANN.DBF"_qs));
        for (t.first(); !t.eof(); t.next())
            out << t.text(name);
        return out;
    }
};

} // namespace

TEST_F(Rebuild, CarriesSameNamedColumnsAndDropsTheRest)
{
    QString error;
    // The new list reorders the columns, widens KOD from 6 to 11 and FAM from 20 to 25, adds NEW,
    // leaves out OLD and turns the date GR into text. Its width of 10 is just enough for
    // "01.05.1980".
    const FieldDefs fields{FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"NEW"_qs, 'C', 4), FieldDef(u"FAM"_qs, 'C', 25),
                           FieldDef(u"DOL1"_qs, 'F', 12, 2), FieldDef(u"GR"_qs, 'C', 10)};
    ASSERT_EQ(rebuild(fields, &error), RebuildOutcome::Replaced) << error.toStdString();
    DbfTable t;
    ASSERT_TRUE(t.open(data, u"DANN.DBF"_qs));
    // The comparison covers order, types and widths, so columns must follow the requested list and
    // not that of the old table.
    EXPECT_EQ(t.fields(), (FieldDefs{FieldDef(u"KOD"_qs, 'N', 11), FieldDef(u"NEW"_qs, 'C', 4),
                                     FieldDef(u"FAM"_qs, 'C', 25), FieldDef(u"DOL1"_qs, 'F', 12, 2),
                                     FieldDef(u"GR"_qs, 'C', 10)}));
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(column(u"FAM"_qs), (QStringList{S("Иванов"), S("Петров"), S("Сидоров")}));
    EXPECT_EQ(column(u"KOD"_qs), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
    // NEW has no column of that name in the old table, so its values start out empty.
    EXPECT_EQ(column(u"NEW"_qs), (QStringList{QString(), QString(), QString()}));
    // A date carried into a text column keeps the date text.
    EXPECT_EQ(column(u"GR"_qs), (QStringList{u"01.05.1980"_qs, QString(), u"31.01.1975"_qs}));
    t.first();
    EXPECT_DOUBLE_EQ(t.number(u"DOL1"_qs), 1500.25);
    // The tag on FAM fits the new table and is kept; the one on OLD is gone.
    QStringList tags;
    for (const IndexDef &i : t.indexes())
        tags << i.name;
    EXPECT_EQ(tags, QStringList{u"IFAM"_qs});
    // The scratch table stays in the working folder; no temporary file is left.
    EXPECT_TRUE(QFileInfo::exists(wf.file(u"DANN_N.DBF"_qs)));
    // Names that begin with a dot are hidden on Unix and would be missing from the list without
    // QDir::Hidden.
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden).filter(u".DANN"_qs), QStringList());
}

TEST_F(Rebuild, ValueThatDoesNotFitLeavesTheTableAsItWas)
{
    const QByteArray before = bytes();
    // The fitting case has to stay last. It really replaces the table, which then holds only KOD
    // and X, so the FAM and DOL1 cases could no longer find their data, and the snapshot would no
    // longer apply.
    const struct { FieldDef field; const char *expect; } cases[] = {
        {FieldDef(u"FAM"_qs, 'C', 5), "FAM"},        // "Сидоров" would be cut
        {FieldDef(u"DOL1"_qs, 'N', 11, 0), "DOL1"},  // kopecks would be lost
        {FieldDef(u"FAM"_qs, 'N', 11, 0), "FAM"},    // a name is no number
        {FieldDef(u"KOD"_qs, 'D', 8), "KOD"},        // a number is no date
        {FieldDef(u"KOD"_qs, 'N', 1, 0), nullptr},   // fits: 1, 2, 3
    };
    for (const auto &c : cases) {
        QString error;
        const RebuildOutcome o = rebuild({c.field, FieldDef(u"X"_qs, 'C', 1)}, &error);
        if (!c.expect) {
            EXPECT_EQ(o, RebuildOutcome::Replaced) << error.toStdString();
            // A replaced table differs from the snapshot, so the checks for an unchanged file are
            // skipped.
            continue;
        }
        EXPECT_EQ(o, RebuildOutcome::Failed) << c.expect;
        // The message must name the column at fault and also state that the table was not changed.
        EXPECT_TRUE(error.contains(QLatin1String(c.expect))) << error.toStdString();
        EXPECT_TRUE(error.contains(u"не изменена"_qs)) << error.toStdString();
        EXPECT_EQ(bytes(), before) << c.expect;
    }
}

TEST_F(Rebuild, BadDefinitionAndMissingTable)
{
    const QByteArray before = bytes();
    QString error;
    // A width of 300 is more than the single length byte of a classic DBF field descriptor can
    // hold.
    EXPECT_EQ(rebuild({FieldDef(u"FAM"_qs, 'C', 300)}, &error), RebuildOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    // The two names differ only in case.
    EXPECT_EQ(rebuild({FieldDef(u"FAM"_qs, 'C', 5), FieldDef(u"fam"_qs, 'C', 5)}, &error), RebuildOutcome::Failed);
    EXPECT_EQ(bytes(), before);

    // By default a missing table is a failure, and no file may appear in its place.
    EXPECT_EQ(RebuildSharedTable(data, u"OBRS.DBF"_qs, {FieldDef(u"A"_qs, 'C', 3)}, QString(), u"DANN_N.DBF"_qs, {},
                                 &error),
              RebuildOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(data + u"/OBRS.DBF"_qs));
    RebuildOptions create;
    // With this option the same call makes an empty table and answers Created instead of Replaced,
    // so a caller can tell the two apart.
    create.createMissing = true;
    EXPECT_EQ(RebuildSharedTable(data, u"OBRS.DBF"_qs, {FieldDef(u"A"_qs, 'C', 3)}, QString(), u"DANN_N.DBF"_qs,
                                 create, &error),
              RebuildOutcome::Created);
    DbfTable t;
    ASSERT_TRUE(t.open(data, u"OBRS.DBF"_qs));
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(Rebuild, TableHeldOpenHereOrByAnotherProcessIsNotTouched)
{
    const QByteArray before = bytes();
    QString error;
    {
        // The inner block closes this handle before the next part starts; otherwise the table
        // would still be busy here when the other process is tested.
        DbfTable other;
        ASSERT_TRUE(other.open(data, u"DANN.DBF"_qs));
        EXPECT_EQ(rebuild({FieldDef(u"FAM"_qs, 'C', 20)}, &error), RebuildOutcome::Busy);
        EXPECT_EQ(bytes(), before);
    }

    TableHeldElsewhere holder(data + u"/DANN.DBF"_qs);
    // Without this check a holder that failed to start would let the rebuild through, and the
    // result would say nothing about locking.
    ASSERT_TRUE(holder.holding()) << holder.output().toStdString();
    EXPECT_EQ(rebuild({FieldDef(u"FAM"_qs, 'C', 20)}, &error), RebuildOutcome::Busy);
    EXPECT_FALSE(error.isEmpty());
    // The other process must let go before the last rebuild, which repeats the same call and so
    // shows that the hold alone had stopped it.
    EXPECT_TRUE(holder.release());
    EXPECT_EQ(bytes(), before);

    // Free again: the rebuild goes through.
    EXPECT_EQ(rebuild({FieldDef(u"FAM"_qs, 'C', 20)}, &error), RebuildOutcome::Replaced) << error.toStdString();
}

// An index of the old table that cannot be removed is told: the table
// stands rebuilt, but the index no longer fits it.
TEST_F(Rebuild, AnOldIndexThatCannotBeRemovedIsTold)
{
    wf.dir().write(u"data/DANN.MDX"_qs, "foreign index");
    RebuildOptions o;
    o.dropIndexFiles = true;
    DiskIo::FaultPlan plan;
    // Only removals fail. The rebuild can write and rename as usual and meets the error when it
    // comes to the old index file.
    plan.calls = DiskIo::FaultPlan::Remove;
    plan.error = EACCES;
    plan.sticky = true;
    DiskIo::setFaultPlan(&plan);
    QString error;
    const RebuildOutcome outcome = rebuild({FieldDef(u"FAM"_qs, 'C', 20)}, &error, o);
    // The plan is lifted before the checks, so that reading the table back does not run under it.
    DiskIo::setFaultPlan(nullptr);
    // Replaced comes together with a filled error text here, so a caller has to look at the text
    // even after success.
    EXPECT_EQ(outcome, RebuildOutcome::Replaced);
    EXPECT_TRUE(error.contains(u"DANN.MDX"_qs)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8("нет права на запись"))) << error.toStdString();
    EXPECT_EQ(column(u"FAM"_qs).size(), 3);
}

TEST_F(Rebuild, MonthTableOptionsDropIndexFilesAndTheScratch)
{
    wf.dir().write(u"data/DANN.MDX"_qs, "foreign index");
    RebuildOptions o;
    // Both index files must go, although FAM, the field of the IFAM tag, is still in the table.
    // Without this option the tag is kept.
    o.dropIndexFiles = true;
    // By default the scratch table stays in the working folder after a successful rebuild.
    o.removeScratch = true;
    QString error;
    ASSERT_EQ(rebuild({FieldDef(u"FAM"_qs, 'C', 20)}, &error, o), RebuildOutcome::Replaced) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + u"/DANN.MDX"_qs));
    EXPECT_FALSE(QFileInfo::exists(data + u"/DANN.CDX"_qs));
    EXPECT_FALSE(QFileInfo::exists(wf.file(u"DANN_N.DBF"_qs)));
    EXPECT_EQ(column(u"FAM"_qs).size(), 3);
}

// A data folder that takes no new files, its files still writable: the
// restructuring says so in the system's words, not that someone else holds
// the table, and the table stays as it was.
TEST_F(Rebuild, AFolderThatTakesNoNewFilesIsToldAsSuch)
{
    // The snapshot serves both passes, since neither may change the table.
    const QByteArray before = bytes();
    // The scratch table in the working folder, or in the data folder itself.
    for (const QString &scratch : {QString(), data}) {
        SCOPED_TRACE(scratch.isEmpty() ? "scratch in the working folder" : "scratch in the data folder");
        DiskIo::FaultPlan plan;
        // Write is left out, so existing files can still be written. The plan covers only the data
        // folder: with scratch in the working folder the scratch table can be built and the
        // refusal comes later, while with scratch in the data folder creating it is already
        // refused.
        plan.calls = DiskIo::FaultPlan::Create | DiskIo::FaultPlan::Rename | DiskIo::FaultPlan::Remove;
        plan.error = EACCES;
        plan.sticky = true;
        plan.folder = data;
        DiskIo::setFaultPlan(&plan);
        QString error;
        const RebuildOutcome outcome = RebuildSharedTable(data, u"DANN.DBF"_qs, {FieldDef(u"FAM"_qs, 'C', 20)}, scratch,
                                                          u"DANN_N.DBF"_qs, {}, &error);
        // Asked before the plan is reset. If no fault was met, the outcome would prove nothing
        // about a folder that takes no files.
        const bool injected = DiskIo::faultInjected();
        DiskIo::setFaultPlan(nullptr);
        EXPECT_TRUE(injected);
        EXPECT_EQ(outcome, RebuildOutcome::Failed) << error.toStdString();
        // A refused right must not be reported as a table in use by another user, which would send
        // the reader looking for the wrong cause.
        EXPECT_FALSE(error.contains(QString::fromUtf8("другим пользователем"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8("нет права на запись"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QDir(data).dirName())) << error.toStdString();
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(column(u"FAM"_qs).size(), 3);
    }
}

// The same with the folder's own permissions, where they hold (root
// writes past them: skipped there).
TEST_F(Rebuild, AFolderWithoutTheRightToAddFilesIsToldAsSuch)
{
    const QByteArray before = bytes();
    const QFile::Permissions was = QFile::permissions(data);
    // Read and execute stay, so the table can still be found and opened, but without the write
    // right no entry can be added to the folder, renamed or removed.
    ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    // The destructor gives the rights back on each way out, including the early returns hidden in
    // the ASSERT and GTEST_SKIP macros. Otherwise the temporary folder could not be emptied
    // afterwards.
    struct Restore
    {
        QString path;
        QFile::Permissions p;
        ~Restore() { QFile::setPermissions(path, p); }
    } restore{data, was};
    {
        // Creating a file is the direct way to learn whether the rights hold for this user. If it
        // works, the probe is removed and the test is skipped, as the rebuild would not be refused
        // either.
        QFile probe(data + u"/probe.tmp"_qs);
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            GTEST_SKIP() << "the folder's permissions do not stop this user";
        }
    }
    QString error;
    const RebuildOutcome outcome = rebuild({FieldDef(u"FAM"_qs, 'C', 20)}, &error);
    EXPECT_EQ(outcome, RebuildOutcome::Failed) << error.toStdString();
    EXPECT_FALSE(error.contains(QString::fromUtf8("другим пользователем"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8("нет права на запись"))) << error.toStdString();
    EXPECT_EQ(bytes(), before);
}
