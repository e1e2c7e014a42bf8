// Whole runs of the authoring tool on files in a temporary folder: arguments, exit status,
// when the structure file is written and that it is replaced rather than rewritten.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AuthorOptions.h"
#include "AuthorRun.h"
#include "EngineTestSupport.h"
#include "game/shatter/authoring/StructureFile.h"

namespace ShatterAuthorTest {
namespace {

using ShatterAuthor::AuthorOptions;
using ShatterAuthor::ParseAuthorOptions;

// Checks the authoring tool from its command line to the file on disk. The first tests call
// ParseAuthorOptions and AuthorHelp alone. The fixture then writes a script into a temporary
// folder, runs RunAuthor on it and compares the exit status, the error output and the bytes of the
// structure file. Runs within one test share the folder, so a later run starts from the structure
// an earlier one left there.
TEST(AuthorOptionsTest, HelpListsEveryOperationAndOption) {
  std::string error;
  const auto options = ParseAuthorOptions({"--help"}, error);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->help);
  const std::string help = ShatterAuthor::AuthorHelp();
  // The last item is the cell limit, the same number that a placement outside it reports.
  for (const char* item : {"place NAME X Y Z", "remove NAME X Y Z", "check", "crop", "clear", "save",
                           "branch PARENT [CHILD]", "unbranch PARENT [CHILD]", "print grid", "print structure",
                           "print host", "--out OUTPUT.json", "--seed N", "16777216"})
    EXPECT_NE(help.find(item), std::string::npos) << item;
}

TEST(AuthorOptionsTest, ArgumentsAreReadOrRefused) {
  std::string error;
  // The option stands between the two file names to show that position matters only among the
  // names themselves. The seed is 2^64 - 1, the largest value an unsigned 64-bit number holds; the
  // refused list below has the next one up.
  const auto full = ParseAuthorOptions({"s.json", "--seed", "18446744073709551615", "run.txt", "--out", "o.json"}, error);
  ASSERT_TRUE(full) << error;
  EXPECT_EQ(full->structure, "s.json");
  EXPECT_EQ(full->script, "run.txt");
  EXPECT_EQ(full->out, std::filesystem::path("o.json"));
  EXPECT_EQ(full->seed, 18446744073709551615u);
  const std::pair<std::vector<std::string_view>, const char*> bad[] = {
      {{}, "expected a structure file and a script"},
      {{"s.json"}, "expected a structure file and a script"},
      {{"s.json", "run.txt", "extra"}, "expected a structure file and a script"},
      {{"s.json", "run.txt", "--seed"}, "--seed needs a value"},
      {{"s.json", "run.txt", "--seed", "-1"}, "--seed needs a whole number"},
      {{"s.json", "run.txt", "--seed", "18446744073709551616"}, "--seed needs a whole number"},
      {{"s.json", "run.txt", "--seed", "12x"}, "--seed needs a whole number"},
      {{"s.json", "run.txt", "--out", ""}, "--out needs a file name"},
      {{"s.json", "run.txt", "--verbose"}, "unknown option --verbose"},
  };
  for (const auto& [args, reason] : bad) {
    // Cleared so that a message left from the row before cannot satisfy this one.
    error.clear();
    EXPECT_FALSE(ParseAuthorOptions(args, error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

// Gives each test its own folder and output streams, with helpers to make files, run a script and
// look at the result.
class AuthorRunTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder.path() / name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned. Binary mode keeps the bytes exact for later comparisons.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Returns the file's inode number, which changes when another file takes over the name, or 0
  // when stat fails.
  static ino_t Inode(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  // Runs one script on the structure and returns the exit status. The script always goes to
  // run.txt, which is why the messages begin with that name, and each call overwrites the last
  // one. Both streams are emptied first, so err holds the messages of this run alone.
  int Run(const std::filesystem::path& structure, const std::string& script,
          std::optional<std::uint64_t> seed = std::nullopt) {
    AuthorOptions options;
    options.structure = structure;
    options.script = File("run.txt", script);
    options.seed = seed;
    out.str({});
    err.str({});
    return ShatterAuthor::RunAuthor(options, out, err);
  }
  // Names in the folder other than the structure and the script: left-over temporary files.
  std::vector<std::string> Strays() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      if (entry.path().filename() != "tower.json" && entry.path().filename() != "run.txt")
        names.push_back(entry.path().filename().string());
    return names;
  }
  EngineTest::TempFolder folder;
  std::ostringstream out, err;
};

TEST_F(AuthorRunTest, TheFileChangesOnlyAfterASuccessfulRunThatSaved) {
  const std::filesystem::path tower = folder.path() / "tower.json";
  // No tower.json exists yet: the first run starts from nothing and its save creates the file.
  ASSERT_EQ(Run(tower, "place a 0 0 0\nsave\n"), 0) << err.str();
  const std::string original = Read(tower);
  ASSERT_NE(original.find("\"a\""), std::string::npos);
  struct Case {
    const char* script;
    int status;
    const char* message;  // in the error output; empty for none
  };
  const Case cases[] = {
      {"place b 1 0 0\n", 0, ""},                               // no save: nothing written
      {"place b 1 0 0\nsave\nplace c -1 0 0\n", 1, "run.txt:3: "},  // a failing line after a save
      {"place b 1 0 0\nsave\nplace c 4095 4095 4095\n", 1, "past 16777216 cells"},
      {"place b 0 0 2\nsave\n", 1, "run.txt:2: Array Invalid"},
      {"place b 1 0 0\nfly away\nsave\n", 1, "run.txt:2: unknown operation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(tower, c.script), c.status) << c.script;
    // find returns 0 for an empty text, so the first row passes whatever the error output holds.
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.script << " -> " << err.str();
    EXPECT_EQ(Read(tower), original) << c.script;
  }
  EXPECT_TRUE(Strays().empty());
}

TEST_F(AuthorRunTest, ASaveReplacesTheFileWithoutRewritingIt) {
  const std::filesystem::path tower = folder.path() / "tower.json";
  ASSERT_EQ(Run(tower, "place a 0 0 0\nsave\n"), 0) << err.str();
  // Sets a known mode, so that the check after the save can tell kept permissions from default
  // ones.
  ASSERT_EQ(::chmod(tower.c_str(), 0640), 0);
  const ino_t before = Inode(tower);
  EXPECT_EQ(Run(tower, "place b 1 0 0\nsave\n"), 0) << err.str();
  // A new file took the old one's name: readers of the old one never see a half-written file.
  EXPECT_NE(Inode(tower), before);
  struct stat info {};
  ASSERT_EQ(::stat(tower.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  std::string error;
  const auto data = Orvane::Shatter::ParseStructureFile(Read(tower), error);
  ASSERT_TRUE(data) << error;
  // Cells hold indexes into the pieces: a, read back from the file, is 0 and the newly placed b is
  // 1.
  EXPECT_EQ(data->cells, (std::vector<std::int32_t>{0, 1}));
  EXPECT_TRUE(Strays().empty());
}

TEST_F(AuthorRunTest, AnUnreadableNumberIsRefusedAndTheFileKept) {
  // 1e50 is well-formed JSON but lies far beyond the largest float, about 3.4e38, so the position
  // cannot be held.
  const std::string text =
      R"({"name":"tower","extents":[1,1,1],"cells":[0],"pieces":[{"name":"a","position":[1e50,0,0]}]})";
  const std::filesystem::path tower = File("tower.json", text);
  EXPECT_EQ(Run(tower, "save\n"), 1);
  EXPECT_NE(err.str().find("\"position\" must be three numbers"), std::string::npos) << err.str();
  // Even though the script asks for a save, the file must stay byte for byte as it was.
  EXPECT_EQ(Read(tower), text);
}

TEST_F(AuthorRunTest, TheSameSeedWritesTheSameFile) {
  const std::filesystem::path tower = folder.path() / "tower.json";
  const std::string script = "place a 0 0 0\nplace b 1 0 0\nbranch tower a\nbranch a b\nsave\n";
  std::vector<std::string> written;
  for (const std::uint64_t seed : {11u, 11u, 12u}) {
    // Each run has to start without a file; otherwise it would load the pieces of the run before
    // and the seeds would not be compared on equal terms.
    std::filesystem::remove(tower);
    ASSERT_EQ(Run(tower, script, seed), 0) << err.str();
    written.push_back(Read(tower));
  }
  EXPECT_EQ(written[0], written[1]);
  // The script is the same in all three runs, so the difference comes from the seed.
  EXPECT_NE(written[0], written[2]);
}

}  // namespace
}  // namespace ShatterAuthorTest
