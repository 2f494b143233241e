/*
 * Checks the delete confirmation, whose answer comes back in the global ConfirmFlag. The flag
 * works in both directions: its value when the window is built picks the caption, and after the
 * window closes it holds 1 for consent and 0 for a refusal. Each test therefore sets the flag
 * before constructing the window. Where a window runs modally, an installed answerer acts on it
 * while exec() is waiting.
 */
#include "DialogTestSupport.h"
#include "shell/TFormDelete.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(TFormDeleteTest, ConfirmFlagAfterEachWayOut)
{
    ProgramFolder pf;
    struct Case {
        const char *what;
        std::function<void(QDialog *)> action;
        int flag;
    } cases[] = {
        {"delete", clickButton("BitBtnDel"), 1},
        {"keep", clickButton("BitBtnNoDel"), 0},
        {"esc", pressEscape(), 0},
        {"close box", closeBox(), 0},
        {"enter on the delete button", enterOn("BitBtnDel"), 1},
        {"enter on the keep button", enterOn("BitBtnNoDel"), 0},
        {"space on the first button", [](QDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Space); }, 0},
    };
    for (const Case &c : cases) {
        // Starting from 1 gives the refusals a meaning: the window itself has to bring the flag
        // down to 0.
        ConfirmFlag = 1; // as the relay leaves it
        answerWith(c.action);
        TFormDelete f;
        f.exec();
        EXPECT_EQ(ConfirmFlag, c.flag) << c.what;
    }
    // With no answerer installed exec() still returns, and the result counts as a refusal, so
    // nothing is deleted unasked.
    SystemWindow::setDialogAnswerer({});
    ConfirmFlag = 1;
    TFormDelete headless;
    headless.exec();
    EXPECT_EQ(ConfirmFlag, 0);
}

// The confirmation only hides when closed and stays allocated until the
// program ends; the windows that delete create it through Create().
TEST(TFormDeleteTest, StaysAllocatedHiddenAfterUse)
{
    ProgramFolder pf;
    for (auto action : {clickButton("BitBtnDel"), clickButton("BitBtnNoDel"), pressEscape(), closeBox()}) {
        ConfirmFlag = 1;
        answerWith(action);
        QPointer<TFormDelete> f = TFormDelete::Create();
        f->exec();
        // Delivers any pending deferred delete, so a window that had scheduled its own deletion
        // would be gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(f.isNull());
        EXPECT_FALSE(f->isVisible());
        EXPECT_FALSE(f->testAttribute(Qt::WA_DeleteOnClose));
    }
}

TEST(TFormDeleteTest, CaptionModes)
{
    ProgramFolder pf;
    // The blanks and the tab around the name must not reach the caption. Modes 2 and 3 show the
    // trimmed name, modes 0 and 1 leave it out.
    WorkMode = QStringLiteral("  OTCHET.FRM \t");
    struct Case {
        int flag;
        const char *caption;
    } cases[] = {{2, "Удалить столбец - OTCHET.FRM"},
                 {3, "Удалить файл - OTCHET.FRM"},
                 {1, "            Удалить ?"},
                 {0, "            Удалить ?"}};
    for (const Case &c : cases) {
        ConfirmFlag = c.flag;
        QString shown;
        // Read while the window is up; "Удалить" answers 1 whatever the mode.
        answerWith([&shown](QDialog *d) {
            shown = d->windowTitle();
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtnDel")), Qt::LeftButton);
        });
        TFormDelete f;
        f.exec();
        EXPECT_EQ(shown, QString::fromUtf8(c.caption)) << c.flag;
        EXPECT_EQ(ConfirmFlag, 1) << c.flag;
    }
    SystemWindow::setDialogAnswerer({});
    // WorkMode is global and feeds the captions of later windows.
    WorkMode.clear();
}

TEST(TFormDeleteTest, PictureAndGrab)
{
    ProgramFolder pf;
    ConfirmFlag = 0;
    {
        TFormDelete missing; // no MOUSE.JPG: shown without the picture
        EXPECT_TRUE(missing.Image1->pixmap().isNull());
    }
    QFile::copy(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/mouse.jpg"), pf.dir.file(QStringLiteral("mouse.jpg")));
    TFormDelete f; // "MOUSE.JPG" finds "mouse.jpg"
    EXPECT_FALSE(f.Image1->pixmap().isNull());
    f.show();
    // The keep button has the focus at the start, so pressing Space at once refuses the deletion.
    EXPECT_EQ(f.focusWidget(), f.BitBtnNoDel);
    EXPECT_EQ(f.width(), 228);
    grabToPng(&f, QStringLiteral("TFormDelete"));
}
