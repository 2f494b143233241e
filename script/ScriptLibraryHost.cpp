// The built-ins that reach outside the interpreter: text files and
// folders, the settings file and program-wide settings, the parameter
// lookups, the windows of the system and other programs, the control of
// the run and the progress window. Each is one function, given its
// arguments where they stand.
#include "ScriptLibraryParts.h"
#include "ScriptParams.h"
#include "ScriptProcs.h"
#include "ScriptRun.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/OrgName.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Startup.h"
#include "shell/TextProcedures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

using namespace ScriptCodes;
using namespace ScriptLibraryParts;

namespace {

// Saturates instead of wrapping: 3000000000 from a script becomes 2147483647, whereas a bare cast
// would turn it into a negative number.
int clampedInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The fixed "hh:mm:ss" form matters to randomFileName, which finds the minutes and seconds by the
// first and last colon. The time comes from Seams::now() and not straight from the system clock.
QString clockText()
{
    return Seams::now().time().toString(QStringLiteral("hh:mm:ss"));
}

// A file-name mask as the file system matches it: "*" and "?", letter case
// ignored, and "*.*" (or any ".*" ending) also takes names without a point.
bool maskMatches(const QString &mask, const QString &name)
{
    // Both sides are raised to upper case once here, so the matcher below can compare characters
    // directly and still ignore case.
    const QString m = mask.toUpper(), n = name.toUpper();
    // match(i, j) tells whether the mask from place i covers the whole of the name from place j.
    // It is a std::function because the lambda has to call itself by name when it meets a star.
    std::function<bool(qsizetype, qsizetype)> match = [&](qsizetype i, qsizetype j) -> bool {
        while (i < m.size()) {
            const QChar c = m.at(i);
            if (c == u'*') {
                // A run of stars means the same as one; skipping the run spares a nested round of
                // recursion for each extra star.
                while (i < m.size() && m.at(i) == u'*')
                    ++i;
                // A star that ends the mask takes whatever is left of the name, even nothing.
                if (i == m.size())
                    return true;
                // The star is tried with every length, from nothing up to the whole rest. The
                // bound includes n.size() on purpose: "*.*" against "README" succeeds only at k =
                // 6, where the name is used up and the remaining ".*" is accepted by the
                // end-of-name rule.
                for (qsizetype k = j; k <= n.size(); ++k)
                    if (match(i, k))
                        return true;
                return false;
            }
            if (j >= n.size()) {
                // A trailing ".*" or "." also matches the end of a name.
                const QStringView rest = QStringView(m).mid(i);
                // Reached when the name ends before the mask. "README.*" and "README." both match
                // "README", but "A?" does not match "A", because a question mark needs a character
                // to stand for.
                return rest == u".*" || rest == u"." || rest == u"*";
            }
            if (c != u'?' && c != n.at(j))
                return false;
            ++i;
            ++j;
        }
        // The mask is used up, so the name must be too: "A.TX" does not match "A.TXT".
        return j == n.size();
    };
    return match(0, 0);
}

// Packs a date and time into 32 bits, from the top: 7 bits of year since 1980, 4 of month, 5 of
// day, 5 of hour, 6 of minute and 5 of seconds halved. 15 March 2024, 10:30:20 has the fields 44,
// 3, 15, 10, 30 and 10, which gives 1483690954.
quint32 packedDosTime(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    // The year has seven bits, so years before 1980 are stored as 1980 and those after 2107 as
    // 2107; month, day and time are kept as they are.
    const int year = std::clamp(d.year() - 1980, 0, 127);
    // Seconds are halved to fit five bits, so 20 and 21 are both stored as 10. The fields do not
    // overlap, which lets them be joined with plain ORs.
    return quint32(year) << 25 | quint32(d.month()) << 21 | quint32(d.day()) << 16 | quint32(h.hour()) << 11 |
           quint32(h.minute()) << 5 | quint32(h.second() / 2);
}

// A blank result reaches the script as one space, never as an empty text. All the parameter
// lookups below that search a text, a file or the buffer return through here, so they agree on
// what "nothing found" looks like.
ScriptValue fileParamValue(const QString &v)
{
    return str(IsBlank(v) ? QStringLiteral(" ") : v);
}

} // namespace

