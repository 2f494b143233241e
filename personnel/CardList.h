#pragma once
// The card-file list without its window: the list queries of DANN.DBF, the
// captions, the appointment check of a row and the column layout save into
// the dictionary DANN_SK.DBF.
#include "shell/CardDictionary.h"
#include "shell/DataGrid.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariantMap>
#include <memory>

class Dataset;
class SqlQuery;

namespace CardList {

// The statement of a mode ("ka", "kao", "kag", "arx") with its parameters.
// sortField must be a column of DANN.DBF; anything else orders by FIO.
// "kao" is ordered by FIO; "kaoSorted" is the same list by sortField (the
// sort command).
struct Statement
{
    QString text;
    QVariantMap params;
};
Statement listStatement(const QString &mode, const QString &sortField, const QString &departmentCode,
                        const QString &groupCode, const QStringList &personnelColumns);

// Runs the list query in the data folder. nullptr and error on failure.
std::unique_ptr<SqlQuery> openList(const QString &mode, const QString &sortField, const QString &departmentCode,
                                   const QString &groupCode, QString *error);

// Column names of DANN.DBF in the data folder (empty when it cannot be read).
QStringList personnelColumns();

// The caption of the first activation.
QString listCaption(const QString &mode, int rows, const QString &departmentNames);
// The caption after a row change.
QString rowCaption(const QString &caption, const QString &lk, const QString &fio);
// The caption with the number before its first "чел." made rows: the count
// follows employees saved or removed through the card.
QString withRowCount(const QString &caption, int rows);

// Appointment check of the current row of list: when NAZN.DBF of the data
// folder has no row with this KOD, one is made from the row's values of the
// dictionary's columns marked "*". Returns whether a row was added.
[[nodiscard]] bool ensureAppointmentRow(const Dataset &list, const QList<CardFieldRow> &dictionary, QString *error = nullptr);

// The print copy "DANN_C.DBF" of the working folder: one column per DANN.DBF
// row of the dictionary, one row per row that list shows, in its order,
// NOM numbering them from 1. false with the engine's message on failure.
[[nodiscard]] bool buildPrintCopy(const QList<CardFieldRow> &dictionary, const Dataset &list, QString *error = nullptr);
// The same with one column per given row (in their order), whatever table
// the rows describe; each takes the first same-named column of list.
[[nodiscard]] bool buildPrintCopyOf(const QList<CardFieldRow> &rows, const Dataset &list, QString *error = nullptr);

// The first half of a list's print job over rows (in their order):
// PrintTableMode 1, their numeric fields, the column count and the print
// copy (buildPrintCopyOf). false, the engine's message shown, on failure.
[[nodiscard]] bool startPrintCopy(const QList<CardFieldRow> &rows, const Dataset &list);
// The job's texts once the copy stands: PrintTableFile "DANN_C.DBF", the
// filter's heading before the table (else the print title of caption) and
// nothing after it.
void setPrintTexts(const QString &caption);

// The marks a list row carries: dismissed (METKA "Y") and in the timesheet
// (MET_T "*"); none for a row the list cannot read.
struct RowMarks
{
    bool dismissed = false;
    bool timesheet = false;
};
RowMarks rowMarks(const Dataset &list, int row);

// A dictionary row as a printed column, as wide as the dictionary makes it.
GridColumn printColumn(const CardFieldRow &row);

// The photograph of a row's FOTO value in the data folder's FOTO folder
// ("EMPTY.BMP" for none); null when missing or unreadable.
QPixmap photograph(const QString &file);
// Shows that photograph in label, or clears it.
void showPhotograph(QLabel *label, const QString &file);

// The print title of a list caption: the organisation name, two blanks and
// the caption before the employee that the row change put behind "Т№".
QString printTitle(const QString &organisation, const QString &caption);

// The exact-filter condition "name = value" for a cell value of that field
// (text and dates in apostrophes, an apostrophe doubled).
QString exactCondition(const FieldDef &field, const QVariant &value);
// The exact condition of the list's cell at row in the field named field;
// empty when the row or the field is not there. The list stands on row.
QString exactConditionAt(Dataset &list, int row, const QString &field);
// The caption of a filtered list: the head up to the character after the
// first "-", the row count, " чел." and the tail.
QString filteredCaption(const QString &caption, int rows, const QString &tail);
// The conditions text with one more exact condition: "(c)" for the first,
// "(conditions) and (c)" after it.
QString addCondition(const QString &conditions, const QString &condition);
// The filter of the exact conditions under the filter dialog's expression:
// "(conditions) and (expression)", the conditions alone without one.
QString combinedFilter(const QString &conditions, const QString &expression);
// Hands the filter dialog the given dictionary rows (in their order):
// FilterFieldCount, names, titles, types ("F" goes as "N") and lookup tables.
void offerFilterFields(const QList<CardFieldRow> &rows);

// One grid column as the layout keeps it.
struct Column
{
    QString field;
    int width = 0;
    bool operator==(const Column &o) const = default;
};

enum class LayoutResult { Unchanged, Saved, Locked, Failed };

// Writes a changed column order and changed widths into the data folder's
// DANN_SK.DBF (only while nobody else holds it), using DANN_K.DBF of the
// working folder as the scratch table. The rows of the shown fixed fields
// move to the head in the grid's order with their new widths; hidden rows,
// the marker "FOTO", the user fields after it and the rows of other tables
// keep their order and values. Locked shows the two-line notice.
LayoutResult saveColumnLayout(const QList<Column> &present, const QList<Column> &snapshot, QString *error = nullptr);

} // namespace CardList
