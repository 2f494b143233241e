/*
 * Checks the calendar window with a fixed clock, a copied month table and a handler that collects
 * messages instead of showing them. The selected date, the year list and the month list must agree
 * after every kind of change tested here: buttons, lists, keys and clicks in the calendar. Moving
 * to a shorter month cuts the day down, whereas moving to a year without 29 February is refused
 * with a message. The fixture prepares the folder, clock and handler before a test constructs
 * TKalendar, which reads them while opening.
 */
#include "DialogTestSupport.h"
#include "shell/Seams.h"
#include "shell/TKalendar.h"
#include "support/ComboClicks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct KalFixture : ::testing::Test {
    ProgramFolder pf;
    QStringList messages;
    void SetUp() override
    {
        // The month names come from this table, so it must be in the program folder before a
        // calendar is built.
        starterTable(QStringLiteral("program"), QStringLiteral("nammec.dbf"), pf.dir.path(), QStringLiteral("nammec.dbf"));
        // Fixed at 15 May 2024 so that "today" and the expected list entries do not depend on the
        // day of the run.
        Seams::setClock([] { return QDateTime(QDate(2024, 5, 15), QTime(9, 0)); });
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
    }
    // The message handler captures this fixture, so it has to be dropped before the fixture is
    // destroyed; the fixed clock must not reach other tests either.
    void TearDown() override
    {
        Seams::setClock({});
        Seams::setMessageHandler({});
    }
};
} // namespace

