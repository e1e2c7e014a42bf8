// Heap reserve and heap figures on the process's allocator: mimalloc in the programs, the GNU C
// library's in the sanitized builds.
#include "engine/runtime/HeapReserve.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(COPTER_MIMALLOC)
#include <mimalloc.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

namespace Engine {

namespace {

struct Free {
  void operator()(char* p) const { std::free(p); }
};

// Takes `bytes` in blocks of `block`, writes a byte per page (which maps it; the contents do not
// matter), then frees them, last made first.
void Touch(std::size_t bytes, std::size_t block) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<std::unique_ptr<char, Free>> blocks;
  blocks.reserve(bytes / block + 1);
  for (std::size_t done = 0; done < bytes; done += block) {
    auto* p = static_cast<char*>(std::malloc(block));
    if (!p) break;
    for (std::size_t at = 0; at < block; at += page) static_cast<volatile char*>(p)[at] = 0;
    blocks.emplace_back(p);
  }
  while (!blocks.empty()) blocks.pop_back();
}

}  // namespace

void ReserveHeap(std::size_t bytes) {
#if defined(COPTER_MIMALLOC)
  // Freed memory stays committed, so pages touched once stay mapped for the next burst. Memory
  // is taken from arenas reserved here first: the allocator keeps what is freed into an arena,
  // where it would hand a wholly freed segment of its own back to the system. The arenas are
  // the process's, as the allocator is: what was reserved is counted once for all calls (made
  // from the main thread). Blocks of the allocator's ordinary page size are reused by small
  // objects of any size once freed.
  mi_option_disable(mi_option_allow_decommit);
  constexpr std::size_t kArena = std::size_t{64} << 20;  // taken in turn: small ones are all touched sooner
  constexpr std::size_t kRoom = std::size_t{64} << 20;  // for what the burst takes beyond the reserve
  static std::size_t reserved = 0;
  while (reserved < bytes + kRoom && mi_reserve_os_memory(kArena, true, false) == 0) reserved += kArena;
  constexpr std::size_t kBlock = std::size_t{32} << 10;
  Touch(bytes, kBlock);
#elif defined(__GLIBC__)
  // Blocks under the mapping threshold come from the heap itself; freed, they merge into its
  // free top, which is kept whole while under the trim threshold (and given back whole but for a
  // little once over it). Setting either fixes both (the allocator otherwise raises them as it
  // goes, up to 32 and 64 MiB), so both are set: the reserve on top of where the allocator would
  // take them by itself.
  constexpr std::size_t kBlock = std::size_t{4} << 20;
  constexpr std::size_t kMapThreshold = std::size_t{32} << 20;
  constexpr std::size_t kDefaultTrim = std::size_t{128} << 10;
  const std::size_t keep = std::min(bytes + 2 * kMapThreshold + kDefaultTrim, std::size_t{1} << 30);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapThreshold));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(keep));
  Touch(bytes, kBlock);
#else
  static_cast<void>(bytes);
#endif
}

std::size_t HeapBytesInUse() {
#if defined(COPTER_MIMALLOC)
  // Called once per heap area (not per block): its blocks in use times their size.
  std::size_t total = 0;
  mi_heap_visit_blocks(
      mi_heap_get_default(), false,
      [](const mi_heap_t*, const mi_heap_area_t* area, void*, std::size_t, void* sum) {
        *static_cast<std::size_t*>(sum) += area->used * area->block_size;
        return true;
      },
      &total);
  return total;
#elif defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return 0;
#endif
}

}  // namespace Engine
