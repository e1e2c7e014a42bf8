// The attribution SDK stand-in: its state under one lock, the persisted device id, the delayed
// conversion data and the call log lines of every call.
#include "sdks/AttributionSdk.h"

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>

#include <nlohmann/json.hpp>

#include "device/DeviceProfile.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/async/Routine.h"
#include "engine/async/RoutineScheduler.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "sdks/SdkCallLog.h"
#include "sdks/PerRunInstance.h"

namespace Engine {
namespace {

using Json = nlohmann::ordered_json;

// Imitates an attribution SDK: it records calls in the SDK call log, keeps a device id on disk and
// hands conversion data to a receiver. Initialize stores the receiver, and Start then settles the
// device id and schedules DeliverConversion after the profile's delay. That builds its text with
// ConversionText and passes it to Deliver, which posts to the main thread's queue when there is
// one. The flags, keys, receiver and id live in State under one mutex, which is released before
// anything is logged or called back. Pending work holds State weakly, so it lapses once the SDK
// object is gone.
constexpr std::size_t kDeviceIdLength = 36;

// Accepts 36 characters with dashes at positions 8, 13, 18 and 23 and lower-case hex digits
// elsewhere. Upper case is refused, and the UUID's version and variant digits are not checked.
bool IsDeviceId(std::string_view text) {
  if (text.size() != kDeviceIdLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A random version-4 UUID in lower case.
std::string NewDeviceId() {
  std::random_device device;
  // Two draws are combined into a 64-bit seed, one of them shifted into the upper half.
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  std::array<std::uint8_t, 16> bytes{};
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  // The upper four bits become the version digit 4 and the lower four stay random: 0xAB turns into
  // 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // The top two bits become binary 10, the UUID variant, so this byte's first digit is 8, 9, a or
  // b: 0xFF turns into 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string id;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where IsDeviceId
    // expects them. Change both together, or stored ids will be rejected on the next run.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0F];
  }
  return id;
}

// The id stored in `file`, or nothing when it is missing or damaged.
std::optional<std::string> ReadDeviceId(const std::filesystem::path& file) {
  std::error_code error;
  // A stored id takes 37 bytes with its line break; the limit of 64 keeps a large wrong file from
  // being read into memory.
  if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) > 64 || error) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removes the one line break that WriteDeviceId adds. Any other extra character makes the id
  // count as damaged.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!IsDeviceId(text)) return std::nullopt;
  return text;
}

// Written beside the file and renamed over it, so a crash leaves the old file or the new one.
bool WriteDeviceId(const std::filesystem::path& file, const std::string& id) {
  std::error_code error;
  // The error is not checked here: if the folder cannot be made, opening the temporary file fails
  // and the function returns false.
  std::filesystem::create_directories(file.parent_path(), error);
  auto temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << id << '\n';
    // Flushing first brings a failed write, such as on a full disk, into the stream state tested
    // next. The enclosing block then closes the file before the rename.
    out.flush();
    if (!out) return false;
  }
  std::filesystem::rename(temporary, file, error);
  if (!error) return true;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

// Shortest round-trip text, whatever the process locale.
std::string SecondsText(double seconds) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

// Leaves letters, digits and - _ . ~ as they are and writes every other byte as % and two hex
// digits. It works on bytes, so a space gives %20 and a two-byte UTF-8 letter gives two escapes.
std::string PercentEncode(std::string_view text) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // A plain char may be negative, and shifting it would then give a wrong index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '_' || byte == '.' || byte == '~';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

// An empty map gives {} rather than null. For a repeated key the last value wins, at the place of
// the first.
Json ToJson(const AttributionSdk::TextMap& map) {
  Json object = Json::object();
  for (const auto& [key, value] : map) object[key] = value;
  return object;
}

// The log is looked up on each call, so lines follow the running engine's folder. Call this
// without holding State's mutex, since a failed write logs a warning whose sink may call back into
// the SDK.
void Log(std::string_view call, Json args = Json::object()) {
  SdkCallLog::Current()->Append(AttributionSdk::LogName, call, std::move(args));
}

}  // namespace

