// Many workstations numbering documents at once, as separate processes: a
// left-over "add_doc" of a dead workstation, one workstation whose clock
// runs eleven minutes ahead, workstations killed at random moments.
#include "JournalFixture.h"

#include "personnel/DocumentJournal.h"

#include "support/ChildLines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <memory>
#include <time.h>

using namespace journaltest;
namespace DJ = DocumentJournal;

namespace {

// The monotonic clock, shared by every process of the machine.
qint64 monotonicMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sayLine(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

// The child side. VELNOR_NUMBERING_PROBE: folder|station|documents|clock
// offset in seconds|job ("number" or "hold").
TEST(NumberingChild, Run)
{
    const QString job = qEnvironmentVariable("VELNOR_NUMBERING_PROBE");
    if (job.isEmpty())
        GTEST_SKIP() << "run by the numbering probes";
    const QStringList p = job.split(u'|');
    const QString folder = p.value(0);
    const int offset = p.value(3).toInt();
    Seams::setClock([offset] { return QDateTime::currentDateTime().addSecs(offset); });
    Seams::setPauseHandler([](int ms) { QThread::msleep(ms); });
    if (p.value(4) == u"hold") {
        // Holds the lock until killed, as a workstation stuck mid-numbering.
        DJ::NumberingLock lock(folder);
        ASSERT_TRUE(lock.acquire());
        sayLine("HELD");
        QThread::sleep(60);
        return;
    }
    if (p.value(4) == u"wait") {
        // Waits for the lock and says when it got it (the monotonic clock,
        // shared by every process of the machine).
        DJ::NumberingLock lock(folder);
        sayLine("WAITING");
        ASSERT_TRUE(lock.acquire());
        sayLine("GOT " + QByteArray::number(monotonicMs()));
        return;
    }
    DJ::Kind k;
    QString error;
    ASSERT_TRUE(DJ::readKind(folder, 1, &k, &error)) << error.toStdString();
    sayLine("READY");
    const int count = p.value(2).toInt();
    for (int i = 0; i < count; ++i) {
        DJ::NewDocument doc;
        DJ::CreateResult r = DJ::CreateResult::Locked;
        while (r == DJ::CreateResult::Locked)
            r = DJ::createDocument(folder, Journal, k, QDate(2025, 5, 1), p.value(1), &doc, &error);
        ASSERT_EQ(r, DJ::CreateResult::Created) << error.toStdString();
        sayLine("DOC " + QByteArray::number(doc.lich_n) + " " + doc.n_prik.toUtf8());
    }
}

namespace {

class NumberingProbe : public DataFolder
{
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        QString error;
        ASSERT_TRUE(DJ::ensureYearTable(data(), "2025", &error)) << error.toStdString();
    }

    std::unique_ptr<QProcess> start(const QString &station, int documents, int clockOffset, const QString &job)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELNOR_NUMBERING_PROBE", QStringList{data(), station, QString::number(documents),
                                                         QString::number(clockOffset), job}
                                                 .join(u'|'));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VELNOR_TEST_BINARY), {"--gtest_filter=NumberingChild.Run"});
        return p;
    }
};

