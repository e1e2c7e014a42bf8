// Engine log: sinks, captures, context objects.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EngineTestSupport.h"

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
