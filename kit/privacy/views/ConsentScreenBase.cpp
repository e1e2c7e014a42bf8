// Showing a native consent screen: request, wait, result.
#include "kit/privacy/views/ConsentScreenBase.h"

#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"

namespace Tamrel::Privacy {
namespace {

// Runs one showing of a native consent form as a coroutine. Show reads the settings, lets the
// derived screen build the request, hands it to the platform proxy and waits on
// taskCompletionSource until an answer or the kit's shutdown completes it. The answer is then
// mapped back onto the types that were asked for. Busy, unreadable and unanswered showings end in
// a result holding an error text, while a missing proxy class or a failing platform call leaves
// Show as an exception.
constexpr std::string_view kBusyError = "Can't show multiple consent screens at once";
constexpr std::string_view kUnreadableError = "The consent screen sent an answer that cannot be read.";
// Kept apart from the unreadable case, though both reach Show as an empty response; the shutDown
// flag there tells them apart.
constexpr std::string_view kUnansweredError = "The kit shut down before the consent screen was answered.";

std::string Describe(const std::vector<ConsentState>& states) {
  std::string text;
  for (const ConsentState& state : states) {
    if (!text.empty()) text += ", ";
    text += ToString(state.ConsentType()) + " " + ToString(state.ConsentStatus());
  }
  return text;
}

}  // namespace

ConsentScreenBase::~ConsentScreenBase() {
  if (const auto pending = std::exchange(taskCompletionSource, nullptr)) pending->TrySetCanceled();
}

// Compares the whole value, not single bits: a state holding PrivacyPolicy and Over16YearsOld
// combined does not count as PrivacyPolicy.
bool ConsentScreenBase::HasType(const std::vector<ConsentState>& states, ConsentType type) {
  for (const ConsentState& state : states)
    if (state.ConsentType() == type) return true;
  return false;
}

// A state matches when all its bits lie within types. With types PrivacyPolicy | Over16YearsOld, a
// state of Over16YearsOld matches and one of Analytics does not. None is excluded explicitly
// because it has no bits that could fail the mask test. Later matches are ignored, and no match
// gives false.
bool ConsentScreenBase::FirstGranted(const std::vector<ConsentState>& states, ConsentType types) {
  for (const ConsentState& state : states)
    if (state.ConsentType() != ConsentType::None && (state.ConsentType() & types) == state.ConsentType())
      return state.ConsentStatus() == ConsentStatus::Granted;
  return false;
}

std::string ConsentScreenBase::Text(bool localized, const std::string& key, const std::string& plain) const {
  // In localized mode the service's string is returned as it comes; plain is not a fallback for a
  // key without a translation.
  if (localized && services_.localization != nullptr) return services_.localization->GetString(key);
  return plain;
}

std::string ConsentScreenBase::PrivacyPolicyUrl(const Configuration::ConsentScreenConfigNode& config) const {
  return services_.PrivacyPolicyUrl(config.useMobileLayoutForWebPages);
}

std::string ConsentScreenBase::TermsOfServiceUrl(const Configuration::ConsentScreenConfigNode& config) const {
  return services_.TermsOfServiceUrl(config.useMobileLayoutForWebPages);
}

Serialization::Consent ConsentScreenBase::ProfilingEntry(const Configuration::ConsentScreenConfigNode& config,
                                                         const std::vector<ConsentState>& states, bool localized) const {
  Serialization::Consent entry;
  entry.Type = static_cast<std::uint32_t>(ConsentType::Profiling);
  entry.Prompt = Text(localized, config.profilingPromptKey, config.profilingPrompt);
  // The link carries no label of its own, unlike the two labelled links of the privacy entry in
  // ConsentScreen.
  entry.ConsentUrls.push_back({std::nullopt, PrivacyPolicyUrl(config)});
  entry.Granted = FirstGranted(states, ConsentType::Profiling);
  return entry;
}

Serialization::Consent ConsentScreenBase::AnalyticsEntry(const Configuration::ConsentScreenConfigNode& config,
                                                         const std::vector<ConsentState>& states, bool localized) const {
  Serialization::Consent entry;
  entry.Type = static_cast<std::uint32_t>(ConsentType::Analytics);
  entry.Prompt = Text(localized, config.analyticsPromptKey, config.analyticsPrompt);
  entry.ConsentUrls.push_back({std::nullopt, PrivacyPolicyUrl(config)});
  entry.Granted = FirstGranted(states, ConsentType::Analytics);
  return entry;
}

// Creates the proxy on first use and keeps it for the life of the view, so later showings reuse
// it. The registry is searched by name, which means the platform class must be registered before
// the first Show.
ConsentScreenNativeProxyWrapper& ConsentScreenBase::NativeProxy() {
  if (!lazyNativeProxy) {
    // The first class the program has for the platform's consent form.
    for (const auto& type : Utility::ReflectionUtility::GetImplementers(ConsentScreenNativeProxyWrapper::FullName)) {
      // The abstract wrapper is itself registered, and an entry without a factory cannot be
      // instantiated.
      if (type->isAbstract || !type->factory) continue;
      // An empty result is not final: the loop goes on to the next implementer.
      lazyNativeProxy = Utility::ReflectionUtility::CreateInstanceAs<ConsentScreenNativeProxyWrapper>(type->fullName);
      if (lazyNativeProxy) break;
    }
    if (!lazyNativeProxy) {
      throw std::runtime_error(fmt::format("{0}: no class of the program derives from {1}", SimpleName(),
                                           ConsentScreenNativeProxyWrapper::FullName));
    }
  }
  return *lazyNativeProxy;
}

// Gives one state for each asked one, in the same order, so types that appear only in the response
// are dropped. An asked type that the response leaves out becomes Denied.
std::vector<ConsentState> ConsentScreenBase::StatesFrom(const std::vector<ConsentState>& asked,
                                                        const Serialization::ConsentResponse& response) {
  std::vector<ConsentState> states;
  states.reserve(asked.size());
  for (const ConsentState& state : asked) {
    const auto bits = static_cast<std::uint32_t>(state.ConsentType());
    bool granted = false;
    for (const Serialization::Consent& consent : response.Consents) {
      // The entry must cover all bits of the asked type. A granted entry of PrivacyPolicy |
      // Over16YearsOld therefore grants a state of either type, and one granted entry is enough
      // even if another covering the type is refused.
      if ((consent.Type & bits) == bits && consent.Granted) {
        granted = true;
        break;
      }
    }
    states.emplace_back(state.ConsentType(), granted ? ConsentStatus::Granted : ConsentStatus::Denied);
  }
  return states;
}

::Engine::Task<ConsentViewResult> ConsentScreenBase::Show(std::vector<ConsentState> consentsStates) {
  Log::InfoFormat("{0}::Show", SimpleName());
  // Must come before clear is set up, or a refused second call would release the showing that is
  // still running.
  if (taskCompletionSource) co_return ConsentViewResult(std::string(kBusyError));

  using Pending = ::Engine::TaskCompletionSource<std::optional<Serialization::ConsentResponse>>;
  const auto pending = std::make_shared<Pending>();
  taskCompletionSource = pending;
  // Whatever happens below, this view is free again afterwards.
  struct Clear {
    ConsentScreenBase& view;
    // Runs on exceptions too, so a failed RequestDisplay does not leave the view busy.
    ~Clear() { view.taskCompletionSource.reset(); }
  } clear{*this};

  const auto config = services_.ReadNode<Configuration::ConsentScreenConfigNode>(Configuration::ConsentScreenConfigNode::Key);
  bool localized = config->useLocalizationModule;
  if (services_.localization == nullptr) {
    Log::Error("There is no Localization module in the project. Check your Consent Screen Config Node.");
    localized = false;
  }

  const Serialization::ConsentRequest request = PrepareConsentRequest(*config, consentsStates, localized);
  ::Engine::Milestones::Write("consent", fmt::format("screen {} shown for {}", SimpleName(), Describe(consentsStates)));
  // The callback holds only a weak reference, so an answer that arrives after the showing has
  // ended finds nothing to complete.
  std::weak_ptr<Pending> weak = pending;
  NativeProxy().RequestDisplay(request, [weak](std::optional<Serialization::ConsentResponse> response) {
    if (const auto source = weak.lock()) source->TrySetResult(std::move(response));
  });
  // A kit that shuts down while the screen is up gets no answer: the showing ends unanswered,
  // so that nothing waits on it for ever.
  const auto shutDown = std::make_shared<bool>(false);
  struct Unanswered {
    ::Engine::Event<>::Handler token;
    // Removes the handler on every way out of Show, so handlers do not pile up over repeated
    // showings.
    ~Unanswered() { Core::WillDeinitialize -= token; }
  } unanswered{Core::WillDeinitialize += [weak, shutDown] {
    *shutDown = true;
    // TrySetResult leaves an already completed source alone, so an answer that came first is kept.
    if (const auto source = weak.lock()) source->TrySetResult(std::nullopt);
  }};

  const std::optional<Serialization::ConsentResponse> response = co_await pending->GetTask();
  if (!response && *shutDown) {
    ::Engine::Milestones::Write("consent", fmt::format("screen {} closed unanswered; consents unchanged", SimpleName()));
    co_return ConsentViewResult(std::string(kUnansweredError));
  }
  if (!response) {
    ::Engine::Milestones::Write("consent", fmt::format("screen {} answer unreadable; consents unchanged", SimpleName()));
    co_return ConsentViewResult(std::string(kUnreadableError));
  }
  std::vector<ConsentState> states = StatesFrom(consentsStates, *response);
  ::Engine::Milestones::Write("consent", fmt::format("screen {} answered: {}", SimpleName(), Describe(states)));
  co_return ConsentViewResult(std::move(states));
}

}  // namespace Tamrel::Privacy
