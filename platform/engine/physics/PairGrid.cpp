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
  big_.assign(n, 0);
  bigs_.clear();
  occupied_.clear();
  slotOf_.resize(n);
  std::size_t capacity = 16;
  while (capacity < 2 * n) capacity *= 2;
  keys_.resize(capacity);
  cellAt_.resize(capacity);
  runs_.assign(capacity, Run{0, kNone});
  mask_ = capacity - 1;
  auto cell = [&](float v) { return static_cast<int>(std::floor(v * inv_)); };
  // Each cell counts its boxes (in its run's begin for now) ...
  for (std::size_t i = 0; i < n; ++i) {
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
    slotOf_[i] = static_cast<std::uint32_t>(slot);
    ++runs_[slot].begin;
  }
  // ... the runs follow each other in the order the cells were first filled ...
  std::int32_t at = 0;
  for (const std::size_t slot : occupied_) {
    const std::int32_t count = runs_[slot].begin;
    runs_[slot] = {at, at};
    at += count;
  }
  // ... and the boxes are copied into them, each cell's in order.
  filed_.resize(static_cast<std::size_t>(at));
  indexOf_.resize(static_cast<std::size_t>(at));
  for (std::size_t i = 0; i < n; ++i) {
    if (big_[i]) continue;
    const auto to = static_cast<std::size_t>(runs_[slotOf_[i]].end++);
    filed_[to] = boxes[i];
    indexOf_[to] = static_cast<std::int32_t>(i);
  }
  return true;
}

std::size_t PairGrid::SlotOf(const Cell3& c) {
  const std::uint64_t key = Key(c.x, c.y, c.z);
  for (std::size_t slot = Hash(key) & mask_;; slot = (slot + 1) & mask_) {
    if (runs_[slot].end == kNone) {
      keys_[slot] = key;
      cellAt_[slot] = c;
      runs_[slot] = {0, 0};
      occupied_.push_back(slot);
      return slot;
    }
    if (keys_[slot] == key) return slot;
  }
}

PairGrid::Run PairGrid::RunOf(const Cell3& c) const {
  const std::uint64_t key = Key(c.x, c.y, c.z);
  for (std::size_t slot = Hash(key) & mask_;; slot = (slot + 1) & mask_) {
    if (runs_[slot].end == kNone) return {};
    if (keys_[slot] == key) return runs_[slot];
  }
}

void PairGrid::CollectHits() {
  hitCount_ = 0;
  // The 13 neighbours after a cell (in x, y, z order): each pair of neighbouring cells is seen
  // from one side only. Each neighbour is looked up once per cell, not once per box.
  static constexpr int kForward[13][3] = {{0, 0, 1},  {0, 1, -1}, {0, 1, 0},  {0, 1, 1},  {1, -1, -1},
                                          {1, -1, 0}, {1, -1, 1}, {1, 0, -1}, {1, 0, 0},  {1, 0, 1},
                                          {1, 1, -1}, {1, 1, 0},  {1, 1, 1}};
  for (const std::size_t slot : occupied_) {
    const Run own = runs_[slot];
    Compare(own, own, true);
    const Cell3 c = cellAt_[slot];
    for (const auto& d : kForward)
      if (const Run other = RunOf({c.x + d[0], c.y + d[1], c.z + d[2]}); other.begin != other.end)
        Compare(own, other, false);
  }
}

void PairGrid::Compare(Run a, Run b, bool same) {
  // Room for every pair first: each test then writes its pair and keeps it only on a hit, with
  // no branch on the answer (which a pile of boxes makes hard to predict).
  const auto most = static_cast<std::size_t>(a.end - a.begin) * static_cast<std::size_t>(b.end - b.begin);
  if (hits_.size() < hitCount_ + most) hits_.resize(std::max(2 * hits_.size(), hitCount_ + most));
  Hit* out = hits_.data();
  const Aabb* filed = filed_.data();
  std::size_t used = hitCount_;
  for (std::int32_t i = a.begin; i < a.end; ++i) {
    const Aabb& x = filed[i];
    for (std::int32_t j = same ? i + 1 : b.begin; j < b.end; ++j) {
      out[used] = {i, j};
      used += static_cast<std::size_t>(x.Overlaps(filed[j]));
    }
  }
  hitCount_ = used;
}

}  // namespace Engine::detail
