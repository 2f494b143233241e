#include "DbTestUtil.h"
#include "support/TempDir.h"

#include <QDir>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace dbtest;

// A child appends, edits, deletes, packs and empties without pause and is
// killed at a random moment; the table must open every time with whole
// records, the old state or the new one.
TEST(TableCrash, KillDuringWritesLeavesWholeRecords)
{
    TempDir tmp;
    const FieldDefs f = {FieldDef("ID", 'N', 8), FieldDef("NAME", 'C', 24), FieldDef("HALF", 'N', 12, 1),
                         FieldDef("DAY", 'D')};
    ASSERT_TRUE(DbfTable::create(tmp.path(), "CRASH", f));
    const QString path = tmp.file("CRASH.DBF");
    QRandomGenerator rng(20240229);
    int seen = 0;
    for (int round = 0; round < 20; ++round) {
        Child child(QStringLiteral("crash|%1|%2").arg(path).arg(rng.generate()));
        ASSERT_TRUE(child.waitReady()) << child.output().toStdString();
        ASSERT_FALSE(child.output().contains("FAILED")) << child.output().toStdString();
        QThread::usleep(1000 + rng.bounded(40000));
        child.kill9();

        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "CRASH", OpenMode::Exclusive)) << t.errorText().toStdString();
        ASSERT_FALSE(t.isDamaged()) << "round " << round;
        for (int rec = 1; rec <= t.fileRecordCount(); ++rec) {
            const char *r = t.rawRecord(rec);
            ASSERT_NE(r, nullptr);
            ASSERT_TRUE(r[0] == ' ' || r[0] == '*') << "round " << round << " record " << rec;
            const qint64 id = t.fieldInteger(r, 0);
            EXPECT_EQ(t.fieldText(r, 1), QStringLiteral("Запись %1").arg(id)) << "round " << round << " record " << rec;
            EXPECT_DOUBLE_EQ(t.fieldNumber(r, 2), id * 2.5);
            EXPECT_EQ(t.fieldDate(r, 3), QDate(2000, 1, 1).addDays(id % 5000));
        }
        seen += t.fileRecordCount();
        if (qEnvironmentVariableIsSet("VELNOR_CRASH_TRACE")) std::printf("round %d: %d records\n", round, t.fileRecordCount());
    }
    EXPECT_GT(seen, 0);
    // Temporary files of killed packs are gone after an exclusive open.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"CRASH.DBF"}));
}
