// Building the view table from configuration, asking views in priority order and applying
// their answers.
#include "kit/privacy/ConsentService.h"

#include <algorithm>

#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"

namespace Tamrel::Privacy {
namespace {

// Turns the consent configuration into a priority-sorted table of views and runs the asks over it.
// Initialization creates the status controller, builds the table and then starts the automatic
// ask, which funnels into the same path as an explicit one. An ask waits for the controller,
// snapshots the current statuses, shows the matching views one after another and applies the
// collected answers as differences from that snapshot. Since the service may be destroyed or
// reconfigured while a view is open, the coroutines work on their own copies and test a weak
// reference to life_ before touching members again.
constexpr std::string_view Service = "ConsentService";
constexpr std::string_view NodeName = "ConsentConfigNode";
constexpr std::string_view Milestone = "consent";
constexpr std::string_view Destroyed = "Consent service was destroyed during the ask.";

std::string Describe(const std::vector<ConsentState>& states) {
  std::string text;
  for (const auto& state : states) {
    if (!text.empty()) text += ", ";
    text += ToString(state.ConsentType()) + " " + ToString(state.ConsentStatus());
  }
  return text;
}

}  // namespace

ConsentService::ConsentService()
    : consentTypeValues_(std::begin(SingleConsentTypes), std::end(SingleConsentTypes)) {}

// A running ask holds its own shared reference to the controller, so the controller can outlive
// the service. The subscribed lambda captures this and has to be removed here, or a later change
// would call into a destroyed object.
ConsentService::~ConsentService() {
  if (consentStatusController_ && controllerSubscription_) consentStatusController_->ConsentStatusChanged() -= controllerSubscription_;
}

void ConsentService::InitializeService() {
  const auto& config = Core::Config();
  const auto tree = config ? config->FindPropertyTree(ConsentConfigNode::Key) : nullptr;
  if (!tree) {
    Log::ErrorFormat("'{0}' is not set up. This is required for {1} to work.", NodeName, Service);
    return;
  }
  configNode_ = config->GetDeserializedPropertyTree<ConsentConfigNode>(ConsentConfigNode::Key);
  // The deserialized vector is empty both for a missing list and for an empty one, so the raw tree
  // is consulted to tell them apart.
  const bool listPresent = tree->ContainsContainerKey(ConsentConfigNode::ConfigurationsMember);

  // On a repeated initialization the old controller may still be held by an unfinished ask;
  // without this step its changes would keep being forwarded along with those of the new one.
  if (consentStatusController_ && controllerSubscription_) consentStatusController_->ConsentStatusChanged() -= controllerSubscription_;
  consentStatusController_ = std::make_shared<ConsentStatusController>(configNode_->consentStatusDataTypeName,
                                                                       Core::GetService<AdvertisingId::IAdvertisingIdService>());
  controllerSubscription_ = consentStatusController_->ConsentStatusChanged() +=
      [this](ConsentType type, ConsentStatus status) { consentStatusChanged_(type, status); };

  // Has to precede the automatic ask, which is refused for types that supportedConsentTypes_ does
  // not yet contain.
  BuildViewRecords();

  // No value means no restriction: each type still Unknown is asked for. A list that is present
  // but marks nothing gives None, so nothing is asked at start.
  std::optional<ConsentType> automaticMask;
  if (listPresent) {
    automaticMask = ConsentType::None;
    for (const auto& entry : configNode_->consentTypeViewConfigurations) {
      if (entry.askForConsentAutomatically && !entry.consentViewTypeName.empty()) *automaticMask |= entry.consentType & ConsentType::All;
    }
  }
  automaticAsk_ = AskForConsentAutomatically(automaticMask);
}

// The controller is kept, so statuses can still be read and an ask already under way can store its
// answers. New asks for any type are refused because the supported mask is now None.
void ConsentService::DeinitializeService() {
  consentViewsInfo_.clear();
  consentConfigurationView_.reset();
  supportedConsentTypes_ = ConsentType::None;
  if (consentStatusController_ && controllerSubscription_) consentStatusController_->ConsentStatusChanged() -= controllerSubscription_;
  controllerSubscription_ = {};
}

// Entries naming the same view class are merged into one record, so that view is shown once per
// ask: one entry for Analytics (2) and one for Profiling (4) give a single record with mask 6.
void ConsentService::BuildViewRecords() {
  consentViewsInfo_.clear();
  consentConfigurationView_.reset();
  supportedConsentTypes_ = ConsentType::None;
  // Class name -> record, in order of first insertion; a name that resolves to no class maps to nothing.
  std::vector<std::pair<std::string, std::optional<ConsentViewInfo>>> table;
  // The returned pointer refers into the table's vector and may dangle after the next insertion,
  // so use it before calling this again.
  const auto findOrCreate = [&table](const std::string& name) -> ConsentViewInfo* {
    if (name.empty()) return nullptr;
    for (auto& [known, record] : table)
      if (known == name) return record ? &*record : nullptr;
    auto type = Utility::ReflectionUtility::GetType(name);
    if (!type || !type->factory) {
      Log::ErrorFormat("{0} consent view type '{1}' not found. Check '{2}'.", Service, name, NodeName);
      // Remembering the failed name keeps the error to one log line per build, however many
      // entries repeat it.
      table.emplace_back(name, std::nullopt);
      return nullptr;
    }
    table.emplace_back(name, ConsentViewInfo{std::move(type), ConsentType::None});
    return &*table.back().second;
  };

  for (const auto& entry : configNode_->consentTypeViewConfigurations) {
    ConsentViewInfo* record = findOrCreate(entry.consentViewTypeName);
    if (record == nullptr) continue;
    // Unknown bits are dropped but the entry still counts: a configured value of 33 logs the error
    // and keeps 1, PrivacyPolicy.
    const ConsentType known = entry.consentType & ConsentType::All;
    if (known != entry.consentType) {
      const auto raw = static_cast<std::uint32_t>(entry.consentType);
      Log::ErrorFormat("{0} consent type {1} configured for '{2}' has bits that name no consent type; they are ignored. Check '{3}'.",
                       fmt::make_format_args(Service, raw, entry.consentViewTypeName, NodeName));
    }
    record->consentType |= known;
    supportedConsentTypes_ |= known;
  }
  std::vector<ConsentViewInfo> records;
  // Records are copied, not moved, because the management view lookup below may still find its
  // class in the table.
  for (const auto& [name, record] : table)
    if (record) records.push_back(*record);
  // A view ranks by its most urgent type: one for Over16YearsOld (index 3) goes before one for
  // AdvertisingIdentifier (index 4), but after one covering Analytics and AdvertisingIdentifier
  // (index 1). The stable sort leaves ties in configuration order.
  std::stable_sort(records.begin(), records.end(), [](const ConsentViewInfo& a, const ConsentViewInfo& b) {
    return PriorityIndex(a.consentType) < PriorityIndex(b.consentType);
  });
  consentViewsInfo_ = std::move(records);

  if (!configNode_->consentManagementViewTypeName.empty()) {
    // Looked up after the asking list is finished, so a class named only here never joins the
    // ordinary asks; its record has the mask None.
    if (const ConsentViewInfo* management = findOrCreate(configNode_->consentManagementViewTypeName))
      consentConfigurationView_ = *management;
  }
}

::Engine::Task<> ConsentService::AskForConsentAutomatically(std::optional<ConsentType> automaticMask) {
  Log::InfoFormat("{0} {1}", Service, "AskForConsentAutomatically");
  const std::weak_ptr<bool> alive = life_;
  const auto controller = consentStatusController_;
  // Statuses are read only after this wait; before it, an answer saved earlier could still look
  // Unknown and be asked for again.
  co_await controller->WaitForInitialization();
  if (alive.expired()) co_return;
  ConsentType ask = ConsentType::None;
  for (const ConsentType type : consentTypeValues_) {
    if (automaticMask && !Overlaps(*automaticMask, type)) continue;
    // Types already answered are left out: with mask 3, PrivacyPolicy Granted and Analytics
    // Unknown, only Analytics (2) is asked for.
    if (controller->GetConsentStatus(type) == ConsentStatus::Unknown) ask |= type;
  }
  if (ask == ConsentType::None) {
    ::Engine::Milestones::Write(Milestone, "nothing to ask");
    co_return;
  }
  co_await AskForConsentAsync(ask);
}

ConsentStatus ConsentService::GetConsentStatus(ConsentType consentType) {
  // The types in a mask can have different statuses, so there is no one answer for it.
  if (!IsSingleConsentType(consentType)) {
    Log::WarningFormat("{0} {1} invalid '{2}'. {1} method does not support '{2}' parameter in form of bitmask.", Service, "GetConsentStatus",
                       "consentType");
    return ConsentStatus::Unknown;
  }
  return consentStatusController_ ? consentStatusController_->GetConsentStatus(consentType) : ConsentStatus::Unknown;
}

void ConsentService::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  if (!consentStatusController_) return;
  for (const ConsentType type : consentTypeValues_)
    if (Overlaps(consentType, type)) consentStatusController_->SetConsentStatus(type, consentStatus);
}

