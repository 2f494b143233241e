/*
 * Carries out a script's requests for windows, programs, progress display and run control on the
 * real desktop. Most calls pass straight on to the dialogs and procedures of the program; the
 * editor, the table view, nested document runs and the program's end can be replaced by launchers.
 * Progress windows form a stack on which updates go to the newest one, and the busy pointer is
 * counted. The destructor undoes both, so a run that breaks off leaves neither behind.
 */
#include "WindowScriptHost.h"

#include "ScriptEntry.h"

#include "ScriptRun.h"
#include "ScriptSource.h"
#include "TFormIndikat.h"
#include "TFormInterp.h"
#include "TFormQues.h"
#include "TFormVarf.h"
#include "platform/os/PathResolver.h"
#include "shell/OfficeProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/TKalendar.h"
#include "shell/Tcalc_f.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {
WindowScriptHost::Launchers &defaults()
{
    // A static inside the function is created on first use, so it is ready even if called while
    // other globals are still being initialised.
    static WindowScriptHost::Launchers l;
    return l;
}
} // namespace

void WindowScriptHost::setDefaultLaunchers(const Launchers &launchers) { defaults() = launchers; }
const WindowScriptHost::Launchers &WindowScriptHost::defaultLaunchers() { return defaults(); }

WindowScriptHost::WindowScriptHost(QWidget *mainWindow) : m_main(mainWindow) {}

WindowScriptHost::~WindowScriptHost()
{
    // Each progressClose removes one entry, even an empty one, so the loop ends.
    while (!m_progress.isEmpty())
        progressClose();
    while (m_busy > 0)
        setBusyCursor(false);
}

void WindowScriptHost::showNotice(const QString &line1, const QString &line2, const QString &line3,
                                  const QString &picture)
{
    ShowNotice(line1, line2, line3, picture);
}

void WindowScriptHost::showError(const QString &text)
{
    Seams::showMessage(text);
}

void WindowScriptHost::showPlainMessage(const QString &text)
{
    Seams::showMessage(text);
}

int WindowScriptHost::askQuestion(const QString &line1, const QString &line2, const QString &line3,
                                  const QString &picture)
{
    return AskQuestion(line1, line2, line3, picture);
}

int WindowScriptHost::chooseVariant(const QString &description)
{
    return ChooseVariant(description);
}

void WindowScriptHost::showQueryForm()
{
    TFormQues form;
    form.exec();
}

namespace {
// A window of a later folder by its class name, shown without waiting.
void openRegistered(const QString &className, QWidget *main)
{
    // A class name nobody registered is ignored without a message.
    if (!WindowRegistry::isRegistered(className))
        return;
    if (QWidget *w = WindowRegistry::create(className, main))
        w->show();
}
} // namespace

void WindowScriptHost::openTextEditor(const QString &file, const QString &fontName, const QString &fontSize,
                                      int mode)
{
    // This host's own launcher comes first, then the shared default, then the registered window,
    // which receives only its parent and not the arguments.
    if (m_launchers.textEditor)
        m_launchers.textEditor(file, fontName, fontSize, mode);
    else if (defaults().textEditor)
        defaults().textEditor(file, fontName, fontSize, mode);
    else
        openRegistered(QStringLiteral("TFormReda"), m_main);
}

void WindowScriptHost::showTableView(const QString &specificationFile)
{
    // Same order of choice as in openTextEditor.
    if (m_launchers.tableView)
        m_launchers.tableView(specificationFile);
    else if (defaults().tableView)
        defaults().tableView(specificationFile);
    else
        openRegistered(QStringLiteral("TFormTabl"), m_main);
}

void WindowScriptHost::showCalculator()
{
    ShowCalculator();
}

void WindowScriptHost::showCalendar()
{
    ShowCalendar();
}

void WindowScriptHost::wordTypeTextFile(const QString &file, const QString &fontName, const QString &fontSize)
{
    WordTypeTextFile(file, fontName, fontSize);
}

namespace {
// The programs of the system (dokvel) stand beside this one wherever it is
// installed or built, and the desktop's search path need not name that
// folder. A name written for Windows ("dokvel.exe", the old program folder)
// is looked for there too; any other bare name is looked for on the search
// path, as the desktop would.
QString programToStart(const QString &written)
{
    const QString resolved = PathResolver::resolve(written);
    const QFileInfo given(resolved);
    // A path that resolves to an executable file wins over the search beside the program.
    if (given.isFile() && given.isExecutable())
        return resolved;
    QString name = given.fileName();
    // "dokvel.exe" becomes "dokvel", the name looked for beside this program and later on the
    // search path.
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    if (!name.isEmpty() && beside.isFile() && beside.isExecutable())
        return beside.filePath();
    // A slash, backslash or colon marks a written path. Such a path is never searched for on the
    // search path; it goes back resolved, and the launch decides whether it works.
    const bool bare = !written.contains(u'/') && !written.contains(u'\\') && !written.contains(u':');
    if (!bare)
        return resolved;
    // The name as written is tried first, then the one without ".exe".
    for (const QString &candidate : {written, name})
        if (const QString onPath = QStandardPaths::findExecutable(candidate); !onPath.isEmpty())
            return onPath;
    return written;
}
} // namespace

