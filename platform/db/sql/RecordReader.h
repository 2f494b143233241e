#pragma once
// Reads records of a table file by number straight from the file: a result
// in ORDER BY order and the lookups of a join jump around the file, which
// the table's sequential block cache is not made for. A record asked for by
// itself is read afresh, so writes of the table (pwrite, from here or
// elsewhere) are seen at once; a statement's pass over the records reads
// them a block at a time into one reused buffer. Nothing of the file is
// mapped: a mapped page counts in the process's resident memory, and on a
// virtual machine touching a mapping's pages costs more than reading them.
// The table itself stays open (and locked) beside it, so nobody can shrink
// the file meanwhile.
#include <QByteArray>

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
    // Bytes of record recNo (1-based) as the file holds them now; nullptr
    // beyond the end of the file. Valid until the next call.
    const char *record(int recNo);
    // A pass of a statement over the table begins: nothing read before it
    // is handed out again.
    void startPass();
    // Bytes of record recNo within the pass: what the pass read already is
    // handed out again, and its next records in order come a block at a
    // time. Valid until the next call.
    const char *passRecord(int recNo);
    int recordLength() const { return m_recordLength; }

private:
    // Up to n bytes at off into to; the bytes read, -1 on an error.
    qsizetype readAt(char *to, qsizetype n, qint64 off) const;
    const char *readOne(int recNo, QByteArray *into);
    int m_fd = -1;
    qint64 m_headerLength = 0;
    int m_recordLength = 0;
    int m_perBlock = 1;
    QByteArray m_block; // records m_first..m_last, read in this pass
    int m_first = 0, m_last = -1;
    int m_asked = 0;    // the pass's record asked for last
    QByteArray m_one;   // record m_oneRec, read in this pass
    int m_oneRec = 0;
    QByteArray m_fresh;
};

} // namespace LocalSql
