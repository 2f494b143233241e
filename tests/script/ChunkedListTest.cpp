// The block list that keeps array elements: elements stay where they were
// made, every one made is destroyed once, whether the list is cut, cleared
// or let go, and blocks let go serve the next list up to a bound.
#include "script/ChunkedList.h"
#include "platform/os/LargeBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

int alive = 0;

struct Counted
{
    explicit Counted(int v) : value(v), text(std::to_string(v)) { ++alive; }
    Counted(const Counted &o) : value(o.value), text(o.text) { ++alive; }
    Counted(Counted &&o) noexcept : value(o.value), text(std::move(o.text)) { ++alive; }
    Counted &operator=(const Counted &) = default;
    Counted &operator=(Counted &&) = default;
    ~Counted() { --alive; }
    int value;
    std::string text; // owns memory: a leak or a double free shows under the sanitizers
};

TEST(ChunkedList, GrowsAcrossBlocksWithoutMovingElements)
{
    alive = 0;
    {
        ChunkedList<Counted, 3> l; // blocks of 8
        const Counted *first = nullptr;
        for (int i = 0; i < 100; ++i) {
            l.push_back(Counted(i));
            if (i == 0)
                first = &l[0];
        }
        EXPECT_EQ(&l[0], first);
        ASSERT_EQ(l.size(), 100u);
        EXPECT_EQ(alive, 100);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(l[size_t(i)].text, std::to_string(i));
        int sum = 0;
        for (const Counted &c : l)
            sum += c.value;
        EXPECT_EQ(sum, 4950);
        // An element appended from the list itself.
        l.push_back(l[5]);
        EXPECT_EQ(l[100].text, "5");
    }
    EXPECT_EQ(alive, 0);
}

TEST(ChunkedList, AMoveTakesTheElementsWhereTheyStand)
{
    alive = 0;
    {
        std::vector<ChunkedList<Counted, 3>> lists(1);
        lists[0].growTo(20, Counted(-1));
        lists[0][19].value = 19;
        const Counted *last = &lists[0][19];
        lists.resize(40); // the vector grows: each list is moved
        EXPECT_EQ(lists[0].size(), 20u);
        EXPECT_EQ(&lists[0][19], last);
        EXPECT_EQ(lists[0][19].value, 19);
        EXPECT_EQ(lists[0][0].value, -1);
        ChunkedList<Counted, 3> other;
        other.push_back(Counted(7));
        other = std::move(lists[0]); // its own element let go first
        EXPECT_EQ(other.size(), 20u);
        EXPECT_TRUE(lists[0].empty());
        lists[0].push_back(Counted(1)); // a moved-from list is a list
        EXPECT_EQ(alive, 21);
    }
    EXPECT_EQ(alive, 0);
}

TEST(ChunkedList, RemovesAndCutsAsAVectorDoes)
{
    alive = 0;
    ChunkedList<Counted, 2> l; // blocks of 4
    for (int i = 0; i < 23; ++i)
        l.push_back(Counted(i));
    // The odd ones removed, as removeArray removes an array's elements.
    l.erase(std::remove_if(l.begin(), l.end(), [](const Counted &c) { return c.value % 2 == 1; }), l.end());
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(alive, 12);
    for (size_t i = 0; i < l.size(); ++i)
        EXPECT_EQ(l[i].value, int(2 * i));
    l.truncate(4); // at a block's end
    EXPECT_EQ(alive, 4);
    l.push_back(Counted(99));
    EXPECT_EQ(l[4].value, 99);
    l.clear();
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(alive, 0);
    l.push_back(Counted(7)); // usable again after clearing
    EXPECT_EQ(l[0].text, "7");
    l.clear();
    EXPECT_EQ(alive, 0);
}

struct Big
{
    explicit Big(int v) : value(v) {}
    int value;
    char room[(1 << 20) - sizeof(int)]; // a block of four is 4 MiB
};

TEST(ChunkedList, KeepsLetGoBlocksForTheNextListUpToItsBound)
{
    using List = ChunkedList<Big, 2>; // blocks of 4 MiB: the pool keeps 4
    const size_t bound = List::PoolBytes / (sizeof(Big) * 4);
    ASSERT_EQ(bound, 4u);
    const size_t before = List::pooledChunks();
    {
        List l;
        for (int i = 0; i < 10; ++i) // 3 blocks
            l.push_back(Big(i));
    }
    EXPECT_EQ(List::pooledChunks(), std::min(before + 3, bound));
    {
        List l;
        for (int i = 0; i < 24; ++i) // 6 blocks: the kept ones taken first
            l.push_back(Big(i));
        EXPECT_EQ(List::pooledChunks(), 0u);
        EXPECT_EQ(l[23].value, 23);
        l.truncate(5); // 4 blocks let go
        EXPECT_EQ(List::pooledChunks(), 4u);
    }
    EXPECT_EQ(List::pooledChunks(), bound); // the rest went back to the system
}

