// Replacing files: the whole text or nothing, the old permissions kept, no temporary left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "EngineTestSupport.h"
#include "ReplaceFile.h"

namespace ShatterAuthorTest {
namespace {

using ShatterAuthor::ReplaceFile;

// Checks ReplaceFile by looking at the folder around the target as well as at the target. Read
// returns the exact bytes and Entries counts what lies in the folder, so a left-over temporary
// file shows up as one entry too many. One test covers success on a new and on an existing file,
// the other covers failures.
std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Counts direct entries only; what lies inside a subfolder does not add to it.
std::size_t Entries(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(ReplaceFileTest, NewAndExistingFilesGetTheWholeText) {
  EngineTest::TempFolder folder;
  const std::filesystem::path target = folder.path() / "out.json";
  std::string error;
  ASSERT_TRUE(ReplaceFile(target, "first", error)) << error;
  EXPECT_EQ(Read(target), "first");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  // One mebibyte replaces five bytes, a text large enough to show a write that stopped early.
  const std::string big(1 << 20, 'x');
  ASSERT_TRUE(ReplaceFile(target, big, error)) << error;
  EXPECT_EQ(Read(target), big);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(folder.path()), 1u);
}

TEST(ReplaceFileTest, FailuresLeaveEverythingAsItWas) {
  EngineTest::TempFolder folder;
  const std::filesystem::path inside = folder.path() / "taken";
  std::filesystem::create_directories(inside / "keep");
  // In the first row the parent folder does not exist, so there is nowhere to put the temporary
  // file. In the second the parent is usable but the target is itself a folder, and not an empty
  // one.
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {folder.path() / "missing" / "out.json", "cannot create a temporary file"},
      {inside, "cannot be replaced"},  // a folder is never replaced by a file
  };
  for (const auto& [target, reason] : cases) {
    std::string error;
    EXPECT_FALSE(ReplaceFile(target, "text", error)) << target;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
  }
  EXPECT_TRUE(std::filesystem::is_directory(inside / "keep"));
  // The one entry is "taken": the missing folder was not created and no temporary file stayed
  // behind.
  EXPECT_EQ(Entries(folder.path()), 1u);
}

}  // namespace
}  // namespace ShatterAuthorTest
