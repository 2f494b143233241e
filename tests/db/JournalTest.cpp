// The record journal: a record torn in mid-write by a writer that died is
// put back whole at the next open, a live writer's journal is left alone,
// and every write of the journal (its entry, its flush, its removal, the
// replay) failing is told and leaves a table that opens whole.
#include "DbTestUtil.h"
#include "platform/db/RecordJournal.h"
#include "platform/db/TableUndo.h"
#include "support/DiskFaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace dbtest;

namespace {

// Records longer than a sector: each crosses a sector boundary.
const FieldDefs LongFields = {FieldDef("KOD", 'N', 6), FieldDef("HEAD", 'C', 254), FieldDef("MID", 'C', 254),
                              FieldDef("TAIL", 'C', 254)};

class Journal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= 4; ++i)
            rows << QVariantList{i, QStringLiteral("Начало %1").arg(i), QStringLiteral("Середина %1").arg(i),
                                 QStringLiteral("Конец %1").arg(i)};
        QString error;
        ASSERT_TRUE(makeTable(tmp.path(), "LONG", LongFields, rows, TableFormat::DBase, &error)) << error.toStdString();
        path = tmp.file("LONG.DBF");
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "LONG"));
        header = t.headerLength();
        length = t.recordLength();
        before = QByteArray(t.rawRecord(2), length);
        after = before;
        for (int f = 1; f <= 3; ++f)
            ASSERT_TRUE(t.setFieldValue(&after, f, QStringLiteral("Новое %1").arg(f)));
    }

    qint64 offsetOf(int rec) const { return header + qint64(rec - 1) * length; }
    QByteArray record(int rec) const { return tmp.read("LONG.DBF").mid(offsetOf(rec), length); }
    void putRecord(int rec, const QByteArray &bytes) const
    {
        QByteArray all = tmp.read("LONG.DBF");
        all.replace(offsetOf(rec), length, bytes);
        tmp.write("LONG.DBF", all);
    }
    // Record 2 as a cut in mid-write leaves it: its first sector pieces new,
    // the rest old.
    QByteArray torn() const
    {
        const qint64 split = (offsetOf(2) / 512 + 1) * 512 - offsetOf(2);
        return after.left(split) + before.mid(split);
    }
    std::unique_ptr<RecordJournal> writerJournal() const
    {
        QString error;
        auto j = RecordJournal::createBeside(path, &error);
        EXPECT_TRUE(j) << error.toStdString();
        if (!j)
            return j;
        JournalEntry e;
        e.table = "LONG.DBF";
        e.recNo = 2;
        e.before = before;
        e.after = after;
        EXPECT_TRUE(j->add({e}, &error)) << error.toStdString();
        return j;
    }
    QStringList journals() const { return RecordJournal::journalsBeside(path); }
    // The table put back as it was, with no journal beside it.
    void restore(const QByteArray &table)
    {
        tmp.write("LONG.DBF", table);
        for (const QString &j : journals())
            QFile::remove(j);
    }

    TempDir tmp;
    QString path;
    int header = 0, length = 0;
    QByteArray before, after;
};

} // namespace

// What the next open does with record 2 when a writer's journal holds its
// images, by what the file holds and whether the writer lives.
TEST_F(Journal, TheNextOpenPutsBackOnlyARecordTornByADeadWriter)
{
    QByteArray other = before;
    other.replace(length - 20, 10, "ЧУЖАЯ ПРАВКА");
    other.truncate(length);
    const struct
    {
        const char *what;
        QByteArray file;
        bool writerAlive;
        QByteArray expected;
    } cases[] = {
        {"torn, the writer dead", torn(), false, before},
        {"torn, the writer alive", torn(), true, torn()},
        {"written whole", after, false, after},
        {"not begun", before, false, before},
        {"changed by someone else since", other, false, other},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.file.size(), length) << c.what;
        putRecord(2, c.file);
        std::unique_ptr<RecordJournal> writer = writerJournal();
        ASSERT_TRUE(writer);
        if (!c.writerAlive)
            writer.reset(); // its lock goes with it; the file stays
        {
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "LONG")) << c.what;
            EXPECT_FALSE(t.isReadOnly()) << c.what << ": " << t.readOnlyReason().toStdString();
            EXPECT_EQ(QByteArray(t.rawRecord(2), length), c.expected) << c.what;
            EXPECT_EQ(t.fieldText(t.rawRecord(3), 1).trimmed(), "Начало 3") << c.what;
        }
        EXPECT_EQ(record(2), c.expected) << c.what;
        EXPECT_EQ(journals().size(), c.writerAlive ? 1 : 0) << c.what;
        writer.reset();
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "LONG")); // the writer died: now it is put back
        EXPECT_TRUE(journals().isEmpty()) << c.what;
        if (c.writerAlive)
            EXPECT_EQ(record(2), before) << c.what;
    }
}

