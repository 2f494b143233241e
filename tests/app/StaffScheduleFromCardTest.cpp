/*
 * Leaves the chooser opened from a card's position field in three ways and checks the main window
 * after each. A pass queues a callback, then clicks the field; the callback finds the visible
 * chooser among the top-level windows and acts on it, and the checks follow. The passes share one
 * card, so the case that fills the position has to come after those expecting it empty.
 */
#include "FreshInstallation.h"

#include "personnel/TDannForm.h"
#include "personnel/TFormPoDol.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

// The staff schedule opened from the card's position gives the card back
// when it closes, however it is closed: the card is the active window of
// the main window again, with the focus in it.
TEST_F(FreshInstallation, ClosingTheStaffScheduleGivesTheCardBack)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    departmentAndPosition();
    answerAsClerk();
    main->menuItem(QStringLiteral("N7"))->trigger();
    settle();
    main->menuItem(QStringLiteral("N27"))->trigger();
    settle();
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr) << messages.join("\n").toStdString();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 2) << "the list and the card";

    enum Way { DoubleClick, Escape, CloseBox };
    struct Case {
        const char *name;
        Way way;
        const char *position; // shown after
    } cases[] = {
        {"closed by its close box", CloseBox, ""},
        {"left by Escape", Escape, ""},
        {"position chosen", DoubleClick, "Бухгалтер"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        // Queued before the click, so that it can run from the event loop while the chooser is
        // open. It captures this pass's locals by reference and so must run before the pass ends.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *chooser = qobject_cast<TFormPoDol *>(w); chooser && chooser->isVisible()) {
                    shown = true;
                    QTableView *grid = chooser->DBGrid1;
                    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
                    if (c.way == DoubleClick) {
                        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    } else if (c.way == Escape) {
                        QTest::keyClick(grid, Qt::Key_Escape);
                    } else {
                        chooser->close();
                    }
                    if (QPointer<TFormPoDol> alive = chooser; alive && alive->isVisible())
                        alive->close(); // the test fails below rather than waiting
                    return;
                }
        });
        QTest::mouseClick(card->DBEditDol, Qt::LeftButton);
        settle();
        // Without this, the cases expecting an empty position could pass with no chooser opened.
        EXPECT_TRUE(shown);
        EXPECT_EQ(card->DBEditDol->text().trimmed(), QString::fromUtf8(c.position));
        // Fatal on null, because the next check's failure message dereferences the active
        // subwindow.
        ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
        EXPECT_EQ(main->mdiArea()->activeSubWindow(), card->subWindow())
            << main->mdiArea()->activeSubWindow()->widget()->metaObject()->className();
        EXPECT_EQ(main->currentChild(), card);
        EXPECT_EQ(QApplication::activeWindow(), main.get());
        // isAncestorOf is false for the card itself, so the focus must be on a widget inside it.
        EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget())) << "the focus back in the card";
    }
}
