/*
 * Exercises the question window in two ways: through AskQuestion, which shows it and returns a
 * numeric answer, and by constructing TFormVopr directly to inspect its picture, layout and words.
 * The form takes its content from shared globals such as DialogLine1, DialogPicture,
 * InterfaceLanguage and InterfaceFontSize, so a test sets them before it constructs the form. The
 * answer comes back twice, as the return value and in DialogAnswer. The last two tests also save
 * an image of the window.
 */
#include "DialogTestSupport.h"
#include "shell/TFormVopr.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(TFormVoprTest, AnswersByButtonEscAndCloseBox)
{
    ProgramFolder pf;
    struct Case {
        const char *what;
        std::function<void(QDialog *)> action;
        // Confirming gives 1 and refusing gives 2, while the close box gives 0. Esc counts as a
        // refusal, so it must not be merged with the close box.
        int answer;
    } cases[] = {
        {"confirm", clickButton("BitBtn1"), 1},
        {"refuse", clickButton("BitBtn2"), 2},
        {"esc", pressEscape(), 2},
        {"close box", closeBox(), 0},
        {"space on the focused refuse button", [](QDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Space); }, 2},
        {"enter on the refuse button", enterOn("BitBtn2"), 2},
        {"enter on the confirm button", enterOn("BitBtn1"), 1},
    };
    for (const Case &c : cases) {
        // 9 is no valid answer, so a value left by the previous case cannot pass. Several
        // neighbouring cases expect 2 and would otherwise hide a missing assignment.
        DialogAnswer = 9;
        // The action has to be arranged first, because the test gets no control back until
        // AskQuestion returns.
        answerWith(c.action);
        EXPECT_EQ(AskQuestion(QStringLiteral("Удалить запись?"), QStringLiteral("б"), QString(), QString()), c.answer) << c.what;
        EXPECT_EQ(DialogAnswer, c.answer) << c.what;
    }
    // The lines stay after the window is gone.
    EXPECT_EQ(DialogLine1, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(DialogLine2, QStringLiteral("б"));
}

TEST(TFormVoprTest, HeadlessWithoutAnswererDoesNotWait)
{
    ProgramFolder pf;
    // No answerWith call precedes this one, so nothing will press a button; the result is the same
    // 0 that the close box gives.
    EXPECT_EQ(AskQuestion(QStringLiteral("?"), QString(), QString(), QString()), 0);
}

TEST(TFormVoprTest, PictureFallsBackToMouseJpg)
{
    ProgramFolder pf;
    answerWith(closeBox());
    AskQuestion(QString(), QString(), QString(), QString());
    EXPECT_EQ(DialogPicture, QStringLiteral("mouse.jpg"));
    AskQuestion(QString(), QString(), QString(), QStringLiteral("nothere.jpg"));
    EXPECT_EQ(DialogPicture, QStringLiteral("mouse.jpg"));
    pf.picture(QStringLiteral("own.png"));
    AskQuestion(QString(), QString(), QString(), QStringLiteral("OWN.PNG")); // letter case does not matter
    // The name stays as the caller spelled it, although the file on disk is own.png.
    EXPECT_EQ(DialogPicture, QStringLiteral("OWN.PNG"));

    // Without mouse.jpg the window still comes up, with an empty frame.
    DialogPicture.clear();
    // At this point the folder holds own.png but no mouse.jpg, so the default picture cannot be
    // loaded.
    TFormVopr empty;
    EXPECT_TRUE(empty.Image1->pixmap().isNull());
    pf.picture(QStringLiteral("mouse.jpg"));
    // A second form is built because the picture is already expected right after construction,
    // without show().
    TFormVopr withPicture;
    EXPECT_FALSE(withPicture.Image1->pixmap().isNull());
}

TEST(TFormVoprTest, LayoutFollowsFontSize)
{
    ProgramFolder pf;
    struct Case {
        // The numbers hang together: at size 12 the buttons grow from 130 and 120 to 156 and 144
        // (times 12/10). With the first button at x 154 and a gap of 10, the second starts at 154
        // + 156 + 10 = 320, the panel is 156 + 144 + 10 = 310 wide, and the window is 154 + 310 +
        // 10 = 474.
        int size, b1, b2, b2left, panel, width;
    } cases[] = {{10, 130, 120, 294, 260, 424}, {12, 156, 144, 320, 310, 474}, {0, 130, 120, 294, 260, 424}};
    for (const Case &c : cases) {
        InterfaceFontSize = c.size;
        TFormVopr f;
        EXPECT_EQ(f.BitBtn1->width(), c.b1) << c.size;
        EXPECT_EQ(f.BitBtn2->width(), c.b2) << c.size;
        EXPECT_EQ(f.BitBtn2->x(), c.b2left) << c.size;
        EXPECT_EQ(f.Panel1->width(), c.panel) << c.size;
        EXPECT_EQ(f.Panel3->width(), c.panel) << c.size;
        EXPECT_EQ(f.outerWidth(), c.width) << c.size;
        // Size 0 falls back to a 10 point font, which is why its row repeats the widths of size
        // 10.
        EXPECT_EQ(f.font().pointSize(), c.size ? c.size : 10);
    }
}

