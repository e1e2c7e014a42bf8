// Authoring loaders: placing, removing, cropping, checking and saving a grid; host edits.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "ShatterFixture.h"
#include "game/shatter/authoring/ManualArrayLoader.h"
#include "game/shatter/authoring/ManualHostLoader.h"

namespace ShatterTest {
namespace {

using Orvane::Shatter::ManualArrayLoader;
using Orvane::Shatter::ManualHostLoader;

// Works the authoring loaders the way a user would: fill in their fields, call an action, then
// read back the cells, the notes and the log. SetUp starts from a structure without cells and
// attaches a loader, whose working grid grows as pieces are placed. Edits stay in that working
// grid until SaveContainer accepts them and writes them to the structure. The last test does the
// same for the host's loader.
class LoaderTest : public ShatterFixture {
 protected:
  void SetUp() override {
    structure = Structure("S", 0, 0, 0, {});
    ASSERT_TRUE(structure->AttachLoader());
    loader = structure->GetComponent<ManualArrayLoader>();
  }
  // The fields keep their values after the call, so a RemoveFromArray straight after Place takes
  // out the piece just placed. The cropping test relies on this.
  void Place(BlockDestructionChild* piece, int x, int y, int z) {
    loader->ToConnect = piece;
    loader->PositionX = x;
    loader->PositionY = y;
    loader->PositionZ = z;
    loader->AddToArray();
  }
  // Walks x outermost and z innermost, which is flat order, so the expected lists have to be
  // written in that order.
  std::vector<std::array<int, 3>> CellsOf(const BlockDestructionChild* piece) const {
    std::vector<std::array<int, 3>> cells;
    const auto& grid = loader->tempContainer;
    for (int x = 0; x < grid.SizeX(); ++x)
      for (int y = 0; y < grid.SizeY(); ++y)
        for (int z = 0; z < grid.SizeZ(); ++z)
          if (grid.at(x, y, z).get() == piece) cells.push_back({x, y, z});
    return cells;
  }
  BlockDestructionParent* structure = nullptr;
  ManualArrayLoader* loader = nullptr;
};

TEST_F(LoaderTest, PlacingGrowsMovesOrEnlargesThePiece) {
  BlockDestructionChild* p = Piece("P");
  Place(p, 0, 0, 0);
  Place(p, 1, 0, 0);
  EXPECT_EQ(CellsOf(p), (std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}}));
  // Notes follow flat order, so note 0 belongs to cell (0, 0, 0). The piece is marked large
  // because it now fills two cells.
  EXPECT_EQ(loader->NotesList[0], "Pos: X: 0 Y: 0 Z: 0 >> {Large} P");
  // On no axis is this within one of (0, 0, 0) or (1, 0, 0), so the piece moves and gives up both
  // old cells. The grid grows to index plus one on each axis: 4 × 4 × 4, or 64 references.
  Place(p, 3, 3, 3);
  EXPECT_EQ(CellsOf(p), (std::vector<std::array<int, 3>>{{3, 3, 3}}));
  EXPECT_EQ(loader->tempContainer.Extents(), (std::array<int, 3>{4, 4, 4}));
  EXPECT_EQ(loader->ReferenceList.size(), 64u);
  loader->ClearContainer();
  Place(p, 0, 0, 0);
  Place(p, 1, 5, 9);  // |x - 0| = 1 counts as next to it
  EXPECT_EQ(CellsOf(p), (std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 5, 9}}));
}

TEST_F(LoaderTest, BadPositionsAreRefused) {
  BlockDestructionChild* p = Piece("P");
  Place(p, -1, 0, 0);
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error,
                                "Position values corresponds to Array positions, as such they cant be negative."));
  Place(p, 0, 0, 0);
  // Y and Z are still 0 from the last Place, so only X lies outside the 1 × 1 × 1 grid.
  loader->PositionX = 4;
  loader->RemoveFromArray();
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "Position values fall outside the Array."));
  loader->ToConnect = Piece("Q");
  loader->PositionX = 0;
  // P fills this cell, not Q. Removing needs both the position and the right piece, so P stays
  // where it is.
  loader->RemoveFromArray();
  EXPECT_TRUE(capture->Contains(Engine::LogType::Warning, "Q: Was not found at this position."));
  loader->ToConnect = p;
  loader->RemoveFromArray();
  EXPECT_TRUE(CellsOf(p).empty());
}

