// The function library of the interpreter: the table of the built-ins by
// name, the reading of arguments, and the built-ins that compute (text,
// numbers, dates, arrays). Each built-in is one function, given its
// arguments where they stand.
#include "ScriptLibraryParts.h"
#include "ScriptParams.h"
#include "ScriptProcs.h"
#include "ScriptRun.h"
#include "ScriptSource.h"
#include "platform/os/NumberText.h"
#include "platform/os/TextCodec.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SumInWords.h"
#include "shell/TextProcedures.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace ScriptCodes;
using namespace ScriptLibraryParts;

// Joins the computing built-ins and the host ones into a single table, built at the first call and
// kept from then on. A position in it is the number that builtins() hands out, so the table must
// not be reordered or changed once made.
const std::vector<Builtin> &ScriptLibraryParts::builtinTable()
{
    static const std::vector<Builtin> table = [] {
        std::vector<Builtin> t = computingBuiltins();
        const std::vector<Builtin> h = hostBuiltins();
        t.insert(t.end(), h.begin(), h.end());
        return t;
    }();
    return table;
}

// Maps each name to its position in builtinTable(). A later insert replaces an earlier one, so if
// a host built-in had the name of a computing one, the host one would be found.
const QHash<QString, int> &ScriptLibraryParts::builtins()
{
    static const QHash<QString, int> names = [] {
        QHash<QString, int> n;
        const std::vector<Builtin> &t = builtinTable();
        for (size_t i = 0; i < t.size(); ++i)
            n.insert(QString::fromUtf8(t[i].name), int(i));
        return n;
    }();
    return names;
}

