#pragma once
// The card-file list: the employees of DANN.DBF in a read-only grid whose
// columns come from the card-structure dictionary DANN_SK.DBF, in one of the
// modes "ka" (everyone but the archive), "kao" (one department), "kag" (one
// group) and "arx" (the archive). The entry to the personnel card; saves a
// changed column arrangement into the dictionary when it closes.
#include "personnel/CardList.h"
#include "shell/DataGrid.h"
#include "personnel/CardListWindow.h"

#include <QPixmap>
#include <memory>

class DatasetModel;
class DbfTable;
class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QTableView;
class SqlQuery;

class TDannForm : public CardListWindow
{
    Q_OBJECT
public:
    explicit TDannForm(QWidget *parent = nullptr);
    ~TDannForm() override;

    // Registers the window under "TDannForm" with the main window's menus.
    static void Register();
    // Creates the list for the present WorkMode and places it in the area;
    // without an area the window stands on its own.
    static TDannForm *Open(QMdiArea *area);

    QString mode() const { return m_mode; }
    QString departmentCode() const { return m_departmentCode; }
    QString groupCode() const { return m_groupCode; }
    QString savedCaption() const { return m_savedCaption; }
    SqlQuery *query() const { return m_query.get(); }
    const QList<CardFieldRow> &dictionary() const { return m_dictionary; }
    // Grid columns in their present order, with their present widths.
    QList<CardList::Column> presentColumns() const;
    const QList<CardList::Column> &layoutSnapshot() const { return m_snapshot; }

    // Commands.
    void BitBtnDanKarClick();  // open the card of the current row
    void BitBtnDanDelClick();  // delete / archive
    void BitBtnDanInsClick();  // add
    void BitBtnDanCopClick();  // copy
    void PrPo();               // find next
    void BitBtnDanFilzClick(); // exact filter
    void BitBtnDanFilClick();  // filter dialog
    void Ind();                // sort
    void DBGridDannKeyPress(const QString &typed); // incremental search
    void DBGridDannColEnter();
    QString searchText() const { return m_search.text(); }
    void CancelFilter();
    void PrintList() override;

    // The personnel card wrote its employee back: read the rows again and
    // stay on him.
    void requeryAfterCard();
    // Row change of the grid (also called after every re-query).
    void DataSourceDannDataChange();
    // Moves the grid to a row; false when there is none.
    bool goToRow(int row) override;
    int currentRow() const;

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *BitBtnDanKar = nullptr, *BitBtnDanDel = nullptr, *BitBtnDanIns = nullptr,
                *BitBtnPrPo = nullptr, *BitBtnDanFilz = nullptr, *BitBtnInd = nullptr,
                *BitBtnDanCop = nullptr;
    QTableView *DBGridDann = nullptr;
    DatasetModel *DataSourceDann = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr /* Карточка */, *N2 = nullptr /* Удалить */, *N3 = nullptr /* Добавить */,
            *N4 = nullptr /* Продолжить поиск */, *N5 = nullptr /* Фильтр */, *N6 = nullptr /* Копировать */,
            *N7 = nullptr /* Индексировать */;
    QPixmap PictureDismissed; // "skrprv.bmp"
    QPixmap PictureTimesheet; // "check.bmp"

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(CloseAction &action) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool openQuery();
    // The list's filter becomes filter; false after showing the engine's message.
    bool applyFilter(const QString &filter);
    void requery(bool keepRow);
    // The caption's count made the rows the query shows now.
    void showRowCount();
    // Re-query and stand on the employee kod; CurrentKod := kod.
    void rebuildAt(int kod);
    void attachGrid();
    void followGridWidening(const QList<int> &previousWidths);
    void showPhotograph(const QString &file);
    void setMenuItemsEnabled(bool on);
    void updateEmptyList();
    void showStatus(const QString &text);
    QString currentField() const;
    int findFrom(int row) const;
    DataGrid *grid() const { return static_cast<DataGrid *>(DBGridDann); }

    QString m_mode;
    QString m_departmentCode;
    QString m_groupCode;
    QString m_savedCaption;
    GridSearch m_search;
    QList<int> m_fieldWidths;
    QString m_exactFilterText;
    bool m_activated = false;
    bool m_closed = false;
    // AddRequest holds the list's own mark for the card of a new employee.
    bool m_ownAddMark = false;
    bool m_gridAttachedOnce = false;
    bool m_sortedBySortField = false;
    QByteArray m_arrangement;
    int m_personnelRows = 0;
    int m_cardListener = 0;
    std::unique_ptr<DbfTable> m_dictionaryTable;
    QList<CardFieldRow> m_dictionary;
    QList<CardList::Column> m_snapshot;
    QStringList m_fields;
};
