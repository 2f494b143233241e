// The run-time form window where one of its steps goes wrong, where its
// parent changes size, where its files are missing and where the user
// types fast: driven by real events, the two timers running, and read back
// from the controls and the exchange files.
#include "FormWindowFixture.h"
#include "output/PrintJob.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A section that appends its word to "log" and leaves in "coun_frm" the
// statement given (its "#" written by the script).
QString section(const QString &key, const QString &word, const QString &statement = {})
{
    const QString left = statement.isEmpty() ? q("''") : q("CHR(35)+'") + statement + q("'");
    return q("@") + key + q(" #STRFILE('log', FILESTR('log')+'") + word + q(";')#STRFILE('coun_frm', ") + left +
           q(")#rez:=0# @") + key + q(" \r\n");
}

struct Steps : FormWindow {
    Steps() { folder.write(q("log"), QString()); }
    // Writes "s1.frm" to "s4.frm" (an empty transition is left out, an
    // empty processing file holds no section) and builds the window.
    void build(const QString &layout, const QString &processing = {}, const QString &transition = {})
    {
        folder.writeFormFiles(q("s"), layout, {}, processing.isEmpty() ? q("Без разделов\r\n") : processing,
                              transition);
        w = new TFormHard;
    }
    void show()
    {
        w->show();
        QApplication::setActiveWindow(w);
    }
    ~Steps()
    {
        PrintRequest = 0;
        ExcelRequest = 0;
    }
};

} // namespace

// An error in an apply pass ends the operation that started it: at the
// activation the replay of "CheckF" takes no snapshot, runs no transition
// script and no relayed print; in a processing step the transition is not
// asked for. One message each, the statement's own.
TEST(FormStepsTest, AnErrorEndsTheStepItHappensIn)
{
    struct Case {
        const char *name;
        const char *layout;
        QString processing;
        bool printRelayed;
        const char *message;
        const char *logAfterTicks; // after the timers' steps; nullptr: not waited for
    };
    const Case cases[] = {
        // The start element is hidden: its focus fails in the replay.
        {"replay", "#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.ВЫКЛЮЧИТЬ.#ФОРМА.НАЧАЛЬНЫЙ ЭЛЕМЕНТ.:=ВВОД-СТРОКА2", {}, true,
         "Фокус не передан элементу ВВОД-СТРОКА2: элемент скрыт или недоступен", nullptr},
        // The entry section of the first element leaves a bad statement.
        {"step", "#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ТЕКСТ1.ВКЛЮЧИТЬ.",
         section(q("ВВОД-СТРОКА1-ВХОД"), q("вход"), q("ТЕКСТ1.X.:=край")), false, "\"край\" - неверное число",
         "t;вход;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Steps f;
        int printed = 0;
        TFormHard::setPrintSettingsOpener([&] { ++printed; });
        // A transition that leaves the snapshot: applied, it would say a
        // second error.
        f.build(q(c.layout), c.processing, q("#STRFILE('log', FILESTR('log')+'t;')\r\n"));
        ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
        QFile::remove(f.folder.dir.file(q("tek_sod")));
        PrintRequest = c.printRelayed ? 1 : 0;
        f.show(); // the show is the first activation
        if (c.printRelayed) {
            EXPECT_EQ(f.folder.messages, QStringList{q(c.message)});
            EXPECT_EQ(f.log(), QString()) << "no transition script";
            EXPECT_FALSE(f.folder.exists(q("tek_sod"))) << "no snapshot";
            EXPECT_EQ(printed, 0) << "no print";
            EXPECT_EQ(PrintRequest, 1) << "the print waits for the next activation";
            EXPECT_FALSE(f.folder.exists(q("CheckF"))) << "the replay consumed it";
        }
        if (c.logAfterTicks) {
            ASSERT_TRUE(f.logBecomes(q(c.logAfterTicks))) << f.log().toStdString();
            QTest::qWait(400);
            EXPECT_EQ(f.log(), q(c.logAfterTicks)) << "no transition after the failed step";
            EXPECT_EQ(f.folder.messages, QStringList{q(c.message)});
            EXPECT_TRUE(f.folder.read(q("coun_frm")).isEmpty());
        }
    }
}

// A section whose script stops with an error applies nothing: the snapshot
// it never replaced is no statement text, so no second message follows.
TEST(FormStepsTest, AScriptErrorInASectionAppliesNothing)
{
    Steps f;
    f.build(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.Y.:=40"),
            q("@ВВОД-СТРОКА1-ВХОД #STRFILE('log', FILESTR('log')+'вход;')#NOSUCHFUNC()#rez:=0# @ВВОД-СТРОКА1-ВХОД \r\n") +
                section(q("ВВОД-СТРОКА2-ВХОД"), q("вход2")));
    int notices = 0;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        ++notices;
        d->close();
        // The window manager gives the activation back to the form.
        QTimer::singleShot(0, f.w, [&f] { QApplication::setActiveWindow(f.w); });
    });
    f.show();
    ASSERT_TRUE(f.logBecomes(q("вход;"))) << f.log().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(notices, 1) << "the script engine's notice, once";
    EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
    QTest::mouseClick(f.get<QLineEdit>("Edit2"), Qt::LeftButton);
    EXPECT_TRUE(f.logBecomes(q("вход;вход2;"))) << "the window goes on";
}

