// The impression tracker's timeline lines (tracked, uploading, failed, retried, uploaded) and
// the durability of each queue change, read back from the store's file as a killed app would.
#include "kit/ads/AdImpressionTracker.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BackendFixture.h"
#include "TrackerTestSupport.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/PrefsStore.h"
#include "kit/ads/ImpressionQueue.h"

namespace Vantorq::HyperCasual {
namespace {

// The texts of the "impression" milestones written while it lives, and any other first word seen.
class ImpressionLines {
 public:
  ImpressionLines()
      : token_(Engine::Milestones::Listen([this](const Engine::Milestone& m) {
          if (m.subsystem == "impression") lines_.push_back(m.text);
        })) {}
  ~ImpressionLines() { Engine::Milestones::Unlisten(token_); }
  ImpressionLines(const ImpressionLines&) = delete;
  ImpressionLines& operator=(const ImpressionLines&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;  // main thread only: the tracker writes there
  int token_;
};

class ImpressionTimelineTest : public BackendTest::BackendFixture {
 protected:
  AdImpressionTracker* NewTracker() {
    auto* tracker = AdImpressionTracker::Create(nullptr, AdsTest::ServicesFor(Url(""), calls));
    tracker->Initialize();
    return tracker;
  }
  bool Idle(const AdImpressionTracker* tracker) const { return tracker->impressionList.empty() && !tracker->impressionSending; }
  // The queue as a process opening the store's file now would find it.
  std::string QueueOnDisk() {
    const Engine::PrefsStore reader(engine.runtime().prefs().file());
    return reader.GetString(ImpressionQueue::Key, "(none)");
  }
  static ImpressionRecord Record(const std::string& auction) { return ImpressionRecord{{"auction_id", auction}}; }

  AdsTest::RecordedCalls calls;
  AdsTest::TrackerRuntime engine;
};

TEST_F(ImpressionTimelineTest, ShowsTrackedRetriedAndUploaded) {
  ASSERT_EQ(Post("/faults", R"([{"route":"/send-data/","status":500,"times":2}])").statusCode, 200);
  ImpressionLines timeline;
  auto* tracker = NewTracker();
  tracker->TrackImpression(Record("a"), "IronSource", 0.05);
  for (int failures = 1; failures <= 2; ++failures) {
    ASSERT_TRUE(engine.PumpUntil([&] { return tracker->failCount == static_cast<float>(failures); }));
    engine.Frame(static_cast<float>(failures * failures * failures));
  }
  ASSERT_TRUE(engine.PumpUntil([&] { return Idle(tracker); }));

  const std::vector<std::string> expected{
      "tracker ready: lifetime revenue 0 USD, 0 waiting",
      "tracked IronSource 0.05 USD, 1 waiting",
      "uploading, 1 waiting",
      "upload failed (status 500), next try in 1 s",
      "retried after 1 failure, 1 waiting",
      "upload failed (status 500), next try in 8 s",
      "retried after 2 failures, 1 waiting",
      "uploaded, 0 waiting",
  };
  EXPECT_EQ(timeline.lines(), expected);
}

TEST_F(ImpressionTimelineTest, AnUnreachableServerIsNamedInTheFailureLine) {
  ImpressionLines timeline;
  // A port bound a moment ago and released without listening: connections are refused.
  const int port = [] {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(socket);
    return bound ? static_cast<int>(ntohs(address.sin_port)) : 0;
  }();
  ASSERT_NE(port, 0);
  auto* tracker = AdImpressionTracker::Create(nullptr, AdsTest::ServicesFor("http://127.0.0.1:" + std::to_string(port), calls));
  tracker->Initialize();
  tracker->TrackImpression(Record("a"), "IronSource", std::nullopt);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->failCount == 1.0f; }));
  ASSERT_GE(timeline.lines().size(), 4u);
  EXPECT_EQ(timeline.lines()[1], "tracked IronSource no revenue, 1 waiting");
  EXPECT_EQ(timeline.lines()[3], "upload failed (server unreachable), next try in 1 s");
}

TEST_F(ImpressionTimelineTest, EveryQueueChangeIsOnDiskBeforeTheNextFrame) {
  // Uploads wait for a slow answer, so the queue can be read while a record is in flight.
  ASSERT_EQ(Post("/faults", R"([{"route":"/send-data/","delayMs":300}])").statusCode, 200);
  auto* tracker = NewTracker();
  tracker->TrackImpression(Record("a"), "IronSource", 0.0);
  tracker->TrackImpression(Record("b"), "IronSource", 0.0);
  const auto onDisk = nlohmann::json::parse(QueueOnDisk());
  ASSERT_EQ(onDisk.size(), 2u);
  EXPECT_EQ(onDisk[0]["auction_id"], "a");
  EXPECT_EQ(onDisk[1]["auction_id"], "b");

  // Once the first answer is in, only the second record may come back after a kill.
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.size() == 1u; }));
  const auto afterFirst = nlohmann::json::parse(QueueOnDisk());
  ASSERT_EQ(afterFirst.size(), 1u);
  EXPECT_EQ(afterFirst[0]["auction_id"], "b");

  ASSERT_TRUE(engine.PumpUntil([&] { return Idle(tracker); }));
  EXPECT_EQ(QueueOnDisk(), "(none)");
}

}  // namespace
}  // namespace Vantorq::HyperCasual