TEST(ChunkedList, AListLetGoAfterItsThreadsPoolFreesItsBlocks)
{
    alive = 0;
    std::thread t([] {
        // Made before the pool, so let go after it at the thread's end.
        static thread_local ChunkedList<Counted, 2> late;
        for (int i = 0; i < 10; ++i)
            late.push_back(Counted(i));
        ChunkedList<Counted, 2> early;
        early.push_back(Counted(1)); // the pool keeps its block
    });
    t.join();
    EXPECT_EQ(alive, 0);
}

// An element of the size of an array element: chunks of 64 KiB, a list's
// first 16 of plain memory, the rest carved 31 to a large-page block.
struct Wide
{
    explicit Wide(int v) : c(v) {}
    Counted c;
    char room[64 - sizeof(Counted)];
};
static_assert(sizeof(Wide) == 64);

TEST(ChunkedList, LargeListsLiveInLargePageBlocksEachGivenBackOnceAllItsChunksAre)
{
    using List = ChunkedList<Wide, 10>;
    alive = 0;
    const size_t before = LargeBlocks::inUse();
    std::thread t([before] {
        // Made before the pool, so let go after it at the thread's end.
        static thread_local List late;
        for (int i = 0; i < 40 * 1024; ++i) // 40 chunks: 16 plain, 24 carved from one block
            late.push_back(Wide(i));
        EXPECT_EQ(LargeBlocks::inUse() - before, 1u);
        {
            List l;
            const Wide *first = nullptr;
            for (int i = 0; i < 100 * 1024; ++i) { // 16 plain, 84 carved: the first block's 7 left, two whole, a fourth begun
                l.push_back(Wide(i));
                if (i == 0)
                    first = &l[0];
            }
            EXPECT_EQ(&l[0], first);
            EXPECT_EQ(LargeBlocks::inUse() - before, 4u);
            bool same = true;
            for (int i = 0; i < 100 * 1024; i += 97)
                same = same && l[size_t(i)].c.text == std::to_string(i) && l[size_t(i)].c.value == i;
            EXPECT_TRUE(same);
            EXPECT_EQ(late[size_t(40 * 1024 - 1)].c.value, 40 * 1024 - 1);
        }
        // Its 100 chunks are kept for the next list (16 MiB is 256 chunks): no block goes back.
        EXPECT_EQ(List::pooledChunks(), 100u);
        EXPECT_EQ(LargeBlocks::inUse() - before, 4u);
        {
            List again;
            for (int i = 0; i < 1024; ++i)
                again.push_back(Wide(-i));
            EXPECT_EQ(again[1023].c.value, -1023);
        }
        EXPECT_EQ(LargeBlocks::inUse() - before, 4u);
        EXPECT_EQ(alive, 40 * 1024);
    });
    t.join();
    // The pool went first and the late list after it: every block is back.
    EXPECT_EQ(LargeBlocks::inUse(), before);
    EXPECT_EQ(alive, 0);
}

TEST(ChunkedList, ChunksLetGoOnAnotherThreadStillGiveTheirBlockBack)
{
    using List = ChunkedList<Wide, 10>;
    alive = 0;
    const size_t before = LargeBlocks::inUse();
    std::thread t([before] {
        auto *l = new List;
        for (int i = 0; i < 40 * 1024; ++i)
            l->push_back(Wide(i));
        EXPECT_EQ(l->size(), size_t(40 * 1024));
        EXPECT_EQ(LargeBlocks::inUse() - before, 1u);
        // Let go on a thread of its own, whose pool keeps what it can and
        // ends before this one.
        std::thread([l] { delete l; }).join();
    });
    t.join();
    EXPECT_EQ(LargeBlocks::inUse(), before);
    EXPECT_EQ(alive, 0);
}

TEST(LargeBlocks, MemoryMappedAtOnceKeepsWhatItHolds)
{
    // Ranges that hold no whole page, start or end inside one, or are
    // written already: their bytes stay as they are.
    std::vector<unsigned char> room(5 * 4096 + 123, 0);
    for (size_t i = 0; i < room.size(); i += 97)
        room[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> before = room;
    for (const auto &[from, bytes] : {std::pair<size_t, size_t>{0, room.size()}, {1, 10}, {4095, 4098}, {17, 0}})
        LargeBlocks::mapNow(room.data() + from, bytes);
    EXPECT_EQ(room, before);
    // Memory mapped at once takes writes as any other.
    auto *fresh = static_cast<unsigned char *>(::operator new(64 << 10));
    LargeBlocks::mapNow(fresh, 64 << 10);
    fresh[100] = 1;
    EXPECT_EQ(fresh[100], 1);
    ::operator delete(fresh);
}

} // namespace
