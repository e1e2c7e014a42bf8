// The assets service against the server emulator: variant choice, loads from the server and
// from the cache, one download per variant, cancellation, temporary URL content and the
// clean-up at start that keeps what is configured, recent or in use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "AssetsTestSupport.h"
#include "kit/assets/AssetsUtility.h"
#include "kit/assets/Cache.h"
#include "kit/core/Exceptions.h"

namespace AssetsTest {
namespace {

using Tamrel::Assets::AssetMetadata;
using Tamrel::Assets::AssetRequestState;
using Tamrel::Assets::AssetsUtility;
using Tamrel::Assets::BundleRequest;
using Tamrel::Assets::Cache;
using Tamrel::Assets::TextureRequest;
using FileRequest = std::shared_ptr<Tamrel::Assets::IAssetFileDownloadRequest>;
using Service_ = Tamrel::Assets::AssetsService;

// "res" has named variants and no default, so a load without a variant name needs
// AddDefaultVariant first; "logo" and "pack" have a default variant and load by identifier alone.
// "hd" asks for version 2 and its path starts with a slash, unlike the others.
constexpr const char* kConfig = R"({
  "serverConfig": {"url": "{server}/content/"},
  "resources": [
    {"identifier": "res", "variants": [
      {"identifier": "sd", "serverRelativePath": "tinyfarm/banner.jpg"},
      {"identifier": "hd", "serverRelativePath": "/tinyfarm/banner.png", "requiredVersion": 2}]},
    {"identifier": "logo", "defaultVariant": {"serverRelativePath": "paperpilot/banner.png"}},
    {"identifier": "pack", "defaultVariant": {"serverRelativePath": "bundles/starter.zip"}}
  ]})";

// Installs kConfig but does not start the service: a test first places cached files or faults and
// then calls Service(), because the start itself cleans the cache. Files meant to outlive that
// clean-up must be configured, recent or held, or be written after the call.
class AssetsServiceTest : public AssetsFixture {
 protected:
  void SetUp() override {
    AssetsFixture::SetUp();
    Assets(kConfig);
  }
  // Pumps until the request ends. A failed ASSERT here leaves this helper, not the calling test,
  // so the checks after the call still run.
  template <class R>
  void Wait(const std::shared_ptr<R>& request) {
    ASSERT_TRUE(RunUntil([&] { return request->IsDone(); }));
  }
  // Sets the last access time of a cached file to `age` ago.
  void Age(const std::string& relative, std::chrono::hours age) {
    const auto when = std::chrono::system_clock::now() - age;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    // The first entry is the access time, the second the modification time; UTIME_OMIT leaves the
    // latter as it was.
    const struct timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (Persistent() / relative).c_str(), times, 0), 0);
  }
  // Writes a file together with its record, whose name leaves out the extension:
  // ("AssetBundles/res/hd", 2, "hd", ".png") gives hd.png and hd.meta. The bytes need not be a
  // real image, which is enough for tests that look at the clean-up alone.
  void Cached(const std::string& relative, std::uint32_t version, const std::string& bytes, const std::string& extension = "") {
    Write(relative + extension, bytes);
    Write(relative + ".meta", AssetMetadata(version, "", extension).ToJson());
  }
};

