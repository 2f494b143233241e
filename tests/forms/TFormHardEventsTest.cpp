// The run-time form window driven as a user drives it: real mouse and key
// events to the controls, the event loop running the two timers, and what
// the processing sections and the transition script leave in a log.
#include "FormWindowFixture.h"
#include "forms/VirtualKeys.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// A section that appends its word to "log".
QString eventSection(const QString &key, const QString &word)
{
    // The key stands at both ends of the section. With key X and word x it reads "@X
    // #STRFILE('log', FILESTR('log')+'x;')#STRFILE('coun_frm', '')#rez:=0# @X", so each run adds
    // "x;" to what the log already holds. The log therefore shows both the order of the runs and
    // their number.
    return q("@") + key + q(" #STRFILE('log', FILESTR('log')+'") + word +
           q(";')#STRFILE('coun_frm', '')#rez:=0# @") + key + q(" \r\n");
}

// A window that starts with an empty log. The form is made in open() and not in the constructor,
// so a test can first put its own files, settings or dialog answerer in place.
struct Live : FormWindow {
    Live()
    {
        logWait = 1000;
        // Sections read the log with FILESTR before they write it, so the file exists from the
        // start.
        folder.write(q("log"), QString());
    }
    // Writes the files as e1.frm, e3.frm and e4.frm, then makes the window and shows it if it is
    // ready. The fill text is passed empty, so e2.frm is not written and one that a test wrote
    // earlier stays as it was.
    void open(const QString &layout, const QString &processing = {}, const QString &transition = {})
    {
        folder.writeFormFiles(q("e"), layout, {}, processing, transition);
        // The files must be written and named before this, because the form is built from them in
        // its constructor. The QPointer turns null if the form deletes itself, and the fixture's
        // destructor then leaves it alone.
        w = new TFormHard;
        if (w->formReady()) {
            w->show();
            // A widget has the focus only while its window is the active one, so hasFocus() in the
            // tests depends on this call.
            QApplication::setActiveWindow(w);
            QCoreApplication::processEvents();
        }
    }
};

// Adds "t;" to the log for each run, which lets a test count the transitions among the section
// words.
const QString Transition = q("#STRFILE('log', FILESTR('log')+'t;')#STRFILE('coun_frm', '')\r\n");

// On a move of the focus the new element's entry runs before the old element's exit, and a single
// transition follows both: Tab from the first field to the second adds "вход2;выход1;t;".
TEST(FormEventsTest, FocusMovesRunEntryThenExitThenOneTransition)
{
    Live f;
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.Y.:=40"),
           eventSection(q("ВВОД-СТРОКА1-ВХОД"), q("вход1")) + eventSection(q("ВВОД-СТРОКА1-ВЫХОД"), q("выход1")) +
               eventSection(q("ВВОД-СТРОКА2-ВХОД"), q("вход2")) + eventSection(q("ВВОД-СТРОКА2-ВЫХОД"), q("выход2")),
           Transition);
    // The construction's transition, then the first element takes the focus.
    ASSERT_TRUE(f.logBecomes(q("t;вход1;t;"))) << f.log().toStdString();
    EXPECT_TRUE(f.get<QLineEdit>("Edit1")->hasFocus());
    // The focus itself moves within the key click, while the sections run later from the timers.
    // That is why the focus is checked at once and the log is waited for.
    QTest::keyClick(f.get<QLineEdit>("Edit1"), Qt::Key_Tab);
    EXPECT_TRUE(f.get<QLineEdit>("Edit2")->hasFocus());
    // The whole log is compared, not just its end. The wait stops at the first match, so a surplus
    // run that comes after it shows up in the next comparison.
    EXPECT_TRUE(f.logBecomes(q("t;вход1;t;вход2;выход1;t;"))) << f.log().toStdString();
    // A mouse click moves the focus the same way.
    QTest::mouseClick(f.get<QLineEdit>("Edit1"), Qt::LeftButton);
    EXPECT_TRUE(f.logBecomes(q("t;вход1;t;вход2;выход1;t;вход1;выход2;t;"))) << f.log().toStdString();
}

