/*
 * Checks the program's three-line message window and its one-line message box. The window reads
 * its lines from the globals DialogLine1 to DialogLine3 when it is built and derives its panels,
 * size, font style and button position from them, so a test sets the globals first and then
 * measures. ShowNotice() fills the same globals and runs the window modally. The last two tests
 * build a QMessageBox through Seams and check that its width and height fit the caption, the text
 * and the screen.
 */
#include "DialogTestSupport.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// The picture name is cleared too, because an earlier ShowNotice() leaves its own value in that
// global.
void setLines(const QString &a, const QString &b, const QString &c)
{
    DialogLine1 = a;
    DialogLine2 = b;
    DialogLine3 = c;
    DialogPicture.clear();
}
} // namespace

TEST(TFormSoobTest, ShowNoticeClosesEveryWayAndReturnsZero)
{
    ProgramFolder pf;
    for (auto action : {clickButton("BitBtn1"), pressEscape(), closeBox()}) {
        answerWith(action);
        EXPECT_EQ(ShowNotice(QStringLiteral("Готово"), QString(), QString(), QString()), 0);
    }
    // Without an answerer the call returns at once with the same 0, and the globals keep what was
    // last shown.
    SystemWindow::setDialogAnswerer({});
    EXPECT_EQ(ShowNotice(QStringLiteral("headless"), QString(), QString(), QString()), 0);
    EXPECT_EQ(DialogLine1, QStringLiteral("headless"));
    // No picture name was passed, so the default one was filled in.
    EXPECT_EQ(DialogPicture, QStringLiteral("SOOB.JPG"));
}

// The message window only hides when closed; its instances live on until
// the program ends.
TEST(TFormSoobTest, StaysAllocatedHiddenAfterUse)
{
    ProgramFolder pf;
    // Collects the message windows among all top-level widgets, which also finds the ones nobody
    // holds a pointer to.
    auto kept = [] {
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormSoob *>(w))
                found << w;
        return found;
    };
    // Earlier tests in the same process may have left windows behind, so only the growth is
    // compared.
    const qsizetype before = kept().size();
    for (auto action : {clickButton("BitBtn1"), pressEscape(), closeBox()}) {
        answerWith(action);
        ShowNotice(QStringLiteral("Готово"), QString(), QString(), QString());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget *> after = kept();
    // One window remains for each way of closing, even after the pending deletes were delivered.
    ASSERT_EQ(after.size(), before + 3);
    for (QWidget *w : after)
        EXPECT_FALSE(w->isVisible());
}

TEST(TFormSoobTest, ButtonFollowsShownPanels)
{
    ProgramFolder pf;
    struct Case {
        const char *l1, *l2, *l3;
        bool p2, p3;
        // The button moves down 32 pixels per row: 43, 75, 107. The last shown panel decides, not
        // their number, so lines one and three without line two also give 107.
        int top;
    } cases[] = {
        {"один", "", "", false, false, 43},
        {"один", "два", "", true, false, 75},
        {"один", "", "три", false, true, 107},
        {"один", "два", "три", true, true, 107},
        {"один", "\t \r\n", "", false, false, 43}, // blank by control characters too
        {"", "", "", false, false, 43},
    };
    for (const Case &c : cases) {
        setLines(QString::fromUtf8(c.l1), QString::fromUtf8(c.l2), QString::fromUtf8(c.l3));
        TFormSoob f;
        // The first panel stays shown even when its line is empty.
        EXPECT_FALSE(f.Panel1->isHidden());
        EXPECT_EQ(!f.Panel2->isHidden(), c.p2) << c.l2;
        EXPECT_EQ(!f.Panel3->isHidden(), c.p3) << c.l3;
        EXPECT_EQ(f.BitBtn1->y(), c.top);
        // The height is the button's top plus 64, but at least 133: a top of 43 would give 107 and
        // is raised to 133, while 75 gives 139 and 107 gives 171.
        EXPECT_EQ(f.outerHeight(), qMax(c.top + 24 + 40, 133));
    }
}

TEST(TFormSoobTest, WidthFollowsLongestLineAndFontSize)
{
    ProgramFolder pf;
    for (int size : {10, 12}) {
        InterfaceFontSize = size;
        setLines(QStringLiteral("короткая"), QStringLiteral("очень длинная строка сообщения"), QString());
        TFormSoob f;
        // The second line is the longest, so its width in the label's own font sets the size of
        // the whole window.
        const int w = QFontMetrics(f.Label2->font()).horizontalAdvance(DialogLine2);
        EXPECT_EQ(f.outerWidth(), 141 + w) << size;
        // Both panels take the width of the longest line, although the first text is shorter.
        EXPECT_EQ(f.Panel1->width(), w + 15);
        EXPECT_EQ(f.Panel2->width(), w + 15);
        EXPECT_EQ(f.BitBtn1->width(), 8 * size);
        // The button is centred in the space to the right of the first 105 pixels. With an outer
        // width of 345 and size 10 it is 80 wide and starts at 105 + 160 / 2 = 185.
        EXPECT_EQ(f.BitBtn1->x(), 105 + (f.outerWidth() - 105 - 8 * size) / 2);
        EXPECT_EQ(f.Label1->font().pointSize(), size);
    }
    // Three empty lines still measure one blank.
    InterfaceFontSize = 10;
    setLines(QString(), QString(), QString());
    TFormSoob empty;
    EXPECT_EQ(empty.outerWidth(), 141 + QFontMetrics(empty.Label1->font()).horizontalAdvance(QStringLiteral(" ")));
}

