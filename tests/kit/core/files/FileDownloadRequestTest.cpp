// FileDownloadRequest against a real HTTP server on loopback: status classification, the stall
// watchdog, overwrite refusal, cancellation, a full disk, and events on the main thread.
#include "kit/core/files/FileDownloadRequest.h"

#include <mutex>

#include "FilesTestSupport.h"
#include "LoopbackServer.h"

namespace {

using Tamrel::Utility::TargetDirectory;
using Tamrel::Web::FileDownloaderStatusCode;
using Tamrel::Web::FileDownloadRequest;
using namespace std::chrono_literals;

TEST(FileDownloaderStatusCodeTest, MessagesAndHttpClassification) {
  const std::vector<std::pair<std::int32_t, const char*>> messages = {
      {0, "File has been successfully downloaded."},
      {1, "Unknown file downloading error."},
      {2, "Request timed out."},
      {100, "Unknown error while saving file on disk."},
      {101, "Not enough space on disk to save file."},
      {102, "Destination target file exists. Set OverwriteIfExists to true, if you want to enable file overwrites"},
      {400, "Invalid web request."},
      {401, "Web request has been cancelled."},
      {500, "Unknown server error."}};
  for (const auto& [code, message] : messages) EXPECT_EQ(FileDownloaderStatusCode::GetMessage(code), message) << code;
  // A code without a message gives nullopt, not the text for unknown errors.
  EXPECT_EQ(FileDownloaderStatusCode::GetMessage(3), std::nullopt);

  // The pairs sit on the range edges: 200 to 299 is success, 500 to 599 a server error, and the
  // values outside both, 0 and 600 included, count as an invalid request.
  const std::vector<std::pair<long, std::int32_t>> statuses = {{0, 400},   {199, 400}, {200, 0},   {299, 0},  {300, 400},
                                                               {404, 400}, {499, 400}, {500, 500}, {599, 500}, {600, 400}};
  for (const auto& [status, code] : statuses) EXPECT_EQ(FileDownloaderStatusCode::AnalyzeHttpStatusCode(status), code) << status;
}

// Adds a loopback server and an event log to the files fixture. Record subscribes to a request,
// whose events may arrive on another thread, so the log is written and read by the helpers under
// one mutex. RunUntilExecuted steps frames until the closing event is in, and Outcome then gives
// the events without the progress noise.
class FileDownloadRequestTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    auto& s = server.server();
    s.Get("/files/ok.txt", [](const httplib::Request&, httplib::Response& res) { res.set_content("downloaded", "text/plain"); });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/unavailable", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(256 * 1024, 'b'), "application/octet-stream"); });
    server.AddStallingRoute("/stall");
    server.AddResettingRoute("/reset");
    // Eight chunks a quarter of a second apart: two seconds in all, never silent for long.
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // The offset counts the bytes already sent: 0 for the first chunk, which goes out at once,
      // then 100 to 700, each after a quarter-second hold.
      res.set_content_provider(800, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
        // Returning false makes httplib break off the response, so the handler does not go on
        // sending once Hold reports failure.
        if (offset > 0 && !server.Hold(250ms)) return false;
        const std::string chunk(100, 's');
        sink.write(chunk.data(), chunk.size());
        return true;
      });
    });
    // Started last, when all routes are registered, so no request can meet a half-filled routing
    // table.
    server.Start();
  }

  // Records the request's events with whether they ran on the main thread.
  void Record(FileDownloadRequest& request) {
    // Each handler gets its own copy of note, which holds only the fixture pointer; it stays
    // usable after Record returns, as long as the fixture lives.
    const auto note = [this](std::string what) {
      std::lock_guard lock(mutex);
      events.push_back(what);
      // The flag is set and never cleared here, so a single event off the main thread marks the
      // whole test.
      if (!Tamrel::Utility::ThreadUtility::IsMainThread()) offMainThread = true;
    };
    request.DownloadProgressChanged += [note] { note("progress"); };
    request.Succeded += [note] { note("Succeded"); };
    request.Failed += [note] { note("Failed"); };
    request.Executed += [note] { note("Executed"); };
  }
  std::vector<std::string> Outcome() {
    std::lock_guard lock(mutex);
    std::vector<std::string> outcome;
    // The number of progress events depends on how the body is split on its way, so exact
    // comparisons leave them out.
    for (const auto& e : events)
      if (e != "progress") outcome.push_back(e);
    return outcome;
  }
  bool Executed() {
    std::lock_guard lock(mutex);
    // Executed is expected as the closing event, so looking at the last entry is enough.
    return !events.empty() && events.back() == "Executed";
  }
  // Frame is handed to the wait because events bound for the main thread are delivered only when a
  // frame drains the queue. A failed ASSERT here leaves only this helper; the calling test goes on
  // to its next line.
  void RunUntilExecuted() { ASSERT_TRUE(NetTest::WaitFor([this] { return Executed(); }, [this] { Frame(); })); }

  std::string Target(const std::string& name) const { return (root() / "downloads" / name).string(); }

  std::mutex mutex;
  std::vector<std::string> events;
  bool offMainThread = false;
  // Declared last and so destroyed first, while the mutex and the event log still exist.
  NetTest::LoopbackServer server;
};

