// Threshold walks, event names and invariant number texts of the impression tracker.
#include "kit/ads/RevenueFloors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vantorq::HyperCasual::RevenueFloors {
namespace {

// Ascending, so an index stands for the last threshold reached: 3 is 0.3, 5 is 0.5 and 7 is 2, the
// top.
const std::vector<double> Analytics{0, 0.1, 0.2, 0.3, 0.4, 0.5, 1, 2};

TEST(RevenueFloors, InitialIndexIsTheLastThresholdReached) {
  // A total between two thresholds takes the lower one: 0.35 has reached 0.3 but not 0.4, so 3.
  // Below the first threshold the answer stays 0, and beyond the last it stays 7.
  const struct { double total; int index; } cases[] = {
      {0, 0}, {0.05, 0}, {0.1, 1}, {0.35, 3}, {0.5, 5}, {0.99, 5}, {1, 6}, {2, 7}, {500, 7}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(InitialIndex(Analytics, c.total), c.index) << c.total;
}

TEST(RevenueFloors, AdvanceComparesStrictlyOrInclusively) {
  // The walk starts after `from`: with 2 and a total of 0.35 it meets 0.3, which passes, then 0.4,
  // which does not. Several thresholds can pass in one step.
  const struct { int from; double total; Pass pass; std::vector<int> passed; } cases[] = {
      {2, 0.35, Pass::Above, {3}},
      {2, 0.5, Pass::Above, {3, 4}},         // 0.5 is not exceeded
      {2, 0.5, Pass::AtOrAbove, {3, 4, 5}},  // 0.5 is reached
      {5, 0.5, Pass::AtOrAbove, {}},
      {0, 0, Pass::AtOrAbove, {}},           // index 0 is never passed again
      {6, 100, Pass::Above, {7}},
      {7, 100, Pass::Above, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Advance(Analytics, c.from, c.total, c.pass), c.passed) << c.from << " " << c.total;
}

TEST(RevenueFloors, EventNamesFromThresholds) {
  // The analytics name keeps the shortest number and the social name two decimals, both with an
  // underscore for the point.
  const struct { double threshold; const char* analytics; const char* social; } cases[] = {
      {0.1, "ad_revenue_over_0_1", "ad_revenue_0_10_usd"},
      {1, "ad_revenue_over_1", "ad_revenue_1_00_usd"},
      {1.5, "ad_revenue_over_1_5", "ad_revenue_1_50_usd"},
      {10, "ad_revenue_over_10", "ad_revenue_10_00_usd"},
      {0.7, "ad_revenue_over_0_7", "ad_revenue_0_70_usd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnalyticsEventName(c.threshold), c.analytics);
    EXPECT_EQ(SocialEventName(c.threshold), c.social);
  }
}

TEST(RevenueFloors, InvariantTextsRoundTrip) {
  // Equality is exact: 0.1 + 0.2 differs from 0.3 in its last bits, so a text cut to a few digits
  // would come back as another value.
  for (const double value : {0.0, 0.35, 0.1 + 0.2, 1e-7, 12345.678, 3.0}) {
    const auto text = FormatInvariant(value);
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_EQ(ParseInvariant(text), value) << text;
  }
  EXPECT_EQ(FormatInvariant(0.35), "0.35");
  EXPECT_EQ(FormatInvariant(2), "2");
}

TEST(RevenueFloors, ParseAcceptsNumberStylesAndRefusesTheRest) {
  // Blanks around the number and a leading plus are accepted. A comma is refused rather than
  // skipped, and 1e999 is refused for lying beyond the range of double.
  const struct { const char* text; std::optional<double> value; } cases[] = {
      {"0.25", 0.25}, {" 1.5 ", 1.5}, {"+2", 2.0}, {"-0.5", -0.5}, {"1e-2", 0.01}, {".5", 0.5},
      {"", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt}, {"1.5x", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt}, {"++1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInvariant(c.text), c.value) << c.text;
}

TEST(RevenueFloors, SwitchIsTrueInAnyLetterCase) {
  // Only letter case is forgiven: a trailing blank turns the switch off, and 1 or yes does not
  // count as on.
  const struct { const char* text; bool on; } cases[] = {
      {"TRUE", true}, {"true", true}, {"TrUe", true}, {"false", false}, {"", false}, {"TRUE ", false}, {"1", false}, {"yes", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSwitchOn(c.text), c.on) << c.text;
}

}  // namespace
}  // namespace Vantorq::HyperCasual::RevenueFloors
