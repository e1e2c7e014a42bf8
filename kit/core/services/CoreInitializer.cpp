// The core's start and teardown sequences.
#include "kit/core/services/CoreInitializer.h"

#include <fmt/format.h>

#include <algorithm>

#include "kit/core/Exceptions.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/DependencyGraph.h"
#include "kit/core/services/Diagnostics.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Tamrel::Initialization {

using Utility::ReflectionUtility;
using Utility::TypePtr;

namespace {
constexpr std::string_view RemoteConfigHandlerTypeName = "Tamrel.Initialization.IRemoteConfigHandler";

// For the names A.B and C this returns 'A.B', 'C' with the quotes; an empty list gives an empty
// string.
std::string Quoted(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += ", ";
    text += "'" + name + "'";
  }
  return text;
}
}  // namespace

// remoteConfigHandlerProperty_ points into coreClass_.properties, so that vector must not grow or
// be replaced during the life of this object.
CoreInitializer::CoreInitializer(CoreClass coreClass) : coreClass_(std::move(coreClass)) {
  remoteConfigHandlerProperty_ = FindProperty(std::string(RemoteConfigHandlerTypeName));
}

// Discarding here, while coreClass_ is still alive, matters because each entry clears its core
// property through a pointer into coreClass_.properties. Services are destroyed without their
// Deinitialize being called.
CoreInitializer::~CoreInitializer() { DropServiceList(); }

// The comparison is on the exact full name. Null is an ordinary answer and means that the core
// class exposes no property for that type.
const CoreProperty* CoreInitializer::FindProperty(const std::string& typeName) const {
  for (const auto& property : coreClass_.properties)
    if (property.typeName == typeName) return &property;
  return nullptr;
}

void CoreInitializer::InitializeLocalConfig() {
  // Repeated calls keep the configuration already loaded, so it can be loaded ahead of Initialize
  // without being read twice.
  if (config_) return;
  if (!coreClass_.setConfig) {
    throw ArgumentException(fmt::format(
        "Type '{0}' does not contain public static Config property and as such is not fit to be treated as 'Core' class.",
        coreClass_.fullName));
  }
  // After a teardown the configuration is read afresh.
  config_ = Config::ConfigTools::LoadConfig(std::exchange(configWasReset_, false));
  // The core class receives the same shared object, so both sides see one configuration.
  coreClass_.setConfig(config_);
}

std::shared_ptr<Config::ServicesFacadeConfigNode> CoreInitializer::ServicesFacadeConfigNode() {
  if (!servicesFacadeConfigNode_) {
    if (config_) {
      servicesFacadeConfigNode_ = config_->GetDeserializedPropertyTree<Config::ServicesFacadeConfigNode>(
          Config::ServicesFacadeConfigNode::Key);
    } else {
      // This default node is not cached; otherwise it would hide the real settings once a
      // configuration is loaded.
      return std::make_shared<Config::ServicesFacadeConfigNode>();
    }
  }
  return servicesFacadeConfigNode_;
}

// The cached node has to go together with config_, or the next start would use settings of the old
// configuration. The core class loses its pointer as well.
void CoreInitializer::ResetConfig() {
  config_.reset();
  servicesFacadeConfigNode_.reset();
  configWasReset_ = true;
  if (coreClass_.setConfig) coreClass_.setConfig(nullptr);
}

