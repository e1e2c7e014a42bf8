// The stored impression queue when its text is damaged: readable records stay queued and reach
// the server emulator, the rest is kept under a key of its own, logged once, never overwritten.
#include "kit/ads/ImpressionQueue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "TrackerTestSupport.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/PrefsStore.h"

namespace Vantorq::HyperCasual {
namespace {

using Engine::PlayerPrefs;

// A stored record the emulator accepts.
std::string Stored(const std::string& auction) {
  // The id is pasted in without escaping, so it must hold no quotes or backslashes.
  return R"({"auction_id":")" + auction + R"(","app_id":"com.copter.test","event_timestamp":"1","ad_mediation":"IronSource"})";
}

std::vector<std::string> Auctions(const std::vector<ImpressionRecord>& records) {
  std::vector<std::string> ids;
  // A record without an id appears as "?" instead of vanishing, so the comparison still notices
  // it.
  for (const auto& r : records) ids.push_back(r.value("auction_id", std::string("?")));
  return ids;
}

enum class Logged { Nothing, Error, Warning };

struct CorruptCase {
  const char* name;
  std::string stored;
  std::vector<std::string> kept;         // auction ids, in queue order
  std::optional<std::string> setAside;   // the text kept apart; none: nothing
  Logged logged;
};

// Runs one damaged text through the whole life of the queue: a first load, a restart on the same
// store, then a tracker that uploads what was kept to the emulator.
class CorruptStoredQueue : public BackendTest::BackendFixture, public ::testing::WithParamInterface<CorruptCase> {
 protected:
  // Declared before the engine, so it is destroyed after it and outlives the tracker that was
  // given it.
  AdsTest::RecordedCalls calls;
  AdsTest::TrackerRuntime engine;
};

TEST_P(CorruptStoredQueue, KeepsTheReadableRecordsAndSetsAsideTheRestOnce) {
  const auto& c = GetParam();
  PlayerPrefs::SetString(ImpressionQueue::Key, c.stored);
  PlayerPrefs::Save();
  {
    Engine::ScopedLogCapture log;
    // Load both returns the readable records and repairs the store; the checks after the restart
    // depend on that repair.
    EXPECT_EQ(Auctions(ImpressionQueue::Load()), c.kept);
    const auto errors = log->Messages(Engine::LogType::Error);
    const auto warnings = log->Messages(Engine::LogType::Warning);
    EXPECT_EQ(errors.size(), c.logged == Logged::Error ? 1u : 0u);
    EXPECT_EQ(warnings.size(), c.logged == Logged::Warning ? 1u : 0u);
    if (c.logged == Logged::Error) {
      // Stops the test before errors[0] is read from an empty list.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].rfind("AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression list :: ", 0), 0u) << errors[0];
    }
  }
  EXPECT_EQ(PlayerPrefs::HasKey(ImpressionQueue::SetAsideKey), c.setAside.has_value());
  if (c.setAside) {
    EXPECT_EQ(PlayerPrefs::GetString(ImpressionQueue::SetAsideKey), *c.setAside);
  }

  // What was kept and set aside is on disk: a new run reads a clean queue and logs nothing.
  engine.Restart();
  // The fallback covers a queue that kept nothing: its key is removed rather than stored as an
  // empty list.
  const auto again = ImpressionQueue::Read(PlayerPrefs::GetString(ImpressionQueue::Key, "[]"));
  EXPECT_EQ(Auctions(again.records), c.kept);
  EXPECT_FALSE(again.unreadable.has_value());
  if (c.setAside) {
    EXPECT_EQ(PlayerPrefs::GetString(ImpressionQueue::SetAsideKey), *c.setAside);
  }
  {
    Engine::ScopedLogCapture log;
    auto* tracker = AdImpressionTracker::Create(nullptr, AdsTest::ServicesFor(Url(""), calls));
    tracker->Initialize();
    EXPECT_EQ(Auctions(tracker->impressionList), c.kept);
    // Both conditions are needed: the list and the upload in flight are separate state, and the
    // tracker is done only when neither is left.
    ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
    EXPECT_TRUE(log->Messages(Engine::LogType::Error).empty());
    EXPECT_TRUE(log->Messages(Engine::LogType::Warning).empty());
  }
  // A second key would mean that the later load had found damage again and set it aside twice.
  EXPECT_FALSE(PlayerPrefs::HasKey(std::string(ImpressionQueue::SetAsideKey) + "_2"));
  if (c.setAside) {
    EXPECT_EQ(PlayerPrefs::GetString(ImpressionQueue::SetAsideKey), *c.setAside);
  }

  std::vector<std::string> uploaded;
  for (const auto& row : Inspect("impressions")) uploaded.push_back(row["body"].value("auction_id", std::string("?")));
  // Compares order as well as content: the emulator must receive the records in queue order, each
  // once.
  EXPECT_EQ(uploaded, c.kept);
}

// 100,001 opening brackets and no closing one. A parser that recursed for each level could run out
// of stack here.
const std::string Deep = "[" + std::string(100000, '[');

// Text that is not JSON is an error and is set aside whole, including the records that were saved
// from it. Valid JSON of the wrong shape is a warning: a top-level value other than a list is set
// aside whole, even an object that looks like a record, while from a list only the elements that
// are no records are collected into a new list. Empty text is logged as an error but leaves
// nothing to set aside.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptStoredQueue,
    ::testing::Values(
        CorruptCase{"Readable", "[" + Stored("a") + "," + Stored("b") + "]", {"a", "b"}, std::nullopt, Logged::Nothing},
        CorruptCase{"EmptyList", "[]", {}, std::nullopt, Logged::Nothing},
        CorruptCase{"NotJson", "not json", {}, "not json", Logged::Error},
        CorruptCase{"EmptyText", "", {}, std::nullopt, Logged::Error},
        CorruptCase{"CutShort", "[" + Stored("a") + "," + Stored("b") + R"(,{"auction_id":"c)", {"a", "b"},
                    "[" + Stored("a") + "," + Stored("b") + R"(,{"auction_id":"c)", Logged::Error},
        CorruptCase{"GarbageAfterARecord", "[" + Stored("a") + ",\x01\x02]", {"a"}, "[" + Stored("a") + ",\x01\x02]", Logged::Error},
        CorruptCase{"InvalidUtf8InARecord", "[" + Stored("a") + R"(,{"auction_id":")" + "\xff\xfe" + "\"}]", {"a"},
                    "[" + Stored("a") + R"(,{"auction_id":")" + "\xff\xfe" + "\"}]", Logged::Error},
        CorruptCase{"NestedTooDeep", Deep, {}, Deep, Logged::Error},
        CorruptCase{"AnObject", Stored("a"), {}, Stored("a"), Logged::Warning},
        CorruptCase{"ANumber", "42", {}, "42", Logged::Warning},
        CorruptCase{"ElementsThatAreNoRecords", "[1," + Stored("a") + R"(,"text",[2,{"x":1}],null,)" + Stored("b") + "]", {"a", "b"},
                    R"([1,"text",[2,{"x":1}],null])", Logged::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

// Record b is complete in the text, but it follows the stray brace, and reading ends at the first
// damage.
TEST(ImpressionQueueRead, ElementsAfterDamageAreNotGuessed) {
  const auto reading = ImpressionQueue::Read("[" + Stored("a") + ",}" + Stored("b") + "]");
  EXPECT_EQ(Auctions(reading.records), std::vector<std::string>{"a"});
  EXPECT_TRUE(reading.notJson);
  ASSERT_TRUE(reading.unreadable.has_value());
}

TEST(ImpressionQueueRead, RecordsKeepTheirMembersInOrder) {
  const auto reading = ImpressionQueue::Read(R"([{"z":"1","a":2,"m":null}])");
  ASSERT_EQ(reading.records.size(), 1u);
  // The input order z, a, m is deliberately not alphabetical: a JSON type that sorts its keys
  // would give a, m, z. The number and the null must also come back unchanged.
  EXPECT_EQ(ImpressionQueue::Serialize(reading.records[0]), R"({"z":"1","a":2,"m":null})");
  EXPECT_FALSE(reading.unreadable.has_value());
}

// Needs only the runtime with its preferences store, since nothing is uploaded here.
class SetAsideKeys : public ::testing::Test {
 protected:
  AdsTest::TrackerRuntime engine;
};

TEST_F(SetAsideKeys, EarlierSetAsideTextIsNeverOverwritten) {
  PlayerPrefs::SetString(ImpressionQueue::SetAsideKey, "earlier");
  PlayerPrefs::SetString(std::string(ImpressionQueue::SetAsideKey) + "_2", "earlier still");
  // With the plain key and "_2" taken, the first damage goes to "_3" and the second to "_4": each
  // load takes the next free suffix.
  for (const char* damaged : {"first damage", "second damage"}) {
    PlayerPrefs::SetString(ImpressionQueue::Key, damaged);
    Engine::ScopedLogCapture quiet;
    EXPECT_TRUE(ImpressionQueue::Load().empty());
  }
  EXPECT_EQ(PlayerPrefs::GetString(ImpressionQueue::SetAsideKey), "earlier");
  EXPECT_EQ(PlayerPrefs::GetString(std::string(ImpressionQueue::SetAsideKey) + "_2"), "earlier still");
  EXPECT_EQ(PlayerPrefs::GetString(std::string(ImpressionQueue::SetAsideKey) + "_3"), "first damage");
  EXPECT_EQ(PlayerPrefs::GetString(std::string(ImpressionQueue::SetAsideKey) + "_4"), "second damage");
  // Nothing readable was left, so the queue's own key is gone and the next load starts empty.
  EXPECT_FALSE(PlayerPrefs::HasKey(ImpressionQueue::Key));
}

}  // namespace
}  // namespace Vantorq::HyperCasual
