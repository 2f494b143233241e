// The shell's table copies and rebuilds under a failing disk: each fault at
// each write or flush call in turn. After every run each table opens
// whole, a table and its memo file belong together, nothing is reported
// done that is not, and a failure is told.
#include "ShellTestSupport.h"
#include "platform/db/DbfTable.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/SystemWindow.h"
#include "shell/TableCopy.h"
#include "shell/TableWorkers.h"
#include "support/DiskFaults.h"
#include "support/NamedMemos.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr NamedMemos memos{40};

class WriteFaults : public DataFolderTest
{
protected:
    const QStringList oldNames{u"a"_qs, u"bb"_qs, u"ccc"_qs};
    const QStringList newNames{u"zz"_qs, u"x"_qs, u"wwww"_qs, u"yyy"_qs};
    QStringList notices;

    void SetUp() override
    {
        DataFolderTest::SetUp();
        DataPath = data + u'/';
        setTableWorkerNotice([this](const QString &a, const QString &b) { notices << a + u" / "_qs + b; });
    }
    void TearDown() override
    {
        setTableWorkerNotice({});
        DataPath.clear();
    }
    void removeTable(const QString &folder, const QString &base)
    {
        for (const char *ext : {".DBF", ".DBT", ".MDX"})
            QFile::remove(folder + u'/' + base + QLatin1String(ext));
    }
    // A table's names against the states it may be in: one that does not
    // open, or shows a record with another's memo, counted.
    static void count(FaultFigures &figures, const QStringList &names, const QList<QStringList> &states)
    {
        if (states.contains(names))
            return;
        if (names == QStringList{u"unpaired"_qs})
            ++figures.lost;
        else
            ++figures.unopened;
    }
    // Nothing half written is left beside the tables.
    void expectNoLeftovers(const QString &folder)
    {
        const QStringList hidden = QDir(folder).entryList({u".*"_qs}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
    }
};

} // namespace

// "CopBas": the working folder's table and memo are the old pair or the new
// one, never a new table with the old memo.
TEST_F(WriteFaults, CopyToTheWorkingFolderReplacesTableAndMemoTogether)
{
    memos.create(data, u"POD.DBF"_qs, newNames);
    const QByteArray shared = wf.dir().read(u"data/POD.DBF"_qs) + wf.dir().read(u"data/POD.DBT"_qs);
    bool copied = false;
    FaultFigures figures;
    runWithEachFault(
        [&] {
            removeTable(wf.path(), u"POD"_qs);
            memos.create(wf.path(), u"POD.DBF"_qs, oldNames);
            wf.messages.clear();
            notices.clear();
        },
        [&] { copied = CopyTableToWorkFolder(u"POD.DBF"_qs); },
        [&](const DiskFault &, int) {
            ++figures.runs;
            const QStringList now = memos.read(wf.path(), u"POD.DBF"_qs);
            count(figures, now, {oldNames, newNames});
            EXPECT_TRUE(now == oldNames || now == newNames) << now.join(u' ').toStdString();
            EXPECT_EQ(wf.dir().read(u"data/POD.DBF"_qs) + wf.dir().read(u"data/POD.DBT"_qs), shared);
            if (copied) {
                ++figures.reportedDone;
                figures.doneButNot += now != newNames;
                EXPECT_EQ(now, newNames);
            } else {
                figures.failed((wf.messages + notices).join(u'\n'));
                EXPECT_FALSE(wf.messages.isEmpty() && notices.isEmpty()) << "a failed copy is told";
            }
        });
    figures.print("copy to the working folder");
    removeTable(wf.path(), u"POD"_qs);
    memos.create(wf.path(), u"POD.DBF"_qs, oldNames);
    EXPECT_TRUE(CopyTableToWorkFolder(u"POD.DBF"_qs));
    EXPECT_EQ(memos.read(wf.path(), u"POD.DBF"_qs), newNames);
    expectNoLeftovers(wf.path());
}

