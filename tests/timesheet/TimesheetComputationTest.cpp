/*
 * Runs the month timesheet computation over small DBF tables made for each test and reads back
 * what it left on disk. A run takes cards, absences, calendars and the column dictionary from the
 * data folder, writes one row per computed employee plus a totals row to the month's table in the
 * working folder, and clears the marks of what it has gone through. The hand-over is a separate
 * step that copies the finished table to the data folder, where the next run deletes it first. The
 * tests share the period, the two folders and a few global settings, so a test sets up its cards
 * before it runs anything. Unless a test sets another period, the month is March 2005, which
 * begins on a Tuesday and has its holiday on the 8th.
 */
#include "TimesheetFixture.h"

#include "platform/os/DiskIo.h"
#include "platform/os/PathResolver.h"
#include "shell/DocumentRunner.h"
#include "timesheet/TimesheetComputation.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <optional>

namespace {

// Adds to the folder fixture the short forms the tests use: a run with default options, the keys
// of the computed rows in table order, and the mark of one record.
class TimesheetComputationTest : public TimesheetFolders
{
protected:
    // The period is read from the fixture at each call, so a test that changes it must ask for new
    // options; a computation built earlier keeps the old month.
    TimesheetRunOptions options(const QString &department = QStringLiteral("all"))
    {
        TimesheetRunOptions o;
        o.dataFolder = data;
        o.workFolder = work;
        o.periodStart = PeriodStart;
        o.department = department;
        return o;
    }
    // Each call builds a new computation, so nothing passes from one run to the next except
    // through the tables on disk.
    TimesheetRunResult run(const QString &department = QStringLiteral("all"))
    {
        TimesheetComputation c(options(department));
        return c.run();
    }
    // The table name is fixed to March 2005, so this helper does not serve a test that moves the
    // period. The totals row is included under its key 99999.
    QStringList kods(const QString &folder)
    {
        QStringList out;
        for (const auto &r : rows(folder, QStringLiteral("T0305.DBF")))
            out << r.value(QStringLiteral("KOD"));
        return out;
    }
    // Rows count from 0 in record order. An index past the end also gives an empty string, the
    // same as a cleared mark, so the index has to be one that exists.
    QString mark(const QString &table, int row)
    {
        return rows(data, table).value(row).value(QStringLiteral("MET_T"));
    }
};

TEST_F(TimesheetComputationTest, WhoIsComputed)
{
    employees({
        {1, "Иванов И.И.", "R", QDate(), QDate()},
        {2, "Уволен раньше", "Y", QDate(), D(28, 2)},
        {3, "Уволен первого", "Y", QDate(), D(1)},
        {4, "Придёт в апреле", "R", D(1, 4), QDate()},
        {5, "Пришёл 15-го", "R", D(15), QDate()},
        {6, "", "R", QDate(), QDate()},
        {7, "Архивный", "A", QDate(), QDate()},
        {8, "Иной статус", "X", QDate(), QDate()},
    });
    const TimesheetRunResult r = run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Eight cards less the one with status A make seven. Three of these get a row: 2 left on 28
    // February, 4 starts on 1 April, 6 has no name and 8 has a status that is not computed.
    EXPECT_EQ(r.employees, 7);
    EXPECT_EQ(r.computed, 3);
    EXPECT_EQ(kods(work), (QStringList{S("1"), S("3"), S("5"), S("99999")}));
    // Leaving on the 1st still counts that day as worked, so employee 3 has 8 hours on 1 March and
    // blanks after it. Employee 5 is the mirror case: blank on the 14th, 8 hours from the 15th,
    // his first day.
    EXPECT_EQ(days(rowOf(work, S("T0305.DBF"), 3), 1, 3), S("8||"));
    EXPECT_EQ(days(rowOf(work, S("T0305.DBF"), 5), 14, 16), S("|8|8"));
    // Every employee gone through loses the mark; the archive keeps it.
    const QStringList marks = [&] {
        QStringList m;
        for (int i = 0; i < 8; ++i)
            m << mark(S("DANN.DBF"), i);
        return m;
    }();
    // The marks of cards 2, 4, 6 and 8 are cleared although they get no row: a card passed over
    // counts as dealt with. Only index 6, the archived card, keeps its asterisk.
    EXPECT_EQ(marks, (QStringList{"", "", "", "", "", "", "*", ""}));
}

TEST_F(TimesheetComputationTest, TableColumnsRowsAndTotals)
{
    employees({{1, "Иванов И.И.", "R", QDate(), QDate()}});
    // The 14th to the 18th runs from Monday to Friday, so the vacation takes exactly five working
    // days and no weekend.
    append(S("OTP.DBF"), {1, D(14), D(18), S("*"), S("трудовой"), S("ОТ")});
    append(S("OTP.DBF"), {2, D(14), D(18), S("*"), S("трудовой"), S("ОТ")}); // another employee
    const TimesheetRunResult r = run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.tableBuilt);
    DbfTable t;
    ASSERT_TRUE(t.open(work, S("T0305.DBF")));
    QStringList names;
    for (const FieldDef &f : t.fields())
        names << f.name;
    // The order of the columns is checked as well as their names: the card's fields first, then a
    // two-digit column for each day, then the totals, each named by its type letter and its number
    // in the dictionary.
    QStringList expected = {"KOD", "B_KOD", "BB_K", "NOM", "LK", "FIO"};
    for (int d = 1; d <= 31; ++d)
        expected << QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0'));
    expected << QStringList{"R001", "R002", "R003", "R004", "R006", "R007", "R019", "R020", "H021"};
    EXPECT_EQ(names, expected);
    // The table is closed before the rows are read again through the helper, and a failure to
    // close is reported with the table's own text.
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    const auto row = rowOf(work, S("T0305.DBF"), 1);
    EXPECT_EQ(row.value("FIO"), S("Иванов И.И."));
    EXPECT_EQ(row.value("LK"), S("11"));
    EXPECT_EQ(row.value("B_KOD"), S("01"));
    // Friday the 4th has full hours, the 5th and 6th are the weekend, Monday the 7th is an hour
    // short before the holiday, and the 8th is the holiday itself.
    EXPECT_EQ(days(row, 4, 8), S("8|B#|B#|7|П#"));
    // 23 weekdays, one a holiday, five of vacation; the 7th and (before the
    // holiday on 1 April) the 31st have 7 hours.
    EXPECT_EQ(row.value("R001"), S("17"));
    EXPECT_EQ(row.value("R002"), S("5"));
    EXPECT_EQ(row.value("R003"), QString());
    // Eight weekend days and the holiday make 9. With 17 days worked and 5 of vacation the balance
    // in R020 comes to 31, the length of the month.
    EXPECT_EQ(row.value("R019"), S("9"));
    EXPECT_EQ(row.value("R020"), S("31"));
    // 17 days of 8 hours give 136; the two shortened days, the 7th and the 31st, take off an hour
    // each, which leaves 134.
    EXPECT_EQ(row.value("H021"), S("134"));
    EXPECT_EQ(mark(S("OTP.DBF"), 0), QString());
    // The second vacation belongs to key 2, which has no card here. No employee is gone through
    // for it, so its mark stays.
    EXPECT_EQ(mark(S("OTP.DBF"), 1), S("*"));

