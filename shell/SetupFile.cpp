#include "SetupFile.h"

#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/ProcedureError.h"
#include "shell/TextProcedures.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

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

} // namespace

QString LocalSetupFileName() { return QStringLiteral("setup.sdc"); }
QString SharedSetupFileName() { return DataPath + QStringLiteral("setup.sdc"); }

namespace {

constexpr qsizetype KeyLength = 3;

// A key standing as a key: its opening copy and the copy that closes it.
struct KeySpan {
    qsizetype open = -1;
    qsizetype close = -1;
};

bool isGap(QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }

// Keys are letters, digits and punctuation: three characters holding a
// blank, a line break or a control character are no key.
bool canBeKey(QStringView copy)
{
    for (QChar c : copy)
        if (c.unicode() <= 32)
            return false;
    return true;
}

// The file is a run of key, value, key, one after the other, with line
// breaks between. Walking it value by value finds a key only where it
// stands as a key: its three characters inside a value (a password digest,
// a scrambled name, a path) are not it. Where the run breaks off (text that
// is no value, a key with no closing copy) the walk steps on one character
// at a time until three characters have a later copy again, so such text
// never makes the rest of the file plain text.
QList<KeySpan> keySpans(const QString &text)
{
    QList<KeySpan> spans;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + KeyLength <= n;) {
        const QStringView copy = QStringView(text).mid(i, KeyLength);
        const qsizetype close = isGap(text.at(i)) || !canBeKey(copy) ? -1 : text.indexOf(copy, i + KeyLength);
        if (close < 0) {
            ++i;
            continue;
        }
        spans.append({i, close});
        i = close + KeyLength;
    }
    return spans;
}

QString valueOf(const QString &text, const KeySpan &at)
{
    return text.mid(at.open + KeyLength, at.close - at.open - KeyLength);
}

// Where the key's value lies (its first pair of copies), and, when it has
// none, where it stands with no closing copy (-1 when nowhere).
struct KeyPlace {
    KeySpan span;
    qsizetype single = -1;
};

KeyPlace placeOf(const QString &text, const QString &key)
{
    KeyPlace place;
    const QList<KeySpan> spans = keySpans(text);
    for (const KeySpan &s : spans)
        if (QStringView(text).mid(s.open, KeyLength) == key) {
            place.span = s;
            return place;
        }
    // A copy outside every value is one the walk stepped over.
    for (qsizetype p = text.indexOf(key); p >= 0; p = text.indexOf(key, p + 1)) {
        bool inside = false;
        for (const KeySpan &s : spans)
            inside = inside || (p >= s.open && p < s.close + KeyLength);
        if (!inside) {
            place.single = p;
            break;
        }
    }
    return place;
}

// A value as the read gives it back: line breaks are read as LineBreak.
QString asRead(const QString &value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString out = value;
    out.remove(u'\r');
    return out.replace(u'\n', LineBreak.isEmpty() ? QStringLiteral("\r\n") : LineBreak);
}

// The texts a write may leave, in the order they are preferred: the value
// replaced where it stands (the file's trailing blanks dropped, or kept);
// for a key with no value, a fresh key and value at the end, or the value
// and a closing copy behind the key's single copy. Last comes the key and
// value at the file's start (the old ones taken out): text that is no value
// pairs only with copies behind it, and nothing new stands behind it.
QStringList textsWithValue(const QString &text, const QString &key, const QString &value)
{
    const QString fresh = key + value + key;
    const KeyPlace at = placeOf(text, key);
    if (at.span.open >= 0) {
        const QString head = text.left(at.span.open + KeyLength) + value;
        const QString rest = text.mid(at.span.close);
        return {head + AllTrim(rest), head + rest,
                fresh + text.left(at.span.open) + text.mid(at.span.close + KeyLength)};
    }
    QStringList texts{text + fresh};
    if (at.single >= 0)
        texts << text.left(at.single + KeyLength) + value + key + text.mid(at.single + KeyLength);
    texts << fresh + text;
    return texts;
}

