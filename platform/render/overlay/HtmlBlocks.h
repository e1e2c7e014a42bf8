// A small HTML reduction for native forms on the desktop: headings, paragraphs, list items and
// links, with entities decoded and white space collapsed. Styles, scripts and unknown tags are
// dropped; only web and mail links are kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine::Render {

struct HtmlLink {
  std::string label;
  std::string url;
  bool operator==(const HtmlLink&) const = default;
};

struct HtmlBlock {
  enum class Kind { Heading, Paragraph, ListItem };
  Kind kind = Kind::Paragraph;
  std::string text;             // line breaks ("<br>") as '\n'
  std::vector<HtmlLink> links;  // the links inside the block, in order
  bool operator==(const HtmlBlock&) const = default;
};

// Blocks in document order; empty blocks are left out. Never throws on malformed markup.
std::vector<HtmlBlock> ReduceHtml(std::string_view html);

}  // namespace Engine::Render
