// Faults injected per route: status, times, seeded share, delay, stall, drop, and the /faults API.
#include <gtest/gtest.h>

#include <fstream>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;
using Engine::Net::TransferError;
using nlohmann::json;

// Sets faults and watches how the routes then answer. `SetFaults` posts a new set, which replaces
// the previous one, and `ProbePattern` turns a run of /probe answers into text, '.' for the normal
// 204 and 'x' for anything else, so that schedules compare as strings. The delay and stall tests
// use a client with a short stall timeout, because those answers would otherwise hold the test up.
// The final test loads the faults from a file when the server is constructed.
class FaultInjectionTest : public BackendTest::TestDataFixture {
 protected:
  void SetFaults(const json& faults) {
    const auto response = Post("/faults", faults.dump());
    // A failed ASSERT leaves only this helper; the calling test goes on with the old faults.
    ASSERT_EQ(response.statusCode, 200) << response.body;
  }
  std::string ProbePattern(int requests) {
    std::string pattern;
    for (int i = 0; i < requests; ++i) pattern += Get("/probe").statusCode == 204 ? '.' : 'x';
    return pattern;
  }
};

TEST_F(FaultInjectionTest, StatusReplacesTheAnswerForTheFirstTimes) {
  SetFaults({{"route", "/probe"}, {"status", 503}, {"times", 2}});
  // With "times" at 2 the first two requests get 503 and the later ones reach the real handler.
  EXPECT_EQ(ProbePattern(4), "xx..");
  const auto fault = Get("/faults");
  // The listing shows the configured count, not what is left of it: it is still 2 after both were
  // used. A single posted object is listed as an array of one.
  EXPECT_EQ(ParsedBody(fault)[0]["times"], 2);
}

TEST_F(FaultInjectionTest, PrefixRoutesMatchEverythingBelowThem) {
  // The closing slash makes the route a prefix, whereas "/probe" names one path.
  SetFaults({{"route", "/content/"}, {"status", 500}});
  EXPECT_EQ(Get("/content/alpha/page.html").statusCode, 500);
  EXPECT_EQ(Get("/content/misc/notes.txt").statusCode, 500);
  EXPECT_EQ(Get("/probe").statusCode, 204);
  EXPECT_EQ(Get("/remote-config/com.example.host").statusCode, 200);
}

TEST_F(FaultInjectionTest, ShareFollowsTheSeedAndRepeats) {
  // Half of the requests should fail, and the seed decides which, so the same 40 requests must
  // give the same pattern each time.
  const json fault{{"route", "/probe"}, {"status", 500}, {"failShare", 0.5}, {"seed", 7}};
  SetFaults(fault);
  const std::string first = ProbePattern(40);
  SetFaults(fault);  // replacing the set restarts its random stream
  EXPECT_EQ(ProbePattern(40), first);
  EXPECT_NE(first.find('x'), std::string::npos);
  EXPECT_NE(first.find('.'), std::string::npos);
  json other = fault;
  other["seed"] = 8;
  SetFaults(other);
  EXPECT_NE(ProbePattern(40), first);
  // A share of zero leaves the fault in place but never applies it.
  SetFaults({{"route", "/probe"}, {"status", 500}, {"failShare", 0.0}});
  EXPECT_EQ(ProbePattern(5), ".....");
}

TEST_F(FaultInjectionTest, DelayHoldsTheAnswerBack) {
  SetFaults({{"route", "/probe"}, {"delayMs", 20000}});
  Engine::Net::HttpRequest request;
  request.url = Url("/probe");
  // Far below the 20-second delay, so the client gives up first.
  request.stallTimeout = std::chrono::milliseconds(300);
  Engine::Net::HttpClient client;
  const auto held = BackendTest::Fetch(client, request);
  EXPECT_EQ(held.error, TransferError::TimedOut);
  // Zero because not even the headers came before the timeout.
  EXPECT_EQ(held.statusCode, 0);
  EXPECT_EQ(Get("/remote-config/com.example.host").statusCode, 200);  // other routes go on
  // The fixture then stops the server while the delayed answer still waits.
}

TEST_F(FaultInjectionTest, StallSendsHeadersAndPartOfTheBody) {
  // Unlike a delay, a stall lets the status through: the client sees 200 and ten body bytes, then
  // nothing until it times out.
  SetFaults({{"route", "/remote-config/com.example.host"}, {"stallAfterBytes", 10}});
  Engine::Net::HttpRequest request;
  request.url = Url("/remote-config/com.example.host");
  request.stallTimeout = std::chrono::milliseconds(300);
  Engine::Net::HttpClient client;
  const auto stalled = BackendTest::Fetch(client, request);
  EXPECT_EQ(stalled.error, TransferError::TimedOut);
  EXPECT_EQ(stalled.statusCode, 200);
  EXPECT_EQ(stalled.bytesReceived, 10);
}

