#pragma once
// The card-structure dictionary DANN_SK.DBF: one row per column of the
// personnel table DANN.DBF, the appointment history NAZN.DBF and the card
// section tables. Creates the dictionary and the tables at start-up, and
// restructures the shared tables after the dictionary was edited, keeping
// their data (TableRebuild.h).
//
// Row order counts: the rows of DANN.DBF first, in its column order, the
// row "FOTO" ending the card's fixed fields; then the rows of the section
// tables, grouped by table.
#include "platform/db/FieldKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Dataset;
class DbfTable;

inline const QString CardDictionaryTable = QStringLiteral("DANN_SK.DBF");
inline const QString PersonnelTable = QStringLiteral("DANN.DBF");
inline const QString AppointmentTable = QStringLiteral("NAZN.DBF");
inline const QString SalaryFieldsTable = QStringLiteral("DANN_SZ.DBF");
inline const QString CardScratchTable = QStringLiteral("DANN_N.DBF"); // working folder

// One row of the dictionary, texts as stored (trailing blanks dropped).
struct CardFieldRow
{
    QString file_n; // column name
    QString file_c; // Russian caption
    QString file_t; // C, S, N, F, D
    QString file_w; // width of C and S
    QString file_v; // display width in pixels
    QString file_s; // lookup table
    QString file_p; // default value
    QString nazn;   // "*": also in NAZN.DBF
    QString base;   // owning table
    QString vis;    // shown in the lists
    QString file_cu;
    QString file_ce;

    bool inPersonnelTable() const;
    bool inAppointmentHistory() const;
};

// The column definitions of the dictionary as the start-up creates it.
QString CardDictionaryColumnsText();
// The 52 rows a new dictionary receives.
QList<CardFieldRow> DefaultCardRows();

// Reads a dictionary in row order (deleted rows left out). nullopt and
// error when it cannot be opened.
std::optional<QList<CardFieldRow>> ReadCardDictionary(const QString &folder, const QString &name, QString *error);

// SQL type of a row ("CHARACTER(20)", "INTEGER", "FLOAT(12,2)", "DATE"),
// empty for a type that gives no column.
QString CardSqlType(const CardFieldRow &row);
// ", NAME TYPE" for each row with a column, the leading ", " dropped.
QString CardSqlColumnList(const QList<CardFieldRow> &rows);

// Field of a row as the restructuring defines it. false with error when
// the width is not a whole number; a row of another type gives no field
// (hasField false).
bool CardFieldDef(const CardFieldRow &row, FieldDef *field, bool *hasField, QString *error);
std::optional<FieldDefs> CardFieldDefs(const QList<CardFieldRow> &rows, QString *error);

// --- start-up steps (in the data folder, DataPath) ---
// Creates DANN_SK.DBF with its default rows when missing.
bool CreateCardDictionary();
// Creates DANN.DBF from the dictionary's rows of that base when missing.
bool CreatePersonnelTable();
// Creates NAZN.DBF from the rows marked "*" when missing.
bool CreateAppointmentHistory();

// Widens, on workstation "1", the columns that an older start-up created
// narrower than the card's inputs (TEL and TEL1 17, FOTO 50, the order
// number OSN 10), in the dictionary and in DANN.DBF and NAZN.DBF, through
// the rebuild that keeps the data. A table held elsewhere is left for the
// next start. True when something was widened.
bool WidenCardColumns();

// --- restructuring (settings window, card mode; workstation "1") ---
// Step 3: rows of DANN.DBF with a blank name are deleted; a name met twice
// (names compared trimmed and without regard to letter case, as the table
// stores them) ends the check with false and the name in duplicate.
bool CheckCardDictionary(QString *duplicate);
// The whole command: questions, checks, the rebuilds of DANN.DBF and
// NAZN.DBF and of the section tables, and "Конец преобразования".
void RestructureCardTables();

// --- procedures of the card-structure tab ---
bool IsCardFieldType(const QString &type);
// A click into a cell or leaving a column: a type other than C N F D S is
// emptied with the type message, a name is upper-cased. Only workstation
// "1" changes the dictionary.
void CheckCardCell(Dataset &dictionary, const QString &column);
// The values of the first field of a lookup table of the working folder,
// in table order; empty when it cannot be opened.
QStringList CardLookupValues(const QString &lookupTable);
// A double click on a "vis" or "nazn" cell: "*" and empty in turn.
void ToggleCardMark(Dataset &dictionary, const QString &column);
// Rows added and removed on the tab. Where a new row of base goes: after
// the last row of that base; for DANN.DBF after its leading rows (the fixed
// fields, FOTO and the user fields), so before the first row of another base.
int CardRowPlace(const QList<CardFieldRow> &rows, const QString &base);
// Whether the row is a fixed field of the card or the marker FOTO (the rows
// of DANN.DBF up to FOTO; every row of DANN.DBF when there is no FOTO): the
// program reads these columns by name, so they are never removed.
bool IsFixedCardRow(const QList<CardFieldRow> &rows, int row);
// Whether the tab may remove the dictionary's row: a row that is no fixed
// one, on workstation "1".
bool CardRowRemovable(const Dataset &dictionary, int row);
// The add command: a new row of the current row's section table, else of
// DANN.DBF, type "C" of 10 characters shown 100 pixels wide, in its place
// (CardRowPlace). A row going last is appended; one going between others
// has the table written anew, replaced only when complete, while no other
// workstation has it open. A row still without a name is gone to instead of
// adding another. The row to fill in, the table standing on it; -1 when
// nothing could be written (told, every row as it was).
int AddCardRow(DbfTable &dictionary);
// The delete command on the current row: a fixed row is refused with its
// reason, another goes after the delete confirmation. True when deleted.
bool DeleteCardRow(Dataset &dictionary);
// Closing the settings window: the first row with an empty name goes
// (unless the dictionary is being edited), then DANN_SK.DBF and TAB.DBF of
// the data folder are packed.
void DeleteFirstBlankCardRow(Dataset &dictionary);
void PackDictionaries();
