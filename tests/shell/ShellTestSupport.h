#pragma once
// Seams and folders of the shell's procedure tests.
#include "shell/Seams.h"
#include "support/TempDir.h"

#include <QDir>
#include <QStringList>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Runs a test in a fresh working folder with the messages caught and
// nothing opened on the desktop.
class WorkingFolder
{
public:
    WorkingFolder() : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setDocumentOpener([this](const QString &p) {
            opened << p;
            return true;
        });
    }
    ~WorkingFolder()
    {
        Seams::setMessageHandler({});
        Seams::setDocumentOpener({});
        QDir::setCurrent(m_previous);
    }
    const TempDir &dir() const { return m_dir; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.file(name); }

    QStringList messages;
    QStringList opened;

private:
    QString m_previous;
    TempDir m_dir;
};
