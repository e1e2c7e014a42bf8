// Break search on bit rows: the anchor region and separated groups by word-parallel flood
// fills; a frame-by-frame walk keeps the exact group rules when large pieces are involved.
#include "game/shatter/grid/ShatterGrid.h"

#include <algorithm>
#include <stdexcept>

namespace Orvane::Shatter {
namespace {

// Runs of `allowed` that hold a bit of `seeds`, within one word.
std::uint64_t FillWord(std::uint64_t seeds, std::uint64_t allowed) {
  // A seed outside the allowed bits must not start a carry. With allowed 01110 and seed 00100, the
  // sum is 10010, which yields 01100 upwards; the shifts below yield 00110, and together they give
  // the whole run 01110.
  seeds &= allowed;
  // Upwards: the carry of allowed + seeds runs through each seeded run.
  const std::uint64_t up = (((allowed + seeds) ^ allowed) | seeds) & allowed;
  // Downwards: occluded fill with doubling shifts.
  std::uint64_t g = seeds, p = allowed;
  // Before each shift by n, p holds the positions where n consecutive bits upwards are allowed, so
  // a shift cannot jump across a hole. The shifts add up to 1 + 2 + 4 + 8 + 16 + 32 = 63, enough
  // to cross the word.
  g |= p & (g >> 1);
  p &= p >> 1;
  g |= p & (g >> 2);
  p &= p >> 2;
  g |= p & (g >> 4);
  p &= p >> 4;
  g |= p & (g >> 8);
  p &= p >> 8;
  g |= p & (g >> 16);
  p &= p >> 16;
  g |= p & (g >> 32);
  return up | g;
}

// The highest z of a word, which is the direct neighbour of bit 0 in the next word.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// Fills `seeds` (one row of `words` words) through `allowed`, carrying across word edges.
void FillRow(std::uint64_t* seeds, const std::uint64_t* allowed, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) seeds[w] = FillWord(seeds[w], allowed[w]);
  if (words < 2) return;
  bool changed = true;
  // Repeats until neither sweep carries anything. Each carry requires the edge bit on the far side
  // to be still unset and then sets it, which is what makes the loop end.
  while (changed) {
    changed = false;
    for (std::size_t w = 0; w + 1 < words; ++w)
      if ((seeds[w] & kTop) && (allowed[w + 1] & 1) && !(seeds[w + 1] & 1)) {
        seeds[w + 1] = FillWord(seeds[w + 1] | 1, allowed[w + 1]);
        changed = true;
      }
    for (std::size_t w = words - 1; w > 0; --w)
      if ((seeds[w] & 1) && (allowed[w - 1] & kTop) && !(seeds[w - 1] & kTop)) {
        seeds[w - 1] = FillWord(seeds[w - 1] | kTop, allowed[w - 1]);
        changed = true;
      }
  }
}

// The three tables are read with one index, in the order +x, -x, +y, -y, +z, -z. The reference
// search uses the same order, and it matters for large pieces, because it decides through which
// cell a piece is entered.
constexpr int kDx[6] = {1, -1, 0, 0, 0, 0};
constexpr int kDy[6] = {0, 0, 1, -1, 0, 0};
constexpr int kDz[6] = {0, 0, 0, 0, 1, -1};

}  // namespace

ShatterGrid::ShatterGrid(int sizeX, int sizeY, int sizeZ) : sizeX_(sizeX), sizeY_(sizeY), sizeZ_(sizeZ) {
  if (sizeX < 0 || sizeY < 0 || sizeZ < 0) throw std::invalid_argument("grid extents cannot be negative");
  // Each row is rounded up to whole words, so rows never share a word: 64 cells take one word, 65
  // take two.
  words_ = (static_cast<std::size_t>(sizeZ) + 63) / 64;
  const std::size_t rows = static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeY);
  cells_.assign(rows * static_cast<std::size_t>(sizeZ), 0);
  occupied_.assign(rows * words_, 0);
  live_.assign(rows * words_, 0);
  // Slot 0 stands for the empty cell, so that a piece number is its own index.
  pieces_.resize(1);
}

void ShatterGrid::Set(std::size_t flat, std::uint32_t piece) {
  // Setting the same piece again must not raise its count.
  if (cells_[flat] == piece) return;
  if (cells_[flat] != 0) ClearCell(flat);
  if (piece == 0) return;
  // The table has to grow before the reference below is taken, as resizing may move its entries.
  if (piece >= pieces_.size()) pieces_.resize(static_cast<std::size_t>(piece) + 1);
  PieceInfo& info = pieces_[piece];
  // A piece becomes large on its second cell; ClearCell takes it off again when the count drops
  // from 2 to 1.
  if (++info.count == 2) ++largePieces_;
  info.hint = static_cast<std::uint32_t>(flat);
  cells_[flat] = piece;
  occupied_[WordOf(flat)] |= MaskOf(flat);
  if (!info.dead) live_[WordOf(flat)] |= MaskOf(flat);
}

