/*
 * Turns date text into QDate and back, and does the month, year, weekday and length-of-service
 * arithmetic on dates. An invalid QDate is the value for "no date": the procedures that take dates
 * answer it with 0, an empty text, another invalid date or a fixed text instead of raising.
 * TextToDate is the one that throws, a ProcedureError carrying the NotADateMessage text. The two
 * work-week counts share countWeekdays, and WorkDaysBetween picks between them and DaysInclusive.
 */
#include "DateProcedures.h"

#include "ProcedureError.h"
#include "ProgramState.h"
#include "Seams.h"
#include "TextProcedures.h"

#include <QStringList>
#include <cstdlib>

QString NotADateMessage(const QString &text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\" - неверная дата");
}

int DayOfDate(const QDate &date) { return date.isValid() ? date.day() : 0; }
int MonthOfDate(const QDate &date) { return date.isValid() ? date.month() : 0; }
int YearOfDate(const QDate &date) { return date.isValid() ? date.year() : 0; }

namespace {

// Being [[noreturn]] lets TextToDate check and then go straight on, so parts[0] to parts[2] are
// read only after the count of three has passed.
[[noreturn]] void notADate(const QString &text)
{
    throw ProcedureError(NotADateMessage(text));
}

// Takes only 0 to 9, and refuses an empty part, so the later toInt calls meet no sign, blank or
// missing number.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QDate TextToDate(const QString &text)
{
    QString t = TrimText(text);
    t.replace(u'/', u'.');
    // Replacing an empty separator would put a point between all the characters, hence the isEmpty
    // test.
    if (!DateSeparatorText.isEmpty() && DateSeparatorText != u".")
        t.replace(DateSeparatorText, QStringLiteral("."));
    // Empty parts are kept: "1..2024" gives three parts and falls at allDigits, "1.2.2024." gives
    // four and falls at the count.
    const QStringList parts = t.split(u'.');
    if (parts.size() != 3)
        notADate(text);
    const QString &d = parts[0], &m = parts[1], &y = parts[2];
    if (!allDigits(d) || !allDigits(m) || !allDigits(y) || d.size() > 2 || m.size() > 2
        || (y.size() != 2 && y.size() != 4))
        notADate(text);
    int year = y.toInt();
    // The result lies from 49 years before the current year to 50 after it. With 2024 as the
    // current year, 74 stays 2074 while 75 becomes 2075 and drops to 1975. The second branch
    // matters late in a century: in 2060, 10 gives 2010 and is raised to 2110.
    if (y.size() == 2) {
        const int current = Seams::today().year();
        year += current - current % 100;
        if (year > current + 50)
            year -= 100;
        else if (year <= current - 50)
            year += 100;
    }
    // The digit checks let 31.02 or 00.05 through; QDate turns these into an invalid date, which
    // is refused here.
    const QDate date(year, m.toInt(), d.toInt());
    if (!date.isValid())
        notADate(text);
    return date;
}

QString DateToText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

QDate FirstDayOfMonth(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QDate LastDayOfMonth(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), date.month(), date.daysInMonth()) : QDate();
}

QDate FirstDayOfYear(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), 1, 1) : QDate();
}

QDate LastDayOfYear(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), 12, 31) : QDate();
}

QString MonthName(int month)
{
    static const char16_t *names[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                      u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    // This check guards the array index, and it also gives the empty name for month 0 of an
    // invalid date.
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(names[month - 1]);
}

QString MonthNameUpper(const QDate &date)
{
    return ChangeCase(MonthName(MonthOfDate(date)), 1);
}

int DayOfWeekNumber(const QDate &date)
{
    return date.isValid() ? date.dayOfWeek() : 0;
}

int DaysInclusive(const QDate &date1, const QDate &date2)
{
    if (!date1.isValid() || !date2.isValid())
        return 0;
    // The order of the two dates does not matter, and both ends count: 1 to 3 March gives 3, a
    // date with itself gives 1.
    return int(std::llabs(date1.daysTo(date2))) + 1;
}

namespace {

// Days from a to b (a <= b, both counted) whose weekday is at most lastDay.
int countWeekdays(QDate a, QDate b, int lastDay)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    if (b < a)
        std::swap(a, b);
    const qint64 total = a.daysTo(b) + 1;
    // A whole week holds exactly lastDay counted days whatever day it starts on, so only the
    // remaining 0 to 6 days are walked.
    qint64 n = total / 7 * lastDay;
    const int start = a.dayOfWeek();
    for (qint64 k = 0; k < total % 7; ++k) {
        // Weekday of the k-th remaining day, wrapping from 7 to 1. Friday to the second Monday
        // after it is 11 days: one week gives 5, the rest are 5, 6, 7, 1, of which two count, so a
        // five-day week gives 7.
        const int wd = int((start - 1 + k) % 7) + 1;
        if (wd <= lastDay)
            ++n;
    }
    return int(n);
}

} // namespace

int SixDayWeekDays(const QDate &date1, const QDate &date2) { return countWeekdays(date1, date2, 6); }
int FiveDayWeekDays(const QDate &date1, const QDate &date2) { return countWeekdays(date1, date2, 5); }

int WorkDaysBetween(const QString &weekMode, const QDate &date1, const QDate &date2)
{
    if (weekMode == u"5")
        return FiveDayWeekDays(date1, date2);
    if (weekMode == u"6")
        return SixDayWeekDays(date1, date2);
    // Holidays play no part in any of the three counts.
    return DaysInclusive(date1, date2);
}

QString ServiceLengthText(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return QStringLiteral("Нет стажа");
    // From 20.11.2020 to 05.03.2024: 4 years less one for the earlier month, 3 - 11 + 12 = 4
    // months less one for the earlier day, 5 - 20 + 30 = 15 days, so "3 - 3 - 15".
    int years = to.year() - from.year();
    if (to.month() < from.month())
        --years;
    int months = to.month() - from.month();
    if (to.month() < from.month())
        months += 12;
    if (to.day() < from.day())
        --months;
    // Reached only when both dates fall in the same month and the end day is smaller: 15.03.2020
    // to 10.03.2024 has months at -1, which becomes 11 with one year less. As from is not after
    // to, years cannot drop below 0.
    if (months < 0) {
        months += 12;
        --years;
    }
    int days = to.day() - from.day();
    if (to.day() < from.day())
        days += 30;
    return QStringLiteral("%1 - %2 - %3").arg(years).arg(months).arg(days);
}

QString FullYearsText(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return QStringLiteral("0");
    int years = to.year() - from.year();
    // From 10.05.2000, 09.05.2024 gives 23 and 10.05.2024 gives 24. Someone who starts on 29
    // February completes the year on 1 March when the end year is not a leap year.
    if (to.month() < from.month() || (to.month() == from.month() && to.day() < from.day()))
        --years;
    return QString::number(years);
}
