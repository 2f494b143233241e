#pragma once
// The windows a script talks to. The interpreter itself has no widgets: the
// message, question, choice, query, editor, table view, progress, debugger
// and launcher windows implement this interface, and tests replace it with
// recording fakes.
#include <QString>

#include <cstdio>

class ScriptRun;

class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // Message window (ShowNotice): up to three lines and a picture, modal.
    virtual void showNotice(const QString &line1, const QString &line2, const QString &line3,
                            const QString &picture) = 0;
    // The application's error box: a failure that ends the run.
    virtual void showError(const QString &text) = 0;
    // A plain message box of one text.
    virtual void showPlainMessage(const QString &text) = 0;
    // Question window (AskQuestion): 1 confirm, 2 refuse, 0 closed.
    virtual int askQuestion(const QString &line1, const QString &line2, const QString &line3,
                            const QString &picture) = 0;
    // Choice window: 1 to 7 for the pressed button, 0 closed.
    virtual int chooseVariant(const QString &description) = 0;
    // Query window over the "@ЗАПРОС." lines of ScriptText; sets ConfirmFlag.
    virtual void showQueryForm() = 0;
    virtual void openTextEditor(const QString &file, const QString &fontName, const QString &fontSize,
                                int mode) = 0;
    virtual void showTableView(const QString &specificationFile) = 0;
    virtual void showCalculator() = 0;
    virtual void showCalendar() = 0;
    virtual void wordTypeTextFile(const QString &file, const QString &fontName, const QString &fontSize) = 0;
    // Starts a program (minimised), not waiting; failures are not reported.
    virtual void launchProgram(const QString &commandLine) = 0;
    // A complete nested document run (RunFormFile, mode 0).
    virtual void runFormFile(const QString &documentFile) = 0;

    // Progress window of a run with "@ИНДИКАТОР".
    virtual void progressOpen() {}
    virtual void progressSet(const QString &text, int position, int maximum)
    {
        (void)text, (void)position, (void)maximum;
    }
    virtual void progressClose() {}
    // Progress built-ins of the script; called only while the run has its
    // progress window.
    virtual void progressSetMaximum(int n) { (void)n; }
    virtual void progressSetPosition(int n) { (void)n; }
    virtual void progressSetStep(int n) { (void)n; }
    virtual void progressStepIt() {}
    virtual int progressMaximum() { return 0; }
    virtual int progressPosition() { return 0; }
    virtual void progressStatus(const QString &text) { (void)text; }
    // Script line 2 to 7 of the window; shown first when makeVisible.
    virtual void progressLine(int line, const QString &text, bool makeVisible)
    {
        (void)line, (void)text, (void)makeVisible;
    }

    // Lets pending window messages through.
    virtual void processMessages() {}
    // Pauses the whole program, no messages processed.
    virtual void sleep(int milliseconds) = 0;
    virtual void setBusyCursor(bool busy) { (void)busy; }
    // TERMINATE: the program ends when control returns to its message loop.
    virtual void requestProgramEnd() {}
    // Step debugger hook, called only when InterpDebugMode is 1.
    virtual void debuggerStep(ScriptRun &run) { (void)run; }
    // The step debugger window over a run whose statements are not split
    // yet; returns when the window closes. Without a debugger window the
    // run goes straight through, the step hook acting at every step.
    virtual void runDebugger(ScriptRun &run);
};

// The host of a run without a screen: every message is written to a stream
// as one block of lines with a blank line after it, questions are answered
// "confirm", the query window is accepted and no output window opens.
// Nested document runs are run in place.
class HeadlessScriptHost : public ScriptHost
{
public:
    explicit HeadlessScriptHost(std::FILE *out = stderr) : m_out(out) {}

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
    void showCalculator() override {}
    void showCalendar() override {}
    void wordTypeTextFile(const QString &, const QString &, const QString &) override {}
    void launchProgram(const QString &) override {}
    void runFormFile(const QString &documentFile) override;
    void sleep(int milliseconds) override;

protected:
    void writeBlock(const QString &text);

private:
    std::FILE *m_out;
};
