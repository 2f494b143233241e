#include "ScriptEntry.h"

#include "WindowScriptHost.h"
#include "shell/Tzelt_o.h"
#include "ScriptHost.h"
#include "ScriptRun.h"
#include "ScriptSource.h"
#include "platform/os/PathResolver.h"
#include "platform/os/NumberText.h"
#include "shell/DateProcedures.h"
#include "shell/DocumentRunner.h"
#include "shell/OrgName.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QFileInfo>

namespace ScriptEntry {

namespace {

const QString OutFile = QStringLiteral("out_file");
const QString TableSpecFile = QStringLiteral("par_tabl");
const QString ResultFile = QStringLiteral("soobfrm");
const QString StampFile = QStringLiteral("st_zag.sdc");

QString lineBreak()
{
    return LineBreak.isEmpty() ? QStringLiteral("\r\n") : LineBreak;
}

// A work file's text; a missing one shows the reading procedure's message
// and counts as empty.
QString readWorkFile(ScriptHost &host, const QString &name)
{
    if (!QFileInfo(PathResolver::resolve(name)).isFile()) {
        host.showPlainMessage(QStringLiteral("Файл ") + PathResolver::displayPath(name) + QStringLiteral(" отсутствует"));
        return QString();
    }
    return ReadTextFile(name);
}

bool runDocument(ScriptHost &host, const QString &fileName)
{
    // 1. The document file.
    const QString name = AllTrim(fileName);
    if (name.isEmpty() || !QFileInfo(PathResolver::resolve(name)).isFile()) {
        host.showPlainMessage(QStringLiteral("Файл формы не найден ") + PathResolver::displayPath(name));
        return false;
    }
    ::ScriptText = ReadTextFile(name);
    WriteTextFile(StampFile, ReportStampLine());

    // 4. Block comments; the messages still count the lines they took.
    QString line1, line2;
    ScriptSource::FileLines lines;
    if (!ScriptSource::removeBlockComments(::ScriptText, &line1, &line2, &lines)) {
        host.showNotice(line1, line2, QString(), QString());
        return false;
    }
    lines.text = ::ScriptText;
    ScriptSource::setFileLines(std::move(lines));

    // 5. The document's parameters.
    if (::ScriptText.contains(QStringLiteral("@ЗАПРОС."))) {
        host.showQueryForm();
        if (ConfirmFlag == 0)
            return false;
    }

    // 6-8. The run.
    ConfirmFlag = 0;
    WriteTextFile(TableSpecFile, QString());
    WriteTextFile(OutFile, QString());
    const bool stepped = ::ScriptText.contains(QStringLiteral("@ПО ШАГАМ")) || StepByStepRequested;
    RunInterpreter(host, stepped ? 1 : 0);
    host.setBusyCursor(false);
    StepByStepRequested = false;

    // 9. "EXIT" in the result file cancels every output.
    if (ChangeCase(AllTrim(readWorkFile(host, ResultFile)), 1).contains(QStringLiteral("EXIT")))
        return true;

    // 10. A table specification alone becomes the report for the table view.
    const QString spec = readWorkFile(host, TableSpecFile);
    QString report = readWorkFile(host, OutFile);
    if (!IsBlank(spec) && IsBlank(report)) {
        report = spec + QStringLiteral("@ОТЧЕТ.ТАБЛИЦА");
        WriteTextFile(OutFile, report);
    }

    // 11. The report text: what the script left, or the document itself.
    if (IsBlank(report))
        WriteTextFile(OutFile, ::ScriptText);
    else
        ::ScriptText = report;
    const QString &text = ::ScriptText;

    // 12. Outputs.
    if (ShowScriptOutput && !text.contains(QStringLiteral("@НЕ ПОКАЗЫВАТЬ."))) {
        if (text.contains(QStringLiteral("@ОТЧЕТ.WORD ТЕКСТ"))) {
            const QString file = DirectiveValue(text, QStringLiteral("@ВЫХОДНОЙ ФАЙЛ."));
            const QString font = DirectiveValueOr(text, QStringLiteral("@ШРИФТ."), InterfaceFontName);
            const QString size = DirectiveValueOr(text, QStringLiteral("@РАЗМЕР."), QStringLiteral("10"));
            host.wordTypeTextFile(file, font, size);
        }
        if (text.contains(QStringLiteral("@ОТЧЕТ.ТЕКСТ"))) {
            ApplyPrintDirectives(text);
            host.openTextEditor(QString(), QString(), QString(), 0);
        }
        if (text.contains(QStringLiteral("@ОТЧЕТ.ТАБЛИЦА"))) {
            ApplyPrintDirectives(text);
            host.showTableView(OutFile);
        }
    }
    host.setBusyCursor(false);
    return true;
}

} // namespace

// Document runs nest (ZAPUSK_FRM), each on the stack of the one that
// started it, so a document that starts itself would run until the stack
// overflows. Past this depth the run is refused with a message and the stop
// request ends every run that waits for it.
namespace {
constexpr int MaxDocumentNesting = 16;
int documentNesting = 0;
} // namespace

bool RunFormFile(ScriptHost &host, const QString &fileName, int mode)
{
    (void)mode; // callers pass 0 or 1; both run the same way
    if (documentNesting >= MaxDocumentNesting) {
        host.setBusyCursor(false);
        host.showError(QStringLiteral("Документы запускают друг друга глубже %1 уровней: документ %2 не запущен")
                           .arg(MaxDocumentNesting)
                           .arg(AllTrim(fileName)));
        InterpStopRequested = 1;
        return false;
    }
    struct Nesting
    {
        Nesting() { ++documentNesting; }
        ~Nesting() { --documentNesting; }
    } nesting;
    try {
        return runDocument(host, fileName);
    } catch (const ProcedureError &e) {
        // A work file that cannot be written: the run stops with its words.
        host.setBusyCursor(false);
        StepByStepRequested = false;
        host.showError(e.message());
        return false;
    }
}

namespace {
// Runs the generated script of a formula that is in ScriptText and returns
// what it left in "soobfrm".
QString runFormulaScript(ScriptHost &host)
{
    try {
        if (::ScriptText.contains(QStringLiteral("@ЗАПРОС."))) {
            host.showQueryForm();
            if (ConfirmFlag == 0)
                return QString();
        }
        StepByStepRequested = false;
        RunInterpreter(host, ::ScriptText.contains(QStringLiteral("@ПО ШАГАМ")) ? 1 : 0);
        host.setBusyCursor(false);
        StepByStepRequested = false;
        QString result = AllTrim(readWorkFile(host, ResultFile));
        result.remove(lineBreak());
        return result;
    } catch (const ProcedureError &e) {
        host.setBusyCursor(false);
        host.showError(e.message());
        return QString();
    }
}
} // namespace

QString RunFormula(ScriptHost &host, const QString &formula, int firstLine)
{
    ::ScriptText = QStringLiteral("#//FORMULS") + formula + QStringLiteral("#strfile('soobfrm', round(rez,2))") +
                   QStringLiteral("#RETURN");
    // The generated first statement stands on the section's first line.
    ScriptSource::FileLines lines;
    if (firstLine > 0) {
        lines.text = ::ScriptText;
        lines.firstLine = firstLine;
    }
    ScriptSource::setFileLines(std::move(lines));
    return runFormulaScript(host);
}

QString RunFormula(ScriptHost &host, const QString &formula, double number, const QString &label)
{
    // The label and the number go first, so the formula's script can read
    // them from "SoobFrm".
    if (number != 0)
        WriteTextFile(QStringLiteral("SoobFrm"), label + u'\t' + NumberText::format(number));
    ::ScriptText = QStringLiteral("#//FORMULS") + formula + QStringLiteral("#strfile('soobfrm', round(rez,2))")
        + QStringLiteral("#rezult_interp:=round(rez,2)") + QStringLiteral("#RETURN")
        + QStringLiteral("#@БЕЗ ИНДИКАТОРА");
    ScriptSource::setFileLines({});
    return runFormulaScript(host);
}

void RunInterpreter(ScriptHost &host, int mode)
{
    // A nested run leaves the outer run's debugger mode as it found it.
    const int outerMode = InterpDebugMode;
    InterpDebugMode = mode == 1 ? 1 : 0;
    {
        ScriptRun run(host);
        if (mode == 1)
            host.runDebugger(run);
        else
            run.runSilent();
        run.closeTables();
    }
    InterpDebugMode = outerMode;
}

QString ReportStampLine()
{
    const QDateTime now = Seams::now();
    return lineBreak() + ReadOrgName() + QStringLiteral(", ") + MonthNameUpper(PeriodStart) + u' ' + PeriodYear +
           QStringLiteral(", [") + now.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") +
           now.time().toString(QStringLiteral("H:mm:ss")) + QStringLiteral(", \"QZV-Кадры\"].");
}

QString DirectiveValue(const QString &text, const QString &key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype from = at + key.size();
    const qsizetype end = text.indexOf(u'#', from);
    if (end < 0)
        return QString();
    return TrimText(text.mid(from, end - from));
}

QString DirectiveValueOr(const QString &text, const QString &key, const QString &fallback)
{
    return text.contains(key) ? DirectiveValue(text, key) : fallback;
}

void ApplyPrintDirectives(const QString &reportText)
{
    QString text = reportText;
    text.remove(lineBreak());
    text += u'#';
    text = text.mid(text.indexOf(u'#') + 1);
    const QStringList statements = text.split(u'#');
    for (const QString &raw : statements) {
        const QString s = AllTrim(raw);
        if (!s.contains(QStringLiteral("ПЕЧАТЬ.")))
            continue;
        const qsizetype assign = s.indexOf(QStringLiteral(":="));
        const QString value = assign < 0 ? QString() : AllTrim(s.mid(assign + 2));
        auto has = [&](const char *what) { return s.contains(QString::fromUtf8(what)); };
        if (has("ОРИЕНТАЦИЯ СТРАНИЦЫ.") && has("КНИЖНАЯ"))
            PageOrientation = QStringLiteral("P");
        if (has("ОРИЕНТАЦИЯ СТРАНИЦЫ.") && has("АЛЬБОМНАЯ"))
            PageOrientation = QStringLiteral("L");
        if (has("КОЛИЧЕСТВО КОПИЙ."))
            PrintCopies = value;
        if (has("ОТСТУП СЛЕВА."))
            PrintLeftMargin = value;
        if (has("ОТСТУП СВЕРХУ."))
            PrintTopMargin = value;
        if (has("ШРИФТ.")) {
            PrintFontNameOn = 1;
            PrintFontName = value;
        }
        if (has("СТИЛЬ.")) {
            PrintFontStyleOn = 1;
            PrintFontStyle = value;
        }
        if (has("РАЗМЕР.")) {
            PrintFontSizeOn = 1;
            PrintFontSize = value;
        }
        if (has("ДОБАВИТЬ К РАЗМЕРУ.")) {
            PrintSizeIncrementOn = 1;
            PrintSizeIncrement = value;
        }
        if (has("СЖИМАТЬ КОЛОНКИ.") && has("ВКЛЮЧИТЬ."))
            CompressColumns = 1;
        if (has("СЖИМАТЬ КОЛОНКИ.") && has("ВЫКЛЮЧИТЬ."))
            CompressColumns = 0;
        if (has("ЛОГОТИП.") && has("ВЫКЛЮЧИТЬ."))
            LogoFile.clear();
        if (has("НУМЕРАЦИЯ.") && has("ВКЛЮЧИТЬ."))
            PageNumbering = 1;
        if (has("НУМЕРАЦИЯ.") && has("ВЫКЛЮЧИТЬ."))
            PageNumbering = 0;
    }
}

void InstallDocumentRunner()
{
    SetFormFileRunner([](const QString &fileName, int mode) {
        WindowScriptHost host(zelt_o);
        return RunFormFile(host, fileName, mode);
    });
}

} // namespace ScriptEntry