// Sequence 0 puts the third field before the first two, and the button marked to be skipped is not
// a stop at all, so the cycle is Edit3, Edit1, Edit2.
TEST(FormEventsTest, TabOrderFollowsTheElementsAndCloses)
{
    Live f;
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.Y.:=30"
             "#ВВОД-СТРОКА3.ВКЛЮЧИТЬ.#ВВОД-СТРОКА3.Y.:=60#ВВОД-СТРОКА3.ПОСЛЕДОВАТЕЛЬНОСТЬ.:=0"
             "#ФОРМА.ВЕРТИКАЛЬНАЯ ПРОКРУТКА.ВКЛЮЧИТЬ.#ФОРМА.ВЕРТИКАЛЬНАЯ ПРОКРУТКА.РАЗМЕР.:=900"
             "#КНОПКА-ЦВЕТНАЯ1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.Y.:=90#КНОПКА-ЦВЕТНАЯ1.ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ."));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    // The form's vertical scrolling puts the controls in a scroll area, which would be one more
    // Tab stop if it accepted the focus.
    EXPECT_EQ(f.w->findChild<QScrollArea *>()->focusPolicy(), Qt::NoFocus);
    const QStringList expected{q("Edit3"), q("Edit1"), q("Edit2"), q("Edit3"), q("Edit1")};
    QStringList seen;
    // Five readings cover the three stops and two more after the wrap. The focus is read before
    // each Tab, so the first reading is the element the form starts on.
    for (int i = 0; i < expected.size(); ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        seen << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(seen, expected) << "the start, the order and Tab on the last going to the first";
    // The loop above sent a Tab after its last reading too, so the focus is now on Edit2. Three
    // steps back give Edit1, Edit3 and, past the first, Edit2.
    QStringList back;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        back << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(back, (QStringList{q("Edit1"), q("Edit3"), q("Edit2")})) << "Shift+Tab on the first goes to the last";
}

// An element's sequence number counts within its own page: Edit3 with 0 comes before Edit2, but
// not before Edit1, which lies outside the notebook.
TEST(FormEventsTest, TabOrderOnANotebookPage)
{
    Live f;
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#БЛОКНОТ.ВКЛЮЧИТЬ.#БЛОКНОТ.Y.:=40#БЛОКНОТ.ШИРИНА.:=400#БЛОКНОТ.ВЫСОТА.:=200"
             "#БЛОКНОТ-СТРАНИЦА1.ВКЛЮЧИТЬ."
             "#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=1"
             "#ВВОД-СТРОКА3.ВКЛЮЧИТЬ.#ВВОД-СТРОКА3.Y.:=40#ВВОД-СТРОКА3.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=1"
             "#ВВОД-СТРОКА3.ПОСЛЕДОВАТЕЛЬНОСТЬ.:=0"));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    QStringList seen;
    // Four stops and a fifth reading that shows the return to Edit1.
    for (int i = 0; i < 5; ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // The notebook takes the focus on its tab bar.
        seen << (f.w->notebook()->isAncestorOf(focused) && !qobject_cast<QLineEdit *>(focused) ? q("PageControl1")
                                                                                              : focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // The notebook is a stop of its own between Edit1 and the fields of its page.
    EXPECT_EQ(seen, (QStringList{q("Edit1"), q("PageControl1"), q("Edit3"), q("Edit2"), q("Edit1")}));
}

// Here the entry runs inside the click and not on a later timer tick, so that it comes before the
// click's own section. The log is therefore read straight away, without waiting.
TEST(FormEventsTest, TheFirstClickOnACheckBoxRunsItsEntryOnceThenTheClick)
{
    Live f;
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#КНОПКА-ОТМЕТКА1.ВКЛЮЧИТЬ.#КНОПКА-ОТМЕТКА1.Y.:=40"),
           eventSection(q("КНОПКА-ОТМЕТКА1-ВХОД"), q("вход")) + eventSection(q("КНОПКА-ОТМЕТКА1"), q("щелчок")));
    QCheckBox *box = f.get<QCheckBox>("CheckBox1");
    ASSERT_TRUE(f.get<QLineEdit>("Edit1")->hasFocus());
    // The point lies near the left edge, on the box itself. A check box reacts only within its
    // indicator and label, so the middle of a wide control could miss.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(f.log(), q("вход;щелчок;"));
    QTest::qWait(350); // the timers tick: the entry is not run again
    EXPECT_EQ(f.log(), q("вход;щелчок;"));
    // A click on the focused box runs the click alone; so does Space.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(f.log(), q("вход;щелчок;щелчок;щелчок;"));
    // The first click checked the box, the second cleared it and Space checked it again.
    EXPECT_TRUE(box->isChecked());
}

