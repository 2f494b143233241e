#include "FreshInstallation.h"

#include "platform/db/DbfTable.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

QString twoDigitDay(int d) { return QStringLiteral("%1").arg(d, 2, 10, QChar(u'0')); }

} // namespace

// The first month on a new installation: the norms of the year are there
// from the first start, two employees are added in the card file, and the
// month's timesheet gives each the working days and hours of the norm (the
// one who starts mid-month those from his first day).
TEST_F(FreshInstallation, FirstMonthTimesheetMatchesTheNorms)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();

    // Norms of 2026 for a five-day week of eight hours, in the data folder
    // and in the working copy.
    for (const QString &folder : {data(), prog}) {
        DbfTable prod;
        ASSERT_TRUE(prod.open(folder, QStringLiteral("PROD.DBF"))) << folder.toStdString();
        ASSERT_EQ(prod.recordCount(), 1);
        prod.first();
        EXPECT_EQ(prod.text(QStringLiteral("DYEAR")), "2026");
        EXPECT_EQ(prod.text(QStringLiteral("DWEE")), "5");
        EXPECT_EQ(prod.text(QStringLiteral("DLIT")), "8");
        const std::pair<int, int> months[] = {{22, 176}, {20, 160}, {22, 176}, {22, 176}, {21, 168}, {22, 176},
                                              {23, 184}, {21, 168}, {22, 176}, {22, 176}, {21, 168}, {23, 184}};
        for (int m = 1; m <= 12; ++m) {
            EXPECT_EQ(prod.text(QStringLiteral("D") + twoDigitDay(m)), QString::number(months[m - 1].first)) << m;
            EXPECT_EQ(prod.text(QStringLiteral("H") + twoDigitDay(m)), QString::number(months[m - 1].second)) << m;
        }
    }

    // Two employees entered in the card file as a clerk enters them: one
    // there since 2020, one starting on Monday the 16th.
    departmentAndPosition();
    answerAsClerk();
    ASSERT_NO_FATAL_FAILURE(addEmployees({
        {QStringLiteral("Алиев"), QStringLiteral("Арслан"), QStringLiteral("Булатович"), 1, QDate(2020, 2, 1)},
        {QStringLiteral("Борисов"), QStringLiteral("Андрей"), QStringLiteral("Борисович"), 2, QDate(2026, 3, 16)},
    }));
    QList<int> keys;
    {
        DbfTable dann;
        ASSERT_TRUE(dann.open(data(), QStringLiteral("DANN.DBF")));
        for (dann.first(); !dann.eof(); dann.next())
            keys << int(dann.integer(QStringLiteral("KOD")));
    }
    ASSERT_EQ(keys.size(), 2) << messages.join("\n").toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("DANN.DBF"), {"LK", "FIO", "POD", "DOL", "D_DOL", "NPD", "DWEE", "DLIT", "KAL", "METKA"}, keys[0]),
              std::string("1|АЛИЕВ А.Б.|Бухгалтерия|Бухгалтер|01.02.2020|01.02.2020|5|8||R"));
    EXPECT_EQ(rowsOf(QStringLiteral("DANN.DBF"), {"LK", "FIO", "POD", "DOL", "D_DOL", "NPD", "DWEE", "DLIT", "KAL", "METKA"}, keys[1]),
              std::string("2|БОРИСОВ А.Б.|Бухгалтерия|Бухгалтер|16.03.2026|16.03.2026|5|8||R"));
    EXPECT_EQ(rowsOf(QStringLiteral("NAZN.DBF"), {"DOL", "D_DOL", "OSN", "DATA1"}, keys[1]),
              std::string("Бухгалтер|16.03.2026|2-к|16.03.2026"));

    // "Табель общий" computes the missing month first.
    messages.clear();
    main->menuItem(QStringLiteral("S_MenuTabA"))->trigger();
    settle();
    EXPECT_EQ(messages.join(u';').toStdString(), " Расчет закончен ");
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_STREQ(main->mdiArea()->subWindowList().first()->widget()->metaObject()->className(), "TFormTab");

    DbfTable tab;
    ASSERT_TRUE(tab.open(data(), QStringLiteral("T0326.DBF")));
    ASSERT_EQ(tab.recordCount(), 3); // and the totals row
    struct Expect {
        int lk;
        QString days, hours, weekends, balance, first, saturday;
    };
    const Expect expected[] = {
        {1, "22", "176", "9", "31", "B#", "B#"}, // from the 1st (a Sunday)
        {2, "12", "96", "4", "16", "", "B#"},    // from Monday the 16th
    };
    for (tab.first(); !tab.eof(); tab.next()) {
        const int lk = int(tab.integer(QStringLiteral("LK")));
        SCOPED_TRACE(lk);
        if (lk == 99999) {
            EXPECT_EQ(tab.text(QStringLiteral("R001")), "34");
            EXPECT_EQ(tab.text(QStringLiteral("H021")), "272");
            continue;
        }
        const Expect *e = lk == 1 ? &expected[0] : &expected[1];
        EXPECT_EQ(tab.text(QStringLiteral("R001")), e->days);
        EXPECT_EQ(tab.text(QStringLiteral("H021")), e->hours);
        EXPECT_EQ(tab.text(QStringLiteral("R019")), e->weekends);
        EXPECT_EQ(tab.text(QStringLiteral("R020")), e->balance);
        EXPECT_EQ(tab.text(QStringLiteral("D01")), e->first);
        EXPECT_EQ(tab.text(QStringLiteral("D21")), e->saturday);
        EXPECT_EQ(tab.text(QStringLiteral("D16")), "8");
        EXPECT_EQ(tab.text(QStringLiteral("D31")), "8");
    }
}
