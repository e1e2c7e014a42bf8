// Window events as the engine sees them: synthetic SDL events through the translator.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/input/InputSystem.h"
#include "render/window/SdlEvents.h"

namespace {

using Engine::KeyCode;
using Engine::Vector2;

// The braces zero the whole event, so fields not set here hold no leftovers. Coordinates are in
// SDL's form: window units with y growing downwards.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
// Position and relative movement are separate fields and are not derived from each other, so a
// test states both.
SDL_Event MouseMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}
SDL_Event Key(bool down, SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
// The two numbers carry the new width and height for a size change and stay zero for the other
// events used here.
SDL_Event Window(Uint8 what, int a = 0, int b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

// Feeds made-up events to a translator wired to a real runtime and input system. Mouse and key
// events show up in the input state after the next Frame.
class SdlEvents : public EngineTest::EngineFixture {
 protected:
  // Takes the window size and then the drawable size. Equal sizes mean one pixel per window unit,
  // so positions are flipped but not scaled. The body runs after the members below are
  // initialised, so the translator already exists.
  SdlEvents() { translator.SetWindowSize({100.0f, 200.0f}, {100.0f, 200.0f}); }
  // Must stay above the translator, which is built from this reference; members are initialised in
  // the order they are declared.
  Engine::InputSystem& input = runtime.Subsystem<Engine::InputSystem>();
  Engine::Render::EventTranslator translator{runtime, input};
};

TEST_F(SdlEvents, LeftButtonPlaysTheFirstFingerWithTheScreenOriginAtTheBottomLeft) {
  translator.Translate(MouseButton(true, 10, 20));
  Frame();
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].fingerId, 0);
  EXPECT_EQ(input.touches()[0].phase, Engine::TouchPhase::Began);
  // SDL counts rows from 0 at the top, so y becomes 200 - 1 - 20 = 179. The later position is
  // found the same way: 200 - 1 - 40 = 159.
  EXPECT_EQ(input.touches()[0].position, Vector2(10.0f, 179.0f));
  EXPECT_TRUE(input.mouseButtonDown(0));

  translator.Translate(MouseMotion(30, 40, 20, 20));
  Frame();
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, Engine::TouchPhase::Moved);
  EXPECT_EQ(input.touches()[0].position, Vector2(30.0f, 159.0f));

  translator.Translate(MouseButton(false, 30, 40));
  Frame();
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, Engine::TouchPhase::Ended);
  EXPECT_TRUE(input.mouseButtonUp(0));
  // An ended touch is reported for one frame; the next one must clear it.
  Frame();
  EXPECT_TRUE(input.touches().empty());
}

TEST_F(SdlEvents, OtherButtonsAreMouseOnly) {
  struct Case {
    Uint8 sdl;
    int engine;
  };
  // SDL numbers the middle button 2 and the right one 3, while the engine uses 2 and 1, so the
  // numbers cannot simply be shifted.
  for (const Case c : {Case{SDL_BUTTON_RIGHT, 1}, Case{SDL_BUTTON_MIDDLE, 2}}) {
    translator.Translate(MouseButton(true, 5, 5, c.sdl));
    Frame();
    EXPECT_TRUE(input.mouseButtonDown(c.engine));
    EXPECT_TRUE(input.touches().empty());
    translator.Translate(MouseButton(false, 5, 5, c.sdl));
    Frame();
    EXPECT_TRUE(input.mouseButtonUp(c.engine));
  }
}

TEST_F(SdlEvents, MouseMotionDrivesTheMouseAxes) {
  // Places the pointer without any relative movement, so the axes below reflect the second event
  // alone.
  translator.Translate(MouseMotion(50, 100, 0, 0));
  Frame();
  translator.Translate(MouseMotion(60, 90, 10, -10));
  Frame();
  float x = 0.0f;
  float y = 0.0f;
  ASSERT_TRUE(input.Axis("Mouse X", false, x));
  ASSERT_TRUE(input.Axis("Mouse Y", false, y));
  EXPECT_GT(x, 0.0f);
  EXPECT_GT(y, 0.0f);  // up the window is up the screen
  // 200 - 1 - 90 = 109.
  EXPECT_EQ(input.mousePosition(), Vector2(60.0f, 109.0f));
}

TEST_F(SdlEvents, KeysMapToEngineKeyCodes) {
  const std::pair<SDL_Keycode, KeyCode> cases[] = {{SDLK_a, KeyCode::A},         {SDLK_z, KeyCode::Z},
                                                   {SDLK_0, KeyCode::Alpha0},    {SDLK_9, KeyCode::Alpha9},
                                                   {SDLK_SPACE, KeyCode::Space}, {SDLK_ESCAPE, KeyCode::Escape},
                                                   {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_RETURN, KeyCode::Return},
                                                   {SDLK_LSHIFT, KeyCode::LeftShift}};
  // Each key goes through press, auto-repeat and release, one frame each. The press must count as
  // new for a single frame, and the release must leave the key free before the next case.
  for (const auto& [sdl, key] : cases) {
    EXPECT_TRUE(translator.Translate(Key(true, sdl)));
    Frame();
    EXPECT_TRUE(input.keyDown(key)) << Engine::KeyCodeName(key);
    EXPECT_TRUE(input.key(key));
    translator.Translate(Key(true, sdl, true));  // auto-repeat is no new press
    Frame();
    EXPECT_FALSE(input.keyDown(key));
    translator.Translate(Key(false, sdl));
    Frame();
    EXPECT_TRUE(input.keyUp(key));
  }
  // The result tells whether the event was used; a key without a mapping is turned down.
  EXPECT_FALSE(translator.Translate(Key(true, SDLK_F5)));
}

// No Frame is run here: window events act on the runtime at once, inside Translate.
TEST_F(SdlEvents, WindowEventsReachTheRuntime) {
  auto& app = runtime.application();
  translator.Translate(Window(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_TRUE(app.isPaused);
  translator.Translate(Window(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(app.isPaused);
  translator.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(app.isFocused);
  translator.Translate(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(app.isFocused);
  translator.Translate(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 500));
  EXPECT_EQ(Engine::Screen::width(), 300);
  EXPECT_EQ(Engine::Screen::height(), 500);
  EXPECT_FALSE(runtime.quitRequested());
  translator.Translate(Window(SDL_WINDOWEVENT_CLOSE));
  EXPECT_TRUE(runtime.quitRequested());
}

TEST_F(SdlEvents, HighDensityWindowsReportDrawablePixels) {
  // Two pixels per window unit in each direction.
  translator.SetWindowSize({100.0f, 200.0f}, {200.0f, 400.0f});
  translator.Translate(MouseButton(true, 10, 20));
  Frame();
  ASSERT_EQ(input.touches().size(), 1u);
  // Scaling comes before the flip: 20 becomes 40, and 400 - 1 - 40 = 359. Flipping first and then
  // doubling would give 358.
  EXPECT_EQ(input.touches()[0].position, Vector2(20.0f, 359.0f));
  // The event gives window units; the density of 2 is kept, so 150 by 250 becomes 300 by 500
  // pixels.
  translator.Translate(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 150, 250));
  EXPECT_EQ(Engine::Screen::width(), 300);
  EXPECT_EQ(Engine::Screen::height(), 500);
}

// No button release is sent, so the touch has to be closed by the loss of focus itself, as
// Canceled and not as Ended.
TEST_F(SdlEvents, LosingFocusCancelsTheHeldFinger) {
  translator.Translate(MouseButton(true, 10, 20));
  Frame();
  translator.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  Frame();
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, Engine::TouchPhase::Canceled);
}

}  // namespace
