// Engine::Net::HttpClient against a real HTTP server on loopback.
#include "net/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "EngineTestSupport.h"
#include "LoopbackServer.h"
#include "engine/async/MainThreadQueue.h"

namespace {

using Engine::Net::HttpClient;
using Engine::Net::HttpRequest;
using Engine::Net::HttpResponse;
using Engine::Net::TransferError;
using namespace std::chrono_literals;

// Exercises HttpClient over real sockets by sending requests to routes that answer normally,
// stall, break off or never end. SetUp registers the routes before the server starts, because
// Url() needs the port chosen at start. A test then sends a request, and Await runs engine frames
// until the task completes and its response can be checked. Progress callbacks share state with
// the test through atomics, since they arrive while the test thread only sleeps. Downloads go into
// the fixture's temporary folder, where leftover files can be listed.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HttpClientTest : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    auto& s = server.server();
    s.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Answer", "42");
      res.set_content("hello", "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/unavailable", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content("later", "text/plain");
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("X-Token") + ":" + req.body, "text/plain");
    });
    // The handler reads `big` through `this` on a server thread, so the string has to outlive the
    // server.
    s.Get("/big", [this](const httplib::Request&, httplib::Response& res) { res.set_content(big, "application/octet-stream"); });
    server.AddStallingRoute("/stall");
    server.AddResettingRoute("/reset");
    server.AddEndlessRoute("/endless");
    // An error status with an endless chunked body. The provider stops when a write fails because
    // the client has gone, or when the server is released, which lets Stop() join its threads.
    s.Get("/endless-error", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        const std::string chunk(64 * 1024, 'x');
        return !server.Released() && sink.write(chunk.data(), chunk.size());
      });
    });
    // Ten small chunks with pauses between them.
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // The provider is called again and again with the number of bytes sent so far: offsets 0,
      // 100, up to 900 each send a chunk, and offset 1000 finishes the body.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= 10 * 100) {
          sink.done();
          return true;
        }
        // The first chunk goes out at once and the other nine wait 60 ms each, so the body takes
        // at least 540 ms. Hold() returns false once the server is released, which aborts the
        // response at shutdown.
        if (offset > 0 && !server.Hold(60ms)) return false;
        const std::string chunk(100, 's');
        sink.write(chunk.data(), chunk.size());
        return true;
      });
    });
    // Comes last, as the routes must be in place before serving begins.
    server.Start();
  }

  // The names of the files in `dir`, so that a test sees temporaries left behind.
  static std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs a frame between checks, so that work queued for the main thread gets its turn while the
  // test waits. WaitFor gives up after ten seconds, which is recorded as a failure.
  HttpResponse Await(const Engine::Task<HttpResponse>& task) {
    EXPECT_TRUE(NetTest::WaitFor([&] { return task.IsCompleted(); }, [&] { Frame(); }));
    return task.Result();
  }

  // 65,536 + 3 = 65,539 bytes; the distinct ending makes a lost tail visible. Declared before the
  // server because members are destroyed in reverse order: the client goes first, then the server
  // joins its handlers, and only then is this string freed.
  const std::string big = std::string(64 * 1024, 'b') + "end";
  NetTest::LoopbackServer server;
  HttpClient client;
};

TEST_F(HttpClientTest, GetReportsStatusHeadersAndBody) {
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  // An HTTP error status is still a completed transfer: 404 and 503 give TransferError::None and
  // keep their body, and only IsSuccess() tells them from 200.
  for (const Case& c : {Case{"/ok", 200, "hello"}, Case{"/missing", 404, "not here"}, Case{"/unavailable", 503, "later"}}) {
    SCOPED_TRACE(c.path);
    const HttpResponse r = Await(client.Get(server.Url(c.path)));
    EXPECT_EQ(r.error, TransferError::None);
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.IsSuccess(), c.status == 200);
  }
  const HttpResponse ok = Await(client.Get(server.Url("/ok")));
  // The server sends the name as X-Answer, so the lower-case lookup shows that header names match
  // regardless of case.
  EXPECT_EQ(ok.Header("x-answer"), "42");
  // An absent header gives an empty optional, which differs from a header with an empty value.
  EXPECT_FALSE(ok.Header("X-Missing").has_value());
}

