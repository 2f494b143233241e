#pragma once
// Reads records of a table file by number straight from the file through a
// read-only shared mapping (kept for the process, FileMap.h): a result in ORDER BY order and the lookups of a
// join jump around the file, which the table's sequential block cache is not
// made for. Writes of the table (pwrite) are seen at once, since the mapping
// shares the page cache. The table itself stays open (and locked) beside it,
// so nobody can shrink the file meanwhile.
#include "platform/db/FileMap.h"

#include <QByteArray>
#include <QString>
#include <cstddef>

class DbfTable;

namespace LocalSql {

class RecordReader
{
public:
    RecordReader() = default;
    ~RecordReader();
    RecordReader(const RecordReader &) = delete;
    RecordReader &operator=(const RecordReader &) = delete;

    bool attach(const DbfTable &table);
    // Bytes of record recNo (1-based); nullptr beyond the end of the file.
    // Valid until the next call.
    const char *record(int recNo);
    int recordLength() const { return m_recordLength; }

private:
    bool remap();
    int m_fd = -1;
    FileMap::View m_view;
    const char *m_map = nullptr;
    size_t m_mapped = 0;
    qint64 m_headerLength = 0;
    int m_recordLength = 0;
    QByteArray m_fallback;
};

} // namespace LocalSql
