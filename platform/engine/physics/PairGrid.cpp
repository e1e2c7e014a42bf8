// The grid that pairs moving boxes.
#include "engine/physics/PairGrid.h"

#include <algorithm>
#include <cmath>

namespace Engine::detail {

namespace {

// Boxes this many cells from the origin are compared with all: there, rounding could put two
// touching boxes' corners two cells apart. Cell coordinates then fit 21 bits, neighbours included.
constexpr float kFarCells = 65536.0f;

std::uint64_t Key(int x, int y, int z) {
  auto bits = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v + (1 << 20))); };
  return (bits(x) << 42) | (bits(y) << 21) | bits(z);
}

std::uint64_t Hash(std::uint64_t key) {
  key ^= key >> 29;
  key *= 0xBF58476D1CE4E5B9ull;
  key ^= key >> 32;
  return key;
}

bool Finite(const Aabb& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
         std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

float Extent(const Aabb& b) { return std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z}); }

}  // namespace

void PairGrid::Build(const std::vector<Aabb>& boxes) {
  // Cells a little bigger than the biggest box: a box then meets only boxes whose lower corner
  // lies in its own cell or a neighbouring one, and a cell holds about one box of a dense pile.
  // A few boxes much bigger than the rest would make the cells coarse for all: those are then
  // compared with every box instead, while they are few.
  extents_.resize(boxes.size());
  double sum = 0.0;
  float largest = 0.0f;
  std::size_t finite = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Aabb& b = boxes[i];
    if (!Finite(b)) {
      extents_[i] = -1.0f;
      continue;
    }
    const float e = std::max(Extent(b), 0.0f);
    extents_[i] = e;
    sum += e;
    largest = std::max(largest, e);
    ++finite;
  }
  const float mean = finite ? static_cast<float>(sum / static_cast<double>(finite)) : 1.0f;
  constexpr float kRoom = 1.02f;  // the filing test leaves a box 1 % under its cell
  if (largest > 4.0f * mean && File(boxes, std::max(2.0f * mean * kRoom, 1e-3f), std::max<std::size_t>(64, boxes.size() / 8)))
    return;
  File(boxes, std::max(largest * kRoom, 1e-3f), boxes.size());
}

bool PairGrid::File(const std::vector<Aabb>& boxes, float cellSize, std::size_t maxBig) {
  inv_ = 1.0f / cellSize;
  const std::size_t n = boxes.size();
  next_.assign(n, kNone);
  big_.assign(n, 0);
  bigs_.clear();
  occupied_.clear();
  std::size_t capacity = 16;
  while (capacity < 2 * n) capacity *= 2;
  keys_.resize(capacity);
  cellAt_.resize(capacity);
  heads_.assign(capacity, kNone);
  mask_ = capacity - 1;
  auto cell = [&](float v) { return static_cast<int>(std::floor(v * inv_)); };
  // Filed last box first, so that each cell lists its boxes in order.
  for (std::size_t i = n; i-- > 0;) {
    const Aabb& b = boxes[i];
    const bool far = std::max({std::fabs(b.min.x), std::fabs(b.min.y), std::fabs(b.min.z)}) * inv_ > kFarCells;
    // A little under a cell: two touching boxes' lower corners are then surely in neighbouring cells.
    if (extents_[i] < 0.0f || far || extents_[i] > 0.99f * cellSize) {
      big_[i] = 1;
      bigs_.push_back(static_cast<std::int32_t>(i));
      if (bigs_.size() > maxBig) return false;
      continue;
    }
    const std::size_t slot = SlotOf({cell(b.min.x), cell(b.min.y), cell(b.min.z)});
    next_[i] = heads_[slot];
    heads_[slot] = static_cast<std::int32_t>(i);
  }
  std::reverse(bigs_.begin(), bigs_.end());
  return true;
}

std::size_t PairGrid::SlotOf(const Cell3& c) {
  const std::uint64_t key = Key(c.x, c.y, c.z);
  for (std::size_t slot = Hash(key) & mask_;; slot = (slot + 1) & mask_) {
    if (heads_[slot] == kNone) {
      keys_[slot] = key;
      cellAt_[slot] = c;
      occupied_.push_back(slot);
      return slot;
    }
    if (keys_[slot] == key) return slot;
  }
}

std::int32_t PairGrid::HeadOf(const Cell3& c) const {
  const std::uint64_t key = Key(c.x, c.y, c.z);
  for (std::size_t slot = Hash(key) & mask_;; slot = (slot + 1) & mask_) {
    if (heads_[slot] == kNone) return kNone;
    if (keys_[slot] == key) return heads_[slot];
  }
}

}  // namespace Engine::detail
