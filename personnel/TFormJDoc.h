#pragma once
// The journal of personnel documents "Журнал документов": the document
// kinds on the left, the documents of the current kind in the accounting
// year's journal table on the right, filtered by a date range and a number.
// Documents are created, opened and deleted through the main window's
// relay; what a document holds is written by its kind's run-time forms.
// Only workstation "1" edits the kinds; a workstation without a number
// only looks.
#include "forms/TFormHard.h"
#include "personnel/DocumentJournal.h"
#include "shell/DataGrid.h"
#include "shell/SystemWindow.h"

#include <QPointer>
#include <memory>

class DatasetModel;
class SqlDatabase;
class SqlQuery;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QToolButton;

class TFormJDoc : public SystemChild
{
    Q_OBJECT
public:
    explicit TFormJDoc(QWidget *parent = nullptr);
    ~TFormJDoc() override;

    static void Register();
    static TFormJDoc *Open(QMdiArea *area);

    DataGrid *DBGridD = nullptr; // kinds
    DataGrid *DBGridL = nullptr; // documents
    DatasetModel *DataSourceD = nullptr;
    DatasetModel *DataSourceL = nullptr;
    QStackedWidget *PanelL = nullptr;
    QLabel *LabelNoList = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton2 = nullptr;  // the accounting month
    QToolButton *ToolButton3 = nullptr;  // the accounting year
    QToolButton *ToolButton19 = nullptr; // no extra conditions
    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QPushButton *Button1 = nullptr; // kind editor (hidden)

    SqlQuery *QueryD() const { return m_kinds.get(); }
    SqlQuery *QueryL() const { return m_docs.get(); }
    QString journalTable() const { return m_journal; }
    qint64 currentKind() const { return m_kind.n_vid; }

    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton19Click();
    void DateTimePicker1Change();
    void Edit4Exit();
    void DBGridDDblClick();
    void DBGridLDblClick();
    // The kind editor; true when the editor stored the kind.
    bool Button1Click();

    // The relay's commands, also callable directly.
    void CreateDocument();
    void DeleteDocument();
    void OpenDocument(qint64 lichN, bool justCreated);

    bool goToKindRow(int row);
    bool goToDocumentRow(int row);
    // The non-modal kind form opened last, while it is open.
    TFormHard *kindForm() const { return m_kindForm; }

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool readKinds(qint64 standOn);
    void kindChanged();
    // Reads the documents list; standOn: a lich_n, 0 the last row, -1 the first.
    void readDocuments(bool withNumber, qint64 standOn);
    void setRange(const QDate &from, const QDate &to);
    bool kindsFocused() const;
    bool mainStation() const;
    qint64 currentLichN();
    void addKind();
    void copyKind();
    void deleteKind();
    void dropAbandonedKind(qint64 nVid, qint64 standOn);
    void runModalForm();

    std::unique_ptr<SqlDatabase> m_db;
    std::unique_ptr<SqlQuery> m_kinds;
    std::unique_ptr<SqlQuery> m_docs;
    DocumentJournal::Kind m_kind;
    QString m_journal;
    QString m_year; // of m_journal
    QWidget *m_lastList = nullptr;
    QPointer<TFormHard> m_kindForm;
    bool m_settingRange = false;
    bool m_closed = false;
};
