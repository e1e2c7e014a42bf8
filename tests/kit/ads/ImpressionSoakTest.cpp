// The impression queue under SIGKILL: the soak driver tracks impressions at a steady rate
// against the server emulator, which fails, delays and stalls a seeded share of the uploads;
// the driver is killed at seeded random moments and started again on the same data folder.
// At the end, with the faults cleared and the queue drained, the emulator's recorded traffic
// must hold every impression reported tracked, and more than once only those that were in
// flight at a kill.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BackendFixture.h"
#include "SoakChild.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint64_t Seed = 20261225;
constexpr int Kills = 55;

// What one run of the driver reported.
struct RunReport {
  std::set<std::string> tracked;
  std::string inFlight;  // the record whose upload had started and not ended; empty: none
  int failures = 0;
};

RunReport Summarize(const std::vector<std::string>& lines) {
  RunReport report;
  for (const std::string_view line : lines) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const auto word = line.substr(0, space);
    const std::string id(line.substr(space + 1));
    if (word == "tracked") report.tracked.insert(id);
    else if (word == "sending") report.inFlight = id;
    else if (word == "uploaded") report.inFlight.clear();
    else if (word == "failed") {
      // An answered failure: the emulator recorded nothing and the record waits for its retry.
      report.inFlight.clear();
      ++report.failures;
    }
  }
  return report;
}

class ImpressionSoakTest : public BackendTest::BackendFixture {
 protected:
  // Stalled answers hold a server thread until the emulator gives up on them.
  void Configure(Backend::ServerOptions& options) const override { options.threads = 32; }

  std::vector<std::string> DriverArgs(const std::string& run) const {
    return {"--data", data.path().string(), "--server", Url(""), "--run", run, "--interval-ms", "8", "--time-scale", "20"};
  }
  bool ClearFaults() {
    httplib::Client client("127.0.0.1", backend().server().port());
    const auto result = client.Delete("/faults");
    return result && result->status == 200;
  }

  BackendTest::TempFolder data;
};

TEST_F(ImpressionSoakTest, KilledAtRandomMomentsLosesNothingAndResendsOnlyWhatWasInFlight) {
  const nlohmann::json faults = nlohmann::json::array({
      {{"route", "/send-data/"}, {"stallAfterBytes", 4}, {"failShare", 0.25}, {"seed", Seed}, {"times", 40}},
      {{"route", "/send-data/"}, {"delayMs", 120}, {"failShare", 0.15}, {"seed", Seed + 1}},
      {{"route", "/send-data/"}, {"status", 500}, {"failShare", 0.2}, {"seed", Seed + 2}},
  });
  ASSERT_EQ(Post("/faults", faults.dump()).statusCode, 200);

  std::mt19937_64 random(Seed);
  std::uniform_int_distribution<int> afterReady(20, 450);  // ms of work before the kill
  std::uniform_int_distribution<int> atStart(0, 150);      // ms after the start, ready or not
  std::set<std::string> tracked;
  std::map<std::string, int> inFlightAtKill;
  int failures = 0;
  for (int kill = 0; kill < Kills; ++kill) {
    AdsTest::SoakChild driver(IMPRESSION_SOAK_DRIVER, DriverArgs("r" + std::to_string(kill)));
    if (random() % 8 == 0) {
      driver.ReadUntil(Clock::now() + milliseconds(atStart(random)));
    } else {
      ASSERT_TRUE(driver.WaitForLine("ready", Clock::now() + std::chrono::seconds(30))) << driver.output();
      driver.ReadUntil(Clock::now() + milliseconds(afterReady(random)));
    }
    driver.Kill();
    const auto report = Summarize(driver.Lines());
    tracked.insert(report.tracked.begin(), report.tracked.end());
    if (!report.inFlight.empty()) ++inFlightAtKill[report.inFlight];
    failures += report.failures;
  }

  ASSERT_TRUE(ClearFaults());
  AdsTest::SoakChild last(IMPRESSION_SOAK_DRIVER, {"--data", data.path().string(), "--server", Url(""), "--run", "last",
                                                   "--interval-ms", "0", "--until-empty", "--time-scale", "20", "--max-seconds", "60"});
  ASSERT_EQ(last.Wait(Clock::now() + std::chrono::seconds(90)), 0) << last.output();
  const auto lines = last.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("empty", 0), 0u) << last.output();

  std::map<std::string, int> received;
  for (const auto& row : Inspect("impressions")) {
    EXPECT_EQ(row["route"], "/send-data/ironsource/v1");
    EXPECT_EQ(row["body"]["app_id"], "com.copter.soak");
    ++received[row["body"].value("auction_id", std::string("(none)"))];
  }
  std::vector<std::string> lost;
  for (const auto& id : tracked) {
    if (!received.contains(id)) lost.push_back(id);
  }
  int duplicated = 0;
  std::vector<std::string> unexplained;
  for (const auto& [id, count] : received) {
    duplicated += count - 1;
    const auto found = inFlightAtKill.find(id);
    if (count - 1 > (found == inFlightAtKill.end() ? 0 : found->second)) unexplained.push_back(id + " x" + std::to_string(count));
  }
  int inFlightKills = 0;
  for (const auto& entry : inFlightAtKill) inFlightKills += entry.second;

  std::cout << "soak: " << tracked.size() << " impressions reported tracked, " << received.size() << " received, " << Kills
            << " kills (" << inFlightKills << " with an upload in flight), " << failures << " failed attempts, " << lost.size()
            << " lost, " << duplicated << " duplicated\n";
  RecordProperty("tracked", static_cast<int>(tracked.size()));
  RecordProperty("kills", Kills);
  RecordProperty("lost", static_cast<int>(lost.size()));
  RecordProperty("duplicated", duplicated);

  EXPECT_TRUE(lost.empty()) << lost.size() << " lost, the first " << lost.front();
  EXPECT_TRUE(unexplained.empty()) << unexplained.size() << " sent more often than they were in flight at a kill, the first "
                                   << unexplained.front();
  // The run did what it is for: traffic in most runs (however slow the machine), answered
  // failures and kills mid-upload.
  EXPECT_GE(tracked.size(), static_cast<std::size_t>(Kills));
  EXPECT_GT(failures, 0);
  EXPECT_GT(inFlightKills, 0);
}

}  // namespace
