#pragma once
// The settings file "setup.sdc": a value stands between two copies of its
// three-character key, anywhere in the text. The local copy lies in the
// working folder (the current folder); the shared copy in the data folder.
// The file is read afresh on every call; nothing is cached.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QMap>
#include <QString>

// Value of the key in the local copy; empty when the key is missing or
// occurs only once.
QString ReadSetupValue(const QString &key);
// Stores the value under the key in the local copy, in the file's own code
// page; no other key's value changes. False, with the file as it was, when
// the file could not be written or the value cannot be stored without
// changing another (the message has been shown).
[[nodiscard]] bool WriteSetupValue(const QString &key, const QString &value);
// Several keys in one replacement of the local copy: all are stored or,
// with the file as it was, none (the message has been shown).
[[nodiscard]] bool WriteSetupValues(const QList<QPair<QString, QString>> &values);

// The same on DataPath + "setup.sdc" when that file exists, otherwise on
// the local copy.
QString ReadSharedSetupValue(const QString &key);
[[nodiscard]] bool WriteSharedSetupValue(const QString &key, const QString &value);

// The operations on a given file and on a text, for the start-up and tests.
QString ReadSetupValueFrom(const QString &fileName, const QString &key);
[[nodiscard]] bool WriteSetupValueTo(const QString &fileName, const QString &key, const QString &value);
[[nodiscard]] bool WriteSetupValuesTo(const QString &fileName, const QList<QPair<QString, QString>> &values);
QString SetupValueInText(const QString &text, const QString &key);
// The text with the key's value written: in place where the key stands
// with its value, else as a fresh key and value at the end; when that would
// pair with text that is no value, behind the key's single copy or at the
// text's start. A write changes the key's value and no other: when no text
// does (the value holds its own key, or runs into it), the text comes back
// as it was and *ok is false.
QString SetupTextWithValue(const QString &text, const QString &key, const QString &value, bool *ok = nullptr);
// The settings file's bytes with the key's value written, in the file's
// own code page and with the bytes from code 26 on kept: what a write
// stores. False, with *refusal saying why, when the value cannot be stored
// without changing another key's value or being read back otherwise.
bool SetupBytesWithValue(const QByteArray &bytes, const QString &key, const QString &value, QByteArray *out,
                         QString *refusal = nullptr);
// Every key standing as a key in the text, with its value.
QMap<QString, QString> SetupValuesInText(const QString &text);

// The local and shared file names as the system writes them.
QString LocalSetupFileName();
QString SharedSetupFileName();
