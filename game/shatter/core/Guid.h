// Random identity texts: version-4 GUIDs in their 36-character lower-case form.
#pragma once

#include <string>

namespace Orvane::Shatter {

// 128 random bits from a generator seeded by the system's entropy source, laid out as a
// version-4, variant-1 GUID: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string NewGuidText();

}  // namespace Orvane::Shatter
