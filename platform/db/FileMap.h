#pragma once
// Read-only shared mappings of table files, the last few kept for the
// process between uses: statement after statement over the same tables, and
// the checks of every open, then neither map a file nor set up its pages
// again (on a virtual machine that costs more than reading the records).
// Writes of the file (pwrite, from here or elsewhere) are seen at once, since
// a mapping shares the page cache. A kept mapping holds its own descriptor;
// one whose file has been removed is let go at the next use, so its disk
// space is freed.
#include <cstddef>
#include <memory>

class FileMap
{
public:
    ~FileMap();
    FileMap(const FileMap &) = delete;
    FileMap &operator=(const FileMap &) = delete;

    // The bytes of the open file fd, as far as they are now: a kept mapping
    // of the same file when it covers them, else a new one, kept in its
    // place. An empty view when the file cannot be mapped.
    struct View
    {
        std::shared_ptr<const FileMap> map;
        const char *data = nullptr;
        size_t size = 0;
    };
    static View of(int fd);

private:
    FileMap() = default;
    int m_fd = -1;
    const char *m_data = nullptr;
    size_t m_size = 0;
    unsigned long long m_dev = 0, m_ino = 0;
};
