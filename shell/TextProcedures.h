#pragma once
// Text primitives of the whole system. Callers rely on the exact behaviour
// at the edges: what counts as blank (AllTrim: code 32 only; IsBlank and
// TrimText: code 32 and below), the repeated replacement of ReplaceAll and a
// lone blank turning into the empty text. Positions count from 1; the
// pattern always comes before the text it is searched in.
#include "platform/os/TextCodec.h"

#include <QByteArray>
#include <QString>

bool IsBlank(const QString &text);
QString SpaceStr(int count);
QString CopyRange(const QString &text, int from, int to);
int LastPos(const QString &pattern, const QString &text);
int TailFromLast(const QString &pattern, const QString &text);
int CountOccurrences(const QString &pattern, const QString &text);
QString TrimText(const QString &text);
QString AllTrim(const QString &text);
// Code 32 off the end only, as fixed-width fields are padded.
QString TrimRight(const QString &text);
QString ReplaceAll(const QString &text, const QString &pattern, const QString &replacement);
// ReplaceAll with a bound: false, and nothing of the size built, when the
// result would pass limit characters (a script's text doubling itself).
bool ReplaceAllWithin(const QString &text, const QString &pattern, const QString &replacement, qsizetype limit,
                      QString *result);
// Mode 1 upper case, 2 lower case, 6 lower case with a capital first letter;
// any other mode leaves the text alone. A blank text gives the empty text.
QString ChangeCase(const QString &text, int mode);
bool HasNonNumeric(const QString &text);
QString PadRight(const QString &text, int length, const QString &fill);
QString PadLeft(const QString &text, int length, const QString &fill);

// How a text file is stored, so that a file read can be written back alike:
// its code page, the mark Windows editors put before UTF-8, and the bytes
// from code 26 on, which a read does not see.
struct TextFileForm {
    CodePage page = CodePage::Windows1251;
    bool mark = false;
    QByteArray afterEnd;
};

// The whole text of a file, every line followed by LineBreak; code 26 ends
// the file. A missing file shows "Файл <name> отсутствует" and gives the
// empty text; a file that cannot be read raises ProcedureError. Windows
// Cyrillic and UTF-8 files are both read.
QString ReadTextFile(const QString &fileName);
// The text ReadTextFile gives for these bytes; *form gets how they store it.
QString TextOfFileBytes(const QByteArray &bytes, TextFileForm *form = nullptr);
// The bytes of the text stored in the form; false, with *bad the first
// character the form's page cannot hold, when the text does not fit it.
bool FileBytesOfText(const QString &text, const TextFileForm &form, QByteArray *bytes, QChar *bad = nullptr);
// Writes exactly the text in Windows Cyrillic, replacing the file as a
// whole; raises ProcedureError when it cannot be written.
bool WriteTextFile(const QString &fileName, const QString &text);
