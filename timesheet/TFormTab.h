#pragma once
// The timesheet window "FormTab": the accounting month's table
// T<MM><YY>.DBF of the data folder, whole ("tav") or for one department
// ("tao"), with the totals row, one-row recalculation, sort, incremental
// search, in-place correction of totals, deletion of dismissed employees,
// the short and full view, print and Excel export.
#include "shell/DataGrid.h"
#include "shell/SystemWindow.h"
#include "shell/TimesheetDictionary.h"

#include <QList>
#include <QString>
#include <memory>

class DatasetModel;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class SqlDatabase;
class SqlQuery;

class TFormTab : public SystemChild
{
    Q_OBJECT
public:
    explicit TFormTab(QWidget *parent = nullptr);
    ~TFormTab() override;

    // Puts the window into the window registry ("TFormTab").
    static void Register();

    // The view of the month table shown in the grid (nullptr when it could
    // not be opened).
    SqlQuery *view() const { return QueryTabel.get(); }
    QString tableName() const { return m_tableName; }
    // Field name of a grid column ("mmm" for separators).
    QString columnField(int column) const;
    int columnOfField(const QString &name) const;
    QString searchText() const { return m_searchText; }

    DataGrid *DBGridTab = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton2 = nullptr, *ToolButton4 = nullptr, *ToolButton11 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N5 = nullptr, *N1 = nullptr, *N2 = nullptr, *N6 = nullptr, *N3 = nullptr;

    void ToolButton2Click();   // personal card
    void RassClick();          // one-row recalculation
    void ToolButton11Click();  // empty a total column
    void CheckBox1Click();     // short / full view
    void DBGridTabDblClick();  // row editor
    void BitBtnTabDelClick();  // delete a dismissed employee's row
    void Button2Click();       // grid columns
    void Col_Cou();            // totals row
    void Ind();                // sort by the current column
    void PrPoClick();          // find next
    void printTimesheet();     // print or Excel export of the view
    // A key typed into the grid: search or in-place editing.
    bool DBGridTabKeyPress(QChar key);

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The day-count, hour and code totals of a row (R*, H*, C*).
    static bool isTotalField(const QString &field);
    struct Column
    {
        QString field;
        QString title;
        int width = 0;
        bool right = false;
    };

    bool openView();
    void reopenView();
    void setCurrentColumn(int column);
    void DataSourceTabDataChange();
    void detachGrid();
    void attachGrid();
    bool locateKod(qint64 kod);
    // knownRow: the totals row's row when a pass already found it, -1
    // when it found none; unknown: looked for here.
    static constexpr int kTotalsRowUnknown = -2;
    bool locateTotals(int knownRow = kTotalsRowUnknown);
    bool isTotalsRow() const;
    qint64 currentKod() const;
    bool scanFrom(int row);
    void searchFailed(int here, const QString &tail);
    void searchDone();
    void showRowAgain();
    void appendDeletionEntry();
    bool buildPrintCopy();
    void setMainItemsEnabled(bool on);
    void hideLeadingColumns(bool hide);
    void applyColumnLayout();
    QString selection() const;
    QStringList fieldList() const;

    std::unique_ptr<SqlDatabase> m_db;
    std::unique_ptr<SqlQuery> QueryTabel;
    DatasetModel *m_model = nullptr;
    QList<TimesheetColumnRow> m_dict;
    QList<Column> m_columns;
    QString m_tableName;
    QString m_mode;
    QString m_departmentCode, m_groupCode; // EditB_kod, EditBB_k
    QString m_order;                       // field of ORDER BY; empty: table order
    bool m_opened = false;
    bool m_inActivation = false;
    int m_currentColumn = 0;
    QString m_currentField;
    QString m_searchText;
    QString m_searchField;
    QString m_caption;
    int m_nomColumn = -1;
};
