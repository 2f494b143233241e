// Power cuts replayed: every write and flush of a run of posts, a pack, a
// sort and a batch is recorded, and every disk state a cut could leave is
// built and opened. A cut keeps what was flushed; of the writes since a
// file's last flush any may be lost; the entries of a folder since its last
// flush survive only as a prefix (creates and renames are journalled in
// order). Each state must open as a whole table holding every call that had
// returned, and the call in flight either done or not done. A write in
// flight may also be torn at any 512-byte sector boundary of the disk (its
// first sectors written, the rest not): the next open mends the record.
// After an append has returned, another program (python3-dbfread) reads
// every record the table counts.
#include "ShellTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "shell/TableWorkers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

struct Event
{
    enum Kind { Write, Truncate, Sync, Create, Rename, Remove, FolderSync, Returned } kind;
    int file = -1; // the model's own number of the file (inode numbers come back)
    off_t offset = 0;
    QByteArray data;
    QString from, to; // names in the folder
};
Event event(Event::Kind kind, int file = -1, off_t offset = 0, QByteArray data = {}, QString from = {}, QString to = {})
{
    return Event{kind, file, offset, std::move(data), std::move(from), std::move(to)};
}

// The writes of one folder, as a power cut sees them.
class Recorder : public DiskIo::Observer
{
public:
    explicit Recorder(const QString &folder, bool keepFlushes) : m_folder(QFileInfo(folder).canonicalFilePath()), m_keepFlushes(keepFlushes)
    {
        // What stands on disk at the start counts as flushed.
        for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden)) {
            const int f = newFile(inodeOf(m_folder + u'/' + name));
            QFile in(m_folder + u'/' + name);
            in.open(QIODevice::ReadOnly);
            initialContent[f] = in.readAll();
            initialNames[name] = f;
        }
        DiskIo::setObserver(this);
    }
    ~Recorder() override { DiskIo::setObserver(nullptr); }

    void returned() { events.push_back(event(Event::Returned)); }

    void written(int fd, const char *data, size_t length, off_t offset) override
    {
        if (const int f = fileOf(fd); f >= 0)
            events.push_back(event(Event::Write, f, offset, QByteArray(data, qsizetype(length))));
    }
    void truncated(int fd, off_t length) override
    {
        if (const int f = fileOf(fd); f >= 0)
            events.push_back(event(Event::Truncate, f, length));
    }
    void synced(int fd) override
    {
        if (const int f = fileOf(fd); f >= 0 && m_keepFlushes)
            events.push_back(event(Event::Sync, f));
    }
    void created(const QByteArray &path) override
    {
        const QString p = QFile::decodeName(path);
        if (!ours(p))
            return;
        const int f = newFile(inodeOf(p));
        initialContent[f] = QByteArray();
        events.push_back(event(Event::Create, f, 0, {}, QString(), QFileInfo(p).fileName()));
    }
    void renamed(const QByteArray &from, const QByteArray &to) override
    {
        const QString a = QFile::decodeName(from), b = QFile::decodeName(to);
        if (ours(a) && ours(b))
            events.push_back(event(Event::Rename, -1, 0, {}, QFileInfo(a).fileName(), QFileInfo(b).fileName()));
    }
    void removed(const QByteArray &path) override
    {
        const QString p = QFile::decodeName(path);
        if (ours(p))
            events.push_back(event(Event::Remove, -1, 0, {}, QFileInfo(p).fileName()));
    }
    void folderSynced(const QByteArray &folder) override
    {
        if (m_keepFlushes && QFileInfo(QFile::decodeName(folder)).canonicalFilePath() == m_folder)
            events.push_back(event(Event::FolderSync));
    }

    std::vector<Event> events;
    std::map<int, QByteArray> initialContent;
    std::map<QString, int> initialNames;

private:
    bool ours(const QString &path) const { return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == m_folder; }
    static ino_t inodeOf(const QString &path)
    {
        struct stat sb;
        return ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? sb.st_ino : 0;
    }
    int newFile(ino_t ino)
    {
        const int f = m_next++;
        m_byInode[ino] = f;
        return f;
    }
    int fileOf(int fd) const
    {
        struct stat sb;
        if (fstat(fd, &sb) != 0)
            return -1;
        const auto it = m_byInode.find(sb.st_ino);
        return it == m_byInode.end() ? -1 : it->second;
    }

    QString m_folder;
    bool m_keepFlushes;
    std::map<ino_t, int> m_byInode;
    int m_next = 0;
};

