// The consent form's data on the Android side: the request JSON read into entries, turned into
// a modal description, and the response JSON built from the player's or the device profile's
// answers. Every entry of the request comes back, hidden ones unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceProfile.h"
#include "render/overlay/ModalDialog.h"

namespace Android {

struct ConsentFormEntry {
  std::uint32_t type = 0;  // 0: an entry that only carries links
  bool required = false;
  std::optional<std::string> prompt;
  std::vector<std::pair<std::optional<std::string>, std::string>> urls;  // (label, url)
  bool hidden = false;
  bool granted = false;
};

struct ConsentForm {
  std::optional<std::string> body;
  std::optional<std::string> confirmButtonTitle;
  std::vector<ConsentFormEntry> consents;
  bool pauseEngine = false;

  // Throws AndroidJavaException (org.json.JSONException) for text that is not such a request.
  static ConsentForm Parse(std::string_view requestJson);

  // The modal: title and paragraphs from the HTML body, one toggle per shown consent entry,
  // link-only entries as links, and the confirm button.
  Engine::Render::ModalDescription Describe() const;
  // The response for the modal's toggles (in the order Describe made them).
  std::string ResponseForToggles(const std::vector<bool>& toggles) const;
  // The response the device profile gives; empty when a person has to answer.
  std::optional<std::string> ResponseForProfile(const DeviceProfile& profile) const;

 private:
  std::string Response(const std::vector<bool>& granted) const;
  bool Shown(const ConsentFormEntry& entry) const { return !entry.hidden && entry.type != 0; }
};

}  // namespace Android
