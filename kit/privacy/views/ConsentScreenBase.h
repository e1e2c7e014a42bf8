// The native consent screens: turn the current consent states into a request for the platform's
// consent form, wait for its answer and turn that back into consent states. A view object shows
// one form at a time; the consent service makes a fresh one for every showing.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/async/Task.h"
#include "kit/privacy/IConsentView.h"
#include "kit/privacy/views/ConsentMessages.h"
#include "kit/privacy/views/ConsentScreenConfigNode.h"
#include "kit/privacy/views/ConsentScreenNativeProxyWrapper.h"
#include "kit/privacy/views/ViewServices.h"

namespace Tamrel::Privacy {

class ConsentScreenBase : public IConsentView {
 public:
  // A form still open is given up: its Show fails with TaskCanceledException.
  ~ConsentScreenBase() override;

  ::Engine::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;

  virtual Serialization::ConsentRequest PrepareConsentRequest(const Configuration::ConsentScreenConfigNode& config,
                                                              const std::vector<ConsentState>& consentsStates,
                                                              bool localized) const = 0;

 protected:
  ConsentScreenBase() : services_(ViewServices::FromCore()) {}
  explicit ConsentScreenBase(ViewServices services) : services_(std::move(services)) {}

  // The simple class name used in messages.
  virtual std::string_view SimpleName() const = 0;

  // A text from the localization service in localized mode, else the plain one.
  std::string Text(bool localized, const std::string& key, const std::string& plain) const;
  Serialization::Consent ProfilingEntry(const Configuration::ConsentScreenConfigNode& config,
                                        const std::vector<ConsentState>& states, bool localized) const;
  Serialization::Consent AnalyticsEntry(const Configuration::ConsentScreenConfigNode& config,
                                        const std::vector<ConsentState>& states, bool localized) const;
  std::string PrivacyPolicyUrl(const Configuration::ConsentScreenConfigNode& config) const;
  std::string TermsOfServiceUrl(const Configuration::ConsentScreenConfigNode& config) const;

  static bool HasType(const std::vector<ConsentState>& states, ConsentType type);
  // Whether the first state of one of the types in `types` is Granted.
  static bool FirstGranted(const std::vector<ConsentState>& states, ConsentType types);

 private:
  ConsentScreenNativeProxyWrapper& NativeProxy();
  static std::vector<ConsentState> StatesFrom(const std::vector<ConsentState>& asked,
                                              const Serialization::ConsentResponse& response);

  ViewServices services_;
  std::unique_ptr<ConsentScreenNativeProxyWrapper> lazyNativeProxy;
  // The pending response; empty while no form is shown. The inner empty value is an
  // unreadable answer.
  std::shared_ptr<::Engine::TaskCompletionSource<std::optional<Serialization::ConsentResponse>>> taskCompletionSource;
};

}  // namespace Tamrel::Privacy
