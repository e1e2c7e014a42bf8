// Host branch graph: registration, checks and repair, the destruction walk, edits, listing.
#include <gtest/gtest.h>

#include <regex>

#include "ShatterFixture.h"

namespace ShatterTest {
namespace {

using HostTest = ShatterFixture;
using Engine::LogType;

// Drives the host's branch graph through small hand-built scenes and checks both the stored
// entries and the effect on the blocks. The host keeps one text entry per block in ChildrenIds,
// the block's own id first and its children's ids after it, split by "|". Some tests edit these
// entries directly to bring about states the normal calls would refuse. Tests that expect
// destruction to spread run one frame first, so that the host has become valid, then set a block's
// Health to zero and run another.
TEST_F(HostTest, IdentitiesAreLowerCaseVersion4Guids) {
  BlockDestructionChild* a = Piece("A");
  const std::string first = a->GenerateID();
  EXPECT_EQ(a->GetID(), first);
  // The 4 opening the third group is the GUID version, and 8, 9, a or b opening the fourth is its
  // variant.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_NE(a->GenerateID(), first);
}

TEST_F(HostTest, SeededIdentitiesRepeat) {
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  // Two hosts sharing nothing but the seed give their blocks the same identities, in order.
  std::vector<std::vector<std::string>> runs;
  for (const std::uint64_t seed : {7u, 7u, 8u}) {
    auto* host = Engine::GameObject::Create("Host")->AddComponent<BlockDestructionHost>();
    // Has to be set before AddChildBranch, which is where the blocks draw their identities from
    // the host's source.
    host->IdSource = std::make_shared<Orvane::Shatter::GuidSource>(seed);
    BlockDestructionChild* a = Piece("A");
    BlockDestructionChild* b = Piece("B");
    host->AddChildBranch(a, b);
    runs.push_back({a->GetID(), b->GetID()});
    EXPECT_NE(a->GetID(), b->GetID());
    EXPECT_TRUE(std::regex_match(a->GetID(), guid)) << a->GetID();
    EXPECT_TRUE(std::regex_match(b->GetID(), guid)) << b->GetID();
    // Adding one branch makes two entries: A with B as its child, and B alone, as a block without
    // children.
    EXPECT_EQ(*host->ChildrenIds, (std::vector<std::string>{a->GetID() + "|" + b->GetID(), b->GetID()}));
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[0], runs[2]);
}

TEST_F(HostTest, RegistrationCheckOnTheFirstFrame) {
  BlockDestructionChild* lone = Piece("Lone");
  BlockDestructionChild* known = Piece("Known");
  BlockDestructionChild* stray = Piece("Stray");
  BlockDestructionHost* host = Host({known, stray}, {});
  host->ChildrenIds->erase(host->ChildrenIds->begin() + 1);  // stray heads no entry
  Frame();
  EXPECT_FALSE(lone->ConfirmRegisteredWithHost());
  EXPECT_TRUE(known->ConfirmRegisteredWithHost());
  // Only the stray piece complains; the lone one has no host and stays silent.
  EXPECT_EQ(capture->Messages(LogType::Warning),
            (std::vector<std::string>{"Stray / Failed to validate with Host block."}));
  // The failed check also trims the lists: two blocks were registered, one entry was left, and
  // Parents and ConnectedCheck now match that one.
  ASSERT_EQ(host->Parents->size(), 1u);
  EXPECT_EQ(host->ConnectedCheck->size(), 1u);
}

TEST_F(HostTest, UnknownBlockTriggersTheRepairPass) {
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  BlockDestructionHost* host = Host({a, b}, {{a, b}});
  host->ChildrenIds->erase(host->ChildrenIds->begin() + 1);
  // The question itself repairs the host. Parents shrinks to A, and A's entry "a|b" loses its
  // reference to B, so no id is left that heads no entry.
  EXPECT_FALSE(host->ConfirmRegistered(b));
  EXPECT_EQ(host->Parents->size(), 1u);
  EXPECT_EQ(*host->ChildrenIds, (std::vector<std::string>{a->ID}));
}

// The parent names are those expected after the break; an empty one means the block has no parent.
struct ChainCase {
  const char* name;
  bool disintegrate;
  const char* bParent;
  const char* cParent;
};

TEST_F(HostTest, ChainBreaksDownItsBranches) {
  const ChainCase cases[] = {{"attached", false, "A", "B"}, {"disintegrating", true, "", ""}};
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    BlockDestructionChild* a = Piece("A");
    BlockDestructionChild* b = Piece("B");
    BlockDestructionChild* cc = Piece("C");
    BlockDestructionHost* host = Host({a, b, cc}, {{a, b}, {b, cc}});
    host->Disintegrate = c.disintegrate;
    Frame();
    ASSERT_TRUE(host->Valid);
    // Only A is touched. Its next processing reports to the host, which goes on from A to B and
    // from B to C within the same frame.
    a->Health = 0.0f;
    Frame();
    EXPECT_TRUE(b->Destroyed);
    EXPECT_TRUE(cc->Destroyed);
    EXPECT_EQ(ParentName(b), c.bParent);
    EXPECT_EQ(ParentName(cc), c.cParent);
    EXPECT_EQ(b->GetComponent<Engine::Rigidbody>() != nullptr, c.disintegrate);
    EXPECT_EQ(*host->ConnectedCheck, (std::vector<bool>{false, false, false}));
    // Both cases share one scene, so each cleans up after itself. Refs are needed because in the
    // attached case B hangs under A and C under B, so an object may already be gone when its turn
    // comes.
    const Engine::Ref<Engine::GameObject> objects[] = {a->gameObject(), b->gameObject(), cc->gameObject(),
                                                       host->gameObject()};
    for (const auto& go : objects) Engine::Object::DestroyImmediate(go.get());
  }
}

TEST_F(HostTest, InvalidHostIgnoresDestruction) {
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  Host({a, b}, {{a, b}});
  b->HostContainer = nullptr;  // host container mismatch makes the host invalid
  a->Health = 0.0f;
  Frames(2);
  EXPECT_FALSE(b->Destroyed);
}

TEST_F(HostTest, BranchWhoseObjectIsGoneIsSkipped) {
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  BlockDestructionChild* c = Piece("C");
  BlockDestructionHost* host = Host({a, b, c}, {{a, b}, {a, c}});
  Frame();
  // B vanishes without the host being told, so A's entry still names it. The walk has to step over
  // it and reach C, which comes later in the same entry.
  Engine::Object::DestroyImmediate(b->gameObject());
  a->Health = 0.0f;
  Frame();
  EXPECT_TRUE(c->Destroyed);
  EXPECT_TRUE(host->Valid);
}

TEST_F(HostTest, LoopsAreRevertedAndTerminate) {
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  BlockDestructionChild* c = Piece("C");
  BlockDestructionHost* host = Host({a, b}, {{a, b}});
  host->AddChildBranch(b, a);
  EXPECT_TRUE(capture->Contains(LogType::Warning, "Object inserted would cause an infinite loop, branch reverted."));
  // The refused branch leaves no trace: B's entry is its bare id again.
  EXPECT_EQ((*host->ChildrenIds)[1], b->ID);
  // B -> C -> B is reachable from A without returning to A.
  host->AddChildBranch(b, c);
  (*host->ChildrenIds)[2] = c->ID + "|" + b->ID;
  // False means a loop was found. From A the path runs A, B, C, B and so on, so a check that only
  // waited to come back to its starting block would not end.
  EXPECT_FALSE(host->InfiniteBranchChecker());
  EXPECT_FALSE(host->CheckValidity(true));
  EXPECT_TRUE(capture->Contains(LogType::Error, "Infinite loop checker failed: Validation failed"));
  // A block as its own child is turned down by a separate check with its own message, before it
  // could count as a loop.
  host->AddChildBranch(a, a);
  EXPECT_TRUE(capture->Contains(LogType::Error, "Same object inserted for both Parent and Child, Operation Canceled"));
}

TEST_F(HostTest, MultipleParentsWarnOncePerBlock) {
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  BlockDestructionChild* c = Piece("C");
  BlockDestructionHost* host = Host({a, b, c}, {{a, c}, {b, c}});
  // Drops what building the graph logged, so that the exact comparison sees only this check's
  // warnings.
  capture->Clear();
  // True means that some block has several parents. C is listed under both A and B, yet is named
  // once.
  EXPECT_TRUE(host->MulitpleParentCheck(true));
  EXPECT_EQ(capture->Messages(LogType::Warning),
            (std::vector<std::string>{
                "C has been found under multiple parents, this could cause unexpected behaviour during gameplay."}));
  host->RemoveChildBranch(b, c);
  EXPECT_FALSE(host->MulitpleParentCheck(true));
}

TEST_F(HostTest, ChecksAndListing) {
  BlockDestructionChild* a = Piece("A");
  BlockDestructionChild* b = Piece("B");
  BlockDestructionHost* host = Host({}, {});
  host->AddChildBranch(a, b);
  EXPECT_FALSE(host->CheckValidity(true));  // host containers not set
  EXPECT_TRUE(capture->Contains(LogType::Error, "A - Host Container doesnt match this object: Validation failed"));
  a->HostContainer = host;
  b->HostContainer = host;
  EXPECT_FALSE(host->CheckValidity(false));  // stored result until the next edit or a logged check
  EXPECT_TRUE(host->CheckValidity(true));
  EXPECT_TRUE(host->IsEndBranch(b));
  EXPECT_FALSE(host->IsEndBranch(a));
  EXPECT_EQ(host->PrintStoreToString(false),
            (std::vector<std::string>{"Block: A | Children found: 1 / B", "Block: B | No Children found"}));
  // Removes B's own entry and also its id inside A's entry, so "a|b" becomes "a".
  host->RemoveParent(b);
  EXPECT_EQ(*host->ChildrenIds, (std::vector<std::string>{a->ID}));
  host->RemoveParent(a);
  capture->Clear();
  // With logging on, an empty host still returns an empty list; the notice goes only to the log.
  EXPECT_TRUE(host->PrintStoreToString(true).empty());
  EXPECT_TRUE(capture->Contains(LogType::Log, "Host: No entries found."));
  EXPECT_FALSE(host->CheckValidity(true));
  EXPECT_TRUE(capture->Contains(LogType::Log, "Empty structure is invalid by default"));
}

TEST_F(HostTest, MainGroupCarriesTheStructuresBranches) {
  // Layer 0: A B C D E along y, layer 1: F G H I J; B, G, D, I broken beforehand through
  // ClearPiece leaves {C, H} and {E, J}: equal groups, the first is the main one.
  BlockDestructionParent* s =
      Structure("S", 2, 5, 1, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
  BlockDestructionChild* branch = Piece("Branch");
  BlockDestructionHost* host = Host({s, branch}, {{s, branch}});
  Frame();
  for (const std::size_t cell : {1u, 6u, 3u}) s->ChildBlocks->cells().ClearPiece(s->ChildBlocks->NumberOf(At(s, cell)));
  At(s, 8)->Health = 0.0f;
  Frame();
  ASSERT_TRUE(s->SeperatedBlockContainer.get());
  EXPECT_EQ(At(s, 2)->transform()->parent(), s->SeperatedBlockContainer->transform());
  EXPECT_NE(At(s, 4)->transform()->parent(), s->SeperatedBlockContainer->transform());
  // The structure's own branch follows the main group, not the second group and not the part that
  // stays anchored.
  EXPECT_EQ(branch->transform()->parent(), s->SeperatedBlockContainer->transform());
  EXPECT_TRUE(branch->Destroyed);
  EXPECT_TRUE(host->Valid);
}

TEST_F(HostTest, EmptyTrailingLayersBreakOffAnEmptyMainGroup) {
  BlockDestructionParent* s = Structure("S", 3, 1, 1, {"A", "B", ""});
  BlockDestructionChild* branch = Piece("Branch");
  Host({s, branch}, {{s, branch}});
  Frame();
  // B was the last piece of layer 1 and layer 2 never had one, so the part that breaks off holds
  // no pieces. A container is made all the same, because the branch needs something to hang from.
  At(s, 1)->Health = 0.0f;
  Frame();
  ASSERT_TRUE(s->SeperatedBlockContainer.get());
  EXPECT_EQ(s->SeperatedBlockContainer->transform()->childCount(), 1);  // just the branch
  EXPECT_TRUE(branch->Destroyed);
  EXPECT_TRUE(s->HasFullSeperation);
}

TEST_F(HostTest, DisintegratingStructureDropsEveryPiece) {
  BlockDestructionChild* trigger = Piece("Trigger");
  BlockDestructionParent* s = Structure("S", 2, 1, 1, {"A", "B"});
  s->Disintergrate = true;
  At(s, 0)->DestroyTime = 5.0f;
  // The trigger heads the branch, so its death reaches the structure through the host. Both the
  // host and the structure are set to fall apart, and each piece ends up without a parent and with
  // its own rigidbody.
  Host({trigger, s}, {{trigger, s}})->Disintegrate = true;
  Frame();
  trigger->Health = 0.0f;
  Frame();
  const Engine::Ref<BlockDestructionChild> a(At(s, 0)), b(At(s, 1));
  for (BlockDestructionChild* piece : {a.get(), b.get()}) {
    EXPECT_TRUE(piece->Destroyed);
    EXPECT_EQ(piece->transform()->parent(), nullptr);
    EXPECT_NE(piece->GetComponent<Engine::Rigidbody>(), nullptr);
  }
  // Six seconds pass A's DestroyTime of 5. B was given no time and stays, so the delay belongs to
  // the single piece.
  Frames(6, 1.0f);
  EXPECT_FALSE(a.get());
  EXPECT_TRUE(b.get());
}

}  // namespace
}  // namespace ShatterTest
