// Category paths from call sites: the folder-to-namespace rule and the file-name type rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/core/logger/CallSite.h"

namespace {

using Tamrel::FilteredLogger::CallSite;

// Checks how a source location becomes a dotted log category. PathOf splits a file path and
// function name into namespace, type and method, Here does the same for the calling line, and
// Explicit takes the three parts as given. Categories then lists the dotted prefixes of a site,
// and HasCategory has to agree with that list.
TEST(CallSiteTest, PathComesFromFolderFileAndFunction) {
  struct Case {
    const char* file;
    const char* nameSpace;
    const char* type;
  };
  // Folders match as whole names, so "kit/corelike" and "kitchen" get no namespace. Folders in
  // front of "kit" are ignored, except that a path through "tests" gets none, and a subfolder
  // without its own entry, such as "logger/outputs", takes that of its parent.
  const Case cases[] = {
      {"kit/core/utility/ThreadUtility.cpp", "Tamrel.Utility", "ThreadUtility"},
      {"kit/core/logger/outputs/Extra.h", "Tamrel.FilteredLogger", "Extra"},
      {"kit/core/Core.cpp", "Tamrel", "Core"},
      {"kit/crosspromo/quib/QuibConnector.cpp", "Tamrel.CrossPromo.Quib", "QuibConnector"},
      {"kit/crosspromo/CrossPromoService.cpp", "Tamrel.CrossPromo", "CrossPromoService"},
      {"kit/facade/ZelSDK.cpp", "Vantorq.HyperCasual", "ZelSDK"},
      {"game/shatter/Structure.cpp", "Orvane.Shatter", "Structure"},
      {"game/play/CopterGun.cpp", "", "CopterGun"},
      {"kit/corelike/Thing.cpp", "", "Thing"},
      {"tests/kit/core/LoggerTest.cpp", "", "LoggerTest"},
      {"/home/dev/src/kit/core/utility/TextUtility.cpp", "Tamrel.Utility", "TextUtility"},
      {"/home/dev/kitchen/tests/kit/core/X.cpp", "", "X"},
      {"Loose.cpp", "", "Loose"},
  };
  for (const auto& c : cases) {
    const auto path = CallSite::PathOf(c.file, "Run");
    EXPECT_EQ(path.nameSpace, c.nameSpace) << c.file;
    EXPECT_EQ(path.type, c.type) << c.file;
    EXPECT_EQ(path.method, "Run") << c.file;
  }
}

TEST(CallSiteTest, HereNamesThisFileAndFunction) {
  const auto path = CallSite::Here().Resolve();
  EXPECT_EQ(path.nameSpace, "");
  EXPECT_EQ(path.type, "CallSiteTest");
  // GoogleTest puts the body of a TEST into a method called TestBody, so that is the function name
  // seen here.
  EXPECT_EQ(path.method, "TestBody");
  EXPECT_THAT(CallSite::Here().Categories(), ::testing::ElementsAre("CallSiteTest"));
}

TEST(CallSiteTest, CategoryTestMatchesExactlyTheDottedPrefixes) {
  const auto site = CallSite::Explicit("Tamrel.Utility", "ThreadUtility", "Run");
  const std::vector<std::string> all = site.Categories();
  EXPECT_THAT(all, ::testing::ElementsAre("Tamrel", "Tamrel.Utility", "Tamrel.Utility.ThreadUtility",
                                          "Tamrel.Utility.ThreadUtility.Run"));
  for (const auto& category : all) EXPECT_TRUE(site.HasCategory(category)) << category;
  // Near misses: a cut inside a segment, a trailing dot, one segment too many, a part from the
  // middle or end, and different letter case.
  for (const char* other : {"", "Tam", "Tamrel.", "Tamrel.Util", "Tamrel.Utility.Thread", "Tamrel.Utility.ThreadUtility.R",
                            "Tamrel.Utility.ThreadUtility.Run.More", "Utility", "ThreadUtility", "tamrel"})
    EXPECT_FALSE(site.HasCategory(other)) << other;
  EXPECT_FALSE(CallSite::None().HasCategory("Tamrel"));
}

}  // namespace
