#pragma once
// Program start and stop: the program folder, the start-up sequence of the
// main window, its first activation and its closing steps.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class QApplication;

// The program folder: VELNOR_HOME, or ~/.local/share/velnor when unset.
QString ProgramFolderPath();
// The data folder a new settings file points at.
QString DefaultDataPath();

// Creates the main window, runs its start-up and the message loop; the
// exit code of the program.
int RunVelnor(QApplication &app);

// The engine check: our table layer is part of the program, so it always
// answers; the four lines describe it.
bool GetBdeVersionInfo(QStringList *lines);

// Steps whose work belongs to windows of later folders (the card and
// timesheet dictionaries, the print defaults). Each folder installs its own
// at program start; a step nobody installed is skipped.
namespace StartupSteps {
inline const QString PrintDefaults = QStringLiteral("PrintDefaults");           // PRINTSET.DBF
inline const QString CardDictionary = QStringLiteral("CardDictionary");         // DANN_SK.DBF, DANN.DBF
inline const QString AppointmentHistory = QStringLiteral("AppointmentHistory"); // NAZN.DBF
inline const QString TimesheetDictionary = QStringLiteral("TimesheetDictionary"); // TAB.DBF
inline const QString YearNorms = QStringLiteral("YearNorms"); // current year's row of a new PROD.DBF
void install(const QString &name, std::function<void()> step);
void remove(const QString &name);
bool run(const QString &name);
} // namespace StartupSteps

// The default settings file text: organisation name, period, font, sort
// column, data folder and workstation.
QString DefaultSetupText(const QDate &today);

// Automatic backup by the setting "5%&" (weekday flags, last date, folder).
// Copies "*.dbf" and "*.sdc" of the source folder; returns the new setting
// when a backup was made, the old one otherwise. failed tells that one was
// due but could not be made.
QString RunAutomaticBackup(const QString &setting, const QDate &today, const QString &sourceFolder,
                           bool *failed = nullptr);

// Full years from start to today, counting by months only; 0 for a start
// after today or an empty one.
int FullYearsSince(const QDate &start, const QDate &today);
