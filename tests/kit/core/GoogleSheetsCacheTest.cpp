// The preferred sheet's identifier.
#include <gtest/gtest.h>

#include "kit/core/utility/GoogleSheetsCache.h"

namespace {

using Tamrel::Utility::GoogleSheetsCache;
using Names = std::optional<std::vector<std::string>>;

// Looks up the guid that belongs to a cache's preferred name through two parallel, optional lists,
// and expects an empty string whenever no guid can be found.
TEST(GoogleSheetsCacheTest, PreferredSheetGuid) {
  struct Case {
    Names names;
    Names guids;
    const char* preferred;
    const char* expected;
  };
  // Of equal names the first counts: "b" at index 1 gives "gb1", while "b" first found at index 2
  // of a one-guid list gives "".
  const Case cases[] = {
      {Names{{"a", "b"}}, Names{{"ga", "gb"}}, "b", "gb"},
      {Names{{"a", "b"}}, Names{{"ga", "gb"}}, "c", ""},
      {std::nullopt, Names{{"ga"}}, "a", ""},
      {Names{{"a"}}, std::nullopt, "a", ""},
      {Names{{"x", "b", "b"}}, Names{{"gx", "gb1"}}, "b", "gb1"},
      {Names{{"x", "y", "b", "b"}}, Names{{"gx"}}, "b", ""},
  };
  for (const auto& c : cases) {
    const GoogleSheetsCache cache{"https://sheets", c.names, c.guids, c.preferred};
    EXPECT_EQ(cache.PreferredSheetGuid(), c.expected) << c.preferred;
  }
}

}  // namespace
