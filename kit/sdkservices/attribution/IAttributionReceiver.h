// The receiver of the attribution SDK's callbacks: conversion data, app-open attribution, invite
// links and store links, each with one text argument. Called on the main thread.
#pragma once

#include <string>

namespace Tamrel::Attribution {

class IAttributionReceiver {
 public:
  virtual ~IAttributionReceiver() = default;

  // The install's conversion text (a JSON object; see AttributionSdk::ParseConversionText).
  virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
  virtual void onConversionDataFail(const std::string& error) = 0;
  virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
  virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
  virtual void onInviteLinkGenerated(const std::string& link) = 0;
  virtual void onInviteLinkGeneratedFailure(const std::string& error) = 0;
  virtual void onOpenStoreLinkGenerated(const std::string& link) = 0;
};

}  // namespace Tamrel::Attribution
