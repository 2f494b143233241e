/*
 * Keeps a month calendar and two lists, year and month, on the same date. The calendar's selected
 * date is the only stored state; the lists are set from it. Paging, the lists and the six buttons
 * each work out a new date and pass it to jump, which moves the calendar and then the lists, while
 * a click on a day only has to update the lists. Changes made by the code itself are kept from
 * coming back as user input by m_syncing.
 */
#include "TKalendar.h"

#include "DateProcedures.h"
#include "MonthNames.h"
#include "ProcedureError.h"
#include "Seams.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

namespace {
// The year list starts at FirstYear, so its index is year - FirstYear: 2024 is entry 270. The same
// bounds limit the calendar, which keeps each selectable year in the list.
constexpr int FirstYear = 1754;
constexpr int LastYear = 3000;
}

TKalendar::TKalendar(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("Kalendar"));
    setWindowTitle(QStringLiteral("Календарь"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    setClientSize(444, 192);

    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    QFont calendarFont = MonthCalendar1->font();
    // A font sized in pixels reports a point size of -1; the lower bound of 6 covers that case
    // too.
    calendarFont.setPointSize(qMax(6, calendarFont.pointSize() - 1));
    MonthCalendar1->setFont(calendarFont);
    const int calendarHeight = qMax(196, MonthCalendar1->sizeHint().height());
    MonthCalendar1->setGeometry(6, 6, 262, calendarHeight);
    // The desktop's calendar may need more room than the design's.
    setClientSize(444, qMax(192, calendarHeight + 12));
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    MonthCalendar1->setGridVisible(false);
    MonthCalendar1->setDateRange(QDate(FirstYear, 1, 1), QDate(LastYear, 12, 31));

    auto group = [this](const QString &title, const char *name, int top) {
        auto *g = new QGroupBox(title, this);
        g->setObjectName(QLatin1String(name));
        g->setGeometry(274, top, 166, 58);
        return g;
    };
    GroupBox1 = group(QStringLiteral(" В начало "), "GroupBox1", 2);
    GroupBox2 = group(QStringLiteral(" В конец "), "GroupBox2", 64);
    auto button = [](QGroupBox *g, const QString &text, const char *name, int left) {
        auto *b = new QPushButton(text, g);
        b->setObjectName(QLatin1String(name));
        // The left edge picks the width so that the three buttons sit side by side: 4 + 52 = 56,
        // 58 + 62 = 120, 120 + 42 = 162, inside the group's 166.
        const int width = left == 4 ? 52 : left == 58 ? 62 : 42;
        b->setGeometry(left, 22, width, 26);
        return b;
    };
    BitBtn1 = button(GroupBox1, QStringLiteral("Месяца"), "BitBtn1", 4);
    BitBtn2 = button(GroupBox1, QStringLiteral("Квартала"), "BitBtn2", 58);
    BitBtn3 = button(GroupBox1, QStringLiteral("Года"), "BitBtn3", 120);
    BitBtn4 = button(GroupBox2, QStringLiteral("Месяца"), "BitBtn4", 4);
    BitBtn5 = button(GroupBox2, QStringLiteral("Квартала"), "BitBtn5", 58);
    BitBtn6 = button(GroupBox2, QStringLiteral("Года"), "BitBtn6", 120);
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6}) {
        QFont f = b->font();
        f.setPointSize(qMax(6, f.pointSize() - 1));
        b->setFont(f);
    }

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(274, 134, 70, 24);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(350, 134, 90, 24);
    ComboBox2->setMaxVisibleItems(12);

    connect(MonthCalendar1, &QCalendarWidget::clicked, this, &TKalendar::MonthCalendar1Click);
    // Paging the calendar moves its date along, as the desktop's calendar does.
    connect(MonthCalendar1, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        // setDate turns the page itself, and that signal arrives while it is still running;
        // without this check it would start a second jump from within the first.
        if (m_syncing)
            return;
        // The day is cut to the new month's length: paging from 31 January to February 2023 gives
        // the 28th.
        const int day = qMin(date().day(), QDate(year, month, 1).daysInMonth());
        jump(QDate(year, month, day));
    });
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so jump
    // can set both lists without calling these handlers.
    connect(ComboBox1, &QComboBox::activated, this, &TKalendar::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TKalendar::ComboBox2Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TKalendar::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TKalendar::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TKalendar::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TKalendar::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TKalendar::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TKalendar::BitBtn6Click);

    FormCreate();
}

