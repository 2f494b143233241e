#include "TimesheetFixture.h"

#include "shell/WindowRegistry.h"
#include "timesheet/TFormTabInd.h"
#include "timesheet/TimesheetRow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

QList<TimesheetColumnRow> dataRows()
{
    return {{"", "КОД", "КОД", "0", "D", "KOD;N", "+"},
            {"", "Таб номер", "Т№", "0", "D", "LK;N", "+"},
            {"", "Фамилия И.О.", "КО", "25", "D", "FIO;C", "+"}};
}

// Totals of the tests: (tab, short name, tip, formula).
QList<TimesheetColumnRow> totalRows()
{
    const char *const rows[][4] = {
        {"001", "ФР", "R", "1/2/3/4/5/6/7/8/9/10/11/12/  (-#)"}, // working days
        {"021", "ЧС", "H", "1/2/3/4/5/6/7/8/9/10/11/12/"},       // hours of every day
        {"030", "ВЫХ", "R", "8/+#"},                             // days off
        {"031", "ДВЕ", "R", "12/"},                              // plain substring test
        {"002", "ОТ", "R", "ОТ/"},                               // sum 0: emptied
        {"032", "РУЧ", "R", ""},                                 // no formula: untouched
        {"033", "ОБА", "R", "8/+#-#"},                           // both markers: no day
        {"034", "НЕТ", "R", "8/"},                               // not in the month table
    };
    QList<TimesheetColumnRow> out;
    for (const auto &r : rows)
        out << TimesheetColumnRow{S(r[0]), S(r[1]), S(r[1]), S("4"), S(r[2]), S(r[3]), S("+")};
    return out;
}

class TFormTabIndTest : public TimesheetFolders
{
protected:
    QString month = S("T0305.DBF");

    void SetUp() override
    {
        TimesheetFolders::SetUp();
        employees({{7, "Седьмой", "R", QDate(), QDate()},
                   {8, "Шестидневка", "R", QDate(), QDate(), "01", "6", "8"},
                   {9, "Без недели", "R", QDate(), QDate(), "01", "Х", "8"}});
    }
    void TearDown() override
    {
        TimesheetCurrentKod = 0;
        TimesheetFolders::TearDown();
    }

    // The month table of the accounting month with one row of kod; days
    // and totals as given.
    void monthTable(qint64 kod, const QHash<int, QString> &days, const QHash<QString, QString> &totals = {})
    {
        QList<TimesheetColumnRow> dict = dataRows() + totalRows();
        QList<TimesheetColumnRow> inTable = dict;
        inTable.removeLast(); // "034" came into the dictionary later
        writeDictionary(dict);
        QString error;
        const auto defs = MonthTableColumns(inTable, PeriodStart, &error);
        ASSERT_TRUE(defs) << error.toStdString();
        const QString name = MonthTableName(PeriodMonth, PeriodYear);
        month = name;
        table(name, *defs, {});
        DbfTable t;
        ASSERT_TRUE(t.open(data, name));
        for (const qint64 k : {qint64(3), kod}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(t.fieldIndex(S("KOD")), k)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(t.fieldIndex(S("LK")), k + 100)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(t.fieldIndex(S("FIO")), k == kod ? S("Иванов И.И.") : S("Другой"))) << t.errorText().toStdString();
            for (auto it = days.begin(); it != days.end(); ++it)
                EXPECT_TRUE(t.setValue(t.fieldIndex(QStringLiteral("D%1").arg(it.key(), 2, 10, QChar(u'0'))), it.value())) << t.errorText().toStdString();
            for (auto it = totals.begin(); it != totals.end(); ++it)
                EXPECT_TRUE(t.setValue(t.fieldIndex(it.key()), it.value())) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    }
    QHash<QString, QString> row(qint64 kod) { return rowOf(data, month, kod); }
    QString day(qint64 kod, int d) { return row(kod).value(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0'))); }

    void type(QLineEdit *e, const QString &keys)
    {
        e->setFocus();
        QTest::keyClicks(e, keys);
    }
    void shot(QWidget &w, const char *name)
    {
        const QString dir = qEnvironmentVariable("VELNOR_SHOT_DIR");
        EXPECT_TRUE(w.grab().save((dir.isEmpty() ? tmp.file(QString()) : dir) + u'/' + S(name)));
    }
};

TEST_F(TFormTabIndTest, CalendarLayoutByFirstWeekday)
{
    struct Case { QDate start; int day1Left; int day2Left; int day2Top; int lastDay; };
    const Case cases[] = {
        {D(1, 8, 2005), 10, 65, 40, 31},   // Monday
        {D(1, 5, 2005), 340, 10, 72, 31},  // Sunday: day 2 on the next line
        {D(1, 3, 2005), 65, 120, 40, 31},  // Tuesday
        {D(1, 2, 2005), 65, 120, 40, 28},  // February of 28 days
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start.toString(S("dd.MM.yyyy")).toStdString());
        setPeriod(c.start);
        monthTable(7, {{1, S("8")}});
        TFormTabInd w(7);
        w.show();
        ASSERT_EQ(w.monthDays(), c.lastDay);
        EXPECT_EQ(w.DayLabel[0]->x(), c.day1Left);
        EXPECT_EQ(w.DBEdit[0]->x(), c.day1Left + 20);
        EXPECT_EQ(w.DBEdit[1]->x(), c.day2Left + 20);
        EXPECT_EQ(w.DBEdit[1]->y(), c.day2Top);
        EXPECT_EQ(w.DayLabel[0]->styleSheet().contains(S("red")), c.day1Left == 340);
        for (int d = 29; d <= 31; ++d)
            EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("DBEdit%1").arg(d)) != nullptr, d <= c.lastDay);
        EXPECT_EQ(w.width(), 425);
        EXPECT_EQ(w.Bevel1->geometry(), QRect(5, 35, 400, w.Bevel1->height()));
        EXPECT_GT(w.Bevel1->geometry().bottom(), w.DBEdit.last()->geometry().bottom());
        EXPECT_EQ(w.ComboBox1->geometry().right() + 1, 425 - 30);
        EXPECT_EQ(w.BitBtn2->geometry().right() + 1, w.ComboBox1->x() - 10);
        EXPECT_EQ(w.BitBtn1->geometry().right() + 1, w.BitBtn2->x() - 10);
        EXPECT_FALSE(w.ComboBox1->isVisible());
        EXPECT_GT(w.Label32->y(), w.BitBtn1->geometry().bottom());
        EXPECT_LT(w.Label32->geometry().bottom(), w.height());
        if (c.start.month() == 5)
            shot(w, "tabind_may.png");
    }
}

