// The activity and input services: minimal services that hold the places of the full ones, so
// that the kit's start and its dependency order are complete.
#pragma once

#include <string>

#include "kit/core/services/CoreService.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Tamrel {

class ActivityService final : public CoreService, public virtual IActivityService {
 public:
  static constexpr std::string_view FullName = "Tamrel.ActivityService";
  std::string FullTypeName() const override { return std::string(FullName); }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

namespace Input {
class InputService final : public CoreService, public virtual IInputService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Input.InputService";
  std::string FullTypeName() const override { return std::string(FullName); }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};
}  // namespace Input

}  // namespace Tamrel
