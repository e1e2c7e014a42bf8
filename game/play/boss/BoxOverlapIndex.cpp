// The hashed grid behind BoxOverlapIndex.
#include "game/play/boss/BoxOverlapIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// A box covering more cells than this is kept in a list of its own instead of in every cell.
constexpr double kLargeCells = 64.0;
// Cell coordinates are clamped here; far-out boxes then share border cells, which stays correct.
constexpr double kCellLimit = 1.0e15;

// Answers which of a fixed set of boxes overlap a query box. The constructor files each finite box
// under the grid cells it touches, or in large_ when there are too many of them. Query gathers ids
// from large_ and from the cells, and Visit makes the exact test on each. Query changes the stamps
// and counters, so calls on one index must not run at the same time.
bool Finite(const Engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::size_t BoxOverlapIndex::CellHash::operator()(const Cell& c) const noexcept {
  std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
  // Mixing the running hash into each step makes the order of the coordinates count.
  h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return static_cast<std::size_t>(h);
}

BoxOverlapIndex::Cell BoxOverlapIndex::CellOf(const Engine::Vector3& p) const {
  auto axis = [this](float v) {
    // Floor keeps the cells even across zero: -0.25 falls in cell -1, where a plain cast would
    // give 0. The clamp comes before the cast because an out-of-range conversion is undefined.
    const double c = std::floor(static_cast<double>(v) * inverseCell_);
    return static_cast<std::int64_t>(std::clamp(c, -kCellLimit, kCellLimit));
  };
  return {axis(p.x), axis(p.y), axis(p.z)};
}

BoxOverlapIndex::BoxOverlapIndex(const std::vector<Engine::Bounds>& boxes) {
  boxes_.reserve(boxes.size());
  std::vector<float> sizes;
  sizes.reserve(boxes.size());
  for (const Engine::Bounds& b : boxes) {
    boxes_.push_back({b.min(), b.max()});
    const Engine::Vector3 size = b.size();
    if (Finite(b.min()) && Finite(b.max())) sizes.push_back(std::max({size.x, size.y, size.z}));
  }
  // Cells as large as a typical box: most boxes then sit in at most eight cells.
  if (!sizes.empty()) {
    // The median keeps a few huge boxes from stretching the cells: sizes 1, 2 and 90 give 2.
    auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    // A zero or extremely small median has no finite inverse, so inverseCell_ then keeps its
    // earlier value.
    if (*middle > 0.0f && std::isfinite(1.0f / *middle)) inverseCell_ = 1.0f / *middle;
  }
  stamps_.assign(boxes_.size(), 0u);

  for (std::uint32_t id = 0; id < boxes_.size(); ++id) {
    const Box& b = boxes_[id];
    // Such a box is never found, but its entry in boxes_ stays so that ids match the input
    // positions.
    if (!Finite(b.min) || !Finite(b.max)) continue;
    const Cell lo = CellOf(b.min), hi = CellOf(b.max);
    // Counted in double, since the product of three wide ranges can overflow 64 bits.
    const double count = static_cast<double>(hi.x - lo.x + 1) * static_cast<double>(hi.y - lo.y + 1) *
                         static_cast<double>(hi.z - lo.z + 1);
    // 4 x 4 x 4 cells is 64 and still goes in the grid; 5 x 4 x 4 is 80 and does not.
    if (count > kLargeCells) {
      large_.push_back(id);
      continue;
    }
    for (std::int64_t x = lo.x; x <= hi.x; ++x)
      for (std::int64_t y = lo.y; y <= hi.y; ++y)
        for (std::int64_t z = lo.z; z <= hi.z; ++z) cells_[Cell{x, y, z}].push_back(id);
  }
}

void BoxOverlapIndex::Visit(std::uint32_t id, const Box& query, std::vector<std::uint32_t>& out) {
  // A box filed under several cells is met several times; the stamp lets it through once per
  // query.
  if (stamps_[id] == stamp_) return;
  stamps_[id] = stamp_;
  ++candidates_;
  const Box& b = boxes_[id];
  // The comparisons are inclusive, so boxes that only touch count as overlapping.
  if (b.min.x <= query.max.x && b.max.x >= query.min.x && b.min.y <= query.max.y && b.max.y >= query.min.y &&
      b.min.z <= query.max.z && b.max.z >= query.min.z)
    out.push_back(id);
}

std::vector<std::uint32_t> BoxOverlapIndex::Query(const Engine::Bounds& bounds) {
  std::vector<std::uint32_t> out;
  const Box query{bounds.min(), bounds.max()};
  if (!Finite(query.min) || !Finite(query.max)) return out;
  // When the counter wraps, old stamps could equal new ones and hide boxes, so all are reset; 0 is
  // never a query's stamp.
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
  for (std::uint32_t id : large_) Visit(id, query, out);
  const Cell lo = CellOf(query.min), hi = CellOf(query.max);
  const double count = static_cast<double>(hi.x - lo.x + 1) * static_cast<double>(hi.y - lo.y + 1) *
                       static_cast<double>(hi.z - lo.z + 1);
  if (count > static_cast<double>(cells_.size())) {
    // More cells in the query than occupied ones: walk the occupied ones instead.
    for (const auto& [cell, ids] : cells_) {
      ++cellVisits_;
      if (cell.x < lo.x || cell.x > hi.x || cell.y < lo.y || cell.y > hi.y || cell.z < lo.z || cell.z > hi.z) continue;
      for (std::uint32_t id : ids) Visit(id, query, out);
    }
  } else {
    for (std::int64_t x = lo.x; x <= hi.x; ++x)
      for (std::int64_t y = lo.y; y <= hi.y; ++y)
        for (std::int64_t z = lo.z; z <= hi.z; ++z) {
          ++cellVisits_;
          const auto found = cells_.find(Cell{x, y, z});
          if (found == cells_.end()) continue;
          for (std::uint32_t id : found->second) Visit(id, query, out);
        }
  }
  // Ids arrive in the order of the walk, which can follow the hash map; sorting makes the result
  // independent of it.
  std::sort(out.begin(), out.end());
  return out;
}
