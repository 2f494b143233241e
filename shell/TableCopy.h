#pragma once
// "CopBas": the local copy of a shared table of the data folder.
#include <QString>

// Copies DataPath + name over the same-named table of the working folder
// (its memo file with it, both or neither) and packs the local copy. The
// copy goes through temporary files renamed into place, and only when no
// window of this program holds the local copy open. A shared table that is
// missing, or a local copy in use, is silent; a copy that cannot be written
// (a full disk, no right to write) is told; the older local copy, if any,
// stays as it was and is still packed. Returns whether the copy was made.
[[nodiscard]] bool CopyTableToWorkFolder(const QString &name);
