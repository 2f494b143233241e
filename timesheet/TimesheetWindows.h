#pragma once
// Registers the timesheet computation's windows with the shell's window
// registry (the main window's "Создать" and "TabViz" ask for them).
void RegisterTimesheetComputationWindows();
