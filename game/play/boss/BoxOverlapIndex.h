// BoxOverlapIndex: finds, for many query boxes, which of a fixed set of boxes each one touches,
// on a hashed grid sized to the boxes, so that the work follows the boxes found rather than
// the number of boxes times the number of queries.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collider.h"

class BoxOverlapIndex {
 public:
  // The boxes are numbered in the order given. Boxes with a non-finite corner are never found.
  explicit BoxOverlapIndex(const std::vector<Engine::Bounds>& boxes);

  // Numbers of the boxes that overlap or touch `query`, ascending.
  std::vector<std::uint32_t> Query(const Engine::Bounds& query);

  // Boxes looked at by all queries so far before the exact test, each at most once per query.
  std::uint64_t candidates() const { return candidates_; }
  // Grid cells looked up by all queries so far.
  std::uint64_t cellVisits() const { return cellVisits_; }

 private:
  struct Cell {
    std::int64_t x, y, z;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    std::size_t operator()(const Cell& c) const noexcept;
  };
  struct Box {
    Engine::Vector3 min, max;
  };

  Cell CellOf(const Engine::Vector3& p) const;
  void Visit(std::uint32_t id, const Box& query, std::vector<std::uint32_t>& out);

  float inverseCell_ = 1.0f;
  std::vector<Box> boxes_;
  std::unordered_map<Cell, std::vector<std::uint32_t>, CellHash> cells_;
  std::vector<std::uint32_t> large_;  // boxes spanning too many cells to be listed in each
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
  std::uint64_t candidates_ = 0;
  std::uint64_t cellVisits_ = 0;
};
