// The run-time form window built offscreen from small form files: its
// controls, the scripts, typing and clicking, the exchange files, the
// deferred statements, the relayed print and the close.
#include "FormWindowFixture.h"
#include "output/PrintJob.h"
#include "output/TFormPrnast.h"
#include "output/TFormTabEx.h"
#include "output/TFormWord.h"
#include "platform/db/DbfTable.h"
#include "shell/DataGrid.h"
#include "support/GridTyping.h"
#include "support/OfficeSuite.h"
#include "support/PrintToPdf.h"
#include "support/TableRows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds form windows from small text files and checks them through their widgets, the exchange
// files and the collected messages. The constructor already reads the layout and runs the fill
// script, so a test can look at the window between creating and showing it; showing it brings the
// first activation, which carries out what was deferred. Statements reach the controls through
// coun_frm, and a snapshot writes the state back into coun_frm and tek_sod. Sections tied to focus
// are mostly driven by calling the timer handlers directly instead of waiting. The print tests
// also share global request flags and print lines, which they reset when done.
struct Form : FormWindow {

    // Writes the four files "t1.frm" to "t4.frm" (empty texts are left out)
    // and creates the window.
    void open(const QString &layout, const QString &fill = {}, const QString &processing = {},
              const QString &transition = {})
    {
        // The files have to be in place before the window is created: construction reads them, and
        // the tests ask formReady() right after this call, with no event loop in between.
        folder.writeFormFiles(q("t"), layout, fill, processing, transition);
        // The name is set with a blank on either side while the file on disk is "t1.frm", so all
        // tests that come through here also depend on the window trimming the name.
        FormLayoutFile = q(" t1.frm ");
        w = new TFormHard;
    }
    void show()
    {
        w->show();
        // Activation is asked for explicitly, and the queued events are then delivered, because
        // the deferred statements, the entry section and the first focus hang on the activation.
        // Without these two steps a test would look at a window still waiting for them.
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
    }
};

// A statement reads "#ELEMENT.PROPERTY.:=value", and "X.Y.:=10" sets both coordinates at once.
// List lines and memo text run over several lines up to the next "#". The print test turns these
// numbers into page units, and the hot key test presses Ctrl+F2 for the value 3113, so a change
// here moves expectations in several tests.
const char *Layout =
    "Форма для проверки\r\n"
    "#ФОРМА.ЗАГОЛОВОК.:=Приказ о приеме\r\n"
    "#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ1.X.Y.:=10#ТЕКСТ1.ЗНАЧЕНИЕ.:=Фамилия\r\n"
    "#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.X.:=100#ВВОД-СТРОКА1.Y.:=10\r\n"
    "#ВВОД-ЧИСЛО1.ВКЛЮЧИТЬ.#ВВОД-ЧИСЛО1.X.:=100#ВВОД-ЧИСЛО1.Y.:=40#ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.:=1500\r\n"
    "#ВВОД-СПИСОК1.ВКЛЮЧИТЬ.#ВВОД-СПИСОК1.X.:=100#ВВОД-СПИСОК1.Y.:=70#ВВОД-СПИСОК1.СТРОКИ СПИСКА.\r\nМужской\r\nЖенский\r\n"
    "#РЕДАКТОР1.ВКЛЮЧИТЬ.#РЕДАКТОР1.X.:=300#РЕДАКТОР1.Y.:=10#РЕДАКТОР1.ЗНАЧЕНИЕ.:=первая\r\nвторая\r\n"
    "#КНОПКА-ЦВЕТНАЯ1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.X.:=100#КНОПКА-ЦВЕТНАЯ1.Y.:=110"
    "#КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Записать#КНОПКА-ЦВЕТНАЯ1.ГОРЯЧАЯ КЛАВИША.:=3113\r\n"
    "#РАМКА1.ВКЛЮЧИТЬ.#РАМКА1.X.Y.:=5#РАМКА1.ШИРИНА.:=280#РАМКА1.ВЫСОТА.:=140\r\n"
    "#ФОРМА.ПЛОТНОСТЬ СТРОК.:=1#ФОРМА.ПЛОТНОСТЬ СЛОВ.:=1\r\n";

TEST(TFormHardTest, BuildsTheControlsFromTheDescription)
{
    Form f;
    f.open(q(Layout));
    ASSERT_TRUE(f.w->formReady());
    EXPECT_EQ(f.w->windowTitle(), q("Приказ о приеме"));
    EXPECT_EQ(f.folder.read(q("coun_frm")), QString()) << "the pass empties it";
    f.show();
    auto *label = f.get<QLabel>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), q("Фамилия"));
    EXPECT_EQ(label->pos(), QPoint(10, 10));
    auto *edit = f.get<QLineEdit>("Edit1");
    ASSERT_NE(edit, nullptr);
    // The layout gives only X and Y for this input, so 121 by 21 is the size an input gets by
    // default. The snapshot test expects the same 121 as its width.
    EXPECT_EQ(edit->geometry(), QRect(100, 10, 121, 21));
    // The layout says 1500; the number mask groups the thousands and adds two decimals. The text
    // is trimmed because only the figure is of interest here, not its padding.
    EXPECT_EQ(f.get<QLineEdit>("MaskEditN1")->text().trimmed(), q("1 500.00"));
    auto *list = f.get<QComboBox>("ComboBox1");
    // The two lines after "СТРОКИ СПИСКА." become two items: the line end before the next "#" must
    // not add an empty third one.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), q("Женский"));
    EXPECT_EQ(f.get<QPlainTextEdit>("Memo1")->toPlainText(), q("первая\nвторая"));
    EXPECT_EQ(f.get<QPushButton>("BitBtn1")->text(), q("Записать"));
    grabToPng(f.w, q("tformhard_built"));
}