TEST_F(AssetsServiceTest, LoadsTheDefaultVariantFromTheServerThenFromTheCache) {
  auto& service = Service();
  // "res" has no "xl" variant, so the choice must pass over this name and settle on "hd".
  service.AddDefaultVariant("xl");
  service.AddDefaultVariant("hd");
  int finished = 0;
  auto request = service.LoadTexture("res", [&](TextureRequest&) { ++finished; });
  // No frame has run since the load, so the download is already registered when LoadTexture
  // returns.
  EXPECT_EQ(request->State(), AssetRequestState::Downloading);
  EXPECT_TRUE(service.IsDownloadingResource("res", "hd"));
  Wait(request);
  ASSERT_TRUE(request->IsSuccessful()) << request->Error();
  EXPECT_EQ(finished, 1);
  ASSERT_TRUE(request->LoadedTexture());
  EXPECT_GT(request->LoadedTexture()->width(), 4);
  EXPECT_FALSE(service.IsDownloadingResource("res", "hd"));
  EXPECT_TRUE(service.IsResourceUpToDate("res"));
  EXPECT_FALSE(service.IsResourceUpToDate("res", "sd"));
  // The variant path is AssetBundles/<resource>/<variant>, with the extension taken from the
  // answer's Content-Type; the record beside it holds the required version, 2.
  EXPECT_EQ(service.GetCachedResourcePath("res"), (Persistent() / "AssetBundles/res/hd.png").string());
  EXPECT_EQ(Cache::LoadFileMeta("AssetBundles/res/hd.meta"), AssetMetadata(2, "image/png", ".png"));

  // The server is gone for this content now: the second load comes from the cache.
  Faults(R"({"route": "/content/", "status": 500})");
  auto again = service.LoadTexture("res", "hd");
  // A cached texture is loaded within the call itself, so there is nothing to wait for.
  EXPECT_TRUE(again->IsDone());
  EXPECT_TRUE(again->IsSuccessful());
  EXPECT_TRUE(logs->Contains("Loading resource \"res\" variant \"hd\" from local cache..."));
}

TEST_F(AssetsServiceTest, NamesThatAreNotConfiguredRaise) {
  auto& service = Service();
  // The first case works because this test adds no default variant names. The last shows that an
  // empty variant name is looked up literally and does not stand for the default variant.
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { service.LoadTexture("res"); },
       "Resource with identifier \"res\" contains at least one variant. None from default variants were found. Use GetVariant with "
       "variantName instead."},
      {[&] { service.LoadTexture("nothing"); }, "Could not find resource named \"nothing\" in Assets config."},
      {[&] { service.LoadTexture("res", "uhd"); }, "Variant with identifier \"uhd\" does not exist in \"res\" resource."},
      {[&] { service.IsResourceUpToDate("logo", ""); }, "Variant with identifier \"\" does not exist in \"logo\" resource."},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached when the call returns normally; an exception of another type passes the catch
      // below and fails the test through the framework.
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const Tamrel::ArgumentException& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST_F(AssetsServiceTest, ASecondLoadOfAVariantBeingDownloadedFailsAtOnce) {
  auto& service = Service();
  auto first = service.LoadTexture("logo");
  // The first download cannot have finished, as no frame has run in between; this request is
  // refused instead of joining it.
  auto second = service.LoadTexture("logo");
  EXPECT_TRUE(second->IsDone());
  EXPECT_FALSE(second->IsSuccessful());
  EXPECT_EQ(second->StatusCode(), 402);
  EXPECT_EQ(second->Error(),
            "Another request is already downloading the resource variant. Check if any request is downloading the variant before starting "
            "the download. ");
  // The refusal must not displace the running request, which goes on to succeed.
  EXPECT_EQ(service.GetCurrentDownloadRequest("logo"), first);
  Wait(first);
  EXPECT_TRUE(first->IsSuccessful());
}

TEST_F(AssetsServiceTest, FailedDownloadsEndTheRequestWithTheTranslatedCode) {
  const struct {
    const char* fault;
    std::int32_t status;
  } cases[] = {{R"({"route": "/content/", "status": 500})", 500},
               {R"({"route": "/content/", "status": 404})", 400},
               {R"({"route": "/content/", "dropAfterBytes": 200})", 1}};
  auto& service = Service();
  // The passes share one variant, so a failed load has to release it and leave no file, or the
  // next pass would be refused or served from the cache. The expected codes also need each new
  // fault to replace the one before.
  for (const auto& c : cases) {
    Faults(c.fault);
    auto request = service.LoadTexture("logo");
    Wait(request);
    EXPECT_FALSE(request->IsSuccessful());
    EXPECT_EQ(request->StatusCode(), c.status) << c.fault;
    // The load request passes on the error text of the file download beneath it.
    EXPECT_EQ(request->Error(), request->FileDownloadRequest->Error());
    EXPECT_FALSE(service.IsDownloadingResource("logo"));
    EXPECT_TRUE(Files().empty()) << c.fault;
  }
}

