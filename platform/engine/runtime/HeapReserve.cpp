// Heap reserve on the GNU C library's allocator.
#include "engine/runtime/HeapReserve.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace Engine {

void ReserveHeap(std::size_t bytes) {
#if defined(__GLIBC__)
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
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::vector<std::unique_ptr<char, Free>> blocks;
  for (std::size_t done = 0; done < bytes; done += kBlock) {
    auto* block = static_cast<char*>(std::malloc(kBlock));
    if (!block) break;
    // A write per page maps it; the contents do not matter.
    for (std::size_t at = 0; at < kBlock; at += page) static_cast<volatile char*>(block)[at] = 0;
    blocks.emplace_back(block);
  }
  // Freed last made first, the blocks merge back into one free stretch at the heap's top.
  while (!blocks.empty()) blocks.pop_back();
#else
  static_cast<void>(bytes);
#endif
}

}  // namespace Engine
