// The function library of the interpreter: the built-ins by name, the
// reading of arguments, and the built-ins that compute (text, numbers,
// dates, arrays) or reach files, settings, parameters and windows.
#include "ScriptLibraryParts.h"
#include "ScriptParams.h"
#include "ScriptProcs.h"
#include "ScriptRun.h"
#include "ScriptSource.h"
#include "ScriptTables.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/OrgName.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Startup.h"
#include "shell/SumInWords.h"
#include "shell/TextProcedures.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace ScriptCodes;
using namespace ScriptLibraryParts;

const QHash<QString, int> &ScriptLibraryParts::builtins()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        auto add = [&t](const char *name, Fn fn) { t.insert(QString::fromUtf8(name), fn); };
        add("ALLTRIM", FnAllTrim);
        add("SUBS", FnSubs);
        add("COPY", FnSubs);
        add("SUBSDP", FnSubs);
        add("STRTRAN", FnStrTran);
        add("REPLICATE", FnReplicate);
        add("SPACE", FnSpace);
        add("EMPTY", FnEmpty);
        add("LEN", FnLen);
        add("AT", FnAt);
        add("RAT", FnRat);
        add("CHR", FnChr);
        add("ORD", FnOrd);
        add("UPPER_ALL", FnUpperAll);
        add("ANSIUPPERCASE", FnAnsiUpper);
        add("NUMFORMAT", FnNumFormat);
        add("NUMONLY", FnNumOnly);
        add("PADRIGHT", FnPadRight);
        add("PADLEFT", FnPadLeft);
        add("NTOC", FnNtoc);
        add("DTOC", FnNtoc);
        add("CTON", FnCton);
        add("CTOD", FnCtod);
        add("IIF", FnIif);
        add("SUM_PROPIS", FnSumPropis);
        add("MACROS", FnMacros);
        add("ROUND", FnRound);
        add("ROUNDS", FnRound);
        add("ROUND5", FnRound5);
        add("INT", FnInt);
        add("ABS", FnAbs);
        add("SQRT", FnSqrt);
        add("SQR", FnSqr);
        add("LN", FnLn);
        add("EXP", FnExp);
        add("POWER", FnPower);
        add("PI", FnPi);
        add("SIN", FnSin);
        add("COS", FnCos);
        add("TAN", FnTan);
        add("COTAN", FnCotan);
        add("ARCSIN", FnArcSin);
        add("ARCCOS", FnArcCos);
        add("ARCTAN", FnArcTan);
        add("MAX", FnMax);
        add("MIN", FnMin);
        add("RANDOMISE", FnRandomise);
        add("DATE", FnDate);
        add("DATE1", FnDate1);
        add("TIME", FnTime);
        add("DAY", FnDay);
        add("MONTH", FnMonth);
        add("YEAR", FnYear);
        add("MONTHNAME", FnMonthName);
        add("DOW", FnDow);
        add("BOM", FnBom);
        add("EOM", FnEom);
        add("BOY", FnBoy);
        add("KOL_DAY", FnKolDay);
        add("ARRAY", FnArray);
        add("ARRAYDELETE", FnArrayDelete);
        add("AADD", FnAadd);
        add("AFILL", FnAfill);
        add("ASCAN", FnAscan);
        add("LENM", FnLenm);
        add("ASORT", FnAsort);
        add("FILESTR", FnFileStr);
        add("STRFILE", FnStrFile);
        add("CREATEFILE", FnCreateFile);
        add("COPYFILE", FnCopyFile);
        add("RENAMEFILE", FnRenameFile);
        add("DELETEFILE", FnDeleteFile);
        add("FILEEXISTS", FnFileExists);
        add("DIRNAME", FnDirName);
        add("CREATEDIR", FnCreateDir);
        add("REMOVEDIR", FnRemoveDir);
        add("SETCURRENTDIR", FnSetCurrentDir);
        add("RANDOMFILENAME", FnRandomFileName);
        add("ALLFILESDIR", FnAllFilesDir);
        add("VZA_SETUP", FnVzaSetup);
        add("POL_SETUP", FnPolSetup);
        add("NAZVANIE", FnNazvanie);
        add("ОРГАНИЗАЦИЯ", FnNazvanie);
        add("NETPATH", FnNetPath);
        add("СЕТЕВОЙ ПУТЬ", FnNetPath);
        add("NETUST", FnNetUst);
        add("СЕТЬ", FnNetUst);
        add("NETSTATION", FnNetStation);
        add("СТАНЦИЯ", FnNetStation);
        add("CLIENTWIDTH", FnClientWidth);
        add("CLIENTHEIGHT", FnClientHeight);
        add("FULLWIDTH", FnFullWidth);
        add("FULLHEIGHT", FnFullHeight);
        add("PARPROG", FnParProg);
        add("FIL_PARAM", FnFilParam);
        add("STR_PARAM", FnStrParam);
        add("BUF_PARAM", FnBufParam);
        add("FIL_BUF", FnFilBuf);
        add("STR_BUF", FnStrBuf);
        add("PARIZFILE", FnParIzFile);
        add("QUESTION", FnQuestion);
        add("ВОПРОС", FnQuestion);
        add("MESSAGE", FnMessage);
        add("СООБЩЕНИЕ", FnMessage);
        add("CHOICE", FnChoice);
        add("ВЫБОР", FnChoice);
        add("ZAPROS", FnZapros);
        add("ЗАПРОС", FnZapros);
        add("CALCULATOR", FnCalculator);
        add("КАЛЬКУЛЯТОР", FnCalculator);
        add("CALENDAR", FnCalendar);
        add("КАЛЕНДАРЬ", FnCalendar);
        add("TABLICA", FnTablica);
        add("ТАБЛИЦА", FnTablica);
        add("REDACTOR", FnRedactor);
        add("РЕДАКТОР", FnRedactor);
        add("WORDTEXT", FnWordText);
        add("WINEXEC", FnWinExec);
        add("ZAPUSK_FRM", FnZapuskFrm);
        add("SLEEP", FnSleep);
        add("PROCESSMESSAGES", FnProcessMessages);
        add("BEZ_POKAZA", FnBezPokaza);
        add("CURSORHOURGLASS", FnCursorHourglass);
        add("CURSORDEFAULT", FnCursorDefault);
        add("FREE_FORM", FnFreeForm);
        add("PROGRESSBEGIN", FnProgressBegin);
        add("PROGRESSEND", FnProgressEnd);
        add("PROGRESSMAX", FnProgressMax);
        add("PROGRESSPOS", FnProgressPos);
        add("PROGRESSSTEP", FnProgressStep);
        add("PROGRESSNEXT", FnProgressNext);
        add("PROGRESSCOUNT", FnProgressCount);
        add("PROGRESSTEK", FnProgressTek);
        add("PROGRESSSOOB", FnProgressSoob);
        add("INDIKATOR", FnIndikator);
        add("INDIKATORINDEX", FnIndikatorIndex);
        return t;
    }();
    return table;
}

