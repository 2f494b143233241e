// The table layer's writes under a failing disk: each fault at each write
// or flush call of an append, an edit, a delete, a pack and an operation of
// many appends. The table opens whole afterwards, no record that was there
// is lost, and a change is either reported done and there, or refused with
// a message.
#include "platform/db/DbfTable.h"
#include "support/DiskFaults.h"
#include "support/NamedMemos.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QStringList kept{u"a"_qs, u"bb"_qs, u"ccc"_qs};

constexpr NamedMemos memos{300};

void makeTable(const QString &folder)
{
    QFile::remove(folder + u"/T.DBF"_qs);
    QFile::remove(folder + u"/T.DBT"_qs);
    memos.create(folder, u"T.DBF"_qs, kept);
}

struct Change
{
    const char *name;
    // Makes the change; true when it reported done, else *error says why.
    std::function<bool(const QString &folder, QString *error)> run;
    QStringList after; // the records once done
};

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
         bool ok = t.open(folder, u"T.DBF"_qs) && memos.append(t, u"new"_qs);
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
                         && t.setValue(u"NOTE"_qs, memos.memoOf(u"a"_qs)) && t.post();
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
         bool ok = t.open(folder, u"T.DBF"_qs, OpenMode::Exclusive) && memos.append(t, u"new"_qs) && memos.append(t, u"new2"_qs);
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
                             const QStringList now = memos.read(dir.path(), u"T.DBF"_qs, &opened);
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