TEST_F(HttpClientTest, ContinuationsRunOnTheMainThread) {
  // Plain bools are enough, unlike the atomics for progress callbacks, because the continuation is
  // expected on the same thread that polls them.
  bool ran = false;
  bool onMain = false;
  client.Get(server.Url("/ok")).ContinueWith([&](const Engine::Task<HttpResponse>& t) {
    ran = true;
    onMain = Engine::MainThreadQueue::OnMainThread() && t.Result().statusCode == 200;
  });
  ASSERT_TRUE(NetTest::WaitFor([&] { return ran; }, [&] { Frame(); }));
  EXPECT_TRUE(onMain);
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
  // The echo route joins the X-Token header, a colon and the body, so one comparison covers both:
  // "t1" and {"a":1} come back as t1:{"a":1}.
  const HttpResponse r = Await(client.Post(server.Url("/echo"), R"({"a":1})", {{"X-Token", "t1"}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.body, R"(t1:{"a":1})");
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
  const HttpResponse followed = Await(client.Get(server.Url("/moved"), {}, true));
  EXPECT_EQ(followed.statusCode, 200);
  EXPECT_EQ(followed.body, "hello");
  // After a redirect the response names the address that finally answered, not the one requested.
  EXPECT_EQ(followed.effectiveUrl, server.Url("/ok"));

  const HttpResponse kept = Await(client.Get(server.Url("/moved"), {}, false));
  EXPECT_EQ(kept.statusCode, 302);
  // The unfollowed redirect is handed over as received, with the relative target the route set.
  EXPECT_EQ(kept.Header("Location"), "/ok");
}

TEST_F(HttpClientTest, StreamsTheBodyIntoAFileWithProgress) {
  const auto target = folder.path() / "big.bin";
  std::atomic<int> reports{0};
  // Starts at -1 so that "no report" cannot be mistaken for a report of 0 percent.
  std::atomic<int> lastPercentage{-1};
  HttpRequest request;
  request.url = server.Url("/big");
  request.destinationFile = target.string();
  request.onProgress = [&](const Engine::Net::TransferProgress& p) {
    ++reports;
    lastPercentage = p.Percentage();
  };
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_TRUE(r.IsSuccess());
  // The body went to the file, so the in-memory copy stays empty while bytesReceived still counts
  // all 65,539 bytes.
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(r.bytesReceived, static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(ReadAll(target), big);
  EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"big.bin"}) << "no temporary file left beside it";
  EXPECT_GE(reports.load(), 1);
  EXPECT_EQ(lastPercentage.load(), 100);
}

TEST_F(HttpClientTest, AnErrorAnswerLeavesAnExistingFileAlone) {
  const auto target = folder.path() / "kept.txt";
  // The temporary stream closes at the end of this statement, so "old" is on disk before the
  // request starts.
  std::ofstream(target) << "old";
  HttpRequest request;
  request.url = server.Url("/missing");
  request.destinationFile = target.string();
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.statusCode, 404);
  EXPECT_EQ(ReadAll(target), "old");
}

