/*
 * Forks a child that opens the tables and holds the records, with two files as signals: the
 * constructor waits until "held" appears, and the child exits once release() has written
 * "release". The records are thus held by a process other than the test's own. The destructor
 * calls release(), so a holder going out of scope ends its child.
 */
#pragma once
// A forked workstation holding records of tables until release(): what a
// clerk editing those cards elsewhere leaves locked.
#include "platform/db/DbfTable.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class RecordHolder
{
public:
    // The tables of folder, the records of each; tmp carries the hand-over
    // files ("held", "release").
    RecordHolder(const TempDir &tmp, const QString &folder, const QStringList &tables, const QList<int> &recs)
        : m_tmp(tmp)
    {
        // A file left by an earlier holder would end the wait for "held" too soon or let the child
        // go at once.
        QFile::remove(tmp.file("held"));
        QFile::remove(tmp.file("release"));
        m_pid = ::fork();
        if (m_pid == 0) {
            std::vector<std::unique_ptr<DbfTable>> open;
            for (const QString &name : tables) {
                open.push_back(std::make_unique<DbfTable>());
                if (!open.back()->open(folder, name))
                    ::_exit(2);
                for (int rec : recs)
                    if (!open.back()->holdRecord(rec, 7))
                        ::_exit(3);
            }
            tmp.write("held", QByteArray());
            while (!QFileInfo::exists(tmp.file("release")))
                ::usleep(2000);
            ::_exit(0);
        }
        while (!QFileInfo::exists(tmp.file("held"))) {
            int status = 0;
            // A child that exited with 2 or 3 never writes "held"; without this check the loop
            // would not end.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                ADD_FAILURE() << "the records are not held";
                m_pid = 0;
                return;
            }
            ::usleep(2000);
        }
    }
    ~RecordHolder() { release(); }
    RecordHolder(const RecordHolder &) = delete;
    RecordHolder &operator=(const RecordHolder &) = delete;
    bool holds() const { return m_pid > 0; }
    void release()
    {
        if (m_pid <= 0)
            return;
        m_tmp.write("release", QByteArray());
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Zero makes a second release(), such as the destructor's, return at once.
        m_pid = 0;
        QFile::remove(m_tmp.file("held"));
        QFile::remove(m_tmp.file("release"));
    }

private:
    // Kept by reference: the folder must outlive the holder, whose release() writes into it.
    const TempDir &m_tmp;
    pid_t m_pid = 0;
};
