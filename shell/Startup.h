#pragma once
// Program start: the program folder, the main window and its start-up
// steps, the message loop.
#include <QString>

class QApplication;

// The program folder: VELNOR_HOME, or ~/.local/share/velnor when unset.
QString ProgramFolder();

// Creates the main window, runs its start-up and the message loop; the
// exit code of the program.
int RunVelnor(QApplication &app);
