// The first start of a new installation with the disk failing part-way
// (each fault at every n-th call): a start that says nothing left every
// table whole, and the next start leaves every table the new base brings
// whole.
#include "StartupEnv.h"
#include "platform/os/DiskIo.h"
#include "support/DiskFaults.h"

#include <cerrno>
#include <climits>
#include <iostream>

namespace {

// The tables a new base is laid out with, by the start-up itself or from
// the starter files: every record's bytes.
QMap<QString, QList<QByteArray>> baseTables(const QString &data)
{
    QStringList names = {"KOD_IND.DBF", "PRAZ.DBF", "OTCHETK.DBF", "TEL_KN.DBF"};
    for (const QString &n : QDir(QStringLiteral(VELNOR_SOURCE_DIR "/starter/data")).entryList({"*.txt"}, QDir::Files))
        names << n.chopped(4);
    QMap<QString, QList<QByteArray>> out;
    for (const QString &n : names) {
        DbfTable t;
        if (!t.open(data, n)) {
            out[n] = {"cannot open: " + t.errorText().toUtf8()};
            continue;
        }
        QList<QByteArray> records;
        for (int r = 1; r <= t.fileRecordCount(); ++r)
            records << QByteArray(t.rawRecord(r), t.recordLength());
        out[n] = records;
    }
    return out;
}

class StartupFaults : public StartupEnv
{
protected:
    void SetUp() override
    {
        StartupEnv::SetUp();
        questionAnswer = 1; // an empty data folder left behind becomes the base
    }
    void TearDown() override
    {
        DiskIo::setFaultPlan(nullptr);
        StartupEnv::TearDown();
    }
    void start()
    {
        Tzelt_o w;
        w.FormCreate();
        w.FormClose();
    }
};

TEST_F(StartupFaults, AFirstStartCutShortLeavesTheNextOneEveryTableWhole)
{
    writeSetup({});
    start();
    const auto whole = baseTables(data());
    ASSERT_FALSE(whole.isEmpty());
    for (auto it = whole.begin(); it != whole.end(); ++it)
        ASSERT_FALSE(it.value().value(0).startsWith("cannot open")) << it.key().toStdString();

    FaultFigures figures;
    for (const DiskFault &f : diskFaults()) {
        auto fresh = [&] {
            QDir(home + "/QZV_ZELT").removeRecursively();
            writeSetup({});
        };
        fresh();
        DiskIo::FaultPlan plan = f.plan(INT_MAX);
        DiskIo::setFaultPlan(&plan);
        start();
        const int calls = DiskIo::faultCallsCounted();
        DiskIo::setFaultPlan(nullptr);
        ASSERT_GT(calls, 0) << f.name;
        const int stride = std::max(1, calls / 12);
        for (int nth = 1; nth <= calls; nth += stride) {
            fresh();
            messages.clear();
            plan = f.plan(nth);
            DiskIo::setFaultPlan(&plan);
            start();
            DiskIo::setFaultPlan(nullptr);
            ++figures.runs;
            // A start that said nothing left every table whole itself.
            const auto cut = baseTables(data());
            if (messages.isEmpty()) {
                ++figures.reportedDone;
                figures.doneButNot += cut != whole;
                EXPECT_TRUE(cut == whole) << f.name << " at call " << nth << ": a silent start left a table short";
            } else {
                figures.failed(messages.join(u'\n'));
            }
            const QStringList told = messages;
            messages.clear();
            start();
            const auto now = baseTables(data());
            for (auto it = whole.begin(); it != whole.end(); ++it) {
                const QList<QByteArray> records = now.value(it.key());
                if (records.value(0).startsWith("cannot open")) {
                    ++figures.unopened;
                    ADD_FAILURE() << f.name << " at call " << nth << ": " << records.value(0).toStdString();
                    continue;
                }
                for (const QByteArray &r : it.value())
                    figures.lost += !records.contains(r);
                EXPECT_TRUE(records == it.value())
                    << f.name << " at call " << nth << ": " << it.key().toStdString() << " has " << records.size()
                    << " of " << it.value().size() << " records; " << (told + messages).join("\n").toStdString();
            }
        }
    }
    figures.print("first start");
}

} // namespace