TEST_F(TFormTabIndTest, CaptionValuesAndCodeList)
{
    monthTable(7, {{1, S("8")}, {6, S("B#")}});
    TFormTabInd w(7);
    EXPECT_EQ(w.windowTitle(), S(" 107  Иванов И.И."));
    EXPECT_EQ(w.DBEdit[0]->text(), S("8"));
    EXPECT_EQ(w.DBEdit[5]->text(), S("B#"));
    EXPECT_EQ(w.WeekLabel[0]->text(), S("ПН"));
    EXPECT_EQ(w.WeekLabel[6]->text(), S("ВС"));
    // R rows in dictionary order; the working days offer the card's hours.
    QStringList list;
    for (int i = 0; i < w.ComboBox1->count(); ++i)
        list << w.ComboBox1->itemText(i);
    EXPECT_EQ(list, (QStringList{S("8"), S("ВЫХ"), S("ДВЕ"), S("ОТ"), S("РУЧ"), S("ОБА"), S("НЕТ")}));
}

TEST_F(TFormTabIndTest, TypingRules)
{
    monthTable(7, {{1, S("8")}, {2, S("8")}, {3, S("8")}, {4, S("8")}, {5, S("8")}});
    TFormTabInd w(7);
    w.show();
    QApplication::setActiveWindow(&w);
    // The first key replaces the value, and the emptied day is posted.
    type(w.DBEdit[0], S("7"));
    EXPECT_EQ(w.DBEdit[0]->text(), S("7"));
    EXPECT_EQ(day(7, 1), S(""));
    EXPECT_EQ(day(3, 1), S("8"));
    EXPECT_TRUE(w.ComboBox1->isVisible());

    struct Case { int day; const char *keys; const char *result; };
    const Case cases[] = {
        {2, "7.5", "7.5"},  // seven and a half with "."
        {3, "7,5", "7.5"},  // "," becomes "."
        {4, "1..5", "1.5"}, // a second "." is refused
        {5, "6xb\b9", "69"}, // letters and Backspace are refused
    };
    for (const Case &c : cases) {
        type(w.DBEdit[c.day - 1], S(c.keys));
        EXPECT_EQ(w.DBEdit[c.day - 1]->text(), S(c.result)) << c.keys;
    }
    // Entered again, the field is replaced again.
    type(w.DBEdit[1], S("4"));
    EXPECT_EQ(w.DBEdit[1]->text(), S("4"));
    // Enter moves on and changes nothing.
    w.DBEdit[2]->setFocus();
    QTest::keyClick(w.DBEdit[2], Qt::Key_Return);
    EXPECT_EQ(w.DBEdit[2]->text(), S("7.5"));
    EXPECT_TRUE(w.DBEdit[3]->hasFocus());
    // Choosing a code writes it into the day entered last.
    w.ComboBox1->setCurrentIndex(3);
    emit w.ComboBox1->activated(3);
    EXPECT_EQ(w.DBEdit[3]->text(), S("ОТ"));
    EXPECT_TRUE(w.DBEdit[3]->hasFocus());
    shot(w, "tabind_typed.png");
}

