#pragma once
// The staff schedule " Штатное расписание " over DOL.DBF of the data folder.
// ChooserMode 4: an MDI child that edits, adds, copies, deletes, reorders,
// prints and exports the positions (commands through the relay).
// ChooserMode 5: the personnel card's position chooser, shown modally
// without a tool bar; a double click hands the row's kdol back in
// CardPositionCode with AddRequest 2.
#include "shell/TableWindow.h"

#include <QStringList>
#include <memory>

class Dataset;
class DatasetModel;
class SqlDatabase;
class SqlQuery;
class QMdiArea;
class QToolBar;
class QToolButton;

class TFormPoDol : public TableWindow
{
    Q_OBJECT
public:
    explicit TFormPoDol(QWidget *parent = nullptr);
    ~TFormPoDol() override;

    static void Register();
    // Mode 4: creates the window in the MDI area (on its own without one).
    static TFormPoDol *Open(QMdiArea *area);
    // Mode 5: shows the chooser modally; true when a position was chosen.
    static bool RunChooser(QWidget *parent = nullptr);

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton3 = nullptr; // one row up
    QToolButton *ToolButton5 = nullptr; // one row down
    DataGrid *DBGrid1 = nullptr;
    DatasetModel *DataSource1 = nullptr;

    SqlQuery *Query1() const { return m_query.get(); }
    bool chooserMode() const { return m_mode == 5; }

    // Edit the current row; true when the form gave an answer (stored or
    // refused with its message).
    bool BitBtnDolRedClick();
    void BitBtnDolInsClick(); // add
    void CopyClick();         // copy
    void BitBtnDolDelClick(); // delete
    void ToolButton5Click();  // one row down
    void ToolButton3Click();  // one row up
    void DBGrid1DblClick();
    void PrintSchedule();     // print or Excel export

    // The next position code from KOD_IND.DBF, three digits; empty when the
    // counters are locked (the message is shown).
    static QString AllocatePositionCode();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool openQuery();
    void exchangeWith(int other);

    std::unique_ptr<SqlDatabase> m_db;
    std::unique_ptr<SqlQuery> m_query;
    QStringList m_fields;
    QStringList m_titles;
    int m_mode = 4;
};
