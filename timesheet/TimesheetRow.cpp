#include "timesheet/TimesheetRow.h"

#include "platform/os/NumberText.h"

#include <algorithm>

namespace {

const QString kWeekendLatin = QStringLiteral("B#");     // Latin B: weekend by the pattern
const QString kWeekendCyrillic = QStringLiteral("В#");  // Cyrillic В: weekend inside a leave
const QString kHoliday = QStringLiteral("П#");
const QString kTrip = QStringLiteral("КО");
const QString kSick = QStringLiteral("БЛ");
const QString kVacation = QStringLiteral("ОТ");

std::optional<qint64> wholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

int weekday(const QDate &d) { return d.dayOfWeek(); }

// A null date counts as before any month (the engine's day zero).
bool before(const QDate &a, const QDate &b) { return !a.isValid() || a < b; }

struct RowBuilder
{
    const TimesheetMonth &month;
    const TimesheetCard &card;
    QString *error;
    QStringList days;
    std::optional<int> dwee;

    bool weekLength(int *out)
    {
        if (!dwee) {
            const auto v = wholeNumber(card.dwee);
            if (!v) {
                *error = QStringLiteral("Число рабочих дней в неделе «%1» сотрудника с кодом %2 не является целым числом")
                             .arg(card.dwee.trimmed())
                             .arg(card.kod);
                return false;
            }
            dwee = int(std::clamp<qint64>(*v, -1, 100));
        }
        *out = *dwee;
        return true;
    }

    QString &day(int d) { return days[d - 1]; }

    // Rule P: the day before a holiday loses an hour.
    void shortenBefore(int d)
    {
        if (d >= 2 && d - 1 <= days.size())
            day(d - 1) = ShortenedDay(day(d - 1));
    }
};

} // namespace

void WorkCalendarBook::add(const WorkCalendar &c)
{
    if (const auto n = wholeNumber(c.nom); n && !byNumber.contains(*n))
        byNumber.insert(*n, int(rows.size()));
    rows << c;
}

const WorkCalendar *WorkCalendarBook::find(qint64 number) const
{
    const auto it = byNumber.constFind(number);
    if (it != byNumber.constEnd())
        return &rows[*it];
    return rows.isEmpty() ? nullptr : &rows.first();
}

QString ShortenedDay(const QString &value)
{
    const QString t = value.trimmed();
    if (t.isEmpty() || t.at(0) < u'1' || t.at(0) > u'9')
        return value;
    const auto n = NumberText::parse(t);
    if (!n)
        return value; // hours with a letter after them are no number: left alone
    return NumberText::format(*n - 1);
}

bool AbsenceTouchesMonth(const QDate &data1, const QDate &data2, const TimesheetMonth &month)
{
    const QDate first = month.periodStart, last = month.lastDay();
    auto inMonth = [&](const QDate &d) { return d.isValid() && d >= first && d <= last; };
    return inMonth(data1) || inMonth(data2)
        || (data1.isValid() && data2.isValid() && data1 < first && data2 > last);
}

std::pair<int, int> AbsenceSpan(const AbsenceRow &row, const TimesheetMonth &month)
{
    const int n = month.days();
    // A start after the month (a reversed span) covers nothing.
    const int start = !row.data1.isValid() || row.data1 <= month.periodStart ? 1
                    : row.data1 > month.lastDay()                         ? n + 1
                                                                          : row.data1.day();
    int end = n;
    if (!row.data2.isValid()) {
        // An open end stays on its first day rather than running on.
        end = row.data1.isValid() && row.data1 <= month.lastDay() && row.data1 >= month.periodStart ? start : 0;
    } else if (row.data2 < month.lastDay()) {
        end = row.data2 < month.periodStart ? 0 : row.data2.day();
    }
    return {start, end};
}