// Components aligned to an edge fill their parent as it is: before the
// first showing, after the user sized the window, on a notebook page that
// is laid out only when shown. In pixels.
TEST(FormStepsTest, AlignedComponentsFollowTheirParent)
{
    Steps f;
    f.build(q("#ФОРМА.ШИРИНА.:=400#ФОРМА.ВЫСОТА.:=326#ФОРМА.РАЗМЕРЫ.ИЗМЕНЯЕМЫЙ."
              "#ПАНЕЛЬ1.ВКЛЮЧИТЬ.#ПАНЕЛЬ1.ВЫСОТА.:=40#ПАНЕЛЬ1.ВЫРАВНИВАНИЕ.ВВЕРХ."
              "#ПАНЕЛЬ2.ВКЛЮЧИТЬ.#ПАНЕЛЬ2.ШИРИНА.:=60#ПАНЕЛЬ2.ВЫРАВНИВАНИЕ.ВЛЕВО."
              "#ПАНЕЛЬ3.ВКЛЮЧИТЬ.#ПАНЕЛЬ3.ВЫРАВНИВАНИЕ.ВСЕ СВОБОДНОЕ."
              "#БЛОКНОТ.ВКЛЮЧИТЬ.#БЛОКНОТ.X.:=10#БЛОКНОТ.Y.:=10#БЛОКНОТ.ШИРИНА.:=300#БЛОКНОТ.ВЫСОТА.:=200"
              "#БЛОКНОТ.РАСПОЛОЖЕН НА ПАНЕЛИ.:=3"
              "#БЛОКНОТ-СТРАНИЦА1.ВКЛЮЧИТЬ.#БЛОКНОТ-СТРАНИЦА2.ВКЛЮЧИТЬ."
              "#ПАНЕЛЬ4.ВКЛЮЧИТЬ.#ПАНЕЛЬ4.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=1#ПАНЕЛЬ4.ВЫРАВНИВАНИЕ.ВСЕ СВОБОДНОЕ."
              "#ПАНЕЛЬ5.ВКЛЮЧИТЬ.#ПАНЕЛЬ5.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=2#ПАНЕЛЬ5.ВЫСОТА.:=30"
              "#ПАНЕЛЬ5.ВЫРАВНИВАНИЕ.ВНИЗ."));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    auto *top = f.get<QFrame>("Panel1");
    auto *left = f.get<QFrame>("Panel2");
    auto *rest = f.get<QFrame>("Panel3");
    auto *onPage1 = f.get<QFrame>("Panel4");
    auto *onPage2 = f.get<QFrame>("Panel5");
    QWidget *page1 = f.get<QWidget>("TabSheet1");
    QWidget *page2 = f.get<QWidget>("TabSheet2");
    f.show();
    EXPECT_EQ(f.w->size(), QSize(400, 300));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 40));
    EXPECT_EQ(left->geometry(), QRect(0, 40, 60, 260));
    EXPECT_EQ(rest->geometry(), QRect(60, 40, 340, 260));
    // The page as the notebook lays it out, the panel on it from the first
    // showing on.
    ASSERT_LT(page1->width(), 300);
    ASSERT_LT(page1->height(), 200);
    EXPECT_EQ(onPage1->geometry(), QRect(QPoint(0, 0), page1->size()));

    // The user makes the window larger.
    f.w->resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(top->geometry(), QRect(0, 0, 600, 40));
    EXPECT_EQ(left->geometry(), QRect(0, 40, 60, 360));
    EXPECT_EQ(rest->geometry(), QRect(60, 40, 540, 360));
    // The scripts read the window's size as the user left it.
    f.w->ButtonSodClick();
    const QString snapshot = f.folder.read(q("coun_frm"));
    EXPECT_TRUE(snapshot.contains(q("#ФОРМА.ШИРИНА.|600|"))) << snapshot.toStdString();
    EXPECT_TRUE(snapshot.contains(q("#ФОРМА.ВЫСОТА.|426|"))) << snapshot.toStdString();

    // The second page is laid out when it comes forward.
    QTabBar *tabs = f.w->notebook()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(page2->isVisible());
    EXPECT_EQ(onPage2->geometry(), QRect(0, page2->height() - 30, page2->width(), 30));
}

