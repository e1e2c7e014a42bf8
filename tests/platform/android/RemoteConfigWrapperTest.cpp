// The Java-side remote-configuration wrapper against the real server emulator: fetching the
// parameter map, reporting failures of every kind as FetchFailed, the minimum fetch interval
// and the cache that survives a new instance.
#include <gtest/gtest.h>

#include <fstream>

#include "AppServiceTestSupport.h"
#include "BackendFixture.h"
#include "EngineTestSupport.h"
#include "LoopbackServer.h"
#include "android/appservices/RemoteConfigCache.h"

namespace {

using Android::AndroidJavaClass;
using Android::AndroidJavaObject;
using Android::RemoteConfigWrapper;
using AppServiceTest::RecordingListener;

// The path carries the app's identifier; the server looks up the parameter map by it.
constexpr const char* AppPath = "/remote-config/com.vantorq.copter";

// Keeps the wrapper together with the listener registered on it, so that a test can make a call
// and then wait for its outcome.
struct Session {
  AndroidJavaObject wrapper;
  std::shared_ptr<RecordingListener> listener;
};

// Each test points the wrapper at a server, opens a session with Start, and then pairs every fetch
// with the next call the listener records. Failures are produced by posting faults to the emulator
// or by serving other bodies.
class RemoteConfigWrapperTest : public BackendTest::BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    SetServer(Url(AppPath));
  }
  void TearDown() override {
    // The configuration is static and would outlive the test, so it is reset before the base class
    // takes its server down.
    RemoteConfigWrapper::Configure({});
    BackendFixture::TearDown();
  }
  static void SetServer(std::string url, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    RemoteConfigWrapper::Configure({std::move(url), timeout});
  }
  void Fault(const std::string& json) { ASSERT_EQ(Post("/faults", json).statusCode, 200); }

  static Session Start(std::int64_t interval) {
    Session session;
    session.wrapper = AndroidJavaClass(RemoteConfigWrapper::ClassName).CallStatic<AndroidJavaObject>("getInstance");
    session.listener = std::make_shared<RecordingListener>();
    // The listener has to be set before initialize, whose result is reported through it. Start
    // then takes InitializeSucceeded out of the queue; left there, it would be mistaken for the
    // answer to the first fetch.
    session.wrapper.Call("setEngineProxyListener", session.listener);
    session.wrapper.Call("initialize", interval);
    EXPECT_EQ(session.listener->Next(), "InitializeSucceeded");
    return session;
  }
  static std::string Fetch(Session& session) {
    session.wrapper.Call("fetch");
    // Next waits up to 30 seconds. The placeholder matches no real callback name, so a hang shows
    // up as a readable mismatch.
    return session.listener->Next().value_or("<no answer>");
  }
  // Reads the list by index through Java calls, as a caller of the wrapper would, and keeps its
  // order, which the tests compare too.
  static Android::ParameterMap Entries(const AndroidJavaObject& wrapper) {
    const auto list = wrapper.Call<AndroidJavaObject>("getConfigEntries");
    Android::ParameterMap entries;
    const int size = list.Call<int>("size");
    for (int i = 0; i < size; ++i) {
      const auto entry = list.Call<AndroidJavaObject>("get", i);
      entries.emplace_back(entry.Call<std::string>("key"), entry.Call<std::string>("value"));
    }
    return entries;
  }
  std::filesystem::path CacheFile() const {
    return std::filesystem::path(runtime.options().persistentDataPath) / Android::RemoteConfigCache::FileName;
  }

  // Must be declared before the runtime, which is built from its path. Members are destroyed in
  // reverse order, so the runtime is gone before the folder is.
  EngineTest::TempFolder folder;
  Engine::Runtime runtime{EngineTest::TestOptions(folder.path())};
};

TEST_F(RemoteConfigWrapperTest, FetchesTheAppsMapInServerOrderOnTheJavaThread) {
  auto session = Start(3600);
  ASSERT_EQ(Fetch(session), "FetchSucceeded");
  const auto entries = Entries(session.wrapper);
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries.front(), (std::pair<std::string, std::string>{"CpInterstitialPossibleFirst", "TRUE"}));
  EXPECT_EQ(entries.back().first, "CORE_CONFIG_DIFF");
  EXPECT_FALSE(session.listener->CalledOffJavaThread());
  // With 17 entries the last valid index is 16, so 17 is the first one out of range.
  EXPECT_THROW(session.wrapper.Call<AndroidJavaObject>("getConfigEntries").Call<AndroidJavaObject>("get", 17), Android::AndroidJavaException);
}

