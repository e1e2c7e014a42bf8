// Reading the consent request and writing the response.
#include "android/privacy/ConsentForm.h"

#include <nlohmann/json.hpp>

#include "android/JavaRuntime.h"
#include "render/overlay/HtmlBlocks.h"

namespace Android {
namespace {

using Json = nlohmann::ordered_json;

// Every rejected request leaves through here, so a malformed field reaches the caller as the Java
// exception org.json.JSONException with the problem as its message.
[[noreturn]] void Fail(const std::string& problem) { throw AndroidJavaException("org.json.JSONException", problem); }

// An absent member and an explicit JSON null both come back as an empty optional, while an empty
// string stays a present value. Any other type ends the parse, so a number is not turned into
// text.
std::optional<std::string> OptionalText(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) Fail(std::string("\"") + key + "\" is not a text");
  return found->get<std::string>();
}

// Absent and null both count as false; 0, 1 or "true" are refused because only a JSON boolean
// passes.
bool Flag(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return false;
  if (!found->is_boolean()) Fail(std::string("\"") + key + "\" is not a boolean");
  return found->get<bool>();
}

// Writes a missing text back as JSON null, the counterpart of OptionalText, so a null label or
// prompt in the request is null again in the response.
Json Text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

// Either a whole form is returned or an exception is thrown, so no half-read form gets out.
// Members that are absent or null keep the defaults of the structs, and members with other names
// are ignored.
ConsentForm ConsentForm::Parse(std::string_view requestJson) {
  Json root;
  try {
    root = Json::parse(requestJson);
  } catch (const Json::exception& e) {
    // The library's parse error is replaced by the Java exception, so callers have one type to
    // handle.
    Fail(e.what());
  }
  if (!root.is_object()) Fail("the request is not a JSON object");
  ConsentForm form;
  form.body = OptionalText(root, "body");
  form.confirmButtonTitle = OptionalText(root, "confirmButtonTitle");
  form.pauseEngine = Flag(root, "pauseEngine");
  const auto consents = root.find("consents");
  // A request without consents is valid and gives an empty list, which later yields a form with no
  // toggles.
  if (consents != root.end() && !consents->is_null()) {
    if (!consents->is_array()) Fail("\"consents\" is not an array");
    for (const Json& item : *consents) {
      if (!item.is_object()) Fail("a consent is not an object");
      ConsentFormEntry entry;
      const auto type = item.find("type");
      if (type != item.end() && !type->is_null()) {
        // Non-negative integers are stored by the library as unsigned, so this refuses -1, 1.5 and
        // "1" in one test. The upper bound keeps the narrowing to 32 bits below from changing the
        // value: 4294967295 passes, 4294967296 does not.
        if (!type->is_number_unsigned() || type->get<std::uint64_t>() > 0xFFFFFFFFu) Fail("\"type\" is not a consent type");
        entry.type = type->get<std::uint32_t>();
      }
      entry.required = Flag(item, "required");
      entry.prompt = OptionalText(item, "prompt");
      entry.hidden = Flag(item, "hidden");
      entry.granted = Flag(item, "granted");
      const auto urls = item.find("consentUrls");
      if (urls != item.end() && !urls->is_null()) {
        if (!urls->is_array()) Fail("\"consentUrls\" is not an array");
        for (const Json& url : *urls) {
          if (!url.is_object()) Fail("a consent URL is not an object");
          // A missing label stays missing so that Describe can choose a fallback, but a missing
          // url becomes empty text.
          entry.urls.emplace_back(OptionalText(url, "label"), OptionalText(url, "url").value_or(std::string()));
        }
      }
      // Entries keep the order of the request; the toggles and the response are matched to them by
      // position alone.
      form.consents.push_back(std::move(entry));
    }
  }
  return form;
}

// Links found in the body come first, then those of the link-only entries. The toggles are made
// for exactly the entries Shown accepts, in request order, and ResponseForToggles counts on that.
Engine::Render::ModalDescription ConsentForm::Describe() const {
  using Engine::Render::HtmlBlock;
  using Engine::Render::ModalParagraph;
  Engine::Render::ModalDescription description;
  for (const HtmlBlock& block : Engine::Render::ReduceHtml(body.value_or(std::string()))) {
    // Only a heading that comes before any paragraph becomes the title. Blocks Heading "A", Text
    // "b", Heading "C" give the title "A" and two paragraphs, the second in heading style; if text
    // comes first, the title stays empty.
    if (block.kind == HtmlBlock::Kind::Heading && description.title.empty() && description.paragraphs.empty()) {
      description.title = block.text;
    } else {
      const auto style = block.kind == HtmlBlock::Kind::Heading    ? ModalParagraph::Style::Heading
                         : block.kind == HtmlBlock::Kind::ListItem ? ModalParagraph::Style::ListItem
                                                                   : ModalParagraph::Style::Text;
      description.paragraphs.push_back({style, block.text});
    }
    for (const auto& link : block.links) description.links.push_back({link.label, link.url});
  }
  for (const ConsentFormEntry& entry : consents) {
    // This test and the type test below together mirror Shown. Changing one without the other
    // would shift the answers onto the wrong entries.
    if (entry.hidden) continue;
    if (entry.type == 0) {
      // A link-only entry has no toggle to carry its prompt, so the prompt stands in for a missing
      // label, and the url for a missing prompt.
      for (const auto& [label, url] : entry.urls) description.links.push_back({label.value_or(entry.prompt.value_or(url)), url});
      continue;
    }
    Engine::Render::ModalToggle toggle;
    toggle.label = entry.prompt.value_or(std::string());
    toggle.on = entry.granted;
    toggle.required = entry.required;
    // The prompt is already the toggle's own label, so an unlabelled link falls back directly to
    // its url.
    for (const auto& [label, url] : entry.urls) toggle.links.push_back({label.value_or(url), url});
    description.toggles.push_back(std::move(toggle));
  }
  description.buttons.push_back(confirmButtonTitle.value_or("OK"));
  return description;
}

// Needs one value in `granted` for each entry of `consents`, link-only and hidden ones included,
// since both are read with the same index. Both callers build the vector in a loop over all
// entries.
std::string ConsentForm::Response(const std::vector<bool>& granted) const {
  Json array = Json::array();
  for (std::size_t i = 0; i < consents.size(); ++i) {
    const ConsentFormEntry& entry = consents[i];
    Json urls = Json::array();
    for (const auto& [label, url] : entry.urls) urls.push_back(Json{{"label", Text(label)}, {"url", url}});
    array.push_back(Json{{"type", entry.type},
                         {"required", entry.required},
                         {"prompt", Text(entry.prompt)},
                         {"consentUrls", urls},
                         {"hidden", entry.hidden},
                         {"granted", static_cast<bool>(granted[i])}});
  }
  return Json{{"consents", array}}.dump();
}

// Spreads the shorter list of toggles over all entries. With a link-only entry, a shown one, a
// hidden one already granted and another shown one, the toggles {true, false} become {false, true,
// true, false}.
std::string ConsentForm::ResponseForToggles(const std::vector<bool>& toggles) const {
  std::vector<bool> granted;
  std::size_t next = 0;
  for (const ConsentFormEntry& entry : consents) {
    if (Shown(entry)) {
      // Should there be fewer toggles than shown entries, the remaining ones keep the value the
      // request gave them.
      granted.push_back(next < toggles.size() ? static_cast<bool>(toggles[next]) : entry.granted);
      // Advances for shown entries only, which keeps `next` in step with the toggles Describe
      // made.
      ++next;
    } else {
      granted.push_back(entry.type == 0 ? false : entry.granted);
    }
  }
  return Response(granted);
}

// Uses the same rule as ResponseForToggles for entries that are not shown, but the profile decides
// the shown ones. Their `required` and earlier `granted` values have no influence, so a profile
// that denies everything denies required entries too.
std::optional<std::string> ConsentForm::ResponseForProfile(const DeviceProfile& profile) const {
  if (profile.consentScreen.answer == ConsentScreenAnswer::Wait) return std::nullopt;
  std::vector<bool> granted;
  for (const ConsentFormEntry& entry : consents) {
    if (Shown(entry)) {
      // Wait is the one answer without a value and has returned above, so the fallback only
      // unwraps the optional.
      granted.push_back(profile.ConsentScreenGrants(entry.type).value_or(false));
    } else {
      granted.push_back(entry.type == 0 ? false : entry.granted);
    }
  }
  return Response(granted);
}

}  // namespace Android
