#pragma once
// A command's writes to the rows a window shows, as one operation of the
// record journal (TableUndo) when the rows are records of one table: a
// write the disk refuses, or one that reports failure after reaching the
// disk, puts back what the command had written, and a kill or a power cut
// part-way leaves what the next start puts back.
#include <QString>
#include <functional>

class Dataset;

// body's writes to data as the journal operation name ("XXXXXX" made
// unique) of data's table; notice is the message shown when the next start
// puts back an unfinished one. Rows that are no table's records are
// written by body alone. false with the reason (body's, and the put-back's
// should that fail too), data read again then.
[[nodiscard]] bool DatasetInOne(Dataset &data, const QString &name, const QString &notice,
                                const std::function<bool(QString *error)> &body, QString *error);
