#include "TableCopy.h"

#include "shell/ProgramState.h"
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

} // namespace

bool CopyTableToWorkFolder(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    const bool copied = copyOne(name);
    if (copied)
        for (const QString &memo : companions(name))
            copyOne(memo);
    return copied;
}