void WindowScriptHost::launchProgram(const QString &commandLine)
{
    // Windows paths in the command are the resolver's to map.
    QStringList parts = QProcess::splitCommand(commandLine);
    // An empty or blank command does nothing and gives no message.
    if (parts.isEmpty())
        return;
    // takeFirst leaves only the arguments in parts, which the launch below passes on.
    const QString program = programToStart(parts.takeFirst());
    if (!Seams::launchProgram(program, parts))
        Seams::showMessage(QStringLiteral("Не удалось запустить программу: ") + commandLine.trimmed());
}

void WindowScriptHost::runFormFile(const QString &documentFile)
{
    // Only this host's own launcher is asked here, not the shared defaults.
    if (m_launchers.documentRun) {
        m_launchers.documentRun(documentFile);
        return;
    }
    // A nested run is a whole document run, query and report included.
    ScriptEntry::RunFormFile(*this, documentFile, 0);
}

// ---------------------------------------------------------------- progress

TFormIndikat *WindowScriptHost::progressWindow() const
{
    // Searches from the newest entry down and skips null ones, so updates reach the innermost
    // window that still exists. With none left, setters do nothing and getters return 0.
    for (qsizetype i = m_progress.size() - 1; i >= 0; --i)
        if (m_progress.at(i))
            return m_progress.at(i);
    return nullptr;
}

void WindowScriptHost::progressOpen()
{
    auto *w = new TFormIndikat(m_main);
    m_progress.append(w);
    w->show();
    // Lets the window appear before the script continues, since a busy script may not return to
    // the event loop for long.
    QCoreApplication::processEvents();
}

void WindowScriptHost::progressSet(const QString &text, int position, int maximum)
{
    if (TFormIndikat *w = progressWindow()) {
        w->setStatus(text);
        w->setMaximum(maximum);
        w->setPosition(position);
    }
}

void WindowScriptHost::progressClose()
{
    if (m_progress.isEmpty())
        return;
    // The guarded pointer turns null if closeWindow() already destroys the window, and the delete
    // is then harmless.
    QPointer<TFormIndikat> w = m_progress.takeLast();
    if (w) {
        w->closeWindow();
        delete w.data();
    }
}

void WindowScriptHost::progressSetMaximum(int n)
{
    if (TFormIndikat *w = progressWindow())
        w->setMaximum(n);
}

void WindowScriptHost::progressSetPosition(int n)
{
    if (TFormIndikat *w = progressWindow())
        w->setPosition(n);
}

void WindowScriptHost::progressSetStep(int n)
{
    if (TFormIndikat *w = progressWindow())
        w->setStep(n);
}

void WindowScriptHost::progressStepIt()
{
    if (TFormIndikat *w = progressWindow())
        w->stepIt();
}

int WindowScriptHost::progressMaximum()
{
    TFormIndikat *w = progressWindow();
    // A script may ask with no window open, so 0 stands for "none" as well as for a real 0.
    return w ? w->maximum() : 0;
}

int WindowScriptHost::progressPosition()
{
    TFormIndikat *w = progressWindow();
    return w ? w->position() : 0;
}

void WindowScriptHost::progressStatus(const QString &text)
{
    if (TFormIndikat *w = progressWindow())
        w->setStatus(text);
}

void WindowScriptHost::progressLine(int line, const QString &text, bool makeVisible)
{
    if (TFormIndikat *w = progressWindow())
        w->setLine(line, text, makeVisible);
}

// ---------------------------------------------------------------- run control

void WindowScriptHost::processMessages()
{
    // Handlers run inside this call, so user actions can take effect in the middle of a script.
    QCoreApplication::processEvents();
}

void WindowScriptHost::sleep(int milliseconds)
{
    // A negative time would become a huge unsigned number, so it is raised to 0. The thread is
    // blocked meanwhile and no events are handled.
    QThread::msleep(ulong(std::max(0, milliseconds)));
}

void WindowScriptHost::setBusyCursor(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Qt stacks override cursors and needs one restore for each set. After three busy calls
        // the count is 3, and a single call with false restores three times.
        ++m_busy;
    } else {
        // Back to the default pointer, however often it was set busy.
        while (m_busy > 0) {
            QApplication::restoreOverrideCursor();
            --m_busy;
        }
    }
}

void WindowScriptHost::requestProgramEnd()
{
    if (m_launchers.programEnd) {
        m_launchers.programEnd();
        return;
    }
    // The quit waits for the next turn of the event loop, so the calling script code can return
    // first.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void WindowScriptHost::runDebugger(ScriptRun &)
{
    // The debugger is given this host, so its windows and messages take the same routes.
    RunStepDebugger(*this);
}