// The button's section is run by the focus arriving on it, under the plain key without "-ВХОД". A
// click on a button that already has the focus changes nothing and so runs nothing.
TEST(FormEventsTest, ClickingAButtonRunsItsSectionThroughItsEntry)
{
    Live f;
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.Y.:=40"),
           eventSection(q("КНОПКА-ЦВЕТНАЯ1"), q("кнопка")));
    QTest::mouseClick(f.get<QPushButton>("BitBtn1"), Qt::LeftButton);
    EXPECT_TRUE(f.logBecomes(q("кнопка;"))) << f.log().toStdString();
    QTest::mouseClick(f.get<QPushButton>("BitBtn1"), Qt::LeftButton);
    // A run that must not happen can't be waited for, so the timers get 250 ms to show one.
    QTest::qWait(250);
    EXPECT_EQ(f.log(), q("кнопка;")) << "a click on the focused button runs nothing";
}

// A message window over the form takes the activation, not the focus of
// its element: when it closes, the button that showed it is not pressed
// again, and the form takes clicks at once.
TEST(FormEventsTest, AMessageOfAButtonsSectionIsShownOncePerPress)
{
    // The answerer below stands in for the user and the window manager. It has to be set before
    // open(), and it counts the messages shown.
    Live f;
    int shown = 0;
    // As a window manager does: the message window takes the activation
    // while it is shown and gives it back to the form when it closes.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        ++shown;
        QApplication::setActiveWindow(d);
        // Lets the form receive its loss of activation while the message is still open, as it
        // would on a real desktop.
        QCoreApplication::processEvents();
        d->close();
        // The callback runs after the message has closed, and by then the form may be gone, so it
        // holds a guarded pointer.
        QPointer<TFormHard> form = f.w;
        // A zero timer gives the activation back only when the event loop turns again, after
        // close() has returned.
        QTimer::singleShot(0, qApp, [form] {
            if (form)
                QApplication::setActiveWindow(form);
        });
    });
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.Y.:=40"),
           q("@КНОПКА-ЦВЕТНАЯ1 #STRFILE('log', FILESTR('log')+'кнопка;')#MESSAGE('Дата окончания раньше даты начала', '', '')"
             "#STRFILE('coun_frm', '')#rez:=0# @КНОПКА-ЦВЕТНАЯ1 \r\n") +
               eventSection(q("ВВОД-СТРОКА1-ВХОД"), q("вход1")));
    ASSERT_TRUE(f.logBecomes(q("вход1;"))) << f.log().toStdString();
    QTest::mouseClick(f.get<QPushButton>("BitBtn1"), Qt::LeftButton);
    EXPECT_TRUE(f.logBecomes(q("вход1;кнопка;"))) << f.log().toStdString();
    // Time for a wrong second press to appear: a returning activation taken for a new entry would
    // run the button's section again.
    QTest::qWait(400);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.log(), q("вход1;кнопка;"));
    // The next click goes where it is aimed, and a second press shows the
    // message once more.
    QTest::mouseClick(f.get<QLineEdit>("Edit1"), Qt::LeftButton);
    EXPECT_TRUE(f.get<QLineEdit>("Edit1")->hasFocus());
    EXPECT_TRUE(f.logBecomes(q("вход1;кнопка;вход1;"))) << f.log().toStdString();
    QTest::mouseClick(f.get<QPushButton>("BitBtn1"), Qt::LeftButton);
    EXPECT_TRUE(f.logBecomes(q("вход1;кнопка;вход1;кнопка;"))) << f.log().toStdString();
    QTest::qWait(400);
    EXPECT_EQ(shown, 2);
    // The answerer refers to the local counter, which goes out of scope before the fixture does,
    // so it is removed while both still exist.
    SystemWindow::setDialogAnswerer({});
}