// Runs the start up to the first point where something has to be waited for, so it may return
// before the core is ready. A call made while the core is started or starting only logs a warning,
// and its callback is not called.
void CoreInitializer::Initialize(std::function<void(bool)> callback) {
  if (isInitialized_) {
    Log::Warning("Core is already initialized. Cannot initialize it again until it's deinitialized.");
    return;
  }
  if (isInitializing_) {
    Log::Warning(
        "Core is in process of initialization. Cannot Initialize it again until current initialization process fails or "
        "until it's deinitialized.");
    return;
  }
  isInitializing_ = true;
  // The callback is stored before any work because a start with only synchronous services finishes
  // inside this call.
  callback_ = std::move(callback);
  try {
    InitializeLocalConfig();
  } catch (...) {
    // Going back to the idle state lets a later call try again after the configuration failed to
    // load. The caller gets the exception instead of a callback.
    isInitializing_ = false;
    callback_ = {};
    throw;
  }

  const auto node = ServicesFacadeConfigNode();
  if (!node->remoteConfigHandlerTypeName.empty()) {
    // If no instance can be made from the name, the handler and its property stay as they were.
    if (auto handler = ReflectionUtility::CreateInstanceAs<IRemoteConfigHandler>(node->remoteConfigHandlerTypeName)) {
      remoteConfigHandler_ = std::move(handler);
      if (remoteConfigHandlerProperty_) remoteConfigHandlerProperty_->set(remoteConfigHandler_.get());
    }
  }
  // Waiting needs a handler, its own consent through IsAwaitable and the setting in the node. If
  // one of them is lacking, the services start without waiting for remote values.
  if (remoteConfigHandler_ && remoteConfigHandler_->IsAwaitable() && node->waitForRemoteConfig) {
    remoteConfigHandler_->Initialize([this] {
      if (isInitializing_ && !initializers_) InitializeServices();
    });
    return;
  }
  if (remoteConfigHandler_) remoteConfigHandler_->Initialize({});
  InitializeServices();
  // The lookup works on created instances, so it can find the plugins service while asynchronous
  // services are still starting. It gives null when the required services check failed, because
  // nothing was created then.
  if (auto* plugins = GetService<Plugins::IPluginsService>(); plugins && !Config::ConfigTools::IsConfigFileUnchanged())
    plugins->LogTrackingEvent("core_config_hash_mismatch");
}

// Handles both the objects kept by earlier teardowns and the current list. Afterwards
// initializers_ is empty, which makes GetService return null.
void CoreInitializer::DropServiceList() {
  for (auto& initializer : kept_) initializer->DiscardInstance();
  kept_.clear();
  if (!initializers_) return;
  for (auto& initializer : *initializers_) initializer->DiscardInstance();
  initializers_.reset();
}

void CoreInitializer::BuildServiceList() {
  // Old entries must be discarded before new ones are created: discarding sets their core
  // properties to null and would otherwise wipe the pointers of the new services.
  DropServiceList();
  const std::string coreServiceName(ServiceNames::ICoreService);
  std::vector<TypePtr> typeConfigured;
  std::vector<TypePtr> classes;
  for (const auto& type : ReflectionUtility::GetImplementers(coreServiceName)) {
    // A type with a service type key is a slot whose class comes from the configuration, so it may
    // be an interface. Without a key, only concrete classes can become services.
    if (type->declarations.serviceTypeKey) {
      typeConfigured.push_back(type);
    } else if (!type->isInterface && !type->isAbstract) {
      classes.push_back(type);
    }
  }
  std::vector<std::unique_ptr<CoreServiceInitializer>> list;
  for (const auto& type : typeConfigured)
    list.push_back(std::make_unique<TypeConfigurableCoreServiceInitializer>(type, config_));
  for (const auto& type : classes) {
    // A class that implements a configured slot is left out here, so it runs only if the
    // configuration or the slot's default selects it. This also keeps it from being listed twice.
    const bool configured = std::any_of(typeConfigured.begin(), typeConfigured.end(),
                                        [&](const TypePtr& i) { return type->Implements(i->fullName); });
    if (!configured) list.push_back(std::make_unique<TypeCoreServiceInitializer>(type));
  }
  // Initialize resolves the class and, for plain classes, the identifying type. The filter and the
  // property lookup below read these results, so it has to run first.
  for (auto& initializer : list) initializer->Initialize();
  std::erase_if(list, [](const auto& initializer) { return !initializer->CanCreateInstance(); });
  for (auto& initializer : list) {
    initializer->SetProperty(initializer->ServiceIdentifyingType()
                                 ? FindProperty(initializer->ServiceIdentifyingType()->fullName)
                                 : nullptr);
  }

  // Predecessors by the declarations; independent services keep list order.
  const auto matching = [&list](const std::vector<std::string>& types, std::size_t self, std::vector<std::size_t>& out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // A service whose declared names match itself must not become its own predecessor, since
      // that would be a cycle.
      if (i == self) continue;
      if (std::any_of(types.begin(), types.end(), [&](const std::string& t) { return list[i]->Matches(t); }))
        out.push_back(i);
    }
  };
  std::vector<std::string> typeConfiguredNames;
  for (const auto& type : typeConfigured) typeConfiguredNames.push_back(type->fullName);
  const auto predecessors = [&](std::size_t item) {
    std::vector<std::size_t> before;
    const auto& initializer = *list[item];
    const auto& required = initializer.RequiredServices();
    const auto& after = initializer.InitializeAfterServices();
    // With required services declared, the order follows them plus the "after" list; with only an
    // "after" list, it follows that one. A service that declares neither waits for the configured
    // slots. A declared but empty list still counts as declared, so it yields no predecessors.
    if (required) {
      matching(*required, item, before);
      if (after) matching(*after, item, before);
    } else if (after) {
      matching(*after, item, before);
    } else {
      matching(typeConfiguredNames, item, before);
    }
    return before;
  };
  const auto order = Utility::DependencyGraph::Sort(list.size(), predecessors,
                                                    [&list](std::size_t item) { return list[item]->ToString(); });
  std::vector<std::unique_ptr<CoreServiceInitializer>> sorted;
  sorted.reserve(list.size());
  // An order of 2, 0, 1 puts list[2] first. Each move leaves a null entry in list, so the lambdas
  // above that read it must not be used from here on.
  for (const std::size_t item : order) sorted.push_back(std::move(list[item]));
  initializers_ = std::move(sorted);
}

