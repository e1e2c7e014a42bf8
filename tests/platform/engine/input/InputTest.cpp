// Input: touch phases frame by frame, mouse and key edges, axes, timelines from code and JSON.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

namespace {

using namespace Engine;

class InputTest : public EngineTest::EngineFixture {
 protected:
  // Runs `frames` frames and records the phase of the first touch in each ("-" for none).
  std::vector<std::string> Phases(int frames) {
    static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      Frame();
      out.push_back(Input::touchCount() ? names[static_cast<int>(Input::GetTouch(0).phase)] : "-");
    }
    return out;
  }
};

TEST_F(InputTest, TouchPhasesFrameByFrame) {
  struct Case {
    const char* name;
    ScriptedInput timeline;
    std::vector<std::string> phases;
  };
  std::vector<Case> cases;
  cases.push_back({"tap in consecutive frames", ScriptedInput().Tap(0, {5, 5}), {"Began", "Ended", "-"}});
  cases.push_back({"down and up in one frame", ScriptedInput().FingerDown(0, 0, {5, 5}).FingerUp(0, 0, {5, 5}),
                   {"Began", "Ended", "-"}});
  cases.push_back({"held, moved once",
                   ScriptedInput().FingerDown(0, 0, {5, 5}).FingerMove(2, 0, {9, 5}).FingerUp(4, 0, {9, 5}),
                   {"Began", "Stationary", "Moved", "Stationary", "Ended", "-"}});
  cases.push_back({"cancelled", ScriptedInput().FingerDown(0, 0, {5, 5}).FingerCancel(1, 0), {"Began", "Canceled", "-"}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInput::Play(std::make_shared<ScriptedInput>(c.timeline));
    EXPECT_EQ(Phases(static_cast<int>(c.phases.size())), c.phases);
  }
}

TEST_F(InputTest, TouchReportsPositionAndDelta) {
  ScriptedInput::Play(std::make_shared<ScriptedInput>(
      ScriptedInput().FingerDown(0, 3, {10, 20}).FingerMove(1, 3, {15, 18}).FingerDown(1, 4, {1, 1})));
  Frame();
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  const Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 3);
  EXPECT_EQ(t.position, Vector2(15, 18));
  EXPECT_EQ(t.deltaPosition, Vector2(5, -2));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_THROW(Input::GetTouch(2), std::out_of_range);
}

TEST_F(InputTest, MouseButtonsAndKeysReportEdgesOnlyInTheirFrame) {
  ScriptedInput::Play(std::make_shared<ScriptedInput>(
      ScriptedInput().MouseDown(0, 0).MouseUp(2, 0).KeyDown(0, KeyCode::W).KeyUp(1, KeyCode::W).MouseDown(3, 1).MouseUp(3, 1)));
  struct Expect {
    bool down, held, up, keyDown, key, keyUp;
  };
  const Expect frames[] = {{true, true, false, true, true, false},
                           {false, true, false, false, false, true},
                           {false, false, true, false, false, false}};
  for (const Expect& e : frames) {
    Frame();
    EXPECT_EQ(Input::GetMouseButtonDown(0), e.down);
    EXPECT_EQ(Input::GetMouseButton(0), e.held);
    EXPECT_EQ(Input::GetMouseButtonUp(0), e.up);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::W), e.keyDown);
    EXPECT_EQ(Input::GetKey(KeyCode::W), e.key);
    EXPECT_EQ(Input::GetKeyUp(KeyCode::W), e.keyUp);
  }
  Frame();  // pressed and released within one frame
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(InputTest, AxesFromMouseMotionAndKeys) {
  ScriptedInput::Play(std::make_shared<ScriptedInput>(
      ScriptedInput().MouseMove(0, {100, 100}).MouseMove(1, {130, 80}).KeyDown(1, KeyCode::D).KeyDown(1, KeyCode::UpArrow)));
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 3.0f * kFrame, 1e-6f);  // eases in
  Frames(30);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  ScopedLogCapture capture;
  EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
  EXPECT_FALSE(capture->Messages(LogType::Error).empty());
}

TEST_F(InputTest, TimelineLoadsFromAPackagedJsonFile) {
  ScriptedInput::Play(ScriptedInput::FromResource("Tests/input_tap"));
  EXPECT_EQ(Phases(5), (std::vector<std::string>{"Began", "Moved", "Stationary", "Ended", "-"}));
}

TEST_F(InputTest, BadTimelinesLogAnErrorAndAreEmpty) {
  const char* bad[] = {
      "not json",
      "[1, 2]",
      R"({"events": {}})",
      R"({"events": [{"frame": 0, "type": "warp"}]})",
      R"({"events": [{"frame": -1, "type": "mouseDown"}]})",
      R"({"events": [{"frame": 0, "type": "fingerDown", "x": "a", "y": 1}]})",
      R"({"events": [{"frame": 0, "type": "fingerDown", "finger": 99999, "x": 1, "y": 1}]})",
      R"({"events": [{"frame": 0, "type": "keyDown", "key": "Hyper"}]})",
      R"({"events": [{"frame": 0, "type": "mouseDown"}, {"frame": 1e99, "type": "mouseUp"}]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    ScopedLogCapture capture;
    const auto timeline = ScriptedInput::FromJson(text);
    EXPECT_TRUE(timeline->events().empty());
    EXPECT_EQ(capture->Messages(LogType::Error).size(), 1u);
  }
  ScopedLogCapture capture;
  EXPECT_TRUE(ScriptedInput::FromFile(folder.path() / "missing.json")->events().empty());
  EXPECT_TRUE(ScriptedInput::FromResource("Tests/no_such_timeline")->events().empty());
  EXPECT_EQ(capture->Messages(LogType::Error).size(), 2u);
}

TEST_F(InputTest, FedEventsBetweenFramesBelongToTheNextFrame) {
  auto& input = InputSystem::Current();
  input.FeedMouseMove({4, 4});
  input.FeedMouseButton(0, true);
  input.FeedKey(KeyCode::Space, true);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_EQ(Input::mousePosition(), Vector2(4, 4));
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
}

}  // namespace
