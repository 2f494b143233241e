#pragma once
// Gives a shared table of the data folder a new structure and keeps its
// data: the personnel tables after the card dictionary changed, the month
// timesheet after the timesheet dictionary changed.
//
// The new table is first built in a scratch table of the working folder
// (kept there, so a rebuild that could not replace the shared table leaves
// its result behind). The shared table is held under its exclusive lock from
// the first record read until a complete copy of the scratch table, written
// to a temporary file in the same folder, has been renamed over it. So a
// table another workstation has open is never touched, nobody writes to it
// while it is copied, and a failure at any step leaves it as it was.
//
// Each new column takes the value of the old column of the same name (names
// are stored upper case); a new column without one stays empty, an old one
// without a new one is dropped. A value that the new column cannot hold
// whole (a text longer than the new width, a number that does not fit or
// would lose decimals, a text that is no number or date) stops the rebuild
// before anything is replaced, with a message naming the field and record.
#include "platform/db/FieldKind.h"

#include <QString>

enum class RebuildOutcome {
    Replaced, // the shared table has the new structure
    Created,  // there was none: an empty one was made
    Busy,     // someone else holds it: nothing changed
    Failed,   // nothing changed; error says why
};

struct RebuildOptions
{
    // Drop the index files of the table's name (".CDX", ".MDX") instead of
    // carrying over the tags that still fit the new columns.
    bool dropIndexFiles = false;
    // Remove the scratch table once it stands in place.
    bool removeScratch = false;
    // Create the table when the data folder has none.
    bool createMissing = false;
};

// folder/tableName gets fields; the scratch table is scratchFolder/scratchName
// (an existing one is overwritten). New tables are FoxPro tables.
RebuildOutcome RebuildSharedTable(const QString &folder, const QString &tableName, const FieldDefs &fields,
                                  const QString &scratchFolder, const QString &scratchName,
                                  const RebuildOptions &options, QString *error);
