#include "RecordReader.h"

#include "platform/db/DbfTable.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalSql {

namespace {
// A block of a pass: big enough that a read costs little per record, small
// enough to stay in the processor's cache.
constexpr qsizetype kBlock = 64 * 1024;
// A pass passes over deleted records and those its filter drops without
// asking for them; a jump further than this starts no block.
constexpr int kPassStep = 16;
// A mapping up to this long may become resident whole and is kept for the
// next statements; of a longer one, the pages a pass leaves this far
// behind are given back (to the page cache, which keeps them: touched
// again they cost a fault, not a read), so that a pass over a file of a
// million cards does not make all of it the program's memory.
constexpr qint64 kResident = 64 * 1024 * 1024;

// The mappings a SIGBUS may come from. A page beyond the end of a file
// shrunk by another hand is replaced by a page of zeros, and the mapping
// is marked so that its reader maps the file again.
struct Guarded
{
    std::atomic<uintptr_t> start{0};
    std::atomic<size_t> length{0};
    std::atomic<bool> lost{false};
};
constexpr int kGuarded = 256;
Guarded g_guarded[kGuarded];
struct sigaction g_previous;
uintptr_t g_page = 4096;

void onBusError(int sig, siginfo_t *info, void *context)
{
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guarded &g : g_guarded) {
        const uintptr_t start = g.start.load(std::memory_order_acquire);
        if (start == 0 || at < start || at - start >= g.length.load(std::memory_order_acquire))
            continue;
        const uintptr_t page = at & ~(g_page - 1);
        if (::mmap(reinterpret_cast<void *>(page), size_t(g_page), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            == MAP_FAILED)
            break;
        g.lost.store(true, std::memory_order_release);
        return;
    }
    // Not ours: as it would have gone without us.
    if (g_previous.sa_flags & SA_SIGINFO) {
        g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
    } else {
        ::signal(sig, SIG_DFL);
    }
}

bool guardInstalled()
{
    static const bool installed = [] {
        g_page = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction a = {};
        a.sa_sigaction = onBusError;
        a.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&a.sa_mask);
        return ::sigaction(SIGBUS, &a, &g_previous) == 0;
    }();
    return installed;
}