// A form whose processing file is missing says so at every step that needs
// it: the first activation's section, each entry and exit, the close.
TEST(FormStepsTest, AMissingProcessingFileSaysSoAtEveryStep)
{
    Steps f;
    f.folder.writeFormFiles(q("s"), q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.Y.:=40"));
    f.w = new TFormHard;
    ASSERT_TRUE(f.w->formReady());
    ASSERT_FALSE(f.folder.exists(q("data/DOCUM/FRMK/s3.frm")));
    const QString missing =
        q("Файл ") + PathResolver::displayPath(DataPath + q("DOCUM\\FRMK\\s3.frm")) + q(" отсутствует");
    f.show();
    EXPECT_EQ(f.folder.messages, QStringList{missing}) << "the entry section of the first activation";
    // The first element's entry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.folder.messages.size() == 2; }, 1500));
    QTest::keyClick(f.get<QLineEdit>("Edit1"), Qt::Key_Tab);
    // Entry of the second, exit of the first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.folder.messages.size() == 4; }, 1500));
    f.w->close();
    EXPECT_EQ(f.folder.messages, QStringList(5, missing));
}

// Focus and keys go to the control the user clicks, at once: also when the
// click comes while a section of the previous control is still running
// (here its message window is open), and the step that ends afterwards
// gives the focus back to the window's control as the user left it.
TEST(FormStepsTest, KeysGoToTheControlClicked)
{
    Steps f;
    f.build(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.ШИРИНА.:=300#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.Y.:=40"),
            q("@ВВОД-СТРОКА1-ВХОД #STRFILE('log', FILESTR('log')+'вход1;')#MESSAGE('Проверка', '', '')"
              "#STRFILE('coun_frm', '')#rez:=0# @ВВОД-СТРОКА1-ВХОД \r\n"));
    QLineEdit *first = f.get<QLineEdit>("Edit1");
    QLineEdit *second = f.get<QLineEdit>("Edit2");
    int shown = 0;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        ++shown;
        // As a window manager does: the message takes the activation and
        // gives it back; the user clicks the second field and types.
        QApplication::setActiveWindow(d);
        d->close();
        QApplication::setActiveWindow(f.w);
        QTest::mouseClick(second, Qt::LeftButton);
        QTest::keyClicks(second, QStringLiteral("abc"));
    });
    f.show();
    ASSERT_TRUE(first->hasFocus());
    const QString thirty = QStringLiteral("Ivanov Ivan Ivanovich, clerk.");
    ASSERT_EQ(thirty.size(), 29);
    QTest::keyClicks(first, thirty + u'!');
    ASSERT_TRUE(f.logBecomes(q("вход1;"))) << f.log().toStdString();
    EXPECT_EQ(shown, 1);
    // The window manager gives the activation back to the form when the
    // message has gone: the form's focused control takes the focus.
    QApplication::setActiveWindow(f.w);
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), second) << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("def"));
    EXPECT_EQ(second->text(), QStringLiteral("abcdef"));
    EXPECT_EQ(first->text(), thirty + u'!');
    // What the scripts read.
    f.w->ButtonSodClick();
    const QString values = f.folder.read(q("tek_sod"));
    EXPECT_TRUE(values.contains(q("#ВВОД-СТРОКА2.ЗНАЧЕНИЕ.|abcdef|"))) << values.toStdString();
    EXPECT_TRUE(values.contains(q("#ВВОД-СТРОКА1.ЗНАЧЕНИЕ.|") + thirty + q("!|"))) << values.toStdString();
    SystemWindow::setDialogAnswerer({});
}

