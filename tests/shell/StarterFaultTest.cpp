// A new installation's lay-out cut short by the disk (full, failing, too
// big a file, a flush refused) at every n-th call: what stands is whole, the next start
// finishes it, and nothing a clerk had there is written over.
#include "shell/Starter.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "platform/os/SafeFile.h"
#include "support/DiskFaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <iostream>
#include <gtest/gtest.h>

namespace {

using Plan = DiskIo::FaultPlan;

// Many runs: on a memory file system where there is one, as flushes there
// cost nothing.
QString fastTemp()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/velnor-layout-XXXXXX")
                                                      : QDir::tempPath() + QStringLiteral("/velnor-layout-XXXXXX");
}

// Every file and folder under folder with its bytes: a table's date of last
// change (bytes 1-3) left out, the list of laid-out files as a set of lines.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = p.mid(folder.size() + 1);
        if (it.fileInfo().isDir()) {
            out.insert(rel + u'/', QByteArray());
            continue;
        }
        QFile f(p);
        QByteArray b = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        if (rel.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive) && b.size() > 4)
            b.replace(1, 3, "ymd");
        if (rel == u"starter.sdc") {
            QList<QByteArray> lines = b.split('\n');
            std::sort(lines.begin(), lines.end());
            b = lines.join('\n');
        }
        out.insert(rel, b);
    }
    return out;
}

// What a clerk has there before the first start.
const QMap<QString, QMap<QString, QByteArray>> &clerkFiles()
{
    static const QMap<QString, QMap<QString, QByteArray>> files = {
        {QStringLiteral("program"), {{QStringLiteral("Sum_Prop.sdc"), "mine"}, {QStringLiteral("lanink.dbf"), "my table"}}},
        {QStringLiteral("data"), {{QStringLiteral("DOL.DBF"), "my positions"}, {QStringLiteral("DOCUM/FRMK/karta.frm"), "my form"}}},
    };
    return files;
}

