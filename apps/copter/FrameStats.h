// FrameStats: the frame-time statistics of a run (median, 99th percentile, worst frame and when
// it came, frames over the 120 Hz and 60 Hz budgets), fed with each frame's wall-clock duration.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace CopterApp {

class FrameStats {
 public:
  static constexpr double kTightBudgetMs = 8.0;
  static constexpr double kFrameBudgetMs = 16.7;

  struct Summary {
    std::size_t frames = 0;
    double p50Ms = 0.0;
    double p99Ms = 0.0;
    double worstMs = 0.0;
    int worstFrame = -1;       // frame number of the worst frame (-1: no frames)
    double worstTime = 0.0;    // game time at the worst frame, seconds
    std::size_t overTightBudget = 0;  // frames longer than kTightBudgetMs
    std::size_t overFrameBudget = 0;  // frames longer than kFrameBudgetMs
  };

  // One frame: its number, the game time it ended at and how long it took. Negative or
  // non-finite durations (a clock going backwards) are ignored.
  void Add(int frame, double gameTime, double durationMs);

  // Percentiles by nearest rank over every frame added so far.
  Summary Summarize() const;

  // Writes the summary lines through the engine's console, each starting with `prefix`.
  void Print(const char* prefix) const;

  // The one-line summary of frames spent loading: "loading: N frames, worst X ms at frame F".
  std::string LoadingLine() const;

 private:
  std::vector<double> durations_;
  Summary worst_;  // only the worst-frame fields and the counters are kept up to date here
};

}  // namespace CopterApp
