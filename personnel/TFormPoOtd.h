#pragma once
// "ВЫБОР ОТДЕЛА": the chooser of departments (or a group, then departments)
// before the card-file list or the timesheet opens for them, and the editor
// of the departments POD.DBF (ChooserMode 2) and groups BPOD.DBF
// (ChooserMode 3). The choice marks are the tables' own COLOR field.
#include "shell/DataGrid.h"
#include "shell/SystemWindow.h"

#include <QString>

class DbfTable;
class DatasetModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QToolBar;
class QToolButton;
class QFrame;
class QMdiArea;

class TFormPoOtd : public SystemChild
{
    Q_OBJECT
public:
    explicit TFormPoOtd(QWidget *parent = nullptr);
    ~TFormPoOtd() override;

    // Puts the window into the registry under its class name.
    static void Register();
    // Creates the window as a child of the area (or alone without one).
    static TFormPoOtd *Open(QMdiArea *area);

    enum class PanelMode { Closed, Adding, Editing };

    QToolBar *ToolBar1;
    QToolButton *ToolButton3, *ToolButton4, *ToolButton2;
    QToolButton *ToolButtonEdit, *ToolButtonAdd, *ToolButtonDelete;
    DataGrid *DBGrid1;
    QFrame *Panel1;
    QLineEdit *Edit1, *Edit2, *Edit3;
    // Captions of the edit panel's fields.
    QLabel *LabelName = nullptr, *LabelCode = nullptr, *LabelGroup = nullptr, *LabelGroupChoice = nullptr;
    QComboBox *ComboBox1;
    QPushButton *BitBtn3, *BitBtn1, *BitBtn2;
    QMenu *PopupMenu1;
    QAction *N1, *N2, *N3;

    DbfTable *Table1;
    DatasetModel *DataSource1;

    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton2Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void BitBtn3Click();
    void BitBtn2Click();
    void BitBtn1Click();
    void ComboBox1Exit();

    // What tests and the main window look at.
    bool showsGroups() const { return m_groups; }
    int markedCount() const { return m_marked; }
    PanelMode panelMode() const { return m_panel; }
    bool editCommandsAvailable() const { return m_editAllowed; }
    int currentGridRow() const;
    void setCurrentGridRow(int row);

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool openList(const QString &file, bool filtered);
    void setupColumns();
    void reloadGrid(int row = -1);
    bool syncCurrent();
    void showError(const QString &text);
    // BPOD.DBF holds no group: told where groups are made; true then, and
    // when the table cannot be read (told as well).
    bool noGroupsTold();
    void departmentChoice();
    void groupStep();
    void openPanel(PanelMode mode);
    void closePanel();
    void restoreSavedPlace();
    void saveWindowPlace();
    DataGrid *grid() const { return DBGrid1; }
    void setMainItemEnabled(const char *name, bool on);
    QString codeField() const;
    QString nameField() const;

    bool m_groups = false;       // BPOD.DBF is listed
    bool m_groupsTable = false;  // the groups editor (ChooserMode 3)
    bool m_editAllowed = false;  // an editor with its edit commands
    bool m_filtered = false;
    bool m_afterGroupStep = false; // departments of the chosen groups
    int m_marked = 0;
    PanelMode m_panel = PanelMode::Closed;
    QString m_oldName, m_oldCode, m_oldGroup;
    bool m_closed = false;
};