// What a table holds, as a reader sees it: every record in file order with
// its deletion mark and values, and the index tags.
QString tableState(const QString &folder, bool *whole)
{
    DbfTable t;
    *whole = false;
    if (!t.open(folder, u"T.DBF"_qs))
        return u"not opened: "_qs + t.errorText();
    if (t.isDamaged())
        return u"damaged: "_qs + t.errorText();
    *whole = true;
    QStringList out;
    for (int rec = 1; rec <= t.fileRecordCount(); ++rec) {
        const char *r = t.rawRecord(rec);
        QString line = DbfTable::isDeletedRecord(r) ? u"*"_qs : u" "_qs;
        for (int i = 0; i < t.fieldCount(); ++i)
            line += u'|' + t.fieldValue(r, i).toString().trimmed();
        out << line;
    }
    for (const IndexDef &d : t.indexes())
        out << u"TAG "_qs + d.name + u' ' + d.expression;
    return out.join(u'\n');
}

// The state of the live folder (as the calls left it, all in the cache).
QString liveState(const QString &folder)
{
    TempDir copy;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QFile::copy(folder + u'/' + name, copy.file(name));
    bool whole = false;
    const QString s = tableState(copy.path(), &whole);
    EXPECT_TRUE(whole) << s.toStdString();
    return s;
}

struct Verdict
{
    int states = 0;
    int bad = 0;
    QString firstBad;
    int tornStates = 0; // states with a write torn at a sector boundary
    QStringList appendedStates; // folders of states right after an append returned
};

constexpr off_t kSector = 512;

// The sectors a write touches.
int sectorsOf(const Event &e)
{
    if (e.kind != Event::Write || e.data.isEmpty())
        return 0;
    return int((e.offset + e.data.size() - 1) / kSector - e.offset / kSector + 1);
}

// The write with only its first pieces sectors written.
Event tornAt(const Event &e, int pieces)
{
    Event t = e;
    const off_t end = (e.offset / kSector + pieces) * kSector;
    t.data.truncate(qsizetype(end - e.offset));
    return t;
}