// A post keeps its record's images only until the record is on the disk,
// and the open's journal goes with its close.
TEST_F(Journal, APostLeavesNothingToReplayAndTheCloseRemovesTheJournal)
{
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "LONG"));
    ASSERT_TRUE(t.goToRecord(2) && t.edit());
    ASSERT_TRUE(t.setValue("MID", QStringLiteral("Исправлено")));
    ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    ASSERT_EQ(journals().size(), 1);
    bool held = false;
    QString error;
    EXPECT_FALSE(RecordJournal::take(journals()[0], &held, &error));
    EXPECT_TRUE(held); // its writer is alive
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    EXPECT_TRUE(journals().isEmpty());
    DbfTable again;
    ASSERT_TRUE(again.open(tmp.path(), "LONG"));
    ASSERT_TRUE(again.goToRecord(2));
    EXPECT_EQ(again.text("MID").trimmed(), "Исправлено");
}

// Each write of a post (the journal's entry, its flush, its removal, the
// record's and the header's) failing in turn: the post is reported done
// only when its record is, a failure says why, and the table opens whole
// with nothing left to replay.
TEST_F(Journal, EachWriteOfAPostFailingIsToldAndTheTableOpensWhole)
{
    const QByteArray table = tmp.read("LONG.DBF");
    bool done = false;
    QString message;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            restore(table);
        },
        [&] {
            DbfTable t;
            done = false;
            message.clear();
            if (!t.open(tmp.path(), "LONG") || !t.goToRecord(2) || !t.edit())
                return;
            for (int f = 1; f <= 3; ++f)
                (void)t.setValue(f, QStringLiteral("Новое %1").arg(f));
            done = t.post();
            message = t.errorText();
            if (!t.close() && done) {
                done = false;
                message = t.errorText();
            }
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "LONG")) << t.errorText().toStdString();
            EXPECT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
            const QByteArray now(t.rawRecord(2), length);
            EXPECT_TRUE(now == before || now == after) << fault.name;
            if (done) {
                ++figures.reportedDone;
                EXPECT_EQ(now, after) << fault.name;
            } else {
                ++figures.told;
                EXPECT_TRUE(message.startsWith("Ошибка") || message.startsWith("Не удаётся"))
                    << fault.name << ": " << message.toStdString();
            }
            (void)t.close(); // after the fault: the check above judged it
            EXPECT_TRUE(journals().isEmpty()) << fault.name;
        });
    figures.print("post with its record journal");
}

// The replay itself failing at each of its writes: the table opens
// read-only saying why, its torn record is never shown as whole, and the
// next open puts it back.
TEST_F(Journal, AReplayThatFailsLeavesTheTableReadOnlyUntilOneSucceeds)
{
    const QByteArray table = tmp.read("LONG.DBF");
    bool readOnly = false;
    QString reason;
    QByteArray shown;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            restore(table);
            putRecord(2, torn());
            writerJournal(); // dies at once
        },
        [&] {
            DbfTable t;
            readOnly = true;
            shown.clear();
            if (!t.open(tmp.path(), "LONG"))
                return;
            readOnly = t.isReadOnly();
            reason = t.readOnlyReason();
            shown = QByteArray(t.rawRecord(2), length);
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            if (readOnly) {
                ++figures.told;
                EXPECT_FALSE(reason.isEmpty()) << fault.name;
            } else {
                ++figures.reportedDone;
                EXPECT_EQ(shown, before) << fault.name;
            }
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "LONG")) << t.errorText().toStdString();
            EXPECT_FALSE(t.isReadOnly()) << fault.name << ": " << t.readOnlyReason().toStdString();
            EXPECT_EQ(QByteArray(t.rawRecord(2), length), before) << fault.name;
            EXPECT_TRUE(journals().isEmpty()) << fault.name;
        });
    figures.print("replay of a dead writer's journal");
}

