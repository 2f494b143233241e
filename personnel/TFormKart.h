#pragma once
// The personnel card " Личная карточка - ...": one employee, read from the
// card work copy (the working folder's one-row DANN.DBF). Sheet 1 holds the
// fixed fields, sheet 2 the user fields of the card dictionary; the history
// tabs, the appointment protocol, the dismissal, the sections, the
// photograph and the attached documents change the data folder's tables at
// once. The work copy goes back into DANN.DBF when the card closes, when
// this card saved a sheet. One card is open at a time.
#include "shell/DataGrid.h"
#include "shell/SystemWindow.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>

class CardDateEdit;
class DatasetModel;
class DbfTable;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class TMaskEditN;

class TFormKart : public SystemChild
{
    Q_OBJECT
public:
    explicit TFormKart(QWidget *parent = nullptr);
    ~TFormKart() override;

    static void Register();
    // The open card, or nullptr.
    static TFormKart *current();
    // Brings the open card to the front; false when none is open.
    static bool bringForward();

    // Replaces the file dialogs of the photograph and the attachments.
    using FileChooser = std::function<QString(const QString &title, const QString &folder, const QString &filter)>;
    static void setFileChooser(FileChooser chooser);
    // Replaces the modal position chooser (default TFormPoDol::RunChooser).
    using PositionChooser = std::function<bool(QWidget *parent)>;
    static void setPositionChooser(PositionChooser chooser);

    // Pages.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr; // "Лист 1"
    QWidget *TabSheet3 = nullptr; // "Лист 2"
    QWidget *TabSheet4 = nullptr; // "Назначения"
    QWidget *TabSheet5 = nullptr; // "Больничные"
    QWidget *TabSheet6 = nullptr; // "Отпуска"
    QWidget *TabSheet7 = nullptr; // "Командировки"
    QWidget *TabSheet2 = nullptr; // "Дополнительно"

    // Sheet 1.
    QLineEdit *DBEditFam = nullptr, *DBEditIm = nullptr, *DBEditOt = nullptr, *DBEditLk = nullptr,
              *DBEditDol = nullptr, *DBEditStav = nullptr, *DBEditRazr = nullptr, *DBEditKl = nullptr,
              *DBEditDwee = nullptr, *DBEditDlit = nullptr, *DBEditKal = nullptr, *DBEditFoto = nullptr,
              *DBEditMr = nullptr, *DBEditSer = nullptr, *DBEditNp = nullptr, *DBEditKv = nullptr,
              *DBEditInd = nullptr, *DBEditDa1 = nullptr, *DBEditTruk = nullptr, *DBEditInn = nullptr,
              *DBEditInps = nullptr, *DBEditNtd = nullptr, *DBEditNsd = nullptr, *DBEditNpd = nullptr;
    QComboBox *DBComboBoxNach = nullptr, *DBComboBoxPol = nullptr, *DBComboBoxKat = nullptr, *DBComboBoxPod = nullptr;
    QLabel *DBTextKdol = nullptr, *LabelNPod = nullptr, *LabelKod = nullptr, *LabelStag = nullptr,
           *LabelTstag = nullptr, *LabelPstag = nullptr, *LabelIsp = nullptr, *LabelDog = nullptr,
           *LabelD_dol = nullptr;
    CardDateEdit *DateTimePickerGr = nullptr, *DateTimePickerDDol = nullptr, *DateTimePickerKkv = nullptr,
                 *DateTimePickerNtd = nullptr, *DateTimePickerNsd = nullptr, *DateTimePickerNpd = nullptr;
    QLineEdit *MaskEditTel = nullptr, *MaskEditT1 = nullptr;
    TMaskEditN *MaskEditN1 = nullptr;
    QCheckBox *CheckBoxSov = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr;
    QLabel *Image1 = nullptr; // photograph
    QPushButton *BitBtn1 = nullptr;     // "Уволить" / "Снять увольнение"
    QPushButton *BitBtn7 = nullptr;     // "Печатать"
    QPushButton *BitBtn12 = nullptr;    // "..." free personnel number
    QPushButton *BitBtn13 = nullptr;    // "..." photograph
    QPushButton *BitBtnList1 = nullptr; // "Сохранить" sheet 1
    QPushButton *BitBtnList3 = nullptr; // "Сохранить" sheet 2
    QPushButton *Button2 = nullptr;     // invisible "Save": the apply step

    // History tabs and the attachments page.
    DataGrid *DBGridNazn = nullptr, *DBGridBoll = nullptr, *DBGridOtp = nullptr, *DBGridKom = nullptr;
    QTableView *DBGridPod = nullptr;
    DatasetModel *DataSourcePod = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N11 = nullptr /* Редактировать */, *N12 = nullptr /* Добавить */, *N13 = nullptr /* Удалить */;
    QPushButton *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr,
                *BitBtn8 = nullptr, *BitBtn14 = nullptr; // sections
    QPushButton *BitBtn9 = nullptr /* Открыть */, *BitBtn10 = nullptr /* Добавить */, *BitBtn11 = nullptr /* Удалить */;
    QLabel *Image2 = nullptr; // attached picture
    QFrame *PanelPod = nullptr;

