/*
 * Checks key allocation, adding, status changes, deletion and archiving of employees against table
 * files in a temporary data folder. The fixture lays out the tables under a fixed station, period
 * and clock; a test then calls the functions and reads the result back through column and valueOf,
 * which open the table afresh. Two tests repeat one operation under each disk fault in turn, with
 * a step that prepares, one that acts and one that judges. Another uses a disk observer to slip a
 * second workstation's edit into the middle of a move.
 */
#include "personnel/EmployeeRecords.h"

#include "DepartmentFixture.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "platform/os/DiskIo.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "support/DiskFaults.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace EmployeeRecords;

namespace {

// Station number and period start are process-wide, so SetUp keeps the old values and TearDown
// puts them back for the tests that follow.
class EmployeeRecordsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        m_oldStation = StationNumber;
        m_oldPeriod = PeriodStart;
        enterDataFolder();
        StationNumber = "3";
        // The period and the clock are set to different dates so that a test can tell which one a
        // column was filled from: 1 November means the period start, 15 December the clock.
        PeriodStart = QDate(2026, 11, 1);
        Seams::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        // The counter holds the last key given, so with 41 here the first key handed out is 42.
        ASSERT_TRUE(DepartmentTest::writeTable(data(), "KOD_IND.DBF", {FieldDef("KOD", 'I')}, {{41}}));
        for (const char *t : {"OBRS.DBF", "SPOLS.DBF", "VOEN.DBF"})
            ASSERT_TRUE(DepartmentTest::writeTable(data(), t, {FieldDef("KOD", 'N', 6)}, {}));
    }
    void TearDown() override
    {
        leaveFolders();
        StationNumber = m_oldStation;
        PeriodStart = m_oldPeriod;
    }

    // Values of one column for the rows of a table, in table order.
    QVariantList column(const QString &table, const QString &name)
    {
        // Values come back as stored, so callers trim text columns before they compare them.
        QVariantList out;
        DbfTable t;
        EXPECT_TRUE(t.open(DataPath, table)) << table.toStdString();
        const int i = t.fieldIndex(name);
        for (bool ok = t.first(); ok && !t.eof(); ok = t.next())
            out << t.value(i);
        return out;
    }
    // Takes the first row with this KOD. Without one it returns an invalid QVariant, which
    // converts to an empty text, 0 or an invalid date.
    QVariant valueOf(int kod, const QString &name)
    {
        DbfTable t;
        EXPECT_TRUE(t.open(DataPath, PersonnelTable));
        for (bool ok = t.first(); ok && !t.eof(); ok = t.next())
            if (t.value(t.fieldIndex("KOD")).toInt() == kod)
                return t.value(t.fieldIndex(name));
        return {};
    }

    QString m_oldStation;
    QDate m_oldPeriod;
};

TEST_F(EmployeeRecordsTest, KeysComeInTurnAndALockedCounterGivesNone)
{
    EXPECT_EQ(AllocateEmployeeKey(), 42);
    EXPECT_EQ(AllocateEmployeeKey(), 43);
    {
        // The exclusive open lasts until the end of the block. The refused call must not use up a
        // number: the counter still reads 43, and once the table is free the next key is 44, not
        // 45.
        DbfTable holder; // another workstation
        ASSERT_TRUE(holder.open(DataPath, KeyCounterTable, OpenMode::Exclusive));
        EXPECT_EQ(AllocateEmployeeKey(), std::nullopt);
    }
    EXPECT_EQ(messages, QStringList{" База блокирована "});
    EXPECT_EQ(column(KeyCounterTable, "KOD"), QVariantList{43});
    EXPECT_EQ(AllocateEmployeeKey(), 44);
}

// The counter's write failing at each of its calls: a key is handed out
// only when the counter holds it, so no key is ever handed out twice.
TEST_F(EmployeeRecordsTest, AKeyIsGivenOnlyWhenTheCounterHoldsIt)
{
    FaultFigures figures;
    std::optional<int> key;
    QSet<int> given;
    // The preparing step clears the messages but leaves the counter as the previous fault left it.
    // Keys therefore go on rising from run to run, and given can catch a number that comes back
    // after a failed write.
    runWithEachFault([&] { messages.clear(); }, [&] { key = AllocateEmployeeKey(); },
                     [&](const DiskFault &, int) {
                         ++figures.runs;
                         const QVariantList held = column(KeyCounterTable, "KOD");
                         // A fault must not leave the counter table without its row or with a
                         // second one.
                         ASSERT_EQ(held.size(), 1);
                         // A key handed out has to be the number that can be read back from the
                         // table. If none was given, the texts shown to the user are passed on to
                         // the figures instead.
                         if (key) {
                             ++figures.reportedDone;
                             EXPECT_EQ(held[0].toInt(), *key);
                             EXPECT_FALSE(given.contains(*key)) << *key;
                             given.insert(*key);
                         } else {
                             figures.failed(messages.join(u' '));
                         }
                     });
    figures.print("employee key");
}

