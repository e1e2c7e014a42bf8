// Desktop stand-in of the attribution SDK: start, a device id kept in the persistent data folder,
// conversion data taken from the device profile, in-app events, ad revenue and user ids, all
// recorded in the SDK call log under "attribution" (the developer key never is).
//
//   auto sdk = Engine::AttributionSdk::Current();
//   sdk->Initialize(devKey, appId, [](Engine::AttributionSdk::Callback callback, const std::string& text) {...});
//   sdk->Start();  // the conversion data follows after the profile's delay in real time
//
// Callbacks reach the receiver on the main thread, never inside the call that caused them, and
// not after the SDK object is gone. DeviceId and LogAdRevenue are safe from any thread; the
// other operations are meant for the main thread but are guarded all the same.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdks/SdkValues.h"

namespace Engine {

class AttributionSdk {
 public:
  static constexpr std::string_view LogName = "attribution";
  static constexpr std::string_view DeviceIdFileName = "attribution-device-id";

  // The callbacks the SDK makes, each with one text argument.
  enum class Callback {
    ConversionDataSuccess,
    ConversionDataFail,
    AppOpenAttribution,
    AppOpenAttributionFailure,
    InviteLinkGenerated,
    InviteLinkGeneratedFailure,
    OpenStoreLinkGenerated,
  };
  // "onConversionDataSuccess", ...
  static std::string_view CallbackName(Callback callback);

  using Receiver = std::function<void(Callback, const std::string&)>;
  using TextMap = std::vector<std::pair<std::string, std::string>>;

  // Keeps its device id in `dataFolder`; an empty folder keeps it in memory only.
  explicit AttributionSdk(std::filesystem::path dataFolder);
  ~AttributionSdk();
  AttributionSdk(const AttributionSdk&) = delete;
  AttributionSdk& operator=(const AttributionSdk&) = delete;

  // A later call replaces the keys and the receiver.
  void Initialize(std::string_view devKey, std::string_view appId, Receiver receiver);
  // Begins attribution; the device profile's conversion data follows through the receiver.
  // Before Initialize, or a second time: logged and ignored.
  void Start();
  bool IsStarted() const;
  void SetCustomerUserId(std::string_view id);
  void SetAdditionalData(const TextMap& data);
  void UpdateUninstallToken(std::string_view token);
  // Records the store opening and answers `receiver` with the generated link.
  void AttributeAndOpenStore(std::string_view appId, std::string_view campaign, const TextMap& parameters, Receiver receiver);
  // The id of this installation: made once, then read back from the data folder on every run.
  std::string DeviceId();
  void SendEvent(std::string_view name, const SdkParameters& values = {});
  void StartAdRevenue();
  bool IsAdRevenueStarted() const;
  // Refused (and logged as such) before StartAdRevenue.
  void LogAdRevenue(std::string_view monetizationNetwork, std::string_view mediationNetwork, double revenue,
                    std::string_view currency, const TextMap& parameters);

  // The conversion text for the current device profile, as the SDK would send it.
  static std::string ConversionText(bool firstLaunch);

  // The SDK of the running engine, keeping its id in the engine's persistent data folder. The
  // main thread picks the SDK of the runtime it runs (a new one when the folder changed); other
  // threads get the one the main thread picked last, or a memory-only SDK before that.
  static std::shared_ptr<AttributionSdk> Current();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Engine
