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
[[nodiscard]] bool write(const QString &path, const Entries &entries, QString *error = nullptr);

// A piece of an entry's content: bytes, or the whole content of a file.
struct Piece {
    QByteArray bytes;
    QString file;
};
// Puts the pieces, one after the other, in place of an entry of an existing
// archive (or adds it), compressed at the fastest level: a large sheet is
// most of its workbook. The other entries are copied as they are; the
// archive is replaced only when it is complete.
[[nodiscard]] bool replaceEntry(const QString &archive, const QString &name, const QList<Piece> &content, QString *error = nullptr);

} // namespace OfficeZip
