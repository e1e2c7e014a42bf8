// HeapReserve: readies heap memory for a burst of allocations to come, so that the burst
// (thousands of objects made in one frame) reuses pages already mapped instead of faulting in
// fresh ones mid-frame; and tells how much the heap has handed out.
#pragma once

#include <cstddef>

namespace Engine {

// Makes the calling thread's heap hold at least `bytes` of free memory already touched, and
// keeps the allocator from handing that much back to the system when it is freed again (after
// the burst, for the next one). Costs the touching now: call it behind a loading screen. Each
// call sets what is kept (never less than the allocator keeps by itself); calling again with a
// larger figure maps only what is new (what is mapped already is merely written again). Does
// nothing where the allocator offers no such control.
void ReserveHeap(std::size_t bytes);

// Bytes of the calling thread's heap handed out and not yet freed (0 where the allocator does
// not tell).
std::size_t HeapBytesInUse();

}  // namespace Engine
