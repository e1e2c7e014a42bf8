// Pieces and structures in a scene: damage, breaking free, groups falling off, the listing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "ShatterFixture.h"
#include "engine/physics/Collider.h"

namespace ShatterTest {
namespace {

using StructureTest = ShatterFixture;

// One scenario: an sx by sy by 1 structure holding pieces A, B and C, the flat cell to break, and
// the outcome expected one frame later. The list of fallen cells must not be empty, because the
// loop reads its first entry to find the group they dropped into; the list of staying cells may
// be.
struct ColumnCase {
  const char* name;
  int sx, sy;
  std::size_t broken;
  bool fullSeparation;
  std::vector<std::size_t> fallen;  // flat cells whose pieces share one "Limb Breakaway"
  std::vector<std::size_t> staying;
};

TEST_F(StructureTest, ColumnAndRowBreaks) {
  // Cell 0 holds the rest up. Breaking cell 1 cuts cell 2 off and leaves 0 in place, while
  // breaking cell 0 drops 1 and 2 together. The row loses cell 2 in the same way, yet its
  // full-separation flag stays false.
  const ColumnCase cases[] = {
      {"column, middle", 3, 1, 1, true, {2}, {0}},
      {"column, anchor", 3, 1, 0, true, {1, 2}, {}},
      {"row, middle", 1, 3, 1, false, {2}, {0}},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    BlockDestructionParent* s = Structure(c.name, c.sx, c.sy, 1, {"A", "B", "C"});
    Frame();
    BlockDestructionChild* broken = At(s, c.broken);
    broken->Health = 0.0f;
    Frame();
    EXPECT_TRUE(broken->Destroyed);
    EXPECT_EQ(broken->transform()->parent(), nullptr);
    EXPECT_NE(broken->GetComponent<Engine::Rigidbody>(), nullptr);
    EXPECT_EQ(s->HasFullSeperation, c.fullSeparation);
    Engine::Transform* container = At(s, c.fallen[0])->transform()->parent();
    // The lines below dereference the container, so a null one has to end the test here, and the
    // remaining cases are then not run.
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->gameObject()->name(), "Limb Breakaway");
    EXPECT_NE(container->GetComponent<Engine::Rigidbody>(), nullptr);
    // The exact count shows that neither the broken piece nor a staying one was swept into the
    // group.
    EXPECT_EQ(container->childCount(), static_cast<int>(c.fallen.size()));
    for (const std::size_t cell : c.fallen) {
      EXPECT_EQ(At(s, cell)->transform()->parent(), container);
      EXPECT_FALSE(At(s, cell)->Destroyed);
      // All three coordinates at -1 mean the piece is not in the grid. Fallen pieces leave it even
      // though they are not themselves destroyed.
      EXPECT_EQ(s->FindChildPosition(At(s, cell)), (std::array<int, 3>{-1, -1, -1}));
    }
    for (const std::size_t cell : c.staying) EXPECT_EQ(At(s, cell)->transform()->parent(), s->transform());
    // Both objects go at once, so no pieces named A, B or C carry over into the next case.
    Engine::Object::DestroyImmediate(s->gameObject());
    Engine::Object::DestroyImmediate(container->gameObject());
  }
}

// ReceiveDamage only adds to a pending amount; the next frame subtracts it from Health and resets
// it to zero. Health is not clamped: 1 - 10 leaves -9.
TEST_F(StructureTest, DamageAppliesAtTheNextFrame) {
  BlockDestructionParent* s = Structure("S", 2, 1, 1, {"A", "B"});
  Frame();
  BlockDestructionChild* b = At(s, 1);
  b->ReceiveDamage(10.0f);
  EXPECT_FLOAT_EQ(b->Health, 1.0f);
  EXPECT_FALSE(b->Destroyed);
  Frame();
  EXPECT_FLOAT_EQ(b->Health, -9.0f);
  EXPECT_FLOAT_EQ(b->DamageReceived, 0.0f);
  EXPECT_TRUE(b->Destroyed);
  // Held back while not destructible, applied once it is again.
  BlockDestructionChild* a = At(s, 0);
  a->Destructible = false;
  a->ReceiveDamage(0.5f);
  Frame();
  EXPECT_FLOAT_EQ(a->Health, 1.0f);
  a->Destructible = true;
  Frame();
  EXPECT_FLOAT_EQ(a->Health, 0.5f);
}

TEST_F(StructureTest, BrokenPieceKeepsItsBodyAndGoesAfterDestroyTime) {
  BlockDestructionChild* piece = Piece("Lone");
  auto* body = piece->gameObject()->AddComponent<Engine::Rigidbody>();
  body->SetIsKinematic(true);
  body->SetUseGravity(false);
  piece->Health = 0.0f;
  // The raw pointer must not be read once the piece is gone, so this reference, which then turns
  // false, is what the last checks use.
  const Engine::Ref<BlockDestructionChild> ref(piece);
  Frame();
  ASSERT_TRUE(ref.get());
  // Breaking takes over the body that is already there instead of adding a second one, and
  // switches it from kinematic without gravity to falling freely.
  EXPECT_EQ(piece->gameObject()->GetComponents<Engine::Rigidbody>().size(), 1u);
  EXPECT_EQ(piece->rigidbodyRef.get(), body);
  EXPECT_TRUE(body->useGravity());
  EXPECT_FALSE(body->isKinematic());
  EXPECT_FLOAT_EQ(body->sleepThreshold(), 0.001f);
  Frames(10, 2.9f);  // 29 s
  EXPECT_TRUE(ref.get());
  // That makes 31 s in total, so the piece has to disappear somewhere between 29 and 31 s after
  // breaking.
  Frames(2, 1.0f);
  EXPECT_FALSE(ref.get());
}

TEST_F(StructureTest, LargePieceIsListedAndBreaksOutOfBothCells) {
  BlockDestructionParent* s = Structure("S", 3, 1, 1, {"A", "L", ""});
  // Two cells pointing at the same piece make it a large one. The sharing is set up before the
  // first frame.
  s->SerializedArray[2] = s->SerializedArray[1];
  Frame();
  const std::vector<std::string> lines = s->ArrayListing();
  EXPECT_EQ(lines, (std::vector<std::string>{"Pos: X: 0 Y: 0 Z: 0 >> A", "Pos: X: 1 Y: 0 Z: 0 >> {Large} L",
                                             "Pos: X: 2 Y: 0 Z: 0 >> {Large} L"}));
  At(s, 1)->Health = 0.0f;
  Frame();
  EXPECT_EQ(s->ArrayListing()[1], "Pos: X: 1 Y: 0 Z: 0 >> *NULL*");
  EXPECT_EQ(s->ArrayListing()[2], "Pos: X: 2 Y: 0 Z: 0 >> *NULL*");
  BlockDestructionParent* empty = Structure("Empty", 0, 0, 0, {});
  Frame();
  // A structure without cells still lists one line, which starts with its own name, rather than
  // nothing.
  EXPECT_EQ(empty->ArrayListing(), (std::vector<std::string>{"Empty: No entries found in the array."}));
}

TEST_F(StructureTest, StoredArrayOfTheWrongLengthFailsClearly) {
  // The extents ask for 2 x 2 x 1 = 4 cells but only three pieces are stored, so no grid is built.
  BlockDestructionParent* s = Structure("Broken", 2, 2, 1, {"A", "B", "C"});
  Frame();
  EXPECT_FALSE(s->ChildBlocks.has_value());
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "has 3 entries"));
  At(s, 0)->Health = 0.0f;
  Frame();  // no grid: the piece still breaks, nothing else happens
  EXPECT_TRUE(At(s, 0)->Destroyed);
}