// Must be owned by a shared_ptr, because Deliver relies on weak_from_this. The mutex guards the
// fields after it; dataFolder is const and needs no lock.
struct AttributionSdk::State : std::enable_shared_from_this<State> {
  explicit State(std::filesystem::path folder) : dataFolder(std::move(folder)) {}

  const std::filesystem::path dataFolder;
  mutable std::mutex mutex;
  bool initialized = false;
  std::string devKey;  // a secret: never logged
  std::string appId;
  Receiver receiver;
  bool started = false;
  bool adRevenueStarted = false;
  std::optional<std::string> deviceId;
  bool firstLaunch = false;  // the device id was made by this run

  // Hands `text` to `target` on the main thread unless this state is gone by then.
  void Deliver(Receiver target, Callback callback, std::string text) {
    // Calling an empty std::function would throw, so a missing receiver ends the delivery here.
    if (!target) return;
    auto call = [weak = weak_from_this(), target = std::move(target), callback, text = std::move(text)] {
      if (weak.expired()) return;
      target(callback, text);
    };
    // Without a running engine there are no frames to wait for: at once.
    if (const auto queue = MainThreadQueue::Current()) {
      queue->Post(std::move(call));
    } else {
      call();
    }
  }

  // Takes the mutex itself, so the caller must not hold it. The receiver is read now rather than
  // in Start, so one set by a later Initialize during the delay gets the data.
  void DeliverConversion() {
    Receiver target;
    bool first = false;
    {
      std::lock_guard lock(mutex);
      target = receiver;
      first = firstLaunch;
    }
    const std::string text = ConversionText(first);
    // Parsed back from the text, so the logged data matches what the receiver gets.
    const Json data = Json::parse(text);
    Log("conversionData", {{"data", data}});
    // ConversionText writes media_source for non-organic installs only, which makes its presence
    // the test.
    const bool attributed = data.contains("media_source");
    Milestones::Write("attribution", attributed ? "conversion data: non-organic from " + data.at("media_source").get<std::string>()
                                                : std::string("conversion data: organic"));
    Deliver(std::move(target), Callback::ConversionDataSuccess, text);
  }

  // Any warning is handed back, to be logged once the lock is let go.
  std::string DeviceIdLocked(std::string& warning) {
    // The caller holds the mutex. The id comes from memory, then from the file, and is made new
    // only when both fail, so it stays the same for this object's life.
    if (deviceId) return *deviceId;
    const auto file = dataFolder / DeviceIdFileName;
    if (!dataFolder.empty()) deviceId = ReadDeviceId(file);
    if (!deviceId) {
      std::error_code error;
      // Checked before WriteDeviceId creates the file; afterwards a damaged id could not be told
      // from a first run.
      const bool existed = !dataFolder.empty() && std::filesystem::exists(file, error);
      deviceId = NewDeviceId();
      // Stays set for the life of this State and becomes is_first_launch in the conversion data.
      // With an empty folder no id is found, so each new SDK object reports a first launch.
      firstLaunch = true;
      if (!dataFolder.empty() && !WriteDeviceId(file, *deviceId)) {
        warning = "Attribution SDK: cannot store the device id in " + file.string() + "; it lasts for this run only";
      } else if (existed) {
        warning = "Attribution SDK: the stored device id was damaged and has been replaced";
      }
    }
    return *deviceId;
  }
};

namespace {

// Both parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the caller has returned.
Routine AfterRealtime(float seconds, std::function<void()> work) {
  co_await WaitForSecondsRealtime(seconds);
  work();
}

}  // namespace