// Dereferences the controller unchecked; both callers have tested it for null beforehand.
ConsentService::Statuses ConsentService::CurrentStatuses() const {
  Statuses statuses;
  for (const ConsentType type : consentTypeValues_) statuses.emplace_back(type, consentStatusController_->GetConsentStatus(type));
  return statuses;
}

::Engine::Task<ConsentViewResult> ConsentService::AskForConsentAsync(ConsentType consentType) {
  const ConsentType unsupported = consentType & ~supportedConsentTypes_;
  // The separate test on raw bits is needed because operator~ clears everything outside All: for a
  // request of 32 the unsupported mask above is None, and only this test refuses it.
  if (unsupported != ConsentType::None || !consentStatusController_ ||
      (static_cast<std::uint32_t>(consentType) & ~static_cast<std::uint32_t>(ConsentType::All)) != 0) {
    // Computed on plain integers so that bits without a name survive into the message as a number.
    const std::string missing = ToString(static_cast<ConsentType>(static_cast<std::uint32_t>(consentType) &
                                                                  ~static_cast<std::uint32_t>(supportedConsentTypes_)));
    const std::string supported = ToString(supportedConsentTypes_);
    Log::ErrorFormat(
        "{0} {1} unable to ask for consent of type '{2}'. Supported consent types are '{3}'. Configure consent views for missing types in "
        "'{4}'.",
        fmt::make_format_args(Service, "AskForConsentAsync", missing, supported, NodeName));
    const std::string error = "Unable to ask for consent. Unsupported consent type.";
    ::Engine::Milestones::Write(Milestone, "failed: " + error);
    co_return ConsentViewResult(error);
  }
  const std::weak_ptr<bool> alive = life_;
  const auto controller = consentStatusController_;
  // A copy, because deinitialization or a new initialization can replace the member vector while
  // the loop is suspended in a view.
  const auto views = consentViewsInfo_;
  co_await controller->WaitForInitialization();
  if (alive.expired()) co_return ConsentViewResult(std::string(Destroyed));
  // Taken before the first view opens, so that changes are measured against the statuses from
  // before the ask.
  const Statuses previous = CurrentStatuses();
  std::vector<ConsentState> collected;
  for (const auto& info : views) {
    if (!Overlaps(info.consentType, consentType)) continue;
    // The view gets its whole configured mask, not just the requested part: asking for Analytics
    // through a view set up for PrivacyPolicy and Analytics shows both.
    ConsentViewResult result = co_await ShowView(info, info.consentType, controller);
    if (alive.expired()) co_return ConsentViewResult(std::string(Destroyed));
    if (!result.IsSuccess()) {
      ::Engine::Milestones::Write(Milestone, "failed: " + result.Error());
      // Leaves before anything is applied, so answers collected from earlier views in this ask are
      // dropped too.
      co_return result;
    }
    collected.insert(collected.end(), result.ConsentsStates().begin(), result.ConsentsStates().end());
  }
  if (!collected.empty()) ::Engine::Milestones::Write(Milestone, "answered: " + Describe(collected));
  // Must come before the move below, which empties the vector.
  ApplyConsentStatusChange(collected, previous);
  co_return ConsentViewResult(std::move(collected));
}