TEST_F(AssetsServiceTest, CancellingEndsTheRequestThenTheDownloadReportsToo) {
  auto& service = Service();
  // The stall keeps the transfer open, so that the cancellation finds it still running.
  Faults(R"({"route": "/content/", "stallAfterBytes": 100})");
  std::vector<std::int32_t> ends;
  auto request = service.LoadTexture("logo", [&](TextureRequest& r) { ends.push_back(r.StatusCode()); });
  service.CancelDownload("logo");
  // The callback has already run inside CancelDownload, with 499, before the download itself has
  // ended.
  EXPECT_EQ(ends, std::vector<std::int32_t>{499});
  EXPECT_EQ(request->Error(), "Client closed the request.");
  // The cancelled download then reports its own end in a later frame and the same callback runs
  // again, now with 401. A callback must therefore cope with two calls for one request.
  ASSERT_TRUE(RunUntil([&] { return ends.size() == 2; }));
  EXPECT_EQ(ends[1], 401);
  EXPECT_FALSE(service.IsDownloadingResource("logo"));
  EXPECT_TRUE(Files().empty());

  service.CancelDownload("logo");
  EXPECT_TRUE(logs->Contains("There is no asset download request being active for the resource: logo."));
  // A complete cached copy makes the next load end without a download, which leaves its request
  // with nothing to cancel.
  Cached("AssetBundles/logo", 1, Sample("paperpilot/banner.png"));
  auto cached = service.LoadTexture("logo");
  ASSERT_TRUE(cached->IsSuccessful());
  // Cleared so that the message checked below can come from no earlier call.
  logs->Clear();
  cached->CancelDownload();
  EXPECT_TRUE(logs->Contains("Cannot cancel request which is currently not downloading file."));
}

TEST_F(AssetsServiceTest, BrokenFilesInTheCacheEndLoadsWithALoadError) {
  const std::string png = Sample("paperpilot/banner.png");
  const std::string zip = Sample("bundles/starter.zip");
  // Half of the bytes under a valid version 1 record: the cache counts the copy as current, and
  // the damage shows when the content is decoded.
  Cached("AssetBundles/logo", 1, png.substr(0, png.size() / 2));
  Cached("AssetBundles/pack", 1, zip.substr(0, zip.size() / 2));
  auto& service = Service();
  auto texture = service.LoadTexture("logo");
  ASSERT_TRUE(texture->IsDone());
  EXPECT_EQ(texture->StatusCode(), 200);
  EXPECT_EQ(texture->Error(), "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.");
  auto bundle = service.LoadBundle("pack");
  // Unlike the texture above, a bundle from the cache may need frames before it is done.
  Wait(bundle);
  EXPECT_EQ(bundle->StatusCode(), 200);
  EXPECT_EQ(bundle->Error(), "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.");
  EXPECT_FALSE(bundle->Bundle());
  // The broken copies are still the ones recorded; nothing else was written.
  EXPECT_EQ(Files(), (std::vector<std::string>{"AssetBundles/logo", "AssetBundles/logo.meta", "AssetBundles/pack", "AssetBundles/pack.meta"}));
}

TEST_F(AssetsServiceTest, BundleComesFromTheServerAndReportsProgress) {
  float progress = 0.0f;
  auto bundle = Service().LoadBundle("pack", Service_::BundleCallback{}, [&](BundleRequest& r) { progress = r.Progress(); });
  Wait(bundle);
  ASSERT_TRUE(bundle->IsSuccessful()) << bundle->Error();
  ASSERT_TRUE(bundle->Bundle());
  EXPECT_FALSE(bundle->Bundle()->GetAllAssetNames().empty());
  EXPECT_EQ(progress, 1.0f);
}