TEST_F(NumberingProbe, EightWorkstationsAStaleLockAClockAheadAndKillsNeverShareOrLoseANumber)
{
    constexpr int Rounds = 5, Stations = 8, PerStation = 12;
    QRandomGenerator rng(20250509);
    int duplicates = 0, lost = 0, created = 0, killedMidway = 0;
    for (int round = 0; round < Rounds; ++round) {
        // A dead workstation's lock, left over from before.
        {
            QFile stale(data() + "/add_doc");
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        }
        std::vector<std::unique_ptr<QProcess>> children;
        for (int s = 0; s < Stations; ++s)
            children.push_back(start(QString::number(s + 2), PerStation, s == 3 ? 11 * 60 : 0, "number"));
        // One workstation killed at a random moment of its numbering, once
        // it has numbered some.
        const int victim = int(rng.bounded(Stations));
        QProcess &v = *children[size_t(victim)];
        QByteArray early;
        QElapsedTimer t;
        t.start();
        for (int seen = 0, wanted = 1 + int(rng.bounded(4)); seen < wanted && t.elapsed() < 20000;) {
            if (!v.canReadLine() && !v.waitForReadyRead(50) && v.state() == QProcess::NotRunning)
                break;
            while (v.canReadLine()) {
                const QByteArray l = v.readLine();
                early += l;
                seen += l.startsWith("DOC") ? 1 : 0;
            }
        }
        QTest::qWait(int(rng.bounded(60u)));
        v.kill();
        QMap<QString, QString> reported; // lich_n -> n_prik, of the documents a station was told exist
        for (auto &c : children) {
            EXPECT_TRUE(c->state() == QProcess::NotRunning || c->waitForFinished(60000));
            const QByteArray out = (c.get() == &v ? early : QByteArray()) + c->readAllStandardOutput();
            for (const QByteArray &l : out.split('\n')) {
                const QList<QByteArray> w = l.trimmed().split(' ');
                if (w.size() == 3 && w[0] == "DOC")
                    reported.insert(QString::fromUtf8(w[1]), QString::fromUtf8(w[2]));
            }
        }
        for (int s = 0; s < Stations; ++s)
            if (s != victim)
                EXPECT_EQ(children[size_t(s)]->exitCode(), 0) << "station " << s + 2;

        QMap<QString, int> byNumber, byLich;
        QMap<QString, QString> stored;
        for (const QString &r : rowsOf(data(), Journal, {"lich_n", "n_prik"})) {
            const QStringList v = r.split(u'|');
            ++byNumber[v[1]];
            ++byLich[v[0]];
            stored.insert(v[0], v[1]);
        }
        for (int n : byNumber)
            duplicates += n - 1;
        for (int n : byLich)
            duplicates += n - 1;
        for (auto it = reported.begin(); it != reported.end(); ++it)
            if (stored.value(it.key()) != it.value())
                ++lost;
        created += int(reported.size());
        EXPECT_GE(reported.size(), (Stations - 1) * PerStation + 1);
        // On a busy machine the victim may number its last document before
        // the kill lands: that round kills nobody mid-numbering.
        if (reported.size() < Stations * PerStation)
            ++killedMidway;
    }
    EXPECT_GT(killedMidway, 0); // some kill came before the victim's end
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(lost, 0);
    std::printf("numbering probe: %d rounds (%d killed midway), %d documents, %d duplicate numbers, %d lost rows\n",
                Rounds, killedMidway, created, duplicates, lost);
}

TEST_F(NumberingProbe, AKilledHolderBlocksNobodyForASecond)
{
    qint64 longest = 0;
    for (int round = 0; round < 4; ++round) {
        auto holder = start("2", 0, 0, "hold");
        ASSERT_TRUE(waitForLine(*holder, "HELD", nullptr, 15000));
        auto waiter = start("3", 0, round % 2 ? 11 * 60 : 0, "wait");
        ASSERT_TRUE(waitForLine(*waiter, "WAITING", nullptr, 15000));
        QTest::qWait(250); // the waiter is in its waits
        const qint64 killed = monotonicMs();
        holder->kill();
        QByteArray got;
        ASSERT_TRUE(waitForLine(*waiter, "GOT ", &got, 5000));
        longest = qMax(longest, got.mid(4).toLongLong() - killed);
        EXPECT_TRUE(waiter->waitForFinished(10000));
        holder->waitForFinished(10000);
        EXPECT_FALSE(QFileInfo::exists(data() + "/add_doc"));
    }
    std::printf("longest wait after a killed holder: %lld ms\n", longest);
    EXPECT_LT(longest, 1000);
}

} // namespace