// A table sorted into another one takes its memo along, both or neither;
// the source stays as it was.
TEST_F(WriteFaults, SortedTableAndItsMemoArriveTogether)
{
    QStringList sorted = newNames;
    sorted.sort();
    FaultFigures figures;
    QByteArray source;
    runWithEachFault(
        [&] {
            removeTable(wf.path(), u"POD"_qs);
            removeTable(wf.path(), u"SORTED"_qs);
            memos.create(wf.path(), u"POD.DBF"_qs, newNames);
            memos.create(wf.path(), u"SORTED.DBF"_qs, oldNames);
            source = wf.dir().read(u"POD.DBF"_qs) + wf.dir().read(u"POD.DBT"_qs);
            notices.clear();
        },
        [&] { SortTableFile(u"POD"_qs, u"SORTED"_qs, u"NAME"_qs); },
        [&](const DiskFault &, int) {
            ++figures.runs;
            const QStringList now = memos.read(wf.path(), u"SORTED.DBF"_qs);
            count(figures, now, {oldNames, sorted});
            figures.lost += memos.read(wf.path(), u"POD.DBF"_qs) != newNames;
            EXPECT_TRUE(now == oldNames || now == sorted) << now.join(u' ').toStdString();
            EXPECT_EQ(wf.dir().read(u"POD.DBF"_qs) + wf.dir().read(u"POD.DBT"_qs), source);
            if (notices.isEmpty()) {
                ++figures.reportedDone;
                figures.doneButNot += now != sorted;
                EXPECT_EQ(now, sorted);
            } else {
                // the old pair, or the new one whose folder could not be flushed
                figures.failed(notices.join(u'\n'));
            }
        });
    figures.print("sort into another table");
    expectNoLeftovers(wf.path());
}

