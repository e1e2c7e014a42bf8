// Test support for the SDK services: a consent service whose answers a test sets, and a core
// started with it (or without it) and the SDK services over the real stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTestSupport.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/CoreService.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/privacy/IConsentService.h"
#include "kit/sdkservices/KitSdkServicesRegistration.h"
#include "sdks/SdkCallLog.h"

namespace SdkServicesTest {

using Tamrel::Privacy::ConsentStatus;
using Tamrel::Privacy::ConsentType;
using Statuses = std::map<ConsentType, ConsentStatus>;

// Answers from a table; Answer() changes one and raises the event as the real service does.
class TestConsentService final : public Tamrel::CoreService, public virtual Tamrel::Privacy::IConsentService {
 public:
  // Used for the registration and returned by FullTypeName(), so the two names cannot drift apart.
  static constexpr std::string_view FullName = "Tests.TestConsentService";

  explicit TestConsentService(Statuses statuses) : statuses_(std::move(statuses)) {}

  ::Engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() override { return changed_; }
  ConsentStatus GetConsentStatus(ConsentType consentType) override {
    const auto found = statuses_.find(consentType);
    // A type missing from the table reads as Unknown, so an empty table stands for a player who
    // has not answered anything yet.
    return found == statuses_.end() ? ConsentStatus::Unknown : found->second;
  }
  // Stores without raising the event; a test that wants the services to react calls Answer().
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override { statuses_[consentType] = consentStatus; }
  ::Engine::Task<Tamrel::Privacy::ConsentViewResult> AskForConsentAsync(ConsentType) override {
    // The task is already complete, so a caller waiting for a consent view is not left hanging.
    return ::Engine::Task<Tamrel::Privacy::ConsentViewResult>::FromResult(Tamrel::Privacy::ConsentViewResult(std::string("no views in tests")));
  }
  ::Engine::Task<Tamrel::Privacy::ConsentViewResult> OpenConsentManagementAsync() override {
    return AskForConsentAsync(ConsentType::All);
  }
  std::string FullTypeName() const override { return std::string(FullName); }

  void Answer(ConsentType consentType, ConsentStatus consentStatus) {
    // The status is stored before the event is raised, so a handler that asks GetConsentStatus()
    // sees the new answer and not the old one.
    statuses_[consentType] = consentStatus;
    changed_(consentType, consentStatus);
  }

 protected:
  void InitializeService() override { SetIsInitialized(true); }
  void DeinitializeService() override { SetIsInitialized(false); }

 private:
  Statuses statuses_;
  ::Engine::Event<ConsentType, ConsentStatus> changed_;
};

// Registers the interface and then the class that implements it. This has to happen before
// Core::Initialize(), and again after each registry clear.
inline void RegisterConsentService(const Statuses& atStart) {
  using Tamrel::Utility::ReflectionUtility;
  using Tamrel::Utility::TypeInfo;
  const std::string core(Tamrel::ServiceNames::ICoreService);
  const std::string base(Tamrel::ServiceNames::ICoreServiceBase);
  auto identifying = TypeInfo::Of("Tamrel.Privacy.IConsentService", {core, base});
  identifying.declarations.serviceIdentifyingType = Tamrel::ServiceIdentifyingTypeAttribute{};
  ReflectionUtility::RegisterInterface(std::move(identifying));
  auto info = TypeInfo::Of(std::string(TestConsentService::FullName), {"Tamrel.Privacy.IConsentService", core, base});
  info.declarations.requiredServices = Tamrel::RequiredServicesAttribute{};
  // The factory runs later, when the table passed in by reference may be gone, so it holds its own
  // copy and builds the service from that.
  info.factory = [atStart] { return std::unique_ptr<Tamrel::Utility::ReflectedObject>(std::make_unique<TestConsentService>(atStart)); };
  ReflectionUtility::Register(std::move(info));
}

// A running engine with a fresh persistent folder and an empty class registry; Start() brings
// the core up with the SDK services.
class SdkServicesFixture : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    // The order matters: the registry is emptied before the contracts go in, and the configuration
    // is reset and loaded before it is patched, since a reset after the patch would undo it.
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Patch(R"({"servicesFacade": {"remoteConfigHandlerTypeName": ""}})");
  }
  void TearDown() override {
    // A test may never have started the core, or its start may have failed, so the shutdown is
    // conditional. It comes before the registry is cleared, while the classes of the running
    // services are still registered.
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    Tamrel::Utility::ReflectionUtility::Clear();
  }
  static void Patch(std::string_view json) { Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(json)); }

  // With a consent service answering `atStart`, or none.
  bool Start(std::optional<Statuses> atStart = Statuses{}) {
    // An empty table still registers the service, with Unknown for every type; only std::nullopt
    // leaves it out.
    if (atStart) RegisterConsentService(*atStart);
    Tamrel::RegisterKitSdkServicesClasses();
    std::optional<bool> outcome;
    Core::Initialize([&outcome](bool success) { outcome = success; });
    // If the callback has not run by the time Initialize() returns, the outcome is empty and
    // counts as a failed start.
    return outcome.value_or(false);
  }
  // Needs a core started with a consent table; otherwise there is no such service to refer to.
  static TestConsentService& Consent() { return *Core::GetService<TestConsentService>(); }

  // Leaving out the call name asks for the calls of the SDK under any name, as the tests that
  // filter or collect names themselves do.
  static std::vector<Engine::SdkCall> Calls(std::string_view sdk, std::string_view call = {}) {
    return Engine::SdkCallLog::Current()->Calls(sdk, call);
  }
  // The member holding the event name differs by SDK: "event" for social, "name" for analytics.
  static std::vector<std::string> SentNames(std::string_view sdk, std::string_view member) {
    std::vector<std::string> names;
    for (const auto& call : Calls(sdk, "send")) names.push_back(call.args.at(member).get<std::string>());
    return names;
  }
};

}  // namespace SdkServicesTest
