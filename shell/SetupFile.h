#pragma once
// The settings file "setup.sdc": a value stands between two copies of its
// three-character key, anywhere in the text. The local copy lies in the
// working folder (the current folder); the shared copy in the data folder.
// The file is read afresh on every call; nothing is cached.
#include <QString>

// Value of the key in the local copy; empty when the key is missing or
// occurs only once.
QString ReadSetupValue(const QString &key);
// Stores the value under the key in the local copy. False when the file
// could not be written (the message has been shown).
bool WriteSetupValue(const QString &key, const QString &value);

// The same on DataPath + "setup.sdc" when that file exists, otherwise on
// the local copy.
QString ReadSharedSetupValue(const QString &key);
bool WriteSharedSetupValue(const QString &key, const QString &value);

// The operations on a given file and on a text, for the start-up and tests.
QString ReadSetupValueFrom(const QString &fileName, const QString &key);
bool WriteSetupValueTo(const QString &fileName, const QString &key, const QString &value);
QString SetupValueInText(const QString &text, const QString &key);
QString SetupTextWithValue(const QString &text, const QString &key, const QString &value);

// The local and shared file names as the system writes them.
QString LocalSetupFileName();
QString SharedSetupFileName();
