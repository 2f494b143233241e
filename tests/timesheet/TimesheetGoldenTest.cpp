// The month computation's bytes for a fixed set of cards, calendars and
// absences: the month table and every table whose marks it clears, byte
// for byte as the computation has always written them (the header's date
// of the last change left out). A change that makes any day, total, card
// value or mark differ shows here even where the other tests look at
// single values.
#include "TimesheetFixture.h"

#include "timesheet/TimesheetComputation.h"

#include <QCryptographicHash>
#include <QFile>
#include <string>

namespace {

class TimesheetGoldenTest : public TimesheetFolders
{
protected:
    // The file's bytes but the date of its last change.
    std::string digest(const QString &folder, const QString &name)
    {
        QFile f(DbfTable::tablePath(folder, name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        QByteArray bytes = f.readAll();
        if (bytes.size() > 4)
            bytes.replace(1, 3, QByteArray(3, '\0'));
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
    }

    void fixture()
    {
        FieldDefs kal = {FieldDef(S("NOM"), 'N', 3), FieldDef(S("MET"), 'N', 2), FieldDef(S("DATA"), 'D'),
                         FieldDef(S("PRAZ"), 'C', 1)};
        for (int d = 1; d <= 31; ++d)
            kal << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
        QVariantList byDay{1, QVariant(), QVariant(), S("*")}, cycle{2, 4, D(26, 2), S("")};
        for (int d = 1; d <= 31; ++d) {
            byDay << (d % 7 ? S("7.5") : S("В#"));
            cycle << QStringList{S("12"), S("12"), S("В#"), S("В#")}.at((d - 1) % 4);
        }
        table(S("KAL.DBF"), kal, {byDay, cycle});
        const char *kals[] = {"0", "0", "1", "2", " 0", "", "7"};
        const char *dlits[] = {"8", "7.5", "6", " 8", "12"};
        QList<Employee> list;
        for (int i = 1; i <= 240; ++i) {
            const bool dismissed = i % 13 == 0;
            list << Employee{i,
                             i % 37 == 0 ? "" : "Сотрудник",
                             dismissed ? "Y" : i % 17 == 0 ? "A" : "R",
                             i % 9 == 0 ? D(i % 28 + 1) : i % 23 == 0 ? D(1, 5) : QDate(),
                             dismissed ? (i % 2 ? D(i % 31 + 1) : D(20, 2)) : QDate(),
                             i % 2 ? "01" : "02",
                             i % 3 ? "5" : "6",
                             dlits[i % 5],
                             kals[i % 7],
                             i % 11 == 0 ? "" : "*"};
            const QVariant none;
            if (i % 2)
                append(S("OTP.DBF"), {i, D(i % 6 * 4 + 1), D(i % 6 * 4 + 1 + i % 5), S("*"),
                                      i % 4 == 1 ? S("учебный") : S("трудовой"), i % 4 == 1 ? S("УЧ") : S("ОТ")});
            if (i % 10 == 0)
                append(S("OTP.DBF"), {i, D(20, 2), D(i % 3 + 2), S("*"), S("отозван"), S("ОЗ")});
            if (i % 12 == 0)
                append(S("OTP.DBF"), {i, D(10, 1), D(20, 1), S("*"), S("трудовой"), S("ОТ")}); // January
            if (i % 5 == 0)
                append(S("BOLL.DBF"), {i, D(i % 4 * 7 + 1), i % 3 ? QVariant(D(i % 4 * 7 + 3)) : none, S("*")});
            if (i % 7 == 0)
                append(S("KOM.DBF"), {i, i % 2 ? D(25, 2) : D(i % 3 * 9 + 5), i % 2 ? D(3, 4) : D(i % 3 * 9 + 6),
                                      S("*")});
            if (i % 11 == 0)
                append(S("KOM.DBF"), {i, D(1, 4), D(5, 4), S("*")}); // after the month
        }
        employees(list);
    }
};

TEST_F(TimesheetGoldenTest, MonthTableAndMarksByteForByte)
{
    fixture();
    TimesheetRunOptions o;
    o.dataFolder = data;
    o.workFolder = work;
    o.periodStart = PeriodStart;
    o.department = S("all");
    const TimesheetRunResult r = TimesheetComputation(o).run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(r.computed, 150);
    EXPECT_EQ(digest(work, S("T0305.DBF")), "90d64fee7f3cba66011681dd36cc2694672b99c9");
    EXPECT_EQ(digest(data, S("DANN.DBF")), "773649aec080f67884cb71acac1108cc73881476");
    EXPECT_EQ(digest(data, S("OTP.DBF")), "bc47be8d8660d921c79640b495f69c25bd043521");
    EXPECT_EQ(digest(data, S("BOLL.DBF")), "7bb9f96c45d29c6d26b1b7557f516b26c6c18d18");
    EXPECT_EQ(digest(data, S("KOM.DBF")), "83766ea5659c92ceb066d4e18fcc029a96136ef8");
}

} // namespace