// Builds every disk state a cut after each event could leave and checks it
// against the states after the calls: after[k] is the table once k calls
// had returned.
// appends: the numbers of the calls that append (1-based, as returned
// counts them); the states right after one has returned, with nothing since
// flushed, are kept in a folder for the foreign reader (in keep).
// eachRecord: a call that writes many records in place need not be all or
// nothing, only each of its records whole: a state passes when each record
// is as one of the acceptable states has it.
Verdict replay(const Recorder &rec, const QStringList &after, bool stopAtFirstBad = false,
               const std::set<int> &appends = {}, TempDir *keep = nullptr, bool eachRecord = false)
{
    Verdict v;
    QRandomGenerator rng(7);
    const auto &ev = rec.events;
    for (size_t cut = 0; cut <= ev.size(); ++cut) {
        // Flushed content of each file and its writes since.
        std::map<int, QByteArray> durable = rec.initialContent;
        std::map<int, std::vector<const Event *>> pending;
        std::map<QString, int> names = rec.initialNames; // the folder as flushed
        std::vector<const Event *> dirPending;
        int returned = 0;
        const auto apply = [](QByteArray *content, const Event &e) {
            if (e.kind == Event::Truncate) {
                content->resize(qsizetype(e.offset));
                return;
            }
            if (content->size() < e.offset + e.data.size())
                content->append(QByteArray(qsizetype(e.offset) + e.data.size() - content->size(), '\0'));
            std::memcpy(content->data() + e.offset, e.data.constData(), size_t(e.data.size()));
        };
        const auto applyDir = [](std::map<QString, int> *dir, const Event &e) {
            if (e.kind == Event::Create) {
                (*dir)[e.to] = e.file;
            } else if (e.kind == Event::Rename) {
                const auto it = dir->find(e.from);
                if (it != dir->end()) {
                    const int f = it->second;
                    dir->erase(it);
                    (*dir)[e.to] = f;
                }
            } else if (e.kind == Event::Remove) {
                dir->erase(e.from);
            }
        };
        for (size_t i = 0; i < cut; ++i) {
            const Event &e = ev[i];
            switch (e.kind) {
            case Event::Write:
            case Event::Truncate: pending[e.file].push_back(&e); break;
            case Event::Sync:
                for (const Event *p : pending[e.file])
                    apply(&durable[e.file], *p);
                pending[e.file].clear();
                break;
            case Event::Create:
            case Event::Rename:
            case Event::Remove: dirPending.push_back(&e); break;
            case Event::FolderSync:
                for (const Event *p : dirPending)
                    applyDir(&names, *p);
                dirPending.clear();
                break;
            case Event::Returned: ++returned; break;
            }
        }
        QStringList acceptable{after[returned]};
        if (returned + 1 < after.size())
            acceptable << after[returned + 1];
        const auto fits = [&](const QString &state) {
            if (acceptable.contains(state))
                return true;
            if (!eachRecord)
                return false;
            const QStringList lines = state.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (std::none_of(acceptable.begin(), acceptable.end(), [&](const QString &a) {
                        const QStringList them = a.split(u'\n');
                        return them.size() == lines.size() && them[i] == lines[i];
                    }))
                    return false;
            return true;
        };
        const auto check = [&](TempDir &disk, const QString &how) {
            bool whole = false;
            const QString state = tableState(disk.path(), &whole);
            ++v.states;
            if (!whole || !fits(state)) {
                if (v.bad++ == 0)
                    v.firstBad = QStringLiteral("cut after event %1 of %2 (%3 calls returned%4):\n%5\nexpected:\n%6")
                                     .arg(cut)
                                     .arg(ev.size())
                                     .arg(returned)
                                     .arg(how, state, acceptable.join(u"\n--- or ---\n"_qs));
                return false;
            }
            return true;
        };
        // Right after an append returned, nothing flushed since: what another
        // program reads of it.
        if (keep && appends.count(returned) && cut > 0 && ev[cut - 1].kind == Event::Returned) {
            const QString folder = keep->file(QString::number(cut));
            QDir().mkpath(folder);
            for (const auto &[name, f] : names)
                keep->write(QString::number(cut) + u'/' + name, durable[f]);
            v.appendedStates << folder;
        }
        // A write in flight torn at each sector boundary: the writes of its
        // file before it done, it in part, the rest of the file's not; the
        // other files' pending writes all lost or all done.
        {
            std::map<QString, int> dir = names;
            for (const Event *p : dirPending)
                applyDir(&dir, *p);
            for (const auto &[tornName, tf] : dir) {
                const auto &ops = pending[tf];
                for (size_t w = 0; w < ops.size(); ++w) {
                    const int pieces = sectorsOf(*ops[w]);
                    for (int k = 1; k < pieces; ++k)
                        for (const bool others : {false, true}) {
                            TempDir disk;
                            for (const auto &[name, f] : dir) {
                                QByteArray content = durable[f];
                                if (f == tf) {
                                    for (size_t i = 0; i < w; ++i)
                                        apply(&content, *ops[i]);
                                    apply(&content, tornAt(*ops[w], k));
                                } else if (others) {
                                    for (const Event *p : pending[f])
                                        apply(&content, *p);
                                }
                                disk.write(name, content);
                            }
                            ++v.tornStates;
                            if (!check(disk, QStringLiteral(", %1 torn after sector %2 of %3").arg(tornName).arg(k).arg(pieces))
                                && stopAtFirstBad)
                                return v;
                        }
                }
            }
        }

        // The choices: a prefix of the folder's entries, a subset of each
        // named file's writes (all of them while few, else a sample).
        for (size_t keepDir = 0; keepDir <= dirPending.size(); ++keepDir) {
            std::map<QString, int> dir = names;
            for (size_t i = 0; i < keepDir; ++i)
                applyDir(&dir, *dirPending[i]);
            std::vector<int> files;
            for (const auto &[name, f] : dir)
                if (!pending[f].empty())
                    files.push_back(f);
            // Per file the masks to try.
            std::vector<std::vector<quint64>> masks;
            for (int f : files) {
                const size_t n = pending[f].size();
                std::vector<quint64> m;
                if (n <= 8) {
                    for (quint64 x = 0; x < (quint64(1) << n); ++x)
                        m.push_back(x);
                } else {
                    const quint64 all = n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
                    for (size_t k = 0; k < n && k < 64; ++k)
                        m.push_back((quint64(1) << k) - 1); // prefixes
                    m.push_back(all);
                    for (size_t k = 0; k < n && k < 64; ++k)
                        m.push_back(all & ~(quint64(1) << k)); // all but one
                    for (int k = 0; k < 32; ++k)
                        m.push_back(rng.generate64() & all);
                }
                masks.push_back(std::move(m));
            }
            // Every combination while few, else a random sample of them.
            quint64 total = 1;
            for (const auto &m : masks)
                total = std::min<quint64>(total * m.size(), quint64(1) << 40);
            const quint64 tries = std::min<quint64>(total, 64);
            for (quint64 t = 0; t < tries; ++t) {
                quint64 code = total == tries ? t : rng.generate64() % total;
                TempDir disk;
                for (const auto &[name, f] : dir) {
                    QByteArray content = durable[f];
                    const auto it = std::find(files.begin(), files.end(), f);
                    if (it != files.end()) {
                        const auto &m = masks[size_t(it - files.begin())];
                        const quint64 mask = m[code % m.size()];
                        code /= m.size();
                        const auto &ops = pending[f];
                        for (size_t k = 0; k < ops.size(); ++k)
                            if (k >= 64 || (mask >> k) & 1)
                                apply(&content, *ops[k]);
                    }
                    disk.write(name, content);
                }
                if (!check(disk, QString()) && stopAtFirstBad)
                    return v;
            }
        }
    }
    return v;
}

