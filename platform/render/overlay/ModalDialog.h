// A desktop modal form on the immediate-mode overlay (drawn through Dear ImGui): a title,
// paragraphs, links, toggles and buttons, described in plain terms. Links open through
// Application::OpenURL; a button is chosen only while every required toggle is on. The form
// closes when a button is chosen and reports which one with the toggles' states.
//
//   auto modal = Render::ModalDialog::Open(description, [](const Render::ModalChoice& c) { ... });
//
// Main thread only; the choice callback runs inside the overlay's frame and must not block.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Rect.h"

namespace Engine::UI {
class GuiContext;
}

namespace Engine::Render {

struct ModalLink {
  std::string label;
  std::string url;
};

struct ModalParagraph {
  enum class Style { Heading, Text, ListItem };
  Style style = Style::Text;
  std::string text;
};

struct ModalToggle {
  std::string label;
  bool on = false;
  bool required = false;  // no button can be chosen while it is off
  std::vector<ModalLink> links;
};

struct ModalDescription {
  std::string title;
  std::vector<ModalParagraph> paragraphs;
  std::vector<ModalLink> links;  // shown after the paragraphs
  std::vector<ModalToggle> toggles;
  std::vector<std::string> buttons;
  // Shown when a button is pressed while a required toggle is off.
  std::string requiredHint = "Please accept the required items to continue.";
};

struct ModalChoice {
  int button = -1;            // index into ModalDescription::buttons
  std::vector<bool> toggles;  // in description order
};

class ModalDialog : public std::enable_shared_from_this<ModalDialog> {
 public:
  using OnChoice = std::function<void(const ModalChoice&)>;

  // Shows the form on the current runtime's overlay until a button is chosen or Close.
  static std::shared_ptr<ModalDialog> Open(ModalDescription description, OnChoice onChoice);
  ~ModalDialog();
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  void Close();
  bool IsOpen() const { return screen_ != 0; }
  const std::vector<bool>& toggles() const { return toggles_; }
  // Whether the last press was refused for a required toggle.
  bool showsRequiredHint() const { return showHint_; }

  // Where the last frame placed each part (top-left pixel rectangles), for tests and tools.
  struct Layout {
    Rect panel;
    std::vector<Rect> toggles;
    std::vector<Rect> links;  // body links first, then the toggles' links in order
    std::vector<Rect> buttons;
  };
  const Layout& layout() const { return layout_; }

 private:
  struct Key {};

 public:
  ModalDialog(Key, ModalDescription description, OnChoice onChoice);

 private:
  void Draw(UI::GuiContext& gui);
  void Choose(int button);

  ModalDescription description_;
  OnChoice onChoice_;
  std::vector<bool> toggles_;
  bool showHint_ = false;
  int screen_ = 0;
  Layout layout_;
};

}  // namespace Engine::Render
