#pragma once
// "Справочники пользователя": the descriptions of the user reference books
// (SPPOLK.DBF of the data folder), edited in place in the table's own order,
// copied, moved, marked, deleted, rebuilt; a double click on a title opens
// the book (TSpForm).
#include "shell/TableWindow.h"

#include <QPixmap>
#include <memory>

class DatasetModel;
class DbfTable;
class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class QToolButton;

class TSpPolForm : public TableWindow
{
    Q_OBJECT
public:
    explicit TSpPolForm(QWidget *parent = nullptr);
    ~TSpPolForm() override;

    static void Register();
    static TSpPolForm *Open(QMdiArea *area);

    // Grid columns, in order; the double click refers to these positions.
    const QStringList &columnFields() const { return m_fields; }

    DbfTable *TableSpPl1 = nullptr;
    DatasetModel *DataSourceSpPl1 = nullptr;
    DataGrid *DBGridSpPl1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton3 = nullptr, *ToolButton4 = nullptr, *ToolButton9 = nullptr, *ToolButton11 = nullptr,
                *ToolButton5 = nullptr; // "Структура": the book's table rebuilt from its description
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr;
    QPixmap MarkPicture; // "glav.bmp"

    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton9Click();
    void ToolButton11Click();
    void ToolButton5Click();
    void BitBtnSpPolDelClick();
    void DBGridSpPl1DblClick(int column);
    // false when the key must be discarded (a locked row).
    bool DBGridSpPl1KeyPress();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A cell being typed into is written first.
    bool syncCurrent();
    bool viewOnly() const;
    void openBook();
    void toggleMark(const QString &field);
    void moveRow(int step);

    std::unique_ptr<DbfTable> m_table;
    QStringList m_fields;
};