TEST_F(FileDownloadRequestTest, HttpAnswersAreClassified) {
  struct Case {
    const char* path;
    std::int32_t code;
    const char* outcome;
  };
  for (const Case& c : {Case{"/files/ok.txt", 0, "Succeded"}, Case{"/missing", 400, "Failed"}, Case{"/unavailable", 500, "Failed"}}) {
    SCOPED_TRACE(c.path);
    // Without this the last "Executed" of the previous row would end the next wait at once.
    events.clear();
    // Each row gets its own file name, f0, f400 or f500, since an existing target would be
    // refused.
    FileDownloadRequest request(server.Url(c.path), Target(std::string("f") + std::to_string(c.code)));
    request.SetDispatchEventsInMainThread(true);
    Record(request);
    request.StartDownload();
    RunUntilExecuted();
    EXPECT_EQ(Outcome(), (std::vector<std::string>{c.outcome, "Executed"}));
    EXPECT_EQ(request.StatusCode(), c.code);
    EXPECT_TRUE(request.Completed());
    EXPECT_EQ(request.Error().empty(), c.code == 0);
  }
  EXPECT_EQ(FilesTest::ReadAll(Target("f0")), "downloaded");
  // The body of an error answer must not end up in the target file.
  EXPECT_FALSE(std::filesystem::exists(Target("f400")));
  EXPECT_FALSE(offMainThread);
}

TEST_F(FileDownloadRequestTest, EventsRunOnTheMainThreadAfterTheNextFrame) {
  // The default is read when a request is constructed. It is set only around the constructor and
  // put back at once, because it is static and would carry over into later tests.
  FileDownloadRequest::DispatchEventsToMainThreadByDefault = true;
  FileDownloadRequest request(server.Url("/big"), Target("big.bin"));
  FileDownloadRequest::DispatchEventsToMainThreadByDefault = false;
  ASSERT_TRUE(request.DispatchEventsInMainThread());
  // Outside the progress range, so a handler that never ran would be noticed.
  float lastProgress = -1;
  request.DownloadProgressChangedTo += [&](float p) { lastProgress = p; };
  Record(request);
  request.StartDownload();
  // This wait runs no frames on purpose: the transfer finishes on its own while its events stay
  // queued.
  ASSERT_TRUE(NetTest::WaitFor([&] { return request.Completed(); }));
  EXPECT_TRUE(events.empty());  // nothing until the main thread runs a frame
  Frame();
  EXPECT_EQ(Outcome(), (std::vector<std::string>{"Succeded", "Executed"}));
  // Events keep their order in the queue, so progress comes before the outcome.
  EXPECT_EQ(events.front(), "progress");
  EXPECT_FLOAT_EQ(lastProgress, 1.0f);
  EXPECT_FLOAT_EQ(request.DownloadProgress(), 1.0f);
  EXPECT_FALSE(offMainThread);
}

TEST_F(FileDownloadRequestTest, AnExistingFileIsNotOverwrittenUnlessAllowed) {
  FilesTest::WriteAll(Target("kept.txt"), "old");
  FileDownloadRequest refused(server.Url("/files/ok.txt"), Target("kept.txt"));
  refused.SetDispatchEventsInMainThread(true);
  Record(refused);
  refused.StartDownload();  // on the main thread: the events run at once
  EXPECT_EQ(Outcome(), (std::vector<std::string>{"Failed", "Executed"}));
  EXPECT_EQ(refused.StatusCode(), 102);
  // The request's own error names the path, unlike the general message for code 102.
  EXPECT_EQ(refused.Error(), "Destination target file (" + Target("kept.txt") +
                                 ") exists. Set OverwriteIfExists to true, if you want to enable file overwrites.");
  EXPECT_EQ(FilesTest::ReadAll(Target("kept.txt")), "old");

  events.clear();
  FileDownloadRequest allowed(server.Url("/files/ok.txt"), Target("kept.txt"));
  allowed.SetOverwriteIfExists(true);
  allowed.SetDispatchEventsInMainThread(true);
  Record(allowed);
  allowed.StartDownload();
  RunUntilExecuted();
  EXPECT_EQ(allowed.StatusCode(), 0);
  EXPECT_EQ(FilesTest::ReadAll(Target("kept.txt")), "downloaded");
}

