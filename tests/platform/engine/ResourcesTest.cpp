// Text resources: lookup without extension, extension order, byte order mark, refused paths, and
// loading from the packaged assets.
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"

namespace {

namespace fs = std::filesystem;
using Engine::Resources;

// A fresh folder holding `root/` (the resources folder) and things beside it, removed afterwards.
class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "resources-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place and creates the folder, so it needs a writable buffer,
    // and base_ can be taken from pattern only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    root_ = base_ / "root";
    fs::create_directories(root_);
  }
  // remove_all deletes symbolic links themselves and does not follow them, so the links made in
  // the tests need no special handling.
  void TearDown() override { fs::remove_all(base_); }

  // Parent folders come first because ofstream does not create them. Binary mode writes the bytes
  // unchanged, and the temporary stream closes at the end of the statement, so the file is
  // complete before a load.
  static void Write(const fs::path& file, const std::string& contents) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
  }

  fs::path base_;
  fs::path root_;
};

TEST_F(ResourcesTest, LoadsByPathWithoutExtensionFromANestedFolder) {
  Write(root_ / "Core/config.json", R"({"level":1})");

  const auto asset = Resources::LoadFrom(root_, "Core/config");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->name(), "config");
  EXPECT_EQ(asset->text(), R"({"level":1})");
  EXPECT_EQ(std::string(asset->bytes().begin(), asset->bytes().end()), asset->text());
}

TEST_F(ResourcesTest, MissingResourcesAreNullWithoutWarning) {
  Write(root_ / "Core/config.json", "{}");
  Engine::ScopedLogCapture log;
  // In order: no such file, a folder, a name that already has its extension, an empty last part,
  // and the wrong letter case. Each counts as plainly missing, so unlike a refused path it logs
  // nothing.
  for (const char* path : {"Core/absent", "Core", "Core/config.json", "Core/", "core/config"}) {
    EXPECT_EQ(Resources::LoadFrom(root_, path), nullptr) << path;
  }
  EXPECT_EQ(Resources::LoadFrom(base_ / "no-such-folder", "Core/config"), nullptr);
  EXPECT_TRUE(log->Messages(Engine::LogType::Warning).empty());
}

TEST_F(ResourcesTest, PrefersExtensionsInTheirListedOrder) {
  struct Case {
    std::vector<std::string> present;
    std::string chosen;
  };
  // Each case lists files that lie side by side and the one that must win. With .yaml and .htm
  // present .htm wins, and with .htm and .html present .html wins, so the order there is .html,
  // .htm, .yaml.
  const std::vector<Case> cases = {
      {{".json", ".txt"}, ".txt"},   {{".bytes", ".xml", ".json"}, ".json"}, {{".csv", ".plist"}, ".plist"},
      {{".htm", ".html"}, ".html"}, {{".yaml", ".htm"}, ".htm"},            {{".yaml"}, ".yaml"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string folder = "case" + std::to_string(i);
    // Each file holds its own extension as text, so the loaded text tells which file was picked.
    for (const std::string& extension : cases[i].present) Write(root_ / folder / ("data" + extension), extension);
    const auto asset = Resources::LoadFrom(root_, folder + "/data");
    ASSERT_NE(asset, nullptr) << folder;
    EXPECT_EQ(asset->text(), cases[i].chosen) << folder;
  }

  // A folder that happens to carry a resource extension is not a resource.
  fs::create_directories(root_ / "dir/data.txt");
  // .txt ranks before .json, so a lookup that tested only for existence would stop at the folder
  // data.txt and miss this file.
  Write(root_ / "dir/data.json", "file");
  const auto asset = Resources::LoadFrom(root_, "dir/data");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->text(), "file");
}

TEST_F(ResourcesTest, StripsALeadingByteOrderMarkFromTextOnly) {
  Write(root_ / "bom.txt", "\xEF\xBB\xBFhi");
  Write(root_ / "late.txt", "hi\xEF\xBB\xBF");

  const auto bom = Resources::LoadFrom(root_, "bom");
  ASSERT_NE(bom, nullptr);
  EXPECT_EQ(bom->text(), "hi");
  // Three mark bytes plus "hi" make 5: bytes() keeps the file as stored, while text() drops the
  // mark.
  ASSERT_EQ(bom->bytes().size(), 5u);
  EXPECT_EQ(bom->bytes()[0], 0xEF);

  const auto late = Resources::LoadFrom(root_, "late");
  ASSERT_NE(late, nullptr);
  // The same three bytes at the end are ordinary content and stay in the text.
  EXPECT_EQ(late->text(), "hi\xEF\xBB\xBF");
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveTheFolder) {
  // Targets that exist, so that only the checks stand between the caller and them.
  Write(base_ / "x.txt", "outside");
  Write(base_ / "secret/key.txt", "outside");
  // The path "linked/key" has no ".." in it and looks harmless as text. It can be refused only by
  // finding out where the link leads.
  fs::create_directory_symlink(base_ / "secret", root_ / "linked");
  fs::create_symlink(base_ / "x.txt", root_ / "shortcut.txt");
  Write(root_ / "inner/real.txt", "inside");
  fs::create_symlink(root_ / "inner/real.txt", root_ / "alias.txt");

  // "inner/.." is refused although it leads back to the folder itself, and the empty path is
  // refused too. The last entry needs its explicit length of 7: built from a plain literal, the
  // string would end at the null character and become "x".
  const std::vector<std::string> refused = {
      "../x", "a/../../x", "..", "inner/..", "/etc/passwd", (base_ / "x").string(), "", "linked/key", "shortcut",
      std::string("x\0/../x", 7)};
  for (const std::string& path : refused) {
    // A new capture for each path, so that the count of one warning belongs to this path alone.
    Engine::ScopedLogCapture log;
    EXPECT_EQ(Resources::LoadFrom(root_, path), nullptr) << path;
    EXPECT_EQ(log->Messages(Engine::LogType::Warning).size(), 1u) << path;
  }

  // A link that stays inside the folder is fine, and a backslash is part of a file name.
  const auto alias = Resources::LoadFrom(root_, "alias");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->text(), "inside");
  // This name begins with two dots but is a single path component, so the check has to compare
  // whole components with ".." and not just prefixes.
  Write(root_ / "..\\x.txt", "odd name");
  const auto odd = Resources::LoadFrom(root_, "..\\x");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->text(), "odd name");
}

TEST(ResourcesLoadTest, ReadsFromThePackagedAssets) {
  Engine::RunOptions options;
  options.manualClock = true;
  Engine::Runtime runtime(options);

  // Load takes no folder, unlike LoadFrom. The packaged file must hold exactly "hello": a trailing
  // newline would fail the text comparison below.
  const auto hello = Resources::Load("Tests/hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->name(), "hello");
  EXPECT_EQ(hello->text(), "hello");
  EXPECT_EQ(Resources::Load("Tests/absent"), nullptr);
}

}  // namespace
