#include "SetupFile.h"

#include "ProgramState.h"
#include "Seams.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QFileInfo>

namespace {

QString localFile() { return PathResolver::resolve(QStringLiteral("setup.sdc")); }

QString sharedFile()
{
    if (!DataPath.isEmpty()) {
        const QString p = PathResolver::resolve(DataPath + QStringLiteral("setup.sdc"));
        if (QFileInfo::exists(p))
            return p;
    }
    return localFile();
}

// The whole text, every line followed by LineBreak, as the text-file reader
// gives it.
QString readText(const QString &path)
{
    QByteArray bytes;
    if (!QFileInfo::exists(path)) {
        Seams::showMessage(QStringLiteral("Файл ") + QFileInfo(path).fileName() + QStringLiteral(" отсутствует"));
        return {};
    }
    QString error;
    if (!SafeFile::readAll(path, &bytes, &error)) {
        Seams::showMessage(QStringLiteral("Файл ") + QFileInfo(path).fileName() + QStringLiteral(" не читается"));
        return {};
    }
    const qsizetype eof = bytes.indexOf('\x1a');
    if (eof >= 0)
        bytes.truncate(eof);
    const QString text = decodeFileText(bytes);
    QString out;
    out.reserve(text.size() + 64);
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            out += line + LineBreak;
            line.clear();
        } else if (c == u'\r') {
            // Dropped unless it ends a line together with the line feed.
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        out += line + LineBreak;
    return out;
}

QString valueIn(const QString &text, const QString &key)
{
    const qsizetype p = text.indexOf(key);
    if (p < 0)
        return {};
    const qsizetype q = text.lastIndexOf(key);
    if (q == p)
        return {};
    return text.mid(p + key.size(), q - p - key.size());
}

QString allTrim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

QString trimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    return s.left(e);
}

void writeValue(const QString &path, const QString &key, const QString &value)
{
    const QString old = QFileInfo::exists(path) ? readText(path) : QString();
    QString text;
    const qsizetype p = old.indexOf(key);
    if (p < 0) {
        text = old + key + value + key;
    } else {
        const QString head = old.left(p + key.size());
        const QString rest = allTrim(old.mid(p + key.size()));
        const qsizetype closing = rest.indexOf(key);
        // A key that occurs once keeps the old text behind the new value.
        text = head + value + trimRight(closing >= 0 ? rest.mid(closing) : key + rest);
    }
    QString error;
    if (!SafeFile::writeAtomic(path, encodeText(text), &error))
        Seams::showMessage(QStringLiteral("Файл ") + QFileInfo(path).fileName() + QStringLiteral(" не записан: ") + error);
}

} // namespace

QString ReadSetupValue(const QString &key) { return valueIn(readText(localFile()), key); }

QString ReadSharedSetupValue(const QString &key) { return valueIn(readText(sharedFile()), key); }

void WriteSetupValue(const QString &key, const QString &value) { writeValue(localFile(), key, value); }

void WriteSharedSetupValue(const QString &key, const QString &value) { writeValue(sharedFile(), key, value); }
