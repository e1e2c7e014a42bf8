// Asset bundles: the sample starter bundle, damaged archives, hostile entry names on
// extraction, and background loading into the runtime's registry.
#include "media/AssetBundle.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <utility>

#include "EngineTestSupport.h"
#include "MediaTestFiles.h"

namespace {

using Engine::Media::AssetBundle;
using Engine::Media::AssetBundleLoad;
using Engine::Media::AssetBundleRegistry;
using MediaTest::Content;

// Writes a zip archive holding `entries` (name, text) with libzip, names taken as they are.
void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
  // libzip stores the reason of a failed open here, and zip_open returns null in that case.
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  // An ASSERT leaves only this helper, not the calling test; the caller notices a failed write
  // when it opens the archive.
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, text] : entries) {
    // The last argument 0 leaves the text with the caller: libzip neither copies nor frees it and
    // reads it no earlier than zip_close, so `entries` must live until then.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    ASSERT_NE(source, nullptr);
    // The result is the index of the new entry, so 0 is a success for the first one and only
    // negative values are failures. The archive owns the source once it is added.
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  // The file is written here; before this call the entries are only queued.
  ASSERT_EQ(zip_close(archive), 0);
}

// Covers the good path: the bundle takes its name from the file's stem, and an absent entry is an
// error value that names the entry.
TEST(AssetBundle, OpensTheStarterBundleAndDecodesItsIcon) {
  const auto bundle = AssetBundle::Open(Content("bundles/starter.zip"));
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ(bundle->name(), "starter");
  EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"icon.png"});
  EXPECT_TRUE(bundle->Contains("icon.png"));
  EXPECT_FALSE(bundle->Contains("other.png"));
  const auto icon = bundle->LoadTexture("icon.png");
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width(), 64);
  EXPECT_EQ(icon->height(), 64);
  // The filled square in the middle is white at 80 % over the blue background.
  const Engine::Color32 centre = icon->GetPixel(32, 32);
  // White at 80 % over a red of 0x2f (47) gives about 0.8 * 255 + 0.2 * 47 = 213, while the bare
  // background would stay far below 200.
  EXPECT_GT(centre.r, 200);
  const Engine::Color32 edge = icon->GetPixel(2, 2);
  EXPECT_NEAR(edge.r, 0x2f, 3);
  EXPECT_NEAR(edge.g, 0x6f, 3);
  EXPECT_NEAR(edge.b, 0xd0, 3);
  const auto missing = bundle->Read("other.png");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("no entry other.png"), std::string::npos);
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct DamagedCase {
  const char* label;
  std::vector<std::uint8_t> bytes;
};

// Builds the archives from the sample while the tests are registered, so the sample must be
// readable then and longer than 78 bytes for the flipped index to exist.
std::vector<DamagedCase> DamagedArchives() {
  using namespace MediaTest;
  const auto zip = ReadBytes(Content("bundles/starter.zip"));
  // The icon's compressed data starts after the 30-byte local header and its name.
  auto flipped = zip;
  // 30 header bytes, 8 letters of "icon.png" and 40 more lead to index 78, inside the packed data.
  // XOR with a non-zero value always changes the byte, and the directory at the end stays intact,
  // so only a check of the entry's data can notice it.
  flipped[30 + 8 + 40] ^= 0x5A;
  return {
      {"Truncated", Truncated(zip, 0.7)},
      {"CutBeforeDirectory", Truncated(zip, 0.95)},
      {"Garbage", Garbage(2048)},
      {"ZeroBytes", {}},
      {"DamagedEntryData", flipped},
      {"PngNotZip", ReadBytes(Content("stackrush/banner.png"))},
  };
}

class DamagedArchive : public ::testing::TestWithParam<DamagedCase> {};