    // Exactly one totals row, empty but for its key, number and name.
    int totals = 0;
    for (const auto &rr : rows(work, S("T0305.DBF"))) {
        if (rr.value("KOD") != u"99999")
            continue;
        ++totals;
        EXPECT_EQ(rr.value("LK"), S("99999"));
        EXPECT_EQ(rr.value("FIO"), S("итого:"));
        EXPECT_EQ(rr.value("D01"), QString());
        EXPECT_EQ(rr.value("R001"), QString());
    }
    EXPECT_EQ(totals, 1);
}

TEST_F(TimesheetComputationTest, DayColumnsFollowTheMonthLength)
{
    employees({{1, "Иванов И.И.", "R", QDate(), QDate()}});
    // The cases cover February in a leap year, in a common year and in 2000, a century year that
    // is a leap year, and one month of 30 days. The file name is the two-digit month followed by
    // the two-digit year.
    struct Case { QDate start; const char *name; int days; } cases[] = {
        {QDate(2004, 2, 1), "T0204.DBF", 29}, {QDate(2005, 2, 1), "T0205.DBF", 28},
        {QDate(2005, 4, 1), "T0405.DBF", 30}, {QDate(2000, 2, 1), "T0200.DBF", 29},
    };
    for (const auto &c : cases) {
        setPeriod(c.start);
        ASSERT_TRUE(run().ok);
        DbfTable t;
        ASSERT_TRUE(t.open(work, S(c.name)));
        // Both sides of the limit are checked: the last day has its column and the day after it
        // has none. For February 2004 that means D29 is there and D30 is not.
        EXPECT_GE(t.fieldIndex(QStringLiteral("D%1").arg(c.days)), 0) << c.name;
        EXPECT_LT(t.fieldIndex(QStringLiteral("D%1").arg(c.days + 1)), 0) << c.name;
    }
}

TEST_F(TimesheetComputationTest, DepartmentAndStop)
{
    employees({
        {1, "Первый", "R", QDate(), QDate(), "01"},
        {2, "Второй", "R", QDate(), QDate(), "02"},
        {3, "Третий", "R", QDate(), QDate(), "02"},
    });
    EXPECT_TRUE(DepartmentExists(data, S("02")));
    // No card has the department 02x, yet it is found: what follows the two-character code does
    // not prevent the match.
    EXPECT_TRUE(DepartmentExists(data, S("02x")));
    EXPECT_FALSE(DepartmentExists(data, S("99")));
    TimesheetRunOptions o = options();
    QStringList labels;
    // The callback is asked before an employee is computed. It returns true for index 0 and false
    // for index 1, so the first employee is finished and the second is not begun. The count is the
    // whole list, not what is left of it.
    o.progress = [&](int index, int count, const QString &label) {
        EXPECT_EQ(count, 3);
        labels << label;
        return index < 1;
    };
    const TimesheetRunResult r = TimesheetComputation(o).run();
    // A stop asked for by the callback is not an error: the result is ok and stopped together, and
    // the totals row is still written after the rows already made.
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(kods(work), (QStringList{"1", "99999"}));
    // The label is in fixed columns: the number filled to 5 characters, then the name, whose 6
    // letters and 21 spaces make 27.
    EXPECT_EQ(labels.first(), S("11   Первый") + QString(21, u' '));
    // The employee before whom it stopped keeps his mark.
    EXPECT_EQ(mark(S("DANN.DBF"), 0), QString());
    EXPECT_EQ(mark(S("DANN.DBF"), 1), S("*"));

    ASSERT_TRUE(run(S("02")).ok);
    // The row of employee 1 from the stopped run is gone, so a run for one department starts the
    // working table afresh and does not add to it.
    EXPECT_EQ(kods(work), (QStringList{"2", "3", "99999"}));
}