// However a download into a file breaks off, the destination keeps what it held before (or
// stays absent) and no temporary file is left beside it.
TEST_F(HttpClientTest, ABrokenDownloadLeavesTheDestinationAsItWas) {
  // Selects what the test itself must do to cause the break; Reset needs nothing, as the route
  // drops the connection.
  enum class Break { Reset, Stall, Cancel, TooLarge };
  struct Case {
    const char* name;
    const char* path;
    Break how;
    TransferError error;
  };
  const Case cases[] = {{"reset half-way", "/reset", Break::Reset, TransferError::Failed},
                        {"stalled", "/stall", Break::Stall, TransferError::TimedOut},
                        {"cancelled", "/stall", Break::Cancel, TransferError::Canceled},
                        {"endless", "/endless", Break::TooLarge, TransferError::TooLarge}};
  for (const Case& c : cases) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", over an existing file" : ", to a new file"));
      const auto dir = folder.path() / "downloads";
      // Each combination starts with an empty directory, so FilesIn() sees only what this round
      // left.
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      const auto target = dir / "file.bin";
      if (existing) std::ofstream(target) << "old";
      std::atomic<bool> started{false};
      HttpRequest request;
      request.url = server.Url(c.path);
      request.destinationFile = target.string();
      request.onProgress = [&](const Engine::Net::TransferProgress&) { started = true; };
      // Set for the stall case alone: the cancel case uses the same route, and a 200 ms timeout
      // could end it before Cancel() does.
      if (c.how == Break::Stall) request.stallTimeout = 200ms;
      // The limit is 307,200 bytes. Four chunks of 65,536 make 262,144 and fit; the fifth would
      // reach 327,680, so part of the body arrives before the limit ends the transfer.
      if (c.how == Break::TooLarge) request.maxBodyBytes = 300 * 1024;
      auto transfer = client.Send(request);
      if (c.how == Break::Cancel) {
        // Cancelling only after the first progress report ensures there is a partial download to
        // discard. No frames run during this wait.
        ASSERT_TRUE(NetTest::WaitFor([&] { return started.load(); }));
        transfer->Cancel();
      }
      const HttpResponse r = Await(transfer->Completion());
      EXPECT_EQ(r.error, c.error);
      EXPECT_TRUE(started.load()) << "part of the body had arrived";
      EXPECT_EQ(FilesIn(dir), existing ? std::vector<std::string>{"file.bin"} : std::vector<std::string>{});
      if (existing) {
        EXPECT_EQ(ReadAll(target), "old");
      }
    }
  }
}

// An endless or oversized body ends the transfer once it passes the limit, in memory and on disk.
TEST_F(HttpClientTest, ABodyPastItsLimitEndsTheTransfer) {
  // The expected limit is kept apart from the requested one because an empty `limit` means the
  // client's default applies.
  struct Case {
    const char* name;
    const char* path;
    std::optional<std::int64_t> limit;
    bool toFile;
    std::int64_t expectedLimit;
  };
  const Case cases[] = {
      {"endless, in memory, default limit", "/endless", std::nullopt, false, HttpRequest::DefaultMaxBodyBytes},
      {"endless, in memory", "/endless", 256 * 1024, false, 256 * 1024},
      {"endless, to a file", "/endless", 256 * 1024, true, 256 * 1024},
      {"announced length above the limit", "/big", 1000, false, 1000},
      {"announced length above the limit, to a file", "/big", 1000, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.url = server.Url(c.path);
    request.maxBodyBytes = c.limit;
    const auto target = folder.path() / "limited.bin";
    if (c.toFile) request.destinationFile = target.string();
    const HttpResponse r = Await(client.Send(request)->Completion());
    EXPECT_EQ(r.error, TransferError::TooLarge);
    // The status line came before the limit was passed, so the response keeps its 200 alongside
    // the transfer error.
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_LE(r.bytesReceived, c.expectedLimit);
    EXPECT_LE(static_cast<std::int64_t>(r.body.size()), c.expectedLimit);
    EXPECT_NE(r.errorMessage.find("limit of " + std::to_string(c.expectedLimit) + " bytes"), std::string::npos) << r.errorMessage;
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // A body just within its limit arrives whole.
  HttpRequest within;
  within.url = server.Url("/big");
  // Exactly the body's 65,539 bytes: the limit is inclusive, and only a larger body is refused.
  within.maxBodyBytes = static_cast<std::int64_t>(big.size());
  const HttpResponse r = Await(client.Send(within)->Completion());
  EXPECT_EQ(r.error, TransferError::None);
  EXPECT_EQ(r.body, big);
}

// An error answer's body stays in memory, so a file download's large limit does not apply to it.
TEST_F(HttpClientTest, AnErrorAnswerToADownloadIsHeldToTheMemoryLimit) {
  HttpRequest request;
  // No limit is set here, so the client has to choose one itself, and it must follow the 500
  // status rather than the presence of a destination file.
  request.url = server.Url("/endless-error");
  request.destinationFile = (folder.path() / "error.bin").string();
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.error, TransferError::TooLarge);
  EXPECT_EQ(r.statusCode, 500);
  EXPECT_LE(static_cast<std::int64_t>(r.body.size()), HttpRequest::DefaultMaxBodyBytes);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "error.bin"));
}

