#pragma once
// The report list "Отчетные формы": the report forms of OTCHETK.DBF, run
// from the data folder's "DOCUM\FRMK\" through the document runner, normally
// or step by step, edited in the text editor, added, deleted and reordered.
//
// Workstation "1" shows and edits the data folder's table; any other
// workstation a copy in the working folder, made afresh at every opening.
#include "script/WindowScriptHost.h"
#include "shell/TableWindow.h"

#include <QList>
#include <functional>

class DbfTable;
class DatasetModel;
class QAction;
class QMenu;
class QToolBar;
class QToolButton;

class TFormOtc : public TableWindow
{
    Q_OBJECT
public:
    explicit TFormOtc(QWidget *parent = nullptr);
    ~TFormOtc() override;

    // Registers the window under its class name for the main window.
    static void registerWindow();
    // The shared launcher of the text editor (file, font name, size, mode);
    // without one the host opens the registered editor window.
    using EditorLauncher = std::function<void(const QString &, const QString &, const QString &, int)>;
    static void setEditorLauncher(EditorLauncher launcher);

    QToolBar *ToolBar1;
    QToolButton *ToolButtonDel;  // "Удалить"
    QToolButton *ToolButtonRed;  // "Редактировать форму"
    QToolButton *ToolButtonAdd;  // "Добавить"
    QToolButton *ToolButtonStep; // "По шагам"
    QToolButton *ToolButtonRun;  // "Создать отчет"
    QToolButton *ToolButtonUp;
    QToolButton *ToolButtonDown;
    DataGrid *DBGrid1;
    QMenu *PopupMenu1;
    QAction *NDel;  // "Удалить" Ctrl+X
    QAction *NRed;  // "Редактировать отчет" Ctrl+R
    QAction *NAdd;  // "Добавить" Ctrl+V
    QAction *NStep; // "По шагам"
    QAction *NRun;  // "Создать отчет"

    void DBGrid1DblClick();
    void ToolButtonRunClick();
    void ToolButtonStepClick();
    void NStepClick();
    void ToolButtonRedClick();
    void ToolButtonAddClick();
    void ToolButtonDelClick();
    void ToolButtonUpClick();
    void ToolButtonDownClick();

    DbfTable *table() const { return m_table; }
    DatasetModel *model() const { return m_model; }
    WindowScriptHost &host() { return m_host; }
    // The grid's current row (-1 when the list is empty).
    int currentRow() const;
    void setCurrentRow(int row);
    // The report file of the current row as the runner gets it.
    QString currentReportFile() const;

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runCurrent();
    void exchangeWith(int offset);

    WindowScriptHost m_host;
    DbfTable *m_table = nullptr;
    DatasetModel *m_model = nullptr;
    bool m_placed = false;
    bool m_fitted = false;
    QList<int> m_columnWidths; // design widths by column
};
