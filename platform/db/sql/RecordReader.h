#pragma once
// Reads records of a table file by number straight from the file: a result
// in ORDER BY order and the lookups of a join jump around the file, which
// the table's sequential block cache is not made for. Records come from a
// read-only shared mapping of the file. It is the page cache itself, so
// writes of the table (pwrite, from here or elsewhere) are seen at once,
// and neither a jump nor a statement's repeated passes over the table cost
// a system call or a copy. A block cache would have to read afresh, with
// a call, every record a result hands out again, or show stale bytes. The
// readers of one file share its mapping, kept for the next statements a
// while after its last reader is gone (a few of them, holding up to 64 MB
// in all), so that a statement run again finds its pages mapped: on a
// virtual machine the first touch of each page of a fresh mapping costs
// more than reading it. Only the pages touched through a mapping count as
// resident; of a file longer than 64 MB a scan gives back what it has left
// far behind, so that a scan of a million cards does not make the whole
// file the program's memory. It is made again, longer, when a record
// lies beyond it and the file has grown, and anew when the file under the
// name is another or no longer as long. A page the
// file no longer holds (another hand cut it short) reads as zeros instead
// of stopping the program, and the record asked for is then sought in the
// file's new length. Where the file cannot be mapped, a pass reads blocks
// and a record by itself is read alone.
// The table itself stays open (and locked) beside it.
#include <QByteArray>
#include <memory>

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
    // Bytes of record recNo within the pass. Read by blocks, what the pass
    // read already is handed out again, and its next records in order come
    // a block at a time. Valid until the next call.
    const char *passRecord(int recNo);
    // The same for a scan that walks the file in record order: of a file
    // too long to become resident whole, what the scan has left far behind
    // is given back as it goes (lookups and result rows, which come back to
    // the same pages, keep theirs).
    const char *scanRecord(int recNo);
    // Asks the processor for the bytes of record recNo, which is read
    // soon (the next records of a list that jumps around the file): the
    // reading of the records before it then waits for both at once. Nothing
    // where the record is not in the mapping.
    void prefetch(int recNo) const;
    // How far ahead of the record being read a walk asks for the next:
    // enough to cover the reading of those between.
    static constexpr int kPrefetchAhead = 8;
    int recordLength() const { return m_recordLength; }

    struct Mapping;

private:
    // Up to n bytes at off into to; the bytes read, -1 on an error.
    qsizetype readAt(char *to, qsizetype n, qint64 off) const;
    const char *readOne(int recNo, QByteArray *into);
    // Record recNo in the mapping, mapping the file again if it has grown
    // or lost pages; nullptr beyond its end or without a mapping.
    const char *mapped(int recNo);
    bool remap();
    void unmap();
    // Record rec of a scan, in a mapping too long to become resident
    // whole: the pages scans touched away from it given back once they
    // span more than a mapping may hold resident.
    void leaveBehind(const char *rec);
    int m_fd = -1;
    qint64 m_headerLength = 0;
    int m_recordLength = 0;
    int m_perBlock = 1;
    QByteArray m_block; // records m_first..m_last, read in this pass unmapped
    int m_first = 0, m_last = -1;
    int m_asked = 0;    // the pass's record asked for last
    QByteArray m_fresh; // a record read without the mapping
    std::shared_ptr<const Mapping> m_mapping;
    const char *m_map = nullptr; // its start
    int m_mapRecords = 0;        // whole records in the mapping
    bool m_mappable = true;
    // What passes touched of a long mapping since they last gave pages back.
    const char *m_spanMapping = nullptr;
    qint64 m_spanStart = 0, m_spanEnd = 0;
};

} // namespace LocalSql
