#include "FreshInstallation.h"

#include "personnel/TDannForm.h"
#include "support/GridReadability.h"
#include "timesheet/TFormNewTab.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

QString childClass(Tzelt_o *main)
{
    QWidget *w = main->currentChild();
    return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
}

} // namespace

// The card-file list's count follows the card: an employee saved through
// the card is counted, one added and closed unsaved is not, and cancelling
// a filter shows the count of now.
TEST_F(FreshInstallation, ListCountFollowsEmployeesSavedThroughTheCard)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    departmentAndPosition();
    answerAsClerk();
    TFormKart *card = addEmployee({QStringLiteral("Алиев"), QStringLiteral("Арслан"), QStringLiteral("Булатович"), 1,
                                   QDate(2020, 2, 1)});
    ASSERT_NE(card, nullptr);
    closeCard(card);
    auto *list = qobject_cast<TDannForm *>(main->currentChild());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->windowTitle().startsWith(" ВСЕГО - 1 чел.")) << list->windowTitle().toStdString();
    EXPECT_EQ(list->subWindow()->windowTitle(), list->windowTitle());
    // The list opened empty: its columns widen to the first saved employee,
    // not to the empty row the add showed first.
    EXPECT_EQ(CutGridTexts(list->DBGridDann), QStringList());

    // Added and closed without a save: taken out, and not counted.
    main->menuItem(QStringLiteral("N27"))->trigger();
    settle();
    ASSERT_NE(TFormKart::current(), nullptr) << childClass(main.get()).toStdString() << " AddRequest " << AddRequest
                                             << " " << messages.join("\n").toStdString();
    closeCard(TFormKart::current());
    EXPECT_TRUE(list->windowTitle().startsWith(" ВСЕГО - 1 чел.")) << list->windowTitle().toStdString();

    // A second one saved while the list is filtered to the first.
    list->DBGridDann->setFocus();
    main->menuItem(QStringLiteral("N49"))->trigger(); // exact filter on the current cell (KOD)
    settle();
    card = addEmployee({QStringLiteral("Борисов"), QStringLiteral("Андрей"), QStringLiteral("Борисович"), 2,
                        QDate(2026, 3, 16)});
    ASSERT_NE(card, nullptr);
    closeCard(card);
    main->menuItem(QStringLiteral("N30"))->trigger(); // cancel the filter
    settle();
    EXPECT_EQ(list->windowTitle(), " ВСЕГО - 2 чел.") << list->windowTitle().toStdString();
    EXPECT_EQ(list->savedCaption(), " ВСЕГО - 2 чел.");
}

// "Окна": "Следующее" and "Предыдущее" bring the other child forward, the
// card among them, and do nothing without a child window.
TEST_F(FreshInstallation, NextAndPreviousWindowBringTheCardForward)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    main->N11Click();
    main->N12Click();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    departmentAndPosition();
    answerAsClerk();
    TFormKart *card = addEmployee({QStringLiteral("Алиев"), QStringLiteral("Арслан"), QStringLiteral("Булатович"), 1,
                                   QDate(2020, 2, 1)});
    ASSERT_NE(card, nullptr);
    main->menuItem(QStringLiteral("N28"))->trigger(); // the journal as a third window
    settle();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 3);
    ASSERT_EQ(childClass(main.get()), "TFormJDoc");
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        main->menuItem(QStringLiteral("N11"))->trigger();
        settle();
        order << childClass(main.get());
        QMdiSubWindow *active = main->mdiArea()->activeSubWindow();
        ASSERT_NE(active, nullptr);
        // In front of the others, not only active.
        EXPECT_EQ(main->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), active);
    }
    EXPECT_EQ(order, QStringList({"TDannForm", "TFormKart", "TFormJDoc"}));
    main->menuItem(QStringLiteral("N12"))->trigger();
    settle();
    EXPECT_EQ(childClass(main.get()), "TFormKart");
    EXPECT_EQ(main->mdiArea()->subWindowList(QMdiArea::StackingOrder).last()->widget(), card);
}

// "Табеля" -> "Создать" for a month without a timesheet opens the
// computation at once (nothing to lose, so no question); the computed
// table reaches the data folder. A view-only workstation computes nothing.
TEST_F(FreshInstallation, CreateComputesAMissingTimesheet)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    const QString shared = data() + QStringLiteral("/T0326.DBF");
    ASSERT_FALSE(QFileInfo::exists(shared));

    const QString station = StationNumber;
    StationNumber.clear();
    main->menuItem(QStringLiteral("S_MenuRTab"))->trigger();
    settle();
    EXPECT_EQ(messages, QStringList({" Режим для только просмотра "}));
    StationNumber = station;

    messages.clear();
    dialogs.clear();
    main->menuItem(QStringLiteral("S_MenuRTab"))->trigger();
    settle();
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("\n").toStdString(); // no question
    TFormNewTab *computation = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TFormNewTab *>(w); t && t->isVisible())
            computation = t;
    ASSERT_NE(computation, nullptr);
    EXPECT_FALSE(computation->isModal());
    QTest::mouseClick(computation->BitBtn2, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages, QStringList({" Расчет закончен "}));
    EXPECT_TRUE(QFileInfo::exists(shared));

    // Now that it exists, the command asks first; a refusal keeps it.
    messages.clear();
    onDialog = [](QDialog *d) {
        if (d->inherits("TFormVopr")) {
            d->findChild<QAbstractButton *>(QStringLiteral("BitBtn2"))->click();
            return true;
        }
        return false;
    };
    main->menuItem(QStringLiteral("S_MenuRTab"))->trigger();
    settle();
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_TRUE(dialogs.last().contains("Табель T0326 уже расчитан")) << dialogs.last().toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TFormNewTab *>(w) && w->isVisible());
    EXPECT_TRUE(messages.isEmpty());
}
