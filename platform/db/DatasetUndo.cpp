/*
 * Runs a batch of writes as one TableUndo operation on the table file when the dataset's rows come
 * from an active table, and otherwise just runs them.
 */
#include "platform/db/DatasetUndo.h"

#include "platform/db/Dataset.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"

#include <QFileInfo>
#include <QList>

bool DatasetInOne(Dataset &data, const QString &name, const QString &notice,
                  const std::function<bool(QString *error)> &body, QString *error)
{
    QList<int> fieldOf;
    const DbfTable *table = data.recordTable(&fieldOf);
    if (!table || !table->isActive())
        return body(error);
    const QFileInfo file(table->path());
    if (TableUndo::inOne(file.absolutePath(), name, {file.fileName()}, notice, body, error))
        return true;
    // The dataset may still show values that the put-back has undone.
    data.refresh();
    return false;
}
