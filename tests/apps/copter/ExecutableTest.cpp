// The built game executable run as a child process, with a temporary home and temporary
// folder, no display, and a deadline: start-up, output, exit status and the files it touches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EngineTestSupport.h"
#include "render/Png.h"

namespace {

namespace fs = std::filesystem;
using CopterAppTest::ChildResult;

// Starts the real program in each test and judges it from outside, by exit status, printed lines
// and the files it leaves. CopterRun makes a home and a temporary folder for each test, and Run
// hands them to the child through its environment together with the deadline below. Output is
// matched as substrings, so these tests are bound to the program's exact wording and column
// spacing. Status 2 stands for a bad command line and 1 for a run that was refused or failed.
constexpr std::chrono::seconds kDeadline{90};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Files below `folder`, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  // Lists no folders, so a tree of empty folders counts as empty.
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).string());
  return files;
}

class CopterRun : public ::testing::Test {
 protected:
  // Makes the folders before the child starts, so that HOME and TMPDIR name places that exist.
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(tmp());
  }
  fs::path home() const { return folder.path() / "home"; }
  fs::path tmp() const { return folder.path() / "tmp"; }

  // Runs the built executable unless a test passes another path, as the one for the install layout
  // does.
  ChildResult Run(const std::vector<std::string>& args, const fs::path& program = COPTER_EXECUTABLE) const {
    // This is the child's whole environment: DISPLAY and its like are not passed on, so a window
    // run finds no display even on a desktop.
    std::vector<std::string> environment = {"HOME=" + home().string(), "TMPDIR=" + tmp().string(), "LP_NUM_THREADS=0"};
    // The sanitizers' settings of the suite apply to the child too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return CopterAppTest::RunChild(program, args, environment, kDeadline);
  }

  EngineTest::TempFolder folder;
};

TEST_F(CopterRun, BadCommandLinesExitWithStatusTwoAndTheUsage) {
  // Covers an unknown option, a server address with an unsupported scheme, two pairs that
  // contradict each other, and a time without a screenshot to apply it to.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--servers", "ftp://example.test"},
      {"--servers", "http://example.test", "--no-backend"},
      {"--window", "--headless"},
      {"--at", "1"},
  };
  for (const auto& args : cases) {
    const ChildResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << args.front() << "\n" << run.err;
    EXPECT_TRUE(Contains(run.err, "usage: copter")) << args.front();
  }
}

TEST_F(CopterRun, WindowWithoutADisplayFailsAtOnceWithTheReason) {
  const ChildResult run = Run({"--window"});
  EXPECT_FALSE(run.timedOut) << "a window run without a display must not go on";
  // Tells an orderly refusal from a crash, which would leave the exit code at -1.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "no display")) << run.err;
  // The message must also name the option that works without a display.
  EXPECT_TRUE(Contains(run.err, "--headless")) << run.err;
}

TEST_F(CopterRun, StartUpRecordsTheMainThreadForTheKit) {
  const ChildResult run = Run({"--headless", "--frames", "12"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // One printed line holds both facts, so a "no" for either of them fails the match.
  EXPECT_TRUE(Contains(run.out, "copter: kit main thread: recorded yes, hand-over from it runs at once yes")) << run.out;
  EXPECT_TRUE(Contains(run.out, "copter: ran 12 frames")) << run.out;
}

TEST_F(CopterRun, HeadlessRunsLeaveThePlayersSavedDataAlone) {
  const ChildResult fresh = Run({"--headless", "--frames", "12"});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.out << fresh.err;
  // Without --persistent the run keeps its saved data under TMPDIR, and the two checks below show
  // that nothing stays in either place.
  EXPECT_TRUE(Contains(fresh.out, "saved data " + tmp().string())) << fresh.out;
  // The message is evaluated only when the check fails, and then the list has a first element for
  // front().
  EXPECT_TRUE(FilesBelow(home()).empty()) << FilesBelow(home()).front();
  EXPECT_TRUE(FilesBelow(tmp()).empty()) << "the run's own folder is removed at the end";

  // This folder is not made beforehand; the run creates it, and unlike the run's own folder it
  // outlives the program.
  const fs::path named = folder.path() / "saves";
  const ChildResult kept = Run({"--headless", "--frames", "12", "--persistent", named.string()});
  ASSERT_EQ(kept.exitCode, 0) << kept.out << kept.err;
  EXPECT_TRUE(fs::exists(named / "prefs.sqlite"));
  EXPECT_TRUE(FilesBelow(home()).empty());
}

TEST_F(CopterRun, ScreenshotsDrawOnlyTheirFramesAndHonourFrames) {
  const fs::path timed = folder.path() / "timed.png";
  const fs::path last = folder.path() / "last.png";
  // --at belongs to the screenshot named before it. The second one has no time and is taken at the
  // end of the run.
  const ChildResult run =
      Run({"--headless", "--frames", "40", "--screenshot", timed.string(), "--at", "0.2", "--screenshot", last.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "copter: ran 40 frames")) << run.out;
  // Of the 40 frames only the two that are saved get drawn, while the count above shows that all
  // 40 still ran.
  EXPECT_TRUE(Contains(run.out, "copter: drew 2 frames for 2 screenshots")) << run.out;
  for (const fs::path& file : {timed, last}) {
    const auto png = Engine::Render::ReadPng(file.string());
    // Must stop the test when the file cannot be read, because the image is used right below.
    ASSERT_TRUE(png) << file;
    long lit = 0;
    // Looks at every 16th pixel in both directions, one in 256, which is enough to tell a picture
    // from a black frame.
    for (int y = 0; y < png->height(); y += 16)
      for (int x = 0; x < png->width(); x += 16) {
        const auto p = png->GetPixel(x, y);
        // Near-black does not count as lit: channels of 10, 10 and 10 add up to 30 and fail, 11,
        // 10 and 10 pass.
        lit += (p.r + p.g + p.b) > 30 ? 1 : 0;
      }
    EXPECT_GT(lit, 0) << file << " is black";
  }
}

TEST_F(CopterRun, ScreenshotAfterTheEndOfTheRunIsAFailure) {
  const fs::path late = folder.path() / "late.png";
  const ChildResult run = Run({"--headless", "--frames", "5", "--screenshot", late.string(), "--at", "30"});
  // Five frames end long before second 30. The run itself goes well, yet the missing picture has
  // to show in the exit status, so that scripts notice it.
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "not taken")) << run.err;
  EXPECT_FALSE(fs::exists(late));
}

