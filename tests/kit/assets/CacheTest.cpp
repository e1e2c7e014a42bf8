// The cache's meta records: reading tampered ones, version checks, deletion with folder
// clean-up, listing, and moves that keep a file and its record together.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AssetsTestSupport.h"
#include "kit/assets/AssetsUtility.h"
#include "kit/assets/Cache.h"
#include "kit/core/Exceptions.h"

namespace AssetsTest {
namespace {

using Tamrel::Assets::AssetMetadata;
using Tamrel::Assets::AssetsUtility;
using Tamrel::Assets::Cache;

// Exercises the cache on real files below the temporary persistent folder. A cached item is a
// pair: a data file and a ".meta" record that holds its version, MIME type and extension. Callers
// name the item without its extension, and the cache reads the record to find the data file, so a
// file without a readable record does not count as cached. The tests plant data files with Write,
// add records through CreateFileMeta or as raw text, and then look at the answers, the log and
// what is left on disk.
class CacheTest : public AssetsFixture {};

TEST_F(CacheTest, MetaRecordRoundTripsAndMarksTheFileCached) {
  Write("AssetBundles/res/hd.png", "data");
  // The data file alone is not enough; the item counts as cached only after its record has been
  // written.
  EXPECT_FALSE(Cache::ContainsFile("AssetBundles/res/hd"));
  ASSERT_TRUE(Cache::CreateFileMeta("AssetBundles/res/hd", 3, "image/png", ".png"));
  EXPECT_TRUE(Cache::ContainsFile("AssetBundles/res/hd"));
  EXPECT_EQ(Cache::LoadFileMeta("AssetBundles/res/hd.meta"), AssetMetadata(3, "image/png", ".png"));
  // The extension comes from the record: "hd" plus ".png" gives the data path, while the record
  // itself is "hd.meta", without ".png".
  EXPECT_EQ(Cache::GetCachedDataPath("AssetBundles/res/hd"), "AssetBundles/res/hd.png");
  // No ".part" file stays beside the record.
  EXPECT_EQ(Files(), (std::vector<std::string>{"AssetBundles/res/hd.meta", "AssetBundles/res/hd.png"}));
  // A record can't be made for data that isn't there: this is an exception, not a false result.
  EXPECT_THROW(Cache::CreateFileMeta("AssetBundles/res/missing", 1, "", ""), Tamrel::InvalidOperationException);
}

TEST_F(CacheTest, VersionCheckAnswersAndWarnsAboutNewerCopies) {
  Write("AssetBundles/res", "data");
  ASSERT_TRUE(Cache::CreateFileMeta("AssetBundles/res", 3, "", ""));
  const struct {
    std::uint32_t required;
    bool upToDate;
    bool warned;
  } cases[] = {{2, true, true}, {3, true, false}, {4, false, false}};
  // The cached version is 3. Required 2 accepts the newer copy with a warning, 3 matches silently,
  // and 4 makes the copy outdated without this warning.
  for (const auto& c : cases) {
    // The log is emptied in each round, or the warning from the first case would be found again in
    // the later ones.
    logs->Clear();
    EXPECT_EQ(Cache::IsCachedVersionUpToDate("AssetBundles/res", c.required), c.upToDate) << c.required;
    EXPECT_EQ(logs->Contains("version is higher than required"), c.warned) << c.required;
  }
  Write("AssetBundles/broken", "data");
  Write("AssetBundles/broken.meta", "{not json");
  logs->Clear();
  // A record that can't be parsed is treated like a missing file, so the log says the file does
  // not exist although its data is on disk.
  EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/broken", 1));
  EXPECT_TRUE(logs->Contains("Checking version of file AssetBundles/broken, but it does not exist!"));
}

// A meta file changed on disk can't make any path leave the cache: such records are not read.
TEST_F(CacheTest, TamperedMetaFilesAreRefused) {
  const std::string url = Url("/content/tinyfarm/banner.png");
  std::optional<AssetMetadata> metadata;
  // Taken before any record exists, so this is the base name without an extension; each text below
  // is written as the record of exactly this name.
  const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(url, metadata);
  // The records fail on different grounds: separators, a zero byte, length, a non-ASCII character
  // or no leading dot in the extension, a version that is negative, too large or a string, a wrong
  // type or shape, and text that is not JSON. The last one is valid JSON behind MaxMetaFileBytes +
  // 1 spaces, so only its size can rule it out.
  const std::string hostile[] = {
      R"({"fileVersion":1,"mimeType":"image/png","fileExtension":"/../../../etc/passwd"})",
      R"({"fileVersion":1,"mimeType":"image/png","fileExtension":"..\\..\\x"})",
      R"({"fileVersion":1,"mimeType":"image/png","fileExtension":"/abs"})",
      R"({"fileVersion":1,"mimeType":"image/png","fileExtension":".png\u0000.sh"})",
      R"({"fileVersion":1,"mimeType":"image/png","fileExtension":".averyveryverylongextension"})",
      R"({"fileVersion":1,"mimeType":"image/png","fileExtension":".p\u2024g"})",
      R"({"fileVersion":1,"mimeType":"image/png","fileExtension":"png"})",
      R"({"fileVersion":-1,"mimeType":"image/png","fileExtension":".png"})",
      R"({"fileVersion":99999999999,"fileExtension":".png"})",
      R"({"fileVersion":"1","fileExtension":".png"})",
      R"({"fileExtension":7})",
      R"([1,2,3])",
      "\x89PNG garbage",
      std::string(Cache::MaxMetaFileBytes + 1, ' ') + R"({"fileVersion":1})",
  };
  for (const auto& text : hostile) {
    Write(base + ".meta", text);
    EXPECT_FALSE(Cache::LoadFileMeta(base + ".meta")) << text;
    // Getting the bare base name back shows that the extension in the record never reached the
    // path.
    EXPECT_EQ(AssetsUtility::GetTemporaryCachePathForUrl(url, metadata), base) << text;
    // Starts as true so that the check below proves the call itself sets it to false.
    bool upToDate = true;
    EXPECT_FALSE(Cache::GetCachedFilePathForUrl(url, 1, upToDate)) << text;
    EXPECT_FALSE(upToDate);
    EXPECT_TRUE(Cache::GetFilesInDirectory("Temp").empty()) << text;
  }
}

TEST_F(CacheTest, DeletingTheLastVariantRemovesItsEmptyFolders) {
  Write("AssetBundles/res/hd", "data");
  ASSERT_TRUE(Cache::CreateFileMeta("AssetBundles/res/hd", 1, "", ""));
  Write("keep/other", "x");
  // With true, the deletion goes on upwards through folders it has left empty: "res" goes first,
  // then "AssetBundles".
  Cache::DeleteFile("AssetBundles/res/hd", true);
  EXPECT_FALSE(Exists("AssetBundles"));
  EXPECT_TRUE(Exists("keep/other"));

  // A folder that still holds something stops the walk.
  Write("AssetBundles/res/hd", "data");
  Write("AssetBundles/other", "x");
  // Here "res" becomes empty and is removed, but "AssetBundles" still holds "other", so the walk
  // ends there.
  Cache::DeleteFile("AssetBundles/res/hd", true);
  EXPECT_FALSE(Exists("AssetBundles/res"));
  EXPECT_TRUE(Exists("AssetBundles/other"));

  // A data file with an extension takes the record named without it.
  Write("Temp/clip_1.mp4", "data");
  Write("Temp/clip_1.meta", AssetMetadata(1, "video/mp4", ".mp4").ToJson());
  // With false the folder stays, even though it is now empty.
  Cache::DeleteFile("Temp/clip_1.mp4", false);
  EXPECT_FALSE(Exists("Temp/clip_1.mp4"));
  EXPECT_FALSE(Exists("Temp/clip_1.meta"));
  EXPECT_TRUE(Exists("Temp"));
}

TEST_F(CacheTest, ListingGivesDataPathsOfReadableRecords) {
  Write("Temp/clip_1.mp4", "data");
  Write("Temp/clip_1.meta", AssetMetadata(1, "video/mp4", ".mp4").ToJson());
  Write("Temp/empty_2", "data");
  Write("Temp/empty_2.meta", "");
  Write("Temp/plain_3", "data");
  Write("Temp/plain_3.meta", AssetMetadata(2, "", "").ToJson());
  Write("Temp/deep/x_4", "data");
  Write("Temp/deep/x_4.meta", AssetMetadata(1, "", "").ToJson());
  // Subfolders are searched too, and "empty_2" is left out because its record has no content.
  // Sorting keeps the test independent of the listing order.
  auto files = Cache::GetFilesInDirectory("Temp");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Temp/clip_1.mp4", "Temp/deep/x_4", "Temp/plain_3"}));
  EXPECT_TRUE(Cache::GetFilesInDirectory("Nothing").empty());
  // A folder outside the cache gives an empty list, just like one that does not exist.
  EXPECT_TRUE(Cache::GetFilesInDirectory("../..").empty());
}

TEST_F(CacheTest, MoveTakesFileAndRecordOrNothing) {
  Write("AssetBundles/old.png", "data");
  Write("AssetBundles/old.meta", AssetMetadata(1, "image/png", ".png").ToJson());
  // Both names are given without an extension; the data file keeps the ".png" from its record, and
  // the missing "res" folder is made on the way.
  Cache::MoveFile("AssetBundles/old", "AssetBundles/res/new");
  EXPECT_EQ(Files(), (std::vector<std::string>{"AssetBundles/res/new.meta", "AssetBundles/res/new.png"}));
  EXPECT_TRUE(Cache::ContainsFile("AssetBundles/res/new"));

  Write("AssetBundles/lonely", "data");
  // Without a record the move does nothing, so the data stays under its old name.
  Cache::MoveFile("AssetBundles/lonely", "AssetBundles/moved");
  EXPECT_TRUE(Exists("AssetBundles/lonely"));
  EXPECT_FALSE(Exists("AssetBundles/moved"));
}

}  // namespace
}  // namespace AssetsTest
