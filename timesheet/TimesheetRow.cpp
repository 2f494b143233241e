/*
 * Builds one employee's month in layers: the weekly pattern or a numbered calendar fills the days
 * between work start and dismissal, then trips, vacations and sick leaves overwrite them in that
 * order, so the later layer wins. ComputeTimesheetRow drives this, cuts the codes to four
 * characters and passes them to ComputeRowTotals. Days are numbered from 1, and ranges are
 * inclusive pairs that are empty when the first exceeds the last. TimesheetRowKey condenses the
 * same inputs into bytes for comparing cards, and TotalFormulas carries formula lookups from one
 * row to the next.
 */
#include "timesheet/TimesheetRow.h"

#include "platform/os/NumberText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

// The two weekend codes look the same on screen but differ in their first character, so a formula
// that lists one does not thereby list the other.
const QString kWeekendLatin = QStringLiteral("B#");     // Latin B: weekend by the pattern
const QString kWeekendCyrillic = QStringLiteral("В#");  // Cyrillic В: weekend inside a leave
const QString kHoliday = QStringLiteral("П#");
const QString kTrip = QStringLiteral("КО");
const QString kSick = QStringLiteral("БЛ");
const QString kVacation = QStringLiteral("ОТ");

// The whole trimmed text must be an integer: " 5 " gives 5, while "5.0", "5a" and blank text give
// nullopt.
std::optional<qint64> wholeValue(const QString &text)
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

// Working state of one row. It only refers to the month, the card and the error text, so these
// must outlive it; days[0] is day 1.
struct RowBuilder
{
    const TimesheetMonth &month;
    const TimesheetCard &card;
    QString *error;
    QStringList days;
    std::optional<int> dwee;

    // Reads the week length at first need and keeps it, so an unreadable DWEE stops only rows that
    // have a day depending on it.
    bool weekLength(int *out)
    {
        if (!dwee) {
            const auto v = wholeValue(card.dwee);
            if (!v) {
                *error = QStringLiteral("Число рабочих дней в неделе «%1» сотрудника с кодом %2 не является целым числом")
                             .arg(card.dwee.trimmed())
                             .arg(card.kod);
                return false;
            }
            // Clamping makes the value fit an int without changing any comparison with weekdays 1
            // to 7: 7 or more leaves no weekend, 0 or less makes each day one.
            dwee = int(std::clamp<qint64>(*v, -1, 100));
        }
        *out = *dwee;
        return true;
    }

    // Runs each(day, date, week length) over an absence's days in the
    // month; false when it has days there and the card's working week
    // cannot be told.
    template <class Each> bool eachDayOf(const AbsenceRow &r, Each &&each)
    {
        const auto [from, to] = AbsenceSpan(r, month);
        if (from > to)
            return true;
        int week = 0;
        if (!weekLength(&week))
            return false;
        for (int d = from; d <= to; ++d)
            each(d, month.dateOfDay(d), week);
        return true;
    }

    // d must lie in 1..days.size(); there is no check here.
    QString &day(int d) { return days[d - 1]; }

    // Rule P: the day before a holiday loses an hour.
    void shortenBefore(int d)
    {
        // Day 1 has no predecessor in the row. d may be one past the end: in a 30-day month d = 31
        // shortens day 30 for a holiday on the 1st of the next month.
        if (d >= 2 && d - 1 <= days.size())
            day(d - 1) = ShortenedDay(day(d - 1));
    }
};

} // namespace

void WorkCalendarBook::add(const WorkCalendar &c)
{
    // Must run before the row is added, while rows.size() is still the index it will get. A
    // repeated number keeps its first row; a row without a whole number is not indexed but can
    // still serve as the fallback.
    if (const auto n = wholeValue(c.nom); n && !byNumber.contains(*n))
        byNumber.insert(*n, int(rows.size()));
    rows << c;
}

// The pointer leads into rows, so a later add() may invalidate it. It is null only when the book
// is empty.
const WorkCalendar *WorkCalendarBook::find(qint64 number) const
{
    const auto it = byNumber.constFind(number);
    if (it != byNumber.constEnd())
        return &rows[*it];
    return rows.isEmpty() ? nullptr : &rows.first();
}