std::optional<TimesheetRowResult> ComputeTimesheetRow(const TimesheetMonth &month, const TimesheetCard &card,
                                                      const EmployeeAbsences &absences,
                                                      const WorkCalendarBook *calendars,
                                                      const QList<TotalColumn> &totals, QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    const int n = month.days();
    const QDate first = month.periodStart, last = month.lastDay(), after = last.addDays(1);
    RowBuilder b{month, card, error, QStringList(n, QString()), std::nullopt};

    // The employee's days E..L.
    QDate s = first;
    if (card.npd.isValid() && card.npd > first)
        s = card.npd;
    if (card.npd.isValid() && card.npd >= after)
        s = after;
    const int E = s <= last ? s.day() : 32;
    int L = n;
    if (card.metka.trimmed() == u"Y") {
        if (card.dDol.isValid() && card.dDol >= first && card.dDol <= last)
            L = card.dDol.day();
        else if (before(card.dDol, first))
            L = 0;
    }

    const QString kal = card.kal.trimmed();
    if (kal.isEmpty() || kal == u"0") {
        if (E <= L) {
            int dwee = 0;
            if (!b.weekLength(&dwee))
                return std::nullopt;
            for (int d = E; d <= L; ++d) {
                const QDate x = month.dateOfDay(d);
                b.day(d) = weekday(x) > dwee ? kWeekendLatin : card.dlit;
                if (month.isHoliday(x)) {
                    b.day(d) = kHoliday;
                    b.shortenBefore(d);
                }
            }
        }
        if (month.isHoliday(first.addDays(L))) // the day after L
            b.shortenBefore(L + 1);
    } else {
        const auto number = wholeNumber(kal);
        if (!number) {
            *error = QStringLiteral("Номер календаря «%1» сотрудника с кодом %2 не является целым числом")
                         .arg(kal)
                         .arg(card.kod);
            return std::nullopt;
        }
        const WorkCalendar *cal = calendars ? calendars->find(*number) : nullptr;
        if (!cal) {
            *error = QStringLiteral("Нет календаря %1 для сотрудника с кодом %2: таблица календарей KAL.DBF пуста")
                         .arg(*number)
                         .arg(card.kod);
            return std::nullopt;
        }
        auto code = [cal](int position) {
            return position >= 1 && position <= cal->codes.size() ? cal->codes.at(position - 1).left(4) : QString();
        };
        const QString met = cal->met.trimmed();
        if (!met.isEmpty()) {
            const auto len = wholeNumber(met);
            if (!len || *len < 1 || *len > 31) {
                *error = QStringLiteral("Длина цикла «%1» календаря %2 должна быть целым числом от 1 до 31")
                             .arg(met, cal->nom.trimmed());
                return std::nullopt;
            }
            const QDate start = cal->data.isValid() ? cal->data : first;
            for (int d = E; d <= L; ++d) {
                qint64 r = start.daysTo(month.dateOfDay(d)) % *len;
                if (r < 0)
                    r += *len;
                b.day(d) = code(int(r) + 1);
            }
        } else {
            for (int d = E; d <= L; ++d)
                b.day(d) = code(d);
        }
        if (cal->praz)
            for (int d = E; d <= L; ++d)
                if (month.isHoliday(month.dateOfDay(d))) {
                    b.day(d) = kHoliday;
                    b.shortenBefore(d);
                }
    }

    for (const AbsenceRow &r : absences.trips) {
        const auto [from, to] = AbsenceSpan(r, month);
        for (int d = from; d <= to; ++d)
            b.day(d) = kTrip;
    }

    for (const AbsenceRow &r : absences.vacations) {
        const auto [from, to] = AbsenceSpan(r, month);
        if (from > to)
            continue;
        int dwee = 0;
        if (!b.weekLength(&dwee))
            return std::nullopt;
        const QString kind = r.otper.left(4);
        const QString otpP = r.otpP.trimmed();
        for (int d = from; d <= to; ++d) {
            const QDate x = month.dateOfDay(d);
            QString &v = b.day(d);
            v = weekday(x) > dwee ? kWeekendCyrillic : card.dlit;
            if (month.isHoliday(x))
                v = kHoliday;
            if (v != kHoliday) {
                if (weekday(x) <= dwee && kind != u"отоз")
                    v = r.otpP;
                if (weekday(x) == 6 && otpP == kVacation && (kind == u"труд" || kind == u"прод"))
                    v = kVacation;
            }
        }
    }

    for (const AbsenceRow &r : absences.sickLeaves) {
        const auto [from, to] = AbsenceSpan(r, month);
        if (from > to)
            continue;
        int dwee = 0;
        if (!b.weekLength(&dwee))
            return std::nullopt;
        for (int d = from; d <= to; ++d) {
            const QDate x = month.dateOfDay(d);
            b.day(d) = month.isHoliday(x) ? kHoliday : weekday(x) > dwee ? kWeekendCyrillic : kSick;
        }
    }

    for (QString &v : b.days)
        if (v.size() > 4)
            v.truncate(4);

    TimesheetRowResult result;
    result.firstDay = E;
    result.lastDay = L;
    auto sums = ComputeRowTotals(b.days, E, L, totals, nullptr, error);
    if (!sums)
        return std::nullopt;
    result.totals = std::move(*sums);
    result.days = std::move(b.days);
    return result;
}

bool TotalMarkers::isDayOff(int day) const
{
    const QDate x = month->dateOfDay(day);
    return month->isHoliday(x) || weekday(x) > weekLength;
}

std::optional<QList<std::optional<QString>>> ComputeRowTotals(const QStringList &days, int firstDay, int lastDay,
                                                              const QList<TotalColumn> &totals,
                                                              const TotalMarkers *markers, QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    const int from = qMax(firstDay, 1), to = qMin(lastDay, int(days.size()));
    // Each counted day's code with its "/", as the formulas list them.
    QStringList keys;
    for (int d = from; d <= to; ++d) {
        const QString v = days.at(d - 1).trimmed();
        keys << (v.isEmpty() ? QString() : v + u'/');
    }
    QList<std::optional<QString>> out;
    out.reserve(totals.size());
    for (const TotalColumn &t : totals) {
        const QString &f = t.formula;
        if (f.isEmpty()) {
            out << std::nullopt; // a typed value stays
            continue;
        }
        const bool daysOff = f.contains(u"+#"), workDays = f.contains(u"-#");
        double sum = 0;
        if (markers || !daysOff) {
            const bool countDays = t.tip == u"R";
            for (int i = 0; i < keys.size(); ++i) {
                const QString &key = keys.at(i);
                if (key.isEmpty() || !f.contains(key))
                    continue;
                if (markers && (daysOff || workDays)) {
                    // "+#" counts only days off, "-#" only working days,
                    // both together no day.
                    const bool counted = markers->isDayOff(from + i) ? !workDays : !daysOff;
                    if (!counted)
                        continue;
                }
                if (countDays) {
                    sum += 1;
                    continue;
                }
                const QStringView v = QStringView(key).chopped(1);
                const auto x = NumberText::parse(v);
                if (!x) {
                    *error = QStringLiteral("Код «%1» в формуле итога «%2» не является числом").arg(v.toString(), f);
                    return std::nullopt;
                }
                sum += *x;
            }
        }
        out << std::optional<QString>(sum > 0 ? NumberText::format(sum) : QString());
    }
    return out;
}
