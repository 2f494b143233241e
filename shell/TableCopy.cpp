#include "TableCopy.h"

#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TableWorkers.h"
#include "platform/db/DbfTable.h"
#include "platform/os/FileGroup.h"
#include "platform/os/PathResolver.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The memo file beside a table: "X.DBT" (dBase) or "X.FPT" (FoxPro).
QStringList companions(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot >= 0 ? name.left(dot) : name;
    return {base + QStringLiteral(".DBT"), base + QStringLiteral(".FPT")};
}

// The table and its memo file as one: a new table beside an old memo
// would show one record's memo with another record. false with an empty
// error when the data folder has no such table.
bool copyWithMemo(const QString &name, QString *error)
{
    const QString src = PathResolver::resolve(DataPath + name);
    if (!QFileInfo(src).isFile())
        return false;
    FileGroup group;
    bool ok = true;
    for (const QString &memo : companions(name)) {
        const QString m = PathResolver::resolve(DataPath + memo);
        if (QFileInfo(m).isFile())
            ok = ok && group.addCopy(m, PathResolver::resolve(memo));
    }
    ok = ok && group.addCopy(src, PathResolver::resolve(name)) && group.commit();
    if (!ok)
        *error = QStringLiteral("Таблица %1 не скопирована в рабочую папку: %2").arg(name, group.errorText());
    return ok;
}

// Whether two files hold the same bytes (both there).
bool sameBytes(const QString &a, const QString &b)
{
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    while (!x.atEnd()) {
        const QByteArray p = x.read(1 << 20), q = y.read(1 << 20);
        if (p.isEmpty() || p != q)
            return false;
    }
    return true;
}

// The local copy and the memo beside it hold the shared table's bytes
// already: a copy would write the same again (and wait for the disk).
bool copyIsCurrent(const QString &name)
{
    if (!sameBytes(PathResolver::resolve(DataPath + name), PathResolver::resolve(name)))
        return false;
    for (const QString &memo : companions(name)) {
        const QString m = PathResolver::resolve(DataPath + memo);
        if (QFileInfo(m).isFile() && !sameBytes(m, PathResolver::resolve(memo)))
            return false;
    }
    return true;
}

// Whether the local copy has something a pack drops: deleted records, or
// bytes after its records and end mark. Without, a pack would only write
// it anew.
bool packChangesIt(const QString &name)
{
    DbfTable t;
    if (!t.open(QString(), name))
        return true; // the pack tells what is wrong
    const qint64 records = qint64(t.headerLength()) + qint64(t.fileRecordCount()) * t.recordLength();
    if (QFileInfo(t.path()).size() != records + 1)
        return true;
    for (int r = 1; r <= t.fileRecordCount(); ++r) {
        const char *raw = t.rawRecord(r);
        if (!raw || DbfTable::isDeletedRecord(raw))
            return true;
    }
    return false;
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
    QString error;
    if (localCopyFree(name))
        copied = copyIsCurrent(name) || copyWithMemo(name, &error);
    // A shared table that is not there, or a local copy in use, leaves the
    // older copy without a word; a copy that could not be written is told.
    if (!error.isEmpty())
        Seams::showMessage(error);
    if (QFileInfo(PathResolver::resolve(name)).isFile() && packChangesIt(name))
        PackTable(name);
    if (copied && !operation.finish()) {
        Seams::showMessage(QStringLiteral("Таблица %1 не скопирована в рабочую папку: ошибка записи на диск").arg(name));
        return false;
    }
    return copied;
}