    // Commands.
    void BitBtnList1Click(); // save sheet 1
    void BitBtnList3Click(); // save sheet 2
    void BitBtn7Click();     // print
    void BitBtn12Click();    // free personnel number
    void DBEditLkEnter();    // Enter in the personnel number
    void PoDolClick();       // position choice
    void N11Click();         // edit the history row
    void N12Click();         // add a history row
    void N13Click();         // delete the history row
    void BitBtn1Click();     // dismiss / cancel the dismissal
    void sectionClick(const QString &stem);
    void BitBtn13Click();    // choose the photograph
    void DBEditFotoEnter();
    void BitBtn9Click();     // open attachment
    void BitBtn10Click();    // add attachment
    void BitBtn11Click();    // delete attachment
    void TabSheet3Show();

    // State, for tests and the relay.
    int cardKod() const { return m_kod; }
    QString keptStatus() const { return m_status; }
    QString keptNumber() const { return m_lk; }
    bool sheet1Saved() const { return m_sheet1Saved; }
    bool sheet2Saved() const { return m_sheet2Saved; }
    bool editable() const;
    bool viewOnly() const { return m_viewOnly; }
    DbfTable *history() const { return m_history.get(); }
    DataGrid *historyGrid() const;
    // Sheet-2 input of user field number n (4..28), whichever is shown.
    QWidget *userInput(int n) const;
    QLabel *userLabel(int n) const;
    const QStringList &userFieldNames() const { return m_userNames; }
    const QStringList &userFieldValues() const { return m_userValues; }
    bool selectHistoryRow(int row);

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QList<QPair<QLineEdit *, QString>> m_fieldDefaults; // blank field -> its default
    bool m_historyAnswered = false; // the last history form left an answer
    struct UserSet;
    void buildSheet1();
    void buildHistoryPages();
    void buildExtraPage();
    void layoutSheet1();
    void readKeptValues();
    void fillSheet1();
    void fillLookup(QComboBox *box, const QString &table, const QString &field);
    void applyCaptions();
    void updateSeniority(QLabel *label, const QDate &start, QLineEdit *days, bool recomputed = false);
    // The position shown becomes the one kept for the appointment protocol
    // (with the appointment date too when withDate).
    void keepShownPosition(bool withDate);
    void updateProbation();
    // A dismissal made in this card is marked " Уволен ", one read at
    // opening "    Уволен".
    void updateCaption(bool dismissedHere = false);
    void lockForStatus();
    // A card open for viewing only looks it: no input of the page takes a
    // key, and only printing is offered.
    void showViewOnly(QWidget *page);
    void writeCardContext();
    [[nodiscard]] bool postWorkCopy(const QList<QPair<QString, QVariant>> &extra, bool withControls = true);
    // False (the copy's errorText() says why) when a field refuses its value.
    [[nodiscard]] bool storeControls(DbfTable &copy);
    QString departmentCodesText() const;
    bool isNumberUsed(const QString &number) const;
    // The appointment protocol of a sheet-1 save; save stores the sheet
    // (with the appointment row, as one).
    bool appointmentProtocol(const std::function<bool()> &save);
    void showHistoryTab(int index);
    bool openHistory(const QString &table);
    void reopenHistoryAtLast();
    // The history tab shown, 0 ("Назначения") to 3; -1 on another page.
    int historyIndex() const;
    QString historyTable() const;
    bool handOff(const QString &stem);
    void collectUserValues();
    // "Дополнительно": the attached documents of the employee and the
    // page laid out for the window's size.
    void showExtraPage();
    void showAttachmentPicture();
    void loadPhotograph();
    QString chooseFile(const QString &title, const QString &folder);
    void requeryLists();
    [[nodiscard]] bool writeBackOnClose();

    void holdEmployeeRecord();

    std::unique_ptr<DbfTable> m_history;
    std::unique_ptr<DbfTable> m_recordHold; // the employee's DANN.DBF record, locked while the card is open
    DatasetModel *m_historyModel = nullptr;
    // The history grid's design widths by column: reading the rows again
    // resets the columns, so they are fitted again after it.
    QList<int> m_historyWidths;
    void fitHistoryColumns();
    QList<UserSet *> m_userSets;
    QList<QPair<QString, QWidget *>> m_bound; // field, control
    QStringList m_userNames, m_userValues;
    QString m_mode;
    QString m_lk, m_bKod, m_bbK, m_dol, m_razr, m_klas, m_status, m_sov, m_metT, m_tel, m_tel1;
    double m_dol1 = 0;
    QDate m_gr, m_kkv, m_ntd, m_nsd, m_npd, m_dataIsp, m_dataDog;
    int m_kod = 0;
    int m_userCount = 0;
    int m_orderWidth = 10;
    bool m_sheet1Saved = false;
    bool m_sheet2Saved = false;
    bool m_everSaved = false;
    bool m_dialogShown = false;
    bool m_newEmployee = false;
    bool m_newForDialog = false;
    bool m_viewOnly = false;
    bool m_firstActivation = true;
    bool m_closed = false;
    bool m_hasStav = false;
    bool m_podConnected = false;
};
