#pragma once
// Front end of the interpreter: module inclusion, the cut of a script text
// into "#"-statements and the formatting of one statement into tokens.
#include <QString>
#include <QStringList>

namespace ScriptSource {

// Appends the module files named after "@МОДУЛИ" (looked up in
// dataPath + "DOCUM\FRMZ\") to the text. Missing modules are skipped.
void includeModules(QString &text, const QString &dataPath);

struct Split
{
    QStringList statements; // trimmed, "'" as the quote code, comments removed
    QStringList listing;    // the statements as written, for the debugger
    bool ok = true;
    QString line1, line2;   // the message when the block comments do not close
};
Split splitStatements(const QString &text);

// Formatted token text of one statement: upper case outside strings,
// operators as their codes, blanks between the tokens.
QString formatStatement(const QString &statement);

// Block comments of a document file, removed before the run. False, with
// the two message lines, when the markers do not pair up.
bool removeBlockComments(QString &text, QString *line1, QString *line2);

} // namespace ScriptSource
