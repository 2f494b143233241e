#pragma once
// The run-time form window: a dialog built while the program runs from the
// four form files that the opener names in FormLayoutFile, FormFillFile,
// FormProcessingFile and FormTransitionFile. The description gives the
// element model (FormModel), the window makes one control per element and
// shows what the model holds; the scripts talk to it through "coun_frm",
// "tek_sod" and "CheckF" only.
//
// Opening: assign the four names, create the window, show it (exec() for a
// modal form). The window frees itself when it closes.
#include "FormModel.h"
#include "FormSnapshot.h"
#include "FormStatements.h"
#include "shell/SystemWindow.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class DataGrid;
class FormMediaPlayer;
class InputTableModel;
class QChartView;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolButton;
class WindowScriptHost;

class TFormHard : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormHard(QWidget *parent = nullptr);
    ~TFormHard() override;

    int exec() override;
    void setVisible(bool visible) override;

    const FormModel &model() const { return m_model; }
    // The control of an element by its control name ("Edit1"), any case.
    QWidget *control(const QString &name) const;
    QTabWidget *notebook() const { return m_notebook; }
    // The input table and the two charts.
    DataGrid *inputGrid() const { return DBGridTab; }
    QChartView *pieChart() const { return DBChart1; }
    QChartView *lineChart() const { return DBChart2; }
    FormMediaPlayer *mediaPlayer() const { return MediaPlayer1; }
    QWidget *clientArea() const { return m_client; }
    // Whether the construction ran through to its end (timers started).
    bool formReady() const { return m_model.FormReady; }

    // The print settings window that a relayed print opens; the default is
    // TFormPrnast, modally.
    using PrintSettingsOpener = std::function<void()>;
    static void setPrintSettingsOpener(PrintSettingsOpener opener);

    // The window's internal operations, as the hidden buttons had them.
    // Those that apply statements say false when an error ended them, and
    // the operation that called them ends there too.
    bool ButtonVidClick(); // apply pass
    void ButtonSodClick(); // state snapshot
    bool ButtonTekClick(); // processing step of CurrentElement
    bool ButtonKnopClick(); // section run of SectionKey
    void Timer1Timer();
    void Timer2Timer();
    void DBGridTabDblClick();
    // Designer tools.
    void Speed1Click();
    void Speed2Click();
    void Speed3Click();
    void Speed4Click();
    void Speed5Click();
    void Speed6Click();
    QToolButton *speedButton(int n) const { return n >= 1 && n <= 6 ? m_speed[n - 1] : nullptr; }

    // Print coefficients of "PrintKf.DBF".
    double kfsl = 1, kfst = 1, tkfh = 1, tkfw = 1;
    QString CurrentElement;
    QString SectionKey;
    // The directive lines of the print export (also what a relayed print
    // puts into PrintLines).
    QStringList printExportLines();

protected:
    void FormCreate() override;
    // Invokable, so that the main window's relay reaches a non-modal form
    // that stands in its MDI area like any other child.
    Q_INVOKABLE void FormActivate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(CloseAction &action) override;
    void EscapePressed() override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Actions;
    friend class Actions;

    void closeWithoutShowing();
    // The relayed print: the form's contents to the print settings window.
    void PrintContents();
    void createDesignerTools();
    void openFormFile(const QString &name);
    void createControls();
    void createDataViews();
    void setTabChain();
    QWidget *createControl(FormElement &e, int index);
    void syncAll();
    void syncElement(int index);
    void syncNotebook();
    void syncWindow();
    // The sub-window of the main window's area the form stands in, if any.
    QMdiSubWindow *areaFrame() const;
    void placeInArea(QMdiSubWindow *sub);
    void syncData();
    // Places the panels and the input table aligned to an edge of their parent.
    void alignComponents();
    // Aligns them again and moves their controls: whenever the window or a
    // notebook page takes another size, the first showing included.
    void realign();
    void syncIndicators();
    void gridRowEntered(int row, int column);
    QString writeInputTableCopy();
    void readBack();
    QWidget *parentWidget(const ElementParent &p) const;
    void runScriptFile(const QString &name);
    // The apply pass after a script of the window; a script that an error
    // stopped leaves nothing to apply.
    bool applyAfterScript();
    QString formFile(const QString &name) const;
    void focusEntered(const QString &name);
    void focusLeft(const QString &name);
    bool previewKey(QKeyEvent *e);
    FormSnapshot::Extra snapshotExtra() const;

    FormModel m_model;
    std::unique_ptr<Actions> m_actions;
    std::unique_ptr<WindowScriptHost> m_host;
    QList<QWidget *> m_controls; // parallel to m_model.elements
    QScrollArea *m_scroll = nullptr;
    QWidget *m_client = nullptr;
    QTabWidget *m_notebook = nullptr;
    DataGrid *DBGridTab = nullptr;
    InputTableModel *m_tabModel = nullptr;
    QChartView *DBChart1 = nullptr;
    QChartView *DBChart2 = nullptr;
    QToolButton *m_speed[6] = {};
    FormMediaPlayer *MediaPlayer1 = nullptr;
    QLabel *Label_aktive = nullptr;
    QLineEdit *Edit_etalon = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QString Edit_Tek, Edit_Pred;
    QString EntryElement, ExitElement;
    bool EntryPending = false, ExitPending = false, TransitionPending = false;
    bool EntryProcessingDone = false;
    QString ProcessingText;
    bool m_closeAtOnce = false;
    bool m_closing = false;
    bool m_syncing = false;
    bool m_placing = false;  // the window is being sized from the model
    bool m_aligning = false;
    QKeyEvent *m_previewed = nullptr; // the key the window saw before a control
    // The element that had the focus when the window lost activation (a
    // message window over it): getting it back is no entry.
    QPointer<QObject> m_focusAtDeactivation;
};