// Each press goes to the edit line that has the focus, and the section of the button with that hot
// key must run before the key event returns. The buttons are given a hot key but are not switched
// on in the layout.
TEST(FormEventsTest, HotKeysWithEveryModifier)
{
    Live f;
    struct Case { int code; int key; Qt::KeyboardModifiers modifiers; const char *text; };
    // A code is the virtual key plus an amount for the modifiers: Alt adds 1000, Ctrl 3000 and
    // Shift 5000. Ctrl+Insert is 3000+45=3045, Shift+Ctrl+Delete is 8000+46=8046, and all three
    // with F9 give 9000+120=9120.
    const Case cases[] = {
        {3045, Qt::Key_Insert, Qt::ControlModifier, ""},
        {5113, Qt::Key_F2, Qt::ShiftModifier, ""},
        {1083, Qt::Key_S, Qt::AltModifier, "s"},
        {8046, Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier, ""},
        {5049, Qt::Key_Exclam, Qt::ShiftModifier, "!"},
        {3083, 0x042B, Qt::ControlModifier, "ы"}, // Ctrl and the Cyrillic letter on the S key
        {9120, Qt::Key_F9, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, ""},
        {36, Qt::Key_Home, Qt::NoModifier, ""},
    };
    QString layout = q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.");
    QString processing;
    int n = 0;
    for (const Case &c : cases) {
        // Element numbers start at 1. The second case gives button 2 the hot key 5113 and a
        // section that logs "5113;".
        ++n;
        layout += q("#КНОПКА-ЦВЕТНАЯ%1.ГОРЯЧАЯ КЛАВИША.:=%2").arg(n).arg(c.code);
        processing += eventSection(q("КНОПКА-ЦВЕТНАЯ%1").arg(n), QString::number(c.code));
    }
    f.open(layout, processing);
    QLineEdit *edit = f.get<QLineEdit>("Edit1");
    ASSERT_TRUE(edit->hasFocus());
    QString expected;
    for (const Case &c : cases) {
        // The event is built by hand so that the key, the modifiers and the text arrive just as
        // the table has them, the Cyrillic letter included.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, q(c.text));
        QCoreApplication::sendEvent(edit, &press);
        expected += QString::number(c.code) + q(";");
        EXPECT_EQ(f.log(), expected) << c.code;
    }
    EXPECT_TRUE(edit->text().isEmpty()) << "a hot key is no typing";
}

// The code names the key on the keyboard, not the character typed: "ф" gives 65 like the Latin A
// on the same key, and "@" with Shift gives 50, the key of the digit 2. Keypad keys have codes of
// their own, such as 101 for its 5.
TEST(FormEventsTest, VirtualKeyCodes)
{
    struct Case { int key; Qt::KeyboardModifiers modifiers; const char *text; int code; };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 65},      {Qt::Key_9, Qt::NoModifier, "9", 57},
        {Qt::Key_F1, Qt::NoModifier, "", 112},     {Qt::Key_F12, Qt::NoModifier, "", 123},
        {Qt::Key_Insert, Qt::NoModifier, "", 45},  {Qt::Key_Delete, Qt::NoModifier, "", 46},
        {Qt::Key_Return, Qt::NoModifier, "", 13},  {Qt::Key_Space, Qt::NoModifier, " ", 32},
        {Qt::Key_Left, Qt::NoModifier, "", 37},    {Qt::Key_PageDown, Qt::NoModifier, "", 34},
        {Qt::Key_5, Qt::KeypadModifier, "5", 101}, {Qt::Key_Plus, Qt::KeypadModifier, "+", 107},
        {Qt::Key_Comma, Qt::NoModifier, ",", 188}, {Qt::Key_At, Qt::ShiftModifier, "@", 50},
        {0x0424, Qt::NoModifier, "ф", 65},         {0x0416, Qt::NoModifier, "ж", 186},
        {Qt::Key_Shift, Qt::ShiftModifier, "", 16},
    };
    for (const Case &c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, q(c.text));
        EXPECT_EQ(VirtualKeys::code(&e), c.code) << c.key;
    }
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    // A modifier has a virtual code, 16 for Shift, but as a hot key it gives 0, which means none.
    EXPECT_EQ(VirtualKeys::hotKeyCode(&shift), 0) << "Shift alone presses no hot key";
}

// The before-exit section runs while the window closes, and the log gains no second "t;" even
// though the form has a transition script.
TEST(FormEventsTest, ClosingRunsTheBeforeExitSectionWithoutATransition)
{
    Live f;
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ."), eventSection(q("ОБРАБОТКА ПЕРЕД ВЫХОДОМ"), q("выход")), Transition);
    // The construction's transition must be over first, or it could land in the log after the
    // close.
    ASSERT_TRUE(f.logBecomes(q("t;")));
    f.w->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.log(), q("t;выход;"));
    // processEvents() does not carry out deferred deletions, so they are sent by name here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.w.isNull()) << "the window frees itself";
}

