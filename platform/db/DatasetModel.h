#pragma once
// Shows any Dataset in a QTableView. Rows are fetched from the dataset only
// when the view asks for them and kept in a small cache of row blocks, so a
// table of 100,000 records opens in a grid at once.
//
// Columns: every field by default, or a chosen list of field names with
// titles. Floats are right-aligned (FieldKind.h). Edits through the view go
// to the dataset (edit, set value, post) unless it is read-only. The model
// follows the dataset's change signals: dataReset() starts over,
// recordChanged() refreshes that row. A value typed into a row is written
// to the record the row shows, even when the dataset's rows have moved
// since it was read.
//
// A new row may be shown as a draft after the dataset's rows: the dataset
// gets it only when one of its values is first changed through the view;
// starting over (reload, another dataset) drops a draft left untouched.
#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <memory>

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The number of characters a text field holds (none for other kinds):
    // an input typed in place takes no more.
    static constexpr int MaxLengthRole = Qt::UserRole + 40;
    // The record number of the values a row shows (0: the draft, or a row
    // of a dataset without record numbers).
    static constexpr int RecordRole = Qt::UserRole + 41;

    explicit DatasetModel(Dataset *dataset = nullptr, QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    // Shows only these fields in this order (titles default to the names);
    // an empty list shows every field. Unknown names are left out.
    void setColumns(const QStringList &fieldNames, const QStringList &titles = {});
    // Field number in the dataset of a column, -1 when out of range.
    int fieldOfColumn(int column) const;
    int columnOfField(const QString &name) const;

    // Rows kept in the cache (at least one block).
    void setCacheRows(int rows);
    // Drops the cache and starts over (after outside changes).
    void reload();

    // Shows a new row after the dataset's rows with these values (by field
    // number; missing or null: blank). The first value changed through
    // setData appends it to the dataset with those values and posts it.
    void setDraftRow(const QVariantList &values);
    // The draft's row, -1 while there is none.
    int draftRow() const;
    // Takes an untouched draft away; the dataset never held it.
    void dropDraftRow();

    // Makes the row's record current in the dataset (a grid's selection).
    bool setCurrentRow(int row);
    int rowOfRecNo(int recNo) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // How many rows were read from the dataset so far (tests of laziness).
    qint64 rowsFetched() const;

signals:
    // A value typed in place that the dataset did not take: the record held
    // elsewhere, a write that failed. The dataset's own message; the record
    // stays as it was.
    void writeRefused(const QString &message);

private:
    // Appends the draft with value in field and posts it.
    [[nodiscard]] bool postDraft(int field, const QVariant &value);

    struct Impl;
    std::unique_ptr<Impl> d;
};