TEST_F(FileDownloadRequestTest, AStalledTransferTimesOut) {
  // The third argument is the limit in milliseconds; the stalled route stops sending, so half a
  // second of silence ends the request.
  FileDownloadRequest request(server.Url("/stall"), Target("stall.bin"), 500);
  request.SetDispatchEventsInMainThread(true);
  Record(request);
  request.StartDownload();
  RunUntilExecuted();
  EXPECT_EQ(Outcome(), (std::vector<std::string>{"Failed", "Executed"}));
  EXPECT_EQ(request.StatusCode(), 2);
  EXPECT_EQ(request.Error(), "Request timed out.");
}

TEST_F(FileDownloadRequestTest, ASlowTransferThatKeepsSendingIsNeverTimedOut) {
  // The limit is shorter than the whole transfer but four times the 250 ms gap between chunks. The
  // download can pass only if the limit measures silence, not total time.
  FileDownloadRequest request(server.Url("/slow"), Target("slow.bin"), 1000);
  request.SetDispatchEventsInMainThread(true);
  Record(request);
  request.StartDownload();
  RunUntilExecuted();
  EXPECT_EQ(Outcome(), (std::vector<std::string>{"Succeded", "Executed"}));
  EXPECT_EQ(FilesTest::ReadAll(Target("slow.bin")), std::string(800, 's'));
}

TEST_F(FileDownloadRequestTest, CancellingEndsTheDownloadWith401) {
  // Without a timeout argument the limit is 60000, far enough off that the cancel, not the
  // watchdog, ends this request.
  FileDownloadRequest request(server.Url("/stall"), Target("cancel.bin"));
  request.SetDispatchEventsInMainThread(true);
  Record(request);
  request.StartDownload();
  // Cancelling waits until some of the body has arrived, so that there is partial data to clean
  // up.
  ASSERT_TRUE(NetTest::WaitFor([&] { return request.DownloadProgress() > 0.0f; }, [this] { Frame(); }));
  request.CancelDownload();
  RunUntilExecuted();
  EXPECT_EQ(Outcome(), (std::vector<std::string>{"Failed", "Executed"}));
  EXPECT_EQ(request.StatusCode(), 401);
  EXPECT_EQ(request.Error(), "Request has been cancelled.");
  EXPECT_FALSE(std::filesystem::exists(Target("cancel.bin"))) << "no partial file is left";
  // Looking at the whole folder also catches a temporary file under another name.
  EXPECT_TRUE(std::filesystem::is_empty(root() / "downloads"));
}

// A download that breaks off leaves nothing at the destination, so the next one, which may not
// overwrite, still gets the whole file there.
TEST_F(FileDownloadRequestTest, ABrokenDownloadLeavesNothingAndTheNextOneSucceeds) {
  struct Case {
    const char* path;
    std::int32_t timeout;
    std::int32_t code;
  };
  // A reset connection ends as the unknown error 1 under the default limit, which a timeout of 0
  // selects; the stall ends as 2 after 500 ms.
  for (const Case& c : {Case{"/reset", 0, 1}, Case{"/stall", 500, 2}}) {
    SCOPED_TRACE(c.path);
    // The previous row left a complete asset.bin, which would make this row fail with 102. The
    // folder goes too, so the request has to create it again before is_empty can look inside.
    std::filesystem::remove_all(root() / "downloads");
    events.clear();
    FileDownloadRequest broken(server.Url(c.path), Target("asset.bin"), c.timeout);
    broken.SetDispatchEventsInMainThread(true);
    Record(broken);
    broken.StartDownload();
    RunUntilExecuted();
    EXPECT_EQ(Outcome(), (std::vector<std::string>{"Failed", "Executed"}));
    EXPECT_EQ(broken.StatusCode(), c.code);
    EXPECT_GT(broken.DownloadProgress(), 0.0f) << "part of the body had arrived";
    EXPECT_TRUE(std::filesystem::is_empty(root() / "downloads")) << "neither the file nor a temporary is left";

    events.clear();
    FileDownloadRequest next(server.Url("/files/ok.txt"), Target("asset.bin"));
    next.SetDispatchEventsInMainThread(true);
    Record(next);
    next.StartDownload();
    RunUntilExecuted();
    EXPECT_EQ(next.StatusCode(), 0) << next.Error();
    EXPECT_EQ(FilesTest::ReadAll(Target("asset.bin")), "downloaded");
  }
}