// A line longer than the design width is shown whole: its panel and the
// window widen, the buttons stay where they stand.
TEST(TFormVoprTest, ALongLineWidensTheWindow)
{
    ProgramFolder pf;
    const QString longLine = QStringLiteral("Ручные изменения строки будут потеряны, все до одного");
    DialogLine1 = QStringLiteral("Табель T1226: КОНСТАНТИНОПОЛЬСКИЙ И.И.");
    DialogLine2 = longLine;
    DialogLine3 = QStringLiteral(" Продолжить новый расчет? ");
    TFormVopr f;
    f.show();
    // Measured with the label's own font, so the check holds whatever font the machine supplies.
    const QFontMetrics m(f.Label2->font());
    EXPECT_GE(f.Label2->width(), m.horizontalAdvance(longLine));
    EXPECT_GE(f.Label1->width(), m.horizontalAdvance(DialogLine1));
    EXPECT_EQ(f.Panel1->width(), f.Panel2->width());
    EXPECT_LE(f.Panel2->geometry().right(), f.width());
    EXPECT_EQ(f.BitBtn1->x(), 154);
    EXPECT_EQ(f.Label2->text(), longLine);
    // Short lines keep the design layout.
    DialogLine1 = QStringLiteral("?");
    DialogLine2.clear();
    DialogLine3.clear();
    TFormVopr shortOne;
    // Written with the buttons' own widths instead of 260, so it holds at any font size.
    EXPECT_EQ(shortOne.Panel1->width(), shortOne.BitBtn1->width() + shortOne.BitBtn2->width() + 10);
}

TEST(TFormVoprTest, WordsOfTheThreeLanguages)
{
    ProgramFolder pf;
    struct Case {
        // An unknown code such as "X" gets the same Russian words as an empty one. The padding
        // spaces around the Russian button texts are part of the comparison.
        const char *lang, *caption, *ok, *cancel;
    } cases[] = {
        {"", "Выбор ответа", "  Подтвердить  ", "  Отказаться  "},
        {"E", "Question", "OK", "Cancel"},
        {"U", "Жавоб", "Ха", "Иук"},
        {"X", "Выбор ответа", "  Подтвердить  ", "  Отказаться  "},
    };
    for (const Case &c : cases) {
        InterfaceLanguage = QString::fromUtf8(c.lang);
        TFormVopr f;
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(f.BitBtn1->text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(f.BitBtn2->text(), QString::fromUtf8(c.cancel));
    }
}

TEST(TFormVoprTest, Grab)
{
    ProgramFolder pf;
    pf.picture(QStringLiteral("mouse.jpg"));
    DialogLine1 = QStringLiteral("Сохранить изменения");
    DialogLine2 = QStringLiteral("в карточке сотрудника?");
    DialogLine3 = QString();
    DialogPicture.clear();
    TFormVopr f;
    f.show();
    // The refusing button has the focus at the start, so a stray Space or Enter does not confirm.
    EXPECT_EQ(f.focusWidget(), f.BitBtn2);
    EXPECT_FALSE(grabToPng(&f, QStringLiteral("TFormVopr")).isEmpty());
}

TEST(TFormVoprTest, GrabUzbekAtSize12)
{
    ProgramFolder pf;
    QFile::copy(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/mouse.jpg"), pf.dir.file(QStringLiteral("mouse.jpg")));
    InterfaceLanguage = QStringLiteral("U");
    InterfaceFontSize = 12;
    DialogLine1 = QStringLiteral("Ёзувни ўчирасизми?");
    DialogLine2 = QStringLiteral("Иванов Иван Иванович");
    DialogLine3 = QStringLiteral("Бухгалтерия");
    DialogPicture.clear();
    TFormVopr f;
    f.show();
    // The same width as in the size 12 layout row: these lines are short enough not to widen the
    // window.
    EXPECT_EQ(f.width(), 474);
    grabToPng(&f, QStringLiteral("TFormVopr_U12"));
}
