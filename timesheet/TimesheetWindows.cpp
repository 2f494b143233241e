/*
 * Gives the shell's window registry a named factory for TFormNewTab.
 */
#include "timesheet/TimesheetWindows.h"

#include "shell/WindowRegistry.h"
#include "timesheet/TFormNewTab.h"

void RegisterTimesheetComputationWindows()
{
    // No window is built here; the lambda captures nothing, so it can outlive this call.
    WindowRegistry::registerWindow(QStringLiteral("TFormNewTab"),
                                   [](QWidget *mainWindow) -> QWidget * { return new TFormNewTab(mainWindow); });
}
