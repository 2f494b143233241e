#pragma once
// "CopBas": the local copy of a shared table of the data folder.
#include <QString>

// Copies DataPath + name over the same-named table of the working folder
// (its memo file with it) and packs the local copy. The copy goes through
// a temporary file renamed into place, and only when no window of this
// program holds the local copy open. A failed copy is silent; the older
// local copy, if any, is still packed. Returns whether the copy was made.
bool CopyTableToWorkFolder(const QString &name);
