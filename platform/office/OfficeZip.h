#pragma once
// The zip container of .docx and .xlsx files, through libzip.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace OfficeZip {

using Entries = QList<QPair<QString, QByteArray>>; // name and content, in order

// Every entry of an archive; false (with a message) when it is not one.
bool readAll(const QString &path, Entries *entries, QString *error = nullptr);
// One entry; false when the archive or the entry is missing.
bool readEntry(const QString &path, const QString &name, QByteArray *content, QString *error = nullptr);
// Writes a new archive, replacing the file only when it is complete.
bool write(const QString &path, const Entries &entries, QString *error = nullptr);

} // namespace OfficeZip