TEST_F(CopterRun, MovedProgramFindsTheDataInstalledBesideIt) {
  // <prefix>/bin/copter with <prefix>/share/copter/assets, the install layout.
  const fs::path prefix = folder.path() / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "copter");
  const fs::path program = prefix / "bin" / "copter";
  std::error_code linkError;
  // The program has to sit in bin itself: Linux resolves a symbolic link in /proc/self/exe to its
  // target, which would lead back to the build folder. A hard link cannot cross file systems, so
  // the next line copies the file in that case.
  fs::create_hard_link(COPTER_EXECUTABLE, program, linkError);
  if (linkError) fs::copy_file(COPTER_EXECUTABLE, program);
  // The data may be a symbolic link, since only the path by which it is found matters.
  fs::create_directory_symlink(COPTER_TEST_ASSETS_DIR, prefix / "share" / "copter" / "assets");

  const ChildResult run = Run({"--headless", "--frames", "5"}, program);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Expects the path below the prefix, so finding the data at its original place would fail.
  EXPECT_TRUE(Contains(run.out, "copter: data folder " + (prefix / "share" / "copter" / "assets").string())) << run.out;
}

TEST_F(CopterRun, ScriptedPlayCompletesALevelAndBanksItsCoins) {
  const fs::path input = fs::path(COPTER_TEST_ASSETS_DIR) / "input" / "two-levels.json";
  const ChildResult run = Run({"--headless", "--mute", "--seconds", "60", "--input", input.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "level-complete")) << run.out;
  std::smatch summary;
  // The matches point into run.out, which lives to the end of the test. Group 1 is the number of
  // levels and group 2 the number of coins.
  ASSERT_TRUE(std::regex_search(run.out, summary, std::regex(R"(summary: (\d+) levels complete, (\d+) coins banked)")))
      << run.out;
  // One level is enough, so the test does not depend on the script getting through everything it
  // plays.
  EXPECT_GE(std::stoi(summary[1]), 1) << summary[0];
  EXPECT_GT(std::stoll(summary[2]), 0) << summary[0];
}

// The tester overlay is unlocked by the scripted gesture and its buttons press ads of both
// sources; with networks that rarely fill, the mechanisms fall back to cross-promotion ads.
TEST_F(CopterRun, ScriptedTesterOverlayPlaysAdsOfBothSources) {
  // One settings file and the texts its run must print. Each text may appear anywhere in the
  // output, so their order is not checked.
  struct Case {
    const char* mediation;
    std::vector<const char*> lines;
  };
  const fs::path assets(COPTER_TEST_ASSETS_DIR);
  // The first settings let the networks show ads, and the second make them fail, so that
  // cross-promotion takes over. The retry text includes its delay, so a change to that delay fails
  // here.
  const Case cases[] = {
      {"mediation-networks.json",
       {"kit           tester overlay shown", "ads           ads initialized", "ads           interstitial shown at DefaultRewardedVideo",
        "ads           reward granted: Coins", "ads           cross-promotion banner shown", "ads           interstitial 'DefaultRewardedVideo': cross-promotion",
        "impression    uploaded, 0 waiting", "crosspromo    Interstitial shown: "}},
      {"mediation-failing.json",
       {"ads           interstitial failed to cache; retry in 1.414 s", "ads           rewarded 'DefaultRewardedVideo': cross-promotion (fallback",
        "ads           cross-promotion rewarded closed: reward granted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mediation);
    // 120 seconds of play are more than the 90 second deadline, so the test needs the headless run
    // to go faster than real time.
    const ChildResult run = Run({"--headless", "--mute", "--seconds", "120", "--input", (assets / "input" / "ads-demo.json").string(),
                                 "--mediation", (assets / "sdks" / c.mediation).string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Goes on after a missing text, so that one run reports all that are absent.
    for (const char* line : c.lines) EXPECT_TRUE(Contains(run.out, line)) << line;
  }
}

TEST_F(CopterRun, UnreadableMediationSettingsAreRefused) {
  // The temporary stream is destroyed at the end of this statement, which writes and closes the
  // file before the child reads it. The fill rate is text where a number is expected.
  std::ofstream(folder.path() / "networks.json") << R"({"networks": [{"name": "Only", "fillRate": "high"}]})";
  const ChildResult run = Run({"--headless", "--mediation", (folder.path() / "networks.json").string()});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // Takes the output and the errors together, so the reason may be printed on either; it must name
  // the wrong setting.
  EXPECT_TRUE(Contains(run.out + run.err, "fillRate")) << run.out << run.err;
}

TEST_F(CopterRun, NamedDataFolderMustExist) {
  const ChildResult run = Run({"--headless", "--data", (folder.path() / "missing").string()});
  // The command line itself is well formed, hence 1 and not 2. A run that quietly used other data
  // instead would exit with 0 and fail here.
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "--data: not a folder")) << run.err;
}

}  // namespace
