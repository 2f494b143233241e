/*
 * Checks the department table helpers on small DBF tables written to a temporary folder: group
 * filters, marks and the choice taken from them, free codes, employee rows that follow their
 * department, and the timesheet totals row. The fixture writes the same four departments and four
 * employees before each of its tests, so the expected values can be worked out from those rows. A
 * test calls a helper and then checks its return value, the open table or a fresh read of the
 * file. One test repeats the inversion of marks under disk faults, with undo recovery after each
 * attempt.
 */
#include "personnel/DepartmentTables.h"

#include "DepartmentFixture.h"
#include "platform/db/TableUndo.h"
#include "support/DiskFaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace DepartmentTest;
namespace DT = DepartmentTables;

// The two lists add up: a code passes when either holds it, so "03" fails against "01/02/" alone
// and passes once "03/" is chosen. Codes are compared whole and in order ("10" is not "01"), while
// a trailing blank doesn't count ("1 " matches "1/").
TEST(DepartmentTablesTest, GroupFilterTest)
{
    struct Case
    {
        QString code, workstation, chosen;
        bool passes;
    } cases[] = {
        {"02", "01/02/", "", true},
        {"03", "01/02/", "", false},
        {"03", "01/02/", "03/", true},
        {"03", "", "01/03/", true},
        // A blank group code belongs to no chosen group.
        {"  ", "", "01/", false},
        {"  ", "  /", "", true},
        {"1 ", "", "1/", true},
        {"10", "", "01/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DT::groupPasses(c.code, c.workstation, c.chosen), c.passes)
            << c.code.toStdString() << " in " << c.workstation.toStdString() << " / " << c.chosen.toStdString();
}

class DepartmentTablesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The columns are name, department code, group code and mark. Records 1 and 3 are marked,
        // two departments share group 02, and the last has no group; the counts and strings
        // expected below rest on this.
        ASSERT_TRUE(writeTable(tmp.path(), "POD.DBF", podFields(),
                               {{"Бухгалтерия", "01", "01", "1"},
                                {"Цех", "02", "02", ""},
                                {"Склад", "03", "02", "1"},
                                {"Охрана", "04", "", ""}}));
        ASSERT_TRUE(writeTable(tmp.path(), "DANN.DBF", dannFields(),
                               {{1, "Иванов", "02", "02", "Цех", "R"},
                                {2, "Петров", "02", "02", "Цех", "Y"},
                                {3, "Сидоров", "02", "02", "Цех", "A"},
                                {4, "Козлов", "03", "02", "Склад", "R"}}));
    }
    TempDir tmp;
};

TEST_F(DepartmentTablesFixture, FilterShowsOnlyPassingGroups)
{
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "POD.DBF"));
    QString error;
    ASSERT_TRUE(DT::applyGroupFilter(t, "", "02/", &error)) << error.toStdString();
    EXPECT_EQ(t.recordCount(), 2);
    // Each call replaces the filter before it: the count goes from 2 to 0 and then to 3, one row
    // of group 01 plus two of group 02. The department without a group stays hidden throughout.
    ASSERT_TRUE(DT::applyGroupFilter(t, "05/", "", &error));
    EXPECT_EQ(t.recordCount(), 0);
    ASSERT_TRUE(DT::applyGroupFilter(t, "01/", "02/", &error));
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_F(DepartmentTablesFixture, MarksAndChoice)
{
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "POD.DBF"));
    QString error;
    // Two were marked: inverting leaves the other two.
    EXPECT_EQ(DT::invertAllMarks(t, &error), 2);
    EXPECT_EQ(t.recNo(), 1);
    DT::Choice c = DT::departmentChoice(t, true);
    // Each entry is the department code followed by its group code: 02 and 02 make "0202/", while
    // the blank group of the fourth row adds nothing and leaves "04/".
    EXPECT_EQ(c.codes, "0202/04/");
    EXPECT_EQ(c.names, "Цех/Охрана/");
    EXPECT_EQ(t.recNo(), 2); // on the first marked row
    // Without marks: the current row, name without "/".
    t.goToRecord(3);
    c = DT::departmentChoice(t, false);
    EXPECT_EQ(c.codes, "0302/");
    EXPECT_EQ(c.names, "Склад");
    // Record 3 lost its mark in the inversion, so the first toggle sets it (1) and the second
    // takes it off (-1). Records 2 and 4 are still marked when clearMarks() runs.
    EXPECT_EQ(DT::toggleMark(t, &error), 1);
    EXPECT_EQ(DT::toggleMark(t, &error), -1);
    ASSERT_TRUE(DT::clearMarks(t, &error));
    EXPECT_EQ(readRows(tmp.path(), "POD.DBF", {"COLOR"}), QStringList({"", "", "", ""}));
}