std::string_view AttributionSdk::CallbackName(Callback callback) {
  switch (callback) {
    case Callback::ConversionDataSuccess:
      return "onConversionDataSuccess";
    case Callback::ConversionDataFail:
      return "onConversionDataFail";
    case Callback::AppOpenAttribution:
      return "onAppOpenAttribution";
    case Callback::AppOpenAttributionFailure:
      return "onAppOpenAttributionFailure";
    case Callback::InviteLinkGenerated:
      return "onInviteLinkGenerated";
    case Callback::InviteLinkGeneratedFailure:
      return "onInviteLinkGeneratedFailure";
    case Callback::OpenStoreLinkGenerated:
      return "onOpenStoreLinkGenerated";
  }
  // Reached only for a value outside the enumeration. With no default case, compilers can warn
  // when a new callback is left out.
  return "";
}

AttributionSdk::AttributionSdk(std::filesystem::path dataFolder) : state_(std::make_shared<State>(std::move(dataFolder))) {}
// Releases the lasting strong reference to State, after which a waiting routine or queued delivery
// does nothing.
AttributionSdk::~AttributionSdk() = default;

void AttributionSdk::Initialize(std::string_view devKey, std::string_view appId, Receiver receiver) {
  // Records only whether a developer key was given, never the key itself.
  Log("initialize", {{"appId", std::string(appId)}, {"devKeySet", !devKey.empty()}});
  // Missing keys bring a warning only; the SDK still counts as initialized and Start goes ahead.
  if (devKey.empty() || appId.empty()) Debug::LogWarning("Attribution SDK: initialized without a developer key or an app id");
  std::lock_guard lock(state_->mutex);
  state_->initialized = true;
  state_->devKey = std::string(devKey);
  state_->appId = std::string(appId);
  state_->receiver = std::move(receiver);
}

void AttributionSdk::Start() {
  std::string id;
  std::string warning;
  const char* problem = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->started) {
      problem = "already started";
    } else if (!state_->initialized) {
      problem = "started before it was initialized";
    } else {
      // Set under the same lock as the check, so of two threads calling at once just one goes on.
      state_->started = true;
      // Fetching the id here also settles firstLaunch before DeliverConversion reads it.
      id = state_->DeviceIdLocked(warning);
    }
  }
  if (!warning.empty()) Debug::LogWarning(warning);
  // Logged outside the lock: a log sink may call back into the SDK.
  if (problem != nullptr) {
    Log("start", {{"ignored", problem}});
    Debug::LogWarning(std::string("Attribution SDK: ") + problem + "; ignored");
    return;
  }
  Log("start", {{"deviceId", id}});
  const auto profile = Android::DeviceProfile::Current();
  // Without a delay in the profile no conversion is scheduled, yet IsStarted stays true.
  if (!profile->attribution.delaySeconds) {
    Milestones::Write("attribution", "started; this device never reports a conversion");
    return;
  }
  Milestones::Write("attribution", "started; conversion data in " + SecondsText(*profile->attribution.delaySeconds) + " s");
  Runtime* runtime = Runtime::TryCurrent();
  // With no runtime there are no routines to wait in, so the delay is skipped.
  if (runtime == nullptr) {
    state_->DeliverConversion();
    return;
  }
  // Holding State weakly keeps the waiting routine from prolonging the SDK's life.
  auto deliver = [weak = std::weak_ptr<State>(state_)] {
    if (const auto state = weak.lock()) state->DeliverConversion();
  };
  runtime->routines().Start(AfterRealtime(static_cast<float>(*profile->attribution.delaySeconds), std::move(deliver)), nullptr);
}

bool AttributionSdk::IsStarted() const {
  std::lock_guard lock(state_->mutex);
  return state_->started;
}

void AttributionSdk::SetCustomerUserId(std::string_view id) { Log("setCustomerUserId", {{"id", std::string(id)}}); }

void AttributionSdk::SetAdditionalData(const TextMap& data) { Log("setAdditionalData", {{"data", ToJson(data)}}); }