// Friends of the run, for its host and the flags of its output and progress.
struct ScriptLibraryHost
{
    using C = const ScriptCall &;

    static ScriptHost &host(C c) { return c.r.m_host; }
    static QString readFile(C c, const QString &name)
    {
        // The test is made on the resolved path, and a folder of that name counts as absent. After
        // the message the caller gets an empty text and carries on, so it cannot tell a missing
        // file from an empty one.
        if (!QFileInfo(PathResolver::resolve(name)).isFile()) {
            host(c).showPlainMessage(QStringLiteral("Файл ") + PathResolver::displayPath(name) +
                                     QStringLiteral(" отсутствует"));
            return QString();
        }
        return ReadTextFile(name);
    }

    // -------------------------------------------------------------- files and folders
    static ScriptValue fileStr(C c) { return str(readFile(c, c.P(0))); }
    static ScriptValue strFile(C c)
    {
        WriteTextFile(c.P(0), c.P(1));
        return {};
    }
    static ScriptValue createFile(C c)
    {
        // The function gives nothing back: a file it cannot make stops the
        // script with the same error as a failed write of text.
        WriteTextFile(c.P(0), QString());
        return {};
    }
    static ScriptValue copyFile(C c)
    {
        // The first argument is the source and the second the target; failure comes back to the
        // script as a false logical value, not as an error.
        return logical(SafeFile::copyAtomic(PathResolver::resolve(c.P(0)), PathResolver::resolve(c.P(1))));
    }
    static ScriptValue renameFile(C c)
    {
        return logical(SafeFile::renameFile(PathResolver::resolve(c.P(0)), PathResolver::resolve(c.P(1))));
    }
    static ScriptValue deleteFile(C c)
    {
        const QString p = PathResolver::resolve(c.P(0));
        // The isFile test comes first, so a folder or a missing name gives false without
        // removeFile being called.
        return logical(QFileInfo(p).isFile() && SafeFile::removeFile(p));
    }
    // Only files count: the name of an existing folder gives false.
    static ScriptValue fileExists(C c) { return logical(QFileInfo(PathResolver::resolve(c.P(0))).isFile()); }
    static ScriptValue dirName(C)
    {
        // Trailing separators of either kind are cut, so a script adds its own before a file name.
        // The size test keeps a lone "/" from becoming an empty text.
        QString dir = ProgramFolderPath();
        while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\')))
            dir.chop(1);
        return str(dir);
    }
    static ScriptValue createDir(C c)
    {
        // mkdir makes just the last folder of the path, so its parent must exist already. The
        // result is dropped, and the script goes on whether or not the folder was made.
        QDir().mkdir(PathResolver::resolve(c.P(0)));
        return {};
    }
    static ScriptValue removeDir(C c)
    {
        // rmdir removes only an empty folder; as with createDir, the script is not told the
        // outcome.
        QDir().rmdir(PathResolver::resolve(c.P(0)));
        return {};
    }
    static ScriptValue setCurrentDir(C c)
    {
        // The current folder belongs to the whole process, so the change outlasts this call and
        // affects every relative path that is opened against it.
        QDir::setCurrent(PathResolver::resolve(c.P(0)));
        return {};
    }
    static ScriptValue randomFileName(C)
    {
        // The name is built from the minutes and seconds: 14:05:09 gives "Fil0509". Calls within
        // one second give the same name, and the names come round again each hour; no check is
        // made for an existing file.
        const QString t = clockText();
        return str(AllTrim(QStringLiteral("Fil") + t.mid(t.indexOf(u':') + 1, 2) + t.mid(t.lastIndexOf(u':') + 1, 2)));
    }
    static ScriptValue allFilesDir(C c)
    {
        QString folder = c.P(0);
        if (!folder.endsWith(u'\\'))
            folder += u'\\';
        // The mask is optional: left out or blank, it becomes "*.*", which maskMatches accepts for
        // any name.
        QString mask = c.count() > 1 ? c.P(1) : QString();
        (void)c.P(1);
        if (IsBlank(mask))
            mask = QStringLiteral("*.*");
        QDir dir(PathResolver::resolve(folder));
        // Hidden and system entries are listed as well as folders. No mask is given to QDir, since
        // the matching below follows maskMatches; sorting is off because the list is ordered by
        // hand next.
        QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        // Ordering by name without regard to case gives scripts a steady order that does not
        // depend on how the file system returns its entries.
        std::sort(entries.begin(), entries.end(), [](const QFileInfo &x, const QFileInfo &y) {
            return x.fileName().compare(y.fileName(), Qt::CaseInsensitive) < 0;
        });
        QString out;
        for (const QFileInfo &e : entries) {
            const QString name = e.fileName();
            // Names beginning with a point are left out even where the mask would take them.
            if (name.startsWith(u'.') || !maskMatches(mask, name))
                continue;
            // One record is name|size|packed time, closed by CR LF, the last one included. A
            // folder has size 0, just as an empty file does, so the size alone does not tell them
            // apart. If nothing matches, the script gets an empty text.
            out += name + u'|' + QString::number(e.isDir() ? 0 : e.size()) + u'|' +
                   QString::number(packedDosTime(e.lastModified())) + QStringLiteral("\r\n");
        }
        return str(out);
    }
    // -------------------------------------------------------------- settings
    static ScriptValue vzaSetup(C c) { return str(ReadSetupValue(c.P(0))); }
    static ScriptValue polSetup(C c)
    {
        // The function gives the script nothing; a failed write has shown
        // its message naming the file.
        (void)WriteSetupValue(c.P(0), c.P(1));
        return {};
    }
    static ScriptValue nazvanie(C) { return str(ReadOrgName()); }
    static ScriptValue netPath(C) { return str(DataPath); }
    // The answer is fixed at 1 and depends on no setting.
    static ScriptValue netUst(C) { return num(1); }
    static ScriptValue netStation(C) { return str(StationNumber); }
    static ScriptValue clientWidth(C) { return num(MainClientWidth); }
    static ScriptValue clientHeight(C) { return num(MainClientHeight); }
    static ScriptValue fullWidth(C) { return num(FullWidth); }
    static ScriptValue fullHeight(C) { return num(FullHeight); }
    static ScriptValue parProg(C c)
    {
        return str(ScriptParams::programParameter(QStringLiteral("ParamPr.DBF"), clampedInt(c.I(0))));
    }
    // -------------------------------------------------------------- parameters
    static ScriptValue filParam(C c)
    {
        // The file is the first argument here but the searched text is the second in strParam,
        // hence the crossed order. A missing file shows its message and the search then runs on an
        // empty text.
        return fileParamValue(ScriptParams::stringParam(c.P(1), TrimText(readFile(c, c.P(0)))));
    }
    static ScriptValue strParam(C c) { return fileParamValue(ScriptParams::stringParam(c.P(0), c.P(1))); }
    // Searches what filBuf or strBuf stored last, so one of them has to be called before this.
    static ScriptValue bufParam(C c) { return fileParamValue(ScriptParams::bufferParam(c.P(0), ParamBuffer)); }
    static ScriptValue filBuf(C c)
    {
        // The buffer is replaced even when the file is missing, so values from an earlier filBuf
        // or strBuf do not linger. Storing the text once lets many bufParam calls follow without
        // reading the file again.
        ParamBuffer = TrimText(readFile(c, c.P(0)));
        return {};
    }
    static ScriptValue strBuf(C c)
    {
        ParamBuffer = TrimText(c.P(0));
        return {};
    }
    static ScriptValue parIzFile(C c)
    {
        // The file is read anew on each call, and ParamBuffer is left untouched.
        const QString text = TrimText(readFile(c, c.P(0)));
        return fileParamValue(ScriptParams::fileField(text, clampedInt(c.I(1))));
    }
    // -------------------------------------------------------------- windows
    static ScriptValue question(C c) { return num(host(c).askQuestion(c.P(0), c.P(1), c.P(2), c.P(3))); }
    static ScriptValue message(C c)
    {
        // The notice takes four texts and the script supplies three; the last is passed empty. The
        // script always gets 0, whatever the user did.
        host(c).showNotice(c.P(0), c.P(1), c.P(2), QString());
        return num(0);
    }
    static ScriptValue choice(C c) { return num(host(c).chooseVariant(c.P(0))); }
    static ScriptValue zapros(C c)
    {
        ::ScriptText = c.P(0);
        // showQueryForm takes no argument, so the text travels through the global ScriptText,
        // which must be set before this call. The previous value is overwritten and not restored.
        host(c).showQueryForm();
        return str(QString());
    }
    static ScriptValue calculator(C c)
    {
        host(c).showCalculator();
        return {};
    }
    static ScriptValue calendar(C c)
    {
        host(c).showCalendar();
        return {};
    }
    static ScriptValue tablica(C c)
    {
        host(c).showTableView(c.P(0));
        return {};
    }
    static ScriptValue redactor(C c)
    {
        host(c).openTextEditor(c.P(0), c.P(1), c.P(2), clampedInt(c.I(3)));
        return {};
    }
    static ScriptValue wordText(C c)
    {
        host(c).wordTypeTextFile(c.P(0), c.P(1), c.P(2));
        return {};
    }
    static ScriptValue winExec(C c)
    {
        host(c).launchProgram(c.P(0));
        return {};
    }
    static ScriptValue zapuskFrm(C c)
    {
        host(c).runFormFile(c.P(0));
        return {};
    }
    // -------------------------------------------------------------- run control
    static ScriptValue sleep(C c)
    {
        // A negative wait becomes 0 before the upper limit is applied, so the host never receives
        // a negative number.
        host(c).sleep(clampedInt(std::max<qint64>(0, c.I(0))));
        return {};
    }
    static ScriptValue processMessages(C c)
    {
        host(c).processMessages();
        return {};
    }
    static ScriptValue bezPokaza(C c)
    {
        // The flag stays on the run after this call; no built-in here turns it off again.
        c.r.m_outputSuppressed = true;
        return {};
    }
    static ScriptValue cursorHourglass(C c)
    {
        // Nothing restores the cursor at the end of this call; the script pairs it with
        // cursorDefault.
        host(c).setBusyCursor(true);
        return {};
    }
    static ScriptValue cursorDefault(C c)
    {
        host(c).setBusyCursor(false);
        return {};
    }
    // Does nothing, but keeps the name known, so a script that calls FREE_FORM still runs.
    static ScriptValue freeForm(C) { return {}; }
    // -------------------------------------------------------------- progress window
    // Without the window the calls do nothing, their arguments unconverted.
    static ScriptValue progressBegin(C c)
    {
        // Sets only the script's own flag. The calls below test m_progress, a separate field that
        // neither this function nor progressEnd changes.
        c.r.m_scriptProgress = true;
        return str(QString());
    }
    static ScriptValue progressEnd(C c)
    {
        c.r.m_scriptProgress = false;
        return str(QString());
    }
    static ScriptValue progressMax(C c)
    {
        if (c.r.m_progress)
            host(c).progressSetMaximum(clampedInt(c.I(0)));
        return str(QString());
    }
    static ScriptValue progressPos(C c)
    {
        if (c.r.m_progress)
            host(c).progressSetPosition(clampedInt(c.I(0)));
        return str(QString());
    }
    static ScriptValue progressStep(C c)
    {
        if (c.r.m_progress)
            host(c).progressSetStep(clampedInt(c.I(0)));
        return str(QString());
    }
    static ScriptValue progressNext(C c)
    {
        if (c.r.m_progress)
            host(c).progressStepIt();
        return str(QString());
    }
    // Without the window the count is 0, so a script that works out a percentage has to test it
    // first: the language's division refuses a zero divisor.
    static ScriptValue progressCount(C c) { return num(c.r.m_progress ? host(c).progressMaximum() : 0); }
    static ScriptValue progressTek(C c) { return num(c.r.m_progress ? host(c).progressPosition() : 0); }
    static ScriptValue progressSoob(C c)
    {
        if (c.r.m_progress)
            host(c).progressStatus(c.P(0));
        return str(QString());
    }
    static ScriptValue indikator(C c)
    {
        if (c.r.m_progress)
            host(c).progressLine(2, c.P(0), false);
        return str(QString());
    }
    static ScriptValue indikatorIndex(C c)
    {
        if (c.r.m_progress) {
            // The line number is read as text and must be exactly one character from "2" to "7".
            // "1", "8", "03" or an empty text are ignored without a message. An accepted digit
            // becomes its number by subtracting the code of "0", and the flag is raised only when
            // the first argument is exactly the text compared here.
            const QString &n = c.P(1);
            if (n.size() == 1 && n.at(0) >= u'2' && n.at(0) <= u'7')
                host(c).progressLine(n.at(0).unicode() - u'0', c.P(0), c.P(0) == QStringLiteral("ВКЛЮЧИТЬ."));
        }
        return str(QString());
    }
};

