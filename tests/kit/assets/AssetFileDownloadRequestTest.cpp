// Downloads into the cache against the server emulator: the extension from the Content-Type,
// the meta record written last, and faults of the server and the disk that end the request
// with a clear code while the rest of the cache stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AssetsTestSupport.h"
#include "kit/assets/AssetFileDownloadRequest.h"
#include "kit/assets/AssetsRequestStatusCode.h"
#include "kit/assets/Cache.h"

namespace AssetsTest {
namespace {

using Tamrel::Assets::AssetFileDownloadRequest;
using Tamrel::Assets::AssetMetadata;
using Tamrel::Assets::Cache;
using Tamrel::Assets::IAssetFileDownloadRequest;

class DownloadTest : public AssetsFixture {
 protected:
  struct Outcome {
    bool succeeded = false;
    bool failed = false;
    float lastProgress = 0.0f;
    std::shared_ptr<IAssetFileDownloadRequest> reported;
  };
  // Downloads `route` of the emulator to `relative` and waits for its end.
  Outcome Download(const std::string& route, const std::string& relative, std::int32_t timeout = 60000) {
    auto outcome = std::make_shared<Outcome>();
    auto request = AssetFileDownloadRequest::Create(Url(route), relative, 2, timeout);
    request->StartDownload([outcome](float p) { outcome->lastProgress = p; },
                           [outcome](const auto& r) { outcome->succeeded = true, outcome->reported = r; },
                           [outcome](const auto& r) { outcome->failed = true, outcome->reported = r; });
    EXPECT_TRUE(RunUntil([&] { return outcome->succeeded || outcome->failed; }));
    EXPECT_TRUE(request->IsDone());
    return *outcome;
  }
  // A cached file that no failure may touch.
  void PlaceBystander() {
    Write("Temp/bystander_9.png", "kept");
    Write("Temp/bystander_9.meta", AssetMetadata(1, "image/png", ".png").ToJson());
  }
  void ExpectBystanderIntact() {
    EXPECT_EQ(ReadAll(Persistent() / "Temp/bystander_9.png"), "kept");
    EXPECT_TRUE(Cache::ContainsFile("Temp/bystander_9"));
  }
};

TEST_F(DownloadTest, ContentTypeNamesTheExtensionAndTheRecordFollowsTheFile) {
  const struct {
    const char* content;
    const char* mime;
    const char* extension;
  } cases[] = {
      {"tinyfarm/banner.png", "image/png", ".png"},
      {"tinyfarm/banner.jpg", "image/jpeg", ".jpg"},
      {"tinyfarm/banner.gif", "image/gif", ".gif"},
      {"tinyfarm/promo.mp4", "video/mp4", ".mp4"},
      {"tinyfarm/interstitial.html", "text/html; charset=utf-8", ""},  // a parameter: no extension
      {"bundles/starter.zip", "application/zip", ""},
  };
  for (const auto& c : cases) {
    const std::string relative = "Temp/file_" + std::to_string(&c - cases);
    const auto outcome = Download(std::string("/content/") + c.content, relative);
    ASSERT_TRUE(outcome.succeeded) << c.content << ": " << (outcome.reported ? outcome.reported->Error() : "");
    EXPECT_TRUE(outcome.reported->IsSuccessful());
    EXPECT_EQ(outcome.reported->StatusCode(), 0);
    EXPECT_EQ(outcome.lastProgress, 1.0f);
    EXPECT_EQ(outcome.reported->DownloadedFileLocation(), relative + c.extension);
    EXPECT_EQ(outcome.reported->DestinationPath(), (Persistent() / (relative + c.extension)).string());
    EXPECT_EQ(ReadAll(Persistent() / (relative + c.extension)), Sample(c.content)) << c.content;
    EXPECT_EQ(Cache::LoadFileMeta(relative + ".meta"), AssetMetadata(2, c.mime, c.extension)) << c.content;
    EXPECT_TRUE(Cache::IsCachedVersionUpToDate(relative, 2));
  }
}

TEST_F(DownloadTest, ServerFaultsEndTheRequestAndLeaveNothingBehind) {
  const struct {
    const char* name;
    const char* fault;
    std::int32_t status;
    std::int32_t timeout;
  } cases[] = {
      {"not found", R"({"route": "/content/", "status": 404})", 400, 60000},
      {"server error", R"({"route": "/content/", "status": 500})", 500, 60000},
      // The connection drops after 300 bytes: fewer than its Content-Length announced.
      {"reset midway", R"({"route": "/content/", "dropAfterBytes": 300})", 1, 60000},
      {"stall", R"({"route": "/content/", "stallAfterBytes": 300})", 1, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBystander();
    Faults(c.fault);
    const auto outcome = Download("/content/tinyfarm/promo.mp4", "Temp/promo_1", c.timeout);
    ASSERT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.reported->IsSuccessful());
    EXPECT_EQ(outcome.reported->StatusCode(), c.status);
    EXPECT_FALSE(outcome.reported->Error().empty());
    EXPECT_EQ(Files(), (std::vector<std::string>{"Temp/bystander_9.meta", "Temp/bystander_9.png"}));
    ExpectBystanderIntact();
    ASSERT_EQ(Post("/faults", "[]").statusCode, 200);
  }
}

// An older complete copy stays usable until a new copy is complete; then both are replaced.
TEST_F(DownloadTest, AFailedUpdateNeverLeavesARecordForAPartialFile) {
  Write("Temp/promo_1.mp4", "old");
  Write("Temp/promo_1.meta", AssetMetadata(1, "video/mp4", ".mp4").ToJson());
  Faults(R"({"route": "/content/", "dropAfterBytes": 1000})");
  const auto failed = Download("/content/tinyfarm/promo.mp4", "Temp/promo_1");
  ASSERT_TRUE(failed.failed);
  // Whatever is left is never taken as a complete copy of the new version.
  EXPECT_FALSE(Cache::IsCachedVersionUpToDate("Temp/promo_1", 2));
  for (const auto& file : Files()) EXPECT_NE(ReadAll(Persistent() / file), Sample("tinyfarm/promo.mp4").substr(0, 1000)) << file;

  ASSERT_EQ(Post("/faults", "[]").statusCode, 200);
  ASSERT_TRUE(Download("/content/tinyfarm/promo.mp4", "Temp/promo_1").succeeded);
  EXPECT_EQ(ReadAll(Persistent() / "Temp/promo_1.mp4"), Sample("tinyfarm/promo.mp4"));
  EXPECT_TRUE(Cache::IsCachedVersionUpToDate("Temp/promo_1", 2));
}

TEST_F(DownloadTest, DiskFaultsGiveTheirCodesAndSpareTheCache) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* relative;
    std::int32_t status;
  } cases[] = {
      // The destination is the full device: the body can't be written.
      {"disk full", [](const fs::path& p) { fs::create_symlink("/dev/full", p / "Temp/full_1"); }, "Temp/full_1", 101},
      // The folder can't be made: a file stands where it should be.
      {"folder blocked", [](const fs::path& p) { std::ofstream(p / "Blocked") << "file"; }, "Blocked/x_1", 100},
      // The record can't be written: a folder stands where it should be.
      {"record blocked", [](const fs::path& p) { fs::create_directories(p / "Temp/rec_1.meta"); }, "Temp/rec_1", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBystander();
    c.prepare(Persistent());
    const auto outcome = Download("/content/tinyfarm/banner.png", c.relative);
    ASSERT_TRUE(outcome.failed) << ::testing::PrintToString(Files());
    EXPECT_EQ(outcome.reported->StatusCode(), c.status);
    EXPECT_FALSE(outcome.reported->Error().empty());
    EXPECT_FALSE(Cache::ContainsFile(c.relative));
    EXPECT_FALSE(fs::exists(Persistent() / (std::string(c.relative) + ".png")));
    ExpectBystanderIntact();
  }
}

TEST_F(DownloadTest, RequestStartsOnceAndCancelEndsItAsCancelled) {
  auto request = AssetFileDownloadRequest::Create(Url("/content/tinyfarm/promo.mp4"), "Temp/promo_1", 1, 60000);
  Faults(R"({"route": "/content/", "stallAfterBytes": 100})");
  bool failed = false;
  request->StartDownload({}, {}, [&](const auto&) { failed = true; });
  request->StartDownload();
  EXPECT_TRUE(logs->Contains("The download process has already been started"));
  request->CancelDownload();
  ASSERT_TRUE(RunUntil([&] { return failed; }));
  EXPECT_EQ(request->StatusCode(), 401);
  EXPECT_TRUE(Files().empty());
  request->StartDownload();
  EXPECT_TRUE(logs->Contains("The download process has already been finalized."));
}

}  // namespace
}  // namespace AssetsTest
