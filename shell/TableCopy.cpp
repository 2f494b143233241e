#include "TableCopy.h"

#include "shell/ProgramState.h"
#include "shell/TableWorkers.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QFileInfo>

namespace {

// The memo file beside a table: "X.DBT" (dBase) or "X.FPT" (FoxPro).
QStringList companions(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot >= 0 ? name.left(dot) : name;
    return {base + QStringLiteral(".DBT"), base + QStringLiteral(".FPT")};
}

bool copyOne(const QString &name)
{
    const QString src = PathResolver::resolve(DataPath + name);
    if (!QFileInfo(src).isFile())
        return false;
    return SafeFile::copyAtomic(src, PathResolver::resolve(name));
}

// A window of this program (or anyone else) that has the local copy open
// keeps it: replacing it under an open table would lose that window's
// writes. The exclusive open is refused exactly then.
bool localCopyFree(const QString &name)
{
    if (!QFileInfo(PathResolver::resolve(name)).isFile())
        return true;
    DbfTable probe;
    return probe.open(QString(), name, OpenMode::Exclusive);
}

} // namespace

bool CopyTableToWorkFolder(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    // The copy, its memo and the pack are one operation: the work folder's
    // new names are flushed once, at its end.
    DbfTable::Operation operation;
    bool copied = false;
    if (localCopyFree(name)) {
        copied = copyOne(name);
        if (copied)
            for (const QString &memo : companions(name))
                copyOne(memo);
    }
    if (QFileInfo(PathResolver::resolve(name)).isFile())
        PackTable(name);
    return copied;
}