TEST_F(HttpClientTest, StallTimeoutEndsATransferThatStopsSending) {
  HttpRequest request;
  request.url = server.Url("/stall");
  request.stallTimeout = 200ms;
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.error, TransferError::TimedOut);
  EXPECT_EQ(r.statusCode, 200);
  // The route sends 1,000 of its announced 2,000 bytes; what arrived before the timeout stays
  // counted in the response.
  EXPECT_EQ(r.bytesReceived, 1000);
}

TEST_F(HttpClientTest, ASlowButSteadyTransferIsNeverTimedOut) {
  HttpRequest request;
  // The nine pauses add up to more than the 400 ms timeout, but each lasts only 60 ms. The
  // transfer completes only if the timeout measures silence between data, not total time.
  request.url = server.Url("/slow");
  request.stallTimeout = 400ms;  // far above the pause between chunks, far below the whole transfer
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.error, TransferError::None);
  EXPECT_EQ(r.body, std::string(1000, 's'));
}

TEST_F(HttpClientTest, CancelEndsARunningTransfer) {
  std::atomic<bool> started{false};
  HttpRequest request;
  request.url = server.Url("/stall");
  request.onProgress = [&](const Engine::Net::TransferProgress&) { started = true; };
  auto transfer = client.Send(request);
  // Waits until data has arrived, so that Cancel() meets a running transfer and not one still
  // being set up.
  ASSERT_TRUE(NetTest::WaitFor([&] { return started.load(); }));
  EXPECT_TRUE(transfer->IsBusy());
  transfer->Cancel();
  const HttpResponse r = Await(transfer->Completion());
  EXPECT_EQ(r.error, TransferError::Canceled);
  EXPECT_FALSE(transfer->IsBusy());
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsWhatIsRunning) {
  // A client of its own, since the fixture's client lives until the test is over.
  auto own = std::make_unique<HttpClient>();
  std::atomic<bool> started{false};
  HttpRequest request;
  request.url = server.Url("/stall");
  request.onProgress = [&](const Engine::Net::TransferProgress&) { started = true; };
  // The task is kept apart from the client: it must still complete, as Canceled, after the client
  // is gone.
  const auto task = own->Send(request)->Completion();
  ASSERT_TRUE(NetTest::WaitFor([&] { return started.load(); }));
  own.reset();
  EXPECT_EQ(Await(task).error, TransferError::Canceled);
}

TEST_F(HttpClientTest, UnreachableHostsAndForeignSchemesFail) {
  // Starting and stopping a server yields a port that was just free and now has no listener, so
  // connecting to it is refused.
  NetTest::LoopbackServer closed;
  closed.Start();
  const std::string closedUrl = closed.Url("/ok");
  closed.Stop();
  struct Case {
    std::string url;
    TransferError error;
  };
  // Only the first URL gets as far as a connection attempt; the file and ftp schemes and the empty
  // URL are rejected as bad requests.
  for (const Case& c : {Case{closedUrl, TransferError::ConnectFailed}, Case{"file:///etc/hostname", TransferError::BadRequest},
                        Case{"ftp://127.0.0.1/x", TransferError::BadRequest}, Case{"", TransferError::BadRequest}}) {
    SCOPED_TRACE(c.url);
    const HttpResponse r = Await(client.Get(c.url));
    EXPECT_EQ(r.error, c.error);
    EXPECT_FALSE(r.HasHttpResponse());
    EXPECT_FALSE(r.errorMessage.empty());
  }
}

TEST_F(HttpClientTest, AFullDiskIsReportedAsSuch) {
  HttpRequest request;
  request.url = server.Url("/big");
  // On Linux, writes to this device fail with ENOSPC, which produces the full-disk error without
  // filling a real disk.
  request.destinationFile = "/dev/full";
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.error, TransferError::DiskFull);
}

}  // namespace