QString ShortenedDay(const QString &value)
{
    // Only text starting with 1 to 9 is taken for hours: "8" becomes 7, while "П#", an empty day
    // or "0.5" comes back as it was. This lets callers shorten a day without first checking what
    // it holds.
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
    // The last case catches an absence that covers the whole month with both ends outside it. An
    // open-ended row that began earlier does not touch the month.
    return inMonth(data1) || inMonth(data2)
        || (data1.isValid() && data2.isValid() && data1 < first && data2 > last);
}

// Cuts the absence to the month. In a 30-day month, one from the 28th of the previous month to the
// 3rd gives {1, 3}, and one from the 25th into the next month gives {25, 30}. A missing start
// counts as day 1.
std::pair<int, int> AbsenceSpan(const AbsenceRow &row, const TimesheetMonth &month)
{
    // Days as Julian day numbers: a day of the month is its distance from
    // the first, with no calendar arithmetic for each row.
    const int n = month.days();
    const qint64 first = month.periodStart.toJulianDay(), last = first + n - 1;
    const bool valid1 = row.data1.isValid(), valid2 = row.data2.isValid();
    // For a null date this number is meaningless, so d1 and d2 count only together with valid1 and
    // valid2.
    const qint64 d1 = row.data1.toJulianDay(), d2 = row.data2.toJulianDay();
    // A start after the month (a reversed span) covers nothing.
    const int start = !valid1 || d1 <= first ? 1 : d1 > last ? n + 1 : int(d1 - first) + 1;
    int end = n;
    if (!valid2) {
        // An open end stays on its first day rather than running on.
        end = valid1 && d1 <= last && d1 >= first ? start : 0;
    } else if (d2 < last) {
        // An end before the month becomes 0, which is below any start and so makes the span empty.
        end = d2 < first ? 0 : int(d2 - first) + 1;
    }
    return {start, end};
}

std::pair<int, int> TimesheetDayRange(const TimesheetMonth &month, const TimesheetCard &card)
{
    const int n = month.days();
    const qint64 first = month.periodStart.toJulianDay(), last = first + n - 1;
    const bool started = card.npd.isValid();
    const qint64 npd = card.npd.toJulianDay();
    // The first day: the month's, or a later work start (none after it).
    const qint64 s = !started || npd <= first ? first : npd;
    // 32 is greater than any last day, so a start after the month always gives an empty range. In
    // April a start on the 10th gives E = 10.
    const int E = s <= last ? int(s - first) + 1 : 32;
    int L = n;
    // The dismissal date matters only with the mark "Y". Dismissal on 20 April gives L = 20 for
    // April; a date after the month leaves L at the month's end.
    if (QStringView(card.metka).trimmed() == u"Y") {
        const qint64 dDol = card.dDol.toJulianDay();
        if (card.dDol.isValid() && dDol >= first && dDol <= last)
            L = int(dDol - first) + 1;
        else if (!card.dDol.isValid() || dDol < first) // a null date counts as before any month
            L = 0;
    }
    return {E, L};
}

// Any further card or absence field that ComputeTimesheetRow comes to use must be added here too,
// or differing cards would share a key. The employee's code is left out because it appears only in
// error messages.
void TimesheetRowKey(const TimesheetMonth &month, const TimesheetCard &card, const EmployeeAbsences &absences,
                     QByteArray *key)
{
    // Laid out in a buffer on the stack and copied into the key's room
    // once: a key a row, most of them looked up and dropped.
    QVarLengthArray<char, 512> bytes;
    const auto number = [&](int v) {
        bytes.append(char(v & 0xff));
        bytes.append(char((v >> 8) & 0xff));
    };
    const auto text = [&](QStringView t) {
        // The length in front keeps neighbouring texts apart: "1" followed by "23" gives other
        // bytes than "12" followed by "3".
        number(int(t.size()));
        bytes.append(reinterpret_cast<const char *>(t.utf16()), t.size() * qsizetype(sizeof(char16_t)));
    };
    const auto [E, L] = TimesheetDayRange(month, card);
    number(E);
    number(L);
    text(QStringView(card.kal).trimmed());
    text(QStringView(card.dwee).trimmed());
    // Not trimmed, unlike the two before it, because this text goes into the day as it stands.
    text(card.dlit);
    // Absences that cover no day change nothing; the others in their order.
    const auto spans = [&](const QList<AbsenceRow> &rows, bool vacations) {
        for (const AbsenceRow &r : rows) {
            const auto [from, to] = AbsenceSpan(r, month);
            if (from > to)
                continue;
            number(from);
            number(to);
            if (vacations) {
                // Four characters are all that the computation compares of the kind, so longer
                // differences must not split the keys.
                text(QStringView(r.otper).left(4));
                text(r.otpP);
            }
        }
        // Closes each list, so that a trip and a sick leave over the same days give different
        // keys. A span starts with a day number of at most 31, so this byte cannot be mistaken for
        // one.
        bytes.append('|');
    };
    spans(absences.trips, false);
    spans(absences.vacations, true);
    spans(absences.sickLeaves, false);
    key->resize(bytes.size());
    std::memcpy(key->data(), bytes.constData(), size_t(bytes.size()));
}