void putClerkFiles(const QString &set, const QString &folder)
{
    const auto &files = clerkFiles()[set];
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString p = folder + u'/' + it.key();
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

// The faults of every write path (DiskFaults.h): a full disk, EIO at any
// call, a file grown too big, a failed flush.
using Fault = DiskFault;

// Every n-th call by default a sample; VELNOR_FAULT_STRIDE=1 takes every one.
int strideFor(int calls)
{
    const int asked = qEnvironmentVariableIntValue("VELNOR_FAULT_STRIDE");
    return asked > 0 ? asked : std::max(1, calls / 40);
}

void setPlan(const Fault &f, int nth)
{
    const Plan plan = f.plan(nth);
    DiskIo::setFaultPlan(&plan);
}

// The set laid out with each fault in turn, then once more without one.
FaultFigures layOutCutShort(const QString &set)
{
    FaultFigures r;
    QTemporaryDir ref(fastTemp());
    putClerkFiles(set, ref.path());
    QString error;
    Starter::layOut(set, ref.path(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const auto whole = contents(ref.path());
    const auto &mine = clerkFiles()[set];
    for (const Fault &f : diskFaults()) {
        int calls = 0;
        {
            QTemporaryDir count(fastTemp());
            putClerkFiles(set, count.path());
            setPlan(f, INT_MAX);
            Starter::layOut(set, count.path());
            calls = DiskIo::faultCallsCounted();
            DiskIo::setFaultPlan(nullptr);
        }
        EXPECT_GT(calls, 10) << f.name;
        for (int nth = 1; nth <= calls; nth += strideFor(calls)) {
            QTemporaryDir tmp(fastTemp());
            const QString dir = tmp.path();
            putClerkFiles(set, dir);
            setPlan(f, nth);
            QString first;
            const QStringList written = Starter::layOut(set, dir, &first);
            const bool injected = DiskIo::faultInjected();
            DiskIo::setFaultPlan(nullptr);
            ++r.runs;
            const std::string at = std::string(f.name) + " at call " + std::to_string(nth);
            EXPECT_TRUE(injected) << at;
            // Told, and what stands is whole.
            EXPECT_FALSE(first.isEmpty()) << at;
            r.failed(first);
            const auto cut = contents(dir);
            for (auto it = cut.begin(); it != cut.end(); ++it) {
                if (it.key() == u"starter.sdc" || it.key().startsWith(u".starter."))
                    continue;
                const bool same = it.value() == whole.value(it.key(), "not laid out whole");
                r.unopened += !same;
                EXPECT_TRUE(same) << at << " " << it.key().toStdString();
            }
            for (const QString &w : written)
                EXPECT_TRUE(whole.contains(w)) << at << " " << w.toStdString();

            // The next start finishes it, and leaves nothing of its own behind.
            QString second;
            Starter::layOut(set, dir, &second);
            EXPECT_TRUE(second.isEmpty()) << at << ": " << second.toStdString();
            const auto next = contents(dir);
            for (auto it = whole.begin(); it != whole.end(); ++it)
                r.lost += next.value(it.key(), "missing") != it.value();
            EXPECT_EQ(next, whole) << at;
            for (auto it = mine.begin(); it != mine.end(); ++it) {
                QFile f(dir + u'/' + it.key());
                const bool kept = f.open(QIODevice::ReadOnly) && f.readAll() == it.value();
                r.lost += !kept;
                EXPECT_TRUE(kept) << at << " " << it.key().toStdString();
            }
        }
    }
    return r;
}

TEST(StarterFaults, ANewProgramFolderCutShortIsFinishedByTheNextStart)
{
    layOutCutShort(QStringLiteral("program")).print("a new installation's lay-out, program folder");
}

TEST(StarterFaults, ANewDataFolderCutShortIsFinishedByTheNextStart)
{
    layOutCutShort(QStringLiteral("data")).print("a new installation's lay-out, data folder");
}

// A table with a memo field is placed with its memo as one: after any cut,
// either no table or the whole one, and the next start's table has its
// texts.
TEST(StarterFaults, ATableAndItsMemoArePlacedAsOne)
{
    const FieldDefs fields = {FieldDef("KOD", 'N', 5), FieldDef("TEXT", 'M')};
    const QList<QStringList> rows = {{"1", QString(300, u'а')}, {"2", QStringLiteral("второй")}};
    for (const Fault &f : diskFaults()) {
        int calls = 0;
        {
            QTemporaryDir count(fastTemp());
            setPlan(f, INT_MAX);
            bool existed = false;
            EXPECT_TRUE(Starter::createNewTable(count.path(), "NOTES.DBF", fields, rows, &existed));
            calls = DiskIo::faultCallsCounted();
            DiskIo::setFaultPlan(nullptr);
        }
        for (int nth = 1; nth <= calls; ++nth) {
            QTemporaryDir tmp(fastTemp());
            setPlan(f, nth);
            bool existed = false;
            QString error;
            const bool made = Starter::createNewTable(tmp.path(), "NOTES.DBF", fields, rows, &existed, &error);
            DiskIo::setFaultPlan(nullptr);
            const std::string at = std::string(f.name) + " at call " + std::to_string(nth);
            EXPECT_EQ(made, error.isEmpty()) << at;
            if (QFileInfo::exists(tmp.path() + "/NOTES.DBF")) {
                DbfTable t;
                ASSERT_TRUE(t.open(tmp.path(), "NOTES.DBF")) << at;
                EXPECT_EQ(t.recordCount(), 2) << at;
            }
            // A table placed whole before a later flush failed stays as it is.
            if (!made)
                EXPECT_TRUE(Starter::createNewTable(tmp.path(), "NOTES.DBF", fields, rows, &existed, &error) || existed)
                    << at << ": " << error.toStdString();
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), "NOTES.DBF")) << at;
            ASSERT_EQ(t.recordCount(), 2) << at;
            t.first();
            EXPECT_EQ(t.text("TEXT"), QString(300, u'а')) << at;
            t.next();
            EXPECT_EQ(t.text("TEXT"), QStringLiteral("второй")) << at;
            EXPECT_FALSE(t.isDamaged()) << at;
            EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList({"NOTES.DBF", "NOTES.DBT"}))
                << at;
        }
    }
    // An existing table is never written over, nor its memo.
    TempDir tmp;
    tmp.write("NOTES.DBF", "mine");
    bool existed = false;
    EXPECT_FALSE(Starter::createNewTable(tmp.path(), "notes.dbf", fields, rows, &existed));
    EXPECT_TRUE(existed);
    EXPECT_EQ(tmp.read("NOTES.DBF"), "mine");
}

// A folder a start cut short left behind goes at the next one; one still in
// use by a lay-out running meanwhile stays.
TEST(StarterFaults, AbandonedScratchFoldersGoOnesInUseStay)
{
    TempDir tmp;
    const QString dir = tmp.file("prog");
    QDir().mkpath(dir + "/.starter.Ab12cd");
    tmp.write("prog/.starter.Ab12cd/LANINK.DBF", "half");
    const SafeFile::ScratchFolder running(dir, "starter");
    ASSERT_TRUE(running.isValid());
    Starter::layOut("program", dir);
    EXPECT_FALSE(QFileInfo::exists(dir + "/.starter.Ab12cd"));
    EXPECT_TRUE(QFileInfo(running.path()).isDir());
    QStringList hidden = QDir(dir).entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(hidden, QStringList({QFileInfo(running.path()).fileName()}));
}

} // namespace