TEST_F(EmployeeRecordsTest, AddedEmployeeGetsDatesDefaultsAndSectionRows)
{
    // The department list goes into the work folder itself, not into its data folder, unlike the
    // other tables here.
    ASSERT_TRUE(DepartmentTest::writeTable(tmp.path(), "POD.DBF", DepartmentTest::podFields(),
                                           {{"Бухгалтерия", "01", "", ""}, {"Склад", "02", "", ""}}));
    EXPECT_EQ(DepartmentName("02"), "Склад");
    // A blank code and a code not in the list both give an empty name and not an error.
    EXPECT_EQ(DepartmentName("  "), "");
    EXPECT_EQ(DepartmentName("09"), "");

    // Two defaults are filled in to cover both kinds of conversion: NACH stays text, while
    // "01.01.2000" for KKV has to arrive as a date in the row.
    QList<CardFieldRow> dict = DefaultCardRows();
    for (CardFieldRow &r : dict) {
        if (r.file_n == "NACH")
            r.file_p = "русский";
        if (r.file_n == "KKV")
            r.file_p = "01.01.2000";
    }
    QString error;
    ASSERT_TRUE(InsertAddedEmployee(42, "02", "10", "Склад", dict, &error)) << error.toStdString();
    // The card and the section rows are separate calls; this one adds a row with the same KOD to
    // each of the three section tables.
    ASSERT_TRUE(InsertSectionRows(42, &error)) << error.toStdString();

    EXPECT_EQ(valueOf(42, "KNET").toString().trimmed(), "3");
    EXPECT_EQ(valueOf(42, "B_KOD").toString().trimmed(), "02");
    EXPECT_EQ(valueOf(42, "BB_K").toString().trimmed(), "10");
    EXPECT_EQ(valueOf(42, "METKA").toString().trimmed(), "R");
    EXPECT_EQ(valueOf(42, "LK").toInt(), 0);
    EXPECT_EQ(valueOf(42, "POD").toString().trimmed(), "Склад");
    // GR and NTD follow the period start, not the clock, which stands in December.
    EXPECT_EQ(valueOf(42, "GR").toDate(), QDate(2026, 11, 1));
    EXPECT_EQ(valueOf(42, "NTD").toDate(), QDate(2026, 11, 1));
    EXPECT_EQ(valueOf(42, "KKV").toDate(), QDate(2000, 1, 1));
    EXPECT_EQ(valueOf(42, "NACH").toString().trimmed(), "русский");
    for (const char *t : {"OBRS.DBF", "SPOLS.DBF", "VOEN.DBF"})
        EXPECT_EQ(column(t, "KOD"), QVariantList{42}) << t;
}

TEST_F(EmployeeRecordsTest, CopiedEmployeeHoldsOnlyTheBareRow)
{
    QString error;
    ASSERT_TRUE(InsertCopiedEmployee(50, "01", "20", &error)) << error.toStdString();
    EXPECT_EQ(valueOf(50, "METKA").toString().trimmed(), "R");
    EXPECT_EQ(valueOf(50, "D_DOL").toDate(), QDate(2026, 11, 1));
    EXPECT_EQ(valueOf(50, "NSD").toDate(), QDate(2026, 11, 1));
    // Unlike an added employee, a copied one gets no GR date, and no section rows are made unless
    // InsertSectionRows is called as well.
    EXPECT_FALSE(valueOf(50, "GR").toDate().isValid());
    EXPECT_TRUE(column("OBRS.DBF", "KOD").isEmpty());
}