// The hint says "Сохранить - Enter": Enter walks day by day and on the
// month's last day saves the row, its totals recounted.
TEST_F(TFormTabIndTest, EnterOnTheLastDaySaves)
{
    setPeriod(D(1, 2, 2005));
    monthTable(7, {});
    TFormTabInd w(7);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(w.Label32->text().contains(S("Сохранить - Enter")));
    // A key in the code list moves on to "Сохранить".
    type(w.DBEdit[20], S("8"));
    w.ComboBox1->setFocus();
    QTest::keyClick(w.ComboBox1, Qt::Key_A);
    EXPECT_TRUE(w.BitBtn2->hasFocus());
    EXPECT_FALSE(w.ComboBox1->isVisible());
    // Enter on day 27 moves on to the 28th, the last of the month.
    type(w.DBEdit[26], S("8"));
    QTest::keyClick(w.DBEdit[26], Qt::Key_Return);
    EXPECT_TRUE(w.DBEdit[27]->hasFocus());
    EXPECT_TRUE(w.isVisible());
    QTest::keyClicks(w.DBEdit[27], S("4"));
    QTest::keyClick(w.DBEdit[27], Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    const auto r = row(7);
    EXPECT_EQ(days(r, 21, 28), S("8||||||8|4"));
    EXPECT_EQ(r.value(S("H021")), S("20"));
    EXPECT_EQ(r.value(S("R001")), S("2")); // the 28th is a Monday, "4/" is listed
}

TEST_F(TFormTabIndTest, SaveRecountsTotalsWithMarkers)
{
    // March 2005: the 1st is a Tuesday, the 8th a holiday (Tuesday), the
    // 5th a Saturday; DWEE "5".
    monthTable(7, {}, {{S("R002"), S("5")}, {S("R032"), S("3")}, {S("R033"), S("9")}, {S("H021"), S("1")}});
    TFormTabInd w(7);
    w.show();
    const QHash<int, QString> typed = {{1, S("8")}, {2, S("0.5")}, {3, S("2")}, {4, S("7.5")},
                                       {5, S("8")}, {8, S("8")},   {9, S("0")}};
    for (auto it = typed.begin(); it != typed.end(); ++it)
        type(w.DBEdit[it.key() - 1], it.value());
    QPointer<TFormTabInd> alive = &w;
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    const auto r = row(7);
    EXPECT_EQ(days(r, 1, 9), S("8||2|7.5|8|||8|"));
    EXPECT_EQ(r.value(S("R001")), S("2"));   // days 1 and 3; not the Saturday or the holiday
    EXPECT_EQ(r.value(S("H021")), S("26"));  // 8 + 2 + 8 + 8; "7.5/" is not listed
    EXPECT_EQ(r.value(S("R030")), S("2"));   // the Saturday and the holiday
    EXPECT_EQ(r.value(S("R031")), S("1"));   // "2/" lies inside "12/"
    EXPECT_EQ(r.value(S("R002")), S(""));    // sum 0 empties
    EXPECT_EQ(r.value(S("R032")), S("3"));   // no formula
    EXPECT_EQ(r.value(S("R033")), S(""));    // both markers count no day
    EXPECT_EQ(days(row(3), 1, 9), S("||||||||"));
}

TEST_F(TFormTabIndTest, SixDayWeekCountsSaturdayAsWorking)
{
    // Employee 8 works six days: only Sundays and holidays are off.
    monthTable(8, {{5, S("8")}, {6, S("8")}});
    TFormTabInd w(8);
    w.BitBtn2Click();
    const auto r = row(8);
    EXPECT_EQ(r.value(S("R001")), S("1"));
    EXPECT_EQ(r.value(S("R030")), S("1"));
}

TEST_F(TFormTabIndTest, WeekLengthThatIsNoNumberWritesNothing)
{
    monthTable(9, {{5, S("8")}}, {{S("R001"), S("4")}});
    TFormTabInd w(9);
    w.show();
    type(w.DBEdit[1], S("0"));
    w.BitBtn2Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(S("Число рабочих дней"))) << messages[0].toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(row(9).value(S("R001")), S("4"));
}

