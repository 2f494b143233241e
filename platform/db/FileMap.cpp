#include "FileMap.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kKept = 8;

std::mutex &keptMutex()
{
    static std::mutex m;
    return m;
}

// Most recently used first.
std::list<std::shared_ptr<FileMap>> &kept()
{
    static std::list<std::shared_ptr<FileMap>> k;
    return k;
}

} // namespace

FileMap::~FileMap()
{
    if (m_data)
        munmap(const_cast<char *>(m_data), m_size);
    if (m_fd >= 0)
        ::close(m_fd);
}

FileMap::View FileMap::of(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0)
        return {};
    const size_t size = size_t(st.st_size);
    std::lock_guard lock(keptMutex());
    auto &list = kept();
    // Files removed meanwhile go, with their space.
    list.remove_if([](const std::shared_ptr<FileMap> &m) {
        struct stat s;
        return ::fstat(m->m_fd, &s) != 0 || s.st_nlink == 0;
    });
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->m_dev != st.st_dev || (*it)->m_ino != st.st_ino)
            continue;
        if ((*it)->m_size >= size) {
            list.splice(list.begin(), list, it);
            return {list.front(), list.front()->m_data, size};
        }
        list.erase(it); // the file grew: mapped anew below
        break;
    }
    // A description of its own: a mapping holds the description it was
    // made from, and the table's carries its locks, which must go with the
    // table's close.
    const int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0)
        return {};
    struct stat ownSt;
    if (::fstat(own, &ownSt) != 0 || ownSt.st_dev != st.st_dev || ownSt.st_ino != st.st_ino) {
        ::close(own);
        return {};
    }
    // Populated at once: one call instead of a page fault per page.
    void *p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, own, 0);
    if (p == MAP_FAILED) {
        ::close(own);
        return {};
    }
    std::shared_ptr<FileMap> m(new FileMap);
    m->m_fd = own;
    m->m_data = static_cast<const char *>(p);
    m->m_size = size;
    m->m_dev = st.st_dev;
    m->m_ino = st.st_ino;
    list.push_front(m);
    if (list.size() > kKept)
        list.pop_back();
    return {m, m->m_data, size};
}
