/*
 * Builds the query form from the @ЗАПРОС lines of ScriptText, fills and accepts it, and reads the
 * answers back from the table QUES.DBF. A line gives a caption, a kind, a width and, after :=, a
 * default; the kind decides which control is shown, and control arrays such as Edit and ComboBox
 * share the row's index. The constructor does the parsing, so ScriptText, and POD.DBF for a list
 * taken from a table, must be ready before it. ConfirmFlag carries the outcome: the fixture sets
 * 7, opening the form makes it 0 and its button makes it 1.
 */
#include "WindowTestSupport.h"
#include "platform/db/DbfTable.h"
#include "script/TFormQues.h"
#include "shell/NumberProcedures.h"
#include "shell/TMaskEditN.h"
#include "support/DateClicks.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

QStringList quesRecords()
{
    DbfTable t;
    // A table that cannot be opened gives a marker row, so that it is not mistaken for an existing
    // table without records, which gives an empty list.
    if (!t.open(QString(), QStringLiteral("QUES.DBF")))
        return {QStringLiteral("<no table>")};
    QStringList r;
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next())
        r << t.value(QStringLiteral("QUES")).toString();
    return r;
}

// Returns void because the ASSERT macros need it; a failure here leaves this function but does not
// stop the calling test. KOD numbers the names from 1 in the order given, which the filters in the
// tests rely on.
void makePod(const QStringList &names)
{
    ASSERT_TRUE(DbfTable::create(QString(), QStringLiteral("POD.DBF"),
                                 {FieldDef(QStringLiteral("POD"), 'C', 30), FieldDef(QStringLiteral("KOD"), 'N', 3)}));
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), QStringLiteral("POD.DBF")));
    int k = 1;
    for (const QString &n : names) {
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(QStringLiteral("POD"), n)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(QStringLiteral("KOD"), k++)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
}

class TFormQuesTest : public ::testing::Test
{
protected:
    WorkFolder work;
    // Starts from a value that is neither 0 nor 1, so that both the reset on opening and the
    // confirmation can be seen.
    void SetUp() override { ConfirmFlag = 7; }
};

TEST_F(TFormQuesTest, DateAndTableListRowsAnswerIntoQues)
{
    makePod({q("Бухгалтерия"), q("Склад"), q("Цех 1")});
    ScriptText = q("#@ЗАПРОС.Дата отчёта.ДАТА.90.:=01.01.2024\r\n"
                   "#@ЗАПРОС.Отдел.СПИСОК.150.:=БАЗА.POD.DBF ПОЛЕ.POD ФИЛЬТР.\r\n#X:=1");
    TFormQues form;
    EXPECT_EQ(ConfirmFlag, 0);
    EXPECT_EQ(form.windowTitle(), q("                   Параметры"));
    ASSERT_EQ(form.answeredRows().size(), 2);
    // The form is not shown yet, so isVisible() would be false for all its children; isHidden()
    // tells which ones were switched off explicitly.
    EXPECT_FALSE(form.DateTimePicker[0]->isHidden());
    EXPECT_EQ(form.DateTimePicker[0]->date(), QDate(2024, 1, 1));
    EXPECT_FALSE(form.ComboBox[1]->isHidden());
    EXPECT_EQ(form.ComboBox[1]->width(), 150);
    ASSERT_EQ(form.ComboBox[1]->count(), 3);
    EXPECT_EQ(form.ComboBox[1]->currentText(), q("Бухгалтерия"));
    EXPECT_EQ(form.ComboBox[1]->itemText(2), q("Цех 1"));
    EXPECT_TRUE(form.Edit[0]->isHidden());
    EXPECT_TRUE(form.Label[2]->isHidden());
    // The table exists, without records, as soon as the form is built; the answers are written at
    // the press.
    EXPECT_TRUE(quesRecords().isEmpty());

    form.show();
    grabToPng(&form, QStringLiteral("TFormQues"));
    // The date is left alone and so answers its default, while the list answers the newly chosen
    // second entry.
    form.ComboBox[1]->setCurrentIndex(1);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(ConfirmFlag, 1);
    EXPECT_EQ(quesRecords(), (QStringList{q("01.01.2024"), q("Склад")}));
    EXPECT_TRUE(work.messages.isEmpty()) << work.messages.join(u'\n').toStdString();
}

