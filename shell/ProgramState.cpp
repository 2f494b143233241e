#include "ProgramState.h"

QString DataPath;
QString StationNumber;
QString PeriodMonth;
QString PeriodYear;
QDate PeriodStart;
QDate StartDate;
QString InterfaceLanguage;
QString InterfaceFontName;
int InterfaceFontSize = 10;
int MainClientWidth = 0;
int MainClientHeight = 0;
QString LineBreak = QStringLiteral("\r\n");
QString DateSeparatorText = QStringLiteral(".");
QString DepartmentGroupFilter;
QString BackupSetting;
QString ListSortField;
QString ComplexCalendarsMode;
QString VacancyAccountingMode;
QString SalaryMode;
QString SettingsLocked;
QString OrganisationTitle;
int FullWidth = 0;
int FullHeight = 0;

QString WorkMode;
int ChooserMode = 0;

QString DialogLine1;
QString DialogLine2;
QString DialogLine3;
QString DialogPicture;
int DialogAnswer = 0;
QString ScriptText;
bool StepByStepRequested = false;
bool ShowScriptOutput = false;
QString FormLayoutFile;
QString FormFillFile;
QString FormProcessingFile;
QString FormTransitionFile;

QString CopyTableName;
int FirstActivation = 0;
int CardSheet1Saved = 0;
int CardSheet2Saved = 0;

// Common dialogs: password dialog and calculator.
int PasswordDialogState = 0;
QString PasswordBuffer;
QString EnteredPassword;
double CalcValue = 0;
QString CalcDisplayText = QStringLiteral("0");
double CalcOperand = 0;
QString CalcEntryText = QStringLiteral("0");
double CalcMemory = 0;
// Script engine
int InterpStopRequested = 0;
int InterpDebugMode = 0;
QString ParamBuffer;
QString LastScriptResult;

// Pack, empty and sort workers (TableWorkers).
QString PackTableName;
int PackMode = 0;
QString SortSource;
QString SortTarget;
QString SortOrder;

// Print job settings (the rest of the job lives with the print engine).
QString PageOrientation = QStringLiteral("P");
QString PrintCopies = QStringLiteral("1");
QString PrintLeftMargin = QStringLiteral("0");
QString PrintTopMargin = QStringLiteral("0");
QString PrintFontName;
QString PrintFontStyle;
QString PrintFontSize;
QString PrintSizeIncrement;
int PrintFontNameOn = 0;
int PrintFontStyleOn = 0;
int PrintFontSizeOn = 0;
int PrintSizeIncrementOn = 0;
int CompressColumns = 0;
int PageNumbering = 0;
QString LogoFile;

// Card-structure dictionary (CardDictionary).
int UserFieldsPresent = 0;

// --- print settings, Word and Excel output ---



// --- text editor, table view, filter ---
QString EditorFile;
QString EditorFontName;
QString EditorFontSize;
int EditorMode = 0;
QStringList FilterFieldNames;
QStringList FilterFieldTitles;
QStringList FilterFieldTypes;
QStringList FilterLookupTables;
int FilterFieldCount = 0;
int FilterAccepted = 0;
QString FilterExpression;
QString FilterText;
QString FilterHeading;


// --- Excel import and report list ---



// --- settings window ---
int LogoOnLeft = 0;



// --- timesheet computation ---



// --- holidays, calendars and norms ---



// --- run-time forms ---



// --- Word fill-in ---

// --- timesheet window ---
qint64 TimesheetCurrentKod = 0;
qint64 TimesheetRowKod = 0;



// --- timesheet row editor ---
// The row editor reads TimesheetCurrentKod of the timesheet window.



// --- card-file list ---
int CurrentKod = 0;



// --- departments and groups ---
QString ChosenDepartmentCodes;
QString ChosenDepartmentNames;
QString ChosenGroupCodes;



// --- phone book and table browser ---
QString BrowserCurrentFile;
QString BrowserExactFilter;

// --- staff schedule ---
QString CardPositionCode;



// --- adding and archiving employees ---



// --- personnel card ---
int CardNewEmployee = 0;
QDate CardAppointmentDate;
int AppointmentAction = 0;
QString AppointmentOrderNumber;
QDate AppointmentOrderDate;
QString CardAttachmentPath;
