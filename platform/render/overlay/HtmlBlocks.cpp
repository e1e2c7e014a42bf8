// Walks the markup once, opening a block at block-level tags and closing it at their end.
#include "render/overlay/HtmlBlocks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "engine/text/Utf8.h"

namespace Engine::Render {
namespace {

// Reduces markup to a flat list of headings, paragraphs and list items in one forward pass.
// ReduceHtml splits the input into tags, entities and plain characters and hands them to a
// Reducer, which holds the one block being built, the link being read and a space not yet written.
// Block tags flush that block into the result, so nesting is lost while document order is kept.
// Finish must come last, since it flushes the final block and moves the list out.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Only ASCII bytes match, so the bytes of a multi-byte UTF-8 character pass through Char one by
// one unchanged.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }


// Decodes the entity at text[0] == '&'; returns the characters used (0: not an entity).
std::size_t DecodeEntity(std::string_view text, std::string& out) {
  const auto end = text.find(';');
  // Keeps a stray '&' from pairing with a ';' far along the text: at most 11 characters may stand
  // between them.
  if (end == std::string_view::npos || end > 12) return 0;
  const std::string_view name = text.substr(1, end - 1);
  constexpr std::array<std::pair<std::string_view, std::string_view>, 8> named{{{"amp", "&"},
                                                                                {"lt", "<"},
                                                                                {"gt", ">"},
                                                                                {"quot", "\""},
                                                                                {"apos", "'"},
                                                                                {"nbsp", " "},
                                                                                {"rsquo", "\u2019"},
                                                                                {"hellip", "\u2026"}}};
  for (const auto& [key, value] : named) {
    if (name == key) {
      out += value;
      return end + 1;
    }
  }
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    // For "&#x2019;" end is 7, name is "#x2019" and digits is "2019", read in base 16; the caller
    // then skips 8 characters.
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // Overflow or a trailing non-digit rejects the whole entity, and the caller then keeps the '&'
    // as plain text.
    if (error != std::errc() || ptr != digits.data() + digits.size() || digits.empty()) return 0;
    // A NUL from an entity is no text.
    Engine::AppendUtf8(out, code == 0 ? char32_t{0xFFFD} : static_cast<char32_t>(code));
    return end + 1;
  }
  return 0;
}

struct Tag {
  std::string name;
  bool closing = false;
  std::string href;
};

std::optional<std::string> Attribute(std::string_view inside, std::string_view attribute) {
  // Lower works byte by byte, so an offset found in the lowered copy also fits inside, from which
  // the value is cut with its case kept.
  const std::string lower = Lower(inside);
  std::size_t at = 0;
  while ((at = lower.find(attribute, at)) != std::string::npos) {
    // Rejects a match within a longer name: in data-href="x" href="y" the hit at 5 follows a '-',
    // so the search goes on and takes the one at 14.
    const bool startsWord = at == 0 || IsSpace(lower[at - 1]);
    std::size_t i = at + attribute.size();
    while (i < lower.size() && IsSpace(lower[i])) ++i;
    if (!startsWord || i >= lower.size() || lower[i] != '=') {
      at += attribute.size();
      continue;
    }
    ++i;
    while (i < lower.size() && IsSpace(lower[i])) ++i;
    if (i >= inside.size()) return std::string();
    const char quote = inside[i];
    if (quote == '"' || quote == '\'') {
      // A value whose closing quote is missing runs to the end of the tag.
      const auto close = inside.find(quote, i + 1);
      return std::string(inside.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
    }
    std::size_t stop = i;
    while (stop < inside.size() && !IsSpace(inside[stop]) && inside[stop] != '>') ++stop;
    return std::string(inside.substr(i, stop - i));
  }
  return std::nullopt;
}

Tag ParseTag(std::string_view inside) {
  Tag tag;
  std::size_t i = 0;
  if (i < inside.size() && inside[i] == '/') {
    tag.closing = true;
    ++i;
  }
  std::size_t stop = i;
  while (stop < inside.size() && std::isalnum(static_cast<unsigned char>(inside[stop]))) ++stop;
  // The name ends at the first character that is no letter or digit, so "br/" gives "br" and
  // "!DOCTYPE html" gives an empty name, which matches no known tag.
  tag.name = Lower(inside.substr(i, stop - i));
  if (tag.name == "a" && !tag.closing) {
    if (auto href = Attribute(inside.substr(stop), "href")) {
      std::string decoded;
      for (std::size_t k = 0; k < href->size();) {
        if ((*href)[k] == '&') {
          // Decoding here turns "?a=1&amp;b=2" into "?a=1&b=2", and it lets SafeUrl judge the
          // scheme as it really reads; an '&' that starts no entity is copied as it is.
          if (const std::size_t used = DecodeEntity(std::string_view(*href).substr(k), decoded)) {
            k += used;
            continue;
          }
        }
        decoded += (*href)[k++];
      }
      tag.href = std::move(decoded);
    }
  }
  return tag;
}

bool SafeUrl(std::string_view url) {
  const std::string lower = Lower(url);
  return lower.starts_with("https://") || lower.starts_with("http://") || lower.starts_with("mailto:");
}

std::optional<HtmlBlock::Kind> BlockKind(const std::string& name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return HtmlBlock::Kind::Heading;
  if (name == "p" || name == "div" || name == "body" || name == "ul" || name == "ol" || name == "section" || name == "blockquote")
    return HtmlBlock::Kind::Paragraph;
  if (name == "li") return HtmlBlock::Kind::ListItem;
  return std::nullopt;
}

class Reducer {
 public:
  void Text(std::string_view text) {
    for (char c : text) Char(c);
  }
  void Char(char c) {
    if (IsSpace(c)) {
      // White space is only remembered here and written once a visible character follows, so runs
      // collapse to one space and none starts a block or a line.
      pendingSpace_ = !current_.text.empty() && current_.text.back() != '\n';
      return;
    }
    if (pendingSpace_) {
      current_.text += ' ';
      if (link_ && !linkText_.empty()) linkText_ += ' ';
    }
    pendingSpace_ = false;
    current_.text += c;
    if (link_) linkText_ += c;
  }
  void LineBreak() {
    // Dropping the owed space keeps it off the line's end: "a <br> b" becomes "a\nb". A break
    // before any text is ignored.
    pendingSpace_ = false;
    if (!current_.text.empty()) current_.text += '\n';
  }
  void Open(HtmlBlock::Kind kind) {
    // Flush resets current_ to a plain paragraph, so the new kind must be set after it.
    Flush();
    current_.kind = kind;
  }
  void Close() {
    Flush();
    current_.kind = HtmlBlock::Kind::Paragraph;
  }
  void StartLink(std::string url) {
    link_ = std::move(url);
    linkText_.clear();
    if (pendingSpace_) {
      current_.text += ' ';
      pendingSpace_ = false;
    }
  }
  void EndLink() {
    if (!link_) return;
    // A refused link loses only its entry in links; its words are already in the block's text.
    if (SafeUrl(*link_)) current_.links.push_back({linkText_.empty() ? *link_ : linkText_, *link_});
    link_.reset();
  }
  std::vector<HtmlBlock> Finish() {
    Flush();
    return std::move(blocks_);
  }

 private:
  void Flush() {
    // Ends an open link before the block is moved away, so a link that runs across a block
    // boundary belongs to the block where it began.
    EndLink();
    while (!current_.text.empty() && (current_.text.back() == '\n' || current_.text.back() == ' ')) current_.text.pop_back();
    // A block with no text is still kept if it holds a link, whose label is then its url.
    if (!current_.text.empty() || !current_.links.empty()) blocks_.push_back(std::move(current_));
    current_ = HtmlBlock{};
    pendingSpace_ = false;
  }

  std::vector<HtmlBlock> blocks_;
  HtmlBlock current_;
  bool pendingSpace_ = false;
  std::optional<std::string> link_;
  std::string linkText_;
};

}  // namespace

std::vector<HtmlBlock> ReduceHtml(std::string_view html) {
  Reducer reducer;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      if (html.substr(i, 4) == "<!--") {
        const auto end = html.find("-->", i + 4);
        // An unclosed comment swallows the rest of the input.
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      const auto end = html.find('>', i + 1);
      if (end == std::string_view::npos) break;  // a truncated tag ends the text
      const Tag tag = ParseTag(html.substr(i + 1, end - i - 1));
      i = end + 1;
      if (!tag.closing && (tag.name == "style" || tag.name == "script" || tag.name == "head" || tag.name == "title")) {
        const std::string close = "</" + tag.name;
        // The content of these elements is skipped unparsed up to the matching end tag. The offset
        // is relative to i, and without an end tag the walk stops, keeping the blocks gathered so
        // far.
        const auto stop = Lower(html.substr(i)).find(close);
        if (stop == std::string::npos) break;
        const auto after = html.find('>', i + stop);
        i = after == std::string_view::npos ? html.size() : after + 1;
        continue;
      }
      if (tag.name == "br") {
        reducer.LineBreak();
      } else if (tag.name == "a") {
        if (tag.closing) {
          reducer.EndLink();
        } else {
          reducer.StartLink(tag.href);
        }
      } else if (const auto kind = BlockKind(tag.name)) {
        if (tag.closing) {
          reducer.Close();
        } else {
          reducer.Open(*kind);
        }
      }
      continue;
    }
    if (c == '&') {
      std::string decoded;
      if (const std::size_t used = DecodeEntity(html.substr(i), decoded)) {
        // Decoded text goes to the reducer, not back to the tag scan, so "&lt;b&gt;" shows as
        // "<b>", while a decoded "&nbsp;" collapses like any other space.
        reducer.Text(decoded);
        i += used;
        continue;
      }
    }
    reducer.Char(c);
    ++i;
  }
  return reducer.Finish();
}

}  // namespace Engine::Render
