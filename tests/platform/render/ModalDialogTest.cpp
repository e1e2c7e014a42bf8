// The desktop modal form, drawn headless through Dear ImGui and clicked through synthetic SDL
// mouse events: toggles, required entries, links, the choice; and the consent screen's Java
// class showing it when the game runs in a window.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/camera/Camera.h"
#include "android/AndroidJava.h"
#include "engine/input/InputSystem.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/ui/ImmediateGui.h"
#include "render/Render.h"
#include "render/overlay/ModalDialog.h"
#include "render/window/SdlEvents.h"

namespace {

namespace R = Engine::Render;

// Runs the modal dialog inside a real Runtime and operates it as a player would. The fixture opens
// a form and draws a frame, which fills the layout with the rectangles to click. Clicks become SDL
// events, pass through the event translator into the input system and take effect as frames run.
// The dialog reports its result through a callback that stores it in the fixture. One test also
// captures rendered pixels, and the last one reaches the dialog through the consent screen's Java
// interface.
constexpr int kWidth = 300;
constexpr int kHeight = 400;

Engine::RunOptions WindowOptions(const std::filesystem::path& folder) {
  Engine::RunOptions options = EngineTest::TestOptions(folder);
  options.batchMode = false;  // the game plays in a window
  options.screenWidth = kWidth;
  options.screenHeight = kHeight;
  return options;
}

// Builds on a zeroed event, so the fields not set here hold no stray values.
SDL_Event MouseButton(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// The second toggle is the required one and carries a link of its own. With the Privacy Policy
// link, that makes two links in the layout: index 0 from the form, index 1 from the toggle.
R::ModalDescription Form() {
  R::ModalDescription form;
  form.title = "Welcome";
  form.paragraphs = {{R::ModalParagraph::Style::Text, "We would like your consent for a few things."}};
  form.links = {{"Privacy Policy", "https://p.example/pp"}};
  form.toggles = {{"Analytics", false, false, {}}, {"I am over 16", false, true, {{"Terms", "https://p.example/tos"}}}};
  form.buttons = {"Play"};
  return form;
}

class Modal : public ::testing::Test {
 protected:
  // Both sizes are the same, so mouse positions and layout pixels correspond one to one and
  // Click() needs no scaling.
  Modal() { translator.SetWindowSize({float(kWidth), float(kHeight)}, {float(kWidth), float(kHeight)}); }

  void Frame() { runtime.Step(1.0f / 60.0f); }
  // A press and release at the centre of `rect` (top-left pixels), one frame each.
  void Click(const Engine::Rect& rect) {
    const int x = static_cast<int>(rect.x + rect.width / 2);
    const int y = static_cast<int>(rect.y + rect.height / 2);
    // The press gets its own frame before the release is sent, so the form sees the button down in
    // one frame and up in the next.
    translator.Translate(MouseButton(true, x, y));
    Frame();
    translator.Translate(MouseButton(false, x, y));
    Frame();
  }
  // Layout rectangles exist only after the form has been drawn, hence the frame right after
  // opening. `chosen` stays empty until the dialog reports a choice.
  void Open(R::ModalDescription form = Form()) {
    modal = R::ModalDialog::Open(std::move(form), [this](const R::ModalChoice& choice) { chosen = choice; });
    Frame();
  }

  EngineTest::TempFolder folder;
  // Declaration order matters from here: the runtime needs the folder, the input reference needs
  // the runtime, and the translator needs both.
  Engine::Runtime runtime{WindowOptions(folder.path())};
  Engine::InputSystem& input = runtime.Subsystem<Engine::InputSystem>();
  R::EventTranslator translator{runtime, input};
  std::shared_ptr<R::ModalDialog> modal;
  std::optional<R::ModalChoice> chosen;
};

TEST_F(Modal, IsDrawnAsAPanelOverTheSceneWithItsTexts) {
  R::RenderOptions options;
  options.width = kWidth;
  options.height = kHeight;
  std::unique_ptr<R::RenderHost> host;
  // Turns a missing headless renderer into a failure that says what the machine needs, instead of
  // a bare exception.
  try {
    host = R::Attach(runtime, options);
  } catch (const R::RenderError& e) {
    FAIL() << "cannot render headless here (EGL surfaceless with Mesa is needed): " << e.what();
  }
  Engine::GameObject::Create("Camera")->AddComponent<Engine::Camera>();
  Open();
  const Engine::Texture2D image = host->Capture();
  const auto& layout = modal->layout();
  ASSERT_EQ(layout.toggles.size(), 2u);
  ASSERT_EQ(layout.links.size(), 2u);
  ASSERT_EQ(layout.buttons.size(), 1u);
  for (const Engine::Rect& rect : {layout.toggles[0], layout.toggles[1], layout.links[0], layout.links[1], layout.buttons[0]}) {
    EXPECT_GE(rect.y, layout.panel.y);
    EXPECT_LE(rect.y + rect.height, layout.panel.y + layout.panel.height) << "the form fits the screen";
  }
  // Captures are bottom row first; the layout is top-left.
  const auto at = [&](float x, float y) { return image.GetPixel(static_cast<int>(x), kHeight - 1 - static_cast<int>(y)); };
  const Engine::Color32 panel = at(layout.panel.x + layout.panel.width / 2, layout.panel.y + layout.panel.height - 10);
  EXPECT_NEAR(panel.r, 66, 12);
  EXPECT_NEAR(panel.b, 74, 12);
  // The corner pixel lies outside the panel, so it shows what the scene itself drew.
  const Engine::Color32 outside = at(1, 1);
  // The background colour is a float from 0 to 1, scaled to 0 to 255 for the comparison; the
  // tolerance of 3 allows for rounding.
  EXPECT_NEAR(outside.b, std::lround(options.background.b * 255.0f), 3) << "the scene's background shows around the panel";
  // Some glyph pixels inside the title row are drawn in white.
  int white = 0;
  // Scans the full panel width from its top edge down to the first toggle and counts pixels with
  // all three channels above 200.
  for (int x = static_cast<int>(layout.panel.x); x < static_cast<int>(layout.panel.x + layout.panel.width); ++x)
    for (int y = static_cast<int>(layout.panel.y); y < static_cast<int>(layout.toggles[0].y); ++y)
      if (const auto c = at(float(x), float(y)); c.r > 200 && c.g > 200 && c.b > 200) ++white;
  EXPECT_GT(white, 20);
  EXPECT_GT(host->lastFrame().drawCalls, 0);
}

TEST_F(Modal, RequiredTogglesBlockTheButtonUntilTheyAreOn) {
  Open();
  // A copy, because the clicks below run further frames.
  const auto layout = modal->layout();
  // With a required toggle off, the press yields no choice and makes the hint appear instead.
  Click(layout.buttons[0]);
  EXPECT_FALSE(chosen) << "the required toggle is off";
  EXPECT_TRUE(modal->showsRequiredHint());
  Click(layout.toggles[1]);
  EXPECT_EQ(modal->toggles(), (std::vector<bool>{false, true}));
  EXPECT_FALSE(modal->showsRequiredHint());
  // Two clicks turn the optional toggle on and off again, so the choice below still reports it as
  // false.
  Click(layout.toggles[0]);
  Click(layout.toggles[0]);
  // Reads the layout again, since several frames have been drawn since the copy was taken.
  Click(modal->layout().buttons[0]);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->button, 0);
  EXPECT_EQ(chosen->toggles, (std::vector<bool>{false, true}));
  EXPECT_FALSE(modal->IsOpen());
  // One more frame, so that lastFrame() describes a frame drawn after the choice.
  Frame();
  EXPECT_TRUE(Engine::UI::ImmediateGui::Current().lastFrame().items().empty()) << "nothing is drawn once chosen";
}

TEST_F(Modal, LinksOpenTheirUrlsAndKeepTheFormOpen) {
  Open();
  const auto layout = modal->layout();
  Click(layout.links[0]);
  Click(layout.links[1]);
  // The URLs are recorded in click order: the form's own link, then the toggle's.
  EXPECT_EQ(Engine::Application::openedURLs(), (std::vector<std::string>{"https://p.example/pp", "https://p.example/tos"}));
  EXPECT_TRUE(modal->IsOpen());
  EXPECT_FALSE(chosen);
}

TEST_F(Modal, ALongFormShrinksItsLinesToFit) {
  R::ModalDescription form = Form();
  // Thirty items in a 400-pixel window leave less than 14 pixels each, before the title, toggles
  // and button take their share, so the form fits only if its lines shrink.
  for (int i = 0; i < 30; ++i) form.paragraphs.push_back({R::ModalParagraph::Style::ListItem, "an item that takes a line or two of text"});
  Open(std::move(form));
  const auto& layout = modal->layout();
  ASSERT_EQ(layout.buttons.size(), 1u);
  EXPECT_LE(layout.buttons[0].y + layout.buttons[0].height, layout.panel.y + layout.panel.height);
}

// Stands in for the Java listener and passes the answer to the test through a promise, so the test
// can wait for it with a time limit.
class ConsentListener final : public Android::AndroidJavaProxy {
 public:
  ConsentListener() : AndroidJavaProxy("com.tamrel.privacy.engineproxy.EngineProxyListener") {}
  Android::JavaValue Invoke(const std::string& method, Android::JavaArgs args) override {
    // Other callbacks are ignored. The promise accepts one value only, so a second ConsentUpdated
    // would throw.
    if (method == "ConsentUpdated") answer.set_value(Android::Arg<std::string>(args, 0));
    return {};
  }
  std::promise<std::string> answer;
};

TEST_F(Modal, TheConsentScreenInAWindowAsksThroughTheModalAndAnswersOnTheJavaSide) {
  // Two consents are visible, one granted and one required but not granted. The third is hidden
  // and has no prompt, so it gets no toggle, yet its granted state must still come back in the
  // answer.
  const std::string request = R"({"body":"<h2>Hello</h2><p>Body</p>","confirmButtonTitle":"Play","consents":[
    {"type":2,"required":false,"prompt":"Analytics","consentUrls":[],"hidden":false,"granted":true},
    {"type":17,"required":true,"prompt":"Over 16","consentUrls":[],"hidden":false,"granted":false},
    {"type":8,"required":false,"prompt":null,"consentUrls":[],"hidden":true,"granted":true}],"pauseEngine":true})";
  auto listener = std::make_shared<ConsentListener>();
  auto answer = listener->answer.get_future();
  Android::AndroidJavaClass("com.tamrel.privacy.ConsentScreen")
      .CallStatic<Android::AndroidJavaObject>("getInstance")
      .Call("requestDisplay", request, listener);
  Frame();
  EXPECT_EQ(Engine::Time::timeScale(), 0.0f) << "the engine is paused while the form shows";
  const auto& items = Engine::UI::ImmediateGui::Current().lastFrame().items();
  ASSERT_FALSE(items.empty());
  // Holds copies of the items, as their rectangles are needed after clicks have drawn new frames.
  std::vector<Engine::UI::GuiItem> buttons;
  for (const auto& item : items)
    if (item.kind == Engine::UI::GuiItem::Kind::Button && !item.text.empty()) buttons.push_back(item);
  ASSERT_EQ(buttons.size(), 3u) << "two toggles and the confirm button";
  // Each toggle starts from the request's granted value: analytics is on, the age consent off.
  EXPECT_EQ(buttons[0].text, "[x]");
  EXPECT_EQ(buttons[1].text, "[ ]");
  EXPECT_EQ(buttons[2].text, "Play");
  Click(buttons[0].rect);  // analytics off
  Click(buttons[1].rect);  // privacy on
  Click(buttons[2].rect);
  // No frames run during this wait, so the answer has to come without further drawing.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto response = nlohmann::json::parse(answer.get());
  std::vector<bool> granted;
  for (const auto& consent : response.at("consents")) granted.push_back(consent.at("granted").get<bool>());
  // The visible consents follow the clicks, true to false and false to true, while the hidden one
  // keeps its true. The order is that of the request.
  EXPECT_EQ(granted, (std::vector<bool>{false, true, true}));
  // The form paused the engine by setting the time scale to 0; answering must restore it.
  EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
}

}  // namespace
