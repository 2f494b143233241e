#pragma once
// Whole-file writes that never leave half a file behind: the content goes to
// a temporary file in the same folder, which is then renamed over the target.
#include <QByteArray>
#include <QString>

namespace SafeFile {

bool writeAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Copies src over dst through a temporary file beside dst.
bool copyAtomic(const QString &src, const QString &dst, QString *error = nullptr);
// Reads a whole file; false when it cannot be opened.
bool readAll(const QString &path, QByteArray *bytes, QString *error = nullptr);

// A lock file that exists only while someone holds it: created with
// O_EXCL, so of two workstations only one succeeds.
bool createLockFile(const QString &path);
bool removeLockFile(const QString &path);

} // namespace SafeFile
