#pragma once
// Settings window "  Установки программы ": the workstation's font, data
// folder, number, department groups, automatic backup, work modes, lock,
// start-up password and logo, and the two data dictionaries (card structure
// DANN_SK.DBF, timesheet columns TAB.DBF) on their own tabs. Modal; opens
// in the restricted mode, "Пароль" grants the administrator mode.
#include "DataGrid.h"
#include "SystemWindow.h"

#include <QString>
#include <functional>
#include <memory>

class DatasetModel;
class DbfTable;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;

class TFormUstpro : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormUstpro(QWidget *parent = nullptr);
    ~TFormUstpro() override;

    // The platform's file-open dialog: (title, start folder, filter) gives
    // the chosen file's real path, or empty. Tests answer it.
    using FileChooser = std::function<QString(const QString &title, const QString &folder, const QString &filter)>;
    static void setFileChooser(FileChooser chooser);

    // What the restructuring button does on the tab shown last.
    enum class RestructureMode { None, Card, Timesheet };
    RestructureMode restructureMode() const { return m_mode; }
    bool administratorMode() const { return m_admin; }

    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    QFrame *Panel1;
    QPushButton *BitBtn1; // "  Сохранить  "
    QPushButton *BitBtn4; // restructuring
    QPushButton *BitBtn5; // "Обновить"
    QPushButton *BitBtn6; // "CLEAR"

    // General tab.
    QLabel *Label1, *Label2, *Label3;
    QComboBox *ComboBox1; // font
    QComboBox *ComboBox2; // size
    QCheckBox *CheckBox4; // "Запрет настроек"
    QGroupBox *GroupBox1; // password
    QLabel *Label4, *Label5;
    QLineEdit *Edit1, *Edit2; // old, new password
    QPushButton *BitBtn2;     // "  Подтвердить"
    QGroupBox *GroupBox2;     // logo
    QLineEdit *Edit3;
    QPushButton *Button1;
    QRadioButton *RadioButton1, *RadioButton2; // "Слева", "Справа"
    QLabel *Image1;
    QGroupBox *GroupBox3; // modes
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    QGroupBox *GroupBox4; // special
    QLabel *Label6;
    QLineEdit *Edit4; // archive
    QPushButton *Button2;
    QCheckBox *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8, *CheckBox9; // Monday..Friday
    QLabel *Label7;
    QLineEdit *Edit5; // data folder
    QPushButton *Button3;
    QLabel *Label8;
    QLineEdit *Edit6; // workstation
    QLabel *Label9;
    QLineEdit *Edit7; // groups
    QPushButton *Button4;
    QListWidget *ListBox1;
    QPushButton *BitBtn3; // "Пароль"
    QPushButton *BitBtn7; // salary change
    QLabel *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19;
    QPushButton *SpeedButton1; // organisation name import
    QLabel *LabelOrg;
    QLineEdit *EditOrg; // organisation name, stored by Save

    // Card-structure tab.
    DataGrid *DBGrid1;
    QMenu *PopupMenu1; // the grid's "Добавить" (Insert), "Удалить" (Ctrl+Delete)
    QAction *NAdd, *NDel;
    // Timesheet-structure tab.
    QToolButton *ToolButton1; // "Копировать"
    QLabel *Label20;
    QLineEdit *Edit8; // captions "!T2"
    DataGrid *DBGrid2;

    DbfTable *cardDictionary() const { return m_card.get(); }
    DbfTable *timesheetDictionary() const { return m_tab.get(); }

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void SpeedButton1Click();
    // Keeps the organisation name in the shared settings file (the local
    // copy has it from the save) and shows it in the main window's caption
    // and status bar; false, with the message shown, when it is not kept.
    bool storeOrganisationName(const QString &name);
    void ToolButton1Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void ComboBox1Exit();
    // false when the text is no whole number (the message has been shown).
    bool ComboBox2Exit();
    void Edit1Exit();
    void Edit2Enter();
    void ListBox1Click(QListWidgetItem *item);
    void TabSheet1Show();
    void TabSheet2Show();
    void TabSheet3Show();
    void DBGrid1CellClick(const QModelIndex &index);
    void DBGrid1ColExit(int column);
    void DBGrid1ColEnter(int column);
    void DBGrid1DblClick(const QModelIndex &index);
    void DBGrid2DblClick(const QModelIndex &index);
    // A new row of the card dictionary, its name cell opened for typing;
    // the current row removed (a user field, never a fixed one).
    void NAddClick();
    void NDelClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *e) override;

private:
    void buildGeneralTab();
    void buildCardTab();
    void buildTimesheetTab();
    void adjustLayout();
    void setAdminControlsEnabled(bool on);
    void setOldPasswordEnabled(bool on);
    void setNewPasswordEnabled(bool on);
    void showLogo(const QString &file);
    QString chooseFile(const QString &title, const QString &folder, const QString &filter);
    // The activation after a dialog of this window, run at once: the
    // desktop's own activation may come only after the handler went on.
    void afterDialog();
    void closeDictionaries();
    QString cardColumnName(int column) const;
    // The card grid's add and delete keys (Insert, Down on the last row,
    // Ctrl+Delete); true when the key was one of them.
    bool cardGridKey(QKeyEvent *key, bool overrideOnly);
    // Puts the card grid on row in the column of field, opened for typing
    // when edit.
    void showCardRow(int row, const QString &field, bool edit);
    bool cardGridSettled();

    std::unique_ptr<DbfTable> m_card, m_tab;
    DatasetModel *m_cardModel = nullptr, *m_tabModel = nullptr;
    RestructureMode m_mode = RestructureMode::None;
    bool m_admin = false;
    bool m_passwordVerified = false;
    bool m_closed = false;
    bool m_activatedAfterDialog = false;
    QString m_dictionaryFolder; // DataPath when the window opened
};

// Puts the settings window into the window registry, so the main window's
// "Установки программы" and the start-up's search for the data folder open
// it.
void RegisterSettingsWindow();
