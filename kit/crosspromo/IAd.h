// A cross-promotion ad as the ad mechanisms use it: subscribe to its events, Show() it, and
// Destroy() it when it is dropped. Web-view ads raise their events on the Java-side thread.
#pragma once

#include "engine/async/Event.h"

namespace Tamrel::CrossPromo {

class IAd {
 public:
  virtual ~IAd() = default;

  virtual ::Engine::Event<>& Shown() = 0;
  virtual ::Engine::Event<>& Hidden() = 0;
  virtual ::Engine::Event<>& ShowFailed() = 0;
  virtual ::Engine::Event<>& Clicked() = 0;

  virtual void Show() = 0;
  virtual void Click() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual void Impress() = 0;
};

}  // namespace Tamrel::CrossPromo
