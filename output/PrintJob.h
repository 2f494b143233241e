#pragma once
// The print job: the one program-wide record every printed document passes
// through, and the reader of its output directive lines.
//
// A producer (editor, table view, run-time form, list window) fills the job
// and opens the print settings window, which hands it to the print engine,
// the preview, Word or Excel. The job is either a list of directive lines
// (blocks "@ТЕКСТ", "@ТАБЛИЦА", "@РАМКА", "@РИСУНОК", "@ВТОРОЙ ЭКЗЕМПЛЯР"
// with settings and marks inside the text) or a column model over a table.
//
// Positions and sizes inside the lines are logical page units; one
// centimetre of indent is 45 units. Every output lays them out on the
// preview's page, 1120 x 1628 units in portrait and 1528 x 1120 in
// landscape, which a printer scales to its paper (PrintEngine.h).
#include <QList>
#include <QString>
#include <QStringList>

#include "shell/ProgramState.h"

class DbfTable;

// --- the print job record (program-wide; main thread only) ---
extern QStringList PrintLines;   // one element per block
extern int PrintLinesReady;      // 1: the producer wrote PrintLines itself
extern int PrintTableMode;       // 1: the job holds a table
extern QString PrintTableFile;   // table of a column-model job; the table being printed
extern QString PrintTextBefore;
extern QString PrintTextAfter;

// Master column model of a grid, one entry per visible column.
extern QStringList PrintFieldNames;
extern QStringList PrintTitles;
extern QList<int> PrintWidths;       // grid units
extern QStringList PrintStyleCodes;  // "J" bold, "N" italic, "P" bold italic, "" normal
extern QStringList PrintFontNames;
extern QList<int> PrintFontSizes;
extern int PrintColumnCount;
extern QString PrintTitleFontName;
extern int PrintTitleFontStyle;      // 0 none, 1 bold, 2 italic, 3 bold italic
extern int PrintTitleFontSize;

// Working copy of the column model the layout uses.
extern QStringList PrintWorkFieldNames;
extern QStringList PrintWorkTitles;
extern QList<int> PrintWorkWidths;
extern QStringList PrintWorkStyleCodes;
extern QStringList PrintWorkFontNames;
extern QList<int> PrintWorkFontSizes;
extern QString PrintHeaderFontName;
extern int PrintHeaderFontStyle;     // 0 none, 1 bold, 2 italic, 3 bold italic
extern int PrintHeaderFontSize;

extern QString PrintTotals;          // label column, summed columns, optionally "ОБЩИЕ"
extern QString PrintNumericFields;   // "KOD,LK," : columns printed as integers

// Settings as stored in the print defaults: PageOrientation, PrintCopies,
// margins, fonts with their "On" marks, CompressColumns, PageNumbering and
// LogoFile and LogoOnLeft are program-wide state of the shell (shell/ProgramState.h).
extern int PrintLogoOn;

// Settings as applied for one print.
extern int PrintFromPage;            // 0 or 1: from the start
extern int PrintToPage;              // 0: to the end
extern int PrintLeftIndentCm;
extern int PrintTopIndentCm;
extern int PrintSizeAdd;
extern QString PrintFixedFontName;   // empty: not fixed
extern QString PrintFixedFontStyle;  // style name; empty: not fixed
extern int PrintFixedFontSize;       // 0: not fixed
extern int PreviewPageWidth;         // 1120 portrait, 1528 landscape
extern int PreviewPageHeight;        // 1628 portrait, 1120 landscape
extern int PreviewPrintRequest;      // the preview asks for a print after it closed

// Layout state of the engine and the preview (device units).
extern int PrintOriginX;
extern int PrintOriginY;
extern int SecondCopyOffset;

// Puts every field of the record back to its start value (program start,
// tests).
void ResetPrintJob();
// Empties the six lists of the master column model (PrintFieldNames ...
// PrintFontSizes), or of its working copy.
void ClearPrintColumns();
void ClearPrintWorkColumns();