TEST_F(EmployeeRecordsTest, DeleteActionFollowsStatusNumberAndName)
{
    struct Case { int kod; const char *metka; int lk; const char *fio; DeleteAction want; };
    // A zero KOD gives Nothing whatever the rest says. With no number and a blank name, spaces
    // included, the card goes at once, even with status R. Status R with both number and name is
    // refused, and the remaining mixtures ask.
    const Case cases[] = {
        {1, "R", 7, "Иванов", DeleteAction::RefuseWorking},
        {1, "Y", 0, "  ", DeleteAction::DeleteAtOnce},
        {1, "R", 0, "", DeleteAction::DeleteAtOnce},
        {1, "R", 0, "Иванов", DeleteAction::AskDialog},
        {1, "R", 7, "", DeleteAction::AskDialog},
        {1, "Y", 7, "Иванов", DeleteAction::AskDialog},
        {1, "A", 7, "Иванов", DeleteAction::AskDialog},
        {0, "A", 7, "Иванов", DeleteAction::Nothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassifyDelete(c.kod, c.metka, c.lk, QString::fromUtf8(c.fio)), c.want)
            << c.metka << " " << c.lk << " " << c.fio;
}

TEST_F(EmployeeRecordsTest, DeleteArchivesPresentTablesAndDeletesHistoryRegardless)
{
    QString error;
    ASSERT_TRUE(InsertCopiedEmployee(7, "01", "", &error));
    ASSERT_TRUE(InsertCopiedEmployee(8, "01", "", &error));
    DbfTable nazn;
    ASSERT_TRUE(nazn.open(DataPath, AppointmentTable));
    // Employee 7 has two history rows around one of employee 8, so the deletion has to find every
    // match and pass over the row between.
    for (int kod : {7, 8, 7}) {
        ASSERT_TRUE(nazn.append());
        ASSERT_TRUE(nazn.setValue(nazn.fieldIndex("KOD"), kod));
        ASSERT_TRUE(nazn.post());
    }
    EXPECT_TRUE(nazn.close()) << nazn.errorText().toStdString();
    ASSERT_TRUE(DepartmentTest::writeTable(data(), "BOLL.DBF", {FieldDef("KOD", 'N', 6), FieldDef("SUMMA", 'N', 10, 2)},
                                           {{7, 12.5}, {8, 1.0}}));
    // The archive keeps a few columns only, and one the source lacks.
    ASSERT_TRUE(DepartmentTest::writeTable(data(), "DELET_D.DBF",
                                           {FieldDef("KOD", 'N', 6), FieldDef("B_KOD", 'C', 2), FieldDef("DATEP", 'D'),
                                            FieldDef("NM", 'N', 3), FieldDef("EXTRA", 'C', 4)},
                                           {}));
    ASSERT_TRUE(DepartmentTest::writeTable(data(), "DELET_B.DBF",
                                           {FieldDef("KOD", 'N', 6), FieldDef("SUMMA", 'N', 10, 2), FieldDef("DATEP", 'D'),
                                            FieldDef("NM", 'N', 3)},
                                           {}));
    ASSERT_TRUE(SetEmployeeStatus(7, "A", &error)) << error.toStdString();
    ASSERT_TRUE(DeleteEmployee(7, &error)) << error.toStdString();

    EXPECT_EQ(column(PersonnelTable, "KOD"), QVariantList{8});
    EXPECT_EQ(column(AppointmentTable, "KOD"), QVariantList{8}); // DELET_N.DBF absent: no copy, still deleted
    // A missing archive table is not created along the way.
    EXPECT_FALSE(QFile::exists(data() + "/DELET_N.DBF"));
    EXPECT_EQ(column("BOLL.DBF", "KOD"), QVariantList{8});
    EXPECT_EQ(column("DELET_D.DBF", "KOD"), QVariantList{7});
    EXPECT_EQ(column("DELET_D.DBF", "B_KOD").value(0).toString().trimmed(), "01");
    // The archived row is stamped with the clock's day in DATEP and the station number, 3, in NM.
    EXPECT_EQ(column("DELET_D.DBF", "DATEP"), QVariantList{QDate(2026, 12, 15)});
    EXPECT_EQ(column("DELET_D.DBF", "NM"), QVariantList{3});
    EXPECT_EQ(column("DELET_B.DBF", "SUMMA"), QVariantList{12.5});
    EXPECT_EQ(column("DELET_B.DBF", "NM"), QVariantList{3});
}

// The move to the archives as one operation: a disk fault at each of its
// writes and flushes in turn, then the next start's recovery, leaves the
// employee either wholly moved (and the move reported done) or wholly in
// place with a message.
TEST_F(EmployeeRecordsTest, AMoveToTheArchivesCutShortAtAnyWriteIsPutBackWhole)
{
    QString error;
    ASSERT_TRUE(InsertCopiedEmployee(7, "01", "", &error));
    ASSERT_TRUE(InsertCopiedEmployee(8, "01", "", &error));
    // Employee 7 has one card and two sick-leave rows, which is where the 3 in where comes from.
    // Change these rows and that number must change too.
    ASSERT_TRUE(DepartmentTest::writeTable(data(), "BOLL.DBF", {FieldDef("KOD", 'N', 6), FieldDef("SUMMA", 'N', 10, 2)},
                                           {{7, 12.5}, {8, 1.0}, {7, 3.0}}));
    ASSERT_TRUE(DepartmentTest::writeTable(data(), "DELET_D.DBF", {FieldDef("KOD", 'N', 6), FieldDef("B_KOD", 'C', 2)}, {}));
    ASSERT_TRUE(DepartmentTest::writeTable(data(), "DELET_B.DBF", {FieldDef("KOD", 'N', 6), FieldDef("SUMMA", 'N', 10, 2)}, {}));
    // The folder is kept as raw bytes, so each fault starts from exactly the same files.
    QMap<QString, QByteArray> files;
    for (const QString &n : QDir(data()).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(data() + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        files[n] = f.readAll();
    }
    // Where employee 7 stands: in the tables, in the archives, or neither.
    const auto where = [&] {
        // Counts over both table pairs are added up. A move stopped after archiving the card and
        // deleting it would give 2 in place and 1 archived, reported as mixed with both numbers.
        const int inPlace = int(column(PersonnelTable, "KOD").count(7) + column("BOLL.DBF", "KOD").count(7));
        const int archived = int(column("DELET_D.DBF", "KOD").count(7) + column("DELET_B.DBF", "KOD").count(7));
        if (inPlace == 3 && archived == 0)
            return QStringLiteral("in place");
        if (inPlace == 0 && archived == 3)
            return QStringLiteral("moved");
        return QStringLiteral("mixed: %1 in place, %2 archived").arg(inPlace).arg(archived);
    };
    bool done = false;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            // Emptying the folder first keeps an undo file of one run from being recovered in the
            // next.
            for (const QString &n : QDir(data()).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(data() + "/" + n);
            for (auto it = files.begin(); it != files.end(); ++it) {
                QFile f(data() + "/" + it.key());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(it.value()) == it.value().size());
            }
        },
        [&] {
            // Cleared because a text left from an earlier fault would satisfy the check that a
            // failed move explains itself.
            error.clear();
            done = DeleteEmployee(7, &error);
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            (void)TableUndo::recoverAll(data()); // the next start
            // The reported result and the state on disk must agree after recovery: a move reported
            // done may not be rolled back, and one reported failed may not have gone through.
            if (done) {
                ++figures.reportedDone;
                EXPECT_EQ(where(), "moved") << fault.name;
            } else {
                ++figures.told;
                EXPECT_FALSE(error.isEmpty()) << fault.name;
                EXPECT_EQ(where(), "in place") << fault.name << ": " << error.toStdString();
            }
            // Recovery has to clear up after itself, or a later start would find the undo file
            // again.
            EXPECT_TRUE(QDir(data()).entryList({"*.UND"}, QDir::Files).isEmpty()) << fault.name;
        });
    figures.print("move to the archives");
}