// Each required type has to be matched by exactly one entry of the list. The check needs only
// resolved classes, so it runs before an object is created, and it logs the problems of all
// services instead of stopping at the first.
bool CoreInitializer::CheckRequiredServices() const {
  bool ok = true;
  for (const auto& initializer : *initializers_) {
    const auto& required = initializer->RequiredServices();
    if (!required) continue;
    std::vector<std::string> missing;
    std::vector<std::pair<std::string, std::vector<std::string>>> redundant;
    for (const auto& type : *required) {
      std::vector<std::string> matches;
      for (const auto& other : *initializers_)
        if (other->Matches(type)) matches.push_back(other->ServiceType()->fullName);
      // No match makes the type missing, one match is right, and two matches make it redundant,
      // with both class names reported.
      if (matches.empty()) missing.push_back(type);
      if (matches.size() > 1) redundant.emplace_back(type, std::move(matches));
    }
    if (missing.empty() && redundant.empty()) continue;
    ok = false;
    std::string message = "Cannot Initialize Core. Services required by '" + initializer->ServiceType()->fullName +
                          "' are not set up correctly.";
    if (!missing.empty()) message += "\nMissing required services: " + Quoted(missing) + ".";
    if (!redundant.empty()) {
      message += "\nRedundant implementations found of required service types:";
      for (const auto& [type, classes] : redundant) message += "\n'" + type + "': " + Quoted(classes);
    }
    message += "\nCheck Service Facade Config Node, install missing services or remove redundant implementations of services.";
    Log::Error(message);
  }
  return ok;
}

// Diagnostics are set up first because creating the instances can report errors through
// Exceptions. The list is then built, checked, turned into objects and started, in that order.
void CoreInitializer::InitializeServices() {
  Exceptions::Initialize(config_ ? config_->GetPropertyTree("diagnostics") : nullptr);
  try {
    BuildServiceList();
  } catch (...) {
    // A cycle leaves no half-built start behind.
    DropServiceList();
    isInitializing_ = false;
    callback_ = {};
    throw;
  }
  if (!CheckRequiredServices()) {
    isInitializing_ = false;
    // The flag is cleared and the callback taken out of the member beforehand, so the callback
    // sees a finished attempt.
    if (auto callback = std::exchange(callback_, {})) callback(false);
    return;
  }
  try {
    // All objects exist before the first one starts, so a starting service can already obtain a
    // pointer to a later one, though that one is not initialized yet.
    for (auto& initializer : *initializers_) initializer->CreateInstance();
  } catch (...) {
    isInitializing_ = false;
    callback_ = {};
    throw;
  }
  index_ = 0;
  InitializeNext();
}

// Starts one service and continues from its completion, so a service never starts before the
// previous one has reported. Synchronous services complete inside the call, which nests the calls
// one level deeper per service. An empty list counts as success.
void CoreInitializer::InitializeNext() {
  if (!initializers_ || index_ >= initializers_->size()) {
    FinishInitialization(true);
    return;
  }
  (*initializers_)[index_]->InitializeService([this](bool result) { OnServiceInitialized(result); });
}

