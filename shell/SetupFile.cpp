#include "SetupFile.h"

#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "platform/os/PathResolver.h"
#include "shell/ProcedureError.h"
#include "shell/TextProcedures.h"

#include <QFileInfo>

namespace {

QString readWholeText(const QString &fileName)
{
    try {
        return ReadTextFile(fileName);
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
        return QString();
    }
}

bool writeWholeText(const QString &fileName, const QString &text)
{
    try {
        return WriteTextFile(fileName, text);
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
        return false;
    }
}

} // namespace

QString LocalSetupFileName() { return QStringLiteral("setup.sdc"); }
QString SharedSetupFileName() { return DataPath + QStringLiteral("setup.sdc"); }

// The value runs from the first copy of the key to the next copy, so a
// value that holds another key's text cannot spoil that key.
QString SetupValueInText(const QString &text, const QString &key)
{
    if (key.isEmpty())
        return QString();
    const qsizetype p = text.indexOf(key);
    if (p < 0)
        return QString();
    const qsizetype from = p + key.size();
    const qsizetype q = text.indexOf(key, from);
    if (q < 0)
        return QString();
    return text.mid(from, q - from);
}

QString SetupTextWithValue(const QString &text, const QString &key, const QString &value)
{
    const qsizetype p = text.indexOf(key);
    if (key.isEmpty())
        return text;
    if (p < 0)
        return text + key + value + key;
    const QString head = text.left(p + key.size());
    const QString rest = text.mid(p + key.size());
    const qsizetype q = rest.indexOf(key);
    if (q < 0) {
        // A key that occurs once gets its closing copy; the text behind it
        // was never its value and stays.
        return head + value + key + rest;
    }
    // Blanks at both ends of the rest go; what follows the closing copy
    // stays as it was.
    const QString trimmed = AllTrim(rest);
    return head + value + trimmed.mid(trimmed.indexOf(key));
}

QString ReadSetupValueFrom(const QString &fileName, const QString &key)
{
    return SetupValueInText(readWholeText(fileName), key);
}

bool WriteSetupValueTo(const QString &fileName, const QString &key, const QString &value)
{
    const QString path = PathResolver::resolve(fileName);
    const bool present = QFileInfo(path).isFile();
    const QString old = present ? readWholeText(fileName) : QString();
    // A write that changes no value leaves the file as it is (the read
    // would otherwise add a line break at its end each time).
    if (present && old.count(key) >= 2 && SetupValueInText(old, key) == value)
        return true;
    return writeWholeText(fileName, SetupTextWithValue(old, key, value));
}

QString ReadSetupValue(const QString &key) { return ReadSetupValueFrom(LocalSetupFileName(), key); }

bool WriteSetupValue(const QString &key, const QString &value)
{
    return WriteSetupValueTo(LocalSetupFileName(), key, value);
}

namespace {
QString sharedOrLocal()
{
    const QString shared = SharedSetupFileName();
    if (!DataPath.isEmpty() && QFileInfo(PathResolver::resolve(shared)).isFile())
        return shared;
    return LocalSetupFileName();
}
} // namespace

QString ReadSharedSetupValue(const QString &key) { return ReadSetupValueFrom(sharedOrLocal(), key); }

bool WriteSharedSetupValue(const QString &key, const QString &value)
{
    return WriteSetupValueTo(sharedOrLocal(), key, value);
}