TEST_F(RemoteConfigWrapperTest, ServerFaultsAreFetchFailures) {
  struct Case {
    const char* name;
    const char* fault;
  };
  const Case cases[] = {
      {"error status", R"({"route": "/remote-config/", "status": 500})"},
      {"dropped connection", R"({"route": "/remote-config/", "dropAfterBytes": 40})"},
      {"slow answer", R"({"route": "/remote-config/", "delayMs": 3000})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The timeout of 500 ms lies well below the 3000 ms of the slow case, so that case ends as a
    // timeout and not as a late success.
    SetServer(Url(AppPath), std::chrono::milliseconds(500));
    Fault(c.fault);
    // An interval of 0 makes the fetch go to the server, where the fault is waiting.
    auto session = Start(0);
    EXPECT_EQ(Fetch(session), "FetchFailed");
    EXPECT_TRUE(Entries(session.wrapper).empty());
    // Posting an empty list takes the fault away, so the next case meets only its own.
    ASSERT_EQ(Post("/faults", "[]").statusCode, 200);
  }
}

TEST_F(RemoteConfigWrapperTest, AnswersThatAreNoFlatMapOfTextsAreFetchFailures) {
  NetTest::LoopbackServer server;
  const std::pair<const char*, const char*> bodies[] = {
      {"/not-json", "{\"a\": \"1\""}, {"/number", R"({"a": 1})"}, {"/nested", R"({"a": {"b": "c"}})"},
      {"/list", R"(["a", "b"])"},     {"/text", R"("a")"},
  };
  for (const auto& [path, body] : bodies) {
    // The handler runs later, when a request comes in, so it holds its own copy of the body.
    server.server().Get(path, [body = std::string(body)](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/json");
    });
  }
  server.Start();
  for (const auto& [path, body] : bodies) {
    SCOPED_TRACE(path);
    SetServer("http://127.0.0.1:" + std::to_string(server.port()) + path);
    auto session = Start(0);
    EXPECT_EQ(Fetch(session), "FetchFailed");
  }
  // The last two sessions fail for reasons other than the body: an app the server does not know,
  // and no server address at all.
  SetServer(Url("/remote-config/no.such.app"));
  auto unknownApp = Start(0);
  EXPECT_EQ(Fetch(unknownApp), "FetchFailed");
  SetServer("");
  auto noServer = Start(0);
  EXPECT_EQ(Fetch(noServer), "FetchFailed");
}

TEST_F(RemoteConfigWrapperTest, InsideTheMinimumIntervalTheLastMapIsServedWithoutNetwork) {
  auto session = Start(3600);
  ASSERT_EQ(Fetch(session), "FetchSucceeded");
  const auto first = Entries(session.wrapper);
  // From here on the server can only fail, so the success that follows within the 3600 seconds
  // must come from the stored map.
  Fault(R"({"route": "/remote-config/", "status": 500})");
  EXPECT_EQ(Fetch(session), "FetchSucceeded");
  EXPECT_EQ(Entries(session.wrapper), first);

  // Without an interval every fetch asks the server; a failure keeps the last good map.
  session.wrapper.Call("initialize", std::int64_t{0});
  // This callback must be taken off the queue, or the next Fetch would return it instead of its
  // own result.
  ASSERT_EQ(session.listener->Next(), "InitializeSucceeded");
  EXPECT_EQ(Fetch(session), "FetchFailed");
  EXPECT_EQ(Entries(session.wrapper), first);
}

TEST_F(RemoteConfigWrapperTest, CacheSurvivesANewInstanceAndACorruptCacheIsIgnored) {
  Android::ParameterMap first;
  {
    auto session = Start(3600);
    ASSERT_EQ(Fetch(session), "FetchSucceeded");
    first = Entries(session.wrapper);
  }
  ASSERT_TRUE(std::filesystem::exists(CacheFile()));
  // With the server failing, both the entries and the successful fetch of the second session can
  // only come from the cache file.
  Fault(R"({"route": "/remote-config/", "status": 500})");
  {
    auto session = Start(3600);
    // The cached map is readable right after initialize, before any fetch.
    EXPECT_EQ(Entries(session.wrapper), first);
    EXPECT_EQ(Fetch(session), "FetchSucceeded");
  }
  // A cache of another address is as good as none.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The stored entry is well formed and has the current time, so its changed source is the only
  // ground for rejecting it.
  const std::string elsewhere = Android::RemoteConfigCache(CacheFile()).Load().value().source + "-elsewhere";
  ASSERT_TRUE(Android::RemoteConfigCache(CacheFile()).Store({{{"a", "1"}}, now, elsewhere}));
  for (const char* corrupt : {"", "{\"fetchedAt\": 1, \"entries\": {\"a\": 2}}", "not json", "-"}) {
    SCOPED_TRACE(corrupt);
    // For the empty string nothing is written, so the first round tests the file stored above for
    // the other address. The later rounds overwrite it; the temporary stream closes at the end of
    // the statement, so the text is on disk before the session starts.
    if (*corrupt) std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << corrupt;
    auto session = Start(3600);
    EXPECT_TRUE(Entries(session.wrapper).empty());
    EXPECT_EQ(Fetch(session), "FetchFailed");
  }
}

TEST(RemoteConfigCache, StoresWholeFilesAndReadsThemBack) {
  EngineTest::TempFolder folder;
  // The folder "sub" does not exist yet, so Load must return nothing and Store has to create the
  // folder itself.
  const Android::RemoteConfigCache cache(folder.path() / "sub" / "cache.json");
  EXPECT_FALSE(cache.Load());
  // The keys are deliberately out of alphabetical order: comparing the entries after loading shows
  // that their order is kept and not sorted.
  const Android::CachedParameters stored{{{"b", "2"}, {"a", "1"}}, 1700000000, "http://127.0.0.1:1/remote-config/app"};
  ASSERT_TRUE(cache.Store(stored));
  const auto loaded = cache.Load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->entries, stored.entries);
  EXPECT_EQ(loaded->fetchedAtUnixSeconds, stored.fetchedAtUnixSeconds);
  EXPECT_EQ(loaded->source, stored.source);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "sub")) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);  // no temporary file left behind
}

}  // namespace
