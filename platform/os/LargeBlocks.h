#pragma once
// Blocks of memory of one large page each (2 MiB, aligned to it), advised
// to the system as such: the first touch of a fresh block costs one fault
// where the same memory in small pages costs 512 of them, each some
// microseconds on a virtual machine. Where the system keeps no large
// pages a block is plain memory.
#include <cstddef>

namespace LargeBlocks {

inline constexpr std::size_t Bytes = std::size_t(2) << 20;

// A fresh block; std::bad_alloc when there is no memory for it.
void *take();
void give(void *block);
// Blocks taken and not given back, by every thread: for the tests.
std::size_t inUse();

// The pages wholly inside [p, p + bytes) mapped now, in one call, where
// touching them one by one costs a fault each: for memory about to be
// filled from its start. Nothing where the system cannot.
void mapNow(void *p, std::size_t bytes);

} // namespace LargeBlocks
