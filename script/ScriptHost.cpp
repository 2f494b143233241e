/*
 * Lets a script run where there is no screen. Each message goes through one block writer to the
 * stream, questions and choices get a fixed answer at once, and a nested document runs in place
 * against this same host, so its messages land in the same stream.
 */
#include "ScriptHost.h"

#include "ScriptEntry.h"
#include "ScriptRun.h"
#include "ScriptSource.h"
#include "platform/os/PathResolver.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

#include <QFileInfo>
#include <QThread>

void ScriptHost::runDebugger(ScriptRun &run)
{
    run.runSilent();
}

void HeadlessScriptHost::writeBlock(const QString &text)
{
    QString t = text;
    t.replace(QChar(21), u'\'');
    const QByteArray bytes = t.toUtf8();
    std::fprintf(m_out, "%s\n\n", bytes.constData());
    std::fflush(m_out);
}

void HeadlessScriptHost::showNotice(const QString &line1, const QString &line2, const QString &line3,
                                    const QString &)
{
    QString t = line1;
    // An empty second line is kept when a third one follows: "A", "", "C" is written as A, a blank
    // line, then C.
    if (!IsBlank(line2) || !IsBlank(line3))
        t += u'\n' + line2;
    if (!IsBlank(line3))
        t += u'\n' + line3;
    writeBlock(t);
}

void HeadlessScriptHost::showError(const QString &text)
{
    writeBlock(text);
}

void HeadlessScriptHost::showPlainMessage(const QString &text)
{
    writeBlock(text);
}

int HeadlessScriptHost::askQuestion(const QString &line1, const QString &line2, const QString &line3,
                                    const QString &picture)
{
    showNotice(line1, line2, line3, picture);
    DialogAnswer = 1;
    return 1;
}

int HeadlessScriptHost::chooseVariant(const QString &description)
{
    writeBlock(description);
    return 1;
}

void HeadlessScriptHost::showQueryForm()
{
    Relay::set(Relay::Confirm);
}

void HeadlessScriptHost::runFormFile(const QString &documentFile)
{
    ScriptEntry::RunFormFile(*this, documentFile, 0);
}

void HeadlessScriptHost::sleep(int milliseconds)
{
    // Without the lower bound a negative pause would turn into a huge unsigned one.
    QThread::msleep(ulong(std::max(0, milliseconds)));
}
