#pragma once
// Damage the table layer finds while reading, and a data folder whose
// changes no lock keeps apart, told to whoever shows the program's
// messages.
#include <QString>

#include <functional>

namespace TableNotice {

// A memo field pointing past the end of its memo file, or a block longer
// than what follows it: the field reads as empty, the rest of the record
// as it is, and the message goes here, once per open table. Unset: nobody
// is told.
void setDamageNotice(std::function<void(const QString &)> notice);
void tellDamage(const QString &message);

// A folder whose file system takes no byte-range locks at all: tables
// opened there are written without them, and two workstations could
// overwrite each other's changes. Told through the same notice once per
// folder, at the first table opened there for shared writing.
void tellNoLocks(const QString &folder);

} // namespace TableNotice
