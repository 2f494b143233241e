/*
 * Gives the database tests their common tools: making and reading tables, finding outside programs
 * and sample files, and running a second process. Child starts the test binary again with a job in
 * its environment. A parent usually calls waitReady(), then send() to let the child go and
 * finish() for its result, or kill9() to stop it in the middle of its work. Standard output
 * gathers in m_out throughout.
 */
#include "DbTestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>

namespace dbtest {

// Stops at the first failure and leaves on disk what was written until then. Values go in by
// position, so a row may be shorter than the field list. The table closes on return, which lets a
// test rewrite its file.
bool makeTable(const QString &folder, const QString &name, const FieldDefs &fields,
               const QList<QVariantList> &rows, TableFormat format, QString *error)
{
    QString err;
    if (!DbfTable::create(folder, name, fields, format, &err)) {
        if (error)
            *error = err;
        return false;
    }
    DbfTable t;
    if (!t.open(folder, name, OpenMode::Exclusive, format)) {
        if (error)
            *error = t.errorText();
        return false;
    }
    for (const QVariantList &row : rows) {
        if (!t.append()) {
            if (error)
                *error = t.errorText();
            return false;
        }
        for (int i = 0; i < row.size(); ++i)
            if (!t.setValue(i, row[i])) {
                if (error)
                    *error = t.errorText();
                return false;
            }
        if (!t.post()) {
            if (error)
                *error = t.errorText();
            return false;
        }
    }
    return true;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString foreignCollection()
{
    QDir dir(QStringLiteral(VELNOR_SOURCE_DIR));
    // Climbs from the source folder's parent to the root and takes the first folder that holds the
    // manifest. If none does, the path returned below may not exist.
    while (dir.cdUp())
        if (QFileInfo::exists(dir.filePath(QStringLiteral("shared/foreign-dbf/manifest.tsv"))))
            return dir.filePath(QStringLiteral("shared/foreign-dbf"));
    return QStringLiteral(VELNOR_SOURCE_DIR "/../shared/foreign-dbf");
}

// Leaves the cursor at the end of the table, and lists just the records its current filter and
// order let through.
QStringList dump(DbfTable &t, const QString &fieldName)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.text(fieldName);
    return out;
}

Child::Child(const QString &job) : m_p(std::make_unique<QProcess>())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELNOR_DB_CHILD"), job);
    // The child needs no display, so it can run where there is none.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_p->setProcessEnvironment(env);
    m_p->setProcessChannelMode(QProcess::SeparateChannels);
    m_p->start(QStringLiteral(VELNOR_TEST_BINARY),
               {QStringLiteral("--gtest_filter=DbChild.Run"), QStringLiteral("--gtest_brief=1")});
}

// A test that stops early must not leave its child running and holding the table.
Child::~Child()
{
    if (m_p->state() != QProcess::NotRunning) {
        m_p->kill();
        m_p->waitForFinished(5000);
    }
}

bool Child::waitReady(int ms)
{
    QElapsedTimer t;
    t.start();
    // READY may arrive in pieces, so the search covers all the output so far and not just the
    // latest part. A child that has ended stops the wait before its time is up.
    while (!m_out.contains("READY")) {
        if (t.elapsed() > ms || m_p->state() == QProcess::NotRunning)
            return m_out.contains("READY");
        m_p->waitForReadyRead(50);
        m_out += m_p->readAllStandardOutput();
    }
    return true;
}

void Child::send(const QByteArray &line)
{
    m_p->write(line + '\n');
    m_p->waitForBytesWritten(1000);
}

bool Child::finish(int ms)
{
    // Closing the pipe is what ends a child waiting for the end of its input. A failed check in
    // the child gives a nonzero exit code, and so false here.
    m_p->closeWriteChannel();
    const bool ok = m_p->waitForFinished(ms);
    m_out += m_p->readAllStandardOutput();
    return ok && m_p->exitStatus() == QProcess::NormalExit && m_p->exitCode() == 0;
}

void Child::kill9()
{
    // The number is 0 when no process runs, and kill() with 0 would signal the test's own process
    // group.
    if (m_p->processId() > 0)
        ::kill(pid_t(m_p->processId()), SIGKILL);
    m_p->waitForFinished(5000);
}

qint64 Child::pid() const { return m_p->processId(); }

QString pythonWithDbf()
{
    for (const QString &py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        // The import alone is the probe: the exit code is 0 when both modules load.
        p.start(py, {QStringLiteral("-c"), QStringLiteral("import dbfread, dbf")});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return py;
    }
    return QString();
}

bool haveProgram(const QString &name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

} // namespace dbtest