QByteArray TimesheetRowKey(const TimesheetMonth &month, const TimesheetCard &card, const EmployeeAbsences &absences)
{
    QByteArray key;
    TimesheetRowKey(month, card, absences, &key);
    return key;
}

// Each failure returns nullopt with the message set, so no half-built row gets out. The order of
// the steps matters, since each one overwrites what the earlier ones put into the same days.
std::optional<TimesheetRowResult> ComputeTimesheetRow(const TimesheetMonth &month, const TimesheetCard &card,
                                                      const EmployeeAbsences &absences,
                                                      const WorkCalendarBook *calendars,
                                                      const QList<TotalColumn> &totals, QString *error,
                                                      TotalFormulas *formulas)
{
    QString scratch;
    if (!error)
        error = &scratch;
    const int n = month.days();
    const QDate first = month.periodStart;
    // All days start empty, and those outside E..L stay so unless an absence covers them.
    RowBuilder b{month, card, error, QStringList(n, QString()), std::nullopt};

    // The employee's days E..L.
    const auto [E, L] = TimesheetDayRange(month, card);

    const QString kal = card.kal.trimmed();
    if (kal.isEmpty() || kal == u"0") {
        if (E <= L) {
            int dwee = 0;
            if (!b.weekLength(&dwee))
                return std::nullopt;
            for (int d = E; d <= L; ++d) {
                const QDate x = month.dateOfDay(d);
                b.day(d) = weekday(x) > dwee ? kWeekendLatin : card.dlit;
                // Days run upwards, so the day before is already settled when a holiday shortens
                // it: 8 hours on the 8th become 7 when the 9th is a holiday. With two holidays in
                // a row the first holds "П#" and stays unchanged.
                if (month.isHoliday(x)) {
                    b.day(d) = kHoliday;
                    b.shortenBefore(d);
                }
            }
        }
        // The loop ends at L and never sees this holiday. Adding L days to the first gives day L +
        // 1, which may be the 1st of the next month.
        if (month.isHoliday(first.addDays(L))) // the day after L
            b.shortenBefore(L + 1);
    } else {
        const auto number = wholeValue(kal);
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
        // Positions count from 1. One beyond the calendar's columns gives an empty code rather
        // than an error.
        auto code = [cal](int position) {
            return position >= 1 && position <= cal->codes.size() ? cal->codes.at(position - 1).left(4) : QString();
        };
        const QString met = cal->met.trimmed();
        if (!met.isEmpty()) {
            const auto len = wholeValue(met);
            // The lower bound also keeps the remainder below from dividing by zero.
            if (!len || *len < 1 || *len > 31) {
                *error = QStringLiteral("Длина цикла «%1» календаря %2 должна быть целым числом от 1 до 31")
                             .arg(met, cal->nom.trimmed());
                return std::nullopt;
            }
            const QDate start = cal->data.isValid() ? cal->data : first;
            for (int d = E; d <= L; ++d) {
                // The remainder takes the sign of the distance, so days before the cycle's start
                // need the correction. With a cycle of 4 starting on the 3rd, day 1 is at -2,
                // which becomes 2 and takes the third code; day 8 is at 5, giving 1 and the second
                // code.
                qint64 r = start.daysTo(month.dateOfDay(d)) % *len;
                if (r < 0)
                    r += *len;
                b.day(d) = code(int(r) + 1);
            }
        } else {
            for (int d = E; d <= L; ++d)
                b.day(d) = code(d);
        }
        // Runs after the codes are filled in, because it replaces the holiday's own code and
        // shortens the one before it.
        if (cal->praz)
            for (int d = E; d <= L; ++d)
                if (month.isHoliday(month.dateOfDay(d))) {
                    b.day(d) = kHoliday;
                    b.shortenBefore(d);
                }
    }

    // A trip marks weekends and holidays as well, so it needs no week length. Absence spans are
    // not limited to E..L, but the totals later count only E..L.
    for (const AbsenceRow &r : absences.trips) {
        const auto [from, to] = AbsenceSpan(r, month);
        for (int d = from; d <= to; ++d)
            b.day(d) = kTrip;
    }

    for (const AbsenceRow &r : absences.vacations) {
        const QString kind = r.otper.left(4);
        const QString otpP = r.otpP.trimmed();
        const bool told = b.eachDayOf(r, [&](int d, const QDate &x, int dwee) {
            QString &v = b.day(d);
            v = weekday(x) > dwee ? kWeekendCyrillic : card.dlit;
            if (month.isHoliday(x))
                v = kHoliday;
            if (v != kHoliday) {
                // Working days take the vacation's code, except for the kind "отоз", which keeps
                // the card's hours.
                if (weekday(x) <= dwee && kind != u"отоз")
                    v = r.otpP;
                // With a five-day week a Saturday was just set to the weekend code; for these two
                // kinds with the code "ОТ" it becomes a vacation day again. Sunday keeps its
                // weekend code.
                if (weekday(x) == 6 && otpP == kVacation && (kind == u"труд" || kind == u"прод"))
                    v = kVacation;
            }
        });
        if (!told)
            return std::nullopt;
    }

    for (const AbsenceRow &r : absences.sickLeaves)
        if (!b.eachDayOf(r, [&](int d, const QDate &x, int dwee) {
                // A holiday wins over a weekend, and a weekend over the sick code, so "БЛ" stands
                // only on working days.
                b.day(d) = month.isHoliday(x) ? kHoliday : weekday(x) > dwee ? kWeekendCyrillic : kSick;
            }))
            return std::nullopt;

    // The card's hours and the vacation code were written at full length. Cutting them before the
    // totals makes the sums use the same codes the row returns.
    for (QString &v : b.days)
        if (v.size() > 4)
            v.truncate(4);

    TimesheetRowResult result;
    result.firstDay = E;
    result.lastDay = L;
    auto sums = ComputeRowTotals(b.days, E, L, totals, nullptr, error, formulas);
    if (!sums)
        return std::nullopt;
    result.totals = std::move(*sums);
    result.days = std::move(b.days);
    return result;
}

