#include "ShellTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "shell/RowExchange.h"
#include "support/DiskFaults.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

// Three rows: name, code and a mark that stays with its row when only the
// first two fields move.
void makeList(const QString &folder)
{
    const FieldDefs fields{FieldDef(u"NAME"_qs, 'C', 10), FieldDef(u"KOD"_qs, 'N', 4), FieldDef(u"MET"_qs, 'C', 1)};
    QString error;
    ASSERT_TRUE(DbfTable::create(folder, u"LIST.DBF"_qs, fields, TableFormat::DBase, &error)) << error.toStdString();
    DbfTable t;
    ASSERT_TRUE(t.open(folder, u"LIST.DBF"_qs, OpenMode::Exclusive));
    const char *rows[][3] = {{"first", "1", "a"}, {"second", "2", "b"}, {"third", "3", "c"}};
    for (const auto &r : rows) {
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(0, QString::fromLatin1(r[0]))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(1, QString::fromLatin1(r[1]))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(2, QString::fromLatin1(r[2]))) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
}

QStringList rows(const QString &folder)
{
    QStringList r;
    DbfTable t;
    EXPECT_TRUE(t.open(folder, u"LIST.DBF"_qs));
    for (t.first(); !t.eof(); t.next())
        r << t.text(0).trimmed() + u'/' + t.text(1).trimmed() + u'/' + t.text(2).trimmed();
    return r;
}

} // namespace

TEST(RowExchange, AllOrNamedFieldsChangePlaces)
{
    struct Case { int row, other; QList<int> fields; QStringList expected; };
    const Case cases[] = {
        {0, 1, {}, {u"second/2/b"_qs, u"first/1/a"_qs, u"third/3/c"_qs}},
        {2, 1, {0, 1}, {u"first/1/a"_qs, u"third/3/b"_qs, u"second/2/c"_qs}},
    };
    for (const Case &c : cases) {
        WorkingFolder folder;
        makeList(folder.path());
        DbfTable t;
        ASSERT_TRUE(t.open(folder.path(), u"LIST.DBF"_qs, OpenMode::Shared));
        EXPECT_TRUE(ExchangeRows(t, c.row, c.other, c.fields));
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        EXPECT_EQ(rows(folder.path()), c.expected);
        EXPECT_TRUE(folder.messages.isEmpty());
    }
}

// A row another workstation is editing cannot be written: the row written
// first gets its values back, so no row stands twice and none is lost.
TEST(RowExchange, SecondRowRefusedPutsTheFirstBack)
{
    WorkingFolder folder;
    makeList(folder.path());
    DbfTable other;
    ASSERT_TRUE(other.open(folder.path(), u"LIST.DBF"_qs, OpenMode::Shared));
    ASSERT_TRUE(other.moveToRow(0));
    ASSERT_TRUE(other.edit());

    DbfTable t;
    ASSERT_TRUE(t.open(folder.path(), u"LIST.DBF"_qs, OpenMode::Shared));
    EXPECT_FALSE(ExchangeRows(t, 0, 1));
    ASSERT_EQ(folder.messages.size(), 1);
    EXPECT_TRUE(folder.messages[0].contains(u"другой пользователь"_qs)) << folder.messages[0].toStdString();
    other.cancel();
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    EXPECT_EQ(rows(folder.path()), (QStringList{u"first/1/a"_qs, u"second/2/b"_qs, u"third/3/c"_qs}));

    // Refused on the first write: nothing changes either.
    folder.messages.clear();
    ASSERT_TRUE(other.open(folder.path(), u"LIST.DBF"_qs, OpenMode::Shared));
    ASSERT_TRUE(other.moveToRow(1));
    ASSERT_TRUE(other.edit());
    ASSERT_TRUE(t.open(folder.path(), u"LIST.DBF"_qs, OpenMode::Shared));
    EXPECT_FALSE(ExchangeRows(t, 0, 1));
    EXPECT_EQ(folder.messages.size(), 1);
    other.cancel();
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    EXPECT_EQ(rows(folder.path()), (QStringList{u"first/1/a"_qs, u"second/2/b"_qs, u"third/3/c"_qs}));
}

// The disk failing at each call of an exchange, as a table of windows and
// their list tables sees it: told, and the rows either exchanged (reported
// done) or as they were once the next start has put back what a failure
// left, never one row lost and another twice; an exchange reported done is
// on the disk.
TEST(RowExchange, ADiskFaultAtAnyCallLosesNoRowAndDoublesNone)
{
    const QStringList before{u"first/1/a"_qs, u"second/2/b"_qs, u"third/3/c"_qs};
    const QStringList after{u"second/2/b"_qs, u"first/1/a"_qs, u"third/3/c"_qs};
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named fields" : "every field");
        std::unique_ptr<WorkingFolder> folder;
        bool done = false;
        FaultFigures figures;
        runWithEachFault(
            [&] {
                folder.reset();
                folder = std::make_unique<WorkingFolder>();
                makeList(folder->path());
            },
            [&] {
                DbfTable t;
                ASSERT_TRUE(t.open(folder->path(), u"LIST.DBF"_qs, OpenMode::Shared));
                done = ExchangeRows(t, 0, 1, named ? QList<int>{0, 1, 2} : QList<int>{});
                (void)t.close(); // the injected fault may fall on the close itself
            },
            [&](const DiskFault &, int) {
                ++figures.runs;
                const QStringList shown = folder->messages;
                // What a failure left is put back as the next start does.
                (void)TableUndo::recoverAll(folder->path());
                const QStringList now = rows(folder->path());
                if (done) {
                    ++figures.reportedDone;
                    figures.doneButNot += now != after;
                } else {
                    figures.failed(shown.join(u'\n'));
                    figures.lost += now != before;
                }
                EXPECT_TRUE(now == before || now == after) << now.join(u',').toStdString();
            });
        folder.reset();
        figures.print("row exchange");
    }
}