// Dates typed by a clerk from wherever the click lands are the answers; a
// date not whole when the button is pressed is told and its default kept.
TEST_F(TFormQuesTest, TypedDatesAreTheAnswers)
{
    ScriptText = q("#@ЗАПРОС.С.ДАТА.90.:=01.01.2024\r\n#@ЗАПРОС.По.ДАТА.90.:=01.01.2024\r\n"
                   "#@ЗАПРОС.Дата приказа.ДАТА.90.:=01.01.2024\r\n#X:=1");
    TFormQues form;
    form.show();
    // Keyboard focus is reported only in an active window, and the hasFocus() check below depends
    // on it.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    DateClicks::clickOn(form.DateTimePicker[0], DateClicks::Part::Year);
    QTest::keyClicks(form.DateTimePicker[0], "15.03.1980");
    QTest::keyClick(form.DateTimePicker[0], Qt::Key_Tab);
    EXPECT_TRUE(form.DateTimePicker[1]->hasFocus()) << "Tab goes to the next row";
    // The dots may be left out: 31122024 is read as 31.12.2024.
    QTest::keyClicks(form.DateTimePicker[1], "31122024");
    DateClicks::clickOn(form.DateTimePicker[2], DateClicks::Part::Month);
    // Four digits fill the day and month only. The year stays blank, shown as underscores in the
    // message, and the answer falls back to 01.01.2024.
    QTest::keyClicks(form.DateTimePicker[2], "0703");
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(quesRecords(), (QStringList{q("15.03.1980"), q("31.12.2024"), q("01.01.2024")}));
    EXPECT_EQ(work.messages, QStringList(q("\"07.03.____\" - неверная дата")));
}

TEST_F(TFormQuesTest, TableListTakesAFilter)
{
    makePod({q("Бухгалтерия"), q("Склад"), q("Цех 1")});
    // KOD > 1 drops the first of the three records. The blanks after the dots do not become part
    // of the table or field name.
    ScriptText = q("#@ЗАПРОС.Отдел.СПИСОК.150.:=БАЗА. POD ПОЛЕ. POD ФИЛЬТР. KOD > 1#");
    TFormQues form;
    ASSERT_EQ(form.ComboBox[0]->count(), 2) << work.messages.join(u'\n').toStdString();
    EXPECT_EQ(form.ComboBox[0]->currentText(), q("Склад"));
}

TEST_F(TFormQuesTest, TitleLineSetsTheCaptionAndTakesNoSlot)
{
    // The title line comes first, yet the line after it still gets index 0. The caption has one
    // blank before the text.
    ScriptText = q("#@ЗАПРОС.Отчёт за месяц.НАЗВАНИЕ.0.#@ЗАПРОС.Фамилия.СТРОКА.120.:=Иванов#"
                   "@ЗАПРОС.Имя.СТРОКА.100.#");
    TFormQues form;
    EXPECT_EQ(form.windowTitle(), q(" Отчёт за месяц"));
    EXPECT_EQ(form.Label[0]->text(), q("Фамилия"));
    EXPECT_EQ(form.Label[1]->text(), q("Имя"));
    EXPECT_TRUE(form.Label[2]->isHidden());
    EXPECT_EQ(form.Edit[0]->text(), q("Иванов"));
    EXPECT_EQ(form.Edit[0]->width(), 120);
    // Without ":=" the box starts empty.
    EXPECT_EQ(form.Edit[1]->text(), QString());
    form.show();
    form.Edit[1]->setFocus();
    QTest::keyClicks(form.Edit[1], QStringLiteral("Petr"));
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(quesRecords(), (QStringList{q("Иванов"), q("Petr")}));
}

