// Reading the Android default locale into a culture and a region.
#include "kit/metadata/SystemLocaleProvider.h"

#include <mutex>
#include <optional>

#include "android/AndroidJava.h"
#include "engine/runtime/Runtime.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Metadata {
namespace {

// Keeps one process-wide culture and region behind a mutex. Initialize, run from the start-up
// hook, reads the Java default locale, accepts only codes that pass the ISO checks and stores both
// values together. The getters return copies, so callers hold no reference to the shared state.
struct LocaleState {
  std::mutex mutex;
  Utility::CultureInfo culture = Utility::CultureInfo::InvariantCulture();
  std::optional<Metadata::RegionInfo> region;  // none: the runtime's current region
};

LocaleState& State() {
  static LocaleState state;
  return state;
}

}  // namespace

Utility::CultureInfo SystemLocaleProvider::CultureInfo() {
  auto& state = State();
  const std::lock_guard lock(state.mutex);
  return state.culture;
}

Metadata::RegionInfo SystemLocaleProvider::RegionInfo() {
  auto& state = State();
  const std::lock_guard lock(state.mutex);
  // While no region is stored the runtime is asked at each call, so the answer follows its current
  // culture.
  return state.region ? *state.region : Metadata::RegionInfo::CurrentRegion();
}

void SystemLocaleProvider::Initialize() {
  // The runtime's values go in first, so a null locale, a rejected code or a Java exception still
  // leaves something to store.
  Utility::CultureInfo culture = Utility::CultureInfo::CurrentCulture();
  Metadata::RegionInfo region = Metadata::RegionInfo::CurrentRegion();
  try {
    Android::AndroidJavaClass localeClass("java.util.Locale");
    auto locale = localeClass.CallStatic<Android::AndroidJavaObject>("getDefault");
    if (locale) {
      const auto country = locale.Call<std::string>("getCountry");
      const auto language = locale.Call<std::string>("getLanguage");
      if (auto found = Metadata::RegionInfo::Create(country)) region = *found;
      // Language "en" with country "GB" gives "en-GB". If ICU does not list the country, the
      // second attempt gives "en" while the region stays the runtime's.
      if (auto found = CreateCulture(language, country)) {
        culture = *found;
      } else if (auto languageOnly = CreateCulture(language, "")) {
        culture = *languageOnly;
      }
      locale.Dispose();
    }
    localeClass.Dispose();
  } catch (const Android::AndroidJavaException& error) {
    Log::Warning(std::string("The device locale could not be read; the runtime's culture is used: ") + error.what());
  }
  // The lock is taken only after the Java calls, so readers do not wait on them.
  auto& state = State();
  const std::lock_guard lock(state.mutex);
  state.culture = std::move(culture);
  state.region = std::move(region);
}

void SystemLocaleProvider::InstallStartupHook() {
  ::Engine::Runtime::Current().AddStartupHook(::Engine::StartupHook::BeforeSceneLoad, [] { Initialize(); });
}

void SystemLocaleProvider::ResetToDefaults() {
  auto& state = State();
  const std::lock_guard lock(state.mutex);
  state.culture = Utility::CultureInfo::InvariantCulture();
  state.region.reset();
}

}  // namespace Tamrel::Metadata