TEST_F(LoaderTest, GrowingPastTheCellLimitIsRefused) {
  // P sits at (1, 0, 0) of a 2 × 1 × 1 grid; each placement would need more than 2^24 cells.
  const std::array<std::array<int, 3>, 5> positions{{
      {2147483647, 0, 0},    // the next extent does not fit an int
      {4095, 4095, 4095},    // 2^36 cells
      {300, 300, 300},       // 27 million cells
      {0, 0, 1 << 24},       // one extent past the limit
      {0, 0, (1 << 23)},     // 2 × 1 × (2^23 + 1): the product counts, not each extent
  }};
  BlockDestructionChild* p = Piece("P");
  Place(p, 1, 0, 0);
  for (const auto& [x, y, z] : positions) {
    Place(p, x, y, z);
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "past 16777216 cells")) << x << " " << y << " " << z;
    // The size is checked before anything changes, so a refused placement leaves the grid and P's
    // cell as they were.
    EXPECT_EQ(loader->tempContainer.Extents(), (std::array<int, 3>{2, 1, 1}));
    EXPECT_EQ(CellsOf(p), (std::vector<std::array<int, 3>>{{1, 0, 0}}));  // not moved either
    // Each position has to raise its own error, and the accepted placement after the loop must
    // find none.
    capture->Clear();
  }
  // Needs 2 × 1 × 65536 = 131072 cells, and shows that the loader still works after the refusals.
  Place(p, 0, 0, (1 << 16) - 1);  // well inside the limit, the grid still grows
  EXPECT_TRUE(capture->Messages(Engine::LogType::Error).empty());
  EXPECT_EQ(loader->tempContainer.Extents(), (std::array<int, 3>{2, 1, 1 << 16}));
}

TEST_F(LoaderTest, UnconnectedPiecesAreNamedWithTheirCell) {
  struct Case {
    std::vector<std::pair<const char*, std::array<int, 3>>> placements;
    std::vector<std::pair<std::string, std::array<int, 3>>> loose;
  };
  const std::vector<Case> cases{
      {{{"A", {0, 0, 0}}, {"B", {0, 0, 1}}}, {}},
      {{{"A", {0, 0, 0}}, {"B", {0, 0, 2}}, {"C", {0, 0, 3}}}, {{"B", {0, 0, 2}}, {"C", {0, 0, 3}}}},
      {{{"A", {1, 1, 0}}, {"B", {0, 0, 0}}}, {{"A", {1, 1, 0}}}},  // the body of the first cell in flat order
      // P counts as next to (0,0,0) at (1,5,9) and grows there, apart from its first cell.
      {{{"P", {0, 0, 0}}, {"P", {1, 5, 9}}}, {{"P", {1, 5, 9}}}},
  };
  for (const Case& c : cases) {
    loader->ClearContainer();
    std::map<std::string, BlockDestructionChild*> pieces;
    for (const auto& [name, at] : c.placements) {
      // A name seen for the first time yields a null entry, filled on the next line. A repeated
      // name reuses its piece, which is how P is placed twice and grows.
      BlockDestructionChild*& piece = pieces[name];
      if (!piece) piece = Piece(name);
      Place(piece, at[0], at[1], at[2]);
    }
    std::vector<std::pair<std::string, std::array<int, 3>>> loose;
    // The body around the first filled cell in flat order counts as attached, whatever was placed
    // first. Only shared faces connect: in the third case (1, 1, 0) touches (0, 0, 0) along an
    // edge, so A is loose.
    for (const auto& cell : loader->UnconnectedPieces()) loose.emplace_back(cell.piece->name(), cell.cell);
    EXPECT_EQ(loose, c.loose);
    EXPECT_EQ(loader->CheckArrayValid(), c.loose.empty());
  }
}

