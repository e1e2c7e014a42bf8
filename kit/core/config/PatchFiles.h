// The stored remote patch and its counter-patch in the persistent data folder, kept as one unit:
// both live in one file that is written to a temporary, flushed to disk and renamed into place,
// so an interrupted store leaves the previous pair or the new one, never a mix. Pairs stored in
// the previous format (two files, with their id and hash in the key-value store) are still read,
// and the leftovers of an interrupted store in that format are resolved at start-up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/json/JsonRecord.h"

namespace Tamrel::Config {

struct PatchPair {
  std::string id;            // MD5 of the patch text
  std::string configHash;    // hash of the shipped configuration the patch was made for
  std::string patch;         // the patch text as it arrived
  std::string counterPatch;  // JSON of the tree that undoes the patch

  static constexpr auto JsonFields() {
    return std::tuple{::Engine::JsonField("id", &PatchPair::id), ::Engine::JsonField("configHash", &PatchPair::configHash),
                      ::Engine::JsonField("patch", &PatchPair::patch),
                      ::Engine::JsonField("counterPatch", &PatchPair::counterPatch)};
  }
};

class PatchFiles {
 public:
  static constexpr std::string_view PairFileName = "lastPatchPair.json";
  // The previous format: the patch and the counter-patch in files of their own.
  static constexpr std::string_view PatchFileName = "lastPatch.json";
  static constexpr std::string_view CounterPatchFileName = "lastCounterPatch.json";
  static constexpr std::string_view TemporarySuffix = ".tmp";
  static constexpr std::string_view BackupSuffix = ".old";

  // Brings the folder back to one consistent pair after an interrupted store, and removes
  // temporaries, backups and files the stored pair has replaced.
  static void Recover();
  // The stored pair; for the previous format, `id` and `configHash` come from the key-value
  // store. None when nothing is stored, or (after an error log) when the pair file is damaged.
  static std::optional<PatchPair> Load();
  // Replaces the stored pair as a whole; false after an error log, with the previous pair kept.
  static bool Save(const PatchPair& pair);
  // Removes the stored pair in either format.
  static void Clear();

 private:
  // The file `name` in the persistent data folder; empty when the folder is not known.
  static std::filesystem::path PathOf(std::string_view name);
  static void RecoverPreviousFormat();
};

}  // namespace Tamrel::Config