// Records longer than a sector: every one crosses a sector boundary.
const FieldDefs Fields = {FieldDef(u"KOD"_qs, 'N', 6), FieldDef(u"NAME"_qs, 'C', 20), FieldDef(u"NOTE"_qs, 'M', 10),
                          FieldDef(u"HEAD"_qs, 'C', 254), FieldDef(u"TAIL"_qs, 'C', 254)};

// The run: posts on a shared open, a pack and an index on an exclusive one,
// a sort, more posts, and a batch of appends in one operation. Returns the
// table after each call; rec gets a mark after each.
QStringList run(const QString &folder, Recorder &rec)
{
    QStringList after{liveState(folder)};
    const auto done = [&] {
        rec.returned();
        after << liveState(folder);
    };
    {
        DbfTable t;
        EXPECT_TRUE(t.open(folder, u"T.DBF"_qs)) << t.errorText().toStdString();
        for (int i = 1; i <= 3; ++i) {
            EXPECT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(0, i)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(1, u"Запись %1"_qs.arg(i))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(3, u"Начало %1"_qs.arg(i))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(4, u"Конец %1"_qs.arg(i))) << t.errorText().toStdString();
            if (i == 2)
                EXPECT_TRUE(t.setValue(2, u"примечание"_qs)) << t.errorText().toStdString();
            EXPECT_TRUE(t.post()) << t.errorText().toStdString();
            done();
        }
        EXPECT_TRUE(t.goToRecord(2) && t.edit());
        EXPECT_TRUE(t.setValue(1, u"Исправлена"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(2, u"другое примечание"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(3, u"Начало исправленной записи"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(4, u"Конец исправленной записи"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.post()) << t.errorText().toStdString();
        done();
        EXPECT_TRUE(t.goToRecord(1) && t.deleteRecord());
        done();
        // One record's field; a field written into many records is an
        // operation, flushed once, not all or nothing.
        EXPECT_TRUE(t.writeField({3}, 0, 77));
        done();
        // A field across a sector boundary of the record after it.
        EXPECT_TRUE(t.writeField({2}, 4, u"Конец поля"_qs));
        done();
        EXPECT_TRUE(t.goToRecord(3) && t.edit());
        EXPECT_TRUE(t.setValue(3, u"Начало другой записи"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(4, u"Конец другой записи"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.post()) << t.errorText().toStdString();
        done();
    }
    {
        DbfTable t;
        EXPECT_TRUE(t.open(folder, u"T.DBF"_qs, OpenMode::Exclusive)) << t.errorText().toStdString();
        EXPECT_TRUE(t.pack()) << t.errorText().toStdString();
        done();
        EXPECT_TRUE(t.addIndex(u"BYNAME"_qs, u"NAME"_qs));
        done();
    }
    SortTableFile(u"T"_qs, QString(), u"NAME"_qs);
    done();
    {
        DbfTable t;
        EXPECT_TRUE(t.open(folder, u"T.DBF"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(0, 4)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(1, u"После сортировки"_qs)) << t.errorText().toStdString();
        EXPECT_TRUE(t.post()) << t.errorText().toStdString();
        done();
    }
    {
        // The batch counts as one call: a cut keeps all of it or none.
        DbfTable::Operation operation;
        DbfTable t;
        EXPECT_TRUE(t.open(folder, u"T.DBF"_qs, OpenMode::Exclusive)) << t.errorText().toStdString();
        for (int i = 5; i <= 9; ++i) {
            QByteArray r = t.blankRecord();
            EXPECT_TRUE(t.setFieldValue(&r, 0, i)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&r, 1, u"Пакет %1"_qs.arg(i))) << t.errorText().toStdString();
            EXPECT_GT(t.appendRecord(r), 0) << t.errorText().toStdString();
        }
        EXPECT_TRUE(operation.finish()) << t.errorText().toStdString();
        done();
    }
    return after;
}

class PowerCut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTableWorkerNotice([this](const QString &a, const QString &b) { notices << a + u" / "_qs + b; });
        QString error;
        ASSERT_TRUE(DbfTable::create(wf.path(), u"T.DBF"_qs, Fields, TableFormat::DBase, &error)) << error.toStdString();
    }
    void TearDown() override { setTableWorkerNotice({}); }
    WorkingFolder wf;
    QStringList notices;
};

} // namespace

TEST_F(PowerCut, EveryStateHoldsTheReturnedCalls)
{
    Recorder rec(wf.path(), true);
    const QStringList after = run(wf.path(), rec);
    ASSERT_TRUE(notices.isEmpty()) << notices.join(u"; "_qs).toStdString();
    ASSERT_EQ(after.size(), 14);
    EXPECT_TRUE(after.last().contains(u"Пакет 9"_qs));
    TempDir appended;
    const Verdict v = replay(rec, after, false, {1, 2, 3, 12, 13}, &appended);
    EXPECT_GT(v.states, 100);
    EXPECT_GT(v.tornStates, 20);
    EXPECT_EQ(v.bad, 0) << "of " << v.states << " states; first: " << v.firstBad.toStdString();
    std::cout << "[ power cut ] " << v.states << " states, " << v.tornStates << " with a write torn at a sector, "
              << v.bad << " not whole or not as before or after the call" << std::endl;

    // What another program reads of them.
    const QString script = QStringLiteral(
        "import sys, struct, dbfread\n"
        "missing = 0\n"
        "for folder in sys.argv[1:]:\n"
        "    path = folder + '/T.DBF'\n"
        "    count = struct.unpack('<I', open(path, 'rb').read(8)[4:8])[0]\n"
        "    t = dbfread.DBF(path, ignore_missing_memofile=True)\n"
        "    seen = sum(1 for _ in t) + sum(1 for _ in t.deleted)\n"
        "    missing += seen < count\n"
        "print(len(sys.argv) - 1, missing)\n");
    QProcess py;
    QByteArray complaint;
    for (const QString &python : {u"/usr/bin/python3"_qs, u"python3"_qs}) {
        py.start(python, QStringList{u"-c"_qs, script} + v.appendedStates);
        ASSERT_TRUE(py.waitForFinished(120000));
        complaint = py.readAllStandardError();
        if (py.exitCode() == 0 || !complaint.contains("No module named"))
            break;
    }
    if (py.exitCode() != 0 && complaint.contains("No module named"))
        GTEST_SKIP() << "python3 with dbfread is not installed";
    ASSERT_EQ(py.exitCode(), 0) << complaint.toStdString();
    const QList<QByteArray> figures = py.readAllStandardOutput().trimmed().split(' ');
    ASSERT_EQ(figures.size(), 2);
    EXPECT_GE(figures[0].toInt(), 5);
    EXPECT_EQ(figures[1].toInt(), 0) << "of " << figures[0].toInt() << " states after an append returned";
    std::cout << "[ power cut ] " << figures[0].toInt() << " states right after an append returned, "
              << figures[1].toInt() << " with a counted record another program does not read" << std::endl;
}

// The same run replayed as if nothing were ever flushed: the check must see
// returned calls lost.
TEST_F(PowerCut, AWriterThatNeverFlushesFailsTheCheck)
{
    Recorder rec(wf.path(), false);
    const QStringList after = run(wf.path(), rec);
    const Verdict v = replay(rec, after, true);
    EXPECT_GT(v.bad, 0) << "of " << v.states;
}

// A counted record the disk never got (its bytes zeros) is damage the open
// names: read-only, with the message from the open on.
TEST_F(PowerCut, ACountedRecordOfZerosOpensDamaged)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(wf.path(), u"T.DBF"_qs));
        for (int i = 1; i <= 2; ++i) {
            QByteArray r = t.blankRecord();
            EXPECT_TRUE(t.setFieldValue(&r, 0, i)) << t.errorText().toStdString();
            ASSERT_GT(t.appendRecord(r), 0);
        }
    }
    QByteArray bytes = wf.dir().read(u"T.DBF"_qs);
    const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const int recordLength = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    struct Case
    {
        const char *what;
        char flag;
        bool damaged;
    };
    for (const Case c : {Case{"zeros", '\0', true}, Case{"a letter", 'A', true}, Case{"deleted", '*', false},
                         Case{"end mark of a killed append", '\x1A', false}}) {
        QByteArray b = bytes;
        b.replace(headerLength + recordLength, recordLength, QByteArray(recordLength, c.flag == '\0' ? '\0' : ' '));
        b[headerLength + recordLength] = c.flag;
        wf.dir().write(u"T.DBF"_qs, b);
        DbfTable t;
        ASSERT_TRUE(t.open(wf.path(), u"T.DBF"_qs)) << c.what;
        EXPECT_EQ(t.isDamaged(), c.damaged) << c.what;
        EXPECT_EQ(t.isReadOnly(), c.damaged) << c.what;
        if (c.damaged) {
            EXPECT_TRUE(t.errorText().contains(u"испорчена"_qs)) << c.what << ": " << t.errorText().toStdString();
            EXPECT_TRUE(t.errorText().contains(u"запись 2"_qs)) << c.what << ": " << t.errorText().toStdString();
            EXPECT_EQ(t.appendRecord(t.blankRecord()), 0);
        }
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        if (c.damaged)
            EXPECT_EQ(wf.dir().read(u"T.DBF"_qs), b) << c.what;
    }
}

