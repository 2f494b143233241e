#include "LargeBlocks.h"

#include <atomic>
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

std::size_t inUse()
{
    return taken.load(std::memory_order_relaxed);
}

} // namespace LargeBlocks
