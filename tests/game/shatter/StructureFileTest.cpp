// Structure files: bad files are refused with a reason; a written file builds the same scene.
#include <gtest/gtest.h>

#include "ShatterFixture.h"
#include "game/shatter/authoring/StructureFile.h"

namespace ShatterTest {
namespace {

using namespace Orvane::Shatter;

TEST(StructureFileParse, RefusesBadFiles) {
  const std::pair<const char*, const char*> cases[] = {
      {"[1, 2", "not valid JSON"},
      {"[]", "not a JSON object"},
      {R"({"extents":[1,1],"cells":[]})", "three integers"},
      {R"({"extents":[1,-1,1],"cells":[]})", "from 0 to"},
      {R"({"extents":[4096,4096,4096],"cells":[]})", "more than"},
      {R"({"extents":[2,1,1],"cells":[-1]})", "\"cells\" has 1 entries, the extents need 2"},
      {R"({"extents":[1,1,1],"cells":[0]})", "index of a piece"},
      {R"({"extents":[1,1,1],"cells":[0],"pieces":[{"name":"A"},{"name":"A"}]})", "used twice"},
      {R"({"extents":[1,1,1],"cells":[0],"pieces":[{"name":"A","id":"a"}],"host":{"branches":["a|b"]}})",
       "unknown block: \"b\""},
  };
  for (const auto& [text, reason] : cases) {
    std::string error;
    EXPECT_FALSE(ParseStructureFile(text, error).has_value()) << text;
    EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
  }
}

using StructureFileScene = ShatterFixture;

TEST_F(StructureFileScene, WrittenFileBuildsABreakableStructure) {
  StructureFileData data;
  data.name = "Tower";
  data.id = "t";
  data.extents = {3, 1, 1};
  data.cells = {0, 1, 2};
  data.pieces = {{"A", "a", {0, 0, 0}, 1.0f}, {"B", "b", {1, 0, 0}, 1.0f}, {"C", "c", {2, 0, 0}, 1.0f}};
  data.branches = {"t|a", "a", "b", "c"};
  std::string error;
  const auto back = ParseStructureFile(WriteStructureFile(data), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->cells, data.cells);
  EXPECT_EQ(back->branches, data.branches);
  const BuiltStructure built = BuildStructure(*back, {0.0f, 0.0f, 0.0f});
  ASSERT_NE(built.host, nullptr);
  Frame();
  EXPECT_TRUE(built.host->Valid);
  built.pieces[1]->Health = 0.0f;
  Frame();
  EXPECT_EQ(ParentName(built.pieces[2]), "Limb Breakaway");
  // A hangs from the structure, so it rides with the broken-off group.
  EXPECT_TRUE(built.pieces[0]->Destroyed);
  EXPECT_EQ(ParentName(built.pieces[0]), "Limb Breakaway");
}

}  // namespace
}  // namespace ShatterTest
