#pragma once
// Program-wide state of the shell. Windows hand their inputs and answers to
// each other through these, as the system always has; everything else stays
// local to its window or unit. Set on the main thread only.
#include <QDate>
#include <QString>
#include <QStringList>

// Paths, period and interface (filled at start-up from "setup.sdc").
extern QString DataPath;          // data folder, ending with "\"
extern QString StationNumber;     // workstation number, trimmed
extern QString PeriodMonth;       // accounting month, two digits
extern QString PeriodYear;        // accounting year, four digits
extern QDate PeriodStart;         // first day of the accounting month
extern QDate StartDate;           // today, taken once at start-up
extern QString InterfaceLanguage; // "", "E" or "U"
extern QString InterfaceFontName;
extern int InterfaceFontSize;
extern int MainClientWidth;
extern int MainClientHeight;
extern QString LineBreak;         // carriage return and line feed
extern QString DateSeparatorText;
extern QString DepartmentGroupFilter;
extern QString BackupSetting;
extern QString ListSortField;
extern QString ComplexCalendarsMode;
extern QString VacancyAccountingMode;
extern QString SalaryMode;
extern QString SettingsLocked;
extern QString OrganisationTitle;
extern int FullWidth;
extern int FullHeight;

// Selectors and relay flags (the flags written through Relay, CommandRelay.h).
extern QString WorkMode;
extern int ChooserMode;
extern int ConfirmFlag;
extern int AddRequest;
extern int CopyRequest;
extern int EditRequest;
extern int IndexRequest;
extern int FindNextRequest;
extern int FilterRequest;
extern int ExactFilterRequest;
extern int CancelFilterRequest;
extern int PrintRequest;
extern int ExcelRequest;
extern int SaveWindowRequest;

// Dialogs, scripts and run-time forms.
extern QString DialogLine1;
extern QString DialogLine2;
extern QString DialogLine3;
extern QString DialogPicture;
extern int DialogAnswer;
extern QString ScriptText;
extern bool StepByStepRequested;
extern bool ShowScriptOutput;
extern QString FormLayoutFile;
extern QString FormFillFile;
extern QString FormProcessingFile;
extern QString FormTransitionFile;

// Start-up and main window.
extern QString CopyTableName; // shared table that "CopBas" copies
extern int FirstActivation;   // 1 until the first activation has run
extern int CardSheet1Saved;
extern int CardSheet2Saved;
extern int ArchiveMoveFlag;

// Common dialogs: password dialog and calculator.
extern int PasswordDialogState;   // 2 change mode (set by the opener); 1 exit pressed
extern QString PasswordBuffer;    // stored digest to verify against; the new one after a change
extern QString EnteredPassword;   // typed on "  Подтвердить  "
extern double CalcValue;          // accumulator
extern QString CalcDisplayText;
extern double CalcOperand;
extern QString CalcEntryText;
extern double CalcMemory;

// Script engine: shared by every run, nested runs included. The first two
// are read at every statement: hidden (the program is one executable), so
// that code built position-independent reads them directly, not through
// the table of addresses.
extern int InterpStopRequested [[gnu::visibility("hidden")]]; // 1: the running script stops after its statement
extern int InterpDebugMode [[gnu::visibility("hidden")]];     // 1 while a run is in the step debugger
extern QString ParamBuffer;       // parameter buffer of FIL_BUF / STR_BUF / BUF_PARAM
extern QString LastScriptResult;  // last value of the latest normally ended run

// Pack, empty and sort workers (TableWorkers): their last inputs.
extern QString PackTableName; // table handed to the pack worker, unchanged
extern int PackMode;          // 1 pack, 2 empty; 0 after a successful run
extern QString SortSource;    // table to sort, without extension
extern QString SortTarget;    // table receiving the rows; blank: the source
extern QString SortOrder;     // a field name, or an index expression with "+"

// Print job settings as stored in the print defaults. The document runner
// sets them from a report's print statements, the print settings window and
// the engine read them; the rest of the print job is declared with the
// engine (output/PrintJob.h).
extern QString PageOrientation;   // "P" portrait, "L" landscape
extern QString PrintCopies;
extern QString PrintLeftMargin;
extern QString PrintTopMargin;
extern QString PrintFontName;
extern QString PrintFontStyle;
extern QString PrintFontSize;
extern QString PrintSizeIncrement;
extern int PrintFontNameOn;
extern int PrintFontStyleOn;
extern int PrintFontSizeOn;
extern int PrintSizeIncrementOn;
extern int CompressColumns;
extern int PageNumbering;
extern QString LogoFile;

// Card-structure dictionary (CardDictionary): the card windows' flag that
// the dictionary has user fields after "FOTO"; the restructuring clears it.
extern int UserFieldsPresent;

// --- text editor, table view, filter ---
// Inputs of the text editor and the table view (EditorFile: the
// specification file of the table view too), set by their launchers.
extern QString EditorFile;
extern QString EditorFontName;
extern QString EditorFontSize;   // text; blank: the interface size
extern int EditorMode;           // 0 child, 1 top-level, 2 on top with print, 3 print at once
// Filter dialog: inputs of the caller, then its results.
extern QStringList FilterFieldNames;
extern QStringList FilterFieldTitles;
extern QStringList FilterFieldTypes;   // "C", "N", "D", "S"
extern QStringList FilterLookupTables; // reference table of an "S" field
extern int FilterFieldCount;
extern int FilterAccepted;
extern QString FilterExpression;
extern QString FilterText;
extern QString FilterHeading;

// --- settings window ---
extern int LogoOnLeft; // 1: the printouts' logo on the left ("!S2")

// --- timesheet window ---
extern qint64 TimesheetCurrentKod; // KOD of the timesheet window's current row
extern qint64 TimesheetRowKod;     // KOD handed to the row editor, recalculation, card
// The department view reads the chooser's ChosenDepartmentCodes.

// --- timesheet row editor ---
// The row editor reads TimesheetCurrentKod of the timesheet window.

// --- card-file list ---
extern int CurrentKod;                  // KOD of the list's current row

// --- departments and groups ---
// The departments chosen in the department chooser: B_KOD + BB_K + "/" per
// department, and their names (each followed by "/" when chosen by marks).
extern QString ChosenDepartmentCodes;
extern QString ChosenDepartmentNames;
// BB_K + "/" of the groups chosen last; the chooser's filter keeps using them.
extern QString ChosenGroupCodes;

// --- phone book and table browser ---
extern QString BrowserCurrentFile; // table browser: full path of the file last chosen in a file list
extern QString BrowserExactFilter; // table browser: conditions of the exact filter

// --- staff schedule ---
extern QString CardPositionCode; // kdol of the card's position, both ways of the chooser

// --- personnel card ---
// The card of an employee just added or copied by the card-file list: the
// card removes him again when it closes without any save. Kept apart from
// AddRequest, which stays the relayed "add".
extern int CardNewEmployee;
// Appointment dialog: its input date and its answer (0 none, 1 new
// appointment, 2 correction only, 3 abandon) with the order of a new one.
extern QDate CardAppointmentDate;
extern int AppointmentAction;
extern QString AppointmentOrderNumber;
extern QDate AppointmentOrderDate;
// Path of the attached document handed to the viewer.
extern QString CardAttachmentPath;
