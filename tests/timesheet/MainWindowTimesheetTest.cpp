#include "TimesheetFixture.h"

#include "shell/SetupFile.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "timesheet/TFormNewTab.h"
#include "timesheet/TimesheetWindows.h"

#include <QPushButton>
#include <QTest>

namespace {

class MainWindowTimesheet : public TimesheetFolders
{
};

// "Табель общий" on a month without a table computes it through the dialog
// and leaves it in the data folder.
TEST_F(MainWindowTimesheet, OpeningAMissingMonthComputesIt)
{
    employees({{1, "Первый", "R", QDate(), QDate()}});
    ASSERT_TRUE(WriteSetupValue(S("!l!"), S("032005")));
    setPeriod(D(1, 1, 2001)); // the settings decide
    const QString station = StationNumber;
    StationNumber = S("1");
    WorkMode = S("tav");
    RegisterTimesheetComputationWindows();
    int dialogs = 0;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *t = qobject_cast<TFormNewTab *>(d)) {
            ++dialogs;
            QTest::mouseClick(t->BitBtn2, Qt::LeftButton);
        }
    });
    {
        Tzelt_o w;
        w.Button4Click();
        EXPECT_EQ(dialogs, 1);
        w.Button4Click(); // the table is there now
        EXPECT_EQ(dialogs, 1);
    }
    SystemWindow::setDialogAnswerer({});
    WindowRegistry::unregisterWindow(S("TFormNewTab"));
    StationNumber = station;
    WorkMode.clear();
    const auto list = rows(data, S("T0305.DBF"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value(S("FIO")), S("Первый"));
    EXPECT_EQ(list[1].value(S("KOD")), S("99999"));
}

} // namespace
