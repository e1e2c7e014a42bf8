// Installing the kit in a program: every kit class in the class registry and the start-up
// hooks (the main thread, the application's folders, the device locale, the core's own start
// once the first scene has loaded).
#pragma once

namespace Vantorq::HyperCasual {

class KitStartup {
 public:
  // Once per process, before the engine boots; later calls do nothing.
  static void Install();
  // Takes the kit down when the program ends: the core's services are deinitialized in reverse
  // order and whatever waits on them ends.
  static void Shutdown();
};

}  // namespace Vantorq::HyperCasual