TEST(TFormHardTest, AMissingDescriptionClosesAtOnce)
{
    Form f;
    FormLayoutFile = q("nothing1.frm");
    // These names are globals and may still hold what an earlier form left in them. They are
    // cleared so that the missing layout is the only thing the window can complain about; open()
    // is avoided because it would write a layout.
    FormFillFile = FormProcessingFile = FormTransitionFile = QString();
    auto *w = new TFormHard;
    // The window deletes itself, so it is watched through a guarded pointer, which turns null on
    // destruction. A plain pointer could not be tested afterwards.
    QPointer<TFormHard> guard = w;
    EXPECT_EQ(w->exec(), 0);
    // Outside a running event loop Qt does not carry out deleteLater() through ordinary event
    // processing, so the deferred deletions are sent by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the window frees itself";
    ASSERT_EQ(f.folder.messages.size(), 1);
    // The path as this machine has it.
    EXPECT_EQ(f.folder.messages[0], q("Отсутствует файл формы ") + QDir::cleanPath(DataPath) + q("/DOCUM/FRMK/nothing1.frm"));
}

TEST(TFormHardTest, ABadCountEndsTheConstruction)
{
    Form f;
    // The value itself holds "ТЕКСТ" followed by a word and a point, and that word is what the
    // message reports as a bad number. The failure comes early: the fill script has not run, so
    // "ran" is missing, and not even the input named in the layout has been created.
    f.open(q("#ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:=ТЕКСТ ЗАЯВЛЕНИЯ."), q("#STRFILE('ran', 'yes')"));
    EXPECT_FALSE(f.w->formReady());
    EXPECT_EQ(f.folder.messages, QStringList{q("\"ЗАЯВЛЕНИЯ\" - неверное число")});
    EXPECT_FALSE(f.folder.exists(q("ran")));
    EXPECT_EQ(f.get<QLineEdit>("Edit1"), nullptr);
}

