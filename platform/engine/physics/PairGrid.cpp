// The grid that pairs moving boxes.
#include "engine/physics/PairGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace Engine::detail {

namespace {

// Boxes this many cells from the origin are compared with all: there, rounding could put two
// touching boxes' corners two cells apart. It also bounds the cells' range: their keys fit 64 bits.
constexpr float kFarCells = 65536.0f;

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
  entries_.clear();
  cellOf_.clear();
  auto cell = [&](float v) { return static_cast<int>(std::floor(v * inv_)); };
  Cell3 low{0, 0, 0}, high{0, 0, 0};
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
    const Cell3 c{cell(b.min.x), cell(b.min.y), cell(b.min.z)};
    if (cellOf_.empty()) low = high = c;
    low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
    high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
    cellOf_.push_back(c);
    entries_.push_back({0, static_cast<std::int32_t>(i)});
  }
  // Keys count cells from the lowest, with room for a neighbour on either side in y and z and
  // after in x: a neighbour's key is then the cell's plus a fixed step, and keys grow with x,
  // then y, then z.
  auto bits = [](int range) { return std::bit_width(static_cast<std::uint64_t>(range)); };
  const int zBits = bits(high.z - low.z + 2);
  const int yBits = bits(high.y - low.y + 2);
  const int xBits = bits(high.x - low.x + 1);
  strideY_ = std::uint64_t{1} << zBits;
  strideX_ = std::uint64_t{1} << (yBits + zBits);
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const Cell3& c = cellOf_[k];
    entries_[k].key = static_cast<std::uint64_t>(c.x - low.x) * strideX_ +
                      static_cast<std::uint64_t>(c.y - low.y + 1) * strideY_ +
                      static_cast<std::uint64_t>(c.z - low.z + 1);
  }
  SortEntries(xBits + yBits + zBits);
  // The boxes are copied cell by cell, each cell's in order.
  const std::size_t m = entries_.size();
  filed_.resize(m);
  indexOf_.resize(m);
  cells_.clear();
  for (std::size_t k = 0; k < m; ++k) {
    const Entry& e = entries_[k];
    filed_[k] = boxes[static_cast<std::size_t>(e.index)];
    indexOf_[k] = e.index;
    if (cells_.empty() || cells_.back().key != e.key)
      cells_.push_back({e.key, static_cast<std::int32_t>(k), static_cast<std::int32_t>(k)});
    ++cells_.back().end;
  }
  return true;
}

void PairGrid::SortEntries(int keyBits) {
  // Least significant digit first, each pass stable: boxes of a cell stay in their order.
  constexpr int kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  scratch_.resize(entries_.size());
  counts_.resize(kDigits);
  for (int shift = 0; shift < keyBits; shift += kDigitBits) {
    std::fill(counts_.begin(), counts_.end(), 0u);
    auto digit = [shift](const Entry& e) { return static_cast<std::size_t>(e.key >> shift) & (kDigits - 1); };
    for (const Entry& e : entries_) ++counts_[digit(e)];
    std::uint32_t at = 0;
    for (std::uint32_t& c : counts_) at += std::exchange(c, at);
    for (const Entry& e : entries_) scratch_[counts_[digit(e)]++] = e;
    entries_.swap(scratch_);
  }
}

void PairGrid::CollectHits() {
  hitCount_ = 0;
  // The 13 neighbours after a cell (in x, y, z order), so that each pair of neighbouring cells is
  // seen from one side only: the next one along z, and three along z in each of four rows. The
  // rows' cells come in key order as the cells do, so one cursor per row walks forward with them.
  const std::uint64_t rows[4] = {strideY_, strideX_ - strideY_, strideX_, strideX_ + strideY_};
  std::size_t cursor[4] = {0, 0, 0, 0};
  const std::size_t count = cells_.size();
  for (std::size_t c = 0; c < count; ++c) {
    const Cell& own = cells_[c];
    Compare(own, own, true);
    if (c + 1 < count && cells_[c + 1].key == own.key + 1) Compare(own, cells_[c + 1], false);
    for (int r = 0; r < 4; ++r) {
      const std::uint64_t first = own.key + rows[r] - 1;
      std::size_t& at = cursor[r];
      while (at < count && cells_[at].key < first) ++at;
      // The row's cells follow each other, and so do their boxes: one run.
      std::size_t end = at;
      while (end < count && cells_[end].key <= first + 2) ++end;
      if (end > at) Compare(own, {first, cells_[at].begin, cells_[end - 1].end}, false);
    }
  }
}

void PairGrid::Compare(const Cell& a, const Cell& b, bool same) {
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
