#pragma once
// A list that grows at its end in chunks of fixed size: an element never
// moves once made, and growing touches only the memory of the new
// elements. The script arrays keep their elements in one, so that a loop
// of AADD costs the same at its millionth element as at its first,
// without the moves and fresh pages of a vector that doubles.
//
// Chunks let go are kept for the next list of the thread, up to PoolBytes:
// a report run again fills its arrays in memory it already has instead of
// asking the system for fresh pages (on a virtual machine each costs
// microseconds) and giving them back at its end.
//
// A list's chunks past its first PlainBytes, when a few fit in a large
// page, are carved from large-page blocks (the block's first chunk-sized
// room holds its count), so that a large array filled the first time
// takes one fault for each 2 MiB while a small one takes no large page;
// a block goes back once its every chunk is let go and no more are carved
// from it, on whichever thread that happens. Where a chunk came from is
// told by its place in its list, and the pool keeps the two kinds apart.
#include "platform/os/LargeBlocks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <new>
#include <utility>
#include <vector>

template <typename T, unsigned Bits = 10>
class ChunkedList
{
    static constexpr size_t ChunkSize = size_t(1) << Bits;
    static constexpr size_t Mask = ChunkSize - 1;
    static constexpr size_t ChunkBytes = sizeof(T) * ChunkSize;
    static constexpr bool Carved = ChunkBytes >= (size_t(16) << 10) && ChunkBytes <= LargeBlocks::Bytes / 4 &&
                                   alignof(T) <= 64;
    static constexpr size_t PerBlock = LargeBlocks::Bytes / ChunkBytes - 1; // the first room is the count's
    static constexpr size_t PlainBytes = size_t(1) << 20;
    // Whether the chunk at place i of a list is carved from a block.
    static constexpr bool carvedAt(size_t i) { return Carved && i * ChunkBytes >= PlainBytes; }

public:
    static constexpr size_t PoolBytes = size_t(16) << 20;
    // Chunks kept now by this thread's pool, for the tests.
    static size_t pooledChunks() { return poolGone() ? 0 : pool().plain.size() + pool().carved.size(); }

