#include "SetupFile.h"

#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QFileInfo>

namespace {

// Whole-text reading and writing with the rules of the shared text
// procedures: every line comes back followed by a line break, a lone
// carriage return is dropped, code 26 ends the file; a write adds nothing.
// (Kept here until the shared text procedures can be linked.)
QString readWholeText(const QString &fileName)
{
    const QString path = PathResolver::resolve(fileName);
    QByteArray bytes;
    if (!QFileInfo(path).isFile() || !SafeFile::readAll(path, &bytes)) {
        Seams::showMessage(QStringLiteral("Файл ") + fileName + QStringLiteral(" отсутствует"));
        return QString();
    }
    const int eof = bytes.indexOf('\x1a');
    if (eof >= 0)
        bytes.truncate(eof);
    const QString text = decodeFileText(bytes);
    QString result;
    result.reserve(text.size() + 16);
    QString line;
    bool pending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            result += line;
            result += LineBreak;
            line.clear();
            pending = false;
        } else if (c == u'\r') {
            // only the carriage return of a CR LF pair ends a line
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending) {
        result += line;
        result += LineBreak;
    }
    return result;
}

bool writeWholeText(const QString &fileName, const QString &text)
{
    const QString path = PathResolver::resolve(fileName);
    QString error;
    if (!SafeFile::writeAtomic(path, encodeText(text), &error)) {
        Seams::showMessage(QStringLiteral("Ошибка записи файла ") + fileName);
        return false;
    }
    return true;
}

// Blanks (code 32 only) dropped at the end.
QString dropTrailingBlanks(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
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
    return head + value + dropTrailingBlanks(rest.mid(q));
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
