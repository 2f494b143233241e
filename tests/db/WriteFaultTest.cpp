// The table layer's writes under a failing disk: each fault at each write
// or flush call of an append, an edit, a delete, a pack and an operation of
// many appends. The table opens whole afterwards, no record that was there
// is lost, and a change is either reported done and there, or refused with
// a message.
#include "platform/db/DbfTable.h"
#include "support/DiskFaults.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QStringList kept{u"a"_qs, u"bb"_qs, u"ccc"_qs};

QString memoOf(const QString &name) { return u"memo of "_qs + name + QString(name.size() * 300, u'.'); }

void makeTable(const QString &folder)
{
    QFile::remove(folder + u"/T.DBF"_qs);
    QFile::remove(folder + u"/T.DBT"_qs);
    ASSERT_TRUE(DbfTable::create(folder, u"T.DBF"_qs, {FieldDef(u"NAME"_qs, 'C', 10), FieldDef(u"NOTE"_qs, 'M', 10)}));
    DbfTable t;
    ASSERT_TRUE(t.open(folder, u"T.DBF"_qs, OpenMode::Exclusive));
    for (const QString &n : kept) {
        ASSERT_TRUE(t.append());
        ASSERT_TRUE(t.setValue(u"NAME"_qs, n));
        ASSERT_TRUE(t.setValue(u"NOTE"_qs, memoOf(n)));
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    }
}

// name=memo ok, record by record; the open's message when it fails (and
// *opened false).
QStringList records(const QString &folder, bool *opened = nullptr)
{
    DbfTable t;
    const bool whole = t.open(folder, u"T.DBF"_qs) && !t.isDamaged();
    if (opened)
        *opened = whole;
    if (!t.isActive())
        return {t.errorText()};
    if (!whole)
        return {t.readOnlyReason()};
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        const QString n = t.text(u"NAME"_qs).trimmed();
        out << (t.text(u"NOTE"_qs) == memoOf(n) ? n : n + u" with another memo"_qs);
    }
    return out;
}

struct Change
{
    const char *name;
    // Makes the change; true when it reported done, else *error says why.
    std::function<bool(const QString &folder, QString *error)> run;
    QStringList after; // the records once done
};

bool appendOne(DbfTable &t, const QString &name)
{
    return t.append() && t.setValue(u"NAME"_qs, name) && t.setValue(u"NOTE"_qs, memoOf(name)) && t.post();
}

// Closes t; its message when the last flush failed.
bool closed(DbfTable &t, QString *error)
{
    if (t.close())
        return true;
    if (error->isEmpty())
        *error = t.errorText();
    return false;
}

const Change changes[] = {
    {"append",
     [](const QString &folder, QString *error) {
         DbfTable t;
         bool ok = t.open(folder, u"T.DBF"_qs) && appendOne(t, u"new"_qs);
         if (!ok) {
             *error = t.errorText();
             t.cancel();
         }
         return closed(t, error) && ok;
     },
     {u"a"_qs, u"bb"_qs, u"ccc"_qs, u"new"_qs}},
    {"edit",
     [](const QString &folder, QString *error) {
         DbfTable t;
         const bool ok = t.open(folder, u"T.DBF"_qs) && t.goToRecord(2) && t.edit() && t.setValue(u"NAME"_qs, u"a"_qs)
                         && t.setValue(u"NOTE"_qs, memoOf(u"a"_qs)) && t.post();
         if (!ok) {
             *error = t.errorText();
             t.cancel();
         }
         return closed(t, error) && ok;
     },
     {u"a"_qs, u"a"_qs, u"ccc"_qs}},
    {"delete",
     [](const QString &folder, QString *error) {
         DbfTable t;
         const bool ok = t.open(folder, u"T.DBF"_qs) && t.goToRecord(2) && t.deleteRecord();
         if (!ok)
             *error = t.errorText();
         return closed(t, error) && ok;
     },
     {u"a"_qs, u"ccc"_qs}},
    {"pack",
     [](const QString &folder, QString *error) {
         DbfTable t;
         const bool ok = t.open(folder, u"T.DBF"_qs, OpenMode::Exclusive) && t.setRecordDeleted(2) && t.pack();
         if (!ok)
             *error = t.errorText();
         return closed(t, error) && ok;
     },
     {u"a"_qs, u"ccc"_qs}},
    {"appends of one operation on an exclusive open",
     [](const QString &folder, QString *error) {
         DbfTable::Operation operation;
         DbfTable t;
         bool ok = t.open(folder, u"T.DBF"_qs, OpenMode::Exclusive) && appendOne(t, u"new"_qs) && appendOne(t, u"new2"_qs);
         if (!ok)
             t.cancel();
         if (!ok)
             *error = t.errorText();
         ok = closed(t, error) && ok;
         if (!operation.finish()) {
             if (error->isEmpty())
                 *error = u"the operation's flush failed"_qs;
             return false;
         }
         return ok;
     },
     {u"a"_qs, u"bb"_qs, u"ccc"_qs, u"new"_qs, u"new2"_qs}},
};

} // namespace

TEST(TableWriteFaults, EveryRecordStaysAndNothingFailedIsReportedDone)
{
    TempDir dir;
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        FaultFigures figures;
        bool done = false;
        QString error;
        runWithEachFault([&] { makeTable(dir.path()); },
                         [&] {
                             error.clear();
                             done = c.run(dir.path(), &error);
                         },
                         [&](const DiskFault &fault, int) {
                             ++figures.runs;
                             bool opened = false;
                             const QStringList now = records(dir.path(), &opened);
                             if (!opened) {
                                 ++figures.unopened;
                                 ADD_FAILURE() << now.join(u'|').toStdString();
                                 return;
                             }
                             // The records the change keeps, and any record
                             // shown with another one's memo.
                             int lost = 0;
                             for (const QString &r : kept)
                                 lost += c.after.contains(r) && !now.contains(r);
                             for (const QString &r : now)
                                 lost += r.contains(u"another memo"_qs);
                             figures.lost += lost;
                             EXPECT_EQ(lost, 0) << now.join(u'|').toStdString();
                             if (done) {
                                 ++figures.reportedDone;
                                 figures.doneButNot += now != c.after;
                                 EXPECT_EQ(now, c.after);
                                 return;
                             }
                             figures.failed(error);
                             EXPECT_FALSE(error.isEmpty()) << "a refused change says why";
                             // An edit cut part-way is written back; only a disk
                             // that refuses every later write too keeps it torn
                             // until the record's before-image journal mends it.
                             if (QString::fromLatin1(c.name) == u"edit") {
                                 if (!fault.sticky)
                                     EXPECT_TRUE(now == kept || now == c.after) << now.join(u'|').toStdString();
                                 return;
                             }
                             // A delete or a pack is there whole or not at all;
                             // the records that were there are all there, and
                             // appends may have arrived.
                             if (c.after.size() < kept.size()) {
                                 EXPECT_TRUE(now == kept || now == c.after) << now.join(u'|').toStdString();
                                 return;
                             }
                             ASSERT_GE(now.size(), kept.size()) << now.join(u'|').toStdString();
                             EXPECT_EQ(now.mid(0, kept.size()), kept) << now.join(u'|').toStdString();
                         });
        figures.print(c.name);
    }
}