// Another workstation edits the employee's row while the move is under way
// (at the move's first write to the archive): its edit is either refused,
// the move holding the row, or it goes into the archive with the row; it is
// never lost with a row deleted after a stale copy was archived.
TEST_F(EmployeeRecordsTest, AnEditMadeDuringTheMoveToTheArchiveIsNeverLost)
{
    QString error;
    ASSERT_TRUE(InsertCopiedEmployee(7, "01", "", &error));
    ASSERT_TRUE(DepartmentTest::writeTable(data(), "DELET_D.DBF", {FieldDef("KOD", 'N', 6), FieldDef("B_KOD", 'C', 2)}, {}));
    // The other workstation's own open of the table.
    DbfTable other;
    // Opened and placed on the employee's row before the move begins, as a workstation with the
    // card already on screen would be.
    ASSERT_TRUE(other.open(DataPath, PersonnelTable));
    ASSERT_TRUE(other.first());
    // The observer is told only a file descriptor, whose link under /proc resolves to a canonical
    // path, so the archive's path has to be brought to the same form.
    const QByteArray archive = QFile::encodeName(QFileInfo(DbfTable::tablePath(DataPath, "DELET_D.DBF")).canonicalFilePath());
    // Acts once, at the first write into the archive.
    struct EditMidway : DiskIo::Observer
    {
        DbfTable *other = nullptr;
        QByteArray archive;
        bool tried = false, edited = false;
        void written(int fd, const char *, size_t, off_t) override
        {
            if (tried || QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).canonicalFilePath()) != archive)
                return;
            // Set before the edit, because the edit's own writes come back into this observer; the
            // flag keeps them from starting a second edit.
            tried = true;
            // The chain stops at the first refusal, so edited is true only when the post itself
            // succeeded, that is when B_KOD went from 01 to 02 on the other side.
            edited = other->edit() && other->setValue(other->fieldIndex("B_KOD"), "02") && other->post();
            if (!edited)
                other->cancel();
        }
        void truncated(int, off_t) override {}
        void synced(int) override {}
        void created(const QByteArray &) override {}
        void renamed(const QByteArray &, const QByteArray &) override {}
        void removed(const QByteArray &) override {}
        void folderSynced(const QByteArray &) override {}
    } midway;
    midway.other = &other;
    midway.archive = archive;
    // The observer is a local object, so it has to be taken off before it goes out of scope; this
    // also leaves the recovery below unobserved.
    DiskIo::setObserver(&midway);
    const bool moved = DeleteEmployee(7, &error);
    DiskIo::setObserver(nullptr);
    // If the archive was never written under this path, no edit took place and the checks below
    // would show nothing.
    ASSERT_TRUE(midway.tried);
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    (void)TableUndo::recoverAll(data());
    // Either outcome of the move is accepted. What matters is that the one remaining row, archived
    // or in place, holds 02 if the edit was accepted and 01 if it was refused.
    if (moved) {
        EXPECT_TRUE(column(PersonnelTable, "KOD").isEmpty());
        ASSERT_EQ(column("DELET_D.DBF", "KOD"), QVariantList{7});
        // The edit made meanwhile is in the archived row, or was refused.
        EXPECT_EQ(column("DELET_D.DBF", "B_KOD").value(0).toString().trimmed(), midway.edited ? QString("02") : QString("01"));
    } else {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(column(PersonnelTable, "KOD"), QVariantList{7});
        EXPECT_EQ(valueOf(7, "B_KOD").toString().trimmed(), midway.edited ? QString("02") : QString("01"));
        EXPECT_TRUE(column("DELET_D.DBF", "KOD").isEmpty());
    }
}

