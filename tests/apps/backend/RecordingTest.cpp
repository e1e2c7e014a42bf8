// The recording: kept across a restart, capped per table, cleared per table, and unharmed by
// bodies that are anything but the expected JSON.
#include <gtest/gtest.h>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;
using nlohmann::json;

// Sends requests to a backend and reads its tables back through Inspect, which lists the oldest
// row first. The tests of the restart and of the cap start RunningBackend themselves, because they
// choose the database file and the options; the others use the fixture. The body below is a
// complete upload that the server accepts, so each post of it adds one impression row.
const std::string Impression = R"({"app_id": "com.example.host", "event_timestamp": "1700000000"})";

// Sets only the data folder and the database file, so a test can change further options before it
// starts the backend with them.
Backend::ServerOptions TestOptions(const std::filesystem::path& db) {
  Backend::ServerOptions options;
  options.dataDir = BackendTest::TestDataDir();
  options.dbFile = db;
  return options;
}

TEST(Recording, SurvivesARestartOnTheSameFile) {
  BackendTest::TempFolder folder;
  // Nothing here creates the folder "nested", so starting on this path also needs the missing
  // parent made.
  const auto db = folder.path() / "nested" / "recording.sqlite";
  {
    // The inner scope ends this backend before the second one opens the same file.
    BackendTest::RunningBackend first(TestOptions(db));
    ASSERT_EQ(first.Post("/send-data/ironsource/v1", Impression).statusCode, 200);
    ASSERT_EQ(first.Get("/click/com.example.alpha.banner").statusCode, 302);
  }
  BackendTest::RunningBackend second(TestOptions(db));
  const json impressions = second.Inspect("impressions");
  ASSERT_EQ(impressions.size(), 1u);
  EXPECT_EQ(impressions[0]["body"]["app_id"], "com.example.host");
  EXPECT_EQ(second.Inspect("clicks").size(), 1u);
  ASSERT_EQ(second.Post("/send-data/ironsource/v1", Impression).statusCode, 200);
  const json both = second.Inspect("impressions");
  ASSERT_EQ(both.size(), 2u);
  // Ids keep growing over the restart, so a new row cannot be mistaken for an older one.
  EXPECT_LT(both[0]["id"].get<int>(), both[1]["id"].get<int>());
  // The second equal upload gets count 2, so counting goes on from the stored rows instead of
  // beginning at 1 in the new process.
  EXPECT_EQ(both[1]["count"], 2);
}

TEST(Recording, DropsTheOldestRowsPastTheCap) {
  BackendTest::TempFolder folder;
  auto options = TestOptions(folder.path() / "recording.sqlite");
  options.maxRowsPerTable = 3;
  BackendTest::RunningBackend backend(options);
  for (int i = 0; i < 5; ++i) {
    // These bodies lack the required members and are refused, but they are recorded all the same,
    // which is enough to fill the table.
    ASSERT_EQ(backend.Post("/api/queue", "{\"n\": " + std::to_string(i) + "}").statusCode, 400);
  }
  const json queue = backend.Inspect("queue");
  ASSERT_EQ(queue.size(), 3u);
  // Five rows with n from 0 to 4 and a cap of 3 leave 2, 3 and 4.
  EXPECT_EQ(queue[0]["body"]["n"], 2);
  EXPECT_EQ(queue[2]["body"]["n"], 4);
}

class RecordingRoutesTest : public BackendTest::TestDataFixture {};

TEST_F(RecordingRoutesTest, DeleteClearsOnlyThatTable) {
  ASSERT_EQ(Post("/send-data/v1", Impression).statusCode, 200);
  ASSERT_EQ(Get("/click/com.example.alpha.banner").statusCode, 302);
  EXPECT_TRUE(Clear("impressions"));
  EXPECT_TRUE(Inspect("impressions").empty());
  EXPECT_EQ(Inspect("clicks").size(), 1u);
  ASSERT_EQ(Post("/send-data/v1", Impression).statusCode, 200);
  // The count begins at 1 again, so clearing the table also forgets the earlier upload.
  EXPECT_EQ(Inspect("impressions")[0]["count"], 1);
}

TEST_F(RecordingRoutesTest, MalformedBodiesNeverHurtTheServer) {
  // Balanced brackets nested 100000 deep: code that recurses once per level could run out of stack
  // on them.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Besides wrong types and cut-off text the list has numbers out of range, bytes that are not
  // UTF-8 and a lone surrogate escape. The body with a zero byte is built with its length of 10,
  // since a plain literal would end at that byte.
  const std::vector<std::string> bodies{
      "",
      "not json",
      "[]",
      "[1, 2, 3]",
      "null",
      "12",
      "\"text\"",
      "{\"app_id\": 1e99999, \"event_timestamp\": 123}",
      "{\"app_id\": \"a\", \"event_timestamp\": \"1\", \"n\": 123456789012345678901234567890}",
      "{\"app_id\": \"a\", \"event_timestamp\": \"1\", \"n\": -1e400}",
      deep,
      std::string(5000, '{'),
      "{\"app_id\": \"\xff\xfe\", \"event_timestamp\": \"1\"}",
      "{\"idfa\": \"\xc3\x28\"}",
      std::string("{\"a\":\0\"b\"}", 10),
      "{\"app_id\": \"a\", \"event_timestamp\": \"1\", \"x\": \"\\ud800\"}",
  };
  for (const char* route : {"/api/queue", "/api/event", "/send-data/ironsource/v1", "/faults"}) {
    for (const auto& body : bodies) {
      // The trace shows 60 characters at most, because the nested body alone is 200000 long.
      SCOPED_TRACE(std::string(route) + " " + body.substr(0, 60));
      const auto response = Post(route, body);
      EXPECT_GE(response.statusCode, 200);
      // Refusing a body with a 4xx status is fine; only a server error fails.
      EXPECT_LT(response.statusCode, 500);
    }
  }
  // Only the record with an integer too large for 64 bits is valid (it reads as a float);
  // numbers out of a double's range are no JSON the server accepts.
  const json impressions = Inspect("impressions");
  ASSERT_EQ(impressions.size(), 1u);
  // The value is about 1.2e29, while unsigned 64-bit integers end near 1.8e19.
  EXPECT_TRUE(impressions[0]["body"]["n"].is_number_float());
  // Bodies that are not UTF-8 come back as text with replacement characters.
  const json queue = Inspect("queue");
  // The queue has a row for each body, refused or not, whereas refused impression uploads left
  // none.
  EXPECT_EQ(queue.size(), bodies.size());
  EXPECT_EQ(Get("/").statusCode, 200);
  EXPECT_EQ(Get("/probe").statusCode, 204);
}

}  // namespace
