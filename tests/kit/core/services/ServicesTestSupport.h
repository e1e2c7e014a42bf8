// Small test services for the core: each is registered under a chosen name with chosen
// declarations, and records its start and stop in one shared journal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/services/CoreService.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace ServicesTest {

// A static local in an inline function is a single object for the whole program, so services
// created in any source file write to the same list. Entries pile up across tests, so a test that
// compares the whole journal has to begin with an empty one.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class SyncTestService final : public Tamrel::CoreService {
 public:
  explicit SyncTestService(std::string name) : name_(std::move(name)) {}
  // Returns the name given at construction, so many registrations can share this one class and
  // still be told apart.
  std::string FullTypeName() const override { return name_; }

 protected:
  void InitializeService() override { Journal().push_back("init:" + name_); }
  void DeinitializeService() override { Journal().push_back("deinit:" + name_); }

 private:
  std::string name_;
};

// Reports its outcome at once, or later when `deferred` (through Complete).
class AsyncTestService final : public Tamrel::AsyncCoreService {
 public:
  AsyncTestService(std::string name, bool succeeds, bool deferred)
      : name_(std::move(name)), succeeds_(succeeds), deferred_(deferred) {}
  using Tamrel::AsyncCoreService::Deinitialize;
  using Tamrel::AsyncCoreService::Initialize;
  std::string FullTypeName() const override { return name_; }
  // The callback is moved out before it is called. A second Complete therefore does nothing, and a
  // callback that leads back here finds the slot already empty.
  void Complete() {
    if (auto callback = std::exchange(pending_, {})) callback(succeeds_);
  }

 protected:
  // The callback is stored before the deferred check so that both paths report through Complete.
  // When deferred, the service stays unfinished until a test calls Complete.
  void Initialize(std::function<void(bool)> callback) override {
    Journal().push_back("init:" + name_);
    pending_ = std::move(callback);
    if (!deferred_) Complete();
  }
  // Stopping reports back at once even for a deferred service; only starting can be held open.
  void Deinitialize(std::function<void()> callback) override {
    Journal().push_back("deinit:" + name_);
    callback();
  }

 private:
  std::string name_;
  bool succeeds_;
  bool deferred_;
  std::function<void(bool)> pending_;
};

// Describes one service to register. An absent optional leaves the declaration unset, while a
// present but empty list still declares it, with no names in it.
struct TestServiceInfo {
  using Names = std::vector<std::string>;
  TestServiceInfo(std::string name_, Names interfaces_ = {}, std::optional<Names> required_ = {},
              std::optional<Names> after_ = {}, bool async_ = false, bool succeeds_ = true, bool deferred_ = false,
              std::optional<bool> failsCore_ = {})
      : name(std::move(name_)),
        interfaces(std::move(interfaces_)),
        required(std::move(required_)),
        after(std::move(after_)),
        async(async_),
        succeeds(succeeds_),
        deferred(deferred_),
        failsCore(failsCore_) {}

  std::string name;
  std::vector<std::string> interfaces;  // besides the core contracts
  std::optional<std::vector<std::string>> required;
  std::optional<std::vector<std::string>> after;
  bool async = false;
  bool succeeds = true;
  bool deferred = false;
  // Left absent, no initialization configuration is declared at all, which differs from declaring
  // false.
  std::optional<bool> failsCore;
};

inline void RegisterService(const TestServiceInfo& wanted) {
  using Tamrel::Utility::ReflectionUtility;
  // Works on a copy because the description is const and the two core contracts are added to the
  // names it lists.
  auto interfaces = wanted.interfaces;
  interfaces.emplace_back(Tamrel::ServiceNames::ICoreService);
  interfaces.emplace_back(Tamrel::ServiceNames::ICoreServiceBase);
  auto info = Tamrel::Utility::TypeInfo::Of(wanted.name, interfaces);
  if (wanted.required) info.declarations.requiredServices = Tamrel::RequiredServicesAttribute{*wanted.required};
  if (wanted.after) info.declarations.initializeAfterServices = Tamrel::InitializeAfterServicesAttribute{*wanted.after};
  if (wanted.failsCore)
    info.declarations.serviceInitializationConfiguration = Tamrel::ServiceInitializationConfigurationAttribute{*wanted.failsCore};
  if (wanted.async) {
    // The whole description is captured by value, since the factory can run long after the
    // caller's object is gone. Each call builds a new service from it.
    info.factory = [wanted] {
      return std::unique_ptr<Tamrel::Utility::ReflectedObject>(
          std::make_unique<AsyncTestService>(wanted.name, wanted.succeeds, wanted.deferred));
    };
  } else {
    // A synchronous service needs only its name, so the outcome flags in the description have no
    // effect on it.
    info.factory = [name = wanted.name] {
      return std::unique_ptr<Tamrel::Utility::ReflectedObject>(std::make_unique<SyncTestService>(name));
    };
  }
  ReflectionUtility::Register(std::move(info));
}

// An interface that identifies the classes implementing it.
inline void RegisterIdentifyingInterface(const std::string& name) {
  auto info = Tamrel::Utility::TypeInfo::Of(
      name, {std::string(Tamrel::ServiceNames::ICoreService), std::string(Tamrel::ServiceNames::ICoreServiceBase)});
  // The attribute needs no content here; its presence is what marks the interface as identifying.
  info.declarations.serviceIdentifyingType = Tamrel::ServiceIdentifyingTypeAttribute{};
  Tamrel::Utility::ReflectionUtility::RegisterInterface(std::move(info));
}

}  // namespace ServicesTest