// month must be set before this is called. With a week length of 7 only holidays are days off.
bool TotalMarkers::isDayOff(int day) const
{
    const QDate x = month->dateOfDay(day);
    return month->isHoliday(x) || weekday(x) > weekLength;
}

void TotalFormulas::use(const QList<TotalColumn> &totals)
{
    // The same columns keep what was learned from earlier rows. After a change the codes are
    // dropped because their flags are per column, while the sum texts stay because they depend on
    // the number alone.
    if (m_used && m_totals == totals)
        return;
    m_used = true;
    m_totals = totals;
    m_daysOff.clear();
    m_workDays.clear();
    for (const TotalColumn &t : totals) {
        m_daysOff << t.formula.contains(u"+#");
        m_workDays << t.formula.contains(u"-#");
    }
    m_codes.clear();
}

// The reference holds only until the next call, which may clear or rearrange the cache.
const TotalFormulas::Code &TotalFormulas::code(const QString &key)
{
    auto it = m_codes.find(key);
    if (it == m_codes.end()) {
        Code c;
        c.listed.reserve(m_totals.size());
        for (const TotalColumn &t : std::as_const(m_totals))
            c.listed << t.formula.contains(key);
        c.number = NumberText::parse(QStringView(key).chopped(1));
        // Limits the cache's growth. Clearing comes before the insertion, so the entry about to be
        // returned survives.
        if (m_codes.size() > 4096)
            m_codes.clear();
        it = m_codes.insert(key, c);
    }
    return *it;
}