// The temporaries of journals, as their makers leave them: a journal of an
// operation not yet named (".IZOKL.UND.xxxxxx") and an open's journal not
// yet written. Each is a real journal, locked while its maker lives,
// renamed to the temporary's name.
class JournalTemporaries : public Journal
{
protected:
    std::unique_ptr<RecordJournal> plant(const QString &name, bool header) const
    {
        QString error;
        auto j = RecordJournal::createBeside(path, &error);
        EXPECT_TRUE(j) << error.toStdString();
        if (!j)
            return j;
        EXPECT_TRUE(QFile::rename(j->path(), tmp.file(name)));
        if (!header)
            EXPECT_TRUE(QFile::resize(tmp.file(name), 0));
        return j;
    }
    bool there(const QString &name) const { return QFileInfo::exists(tmp.file(name)); }
};

// The next recovery removes what a maker killed part-way left and never
// what a maker at work holds; nothing of it is reported.
TEST_F(JournalTemporaries, AKilledMakersTemporaryGoesAtTheNextRecoveryALiveOneStays)
{
    const struct
    {
        const char *name;
        bool header; // written and flushed before the kill
        bool alive;
    } cases[] = {
        {".IZOKL.UND.k1lled", false, false}, {".IZOKL.UND.fl0shd", true, false},
        {".UDAL-.UND.Ab12Cd", true, false},  {".IZOKL.UND.w0rk1n", true, true},
        {".LONG.DBF-Jk1lled", false, false}, {".LONG.DBF-Jw0rk1n", true, true},
    };
    std::vector<std::unique_ptr<RecordJournal>> makers;
    for (const auto &c : cases) {
        makers.push_back(plant(c.name, c.header));
        if (!c.alive)
            makers.back().reset();
    }
    EXPECT_TRUE(TableUndo::recoverAll(tmp.path()).isEmpty());
    for (const auto &c : cases)
        EXPECT_EQ(there(c.name), c.alive) << c.name;
    EXPECT_FALSE(there("IZOKL.UND"));

    makers.clear(); // the makers at work die too
    EXPECT_EQ(TableUndo::recover(tmp.path(), "IZOKL.UND").found, false);
    EXPECT_FALSE(there(".IZOKL.UND.w0rk1n")); // the salary change's window clears its own
    EXPECT_TRUE(TableUndo::recoverAll(tmp.path()).isEmpty());
    for (const auto &c : cases)
        EXPECT_FALSE(there(c.name)) << c.name;
}

// A removal or its folder's flush failing leaves the temporary for the
// next recovery, which removes it.
TEST_F(JournalTemporaries, ARemovalThatFailsIsMadeAgainNextTime)
{
    using P = DiskIo::FaultPlan;
    for (const int call : {int(P::Remove), int(P::FolderSync)}) {
        plant(".IZOKL.UND.k1lled", true);
        P plan;
        plan.calls = call;
        plan.error = EIO;
        DiskIo::setFaultPlan(&plan);
        EXPECT_TRUE(TableUndo::recoverAll(tmp.path()).isEmpty());
        EXPECT_TRUE(DiskIo::faultInjected()) << call;
        DiskIo::setFaultPlan(nullptr);
        EXPECT_EQ(there(".IZOKL.UND.k1lled"), call == P::Remove) << call;
        EXPECT_TRUE(TableUndo::recoverAll(tmp.path()).isEmpty());
        EXPECT_FALSE(there(".IZOKL.UND.k1lled")) << call;
    }
}