// Only m3.frm exists, so the layout can't be read. The form must report that once, run its
// before-exit section and free itself, whether it is opened with exec() or show().
TEST(FormEventsTest, AMissingDescriptionStillRunsTheBeforeExitSection)
{
    FormFolder folder;
    folder.write(q("log"), QString());
    folder.writeForm(q("m3.frm"), eventSection(q("ОБРАБОТКА ПЕРЕД ВЫХОДОМ"), q("выход")));
    for (bool modal : {true, false}) {
        // Both passes share one folder. Without this the second would find "выход;" twice.
        folder.write(q("log"), QString());
        folder.messages.clear();
        nameFormFiles(q("m"));
        QPointer<TFormHard> w = new TFormHard;
        if (modal) {
            // exec() has to return at once with 0; a dialog that really opened would hold the test
            // here.
            EXPECT_EQ(w->exec(), 0);
        } else {
            w->show();
            EXPECT_FALSE(w->isVisible()) << "never shown";
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 1000));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        // DataPath ends in a slash, which cleanPath() drops, so the joined path has a single one
        // before DOCUM.
        EXPECT_EQ(folder.messages,
                  QStringList{q("Отсутствует файл формы ") + QDir::cleanPath(DataPath) + q("/DOCUM/FRMK/m1.frm")});
        EXPECT_EQ(folder.read(q("log")), q("выход;")) << modal;
        EXPECT_TRUE(folder.exists(q("coun_frm"))) << "the exchange files stay";
        EXPECT_TRUE(folder.exists(q("tek_sod")));
    }
}

// Adding pages changes the notebook's current page, which must not count as the user's entry. The
// section with the key "-ВХОД" catches an entry recorded with an empty element name.
TEST(FormEventsTest, BuildingANotebookRecordsNoEntry)
{
    Live f;
    f.open(q("#БЛОКНОТ.ВКЛЮЧИТЬ.#БЛОКНОТ-СТРАНИЦА1.ВКЛЮЧИТЬ.#БЛОКНОТ-СТРАНИЦА2.ВКЛЮЧИТЬ."),
           eventSection(q("-ВХОД"), q("ложный вход")) + eventSection(q("БЛОКНОТ-СТРАНИЦА1-ВХОД"), q("страница1")) +
               eventSection(q("БЛОКНОТ-СТРАНИЦА2-ВХОД"), q("страница2")),
           Transition);
    ASSERT_TRUE(f.w->formReady());
    // Long enough for the timers to run an entry that was wrongly recorded during the build.
    QTest::qWait(350);
    EXPECT_EQ(f.log(), q("t;")) << "only the construction's transition";
    // Choosing a page is an entry.
    f.w->notebook()->setCurrentIndex(1);
    EXPECT_TRUE(f.logBecomes(q("t;страница2;t;"))) << f.log().toStdString();
}

} // namespace

#include "forms/FormMediaPlayer.h"
#include "forms/FormPrintExport.h"
#include "output/TFormReda.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QToolButton>

