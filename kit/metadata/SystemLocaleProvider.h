// The device's culture and region, read once at app start from the Android default locale
// (java.util.Locale.getDefault()). Class-wide; readable from any thread.
#pragma once

#include <string>

#include "kit/core/utility/CultureInfo.h"
#include "kit/metadata/RegionInfo.h"

namespace Tamrel::Metadata {

class SystemLocaleProvider {
 public:
  // The invariant culture until Initialize has run.
  static Utility::CultureInfo CultureInfo();
  // The runtime's current region until Initialize has run.
  static Metadata::RegionInfo RegionInfo();
  // The culture's two-letter language code in lower case ("iv" for the invariant culture).
  static std::string TwoLetterISOLanguageName(const Utility::CultureInfo& culture) { return Metadata::TwoLetterISOLanguageName(culture); }

  // Asks Android for the default locale: region from its country (else the runtime's region),
  // culture from language-country, else the language alone, else the runtime's culture.
  static void Initialize();
  // Adds the runtime's start-up hook (before the first scene) that calls Initialize.
  static void InstallStartupHook();
  // Back to the values before Initialize, as at the start of a run.
  static void ResetToDefaults();
};

}  // namespace Tamrel::Metadata