void AttributionSdk::UpdateUninstallToken(std::string_view token) {
  Log("updateUninstallToken", {{"token", std::string(token)}});
}

void AttributionSdk::AttributeAndOpenStore(std::string_view appId, std::string_view campaign, const TextMap& parameters,
                                           Receiver receiver) {
  Log("attributeAndOpenStore", {{"appId", std::string(appId)}, {"campaign", std::string(campaign)}, {"parameters", ToJson(parameters)}});
  // The receiver gets this link, while the store is opened through a separate market address.
  // Campaign "spring sale" with parameter k=v ends the link in ?c=spring%20sale&k=v.
  std::string link = "https://app.attribution.test/" + PercentEncode(appId) + "?c=" + PercentEncode(campaign);
  for (const auto& [key, value] : parameters) link += "&" + PercentEncode(key) + "=" + PercentEncode(value);
  Application::OpenURL("market://details?id=" + PercentEncode(appId));
  // Answers the receiver passed to this call, not the one from Initialize, so neither Initialize
  // nor Start is needed.
  state_->Deliver(std::move(receiver), Callback::OpenStoreLinkGenerated, std::move(link));
}

// May be called before Start; the first of the two to run reads or makes the id.
std::string AttributionSdk::DeviceId() {
  std::string warning;
  std::string id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->DeviceIdLocked(warning);
  }
  if (!warning.empty()) Debug::LogWarning(warning);
  return id;
}

void AttributionSdk::SendEvent(std::string_view name, const SdkParameters& values) {
  Log("sendEvent", {{"name", std::string(name)}, {"values", ToJson(values)}});
}

void AttributionSdk::StartAdRevenue() {
  Log("startAdRevenue");
  std::lock_guard lock(state_->mutex);
  state_->adRevenueStarted = true;
}

bool AttributionSdk::IsAdRevenueStarted() const {
  std::lock_guard lock(state_->mutex);
  return state_->adRevenueStarted;
}

void AttributionSdk::LogAdRevenue(std::string_view monetizationNetwork, std::string_view mediationNetwork, double revenue,
                                  std::string_view currency, const TextMap& parameters) {
  // Read before logging so that a refused call is still recorded, with accepted set to false.
  const bool accepted = IsAdRevenueStarted();
  Log("logAdRevenue", {{"monetizationNetwork", std::string(monetizationNetwork)},
                       {"mediationNetwork", std::string(mediationNetwork)},
                       {"revenue", ToJson(SdkValue(revenue))},
                       {"currency", std::string(currency)},
                       {"parameters", ToJson(parameters)},
                       {"accepted", accepted}});
  if (!accepted) Debug::LogWarning("Attribution SDK: ad revenue logged before the ad-revenue module started; dropped");
}

std::string AttributionSdk::ConversionText(bool firstLaunch) {
  // The local pointer keeps the profile alive while attribution refers into it.
  const auto profile = Android::DeviceProfile::Current();
  const auto& attribution = profile->attribution;
  Json data = Json::object();
  if (attribution.install == Android::InstallKind::NonOrganic) {
    data["af_status"] = "Non-organic";
    data["media_source"] = attribution.mediaSource;
    // An empty campaign is sent as null, so the key is present in every non-organic result.
    data["campaign"] = attribution.campaign.empty() ? Json(nullptr) : Json(attribution.campaign);
  } else {
    data["af_status"] = "Organic";
    data["af_message"] = "organic install";
  }
  data["is_first_launch"] = firstLaunch;
  // Compact output on one line; invalid UTF-8 is replaced, where the default handler would throw.
  return data.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A pointer kept from an earlier call goes on using its old folder after the engine's folder
// changes, so ask again for each use.
std::shared_ptr<AttributionSdk> AttributionSdk::Current() {
  static PerRunInstance<AttributionSdk> current;
  return current.Get([](const std::filesystem::path& folder, bool) { return std::make_shared<AttributionSdk>(folder); });
}

}  // namespace Engine
