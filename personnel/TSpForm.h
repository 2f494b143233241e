#pragma once
// One user reference book: its table in a grid with the described columns,
// edited in place, with deletion, physical sort by a column, a forward
// search in a column, print and Excel export. Works from its own copy of
// the description it was opened on, so several may be open at once.
#include "personnel/UserBooks.h"
#include "shell/TableWindow.h"

#include <memory>

class DatasetModel;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QToolBar;
class QToolButton;
class SqlQuery;

class TSpForm : public TableWindow
{
    Q_OBJECT
public:
    explicit TSpForm(QWidget *parent = nullptr);
    ~TSpForm() override;

    // Creates the window on CurrentBook and places it in the area.
    static TSpForm *Open(QMdiArea *area);

    const BookDescription &book() const { return m_book; }
    SqlQuery *QuerySp() const { return m_query.get(); }

    DatasetModel *DataSourceSp1 = nullptr;
    DataGrid *DBGridSp1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr, *ToolButton3 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    void ToolButton1Click();
    void BitBtnSpDelClick();
    void ToolButton3Click();
    // Insert in the grid: a new empty row at the end, edited in place.
    void InsertRow();
    void BitBtn1Click();
    void BitBtn2Click();
    void FindAga();
    void Find();
    void DBGridSp1ColEnter();
    void PrintBook();

    QString currentField() const;

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openQuery();
    void buildColumns();
    bool refused();

    BookDescription m_book;
    std::unique_ptr<SqlQuery> m_query;
    QStringList m_fields;
    QStringList m_titles;
};