TEST_F(AssetsServiceTest, DownloadResourceTracksTheVariantAndReportsOnce) {
  auto& service = Service();
  std::vector<std::string> calls;
  service.DownloadResource("logo", Service_::ProgressCallback{}, [&](const FileRequest& r) { calls.push_back("ok " + r->DownloadedFileLocation()); },
                           [&](const FileRequest&) { calls.push_back("failed"); });
  // Kept because the service forgets the request once it ends, while its result is still checked
  // below.
  const auto tracking = service.GetCurrentDownloadRequest("logo");
  ASSERT_TRUE(tracking);
  service.DownloadResource("logo", Service_::ProgressCallback{}, [&](const FileRequest&) { calls.push_back("ok"); }, [&](const FileRequest&) { calls.push_back("refused"); });
  // The refusal arrives during the call and goes to the second caller's failure callback; the
  // first caller hears nothing yet.
  EXPECT_EQ(calls, std::vector<std::string>{"refused"});
  // Two entries: the refusal already there and the end of the first download.
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls[1], "ok AssetBundles/logo.png");
  EXPECT_TRUE(tracking->IsSuccessful());
  EXPECT_FALSE(service.IsDownloadingResource("logo"));
  // Up to date now: reported at once, no transfer.
  Faults(R"({"route": "/content/", "status": 500})");
  float progress = 0.0f;
  service.DownloadResource("logo", [&](float p) { progress = p; }, [&](const FileRequest&) { calls.push_back("at once"); }, Service_::FileCallback{});
  // No frames are pumped here: for a current copy both the progress of 1 and the success callback
  // come before DownloadResource returns.
  EXPECT_EQ(calls.back(), "at once");
  EXPECT_EQ(progress, 1.0f);
  // Takes away the record as well as the file, hence the empty folder list.
  service.DeleteCachedResource("logo");
  EXPECT_TRUE(Files().empty());
}

TEST_F(AssetsServiceTest, OlderLayoutCopyIsMovedToTheVariantPath) {
  // Written after the start, whose clean-up removes files of no configured variant.
  auto& service = Service();
  // The older layout follows the server path, with the leading slash of "hd" not doubled. No
  // extension is passed, so ".png" is part of the base name and the record is banner.png.meta.
  // Version 2 meets what "hd" requires.
  Cached("AssetBundles/tinyfarm/banner.png", 2, Sample("tinyfarm/banner.png"));
  auto request = service.LoadTexture("res", "hd");
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->IsSuccessful());
  EXPECT_TRUE(logs->Contains("Moving resource \"res\" variant \"hd\" to the new path..."));
  // The moved file is named "hd" without ".png", as its record names no extension.
  EXPECT_EQ(Files(), (std::vector<std::string>{"AssetBundles/res/hd", "AssetBundles/res/hd.meta"}));
}

TEST_F(AssetsServiceTest, TemporaryContentIsServedFromTheCacheInTheAskedVersion) {
  auto& service = Service();
  const std::string url = Url("/content/stackrush/banner.gif");
  std::shared_ptr<Tamrel::Assets::IAssetFileDownloadRequest> got;
  service.DownloadTemporaryResource(url, 1, {}, [&](const FileRequest& r) { got = r; }, Service_::FileCallback{});
  ASSERT_TRUE(RunUntil([&] { return got != nullptr; }));
  EXPECT_TRUE(service.IsTemporaryResourceUpToDate(url, 1));
  // The version asked for decides: the copy held is version 1, which does not satisfy a request
  // for 2.
  EXPECT_FALSE(service.IsTemporaryResourceUpToDate(url, 2));
  EXPECT_EQ(service.GetCachedTemporaryResourcePath(url), got->DestinationPath());

  // From here a transfer would fail, so the successes below must come from the cache.
  Faults(R"({"route": "/content/", "status": 500})");
  float progress = 0.0f;
  std::shared_ptr<Tamrel::Assets::IAssetFileDownloadRequest> again;
  service.DownloadTemporaryResource(url, 1, [&](float p) { progress = p; }, [&](const FileRequest& r) { again = r; }, Service_::FileCallback{});
  ASSERT_TRUE(again);
  EXPECT_EQ(progress, 1.0f);
  // A request answered from the cache still carries the URL and destination, as a downloaded one
  // does.
  EXPECT_EQ(again->FileUrl(), url);
  EXPECT_EQ(again->DestinationPath(), got->DestinationPath());
  auto texture = service.LoadTemporaryTexture(url, 1);
  ASSERT_TRUE(texture->IsSuccessful());
  EXPECT_TRUE(logs->Contains("from local cache under path"));

  bool failed = false;
  // With an empty URL no request object exists and the failure callback receives null, so it must
  // not use its argument unchecked.
  service.DownloadTemporaryResource("", 1, {}, {}, [&](const FileRequest& r) { failed = r == nullptr; });
  EXPECT_TRUE(failed);
  service.DeleteTemporaryResource(url);
  EXPECT_FALSE(service.GetCachedTemporaryResourcePath(url));
  EXPECT_TRUE(Files().empty());
}

