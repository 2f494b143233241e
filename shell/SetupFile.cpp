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

namespace {

// Where a key's value lies: its opening copy and the copy that closes it
// (-1 when there is none).
struct KeySpan {
    qsizetype open = -1;
    qsizetype close = -1;
};

bool isGap(QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }

// The file is a run of key, value, key, one after the other, with line
// breaks between. Walking it value by value finds a key only where it
// stands as a key: its three characters inside another value (a password
// digest, a scrambled name, a path) are not it, so neither a read nor a
// write lands there. Where the run breaks off (text that is no value, a
// key with one copy), the rest is searched as plain text: the first copy,
// then the next one, so a value that holds another key's text cannot
// spoil that key either.
KeySpan locateKey(const QString &text, const QString &key)
{
    constexpr qsizetype KeyLength = 3;
    const qsizetype n = text.size();
    qsizetype from = 0;
    if (key.size() == KeyLength) {
        for (qsizetype i = 0;;) {
            while (i < n && isGap(text.at(i)))
                ++i;
            if (i + KeyLength > n)
                return {};
            const QStringView copy = QStringView(text).mid(i, KeyLength);
            const qsizetype close = text.indexOf(copy, i + KeyLength);
            if (close < 0) {
                from = i;
                break;
            }
            if (copy == key)
                return {i, close};
            i = close + KeyLength;
        }
    }
    const qsizetype open = text.indexOf(key, from);
    if (open < 0)
        return {};
    return {open, text.indexOf(key, open + key.size())};
}

} // namespace

QString SetupValueInText(const QString &text, const QString &key)
{
    if (key.isEmpty())
        return QString();
    const KeySpan at = locateKey(text, key);
    if (at.close < 0)
        return QString();
    const qsizetype from = at.open + key.size();
    return text.mid(from, at.close - from);
}

QString SetupTextWithValue(const QString &text, const QString &key, const QString &value)
{
    if (key.isEmpty())
        return text;
    const KeySpan at = locateKey(text, key);
    if (at.open < 0)
        return text + key + value + key;
    const QString head = text.left(at.open + key.size());
    if (at.close < 0) {
        // A key that occurs once gets its closing copy; the text behind it
        // was never its value and stays.
        return head + value + key + text.mid(at.open + key.size());
    }
    // The old value goes, and blanks at the file's end; what follows the
    // closing copy stays as it was.
    return head + value + AllTrim(text.mid(at.close));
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