// The cell must be filled, otherwise the count of slot 0 would wrap below zero. The piece's hint
// is left alone and may now name an emptied cell, so code that uses it compares the cell first.
void ShatterGrid::ClearCell(std::size_t flat) {
  PieceInfo& info = pieces_[cells_[flat]];
  if (info.count-- == 2) --largePieces_;
  cells_[flat] = 0;
  occupied_[WordOf(flat)] &= ~MaskOf(flat);
  live_[WordOf(flat)] &= ~MaskOf(flat);
}

void ShatterGrid::SetPieceLive(std::uint32_t piece, bool live) {
  if (piece == 0) return;
  if (piece >= pieces_.size()) pieces_.resize(static_cast<std::size_t>(piece) + 1);
  // The state is stored even for a piece without cells, so that a later Set knows whether to raise
  // the live bit.
  PieceInfo& info = pieces_[piece];
  if (info.dead == !live) return;
  info.dead = !live;
  for (std::size_t flat = 0; flat < cells_.size() && info.count > 0; ++flat) {
    if (cells_[flat] != piece) continue;
    if (live)
      live_[WordOf(flat)] |= MaskOf(flat);
    else
      live_[WordOf(flat)] &= ~MaskOf(flat);
  }
}

std::optional<std::size_t> ShatterGrid::FirstCellOf(std::uint32_t piece) const {
  if (piece == 0 || CellsOf(piece) == 0) return std::nullopt;
  // The hint is the last cell set, not necessarily one still held. After setting cells 3 and 7 and
  // emptying 7, the count is 1 but the hint is 7, so the scan below has to find 3.
  if (pieces_[piece].count == 1 && cells_[pieces_[piece].hint] == piece) return pieces_[piece].hint;
  for (std::size_t flat = 0; flat < cells_.size(); ++flat)
    if (cells_[flat] == piece) return flat;
  return std::nullopt;
}

void ShatterGrid::ClearPiece(std::uint32_t piece) {
  if (CellsOf(piece) == 0) return;
  PieceInfo& info = pieces_[piece];
  if (info.count == 1 && cells_[info.hint] == piece) {
    ClearCell(info.hint);
    return;
  }
  // ClearCell lowers the same count, so the scan ends with the piece's last cell.
  for (std::size_t flat = 0; flat < cells_.size() && info.count > 0; ++flat)
    if (cells_[flat] == piece) ClearCell(flat);
}

// Works on whole rows: FillRow spreads along z, and the stack carries newly marked rows to their
// neighbours in x and y. A row is pushed again whenever it gains cells, so `touched` can hold
// duplicates. The start cell must be allowed, or nothing is marked.
void ShatterGrid::FloodFill(const std::vector<std::uint64_t>& allowed, std::vector<std::uint64_t>& mark,
                            std::size_t start, std::vector<std::uint32_t>& touched) {
  const std::size_t W = words_;
  const auto Y = static_cast<std::size_t>(sizeY_);
  const auto X = static_cast<std::size_t>(sizeX_);
  std::uint64_t seedStorage[8];
  std::vector<std::uint64_t> seedHeap;
  std::uint64_t* seeds = seedStorage;
  if (W > 8) {
    seedHeap.assign(W, 0);
    seeds = seedHeap.data();
  }
  const std::size_t row0 = start / sizeZ_;
  std::fill(seeds, seeds + W, 0);
  seeds[(start % sizeZ_) / 64] = MaskOf(start);
  FillRow(seeds, &allowed[row0 * W], W);
  for (std::size_t w = 0; w < W; ++w) mark[row0 * W + w] |= seeds[w];
  stack_.clear();
  stack_.push_back(static_cast<std::uint32_t>(row0));
  touched.push_back(static_cast<std::uint32_t>(row0));
  while (!stack_.empty()) {
    const std::size_t row = stack_.back();
    stack_.pop_back();
    const std::size_t x = row / Y, y = row % Y;
    // At the border a neighbour is replaced by the row itself, which the loop then skips.
    const std::size_t neighbours[4] = {x + 1 < X ? row + Y : row, x > 0 ? row - Y : row,
                                       y + 1 < Y ? row + 1 : row, y > 0 ? row - 1 : row};
    const std::uint64_t* from = &mark[row * W];
    for (const std::size_t next : neighbours) {
      if (next == row) continue;
      const std::uint64_t* nextAllowed = &allowed[next * W];
      std::uint64_t* nextMark = &mark[next * W];
      std::uint64_t any = 0;
      for (std::size_t w = 0; w < W; ++w) {
        // Only cells not yet marked become seeds, so each push stands for at least one new cell
        // and the fill must end.
        seeds[w] = from[w] & nextAllowed[w] & ~nextMark[w];
        any |= seeds[w];
      }
      if (!any) continue;
      FillRow(seeds, nextAllowed, W);
      for (std::size_t w = 0; w < W; ++w) nextMark[w] |= seeds[w];
      stack_.push_back(static_cast<std::uint32_t>(next));
      touched.push_back(static_cast<std::uint32_t>(next));
    }
  }
}

