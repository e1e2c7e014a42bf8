// Test support for the facade's on-screen tools: a runtime that plays in a window (its overlay
// screens draw; nothing is rendered) on a manual clock, with finger input fed between frames
// and clicks on the overlay's buttons found by their labels.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/ImmediateGui.h"

namespace ToolTest {

inline constexpr int kWidth = 1000;
inline constexpr int kHeight = 2000;

inline Engine::RunOptions WindowOptions(const std::filesystem::path& folder) {
  Engine::RunOptions options = EngineTest::TestOptions(folder);
  options.batchMode = false;
  options.screenWidth = kWidth;
  options.screenHeight = kHeight;
  return options;
}

class WindowFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void Frame(float dt = kFrame) { runtime.Step(dt); }
  Engine::InputSystem& input() { return runtime.Subsystem<Engine::InputSystem>(); }

  // What the overlay drew in the last frame.
  std::vector<Engine::UI::GuiItem> Drawn() {
    const auto* gui = runtime.FindSubsystem<Engine::UI::ImmediateGui>();
    return gui ? gui->lastFrame().items() : std::vector<Engine::UI::GuiItem>{};
  }
  std::optional<Engine::UI::GuiItem> DrawnButton(const std::string& label) {
    for (const auto& item : Drawn())
      if (item.kind == Engine::UI::GuiItem::Kind::Button && item.text == label) return item;
    return std::nullopt;
  }
  // Presses and releases the first finger at the centre of the button, one frame each.
  void Click(const std::string& label) {
    const auto button = DrawnButton(label);
    ASSERT_TRUE(button) << label << " is not drawn";
    const Engine::Vector2 at{button->rect.x + button->rect.width / 2, static_cast<float>(kHeight) - (button->rect.y + button->rect.height / 2)};
    input().FeedFingerDown(0, at);
    Frame();
    input().FeedFingerUp(0, at);
    Frame();
  }

  EngineTest::TempFolder folder;
  Engine::Runtime runtime{WindowOptions(folder.path())};
};

}  // namespace ToolTest
