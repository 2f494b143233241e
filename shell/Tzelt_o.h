#pragma once
// The main window: the MDI frame with the menu, the tool bar, the status
// bar and the command relay to the active child window.
#include "CommandRelay.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class DbfTable;

class QAction;
class QCheckBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;

class Tzelt_o : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tzelt_o(QWidget *parent = nullptr);
    ~Tzelt_o() override;

    // Start-up, first activation and closing (the start-up unit).
    bool FormCreate();   // false: the program ends
    void FormActivate();
    void FormClose();
    // True once the start-up asked the program to end.
    bool closing() const { return m_closing; }

    // Menu items and tool buttons by component name (the translation
    // table addresses them so).
    QAction *menuItem(const QString &name) const;
    QToolButton *toolButton(const QString &name) const;
    QList<QAction *> menuItems() const;
    QList<QToolButton *> toolButtons() const;

    // Status bar panels 0 to 2.
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);

    // Child windows.
    QMdiArea *mdiArea() const { return m_mdi; }
    QMdiSubWindow *addChild(QWidget *window);
    QWidget *currentChild() const;
    // Opens a registered window the way the menu does.
    QWidget *openChildWindow(const QString &className);
    bool runModalWindow(const QString &className);
    QWidget *openFreeWindow(const QString &className);
    // Closes every child from the last to the first; false when one refused.
    bool closeAllChildren();

    // Relay: set the flag, then hand over to the active child.
    void relay(Relay::Flag flag);
    void relay(int *flag); // the flag's variable (ProgramState.h)
    // Runs the activation handler of a child window (relay and real
    // activations alike).
    static void activateChild(QWidget *window);

    // "T" + month + two-digit year + ".DBF" of the accounting period.
    QString timesheetTableName() const;

    // Enables the items whose windows are registered.
    void refreshRegisteredItems();

    int Tag = 0; // open reference-book editor: 0, 11, 12 or 13

    // The single-instance lock: "sim.dbf" of the working folder, held open
    // exclusively from start-up to closing.
    std::unique_ptr<DbfTable> Table_sim;
    bool holdsInstanceLock() const;

    // The print job lives in a later folder; it empties its column model
    // through this when the print command is given.
    static void setPrintCommandHook(std::function<void()> hook);

    // Handlers.
    void S_MenuHelpClick();
    void S_MenuProClick();
    void N71Click();
    void N72Click();
    void N73Click();
    void S_MenuExitClick();
    void N7Click();
    void N8Click();
    void N5Click();
    void AlbaseClick();
    void S_MenuTabAClick();
    void S_MenuOClick();
    void N45Click();
    void S_MenuRTabClick();
    void N28Click();
    void S_MenuOtcClick();
    void S_MenuStatClick();
    void S_MenuPodClick();
    void N40Click();
    void S_MenuPrazClick();
    void S_MenuProdClick();
    void N18Click();
    void N61Click();
    void korspClick();
    void S_MenuUvolClick();
    void N19Click();
    void N29Click();
    void N49Click();
    void N30Click();
    void N24Click();
    void N25Click();
    void N26Click();
    void N27Click();
    void S_MenuCalcClick();
    void S_MenuTelClick();
    void S_MenuKalClick();
    void S_MenuPeriClick();
    void N21Click();
    void ToolButton24Click();
    void Excel1Click();
    void S_MenuDbuClick();
    void N10Click();
    void S_MenuKasClick();
    void S_MenuMozClick();
    void N11Click();
    void N12Click();
    void S_MenuCloClick();
    void S_MenuCloAlClick();
    void ToolButtonIndClick();
    void ToolButton27Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void Button1Click(); // "CopBas"
    void Button4Click(); // "TabViz"
    void Button2Click(); // engine check, first half
    void Button3Click(); // engine check, second half

    // Controls other windows use.
    QMenu *MainMenu1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QLabel *Label2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QWidget *Panel1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QToolButton *ToolButtonDel = nullptr, *ToolButtonCop = nullptr, *ToolButtonEdi = nullptr,
                *ToolButtonNew = nullptr, *ToolButtonInd = nullptr, *ToolButtonFin = nullptr,
                *ToolButtonFil = nullptr, *ToolButtonFilZ = nullptr, *ToolButtonFilN = nullptr,
                *ToolButtonPri = nullptr, *ToolButtonExc = nullptr, *ToolButtonPer = nullptr,
                *ToolButtonCal = nullptr, *ToolButtonTel = nullptr, *ToolButtonKal = nullptr,
                *ToolButtonDoc = nullptr, *ToolButtonOtc = nullptr, *ToolButtonSpr = nullptr,
                *ToolButtonKall = nullptr, *ToolButtonTall = nullptr, *ToolButtonTool = nullptr,
                *ToolButtonDbu = nullptr, *ToolButtonWin = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, void (Tzelt_o::*handler)(),
                     const QString &shortcut = QString());
    QToolButton *addButton(QToolButton **member, const char *name, const QString &hint, const QString &glyph,
                           void (Tzelt_o::*handler)());
    void openReferenceBook(int tag, const QString &file);

    QMdiArea *m_mdi = nullptr;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    QList<QAction *> m_items;
    QList<QToolButton *> m_buttons;
    int m_registrySubscription = 0;
    bool m_closing = false;
    bool m_closeStepsDone = false;
    bool m_inFirstActivation = false;
    bool m_dataFolderNew = false;     // laid out by this start
    QStringList m_dataLaidOut;        // data-folder files this start added
    bool m_createBaseTables = true;   // false: the user refused a new base
};

// The main window of the run (the form variable of the system).
extern QPointer<Tzelt_o> zelt_o;
