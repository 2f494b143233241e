#pragma once
// The other workstations of the sharing tests, each a forked process. One
// works on until the file "stop" stands in the test's folder and logs each
// post, once it has returned, as a line of the file "log"; another does one
// piece of work and ends 0 where it is done, 1 where not.
#include "support/TempDir.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// A fork with the log empty and no stop asked: 0 in the child, which ends
// by _exit, the child's id in the test.
inline pid_t forkWorkstation(const TempDir &tmp)
{
    QFile::remove(tmp.file("stop"));
    QFile::remove(tmp.file("log"));
    return ::fork();
}

// In the child: its log, and whether the test has asked it to stop.
class WorkstationLog
{
public:
    explicit WorkstationLog(const TempDir &tmp)
        : m_stop(tmp.file("stop")),
          m_fd(::open(QFile::encodeName(tmp.file("log")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644))
    {
    }
    bool stopAsked() const { return QFileInfo::exists(m_stop); }
    // A post that has returned (nothing where line is empty); the child
    // ends with 3 where the line cannot be written whole.
    void add(const QByteArray &line) const
    {
        if (!line.isEmpty() && ::write(m_fd, line.constData(), size_t(line.size())) != line.size())
            ::_exit(3);
    }

private:
    QString m_stop;
    int m_fd;
};

// In the test: asks the child to stop and waits for its clean end.
inline void stopWorkstation(const TempDir &tmp, pid_t pid)
{
    tmp.write("stop", QByteArray());
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// work(QString *why) in a forked process: it ends 0 where work returns
// true, else 1, with what work left in why written to the file whyFile
// (unless whyFile is empty).
template <class Work>
pid_t forkWork(const TempDir &tmp, const QString &whyFile, Work work)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    QString why;
    if (work(&why))
        ::_exit(0);
    if (!whyFile.isEmpty())
        tmp.write(whyFile, why.toUtf8());
    ::_exit(1);
}

// The forked work started once, alone, and waited for to its clean end
// (why it failed read from whyFile): how long it ran, 20 ms at least, is the
// span a kill is to fall inside.
template <class Start>
void timeAloneRun(const TempDir &tmp, const QString &whyFile, Start start, qint64 *span)
{
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    ::waitpid(start(), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (whyFile.isEmpty() ? std::string() : tmp.read(whyFile).toStdString());
    *span = qMax<qint64>(timer.elapsed(), 20);
}

// The forked work killed at a random moment of its span and a quarter more
// (so now and then after its end): how it ended.
inline int killWithin(pid_t pid, QRandomGenerator &rng, qint64 span)
{
    QTest::qWait(int(rng.bounded(quint32(span + span / 4))));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}
