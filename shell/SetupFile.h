#pragma once
// The settings file "setup.sdc": each value stands between two copies of
// its three-character key, anywhere in the text. The local copy lies in the
// program folder (the current folder), the shared copy in DataPath.
#include <QString>

// Value of the key in the local copy.
QString ReadSetupValue(const QString &key);
// Value of the key in DataPath + "setup.sdc" when that file exists,
// otherwise in the local copy.
QString ReadSharedSetupValue(const QString &key);
// Stores the value under the key in the local copy.
void WriteSetupValue(const QString &key, const QString &value);
// Stores the value in the shared copy when it exists, otherwise locally.
void WriteSharedSetupValue(const QString &key, const QString &value);