void TKalendar::FormCreate()
{
    // Only the calendar is set here. The lists are still empty and cannot take an index until they
    // are filled, hence the separate update at the end.
    setDate(Seams::today());
    for (int y = FirstYear; y <= LastYear; ++y)
        ComboBox1->addItem(QString::number(y));
    // The program folder's table.
    ComboBox2->addItems(ReadMonthNames(QString()));
    MonthCalendar1Click();
}

QDate TKalendar::date() const { return MonthCalendar1->selectedDate(); }

// Leaves the two lists alone; jump is the way to move all three together. The flag covers both
// calls, as either can change the page shown.
void TKalendar::setDate(const QDate &d)
{
    m_syncing = true;
    MonthCalendar1->setSelectedDate(d);
    MonthCalendar1->setCurrentPage(d.year(), d.month());
    m_syncing = false;
}

void TKalendar::MonthCalendar1Click()
{
    const QDate d = date();
    ComboBox1->setCurrentIndex(d.year() - FirstYear);
    ComboBox2->setCurrentIndex(d.month() - 1);
}

void TKalendar::ComboBox1Change()
{
    // The calendar still holds the old date here, which supplies the day and month and the year to
    // go back to on failure.
    const QDate d = date();
    const int year = FirstYear + ComboBox1->currentIndex();
    // The same day and month in the chosen year: 29 February of a common
    // year is no date, which the conversion says; the calendar keeps its
    // date and the list its year.
    const QString text = QStringLiteral("%1.%2.%3").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0')).arg(year);
    try {
        jump(TextToDate(text));
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
        ComboBox1->setCurrentIndex(d.year() - FirstYear);
    }
}

void TKalendar::ComboBox2Change()
{
    const QDate d = date();
    const int month = ComboBox2->currentIndex() + 1;
    if (month < 1)
        return;
    // Unlike the year list, a day that is too high is cut, not refused: 31 March becomes 30 April.
    const int day = qMin(d.day(), QDate(d.year(), month, 1).daysInMonth());
    jump(QDate(d.year(), month, day));
}

void TKalendar::jump(const QDate &d)
{
    if (!d.isValid())
        return;
    setDate(d);
    ComboBox1->setCurrentIndex(d.year() - FirstYear);
    ComboBox2->setCurrentIndex(d.month() - 1);
}

void TKalendar::BitBtn1Click()
{
    const QDate d = date();
    jump(QDate(d.year(), d.month(), 1));
}

void TKalendar::BitBtn2Click()
{
    const QDate d = date();
    // Integer division drops to the quarter's first month: August gives 7 / 3 * 3 + 1 = 7, so 1
    // July.
    jump(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1));
}

void TKalendar::BitBtn3Click() { jump(QDate(date().year(), 1, 1)); }

void TKalendar::BitBtn4Click()
{
    const QDate d = date();
    jump(QDate(d.year(), d.month(), d.daysInMonth()));
}

void TKalendar::BitBtn5Click()
{
    const QDate d = date();
    // The quarter's last month: August gives 7 / 3 * 3 + 3 = 9, and the length of September makes
    // it the 30th.
    const int last = (d.month() - 1) / 3 * 3 + 3;
    jump(QDate(d.year(), last, QDate(d.year(), last, 1).daysInMonth()));
}

void TKalendar::BitBtn6Click() { jump(QDate(date().year(), 12, 31)); }

QString ShowCalendar()
{
    // show returns at once, so the window must outlive this call; it is made with new and deletes
    // itself when closed.
    auto *w = new TKalendar;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return {};
}