    ChunkedList() = default;
    ChunkedList(const ChunkedList &) = delete;
    ChunkedList &operator=(const ChunkedList &) = delete;
    // A move takes the chunks: no element moves.
    ChunkedList(ChunkedList &&o) noexcept : m_chunks(std::move(o.m_chunks)), m_size(std::exchange(o.m_size, 0))
    {
        o.m_chunks.clear();
    }
    ChunkedList &operator=(ChunkedList &&o) noexcept
    {
        if (this != &o) {
            clear();
            m_chunks = std::move(o.m_chunks);
            o.m_chunks.clear();
            m_size = std::exchange(o.m_size, 0);
        }
        return *this;
    }
    ~ChunkedList() { clear(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_chunks[i >> Bits][i & Mask]; }
    const T &operator[](size_t i) const { return itemHere(i); }
    // The same, inline where it is called: for a hot loop's reads.
    [[gnu::always_inline]] const T &itemHere(size_t i) const { return m_chunks[i >> Bits][i & Mask]; }

    void push_back(T &&x) { new (slot()) T(std::move(x)); ++m_size; }
    void push_back(const T &x) { new (slot()) T(x); ++m_size; }
    // Made in its place: nothing is moved into it.
    template <typename... A>
    T &emplace_back(A &&...args)
    {
        T *p = new (slot()) T{std::forward<A>(args)...};
        ++m_size;
        return *p;
    }

    // Grows to n elements, each new one a copy of fill.
    void growTo(size_t n, const T &fill)
    {
        while (m_size < n)
            push_back(fill);
    }
    // Keeps the first n elements.
    void truncate(size_t n)
    {
        while (m_size > n) {
            // The items of the last chunk in use, from its end, in one run.
            const size_t base = (m_size - 1) & ~size_t(Mask);
            const size_t start = std::max(n, base);
            T *const c = m_chunks[base >> Bits];
            for (T *p = c + (m_size - base); p-- != c + (start - base);)
                p->~T();
            m_size = start;
        }
        const size_t chunks = (m_size + Mask) >> Bits;
        while (m_chunks.size() > chunks) {
            const bool carved = carvedAt(m_chunks.size() - 1);
            if (poolGone())
                Pool::release(m_chunks.back(), carved); // a list let go after its thread's pool
            else
                pool().give(m_chunks.back(), carved);
            m_chunks.pop_back();
        }
    }
    void clear() { truncate(0); }

    template <bool Const>
    class Iterator
    {
        using List = std::conditional_t<Const, const ChunkedList, ChunkedList>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T *, T *>;
        using reference = std::conditional_t<Const, const T &, T &>;

        Iterator() = default;
        Iterator(List *l, size_t i) : m_list(l), m_i(i) {}
        reference operator*() const { return (*m_list)[m_i]; }
        pointer operator->() const { return &(*m_list)[m_i]; }
        Iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++m_i;
            return old;
        }
        bool operator==(const Iterator &o) const { return m_i == o.m_i; }
        bool operator!=(const Iterator &o) const { return m_i != o.m_i; }
        size_t position() const { return m_i; }

    private:
        List *m_list = nullptr;
        size_t m_i = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    // Removes the elements from it to the end.
    void erase(iterator from, iterator) { truncate(from.position()); }

private:
    // The count at the start of a large-page block: its chunks not let go,
    // and one more while chunks are still carved from it.
    struct BlockHead
    {
        std::atomic<size_t> held{1};
    };
    static BlockHead *headOf(T *c)
    {
        return reinterpret_cast<BlockHead *>(reinterpret_cast<std::uintptr_t>(c) & ~(LargeBlocks::Bytes - 1));
    }
    static void letGo(BlockHead *h)
    {
        if (h->held.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            h->~BlockHead();
            LargeBlocks::give(h);
        }
    }
    struct Pool
    {
        std::vector<T *> plain, carved;
        BlockHead *carving = nullptr; // the block chunks are carved from now
        size_t carvedOfIt = 0;
        ~Pool()
        {
            for (T *c : plain)
                release(c, false);
            for (T *c : carved)
                release(c, true);
            if (carving)
                letGo(carving);
            poolGone() = true;
        }
        T *take(bool fromBlock)
        {
            std::vector<T *> &kept = fromBlock ? carved : plain;
            if (kept.empty())
                return fromBlock ? carve() : fresh(false);
            T *c = kept.back();
            kept.pop_back();
            return c;
        }
        void give(T *c, bool fromBlock)
        {
            if ((plain.size() + carved.size() + 1) * ChunkBytes <= PoolBytes)
                (fromBlock ? carved : plain).push_back(c);
            else
                release(c, fromBlock);
        }
        T *carve()
        {
            if (!carving || carvedOfIt == PerBlock) {
                BlockHead *next = new (LargeBlocks::take()) BlockHead;
                if (carving)
                    letGo(carving);
                carving = next;
                carvedOfIt = 0;
            }
            carving->held.fetch_add(1, std::memory_order_relaxed);
            return reinterpret_cast<T *>(reinterpret_cast<char *>(carving) + ++carvedOfIt * ChunkBytes);
        }
        // A chunk not carved from the pool's block: of plain memory, or
        // (with no pool to carve for, the thread's being gone) a block of its own.
        static T *fresh(bool fromBlock)
        {
            if (fromBlock) {
                BlockHead *h = new (LargeBlocks::take()) BlockHead;
                return reinterpret_cast<T *>(reinterpret_cast<char *>(h) + ChunkBytes);
            }
            void *c = ::operator new(ChunkBytes, std::align_val_t(alignof(T)));
            // A chunk of several pages is filled from its start: its pages
            // mapped in one call cost less than a fault each.
            if constexpr (ChunkBytes >= (size_t(16) << 10))
                LargeBlocks::mapNow(c, ChunkBytes);
            return static_cast<T *>(c);
        }
        static void release(T *c, bool fromBlock)
        {
            if (fromBlock)
                letGo(headOf(c));
            else
                ::operator delete(c, std::align_val_t(alignof(T)));
        }
    };
    static Pool &pool()
    {
        static thread_local Pool p;
        return p;
    }
    // Set once the thread's pool is destroyed (at the thread's end): a flag
    // with nothing to destroy stays readable after it.
    static bool &poolGone()
    {
        static thread_local bool gone = false;
        return gone;
    }

    T *slot()
    {
        if ((m_size >> Bits) == m_chunks.size()) {
            const bool carved = carvedAt(m_chunks.size());
            m_chunks.push_back(poolGone() ? Pool::fresh(carved) : pool().take(carved));
        }
        return m_chunks[m_size >> Bits] + (m_size & Mask);
    }

    std::vector<T *> m_chunks;
    size_t m_size = 0;
};