TEST_F(EmployeeRecordsTest, EmptyCardGoesAloneAndStatusMovesBothWays)
{
    QString error;
    ASSERT_TRUE(InsertCopiedEmployee(9, "", "", &error));
    ASSERT_TRUE(InsertSectionRows(9, &error));
    ASSERT_TRUE(SetEmployeeStatus(9, "Y", &error));
    EXPECT_EQ(valueOf(9, "METKA").toString().trimmed(), "Y");
    ASSERT_TRUE(SetEmployeeStatus(9, "A", &error));
    EXPECT_EQ(valueOf(9, "METKA").toString().trimmed(), "A");
    // Deletes the card row alone, without archiving: the section row made above stays in OBRS.DBF,
    // unlike with DeleteEmployee, which takes further tables along.
    ASSERT_TRUE(DeleteEmployeeRow(9, &error));
    EXPECT_TRUE(column(PersonnelTable, "KOD").isEmpty());
    EXPECT_EQ(column("OBRS.DBF", "KOD"), QVariantList{9});
}

// Needs no tables, hence no fixture. The name is ignored for "arx", and for "kao" and "kag" it is
// trimmed and put after the count, so "  Бухгалтерия " with 5 gives "5 чел. - ОТДЕЛ  Бухгалтерия".
TEST(EmployeeRecordsCaption, TakesTheFormOfTheMode)
{
    EXPECT_EQ(ListCaptionAfterDelete("arx", 3, "x"), " Архив уволенных 3 чел.");
    EXPECT_EQ(ListCaptionAfterDelete("kao", 5, "  Бухгалтерия "), "5 чел. - ОТДЕЛ  Бухгалтерия");
    EXPECT_EQ(ListCaptionAfterDelete("ka", 12, ""), " ВСЕГО - 12 чел.");
    EXPECT_EQ(ListCaptionAfterDelete("kag", 2, "Цех"), "2 чел. - ГРУППА  Цех");
}

} // namespace