// Two makers at once never take each other's temporary: one clears the
// folder while the other makes its journal, again and again.
TEST_F(JournalTemporaries, AMakerAtWorkNeverLosesItsTemporaryToAClearing)
{
    for (int round = 0; round < 50; ++round) {
        std::thread clearer([&] { RecordJournal::removeAbandonedTemporaries(tmp.path(), "*.UND"); });
        bool exists = false;
        QString error;
        auto j = RecordJournal::createNamed(tmp.path(), "IZOKL.UND", "Смена окладов", &exists, &error);
        clearer.join();
        ASSERT_TRUE(j) << round << ": " << error.toStdString();
        EXPECT_TRUE(there("IZOKL.UND")) << round;
        ASSERT_TRUE(j->remove(false, &error)) << error.toStdString();
    }
}

// An older version's undo folder set aside: a rename or a flush failing is
// told, and the folder is there for the next try; a name taken by a folder
// set aside before gets a number.
TEST_F(Journal, AnOlderUndoFolderIsSetAsideOrItsFailureTold)
{
    using P = DiskIo::FaultPlan;
    ASSERT_TRUE(QDir().mkpath(tmp.file("IZOKL.UND.OLD")));
    const struct
    {
        int calls;
        bool moved; // by the failing run
    } cases[] = {{P::Rename, false}, {P::FolderSync, true}, {0, true}};
    for (const auto &c : cases) {
        ASSERT_TRUE(QDir().mkpath(tmp.file("IZOKL.UND")));
        tmp.write("IZOKL.UND/DANN.DBF", "an older copy");
        tmp.write("IZOKL.UND/LOCK", ""); // its maker's, dead
        P plan;
        plan.calls = c.calls;
        plan.error = EIO;
        DiskIo::setFaultPlan(c.calls ? &plan : nullptr);
        TableUndo::Recovery r = TableUndo::setAsideOlderCopies(tmp.path(), "IZOKL.UND");
        DiskIo::setFaultPlan(nullptr);
        EXPECT_TRUE(r.found && !r.running) << c.calls;
        EXPECT_EQ(r.error.isEmpty(), c.calls == 0) << c.calls << ": " << r.error.toStdString();
        EXPECT_EQ(r.notice, c.moved ? "IZOKL.UND.OLD2" : "") << c.calls;
        if (!c.moved) {
            r = TableUndo::setAsideOlderCopies(tmp.path(), "IZOKL.UND");
            EXPECT_EQ(r.notice, "IZOKL.UND.OLD2") << r.error.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(tmp.file("IZOKL.UND")));
        EXPECT_EQ(tmp.read("IZOKL.UND.OLD2/DANN.DBF"), "an older copy");
        EXPECT_FALSE(TableUndo::setAsideOlderCopies(tmp.path(), "IZOKL.UND").found);
        ASSERT_TRUE(QDir(tmp.file("IZOKL.UND.OLD2")).removeRecursively());
    }
}

// A pack renumbers the records: no journal entry of the records before it
// may be replayed into the packed table. Record 1 goes, so record 3 becomes
// record 2, and it holds what the entries of record 2 would take for their
// own: a tear for the open's replay, the change's after-image for an
// operation's rollback.
class JournalAndPack : public Journal
{
protected:
    void SetUp() override
    {
        Journal::SetUp();
        QByteArray first = record(1);
        first[0] = '*';
        putRecord(1, first);
    }
    // Record 2 edited as a post does it, on an exclusive open; with every
    // drop of its journal entry failing when dropFails.
    void edit(DbfTable &t, bool dropFails = false) const
    {
        ASSERT_TRUE(t.open(tmp.path(), "LONG", OpenMode::Exclusive)) << t.errorText().toStdString();
        ASSERT_TRUE(t.goToRecord(2) && t.edit());
        for (int f = 1; f <= 3; ++f)
            ASSERT_TRUE(t.setValue(f, QStringLiteral("Новое %1").arg(f)));
        DiskIo::FaultPlan plan;
        plan.calls = DiskIo::FaultPlan::Truncate;
        plan.error = EIO;
        plan.sticky = true;
        DiskIo::setFaultPlan(dropFails ? &plan : nullptr);
        const bool posted = t.post();
        const bool dropFailed = DiskIo::faultInjected();
        DiskIo::setFaultPlan(nullptr);
        ASSERT_TRUE(posted) << t.errorText().toStdString();
        ASSERT_EQ(dropFailed, dropFails);
        ASSERT_EQ(QByteArray(t.rawRecord(2), length), after);
    }
    void editAndPack(DbfTable &t, bool dropFails = false) const
    {
        edit(t, dropFails);
        ASSERT_TRUE(t.pack()) << t.errorText().toStdString();
        ASSERT_EQ(t.recordCount(), 3);
    }
};

