#pragma once
// The table browser "Просмотр файлов": any dBase table of any folder, chosen
// in a folder list and a file list, shown and edited in a grid; searches a
// column, appends and deletes rows, deletes files and creates a new FoxPro
// table from a template of fields (file_n, file_w, file_t) such as the
// program folder's CREATE.DBF.
//
// The process's current folder is left alone: the folder shown in the list
// is used explicitly for new tables, so other windows' bare file names keep
// referring to the working folder while a browser is open.
#include "shell/TableWindow.h"

class DatasetModel;
class DbfTable;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMenu;
class QPushButton;
class QToolButton;
class QFrame;

class TFormFilesDB : public TableWindow
{
    Q_OBJECT
public:
    explicit TFormFilesDB(QWidget *parent = nullptr);
    ~TFormFilesDB() override;

    static void Register();
    static TFormFilesDB *Open(QMdiArea *area);

    QComboBox *DriveComboBox1 = nullptr;
    QListWidget *DirectoryListBox1 = nullptr;
    QListWidget *FileListBox1 = nullptr;
    DataGrid *DBGrid1 = nullptr;
    DbfTable *Table1 = nullptr;
    DatasetModel *DataSource1 = nullptr;
    QToolButton *ToolButton12 = nullptr, *ToolButton11 = nullptr, *ToolButton14 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn7 = nullptr, *BitBtn2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N5 = nullptr;

    // The folder the lists show.
    QString folder() const { return m_folder; }
    void showFolder(const QString &folder);

    void DriveComboBox1Change();
    void DirectoryListBox1DblClick();
    void FileListBox1Click();
    void FOpen();
    void N2Click();
    void N5Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void BitBtn7Click();
    void BitBtn2Click();
    void FindAga();
    void Filz();   // exact filter by the current cell
    void FiltO();  // the filter builder
    void Filno();  // filtering off
    void Ind();    // physical sort by the current column
    void PrintTable();
    void ToolButton11Click(); // row up
    void ToolButton14Click(); // row down
    void SaveWindowPlace();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void fillLists();
    void search(int fromRow, const QString &text);
    void createTable();
    void appendRow();
    void hidePanel();
    QString fieldName() const;
    void setGridCaption();
    bool applyFilter(const QString &expression);
    bool reopenTable();
    bool indexed();
    void moveRow(int step);

    QString m_programFolder;
    QString m_folder;
    QString m_openFile;
    bool m_fileListFocused = false;
    // Filtering kept apart from its text: cancelling switches it off, a
    // later filter command replaces the text.
    QString m_filterText;
    bool m_filterOn = false;
};