QString TotalFormulas::sumText(double sum)
{
    quint64 bits;
    // The exact bit pattern serves as the key, so two sums share a text only when they are the
    // same double.
    std::memcpy(&bits, &sum, sizeof bits);
    auto it = m_sums.constFind(bits);
    if (it != m_sums.constEnd())
        return *it;
    if (m_sums.size() > 4096)
        m_sums.clear();
    return *m_sums.insert(bits, NumberText::format(sum));
}

std::optional<QList<std::optional<QString>>> ComputeRowTotals(const QStringList &days, int firstDay, int lastDay,
                                                              const QList<TotalColumn> &totals,
                                                              const TotalMarkers *markers, QString *error,
                                                              TotalFormulas *formulas)
{
    QString scratch;
    if (!error)
        error = &scratch;
    // Keeps the range inside the given days. An empty range such as 32..0 counts nothing, and each
    // column with a formula then gets an empty text.
    const int from = qMax(firstDay, 1), to = qMin(lastDay, int(days.size()));
    // Each counted day's code with its "/", as the formulas list them. A row
    // holds a few distinct codes: each is looked up in a formula once, and
    // read as a number once, while the days are still summed in their order.
    QVarLengthArray<QString, 8> keys;  // distinct codes with "/"
    QVarLengthArray<int, 32> keyOf;    // per counted day: its code, -1 empty
    for (int d = from; d <= to; ++d) {
        const QStringView v = QStringView(days.at(d - 1)).trimmed();
        if (v.isEmpty()) {
            // Empty days take a place too, so that entry i always belongs to day from + i, which
            // the marker check below relies on.
            keyOf.append(-1);
            continue;
        }
        int k = 0;
        while (k < keys.size() && QStringView(keys[k]).chopped(1) != v)
            ++k;
        if (k == keys.size()) {
            QString key; // in one piece, its room taken once
            key.reserve(v.size() + 1);
            key.append(v).append(u'/');
            keys.append(std::move(key));
        }
        keyOf.append(k);
    }
    TotalFormulas own;
    TotalFormulas &tf = formulas ? *formulas : own;
    tf.use(totals);
    QVarLengthArray<TotalFormulas::Code, 8> codes; // copies: the cache may grow meanwhile
    for (const QString &key : keys)
        codes.append(tf.code(key));
    QList<std::optional<QString>> out;
    out.reserve(totals.size());
    for (int c = 0; c < totals.size(); ++c) {
        const TotalColumn &t = totals.at(c);
        const QString &f = t.formula;
        if (f.isEmpty()) {
            out << std::nullopt; // a typed value stays
            continue;
        }
        const bool daysOff = tf.daysOff(c), workDays = tf.workDays(c);
        double sum = 0;
        // Without markers a "+#" column skips its days and ends with a sum of 0.
        if (markers || !daysOff) {
            const bool countDays = t.tip == u"R";
            for (int i = 0; i < keyOf.size(); ++i) {
                const int k = keyOf[i];
                if (k < 0 || !codes[k].listed.at(c))
                    continue;
                // With "+#" alone, a holiday gives counted = true and a working day false; with
                // "-#" alone it is the other way round.
                if (markers && (daysOff || workDays)) {
                    // "+#" counts only days off, "-#" only working days,
                    // both together no day.
                    const bool counted = markers->isDayOff(from + i) ? !workDays : !daysOff;
                    if (!counted)
                        continue;
                }
                // Comes before the number check, so a day-counting column may list letter codes;
                // only a column that adds up hours fails on them.
                if (countDays) {
                    sum += 1;
                    continue;
                }
                if (!codes[k].number) {
                    *error = QStringLiteral("Код «%1» в формуле итога «%2» не является числом")
                                 .arg(QStringView(keys[k]).chopped(1).toString(), f);
                    return std::nullopt;
                }
                sum += *codes[k].number;
            }
        }
        // An empty text clears the column, unlike nullopt, which leaves it alone. Listed days of
        // 8, 8 and 7 give 23 in an hours column and 3 in a day-counting one.
        out << std::optional<QString>(sum > 0 ? tf.sumText(sum) : QString());
    }
    return out;
}