TEST_F(AssetsServiceTest, StartRemovesUndefinedResourcesAndStaleTemporaryFilesButKeepsHeldOnes) {
  Cached("AssetBundles/res/hd", 2, "hd", ".png");
  Cached("AssetBundles/logo", 1, "logo");
  Cached("AssetBundles/gone/old", 1, "old");
  Cached("Temp/old_1", 1, "old", ".png");
  Cached("Temp/recent_2", 1, "recent", ".mp4");
  Cached("Temp/busy_3", 1, "busy");
  // Eight days is past the default retention and six days is within it, so the two files bracket
  // the limit. The third is far past it and stays because it is held.
  Age("Temp/old_1.png", std::chrono::hours(8 * 24));
  Age("Temp/recent_2.mp4", std::chrono::hours(6 * 24));
  Age("Temp/busy_3", std::chrono::hours(30 * 24));
  // A service of the test's own, since the hold has to be in place before Initialize runs the
  // clean-up.
  Tamrel::Assets::AssetsService service;
  // The returned object must stay alive through Initialize for the hold to count.
  const auto hold = service.Held()->Hold("Temp/busy_3");
  service.Initialize();
  EXPECT_EQ(Files(), (std::vector<std::string>{"AssetBundles/logo", "AssetBundles/logo.meta", "AssetBundles/res/hd.meta",
                                               "AssetBundles/res/hd.png", "Temp/busy_3", "Temp/busy_3.meta", "Temp/recent_2.meta",
                                               "Temp/recent_2.mp4"}));
  // The folder emptied by the clean-up goes too.
  EXPECT_FALSE(std::filesystem::exists(Persistent() / "AssetBundles/gone"));
  EXPECT_TRUE(logs->Contains("Removed undefined assets resource from the cache: AssetBundles/gone/old"));
  EXPECT_TRUE(logs->Contains("Removed unused assets temporary file from the cache: Temp/old_1.png"));
  service.Deinitialize();
}

// A restart's clean-up leaves alone what a running download is replacing.
TEST_F(AssetsServiceTest, CleanUpSparesTheFileOfARunningDownload) {
  const std::string url = Url("/content/tinyfarm/promo.mp4");
  std::optional<AssetMetadata> metadata;
  // The utility gives the path the service will use for this URL, so the old copy can be placed
  // exactly there.
  const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(url, metadata);
  auto& service = Service();
  // Written after the first start, which would otherwise have removed it once aged.
  Cached(base, 1, "old", ".mp4");
  Age(base + ".mp4", std::chrono::hours(30 * 24));
  Faults(R"({"route": "/content/", "stallAfterBytes": 100})");
  // Version 2 is asked for and version 1 is cached, so a download starts and stalls, holding the
  // old file meanwhile.
  auto request = service.LoadTemporaryTexture(url, 2);
  EXPECT_EQ(request->State(), AssetRequestState::Downloading);
  service.Deinitialize();
  // Starting again repeats the clean-up while the request is still open; at 30 days old, the file
  // survives because of its hold.
  service.Initialize();
  EXPECT_TRUE(Exists(base + ".mp4"));
  EXPECT_TRUE(service.Held()->IsHeld(base + ".mp4"));
  request->CancelDownload();
  // The hold ends with the download, which takes some frames after the cancellation.
  ASSERT_TRUE(RunUntil([&] { return !service.Held()->IsHeld(base + ".mp4"); }));
}