namespace {



QString timeText()
{
    return Seams::now().time().toString(QStringLiteral("hh:mm:ss"));
}

// The text after the first ":" and after the last ":" of the time.
QString minutesOf(const QString &t) { return t.mid(t.indexOf(u':') + 1, 2); }
QString secondsOf(const QString &t) { return t.mid(t.lastIndexOf(u':') + 1, 2); }

// A file-name mask as the file system matches it: "*" and "?", letter case
// ignored, and "*.*" (or any ".*" ending) also takes names without a point.
bool maskMatches(const QString &mask, const QString &name)
{
    const QString m = mask.toUpper(), n = name.toUpper();
    std::function<bool(qsizetype, qsizetype)> match = [&](qsizetype i, qsizetype j) -> bool {
        while (i < m.size()) {
            const QChar c = m.at(i);
            if (c == u'*') {
                while (i < m.size() && m.at(i) == u'*')
                    ++i;
                if (i == m.size())
                    return true;
                for (qsizetype k = j; k <= n.size(); ++k)
                    if (match(i, k))
                        return true;
                return false;
            }
            if (j >= n.size()) {
                // A trailing ".*" or "." also matches the end of a name.
                const QStringView rest = QStringView(m).mid(i);
                return rest == u".*" || rest == u"." || rest == u"*";
            }
            if (c != u'?' && c != n.at(j))
                return false;
            ++i;
            ++j;
        }
        return j == n.size();
    };
    return match(0, 0);
}

quint32 packedDosTime(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    const int year = std::clamp(d.year() - 1980, 0, 127);
    return quint32(year) << 25 | quint32(d.month()) << 21 | quint32(d.day()) << 16 | quint32(h.hour()) << 11 |
           quint32(h.minute()) << 5 | quint32(h.second() / 2);
}

int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// ---------------------------------------------------------------- arguments

void ScriptRun::needArg(const Args &a, size_t i) const
{
    if (i >= a.typed.size()) {
        Failure f;
        f.line1 = lineText();
        f.line2 = QStringLiteral("Не хватает аргументов функции ") + a.name;
        f.line3 = QStringLiteral("Обработка прервана");
        throw f;
    }
}

const QString &ScriptRun::arg(const Args &a, size_t i) const
{
    needArg(a, i);
    if (!a.plainMade[i]) {
        a.plain[i] = a.typed[i].plain();
        a.plainMade[i] = 1;
    }
    return a.plain[i];
}

const ScriptValue &ScriptRun::typedArg(const Args &a, size_t i) const
{
    // The value as it stands: a number made by an operation keeps its text
    // unwritten until someone reads it.
    needArg(a, i);
    return a.typed[i];
}

qint64 ScriptRun::intArg(const Args &a, size_t i) const
{
    // A number made by an operation reads as itself, its text unwritten.
    if (qint64 w; i < a.typed.size() && a.typed[i].readWhole(w))
        return w;
    const QString &t = arg(a, i);
    if (const auto w = ScriptProcs::parseWhole(t))
        return *w;
    conversionError(t, "неверное целое число");
}

double ScriptRun::numArg(const Args &a, size_t i) const
{
    if (i < a.typed.size())
        if (const auto n = a.typed[i].toNumber(); n && a.typed[i].first() != Quote)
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

// ---------------------------------------------------------------- arrays

QString ScriptRun::arrayName(const Args &a, size_t i) const
{
    return arg(a, i);
}

// ---------------------------------------------------------------- built-ins

ScriptValue ScriptRun::callBuiltin(int id, Args &a)
{
    auto P = [&](size_t i) -> const QString & { return arg(a, i); };
    auto I = [&](size_t i) { return intArg(a, i); };
    auto N = [&](size_t i) { return numArg(a, i); };
    auto D = [&](size_t i) { return dateArg(a, i); };
    auto real = [&](double x, const QString &shownArg) {
        if (!std::isfinite(x))
            conversionError(shownArg, (QStringLiteral("недопустимый аргумент функции ") + a.name).toUtf8().constData());
        return num(x);
    };
    auto append = [&](int array, qint64 index, const ScriptValue &v) {
        if (qint64(m_elems.size()) >= MaxArrayElements)
            fail(QStringLiteral("Слишком много элементов массивов"));
        appendElement(array, index, v);
    };
    // The array of exactly this name, -1 when it has never had elements.
    auto arrayOf = [&](const QString &name) {
        const auto it = m_arrayIds.constFind(name);
        return it == m_arrayIds.constEnd() ? -1 : *it;
    };
    auto checkLength = [&](qint64 n) {
        if (n > MaxTextLength)
            fail(QStringLiteral("Слишком длинная строка в функции ") + a.name);
    };
    auto fileParamValue = [](const QString &v) { return str(IsBlank(v) ? QStringLiteral(" ") : v); };
    auto readFile = [&](const QString &name) -> QString {
        if (!QFileInfo(PathResolver::resolve(name)).isFile()) {
            m_host.showPlainMessage(QStringLiteral("Файл ") + PathResolver::displayPath(name) + QStringLiteral(" отсутствует"));
            return QString();
        }
        return ReadTextFile(name);
    };

    switch (Fn(id)) {
    case FnNone:
        return {};
    // -------------------------------------------------------------- text
    case FnAllTrim:
        return str(AllTrim(P(0)));
    case FnSubs: {
        const QString &t = P(0);
        qint64 from = I(1);
        const qint64 count = I(2);
        if (from < 1)
            from = 1;
        if (from > t.size() || count <= 0)
            return str(QString());
        return str(t.mid(from - 1, qsizetype(std::min<qint64>(count, t.size()))));
    }
    case FnStrTran:
        return str(ReplaceAll(P(0), P(1), P(2)));
    case FnReplicate: {
        const QString &t = P(0);
        const qint64 n = I(1);
        if (n <= 0 || t.isEmpty())
            return str(QString());
        checkLength(n * t.size());
        return str(t.repeated(qsizetype(n)));
    }
    case FnSpace: {
        const qint64 n = I(0);
        checkLength(n);
        return str(SpaceStr(clampInt(n)));
    }
    case FnEmpty:
        return logical(IsBlank(typedArg(a, 0).withoutQuoteCodes()));
    case FnLen:
        return num(double(P(0).size()));
    case FnAt: {
        const QString &p = P(0);
        return num(p.isEmpty() ? 0 : double(P(1).indexOf(p) + 1));
    }
    case FnRat:
        return num(LastPos(P(0), P(1)));
    case FnChr:
        return str(decodeText(QByteArray(1, char(I(0) & 0xFF))));
    case FnOrd: {
        const QString &t = P(0);
        if (t.isEmpty())
            return num(0);
        const QByteArray b = encodeText(t.left(1));
        return num(double(uchar(b.isEmpty() ? 0 : b.at(0))));
    }
    case FnUpperAll:
        return str(ChangeCase(P(0), clampInt(I(1))));
    case FnAnsiUpper:
        return str(P(0).toUpper());
    case FnNumFormat:
        return str(GroupThousands(P(0), clampInt(I(1))));
    case FnNumOnly:
        return logical(!HasNonNumeric(P(0)));
    case FnPadRight:
    case FnPadLeft: {
        const qint64 len = I(1);
        checkLength(len);
        const QString &t = P(0), &fill = P(2);
        return ScriptValue(id == FnPadRight ? PadRight(t, clampInt(len), fill) : PadLeft(t, clampInt(len), fill));
    }
    case FnNtoc:
        return str(P(0));
    case FnCton: {
        if (IsBlank(P(0)))
            return ScriptValue(QStringLiteral("0"));
        QString t = P(0);
        t.remove(u' ');
        t.remove(Quote);
        return ScriptValue(t);
    }
    case FnCtod:
        return ScriptValue(typedArg(a, 0).withoutQuoteCodes());
    case FnIif:
        return P(0) == u".T." ? typedArg(a, 1) : typedArg(a, 2);
    case FnSumPropis:
        return str(SumInWords(clampInt(I(1)), clampInt(I(2)), P(3), N(0), clampInt(I(4))));
    case FnMacros: {
        QString t = P(0);
        if (t.startsWith(Quote))
            t.remove(0, 1);
        if (t.endsWith(Quote))
            t.chop(1);
        return ScriptValue(ScriptSource::formatStatement(u'(' + t + u')'));
    }
    // -------------------------------------------------------------- numbers
    case FnRound:
        return num(RoundDigits(clampInt(I(1)), N(0)));
    case FnRound5:
        return num(RoundDigits(clampInt(I(1)), N(0) + 1e-9));
    case FnInt:
        return num(std::trunc(N(0)));
    case FnAbs:
        return num(std::fabs(N(0)));
    case FnSqrt: {
        const double x = N(0);
        return real(x < 0 ? NAN : std::sqrt(x), P(0));
    }
    case FnSqr:
        return real(N(0) * N(0), P(0));
    case FnLn: {
        const double x = N(0);
        return real(x <= 0 ? NAN : std::log(x), P(0));
    }
    case FnExp:
        return real(std::exp(N(0)), P(0));
    case FnPower: {
        const double x = N(0), y = N(1);
        if (x == 0 && y == 0)
            return num(1);
        return real(std::pow(x, y), P(0) + QStringLiteral(", ") + P(1));
    }
    case FnPi:
        return ScriptValue(QStringLiteral("3.141592653"));
    case FnSin:
        return real(std::sin(N(0)), P(0));
    case FnCos:
        return real(std::cos(N(0)), P(0));
    case FnTan:
        return real(std::tan(N(0)), P(0));
    case FnCotan: {
        const double t = std::tan(N(0));
        return real(t == 0 ? NAN : 1 / t, P(0));
    }
    case FnArcSin: {
        const double x = N(0);
        return real(std::fabs(x) > 1 ? NAN : std::asin(x), P(0));
    }
    case FnArcCos: {
        const double x = N(0);
        return real(std::fabs(x) > 1 ? NAN : std::acos(x), P(0));
    }
    case FnArcTan:
        return real(std::atan(N(0)), P(0));
    case FnMax:
    case FnMin: {
        const QString &x = P(0), &y = P(1);
        const bool max = id == FnMax;
        int cmp;
        if (x.size() == 10 && y.size() == 10 && x.at(2) == u'.' && x.at(5) == u'.') {
            const QDate dx = D(0), dy = D(1);
            cmp = ScriptProcs::compareValues(dx, dy);
        } else {
            const double nx = N(0), ny = N(1);
            cmp = ScriptProcs::compareValues(nx, ny);
        }
        if (max)
            return ScriptValue(cmp > 0 ? x : y);
        return ScriptValue(cmp <= 0 ? x : y);
    }
    case FnRandomise: {
        const QString t = timeText();
        return num(double(ScriptProcs::parseWhole(secondsOf(t) + minutesOf(t)).value_or(0)));
    }
    // -------------------------------------------------------------- dates
    case FnDate:
        return date(Seams::today());
    case FnDate1:
        return date(PeriodStart);
    case FnTime:
        return ScriptValue(timeText());
    case FnDay:
        return num(DayOfDate(D(0)));
    case FnMonth:
        return num(MonthOfDate(D(0)));
    case FnYear:
        return num(YearOfDate(D(0)));
    case FnMonthName:
        return str(MonthName(clampInt(I(0))));
    case FnDow:
        return num(DayOfWeekNumber(D(0)));
    case FnBom:
        return date(FirstDayOfMonth(D(0)));
    case FnEom:
        return date(LastDayOfMonth(D(0)));
    case FnBoy:
        return date(FirstDayOfYear(D(0)));
    case FnKolDay: {
        const QString mode = P(0);
        const QDate d1 = D(1), d2 = D(2);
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
            if (holidays.contains(d)) {
                if ((mode == u"5" && dow <= 5) || (mode == u"6" && dow <= 6) || mode == u"7")
                    --result;
            }
        }
        return num(result);
    }
    // -------------------------------------------------------------- arrays
    case FnArray: {
        const QString name = arrayName(a, 0);
        const qint64 count = I(1);
        removeArray(name);
        const int array = count > 0 ? arrayId(name) : -1;
        for (qint64 k = 0; k < count; ++k)
            append(array, k, ScriptValue());
        return {};
    }
    case FnArrayDelete:
        removeArray(arrayName(a, 0));
        return {};
    case FnAadd: {
        // The index is the number of elements of the arrays whose names
        // are this one once trimmed, which the arrays keep.
        const QString name = arrayName(a, 0);
        const ScriptValue &v = typedArg(a, 1);
        const int array = arrayId(name);
        append(array, m_groupCounts[size_t(m_arrays[size_t(array)].group)], v);
        return {};
    }
    case FnAfill: {
        const int array = arrayOf(arrayName(a, 0));
        const ScriptValue &v = typedArg(a, 1);
        for (Element &e : m_elems)
            if (e.array == array)
                e.value = v;
        return {};
    }
    case FnAscan: {
        const int array = arrayOf(arrayName(a, 0));
        const QString wanted = AllTrim(typedArg(a, 1).withoutQuoteCodes());
        for (const Element &e : m_elems) {
            if (e.array != array)
                continue;
            if (AllTrim(e.value.withoutQuoteCodes()) == wanted) {
                const QString key = elementKey(e);
                const qsizetype open = key.indexOf(IndexOpen);
                return ScriptValue(key.mid(open + 1, key.size() - open - 2));
            }
        }
        return num(99999);
    }
    case FnLenm:
        return num(double(arrayCount(arrayName(a, 0))));
    case FnAsort: {
        const int array = arrayOf(arrayName(a, 0));
        std::vector<QString> values;
        for (const Element &e : m_elems)
            if (e.array == array)
                values.push_back(e.value.text());
        QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(values.begin(), values.end(),
                         [&](const QString &x, const QString &y) { return collator.compare(x, y) < 0; });
        size_t k = 0;
        for (Element &e : m_elems)
            if (e.array == array)
                e.value = ScriptValue(values[k++]);
        return {};
    }
    // -------------------------------------------------------------- files and folders
    case FnFileStr:
        return str(readFile(P(0)));
    case FnStrFile:
        WriteTextFile(P(0), P(1));
        return {};
    case FnCreateFile:
        SafeFile::writeAtomic(PathResolver::resolve(P(0)), QByteArray());
        return {};
    case FnCopyFile:
        return logical(SafeFile::copyAtomic(PathResolver::resolve(P(0)), PathResolver::resolve(P(1))));
    case FnRenameFile:
        return logical(QFile::rename(PathResolver::resolve(P(0)), PathResolver::resolve(P(1))));
    case FnDeleteFile: {
        const QString p = PathResolver::resolve(P(0));
        return logical(QFileInfo(p).isFile() && QFile::remove(p));
    }
    case FnFileExists:
        return logical(QFileInfo(PathResolver::resolve(P(0))).isFile());
    case FnDirName: {
        QString dir = ProgramFolderPath();
        while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\')))
            dir.chop(1);
        return str(dir);
    }
    case FnCreateDir:
        QDir().mkdir(PathResolver::resolve(P(0)));
        return {};
    case FnRemoveDir:
        QDir().rmdir(PathResolver::resolve(P(0)));
        return {};
    case FnSetCurrentDir:
        QDir::setCurrent(PathResolver::resolve(P(0)));
        return {};
    case FnRandomFileName: {
        const QString t = timeText();
        return str(AllTrim(QStringLiteral("Fil") + minutesOf(t) + secondsOf(t)));
    }
    case FnAllFilesDir: {
        QString folder = P(0);
        if (!folder.endsWith(u'\\'))
            folder += u'\\';
        QString mask = a.typed.size() > 1 ? arg(a, 1) : QString();
        (void)P(1);
        if (IsBlank(mask))
            mask = QStringLiteral("*.*");
        QDir dir(PathResolver::resolve(folder));
        QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        std::sort(entries.begin(), entries.end(), [](const QFileInfo &x, const QFileInfo &y) {
            return x.fileName().compare(y.fileName(), Qt::CaseInsensitive) < 0;
        });
        QString out;
        for (const QFileInfo &e : entries) {
            const QString name = e.fileName();
            if (name.startsWith(u'.') || !maskMatches(mask, name))
                continue;
            out += name + u'|' + QString::number(e.isDir() ? 0 : e.size()) + u'|' +
                   QString::number(packedDosTime(e.lastModified())) + QStringLiteral("\r\n");
        }
        return str(out);
    }
    // -------------------------------------------------------------- settings
    case FnVzaSetup:
        return str(ReadSetupValue(P(0)));
    case FnPolSetup:
        WriteSetupValue(P(0), P(1));
        return {};
    case FnNazvanie:
        return str(ReadOrgName());
    case FnNetPath:
        return str(DataPath);
    case FnNetUst:
        return num(1);
    case FnNetStation:
        return str(StationNumber);
    case FnClientWidth:
        return num(MainClientWidth);
    case FnClientHeight:
        return num(MainClientHeight);
    case FnFullWidth:
        return num(FullWidth);
    case FnFullHeight:
        return num(FullHeight);
    case FnParProg:
        return str(ScriptParams::programParameter(QStringLiteral("ParamPr.DBF"), clampInt(I(0))));
    // -------------------------------------------------------------- parameters
    case FnFilParam:
        return fileParamValue(ScriptParams::stringParam(P(1), TrimText(readFile(P(0)))));
    case FnStrParam:
        return fileParamValue(ScriptParams::stringParam(P(0), P(1)));
    case FnBufParam:
        return fileParamValue(ScriptParams::bufferParam(P(0), ParamBuffer));
    case FnFilBuf:
        ParamBuffer = TrimText(readFile(P(0)));
        return {};
    case FnStrBuf:
        ParamBuffer = TrimText(P(0));
        return {};
    case FnParIzFile: {
        const QString text = TrimText(readFile(P(0)));
        return fileParamValue(ScriptParams::fileField(text, clampInt(I(1))));
    }
    // -------------------------------------------------------------- windows
    case FnQuestion:
        return num(m_host.askQuestion(P(0), P(1), P(2), P(3)));
    case FnMessage:
        m_host.showNotice(P(0), P(1), P(2), QString());
        return num(0);
    case FnChoice:
        return num(m_host.chooseVariant(P(0)));
    case FnZapros:
        ::ScriptText = P(0);
        m_host.showQueryForm();
        return str(QString());
    case FnCalculator:
        m_host.showCalculator();
        return {};
    case FnCalendar:
        m_host.showCalendar();
        return {};
    case FnTablica:
        m_host.showTableView(P(0));
        return {};
    case FnRedactor:
        m_host.openTextEditor(P(0), P(1), P(2), clampInt(I(3)));
        return {};
    case FnWordText:
        m_host.wordTypeTextFile(P(0), P(1), P(2));
        return {};
    case FnWinExec:
        m_host.launchProgram(P(0));
        return {};
    case FnZapuskFrm:
        m_host.runFormFile(P(0));
        return {};
    // -------------------------------------------------------------- run control
    case FnSleep:
        m_host.sleep(clampInt(std::max<qint64>(0, I(0))));
        return {};
    case FnProcessMessages:
        m_host.processMessages();
        return {};
    case FnBezPokaza:
        m_outputSuppressed = true;
        return {};
    case FnCursorHourglass:
        m_host.setBusyCursor(true);
        return {};
    case FnCursorDefault:
        m_host.setBusyCursor(false);
        return {};
    case FnFreeForm:
        return {};
    // -------------------------------------------------------------- progress window
    // Without the window the calls do nothing, their arguments unconverted.
    case FnProgressBegin:
        m_scriptProgress = true;
        return str(QString());
    case FnProgressEnd:
        m_scriptProgress = false;
        return str(QString());
    case FnProgressMax:
        if (m_progress)
            m_host.progressSetMaximum(clampInt(I(0)));
        return str(QString());
    case FnProgressPos:
        if (m_progress)
            m_host.progressSetPosition(clampInt(I(0)));
        return str(QString());
    case FnProgressStep:
        if (m_progress)
            m_host.progressSetStep(clampInt(I(0)));
        return str(QString());
    case FnProgressNext:
        if (m_progress)
            m_host.progressStepIt();
        return str(QString());
    case FnProgressCount:
        return num(m_progress ? m_host.progressMaximum() : 0);
    case FnProgressTek:
        return num(m_progress ? m_host.progressPosition() : 0);
    case FnProgressSoob:
        if (m_progress)
            m_host.progressStatus(P(0));
        return str(QString());
    case FnIndikator:
        if (m_progress)
            m_host.progressLine(2, P(0), false);
        return str(QString());
    case FnIndikatorIndex:
        if (m_progress) {
            const QString &n = P(1);
            if (n.size() == 1 && n.at(0) >= u'2' && n.at(0) <= u'7')
                m_host.progressLine(n.at(0).unicode() - u'0', P(0), P(0) == QStringLiteral("ВКЛЮЧИТЬ."));
        }
        return str(QString());
    }
    return {};
}
