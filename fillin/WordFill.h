#pragma once
// The instruction file "main.txt" and its run: line 1 names the template,
// every further line is one instruction carried out on the new document.
#include <QString>
#include <QStringList>

namespace WordFill {

enum class LineKind { Picture, DeleteRows, DeleteColumns, Marker, NewRow, Replacement, Ignored };

struct Instruction
{
    LineKind kind = LineKind::Ignored;
    // Picture: file, text, and the four numbers as written.
    QString file;
    QString text;
    QStringList fields;
    // Row and column deletion: the numbers as written.
    QStringList numbers;
    // Marker text.
    QString marker;
    // New row: the cell texts ("\v" for a line break), a text after the
    // last "@" dropped.
    QStringList cells;
    // Replacement.
    QString name;
    QString value;
};

// Recognises one instruction line by the first rule that fits.
Instruction readInstruction(const QString &line);

struct Result
{
    enum Status {
        NoFile,        // no "main.txt": nothing happens
        Unreadable,    // "main.txt" cannot be read
        NotInstructions, // line 1 does not name a template
        NoTemplate,    // the template cannot be opened
        NotSaved,      // the document could not be written
        Done,
    };
    Status status = NoFile;
    QString mainPath;
    QString templatePath;
    QString documentPath;
    QStringList problems; // "Строка N: ..." of instructions that failed
    QString message;      // for the person, empty when there is none
};

// Reads "main.txt" of the folder and writes the filled document into
// outputFolder under a new name, never over an existing file.
Result fillFromFolder(const QString &folder, const QString &outputFolder);

} // namespace WordFill
