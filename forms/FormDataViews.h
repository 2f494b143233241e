#pragma once
// The controls of the three data components of a run-time form: the grid
// model of the input table over its TableTab, and the two charts drawn
// from the element model with Qt Charts.
#include "FormModel.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStyledItemDelegate>

class Dataset;
class DatasetModel;
class QChartView;
class QWidget;

// The input table's columns over TableTab. Edits of a cell are posted at
// once; moving down from the last row offers a new row, which is added to
// the table only when a cell of it is typed into.
class InputTableModel : public QAbstractTableModel
{
public:
    explicit InputTableModel(InputTable &table, QObject *parent = nullptr);
    ~InputTableModel() override;

    // Follows the model: the dataset shown, the columns, the fonts.
    void sync(const QFont &cellFont);
    // Starts over (the table was packed, reopened or written elsewhere).
    void reload();
    // The new row offered below the last one.
    bool hasNewRow() const { return m_newRow; }
    void offerNewRow();
    void dropNewRow();
    int tableRows() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    Dataset *shown() const;
    int sourceColumn(int column) const;

    InputTable &t;
    DatasetModel *m_source;
    Dataset *m_dataset = nullptr;
    QList<InputColumn> m_columns;
    QFont m_cellFont;
    bool m_newRow = false;
};

// The cell editor of the input table: a line of text for every kind of
// field; the row keys close the cell and move the grid, which stores it.
class InputCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};

namespace FormCharts {
QChartView *createPie(QWidget *parent);
QChartView *createLine(QWidget *parent);
void syncPie(QChartView *view, const PieChart &pie);
void syncLine(QChartView *view, const LineChart &line);
// Saves the chart's picture as a bitmap in the working folder; a chart
// marked transparent is saved on white.
[[nodiscard]] bool savePicture(QChartView *view, bool transparent, const QString &file);
} // namespace FormCharts