// The open's own entry of record 2 still held (its drop failed) when the
// table is packed; the open then dies, leaving its journal as it stands.
TEST_F(JournalAndPack, AnOpensHeldEntryIsDroppedBeforeThePackTakesTheName)
{
    putRecord(3, torn());
    QByteArray packed;
    QMap<QString, QByteArray> left;
    {
        DbfTable t;
        editAndPack(t, true);
        packed = tmp.read("LONG.DBF");
        for (const QString &j : journals()) {
            QFile f(j);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            left[j] = f.readAll();
        }
    }
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        tmp.write(QFileInfo(it.key()).fileName(), it.value()); // as a kill leaves it
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "LONG"));
    EXPECT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    EXPECT_EQ(tmp.read("LONG.DBF"), packed);
    EXPECT_TRUE(journals().isEmpty());
}

// An operation that packed its table: its rollback leaves the records the
// pack renumbered alone, and puts back what it posted after the pack.
TEST_F(JournalAndPack, AnOperationsRollbackNeverWritesIntoRecordsThePackRenumbered)
{
    putRecord(3, after);
    TableUndo undo(tmp.path(), "PACK.UND");
    QString error;
    ASSERT_TRUE(undo.begin({"LONG.DBF"}, "Упаковка не закончена", &error)) << error.toStdString();
    QByteArray packed;
    {
        DbfTable t;
        editAndPack(t);
        packed = tmp.read("LONG.DBF");
        ASSERT_TRUE(t.goToRecord(1) && t.edit());
        ASSERT_TRUE(t.setValue("MID", QStringLiteral("После упаковки")));
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    }
    ASSERT_NE(tmp.read("LONG.DBF"), packed);
    ASSERT_TRUE(undo.rollback(&error)) << error.toStdString();
    EXPECT_EQ(tmp.read("LONG.DBF"), packed);
}

// The operation with its pack, each disk call failing in turn: the pack is
// refused with a message or done; either way the table opens, and the
// rollback (or the next start's, where the disk refused it too) leaves it
// as the pack made it or as it was before.
TEST_F(JournalAndPack, EachWriteOfAPackInAnOperationFailingLeavesAWholeTable)
{
    putRecord(3, after);
    const QByteArray original = tmp.read("LONG.DBF");
    QByteArray packed;
    {
        DbfTable t;
        editAndPack(t);
        packed = tmp.read("LONG.DBF");
    }
    bool done = false;
    QString message;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            restore(original);
            for (const QString &n : QDir(tmp.path()).entryList({"*.UND", ".*.UND.*"}, QDir::Files | QDir::Hidden))
                QFile::remove(tmp.file(n));
        },
        [&] {
            done = false;
            message.clear();
            TableUndo undo(tmp.path(), "PACK.UND");
            if (!undo.begin({"LONG.DBF"}, "Упаковка не закончена", &message))
                return;
            {
                DbfTable t;
                done = t.open(tmp.path(), "LONG", OpenMode::Exclusive) && t.goToRecord(2) && t.edit();
                for (int f = 1; done && f <= 3; ++f)
                    done = t.setValue(f, QStringLiteral("Новое %1").arg(f));
                done = done && t.post() && t.pack();
                message = t.errorText();
            }
            QString back;
            if (!undo.rollback(&back))
                message += back;
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            // A rollback that the full disk refused too is finished by the
            // next start.
            (void)TableUndo::recoverAll(tmp.path());
            DbfTable t;
            if (!t.open(tmp.path(), "LONG")) {
                ++figures.unopened;
                return;
            }
            EXPECT_TRUE(t.close()) << t.errorText().toStdString();
            const QByteArray now = tmp.read("LONG.DBF");
            if (done) {
                ++figures.reportedDone;
                EXPECT_EQ(now, packed) << fault.name;
            } else {
                figures.failed(message);
                EXPECT_TRUE(now == original || now == packed) << fault.name << ": " << message.toStdString();
            }
        });
    figures.print("pack inside an operation");
}