// Fields of neighbouring records written as one block (one write from the
// first change to the last), cut at any moment and torn at any sector:
// each record is as it was or as written, none of them torn.
TEST_F(PowerCut, ABlockWriteLeavesEachRecordWhole)
{
    constexpr int kRecords = 6;
    {
        DbfTable t;
        ASSERT_TRUE(t.open(wf.path(), u"T.DBF"_qs)) << t.errorText().toStdString();
        QByteArray records;
        for (int i = 1; i <= kRecords; ++i) {
            QByteArray r = t.blankRecord();
            EXPECT_TRUE(t.setFieldValue(&r, 0, i)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&r, 1, u"Запись %1"_qs.arg(i))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&r, 3, u"Начало %1"_qs.arg(i))) << t.errorText().toStdString();
            records += r;
        }
        ASSERT_EQ(t.appendRecords(records), 1) << t.errorText().toStdString();
    }
    Recorder rec(wf.path(), true);
    QStringList after{liveState(wf.path())};
    {
        DbfTable t;
        ASSERT_TRUE(t.open(wf.path(), u"T.DBF"_qs)) << t.errorText().toStdString();
        QList<int> all;
        for (int i = 1; i <= kRecords; ++i)
            all << i;
        // The first field and the last of each record: each change crosses
        // a sector boundary.
        EXPECT_TRUE(t.writeFields(all, {1, 4}, [&t](int recNo, QByteArray *r) {
            return t.setFieldValue(r, 1, u"Блок %1"_qs.arg(recNo)) && t.setFieldValue(r, 4, u"Конец блока %1"_qs.arg(recNo));
        })) << t.errorText().toStdString();
        rec.returned();
        after << liveState(wf.path());
        EXPECT_TRUE(t.writeField({2, 3, 5}, 3, u"Другое начало"_qs)) << t.errorText().toStdString();
        rec.returned();
        after << liveState(wf.path());
    }
    ASSERT_TRUE(after.last().contains(u"Конец блока 6"_qs));
    const Verdict v = replay(rec, after, false, {}, nullptr, true);
    EXPECT_GT(v.tornStates, 10);
    EXPECT_EQ(v.bad, 0) << "of " << v.states << " states; first: " << v.firstBad.toStdString();
    std::cout << "[ power cut ] block writes: " << v.states << " states, " << v.tornStates
              << " with a write torn at a sector, " << v.bad << " with a record torn or neither before nor after"
              << std::endl;
}
