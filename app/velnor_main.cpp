#include "output/PrintDefaults.h"
#include "personnel/TDannForm.h"
#include "script/ScriptEntry.h"
#include "shell/DictionarySteps.h"
#include "shell/TFormUstpro.h"
#include "shell/Startup.h"
#include "timesheet/TFormSpr.h"
#include "timesheet/TimesheetWindows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The start and closing scripts run through the script engine.
    ScriptEntry::InstallDocumentRunner();
    RegisterDictionaries();
    // Windows of the later folders register themselves here, one call each.

    // shell
    RegisterSettingsWindow();

    // output
    RegisterPrintOutput();

    // forms

    // personnel
    TDannForm::Register();

    // timesheet
    TFormSpr::Register();
    RegisterTimesheetComputationWindows();

    return RunVelnor(app);
}