TEST_F(TFormTabIndTest, CancelPutsBackTheOpeningDays)
{
    monthTable(7, {{1, S("8")}, {2, S("0")}, {3, S("ОТ")}}, {{S("R001"), S("17")}});
    TFormTabInd w(7);
    w.show();
    type(w.DBEdit[0], S("5"));
    type(w.DBEdit[2], S("4"));
    EXPECT_EQ(day(7, 3), S(""));
    w.BitBtn1Click();
    EXPECT_FALSE(w.isVisible());
    const auto r = row(7);
    EXPECT_EQ(days(r, 1, 4), S("8||ОТ|"));
    EXPECT_EQ(r.value(S("R001")), S("17"));
}

TEST_F(TFormTabIndTest, CloseBoxAndEscPutBackTheOpeningDays)
{
    monthTable(7, {{1, S("8")}, {2, S("8")}});
    for (const bool esc : {false, true}) {
        TFormTabInd w(7);
        w.show();
        type(w.DBEdit[0], S("5"));
        EXPECT_EQ(day(7, 1), S(""));
        if (esc)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(days(row(7), 1, 2), S("8|8")) << esc;
    }
}

// The marker reading of the totals alone: March 2005, the 9th a holiday
// (a Wednesday), the 5th a Saturday, a five-day week.
TEST(TimesheetRowTotals, MarkersCountByKindOfDay)
{
    TimesheetMonth month(QDate(2005, 3, 1));
    month.holidays.insert(QDate(2005, 3, 9));
    const TotalMarkers fiveDays{&month, 5};
    QStringList days(31);
    days[4] = S("8");  // Saturday
    days[8] = S("8");  // holiday
    days[9] = S("8");  // Thursday
    struct Case { const char *tip; const char *formula; const char *withMarkers; const char *computation; };
    const Case cases[] = {
        {"R", "8/", "3", "3"},
        {"R", "8/+#", "2", ""},  // the computation leaves "+#" empty
        {"R", "8/-#", "1", "3"}, // and does not restrict "-#"
        {"R", "8/+#-#", "", ""},
        {"H", "8/-#", "8", "24"},
        {"H", "", nullptr, nullptr},
    };
    QList<TotalColumn> totals;
    for (const Case &c : cases)
        totals << TotalColumn{S(c.tip), S(c.formula)};
    QString error;
    const auto marked = ComputeRowTotals(days, 1, 31, totals, &fiveDays, &error);
    const auto plain = ComputeRowTotals(days, 1, 31, totals, nullptr, &error);
    ASSERT_TRUE(marked && plain) << error.toStdString();
    for (int i = 0; i < totals.size(); ++i) {
        SCOPED_TRACE(cases[i].formula);
        EXPECT_EQ((*marked)[i].has_value(), cases[i].withMarkers != nullptr);
        if (cases[i].withMarkers) {
            EXPECT_EQ(*(*marked)[i], S(cases[i].withMarkers));
            EXPECT_EQ(*(*plain)[i], S(cases[i].computation));
        }
    }
    // Days outside the range do not count; a code that is no number fails
    // an hours total.
    EXPECT_EQ(*(*ComputeRowTotals(days, 6, 31, {{S("R"), S("8/")}}, &fiveDays, nullptr))[0], S("2"));
    days[10] = S("ОТ");
    EXPECT_FALSE(ComputeRowTotals(days, 1, 31, {{S("H"), S("ОТ/")}}, &fiveDays, &error));
    EXPECT_TRUE(error.contains(S("ОТ")));
}

TEST_F(TFormTabIndTest, OpensThroughTheRegistryOnTheCurrentRow)
{
    monthTable(7, {{1, S("8")}});
    RegisterTimesheetRowEditor();
    TimesheetCurrentKod = 7;
    std::unique_ptr<QWidget> w(WindowRegistry::create(S("TFormTabInd"), nullptr));
    auto *editor = qobject_cast<TFormTabInd *>(w.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasRow());
    EXPECT_EQ(editor->DBEdit[0]->text(), S("8"));
    // An unknown row offers nothing to edit and writes nothing.
    TFormTabInd none(4242);
    EXPECT_FALSE(none.hasRow());
    EXPECT_FALSE(none.DBEdit[0]->isEnabled());
    none.BitBtn2Click();
    EXPECT_EQ(day(7, 1), S("8"));
    WindowRegistry::unregisterWindow(S("TFormTabInd"));
}

} // namespace