::Engine::Task<ConsentViewResult> ConsentService::ShowView(const ConsentViewInfo& info, ConsentType consentType,
                                                           std::shared_ptr<ConsentStatusController> controller) {
  // This method uses only its parameters and locals, no service members, so it can finish after
  // the service is gone. The info reference stays valid because the awaiting caller owns the
  // copied list.
  const std::string viewName = info.SimpleName();
  const std::string types = ToString(consentType);
  Log::InfoFormat("{0} {1} for type {2} using view {3}.", fmt::make_format_args(Service, "AskForConsentAsync", types, viewName));
  auto view = info.CreateView();
  if (!view) {
    Log::ErrorFormat("{0} {1} '{2}' is not a consent view. Fix configuration in '{3}'.",
                     fmt::make_format_args(Service, "AskForConsentAsync", viewName, NodeName));
    co_return ConsentViewResult(std::string("Configuration error. Invalid consent type for view."));
  }
  const ConsentType viewSupports = view->SupportedConsentTypes();
  // The view must cover the entire mask: for 6 with a view supporting 2, the intersection is 2,
  // and Profiling (4) is reported as lacking.
  if ((consentType & viewSupports) != consentType) {
    const std::string lacking = ToString(consentType & ~viewSupports);
    Log::ErrorFormat(
        "{0} {1} '{2}' does not support consent types '{3}'. Asking for consent type '{4}' failed. Fix configuration in '{5}'.",
        fmt::make_format_args(Service, "AskForConsentAsync", viewName, lacking, types, NodeName));
    co_return ConsentViewResult(std::string("Configuration error. Invalid consent type for view."));
  }
  std::vector<ConsentState> states;
  for (const ConsentType type : SingleConsentTypes)
    if (Overlaps(consentType, type)) states.emplace_back(type, controller->GetConsentStatus(type));
  ::Engine::Milestones::Write(Milestone, "asked for " + types + " using " + viewName);
  ConsentViewResult result = co_await view->Show(std::move(states));
  Log::Info([&] {
    std::string text = std::string(Service) + " AskForConsentAsync for type " + types + " using view " + viewName + ". Result is ";
    if (result.IsSuccess()) {
      for (const auto& state : result.ConsentsStates())
        text += "\n" + ToString(state.ConsentType()) + " : " + ToString(state.ConsentStatus());
    } else {
      text += "an error: '" + result.Error() + "'.";
    }
    return text;
  });
  co_return result;
}

