// Ad filters: LocalAdFilter hides ads of apps installed on the device (asked through the Android
// package manager on every call); EditorAdFilter lets every ad through.
#pragma once

#include "kit/crosspromo/IAdFilter.h"

namespace Tamrel::CrossPromo {

class LocalAdFilter final : public IAdFilter {
 public:
  void Initialize() override {}
  void Deinitialize() override {}
  // False when the package manager has a launch intent for args.bundleId; true otherwise,
  // also when the Java side fails.
  bool CanShowAd(const AdFilterArgs& args) override;
};

class EditorAdFilter final : public IAdFilter {
 public:
  void Initialize() override {}
  void Deinitialize() override {}
  bool CanShowAd(const AdFilterArgs&) override { return true; }
};

}  // namespace Tamrel::CrossPromo
