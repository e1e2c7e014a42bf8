// Frame-time statistics of a run and their summary lines.
#include "FrameStats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/log/Debug.h"

namespace CopterApp {

namespace {

// Nearest rank: the smallest duration that at least `share` of the frames do not exceed.
double NearestRank(std::vector<double>& v, double share) {
  // The vector must not be empty; Summarize returns before calling this when there are no frames.
  const auto n = static_cast<double>(v.size());
  // Ranks count from 1. For 120 frames and a share of 0.99, ceil(118.8) gives rank 119, which is
  // index 118. The lower bound of 1 keeps the subtraction below from wrapping.
  const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(share * n)));
  auto at = v.begin() + static_cast<std::ptrdiff_t>(rank - 1);
  // Puts only the wanted element in its sorted place, which is cheaper than a full sort, but
  // reorders the vector.
  std::nth_element(v.begin(), at, v.end());
  return *at;
}

}  // namespace

void FrameStats::Add(int frame, double gameTime, double durationMs) {
  if (!std::isfinite(durationMs) || durationMs < 0.0) return;
  durations_.push_back(durationMs);
  // The test for a negative worstFrame lets a first frame of 0 ms register. The strict comparison
  // keeps the earliest of equally slow frames.
  if (worst_.worstFrame < 0 || durationMs > worst_.worstMs) {
    worst_.worstMs = durationMs;
    worst_.worstFrame = frame;
    worst_.worstTime = gameTime;
  }
  // The counters overlap: a 20 ms frame raises both, a 10 ms frame only this one, and one of
  // exactly 8 ms neither.
  if (durationMs > kTightBudgetMs) ++worst_.overTightBudget;
  if (durationMs > kFrameBudgetMs) ++worst_.overFrameBudget;
}

FrameStats::Summary FrameStats::Summarize() const {
  Summary s = worst_;
  s.frames = durations_.size();
  if (durations_.empty()) return s;
  // A copy, because NearestRank reorders its input and this method is const. The second call can
  // reuse the reordered copy, as the result does not depend on the order.
  std::vector<double> sorted = durations_;
  s.p50Ms = NearestRank(sorted, 0.50);
  s.p99Ms = NearestRank(sorted, 0.99);
  return s;
}

void FrameStats::Print(const char* prefix) const {
  const Summary s = Summarize();
  if (s.frames == 0) {
    Engine::Console::WriteLine(fmt::format("{}frame times: no frames", prefix));
    return;
  }
  Engine::Console::WriteLine(fmt::format("{}frame times over {} frames: p50 {:.2f} ms, p99 {:.2f} ms", prefix, s.frames,
                                         s.p50Ms, s.p99Ms));
  Engine::Console::WriteLine(fmt::format("{}worst frame {:.2f} ms at frame {} ({:.3f} s)", prefix, s.worstMs,
                                         s.worstFrame, s.worstTime));
  Engine::Console::WriteLine(fmt::format("{}frames over {:g} ms: {}, over {:g} ms: {}", prefix, kTightBudgetMs,
                                         s.overTightBudget, kFrameBudgetMs, s.overFrameBudget));
}

// Reads the running worst frame directly, so it needs no percentiles and no copy of the durations.
std::string FrameStats::LoadingLine() const {
  if (durations_.empty()) return "loading: no frames";
  return fmt::format("loading: {} frames, worst {:.2f} ms at frame {}", durations_.size(), worst_.worstMs,
                     worst_.worstFrame);
}

}  // namespace CopterApp
