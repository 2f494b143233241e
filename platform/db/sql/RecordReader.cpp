#include "RecordReader.h"

#include "platform/db/DbfTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalSql {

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
    remap();
    return true;
}

bool RecordReader::remap()
{
    FileMap::View view = FileMap::of(m_fd);
    if (view.size <= m_mapped)
        return false;
    m_view = std::move(view);
    m_map = m_view.data;
    m_mapped = m_view.size;
    return true;
}

const char *RecordReader::record(int recNo)
{
    if (m_fd < 0 || recNo < 1)
        return nullptr;
    const size_t off = size_t(m_headerLength) + size_t(recNo - 1) * size_t(m_recordLength);
    if (off + size_t(m_recordLength) > m_mapped)
        remap(); // the file grew
    if (m_map && off + size_t(m_recordLength) <= m_mapped)
        return m_map + off;
    // No mapping (a file system without mmap): read the one record.
    m_fallback.resize(m_recordLength);
    if (pread(m_fd, m_fallback.data(), size_t(m_recordLength), off_t(off)) != m_recordLength)
        return nullptr;
    return m_fallback.constData();
}

} // namespace LocalSql