namespace {

// Holds a script's 64-bit integer at the nearest end of the int range instead of letting it wrap:
// 3000000000 becomes 2147483647.
int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The time as the platform's long time format writes it.
QString timeText()
{
    // The fixed form with two digits in each part matters beyond display: randomise() cuts minutes
    // and seconds out of it by the colons.
    return Seams::now().time().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

// ---------------------------------------------------------------- arguments

void ScriptRun::missingArg(const Args &a) const
{
    // Throws instead of returning, so code after a failed argument check may rely on the argument
    // being there.
    Failure f;
    f.line1 = lineText();
    f.line2 = QStringLiteral("Не хватает аргументов функции ") + a.name->text();
    f.line3 = QStringLiteral("Обработка прервана");
    throw f;
}

// Gives the plain text of an argument by reference, without a copy where possible. The reference
// points into the value itself or into the cache held in the arguments, so it must not outlive
// either of them.
const QString &ScriptRun::argOfText(const Args &a, size_t i) const
{
    needArg(a, i);
    const ScriptValue &v = *a.v[i].p;
    // A text that does not begin with the quote code is its own plain
    // value: read where it stands.
    if (!v.isPendingNumber() && (v.text().isEmpty() || v.text().front() != Quote))
        return v.text();
    // The plain form is made at most once per argument, so a built-in may ask for the same
    // argument repeatedly and get the same string back. The flag is needed because an empty string
    // is a valid cached result.
    if (!a.plainMade[i]) {
        a.plain[i] = v.plain();
        a.plainMade[i] = 1;
        a.plainAny = true;
    }
    return a.plain[i];
}

// Only a text that parses as a whole number is accepted. conversionError must not return, since no
// value follows it; the same holds at the end of numArg.
qint64 ScriptRun::intArgOfText(const Args &a, size_t i) const
{
    const QString &t = arg(a, i);
    if (const auto w = ScriptProcs::parseWhole(t))
        return *w;
    conversionError(t, "неверное целое число");
}

double ScriptRun::numArg(const Args &a, size_t i) const
{
    // A value that does not begin with the quote code gives its number directly, sparing the text
    // parse. An index past the end skips this shortcut and goes on to arg(), as does a value that
    // is quoted or does not convert.
    if (i < a.n)
        if (const ScriptValue &v = *a.v[i].p; v.first() != Quote)
            if (const auto n = v.toNumber())
                return *n;
    const QString &t = arg(a, i);
    if (const auto n = NumberText::parse(t))
        return *n;
    conversionError(t, "неверное число");
}

QDate ScriptRun::dateArg(const Args &a, size_t i) const
{
    return dateOf(arg(a, i));
}

// ---------------------------------------------------------------- built-ins

// The computing built-ins: friends of the run, for its arrays.
struct ScriptLibrary
{
    using C = const ScriptCall &;

    // The common exit of the real-valued functions: infinity and NaN become a script error that
    // shows the argument as the script gave it. Callers pass NAN on purpose for arguments outside
    // a function's domain, so they need no error branch of their own.
    static ScriptValue real(C c, double x, const QString &shownArg)
    {
        if (!std::isfinite(x))
            c.r.conversionError(shownArg,
                                (QStringLiteral("недопустимый аргумент функции ") + c.name()).toUtf8().constData());
        return num(x);
    }
    static void checkLength(C c, qint64 n)
    {
        // A length equal to the limit is still allowed. Negative lengths pass here, so callers
        // deal with them themselves.
        if (n > MaxTextLength)
            c.r.fail(QStringLiteral("Слишком длинная строка в функции ") + c.name());
    }
    // Inline in AADD, which appends at every call.
    [[gnu::always_inline]] static void append(C c, int array, qint64 index, const ScriptValue &v)
    {
        // Tested before the element is added, so a full store fails without being changed.
        if (c.r.elementsFull())
            c.r.fail(QStringLiteral("Слишком много элементов массивов"));
        c.r.appendElement(array, index, v);
    }
    // The array of exactly this name, -1 when it has never had elements.
    static int arrayOf(C c, const QString &name)
    {
        // A plain lookup, which leaves the table of names as it was: asking about an unknown array
        // does not register it.
        const auto it = c.r.m_arrayIds.constFind(name);
        return it == c.r.m_arrayIds.constEnd() ? -1 : *it;
    }

    // -------------------------------------------------------------- text
    static ScriptValue allTrim(C c) { return str(AllTrim(c.P(0))); }
    // Positions count from 1. A start below 1 is moved to 1 without shortening the count, so
    // "ABCDE" from 0 for 2 gives "AB". A start past the end or a count of zero or less gives an
    // empty text.
    static ScriptValue subs(C c)
    {
        const QString &t = c.P(0);
        qint64 from = c.I(1);
        const qint64 count = c.I(2);
        if (from < 1)
            from = 1;
        if (from > t.size() || count <= 0)
            return str(QString());
        // The piece made straight from the characters, in the room of a
        // piece let go when there is one; the whole text is shared, as
        // mid() shares it.
        const qsizetype at = qsizetype(from - 1);
        // The count is cut to what remains: "ABCDE" from 4 for 10 has at = 3 and n = min(10, 2) =
        // 2, giving "DE".
        const qsizetype n = qsizetype(std::min<qint64>(count, t.size() - at));
        if (at == 0 && n == t.size())
            return str(t);
        return ScriptValue::piece(t.constData() + at, n, c.r.m_room);
    }
    static ScriptValue strTran(C c)
    {
        QString out;
        // The limit is applied while replacing, so an oversized result is not built first. On
        // failure, one more than the limit is passed to checkLength to bring up its usual error.
        if (!ReplaceAllWithin(c.P(0), c.P(1), c.P(2), MaxTextLength, &out))
            checkLength(c, MaxTextLength + 1);
        return str(std::move(out));
    }
    static ScriptValue replicate(C c)
    {
        const QString &t = c.P(0);
        const qint64 n = c.I(1);
        if (n <= 0 || t.isEmpty())
            return str(QString());
        checkLength(c, n * t.size());
        return str(t.repeated(qsizetype(n)));
    }
    static ScriptValue space(C c)
    {
        const qint64 n = c.I(0);
        checkLength(c, n);
        return str(SpaceStr(clampInt(n)));
    }
    // The quote codes are dropped before the test; otherwise an empty quoted text would count as
    // filled.
    static ScriptValue empty(C c) { return logical(IsBlank(c.T(0).withoutQuoteCodes())); }
    static ScriptValue len(C c) { return num(double(c.P(0).size())); }
    static ScriptValue at(C c)
    {
        const QString &p = c.P(0);
        // indexOf() finds an empty text at position 0, which would be answered as 1; here it
        // counts as not found.
        if (p.isEmpty())
            return num(0);
        const QString &in = c.P(1);
        // One character in a short text by a plain scan: the string class's
        // searches cost more in their setting up than such a scan.
        if (p.size() == 1 && in.size() <= 32) {
            const QChar ch = p.front();
            const QChar *d = in.constData();
            for (qsizetype i = 0, n = in.size(); i < n; ++i)
                if (d[i] == ch)
                    return num(double(i + 1));
            return num(0);
        }
        // Adding 1 turns the index into a position from 1 and the -1 of a failed search into 0:
        // "CD" in "ABCD" gives 2 + 1 = 3.
        return num(double((p.size() == 1 ? in.indexOf(p.front()) : in.indexOf(p)) + 1));
    }
    static ScriptValue rat(C c) { return num(LastPos(c.P(0), c.P(1))); }
    // Only the low byte of the code counts, so 321 gives the same character as 65.
    static ScriptValue chr(C c) { return str(decodeText(QByteArray(1, char(c.I(0) & 0xFF)))); }
    static ScriptValue ord(C c)
    {
        const QString &t = c.P(0);
        if (t.isEmpty())
            return num(0);
        // Just the first character is encoded, and its first byte is read as unsigned, so codes
        // above 127 do not come out negative.
        const QByteArray b = encodeText(t.left(1));
        return num(double(uchar(b.isEmpty() ? 0 : b.at(0))));
    }
    static ScriptValue upperAll(C c) { return str(ChangeCase(c.P(0), clampInt(c.I(1)))); }
    static ScriptValue ansiUpper(C c) { return str(c.P(0).toUpper()); }
    static ScriptValue numFormat(C c) { return str(GroupThousands(c.P(0), clampInt(c.I(1)))); }
    static ScriptValue numOnly(C c) { return logical(!HasNonNumeric(c.P(0))); }
    template <bool Right>
    static ScriptValue pad(C c)
    {
        // The length is checked before padding starts, so an excessive request fails without
        // building the text.
        const qint64 len = c.I(1);
        checkLength(c, len);
        const QString &t = c.P(0), &fill = c.P(2);
        return ScriptValue(Right ? PadRight(t, clampInt(len), fill) : PadLeft(t, clampInt(len), fill));
    }
    static ScriptValue ntoc(C c) { return str(c.P(0)); }
    static ScriptValue cton(C c)
    {
        // A blank text becomes "0" so that it can take part in arithmetic. Otherwise spaces and
        // quote codes are removed, "1 250.50" becoming "1250.50"; whether the rest is a number is
        // not tested here.
        if (IsBlank(c.P(0)))
            return ScriptValue(QStringLiteral("0"));
        QString t = c.P(0);
        t.remove(u' ');
        t.remove(Quote);
        return ScriptValue(t);
    }
    static ScriptValue ctod(C c) { return ScriptValue(c.T(0).withoutQuoteCodes()); }
    // Only the exact text .T. selects the second argument; any other condition, a blank one
    // included, selects the third.
    static ScriptValue iif(C c) { return c.P(0) == u".T." ? c.T(1) : c.T(2); }
    static ScriptValue sumPropis(C c)
    {
        // The script gives the amount first, while SumInWords takes it fourth; keep the two orders
        // apart when changing either.
        return str(SumInWords(clampInt(c.I(1)), clampInt(c.I(2)), c.P(3), c.N(0), clampInt(c.I(4))));
    }
    static ScriptValue macros(C c)
    {
        QString t = c.P(0);
        // At most one quote code is taken from each end, so quotes inside the text survive. The
        // rest is put in parentheses and formatted as a statement: A+B goes in as (A+B).
        if (t.startsWith(Quote))
            t.remove(0, 1);
        if (t.endsWith(Quote))
            t.chop(1);
        return ScriptValue(ScriptSource::formatStatement(u'(' + t + u')'));
    }
    // -------------------------------------------------------------- numbers
    static ScriptValue round(C c) { return num(RoundDigits(clampInt(c.I(1)), c.N(0))); }
    // The small addition lifts halves that binary storage leaves just below the half: 2.675 is
    // held as 2.67499..., and with 1e-9 added it rounds to 2.68 at two digits.
    static ScriptValue round5(C c) { return num(RoundDigits(clampInt(c.I(1)), c.N(0) + 1e-9)); }
    static ScriptValue intOf(C c) { return num(intPart(c.N(0))); }
    static ScriptValue abs(C c) { return num(absPart(c.N(0))); }
    static ScriptValue sqrt(C c)
    {
        const double x = c.N(0);
        return real(c, x < 0 ? NAN : std::sqrt(x), c.P(0));
    }
    // A product too large for a double becomes infinite and is reported by real(), as with 1e200.
    static ScriptValue sqr(C c) { return real(c, c.N(0) * c.N(0), c.P(0)); }
    static ScriptValue ln(C c)
    {
        const double x = c.N(0);
        // Zero is refused along with negative numbers, as its logarithm would be minus infinity.
        return real(c, x <= 0 ? NAN : std::log(x), c.P(0));
    }
    static ScriptValue exp(C c) { return real(c, std::exp(c.N(0)), c.P(0)); }
    static ScriptValue power(C c)
    {
        const double x = c.N(0), y = c.N(1);
        if (x == 0 && y == 0)
            return num(1);
        // A negative base with a fractional exponent gives NaN, and zero to the power -1 gives
        // infinity; both end in an error that shows the two arguments.
        return real(c, std::pow(x, y), c.P(0) + QStringLiteral(", ") + c.P(1));
    }
    static ScriptValue pi(C) { return ScriptValue(QStringLiteral("3.141592653")); }
    static ScriptValue sin(C c) { return real(c, std::sin(c.N(0)), c.P(0)); }
    static ScriptValue cos(C c) { return real(c, std::cos(c.N(0)), c.P(0)); }
    static ScriptValue tan(C c) { return real(c, std::tan(c.N(0)), c.P(0)); }
    static ScriptValue cotan(C c)
    {
        const double t = std::tan(c.N(0));
        // A tangent of exactly zero, as for the argument 0, is turned into an error before the
        // division.
        return real(c, t == 0 ? NAN : 1 / t, c.P(0));
    }
    static ScriptValue arcSin(C c)
    {
        const double x = c.N(0);
        return real(c, std::fabs(x) > 1 ? NAN : std::asin(x), c.P(0));
    }
    static ScriptValue arcCos(C c)
    {
        const double x = c.N(0);
        return real(c, std::fabs(x) > 1 ? NAN : std::acos(x), c.P(0));
    }
    static ScriptValue arcTan(C c) { return real(c, std::atan(c.N(0)), c.P(0)); }
    template <bool Max>
    static ScriptValue extreme(C c)
    {
        const QString &x = c.P(0), &y = c.P(1);
        int cmp;
        // Two texts of ten characters, the first with dots in the places of dd.mm.yyyy, are
        // compared as dates. Thus 01.02.2024 is greater than 31.01.2024, which a comparison by the
        // leading number would get wrong. Everything else must convert to numbers.
        if (x.size() == 10 && y.size() == 10 && x.at(2) == u'.' && x.at(5) == u'.') {
            const QDate dx = c.D(0), dy = c.D(1);
            cmp = ScriptProcs::compareValues(dx, dy);
        } else {
            const double nx = c.N(0), ny = c.N(1);
            cmp = ScriptProcs::compareValues(nx, ny);
        }
        // The chosen argument is returned as written, not as the converted number. On a tie the
        // maximum is the second argument and the minimum the first: of 5 and 5.0, MAX gives 5.0
        // and MIN gives 5.
        if (Max)
            return ScriptValue(cmp > 0 ? x : y);
        return ScriptValue(cmp <= 0 ? x : y);
    }
    static ScriptValue randomise(C)
    {
        // The seconds followed by the minutes of the time.
        const QString t = timeText();
        // At 12:34:56 the text is "5634" and the result 5634; at 12:34:05 it is "0534", giving
        // 534. Calls within the same second return the same number.
        const QString minutes = t.mid(t.indexOf(u':') + 1, 2), seconds = t.mid(t.lastIndexOf(u':') + 1, 2);
        return num(double(ScriptProcs::parseWhole(seconds + minutes).value_or(0)));
    }
    // -------------------------------------------------------------- dates
    static ScriptValue today(C) { return date(Seams::today()); }
    static ScriptValue date1(C) { return date(PeriodStart); }
    static ScriptValue time(C) { return ScriptValue(timeText()); }
    static ScriptValue day(C c) { return num(DayOfDate(c.D(0))); }
    static ScriptValue month(C c) { return num(MonthOfDate(c.D(0))); }
    static ScriptValue year(C c) { return num(YearOfDate(c.D(0))); }
    static ScriptValue monthName(C c) { return str(MonthName(clampInt(c.I(0)))); }
    static ScriptValue dow(C c) { return num(DayOfWeekNumber(c.D(0))); }
    static ScriptValue bom(C c) { return date(FirstDayOfMonth(c.D(0))); }
    static ScriptValue eom(C c) { return date(LastDayOfMonth(c.D(0))); }
    static ScriptValue boy(C c) { return date(FirstDayOfYear(c.D(0))); }
    // Counts the days of a period, both ends included, then takes away days off according to the
    // mode: "5" drops weekdays 6 and 7, "6" drops 7, and "7" drops holidays alone. Modes "5" and
    // "6" drop holidays too; any other mode returns the full count.
    static ScriptValue kolDay(C c)
    {
        const QString mode = c.P(0);
        const QDate d1 = c.D(1), d2 = c.D(2);
        const int count = DaysInclusive(d1, d2);
        const QSet<QDate> holidays = ScriptParams::holidays(QStringLiteral("Praz.DBF"));
        int result = count;
        // Reversed dates count the same days as in order (the days are
        // walked from the earlier one, not from the first argument).
        QDate d = std::min(d1, d2);
        for (int k = 0; k < count; ++k, d = d.addDays(1)) {
            const int dow = DayOfWeekNumber(d);
            if (mode == u"5" && dow >= 6)
                --result;
            else if (mode == u"6" && dow == 7)
                --result;
            // A holiday is subtracted only when the weekday rule has not already removed that day.
            // In mode "5" over seven days, a holiday on weekday 3 gives 7 - 2 - 1 = 4, while one
            // on weekday 6 leaves 5.
            if (holidays.contains(d)) {
                if ((mode == u"5" && dow <= 5) || (mode == u"6" && dow <= 6) || mode == u"7")
                    --result;
            }
        }
        return num(result);
    }
    // -------------------------------------------------------------- arrays
    static ScriptValue array(C c)
    {
        // The name is copied because the argument may refer to an element of the very array that
        // is removed next; arrayDelete() copies it for the same reason.
        const QString name = c.P(0);
        const qint64 count = c.I(1);
        c.r.removeArray(name);
        // With a count of zero or less the old array is still removed, but no id is asked for and
        // nothing is appended.
        const int a = count > 0 ? c.r.arrayId(name) : -1;
        for (qint64 k = 0; k < count; ++k)
            append(c, a, k, ScriptValue());
        return {};
    }
    static ScriptValue arrayDelete(C c)
    {
        c.r.removeArray(QString(c.P(0)));
        return {};
    }
    static ScriptValue aadd(C c)
    {
        // arrayId() is used here, not arrayOf(), because a name that has had no elements still
        // needs an id to append under.
        const int a = c.r.arrayId(c.P(0));
        const ScriptValue &v = c.T(1);
        append(c, a, c.r.aaddIndex(a), v);
        return {};
    }
    static ScriptValue afill(C c)
    {
        // The elements of all arrays share one list, so filling walks the whole of it and picks by
        // id. An unknown name gives -1 and changes nothing.
        const int a = arrayOf(c, c.P(0));
        const ScriptValue v = c.T(1); // it may be one of the elements filled
        for (ScriptRun::Element &e : c.r.m_elems)
            if (e.array == a)
                e.value = v;
        return {};
    }
    static ScriptValue ascan(C c)
    {
        const int a = arrayOf(c, c.P(0));
        // Both sides are compared without quote codes and outer spaces, but case still matters.
        const QString wanted = AllTrim(c.T(1).withoutQuoteCodes());
        for (const ScriptRun::Element &e : c.r.m_elems) {
            if (e.array != a)
                continue;
            if (AllTrim(e.value.withoutQuoteCodes()) == wanted) {
                const QString key = c.r.elementKey(e);
                const qsizetype open = key.indexOf(IndexOpen);
                // Cuts the index out of the element's key, leaving off the closing code. Writing
                // the index codes as brackets, TAB[12] has open = 3 and size 7, so mid(4, 2) gives
                // 12.
                return ScriptValue(key.mid(open + 1, key.size() - open - 2));
            }
        }
        // Not found is 99999, also for an unknown array, so scripts must test for this number and
        // not for zero.
        return num(99999);
    }
    static ScriptValue lenm(C c) { return num(double(c.r.arrayCount(c.P(0)))); }
    // Sorts the values while the elements stay where they are: the texts are copied out, sorted
    // and written back, so each element keeps its index. Values compare as text, which puts 10
    // before 9.
    static ScriptValue asort(C c)
    {
        const int a = arrayOf(c, c.P(0));
        std::vector<QString> values;
        for (const ScriptRun::Element &e : c.r.m_elems)
            if (e.array == a)
                values.push_back(e.value.text());
        // The Russian order is named explicitly, so the result does not follow the machine's
        // locale. Texts that differ only in case compare as equal and, the sort being stable, keep
        // their earlier order.
        QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(values.begin(), values.end(),
                         [&](const QString &x, const QString &y) { return collator.compare(x, y) < 0; });
        size_t k = 0;
        // This pass must visit the same elements in the same order as the collecting one, as k
        // counts through the sorted values in step with it.
        for (ScriptRun::Element &e : c.r.m_elems)
            if (e.array == a)
                e.value = ScriptValue(values[k++]);
        return {};
    }
};

std::vector<Builtin> ScriptLibraryParts::computingBuiltins()
{
    using L = ScriptLibrary;
    // Several names may share a function, as SUBS, COPY and SUBSDP do. These names are what
    // scripts are matched against, so renaming one breaks the scripts that use it; a new built-in
    // needs an entry here to be found.
    return {
        {"ALLTRIM", &L::allTrim},
        {"SUBS", &L::subs}, {"COPY", &L::subs}, {"SUBSDP", &L::subs},
        {"STRTRAN", &L::strTran},
        {"REPLICATE", &L::replicate},
        {"SPACE", &L::space},
        {"EMPTY", &L::empty},
        {"LEN", &L::len},
        {"AT", &L::at},
        {"RAT", &L::rat},
        {"CHR", &L::chr},
        {"ORD", &L::ord},
        {"UPPER_ALL", &L::upperAll},
        {"ANSIUPPERCASE", &L::ansiUpper},
        {"NUMFORMAT", &L::numFormat},
        {"NUMONLY", &L::numOnly},
        {"PADRIGHT", &L::pad<true>},
        {"PADLEFT", &L::pad<false>},
        {"NTOC", &L::ntoc}, {"DTOC", &L::ntoc},
        {"CTON", &L::cton},
        {"CTOD", &L::ctod},
        {"IIF", &L::iif},
        {"SUM_PROPIS", &L::sumPropis},
        {"MACROS", &L::macros},
        {"ROUND", &L::round}, {"ROUNDS", &L::round},
        {"ROUND5", &L::round5},
        {"INT", &L::intOf},
        {"ABS", &L::abs},
        {"SQRT", &L::sqrt},
        {"SQR", &L::sqr},
        {"LN", &L::ln},
        {"EXP", &L::exp},
        {"POWER", &L::power},
        {"PI", &L::pi},
        {"SIN", &L::sin},
        {"COS", &L::cos},
        {"TAN", &L::tan},
        {"COTAN", &L::cotan},
        {"ARCSIN", &L::arcSin},
        {"ARCCOS", &L::arcCos},
        {"ARCTAN", &L::arcTan},
        {"MAX", &L::extreme<true>},
        {"MIN", &L::extreme<false>},
        {"RANDOMISE", &L::randomise},
        {"DATE", &L::today},
        {"DATE1", &L::date1},
        {"TIME", &L::time},
        {"DAY", &L::day},
        {"MONTH", &L::month},
        {"YEAR", &L::year},
        {"MONTHNAME", &L::monthName},
        {"DOW", &L::dow},
        {"BOM", &L::bom},
        {"EOM", &L::eom},
        {"BOY", &L::boy},
        {"KOL_DAY", &L::kolDay},
        {"ARRAY", &L::array},
        {"ARRAYDELETE", &L::arrayDelete},
        {"AADD", &L::aadd},
        {"AFILL", &L::afill},
        {"ASCAN", &L::ascan},
        {"LENM", &L::lenm},
        {"ASORT", &L::asort},
    };
}