TEST(TFormHardTest, FillScriptStatementsAreApplied)
{
    Form f;
    // CHR(35) is the character "#". The script builds it at run time because a written "#" starts
    // a statement of the script itself. What lands in coun_frm is "#ТЕКСТ1.ЗНАЧЕНИЕ.:=Из
    // сценария#ТЕКСТ1.ЦВЕТ.:=красный", and the pass after the script applies it to the label.
    f.open(q("#ТЕКСТ1.ВКЛЮЧИТЬ."),
           q("#STRFILE('coun_frm', CHR(35)+'ТЕКСТ1.ЗНАЧЕНИЕ.:=Из сценария'+CHR(35)+'ТЕКСТ1.ЦВЕТ.:=красный')\r\n"));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
    auto *label = f.get<QLabel>("Label1");
    EXPECT_EQ(label->text(), q("Из сценария"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST(TFormHardTest, TypingAndTheSnapshot)
{
    Form f;
    f.open(q(Layout));
    f.show();
    auto *edit = f.get<QLineEdit>("Edit1");
    edit->setFocus();
    typeText(edit, q("Петров"));
    // One call writes two files: tek_sod with the values of the inputs only, which is why the
    // label "ТЕКСТ1" must be absent from it, and coun_frm with the properties of the whole form.
    // Line ends inside a memo value go out as CR LF.
    f.w->ButtonSodClick();
    const QString values = f.folder.read(q("tek_sod"));
    EXPECT_TRUE(values.startsWith(q("#ВВОД-СТРОКА1.ЗНАЧЕНИЕ.|Петров|\r\n"))) << values.toStdString();
    EXPECT_TRUE(values.contains(q("#РЕДАКТОР1.ЗНАЧЕНИЕ.|первая\r\nвторая|\r\n")));
    EXPECT_FALSE(values.contains(q("ТЕКСТ1")));
    const QString all = f.folder.read(q("coun_frm"));
    // Each property is written as "#NAME.PROPERTY.|value|". The last number is given even for a
    // kind the form does not use, as 0 for the date inputs, so a script can loop up to it without
    // asking first. The current element is the input that was given the focus above.
    for (const char *line : {"#ФОРМА.ЗНАЧЕНИЕ.|Приказ о приеме|", "#ТЕКСТ1.X.|10|", "#ВВОД-СТРОКА1.ШИРИНА.|121|",
                             "#ВВОД-СТРОКА.ПОСЛЕДНИЙ НОМЕР.|1|", "#ВВОД-ДАТА.ПОСЛЕДНИЙ НОМЕР.|0|",
                             "#БЛОКНОТ-СТРАНИЦА.ПОСЛЕДНИЙ НОМЕР.|0|", "#ТЕКУЩИЙ ЭЛЕМЕНТ.|ВВОД-СТРОКА1.|"})
        EXPECT_TRUE(all.contains(q(line))) << line;
    // The layout has neither a notebook nor an input table, so their own properties are left out,
    // although the last page number above is still written as 0.
    EXPECT_FALSE(all.contains(q("#БЛОКНОТ.")));
    EXPECT_FALSE(all.contains(q("ТЕКУЩАЯ ЗАПИСЬ")));
    // The number input gives its text under the mask.
    EXPECT_TRUE(all.contains(q("#ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.|") + f.get<QLineEdit>("MaskEditN1")->text() + q("|")));
}

TEST(TFormHardTest, EntryAndExitRunTheirSectionsFromTheTimer)
{
    Form f;
    // A section stands between two copies of its "@" name. The exit section puts the whole of
    // tek_sod into the second input, which shows what the snapshot held when the section ran. It
    // replaces "#" by "*" first, as otherwise the snapshot text would be read as further
    // statements instead of one value.
    const QString processing = q(
        "@ВВОД-СТРОКА2-ВХОД #STRFILE('coun_frm', CHR(35)+'ТЕКСТ1.ЗНАЧЕНИЕ.:=вход 2')#rez:=0# @ВВОД-СТРОКА2-ВХОД \r\n"
        "@ВВОД-СТРОКА1-ВЫХОД #STRFILE('log', FILESTR('log')+'выход 1;')"
        "#STRFILE('coun_frm', CHR(35)+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+STRTRAN(FILESTR('tek_sod'), CHR(35), '*'))"
        "#rez:=0# @ВВОД-СТРОКА1-ВЫХОД \r\n");
    // The transition script appends to its own file and runs already during construction, so the
    // file must exist before open(). The log is needed only by the exit section and can be created
    // later.
    f.folder.write(q("transition"), QString());
    f.open(q("#ТЕКСТ1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.Y.:=40"), QString(),
           processing, q("#STRFILE('transition', FILESTR('transition')+'t')\r\n"));
    f.folder.write(q("log"), QString());
    f.show();
    f.folder.messages.clear();
    auto *e1 = f.get<QLineEdit>("Edit1");
    e1->setFocus();
    // This tick lets the window take in that the first input has the focus. The next tick then
    // sees the focus go from the first input to the second and has both an exit and an entry to
    // handle.
    f.w->Timer2Timer();
    typeText(e1, q("Иванов"));
    QTest::keyClick(e1, Qt::Key_Tab);
    EXPECT_TRUE(f.get<QLineEdit>("Edit2")->hasFocus());
    // A single tick runs both sections, the exit of the first input and the entry of the second.
    // The snapshot is renewed before the exit section, since the name typed a moment ago is
    // already in the tek_sod it reads.
    f.w->Timer2Timer();
    EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
    EXPECT_EQ(f.get<QLabel>("Label1")->text(), q("вход 2"));
    EXPECT_EQ(f.folder.read(q("log")).trimmed(), q("выход 1;"));
    EXPECT_TRUE(f.get<QLineEdit>("Edit2")->text().startsWith(q("*ВВОД-СТРОКА1.ЗНАЧЕНИЕ.|Иванов|")))
        << f.get<QLineEdit>("Edit2")->text().toStdString();
    // Once at construction, once after the two steps.
    f.w->Timer1Timer();
    EXPECT_EQ(f.folder.read(q("transition")).trimmed(), q("t\r\nt"));
    f.w->Timer1Timer();
    EXPECT_EQ(f.folder.read(q("transition")).trimmed(), q("t\r\nt")) << "one transition per step";
}

TEST(TFormHardTest, HotKeyPressesTheButtonAndEscClosesWithTheExitSection)
{
    Form f;
    const QString processing = q(
        "@КНОПКА-ЦВЕТНАЯ1 #STRFILE('pressed', 'да')#rez:=0# @КНОПКА-ЦВЕТНАЯ1 \r\n"
        "@ОБРАБОТКА ПЕРЕД ВЫХОДОМ #STRFILE('closed', 'да')#rez:=0# @ОБРАБОТКА ПЕРЕД ВЫХОДОМ \r\n");
    f.open(q(Layout), QString(), processing);
    f.show();
    auto *edit = f.get<QLineEdit>("Edit1");
    edit->setFocus();
    // The key goes to the input, not to the button, so the window itself has to catch it and find
    // the button with that hot key. The section's file is read straight after, with no timer tick
    // between.
    QTest::keyClick(edit, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(f.folder.read(q("pressed")).trimmed(), q("да"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.folder.read(q("closed")).trimmed(), q("да"));
    // Closing may hide the window or also free it, and either counts as closed. The null test has
    // to come first, before the pointer is used.
    EXPECT_TRUE(f.w.isNull() || !f.w->isVisible());
}

TEST(TFormHardTest, DeferredStatementsWaitForTheFirstActivation)
{
    Form f;
    f.open(q("#ФОРМА.НАЧАЛЬНЫЙ ЭЛЕМЕНТ.:=ВВОД-СТРОКА2#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.ВКЛЮЧИТЬ."
             "#ВВОД-СТРОКА2.Y.:=40#КНОПКА-ОТМЕТКА1.ВКЛЮЧИТЬ.#КНОПКА-ОТМЕТКА1.Y.:=80#КНОПКА-ОТМЕТКА1.ОТМЕТИТЬ."),
           QString(), QString(), q("#STRFILE('transition', 'ran')\r\n"));
    // The initial element has been turned into a focus statement and put ahead of the check mark.
    // Both need a visible window, so they are kept in the file CheckF until the first activation,
    // which applies them, deletes the file and then runs the transition.
    EXPECT_EQ(f.folder.read(q("CheckF")), q("#ВВОД-СТРОКА2.ФОКУС.#КНОПКА-ОТМЕТКА1.ОТМЕТИТЬ."));
    EXPECT_FALSE(f.folder.exists(q("transition"))) << "CheckF moves the transition to the activation";
    EXPECT_FALSE(f.get<QCheckBox>("CheckBox1")->isChecked());
    f.show();
    EXPECT_FALSE(f.folder.exists(q("CheckF")));
    EXPECT_TRUE(f.get<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_TRUE(f.get<QLineEdit>("Edit2")->hasFocus());
    EXPECT_EQ(f.folder.read(q("transition")).trimmed(), q("ran"));
    // The user's click reaches the model.
    QTest::mouseClick(f.get<QCheckBox>("CheckBox1"), Qt::LeftButton, {}, QPoint(5, 8));
    // The box was checked by the deferred statement, so a single click must clear it, and the
    // snapshot has to say "НЕТ". This shows that the click changed the model the snapshot is
    // written from, not just the widget.
    f.w->ButtonSodClick();
    EXPECT_TRUE(f.folder.read(q("coun_frm")).contains(q("#КНОПКА-ОТМЕТКА1.ОТМЕТКА.|НЕТ|")));
}

TEST(TFormHardTest, NotebookPagesAndTheirElements)
{
    Form f;
    f.open(q("#БЛОКНОТ.ВКЛЮЧИТЬ.#БЛОКНОТ.ШИРИНА.:=400#БЛОКНОТ.ВЫСОТА.:=200"
             "#БЛОКНОТ-СТРАНИЦА1.ВКЛЮЧИТЬ.#БЛОКНОТ-СТРАНИЦА2.ВКЛЮЧИТЬ.#БЛОКНОТ-СТРАНИЦА2.ЗНАЧЕНИЕ.:=Адрес"
             "#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ1.ЗНАЧЕНИЕ.:=На второй#ТЕКСТ1.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=2"
             "#БЛОКНОТ.ТЕКУЩАЯ СТРАНИЦА.:=2"));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    f.show();
    QTabWidget *nb = f.w->notebook();
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(nb->count(), 2);
    EXPECT_EQ(nb->tabText(1), q("Адрес"));
    // Pages are numbered from 1 in the statements and from 0 in the tab widget, so "ТЕКУЩАЯ
    // СТРАНИЦА.:=2" selects index 1.
    EXPECT_EQ(nb->currentIndex(), 1);
    EXPECT_EQ(f.get<QLabel>("Label1")->parentWidget()->objectName(), q("TabSheet2"));
    // There is one entry per page, in page order, with each element name closed in by bars. The
    // first page has no elements and keeps an empty entry, so the positions still match the pages.
    EXPECT_EQ(f.w->model().PageElementLists, (QStringList{QString(), q("|Label1|")}));
    f.w->ButtonSodClick();
    const QString all = f.folder.read(q("coun_frm"));
    EXPECT_TRUE(all.contains(q("#БЛОКНОТ.ШИРИНА.|400|")));
    // The layout sets the current page under the name "БЛОКНОТ", but the snapshot gives it under
    // "БЛОКНОТ1", while the width stays under the plain name. Whoever reads the snapshot has to
    // look for both.
    EXPECT_TRUE(all.contains(q("#БЛОКНОТ1.ТЕКУЩАЯ СТРАНИЦА.|2|")));
    EXPECT_TRUE(all.contains(q("#БЛОКНОТ-СТРАНИЦА2.ЗНАЧЕНИЕ.|Адрес|")));
    grabToPng(f.w, q("tformhard_notebook"));
}

TEST(TFormHardTest, RelayedPrintExportsTheVisibleElements)
{
    Form f;
    // The second input is given a value but is not switched on, so it must leave no line in the
    // print. The two-copies statement makes the whole set of lines appear twice.
    f.open(q(Layout) + q("#ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:=скрыто#ФОРМА.ДВА ЭКЗЕМПЛЯРА.#РАМКА1.РАМКА."));
    QStringList seen;
    // The opener takes the place of the settings window. It copies the lines at the moment the
    // window would open, so the test sees them as the user's window would get them.
    TFormHard::setPrintSettingsOpener([&seen] { seen = PrintLines; });
    f.show();
    EXPECT_TRUE(seen.isEmpty()) << "no relayed command, no export";
    PrintRequest = 1;
    ExcelRequest = 1;
    f.w->activateWindowHandler();
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(ExcelRequest, 0);
    EXPECT_EQ(PrintLinesReady, 1);
    // The list is long and mostly empty, so entries past the content can be read without a check
    // of their own.
    ASSERT_GE(seen.size(), 1000);
    // Text, string input, number input, list, memo, frame: 6 entries, then
    // the second copy.
    EXPECT_TRUE(seen[0].startsWith(q("@ТЕКСТШРИФТ.НАЗВАНИЕ.["))) << seen[0].toStdString();
    // Positions grow by a factor of 1.2 on their way to the page: the label at 10, 10 is printed
    // at 12, 12. The frame below follows the same rule: 5 becomes 6, the width 280 becomes 336 and
    // the height 140 becomes 168.
    EXPECT_TRUE(seen[0].endsWith(q("КООРДИНАТА.X.[12]КООРДИНАТА.Y.[12]Фамилия"))) << seen[0].toStdString();
    EXPECT_TRUE(seen[2].contains(q("ШРИФТ.НАЗВАНИЕ.[Courier]")));
    EXPECT_TRUE(seen[4].endsWith(q("первая\r\nвторая\r\n")));
    EXPECT_EQ(seen[5], q("@РАМКА[6,6,336,168]"));
    // The first copy takes entries 0 to 5, an empty entry ends it, and entry 7 announces the
    // second copy, which fills 8 to 13 and ends with the empty entry 14. The button is visible too
    // but has no entry, or all these positions would shift.
    EXPECT_TRUE(seen[6].isEmpty());
    EXPECT_EQ(seen[7], q("@ВТОРОЙ ЭКЗЕМПЛЯР"));
    EXPECT_EQ(seen[8], seen[0]);
    EXPECT_TRUE(seen[14].isEmpty());
    ResetPrintJob();
}

TEST(TFormHardTest, RelayedPrintOpensThePrintSettingsWindow)
{
    Form f;
    f.open(q("#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ1.ЗНАЧЕНИЕ.:=Печать"));
    f.show();
    QStringList shown;
    QString firstLine;
    // The answerer stands in for the user when a dialog opens. The first line is read inside it to
    // show that the print lines are filled before the settings window appears, not after.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        firstLine = PrintLines.value(0);
    });
    PrintRequest = 1;
    f.w->activateWindowHandler();
    EXPECT_EQ(shown, QStringList{q("TFormPrnast")});
    EXPECT_TRUE(firstLine.endsWith(q("Печать")));
    EXPECT_EQ(PrintRequest, 0);
    ResetPrintJob();
}

TEST(TFormHardTest, PressInsideAPassAndTheExitStatement)
{
    Form f;
    const QString processing = q(
        "@КНОПКА-ЦВЕТНАЯ1 #STRFILE('coun_frm', CHR(35)+'ТЕКСТ1.ЗНАЧЕНИЕ.:=внутри')#rez:=0# @КНОПКА-ЦВЕТНАЯ1 \r\n"
        "@КНОПКА-ЦВЕТНАЯ2 #STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.'+CHR(35)+'ТЕКСТ2.ВКЛЮЧИТЬ.')#rez:=0"
        "# @КНОПКА-ЦВЕТНАЯ2 \r\n"
        "@ОБРАБОТКА ПЕРЕД ВЫХОДОМ #STRFILE('closed', 'да')#rez:=0# @ОБРАБОТКА ПЕРЕД ВЫХОДОМ \r\n");
    // Button 1 is not mentioned in the layout, yet the press statement below must still find and
    // run its section. The second label gets only a coordinate and is not switched on.
    f.open(q("#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ2.X.:=1#КНОПКА-ЦВЕТНАЯ2.ВКЛЮЧИТЬ."), QString(), processing);
    f.show();
    // The inner pass applies the section; the outer goes on with its own.
    f.folder.write(q("coun_frm"), q("#КНОПКА-ЦВЕТНАЯ1.НАЖАТЬ.#ТЕКСТ1.X.:=50"));
    // The section of button 1 writes coun_frm while the pass over that same file is still under
    // way. The outer pass must therefore work from the text it read at the start, or its last
    // statement, which moves the label to 50, would be lost.
    f.w->ButtonVidClick();
    EXPECT_EQ(f.get<QLabel>("Label1")->text(), q("внутри"));
    EXPECT_EQ(f.get<QLabel>("Label1")->x(), 50);
    // A section that says "ВЫХОД ИЗ КАРТОЧКИ." closes the window after it.
    f.get<QPushButton>("BitBtn2")->setFocus();
    // No click is needed here: the focus entering a coloured button counts as its press, and the
    // section runs at this tick.
    f.w->Timer2Timer();
    QCoreApplication::processEvents();
    // Unlike a window run by exec(), this one must still exist after closing, because the model is
    // read from it next.
    ASSERT_TRUE(f.w);
    EXPECT_EQ(f.w->model().CloseAfterProcessing, 2);
    EXPECT_FALSE(f.get<QLabel>("Label2") && f.get<QLabel>("Label2")->isVisible());
    EXPECT_EQ(f.folder.read(q("closed")).trimmed(), q("да"));
}

TEST(TFormHardTest, TemplateInputTakesTheMaskOfThePlatform)
{
    Form f;
    // A mask has three parts divided by semicolons, the first being the pattern. The value comes
    // as eight bare digits; the mask puts the separators in, and its slashes are shown as points.
    f.open(q("#ВВОД-ШАБЛОН1.ВКЛЮЧИТЬ.#ВВОД-ШАБЛОН1.ШАБЛОН.:=!99/99/0000;1;_#ВВОД-ШАБЛОН1.ЗНАЧЕНИЕ.:=01022024"
             "#ВВОД-ШАБЛОН2.ВКЛЮЧИТЬ.#ВВОД-ШАБЛОН2.Y.:=30#ВВОД-ШАБЛОН2.ШАБЛОН.:=L-000;0;_"));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    f.show();
    EXPECT_EQ(f.get<QLineEdit>("MaskEdit1")->displayText(), q("01.02.2024"));
    auto *second = f.get<QLineEdit>("MaskEdit2");
    second->setFocus();
    // The cursor is put at the first place of the mask, since typing starts where the cursor
    // stands. The hyphen is not typed: the mask steps over it, so "Ж123" reads "Ж-123".
    second->home(false);
    typeText(second, q("Ж123"));
    EXPECT_EQ(second->displayText(), q("Ж-123"));
}

TEST(TFormHardTest, AnErrorInTheFillPassEndsTheConstruction)
{
    Form f;
    // Here the controls already exist when the error comes, so the label can be found, unlike
    // after a bad count. Statements are applied in order and stop at the first error: the bad X
    // comes first, so the value after it is not set, and the transition script does not run
    // either.
    f.open(q("#ТЕКСТ1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.ВКЛЮЧИТЬ."),
           q("#STRFILE('coun_frm', CHR(35)+'ТЕКСТ1.X.:=край'+CHR(35)+'ТЕКСТ1.ЗНАЧЕНИЕ.:=потеряно')\r\n"), QString(),
           q("#STRFILE('transition', 'ran')\r\n"));
    EXPECT_FALSE(f.w->formReady());
    EXPECT_EQ(f.folder.messages, QStringList{q("\"край\" - неверное число")});
    EXPECT_TRUE(f.get<QLabel>("Label1")->text().isEmpty());
    EXPECT_FALSE(f.folder.exists(q("transition")));
    EXPECT_TRUE(f.folder.read(q("coun_frm")).isEmpty()) << "consumed all the same";

    // Focus before the window is shown cannot be given.
    Form g;
    // A focus statement written in the layout is carried out during construction and fails, for
    // the window is not yet shown. The initial element statement asks for the same thing but is
    // deferred to the activation and works.
    g.open(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.ФОКУС."));
    EXPECT_FALSE(g.w->formReady());
    EXPECT_EQ(g.folder.messages, QStringList{q("Фокус не передан элементу ВВОД-СТРОКА1: окно формы ещё не показано")});
}

TEST(TFormHardTest, TheEntrySectionRunsAtTheFirstActivationOnly)
{
    Form f;
    // The entry section appends to this file, so it must exist beforehand. Appending is what makes
    // a second run visible: a file simply overwritten would look the same after two activations.
    f.folder.write(q("log"), QString());
    f.open(q("#РЕДАКТОР1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.Y.:=100"), QString(),
           q("@ОБРАБОТКА ПРИ ВХОДЕ #STRFILE('log', FILESTR('log')+'вход')#rez:=0# @ОБРАБОТКА ПРИ ВХОДЕ "));
    f.show();
    f.w->activateWindowHandler();
    EXPECT_EQ(f.folder.read(q("log")).trimmed(), q("вход"));
    // Enter inside the memo breaks the line and keeps the focus there.
    auto *memo = f.get<QPlainTextEdit>("Memo1");
    memo->setFocus();
    QCoreApplication::processEvents();
    typeText(memo, q("а"));
    // The window uses Enter to move between inputs, so the memo has to be exempt from that. The
    // widget holds the break as a single line feed, while the snapshot below writes it as CR LF.
    QTest::keyClick(memo, Qt::Key_Return);
    typeText(memo, q("б"));
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), q("а\nб"));
    f.w->ButtonSodClick();
    EXPECT_TRUE(f.folder.read(q("tek_sod")).contains(q("#РЕДАКТОР1.ЗНАЧЕНИЕ.|а\r\nб|")));
    // Enter in a string input moves on.
    auto *edit = f.get<QLineEdit>("Edit1");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->hasFocus());
}

} // namespace

// A form larger than the screen stays inside it and scrolls: its last
// element can be scrolled to, typed into and clicked; a small form keeps
// the size its description gives.
TEST(TFormHardTest, AFormLargerThanTheScreenScrolls)
{
    // The form is sized from the screen, so it is too large both ways on whatever screen the test
    // runs. On one of 1000 by 800 it would be 1400 by 1300, with the second input at 1200, 1180
    // and the button 40 below it, both out of sight until scrolled to.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int w = screen.width() + 400, h = screen.height() + 500;
    Form f;
    f.open(q("#ФОРМА.ШИРИНА.:=%1#ФОРМА.ВЫСОТА.:=%2\r\n"
             "#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.X.:=10#ВВОД-СТРОКА1.Y.:=10\r\n"
             "#ВВОД-СТРОКА2.ВКЛЮЧИТЬ.#ВВОД-СТРОКА2.X.:=%3#ВВОД-СТРОКА2.Y.:=%4\r\n"
             "#КНОПКА-ЦВЕТНАЯ1.ВКЛЮЧИТЬ.#КНОПКА-ЦВЕТНАЯ1.X.:=%3#КНОПКА-ЦВЕТНАЯ1.Y.:=%5"
             "#КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Записать\r\n")
               .arg(w)
               .arg(h)
               .arg(w - 200)
               .arg(h - 120)
               .arg(h - 80),
           {}, q("@КНОПКА-ЦВЕТНАЯ1 #STRFILE('pressed', 'yes')#rez:=0# @КНОПКА-ЦВЕТНАЯ1 \r\n"));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    f.show();
    // The widget's size leaves out the title band, so its height is added before the whole window
    // is compared with the screen.
    const QRect frame(f.w->pos(), f.w->size() + QSize(0, SystemWindow::FrameHeight));
    EXPECT_TRUE(screen.contains(frame)) << frame.width() << "x" << frame.height();
    auto *scroll = f.w->findChild<QScrollArea *>(q("WindowScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    auto *last = f.get<QLineEdit>("Edit2");
    auto *button = f.get<QPushButton>("BitBtn1");
    // Both must be in view together in the end. They stand only 40 apart, so scrolling to the
    // input second does not push the button out again.
    scroll->ensureWidgetVisible(button);
    scroll->ensureWidgetVisible(last);
    QCoreApplication::processEvents();
    const QRect shown = scroll->viewport()->rect();
    EXPECT_TRUE(shown.contains(QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size())));
    EXPECT_TRUE(shown.contains(QRect(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size())));
    last->setFocus();
    typeText(last, q("Конец"));
    EXPECT_EQ(last->text(), q("Конец"));
    // The click runs the button's section through its entry, on the timer.
    QTest::mouseClick(button, Qt::LeftButton);
    // The section runs from the window's own timer here, so the test waits for its file in steps
    // of 10 ms, 2 seconds at the most, and goes on as soon as the file appears.
    for (int i = 0; i < 200 && !f.folder.exists(q("pressed")); ++i)
        QTest::qWait(10);
    EXPECT_EQ(f.folder.read(q("pressed")).trimmed(), q("yes"));
    EXPECT_TRUE(shown.contains(QRect(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size())))
        << "the press keeps the place scrolled to";
    grabToPng(f.w, q("tformhard_scrolled"));

    Form small;
    small.open(q("#ФОРМА.ШИРИНА.:=300#ФОРМА.ВЫСОТА.:=200\r\n#ТЕКСТ1.ВКЛЮЧИТЬ."));
    small.show();
    // The height in the description includes the title band. The panel test below relies on the
    // same rule: its forms are 300 high and leave 274 for the panels, so the band takes 26.
    EXPECT_EQ(small.w->size(), QSize(300, 200 - SystemWindow::FrameHeight));
    EXPECT_FALSE(small.w->findChild<QScrollArea *>(q("WindowScroll"))->verticalScrollBar()->isVisible());
}

// Panels aligned to the edges of a 400 x 274 client area: the top ones
// first, then the bottom, the left and the right, each from what the ones
// before left free, those of one edge stacked in their order; the panel
// "ВСЕ СВОБОДНОЕ." fills the rest.
TEST(TFormHardTest, AlignedPanelsShareTheWindow)
{
    struct Case {
        const char *panels; // "align height width" per panel, in order
        QList<QRect> expected;
    };
    // In the last case the top panels take 30 and 40, so the middle starts at 70. The bottom ones
    // sit at 254 and, stacked above it, at 229, which leaves a height of 159. On the left 50 and
    // 30 are used, on the right 45 from 355 on, and the filler gets 80 to 355, a width of 275. The
    // case with the filler named first shows that it is still laid out after the others.
    const Case cases[] = {
        {"ВВЕРХ. 50 0|ВСЕ СВОБОДНОЕ. 0 0", {{0, 0, 400, 50}, {0, 50, 400, 224}}},
        {"ВЛЕВО. 0 80|ВСЕ СВОБОДНОЕ. 0 0", {{0, 0, 80, 274}, {80, 0, 320, 274}}},
        {"ВПРАВО. 0 60|ВСЕ СВОБОДНОЕ. 0 0", {{340, 0, 60, 274}, {0, 0, 340, 274}}},
        {"ВНИЗ. 40 0|ВСЕ СВОБОДНОЕ. 0 0", {{0, 234, 400, 40}, {0, 0, 400, 234}}},
        {"ВСЕ СВОБОДНОЕ. 0 0|ВВЕРХ. 50 0", {{0, 50, 400, 224}, {0, 0, 400, 50}}},
        {"ВВЕРХ. 30 0|ВВЕРХ. 40 0|ВНИЗ. 20 0|ВНИЗ. 25 0|ВЛЕВО. 0 50|ВЛЕВО. 0 30|ВПРАВО. 0 45|ВСЕ СВОБОДНОЕ. 0 0",
         {{0, 0, 400, 30}, {0, 30, 400, 40}, {0, 254, 400, 20}, {0, 229, 400, 25},
          {0, 70, 50, 159}, {50, 70, 30, 159}, {355, 70, 45, 159}, {80, 70, 275, 159}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.panels);
        QString layout = q("#ФОРМА.ШИРИНА.:=400#ФОРМА.ВЫСОТА.:=300\r\n");
        const QStringList panels = q(c.panels).split(u'|');
        for (int i = 0; i < panels.size(); ++i) {
            const QStringList p = panels[i].split(u' ');
            const QString n = q("#ПАНЕЛЬ") + QString::number(i + 1) + u'.';
            // The alignment may itself contain a blank, as in "ВСЕ СВОБОДНОЕ.", so the last two
            // words are taken as height and width and all words before them are joined again.
            const QString align = p.mid(0, p.size() - 2).join(u' ');
            // A 0 in the table marks a size the alignment decides. The panel is given 10 instead,
            // which differs from the expected result, so a panel whose alignment was not applied
            // would be noticed.
            layout += n + q("ВКЛЮЧИТЬ.") + n + q("ВЫСОТА.:=") + (p.at(p.size() - 2) == u"0" ? q("10") : p.at(p.size() - 2)) + n
                      + q("ШИРИНА.:=") + (p.last() == u"0" ? q("10") : p.last()) + n + q("ВЫРАВНИВАНИЕ.") + align + q("\r\n");
        }
        Form f;
        f.open(layout);
        ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
        f.show();
        for (int i = 0; i < c.expected.size(); ++i) {
            auto *panel = f.get<QWidget>(QString(q("Panel%1")).arg(i + 1).toUtf8().constData());
            ASSERT_NE(panel, nullptr) << i + 1;
            EXPECT_EQ(panel->geometry(), c.expected[i]) << "panel " << i + 1;
            EXPECT_TRUE(panel->isVisible()) << "panel " << i + 1;
        }
    }
}

// The input table goes out whole: a table of 14 columns, wider than the
// page, printed to PDF, sent to Excel (before anything else of the job was
// laid out) and to Word, every title and every value read back by pdftotext
// and LibreOffice.
TEST(TFormHardTest, TheInputTableLeavesTheFormWhole)
{
    if (OfficeSuite::soffice().isEmpty() || OfficeSuite::pdftotext().isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils missing";
    Form f;
    f.folder.write(q("setup.sdc"), QString());
    ASSERT_TRUE(DbfTable::create(QString(), q("PRINTSET.DBF"), {FieldDef(q("VKL"), 'C', 1), FieldDef(q("ZNACH"), 'C', 40)}));
    {
        DbfTable ps;
        ASSERT_TRUE(ps.open(QString(), q("PRINTSET.DBF")));
        // Neither column names the setting, so a row can be told only by its place: the order and
        // the number of rows must stay as they are, empty rows included.
        const char *rows[][2] = {{"", "Times New Roman"}, {"", "Нормальный"}, {"", "10"}, {"", "0"}, {"*", ""}, {"", ""}, {"*", ""},
                                 {"", ""}, {"", "1"}, {"", "0"}, {"", "0"}, {"", "P"}, {"", ""}};
        for (const auto &r : rows) {
            ASSERT_TRUE(ps.append());
            EXPECT_TRUE(ps.setValue(q("VKL"), q(r[0]))) << ps.errorText().toStdString();
            EXPECT_TRUE(ps.setValue(q("ZNACH"), q(r[1]))) << ps.errorText().toStdString();
            ASSERT_TRUE(ps.post());
        }
    }
    // Fourteen columns of 110 make 1540, more than twice the form's width of 700, so most of the
    // table is out of sight on screen and must still be exported.
    constexpr int columns = 14, records = 3;
    QList<FieldDef> defs;
    QStringList fields, titles, widths, values;
    for (int c = 1; c <= columns; ++c) {
        defs << FieldDef(QStringLiteral("F%1").arg(c, 2, 10, QChar(u'0')), 'C', 12);
        fields << defs.last().name;
        titles << QStringLiteral("Графа%1").arg(c);
        widths << QStringLiteral("110");
    }
    ASSERT_TRUE(DbfTable::create(QString(), q("WIDE.DBF"), defs));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(QString(), q("WIDE.DBF")));
        for (int r = 1; r <= records; ++r) {
            ASSERT_TRUE(t.append());
            for (int c = 1; c <= columns; ++c) {
                // Each value carries its record and column, as "з2в13" for the second record and
                // thirteenth column, so a report of missing texts shows which part of the table
                // was lost.
                values << QStringLiteral("з%1в%2").arg(r).arg(c);
                EXPECT_TRUE(t.setValue(fields[c - 1], values.last())) << t.errorText().toStdString();
            }
            ASSERT_TRUE(t.post());
        }
    }
    f.open(q("#ФОРМА.ШИРИНА.:=700#ФОРМА.ВЫСОТА.:=400#ВВОД-ТАБЛИЦА.ВКЛЮЧИТЬ.#ВВОД-ТАБЛИЦА.НАЗВАНИЕ ФАЙЛА.:=WIDE.DBF")
           + q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=") + fields.join(u',') + q("#ВВОД-ТАБЛИЦА.НАЗВАНИЯ.:=") + titles.join(u',')
           + q("#ВВОД-ТАБЛИЦА.ШИРИНА КОЛОНОК.:=") + widths.join(u',') + q("#ВВОД-ТАБЛИЦА.ОТКРЫТЬ."));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    f.show();
    const QString pdf = f.folder.dir.file(q("form.pdf"));
    PrintToPdf::printInto(pdf);
    QStringList opened;
    // The files are only noted down, not opened in an office program, and true reports success to
    // the caller.
    Seams::setDocumentOpener([&](const QString &p) {
        opened << p;
        return true;
    });
    QStringList shown;
    // Both kinds of dialog come through this one function. A click in the settings window can open
    // the width question while the click is still being handled, so the function is entered again
    // from within itself and answers that question by its first button.
    SystemWindow::setDialogAnswerer([&shown](QDialog *d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        if (auto *p = qobject_cast<TFormPrnast *>(d)) {
            QTest::mouseClick(p->BitBtn4, Qt::LeftButton); // Excel first
            QTest::mouseClick(p->BitBtn3, Qt::LeftButton); // Word
            QTest::mouseClick(p->BitBtn1, Qt::LeftButton); // the printer
        } else if (auto *b = d->findChild<QAbstractButton *>(q("BitBtn1"))) {
            b->click(); // the width question: print
        }
    });
    PrintRequest = 1;
    f.w->activateWindowHandler();
    // The hooks are static and outlast the test. The opener refers to a local list, so leaving it
    // set would let a later test write into a variable that no longer exists.
    Seams::setDocumentOpener({});
    TFormPrnast::setPrintDialogHook({});
    const QString docx = TFormWord::lastOutputFile(), xlsx = TFormTabEx::lastOutputFile();
    ASSERT_TRUE(opened.contains(docx) && opened.contains(xlsx))
        << opened.join(u' ').toStdString() << " | " << f.folder.messages.join(u'|').toStdString() << " | "
        << shown.join(u' ').toStdString();
    const QString out = f.folder.dir.file(q("converted"));
    QDir().mkpath(out);
    QString log;
    ASSERT_TRUE(OfficeSuite::convert({docx}, q("txt:Text (encoded):UTF8"), out, &log)) << log.toStdString();
    ASSERT_TRUE(OfficeSuite::convert({xlsx}, q("csv:Text - txt - csv (StarCalc):44,34,76"), out, &log)) << log.toStdString();
    const QString texts[] = {OfficeSuite::pdfText(pdf), OfficeSuite::convertedText(docx, out, q("txt")),
                             OfficeSuite::convertedText(xlsx, out, q("csv"))};
    const char *names[] = {"PDF", "Word", "Excel"};
    // Missing texts are collected before the comparison, so one failure lists everything lost from
    // that output. Each of the three is searched for 14 titles and 42 values, 56 texts in all.
    for (int i = 0; i < 3; ++i) {
        QStringList missing;
        for (const QString &t : titles + values)
            if (!texts[i].contains(t))
                missing << t;
        EXPECT_EQ(missing, QStringList()) << names[i];
    }
    ResetPrintJob();
}

TEST(TFormHardTest, WhatIsTypedIntoTheInputTableStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    const QList<int> columns{0, 1};
    // The second value into the cell just typed into (a click on the
    // selected cell opens it), another cell of its row, a cell of another row.
    const struct Target
    {
        const char *what;
        int row, column;
    } targets[] = {{"the same cell", 2, 1}, {"the same row", 2, 0}, {"another row", 1, 0}};
    for (const Target &target : targets)
        for (const int wait : GridTyping::Waits()) {
            SCOPED_TRACE(QStringLiteral("%1, %2 ms").arg(QString::fromUtf8(target.what)).arg(wait).toStdString());
            Form f;
            // The table is written anew for each pair of target and wait, since typing changes it,
            // and it has to exist before open(), where the layout opens it.
            ASSERT_TRUE(TableRows::writeInFieldOrder(QString(), q("NAMES.DBF"), {FieldDef(q("A"), 'C', 12), FieldDef(q("B"), 'C', 12)},
                                                     {{q("Ab1"), q("Bc1")}, {q("Ab2"), q("Bc2")}, {q("Ab3"), q("Bc3")}}));
            f.open(q("#ФОРМА.ШИРИНА.:=500#ФОРМА.ВЫСОТА.:=300#ВВОД-ТАБЛИЦА.ВКЛЮЧИТЬ.#ВВОД-ТАБЛИЦА.НАЗВАНИЕ ФАЙЛА.:=NAMES.DBF")
                   + q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=A,B#ВВОД-ТАБЛИЦА.НАЗВАНИЯ.:=Первая,Вторая#ВВОД-ТАБЛИЦА.ШИРИНА КОЛОНОК.:=150,150")
                   + q("#ВВОД-ТАБЛИЦА.ОТКРЫТЬ."));
            ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
            f.show();
            DataGrid *grid = f.w->inputGrid();
            ASSERT_NE(grid, nullptr);
            grid->setFocus();
            const QStringList before = GridTyping::shown(grid, columns);
            ASSERT_EQ(before.size(), 3);
            // Each begins as the first row's value of its column.
            const Typed second{2, 1, q("Bz")};
            // The names do not tell the order of typing: "second" is passed ahead of "first" in
            // both calls below. When the target is the same cell, both values go to row 2, column
            // 1, so the order alone decides which one stays, and the typing and the expectation
            // must use the same one.
            const Typed first{target.row, target.column, target.column == 0 ? q("Az") : q("Bx")};
            GridTyping::typeTwo(grid, second, first, wait);
            const QStringList expected = GridTyping::withTyped(before, columns, {second, first});
            // The grid and the file are held against the same full set of rows. A value that looks
            // right on screen but was saved to another row, or a change to an untouched row, fails
            // one of the two. The file's texts are trimmed because the fields are 12 characters
            // wide.
            EXPECT_EQ(GridTyping::shown(grid, columns), expected);
            EXPECT_EQ(TableRows::texts(QString(), q("NAMES.DBF"), {q("A"), q("B")}, TableRows::Values::Trimmed), expected);
        }
}
