#include "shell/DatePicker.h"
#include "shell/Seams.h"
#include "support/DateClicks.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using DateClicks::Part;

namespace {

struct PickerFixture : ::testing::Test {
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    DatePicker *picker = new DatePicker(&window);
    QLineEdit *after = new QLineEdit(&window);
    QStringList messages;
    const QDate Old{2020, 2, 1};

    void SetUp() override
    {
        auto *l = new QVBoxLayout(&window);
        l->addWidget(before);
        l->addWidget(picker);
        l->addWidget(after);
        window.resize(300, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
    }
    void TearDown() override { Seams::setMessageHandler({}); }
    // Tab out of the input, then let a deferred message come.
    void tabOut()
    {
        QTest::keyClick(picker, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
};

} // namespace

// What the clerk types after clicking on a part of a shown date, then Tab:
// the date taken, the text shown, the message given.
TEST_F(PickerFixture, TypedFromWhereverTheClickLands)
{
    struct Case {
        Part click;
        const char *typed;
        QDate taken;
        const char *message; // empty: none
    } cases[] = {
        {Part::Day, "15.03.1980", {1980, 3, 15}, ""},
        {Part::Month, "15.03.1980", {1980, 3, 15}, ""},
        {Part::Year, "15.03.1980", {1980, 3, 15}, ""},
        {Part::Day, "15031980", {1980, 3, 15}, ""},
        {Part::Month, "15031980", {1980, 3, 15}, ""},
        {Part::Year, "15031980", {1980, 3, 15}, ""},
        {Part::Year, "20.12.2026", {2026, 12, 20}, ""},
        {Part::Month, "07.12.2026", {2026, 12, 7}, ""},
        {Part::Day, "5.3.1980", {1980, 3, 5}, ""},
        {Part::Month, "x15.03.1980y", {1980, 3, 15}, ""},
        {Part::Day, "15.03.19801", {1980, 3, 15}, ""},   // a digit past the year changes nothing
        {Part::Day, "abc", {2020, 2, 1}, ""},            // nothing typed: nothing changes, nothing said
        {Part::Year, "1503", {2020, 2, 1}, "\"15.03.____\" - неверная дата"},
        {Part::Day, "15.03.80", {2020, 2, 1}, "\"15.03.80__\" - неверная дата"},
        {Part::Day, "31022020", {2020, 2, 1}, "\"31.02.2020\" - неверная дата"},
        {Part::Month, "01.02.0000", {2020, 2, 1}, "\"01.02.0000\" - неверная дата"},
        {Part::Year, "07.12.1", {2020, 2, 1}, "\"07.12.1___\" - неверная дата"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(DateClicks::partName(c.click)) + " " + c.typed);
        picker->setDate(Old);
        messages.clear();
        before->setFocus();
        const int caret = DateClicks::clickOn(picker, c.click);
        const int from = c.click == Part::Day ? 0 : c.click == Part::Month ? 3 : 6;
        EXPECT_TRUE(caret >= from && caret <= from + (c.click == Part::Year ? 4 : 2)) << caret;
        ASSERT_TRUE(picker->hasFocus());
        QTest::keyClicks(picker, QString::fromUtf8(c.typed));
        tabOut();
        EXPECT_EQ(QApplication::focusWidget(), after) << "Tab goes to the next control";
        EXPECT_EQ(picker->date(), c.taken);
        EXPECT_EQ(DateClicks::shown(picker), c.taken.toString("dd.MM.yyyy"));
        EXPECT_EQ(messages.join('|'), QString::fromUtf8(c.message));
    }
}

// Entering by Tab, and editing in place after cursor keys.
TEST_F(PickerFixture, TabEntersAndLeavesCursorKeysEditInPlace)
{
    struct Case {
        const char *name;
        std::function<void(DatePicker *)> keys;
        QDate taken;
    } cases[] = {
        {"tab in, whole date", [](DatePicker *p) { QTest::keyClicks(p, "15031980"); }, {1980, 3, 15}},
        {"End, Backspace, digit",
         [](DatePicker *p) {
             QTest::keyClick(p, Qt::Key_End);
             QTest::keyClick(p, Qt::Key_Backspace);
             QTest::keyClicks(p, "1");
         },
         {2021, 2, 1}},
        {"Home, Right x3, digit",
         [](DatePicker *p) {
             QTest::keyClick(p, Qt::Key_Home);
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(p, Qt::Key_Right);
             QTest::keyClicks(p, "11");
         },
         {2020, 11, 1}},
        {"Escape drops the typing", [](DatePicker *p) {
             QTest::keyClicks(p, "1503");
             QTest::keyClick(p, Qt::Key_Escape);
         },
         {2020, 2, 1}},
        {"Up steps nothing", [](DatePicker *p) { QTest::keyClick(p, Qt::Key_Up); }, {2020, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        picker->setDate(Old);
        messages.clear();
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(picker->hasFocus());
        c.keys(picker);
        tabOut();
        EXPECT_EQ(QApplication::focusWidget(), after);
        EXPECT_EQ(picker->date(), c.taken);
        EXPECT_EQ(DateClicks::shown(picker), c.taken.toString("dd.MM.yyyy"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
    // Shift+Tab goes back to the control before, not to the day.
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
}

// A whole date is taken as soon as it is typed: a save pressed by a
// shortcut, with the focus still in the input, stores it.
TEST_F(PickerFixture, WholeDateTakenWhileTyping)
{
    picker->setDate(Old);
    QList<QDate> changes;
    QObject::connect(picker, &QDateEdit::dateChanged, [&](const QDate &d) { changes << d; });
    DateClicks::clickOn(picker, Part::Year);
    QTest::keyClicks(picker, "1503198");
    EXPECT_TRUE(changes.isEmpty()) << "nothing made up from a part";
    EXPECT_EQ(DateClicks::shown(picker), "15.03.198_");
    QTest::keyClicks(picker, "0");
    EXPECT_EQ(changes, QList<QDate>({QDate(1980, 3, 15)}));
    EXPECT_FALSE(picker->typing());
    // Enter on a date that is not whole stays in the input with the message.
    DateClicks::clickOn(picker, Part::Day);
    QTest::keyClicks(picker, "1.");
    EXPECT_EQ(DateClicks::shown(picker), "01.__.____");
    QTest::keyClick(picker, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, QStringList({"\"01.__.____\" - неверная дата"}));
    EXPECT_TRUE(picker->hasFocus());
    EXPECT_EQ(picker->date(), QDate(1980, 3, 15));
}

// A picker that may stay blank: Delete empties it, leaving it empty keeps
// it blank, a blank is never read as a day.
TEST_F(PickerFixture, BlankPicker)
{
    picker->setBlankAllowed(true);
    picker->setDateOrBlank(QDate());
    EXPECT_TRUE(picker->isBlank());
    EXPECT_EQ(DateClicks::shown(picker).trimmed(), "");
    DateClicks::clickOn(picker, Part::Month);
    QTest::keyClicks(picker, "15031980");
    tabOut();
    EXPECT_EQ(picker->dateOrBlank(), QDate(1980, 3, 15));

    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker, Qt::Key_Delete);
    tabOut();
    EXPECT_TRUE(picker->isBlank());
    // Backspace over the whole date, then leaving: blank again, no message.
    picker->setDateOrBlank(QDate(1990, 1, 2));
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker, Qt::Key_Backspace);
    EXPECT_EQ(DateClicks::shown(picker), "__.__.____");
    tabOut();
    EXPECT_TRUE(picker->isBlank());
    // A part typed into a blank picker: reported, blank stays.
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, "1503");
    tabOut();
    EXPECT_TRUE(picker->isBlank());
    EXPECT_EQ(messages, QStringList({"\"15.03.____\" - неверная дата"}));
}
