#include "shell/TableRebuild.h"

#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failRebuild(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The old value as the new field takes it; false when it cannot be carried
// whole.
bool carryValue(const QVariant &v, const FieldDef &to, QVariant *out)
{
    if (v.isNull()) {
        *out = QVariant();
        return true;
    }
    const int t = v.typeId();
    const bool number = t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double;
    switch (to.type) {
    case 'C': {
        QString s;
        if (t == QMetaType::QDate)
            s = v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else if (t == QMetaType::Double)
            s = NumberText::format(v.toDouble());
        else if (t == QMetaType::Bool)
            s = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        else
            s = v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        if (encodeText(s).size() > to.length)
            return false;
        *out = s;
        return true;
    }
    case 'N':
    case 'F': {
        double x = 0;
        if (t == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) {
                *out = QVariant();
                return true;
            }
            const auto n = NumberText::parse(s);
            if (!n)
                return false;
            x = *n;
        } else if (number) {
            x = v.toDouble();
        } else {
            return false;
        }
        if (NumberText::roundDigits(x, to.decimals) != x)
            return false;
        if (NumberText::formatFixed(x, to.decimals).size() > to.length)
            return false;
        *out = x;
        return true;
    }
    case 'D': {
        if (t == QMetaType::QDate) {
            *out = v;
            return true;
        }
        if (t != QMetaType::QString)
            return false;
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) {
            *out = QVariant();
            return true;
        }
        const QDate d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            return false;
        *out = d;
        return true;
    }
    default:
        *out = v;
        return true;
    }
}

QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::Double)
        return NumberText::format(v.toDouble());
    return v.toString().trimmed();
}

// A failure before the copy took the shared table's place.
QString unchanged(const QString &target, const QString &why)
{
    return QStringLiteral("Структура таблицы %1 не изменена: %2").arg(QFileInfo(target).fileName(), why);
}

// The old table's index files, which do not fit the new one; the message
// of one that stays.
QString removeIndexFiles(const QString &tablePath)
{
    const QFileInfo fi(tablePath);
    QString error;
    for (const char *ext : {".CDX", ".MDX"}) {
        const QString p = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + QLatin1String(ext));
        if (QFileInfo(p).isFile() && error.isEmpty() && !SafeFile::removeFile(p, &error))
            break;
    }
    return error;
}

} // namespace

RebuildOutcome RebuildSharedTable(const QString &folder, const QString &tableName, const FieldDefs &fields,
                                  const QString &scratchFolder, const QString &scratchName,
                                  const RebuildOptions &options, QString *error)
{
    const QString target = DbfTable::tablePath(folder, tableName);
    const bool exists = QFileInfo(target).isFile();
    // The copied rows are flushed once, before the new table takes the old
    // one's place (the scratch table is closed, so flushed, before that).
    DbfTable::Operation operation;
    if (!exists && !options.createMissing) {
        failRebuild(error, QStringLiteral("Таблица %1 не найдена").arg(target));
        return RebuildOutcome::Failed;
    }

    // The shared table stays locked until its replacement stands in place.
    DbfTable old;
    if (exists) {
        if (!old.open(folder, tableName, OpenMode::Exclusive)) {
            failRebuild(error, old.errorText());
            return old.heldElsewhere() ? RebuildOutcome::Busy : RebuildOutcome::Failed;
        }
        if (old.isDamaged()) {
            failRebuild(error, QStringLiteral("Таблица %1 повреждена и не может быть перестроена").arg(target));
            return RebuildOutcome::Failed;
        }
    }

    QString err;
    // The scratch table is ours: a busy one is a failure, not the shared
    // table being in use.
    if (!DbfTable::create(scratchFolder, scratchName, fields, TableFormat::FoxPro, &err)) {
        failRebuild(error, err);
        return RebuildOutcome::Failed;
    }
    QList<IndexDef> tags;
    {
        DbfTable scratch;
        if (!scratch.open(scratchFolder, scratchName, OpenMode::Exclusive)) {
            failRebuild(error, scratch.errorText());
            return RebuildOutcome::Failed;
        }
        if (exists) {
            tags = old.indexes();
            if (!old.activeIndex().isEmpty())
                old.setActiveIndex(QString()); // the records in file order
            const int n = scratch.fieldCount();
            QList<int> from(n, -1);
            for (int i = 0; i < n; ++i)
                from[i] = old.fieldIndex(scratch.field(i).name);
            for (old.first(); !old.eof(); old.next()) {
                QByteArray rec = scratch.blankRecord();
                for (int i = 0; i < n; ++i) {
                    if (from[i] < 0)
                        continue;
                    const QVariant v = old.value(from[i]);
                    QVariant carried;
                    const FieldDef to = scratch.field(i);
                    if (!carryValue(v, to, &carried) || !scratch.setFieldValue(&rec, i, carried)) {
                        failRebuild(error, QStringLiteral("Значение «%1» поля %2 записи %3 таблицы %4 не помещается в новую "
                                                   "структуру; таблица не изменена")
                                        .arg(valueText(v), to.name)
                                        .arg(old.recNo())
                                        .arg(QFileInfo(target).fileName()));
                        return RebuildOutcome::Failed;
                    }
                }
                if (scratch.appendRecord(rec) == 0) {
                    failRebuild(error, unchanged(target, scratch.errorText()));
                    return RebuildOutcome::Failed;
                }
            }
        }
        // Every copied record on the disk, and counted, before the copy
        // takes the shared table's place: a flush that failed leaves the
        // scratch table short.
        if (!scratch.flush() || !scratch.close()) {
            failRebuild(error, unchanged(target, scratch.errorText()));
            return RebuildOutcome::Failed;
        }
    }

    // A new table must not take the place of one made meanwhile elsewhere.
    if (!exists && QFileInfo(DbfTable::tablePath(folder, tableName)).isFile()) {
        failRebuild(error, QStringLiteral("Таблица %1 уже создана другим пользователем").arg(target));
        return RebuildOutcome::Busy;
    }
    if (!SafeFile::copyAtomic(DbfTable::tablePath(scratchFolder, scratchName), target, &err)) {
        failRebuild(error, unchanged(target, err));
        return RebuildOutcome::Failed;
    }
    (void)old.close(); // it wrote nothing

    // Tags of the old table that the new columns still allow are kept; the
    // index file of a dBase table has another name than a FoxPro one.
    // The table stands in place; an index that cannot be written again is
    // told, the table keeps its new structure (an index can be added anew).
    QString note = removeIndexFiles(target);
    if (note.isEmpty() && !options.dropIndexFiles && !tags.isEmpty()) {
        DbfTable fresh;
        if (!fresh.open(QFileInfo(target).absolutePath(), QFileInfo(target).fileName(), OpenMode::Exclusive))
            note = fresh.errorText();
        for (const IndexDef &t : tags)
            if (fresh.isActive() && !fresh.addIndex(t.name, t.expression, t.descending) && note.isEmpty())
                note = fresh.errorText();
    }
    // Tidying only: the scratch copy has done its work.
    if (options.removeScratch)
        QFile::remove(DbfTable::tablePath(scratchFolder, scratchName));
    if (!operation.finish()) {
        failRebuild(error, QStringLiteral("Ошибка записи на диск таблицы %1").arg(target));
        return RebuildOutcome::Failed;
    }
    if (error)
        *error = note;
    return exists ? RebuildOutcome::Replaced : RebuildOutcome::Created;
}