// The text a write leaves: the first whose keys read as before but for
// this one, which reads the new value. stored maps a text to the text the
// next read gets from what is stored (none when it cannot be stored).
// None when no text keeps every other key.
std::optional<QString> textWithValue(const QString &text, const QString &key, const QString &value,
                                     const std::function<std::optional<QString>(const QString &)> &stored)
{
    QMap<QString, QString> expected = SetupValuesInText(text);
    expected.insert(key, value);
    for (const QString &candidate : textsWithValue(text, key, value)) {
        const std::optional<QString> back = stored(candidate);
        if (back && SetupValuesInText(*back) == expected)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

QMap<QString, QString> SetupValuesInText(const QString &text)
{
    QMap<QString, QString> values;
    for (const KeySpan &s : keySpans(text)) {
        const QString key = text.mid(s.open, KeyLength);
        if (!values.contains(key))
            values.insert(key, valueOf(text, s));
    }
    return values;
}

QString SetupValueInText(const QString &text, const QString &key)
{
    if (key.size() != KeyLength)
        return QString();
    const KeyPlace at = placeOf(text, key);
    return at.span.open < 0 ? QString() : valueOf(text, at.span);
}

QString SetupTextWithValue(const QString &text, const QString &key, const QString &value, bool *ok)
{
    const std::optional<QString> out =
        key.size() != KeyLength || value.contains(key)
            ? std::nullopt
            : textWithValue(text, key, asRead(value), [](const QString &t) { return std::optional<QString>(t); });
    if (ok)
        *ok = out.has_value();
    return out.value_or(text);
}

QString ReadSetupValueFrom(const QString &fileName, const QString &key)
{
    return SetupValueInText(readWholeText(fileName), key);
}

bool SetupBytesWithValue(const QByteArray &bytes, const QString &key, const QString &value, QByteArray *out,
                         QString *refusal)
{
    TextFileForm form;
    const QString old = TextOfFileBytes(bytes, &form);
    const QString stored = asRead(value);
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    // A write that changes no value leaves the file as it is (the read
    // would otherwise add a line break at its end each time).
    const KeyPlace at = placeOf(old, key);
    if (at.span.open >= 0 && valueOf(old, at.span) == stored) {
        *out = bytes;
        return true;
    }
    QChar bad;
    QByteArray checked;
    if (!FileBytesOfText(stored, form, &checked, &bad))
        return refuse(QStringLiteral("знака «") + bad + QStringLiteral("» нет в кодировке ") + codePageName(form.page));
    if (key.size() != KeyLength)
        return refuse(QStringLiteral("ключ должен состоять из трёх знаков"));
    if (stored.contains(key) || stored.contains(QChar(26)))
        return refuse(QStringLiteral("значение содержит сам ключ или знак конца файла"));
    // What the next read will find: the bytes as stored, read back.
    const std::optional<QString> text = textWithValue(old, key, stored, [&form](const QString &t) {
        QByteArray b;
        return FileBytesOfText(t, form, &b) ? std::optional<QString>(TextOfFileBytes(b)) : std::nullopt;
    });
    if (!text)
        return refuse(QStringLiteral("значение исказило бы ключи файла"));
    return FileBytesOfText(*text, form, out);
}

bool WriteSetupValuesTo(const QString &fileName, const QList<QPair<QString, QString>> &values)
{
    const QString path = PathResolver::resolve(fileName);
    const bool present = QFileInfo(path).isFile();
    QByteArray bytes;
    if (present && !SafeFile::readAll(path, &bytes)) {
        Seams::showMessage(QStringLiteral("Ошибка чтения файла ") + fileName);
        return false;
    }
    QByteArray out = bytes;
    for (const auto &[key, value] : values) {
        QByteArray next;
        QString refusal;
        if (!SetupBytesWithValue(out, key, value, &next, &refusal)) {
            Seams::showMessage(QStringLiteral("Ключ ") + key + QStringLiteral(" не записан в файл ") + fileName
                               + QStringLiteral(": ") + refusal);
            return false;
        }
        out = next;
    }
    if (present && out == bytes)
        return true;
    if (!SafeFile::writeAtomic(path, out)) {
        // A replacement whose name reached the folder but not the disk is
        // visible all the same: the earlier settings go back, so the file
        // keeps what the program runs with.
        QByteArray now;
        if (SafeFile::readAll(path, &now) && now == out && now != bytes)
            (void)(present ? SafeFile::writeAtomic(path, bytes) : QFile::remove(path));
        Seams::showMessage(QStringLiteral("Ошибка записи в файл ") + fileName);
        return false;
    }
    return true;
}

bool WriteSetupValueTo(const QString &fileName, const QString &key, const QString &value)
{
    return WriteSetupValuesTo(fileName, {{key, value}});
}

QString ReadSetupValue(const QString &key) { return ReadSetupValueFrom(LocalSetupFileName(), key); }

bool WriteSetupValue(const QString &key, const QString &value)
{
    return WriteSetupValueTo(LocalSetupFileName(), key, value);
}

bool WriteSetupValues(const QList<QPair<QString, QString>> &values)
{
    return WriteSetupValuesTo(LocalSetupFileName(), values);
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