TEST_F(FaultInjectionTest, DropClosesTheConnectionPartWay) {
  // Status and drop combine: the client gets the 503 and seven bytes of its body before the
  // connection closes.
  SetFaults({{"route", "/api/queue"}, {"status", 503}, {"dropAfterBytes", 7}});
  const auto dropped = Post("/api/queue", "{}");
  EXPECT_NE(dropped.error, TransferError::None);
  EXPECT_EQ(dropped.statusCode, 503);
  EXPECT_EQ(dropped.bytesReceived, 7);
  EXPECT_TRUE(Inspect("queue").empty());  // the real handler never ran
}

TEST_F(FaultInjectionTest, BadFaultsAreRefusedNamingTheMember) {
  // Pairs a bad fault with the text its error must contain. Routes start with a slash, delays are
  // whole numbers of zero or more, and a share is at most 1. "fault 1" counts from zero: the first
  // element of that array is valid and the second, 3, is not.
  const std::vector<std::pair<json, std::string>> cases{
      {{{"status", 503}}, "route"},
      {{{"route", 5}}, "route"},
      {{{"route", "probe"}}, "route"},
      {{{"route", "/probe"}, {"status", 700}}, "status"},
      {{{"route", "/probe"}, {"status", "503"}}, "status"},
      {{{"route", "/probe"}, {"delayMs", -1}}, "delayMs"},
      {{{"route", "/probe"}, {"delayMs", 1.5}}, "delayMs"},
      {{{"route", "/probe"}, {"stallAfterBytes", -3}}, "stallAfterBytes"},
      {{{"route", "/probe"}, {"dropAfterBytes", "x"}}, "dropAfterBytes"},
      {{{"route", "/probe"}, {"failShare", 1.5}}, "failShare"},
      {{{"route", "/probe"}, {"seed", -1}}, "seed"},
      {{{"route", "/probe"}, {"times", -1}}, "times"},
      {{{"route", "/probe"}, {"colour", "red"}}, "colour"},
      {json::array({json{{"route", "/probe"}}, 3}), "fault 1"},
  };
  // A valid set goes in first, so the size check at the end can show that no refusal disturbed it.
  SetFaults({{"route", "/probe"}, {"status", 500}});
  for (const auto& [fault, member] : cases) {
    SCOPED_TRACE(fault.dump());
    const auto response = Post("/faults", fault.dump());
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_NE(ParsedBody(response).value("error", "").find(member), std::string::npos) << response.body;
  }
  EXPECT_EQ(Post("/faults", "{").statusCode, 400);
  EXPECT_EQ(ParsedBody(Get("/faults")).size(), 1u);  // a refused set leaves the current one
}

TEST_F(FaultInjectionTest, FaultsRouteItselfStaysReachable) {
  // "/" is a prefix of every path, yet /faults must be exempt, or the set could not be read or
  // cleared over HTTP.
  SetFaults({{"route", "/"}, {"status", 503}});
  EXPECT_EQ(Get("/probe").statusCode, 503);
  EXPECT_EQ(ParsedBody(Get("/faults")).size(), 1u);
  httplib::Client client("127.0.0.1", backend().server().port());
  const auto cleared = client.Delete("/faults");
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->status, 200);
  EXPECT_EQ(ParsedBody(Get("/faults")), json::array());
  EXPECT_EQ(Get("/probe").statusCode, 204);
}

TEST(FaultsFile, AppliesFromTheStartAndRefusesBadFiles) {
  BackendTest::TempFolder folder;
  const auto file = folder.path() / "faults.json";
  std::ofstream(file) << R"([{"route": "/probe", "status": 502, "times": 1}])";
  Backend::ServerOptions options;
  options.dataDir = BackendTest::TestDataDir();
  options.faultsFile = file;
  {
    // The inner block ends this server before the file is rewritten.
    BackendTest::RunningBackend backend(options);
    EXPECT_EQ(backend.Get("/probe").statusCode, 502);
    EXPECT_EQ(backend.Get("/probe").statusCode, 204);
  }
  // Opening the file again truncates it, so this object replaces the earlier list.
  std::ofstream(file) << R"({"route": "/probe", "failShare": "half"})";
  options.dbFile = folder.path() / "other.sqlite";
  try {
    // The file is read during construction, so the error comes without a call to Start().
    Backend::Server server(options);
    FAIL() << "a bad faults file was accepted";
  } catch (const Backend::ServerError& error) {
    EXPECT_NE(std::string(error.what()).find("failShare"), std::string::npos) << error.what();
  }
}

}  // namespace
