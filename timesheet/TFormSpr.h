#pragma once
// The reference-book editor of the timesheets: public holidays (PRAZ.DBF),
// work calendars (KAL.DBF) and yearly norms (PROD.DBF) of the data folder.
// The main window chooses the book by its Tag (11, 12 or 13) before it
// creates the editor; the Tag stays set while the editor is open, so that
// a second editor does not open beside it, and goes back to 0 when the
// editor closes.
#include "shell/TableWindow.h"

#include <QStringList>

class DatasetModel;
class DbfTable;
class QAction;
class QDateEdit;
class QFrame;
class QLineEdit;
class QMdiArea;
class QMenu;
class QModelIndex;
class QPushButton;

class TFormSpr : public TableWindow
{
    Q_OBJECT
public:
    enum Book { Holidays = 11, Calendars = 12, Norms = 13 };

    explicit TFormSpr(QWidget *parent = nullptr);
    ~TFormSpr() override;

    // Registers the window with the main window's menus.
    static void Register();
    // Creates the editor and places it in the MDI area as a frameless child
    // at its book's place; without an area the window stands on its own.
    static TFormSpr *Open(QMdiArea *area);

    int book() const { return m_book; }
    // The book's file name without folder: "PRAZ.DBF", "KAL.DBF", "PROD.DBF".
    QString bookFile() const;
    // Outer geometry the book asks for.
    QRect bookGeometry() const;
    // Grid columns: field names and titles as the print job gets them.
    const QStringList &columnFields() const { return m_fields; }
    const QStringList &columnTitles() const { return m_titles; }

    DataGrid *DBGridSpr = nullptr;
    DbfTable *TableSpr = nullptr;
    DatasetModel *DataSourceSpr = nullptr;
    QFrame *PanelPraz = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit15 = nullptr;
    QPushButton *BitBtn9 = nullptr;  // "Сохранить"
    QPushButton *BitBtn10 = nullptr; // "Отказ"
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N5 = nullptr;

    // Commands.
    void BitBtnSprInsClick(); // "Добавить"
    void BitBtnSprRedClick(); // "Редактировать"
    void BitBtnSprDelClick(); // "Удалить"
    void CopyClick();         // "Копировать"
    void BitBtn9Click();      // "Сохранить"
    void BitBtn10Click();     // "Отказ"
    void DBGridSprDblClick(const QModelIndex &index);
    void Rass();              // norm computation of the current row
    void PrintBook();         // print or Excel export of the book

    void TableSprBeforeClose();
    void TableSprAfterPost();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupColumns();
    bool openTable();
    void closeTable();
    void showPanel();
    // Shows a new row of these values (by field number) in the grid.
    void showNewRow(const QVariantList &values);
    void reloadGrid(int row);
    // The first row becomes the grid's current one when none is.
    bool syncCurrent();
    bool DBGridSprKeyPress(QKeyEvent *e);
    bool DateTimePicker1KeyPress(QKeyEvent *e);
    bool Edit15KeyPress(QKeyEvent *e);
    void showTableError();

    int m_book = Holidays;
    QStringList m_fields;
    QStringList m_titles;
    QList<int> m_widths;
    bool m_panelAdding = false; // the holiday panel appends on "Сохранить"
};
