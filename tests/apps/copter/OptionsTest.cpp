// The copter command line: what each option sets, and the arguments it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Options.h"

namespace {

using CopterApp::Options;
using CopterApp::ParseOptions;

// Drives ParseOptions with argument lists and checks the two ways it can end: a filled Options
// record, or an empty result with the reason in the error string. Each accepted list is paired
// with a predicate over the record, so one row can look at several fields at once. Refused lists
// are paired with a piece of the expected message. The last test holds the usage text against a
// list of flags.
struct Good {
  std::vector<std::string> args;
  std::function<bool(const Options&)> holds;
  const char* what;
};

TEST(CopterOptions, EachOptionLandsInTheRecord) {
  // An unset atSeconds stands for the last frame, and --at fills it for the screenshot named just
  // before. In the row with two pictures a.png gets 2.5 and b.png stays unset. 2.5 has an exact
  // float form, so comparing with == is sound.
  const std::vector<Good> cases = {
      {{}, [](const Options& o) { return !o.frames && o.screenshots.empty() && !o.noBackend && o.serversUrl.empty(); },
       "defaults"},
      {{"--frames", "7"}, [](const Options& o) { return o.frames == 7; }, "frames"},
      {{"--screenshot", "a.png"}, [](const Options& o) { return o.screenshots.size() == 1 && !o.screenshots[0].atSeconds; },
       "screenshot of the last frame"},
      {{"--screenshot", "a.png", "--at", "2.5", "--screenshot", "b.png"},
       [](const Options& o) {
         return o.screenshots.size() == 2 && o.screenshots[0].atSeconds == 2.5f && !o.screenshots[1].atSeconds;
       },
       "--at times only the screenshot before it"},
      {{"--device", "phone.json"}, [](const Options& o) { return o.device == "phone.json"; }, "device"},
      {{"--mediation", "few.json"}, [](const Options& o) { return o.mediation == "few.json"; }, "mediation"},
      {{"--servers", "https://api.example.test/base"},
       [](const Options& o) { return o.serversUrl == "https://api.example.test/base"; }, "https servers"},
      {{"--servers", "HTTP://127.0.0.1:8080"}, [](const Options& o) { return o.serversUrl == "HTTP://127.0.0.1:8080"; },
       "scheme in capitals"},
      {{"--no-backend"}, [](const Options& o) { return o.noBackend; }, "no backend"},
      {{"--data", "pack", "--persistent", "saves"},
       [](const Options& o) { return o.dataFolder == "pack" && o.persistentFolder == "saves"; }, "folders"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto parsed = ParseOptions(c.args, error);
    // This must be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << c.what << ": " << error;
    EXPECT_TRUE(c.holds(*parsed)) << c.what;
  }
}

TEST(CopterOptions, BadArgumentsAreRefusedWithTheReason) {
  // The reasons are fragments, so the wording around them may change. The two options that exclude
  // each other are tried in both orders. The server rows cover another scheme, no scheme, an empty
  // host, a port without a host, and a space or a line break in the path. An --at needs a
  // screenshot before it that has no time yet.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--servers", "http://a.test", "--no-backend"}, "exclude each other"},
      {{"--no-backend", "--servers", "http://a.test"}, "exclude each other"},
      {{"--servers", "ftp://a.test"}, "http"},
      {{"--servers", "a.test"}, "http"},
      {{"--servers", "http://"}, "http"},
      {{"--servers", "http://:80/x"}, "http"},
      {{"--servers", "http://a.test/x y"}, "http"},
      {{"--servers", "http://a.test/\n"}, "http"},
      {{"--servers"}, "needs a value"},
      {{"--device", ""}, "needs a path"},
      {{"--data", ""}, "needs a path"},
      {{"--persistent"}, "needs a value"},
      {{"--at", "1"}, "after a --screenshot"},
      {{"--screenshot", "a.png", "--at", "1", "--at", "2"}, "twice"},
      {{"--frames", "-1"}, "--frames"},
      {{"--window", "--headless"}, "exclude each other"},
      {{"--bogus"}, "unknown argument"},
  };
  for (const auto& [args, reason] : cases) {
    std::string error;
    // Taking front() relies on each row holding at least one argument; an empty list would be
    // undefined behaviour here.
    EXPECT_FALSE(ParseOptions(args, error)) << args.front();
    EXPECT_NE(error.find(reason), std::string::npos) << args.front() << ": " << error;
  }
}

TEST(CopterOptions, UsageDocumentsEveryOption) {
  // A flag dropped from the help text fails here under its own name.
  const std::string usage = CopterApp::Usage();
  for (const char* flag : {"--window", "--headless", "--screenshot", "--at", "--frames", "--seconds", "--device",
                           "--servers", "--no-backend", "--data", "--persistent"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

}  // namespace
