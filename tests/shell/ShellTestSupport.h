#pragma once
// Seams and folders of the shell's procedure tests.
#include "shell/Seams.h"
#include "support/TempDir.h"
#include "support/Utf8.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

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

// A test in a working folder with its "data" subfolder made.
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir().mkpath(data); }

    WorkingFolder wf;
    QString data = wf.file(QStringLiteral("data"));
};

// Another process, this test program running TableHolder.DISABLED_HoldTable,
// holding a table open until it is released.
class TableHeldElsewhere
{
public:
    explicit TableHeldElsewhere(const QString &path)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELNOR_HOLD_TABLE"), path);
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(VELNOR_TEST_BINARY), {QStringLiteral("--gtest_also_run_disabled_tests"),
                                                            QStringLiteral("--gtest_filter=TableHolder.DISABLED_HoldTable")});
        while (!holding() && m_process.waitForReadyRead(10000))
            m_output += m_process.readAllStandardOutput();
    }
    ~TableHeldElsewhere()
    {
        if (m_process.state() != QProcess::NotRunning)
            release();
    }
    // Once it says so; until then what it wrote shows why not.
    bool holding() const { return m_output.contains("HOLDING"); }
    const QByteArray &output() const { return m_output; }
    // True when the other process has let the table go and ended.
    bool release()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};
