#pragma once
// The host of a run with a screen: the message, question, choice and query
// windows, the progress window of "@ИНДИКАТОР", the calculator and the
// calendar. The text editor, the table view and nested document runs belong
// to later folders and the document runner: they come in as launchers, and
// without one the editor and the table view are opened by class name
// through the window registry when registered, else nothing happens.
#include "ScriptHost.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class TFormIndikat;

class WindowScriptHost : public ScriptHost
{
public:
    struct Launchers
    {
        std::function<void(const QString &file, const QString &fontName, const QString &fontSize, int mode)>
            textEditor;
        std::function<void(const QString &specificationFile)> tableView;
        // A nested document run (RunFormFile, mode 0); without it the file is
        // run in place, silently, as the headless host does.
        std::function<void(const QString &documentFile)> documentRun;
        // TERMINATE; without it the application quits from its loop.
        std::function<void()> programEnd;
    };

    explicit WindowScriptHost(QWidget *mainWindow = nullptr);
    ~WindowScriptHost() override;

    Launchers &launchers() { return m_launchers; }
    // Launchers every host falls back on when its own is not set (the
    // program installs the editor and the table view here at start-up).
    static void setDefaultLaunchers(const Launchers &launchers);
    static const Launchers &defaultLaunchers();
    QWidget *mainWindow() const { return m_main; }

    void showNotice(const QString &line1, const QString &line2, const QString &line3,
                    const QString &picture) override;
    void showError(const QString &text) override;
    void showPlainMessage(const QString &text) override;
    int askQuestion(const QString &line1, const QString &line2, const QString &line3,
                    const QString &picture) override;
    int chooseVariant(const QString &description) override;
    void showQueryForm() override;
    void openTextEditor(const QString &file, const QString &fontName, const QString &fontSize,
                        int mode) override;
    void showTableView(const QString &specificationFile) override;
    void showCalculator() override;
    void showCalendar() override;
    void wordTypeTextFile(const QString &file, const QString &fontName, const QString &fontSize) override;
    void launchProgram(const QString &commandLine) override;
    void runFormFile(const QString &documentFile) override;

    void progressOpen() override;
    void progressSet(const QString &text, int position, int maximum) override;
    void progressClose() override;
    void progressSetMaximum(int n) override;
    void progressSetPosition(int n) override;
    void progressSetStep(int n) override;
    void progressStepIt() override;
    int progressMaximum() override;
    int progressPosition() override;
    void progressStatus(const QString &text) override;
    void progressLine(int line, const QString &text, bool makeVisible) override;

    void processMessages() override;
    void sleep(int milliseconds) override;
    void setBusyCursor(bool busy) override;
    void requestProgramEnd() override;

    // The progress window of the innermost run that has one.
    TFormIndikat *progressWindow() const;

    // RunInterpreter mode 1: ScriptText in the step debugger, modally. The
    // window makes a run of its own at every start, so the prepared one
    // stays unused.
    void runDebugger(ScriptRun &run) override;

private:
    QPointer<QWidget> m_main;
    Launchers m_launchers;
    // Nested runs each have their own window; the innermost is the last.
    QList<QPointer<TFormIndikat>> m_progress;
    int m_busy = 0;
};
