/*
 * Carries out what a running script asks of the desktop: dialogs, tool windows, other programs,
 * pauses and the wait cursor. Requests go on to shell procedures or Qt, and a form file goes back
 * to the interpreter with this same host. The only state kept is the count of wait cursors set,
 * which the destructor uses to take back those still in place.
 */
#include "DesktopScriptHost.h"

#include "ScriptEntry.h"
#include "shell/OfficeProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/WindowRegistry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWidget>

DesktopScriptHost::~DesktopScriptHost()
{
    setBusyCursor(false);
}

void DesktopScriptHost::showNotice(const QString &line1, const QString &line2, const QString &line3,
                                   const QString &picture)
{
    ShowNotice(line1, line2, line3, picture);
}

void DesktopScriptHost::showError(const QString &text)
{
    Seams::showMessage(text);
}

void DesktopScriptHost::showPlainMessage(const QString &text)
{
    Seams::showMessage(text);
}

int DesktopScriptHost::askQuestion(const QString &line1, const QString &line2, const QString &line3,
                                   const QString &picture)
{
    return AskQuestion(line1, line2, line3, picture);
}

int DesktopScriptHost::chooseVariant(const QString &)
{
    return 0;
}

void DesktopScriptHost::showQueryForm()
{
    ConfirmFlag = 0;
}

namespace {
void showRegistered(const QString &className)
{
    // An unregistered name that yields no widget shows nothing. No pointer is kept here, so the
    // window has to delete itself on closing.
    if (QWidget *w = WindowRegistry::create(className, nullptr)) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}
} // namespace

void DesktopScriptHost::showCalculator()
{
    showRegistered(QStringLiteral("Tcalc_f"));
}

void DesktopScriptHost::showCalendar()
{
    showRegistered(QStringLiteral("TKalendar"));
}

void DesktopScriptHost::wordTypeTextFile(const QString &file, const QString &fontName, const QString &fontSize)
{
    WordTypeTextFile(file, fontName, fontSize);
}

void DesktopScriptHost::launchProgram(const QString &commandLine)
{
    // Quotes keep a path with blanks whole: "my tool" a.txt gives the program my tool and one
    // argument. A blank command gives an empty list, from which takeFirst must not be called.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return;
    const QString program = parts.takeFirst();
    Seams::launchProgram(program, parts);
}

void DesktopScriptHost::runFormFile(const QString &documentFile)
{
    ScriptEntry::RunFormFile(*this, documentFile, 0);
}

void DesktopScriptHost::processMessages()
{
    QCoreApplication::processEvents();
}

void DesktopScriptHost::sleep(int milliseconds)
{
    // A negative wait becomes 0, since the unsigned cast would turn it into a huge one.
    QThread::msleep(ulong(std::max(0, milliseconds)));
}

void DesktopScriptHost::setBusyCursor(bool busy)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
        return;
    }
    // One call with false undoes all earlier calls with true: after two, m_busy goes 2, 1, 0.
    // Cursors set elsewhere stay on Qt's stack.
    for (; m_busy > 0; --m_busy)
        QGuiApplication::restoreOverrideCursor();
}

void DesktopScriptHost::requestProgramEnd()
{
    // Queued, so this call returns before the quit is handled by the event loop.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}
