// Break search of a structure's grid without scene objects: the bit-row search against a
// literal recursive search and a plain iterative byte-mask search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/shatter/grid/ReferenceSearch.h"
#include "game/shatter/grid/ShatterGrid.h"

namespace {

using Orvane::Shatter::ShatterGrid;

// Times searches over full n x n x n grids in which each cell holds a piece of its own, numbered
// flat index plus one because 0 means an empty cell. BM_BitRows goes through ShatterGrid::Break
// and restores the piece, while BM_Recursive and BM_ByteMask clear the same target once and repeat
// their search. PerCell scales the times so that grid sizes can be compared. BM_RandomBreaks64
// instead lets the damage build up over a series of breaks.
ShatterGrid FullGrid(int n) {
  ShatterGrid grid(n, n, n);
  for (std::size_t flat = 0; flat < grid.CellCount(); ++flat) grid.Set(flat, static_cast<std::uint32_t>(flat + 1));
  return grid;
}

// The target is the middle of the x = 0 layer or of the whole grid: for n = 32, cell (0, 16, 16)
// or (16, 16, 16).
std::size_t Target(const ShatterGrid& grid, bool layerZero) {
  const int n = grid.SizeX();
  return layerZero ? grid.Flat(0, n / 2, n / 2) : grid.Flat(n / 2, n / 2, n / 2);
}

// The rate flag multiplies by the iterations and divides by the time, and the inversion turns that
// into time per cell. With 32,768 cells and 32.768 us per iteration the counter reads 1.
void PerCell(benchmark::State& state, std::size_t cells) {
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(cells) * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// One break in a full grid; the piece is put back between iterations.
void BM_BitRows(benchmark::State& state) {
  ShatterGrid grid = FullGrid(static_cast<int>(state.range(0)));
  const std::size_t flat = Target(grid, state.range(1) != 0);
  const std::uint32_t piece = grid.At(flat);
  for (auto _ : state) {
    benchmark::DoNotOptimize(grid.Break(piece));
    // Without this the next iteration would break a piece that is already gone. The write is part
    // of the measured time.
    grid.Set(flat, piece);
  }
  PerCell(state, grid.CellCount());
}
BENCHMARK(BM_BitRows)->ArgsProduct({{32, 40, 64, 128, 256}, {0, 1}})->ArgNames({"n", "layer0"})->Unit(benchmark::kMicrosecond);

void BM_Recursive(benchmark::State& state) {
  ShatterGrid grid = FullGrid(static_cast<int>(state.range(0)));
  const std::size_t flat = Target(grid, state.range(1) != 0);
  const std::uint32_t piece = grid.At(flat);
  // Cleared before the loop, so only the search is timed.
  grid.ClearPiece(piece);
  for (auto _ : state) benchmark::DoNotOptimize(Orvane::Shatter::Reference::Run(grid));
  PerCell(state, grid.CellCount());
}
// Deeper grids overflow an 8 MiB stack.
BENCHMARK(BM_Recursive)->ArgsProduct({{32, 40}, {0, 1}})->ArgNames({"n", "layer0"})->Unit(benchmark::kMicrosecond);

// Connected search with a byte checklist and an explicit stack of cells.
void BM_ByteMask(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ShatterGrid grid = FullGrid(n);
  const std::size_t flat = Target(grid, state.range(1) != 0);
  grid.ClearPiece(grid.At(flat));
  std::vector<std::uint8_t> mark(grid.CellCount());
  std::vector<std::uint32_t> stack;
  // Must match the grid's flat order, x * n * n + y * n + z. For n = 64, cell 4161 is 4096 + 64 +
  // 1, so (1, 1, 1).
  const std::size_t strideX = static_cast<std::size_t>(n) * n, strideY = static_cast<std::size_t>(n);
  for (auto _ : state) {
    std::fill(mark.begin(), mark.end(), 0);
    // The search begins at the first occupied cell, so the grid must hold at least one piece.
    std::size_t start = 0;
    while (grid.At(start) == 0) ++start;
    stack.assign(1, static_cast<std::uint32_t>(start));
    mark[start] = 1;
    while (!stack.empty()) {
      const std::size_t c = stack.back();
      stack.pop_back();
      const std::size_t x = c / strideX, y = (c / strideY) % n, z = c % n;
      const auto visit = [&](std::size_t next) {
        if (!mark[next] && grid.At(next) != 0 && grid.IsLive(next)) {
          // Marked when pushed, not when popped, so a cell enters the stack only once.
          mark[next] = 1;
          stack.push_back(static_cast<std::uint32_t>(next));
        }
      };
      // The edge tests stop a step from wrapping into another row: for n = 64, cell 63 plus 1 is
      // (0, 1, 0), no neighbour of (0, 0, 63).
      if (x + 1 < static_cast<std::size_t>(n)) visit(c + strideX);
      if (x > 0) visit(c - strideX);
      if (y + 1 < static_cast<std::size_t>(n)) visit(c + strideY);
      if (y > 0) visit(c - strideY);
      if (z + 1 < static_cast<std::size_t>(n)) visit(c + 1);
      if (z > 0) visit(c - 1);
    }
    benchmark::DoNotOptimize(mark.data());
  }
  PerCell(state, grid.CellCount());
}
BENCHMARK(BM_ByteMask)->ArgsProduct({{64, 128}, {0, 1}})->ArgNames({"n", "layer0"})->Unit(benchmark::kMicrosecond);

// 1,000 breaks of random pieces in one 64³ grid, groups removed as they fall off.
void BM_RandomBreaks64(benchmark::State& state) {
  constexpr int kN = 64, kBreaks = 1000;
  // The fixed seed repeats the same draws in each run of this function, while successive
  // iterations continue the sequence and get different orders.
  std::mt19937 random(7);
  for (auto _ : state) {
    state.PauseTiming();
    ShatterGrid grid = FullGrid(kN);
    std::vector<std::uint32_t> order(kBreaks);
    // Ids run from 1 to 262,144. A draw may repeat or name a piece that an earlier break took
    // away.
    for (auto& p : order) p = 1 + static_cast<std::uint32_t>(random() % grid.CellCount());
    state.ResumeTiming();
    for (const std::uint32_t piece : order) benchmark::DoNotOptimize(grid.Break(piece));
  }
  // An iteration of 5 ms gives 0.005 / (1000 * 1e-6) = 5 us per break.
  state.counters["us_per_break"] =
      benchmark::Counter(kBreaks * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  PerCell(state, static_cast<std::size_t>(kN) * kN * kN * kBreaks);
}
BENCHMARK(BM_RandomBreaks64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