// Inverting every mark is one operation: a disk fault at any of its writes
// and flushes, then the next start's recovery, leaves all the marks
// inverted (and reported so) or all as they were, with a message.
TEST_F(DepartmentTablesFixture, MarksInvertedAllOrNoneAtAnyFault)
{
    const QByteArray pod = tmp.read("POD.DBF");
    const QStringList before = readRows(tmp.path(), "POD.DBF", {"COLOR"});
    const QStringList inverted{"", "1", "", "1"};
    int marked = 0;
    QString error;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            // Files left by the previous faulted run, hidden ones included, must go before the
            // table is restored, or recovery could act on an undo record that belongs to an
            // earlier run.
            for (const QString &n : QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden))
                if (n != "POD.DBF" && n != "DANN.DBF")
                    QFile::remove(tmp.file(n));
            tmp.write("POD.DBF", pod);
        },
        [&] {
            DbfTable t;
            error.clear();
            marked = t.open(tmp.path(), "POD.DBF") ? DT::invertAllMarks(t, &error) : -1;
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            (void)TableUndo::recoverAll(tmp.path()); // the next start
            const QStringList now = readRows(tmp.path(), "POD.DBF", {"COLOR"});
            // The result was reported before recovery ran, so a success must also survive
            // recovery, not merely the operation itself.
            if (marked >= 0) {
                ++figures.reportedDone;
                EXPECT_EQ(now, inverted) << fault.name;
            } else {
                ++figures.told;
                EXPECT_FALSE(error.isEmpty()) << fault.name;
                EXPECT_EQ(now, before) << fault.name << ": " << error.toStdString();
            }
        });
    figures.print("department marks inverted");
}

TEST_F(DepartmentTablesFixture, FreeCodeSkipsDeletedRows)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "POD.DBF"));
        EXPECT_TRUE(t.append()) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("B_KOD", "05")) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
        t.goToRecord(3);
        ASSERT_TRUE(t.deleteRecord());
        // The filter does not hide codes in use.
        ASSERT_TRUE(t.setFilter("BB_K='01'"));
        // Codes 01, 02, 04 and 05 are in use and 03 belongs to the deleted row, so 03 is the
        // lowest free one. Were the filter obeyed, only 01 would be seen and the answer would be
        // 02.
        EXPECT_EQ(DT::freeCode(t, "B_KOD"), "03");
    }
    QString error;
    EXPECT_EQ(DT::freeCode(tmp.path(), "POD.DBF", "B_KOD", &error), "03");
    QList<Row> full;
    // With 01 to 99 all taken no two-digit code is left, and the answer is an empty string.
    for (int i = 1; i <= 99; ++i)
        full << Row{"x", QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))};
    ASSERT_TRUE(writeTable(tmp.path(), "BPOD.DBF", bpodFields(), full));
    EXPECT_EQ(DT::freeCode(tmp.path(), "BPOD.DBF", "BB_K", &error), "");
}

TEST_F(DepartmentTablesFixture, EmployeeRowsFollowRenameAndMove)
{
    QString error;
    ASSERT_TRUE(DT::renameDepartment(tmp.path(), "02", "02", "Цех № 1", &error));
    ASSERT_TRUE(DT::moveDepartmentToGroup(tmp.path(), "03", "07", &error));
    // The rename reaches all three employees of department 02, whatever their METKA. The move
    // changes only the group of department 03's employee; the others in group 02 stay there.
    EXPECT_EQ(readRows(tmp.path(), "DANN.DBF", {"B_KOD", "BB_K", "POD", "METKA"}),
              QStringList({"02|02|Цех № 1|R", "02|02|Цех № 1|Y", "02|02|Цех № 1|A", "03|07|Склад|R"}));
    bool found = true;
    // The return value tells whether the table could be searched, and found tells the outcome:
    // nobody in group 01 is still a success, while a folder that doesn't exist is a failure with a
    // message.
    ASSERT_TRUE(DT::employeesWith(tmp.path(), "BB_K", "01", &found, &error));
    EXPECT_FALSE(found);
    ASSERT_TRUE(DT::employeesWith(tmp.path(), "B_KOD", "03", &found, &error));
    EXPECT_TRUE(found);
    EXPECT_FALSE(DT::employeesWith(tmp.path() + "/none", "B_KOD", "03", &found, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DepartmentTablesFixture, TimesheetTotalsRowAppendedOnce)
{
    EXPECT_EQ(DT::timesheetTableName("03", "2025"), "T0325.DBF");
    ASSERT_TRUE(writeTable(tmp.path(), "T0325.DBF", monthFields(), {{7, "01", "01", 12, "Иванов"}}));
    QString error;
    ASSERT_TRUE(DT::writeTimesheetTotals(tmp.path(), "T0325.DBF", "0302/0401/", &error)) << error.toStdString();
    // The second call finds the totals row and rewrites it, so one row remains, carrying the codes
    // of the last call.
    ASSERT_TRUE(DT::writeTimesheetTotals(tmp.path(), "T0325.DBF", "05", &error));
    EXPECT_EQ(readRows(tmp.path(), "T0325.DBF", {"KOD", "LK", "FIO", "B_KOD", "BB_K"}),
              QStringList({"7|12|Иванов|01|01", "99999|99999|итого:|05|05"}));
    EXPECT_FALSE(DT::writeTimesheetTotals(tmp.path(), "T0425.DBF", "0302/", &error));
}
