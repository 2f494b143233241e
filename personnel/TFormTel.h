#pragma once
// The phone book "Телефонная книжка": names with two phone numbers, an
// address and a note in TEL_KN.DBF of the data folder, shown by the first
// letter of the name (one tab per letter) or all at once, edited in place.
// While it is open the main window's phone-book button stays disabled.
#include "shell/TableWindow.h"

#include <QStringList>
#include <memory>

class DatasetModel;
class SqlDatabase;
class SqlQuery;
class QAction;
class QCheckBox;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;

class TFormTel : public TableWindow
{
    Q_OBJECT
public:
    explicit TFormTel(QWidget *parent = nullptr);
    ~TFormTel() override;

    static void Register();
    // Creates the book and places it in the MDI area (on its own without one).
    static TFormTel *Open(QMdiArea *area);

    // The letters of the tabs, "А" to "Я".
    static const QStringList &letters();

    QTabBar *TabControl1 = nullptr;
    DataGrid *DBGridTel = nullptr;
    DatasetModel *DataSourceTel = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton3 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr;

    SqlQuery *QueryTel() const { return m_query.get(); }

    void CheckBox1Click();   // also every tab change
    void N1Click();          // "Добавить"
    void N2Click();          // "Удалить"
    void ToolButton3Click(); // "Добавить записи из карточек"
    void PrintBook();        // print and Excel export

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;

private:
    bool openQuery();
    void setupColumns();
    QString selectedLetter() const;

    std::unique_ptr<SqlDatabase> m_db;
    std::unique_ptr<SqlQuery> m_query;
    QStringList m_fields;
    QStringList m_titles;
};
