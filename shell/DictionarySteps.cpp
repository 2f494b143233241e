/*
 * Installs three start-up callbacks, for the card dictionary, the appointment history and the
 * timesheet dictionary; the last two call their create procedure before the one that widens.
 */
#include "shell/DictionarySteps.h"

#include "shell/CardDictionary.h"
#include "shell/Startup.h"
#include "shell/TimesheetDictionary.h"

void RegisterDictionaries()
{
    StartupSteps::install(StartupSteps::CardDictionary, [] {
        CreateCardDictionary();
        CreatePersonnelTable();
    });
    StartupSteps::install(StartupSteps::AppointmentHistory, [] {
        CreateAppointmentHistory();
        WidenCardColumns();
    });
    StartupSteps::install(StartupSteps::TimesheetDictionary, [] {
        CreateTimesheetDictionary();
        WidenTimesheetDictionary();
    });
}
