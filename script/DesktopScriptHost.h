#pragma once
// The host of document runs in the program: messages and questions in the
// common dialogs, Word through the shared Word procedure, programs through
// the launcher. The output windows (editor, table view), the query, choice
// and progress windows and the step debugger come later: until they exist
// the editor and the table view are not opened, the query is not accepted
// (the document does not run), the choice is closed without an answer and
// a stepped run goes straight through.
#include "ScriptHost.h"

class DesktopScriptHost : public ScriptHost
{
public:
    DesktopScriptHost() = default;
    ~DesktopScriptHost() override;

    void showNotice(const QString &line1, const QString &line2, const QString &line3,
                    const QString &picture) override;
    void showError(const QString &text) override;
    void showPlainMessage(const QString &text) override;
    int askQuestion(const QString &line1, const QString &line2, const QString &line3,
                    const QString &picture) override;
    int chooseVariant(const QString &description) override;
    void showQueryForm() override;
    void openTextEditor(const QString &, const QString &, const QString &, int) override {}
    void showTableView(const QString &) override {}
    void showCalculator() override;
    void showCalendar() override;
    void wordTypeTextFile(const QString &file, const QString &fontName, const QString &fontSize) override;
    void launchProgram(const QString &commandLine) override;
    void runFormFile(const QString &documentFile) override;
    void processMessages() override;
    void sleep(int milliseconds) override;
    void setBusyCursor(bool busy) override;
    void requestProgramEnd() override;

private:
    int m_busy = 0; // override cursors this host has set
};
