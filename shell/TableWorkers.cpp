#include "TableWorkers.h"

#include "ProgramState.h"
#include "Seams.h"
#include "TextProcedures.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableIndex.h"
#include "platform/os/PathResolver.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

std::function<void(const QString &, const QString &)> g_notice;

void notice(const QString &line1, const QString &line2)
{
    if (g_notice)
        g_notice(line1, line2);
    else
        Seams::showMessage(line1 + u'\n' + line2);
}

// The table layer's failure in the system's words: a table someone holds is
// "База занята", anything else names itself.
void reportFailure(const DbfTable &table)
{
    if (table.heldElsewhere())
        notice(QStringLiteral("Ошибка"), QStringLiteral("База занята"));
    else
        notice(QStringLiteral("Ошибка"), table.errorText());
}

int runPack(const QString &tableFile, int mode)
{
    PackMode = mode;
    PackTableName = tableFile;
    if (IsBlank(tableFile))
        return 0;
    const QString path = PathResolver::resolve(AllTrim(tableFile));
    if (!QFileInfo(path).isFile())
        return 0;
    DbfTable table;
    if (!table.open(QString(), path, OpenMode::Exclusive)) {
        reportFailure(table);
        return 0;
    }
    const bool ok = (mode == 1 ? table.pack() : table.emptyTable()) && table.close();
    if (ok)
        PackMode = 0;
    else
        reportFailure(table);
    return 0;
}

} // namespace

void setTableWorkerNotice(std::function<void(const QString &, const QString &)> n) { g_notice = std::move(n); }

int PackTable(const QString &tableFile) { return runPack(tableFile, 1); }

int ZapTable(const QString &tableFile) { return runPack(tableFile, 2); }

QString TableNameWithoutExtension(const QString &name)
{
    QString n = AllTrim(name);
    if (n.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive))
        n.chop(4);
    // Folders with points are common: only the file's own name is cut.
    const qsizetype slash = std::max(n.lastIndexOf(u'\\'), n.lastIndexOf(u'/'));
    const qsizetype dot = n.indexOf(u'.', slash + 1);
    if (dot >= 0)
        n.truncate(dot);
    return n;
}

int SortTableFile(const QString &source, const QString &target, const QString &order)
{
    SortSource = TableNameWithoutExtension(source);
    SortTarget = TableNameWithoutExtension(target);
    SortOrder = order;

    // Work files of older versions in the current folder; tidying only,
    // nothing reads them.
    for (const char *name : {"sort_f1.dbf", "sort_f2.dbf", "sort_f1.mdx", "sort_f2.mdx", "sort_f1.cdx", "sort_f2.cdx"}) {
        const QString p = PathResolver::resolve(QLatin1String(name));
        if (QFileInfo(p).isFile())
            QFile::remove(p);
    }

    const QString sourcePath = PathResolver::resolve(SortSource + QStringLiteral(".dbf"));
    DbfTable table;
    if (!table.open(QString(), sourcePath, OpenMode::Exclusive)) {
        reportFailure(table);
        return 0;
    }
    FieldDefs fields;
    for (int i = 0; i < table.fieldCount(); ++i)
        fields << table.field(i);
    IndexKey key;
    QString error;
    if (!key.parse(AllTrim(order), fields, &error)) {
        notice(QStringLiteral("Ошибка"), error.isEmpty() ? QStringLiteral("Неверный порядок: ") + order : error);
        return 0;
    }

    // The rows in the order of the key; equal keys keep the table's order.
    struct Row
    {
        QVariant key;
        QByteArray bytes;
    };
    std::vector<Row> rows;
    const int length = table.recordLength();
    for (int rec = 1; rec <= table.fileRecordCount(); ++rec) {
        const char *raw = table.rawRecord(rec);
        if (!raw) {
            notice(QStringLiteral("Ошибка"), QStringLiteral("Ошибка чтения таблицы ") + sourcePath);
            return 0;
        }
        if (DbfTable::isDeletedRecord(raw))
            continue;
        Row row;
        row.bytes = QByteArray(raw, length);
        row.key = key.keyOf([&](int field) { return table.fieldValue(row.bytes.constData(), field); });
        rows.push_back(std::move(row));
    }
    const bool numeric = key.isNumeric();
    std::stable_sort(rows.begin(), rows.end(), [numeric](const Row &a, const Row &b) {
        if (numeric)
            return a.key.toDouble() < b.key.toDouble();
        return a.key.toString() < b.key.toString();
    });

    // The rows a block at a time, in the order of the key.
    size_t next = 0;
    const DbfTable::RecordSource sorted = [&](QByteArray *block) {
        for (; next < rows.size() && block->size() < (1 << 20); ++next)
            *block += rows[next].bytes;
        return !block->isEmpty();
    };

    QString targetPath = table.path();
    DbfTable targetTable;
    const bool toOther = !IsBlank(SortTarget);
    if (toOther) {
        targetPath = PathResolver::resolve(SortTarget + QStringLiteral(".dbf"));
        if (QFileInfo(targetPath).absoluteFilePath() == QFileInfo(table.path()).absoluteFilePath()) {
            targetPath = table.path();
        } else if (QFileInfo(targetPath).isFile()) {
            // A target that someone has open is never overwritten.
            if (!targetTable.open(QString(), targetPath, OpenMode::Exclusive)) {
                reportFailure(targetTable);
                return 0;
            }
        }
    }
    // Still holding the locks: the new file is complete before its name
    // appears, and nobody can open the old one in between.
    const bool written = targetPath == table.path() ? table.rewriteRecords(sorted) : table.writeCopyAs(targetPath, sorted);
    (void)targetTable.close(); // only held, never written
    if (!written || !table.close())
        reportFailure(table);
    return 0;
}
