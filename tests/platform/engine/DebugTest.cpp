// Engine log: sinks, captures, context objects.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/log/Milestones.h"

namespace {

TEST(DebugLog, CaptureSeesEveryLevelWithItsContext) {
  EngineTest::TempFolder folder;
  Engine::Runtime runtime(EngineTest::TestOptions(folder.path()));
  auto* go = Engine::GameObject::Create("Boss");
  Engine::ScopedLogCapture capture;
  Engine::Debug::Log("hello", go);
  Engine::Debug::LogWarning("careful");
  Engine::Debug::LogError("broken");
  const auto entries = capture->Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].type, Engine::LogType::Log);
  EXPECT_EQ(entries[0].context, "Boss");
  EXPECT_EQ(capture->Messages(Engine::LogType::Warning), std::vector<std::string>{"careful"});
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "broken"));
  capture->Clear();
  EXPECT_TRUE(capture->Entries().empty());
}

TEST(DebugLog, FileSinkAppendsLines) {
  EngineTest::TempFolder folder;
  const std::string path = (folder.path() / "engine.log").string();
  auto sink = std::make_shared<Engine::FileLogSink>(path);
  ASSERT_TRUE(sink->IsOpen());
  Engine::Debug::AddSink(sink);
  Engine::Debug::LogWarning("written to file");
  Engine::Debug::RemoveSink(sink);
  Engine::Debug::LogWarning("not written");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[warning] written to file\n");
}

}  // namespace

namespace {

TEST(MilestonesTest, ListenersGetEveryMilestoneUntilTheyStop) {
  std::mutex mutex;
  std::vector<std::string> seen;
  const int token = Engine::Milestones::Listen([&](const Engine::Milestone& m) {
    const std::lock_guard lock(mutex);
    seen.push_back(m.subsystem + " " + m.text);
  });
  Engine::Milestones::Write("consent", "asked");
  std::thread other([] { Engine::Milestones::Write("remote-config", "fetched"); });
  other.join();
  Engine::Milestones::Unlisten(token);
  Engine::Milestones::Write("consent", "not heard");
  EXPECT_EQ(seen, (std::vector<std::string>{"consent asked", "remote-config fetched"}));
}

}  // namespace
