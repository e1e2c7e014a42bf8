// Layout and clicks of the modal form. Text is wrapped by an estimate of the overlay font's
// width, and the line height shrinks until the whole form fits the screen.
#include "render/overlay/ModalDialog.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/ImmediateGui.h"

namespace Engine::Render {
namespace {

// The overlay draws text at 0.45 of an item's height; a glyph is about half as wide as high.
constexpr float kFontPerLine = 0.45f;
// With a line of 20 pixels a character is taken as 20 * 0.45 * 0.55 = 4.95 pixels wide.
constexpr float kGlyphWidth = 0.55f;

std::size_t Utf8Length(const std::string& text) {
  // Skips UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte letter counts as one
  // character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Greedy word wrap to at most `columns` characters a line; explicit line breaks are kept.
std::vector<std::string> Wrap(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  // A floor of 8 columns keeps very narrow panels from breaking after nearly every word.
  columns = std::max<std::size_t>(columns, 8);
  std::size_t start = 0;
  // The test includes text.size(), so empty text and text ending in a line break both yield a last
  // empty line; the result has at least one entry.
  while (start <= text.size()) {
    const auto newline = text.find('\n', start);
    const std::string paragraph = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    std::string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      auto space = paragraph.find(' ', at);
      if (space == std::string::npos) space = paragraph.size();
      const std::string word = paragraph.substr(at, space - at);
      // At 8 columns "one two three" gives "one two" (7) and then "three", since 7 + 1 + 5 exceeds
      // 8. Words are not split, so a longer one takes a line of its own.
      if (!line.empty() && Utf8Length(line) + 1 + Utf8Length(word) > columns) {
        lines.push_back(std::move(line));
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
      at = space + 1;
    }
    lines.push_back(std::move(line));
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  return lines;
}

std::string ToggleMark(bool on) { return on ? "[x]" : "[ ]"; }

}  // namespace

std::shared_ptr<ModalDialog> ModalDialog::Open(ModalDescription description, OnChoice onChoice) {
  auto modal = std::make_shared<ModalDialog>(Key{}, std::move(description), std::move(onChoice));
  std::weak_ptr<ModalDialog> weak = modal;
  // The overlay's callback holds only a weak pointer, so the caller must keep the returned one:
  // when the last owner lets go, the destructor removes the form.
  modal->screen_ = UI::ImmediateGui::Current().Add(nullptr, [weak](UI::GuiContext& gui) {
    if (const auto self = weak.lock()) self->Draw(gui);
  });
  return modal;
}

ModalDialog::ModalDialog(Key, ModalDescription description, OnChoice onChoice)
    : description_(std::move(description)), onChoice_(std::move(onChoice)) {
  // Runs parallel to description_.toggles; Draw and Choose use one index for both.
  for (const ModalToggle& toggle : description_.toggles) toggles_.push_back(toggle.on);
}

ModalDialog::~ModalDialog() { Close(); }

void ModalDialog::Close() {
  // A zero handle means closed, which makes a second call, such as the destructor's after Choose,
  // do nothing. Closing this way does not call onChoice_.
  if (screen_ == 0) return;
  if (Runtime* runtime = Runtime::TryCurrent()) {
    if (auto* gui = runtime->FindSubsystem<UI::ImmediateGui>()) gui->Remove(screen_);
  }
  screen_ = 0;
}

void ModalDialog::Choose(int button) {
  for (std::size_t i = 0; i < toggles_.size(); ++i) {
    // One required toggle that is off refuses the press: the form stays open and the next Draw
    // adds the hint row.
    if (description_.toggles[i].required && !toggles_[i]) {
      showHint_ = true;
      return;
    }
  }
  const auto keep = shared_from_this();  // the callback may drop the last owner
  // Closing comes before the callback, so the callback already sees IsOpen() as false.
  Close();
  if (onChoice_) onChoice_(ModalChoice{button, toggles_});
}

void ModalDialog::Draw(UI::GuiContext& gui) {
  const float width = static_cast<float>(Screen::width());
  const float height = static_cast<float>(Screen::height());
  const float margin = std::round(width * 0.05f);
  const Rect panel{margin, margin, width - 2.0f * margin, height - 2.0f * margin};

  // Rows of the form in units of one line; the last rows are the buttons.
  float line = std::clamp(height / 30.0f, 12.0f, 72.0f);
  struct Row {
    enum class Kind { Title, Text, Link, Toggle, ToggleText, Hint, Button } kind;
    std::string text;
    int index = -1;
    float lines = 1.0f;
  };
  std::vector<Row> rows;
  for (int attempt = 0; attempt < 24; ++attempt) {
    rows.clear();
    const float pad = std::round(line * 0.5f);
    const float textWidth = panel.width - 2.0f * pad;
    // On a 1000 by 600 screen the margin is 50, line is 20 and pad is 10, so textWidth is 880 and
    // columns is 177.
    const auto columns = static_cast<std::size_t>(textWidth / (line * kFontPerLine * kGlyphWidth));
    const auto toggleColumns = static_cast<std::size_t>((textWidth - line * 2.0f) / (line * kFontPerLine * kGlyphWidth));
    if (!description_.title.empty()) rows.push_back({Row::Kind::Title, description_.title, -1, 1.5f});
    for (const ModalParagraph& paragraph : description_.paragraphs) {
      const std::string prefix = paragraph.style == ModalParagraph::Style::ListItem ? "- " : "";
      const float size = paragraph.style == ModalParagraph::Style::Heading ? 1.3f : 1.0f;
      // A heading is 1.3 times as tall and its glyphs as much wider, so 177 columns become 136.
      for (const std::string& text : Wrap(prefix + paragraph.text, static_cast<std::size_t>(static_cast<float>(columns) / size)))
        rows.push_back({Row::Kind::Text, text, -1, size});
      // A blank spacer after each paragraph; being a Text row, it can be cut below like the text
      // itself.
      rows.push_back({Row::Kind::Text, "", -1, 0.4f});
    }
    // Numbers the body links and then the toggles' links in one run, the same order in which
    // allLinks is filled below.
    int link = 0;
    for (const ModalLink& l : description_.links) rows.push_back({Row::Kind::Link, l.label, link++, 1.2f});
    for (std::size_t t = 0; t < description_.toggles.size(); ++t) {
      const ModalToggle& toggle = description_.toggles[t];
      const auto lines = Wrap(toggle.label + (toggle.required ? " *" : ""), toggleColumns);
      rows.push_back({Row::Kind::Toggle, lines.empty() ? std::string() : lines.front(), static_cast<int>(t), 1.2f});
      for (std::size_t k = 1; k < lines.size(); ++k) rows.push_back({Row::Kind::ToggleText, lines[k], static_cast<int>(t), 1.0f});
      for (const ModalLink& l : toggle.links) rows.push_back({Row::Kind::Link, l.label.empty() ? l.url : l.label, link++, 1.2f});
    }
    if (showHint_) rows.push_back({Row::Kind::Hint, description_.requiredHint, -1, 1.0f});
    for (std::size_t b = 0; b < description_.buttons.size(); ++b)
      rows.push_back({Row::Kind::Button, description_.buttons[b], static_cast<int>(b), 1.6f});
    float total = 2.0f * pad;
    // The factor 1.1 leaves a gap of a tenth of the row's height; height_of and the step of y at
    // the end of the drawing loop must use the same one.
    for (const Row& row : rows) total += row.lines * line * 1.1f;
    if (total <= panel.height || line <= 12.0f) break;
    line = std::max(12.0f, line * 0.92f);
  }

  // Still too long at the smallest lines: the text gives way, the toggles and buttons stay.
  const auto height_of = [&](const std::vector<Row>& all) {
    float total = 2.0f * std::round(line * 0.5f);
    for (const Row& row : all) total += row.lines * line * 1.1f;
    return total;
  };
  if (height_of(rows) > panel.height) {
    const Row ellipsis{Row::Kind::Text, "...", -1, 1.0f};
    // Makes room for the "..." row too. At 12 pixels, an overflow of 10 gives an excess of 23.2,
    // which a spacer (5.28) and two text rows (13.2 each) cover.
    float excess = height_of(rows) + ellipsis.lines * line * 1.1f - panel.height;
    std::size_t cut = rows.size();
    // Goes from the bottom up, so erasing a row leaves the indices still to be visited valid, and
    // cut ends at the topmost row removed, where the "..." goes.
    for (std::size_t i = rows.size(); i-- > 0 && excess > 0.0f;) {
      if (rows[i].kind != Row::Kind::Text) continue;
      excess -= rows[i].lines * line * 1.1f;
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
      cut = i;
    }
    if (cut < rows.size()) rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(cut), ellipsis);
  }

  // Derived again from the final line, because the fitting loop may have shrunk it.
  const float pad = std::round(line * 0.5f);
  layout_ = Layout{};
  layout_.panel = panel;
  gui.Button("", panel);  // the backdrop: presses on it go nowhere
  std::vector<ModalLink> allLinks = description_.links;
  for (const ModalToggle& toggle : description_.toggles) allLinks.insert(allLinks.end(), toggle.links.begin(), toggle.links.end());

  float y = panel.y + pad;
  const float x = panel.x + pad;
  const float textWidth = panel.width - 2.0f * pad;
  for (const Row& row : rows) {
    const float h = row.lines * line;
    switch (row.kind) {
      case Row::Kind::Title:
      case Row::Kind::Text:
      case Row::Kind::Hint:
        if (!row.text.empty()) gui.Label(row.text, {x, y, textWidth, h});
        break;
      case Row::Kind::ToggleText:
        // The same indent of two lines as the toggle's first line, and the width for which
        // toggleColumns was worked out.
        gui.Label(row.text, {x + line * 2.0f, y, textWidth - line * 2.0f, h});
        break;
      case Row::Kind::Toggle: {
        const Rect box{x, y, line * 1.8f, h};
        layout_.toggles.push_back(box);
        const auto t = static_cast<std::size_t>(row.index);
        if (gui.Button(ToggleMark(toggles_[t]), box)) {
          toggles_[t] = !toggles_[t];
          // The rows of this frame are already built, so the hint disappears with the next one.
          showHint_ = false;
        }
        gui.Label(row.text, {x + line * 2.0f, y + h * 0.1f, textWidth - line * 2.0f, line});
        break;
      }
      case Row::Kind::Link: {
        const Rect rect{x + line, y, textWidth - line, h};
        layout_.links.push_back(rect);
        // row.index counts across all links of the form, so it must look up allLinks, not
        // description_.links.
        if (gui.Button("> " + row.text, rect)) Application::OpenURL(allLinks[static_cast<std::size_t>(row.index)].url);
        break;
      }
      case Row::Kind::Button: {
        const Rect rect{x, y, textWidth, h};
        layout_.buttons.push_back(rect);
        if (gui.Button(row.text, rect)) {
          // Choose may close the form and run the caller's callback, so no further row is drawn
          // after it.
          Choose(row.index);
          return;  // closed, or refused: the next frame shows the new state
        }
        break;
      }
    }
    y += h * 1.1f;
  }
}

}  // namespace Engine::Render
