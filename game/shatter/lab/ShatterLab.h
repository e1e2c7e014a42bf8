// The "shatter lab" test scene: a breakable tower with a host and branch blocks, and the
// first-person controls to shoot at it.
#pragma once

#include <ostream>

namespace Orvane::Shatter {

inline constexpr const char* kShatterLabScene = "ShatterLab";

// Registers the scene with the running engine's scene list.
void RegisterShatterLab();
// Runs the scene headless on a manual clock, shooting a few projectiles at the tower, and
// writes what broke and which groups fell to `out`. Answers 0 when the run completed.
int RunShatterLabHeadless(std::ostream& out);

}  // namespace Orvane::Shatter