namespace {

// Locked with "1", none of the six tool buttons shows. With "0" the fifth shows alone, and a click
// on it brings out the other five and puts the hints on the elements.
TEST(FormDesignerTest, ToolsOnlyWhereTheSettingsAreNotLocked)
{
    // The setting is global to the program, so it is put back at the end for the tests that
    // follow.
    const QString oldLocked = SettingsLocked;
    SettingsLocked = q("1");
    {
        // Each half has its own block, so the first form is gone before the setting changes and
        // the second is built under the new one.
        Live f;
        f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ."));
        for (int n = 1; n <= 6; ++n)
            EXPECT_FALSE(f.w->speedButton(n)->isVisible()) << n;
    }
    SettingsLocked = q("0");
    {
        Live f;
        f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.Y.:=30#ВВОД-СТРОКА2.МЕТКА.ИМЯ.:=своя"
                 "#РАМКА1.ВКЛЮЧИТЬ.#РАМКА1.Y.:=60#ФОРМА.ПЛОТНОСТЬ СТРОК.:=1#ФОРМА.ПЛОТНОСТЬ СЛОВ.:=1"));
        QToolButton *designer = f.w->speedButton(5);
        ASSERT_TRUE(designer->isVisible());
        EXPECT_EQ(designer->geometry(), QRect(108, 0, 10, 20));
        for (int n : {1, 2, 3, 4, 6})
            EXPECT_FALSE(f.w->speedButton(n)->isVisible()) << n;
        QTest::mouseClick(designer, Qt::LeftButton);
        for (int n : {1, 2, 3, 4, 6})
            EXPECT_TRUE(f.w->speedButton(n)->isVisible()) << n;
        // Shown, each tool carries the style's picture of its job.
        const std::pair<int, QStyle::StandardPixmap> pictures[] = {
            {1, QStyle::SP_FileDialogDetailedView}, {2, QStyle::SP_FileDialogContentsView},
            {3, QStyle::SP_FileDialogInfoView},     {4, QStyle::SP_FileDialogListView},
            {6, QStyle::SP_MediaSeekForward}};
        for (const auto &[n, picture] : pictures) {
            QToolButton *tool = f.w->speedButton(n);
            ASSERT_FALSE(tool->icon().isNull()) << n;
            // Icons can't be compared directly, so both are drawn at 16 pixels and their images
            // compared.
            EXPECT_TRUE(tool->icon().pixmap(16).toImage() == tool->style()->standardIcon(picture).pixmap(16).toImage()) << n;
        }
        EXPECT_EQ(f.w->speedButton(1)->toolTip(), q("Расположение элементов"));
        EXPECT_EQ(f.get<QLineEdit>("Edit1")->toolTip(), q("ВВОД-СТРОКА1."));
        EXPECT_EQ(f.w->findChild<QFrame *>(q("Bevel1"))->toolTip(), q("РАМКА1."));
        // The second input line is only given a hint and not switched on, so the hint is looked up
        // in the model and not on a control.
        EXPECT_EQ(f.w->model().elements[f.w->model().indexOf(f.w->model().element(ElementKind::StringInput, 2))].hint,
                  q("своя"))
            << "a hidden element keeps its hint";
        // Also a global flag. It is cleared first so that only this click can set it, and again
        // afterwards.
        StepByStepRequested = false;
        QTest::mouseClick(f.w->speedButton(6), Qt::LeftButton);
        EXPECT_TRUE(StepByStepRequested);
        StepByStepRequested = false;
    }
    SettingsLocked = oldLocked;
}

// Buttons 1 to 4 open the layout, fill, processing and transition files, each in an editor window
// that belongs to the form.
TEST(FormDesignerTest, TheFileButtonsOpenTheFourFiles)
{
    Live f;
    // Written ahead of open(), which writes no fill file.
    f.folder.writeForm(q("e2.frm"), q("#x:=1\r\n"));
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ."), eventSection(q("X"), q("x")), Transition);
    QTest::mouseClick(f.w->speedButton(5), Qt::LeftButton);
    QStringList opened;
    for (int n = 1; n <= 4; ++n) {
        QTest::mouseClick(f.w->speedButton(n), Qt::LeftButton);
        // The search returns the editors of earlier clicks as well. Only a name not yet seen is
        // added, so after the second click e1.frm is passed over, e2.frm is added, and the list
        // keeps the order of the buttons.
        for (TFormReda *editor : f.w->findChildren<TFormReda *>())
            if (!opened.contains(editor->fileName()))
                opened << editor->fileName();
    }
    QStringList expected;
    for (const char *name : {"e1.frm", "e2.frm", "e3.frm", "e4.frm"})
        expected << DataPath + q("DOCUM\\FRMK\\") + q(name);
    EXPECT_EQ(opened, expected);
    for (TFormReda *editor : f.w->findChildren<TFormReda *>()) {
        // An editor is a child of the form yet a window of its own.
        EXPECT_TRUE(editor->isWindow() && editor->isVisible()) << "beside the form, which stays open";
        EXPECT_TRUE(editor->fileLoaded());
    }
    EXPECT_TRUE(f.w->isVisible());
    // A missing file says so.
    FormProcessingFile = q("nothing3.frm");
    QTest::mouseClick(f.w->speedButton(3), Qt::LeftButton);
    // value(0) gives an empty string if there was no message, so the check fails without stopping
    // the program.
    EXPECT_EQ(f.folder.messages.value(0), q("Файл не найден ") + DataPath + q("DOCUM\\FRMK\\nothing3.frm"));
}