TEST_F(TFormQuesTest, ListItemsFromTheDefault)
{
    struct Case { const char *value; QStringList items; };
    // Items are cut at a semicolon or a line break and trimmed. A trailing semicolon leaves an
    // empty last item, and an empty text gives one empty item rather than none.
    const Case cases[] = {
        {"первый;второй;третий", {q("первый"), q("второй"), q("третий")}},
        {"первый\r\nвторой\r\nтретий", {q("первый"), q("второй"), q("третий")}},
        {" а ; б ;", {q("а"), q("б"), QString()}},
        {"", {QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFormQues::listItems(q(c.value)), c.items) << c.value;

    // The same words on three lines, as a document holds them.
    ScriptText = q("#@ЗАПРОС.Вид.СПИСОК.120.:=первый\r\nвторой\r\nтретий\r\n#X:=1");
    TFormQues form;
    ASSERT_EQ(form.ComboBox[0]->count(), 3);
    EXPECT_EQ(form.ComboBox[0]->currentText(), q("первый"));
}

TEST_F(TFormQuesTest, DefaultsAreWrittenWhenNothingChanges)
{
    // The clock is fixed only while the form is built. A date row without a default takes the
    // current day at that moment, so 17.05.2024 is still the answer although the clock is released
    // before the press.
    Seams::setClock([] { return QDateTime(QDate(2024, 5, 17), QTime(9, 0)); });
    ScriptText = q("#@ЗАПРОС.Сумма.ЧИСЛО.0.#@ЗАПРОС.Дата.ДАТА.0.#@ЗАПРОС.Вид.СПИСОК.90.:=а;б#"
                   "@ЗАПРОС.Код.ЧИСЛО.0.:=12.5#");
    TFormQues form;
    Seams::setClock(nullptr);
    // The expected text is made with the same mask formatting: blanks in front and 0.00 at the
    // end.
    const QString zero = FormatByMask(QStringLiteral("###########9\\.99;1; "), 0);
    EXPECT_TRUE(zero.startsWith(u' ')) << zero.toStdString();
    EXPECT_TRUE(zero.endsWith(QStringLiteral("0.00"))) << zero.toStdString();
    EXPECT_EQ(form.MaskEditN[0]->text(), zero);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    const QStringList rows = quesRecords();
    ASSERT_EQ(rows.size(), 4);
    // The masked text, its leading blanks included.
    EXPECT_EQ(rows[0], zero);
    EXPECT_EQ(rows[1], q("17.05.2024"));
    EXPECT_EQ(rows[2], q("а"));
    // The default 12.5 passes through the mask too and gains its second decimal.
    EXPECT_TRUE(rows[3].endsWith(QStringLiteral("12.50"))) << rows[3].toStdString();
}

TEST_F(TFormQuesTest, CloseBoxLeavesAnEmptyTableAndNoConfirmation)
{
    // A table left by the last query is replaced by an empty one.
    ScriptText = q("#@ЗАПРОС.А.СТРОКА.80.:=x#");
    {
        // The block destroys the first form before ShowQueryForm builds another over the same
        // table.
        TFormQues first;
        QTest::mouseClick(first.BitBtn1, Qt::LeftButton);
    }
    ASSERT_EQ(quesRecords().size(), 1);
    // ShowQueryForm blocks in a modal dialog, so the answer has to be set up before the call.
    answerWith([](QDialog *d) { d->close(); });
    EXPECT_EQ(ShowQueryForm(q("#@ЗАПРОС.А.СТРОКА.80.:=y#")), QString());
    EXPECT_EQ(ConfirmFlag, 0);
    // The record x from the first form is gone although nothing was accepted: the opening alone
    // empties the table.
    EXPECT_TRUE(quesRecords().isEmpty());
    // The text passed in replaces ScriptText and stays there after the dialog has closed.
    EXPECT_EQ(ScriptText, q("#@ЗАПРОС.А.СТРОКА.80.:=y#"));

    answerWith(clickButton("BitBtn1"));
    ShowQueryForm(q("#@ЗАПРОС.А.СТРОКА.80.:=z#"));
    EXPECT_EQ(ConfirmFlag, 1);
    EXPECT_EQ(quesRecords(), QStringList{q("z")});
}

TEST_F(TFormQuesTest, LongCaptionPushesTheControlAndWidensTheWindow)
{
    ScriptText = q("#@ЗАПРОС.Коротко.СТРОКА.100.#"
                   "@ЗАПРОС.Очень длинная подпись строки запроса, которая не помещается.СТРОКА.100.#");
    TFormQues form;
    // Controls normally start at x = 143. A long caption moves only the control of its own row, so
    // row 0 stays in the column.
    EXPECT_EQ(form.Edit[0]->x(), 143);
    const int labelRight = form.Label[1]->x() + form.Label[1]->width();
    // Makes sure that the caption really reaches past the column; otherwise the next check would
    // say nothing about the shift.
    ASSERT_GT(labelRight + 20, 143);
    EXPECT_EQ(form.Edit[1]->x(), labelRight + 20);
    // The window takes its width from the right edge of the widest row plus 20 pixels.
    EXPECT_EQ(form.outerWidth(), form.Edit[1]->x() + form.Edit[1]->width() + 20);
    // The button 30 pixels below the last label, the window 42 below it.
    EXPECT_EQ(form.BitBtn1->y(), form.Label[1]->y() + form.Label[1]->height() + 30);
    EXPECT_EQ(form.outerHeight(), form.BitBtn1->y() + form.BitBtn1->height() + 42);
    // The button is centred in the width up to that right edge, without the margin of 20.
    EXPECT_EQ(form.BitBtn1->x(), (form.Edit[1]->x() + form.Edit[1]->width() - form.BitBtn1->width()) / 2);
    EXPECT_EQ(form.Label[1]->pos(), QPoint(13, 46));
}

TEST_F(TFormQuesTest, BuildingStopsAtABadRow)
{
    struct Case { const char *text; int rows; };
    // Here rows is the number of lines built before the bad one. In the first case А is kept, Б
    // fails on a width that is no number, and В is never reached although it is valid, which gives
    // 1.
    const Case cases[] = {
        {"#@ЗАПРОС.А.СТРОКА.80.#@ЗАПРОС.Б.СТРОКА.широко.#@ЗАПРОС.В.СТРОКА.80.#", 1},
        {"#@ЗАПРОС.А.ДАТА.0.:=32.13.2024#@ЗАПРОС.Б.СТРОКА.80.#", 0},
        {"#@ЗАПРОС.А.СПИСОК.80.:=БАЗА.NOPE ПОЛЕ.X ФИЛЬТР.#@ЗАПРОС.Б.СТРОКА.80.#", 0},
        {"#@ЗАПРОС.А.СТРОКА.80.#@ЗАПРОС.Б.СПИСОК.80.:=БАЗА.POD ПОЛЕ.NOFIELD ФИЛЬТР.#", 1},
        {"#@ЗАПРОС.А.СПИСОК.80.:=БАЗА.POD ПОЛЕ.POD ФИЛЬТР. KOD > 100#", 0},
        // A list table outside the working and data folders is refused.
        {"#@ЗАПРОС.А.СПИСОК.80.:=БАЗА.../../../../../../etc/passwd ПОЛЕ.X ФИЛЬТР.#", 0},
        {"#@ЗАПРОС.А.СПИСОК.80.:=БАЗА./etc/passwd ПОЛЕ.X ФИЛЬТР.#", 0},
    };
    // The single record has KOD 1, so the filter KOD > 100 matches nothing, and an empty list
    // counts as a bad row too.
    makePod({q("Склад")});
    for (const Case &c : cases) {
        // Emptied for each case, since exactly one message per failed build is expected.
        work.messages.clear();
        ScriptText = q(c.text);
        TFormQues form;
        EXPECT_EQ(form.answeredRows().size(), c.rows) << c.text;
        EXPECT_EQ(work.messages.size(), 1) << c.text;
        if (QString::fromUtf8(c.text).contains(QStringLiteral("passwd")))
            EXPECT_TRUE(work.messages.value(0).contains(QStringLiteral("вне рабочей папки"))) << c.text;
        // Slot 2 stays unused in each case, also where a third line stands in the text.
        EXPECT_TRUE(form.Edit[2]->isHidden()) << c.text;
    }
}

// A list row that cannot be built leaves the window with a label alone:
// its caption still fits the title bar beside the icon and the buttons.
TEST_F(TFormQuesTest, TheCaptionStaysWholeWhenAListRowFails)
{
    const QString title = q(" Отчет о составе отдела");
    // The first list names a table that does not exist and fails; the second is built and shows
    // the usual width rule still at work.
    for (const char *list : {"БАЗА.NOPE ПОЛЕ.X ФИЛЬТР.", "один;два"}) {
        SCOPED_TRACE(list);
        ScriptText = q("#@ЗАПРОС.Отчет о составе отдела.НАЗВАНИЕ.0.#@ЗАПРОС.Отдел.СПИСОК.60.:=") + q(list) + u'#';
        TFormQues form;
        form.show();
        EXPECT_EQ(form.windowTitle(), title);
        const int titleBar = form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form);
        // Room for the caption plus three squares as high as the title bar, each counted as at
        // least 20 pixels: a bar of 24 adds 72, a bar of 16 adds 60.
        const int needed = form.fontMetrics().horizontalAdvance(title) + 3 * std::max(titleBar, 20);
        if (form.answeredRows().isEmpty()) {
            EXPECT_GE(form.outerWidth(), needed);
            grabToPng(&form, QStringLiteral("TFormQues_failed_list"));
        } else {
            // Built, the window keeps its own width from its rows.
            EXPECT_EQ(form.outerWidth(), form.ComboBox[0]->x() + form.ComboBox[0]->width() + 20);
        }
    }
}

TEST_F(TFormQuesTest, UnknownAndBlankKinds)
{
    // A line takes a slot and shows its label even when its kind gives no control, so the third
    // line lands at index 2.
    ScriptText = q("#@ЗАПРОС.Что-то.ГАЛОЧКА.0.#@ЗАПРОС.Пусто..0.#@ЗАПРОС.Имя.СТРОКА.80.:=x#");
    TFormQues form;
    EXPECT_FALSE(form.Label[0]->isHidden());
    EXPECT_FALSE(form.Label[1]->isHidden());
    EXPECT_FALSE(form.Edit[2]->isHidden());
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    // The unknown kind answers empty, the blank kind not at all.
    EXPECT_EQ(quesRecords(), (QStringList{QString(), q("x")}));
}

TEST_F(TFormQuesTest, MoreThanSevenLinesKeepSevenRows)
{
    QString text;
    for (int i = 1; i <= 9; ++i)
        text += q("#@ЗАПРОС.Поле %1.СТРОКА.60.:=%1").arg(i);
    ScriptText = text + u'#';
    TFormQues form;
    EXPECT_EQ(form.answeredRows().size(), 7);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(quesRecords().size(), 7);
    EXPECT_EQ(quesRecords().last(), q("7"));
}

TEST_F(TFormQuesTest, EnterMovesToTheNextRowThenTheButton)
{
    ScriptText = q("#@ЗАПРОС.А.СТРОКА.80.#@ЗАПРОС.Б.СПИСОК.80.:=1;2#@ЗАПРОС.В.ЧИСЛО.0.#");
    TFormQues form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.Edit[0]->setFocus();
    // Lets the focus change settle, because the key presses below go to whichever widget holds the
    // focus at that moment.
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(form.ComboBox[1]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(form.MaskEditN[2]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(form.BitBtn1->hasFocus());
    // Enter did not accept on the way.
    EXPECT_EQ(ConfirmFlag, 0);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