TEST(TFormSoobTest, GreetingStyle)
{
    ProgramFolder pf;
    // The congratulation in the second line turns on the style: both lines red and bold, the
    // second also italic, the third label unchanged.
    setLines(QStringLiteral("Иванов И.И."), QStringLiteral("Поздравляем с днём рождения!"), QString());
    TFormSoob f;
    EXPECT_TRUE(f.Label1->font().bold());
    EXPECT_FALSE(f.Label1->font().italic());
    EXPECT_TRUE(f.Label2->font().bold());
    EXPECT_TRUE(f.Label2->font().italic());
    EXPECT_EQ(f.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(f.Label2->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(f.Label3->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The same word in the first line does not turn the style on.
    setLines(QStringLiteral("Поздравляем"), QStringLiteral("обычная"), QString());
    TFormSoob plain;
    EXPECT_FALSE(plain.Label1->font().bold());
    EXPECT_NE(plain.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST(TFormSoobTest, LanguageAndCloseCaptionOfMainWindow)
{
    ProgramFolder pf;
    setLines(QStringLiteral("x"), QString(), QString());
    // Languages "E" and "U" both get the English caption, while the button word does not follow
    // the language.
    struct Case {
        const char *lang, *caption, *close;
    } cases[] = {{"", "Сообщение", "Закрыть"}, {"E", "Message", "Закрыть"}, {"U", "Message", "Закрыть"}};
    for (const Case &c : cases) {
        InterfaceLanguage = QString::fromUtf8(c.lang);
        TFormSoob f;
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.caption));
        // Without a main window the button keeps its design word.
        EXPECT_EQ(f.BitBtn1->text(), QString::fromUtf8(c.close));
    }
    InterfaceLanguage.clear();
    // The close button takes the translated caption of the Window menu item.
    QMainWindow main;
    // The message window finds this action by its object name. The language is empty again here,
    // so the English button word can only come from the action.
    auto *item = new QAction(QStringLiteral("Close"), &main);
    item->setObjectName(QStringLiteral("S_MenuClo"));
    TFormSoob f;
    EXPECT_EQ(f.BitBtn1->text(), QStringLiteral("Close"));
}

TEST(TFormSoobTest, Grab)
{
    ProgramFolder pf;
    // The picture has to be in the program folder before the window is built.
    QFile::copy(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/SOOB.JPG"), pf.dir.file(QStringLiteral("SOOB.JPG")));
    setLines(QStringLiteral("Таблица сотрудников"), QStringLiteral("успешно упакована"), QStringLiteral("Записей: 1 250"));
    TFormSoob f;
    f.show();
    EXPECT_FALSE(f.Image1->pixmap().isNull());
    grabToPng(&f, QStringLiteral("TFormSoob"));
}

// The one-line message box (the platform's message of the program) is wide
// enough for its caption even when the message is short; a long message
// widens it further and stays whole.
TEST(TFormSoobTest, OneLineMessageBoxKeepsItsCaption)
{
    // The application name is global, so it is saved here and put back at the end.
    const QString program = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("QZV-Отдел кадров"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The expected caption width is measured in the bold application font.
    const int caption = QFontMetrics(bold).horizontalAdvance(QStringLiteral("QZV-Отдел кадров"));
    int shortWidth = 0;
    for (const QString &text : {QStringLiteral(" Расчет закончен "), QString(120, u'ж')}) {
        QMessageBox box;
        Seams::buildMessageBox(box, text);
        box.show();
        // Lets the pending layout and show events run, so the width read below is the final one.
        QApplication::processEvents();
        EXPECT_EQ(box.windowTitle(), "QZV-Отдел кадров");
        EXPECT_EQ(box.text(), text);
        EXPECT_GE(box.width(), caption + 120) << text.toStdString();
        // The first pass stores the width of the short message, and the second pass compares the
        // long one with it.
        if (shortWidth == 0)
            shortWidth = box.width();
        else
            EXPECT_GT(box.width(), shortWidth);
        box.close();
    }
    QCoreApplication::setApplicationName(program);
}

// A message of more lines than the screen holds stays on the screen: a
// screenful shown, the whole text in its scrolling details, its button
// there to be pressed.
TEST(TFormSoobTest, AMessageTallerThanTheScreenStaysOnIt)
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Строка %1").arg(i);
    QMessageBox box;
    Seams::buildMessageBox(box, lines.join(u'\n'));
    box.show();
    QApplication::processEvents();
    // The available area leaves out parts reserved by the desktop, such as a task bar, and the
    // frame geometry below includes the title bar.
    const QRect room = box.screen()->availableGeometry();
    EXPECT_LE(box.frameGeometry().height(), room.height());
    EXPECT_EQ(box.detailedText(), lines.join(u'\n'));
    EXPECT_TRUE(box.text().startsWith(QStringLiteral("Строка 1\n")));
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    // A fatal check, because the next line uses the pointer.
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible());
    box.close();
}
