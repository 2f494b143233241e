#pragma once
// Front end of the interpreter: module inclusion, the cut of a script text
// into "#"-statements and the formatting of one statement into tokens.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ScriptSource {

// Appends the module files named after "@МОДУЛИ" (looked up in
// dataPath + "DOCUM\FRMZ\") to the text. Missing modules are skipped.
void includeModules(QString &text, const QString &dataPath);

struct Split
{
    QStringList statements; // trimmed, "'" as the quote code, comments removed
    QStringList listing;    // the statements as written, for the debugger
    QList<int> lines;       // the line of the text each statement begins on, from 1
    bool ok = true;
    QString line1, line2;   // the message when the block comments do not close
};
Split splitStatements(const QString &text);

// Formatted token text of one statement: upper case outside strings,
// operators as their codes, blanks between the tokens.
QString formatStatement(const QString &statement);

// Where the lines of a text to run stand in the file the user wrote: a
// section of a form's processing file starts below the file's first line,
// a document loses the lines of its block comments before the run.
struct FileLines
{
    QString text;      // the text handed to the interpreter, before its modules
    int firstLine = 1; // the file's line of the text's first line
    // From the text line after .first on, .second more lines of the file.
    QList<QPair<int, int>> removed;
    // The file's line of line n of the text, from 1.
    int fileLine(int textLine) const;
};

// Block comments of a document file, removed before the run. False, with
// the two message lines, when the markers do not pair up. The lines they
// took are added to lines when given.
bool removeBlockComments(QString &text, QString *line1, QString *line2, FileLines *lines = nullptr);

// The entry points say where the text they hand to the interpreter comes
// from; a run asks for the lines of its text, which it has when its text
// begins with the text said (its modules appended after it).
void setFileLines(FileLines lines);
std::optional<FileLines> fileLinesOf(const QString &text);

// The line of the file the user wrote that each statement of a split text
// begins on: of the document or the form's processing file, or of the
// module it was taken from; the statement's own number for a text that
// comes from no file.
std::vector<int> statementFileLines(const Split &split, const std::optional<FileLines> &file);

} // namespace ScriptSource