// With a retention of 1, the file last used 25 hours ago goes and the one used an hour ago stays:
// the value counts days.
TEST_F(AssetsServiceTest, RetentionComesFromConfiguration) {
  Assets(R"({"temporaryResourcesRetention": 1})");
  Cached("Temp/day_1", 1, "x");
  Cached("Temp/hour_2", 1, "x");
  Age("Temp/day_1", std::chrono::hours(25));
  Age("Temp/hour_2", std::chrono::hours(1));
  Service();
  EXPECT_EQ(Files(), (std::vector<std::string>{"Temp/hour_2", "Temp/hour_2.meta"}));
}

// The game's package ships copies of some resources in its streaming assets.
class ShippedAssetsTest : public AssetsServiceTest {
 protected:
  void Options(Engine::RunOptions& options) const override {
    const fs::path package = folder_.path() / "package";
    // The folders must exist first, as an ofstream does not create them.
    fs::create_directories(package / "assets/shipped");
    std::ofstream(package / "assets/shipped/logo.png", std::ios::binary) << Sample("wordgarden/banner.png");
    std::ofstream(package / "assets/shipped/starter.zip", std::ios::binary) << Sample("bundles/starter.zip");
    options.applicationPackagePath = package.string();
  }
  void SetUp() override {
    AssetsServiceTest::SetUp();
    // Replaces kConfig. "logo" ships version 2 with no required version given; "old" ships 2 but
    // requires 3. "again" has no shipped copy, but its resourceName is the name of the bundle that
    // "pack" loads.
    Assets(R"({"serverConfig": {"url": "{server}/content/"}, "resources": [
      {"identifier": "logo", "defaultVariant": {"serverRelativePath": "paperpilot/banner.png", "streamingAssetsPath": "shipped/logo.png",
                                                 "versionInStreamingAssets": 2}},
      {"identifier": "old", "defaultVariant": {"serverRelativePath": "paperpilot/banner.png", "streamingAssetsPath": "shipped/logo.png",
                                                "requiredVersion": 3, "versionInStreamingAssets": 2}},
      {"identifier": "pack", "defaultVariant": {"serverRelativePath": "bundles/starter.zip", "streamingAssetsPath": "shipped/starter.zip"}},
      {"identifier": "again", "defaultVariant": {"serverRelativePath": "bundles/starter.zip", "resourceName": "starter"}}]})");
  }
};

TEST_F(ShippedAssetsTest, AUsableShippedCopyLoadsWithoutTheServer) {
  // The server refuses all content, so a load that succeeds here cannot have used it.
  Faults(R"({"route": "/content/", "status": 500})");
  auto& service = Service();
  EXPECT_TRUE(service.IsResourceUpToDate("logo"));
  auto texture = service.LoadTexture("logo");
  ASSERT_TRUE(texture->IsDone());
  ASSERT_TRUE(texture->IsSuccessful()) << texture->Error();
  EXPECT_TRUE(logs->Contains("Resource \"logo\" version in streaming assets is higher than required."));
  EXPECT_TRUE(logs->Contains("Loading resource \"logo\" from streaming assets..."));
  auto bundle = service.LoadBundle("pack");
  Wait(bundle);
  ASSERT_TRUE(bundle->IsSuccessful()) << bundle->Error();
  EXPECT_EQ(bundle->Bundle()->name(), "starter");
  // Once loaded, a bundle is found in memory by its name.
  auto again = service.LoadBundle("again");
  ASSERT_TRUE(again->IsDone());
  // The very same bundle object is shared, not a second copy; this needs "pack" to have been
  // loaded before.
  EXPECT_EQ(again->Bundle(), bundle->Bundle());
  EXPECT_TRUE(logs->Contains("Loading asset bundle \"starter\" from memory..."));
  // A shipped copy older than required is not used: the server is asked (and fails here).
  EXPECT_FALSE(service.IsResourceUpToDate("old"));
  auto old = service.LoadTexture("old");
  Wait(old);
  EXPECT_EQ(old->StatusCode(), 500);
  // Loading shipped copies writes nothing to the cache, and neither does the failed download.
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace AssetsTest
