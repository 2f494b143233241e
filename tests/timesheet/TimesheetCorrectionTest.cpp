#include "TimesheetFixture.h"

#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "timesheet/TimesheetCorrection.h"

namespace {

class TimesheetCorrectionTest : public TimesheetFolders
{
protected:
    // November 2004: 30 days, beginning on a Monday.
    void SetUp() override
    {
        // Comes first because it creates the data folder and sets March 2005, which the next line
        // replaces.
        TimesheetFolders::SetUp();
        setPeriod(QDate(2004, 11, 1));
        QString error;
        const auto defs = MonthTableColumns(DefaultTimesheetRows(), PeriodStart, &error);
        ASSERT_TRUE(defs.has_value()) << error.toStdString();
        ASSERT_TRUE(DbfTable::create(data, S("T1104.DBF"), *defs, TableFormat::FoxPro, &error));
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("T1104.DBF")));
        // A failed ASSERT in here leaves only the lambda, so SetUp() would go on to the next row.
        auto row = [&](qint64 kod, const QString &fio, const QString &bKod) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(S("KOD"), kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(S("LK"), kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(S("FIO"), fio)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(S("B_KOD"), bKod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(S("D01"), S("8"))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(S("R001"), S("1"))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        };
        row(1, S("Старый"), S("01"));
        row(99999, S("итого:"), QString());
    }
    // Opens the file anew on each call, so it shows what the correction left there; an empty hash
    // means no such row.
    QHash<QString, QString> row(qint64 kod) { return rowOf(data, S("T1104.DBF"), kod); }
};

TEST_F(TimesheetCorrectionTest, BringsTheListUpToDate)
{
    const QDate n = QDate(2004, 11, 1);
    // The start dates probe both ends of the month: the 30th is its last day and still gives a
    // row, 1 December is one day too late. Code 1 differs from its stored row in name and
    // department.
    employees({{1, "Старый Новый", "R", QDate(2004, 1, 1), QDate(2004, 1, 1), "02"},
               {2, "Начал 10-го", "R", n.addDays(9), n.addDays(9)},
               {3, "Раньше месяца", "R", QDate(2004, 5, 1), QDate(2004, 5, 1)},
               {4, "После месяца", "R", QDate(2004, 12, 1), QDate(2004, 12, 1)},
               {5, "В последний день", "R", QDate(2004, 11, 30), QDate(2004, 11, 30)},
               {6, "Давно уволен", "Y", QDate(2000, 1, 1), QDate(2001, 1, 1)},
               {7, "В архиве", "A", QDate(2000, 1, 1), QDate(2001, 1, 1)},
               {8, "", "R", QDate(), QDate()}});
    {
        // The empty card: LK 0 and no name.
        DbfTable d;
        ASSERT_TRUE(d.open(data, S("DANN.DBF")));
        // employees() writes the cards in list order, so the last record is code 8. Its LK was
        // written as 18, hence the edit to 0.
        d.last();
        ASSERT_TRUE(d.edit());
        EXPECT_TRUE(d.setValue(S("LK"), 0)) << d.errorText().toStdString();
        ASSERT_TRUE(d.post());
    }
    QString error;
    ASSERT_TRUE(CorrectTimesheetLists(DataPath, PeriodStart, &error)) << error.toStdString();

    // Moved to another department: new codes, the days kept.
    EXPECT_EQ(row(1).value(S("B_KOD")), S("02"));
    EXPECT_EQ(row(1).value(S("FIO")), S("Старый Новый"));
    // The stored total of 1 shows the row was not computed again: code 3, also employed all month
    // on the same default week, gets 22.
    EXPECT_EQ(row(1).value(S("D01")), S("8"));
    EXPECT_EQ(row(1).value(S("R001")), S("1"));
    // Working days from Wednesday the 10th: 3 + 5 + 5 + 2 = 15. A whole month gives 4 * 5 + 2 =
    // 22, and none of the fixture's holidays falls in November.
    EXPECT_EQ(row(2).value(S("R001")), S("15")); // five-day week from the 10th
    EXPECT_EQ(row(3).value(S("R001")), S("22")); // the whole month
    EXPECT_EQ(row(3).value(S("LK")), S("13"));
    EXPECT_TRUE(row(4).isEmpty());
    EXPECT_FALSE(row(5).isEmpty());
    EXPECT_FALSE(row(6).isEmpty());
    EXPECT_TRUE(row(7).isEmpty());
    EXPECT_TRUE(row(99999).isEmpty()); // until a timesheet window opens it
    const auto cards = rows(data, S("DANN.DBF"));
    // Eight cards were written and only the empty one is removed; the archived card stays although
    // it gets no row.
    EXPECT_EQ(cards.size(), 7);
    for (const auto &c : cards)
        EXPECT_NE(c.value(S("KOD")), S("8"));
}

TEST_F(TimesheetCorrectionTest, LockedOrMissingMonthChangesNothing)
{
    employees({{2, "Новый", "R", QDate(), QDate()}});
    {
        // An open handle on the month table is enough to make the correction refuse; the block
        // releases it before the rows are read below.
        DbfTable held;
        ASSERT_TRUE(held.open(data, S("T1104.DBF")));
        QString error;
        EXPECT_FALSE(CorrectTimesheetLists(DataPath, PeriodStart, &error));
        EXPECT_EQ(error, S(" База Табель блокирована "));
    }
    EXPECT_TRUE(row(2).isEmpty());
    EXPECT_FALSE(row(99999).isEmpty());

    // The main window's item: no month table yet opens the computation.
    setPeriod(QDate(2004, 12, 1));
    int dialogs = 0;
    WindowRegistry::registerWindow(S("TFormNewTab"), [&](QWidget *) -> QWidget * {
        ++dialogs;
        return nullptr;
    });
    RegisterTimesheetCorrection();
    {
        Tzelt_o w;
        w.korspClick();
        setPeriod(QDate(2004, 11, 1));
        w.korspClick();
    }
    // Unregistered before the checks, since a failing ASSERT would return early and leave both
    // entries for later tests.
    WindowRegistry::unregisterWindow(S("TFormNewTab"));
    WindowRegistry::unregisterWindow(S("Tzelt_o.korspClick"));
    // Only the December click opened the dialog; the November one found T1104.DBF and ran the
    // correction.
    EXPECT_EQ(dialogs, 1);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), S(" Корректировка закончена "));
    EXPECT_FALSE(row(2).isEmpty());
}

} // namespace