namespace PrintDirectives {

// Block keywords and marks.
inline const QString TextKey = QStringLiteral("@ТЕКСТ");
inline const QString TableKey = QStringLiteral("@ТАБЛИЦА");
inline const QString FrameKey = QStringLiteral("@РАМКА");
inline const QString PictureKey = QStringLiteral("@РИСУНОК");
inline const QString SecondCopyKey = QStringLiteral("@ВТОРОЙ ЭКЗЕМПЛЯР");
inline const QString PageBreakMark = QStringLiteral("ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ");
inline const QString SpecKey = QStringLiteral("@ВЫХОДНОЙ ФАЙЛ.");
inline const QString GrandTotalsWord = QStringLiteral("ОБЩИЕ");

// Inline setting keys.
inline const QString TableFontNameKey = QStringLiteral("ШРИФТ ТАБЛИЦЫ.НАЗВАНИЕ.");
inline const QString TableFontStyleKey = QStringLiteral("ШРИФТ ТАБЛИЦЫ.СТИЛЬ.");
inline const QString TableFontSizeKey = QStringLiteral("ШРИФТ ТАБЛИЦЫ.РАЗМЕР.");
inline const QString HeaderFontNameKey = QStringLiteral("ШРИФТ ЗАГОЛОВКА ТАБЛИЦЫ.НАЗВАНИЕ.");
inline const QString HeaderFontStyleKey = QStringLiteral("ШРИФТ ЗАГОЛОВКА ТАБЛИЦЫ.СТИЛЬ.");
inline const QString HeaderFontSizeKey = QStringLiteral("ШРИФТ ЗАГОЛОВКА ТАБЛИЦЫ.РАЗМЕР.");
inline const QString TableXKey = QStringLiteral("КООРДИНАТА ТАБЛИЦЫ.X.");
inline const QString TableYKey = QStringLiteral("КООРДИНАТА ТАБЛИЦЫ.Y.");
inline const QString BlockXKey = QStringLiteral("КООРДИНАТА.X.");
inline const QString BlockYKey = QStringLiteral("КООРДИНАТА.Y.");
inline const QString LineFontNameKey = QStringLiteral("ШРИФТ.НАЗВАНИЕ.");
inline const QString LineFontStyleKey = QStringLiteral("ШРИФТ.СТИЛЬ.");
inline const QString LineFontSizeKey = QStringLiteral("ШРИФТ.РАЗМЕР.");

enum class Block { SecondCopy, Text, Table, Frame, Picture };

// The blocks an element belongs to, in the order they are handled: second
// copy, text, table, frame, picture. Empty for an element without any
// keyword (it is ignored).
QList<Block> blocksOf(const QString &element);

// One inline setting KEY[value]: finds the first occurrence of the key;
// the token runs from the key to the first "]" after it; the value is the
// token after its first "[", trimmed; every occurrence of the token is
// removed from text. found is false when the key does not occur (nothing
// changes). A setting without "]" stays in the text and reads as empty.
struct Setting
{
    bool found = false;
    QString value;
};
Setting readSetting(QString &text, const QString &key);

// Style names of the settings: "Нормальный" 0, "Полужирный" 1,
// "Наклонный" 2, "Полужир.Наклон." 3; -1 for any other text.
int styleNumberOfName(const QString &name);
// Codes of the column lists: "" 0, "J" 1, "N" 2, "P" 3; -1 for any other.
int styleNumberOfCode(const QString &code);
QString styleCodeOfNumber(int style);

// Opens the job's table PrintTableFile of the working folder into table and
// gives the field of each of the first columns names of PrintWorkFieldNames
// (a name beyond the list is empty). A table that does not open or a name it
// lacks raises ProcedureError.
QList<int> openJobTable(DbfTable &table, int columns);

// The text of a text block split into lines: CR LF (or a lone LF) and "^"
// end a line. An empty text is one empty line; a final line break does not
// add an empty line.
QStringList splitLines(const QString &text);

// Replaces the text functions "СУММА_ПРОПИСЬЮ(amount, kopecks, case,
// language, width)" and then "СУММА_ФОРМАТ(number)" until none is left. A
// call without both parentheses or with fewer than five arguments is left as
// it stands (the loop ends there). The line width of the amount in words is
// the argument times widthFactor (Word counts it ten times wider).
QString replaceTextFunctions(const QString &text, int widthFactor = 1);

// A table specification ("@ВЫХОДНОЙ ФАЙЛ." ... sections).
struct TableSpec
{
    QString tableFile;
    QStringList fields;
    QStringList titles;
    QList<int> widths;
    QStringList fontNames;
    QStringList styleCodes;
    QList<int> fontSizes;
    QString totals;          // "" when "@ИТОГИ." is absent
    QString integerColumns;  // "" when "@ЦЕЛЫЕ КОЛОНКИ." is absent
};
bool isTableSpec(const QString &tableText);
// The text of a section: from the end of the key to the next "@"; empty
// when the key is missing or no "@" follows.
QString sectionText(const QString &text, const QString &key);
// The same trimmed.
QString sectionValue(const QString &text, const QString &key);
// Comma list, items trimmed; an empty value gives one empty item.
QStringList commaList(const QString &value);
// Reads a specification; a width or size that is no integer raises
// ProcedureError.
TableSpec parseTableSpec(const QString &tableText);
// Puts a specification into the job: the six working lists, PrintTotals,
// PrintNumericFields (the integer columns upper-cased and a comma appended)
// and PrintTableFile.
void applyTableSpec(const TableSpec &spec);

// How many leading columns name the rows: the run of number and name
// fields at the start (KOD, NOM, LK, FAM, IM, OT, FIO). A print wider than
// its page repeats them at the start of every band of columns, Word at the
// start of every further block, so that each part reads by itself.
int rowNameColumns(const QStringList &fieldNames);

// The first table of directive lines as the Excel export takes it: the
// table block's text (a table name or a specification) and the text blocks
// before it and after it (up to the next table), without their keyword and
// without the settings of the next table. Empty table when there is none.
struct LinesTable
{
    QString table;
    QString before;
    QString after;
};
LinesTable firstTableOfLines(const QStringList &lines);

// Frame "@РАМКА[left, top, width, height]" and picture
// "@РИСУНОК[left, top, width, height, file]", logical units.
struct BoxSpec
{
    int left = 0, top = 0, width = 0, height = 0;
    QString file;
};
BoxSpec parseBox(const QString &element, const QString &keyword);

} // namespace PrintDirectives