TEST_F(LoaderTest, CroppingToTheContents) {
  Place(Piece("A"), 2, 2, 2);
  Place(Piece("B"), 2, 3, 2);
  Place(Piece("Corner"), 4, 4, 4);
  // Corner was there only to stretch the grid to 5 × 5 × 5. Taking it out leaves the extents as
  // they are, which gives the shrinker something to crop.
  loader->RemoveFromArray();
  loader->ArrayShrinker();
  // The content spans x 2 to 2, y 2 to 3 and z 2 to 2, hence 1 × 2 × 1. B moves from (2, 3, 2) to
  // (0, 1, 0).
  EXPECT_EQ(loader->tempContainer.Extents(), (std::array<int, 3>{1, 2, 1}));
  EXPECT_EQ(loader->tempContainer.at(0, 1, 0)->name(), "B");
  // Content only in layer x = 0 is never cropped.
  loader->ClearContainer();
  Place(Piece("C"), 0, 3, 3);
  Place(Piece("Far"), 0, 4, 4);
  loader->RemoveFromArray();
  loader->ArrayShrinker();
  EXPECT_EQ(loader->tempContainer.Extents(), (std::array<int, 3>{1, 5, 5}));
}

TEST_F(LoaderTest, SavingNeedsOneConnectedBody) {
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  Place(a, 0, 0, 0);
  Place(b, 0, 0, 2);
  // Cell z = 1 is empty between A and B, so saving is refused and the structure's stored array
  // stays untouched. Bridge fills that cell and makes one body.
  EXPECT_FALSE(loader->SaveContainer());
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error,
                                "Array Invalid: All Entries much be connected to eachother by at least one direction."));
  EXPECT_TRUE(structure->SerializedArray.empty());
  Place(Piece("Bridge"), 0, 0, 1);
  EXPECT_TRUE(loader->SaveContainer());
  EXPECT_TRUE(capture->Contains(Engine::LogType::Log, "Array Valid, Save Successful"));
  EXPECT_EQ(structure->ArraySizes, (std::array<std::int32_t, 3>{1, 1, 3}));
  ASSERT_EQ(structure->SerializedArray.size(), 3u);
  // With sizes 1 × 1 × 3 the flat index equals z, so B at z = 2 is entry 2.
  EXPECT_EQ(structure->SerializedArray[2].get(), b);
  // A saved structure comes back from its stored array.
  EXPECT_TRUE(structure->RestoreArray());
  EXPECT_EQ(structure->ChildBlocks->Get(0, 0, 0), a);
}

TEST_F(LoaderTest, HostLoaderEditsTheHost) {
  auto* host = Engine::GameObject::Create("Host")->AddComponent<BlockDestructionHost>();
  ASSERT_TRUE(host->AttachLoader());
  auto* hostLoader = host->GetComponent<ManualHostLoader>();
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  hostLoader->Parent = a;
  hostLoader->Child = b;
  hostLoader->AddToBranch();
  // Adding through the loader also sets the child's host, which a bare AddChildBranch leaves to
  // the caller.
  EXPECT_EQ(b->HostContainer.get(), host);
  EXPECT_EQ(hostLoader->FoundBranches,
            (std::vector<std::string>{"Block: A | Children found: 1 / B", "Block: B | No Children found"}));
  EXPECT_EQ(hostLoader->FoundReferences.size(), 2u);
  hostLoader->Child = a;  // the same block: removes it altogether
  hostLoader->RemoveFromBranch();
  EXPECT_EQ(hostLoader->Child.get(), nullptr);
  // A's entry is gone altogether, while B keeps its own and is now a block without a parent.
  EXPECT_EQ(hostLoader->FoundBranches, (std::vector<std::string>{"Block: B | No Children found"}));
}

}  // namespace
}  // namespace ShatterTest
