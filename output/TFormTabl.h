#pragma once
// Table view ("  Табличный просмотр"): one dBase table in a grid whose
// columns, titles, widths, styles, number formats, filter, permissions and
// print texts come from a table-view specification (keys "@...." with
// values up to the next "@"). Rows are read lazily through DatasetModel.
// The view searches, filters, sorts, moves, adds, copies, edits and
// deletes rows as the specification allows, prints through the print job,
// and hands one chosen row back through the choice file "Tablica".
#include "shell/DataGrid.h"
#include "shell/SystemWindow.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <memory>

class DbfTable;
class DatasetModel;
class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;
class QModelIndex;

namespace TableViewSpec {
// Value of a key: from after its first occurrence up to the next "@",
// blanks and control characters trimmed; empty when the key is absent or
// no "@" follows.
QString value(const QString &spec, const QString &key);
// A list value split at ",", entries trimmed of blanks.
QStringList list(const QString &spec, const QString &key);
bool flag(const QString &spec, const QString &key);
// Display text of a float: thousands grouped by a blank, the given
// decimals; 0 shows empty.
QString formatFloat(double value, int decimals);
} // namespace TableViewSpec

class TFormTabl : public SystemChild
{
    Q_OBJECT
public:
    explicit TFormTabl(QWidget *parent = nullptr);
    ~TFormTabl() override;

    QToolButton *ToolButtonDelete, *ToolButtonAdd, *ToolButtonCopy, *ToolButtonUp, *ToolButtonDown,
        *ToolButtonFilter, *ToolButtonValueFilter, *ToolButtonCancelFilter, *ToolButtonSort,
        *ToolButtonContinue;
    QCheckBox *CheckBoxAutoSearch;
    QLabel *LabelSearch;
    DataGrid *DBGrid1;
    QFrame *PanelIndicators;
    QList<QLabel *> Indicators;

    // Commands.
    void DeleteRowClick();
    void AddRowClick();
    void CopyRowClick();
    void MoveUpClick();
    void MoveDownClick();
    void FilterClick();        // "Установить фильтр (F6)"
    void ValueFilterClick();   // filter on the value under the cursor
    void CancelFilterClick();  // "Отменить фильтр (Shift +F6)"
    void SortClick();
    void ContinueSearchClick();
    void AutoSearchKey(QChar ch);
    void ChooseRow();          // double click: "Tablica" and close
    void PrintJobFill();       // the print request

    // State, for the program and tests.
    QString tableFile() const { return m_tableFile; }
    QStringList fields() const { return m_fields; }
    DbfTable *table() const { return m_table.get(); }
    DatasetModel *model() const { return m_model; }
    QString searchText() const { return m_search; }
    // Decimals a float column shows (-1: not a float column).
    int columnDecimals(int column) const;
    // The cell text as the grid shows it.
    QString cellText(int row, int column) const;
    bool gridEditable() const;
    bool rowLock() const { return m_rowLock; }

protected:
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TableViewModel;
    void setUp();
    void setUpIndicators();
    void refreshIndicators();
    void fitColumns();
    void applyEditRule();
    int currentRow() const;
    int activeRow() const; // the current row of an open table, -1 when none
    // The current row of an open table and its values; false when none.
    bool currentValues(int *row, QVariantList *values) const;
    void reloadAtRow(int row);
    static constexpr int LastRow = std::numeric_limits<int>::max();
    int currentColumn() const;
    void goToRow(int row);
    bool scanFrom(int row);
    void moveRow(int step);

    QString m_spec;
    QString m_tableFile;
    QStringList m_fields, m_titles, m_styles;
    QString m_before, m_after, m_totals, m_integerColumns;
    bool m_editing = false, m_readOnly = false, m_rowLock = false, m_deleteOnExit = false;
    std::unique_ptr<DbfTable> m_table;
    DatasetModel *m_model = nullptr;
    class TableViewModel *m_view = nullptr;
    QList<int> m_decimals; // per column
    QList<int> m_designWidths; // the specification's widths of the shown columns
    bool m_shownFitted = false;
    QList<int> m_columnStyles; // 0 normal, 1 bold, 2 italic, 3 both
    int m_jir = -1, m_color = -1, m_fon = -1; // decoration fields, model columns
    QString m_search;
    int m_lastKey = 0;
    int m_searchColumn = -1;
    QStringList m_indicatorFields;
    QStringList m_modelColumns, m_modelTitles;
    bool m_closed = false;
};

// Creates the table view on the specification named by EditorFile.
TFormTabl *CreateTableView(QWidget *mainWindow);
// The shared launcher: EditorFile := the specification file, then the view
// shows itself without waiting. Always 0.
int ShowTableView(const QString &specificationFile);
