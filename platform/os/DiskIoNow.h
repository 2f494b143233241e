#pragma once
// Flushes that cannot wait for the end of a batch: a journal's name must be
// on the disk before the first write it guards.
#include <QString>

namespace DiskIo {

// The folder's entries on disk now, also inside a batch (counted, faulted
// and observed as a folder flush).
[[nodiscard]] bool syncFolderNow(const QString &folder);

} // namespace DiskIo