TEST_F(StructureTest, StoredExtentsWhoseCellCountWrapsAreRefused) {
  // 2^22 × 2^21 × 2^21 is 2^64 cells: counted in 64 bits it wraps to 0 and would match an empty
  // array. Zero cells with huge other extents would make every listing loop for ever.
  const std::array<std::array<std::int32_t, 3>, 2> sizes{{{1 << 22, 1 << 21, 1 << 21}, {1 << 24, 1 << 24, 0}}};
  for (const auto& size : sizes) {
    BlockDestructionParent* s = Structure("Huge", 0, 0, 0, {});
    s->ArraySizes = size;
    EXPECT_FALSE(s->RestoreArray());
    EXPECT_FALSE(s->ChildBlocks.has_value());
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "cannot be restored"));
    // Without this, the message logged for the first size would satisfy the check for the second.
    capture->Clear();
  }
}

// The same middle break in a destructible column drops cell 2. Here cell 2 keeps both its parent
// and its grid position, and only cell 1 is emptied.
TEST_F(StructureTest, StructureNotDestructibleOnlyEmptiesTheBrokenCells) {
  BlockDestructionParent* s = Structure("S", 3, 1, 1, {"A", "B", "C"});
  s->Destructible = false;
  Frame();
  At(s, 1)->Health = 0.0f;
  Frame();
  EXPECT_EQ(ParentName(At(s, 2)), "S");
  EXPECT_EQ(s->FindChildPosition(At(s, 1)), (std::array<int, 3>{-1, -1, -1}));
  EXPECT_EQ(s->FindChildPosition(At(s, 2)), (std::array<int, 3>{2, 0, 0}));
}

}  // namespace
}  // namespace ShatterTest
