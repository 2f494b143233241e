#pragma once
// Interpreter window "Интерпретатор ( пошаговый отладчик )" as the step
// debugger: the listing of the statements, run, automatic or manual steps,
// breakpoints, pause and the panes of variables and array elements.
#include "shell/SystemWindow.h"

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ScriptHost;
class ScriptRun;

class TFormInterp : public SystemDialog
{
    Q_OBJECT
public:
    // The run's windows go to host; the window itself answers the step hook.
    explicit TFormInterp(ScriptHost &host, QWidget *parent = nullptr);
    ~TFormInterp() override;

    QListWidget *ListBox1;          // listing
    QLabel *Label1, *Label2;        // "Строка" and the clicked line's number
    QFrame *Panel1, *Panel2;        // bottom bar, right panel
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
    QListWidget *ListBox2, *ListBox3; // variables, arrays
    QPushButton *BitBtn15, *BitBtn17, *BitBtn20, *BitBtn21, *BitBtn22, *BitBtn23;
    QLabel *Label3;                 // caption of the result field
    QLineEdit *Edit1;               // result of the last run

    void BitBtn20Click(); // "Запуск формы"
    void BitBtn21Click(); // "Завершить"
    void BitBtn15Click(); // pause: "Стоп" / "Пауза" / "Продолжить"
    void BitBtn17Click(); // "Следующий шаг"
    void BitBtn22Click(); // "Установ./снять останов"
    void BitBtn23Click(); // "Показать переменные" / "Скрыть переменные"
    // Step hook of the execution loop, after every evaluated statement.
    void BitBtn5Click(ScriptRun &run);

    // The split failed (unbalanced block comments): the window is not shown.
    bool splitFailed() const { return m_splitFailed; }
    bool running() const { return m_running; }
    bool paused() const { return m_paused; }
    bool stepWaiting() const { return m_stepWait; }
    QString breakpoints() const { return m_breakpoints; }
    bool hasBreakpoint(int statement) const;
    // Statements the hook has seen in the latest run, in order.
    const QList<int> &steppedStatements() const { return m_stepped; }
    ScriptRun *run() const { return m_run.get(); }
    // Milliseconds the automatic run waits after each statement (kept at 0).
    int stepDelay() const { return m_stepDelay; }
    void setStepDelay(int ms) { m_stepDelay = qBound(0, ms, 9999); }
    // The application's hint display time while the window is open.
    static int hintHidePause();

    void done(int result) override;

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    class DebugHost;
    struct Busy;
    void layoutWindow(int runButtonMargin);
    void listStatements();
    void selectLine(int statement);
    void refreshVariables();
    void refreshArrays();
    void refreshPanes();
    void updateHint(QCheckBox *box, QListWidget *pane);
    bool stopping() const;
    void wait(int ms);

    std::unique_ptr<DebugHost> m_host;
    std::unique_ptr<ScriptRun> m_run;
    QString m_breakpoints;
    QList<int> m_stepped;
    int m_stepDelay = 0;
    int m_depth = 0;
    int m_runMargin = 10;
    bool m_firstActivation = true;
    bool m_splitFailed = false;
    bool m_running = false;
    bool m_paused = false;
    bool m_stepWait = false;
    bool m_forceRefresh = false;
    bool m_closePending = false;
    int m_pendingResult = 0;
    bool m_closeAfterRun = false;

    friend class DebugHost;
};

// Shows ScriptText in the step debugger modally (RunInterpreter mode 1
// after InterpDebugMode := 1) and returns when the window is closed.
void RunStepDebugger(ScriptHost &host);