// Builds this unit's part of the table that builtinTable() presents. A built-in's number is its
// place in that table, so a row put in the middle shifts the numbers of those after it.
std::vector<Builtin> ScriptLibraryParts::hostBuiltins()
{
    using L = ScriptLibraryHost;
    // Latin and Russian names with the same function pointer are full synonyms, and they are kept
    // side by side. A function added to the struct above cannot be reached from a script by name
    // until it has a row here.
    return {
        {"FILESTR", &L::fileStr},
        {"STRFILE", &L::strFile},
        {"CREATEFILE", &L::createFile},
        {"COPYFILE", &L::copyFile},
        {"RENAMEFILE", &L::renameFile},
        {"DELETEFILE", &L::deleteFile},
        {"FILEEXISTS", &L::fileExists},
        {"DIRNAME", &L::dirName},
        {"CREATEDIR", &L::createDir},
        {"REMOVEDIR", &L::removeDir},
        {"SETCURRENTDIR", &L::setCurrentDir},
        {"RANDOMFILENAME", &L::randomFileName},
        {"ALLFILESDIR", &L::allFilesDir},
        {"VZA_SETUP", &L::vzaSetup},
        {"POL_SETUP", &L::polSetup},
        {"NAZVANIE", &L::nazvanie}, {"ОРГАНИЗАЦИЯ", &L::nazvanie},
        {"NETPATH", &L::netPath}, {"СЕТЕВОЙ ПУТЬ", &L::netPath},
        {"NETUST", &L::netUst}, {"СЕТЬ", &L::netUst},
        {"NETSTATION", &L::netStation}, {"СТАНЦИЯ", &L::netStation},
        {"CLIENTWIDTH", &L::clientWidth},
        {"CLIENTHEIGHT", &L::clientHeight},
        {"FULLWIDTH", &L::fullWidth},
        {"FULLHEIGHT", &L::fullHeight},
        {"PARPROG", &L::parProg},
        {"FIL_PARAM", &L::filParam},
        {"STR_PARAM", &L::strParam},
        {"BUF_PARAM", &L::bufParam},
        {"FIL_BUF", &L::filBuf},
        {"STR_BUF", &L::strBuf},
        {"PARIZFILE", &L::parIzFile},
        {"QUESTION", &L::question}, {"ВОПРОС", &L::question},
        {"MESSAGE", &L::message}, {"СООБЩЕНИЕ", &L::message},
        {"CHOICE", &L::choice}, {"ВЫБОР", &L::choice},
        {"ZAPROS", &L::zapros}, {"ЗАПРОС", &L::zapros},
        {"CALCULATOR", &L::calculator}, {"КАЛЬКУЛЯТОР", &L::calculator},
        {"CALENDAR", &L::calendar}, {"КАЛЕНДАРЬ", &L::calendar},
        {"TABLICA", &L::tablica}, {"ТАБЛИЦА", &L::tablica},
        {"REDACTOR", &L::redactor}, {"РЕДАКТОР", &L::redactor},
        {"WORDTEXT", &L::wordText},
        {"WINEXEC", &L::winExec},
        {"ZAPUSK_FRM", &L::zapuskFrm},
        {"SLEEP", &L::sleep},
        {"PROCESSMESSAGES", &L::processMessages},
        {"BEZ_POKAZA", &L::bezPokaza},
        {"CURSORHOURGLASS", &L::cursorHourglass},
        {"CURSORDEFAULT", &L::cursorDefault},
        {"FREE_FORM", &L::freeForm},
        {"PROGRESSBEGIN", &L::progressBegin},
        {"PROGRESSEND", &L::progressEnd},
        {"PROGRESSMAX", &L::progressMax},
        {"PROGRESSPOS", &L::progressPos},
        {"PROGRESSSTEP", &L::progressStep},
        {"PROGRESSNEXT", &L::progressNext},
        {"PROGRESSCOUNT", &L::progressCount},
        {"PROGRESSTEK", &L::progressTek},
        {"PROGRESSSOOB", &L::progressSoob},
        {"INDIKATOR", &L::indikator},
        {"INDIKATORINDEX", &L::indikatorIndex},
    };
}
