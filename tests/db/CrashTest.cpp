#include "DbTestUtil.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include "platform/os/SafeFile.h"
#include <unistd.h>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {
// The table the killed children write.
const FieldDefs ChildTableFields = {FieldDef("ID", 'N', 8), FieldDef("NAME", 'C', 24), FieldDef("HALF", 'N', 12, 1),
                                    FieldDef("DAY", 'D')};
} // namespace

// A child appends, edits, deletes, packs and empties without pause and is
// killed at a random moment; the table must open every time with whole
// records, the old state or the new one.
TEST(TableCrash, KillDuringWritesLeavesWholeRecords)
{
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "CRASH", ChildTableFields));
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

namespace {

// Records python3-dbfread sees (it reads up to the end mark, not the
// header's count) and how many of them are not whole.
bool foreignCount(const QString &py, const QString &path, int *count, int *torn)
{
    const QString script = QStringLiteral(
        "import sys, dbfread\n"
        "n = bad = 0\n"
        "for r in dbfread.DBF(sys.argv[1], ignore_missing_memofile=True):\n"
        "    n += 1\n"
        "    bad += r['NAME'] != 'Запись %d' % r['ID']\n"
        "print(n, bad)\n");
    QProcess p;
    p.start(py, {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 2)
        return false;
    *count = parts[0].toInt();
    *torn = parts[1].toInt();
    return true;
}

int headerCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray h = f.read(8);
    return h.size() < 8 ? -1 : int(quint8(h[4]) | quint8(h[5]) << 8 | quint8(h[6]) << 16 | quint8(h[7]) << 24);
}

} // namespace

// A writer appending without pause is killed at a random moment. Another
// program reading the table as it was left sees no record the header does
// not count; after our next exclusive open it sees exactly the counted ones.
TEST(TableCrash, KillDuringAppendLeavesNoPhantomRecord)
{
    const QString py = pythonWithDbf();
    if (py.isEmpty())
        GTEST_SKIP() << "python3 with dbfread is not installed";
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "APP", ChildTableFields));
    const QString path = tmp.file("APP.DBF");
    QRandomGenerator rng(20261216);
    for (int round = 0; round < 12; ++round) {
        Child child(QStringLiteral("appendforever|%1").arg(path));
        ASSERT_TRUE(child.waitReady()) << child.output().toStdString();
        QThread::usleep(500 + rng.bounded(20000));
        child.kill9();

        const int counted = headerCount(path);
        int seen = -1, torn = -1;
        ASSERT_TRUE(foreignCount(py, path, &seen, &torn)) << "round " << round;
        EXPECT_LE(seen, counted) << "round " << round;
        EXPECT_EQ(torn, 0) << "round " << round;

        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "APP", OpenMode::Exclusive)) << t.errorText().toStdString();
        ASSERT_FALSE(t.isDamaged());
        const int ours = t.fileRecordCount();
        EXPECT_EQ(ours, counted);
        EXPECT_EQ(QFileInfo(path).size(), t.headerLength() + qint64(ours) * t.recordLength() + 1) << "round " << round;
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        ASSERT_TRUE(foreignCount(py, path, &seen, &torn));
        EXPECT_EQ(seen, ours) << "round " << round;
        EXPECT_EQ(torn, 0);
    }
}

// The temporary files of every writer of a table (pack, sort, rebuild, an
// index or memo file written anew) share one naming scheme; what a killed
// writer left is removed by the next exclusive open, and only then.
TEST(TableCrash, ExclusiveOpenRemovesEveryWritersLeftovers)
{
    TempDir tmp;
    ASSERT_TRUE(DbfTable::create(tmp.path(), "KADR", {FieldDef("A", 'C', 5), FieldDef("M", 'M')}));
    QStringList left;
    for (const char *name : {"KADR.DBF", "KADR.DBT", "KADR.MDX", "kadr.cdx"}) {
        QByteArray temp;
        const int fd = SafeFile::createTemporary(tmp.file(QString::fromLatin1(name)), &temp);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "half", 4), 4);
        ::close(fd); // killed before the rename
        left << QFileInfo(QFile::decodeName(temp)).fileName();
    }
    tmp.write(QStringLiteral(".OTHER.DBF.abcdef"), "not ours");
    {
        DbfTable shared;
        ASSERT_TRUE(shared.open(tmp.path(), "KADR"));
    }
    for (const QString &n : left)
        EXPECT_TRUE(QFileInfo::exists(tmp.file(n))) << n.toStdString();
    {
        DbfTable exclusive;
        ASSERT_TRUE(exclusive.open(tmp.path(), "KADR", OpenMode::Exclusive));
    }
    QStringList after = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
    after.sort();
    EXPECT_EQ(after, QStringList({".OTHER.DBF.abcdef", "KADR.DBF", "KADR.DBT"}));
}