int guard(const char *start, size_t length)
{
    if (!guardInstalled())
        return -1;
    for (int i = 0; i < kGuarded; ++i) {
        uintptr_t free = 0;
        Guarded &g = g_guarded[i];
        // Claimed with a placeholder start no address falls in until the
        // length is set.
        if (g.start.compare_exchange_strong(free, 1, std::memory_order_acq_rel)) {
            g.lost.store(false, std::memory_order_relaxed);
            g.length.store(length, std::memory_order_release);
            g.start.store(reinterpret_cast<uintptr_t>(start), std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void unguard(int i)
{
    g_guarded[i].length.store(0, std::memory_order_release);
    g_guarded[i].start.store(0, std::memory_order_release);
}
} // namespace

RecordReader::~RecordReader()
{
    unmap();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RecordReader::attach(const DbfTable &table)
{
    m_headerLength = table.headerLength();
    m_recordLength = table.recordLength();
    m_fd = ::open(table.path().toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0 || m_recordLength <= 0)
        return false;
    m_perBlock = int(qMax<qsizetype>(1, kBlock / m_recordLength));
    return true;
}

qsizetype RecordReader::readAt(char *to, qsizetype n, qint64 off) const
{
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::pread(m_fd, to + got, size_t(n - got), off_t(off + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

const char *RecordReader::readOne(int recNo, QByteArray *into)
{
    if (m_fd < 0 || recNo < 1)
        return nullptr;
    into->resize(m_recordLength);
    const qint64 off = m_headerLength + qint64(recNo - 1) * m_recordLength;
    return readAt(into->data(), into->size(), off) == into->size() ? into->constData() : nullptr;
}

// A read-only shared mapping of a whole file, shared by the readers of the
// file, kept a while after its readers are gone: the next statement over the table finds the pages
// mapped, where a fresh mapping pays again for the first touch of each page
// (on a virtual machine that costs more than reading the page).
struct RecordReader::Mapping
{
    const char *start = nullptr;
    qsizetype bytes = 0;
    int guard = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool lost() const { return g_guarded[guard].lost.load(std::memory_order_acquire); }
    ~Mapping()
    {
        unguard(guard);
        ::munmap(const_cast<char *>(start), size_t(bytes));
    }
};

namespace {
// Mappings kept for the next statements, the one used last at the back:
// few enough to leave most guard places free, small enough that the pages
// they keep resident stay a small part of the program's memory. (A kept
// mapping of a file since removed keeps its blocks until it is let go.)
constexpr int kKeptMappings = 16;
constexpr qint64 kKeptBytes = 64 * 1024 * 1024;
std::mutex g_keptLock;
std::vector<std::shared_ptr<const RecordReader::Mapping>> g_kept;

// The kept mapping of the file as long as it is now, if there is one.
std::shared_ptr<const RecordReader::Mapping> keptMapping(const struct stat &st)
{
    std::lock_guard<std::mutex> lock(g_keptLock);
    for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
        const auto &m = *it;
        if (m->device != st.st_dev || m->inode != st.st_ino)
            continue;
        if (m->bytes != qsizetype(st.st_size) || m->lost()) {
            g_kept.erase(it);
            return nullptr;
        }
        std::shared_ptr<const RecordReader::Mapping> found = m;
        g_kept.erase(it);
        g_kept.push_back(found);
        return found;
    }
    return nullptr;
}

void keep(const std::shared_ptr<const RecordReader::Mapping> &m)
{
    std::lock_guard<std::mutex> lock(g_keptLock);
    std::erase_if(g_kept, [&](const auto &k) { return k->device == m->device && k->inode == m->inode; });
    g_kept.push_back(m);
    // What a kept mapping may hold resident.
    const auto held = [](const auto &k) { return qMin<qint64>(k->bytes, kResident); };
    qint64 bytes = 0;
    for (const auto &k : g_kept)
        bytes += held(k);
    while (!g_kept.empty() && (int(g_kept.size()) > kKeptMappings || bytes > kKeptBytes)) {
        bytes -= held(g_kept.front());
        g_kept.erase(g_kept.begin());
    }
}
} // namespace

void RecordReader::unmap()
{
    m_mapping.reset();
    m_map = nullptr;
    m_mapRecords = 0;
}

bool RecordReader::remap()
{
    unmap();
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0)
        return false;
    const qint64 records = (qint64(st.st_size) - m_headerLength) / m_recordLength;
    if (records <= 0)
        return true;
    std::shared_ptr<const Mapping> mapping = keptMapping(st);
    if (!mapping) {
        void *map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, m_fd, 0);
        if (map == MAP_FAILED)
            return false;
        // Jumps around the file: no read-ahead of pages nobody asks for.
        // A long file's pages a pass gives back come again a few at a
        // fault, as the kernel maps the neighbours of one touched.
        if (qint64(st.st_size) <= kResident)
            ::madvise(map, size_t(st.st_size), MADV_RANDOM);
        const int place = guard(static_cast<const char *>(map), size_t(st.st_size));
        if (place < 0) {
            ::munmap(map, size_t(st.st_size));
            return false;
        }
        auto made = std::make_shared<Mapping>();
        made->start = static_cast<const char *>(map);
        made->bytes = qsizetype(st.st_size);
        made->guard = place;
        made->device = st.st_dev;
        made->inode = st.st_ino;
        mapping = std::move(made);
        keep(mapping);
    }
    m_mapping = std::move(mapping);
    m_map = m_mapping->start;
    m_mapRecords = int(qMin<qint64>(records, INT_MAX));
    return true;
}

const char *RecordReader::mapped(int recNo)
{
    const qsizetype page = qsizetype(g_page);
    // Most records lie within a page of a mapping that holds them: one
    // byte touched, the flag of lost pages read.
    if (m_map && recNo <= m_mapRecords) {
        const char *rec = m_map + m_headerLength + qint64(recNo - 1) * m_recordLength;
        if (qsizetype(uintptr_t(rec) & uintptr_t(page - 1)) + m_recordLength <= page) {
            (void)*static_cast<const volatile char *>(rec);
            if (!m_mapping->lost())
                return rec;
        }
    }
    // Twice at most: a file shrunk again while it is mapped anew is read
    // record by record.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if ((!m_map || recNo > m_mapRecords || m_mapping->lost()) && !remap()) {
            m_mappable = false;
            return nullptr;
        }
        if (recNo > m_mapRecords)
            return nullptr;
        const char *rec = m_map + m_headerLength + qint64(recNo - 1) * m_recordLength;
        // Each page of the record touched here, once (a byte of each, so
        // no more lines of the record are fetched than the caller reads),
        // so that one the file has lost shows now, not in the caller's hands.
        const char *end = rec + m_recordLength - 1;
        for (const char *p = rec;;) {
            (void)*static_cast<const volatile char *>(p);
            const char *next = p + (page - qsizetype(uintptr_t(p) & uintptr_t(page - 1)));
            if (next > end)
                break;
            p = next;
        }
        if (!m_mapping->lost())
            return rec;
    }
    m_mappable = false;
    unmap();
    return nullptr;
}

void RecordReader::prefetch(int recNo) const
{
    if (!m_map || recNo < 1 || recNo > m_mapRecords)
        return;
    const char *rec = m_map + m_headerLength + qint64(recNo - 1) * m_recordLength;
    // The lines of the record's first 256 bytes, where most fields are.
    const char *end = rec + qMin(m_recordLength, 256);
    for (const char *p = rec; p < end; p += 64)
        __builtin_prefetch(p);
}

const char *RecordReader::record(int recNo)
{
    if (m_fd < 0 || recNo < 1)
        return nullptr;
    if (m_mappable) {
        const char *rec = mapped(recNo);
        if (rec || m_mappable)
            return rec;
    }
    return readOne(recNo, &m_fresh);
}

const char *RecordReader::scanRecord(int recNo)
{
    const char *rec = passRecord(recNo);
    if (rec && m_map && m_mapping->bytes > kResident && rec >= m_map && rec < m_map + m_mapping->bytes)
        leaveBehind(rec);
    return rec;
}

void RecordReader::leaveBehind(const char *rec)
{
    const qint64 at = rec - m_map, end = at + m_recordLength;
    if (m_spanEnd <= m_spanStart || m_spanMapping != m_map) {
        m_spanMapping = m_map;
        m_spanStart = at;
        m_spanEnd = end;
        return;
    }
    m_spanStart = qMin(m_spanStart, at);
    m_spanEnd = qMax(m_spanEnd, end);
    if (m_spanEnd - m_spanStart <= kResident)
        return;
    // All of the span but the pages of the record handed out.
    const qint64 page = qint64(g_page);
    const auto drop = [&](qint64 from, qint64 to) {
        if (to > from)
            ::madvise(const_cast<char *>(m_map) + from, size_t(to - from), MADV_DONTNEED);
    };
    drop(m_spanStart / page * page, at / page * page);
    drop((end + page - 1) / page * page, (m_spanEnd + page - 1) / page * page);
    m_spanStart = at;
    m_spanEnd = end;
}

void RecordReader::startPass()
{
    m_first = 0;
    m_last = -1;
    m_asked = 0;
}

const char *RecordReader::passRecord(int recNo)
{
    if (m_fd < 0 || recNo < 1)
        return nullptr;
    if (m_mappable) {
        const char *rec = mapped(recNo);
        if (rec || m_mappable)
            return rec;
    }
    const int asked = m_asked;
    m_asked = recNo;
    if (recNo >= m_first && recNo <= m_last)
        return m_block.constData() + qsizetype(recNo - m_first) * m_recordLength;
    if (recNo > asked && recNo - asked <= kPassStep) {
        m_block.resize(qsizetype(m_perBlock) * m_recordLength);
        const qsizetype got = readAt(m_block.data(), m_block.size(), m_headerLength + qint64(recNo - 1) * m_recordLength);
        const int records = got > 0 ? int(got / m_recordLength) : 0;
        m_first = recNo;
        m_last = recNo + records - 1;
        return records > 0 ? m_block.constData() : nullptr;
    }
    return record(recNo);
}

} // namespace LocalSql
