/*
 * Gathers the registration calls of the shell, output, personnel and timesheet folders behind one
 * function. The script runner and the dictionaries come first, then the windows folder by folder.
 * Nothing here opens a window.
 */
#include "app/VelnorWindows.h"

#include "output/EditorWindows.h"
#include "output/PrintDefaults.h"
#include "output/TFormExTab.h"
#include "output/TFormOtc.h"
#include "personnel/TFormFilesDB.h"
#include "personnel/TFormTel.h"
#include "personnel/TFormPoOtd.h"
#include "personnel/TDannForm.h"
#include "personnel/TFormPoDol.h"
#include "personnel/TFormKart.h"
#include "personnel/TSpPolForm.h"
#include "personnel/TFormProba.h"
#include "personnel/TFormJDoc.h"
#include "personnel/TFormIzokl.h"
#include "script/ScriptEntry.h"
#include "shell/DictionarySteps.h"
#include "shell/TFormUstpro.h"
#include "shell/Startup.h"
#include "timesheet/TFormSpr.h"
#include "timesheet/TFormTabInd.h"
#include "timesheet/TFormTab.h"
#include "timesheet/TFormPrik.h"
#include "timesheet/TimesheetCorrection.h"
#include "timesheet/TimesheetWindows.h"


// A new window needs its header included above and its own call in this list. No call here reports
// a result, so the caller learns nothing about a registration that failed.
void RegisterVelnorWindows()
{
    // The start and closing scripts run through the script engine.
    ScriptEntry::InstallDocumentRunner();
    RegisterDictionaries();
    // Windows of the later folders register themselves here, one call each.

    // shell
    RegisterSettingsWindow();

    // output
    RegisterPrintOutput();
    RegisterEditorWindows();
    // This class and TFormOtc name the static method registerWindow, while the form classes below
    // use Register, so a search for one spelling misses the other.
    TFormExTab::registerWindow();
    TFormOtc::registerWindow();

    // forms

    // personnel
    TFormTel::Register();
    TFormFilesDB::Register();
    TFormPoOtd::Register();
    TDannForm::Register();
    TFormPoDol::Register();
    TFormKart::Register();
    TSpPolForm::Register();
    TFormProba::Register();
    TFormJDoc::Register();
    TFormIzokl::Register();

    // timesheet
    TFormSpr::Register();
    RegisterTimesheetComputationWindows();
    RegisterTimesheetRowEditor();
    TFormTab::Register();
    TFormPrik::Register();
    RegisterTimesheetCorrection();
}