// Cancelled at once after the start, before the transfer thread has begun the transfer.
TEST_F(FileDownloadRequestTest, ACancelRightAfterTheStartIsNotLost) {
  // Whether the cancel comes before the transfer begins depends on thread timing, so it is tried
  // ten times, each with its own target.
  for (int i = 0; i < 10; ++i) {
    FileDownloadRequest request(server.Url("/stall"), Target("early" + std::to_string(i) + ".bin"));
    request.StartDownload();
    request.CancelDownload();
    // No events are recorded here, so the wait asks the request itself; a set error counts as the
    // end, just as completion does.
    ASSERT_TRUE(NetTest::WaitFor([&] { return request.Completed() || !request.Error().empty(); }, [this] { Frame(); }))
        << i;
    EXPECT_EQ(request.StatusCode(), 401) << i;
  }
}

TEST_F(FileDownloadRequestTest, AFullDiskIsReportedAs101) {
  // On Linux /dev/full can be opened, but writing to it fails with "no space left on device".
  FileDownloadRequest request(server.Url("/big"), "/dev/full");
  // The device already exists, so without this the request would end with 102 before writing
  // anything.
  request.SetOverwriteIfExists(true);
  request.SetDispatchEventsInMainThread(true);
  Record(request);
  request.StartDownload();
  RunUntilExecuted();
  EXPECT_EQ(request.StatusCode(), 101);
  EXPECT_EQ(request.Error(), "There is no space on the disk to download the file");
  EXPECT_TRUE(engineLog->Contains(Engine::LogType::Error, "Can't start download, because disk is full"));
}

TEST_F(FileDownloadRequestTest, LoggedUrlsCarryNoQuery) {
  // The path ends in a slash and gives no file name, so StartDownload fails at once with 100. That
  // is why the checks follow without a wait.
  FileDownloadRequest request(server.Url("/files/?token=SECRET123&device=abc"), TargetDirectory::PersistentDataPath);
  request.StartDownload();
  EXPECT_EQ(request.StatusCode(), 100);
  // The log still names the address up to the query, so the failure can be traced.
  EXPECT_TRUE(engineLog->Contains(Engine::LogType::Error, server.Url("/files/")));
  for (const char* secret : {"SECRET123", "device=abc"}) {
    EXPECT_FALSE(engineLog->Contains(secret)) << secret;
    EXPECT_EQ(request.Error().find(secret), std::string::npos) << request.Error();
  }
}

TEST_F(FileDownloadRequestTest, DestinationsAndTimeouts) {
  // The file name is the last path segment without query and fragment, here "ok.txt".
  const FileDownloadRequest fromUrl(server.Url("/files/ok.txt?v=2#top"), TargetDirectory::PersistentDataPath);
  EXPECT_EQ(fromUrl.destinationPath, (root() / "persistent" / "ok.txt").string());
  const FileDownloadRequest inFolder(server.Url("/files/ok.txt"), "c/ok.txt", TargetDirectory::Cache, 1500);
  EXPECT_EQ(inFolder.destinationPath, (root() / "cache" / "c/ok.txt").string());
  EXPECT_EQ(inFolder.Timeout(), 1500);
  // Zero and negative limits both fall back to the default.
  for (const std::int32_t timeout : {0, -5}) EXPECT_EQ(FileDownloadRequest(server.Url("/x"), Target("x"), timeout).Timeout(), 60000);

  // Destinations that would leave their folder fail without touching the disk.
  for (const std::string& url : {server.Url("/a/.."), server.Url("/")}) {
    SCOPED_TRACE(url);
    events.clear();
    FileDownloadRequest request(url, TargetDirectory::PersistentDataPath);
    Record(request);
    request.StartDownload();
    // No frame is run and nothing is awaited: both events have been raised by the time
    // StartDownload returns.
    EXPECT_EQ(Outcome(), (std::vector<std::string>{"Failed", "Executed"}));
    EXPECT_EQ(request.StatusCode(), 100);
  }
  events.clear();
  // Two steps up from the persistent folder lead to the parent of the test root, which is where
  // the last check looks for the file.
  FileDownloadRequest escaping(server.Url("/files/ok.txt"), "../../outside.txt", TargetDirectory::PersistentDataPath);
  Record(escaping);
  escaping.StartDownload();
  EXPECT_EQ(Outcome(), (std::vector<std::string>{"Failed", "Executed"}));
  EXPECT_FALSE(std::filesystem::exists(root().parent_path() / "outside.txt"));
}

}  // namespace
