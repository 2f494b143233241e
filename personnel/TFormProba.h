#pragma once
// "Общие базы": every employee of DANN.DBF, of every status, joined with his
// rows of the section tables OBRS, SPOLS and VOEN, read-only; below it the
// photograph and the history of the current employee (appointments,
// vacations, sick leaves, business trips, awards, attestations, licences).
// Searches by surname, filters, sorts, prints and exports; opens the card.
#include "shell/CardDictionary.h"
#include "personnel/CardListWindow.h"

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <memory>

class DataGrid;
class DatasetModel;
class DbfTable;
class QLabel;
class QMdiArea;
class QTableView;
class SqlQuery;

class TFormProba : public CardListWindow
{
    Q_OBJECT
public:
    explicit TFormProba(QWidget *parent = nullptr);
    ~TFormProba() override;

    static void Register();
    static TFormProba *Open(QMdiArea *area);

    // The tables of the employee query, as the dictionary names them.
    static const QString JoinedTables;

    // The employee query as it would run: the text and its parameters.
    struct Statement
    {
        QString text;
        QVariantMap params;
    };
    Statement employeeStatement(const QString &surname) const;
    // The ORDER BY column for a sort field: a dictionary row of the joined
    // tables that the table has (DANN.DBF's first), else D.FIO.
    QString orderColumn(const QString &sortField) const;

    SqlQuery *query() const { return m_query.get(); }
    SqlQuery *detail(int i) const { return m_details[i].get(); }
    QString searchText() const { return m_searchText; }
    QString savedCaption() const { return m_savedCaption; }
    QString conditions() const { return m_exactFilterText; }
    int rememberedKod() const { return m_kod; }
    const QList<CardFieldRow> &joinedRows() const { return m_joinedRows; }
    // Field of the employee grid's column.
    QString columnField(int column) const { return m_gridFields.value(column); }

    void DataSource1DataChange();
    void DBGridDannDblClick();
    void DBGridDannKeyPress(const QString &typed);
    void DBGridDannTitleClick();
    void BitBtnDanFilzClick();
    void BitBtnDanFilClick();
    void CancelFilter();
    void Ind();
    void PrintList() override;

    bool goToRow(int row) override;
    int currentRow() const;

    DataGrid *DBGridDann = nullptr;
    DatasetModel *DataSource1 = nullptr;
    QLabel *Image1 = nullptr;
    // Appointments, vacations, sick leaves, business trips, awards,
    // attestations, licences.
    static constexpr int DetailCount = 7;
    DataGrid *DetailGrids[DetailCount] = {};
    DatasetModel *DetailSources[DetailCount] = {};
    QPixmap PictureDismissed; // "skrprv.bmp"
    QPixmap PictureTimesheet; // "check.bmp"

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool runQuery(const QString &surname);
    void locate(int kod);
    void runDetails();
    void buildColumns();
    void readTableColumns();
    void showPhotograph(const QString &file);
    void setCaption(const QString &caption);
    QString currentField() const;
    bool applyFilter(const QString &filter);

    QList<CardFieldRow> m_dictionary;
    QList<CardFieldRow> m_joinedRows;
    // Columns of each joined table's file, in file order.
    QList<QStringList> m_tableColumns;
    QStringList m_gridFields;
    QList<int> m_gridWidths;
    QList<int> m_detailWidths[DetailCount];
    int m_column = 0;
    bool m_gridFitted = false;
    bool m_detailFitted[DetailCount] = {};
    std::unique_ptr<SqlQuery> m_details[DetailCount];
    QSet<QString> m_reportedFailures;
    QString m_searchText;
    QString m_exactFilterText;
    QString m_savedCaption;
    bool m_activated = false;
    bool m_closed = false;
    int m_kod = 0;
};
