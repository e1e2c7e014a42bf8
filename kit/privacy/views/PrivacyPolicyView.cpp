// Showing the privacy policy popup and waiting for it to close.
#include "kit/privacy/views/PrivacyPolicyView.h"

#include <fmt/format.h>

#include <utility>

#include "android/AndroidJava.h"
#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/privacy/views/NativeProxies.h"

namespace Tamrel::Privacy {

// Shows the privacy policy popup and treats its closing as consent. Show attaches a controller on
// a named proxy object, opens the Java popup through OpenPopup and waits on taskCompletionSource.
// The controller's PopupClosed event leads to OnPopupClosed, which detaches the controller and
// completes the wait. Show then returns every asked type as granted.
PrivacyPolicyView::~PrivacyPolicyView() {
  Detach();
  if (const auto pending = std::exchange(taskCompletionSource, nullptr)) pending->TrySetCanceled();
}

void PrivacyPolicyView::Detach() {
  if (PrivacyPolicyViewController* controller = controller_.get()) {
    // Unsubscribing comes first because the proxy is destroyed only at the end of the frame and
    // could still raise the event until then.
    controller->PopupClosed -= closedToken_;
    NativeProxies::RemoveNativeProxy<PrivacyPolicyViewController>(ProxyObjectName);
  }
  // With the reference empty, a further Detach skips the removal, so the destructor can follow a
  // normal close.
  controller_ = nullptr;
}

void PrivacyPolicyView::OnPopupClosed() {
  Detach();
  // The local copy keeps the source alive even if Show resumes inside TrySetResult and clears the
  // member.
  if (const auto pending = taskCompletionSource) pending->TrySetResult();
}

void PrivacyPolicyView::OpenPopup(const Configuration::PrivacyPolicyViewConfigNode& config) {
  const std::string privacyPolicyUrl = services_.PrivacyPolicyUrl(config.useMobileLayoutForWebPages);
  const std::string termsOfServiceUrl = services_.TermsOfServiceUrl(config.useMobileLayoutForWebPages);

  Android::AndroidJavaClass popup(PopupClass);
  // The pause setting travels in a call of its own, made before the popup is opened.
  popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", config.pauseEngineWhenDisplayingPopup);

  // The plain texts are the starting values; they are replaced together, and only if localization
  // is both wanted and present.
  std::string title = config.popupTitleText;
  std::string content = config.popupContentText;
  std::string termsLabel = config.termsOfServiceButtonLabelText;
  std::string privacyLabel = config.privacyPolicyButtonLabelText;
  std::string acknowledgeLabel = config.acknowledgeButtonLabelText;
  std::string cancelMessage = config.cancelMessageText;
  if (services_.localization == nullptr) {
    if (config.useLocalizationModule) {
      Log::Error("There is no Localization module in the project. Check your Privacy Policy View Config Node.");
    }
  } else if (config.useLocalizationModule) {
    const ILocalizedStrings& strings = *services_.localization;
    title = strings.GetString(config.popupTitleKey);
    content = strings.GetString(config.popupContentKey);
    termsLabel = strings.GetString(config.termsOfServiceButtonLabelKey);
    privacyLabel = strings.GetString(config.privacyPolicyButtonLabelKey);
    acknowledgeLabel = strings.GetString(config.acknowledgeButtonLabelKey);
    cancelMessage = strings.GetString(config.cancelMessageKey);
  }
  popup.CallStatic("ShowTosAndPrivacyPolicyPopup", title, content, termsLabel, privacyLabel, acknowledgeLabel,
                   termsOfServiceUrl, privacyPolicyUrl, cancelMessage);
}

::Engine::Task<ConsentViewResult> PrivacyPolicyView::Show(std::vector<ConsentState> consentsStates) {
  // Refuses before clear exists, so the running showing keeps its source.
  if (taskCompletionSource) co_return ConsentViewResult(std::string("Can't show multiple consent screens at once"));

  const auto pending = std::make_shared<::Engine::TaskCompletionSource<>>();
  taskCompletionSource = pending;
  struct Clear {
    PrivacyPolicyView& view;
    ~Clear() { view.taskCompletionSource.reset(); }
  } clear{*this};

  PrivacyPolicyViewController* controller = NativeProxies::GetOrAddNativeProxy<PrivacyPolicyViewController>(ProxyObjectName);
  controller_ = controller;
  // Subscribed before the popup opens, so that an early close is not missed. The token is kept for
  // Detach.
  closedToken_ = controller->PopupClosed += ::Engine::Delegate<>(this, &PrivacyPolicyView::OnPopupClosed);

  const auto config = services_.ReadNode<Configuration::PrivacyPolicyViewConfigNode>(Configuration::PrivacyPolicyViewConfigNode::Key);
  try {
    OpenPopup(*config);
  } catch (...) {
    // A popup that never opened never closes: leave no proxy behind.
    Detach();
    throw;
  }
  ::Engine::Milestones::Write("consent", "privacy popup shown");

  co_await pending->GetTask();

  std::vector<ConsentState> granted;
  granted.reserve(consentsStates.size());
  // The earlier status is not consulted: Analytics passed in as Denied comes back Granted. An
  // empty list gives an empty result.
  for (const ConsentState& state : consentsStates) granted.emplace_back(state.ConsentType(), ConsentStatus::Granted);
  ::Engine::Milestones::Write("consent", "privacy popup acknowledged");
  co_return ConsentViewResult(std::move(granted));
}

}  // namespace Tamrel::Privacy
