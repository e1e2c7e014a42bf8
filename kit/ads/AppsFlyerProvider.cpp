// The attribution provider: SDK start-up, the custom user id rule, conversion data and the
// SDK metadata.
#include "kit/ads/AppsFlyerProvider.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/async/RoutineScheduler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/logger/Log.h"

namespace Vantorq::HyperCasual {
namespace {

// Drives the attribution SDK from set-up to the arrival of conversion data. Initialize registers
// this object as the SDK's receiver, then starts the SDK or leaves that to SetCustomUserId when a
// custom id is expected. StartAppsFlyer also starts the conversion timeout and arranges for the
// module metadata to be sent, at once if the core is up and again when its start event fires.
// Success, failure and timeout all end in MarkConversionData, which sets the flag and then tells
// the listeners.
constexpr std::string_view Milestone = "attribution";
using Sdk = Tamrel::Attribution::AttributionSdk;

// ASCII only, whatever the process locale.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

}  // namespace

AppsFlyerProvider::AppsFlyerProvider(AppsFlyerProviderServices services) : services_(std::move(services)) {}

AppsFlyerProvider::~AppsFlyerProvider() = default;

AppsFlyerProvider* AppsFlyerProvider::Create(::Engine::Transform* parent, AppsFlyerProviderServices services) {
  auto* object = ::Engine::GameObject::Create("AppsFlyerProvider");
  if (parent) object->transform()->SetParent(parent, false);
  return object->AddComponent<AppsFlyerProvider>(std::move(services));
}

void AppsFlyerProvider::OnDestroy() {
  // The event belongs to the core and its delegate holds a raw pointer to this object, so it must
  // be removed before the object goes.
  if (subscribed_ && services_.coreInitializationSucceeded) {
    *services_.coreInitializationSucceeded -= ::Engine::Delegate<>(this, &AppsFlyerProvider::SendAdditionalData);
  }
  subscribed_ = false;
}

bool AppsFlyerProvider::CustomUserIdExpected() const {
  const std::string value = services_.packagedParameter ? services_.packagedParameter("USE_CUSTOM_USER_ID") : std::string();
  // Case is ignored, so "true" and "True" both count; a missing function or any other text, such
  // as "1", means no.
  return Upper(value) == "TRUE";
}

void AppsFlyerProvider::Initialize(std::string_view appId, std::string_view devKey) {
  ::Engine::Debug::Log("START APPS FLYER INITIALIZE ");
  // The parameter can only switch the flag on; a flag already set to true stays true without it.
  if (CustomUserIdExpected()) useCustomUserId = true;
  // The SDK takes the key before the app id, the reverse of this method's parameters. Both are
  // string views, so swapping them would still compile.
  Sdk::Initialize(devKey, appId, this);
  if (!useCustomUserId) StartAppsFlyer();
  ::Engine::Debug::Log("END APPS FLYER INITIALIZE ");
}

void AppsFlyerProvider::StartAppsFlyer() {
  // The analytics instance id serves as the customer id only when no custom one is expected, and
  // is set before the SDK starts. The parameter is read again here because this public method can
  // run without Initialize.
  if (!useCustomUserId && !CustomUserIdExpected() && services_.appInstanceId) {
    const std::string instanceId = services_.appInstanceId();
    if (!instanceId.empty()) Sdk::SetCustomerUserId(instanceId);
  }
  Tamrel::Log::Info("AppsFlyerProvider :: StartAppsFlyer");
  Sdk::Start();
  Sdk::StartAdRevenue();
  sdkStarted = true;
  ::Engine::Milestones::Write(Milestone, "provider started the SDK");

  // Without an active object there is no timeout, and only the SDK's callbacks can then complete
  // the conversion data.
  if (isActiveAndEnabled()) StartCoroutine(ConversionTimeout()).SetName("AppsFlyerProvider.ConversionTimeout");
  if (services_.coreInitialized && services_.coreInitialized()) SendAdditionalData();
  // subscribed_ keeps a repeated start from adding the delegate twice, which would send the
  // metadata twice per event.
  if (services_.coreInitializationSucceeded && !subscribed_) {
    *services_.coreInitializationSucceeded += ::Engine::Delegate<>(this, &AppsFlyerProvider::SendAdditionalData);
    subscribed_ = true;
  }
}

::Engine::Routine AppsFlyerProvider::ConversionTimeout() {
  // Real time is used so that a paused or slowed game does not stretch the wait.
  co_await ::Engine::WaitForSecondsRealtime(static_cast<float>(services_.conversionTimeoutSeconds));
  // An answer that came during the wait has set the flag, so the timeout does nothing. An answer
  // after the timeout is still handled in full and replaces the "unknown" ad network.
  if (!hasConversionData_) onConversionDataFail("timeout");
}

void AppsFlyerProvider::SetCustomUserId(std::string_view id) {
  Tamrel::Log::Info("AppsFlyerProvider :: SetCustomUserId=>" + std::string(id));
  Sdk::SetCustomerUserId(id);
  // The first id releases a start held back by Initialize; once sdkStarted is set, later ids only
  // update the SDK.
  if (useCustomUserId && !sdkStarted) StartAppsFlyer();
}

void AppsFlyerProvider::AttributeAndOpenStore(std::string_view appId, std::string_view campaign,
                                              const Tamrel::Attribution::TextMap& parameters) {
  Sdk::AttributeAndOpenStore(appId, campaign, parameters, this);
}

void AppsFlyerProvider::SetUninstallToken(std::string_view token) { Sdk::UpdateUninstallToken(token); }

void AppsFlyerProvider::MarkConversionData() {
  // Set before the event is raised, so listeners that ask HasConversionData see true. It means the
  // wait is over, not that data exists: after a failure ConversionData can still be empty.
  hasConversionData_ = true;
  ReceivedConversionData.Invoke();
}

void AppsFlyerProvider::onConversionDataSuccess(const std::string& conversionData) {
  try {
    // If parsing throws, the assignment does not happen and any earlier data is kept.
    conversionData_ = Tamrel::Attribution::ParseConversionText(conversionData);
    const auto& data = *conversionData_;
    const auto status = data.find("af_status");
    // Without a usable af_status neither the user property nor the stored ad source is touched.
    if (status != data.end() && !status->is_null()) {
      const auto media = data.find("media_source");
      // "Non-organic" with a media_source gives that source; "Non-organic" without one, or any
      // other status, gives "organic".
      const bool nonOrganic = status->is_string() && status->get<std::string>() == "Non-organic" && media != data.end() && !media->is_null();
      // A media source that is no text is sent as its JSON text.
      const std::string source = nonOrganic ? (media->is_string() ? media->get<std::string>() : media->dump()) : "organic";
      if (services_.setUserProperty) services_.setUserProperty("ad_network", source);
      ::Engine::PlayerPrefs::SetString(AdSourceKey, source);
      ::Engine::PlayerPrefs::Save();
      ::Engine::Milestones::Write(Milestone, std::string("provider took the conversion data: ") + (nonOrganic ? "non-organic" : "organic"));
    }
    // The campaign is handled apart from af_status, so it is reported even when the status is
    // missing.
    const auto campaign = data.find("campaign");
    if (campaign != data.end() && !campaign->is_null() && services_.setUserProperty) {
      services_.setUserProperty("campaign", campaign->is_string() ? campaign->get<std::string>() : campaign->dump());
    }
  } catch (const std::exception& error) {
    ::Engine::Debug::LogWarning(std::string("AppsFlyerProvider :: onConversionDataSuccess :: ") + error.what());
  }
  // Outside the try block, so listeners waiting for the result are told even when the data could
  // not be read.
  MarkConversionData();
}

void AppsFlyerProvider::onConversionDataFail(const std::string& error) {
  // Only the analytics property becomes "unknown"; the ad source saved by an earlier success stays
  // in the preferences.
  if (services_.setUserProperty) services_.setUserProperty("ad_network", "unknown");
  ::Engine::Milestones::Write(Milestone, "provider got no conversion data: " + error);
  MarkConversionData();
}

void AppsFlyerProvider::onAppOpenAttribution(const std::string& attributionData) {
  Tamrel::Log::Info("AppsFlyerProvider :: onAppOpenAttribution :: " + attributionData);
}
void AppsFlyerProvider::onAppOpenAttributionFailure(const std::string& error) {
  Tamrel::Log::Info("AppsFlyerProvider :: onAppOpenAttributionFailure :: " + error);
}
void AppsFlyerProvider::onInviteLinkGenerated(const std::string& link) {
  Tamrel::Log::Info("AppsFlyerProvider :: onInviteLinkGenerated :: " + link);
}
void AppsFlyerProvider::onInviteLinkGeneratedFailure(const std::string& error) {
  Tamrel::Log::Info("AppsFlyerProvider :: onInviteLinkGeneratedFailure :: " + error);
}
void AppsFlyerProvider::onOpenStoreLinkGenerated(const std::string& link) {
  Tamrel::Log::Info("AppsFlyerProvider :: onOpenStoreLinkGenerated :: " + link);
}

std::string AppsFlyerProvider::ModuleVersion(const AppsFlyerProviderServices::ModuleTable& modules, std::string_view name) const {
  const auto found = std::find_if(modules.begin(), modules.end(), [name](const auto& entry) { return entry.first == name; });
  if (found == modules.end()) return {};
  return found->second.substr(0, found->second.find('/'));
}

void AppsFlyerProvider::SendAdditionalData() {
  try {
    const auto modules = services_.modules ? services_.modules() : AppsFlyerProviderServices::ModuleTable{};
    // An unknown module gives an empty version, so "cp" keeps its comma and the place of each
    // version: "1.2," means that only the decorator was found.
    const Tamrel::Attribution::TextMap data{
        {"zelsdk", std::string(SdkVersion) + " " + (services_.ironSourceAdapterPresent ? "IS" : "AL")},
        {"cp", ModuleVersion(modules, services_.crossPromoDecoratorModule) + "," + ModuleVersion(modules, services_.crossPromoConnectorModule)},
        {"ads", ModuleVersion(modules, services_.advertisementsModule)},
        {"med", services_.mediationPluginVersion},
    };
    Sdk::SetAdditionalData(data);
  } catch (const std::exception& error) {
    ::Engine::Debug::LogError("AppsFlyerProvider :: SendAdditionalData Problem with ");
    // C++ exceptions carry no stack trace; the place stands in for it.
    ::Engine::Debug::LogError(std::string("Error while sending AppsFlyer Additional Metadata.\n") + error.what() +
                              "\nAppsFlyerProvider::SendAdditionalData");
  }
}

}  // namespace Vantorq::HyperCasual
