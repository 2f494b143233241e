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
#include <cstddef>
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

public:
    static constexpr size_t PoolBytes = size_t(16) << 20;
    // Chunks kept now by this thread's pool, for the tests.
    static size_t pooledChunks() { return poolGone() ? 0 : pool().chunks.size(); }

    ChunkedList() = default;
    ChunkedList(const ChunkedList &) = delete;
    ChunkedList &operator=(const ChunkedList &) = delete;
    ~ChunkedList() { clear(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_chunks[i >> Bits][i & Mask]; }
    const T &operator[](size_t i) const { return m_chunks[i >> Bits][i & Mask]; }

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

    // Keeps the first n elements.
    void truncate(size_t n)
    {
        while (m_size > n)
            (*this)[--m_size].~T();
        const size_t chunks = (m_size + Mask) >> Bits;
        while (m_chunks.size() > chunks) {
            if (poolGone())
                Pool::release(m_chunks.back()); // a list let go after its thread's pool
            else
                pool().give(m_chunks.back());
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
    struct Pool
    {
        std::vector<T *> chunks;
        ~Pool()
        {
            for (T *c : chunks)
                release(c);
            poolGone() = true;
        }
        T *take()
        {
            if (chunks.empty())
                return fresh();
            T *c = chunks.back();
            chunks.pop_back();
            return c;
        }
        void give(T *c)
        {
            if ((chunks.size() + 1) * ChunkBytes <= PoolBytes)
                chunks.push_back(c);
            else
                release(c);
        }
        static T *fresh() { return static_cast<T *>(::operator new(ChunkBytes, std::align_val_t(alignof(T)))); }
        static void release(T *c) { ::operator delete(c, std::align_val_t(alignof(T))); }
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
        if ((m_size >> Bits) == m_chunks.size())
            m_chunks.push_back(poolGone() ? Pool::fresh() : pool().take());
        return m_chunks[m_size >> Bits] + (m_size & Mask);
    }

    std::vector<T *> m_chunks;
    size_t m_size = 0;
};