// The first print line names the picture by its file, and once the designer button is pressed, by
// its element.
TEST(FormDesignerTest, DesignerModeRenamesAPictureForThePrint)
{
    Live f;
    QImage(8, 8, QImage::Format_RGB32).save(f.folder.dir.file(q("logo.png")));
    f.open(q("#РИСУНОК1.ВКЛЮЧИТЬ.#РИСУНОК1.НАЗВАНИЕ ФАЙЛА.:=logo.png#ФОРМА.ПЛОТНОСТЬ СТРОК.:=1"
             "#ФОРМА.ПЛОТНОСТЬ СЛОВ.:=1"));
    EXPECT_TRUE(f.w->printExportLines()[0].endsWith(q(",logo.png]")));
    QTest::mouseClick(f.w->speedButton(5), Qt::LeftButton);
    EXPECT_TRUE(f.w->printExportLines()[0].endsWith(q(",РИСУНОК1.]")));
}

// Covers a file that doesn't exist, a file that does, and switching the player off. The outcome
// for the good file depends on whether the machine has a sound output, so both cases are allowed
// for.
TEST(FormMediaTest, ThePlayerPlaysItsFileOrSaysWhyNot)
{
    Live f;
    // A short silent WAV file.
    QByteArray wav;
    {
        // One byte a sample at 8000 samples a second makes 800 samples a tenth of a second.
        const int rate = 8000, samples = 800;
        // WAV numbers have their low byte first: 8000 is 0x1F40 and goes out as 40 1F 00 00.
        const auto le32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF)); };
        const auto le16 = [&wav](quint16 v) { wav.append(char(v & 0xFF)); wav.append(char(v >> 8)); };
        wav.append("RIFF");
        // The size leaves out the first 8 bytes of the file: 36 bytes of remaining header and 800
        // of data give 836 in a file of 844.
        le32(36 + samples);
        wav.append("WAVEfmt ");
        // A format block of 16 bytes: PCM, one channel, the sample rate, the bytes per second (the
        // same number, as a sample is one byte), 1 byte per frame and 8 bits per sample.
        le32(16); le16(1); le16(1); le32(rate); le32(rate); le16(1); le16(8);
        wav.append("data");
        le32(samples);
        // Samples of 8 bits are unsigned, so silence is the middle value 128 and not 0.
        wav.append(QByteArray(samples, char(128)));
    }
    QFile file(f.folder.dir.file(q("beep.wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    file.close();
    f.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ПРОИГРЫВАТЕЛЬ.ФАЙЛ.:=nothing.wav#ПРОИГРЫВАТЕЛЬ.ВКЛЮЧИТЬ."), eventSection(q("X"), q("x")));
    EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
    // A file that isn't there leaves the player without a name, and the form opens without a
    // message.
    EXPECT_TRUE(f.w->mediaPlayer()->fileName().isEmpty());
    // The statement is left in the exchange file, and ButtonVidClick() carries it out. The words
    // for the current folder at its start must become the working folder's path, as the file name
    // below shows.
    f.folder.write(q("coun_frm"), q("#ПРОИГРЫВАТЕЛЬ.ФАЙЛ.:=ТЕКУЩИЙ КАТАЛОГ\\beep.wav"));
    // A wait for a device would turn the event loop: a timer due at once
    // has not fired when the click returns.
    bool loopTurned = false;
    // The timer is tied to this object, which is destroyed before the flag, so a late timeout
    // can't write to a variable that is gone.
    QObject marker;
    QTimer::singleShot(0, &marker, [&loopTurned] { loopTurned = true; });
    f.w->ButtonVidClick();
    EXPECT_FALSE(loopTurned) << "no wait for a device";
    EXPECT_EQ(f.w->mediaPlayer()->fileName(), PathResolver::resolve(f.folder.dir.file(q("beep.wav"))));
    // Without a sound output the player still takes the file name, but it gives one message and
    // doesn't play.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        ASSERT_EQ(f.folder.messages.size(), 1);
        EXPECT_TRUE(f.folder.messages[0].startsWith(q("Нет устройства воспроизведения звука")));
        EXPECT_FALSE(f.w->mediaPlayer()->playing());
    } else {
        EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
        f.folder.write(q("coun_frm"), q("#ПРОИГРЫВАТЕЛЬ.ВЫКЛЮЧИТЬ."));
        f.w->ButtonVidClick();
        EXPECT_FALSE(f.w->mediaPlayer()->playing());
    }
    QCoreApplication::processEvents();
    // Shows that the timer does fire once the loop turns, so the earlier check was not passing for
    // want of a working timer.
    EXPECT_TRUE(loopTurned);
}

} // namespace