void CoreInitializer::OnServiceInitialized(bool result) {
  // A result that arrives after the start has ended is ignored and cannot move index_.
  if (!isInitializing_ || !initializers_ || index_ >= initializers_->size()) return;
  const auto& initializer = *(*initializers_)[index_];
  const std::string& name = initializer.ServiceType()->fullName;
  Log::InfoFormat("Initialize service of type '{0}'", name);
  const auto& ignored = ServicesFacadeConfigNode()->ignoredInitializationFailureTypes;
  // A failed service stops the core only if its declaration asks for that and its class name is
  // not in the ignored list. The ignored list is compared with the class, not with the identifying
  // type. A tolerated failure stays in the list and takes part in teardown.
  if (result || !initializer.FailsCoreOnFailure() || std::find(ignored.begin(), ignored.end(), name) != ignored.end()) {
    ++index_;
    InitializeNext();
    return;
  }
  Log::ErrorFormat("Core initialization failed. Service that failed to initialize is '{0}'", name);
  FinishInitialization(false);
}

void CoreInitializer::FinishInitialization(bool success) {
  Log::InfoFormat("'{0}' initialization finished with {1}.", coreClass_.fullName, success ? "success" : "failure");
  // The state is final before the callback runs, so the callback can query it or begin a teardown.
  // Emptying callback_ first ensures that it is called once.
  isInitializing_ = false;
  isInitialized_ = success;
  index_ = 0;
  if (auto callback = std::exchange(callback_, {})) callback(success);
}

// Unlike in Initialize, a refused call still runs its callback at once, so a caller waiting for
// the end of teardown is not left hanging.
void CoreInitializer::Deinitialize(bool clearServiceInstances, std::function<void()> callback) {
  if (!isInitialized_) {
    Log::Warning("Cannot start deinitialization process until Core is initialized.");
    if (callback) callback();
    return;
  }
  if (isDeinitializing_) {
    Log::Warning(
        "Core is being deinitialized. Cannot start another deinitialization process until current one is finished.");
    if (callback) callback();
    return;
  }
  isDeinitializing_ = true;
  deinitializeCallback_ = std::move(callback);
  Log::InfoFormat("Deinitializing Core class of type '{0}'", coreClass_.fullName);
  DeinitializeFrom(initializers_ ? initializers_->size() : 0, clearServiceInstances);
}

// count is the number of services still to stop. With three services the indexes 2, 1 and 0 are
// stopped, each after the previous one has completed, and at zero the remote config handler
// follows as the last.
void CoreInitializer::DeinitializeFrom(std::size_t count, bool clearServiceInstances) {
  if (count == 0) {
    if (remoteConfigHandler_) {
      remoteConfigHandler_->Deinitialize([this, clearServiceInstances] {
        if (remoteConfigHandlerProperty_) remoteConfigHandlerProperty_->set(nullptr);
        // The hook is still running this callback; drop it afterwards.
        auto hook = std::move(remoteConfigHandler_);
        // remoteConfigHandler_ is already empty here, so a handler created by a new start from the
        // teardown callback is not the one released below.
        FinishDeinitialization(clearServiceInstances);
        hook.reset();
      });
      return;
    }
    FinishDeinitialization(clearServiceInstances);
    return;
  }
  auto& initializer = *(*initializers_)[count - 1];
  Log::InfoFormat("Deinitialize service of type '{0}'", initializer.ToString());
  initializer.DeinitializeService([this, count, clearServiceInstances] { DeinitializeFrom(count - 1, clearServiceInstances); });
}

void CoreInitializer::FinishDeinitialization(bool clearServiceInstances) {
  if (clearServiceInstances) {
    DropServiceList();
  } else if (initializers_) {
    for (auto& initializer : *initializers_) kept_.push_back(std::move(initializer));
    // The moved entries are null now, so the list has to go; DropServiceList would otherwise
    // dereference them. The kept objects are no longer found by GetService.
    initializers_.reset();
  }
  // The configuration is dropped only after the services have stopped, so they can still read it
  // while stopping.
  ResetConfig();
  Exceptions::Deinitialize();
  // Both flags are cleared before the callback, which may therefore start the core again.
  isInitialized_ = false;
  isDeinitializing_ = false;
  if (auto callback = std::exchange(deinitializeCallback_, {})) callback();
}

}  // namespace Tamrel::Initialization