// Closing after a message converts nothing and the first "Выход" closes:
// after a notice of a button's section, with a notice in the before-exit
// section that leaves the snapshot as it is, after a script error in a
// section.
TEST(FormStepsTest, TheFirstExitClosesAfterAMessage)
{
    const QString exitButton = q("@КНОПКА-ЦВЕТНАЯ2 #STRFILE('log', FILESTR('log')+'выход;')"
                                 "#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')#rez:=0# @КНОПКА-ЦВЕТНАЯ2 \r\n");
    struct Case {
        const char *name;
        QString sections;
        int notices; // message windows of the scripts
    };
    const Case cases[] = {
        {"a notice of a button",
         q("@КНОПКА-ЦВЕТНАЯ1 #MESSAGE('Документ записан', '', '')#STRFILE('coun_frm', '')#rez:=0# @КНОПКА-ЦВЕТНАЯ1 \r\n"),
         1},
        {"a notice before the exit",
         q("@ОБРАБОТКА ПЕРЕД ВЫХОДОМ #MESSAGE('До свидания', '', '')#rez:=0# @ОБРАБОТКА ПЕРЕД ВЫХОДОМ \r\n"), 1},
        {"a script error in a section",
         q("@КНОПКА-ЦВЕТНАЯ1 #NOSUCHFUNC()#rez:=0# @КНОПКА-ЦВЕТНАЯ1 \r\n"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Steps f;
        int notices = 0;
        SystemWindow::setDialogAnswerer([&](QDialog *d) {
            ++notices;
            QApplication::setActiveWindow(d);
            d->close();
            QTimer::singleShot(0, qApp, [w = f.w] {
                if (w)
                    QApplication::setActiveWindow(w);
            });
        });
        f.build(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.Y.:=40"
                  "#КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Записать#КНОПКА-ЦВЕТНАЯ2.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ2.Y.:=80"
                  "#КНОПКА-ЦВЕТНАЯ2.ЗНАЧЕНИЕ.:=Выход"),
                c.sections + exitButton);
        f.show();
        QTest::qWait(250);
        QTest::mouseClick(f.get<QPushButton>("BitBtn1"), Qt::LeftButton);
        QTest::qWait(400);
        QTest::mouseClick(f.get<QPushButton>("BitBtn2"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.w || !f.w->isVisible(); }, 1500)) << "the first click closes";
        EXPECT_EQ(f.log(), q("выход;"));
        EXPECT_EQ(notices, c.notices);
        EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
        SystemWindow::setDialogAnswerer({});
    }
}