TEST_F(KalFixture, OpensOnTodayWithLists)
{
    TKalendar k;
    EXPECT_EQ(k.date(), QDate(2024, 5, 15));
    EXPECT_EQ(k.ComboBox1->itemText(0), QStringLiteral("1754"));
    // The list runs from 1754 to 3000 in steps of one, so a year's index is the year minus 1754;
    // 2024 is at 270.
    EXPECT_EQ(k.ComboBox1->itemText(k.ComboBox1->count() - 1), QStringLiteral("3000"));
    EXPECT_EQ(k.ComboBox1->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(k.ComboBox2->count(), 12);
    EXPECT_EQ(k.ComboBox2->currentText(), QStringLiteral("МАЙ"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(k.MonthCalendar1->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
}

TEST_F(KalFixture, StartAndEndButtons)
{
    struct Case {
        QDate from;
        // A pointer to member lets the table name a button before any calendar exists; it is bound
        // to k inside the loop.
        QPushButton *TKalendar::*button;
        // BitBtn2 and BitBtn5 go to the first and last day of the quarter, not of a neighbouring
        // month: 15 December gives 1 October, and 10 August gives 30 September. BitBtn1 and
        // BitBtn4 do the same for the month, BitBtn3 and BitBtn6 for the year.
        QDate to;
    } cases[] = {
        {QDate(2024, 5, 15), &TKalendar::BitBtn5, QDate(2024, 6, 30)},
        {QDate(2024, 11, 2), &TKalendar::BitBtn5, QDate(2024, 12, 31)},
        {QDate(2024, 2, 10), &TKalendar::BitBtn5, QDate(2024, 3, 31)},
        {QDate(2024, 8, 10), &TKalendar::BitBtn5, QDate(2024, 9, 30)},
        {QDate(2024, 5, 15), &TKalendar::BitBtn2, QDate(2024, 4, 1)},
        {QDate(2024, 12, 15), &TKalendar::BitBtn2, QDate(2024, 10, 1)},
        {QDate(2024, 5, 15), &TKalendar::BitBtn1, QDate(2024, 5, 1)},
        {QDate(2024, 5, 15), &TKalendar::BitBtn3, QDate(2024, 1, 1)},
        {QDate(2016, 2, 3), &TKalendar::BitBtn4, QDate(2016, 2, 29)},
        {QDate(2015, 2, 3), &TKalendar::BitBtn4, QDate(2015, 2, 28)},
        {QDate(2100, 2, 3), &TKalendar::BitBtn4, QDate(2100, 2, 28)}, // Gregorian
        {QDate(2024, 4, 3), &TKalendar::BitBtn4, QDate(2024, 4, 30)},
        {QDate(2024, 5, 15), &TKalendar::BitBtn6, QDate(2024, 12, 31)},
    };
    TKalendar k;
    for (const Case &c : cases) {
        k.setDate(c.from);
        (k.*c.button)->click();
        EXPECT_EQ(k.date(), c.to) << c.from.toString(u"dd.MM.yyyy").toStdString();
        // The month list is zero-based, so June is index 5.
        EXPECT_EQ(k.ComboBox2->currentIndex(), c.to.month() - 1);
        EXPECT_EQ(k.ComboBox1->currentText(), QString::number(c.to.year()));
    }
    // Enter on a focused button presses it.
    k.setDate(QDate(2024, 5, 15));
    k.BitBtn5->setFocus();
    QTest::keyClick(k.BitBtn5, Qt::Key_Return);
    EXPECT_EQ(k.date(), QDate(2024, 6, 30));
}

TEST_F(KalFixture, MonthAndYearLists)
{
    TKalendar k;
    struct Case {
        QDate from;
        int month; // 0: choose the year instead
        int year;
        // Choosing a month clamps the day to its length, so 31 January becomes 29 February in 2024
        // but 28 February in 2023. Choosing a year never clamps.
        QDate to;
    } cases[] = {
        {QDate(2024, 1, 31), 2, 0, QDate(2024, 2, 29)},
        {QDate(2023, 1, 31), 2, 0, QDate(2023, 2, 28)},
        {QDate(2023, 3, 31), 4, 0, QDate(2023, 4, 30)},
        {QDate(2024, 2, 29), 0, 2023, QDate(2024, 2, 29)}, // no such date: refused
        {QDate(2024, 2, 29), 0, 2028, QDate(2028, 2, 29)},
        {QDate(2024, 7, 14), 0, 1800, QDate(1800, 7, 14)},
    };
    for (const Case &c : cases) {
        k.setDate(c.from);
        if (c.month) {
            k.ComboBox2->setCurrentIndex(c.month - 1);
            // QComboBox emits activated only for a choice made by the user, so setCurrentIndex
            // alone would not act like one.
            emit k.ComboBox2->activated(c.month - 1);
        } else {
            const int i = c.year - 1754;
            k.ComboBox1->setCurrentIndex(i);
            emit k.ComboBox1->activated(i);
        }
        EXPECT_EQ(k.date(), c.to);
    }
    // A click in the calendar moves the lists.
    k.MonthCalendar1->setSelectedDate(QDate(2030, 9, 9));
    // For the same reason clicked is emitted by hand: setSelectedDate does not send it.
    emit k.MonthCalendar1->clicked(QDate(2030, 9, 9));
    EXPECT_EQ(k.ComboBox1->currentText(), QStringLiteral("2030"));
    EXPECT_EQ(k.ComboBox2->currentText(), QStringLiteral("СЕНТЯБРЬ"));
}

// The year chosen with the keys or the mouse while 29 February is shown: a
// common year has no such date, the conversion says so, and the calendar
// keeps its date and the list its year.
TEST_F(KalFixture, AnotherYearOn29FebruaryIsRefusedAndTheDateKept)
{
    TKalendar k;
    // The window must be shown and active here, since the cases use real focus, a popup list and
    // mouse clicks.
    k.show();
    k.activateWindow();
    k.setDate(QDate(2024, 2, 29));
    k.MonthCalendar1Click();
    enum Way { Arrow, Mouse, ListKeys };
    struct Case {
        // Steps count from 2024 in every row because the first two choices are refused and leave
        // the date alone; the loop never resets it. The accepted choice, 2024 + 4 = 2028,
        // therefore has to stay last.
        int steps; // years down (negative) or up from 2024
        Way way;
        QDate shown;
        const char *message;
    } cases[] = {
        {-1, Arrow, QDate(2024, 2, 29), "\"29.02.2023\" - неверная дата"},
        {1, Mouse, QDate(2024, 2, 29), "\"29.02.2025\" - неверная дата"},
        {4, ListKeys, QDate(2028, 2, 29), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        messages.clear();
        QAbstractItemView *list = k.ComboBox1->view();
        if (c.way == Mouse) {
            ASSERT_TRUE(ComboClicks::choose(k.ComboBox1, k.ComboBox1->currentIndex() + c.steps));
        } else if (c.way == ListKeys) {
            k.ComboBox1->setFocus();
            // Alt+Down opens the list. The keys that follow go to the popup view, and Return makes
            // the choice, so the years passed on the way must cause no message.
            QTest::keyClick(k.ComboBox1, Qt::Key_Down, Qt::AltModifier);
            ASSERT_TRUE(list->isVisible());
            for (int i = 0; i < c.steps; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            k.ComboBox1->setFocus();
            QTest::keyClick(k.ComboBox1, c.steps < 0 ? Qt::Key_Up : Qt::Key_Down);
        }
        EXPECT_EQ(k.date(), c.shown);
        EXPECT_EQ(k.ComboBox1->currentText(), QString::number(c.shown.year()));
        EXPECT_EQ(k.ComboBox2->currentIndex(), 1);
        // Exactly one message per refusal, and none when the year is accepted.
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        if (c.steps == -1)
            grabToPng(&k, QStringLiteral("TKalendar_29feb"));
    }
}

TEST_F(KalFixture, ShowCalendarIsFreeStandingAndFreedOnClose)
{
    EXPECT_TRUE(ShowCalendar().isEmpty());
    TKalendar *k = nullptr;
    // ShowCalendar returns no pointer to the window, so it is found among the visible top-level
    // widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<TKalendar *>(w); c && c->isVisible())
            k = c;
    ASSERT_NE(k, nullptr);
    EXPECT_FALSE(k->isModal());
    EXPECT_TRUE(k->windowFlags() & Qt::WindowStaysOnTopHint);
    grabToPng(k, QStringLiteral("TKalendar"));
    QPointer<TKalendar> guard = k;
    k->close();
    // The deletion is deferred and no event loop is running here, so it has to be delivered by
    // hand before the guard can become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(KalFixture, MissingMonthTableIsReported)
{
    // SetUp has already copied the table, so it is removed before the calendar is constructed.
    QFile::remove(pf.dir.file(QStringLiteral("nammec.dbf")));
    TKalendar k;
    EXPECT_EQ(messages.size(), 1);
    // The month list keeps its 12 entries even without the table, so month indexes stay valid.
    EXPECT_EQ(k.ComboBox2->count(), 12);
}
