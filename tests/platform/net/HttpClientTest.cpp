// Engine::Net::HttpClient against a real HTTP server on loopback.
#include "net/HttpClient.h"

#include <gtest/gtest.h>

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
    s.Get("/big", [this](const httplib::Request&, httplib::Response& res) { res.set_content(big, "application/octet-stream"); });
    server.AddStallingRoute("/stall");
    // Ten small chunks with pauses between them.
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= 10 * 100) {
          sink.done();
          return true;
        }
        if (offset > 0 && !server.Hold(60ms)) return false;
        const std::string chunk(100, 's');
        sink.write(chunk.data(), chunk.size());
        return true;
      });
    });
    server.Start();
  }

  HttpResponse Await(const Engine::Task<HttpResponse>& task) {
    EXPECT_TRUE(NetTest::WaitFor([&] { return task.IsCompleted(); }, [&] { Frame(); }));
    return task.Result();
  }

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
  for (const Case& c : {Case{"/ok", 200, "hello"}, Case{"/missing", 404, "not here"}, Case{"/unavailable", 503, "later"}}) {
    SCOPED_TRACE(c.path);
    const HttpResponse r = Await(client.Get(server.Url(c.path)));
    EXPECT_EQ(r.error, TransferError::None);
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.IsSuccess(), c.status == 200);
  }
  const HttpResponse ok = Await(client.Get(server.Url("/ok")));
  EXPECT_EQ(ok.Header("x-answer"), "42");
  EXPECT_FALSE(ok.Header("X-Missing").has_value());
}

TEST_F(HttpClientTest, ContinuationsRunOnTheMainThread) {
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
  const HttpResponse r = Await(client.Post(server.Url("/echo"), R"({"a":1})", {{"X-Token", "t1"}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.body, R"(t1:{"a":1})");
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
  const HttpResponse followed = Await(client.Get(server.Url("/moved"), {}, true));
  EXPECT_EQ(followed.statusCode, 200);
  EXPECT_EQ(followed.body, "hello");
  EXPECT_EQ(followed.effectiveUrl, server.Url("/ok"));

  const HttpResponse kept = Await(client.Get(server.Url("/moved"), {}, false));
  EXPECT_EQ(kept.statusCode, 302);
  EXPECT_EQ(kept.Header("Location"), "/ok");
}

TEST_F(HttpClientTest, StreamsTheBodyIntoAFileWithProgress) {
  const auto target = folder.path() / "big.bin";
  std::atomic<int> reports{0};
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
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(r.bytesReceived, static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(ReadAll(target), big);
  EXPECT_GE(reports.load(), 1);
  EXPECT_EQ(lastPercentage.load(), 100);
}

TEST_F(HttpClientTest, AnErrorAnswerLeavesAnExistingFileAlone) {
  const auto target = folder.path() / "kept.txt";
  std::ofstream(target) << "old";
  HttpRequest request;
  request.url = server.Url("/missing");
  request.destinationFile = target.string();
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.statusCode, 404);
  EXPECT_EQ(ReadAll(target), "old");
}

TEST_F(HttpClientTest, StallTimeoutEndsATransferThatStopsSending) {
  HttpRequest request;
  request.url = server.Url("/stall");
  request.stallTimeout = 200ms;
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.error, TransferError::TimedOut);
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.bytesReceived, 1000);
}

TEST_F(HttpClientTest, ASlowButSteadyTransferIsNeverTimedOut) {
  HttpRequest request;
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
  ASSERT_TRUE(NetTest::WaitFor([&] { return started.load(); }));
  EXPECT_TRUE(transfer->IsBusy());
  transfer->Cancel();
  const HttpResponse r = Await(transfer->Completion());
  EXPECT_EQ(r.error, TransferError::Canceled);
  EXPECT_FALSE(transfer->IsBusy());
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsWhatIsRunning) {
  auto own = std::make_unique<HttpClient>();
  std::atomic<bool> started{false};
  HttpRequest request;
  request.url = server.Url("/stall");
  request.onProgress = [&](const Engine::Net::TransferProgress&) { started = true; };
  const auto task = own->Send(request)->Completion();
  ASSERT_TRUE(NetTest::WaitFor([&] { return started.load(); }));
  own.reset();
  EXPECT_EQ(Await(task).error, TransferError::Canceled);
}

TEST_F(HttpClientTest, UnreachableHostsAndForeignSchemesFail) {
  NetTest::LoopbackServer closed;
  closed.Start();
  const std::string closedUrl = closed.Url("/ok");
  closed.Stop();
  struct Case {
    std::string url;
    TransferError error;
  };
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
  request.destinationFile = "/dev/full";
  const HttpResponse r = Await(client.Send(request)->Completion());
  EXPECT_EQ(r.error, TransferError::DiskFull);
}

}  // namespace
