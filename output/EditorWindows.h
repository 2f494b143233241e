#pragma once
// The text editor and the table view as the rest of the program reaches
// them: registered window factories, the script host's launchers, and the
// windows of the same folder they open by class name.
class QWidget;

// Registers "TFormReda" and "TFormTabl" (built from EditorFile...) and
// points the script host's editor and table-view launchers at
// OpenTextEditor and ShowTableView. Called once at start-up.
void RegisterEditorWindows();

namespace EditorWindows {
// The print settings window "TFormPrnast", modally, when registered;
// nothing happens otherwise.
void OpenPrintSettings(QWidget *parent);
// The Excel export worker "TFormTabEx", when registered.
void RunExcelExport(QWidget *parent);
// The main window, when the program has one: parent of child windows.
QWidget *mainWindow();
// Shows a window as a child of the main window when there is one, else on
// its own.
void showAsChild(QWidget *window);
} // namespace EditorWindows
