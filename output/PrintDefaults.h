#pragma once
// The stored print defaults "PRINTSET.DBF" of the working folder: 13 rows
// by position, a mark column "vkl" ("*" on) and a value column "znach".
//   1 font, 2 style, 3 size, 4 size increment, 5 fit columns, 6 -,
//   7 page numbers, 8 logo, 9 copies, 10 top indent (cm), 11 left indent
//   (cm), 12 orientation "P"/"L", 13 -.
#include <QList>
#include <QString>

struct PrintSetRow
{
    bool on = false; // "vkl" is "*"
    QString value;   // "znach", trimmed
};

inline const QString PrintSetTable = QStringLiteral("PRINTSET.DBF");
constexpr int PrintSetRowCount = 13;

// The rows in physical order; false with the table layer's message when the
// table is missing or unreadable.
bool ReadPrintSetRows(QList<PrintSetRow> *rows, QString *error);

// Rows 1 to 5, 7 and 9 to 12 into the print settings of the program-wide
// state. Rows the table lacks leave their settings as they are.
void ApplyPrintSetRows(const QList<PrintSetRow> &rows);

// The start-up step: reads the table into the settings; a failure is
// reported, leaves the settings as they were and returns false.
bool ReadPrintDefaults();

// Writes rows 1 to 5 and 7 to 12 from the first row on (6 and 13 are left
// alone); a table with fewer rows gets blank rows added first so that no
// row lands on another's place. false with a message on failure.
[[nodiscard]] bool WritePrintSetRows(const QList<PrintSetRow> &rows, QString *error);

// Installs the output folder's start-up step, windows and the print
// command's emptying of the column model (program start, tests).
void RegisterPrintOutput();
