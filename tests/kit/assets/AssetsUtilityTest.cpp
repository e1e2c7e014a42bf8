// Cache paths, URL joining, the text hash, status codes and the safety of names derived from
// URLs and configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AssetsTestSupport.h"
#include "kit/assets/AssetsRequestStatusCode.h"
#include "kit/assets/AssetsUtility.h"
#include "kit/assets/Cache.h"
#include "kit/core/Exceptions.h"
#include "kit/core/files/FileDownloaderStatusCode.h"

namespace AssetsTest {
namespace {

using Tamrel::Assets::AssetMetadata;
using Tamrel::Assets::AssetsRequestStatusCode;
using Tamrel::Assets::AssetsUtility;
using Tamrel::Assets::Cache;

// Checks the functions that turn URLs and configured names into request addresses and cache paths.
// The plain tests call static functions on fixed input, while the fixture tests add a runtime, a
// temporary persistent folder and the server emulator. A temporary path is built from a name taken
// out of the URL, a hash of the whole URL and, once a download has left its record, the recorded
// extension. Cache::Resolve turns such a relative path into a full one, which the tests compare
// with the folder it must stay in.
TEST(AssetsUtility, CombineUriJoinsWithExactlyOneSlash) {
  const struct {
    const char* base;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"http://h/content/", "/a.png", "http://h/content/a.png"},
      {"http://h/content", "a.png", "http://h/content/a.png"},
      {"http://h/content///", "///a/b.png", "http://h/content/a/b.png"},
      {"http://h", "", "http://h/"},
  };
  for (const auto& c : cases) EXPECT_EQ(AssetsUtility::CombineUri(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
  // An empty relative part still gives a closing slash, but an empty base is refused with an
  // exception.
  EXPECT_THROW(AssetsUtility::CombineUri("", "a.png"), Tamrel::ArgumentException);
}

TEST(AssetsUtility, TextHashIsTheTwoAccumulatorHash) {
  // With no text both accumulators keep their start value 5381, so the result is 5381 + 5381 *
  // 1566083941 = 8427097691902, which modulo 2^32 is 371857150.
  EXPECT_EQ(AssetsUtility::GetTextHash(""), 371857150);
  // One unit goes to the first accumulator only: (5381*33)^'a' + 5381*1566083941, wrapped.
  const std::uint32_t h1 = (5381u * 33u) ^ 'a';
  EXPECT_EQ(AssetsUtility::GetTextHash("a"), static_cast<std::int32_t>(h1 + 5381u * 1566083941u));
  const std::uint32_t h2 = (5381u * 33u) ^ 'b';
  // The second unit goes to the second accumulator: 'a' makes the first 177573 ^ 97 = 177604 and
  // 'b' makes the second 177573 ^ 98 = 177607. The sum is unsigned so that it wraps, and only then
  // made signed, so a hash can be negative.
  EXPECT_EQ(AssetsUtility::GetTextHash("ab"), static_cast<std::int32_t>(h1 + h2 * 1566083941u));
  // Text beyond the basic plane counts as its two UTF-16 units: U+1F600 is D83D DE00.
  const std::uint32_t s1 = (5381u * 33u) ^ 0xD83Du;
  const std::uint32_t s2 = (5381u * 33u) ^ 0xDE00u;
  EXPECT_EQ(AssetsUtility::GetTextHash("\xF0\x9F\x98\x80"), static_cast<std::int32_t>(s1 + s2 * 1566083941u));
}

TEST(AssetsUtility, StatusCodesTranslateAndCarryTheirMessages) {
  using D = Tamrel::Web::FileDownloaderStatusCode;
  // Several downloader codes share one result, so the translation can't be reversed: a timeout
  // becomes the same 1 as an unknown error, and an existing file the same 100 as a failed save.
  // The last pair uses 77 to show that an unlisted number also ends as 1.
  const std::pair<std::int32_t, std::int32_t> translations[] = {
      {D::Success, 0},        {D::UnknownError, 1},   {D::Timeout, 1},         {D::FileSaveFailed, 100}, {D::NoSpaceOnDisk, 101},
      {D::FileAlreadyExist, 100}, {D::BadWebRequest, 400}, {D::WebRequestCanceled, 401}, {D::ServerError, 500}, {77, 1}};
  for (const auto& [from, to] : translations) EXPECT_EQ(AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(from), to) << from;
  EXPECT_EQ(AssetsRequestStatusCode::GetMessage(402), "Already downloading the assets resource by another request.");
  EXPECT_EQ(AssetsRequestStatusCode::GetMessage(499), "Client closed the request.");
  EXPECT_FALSE(AssetsRequestStatusCode::GetMessage(3).has_value());
}

class CachePaths : public AssetsFixture {};

TEST_F(CachePaths, TemporaryPathOfAVideoUrlAndItsDownloadedForm) {
  const std::string url = Url("/content/tinyfarm/promo.mp4");
  std::optional<AssetMetadata> metadata;
  // The hash is widened before abs because the lowest 32-bit value has no positive counterpart in
  // 32 bits. It is computed here rather than written down since the URL holds the emulator's
  // address.
  const std::string hash = std::to_string(std::abs(static_cast<long long>(AssetsUtility::GetTextHash(url))));
  // Nothing is cached yet, so the path is the bare base name without an extension and the metadata
  // stays empty.
  EXPECT_EQ(AssetsUtility::GetTemporaryCachePathForUrl(url, metadata), "Temp/promo_" + hash);
  EXPECT_FALSE(metadata);

  bool done = false;
  // Both callbacks end the wait, so a failed download shows up in the checks below instead of
  // using up the frame limit.
  Service().DownloadTemporaryResource(url, 1, {}, [&](const auto&) { done = true; }, [&](const auto&) { done = true; });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(AssetsUtility::GetTemporaryCachePathForUrl(url, metadata), "Temp/promo_" + hash + ".mp4");
  ASSERT_TRUE(metadata);
  EXPECT_EQ(*metadata, AssetMetadata(1, "video/mp4", ".mp4"));
  EXPECT_EQ(ReadAll(Persistent() / ("Temp/promo_" + hash + ".mp4")), Sample("tinyfarm/promo.mp4"));
  EXPECT_TRUE(Exists("Temp/promo_" + hash + ".meta"));
}

// Whatever a URL holds, its cache name is one plain file name directly inside "Temp".
TEST_F(CachePaths, NamesFromHostileUrlsStayInsideTheTemporaryFolder) {
  const std::string longName(5000, 'x');
  // The entry with a zero byte passes its length, 21, because a string built from the literal
  // alone would stop at "nul".
  const std::string hostile[] = {
      "http://h/..",
      "http://h/../../etc/passwd",
      "http://h/a/..%2F..%2Fescape.png",
      "http://h/%2e%2e/%2e%2e/x",
      "/etc/passwd",
      "C:\\Windows\\system.ini",
      "http://h/a\\..\\..\\b.png",
      std::string("http://h/nul\0byte.png", 21),
      "http://h/" + longName + ".png",
      "http://h/\xE2\x80\xA4\xE2\x80\xA4\xEF\xBC\x8F\xE2\x88\x95" "etc.png",  // one-dot leaders, fullwidth and division slashes
      "http://h/.hidden",
      "http://h/...",
      "",
      "?",
      "http://h/a.png?x=../../y#../z",
  };
  for (const auto& url : hostile) {
    std::optional<AssetMetadata> metadata;
    const std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, metadata);
    ASSERT_EQ(path.rfind("Temp/", 0), 0u) << path;
    const std::string name = path.substr(5);
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << path;
    EXPECT_EQ(name.find('\0'), std::string::npos) << path;
    EXPECT_NE(name.front(), '.') << path;
    // The suffix is an underscore and the absolute hash, at most the ten digits of 2147483648, so
    // its 11 characters fit in the 12 allowed here.
    EXPECT_LE(name.size(), AssetsUtility::MaxNameLength + 12) << path;
    const auto resolved = Cache::Resolve(path);
    ASSERT_TRUE(resolved) << path;
    // Comparing the parent folder for equality is stricter than a prefix check: it also rules out
    // a path in a subfolder of "Temp".
    EXPECT_EQ(std::filesystem::path(*resolved).parent_path(), Persistent() / "Temp") << path;
  }
}

TEST_F(CachePaths, ConfiguredNamesCannotLeaveTheResourcesFolder) {
  // Both kinds of slash separate segments, and empty segments vanish. Within a segment a leading
  // dot, a colon, a zero byte and each byte of a non-ASCII character become an underscore, so ".."
  // turns into "_." and the three-byte fullwidth slash into "___".
  const struct {
    std::string relative;
    std::string expected;
  } cases[] = {
      {"/res", "AssetBundles/res"},
      {"\\\\/res/hd", "AssetBundles/res/hd"},
      {"../../outside", "AssetBundles/_./_./outside"},
      {"a/../../b", "AssetBundles/a/_./_./b"},
      {"a//b", "AssetBundles/a/b"},
      {"C:\\x", "AssetBundles/C_/x"},
      {std::string("a\0b", 3), "AssetBundles/a_b"},
      {"\xEF\xBC\x8F" "etc", "AssetBundles/___etc"},
  };
  for (const auto& c : cases) {
    const std::string path = AssetsUtility::GetFilePathInCache(c.relative);
    EXPECT_EQ(path, c.expected);
    const auto resolved = Cache::Resolve(path);
    ASSERT_TRUE(resolved);
    // The comparison is made on the text of the normalized paths, so the files need not exist. A
    // first component of ".." would mean that the path had climbed out of the resources folder.
    const auto relative = std::filesystem::path(*resolved).lexically_normal().lexically_relative(Persistent() / "AssetBundles");
    EXPECT_FALSE(relative.empty());
    EXPECT_NE(*relative.begin(), "..") << path;
  }
}

}  // namespace
}  // namespace AssetsTest