SearchResult ShatterGrid::Separate() {
  SearchResult result;
  const std::size_t W = words_;
  const std::size_t rows = static_cast<std::size_t>(sizeX_) * static_cast<std::size_t>(sizeY_);
  mark_.assign(rows * W, 0);
  touched_.clear();
  // The region of the first live cell in flat order.
  for (std::size_t i = 0; i < live_.size(); ++i) {
    if (!live_[i]) continue;
    const std::size_t row = i / W;
    // The lowest set bit is the smallest z, so this is the first live cell in flat order.
    const auto z = (i % W) * 64 + static_cast<std::size_t>(__builtin_ctzll(live_[i]));
    FloodFill(live_, mark_, row * sizeZ_ + z, touched_);
    break;
  }
  // Gap layer: the first x-layer without a marked cell.
  for (int x = 0; x < sizeX_; ++x) {
    std::uint64_t any = 0;
    const std::size_t begin = static_cast<std::size_t>(x) * sizeY_ * W, end = begin + sizeY_ * W;
    for (std::size_t i = begin; i < end && !any; ++i) any |= mark_[i];
    if (!any) {
      result.gapLayer = x;
      break;
    }
  }
  // Separated cells: occupied and not kept.
  const std::size_t keptWords = result.gapLayer ? static_cast<std::size_t>(*result.gapLayer) * sizeY_ * W : mark_.size();
  sep_.resize(occupied_.size());
  std::uint64_t anySeparated = 0;
  for (std::size_t i = 0; i < occupied_.size(); ++i) {
    // Dead cells are occupied but never marked, so they always separate. Words from the gap layer
    // on count as unmarked: if layer 0 is the gap, keptWords is 0 and every occupied cell
    // separates.
    sep_[i] = occupied_[i] & ~(i < keptWords ? mark_[i] : 0);
    anySeparated |= sep_[i];
  }
  // The gap layer may be set here although there are no groups; EmptyMainGroup reports that case.
  if (!anySeparated) return result;
  if (HasLargePieces())
    GroupsByWalk(result);
  else
    GroupsBySets(result);
  // Ties go to the earliest group, because only a strictly larger one replaces it.
  std::size_t largest = 0;
  for (std::size_t g = 0; g < result.groups.size(); ++g)
    if (result.groups[g].size() > largest) {
      largest = result.groups[g].size();
      result.mainGroup = g;
    }
  return result;
}

// Every piece fills one cell: a group is a face-connected set of separated cells, and groups
// come in the flat order of their first cell.
void ShatterGrid::GroupsBySets(SearchResult& result) {
  const std::size_t W = words_;
  comp_.assign(sep_.size(), 0);
  // A copy, because finished groups are struck out of it while sep_ is still needed for the final
  // list.
  std::vector<std::uint64_t> remaining = sep_;
  std::vector<std::uint32_t> rowsOfGroup;
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    // Several groups can start in the same word, so it is searched until it is empty.
    while (remaining[i]) {
      const std::size_t row = i / W;
      const auto z = (i % W) * 64 + static_cast<std::size_t>(__builtin_ctzll(remaining[i]));
      rowsOfGroup.clear();
      FloodFill(remaining, comp_, row * sizeZ_ + z, rowsOfGroup);
      // The fill reports rows in visiting order and with repeats; sorted and unique rows are what
      // put the group's cells in flat order.
      std::sort(rowsOfGroup.begin(), rowsOfGroup.end());
      rowsOfGroup.erase(std::unique(rowsOfGroup.begin(), rowsOfGroup.end()), rowsOfGroup.end());
      std::vector<std::uint32_t>& group = result.groups.emplace_back();
      for (const std::uint32_t r : rowsOfGroup)
        for (std::size_t w = 0; w < W; ++w) {
          std::uint64_t bits = comp_[r * W + w];
          // Striking the cells out keeps the group from being found again, and zeroing comp_ gives
          // the next fill the clean rows it needs.
          remaining[r * W + w] &= ~bits;
          comp_[r * W + w] = 0;
          while (bits) {
            const auto z2 = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            // Drops the lowest set bit, for example 1100 becomes 1000.
            bits &= bits - 1;
            group.push_back(cells_[r * static_cast<std::size_t>(sizeZ_) + z2]);
          }
        }
    }
  }
  // Groups hold their cells in flat order, so the list of separated pieces follows the groups'
  // first cells; rebuild it in plain flat order.
  for (std::size_t i = 0; i < sep_.size(); ++i) {
    std::uint64_t bits = sep_[i];
    while (bits) {
      const auto z = (i % W) * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      result.separated.push_back(cells_[(i / W) * sizeZ_ + z]);
    }
  }
}

