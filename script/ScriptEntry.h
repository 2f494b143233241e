#pragma once
// The entry points of the script engine: the document runner (a document
// file with its query, run and report), the formula evaluator of run-time
// forms, and the single way into the interpreter. Every call takes the host
// whose windows the run talks to; nothing is kept between calls, so runs
// nest (a script may start another document).
#include <QString>

class ScriptHost;

namespace ScriptEntry {

// Runs a document file. Mode 0 and 1 behave the same. False when the file
// is missing or nothing ran (comments, cancelled query).
bool RunFormFile(ScriptHost &host, const QString &fileName, int mode);
// Runs a processing section that leaves its result in "rez"; the text of
// "soobfrm" afterwards, trimmed, without line breaks. firstLine is the line
// of the processing file the section's text begins on, so that messages
// name the file's lines; 0 for a formula of no file.
QString RunFormula(ScriptHost &host, const QString &formula, int firstLine = 0);
// The same for callers that hand a value in: when number is not 0, label,
// a tab and the number are written into "SoobFrm" first; the result is
// also left in the variable "rezult_interp", and no progress is shown.
QString RunFormula(ScriptHost &host, const QString &formula, double number, const QString &label);
// Runs ScriptText: mode 0 silently, mode 1 in the step debugger.
void RunInterpreter(ScriptHost &host, int mode);

// The stamp line of "st_zag.sdc".
QString ReportStampLine();
// Print-job fields from the "ПЕЧАТЬ." statements of a report text.
void ApplyPrintDirectives(const QString &reportText);
// The text after key up to the next "#", trimmed of blanks and control
// characters; empty when the key is missing or no "#" follows it.
QString DirectiveValue(const QString &text, const QString &key);
// DirectiveValue, or fallback where the text holds no key at all.
QString DirectiveValueOr(const QString &text, const QString &key, const QString &fallback);

// Installs the document runner of the program (messages and questions in
// the common dialogs) behind the shell's RunFormFile.
void InstallDocumentRunner();

} // namespace ScriptEntry
