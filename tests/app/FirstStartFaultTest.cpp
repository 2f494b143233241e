// The first start of a new installation on a disk that fills up part-way,
// with every window of the program registered (the norms book's year
// included): after the next start on a sound disk every table the new base
// brings is whole, in the data folder and in the working copies.
#include "FreshInstallation.h"

#include "platform/os/DiskIo.h"
#include "support/DiskFaults.h"

#include <climits>
#include <iostream>

namespace {

class FirstStartOnAFullDisk : public FreshInstallation
{
protected:
    void TearDown() override
    {
        DiskIo::setFaultPlan(nullptr);
        FreshInstallation::TearDown();
    }
    void startAndStop()
    {
        start();
        main->FormClose();
        main.reset();
        zelt_o = nullptr;
    }
    void freshMachine()
    {
        QDir(home + "/QZV_ZELT").removeRecursively();
        // The working folder is the program folder: it is left while it goes.
        QDir::setCurrent(home);
        QDir(prog).removeRecursively();
        QDir().mkpath(prog);
        QDir::setCurrent(prog);
        messages.clear();
        dialogs.clear();
    }
    // Every record's bytes of the tables the base is laid out with, and of
    // the norms book's working copy.
    QMap<QString, QList<QByteArray>> baseTables() const
    {
        QStringList names = {"KOD_IND.DBF", "PRAZ.DBF", "OTCHETK.DBF", "TEL_KN.DBF"};
        for (const QString &n :
             QDir(QStringLiteral(VELNOR_SOURCE_DIR "/starter/data")).entryList({"*.txt"}, QDir::Files))
            names << n.chopped(4);
        QMap<QString, QList<QByteArray>> out;
        auto read = [&out](const QString &folder, const QString &name, const QString &shown) {
            DbfTable t;
            if (!t.open(folder, name)) {
                out[shown] = {"cannot open: " + t.errorText().toUtf8()};
                return;
            }
            QList<QByteArray> records;
            for (int r = 1; r <= t.fileRecordCount(); ++r) {
                QByteArray record(t.rawRecord(r), t.recordLength());
                // A counted record whose flag the full disk did not take
                // still holds the end mark there: the table reads it as
                // live and mends the flag at its next append.
                if (record.startsWith('\x1A'))
                    record[0] = ' ';
                records << record;
            }
            out[shown] = records;
        };
        for (const QString &n : names)
            read(data(), n, n);
        read(prog, QStringLiteral("PROD.DBF"), QStringLiteral("working PROD.DBF"));
        return out;
    }
};

TEST_F(FirstStartOnAFullDisk, TheNextStartLeavesEveryBaseTableWhole)
{
    startAndStop();
    const auto whole = baseTables();
    ASSERT_EQ(whole.value("PROD.DBF").size(), 1);
    ASSERT_EQ(whole.value("working PROD.DBF").size(), 1);

    const DiskFault &full = diskFaults().front();
    ASSERT_STREQ(full.name, "ENOSPC");
    freshMachine();
    DiskIo::FaultPlan plan = full.plan(INT_MAX);
    DiskIo::setFaultPlan(&plan);
    startAndStop();
    const int calls = DiskIo::faultCallsCounted();
    DiskIo::setFaultPlan(nullptr);
    ASSERT_GT(calls, 0);
    int points = 0, short_ = 0;
    const int stride = std::max(1, calls / 24);
    for (int nth = 1; nth <= calls; nth += stride) {
        ++points;
        freshMachine();
        plan = full.plan(nth);
        DiskIo::setFaultPlan(&plan);
        startAndStop();
        DiskIo::setFaultPlan(nullptr);
        const QStringList told = messages + dialogs;
        messages.clear();
        startAndStop();
        const auto now = baseTables();
        for (auto it = whole.begin(); it != whole.end(); ++it) {
            const QList<QByteArray> records = now.value(it.key());
            short_ += records != it.value();
            EXPECT_TRUE(records == it.value())
                << "full disk at call " << nth << " of " << calls << ": " << it.key().toStdString() << " has "
                << records.size() << " of " << it.value().size() << " records; "
                << (told + messages).join("\n").toStdString();
        }
    }
    std::cout << "[ faults ] first start on a full disk: " << points << " fault points of " << calls
              << " calls, tables not whole after the next start: " << short_ << std::endl;
}

// A norms book left with no row gets the current year at the next start;
// one with the clerk's rows is left as it is.
TEST_F(FirstStartOnAFullDisk, AnEmptyNormsBookGetsTheYearAndAKeptOneStays)
{
    startAndStop();
    auto years = [this](const QString &folder) {
        DbfTable prod;
        QStringList out;
        if (!prod.open(folder, QStringLiteral("PROD.DBF")))
            return QStringList{"cannot open"};
        for (prod.first(); !prod.eof(); prod.next())
            out << prod.text(QStringLiteral("DYEAR")) + u'/' + prod.text(QStringLiteral("D03"));
        return out;
    };
    ASSERT_EQ(years(data()), QStringList{"2026/22"});
    {
        DbfTable prod;
        ASSERT_TRUE(prod.open(data(), QStringLiteral("PROD.DBF"), OpenMode::Exclusive));
        prod.first();
        ASSERT_TRUE(prod.deleteRecord());
        ASSERT_TRUE(prod.pack());
    }
    startAndStop();
    EXPECT_EQ(years(data()), QStringList{"2026/22"});
    EXPECT_EQ(years(prog), QStringList{"2026/22"});

    {
        DbfTable prod;
        ASSERT_TRUE(prod.open(data(), QStringLiteral("PROD.DBF"), OpenMode::Exclusive));
        prod.first();
        ASSERT_TRUE(prod.edit());
        ASSERT_TRUE(prod.setValue(QStringLiteral("DYEAR"), QStringLiteral("2025")));
        ASSERT_TRUE(prod.post());
    }
    startAndStop();
    EXPECT_EQ(years(data()), QStringList{"2025/22"});
    EXPECT_EQ(years(prog), QStringList{"2025/22"});
}

} // namespace