// Large pieces: the group search enters a piece at the first of its cells that it reaches and
// explores only from there, so the walk follows the depth-first order frame by frame.
void ShatterGrid::GroupsByWalk(SearchResult& result) {
  // Two lists are built from the separated cells: `listed` repeats a piece for each such cell and
  // drives the walk, while result.separated names it once.
  const std::size_t pieceCount = pieces_.size();
  std::vector<std::uint8_t> inList(pieceCount, 0);
  std::vector<std::int32_t> groupOf(pieceCount, -1);
  std::vector<std::uint32_t> listed;  // separated list, one entry per cell
  for (std::size_t flat = 0; flat < cells_.size(); ++flat)
    if (cells_[flat] != 0 && Bit(sep_, flat)) {
      listed.push_back(cells_[flat]);
      if (!inList[cells_[flat]]) {
        inList[cells_[flat]] = 1;
        result.separated.push_back(cells_[flat]);
      }
    }
  std::vector<std::uint32_t> firstCell(pieceCount, 0);
  std::vector<std::uint8_t> seen(pieceCount, 0);
  // Scans all cells, not just separated ones: a large piece may also have cells in the kept
  // region, and its walk starts at its first cell wherever that lies.
  for (std::size_t flat = 0; flat < cells_.size(); ++flat) {
    const std::uint32_t p = cells_[flat];
    if (p != 0 && inList[p] && !seen[p]) {
      seen[p] = 1;
      firstCell[p] = static_cast<std::uint32_t>(flat);
    }
  }
  struct Frame {
    std::uint32_t flat;
    int next;
  };
  std::vector<Frame> frames;
  for (const std::uint32_t piece : listed) {
    // Skips repeats in the list and pieces already reached from an earlier one.
    if (groupOf[piece] >= 0) continue;
    const auto groupIndex = static_cast<std::int32_t>(result.groups.size());
    std::vector<std::uint32_t>& group = result.groups.emplace_back();
    groupOf[piece] = groupIndex;
    group.push_back(piece);
    frames.assign(1, Frame{firstCell[piece], 0});
    while (!frames.empty()) {
      Frame& top = frames.back();
      if (top.next == 6) {
        frames.pop_back();
        continue;
      }
      // The direction is advanced before a frame is pushed, since the push may move the frames and
      // leave `top` dangling. When the child frame is popped, the walk resumes with the next
      // direction.
      const int d = top.next++;
      const int z = static_cast<int>(top.flat % sizeZ_) + kDz[d];
      const int y = static_cast<int>((top.flat / sizeZ_) % sizeY_) + kDy[d];
      const int x = static_cast<int>(top.flat / (static_cast<std::size_t>(sizeZ_) * sizeY_)) + kDx[d];
      if (x < 0 || y < 0 || z < 0 || x >= sizeX_ || y >= sizeY_ || z >= sizeZ_) continue;
      const std::size_t next = Flat(x, y, z);
      const std::uint32_t other = cells_[next];
      // Only membership in the current group stops the walk, so a large piece can appear in two
      // groups. In a single row holding L, a, empty, L, b, all separated, the first group is L and
      // a; b then starts a second group and reaches L through its other cell.
      if (other == 0 || !inList[other] || groupOf[other] == groupIndex) continue;
      groupOf[other] = groupIndex;
      group.push_back(other);
      frames.push_back(Frame{static_cast<std::uint32_t>(next), 0});
    }
    std::sort(group.begin(), group.end(),
              [&](std::uint32_t a, std::uint32_t b) { return firstCell[a] < firstCell[b]; });
  }
}

void ShatterGrid::RemoveSeparated(const SearchResult& result) {
  // Clears whole pieces, so a large piece also loses cells that were marked as part of the anchor
  // region.
  for (const std::uint32_t piece : result.separated) ClearPiece(piece);
}

SearchResult ShatterGrid::Break(std::uint32_t piece) {
  if (CellsOf(piece) == 0) return {};
  // The piece must go before the search, or it would still connect its neighbours. The result is
  // taken before the removal, so its groups name pieces that no longer have cells in the grid.
  ClearPiece(piece);
  SearchResult result = Separate();
  RemoveSeparated(result);
  return result;
}

}  // namespace Orvane::Shatter
