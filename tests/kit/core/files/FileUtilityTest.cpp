// FileUtility: path resolution per target folder, reads and writes with their messages, the
// application package through the Java bridge, and paths that try to leave their folder.
#include "kit/core/files/FileUtility.h"

#include <zip.h>

#include "FilesTestSupport.h"
#include "kit/core/Exceptions.h"

namespace {

using Tamrel::Utility::FileUtility;
using Tamrel::Utility::TargetDirectory;
using FilesTest::ReadAll;
using FilesTest::WriteAll;

// FileUtility's calls are static and take their folders from the running application, so the
// fixture's runtime is what points them into the temporary directory.
class FileUtilityTest : public FilesTest::FilesFixture {};

TEST_F(FileUtilityTest, GlobalPathsPerTargetDirectory) {
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("/abs/file.txt", TargetDirectory::Global), "/abs/file.txt");
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.json", TargetDirectory::DataPath), (root() / "data" / "a/b.json").string());
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.json", TargetDirectory::PersistentDataPath), (root() / "persistent" / "a/b.json").string());
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.json", TargetDirectory::Cache), (root() / "cache" / "a/b.json").string());
  // Packaged assets have no plain path: the result names the package, then "!/", then the entry,
  // which lies under "assets/".
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.json", TargetDirectory::StreamingAssets),
            "jar:file://" + (root() / "package").string() + "!/assets/a/b.json");
  // A value with no folder behind it throws instead of falling back to a default folder.
  EXPECT_THROW(FileUtility::GetGlobalPathToFile("x", static_cast<TargetDirectory>(7)), Tamrel::ArgumentOutOfRangeException);
}

TEST_F(FileUtilityTest, WritesAndReadsInEveryWritableFolder) {
  for (const auto& [dir, sub] : {std::pair{TargetDirectory::DataPath, "data"}, std::pair{TargetDirectory::PersistentDataPath, "persistent"},
                                std::pair{TargetDirectory::Cache, "cache"}}) {
    SCOPED_TRACE(sub);
    EXPECT_FALSE(FileUtility::FileExists("n/t.txt", dir));
    // A missing file reads as nullopt, so callers can tell it from a file without text.
    EXPECT_EQ(FileUtility::ReadTextFile("n/t.txt", dir), std::nullopt);
    ASSERT_TRUE(FileUtility::WriteTextFile("n/t.txt", "h\xC3\xA9llo", dir));  // creates the folder
    EXPECT_TRUE(FileUtility::FileExists("n/t.txt", dir));
    // C3 A9 is one UTF-8 character; comparing the raw file shows that the text is stored byte for
    // byte.
    EXPECT_EQ(ReadAll(root() / sub / "n/t.txt"), "h\xC3\xA9llo");
    EXPECT_EQ(FileUtility::ReadTextFile("n/t.txt", dir), "h\xC3\xA9llo");
    // The 0 and 255 would expose a write that stops at a terminator or treats the data as text.
    const std::vector<std::uint8_t> bytes{0, 1, 255};
    ASSERT_TRUE(FileUtility::WriteBinaryFile("n/t.txt", bytes, dir));  // replaces
    EXPECT_EQ(FileUtility::ReadBinaryFile("n/t.txt", dir), bytes);
    FileUtility::DeleteFile("n/t.txt", dir);
    EXPECT_FALSE(FileUtility::FileExists("n/t.txt", dir));
    EXPECT_TRUE(FileUtility::CreateDirectory("made/deep", dir));
    EXPECT_TRUE(std::filesystem::is_directory(root() / sub / "made/deep"));
  }
  // A global path is used as given, and its missing folder "g" is created as in the other targets.
  const std::string global = (root() / "g" / "x.bin").string();
  EXPECT_TRUE(FileUtility::WriteTextFile(global, "g", TargetDirectory::Global));
  EXPECT_EQ(FileUtility::ReadTextFile(global, TargetDirectory::Global), "g");
}