TEST_F(TimesheetComputationTest, HandOverReplacesTheSharedTable)
{
    employees({{1, "Иванов И.И.", "R", QDate(), QDate()}});
    ASSERT_TRUE(run().ok);
    // This object never runs. The hand-over finds the table through the folders and the period in
    // its options, so it can copy what another object computed.
    TimesheetComputation c(options());
    ASSERT_TRUE(c.handOver());
    QFile a(DbfTable::tablePath(work, S("T0305.DBF"))), b(DbfTable::tablePath(data, S("T0305.DBF")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // A new computation deletes the shared table at its start.
    ASSERT_TRUE(run().ok);
    EXPECT_FALSE(QFileInfo::exists(DbfTable::tablePath(data, S("T0305.DBF"))));
    ASSERT_TRUE(c.handOver());
    // Nothing in the working folder: nothing copied.
    QFile::remove(DbfTable::tablePath(work, S("T0305.DBF")));
    // The shared table must outlive a refused hand-over: the missing working table has to be
    // noticed before the old copy is touched.
    EXPECT_FALSE(c.handOver());
    EXPECT_TRUE(QFileInfo::exists(DbfTable::tablePath(data, S("T0305.DBF"))));
}

// A data folder that cannot be written is told as such, not as a table in
// use elsewhere; the shared table keeps what it held. Root writes through a
// chmod, so the refusal is injected in the disk layer.
TEST_F(TimesheetComputationTest, HandOverToAFolderThatCannotBeWrittenSaysWhy)
{
    employees({{1, "Иванов И.И.", "R", QDate(), QDate()}});
    ASSERT_TRUE(run().ok);
    TimesheetComputation c(options());
    ASSERT_TRUE(c.handOver());
    const QString shared = DbfTable::tablePath(data, S("T0305.DBF"));
    QFile f(shared);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The earlier hand-over has put a good table in place; its bytes are kept here to prove that a
    // refused one does not cut or replace it.
    const QByteArray before = f.readAll();
    f.close();
    const struct { int error; const char *says; } cases[] = {{EACCES, "нет права на запись"},
                                                            {EROFS, "диск доступен только для чтения"},
                                                            {ENOSPC, "нет места на диске"}};
    for (const auto &k : cases) {
        // Creating and writing both fail, and a sticky plan goes on failing after the first
        // refusal, so a second attempt within the hand-over cannot succeed unnoticed.
        DiskIo::FaultPlan plan;
        plan.calls = DiskIo::FaultPlan::Create | DiskIo::FaultPlan::Write;
        plan.error = k.error;
        plan.sticky = true;
        DiskIo::setFaultPlan(&plan);
        QString error;
        const bool handed = c.handOver(&error);
        // The disk layer holds a pointer to a local plan, so it is taken out before the plan goes
        // out of scope and before the results are checked.
        DiskIo::setFaultPlan(nullptr);
        EXPECT_FALSE(handed);
        // The text must give the reason that fits the error code and must also name the folder, so
        // that the user knows which disk or directory to look at.
        EXPECT_TRUE(error.contains(S(k.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(data)) << error.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
    }
}

// The month's timesheet computed and handed over with a disk failing at
// each write or flush call in turn: the cards keep every employee, each
// timesheet table there opens whole, the shared one is the whole month
// or none, and what is not done is told.
TEST_F(TimesheetComputationTest, AFailingDiskLeavesEveryTableWholeAndIsTold)
{
    const QList<Employee> staff = {{1, "Иванов И.И.", "R", QDate(), QDate()},
                                   {2, "Петров П.П.", "R", QDate(), QDate()},
                                   {3, "Сидоров С.С.", "R", D(15), QDate()}};
    // The keys of a whole month, totals row included. Comparing with this list also catches a
    // table that opens well but stops short of its last rows.
    const QStringList month{S("1"), S("2"), S("3"), S("99999")};
    TimesheetRunResult r;
    bool handed = false;
    QString error;
    FaultFigures figures;
    // A table that stands opens whole; its KOD column, or nothing.
    const auto standing = [&](const QString &folder, const QString &name) -> std::optional<QStringList> {
        if (!QFileInfo::exists(DbfTable::tablePath(folder, name)))
            return std::nullopt;
        DbfTable t;
        if (!t.open(folder, name) || t.isDamaged()) {
            ++figures.unopened;
            ADD_FAILURE() << name.toStdString() << ": " << t.errorText().toStdString() << t.readOnlyReason().toStdString();
            return std::nullopt;
        }
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text(QStringLiteral("KOD")).trimmed();
        return out;
    };
    // The first function restores the starting state before each fault, the second does the work
    // under the fault, and the third judges what is left on disk.
    runWithEachFault(
        [&] {
            // The tables of the previous round go together with their index files; otherwise a
            // whole month left from an earlier round could pass for the result of this one.
            for (const QString &f : {data, work})
                for (const char *ext : {".DBF", ".CDX", ".MDX"})
                    QFile::remove(f + S("/T0305") + QLatin1String(ext));
            employees(staff);
            // Messages of an earlier round would otherwise satisfy the check that this round's
            // failure was told.
            messages.clear();
        },
        [&] {
            TimesheetComputation c(options());
            r = c.run();
            error = r.error;
            // The hand-over is tried only after a good run. The error then holds the text of
            // whichever step failed, since the hand-over writes into the same string.
            handed = r.ok && c.handOver(&error);
        },
        [&](const DiskFault &, int) {
            ++figures.runs;
            if (const auto cards = standing(data, S("DANN.DBF"))) {
                figures.lost += qMax(0, int(staff.size() - cards->size()));
                EXPECT_EQ(cards->size(), staff.size());
            }
            const auto shared = standing(data, S("T0305.DBF"));
            // Called for its check alone: a working table may be missing or incomplete after a
            // fault, but if it is there it must open undamaged.
            standing(work, S("T0305.DBF"));
            if (shared)
                EXPECT_EQ(*shared, month) << "the shared month is whole or not there";
            if (handed) {
                ++figures.reportedDone;
                // Counts the worst outcome, success reported while the shared table is missing or
                // is not the whole month.
                figures.doneButNot += !shared || *shared != month;
                return;
            }
            figures.failed(error + messages.join(u'\n'));
            // A failure may be told in the returned error or in a message shown on the way; either
            // is enough, but both may not be empty.
            EXPECT_FALSE((error + messages.join(u'\n')).isEmpty()) << "a failure is told";
        });
    figures.print("month timesheet");
}

TEST_F(TimesheetComputationTest, SharedTableInUse)
{
    employees({{1, "Иванов И.И.", "R", QDate(), QDate()}, {2, "Петров П.П.", "R", QDate(), QDate()}});
    ASSERT_TRUE(run().ok);
    TimesheetComputation c(options());
    ASSERT_TRUE(c.handOver());
    // The shared table is read before it is held open, to be compared byte for byte at the end.
    const QByteArray before = [&] {
        QFile f(DbfTable::tablePath(data, S("T0305.DBF")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        DbfTable held; // a timesheet window elsewhere
        ASSERT_TRUE(held.open(data, S("T0305.DBF")));
        DepartmentGroupFilter = S("01");
        const TimesheetRunResult r = run();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // A shared table open elsewhere does not fail the run. The result says that no new table
        // was built, and the rows go into the working table that is already there.
        EXPECT_FALSE(r.tableBuilt);
        EXPECT_TRUE(r.disableAllEmployees);
        // The working table of the earlier run is computed again in place.
        EXPECT_EQ(kods(work), (QStringList{"1", "2", "99999"}));
        // The hand-over is refused for the same reason, as it would have to replace the table that
        // is being held.
        EXPECT_FALSE(c.handOver());
        // Without its working table the run has nothing to compute into, and it may not build a
        // new one while the shared table is held, so now it must fail and say so.
        QFile::remove(DbfTable::tablePath(work, S("T0305.DBF")));
        const TimesheetRunResult r2 = run();
        EXPECT_FALSE(r2.ok);
        EXPECT_FALSE(r2.error.isEmpty());
    }
    QFile f(DbfTable::tablePath(data, S("T0305.DBF")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(TimesheetComputationTest, HookScripts)
{
    employees({{1, "Иванов И.И.", "R", QDate(), QDate()}});
    QStringList ran;
    // Stands in for the form runner and only notes the file name and the mode, so the test sees
    // which script was asked for and when.
    SetFormFileRunner([&](const QString &file, int mode) {
        ran << QFileInfo(file).fileName() + u':' + QString::number(mode);
        return true;
    });
    ASSERT_TRUE(run().ok);
    EXPECT_TRUE(TimesheetComputation(options()).handOver());
    // With no script files in the folders, both the run and the hand-over succeed without calling
    // the runner.
    EXPECT_TRUE(ran.isEmpty());
    QDir(work).mkpath(S("DOCUM/FRMK"));
    QDir(work).mkpath(S("DOCUM/FRMZ"));
    // Opening for writing creates an empty file, and the temporary object closes it at once; its
    // presence is all the test needs. The second name is in lower case and must be found all the
    // same.
    QFile(work + S("/DOCUM/FRMK/TABEL_BEGIN.FRM")).open(QIODevice::WriteOnly);
    QFile(work + S("/DOCUM/FRMZ/tabel_end.frm")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(run().ok);
    // The run starts the first script and the hand-over the second. The file on disk ends in FRM,
    // while the runner is given the name ending in FRN.
    EXPECT_EQ(ran, QStringList{S("TABEL_BEGIN.FRN:0")});
    EXPECT_TRUE(TimesheetComputation(options()).handOver());
    EXPECT_EQ(ran, (QStringList{S("TABEL_BEGIN.FRN:0"), S("TABEL_END.FRN:0")}));
    // The runner refers to a local list of this test, so it is removed before that list is gone.
    SetFormFileRunner({});
}

TEST_F(TimesheetComputationTest, DictionaryRows)
{
    QList<TimesheetColumnRow> dict = DefaultTimesheetRows();
    // One row for each way a column can turn out: a date field copied from the card, a field with
    // an unknown type letter, a total not in use, a total with a trailing part in its formula, and
    // a total with an empty formula.
    dict << TimesheetColumnRow{"", "Дата приёма", "ДП", "0", "D", "NPD;D", "+"}
         << TimesheetColumnRow{"", "Неведомый тип", "НТ", "5", "D", "DLIT;X", "+"}
         << TimesheetColumnRow{"030", "Не в ходу", "НХ", "3", "R", "ОТ/", ""}
         << TimesheetColumnRow{"031", "Для редактора", "ПР", "3", "R", "ОТ/ +#", "+"}
         << TimesheetColumnRow{"032", "Пустая формула", "ПФ", "3", "R", "", "+"};
    writeDictionary(dict);
    employees({{1, "Иванов И.И.", "R", D(3), QDate()}});
    ASSERT_TRUE(run().ok);
    DbfTable t;
    ASSERT_TRUE(t.open(work, S("T0305.DBF")));
    EXPECT_EQ(t.field(t.fieldIndex(S("NPD"))).type, 'D');
    // Neither the unknown type letter nor the row without a plus in its last field stops the run;
    // such rows simply give no column.
    EXPECT_LT(t.fieldIndex(S("DLIT")), 0);
    EXPECT_LT(t.fieldIndex(S("R030")), 0);
    EXPECT_GE(t.fieldIndex(S("R031")), 0);
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    const auto row = rowOf(work, S("T0305.DBF"), 1);
    // The column is made as a date but stays blank in the employee's row, even though his card has
    // 3 March in that field.
    EXPECT_EQ(row.value("NPD"), QString());
    EXPECT_EQ(row.value("R031"), QString());

    // A data row naming a field the card file lacks stops with a message.
    dict << TimesheetColumnRow{"", "Нет поля", "НП", "5", "D", "NOSUCH;C", "+"};
    writeDictionary(dict);
    const TimesheetRunResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.indexOf(S("NOSUCH")), -1);
}

TEST_F(TimesheetComputationTest, BadCardStopsAndKeepsWhatWasWritten)
{
    employees({{1, "Первый", "R", QDate(), QDate()}, {2, "Второй", "R", QDate(), QDate(), "01", "x"},
               {3, "Третий", "R", QDate(), QDate()}});
    const TimesheetRunResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.indexOf(S("«x»")), -1);
    // The faulty card's own row is in the table but its days are blank. The third employee is not
    // reached and no totals row is written, which tells this table from one that was stopped by
    // the user.
    EXPECT_EQ(kods(work), (QStringList{"1", "2"}));
    EXPECT_EQ(days(rowOf(work, S("T0305.DBF"), 2), 1, 2), S("|"));
    // The marks cleared up to the faulty card are put back: a month that
    // was not computed to its end clears none.
    EXPECT_EQ(mark(S("DANN.DBF"), 0), S("*"));
    EXPECT_EQ(mark(S("DANN.DBF"), 1), S("*"));
    EXPECT_EQ(mark(S("DANN.DBF"), 2), S("*"));
    // No file with the extension UND may stay in the data folder once the marks are back.
    EXPECT_TRUE(QDir(data).entryList({S("*.UND")}, QDir::Files).isEmpty());
}

// Marks and rows go in batches: more employees than one batch, a card
// another user holds in edit meanwhile, cards whose mark is already empty,
// the archive, absence rows in and out of the month, and a last card with
// the first one's key (its row, written long before, is written again).
TEST_F(TimesheetComputationTest, MarksOfManyEmployeesAndTheirAbsences)
{
    constexpr int kCount = 4201;
    QList<Employee> list;
    // Every seventh card is archived and every eleventh starts with an empty mark. The last card
    // repeats key 1 with 7 hours in place of 8, so the row shows which of the two cards was
    // written last.
    for (int i = 1; i <= kCount; ++i)
        list << Employee{i == kCount ? 1 : i, "Сотрудник", i % 7 == 0 ? "A" : "R", QDate(), QDate(), "01", "5",
                         i == kCount ? "7" : "8", "0", i % 11 == 0 ? "" : "*"};
    employees(list);
    append(S("OTP.DBF"), {1, D(14), D(18), S("*"), S("трудовой"), S("ОТ")});
    append(S("OTP.DBF"), {1, D(10, 1), D(20, 1), S("*"), S("трудовой"), S("ОТ")}); // January
    append(S("OTP.DBF"), {7, D(14), D(18), S("*"), S("трудовой"), S("ОТ")});      // archive
    // This vacation begins in February and ends on 2 March. Touching the month is enough for its
    // mark to be cleared, unlike the January one above.
    append(S("OTP.DBF"), {2400, D(25, 2), D(2), S("*"), S("трудовой"), S("ОТ")});
    append(S("BOLL.DBF"), {kCount - 2, D(30), D(4, 4), S("*")});
    DbfTable editor;
    ASSERT_TRUE(editor.open(data, S("DANN.DBF")));
    // Record 1500 is neither archived nor empty to begin with, so its mark has to be cleared while
    // another table object has the record in edit.
    ASSERT_TRUE(editor.goToRecord(1500));
    ASSERT_TRUE(editor.edit());

    const TimesheetRunResult r = run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    editor.cancel();
    // 4201 cards less 600 archived make 3601. Both cards with key 1 are counted, though they share
    // one row.
    EXPECT_EQ(r.computed, kCount - kCount / 7);
    const auto cards = rows(data, S("DANN.DBF"));
    ASSERT_EQ(cards.size(), kCount);
    // An asterisk remains only on archived cards that had one: card 7 keeps it, while card 77 was
    // empty from the start.
    for (int i = 1; i <= kCount; ++i)
        ASSERT_EQ(cards[i - 1].value(S("MET_T")), i % 7 == 0 && i % 11 != 0 ? S("*") : QString()) << i;
    EXPECT_EQ(mark(S("OTP.DBF"), 0), QString());
    EXPECT_EQ(mark(S("OTP.DBF"), 1), S("*"));
    EXPECT_EQ(mark(S("OTP.DBF"), 2), S("*"));
    EXPECT_EQ(mark(S("OTP.DBF"), 3), QString());
    EXPECT_EQ(mark(S("BOLL.DBF"), 0), QString());
    EXPECT_EQ(days(rowOf(work, S("T0305.DBF"), kCount - 2), 29, 31), S("8|БЛ|БЛ"));
    // The 7 hours come from the last card, so its row has replaced the one written for the first
    // card.
    EXPECT_EQ(days(rowOf(work, S("T0305.DBF"), 1), 1, 2), S("7|7"));
    // 4200 different keys less 600 archived leave 3600 rows, and the totals row makes 3601.
    EXPECT_EQ(kods(work).size(), kCount - 1 - kCount / 7 + 1); // one row per key, and the totals
}

// A card file that can only be read stops the computation where the first
// mark is written, after the first employee, with the table's message.
TEST_F(TimesheetComputationTest, ReadOnlyCardFileStopsAtTheFirstMark)
{
    employees({{1, "Первый", "R", QDate(), QDate()}, {2, "Второй", "R", QDate(), QDate()}});
    append(S("OTP.DBF"), {1, D(14), D(18), S("*"), S("трудовой"), S("ОТ")});
    {
        // A count beyond the end: opens read-only with what is whole.
        QFile f(DbfTable::tablePath(data, S("DANN.DBF")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A DBF header keeps its record count in the four bytes from offset 4, lowest byte first.
        // E8 03 00 00 is 1000, while the file has two records.
        ASSERT_TRUE(f.seek(4));
        const char count[4] = {char(0xE8), 0x03, 0, 0};
        ASSERT_EQ(f.write(count, 4), 4);
    }
    const TimesheetRunResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.indexOf(S("только для чтения")), -1) << r.error.toStdString();
    EXPECT_EQ(r.computed, 1);
    // The first row is already in the table when the mark is refused. The second employee is not
    // computed, and there is no totals row.
    EXPECT_EQ(kods(work), (QStringList{"1"}));
    EXPECT_EQ(mark(S("OTP.DBF"), 0), S("*")); // his vacation was applied, its mark put back
}

TEST_F(TimesheetComputationTest, CalendarsFromTheTable)
{
    FieldDefs kal = {FieldDef(S("NOM"), 'N', 3), FieldDef(S("MET"), 'N', 2), FieldDef(S("DATA"), 'D'),
                     FieldDef(S("PRAZ"), 'C', 1)};
    for (int d = 1; d <= 31; ++d)
        kal << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
    // The values follow the order of the field list. The first calendar has an asterisk and 5
    // hours on each day; the second is a cycle of 3 days counted from 1 March, with only its first
    // three day columns filled.
    QVariantList first{1, QVariant(), QVariant(), S("*")}, cycle{2, 3, D(1), S("")};
    for (int d = 1; d <= 31; ++d) {
        first << S("5");
        cycle << (d <= 3 ? QStringList{S("12"), S("В#"), S("В#")}.at(d - 1) : QString());
    }
    table(S("KAL.DBF"), kal, {first, cycle});
    employees({{1, "Сменщик", "R", QDate(), QDate(), "01", "5", "8", "2"},
               {2, "Неизвестный календарь", "R", QDate(), QDate(), "01", "5", "8", "9"}});
    ASSERT_TRUE(run().ok);
    // One shift and two days off repeat from the 1st. The 7th keeps its full 12 hours, because
    // this calendar has no asterisk and the day before the holiday does not shorten it.
    EXPECT_EQ(days(rowOf(work, S("T0305.DBF"), 1), 1, 7), S("12|В#|В#|12|В#|В#|12"));
    // Calendar 9 does not exist, so the first one in the table is used: 5 hours even on Sunday the
    // 6th, an hour less on the 7th, and the holiday on the 8th.
    EXPECT_EQ(days(rowOf(work, S("T0305.DBF"), 2), 6, 9), S("5|4|П#|5"));
    EXPECT_EQ(rowOf(work, S("T0305.DBF"), 1).value("H021"), S("132")); // 11 shifts of 12 hours
}

// Cards that make the same row share its computation: every row, with its
// days and totals, is the one the employee's card, calendar and absences
// give alone.
TEST_F(TimesheetComputationTest, RowsSharedByCardsAreEachCardsOwn)
{
    FieldDefs kal = {FieldDef(S("NOM"), 'N', 3), FieldDef(S("MET"), 'N', 2), FieldDef(S("DATA"), 'D'),
                     FieldDef(S("PRAZ"), 'C', 1)};
    for (int d = 1; d <= 31; ++d)
        kal << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
    // The same two calendars are built twice, here for the direct computation and below as table
    // rows for the run. The two forms must stay equal, or the comparison would fail for a reason
    // of its own.
    WorkCalendar byDay{S("1"), QString(), QDate(), true, {}}, shifts{S("2"), S("3"), D(27, 2), false, {}};
    QVariantList first{1, QVariant(), QVariant(), S("*")}, cycle{2, 3, D(27, 2), S("")};
    for (int d = 1; d <= 31; ++d) {
        byDay.codes << (d % 7 ? S("7.5") : S("В#"));
        // The cycle starts on 27 February, so 1 March is its third day, a day off, and the first
        // shift in the month falls on the 2nd.
        shifts.codes << (d <= 3 ? QStringList{S("12"), S("В#"), S("В#")}.at(d - 1) : QString());
        first << byDay.codes.last();
        cycle << shifts.codes.last();
    }
    table(S("KAL.DBF"), kal, {first, cycle});
    WorkCalendarBook calendars;
    calendars.add(byDay);
    calendars.add(shifts);

    constexpr int kCount = 300;
    // The calendar key appears in several spellings, among them one with a leading space and an
    // empty one, so cards that are close but not identical are mixed among those that may share a
    // row.
    const char *kals[] = {"0", "0", "1", "2", " 0", ""};
    QList<Employee> list;
    QHash<qint64, EmployeeAbsences> absences;
    // Records each absence in the table the run reads and in the list given to the direct
    // computation. Only the vacation table has the two extra columns for kind and code.
    const auto absence = [&](const char *table, qint64 kod, const QDate &from, const QDate &to, const char *kind = "",
                             const char *code = "") {
        QVariantList values{kod, from.isValid() ? QVariant(from) : QVariant(), to.isValid() ? QVariant(to) : QVariant(),
                            S("*")};
        AbsenceRow r{0, from, to, S(kind), S(code)};
        if (std::strcmp(table, "OTP.DBF") == 0) {
            values << S(kind) << S(code);
            absences[kod].vacations << r;
        } else {
            (std::strcmp(table, "KOM.DBF") == 0 ? absences[kod].trips : absences[kod].sickLeaves) << r;
        }
        append(S(table), values);
    };
    // The remainders by different numbers mix dates, hours, calendars and absences, so that many
    // cards coincide in some respects and differ in one. Start and leaving dates all fall within
    // March, so all 300 employees are computed.
    for (int i = 1; i <= kCount; ++i) {
        const bool dismissed = i % 13 == 0;
        list << Employee{i, "Сотрудник", dismissed ? "Y" : "R", i % 9 == 0 ? D(i % 28 + 1) : QDate(),
                         dismissed ? D(i % 31 + 1) : QDate(), "01", i % 3 ? "5" : "6", i % 4 ? "8" : "7.5",
                         kals[i % 6]};
        if (i % 2)
            absence("OTP.DBF", i, D(i % 6 * 4 + 1), D(i % 6 * 4 + 1 + i % 5), i % 4 == 1 ? "учебный" : "трудовой",
                    i % 4 == 1 ? "УЧ" : "ОТ");
        if (i % 10 == 0)
            absence("OTP.DBF", i, D(20, 2), D(i % 3 + 2), "отозван", "ОЗ");
        // For numbers that also divide by 3 the sick leave has no end date, which puts an open
        // absence among the closed ones.
        if (i % 5 == 0)
            absence("BOLL.DBF", i, D(i % 4 * 7 + 1), i % 3 ? D(i % 4 * 7 + 3) : QDate());
        // Odd numbers get a trip from 25 February to 3 April that covers the whole month; even
        // ones get two days, such as the 5th and 6th for number 42.
        if (i % 7 == 0)
            absence("KOM.DBF", i, i % 2 ? D(25, 2) : D(i % 3 * 9 + 5), i % 2 ? D(3, 4) : D(i % 3 * 9 + 6));
        if (i % 11 == 0)
            absence("KOM.DBF", i, D(1, 4), D(5, 4)); // after the month
    }
    employees(list);

    const TimesheetRunResult r = run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.computed, kCount);
    TimesheetMonth month(D(1));
    ASSERT_TRUE(ReadTimesheetHolidays(data, &month, nullptr));
    QList<TotalColumn> totals;
    QStringList totalNames;
    for (const TimesheetColumnRow &c : DefaultTimesheetRows()) {
        const QString tip = c.tip.trimmed();
        // The same choice of total columns as in the table. The two lists grow together, so one
        // index gives both the formula and the column name.
        if (c.inUse() && (tip == u"R" || tip == u"H" || tip == u"C")) {
            totals << TotalColumn{tip, c.formul.trimmed()};
            totalNames << TotalColumnName(tip, c.tab);
        }
    }
    const auto stored = rows(work, S("T0305.DBF"));
    ASSERT_EQ(stored.size(), kCount + 1);
    for (int i = 1; i <= kCount; ++i) {
        const Employee &e = list[i - 1];
        const TimesheetCard card{i, e.npd, S(e.metka), e.dDol, S(e.dwee), S(e.dlit), S(e.kal)};
        QString error;
        // Each row is computed alone from its own card, with nothing carried over from another
        // employee, and serves as the expected value for the stored one.
        const auto alone = ComputeTimesheetRow(month, card, absences.value(i), &calendars, totals, &error);
        ASSERT_TRUE(alone) << error.toStdString();
        const auto &row = stored[i - 1];
        ASSERT_EQ(row.value(S("KOD")), QString::number(i));
        for (int d = 1; d <= 31; ++d)
            ASSERT_EQ(row.value(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0'))), alone->days.value(d - 1).trimmed())
                << i << " day " << d;
        for (int t = 0; t < totals.size(); ++t)
            if (alone->totals[t])
                ASSERT_EQ(row.value(totalNames[t]), alone->totals[t]->trimmed()) << i << " " << totalNames[t].toStdString();
    }
}

TEST_F(TimesheetComputationTest, OneRowRecalculation)
{
    employees({{1, "Иванов И.И.", "R", QDate(), QDate()}, {3, "Уволен первого", "Y", QDate(), D(1)}});
    ASSERT_TRUE(run().ok);
    ASSERT_TRUE(TimesheetComputation(options()).handOver());
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("T0305.DBF")));
        // Each row, the totals row included, gets a wrong value on the 5th. Where it is gone
        // afterwards the row was computed again, and where it remains the row was left alone.
        for (t.first(); !t.eof(); t.next()) {
            ASSERT_TRUE(t.edit());
            EXPECT_TRUE(t.setValue(S("D05"), S("X"))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    }
    QString error;
    EXPECT_TRUE(RecalculateTimesheetRow(data, PeriodStart, 3, &error)) << error.toStdString();
    const auto row = rowOf(data, S("T0305.DBF"), 3);
    // Only the 1st was worked, so the planted value on the 5th is replaced by a blank and the
    // count of days is 1.
    EXPECT_EQ(days(row, 1, 5), S("8||||"));
    EXPECT_EQ(row.value("R001"), S("1"));
    // The recalculation leaves 8 in the card's mark, whereas a run for the whole month leaves it
    // empty.
    EXPECT_EQ(mark(S("DANN.DBF"), 1), S("8"));
    // The totals row and an unknown key change nothing.
    EXPECT_TRUE(RecalculateTimesheetRow(data, PeriodStart, 99999, &error));
    EXPECT_TRUE(RecalculateTimesheetRow(data, PeriodStart, 42, &error));
    EXPECT_EQ(rowOf(data, S("T0305.DBF"), 1).value("D05"), S("X"));
    EXPECT_EQ(rowOf(data, S("T0305.DBF"), 99999).value("D05"), S("X"));
}

} // namespace

namespace {

// The balance counts days without pay: its default formula, 51 characters,
// is kept whole by a fresh dictionary and by an older one widened at the
// start-up of the main workstation; left cut, "БС" drops out.
TEST_F(TimesheetComputationTest, DaysWithoutPayCountInTheBalance)
{
    struct Case
    {
        const char *dictionary;
        const char *station; // the start-up's workstation
        const char *balance; // R020
    } cases[] = {
        {"fresh", "1", "31"},
        {"older, widened", "1", "31"},
        {"older, left cut", "2", "28"},
    };
    // The length is checked first because the test depends on it: a column of 50 characters cuts
    // exactly one from this formula.
    const QString full = DefaultTimesheetRows().value(13).formul;
    ASSERT_EQ(full.size(), 51);
    const QString saved = StationNumber;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dictionary);
        StationNumber = QString::fromLatin1(c.station);
        QFile::remove(DbfTable::tablePath(data, TimesheetDictionaryTable));
        // The working table goes too, so each case builds its columns and totals from its own
        // dictionary.
        QFile::remove(DbfTable::tablePath(work, S("T0305.DBF")));
        if (QLatin1String(c.dictionary) == QLatin1String("fresh")) {
            ASSERT_TRUE(CreateTimesheetDictionary());
        } else {
            // As an older start-up made it: the formula column 50 wide.
            QList<QVariantList> values;
            for (const TimesheetColumnRow &r : DefaultTimesheetRows())
                values << QVariantList{r.tab, r.nameL, r.nameS, r.wid, r.tip, r.formul.left(50), r.metka};
            table(TimesheetDictionaryTable,
                  {FieldDef(S("TAB"), 'C', 3), FieldDef(S("NAMEL"), 'C', 25), FieldDef(S("NAMES"), 'C', 4),
                   FieldDef(S("WID"), 'C', 2), FieldDef(S("TIP"), 'C', 1), FieldDef(S("FORMUL"), 'C', 50),
                   FieldDef(S("METKA"), 'C', 1)},
                  values);
            CreateTimesheetDictionary();
            // The result tells whether the column was widened. That happens on station 1 only; on
            // station 2 the formula stays cut.
            EXPECT_EQ(WidenTimesheetDictionary(), StationNumber == u"1");
        }
        QString error;
        const auto dictionary = ReadTimesheetDictionary(data, &error);
        ASSERT_TRUE(dictionary) << error.toStdString();
        // Ties the two outcomes together: the formula is read back whole in exactly the cases
        // where the balance is expected to be 31.
        EXPECT_EQ(dictionary->value(13).formul == full, QLatin1String(c.balance) == QLatin1String("31"));
        employees({{1, "Иванов И.И.", "R", QDate(), QDate()}});
        table(S("OTP.DBF"),
              {FieldDef(S("KOD"), 'N', 6), FieldDef(S("DATA1"), 'D'), FieldDef(S("DATA2"), 'D'), FieldDef(S("MET_T"), 'C', 1),
               FieldDef(S("OTPER"), 'C', 20), FieldDef(S("OTP_P"), 'C', 4)},
              {{1, D(14), D(16), S("*"), S("без содержания"), S("БС")}});
        const TimesheetRunResult r = run();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const auto row = rowOf(work, S("T0305.DBF"), 1);
        EXPECT_EQ(days(row, 14, 16), S("БС|БС|БС"));
        EXPECT_EQ(row.value("R006"), S("3"));
        EXPECT_EQ(row.value("R002"), QString());
        // 19 days worked, 9 days off and 3 without pay make 31. With the formula cut the last 3
        // are not counted, which leaves 28.
        EXPECT_EQ(row.value("R020"), S(c.balance)) << "every day of March has its code in the balance";
    }
    // The station number is global, so the value found at the start is put back for the tests that
    // follow.
    StationNumber = saved;
}

} // namespace