::Engine::Task<ConsentViewResult> ConsentService::OpenConsentManagementAsync() {
  if (!consentConfigurationView_ || !consentConfigurationView_->consentViewType || !consentStatusController_) {
    const std::string error = "Configuration consent view is not configured.";
    ::Engine::Milestones::Write(Milestone, "failed: " + error);
    co_return ConsentViewResult(error);
  }
  const std::weak_ptr<bool> alive = life_;
  const auto controller = consentStatusController_;
  const ConsentViewInfo management = *consentConfigurationView_;
  const Statuses previous = CurrentStatuses();
  auto view = management.CreateView();
  if (!view) {
    const std::string error = "Configuration consent view is not configured.";
    ::Engine::Milestones::Write(Milestone, "failed: " + error);
    co_return ConsentViewResult(error);
  }
  std::vector<ConsentState> states;
  // The management view receives all five types, whatever the configured views support.
  for (const ConsentType type : SingleConsentTypes) states.emplace_back(type, controller->GetConsentStatus(type));
  ::Engine::Milestones::Write(Milestone, "asked for " + ToString(ConsentType::All) + " using " + management.SimpleName());
  ConsentViewResult result = co_await view->Show(std::move(states));
  // The caller still gets the view's answer, but with the service gone nothing is stored or
  // raised.
  if (alive.expired()) co_return result;
  if (result.IsSuccess()) {
    ::Engine::Milestones::Write(Milestone, "answered: " + Describe(result.ConsentsStates()));
    ApplyConsentStatusChange(result.ConsentsStates(), previous);
  } else {
    ::Engine::Milestones::Write(Milestone, "failed: " + result.Error());
  }
  co_return result;
}

// Stores, logs and announces only the states that differ from the snapshot, then saves once for
// the whole batch. If nothing changed, no save is started.
void ConsentService::ApplyConsentStatusChange(const std::vector<ConsentState>& states, const Statuses& previous) {
  std::vector<ConsentState> changed;
  for (const auto& state : states) {
    const auto found = std::find_if(previous.begin(), previous.end(), [&](const auto& p) { return p.first == state.ConsentType(); });
    // A type the snapshot does not hold counts as Unknown before.
    const ConsentStatus before = found == previous.end() ? ConsentStatus::Unknown : found->second;
    if (before == state.ConsentStatus()) continue;
    const std::string type = ToString(state.ConsentType());
    const std::string from = ToString(before);
    const std::string to = ToString(state.ConsentStatus());
    Log::InfoFormat("{0} {1} consent type '{2}' status changed from '{3}' to '{4}'.",
                    fmt::make_format_args(Service, "ApplyConsentStatusChange", type, from, to));
    // Handed to the store before the event is raised, so handlers run after the write.
    consentStatusController_->SetConsentStatus(state.ConsentType(), state.ConsentStatus());
    changed.push_back(state);
    consentStatusChanged_(state.ConsentType(), state.ConsentStatus());
  }
  if (changed.empty()) return;
  ::Engine::Milestones::Write(Milestone, "stored: " + Describe(changed));
  // Not awaited; a store that could not save says so.
  consentStatusController_->SaveConsentStatuses().ContinueWith([](const ::Engine::Task<bool>& saved) {
    // Result is read only after successful completion; a failed task and a save that returned
    // false both end in the warning. The continuation captures nothing, so it does not depend on
    // the service still existing.
    if (saved.IsCompletedSuccessfully() && saved.Result()) return;
    Log::Warning(std::string("ConsentService consent statuses could not be saved."));
    ::Engine::Milestones::Write(Milestone, "save failed");
  });
}

}  // namespace Tamrel::Privacy