namespace {

// Workstation "1" restructuring the default personnel tables, every
// question answered yes.
class RestructureFaults : public WriteFaults
{
protected:
    void SetUp() override
    {
        WriteFaults::SetUp();
        StationNumber = u"1"_qs;
        SalaryMode = u"0"_qs;
        ListSortField.clear();
        SystemWindow::setDialogAnswerer([](QDialog *d) {
            if (auto *b = d->findChild<QPushButton *>("BitBtn1"))
                b->click();
            else
                d->close();
        });
    }
    void TearDown() override
    {
        SystemWindow::setDialogAnswerer({});
        StationNumber.clear();
        SalaryMode.clear();
        WriteFaults::TearDown();
    }
    // The default tables with two employees and one appointment, and a
    // dictionary that widens FAM.
    void freshBase()
    {
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        DbfTable t;
        ASSERT_TRUE(t.open(data, PersonnelTable, OpenMode::Exclusive));
        for (const char *fam : {"Ivanov", "Petrova"}) {
            ASSERT_TRUE(t.append());
            ASSERT_TRUE(t.setValue(u"FAM"_qs, QString::fromLatin1(fam)));
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
        DbfTable n;
        ASSERT_TRUE(n.open(data, AppointmentTable, OpenMode::Exclusive));
        ASSERT_TRUE(n.append());
        ASSERT_TRUE(n.setValue(u"DOL"_qs, u"Engineer"_qs));
        ASSERT_TRUE(n.post()) << n.errorText().toStdString();
        DbfTable dict;
        ASSERT_TRUE(dict.open(data, CardDictionaryTable, OpenMode::Exclusive));
        for (dict.first(); !dict.eof(); dict.next())
            if (dict.text(u"file_n"_qs).trimmed() == u"FAM") {
                ASSERT_TRUE(dict.edit());
                ASSERT_TRUE(dict.setValue(u"file_w"_qs, u"30"_qs));
                ASSERT_TRUE(dict.post());
            }
    }
    // The width of a column and the values of the table's records.
    QString state(const QString &table, const QString &field)
    {
        DbfTable t;
        if (!t.open(data, table))
            return t.errorText();
        if (t.isDamaged())
            return t.readOnlyReason();
        const int i = t.fieldIndex(field);
        if (i < 0)
            return u"no "_qs + field;
        QStringList values;
        for (t.first(); !t.eof(); t.next())
            values << t.text(i).trimmed();
        return QString::number(t.field(i).length) + u':' + values.join(u',');
    }
};

} // namespace

// A flush or write that fails while a personnel table is rebuilt leaves the
// shared table as it was, and the end is not announced.
TEST_F(RestructureFaults, AFailedWriteLeavesEachTableWholeAndIsTold)
{
    FaultFigures figures;
    runWithEachFault(
        [&] {
            freshBase();
            wf.messages.clear();
        },
        [&] { RestructureCardTables(); },
        [&](const DiskFault &, int) {
            ++figures.runs;
            const QString dann = state(PersonnelTable, u"FAM"_qs);
            const QString nazn = state(AppointmentTable, u"DOL"_qs);
            for (const QString &table : {dann, nazn}) {
                if (!table.contains(u':'))
                    ++figures.unopened;
                else
                    figures.lost += table != u"20:Ivanov,Petrova" && table != u"30:Ivanov,Petrova"
                                    && table != u"40:Engineer";
            }
            EXPECT_TRUE(dann == u"20:Ivanov,Petrova" || dann == u"30:Ivanov,Petrova") << dann.toStdString();
            EXPECT_EQ(nazn, u"40:Engineer"_qs);
            const bool done = wf.messages.contains(QString::fromUtf8("Конец преобразования"));
            if (done) {
                ++figures.reportedDone;
                figures.doneButNot += dann != u"30:Ivanov,Petrova" || wf.messages.size() != 1;
                EXPECT_EQ(dann, u"30:Ivanov,Petrova"_qs);
                EXPECT_EQ(wf.messages.size(), 1) << wf.messages.join(u'|').toStdString();
            } else {
                figures.failed(wf.messages.join(u'\n'));
                ASSERT_FALSE(wf.messages.isEmpty()) << "a failed restructuring is told";
            }
        });
    figures.print("card restructuring");
}

// A data folder without the right to write: the restructuring says so, and
// not that someone holds the table; nothing changes. Root writes through a
// chmod, so there the refusal is injected in the disk layer.
TEST_F(RestructureFaults, AFolderThatCannotBeWrittenIsNamed)
{
    for (const bool chmodded : {false, true}) {
        SCOPED_TRACE(chmodded ? "chmod 0555" : "injected EACCES");
        freshBase();
        wf.messages.clear();
        const QByteArray before = wf.dir().read(u"data/DANN.DBF"_qs) + wf.dir().read(u"data/NAZN.DBF"_qs);
        if (chmodded) {
            if (::geteuid() == 0)
                continue; // root writes anyway; the injected case stands for it
            ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);
            RestructureCardTables();
            ::chmod(QFile::encodeName(data).constData(), 0755);
        } else {
            DiskIo::FaultPlan plan;
            plan.calls = DiskIo::FaultPlan::Create | DiskIo::FaultPlan::Write | DiskIo::FaultPlan::Rename;
            plan.error = EACCES;
            plan.sticky = true;
            DiskIo::setFaultPlan(&plan);
            RestructureCardTables();
            DiskIo::setFaultPlan(nullptr);
        }
        ASSERT_EQ(wf.messages.size(), 1) << wf.messages.join(u'|').toStdString();
        EXPECT_TRUE(wf.messages[0].contains(QString::fromUtf8("нет права на запись"))) << wf.messages[0].toStdString();
        EXPECT_FALSE(wf.messages[0].contains(QString::fromUtf8("занята"))) << wf.messages[0].toStdString();
        EXPECT_EQ(wf.dir().read(u"data/DANN.DBF"_qs) + wf.dir().read(u"data/NAZN.DBF"_qs), before);
    }
    if (::geteuid() == 0)
        std::cout << "[ skipped ] chmod 0555: running as root, which writes through it" << std::endl;
}