TEST_F(FileUtilityTest, MovingOntoAnOccupiedPathIsRefused) {
  WriteAll(root() / "persistent/a.txt", "a");
  WriteAll(root() / "persistent/b.txt", "b");
  FileUtility::MoveFile("a.txt", "b.txt", TargetDirectory::PersistentDataPath);
  // The refusal is checked in the log and in both files, which must keep their own contents.
  EXPECT_TRUE(engineLog->Contains(Engine::LogType::Error, "Cannot move file to the occupied path."));
  EXPECT_EQ(ReadAll(root() / "persistent/a.txt"), "a");
  EXPECT_EQ(ReadAll(root() / "persistent/b.txt"), "b");

  // "sub" does not exist yet, so the move has to create the target's folder.
  FileUtility::MoveFile("a.txt", "sub/c.txt", TargetDirectory::PersistentDataPath);
  EXPECT_FALSE(std::filesystem::exists(root() / "persistent/a.txt"));
  EXPECT_EQ(ReadAll(root() / "persistent/sub/c.txt"), "a");
}

TEST_F(FileUtilityTest, StreamingAssetsCanBeReadButNotChanged) {
  // The package here is a plain folder instead of an archive, so a test can place an asset by
  // writing a file.
  WriteAll(root() / "package/assets/cfg/s.txt", "one\ntwo");
  EXPECT_TRUE(FileUtility::FileExists("cfg/s.txt", TargetDirectory::StreamingAssets));
  EXPECT_FALSE(FileUtility::FileExists("cfg/none.txt", TargetDirectory::StreamingAssets));
  EXPECT_EQ(FileUtility::ReadTextFile("cfg/s.txt", TargetDirectory::StreamingAssets), "one\ntwo");
  const std::string text = "one\ntwo";
  EXPECT_EQ(FileUtility::ReadBinaryFile("cfg/s.txt", TargetDirectory::StreamingAssets), std::vector<std::uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(FileUtility::ReadTextFile("cfg/none.txt", TargetDirectory::StreamingAssets), std::nullopt);

  EXPECT_FALSE(FileUtility::WriteTextFile("cfg/s.txt", "new", TargetDirectory::StreamingAssets));
  EXPECT_FALSE(FileUtility::WriteBinaryFile("cfg/w.txt", std::vector<std::uint8_t>{1}, TargetDirectory::StreamingAssets));
  // Comparing the full list shows one message for each refused write and no other error.
  EXPECT_EQ(engineLog->Messages(Engine::LogType::Error),
            (std::vector<std::string>{"You can't write to Streaming assets in runtime!", "You can't write to Streaming assets in runtime!"}));
  // Cleared so that the next list holds just the three messages from delete, move and create,
  // whose wording differs from that for writes.
  engineLog->Clear();
  FileUtility::DeleteFile("cfg/s.txt", TargetDirectory::StreamingAssets);
  FileUtility::MoveFile("cfg/s.txt", "cfg/t.txt", TargetDirectory::StreamingAssets);
  EXPECT_FALSE(FileUtility::CreateDirectory("cfg/d", TargetDirectory::StreamingAssets));
  EXPECT_EQ(engineLog->Messages(Engine::LogType::Error), std::vector<std::string>(3, "You can't modify Streaming Assets in runtime!"));
  EXPECT_EQ(ReadAll(root() / "package/assets/cfg/s.txt"), "one\ntwo");
  EXPECT_FALSE(std::filesystem::exists(root() / "package/assets/cfg/t.txt"));
}

TEST(FileUtilityPackageTest, APackagedArchiveIsFoundUnderTheBaseName) {
  // Only the archive's file name before the "!" changes, from com.x.apk to base.apk; the folder
  // and the entry stay. A path that names no archive comes back as it was.
  EXPECT_EQ(FileUtility::WithBasePackageName("jar:file:///data/app/com.x-1/com.x.apk!/assets/a"), "jar:file:///data/app/com.x-1/base.apk!/assets/a");
  EXPECT_EQ(FileUtility::WithBasePackageName("/a/b.txt"), "/a/b.txt");

  // The run names "com.vantorq.copter.apk", which is absent; "base.apk" beside it holds the file.
  EngineTest::TempFolder folder;
  // This test builds its own runtime because the shared fixture uses a folder as its package, and
  // here a real archive is needed. The package path must be set before the runtime is constructed.
  Engine::RunOptions options = EngineTest::TestOptions(folder.path());
  options.applicationPackagePath = (folder.path() / "com.vantorq.copter.apk").string();
  Engine::Runtime runtime(options);
  const std::string archivePath = (folder.path() / "base.apk").string();
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  static const char kText[] = "zipped\nlines";
  // libzip borrows this buffer and reads it only in zip_close, so it must live until then; static
  // storage ensures that. The size leaves out the terminating zero, which gives 12 bytes.
  ASSERT_GE(zip_file_add(archive, "assets/z/z.txt", zip_source_buffer(archive, kText, sizeof kText - 1, 0), ZIP_FL_OVERWRITE), 0);
  // Closing is what writes base.apk to disk, so the lookups below must come after it.
  ASSERT_EQ(zip_close(archive), 0);

  EXPECT_TRUE(FileUtility::FileExists("z/z.txt", TargetDirectory::StreamingAssets));
  EXPECT_EQ(FileUtility::ReadTextFile("z/z.txt", TargetDirectory::StreamingAssets), "zipped\nlines");
  EXPECT_EQ(FileUtility::ReadBinaryFile("z/z.txt", TargetDirectory::StreamingAssets)->size(), sizeof kText - 1);
  EXPECT_FALSE(FileUtility::FileExists("z/none.txt", TargetDirectory::StreamingAssets));
}

TEST_F(FileUtilityTest, PathsThatLeaveTheirFolderAreRefused) {
  // Two copies, because "../secret.txt" leads to different places: from data, persistent and cache
  // to the root, from package/assets to the package folder.
  WriteAll(root() / "secret.txt", "secret");
  WriteAll(root() / "package/secret.txt", "secret");
  for (const TargetDirectory dir : {TargetDirectory::DataPath, TargetDirectory::PersistentDataPath, TargetDirectory::Cache,
                                    TargetDirectory::StreamingAssets}) {
    // Three ways out: straight up, up after a step down (one in, two out, so one level above the
    // folder), and an absolute path.
    for (const std::string path : {"../secret.txt", "a/../../secret.txt", "/etc/hostname"}) {
      SCOPED_TRACE(path);
      // Resolving a path throws, while the calls that use it turn the refusal into false or
      // nullopt, so their callers need no handler.
      EXPECT_THROW(FileUtility::GetGlobalPathToFile(path, dir), Tamrel::ArgumentException);
      EXPECT_FALSE(FileUtility::FileExists(path, dir));
      EXPECT_EQ(FileUtility::ReadTextFile(path, dir), std::nullopt);
      EXPECT_EQ(FileUtility::ReadBinaryFile(path, dir), std::nullopt);
      // Changes to streaming assets are refused for all paths, which another test covers.
      if (dir != TargetDirectory::StreamingAssets) {
        EXPECT_FALSE(FileUtility::WriteTextFile(path, "x", dir));
        FileUtility::DeleteFile(path, dir);
        FileUtility::MoveFile("data.txt", path, dir);
      }
    }
  }
  // A write that got through would leave "x" here, and a delete would leave nothing.
  EXPECT_EQ(ReadAll(root() / "secret.txt"), "secret");
}

TEST_F(FileUtilityTest, AFullDiskMakesAWriteFail) {
  // The device opens without trouble and fails only when data reaches it, so the result must
  // reflect the write itself and not just the opening.
  EXPECT_FALSE(FileUtility::WriteTextFile("/dev/full", "data", TargetDirectory::Global));
  // A bare name has no parent folder to create or check, so the write is refused with an error.
  EXPECT_FALSE(FileUtility::WriteTextFile("nofolder", "data", TargetDirectory::Global));
  EXPECT_TRUE(engineLog->Contains(Engine::LogType::Error, "Can't get parent directory of target path nofolder"));
}

}  // namespace
