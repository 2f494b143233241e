#pragma once
// Fixtures and child processes of the table tests.
#include "platform/db/DbfTable.h"
#include "support/QStringPrinter.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <ostream>

namespace dbtest {

// Creates a table and appends rows (values in field order); false on any
// failure, with the message in *error.
bool makeTable(const QString &folder, const QString &name, const FieldDefs &fields,
               const QList<QVariantList> &rows, TableFormat format = TableFormat::DBase,
               QString *error = nullptr);

// Every visible record's values as text, in the current order.
QStringList dump(DbfTable &t, const QString &fieldName);

// A file's bytes as the disk holds them; empty when it cannot be read.
QByteArray fileBytes(const QString &path);

// The collection of tables other programs wrote: shared/foreign-dbf beside
// the checkout (or beside a folder the checkout is in, as a work tree's).
QString foreignCollection();

// Record numbers from..to by step.
inline QList<int> range(int from, int to, int step = 1)
{
    QList<int> out;
    for (int i = from; i <= to; i += step)
        out << i;
    return out;
}

// A child process running this test binary's DbChild.Run with a job text
// (see DbChildTest.cpp). waitReady() waits for its "READY" line.
class Child
{
public:
    explicit Child(const QString &job);
    ~Child();
    bool waitReady(int ms = 15000);
    void send(const QByteArray &line);
    // Closes its input: the child finishes its job and exits.
    bool finish(int ms = 15000);
    void kill9();
    QByteArray output() const { return m_out; }
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> m_p;
    QByteArray m_out;
};

// The Python that has dbfread and dbf, or "" when there is none.
QString pythonWithDbf();
bool haveProgram(const QString &name);

} // namespace dbtest
