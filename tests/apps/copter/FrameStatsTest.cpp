// Frame-time statistics of a headless run: nearest-rank percentiles, the worst frame and when
// it came, the frames over each budget, and the summary lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FrameStats.h"

namespace {

using CopterApp::FrameStats;

// Feeds made-up frame times to a fresh FrameStats through Add, then checks what Summarize and
// LoadingLine make of them. Add takes a frame number, a time in the run and a duration in
// milliseconds. Two tests run tables of cases, one looks at the order of arrival, and one at
// durations that no clock should give. The expected values are worked out by hand from the rank or
// the budget.
TEST(FrameStats, PercentilesWorstFrameAndBudgetCounts) {
  struct Case {
    const char* what;
    std::vector<double> ms;
    double p50, p99, worst;
    int worstFrame;
    std::size_t over8, over16;
  };
  std::vector<double> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i * 0.25);  // 0.25 .. 25 ms
  // The hundred frames show the ranks: the 50th value is 50 * 0.25 = 12.5 and the 99th is 24.75.
  // Value 32 is exactly 8.0 and does not count, so values 33 to 100 make 68; 67 * 0.25 = 16.75 is
  // the first above 16.7, which leaves 34.
  const std::vector<Case> cases = {
      {"one frame", {3.0}, 3.0, 3.0, 3.0, 0, 0, 0},
      {"budgets are exceeded only above them", {8.0, 8.01, 16.7, 16.71}, 8.01, 16.71, 16.71, 3, 3, 1},
      {"a hundred frames", hundred, 12.5, 24.75, 25.0, 99, 68, 34},
      {"the first of equal worst frames is kept", {5.0, 9.0, 9.0, 1.0}, 5.0, 9.0, 9.0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    FrameStats stats;
    // Frame i is stamped 0.5 * i, so the worst time checked below also proves which frame it was
    // taken from.
    for (std::size_t i = 0; i < c.ms.size(); ++i) stats.Add(static_cast<int>(i), 0.5 * static_cast<double>(i), c.ms[i]);
    const FrameStats::Summary s = stats.Summarize();
    EXPECT_EQ(s.frames, c.ms.size()) << c.what;
    EXPECT_DOUBLE_EQ(s.p50Ms, c.p50) << c.what;
    EXPECT_DOUBLE_EQ(s.p99Ms, c.p99) << c.what;
    EXPECT_DOUBLE_EQ(s.worstMs, c.worst) << c.what;
    EXPECT_EQ(s.worstFrame, c.worstFrame) << c.what;
    EXPECT_DOUBLE_EQ(s.worstTime, 0.5 * c.worstFrame) << c.what;
    EXPECT_EQ(s.overTightBudget, c.over8) << c.what;
    EXPECT_EQ(s.overFrameBudget, c.over16) << c.what;
  }
}

TEST(FrameStats, ArrivalOrderDoesNotChangeThePercentiles) {
  FrameStats rising, falling;
  for (int i = 0; i < 500; ++i) {
    rising.Add(i, 0.0, static_cast<double>(i));
    falling.Add(i, 0.0, static_cast<double>(499 - i));
  }
  EXPECT_DOUBLE_EQ(rising.Summarize().p50Ms, falling.Summarize().p50Ms);
  // Rank 495 of the 500 values 0 to 499 is 494, whichever end they arrive from.
  EXPECT_DOUBLE_EQ(rising.Summarize().p99Ms, 494.0);
  EXPECT_DOUBLE_EQ(falling.Summarize().p99Ms, 494.0);
  EXPECT_EQ(rising.Summarize().worstFrame, 499);
  // The falling run meets its largest value, 499, in its first frame.
  EXPECT_EQ(falling.Summarize().worstFrame, 0);
}

TEST(FrameStats, ClockFaultsAreNotFrames) {
  FrameStats stats;
  stats.Add(0, 0.0, -1.0);
  stats.Add(1, 0.0, std::numeric_limits<double>::quiet_NaN());
  stats.Add(2, 0.0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(stats.Summarize().frames, 0u);
  // With no accepted frame the worst frame is -1, which no real frame number here can be mistaken
  // for.
  EXPECT_EQ(stats.Summarize().worstFrame, -1);
  stats.Add(3, 0.05, 2.0);
  EXPECT_EQ(stats.Summarize().frames, 1u);
  // The frame keeps the number given to Add; the three refused calls neither count nor shift it.
  EXPECT_EQ(stats.Summarize().worstFrame, 3);
}

TEST(FrameStats, LoadingLineCountsFramesAndNamesTheWorst) {
  struct Case {
    std::vector<double> ms;
    const char* line;
  };
  // 240.126 is shown rounded to two decimals, and of the two equal worst frames the earlier is
  // named.
  const std::vector<Case> cases = {
      {{}, "loading: no frames"},
      {{0.5}, "loading: 1 frames, worst 0.50 ms at frame 0"},
      {{1.0, 240.126, 3.0, 240.126}, "loading: 4 frames, worst 240.13 ms at frame 1"},
  };
  for (const Case& c : cases) {
    FrameStats stats;
    for (std::size_t i = 0; i < c.ms.size(); ++i) stats.Add(static_cast<int>(i), 0.0, c.ms[i]);
    EXPECT_EQ(stats.LoadingLine(), c.line);
  }
}

}  // namespace
