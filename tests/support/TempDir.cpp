/*
 * Wraps a uniquely named temporary folder; write and read find their paths through file(), and
 * read gives empty bytes when the file does not open.
 */
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/velnor-test-XXXXXX")) {}

QString TempDir::file(const QString &name) const { return m_dir.filePath(name); }

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = file(name);
    // The name may hold subfolders, which must exist before the open.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

QByteArray TempDir::read(const QString &name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
