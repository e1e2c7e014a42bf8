// The emulated phone: locale, advertising identifier, installed packages, display, memory and
// the unattended answers of the consent screen and privacy popup, and the install's attribution,
// read from a profile file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Android {

// A profile that cannot be used: names the file (or "device profile" for text), the member at
// fault as a JSON path ("consent.screen.perType.Analytics", "installedPackages[2]"; empty for
// the whole document) and what is wrong with it.
class DeviceProfileError : public std::runtime_error {
 public:
  DeviceProfileError(std::string source, std::string member, const std::string& problem);
  const std::string& Source() const noexcept { return source_; }
  const std::string& Member() const noexcept { return member_; }

 private:
  std::string source_;
  std::string member_;
};

// The kinds of consent, with the flag values the consent screen's request uses for them.
enum class ConsentKind : std::uint32_t {
  PrivacyPolicy = 1,
  Analytics = 2,
  Profiling = 4,
  AdvertisingIdentifier = 8,
  Over16YearsOld = 16,
};

// How the consent screen is answered when nobody sits at the window.
enum class ConsentScreenAnswer { GrantAll, DenyAll, PerType, Wait };
enum class ConsentChoice { Granted, Denied };
// How the privacy popup is answered: accepted, declined (shows its cancel message) or left to a person.
enum class PrivacyPopupAnswer { Accept, Decline, Wait };
// Whether the install came through an advertising campaign (non-organic) or not.
enum class InstallKind { Organic, NonOrganic };

// The facts of the emulated device. The defaults are those of assets/device/default.json, and a
// member missing from a profile file keeps its default. The Android-side stand-ins take every
// device fact from `Current()`; nothing else invents them.
//
// JSON layout (all members optional):
//   {"description": "text, ignored",
//    "locale": {"language": "en", "country": "US"},          ISO 639 lower case; ISO 3166 or ""
//    "region": "US",                                           ISO 3166 alpha-2
//    "advertisingId": {"id": "<uuid>", "limitAdTracking": false},
//    "installedPackages": ["com.facebook.orca", ...],          besides the application itself
//    "display": {"widthPixels": 1080, "heightPixels": 1920, "densityDpi": 420},
//    "memory": {"totalMegabytes": 4096, "availableMegabytes": 1536},
//    "consent": {"screen": {"answer": "grantAll" | "denyAll" | "perType" | "wait",
//                           "perType": {"Analytics": "granted" | "denied", ...},
//                           "delaySeconds": 0.0},
//                "privacyPopup": {"answer": "accept" | "decline" | "wait", "delaySeconds": 0.0}},
//    "attribution": {"install": "organic" | "nonOrganic",
//                    "mediaSource": "text", "campaign": "text",       non-organic only; media source required
//                    "delaySeconds": 1.0 | "never"},                     real time from start to the conversion data
//    "crossPromotion": {"showSucceeds": true, "showSeconds": 3.0, "click": false, "rewardEarned": true}}
// Unknown members, wrong JSON types, unknown answer texts and values out of range are errors.
struct DeviceProfile {
  struct Locale {
    std::string language = "en";
    std::string country = "US";
    bool operator==(const Locale&) const = default;
  };
  struct AdvertisingId {
    std::string id = "5f1c2a9e-3b47-4d8a-9c61-0e2f7b8d4a13";  // lower-case canonical UUID
    bool limitAdTracking = false;
    bool operator==(const AdvertisingId&) const = default;
  };
  struct Display {
    std::int32_t widthPixels = 1080;
    std::int32_t heightPixels = 1920;
    std::int32_t densityDpi = 420;
    bool operator==(const Display&) const = default;
  };
  struct Memory {
    std::int64_t totalMegabytes = 4096;
    std::int64_t availableMegabytes = 1536;
    bool operator==(const Memory&) const = default;
  };
  struct ConsentScreen {
    ConsentScreenAnswer answer = ConsentScreenAnswer::GrantAll;
    // Used with PerType; a kind missing here is denied.
    std::map<ConsentKind, ConsentChoice> perType;
    double delaySeconds = 0.0;  // real time before the answer
    bool operator==(const ConsentScreen&) const = default;
  };
  struct PrivacyPopup {
    PrivacyPopupAnswer answer = PrivacyPopupAnswer::Accept;
    double delaySeconds = 0.0;  // real time before the answer
    bool operator==(const PrivacyPopup&) const = default;
  };
  // The conversion data the attribution SDK reports for this install.
  struct Attribution {
    InstallKind install = InstallKind::Organic;
    std::string mediaSource;  // non-empty exactly for a non-organic install
    std::string campaign;     // empty for an organic install
    // Real time from the SDK's start to the conversion data; empty: it never arrives.
    std::optional<double> delaySeconds = 1.0;
    bool operator==(const Attribution&) const = default;
  };

  // How the web-view cross-promotion ads behave when nobody sits at the window.
  struct CrossPromotion {
    bool showSucceeds = true;   // "shown" reports success; false: it reports a failed show and nothing more
    double showSeconds = 3.0;   // real time on screen before the ad closes itself
    bool click = false;         // the player taps the ad once, half-way through
    bool rewardEarned = true;   // rewarded ads: the reward flag of "hidden"
    bool operator==(const CrossPromotion&) const = default;
  };

  Locale locale;
  std::string region = "US";
  AdvertisingId advertisingId;
  std::vector<std::string> installedPackages = {"com.android.settings", "com.facebook.orca", "com.vantorq.stackrush"};
  Display display;
  Memory memory;
  ConsentScreen consentScreen;
  PrivacyPopup privacyPopup;
  Attribution attribution;
  CrossPromotion crossPromotion;

  bool operator==(const DeviceProfile&) const = default;

  bool HasPackage(std::string_view packageName) const;
  // The unattended answer for a consent-screen entry covering `kindMask` (an OR of ConsentKind
  // values): granted only when every kind in it is granted; an entry with no kind is not granted
  // under PerType. Empty when a person answers (Wait).
  std::optional<bool> ConsentScreenGrants(std::uint32_t kindMask) const;

  // Throw DeviceProfileError for invalid JSON (with line and column) and for any member at fault.
  static DeviceProfile Parse(std::string_view json);
  static DeviceProfile Load(const std::filesystem::path& file);

  // The device of this process: the defaults until SetCurrent. Safe from any thread; the
  // returned snapshot stays valid and unchanged when the device is replaced meanwhile.
  static std::shared_ptr<const DeviceProfile> Current();
  static void SetCurrent(DeviceProfile profile);
};

}  // namespace Android
