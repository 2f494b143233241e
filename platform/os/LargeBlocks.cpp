#include "LargeBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace LargeBlocks {

namespace {
std::atomic<std::size_t> taken{0};
}

void *take()
{
    void *b = std::aligned_alloc(Bytes, Bytes);
    if (!b)
        throw std::bad_alloc();
    // Advice only: where it is refused the block is small pages, as any memory.
    (void)madvise(b, Bytes, MADV_HUGEPAGE);
    taken.fetch_add(1, std::memory_order_relaxed);
    return b;
}

void give(void *block)
{
    std::free(block);
    taken.fetch_sub(1, std::memory_order_relaxed);
}

void mapNow(void *p, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t Page = 4096;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + Page - 1) & ~(Page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Page - 1);
    // Advice only: where it is refused the pages come at their first touch.
    if (to > from)
        (void)madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

std::size_t inUse()
{
    return taken.load(std::memory_order_relaxed);
}

} // namespace LargeBlocks
