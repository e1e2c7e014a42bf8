// Random identity texts: version-4 GUIDs in their 36-character lower-case form.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace Orvane::Shatter {

// A stream of GUID texts "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" (version 4, variant 1) from a
// 64-bit generator: seeded by the system's entropy source, or by a given seed so that a run
// hands out the same identities every time.
class GuidSource {
 public:
  GuidSource();
  explicit GuidSource(std::uint64_t seed);

  std::string Next();

 private:
  std::mt19937_64 engine_;
};

// The next text of this thread's entropy-seeded source.
std::string NewGuidText();

}  // namespace Orvane::Shatter
