// Structure files: bad files are refused with a reason; a written file builds the same scene;
// nothing is written that would not read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ShatterFixture.h"
#include "game/shatter/authoring/StructureFile.h"

namespace ShatterTest {
namespace {

using namespace Orvane::Shatter;

// One piece "A" in a 1 × 1 × 1 grid, with the piece's members spliced in.
std::string OnePiece(const std::string& members) {
  // The text goes in right after the name, so `members` has to start with a comma.
  std::string text = R"({"extents":[1,1,1],"cells":[0],"pieces":[{"name":"A")";
  text += members;
  text += "}]}";
  return text;
}

TEST(StructureFileParse, RefusesBadFiles) {
  // Each reason is a fragment of the expected message. 16777216 is 2^24, so its cube is 2^72,
  // which wraps to 0 in 64 bits. 18446744073709551615 is 2^64 - 1 and would turn into -1 in a
  // signed 64-bit number. 16777217 would round to 16777216 as a float, so the range has to be
  // checked on the wider number.
  const std::pair<std::string, const char*> cases[] = {
      {"[1, 2", "not valid JSON"},
      {"[]", "not a JSON object"},
      {R"({"extents":[1,1],"cells":[]})", "three integers"},
      {R"({"extents":[1,-1,1],"cells":[]})", "from 0 to"},
      {R"({"extents":[4096,4096,4096],"cells":[]})", "more than"},
      // Products that wrap a 64-bit count, and zero cells spread over huge extents.
      {R"({"extents":[16777216,16777216,16777216],"cells":[]})", "more than"},
      {R"({"extents":[16777216,16777216,0],"cells":[]})", "more than"},
      {R"({"extents":[2,1,1],"cells":[-1]})", "\"cells\" has 1 entries, the extents need 2"},
      {R"({"extents":[1,1,1],"cells":[0]})", "index of a piece"},
      {R"({"extents":[1,1,1],"cells":[18446744073709551615],"pieces":[{"name":"A"}]})", "index of a piece"},
      {R"({"extents":[1,1,1],"cells":[0],"pieces":[{"name":"A"},{"name":"A"}]})", "used twice"},
      {R"({"extents":[1,1,1],"cells":[0],"pieces":[{"name":"A","id":"a"}],"host":{"branches":["a|b"]}})",
       "unknown block: \"b\""},
      // Numbers a float cannot hold, or positions too far out to tell cells apart.
      {OnePiece(R"(,"position":[1e50,0,0])"), "\"position\" must be three numbers from"},
      {OnePiece(R"(,"position":[0,-1e50,0])"), "\"position\" must be three numbers from"},
      {OnePiece(R"(,"position":[0,0,16777217])"), "\"position\" must be three numbers from"},
      {OnePiece(R"(,"position":[0,null,0])"), "\"position\" must be three numbers from"},
      {OnePiece(R"(,"health":1e50)"), "\"health\" must be a finite number"},
      {OnePiece(R"(,"health":-1e39)"), "\"health\" must be a finite number"},
      {OnePiece(R"(,"health":null)"), "\"health\" must be a finite number"},
  };
  for (const auto& [text, reason] : cases) {
    std::string error;
    EXPECT_FALSE(ParseStructureFile(text, error).has_value()) << text;
    EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
  }
}

// A column of three pieces along x, valid as it stands, which the tests below copy and change.
// `cells` holds indices into `pieces`. The branch "t|a" makes A a child of the structure it is
// also a piece of, which matters when the structure breaks.
StructureFileData Tower() {
  StructureFileData data;
  data.name = "Tower";
  data.id = "t";
  data.extents = {3, 1, 1};
  data.cells = {0, 1, 2};
  data.pieces = {{"A", "a", {0, 0, 0}, 1.0f}, {"B", "b", {1, 0, 0}, 1.0f}, {"C", "c", {2, 0, 0}, 1.0f}};
  data.branches = {"t|a", "a", "b", "c"};
  return data;
}

TEST(StructureFileWrite, ExtremeButValidNumbersReadBack) {
  StructureFileData data = Tower();
  constexpr float kMax = std::numeric_limits<float>::max();
  // Positions are accepted up to and including 2^24 on either side of zero, so these are the
  // outermost ones.
  data.pieces[0] = {"A", "a", {16777216.0f, -16777216.0f, 0.25f}, kMax};
  data.pieces[1].health = -kMax;
  // The smallest positive float; written with too little precision it would read back as zero or
  // another value.
  data.pieces[2].health = std::numeric_limits<float>::denorm_min();
  std::string error;
  const auto text = WriteStructureFile(data, error);
  ASSERT_TRUE(text) << error;
  const auto back = ParseStructureFile(*text, error);
  ASSERT_TRUE(back) << error;
  for (std::size_t i = 0; i < data.pieces.size(); ++i) {
    EXPECT_EQ(back->pieces[i].position, data.pieces[i].position);
    // Compares exactly, with no tolerance: the text has to carry enough digits to restore the same
    // float.
    EXPECT_EQ(back->pieces[i].health, data.pieces[i].health);
  }
}

TEST(StructureFileWrite, RefusesDataTheReaderWouldRefuse) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  // Each entry changes one thing in a valid tower. JSON has no way to write infinity or NaN,
  // dropping a cell leaves 2 for extents that need 3, and the byte 0xff never occurs in UTF-8.
  const std::pair<const char*, std::function<void(StructureFileData&)>> cases[] = {
      {"infinite health", [&](StructureFileData& d) { d.pieces[0].health = kInf; }},
      {"negative infinite health", [&](StructureFileData& d) { d.pieces[0].health = -kInf; }},
      {"NaN health", [&](StructureFileData& d) { d.pieces[1].health = nan; }},
      {"NaN position", [&](StructureFileData& d) { d.pieces[2].position[1] = nan; }},
      {"far position", [](StructureFileData& d) { d.pieces[2].position[0] = 1e30f; }},
      {"cells missing", [](StructureFileData& d) { d.cells.pop_back(); }},
      {"name twice", [](StructureFileData& d) { d.pieces[1].name = d.pieces[0].name; }},
      {"name not UTF-8", [](StructureFileData& d) { d.pieces[1].name = "B\xff"; }},
  };
  for (const auto& [what, change] : cases) {
    // A fresh copy per case, so that a refusal can only come from this one change.
    StructureFileData data = Tower();
    change(data);
    std::string error;
    EXPECT_FALSE(WriteStructureFile(data, error).has_value()) << what;
    EXPECT_NE(error.find("cannot be saved"), std::string::npos) << what << " -> " << error;
  }
}

using StructureFileScene = ShatterFixture;

TEST_F(StructureFileScene, WrittenFileBuildsABreakableStructure) {
  const StructureFileData data = Tower();
  std::string error;
  const auto text = WriteStructureFile(data, error);
  ASSERT_TRUE(text) << error;
  const auto back = ParseStructureFile(*text, error);
  ASSERT_TRUE(back) << error;
  // Cells and branches must survive the trip through text before the scene built from them can
  // mean anything.
  EXPECT_EQ(back->cells, data.cells);
  EXPECT_EQ(back->branches, data.branches);
  const BuiltStructure built = BuildStructure(*back, {0.0f, 0.0f, 0.0f});
  ASSERT_NE(built.host, nullptr);
  // Lets the host check itself first, so that the break in the next frame is passed along the
  // branches.
  Frame();
  EXPECT_TRUE(built.host->Valid);
  // B fills layer 1 alone, so its death opens a gap there and C, in layer 2, comes off as the main
  // group.
  built.pieces[1]->Health = 0.0f;
  Frame();
  EXPECT_EQ(ParentName(built.pieces[2]), "Limb Breakaway");
  // A hangs from the structure, so it rides with the broken-off group.
  EXPECT_TRUE(built.pieces[0]->Destroyed);
  EXPECT_EQ(ParentName(built.pieces[0]), "Limb Breakaway");
}

}  // namespace
}  // namespace ShatterTest
