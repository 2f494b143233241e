#include "RecordReader.h"

#include "platform/db/DbfTable.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace LocalSql {

namespace {
// A block of a pass: big enough that a read costs little per record, small
// enough to stay in the processor's cache.
constexpr qsizetype kBlock = 64 * 1024;
// A pass passes over deleted records and those its filter drops without
// asking for them; a jump further than this starts no block.
constexpr int kPassStep = 16;
} // namespace

RecordReader::~RecordReader()
{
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

const char *RecordReader::record(int recNo)
{
    return readOne(recNo, &m_fresh);
}

void RecordReader::startPass()
{
    m_first = 0;
    m_last = -1;
    m_asked = 0;
    m_oneRec = 0;
}

const char *RecordReader::passRecord(int recNo)
{
    if (m_fd < 0 || recNo < 1)
        return nullptr;
    const int asked = m_asked;
    m_asked = recNo;
    if (recNo >= m_first && recNo <= m_last)
        return m_block.constData() + qsizetype(recNo - m_first) * m_recordLength;
    if (recNo == m_oneRec)
        return m_one.constData();
    if (recNo > asked && recNo - asked <= kPassStep) {
        m_block.resize(qsizetype(m_perBlock) * m_recordLength);
        const qsizetype got = readAt(m_block.data(), m_block.size(), m_headerLength + qint64(recNo - 1) * m_recordLength);
        const int records = got > 0 ? int(got / m_recordLength) : 0;
        m_first = recNo;
        m_last = recNo + records - 1;
        return records > 0 ? m_block.constData() : nullptr;
    }
    const char *one = readOne(recNo, &m_one);
    m_oneRec = one ? recNo : 0;
    return one;
}

} // namespace LocalSql