// Gives the same bytes to both ways of opening, since each must refuse them with a message. For
// ZeroBytes the file exists but is empty, which differs from a missing file.
TEST_P(DamagedArchive, NeverOpensFromFileOrMemory) {
  EngineTest::TempFolder folder;
  const auto file = folder.path() / "damaged.zip";
  MediaTest::WriteBytes(file, GetParam().bytes);
  const auto fromFile = AssetBundle::Open(file);
  EXPECT_FALSE(fromFile);
  EXPECT_FALSE(fromFile.error().empty());
  const auto fromMemory = AssetBundle::FromBytes(GetParam().bytes, "damaged");
  EXPECT_FALSE(fromMemory);
  EXPECT_FALSE(fromMemory.error().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchive, ::testing::ValuesIn(DamagedArchives()),
                         [](const auto& info) { return std::string(info.param.label); });

// The temporary folder is new, so the name cannot exist in it.
TEST(AssetBundle, MissingFileIsTold) {
  EngineTest::TempFolder folder;
  const auto bundle = AssetBundle::Open(folder.path() / "absent.zip");
  ASSERT_FALSE(bundle);
  EXPECT_NE(bundle.error().find("no such file"), std::string::npos);
}

TEST(AssetBundleExtract, HostileEntryNamesStayInsideTheFolder) {
  EngineTest::TempFolder folder;
  const auto file = folder.path() / "hostile.zip";
  WriteZip(file, {{"icon.txt", "fine"},
                  {"sub/inner.txt", "fine too"},
                  {"../escape.txt", "out"},
                  {"sub/../../escape2.txt", "out"},
                  {"/tmp-absolute.txt", "out"},
                  {"..\\windows.txt", "out"},
                  {"C:drive.txt", "out"}});
  // Opening must succeed in spite of the names: they are judged one by one at extraction, so a bad
  // entry does not cost the good ones.
  const auto bundle = AssetBundle::Open(file);
  ASSERT_TRUE(bundle) << bundle.error();
  const auto out = folder.path() / "out";
  const auto report = bundle->ExtractTo(out);
  // Written names are compared in archive order; the other five of the seven entries must be in
  // `refused`.
  EXPECT_EQ(report.written, (std::vector<std::string>{"icon.txt", "sub/inner.txt"}));
  EXPECT_EQ(report.refused.size(), 5u);
  // A refusal alone makes the report not ok, while `error` stays empty because the extraction
  // itself did not fail.
  EXPECT_FALSE(report.ok());
  EXPECT_TRUE(report.error.empty()) << report.error;
  EXPECT_TRUE(std::filesystem::exists(out / "sub" / "inner.txt"));
  // Nothing next to or above the target folder.
  for (const char* outside : {"escape.txt", "escape2.txt", "windows.txt", "tmp-absolute.txt"})
    EXPECT_FALSE(std::filesystem::exists(folder.path() / outside)) << outside;
  EXPECT_FALSE(std::filesystem::exists("/tmp-absolute.txt"));
  // Counting all files also finds one written under an unexpected name, such as a literal
  // "..\windows.txt", which the list of names above would miss.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
    if (entry.is_regular_file()) ++files;
  EXPECT_EQ(files, 3u);  // the archive and the two safe entries
}

// Two dots are refused only as a whole path part, so "..a/b.." passes and "a/../b" does not. One
// trailing slash marks a folder and passes, but an empty part inside, as in "a//b", is refused, as
// are backslashes and colons anywhere.
TEST(AssetBundleExtract, EntryNameRules) {
  struct Case {
    const char* name;
    bool safe;
  };
  for (const Case& c : {Case{"a.png", true}, Case{"a/b/c.png", true}, Case{"dir/", true}, Case{"..a/b..", true},
                        Case{"", false}, Case{"..", false}, Case{"a/../b", false}, Case{"/a", false},
                        Case{"a//b", false}, Case{"a\\b", false}, Case{"c:a", false}})
    EXPECT_EQ(AssetBundle::IsSafeEntryName(c.name), c.safe) << c.name;
}

class BundleLoad : public EngineTest::EngineFixture {};

TEST_F(BundleLoad, BackgroundLoadJoinsTheRegistryOnceAndRefusesASecondLoad) {
  const auto load = AssetBundleLoad::Start(Content("bundles/starter.zip"));
  auto done = [&] { return load->isDone(); };
  // The sleep gives the background work real time and Frame lets the runtime take up the result.
  // The bound of 600 rounds turns a stuck load into a failed assertion instead of a hang.
  for (int i = 0; i < 600 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frame();
  }
  ASSERT_TRUE(load->isDone());
  ASSERT_TRUE(load->bundle()) << load->error();
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  auto& registry = runtime.Subsystem<AssetBundleRegistry>();
  // The registry and the load must hand out the same bundle object, not two copies.
  EXPECT_EQ(registry.Find("starter"), load->bundle());

  // The name is still registered, so this load must be finished with an error at once; no frame
  // runs before the check.
  const auto again = AssetBundleLoad::Start(Content("bundles/starter.zip"));
  ASSERT_TRUE(again->isDone());
  EXPECT_FALSE(again->bundle());
  EXPECT_NE(again->error().find("loaded already"), std::string::npos);

  registry.Unload(load->bundle());
  EXPECT_FALSE(registry.Find("starter"));
}

TEST_F(BundleLoad, DamagedFileEndsTheLoadWithAnError) {
  MediaTest::WriteBytes(folder.path() / "bad.zip", MediaTest::Garbage(512));
  const auto load = AssetBundleLoad::Start(folder.path() / "bad.zip");
  for (int i = 0; i < 600 && !load->isDone(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frame();
  }
  ASSERT_TRUE(load->isDone());
  EXPECT_FALSE(load->bundle());
  EXPECT_FALSE(load->error().empty());
  // A failed load must leave no entry behind in the registry.
  EXPECT_TRUE(runtime.Subsystem<AssetBundleRegistry>().All().empty());
}

}  // namespace
