// Loading the shipped configuration, its build-time hash check, and remote patches: applying
// them, storing them with a counter-patch that undoes them, and re-applying them at start.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/core/config/Config.h"
#include "kit/core/config/PatchFiles.h"
#include "kit/core/config/PropertyTree.h"

namespace Tamrel::Config {

class ConfigTools {
 public:
  static constexpr std::string_view ConfigResourcePath = "Core/config";
  // The stored patch and counter-patch, one file (PatchFiles); pairs stored earlier as
  // "lastPatch.json" and "lastCounterPatch.json" are still read.
  static constexpr std::string_view LastPatchPairFileName = PatchFiles::PairFileName;
  static constexpr std::string_view LastPatchFileName = PatchFiles::PatchFileName;
  static constexpr std::string_view LastCounterPatchFileName = PatchFiles::CounterPatchFileName;
  static constexpr std::string_view LastPatchIdKey = "Core_LastPatchId";
  static constexpr std::string_view PatchedConfigHashKey = "Core_PatchedConfigHash";
  static constexpr std::string_view ConfigHashTypeName = "Tamrel.Data.Config.ConfigHash";

  // The process-wide configuration, loaded on first use or again when `reload` is set. While
  // it is being loaded (a log call reaching back here) the previous one, or null, is returned.
  static std::shared_ptr<Config> LoadConfig(bool reload = false);
  // The shipped text; records whether it matches the hash taken at build time.
  static std::string LoadConfigText();
  static bool IsHashValid();
  static bool IsConfigFileUnchanged() { return IsHashValid(); }
  // The hash of the shipped configuration from the generated class; empty when it is absent.
  static std::string GetConfigHash();
  static bool ValidateHash(std::string_view text);

  // Changes for this run only (the servers of a test run, say): merged over the shipped
  // configuration and any stored patch at every load and again after every patch, so they
  // always win, and never stored. Applied to the live configuration at once when it is loaded.
  // Throws std::invalid_argument when `json` is not a JSON object.
  static void SetRunOverrides(std::string_view json);
  static void ClearRunOverrides();

  // Merges a remote patch into the live configuration; `save` also stores it for later starts.
  // False when nothing was applied (identical patch, unparsable text, missing counter-patch, or
  // a patch to be saved that could not be stored).
  static bool ApplyPatch(std::string_view patchText, bool save);
  // The tree that, applied after `patch`, restores what `previous` (else `current`) held.
  static std::shared_ptr<PropertyTree> ThreeWayMerge(const PropertyTree& patch, const PropertyTree* previous,
                                                     const PropertyTree* current);

 private:
  // Whether a stored pair was made for the shipped configuration of this build.
  static bool MadeForThisConfiguration(const PatchPair& stored);
  static void ReapplyRunOverrides(Config& config);
  static void ReapplyStoredPatch(Config& config);
  static bool StorePatch(const PropertyTree& counterPatch, std::string_view patchText, const std::string& id);
};

}  // namespace Tamrel::Config
