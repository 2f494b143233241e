#include "FreshInstallation.h"

#include "platform/db/DbfTable.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QString dd(int d) { return QStringLiteral("%1").arg(d, 2, 10, QChar(u'0')); }

// What the card stores for a new employee when the clerk fills in the
// name and the start date and leaves the week fields at their defaults.
void fillCard(const QString &data, int kod, const QString &fam, int lk, const QDate &start)
{
    DbfTable t;
    ASSERT_TRUE(t.open(data, QStringLiteral("DANN.DBF"), OpenMode::Shared));
    for (t.first(); !t.eof(); t.next()) {
        if (t.integer(QStringLiteral("KOD")) != kod)
            continue;
        ASSERT_TRUE(t.edit());
        t.setValue(QStringLiteral("FAM"), fam);
        t.setValue(QStringLiteral("FIO"), fam + QStringLiteral(" А.Б."));
        t.setValue(QStringLiteral("LK"), qint64(lk));
        t.setValue(QStringLiteral("NPD"), start);
        t.setValue(QStringLiteral("DWEE"), QStringLiteral("5"));
        t.setValue(QStringLiteral("DLIT"), QStringLiteral("8"));
        t.setValue(QStringLiteral("KAL"), QStringLiteral("0"));
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        return;
    }
    FAIL() << "no row for key " << kod;
}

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
            EXPECT_EQ(prod.text(QStringLiteral("D") + dd(m)), QString::number(months[m - 1].first)) << m;
            EXPECT_EQ(prod.text(QStringLiteral("H") + dd(m)), QString::number(months[m - 1].second)) << m;
        }
    }

    // Two employees through the card file's "Добавить".
    main->menuItem(QStringLiteral("N7"))->trigger();
    settle();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    main->menuItem(QStringLiteral("N27"))->trigger();
    settle();
    // The card gives the request back when it closes; the list is opened
    // again for the next one.
    AddRequest = 0;
    main->S_MenuCloAlClick();
    settle();
    main->menuItem(QStringLiteral("N7"))->trigger();
    settle();
    main->menuItem(QStringLiteral("N27"))->trigger();
    settle();
    QList<int> keys;
    {
        DbfTable dann;
        ASSERT_TRUE(dann.open(data(), QStringLiteral("DANN.DBF")));
        for (dann.first(); !dann.eof(); dann.next())
            keys << int(dann.integer(QStringLiteral("KOD")));
    }
    ASSERT_EQ(keys.size(), 2) << messages.join("\n").toStdString();
    AddRequest = 0;
    main->S_MenuCloAlClick();
    settle();
    fillCard(data(), keys[0], QStringLiteral("Алиев"), 1, QDate(2020, 2, 1));
    fillCard(data(), keys[1], QStringLiteral("Борисов"), 2, QDate(2026, 3, 16));

    // "Табель общий" computes the missing month first.
    onDialog = [](QDialog *d) {
        if (!d->inherits("TFormNewTab"))
            return false;
        d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        if (d->isVisible())
            d->close();
        return true;
    };
    messages.clear();
    main->menuItem(QStringLiteral("S_MenuTabA"))->trigger();
    settle();
    EXPECT_EQ(messages, QStringList{QStringLiteral(" Расчет закончен ")});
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