// Thirty characters typed into one text input, a click on another and
// typing at once, then again after the window's steps for the move: every
// key goes to the control that has the focus, as a keyboard sends them,
// with the entry and exit sections running and without any.
TEST(FormStepsTest, TypingAfterAClickGoesToTheClickedInput)
{
    struct Case {
        const char *name;
        QString processing;
        const char *logOfTheMove; // its two steps and the one transition after them
    };
    const Case cases[] = {
        {"no sections", {}, "t;"},
        {"entry and exit sections",
         section(q("ВВОД-СТРОКА1-ВХОД"), q("вход1")) + section(q("ВВОД-СТРОКА1-ВЫХОД"), q("выход1")) +
             section(q("ВВОД-СТРОКА2-ВХОД"), q("вход2")) + section(q("ВВОД-СТРОКА2-ВЫХОД"), q("выход2")),
         "вход2;выход1;t;"},
    };
    // As a keyboard sends them: each key to the control that has the focus.
    const auto type = [](const QString &text) {
        for (const QChar ch : text)
            TypeKeys::send(QApplication::focusWidget(), QString(ch), TypeKeys::asciiCode);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Steps f;
        f.build(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.ШИРИНА.:=300#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.Y.:=40"
                  "#ВВОД-СТРОКА2.ШИРИНА.:=300"),
                c.processing, q("#STRFILE('log', FILESTR('log')+'t;')#STRFILE('coun_frm', '')\r\n"));
        ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
        QLineEdit *first = f.get<QLineEdit>("Edit1");
        QLineEdit *second = f.get<QLineEdit>("Edit2");
        f.show();
        // The entry of the first input has run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.log().endsWith(q("t;")); }, 1500)) << f.log().toStdString();
        ASSERT_EQ(QApplication::focusWidget(), first);
        const QString before = f.log();
        const QString thirty = QStringLiteral("Иванов Иван Иванович, бухгалтер");
        ASSERT_GE(thirty.size(), 30);
        type(thirty);
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, second->height() / 2));
        type(QStringLiteral("Петров"));
        EXPECT_EQ(second->text(), QStringLiteral("Петров"));
        ASSERT_TRUE(f.logBecomes(before + q(c.logOfTheMove))) << f.log().toStdString();
        type(QStringLiteral(" П."));
        EXPECT_EQ(QApplication::focusWidget(), second);
        EXPECT_EQ(second->text(), QStringLiteral("Петров П."));
        EXPECT_EQ(first->text(), thirty);
        // What the scripts read.
        f.w->ButtonSodClick();
        const QString values = f.folder.read(q("tek_sod"));
        EXPECT_TRUE(values.contains(q("#ВВОД-СТРОКА1.ЗНАЧЕНИЕ.|") + thirty + q("|"))) << values.toStdString();
        EXPECT_TRUE(values.contains(q("#ВВОД-СТРОКА2.ЗНАЧЕНИЕ.|Петров П.|"))) << values.toStdString();
        EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
    }
}

// A script error in a section names the line of the processing file it
// stands on, counted from the file's first line, whatever the sections
// before it and however many statements share a line.
TEST(FormStepsTest, AnErrorInASectionNamesTheLineOfTheProcessingFile)
{
    Steps f;
    f.build(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ."),
            q("Обработка формы s\r\n") + section(q("ОБРАБОТКА ПЕРЕД ВЫХОДОМ"), q("выход")) +
                q("@ВВОД-СТРОКА1-ВХОД \r\n#STRFILE('log', 'вход;')#A:=1\r\n#B:=2\r\n#X:=SUBS('a')\r\n#rez:=0\r\n"
                  "# @ВВОД-СТРОКА1-ВХОД \r\n"));
    QStringList shown;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *label = d->findChild<QLabel *>(q("Label1")))
            shown << label->text();
        d->close();
        QTimer::singleShot(0, f.w, [&f] { QApplication::setActiveWindow(f.w); });
    });
    f.show();
    ASSERT_TRUE(f.logBecomes(q("вход;"))) << f.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 1500));
    EXPECT_EQ(shown, QStringList{q("Ошибка в строке 6")});
    SystemWindow::setDialogAnswerer({});
}
