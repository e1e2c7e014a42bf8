// Remote patches: application, the stored patch and counter-patch, their re-application at
// start, and the hash of the shipped configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/utility/CryptographyUtility.h"

namespace {

using Tamrel::Config::ConfigTools;
using Tamrel::Utility::CryptographyUtility;
using ::Engine::LogType;
using ::Engine::PlayerPrefs;
namespace fs = std::filesystem;

// Checks how remote patches are laid over the shipped configuration, stored, undone and applied
// again at start. Each stored patch is kept with a counter-patch that holds the earlier values of
// the keys it touched. A new patch first reverts the old one through that counter-patch and is
// then merged, so patches replace each other and do not pile up. Load stands for the next start of
// the application, while Live reads the configuration now in force. Many tests damage or rearrange
// the stored files between those steps to see which state survives.
constexpr const char* kShipped = R"({"ads":{"x":"shipped-x","y":"shipped-y","z":"shipped-z"},"node":{"deep":"shipped"}})";

class PatchTest : public ConfigTest::ConfigFixture {
 protected:
  void SetUp() override {
    Ship(kShipped);
    Load();
  }
  // LoadConfig without an argument returns the configuration already in force, so reading a value
  // does not trigger the reload that Load does.
  static std::string Live(std::string_view path) { return Value(*ConfigTools::LoadConfig(), path); }
  fs::path PairFile() const { return Persistent(ConfigTools::LastPatchPairFileName); }
  bool Stored() const { return fs::exists(PairFile()); }
  nlohmann::json StoredPair() const { return nlohmann::json::parse(Read(PairFile())); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next call reads it.
  void WritePair(const nlohmann::json& pair) const { std::ofstream(PairFile(), std::ios::trunc) << pair.dump(); }
  // The stored texts, from the pair file or else from the files of the previous format.
  std::string StoredPatch() const {
    return Stored() ? StoredPair().value("patch", "<none>") : Read(Persistent(ConfigTools::LastPatchFileName));
  }
  std::string StoredCounterPatch() const {
    return Stored() ? StoredPair().value("counterPatch", "<none>") : Read(Persistent(ConfigTools::LastCounterPatchFileName));
  }
  // The names in the persistent folder that belong to the stored patch.
  std::vector<std::string> PatchFilesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Persistent())) {
      const std::string name = entry.path().filename().string();
      // The prefix catches the pair file, the two older files and their .tmp and .old companions
      // alike.
      if (name.starts_with("last")) names.push_back(name);
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PatchTest, SamePatchTwiceIsRecognisedAndSkipped) {
  const std::string patch = R"({"ads":{"x":"A"}})";
  EXPECT_TRUE(ConfigTools::ApplyPatch(patch, true));
  // The patch is identified by the MD5 of its exact text. Id and configuration hash are kept
  // twice, in the key-value store and in the pair file, and both copies are checked.
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey), CryptographyUtility::MD5(patch));
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::PatchedConfigHashKey), ConfigTools::GetConfigHash());
  EXPECT_EQ(StoredPatch(), patch);
  EXPECT_EQ(StoredPair().value("id", ""), CryptographyUtility::MD5(patch));
  EXPECT_EQ(StoredPair().value("configHash", ""), ConfigTools::GetConfigHash());
  const std::string counter = StoredCounterPatch();
  // Holds only the key the patch touched, with its value from before: x goes back to shipped-x,
  // while y and z are not mentioned.
  EXPECT_EQ(counter, R"({"ads":{"x":"shipped-x"}})");
  EXPECT_EQ(PatchFilesLeft(), std::vector<std::string>{"lastPatchPair.json"});

  log->Clear();
  EXPECT_FALSE(ConfigTools::ApplyPatch(patch, true));
  EXPECT_TRUE(log->Contains(LogType::Log, "New patch is identical to currently applied one"));
  // Had the patch been applied again, the counter-patch could have been taken from the live value
  // "A", and shipped-x would have been lost.
  EXPECT_EQ(StoredCounterPatch(), counter) << "the counter-patch still undoes the first application";
  EXPECT_EQ(Live("ads/x"), "A");
}

TEST_F(PatchTest, NewerPatchRestoresKeysOnlyTheOlderOneTouched) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A","y":"A"},"fresh":"A"})", true));
  EXPECT_EQ(Live("ads/x"), "A");
  EXPECT_EQ(Live("fresh"), "A");
  // The first patch is undone before this one is merged, so x returns to shipped-x although the
  // new patch does not name it.
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"y":"B"}})", true));
  EXPECT_EQ(Live("ads/x"), "shipped-x");
  EXPECT_EQ(Live("ads/y"), "B");
  EXPECT_EQ(Live("ads/z"), "shipped-z");
  EXPECT_EQ(Live("fresh"), "null") << "a key the shipped configuration lacks is reverted to null";

  // The next start re-applies B over the shipped configuration; a third patch still reverts B.
  Load();
  EXPECT_EQ(Live("ads/x"), "shipped-x");
  EXPECT_EQ(Live("ads/y"), "B");
  // Undoing B after a restart needs a counter-patch that leads back to shipped-y, so the load must
  // not have spoilt the stored one.
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"z":"C"}})", true));
  EXPECT_EQ(Live("ads/y"), "shipped-y");
  EXPECT_EQ(Live("ads/z"), "C");
}

TEST_F(PatchTest, NullReplacesASubTreeAndTheNextPatchBringsItBack) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"node":null})", true));
  // The key still exists with the value "null", but there is no tree below it any more.
  EXPECT_EQ(ConfigTools::LoadConfig()->GetPropertyTree("node"), nullptr);
  EXPECT_EQ(Live("node"), "null");
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"B"}})", true));
  // The counter-patch must have kept the whole sub-tree, because the patch itself named only its
  // root.
  EXPECT_EQ(Live("node/deep"), "shipped");
  EXPECT_EQ(Live("ads/x"), "B");
}

TEST_F(PatchTest, MissingOrBrokenCounterPatchBlocksTheMerge) {
  for (const bool previousFormat : {false, true}) {
    for (const char* counter : {"", "{not json"}) {
      SCOPED_TRACE(std::string(previousFormat ? "two files" : "pair file") + ", counter-patch '" + counter + "'");
      // Stores a good patch first, so each round has a valid state in which only the counter-patch
      // is then damaged.
      ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
      if (previousFormat) {
        // With the pair file gone, the stored patch is looked for in the two files of the previous
        // format.
        fs::remove(PairFile());
        std::ofstream(Persistent(ConfigTools::LastPatchFileName)) << R"({"ads":{"x":"A"}})";
        std::ofstream(Persistent(ConfigTools::LastCounterPatchFileName)) << counter;
      } else {
        auto pair = StoredPair();
        pair["counterPatch"] = counter;
        WritePair(pair);
      }
      log->Clear();
      // No Load comes in between, so the damaged text has to be noticed when the next patch is
      // applied. Merging anyway would leave no way to undo x.
      EXPECT_FALSE(ConfigTools::ApplyPatch(R"({"ads":{"x":"B","y":"B"}})", true));
      EXPECT_TRUE(log->Contains(LogType::Error,
                                "Can't load last patch's counter-patch. To prevent data corruption, merge won't happen!"));
      EXPECT_EQ(Live("ads/x"), "A");
      EXPECT_EQ(Live("ads/y"), "shipped-y");
      EXPECT_EQ(StoredPatch(), R"({"ads":{"x":"A"}})");
      // Start over for the next case.
      for (const auto& name : PatchFilesLeft()) fs::remove(Persistent(name));
      // The next round applies the same patch text, so its id must not linger from this one. The
      // Load below then brings the shipped values back.
      PlayerPrefs::SetString(ConfigTools::LastPatchIdKey, "");
      Load();
    }
  }
}

TEST_F(PatchTest, PatchStoredWithAnotherShippedConfigurationIsDiscardedAtLoad) {
  // The other hash as the key-value store holds it, and as the pair file holds it.
  for (const bool inPairFile : {false, true}) {
    SCOPED_TRACE(inPairFile ? "hash in the pair file" : "hash in the key-value store");
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
    // One copy of the hash is changed at a time and the other still matches, so a mismatch in
    // either place must be enough to discard the patch.
    if (inPairFile) {
      auto pair = StoredPair();
      pair["configHash"] = "0123456789abcdef0123456789abcdef";
      WritePair(pair);
    } else {
      PlayerPrefs::SetString(ConfigTools::PatchedConfigHashKey, "0123456789abcdef0123456789abcdef");
    }
    Load();
    EXPECT_EQ(Live("ads/x"), "shipped-x");
    EXPECT_EQ(PatchFilesLeft(), std::vector<std::string>{});
    EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::PatchedConfigHashKey, "unset"), "");
    EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey, "unset"), "");

    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"y":"B"}})", true));
    EXPECT_EQ(StoredCounterPatch(), R"({"ads":{"y":"shipped-y"}})") << "a fresh start, not a merge with the old patch";
  }
}

TEST_F(PatchTest, UnparsablePatchChangesNothingLiveOrStored) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
  const std::string id = PlayerPrefs::GetString(ConfigTools::LastPatchIdKey);
  // The last two are valid JSON but not objects, so they have no keys to merge and are refused
  // like the broken ones.
  for (const char* bad : {"", "{\"ads\":", "[1,2]", "\"text\""}) {
    EXPECT_FALSE(ConfigTools::ApplyPatch(bad, true)) << bad;
    EXPECT_EQ(Live("ads/x"), "A") << bad;
    EXPECT_EQ(StoredPatch(), R"({"ads":{"x":"A"}})") << bad;
    EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey), id) << bad;
  }
}

TEST_F(PatchTest, UnsavedPatchChangesOnlyTheLiveConfiguration) {
  // The false asks for the patch not to be stored, so it lasts only until the next load.
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", false));
  EXPECT_EQ(Live("ads/x"), "A");
  EXPECT_FALSE(Stored());
  Load();
  EXPECT_EQ(Live("ads/x"), "shipped-x");
}

TEST_F(PatchTest, AStoreThatFailsIsReportedAndChangesNothing) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
  // The second patch has to replace an existing pair file, a different step from creating the
  // first one.
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"B"}})", true));
  EXPECT_EQ(PatchFilesLeft(), std::vector<std::string>{"lastPatchPair.json"}) << "no temporary left behind";
  const std::string patch = StoredPatch();
  const std::string counter = StoredCounterPatch();
  const std::string id = PlayerPrefs::GetString(ConfigTools::LastPatchIdKey);

  // The temporary file cannot be written, or the pair file cannot be replaced (a folder stands
  // in the way of each): the patch is refused, live and stored alike.
  struct Case {
    const char* name;
    fs::path blocked;
    const char* error;
  };
  // concat appends to the file name without a separator, giving "lastPatchPair.json.tmp" beside
  // the pair file.
  const Case cases[] = {{"temporary blocked", fs::path(PairFile()).concat(".tmp"), "Cannot store"},
                        {"pair file blocked", PairFile(), "Cannot replace"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool replacesPair = c.blocked == PairFile();
    // A folder cannot be created where the file still stands, so this case gives up the stored
    // pair.
    if (replacesPair) fs::remove(PairFile());
    // The inner folder keeps the blocking one from being empty, so a plain fs::remove could not
    // clear it away.
    fs::create_directories(c.blocked / "in-the-way");
    log->Clear();
    EXPECT_FALSE(ConfigTools::ApplyPatch(R"({"ads":{"y":"C"}})", true));
    EXPECT_TRUE(log->Contains(LogType::Error, c.error));
    EXPECT_TRUE(log->Contains(LogType::Error, "The configuration patch could not be stored and was not applied."));
    // Taking the new patch would first have reverted x to shipped-x. The "B" shows that not even
    // this first step was carried out.
    EXPECT_EQ(Live("ads/x"), "B");
    EXPECT_EQ(Live("ads/y"), "shipped-y") << "not applied live either";
    EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey), id);
    fs::remove_all(c.blocked);
    // The stored texts and the restart can be compared only where the pair file was left in place.
    if (!replacesPair) {
      EXPECT_EQ(StoredPatch(), patch);
      EXPECT_EQ(StoredCounterPatch(), counter);
      Load();
      EXPECT_EQ(Live("ads/x"), "B") << "the next start sees what ran before";
      EXPECT_EQ(Live("ads/y"), "shipped-y");
    }
  }
  // Once storing works again the same patch is taken.
  EXPECT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"y":"C"}})", true));
  EXPECT_EQ(Live("ads/y"), "C");
}

// A store killed part-way, in the previous two-file format or in the current one, leaves the
// folder in one of these states. A fresh start must load a pair whose counter-patch belongs to
// its patch, so that the next patch reverts exactly what the loaded one changed.
TEST_F(PatchTest, AnInterruptedStoreLeavesOnePairForTheNextStart) {
  // p0 with its counter-patch c0 is the older pair, p1 with c1 the newer. They touch different
  // keys, x and y, so the live values show which one was loaded.
  const std::string p0 = R"({"ads":{"x":"A"}})";
  const std::string c0 = R"({"ads":{"x":"shipped-x"}})";
  const std::string p1 = R"({"ads":{"y":"B"}})";
  const std::string c1 = R"({"ads":{"y":"shipped-y"}})";
  // Builds a complete pair file. The patch and its counter-patch are stored as strings, not as
  // nested objects, so the id can be the MD5 of the exact patch text.
  const auto pair = [&](const std::string& patch, const std::string& counter) {
    return nlohmann::json{{"id", CryptographyUtility::MD5(patch)}, {"configHash", ConfigTools::GetConfigHash()},
                          {"patch", patch}, {"counterPatch", counter}}.dump();
  };
  // Names the patch that must be in force after the start; Nothing means the plain shipped values.
  enum class Loads { Old, New, Nothing };
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    Loads loads;
  };
  const std::string half = R"({"ads":{)";
  // The hard state is c1 beside p0. Used together, they would reset y, which p0 never changed, and
  // leave x at "A". The backup c0 is what makes p0 usable again. Where c1 stands without any patch
  // or backup, there is nothing to load.
  const Case cases[] = {
      {"two files, temporaries being written",
       {{"lastCounterPatch.json", c0}, {"lastPatch.json", p0}, {"lastCounterPatch.json.tmp", c1}, {"lastPatch.json.tmp", half}},
       Loads::Old},
      {"two files, backups being made",
       {{"lastCounterPatch.json", c0}, {"lastPatch.json", p0}, {"lastCounterPatch.json.tmp", c1}, {"lastPatch.json.tmp", p1},
        {"lastCounterPatch.json.old", c0}},
       Loads::Old},
      {"two files, counter-patch replaced, patch not",
       {{"lastCounterPatch.json", c1}, {"lastPatch.json", p0}, {"lastPatch.json.tmp", p1}, {"lastCounterPatch.json.old", c0},
        {"lastPatch.json.old", p0}},
       Loads::Old},
      {"two files, both replaced, backups left",
       {{"lastCounterPatch.json", c1}, {"lastPatch.json", p1}, {"lastCounterPatch.json.old", c0}, {"lastPatch.json.old", p0}},
       Loads::New},
      {"two files, one backup removed",
       {{"lastCounterPatch.json", c1}, {"lastPatch.json", p1}, {"lastPatch.json.old", p0}},
       Loads::New},
      {"two files, first patch, counter-patch replaced", {{"lastCounterPatch.json", c1}, {"lastPatch.json.tmp", p1}}, Loads::Nothing},
      {"two files, complete", {{"lastCounterPatch.json", c0}, {"lastPatch.json", p0}}, Loads::Old},
      {"pair file being written", {{"lastPatchPair.json", pair(p0, c0)}, {"lastPatchPair.json.tmp", half}}, Loads::Old},
      {"pair file replaced, two files left",
       {{"lastPatchPair.json", pair(p1, c1)}, {"lastCounterPatch.json", c0}, {"lastPatch.json", p0}},
       Loads::New},
  };
  // Listing a folder that does not exist would throw, and no patch has been stored yet to create
  // it.
  fs::create_directories(Persistent());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : PatchFilesLeft()) fs::remove(Persistent(name));
    for (const auto& [name, text] : c.files) std::ofstream(Persistent(name), std::ios::binary) << text;
    // What the key-value store held while the first patch was the stored one.
    PlayerPrefs::SetString(ConfigTools::LastPatchIdKey, CryptographyUtility::MD5(p0));
    PlayerPrefs::SetString(ConfigTools::PatchedConfigHashKey, ConfigTools::GetConfigHash());
    PlayerPrefs::Save();

    Load();
    // Old gives x "A" and y shipped-y, New gives x shipped-x and y "B", and Nothing gives both
    // shipped values.
    EXPECT_EQ(Live("ads/x"), c.loads == Loads::Old ? "A" : "shipped-x");
    EXPECT_EQ(Live("ads/y"), c.loads == Loads::New ? "B" : "shipped-y");
    for (const auto& name : PatchFilesLeft()) {
      EXPECT_FALSE(name.ends_with(".tmp") || name.ends_with(".old")) << name << " was left behind";
    }

    // Touches only z, so x and y can return to their shipped values only if the loaded
    // counter-patch belongs to the loaded patch.
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"z":"C"}})", true));
    const auto expectReverted = [] {
      EXPECT_EQ(Live("ads/x"), "shipped-x");
      EXPECT_EQ(Live("ads/y"), "shipped-y");
      EXPECT_EQ(Live("ads/z"), "C");
    };
    expectReverted();
    // Storing the new patch also removes the files of the previous format.
    EXPECT_EQ(PatchFilesLeft(), std::vector<std::string>{"lastPatchPair.json"});
    Load();
    expectReverted();  // the next start agrees with what ran
  }
}

// Killed after the pair file was replaced but before the key-value store took the new id: the
// pair file's id counts, so the previous patch arriving again is not taken for the stored one.
TEST_F(PatchTest, ThePairFileDecidesWhichPatchIsStored) {
  const std::string first = R"({"ads":{"x":"A"}})";
  ASSERT_TRUE(ConfigTools::ApplyPatch(first, true));
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"y":"B"}})", true));
  // Puts the id of the first patch back while the pair file holds the second, which is the state
  // after such an interruption.
  PlayerPrefs::SetString(ConfigTools::LastPatchIdKey, CryptographyUtility::MD5(first));
  PlayerPrefs::Save();
  Load();
  // Going by the key-value store, this patch would count as identical and the call would return
  // false. Going by the pair file, it is new: y is reverted and x set.
  EXPECT_TRUE(ConfigTools::ApplyPatch(first, true));
  EXPECT_EQ(Live("ads/x"), "A");
  EXPECT_EQ(Live("ads/y"), "shipped-y");
}

TEST_F(PatchTest, RunOverridesWinOverPatchesAndAreNeverStored) {
  // The overrides are static and outlive the fixture. The destructor clears them even when a
  // failed ASSERT leaves the test early.
  struct Cleared {
    ~Cleared() { ConfigTools::ClearRunOverrides(); }
  } cleared;
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"stored"}})", true));
  ConfigTools::SetRunOverrides(R"({"ads":{"x":"run","z":"run"}})");
  EXPECT_EQ(Live("ads/x"), "run") << "the live configuration takes them at once";
  // The patch names x as well, so the overrides must be laid over the result again after the
  // merge. Only y shows the remote value.
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"remote","y":"remote"}})", true));
  EXPECT_EQ(Live("ads/x"), "run");
  EXPECT_EQ(Live("ads/y"), "remote");
  Load();
  EXPECT_EQ(Live("ads/x"), "run") << "and again at every load";
  EXPECT_EQ(Live("ads/z"), "run");
  // Neither the patch text nor its keys contain "run", so a match could come only from an override
  // that was stored.
  EXPECT_EQ(StoredPatch().find("run"), std::string::npos);

  ConfigTools::ClearRunOverrides();
  Load();
  // Without the overrides the stored patch shows through for x, while z, which it does not name,
  // falls back to the shipped value.
  EXPECT_EQ(Live("ads/x"), "remote");
  EXPECT_EQ(Live("ads/z"), "shipped-z");
  // A text that is not a JSON object raises an exception here, whereas ApplyPatch refuses it by
  // returning false.
  EXPECT_THROW(ConfigTools::SetRunOverrides("[1]"), std::invalid_argument);
}

TEST_F(PatchTest, MissingShippedConfigurationLeavesNodesAtDefaults) {
  // SetUp has already shipped and loaded the file, so it is removed and the configuration loaded
  // again. The result is an empty configuration, not a null pointer.
  fs::remove(folder.path() / "data" / "Resources" / "Core" / "config.json");
  log->Clear();
  const auto config = Load();
  EXPECT_TRUE(config->IsEmpty());
  EXPECT_TRUE(log->Contains(LogType::Warning, "Local config not found"));
  EXPECT_FALSE(ConfigTools::IsConfigFileUnchanged());
}

// Does without the fixture, whose data folder holds only what a test ships, because the hash has
// to be checked against the real file.
TEST(ConfigHashTest, ShippedConfigurationMatchesTheHashTakenAtBuildTime) {
  EngineTest::TempFolder folder;
  ::Engine::Runtime runtime{EngineTest::TestOptions(folder.path())};  // the real assets folder
  const std::string hash = ConfigTools::GetConfigHash();
  // An MD5 digest is 16 bytes, written as 32 hexadecimal digits.
  ASSERT_EQ(hash.size(), 32u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::string text = ConfigTools::LoadConfigText();
  EXPECT_EQ(CryptographyUtility::MD5(text), hash);
  EXPECT_TRUE(ConfigTools::IsHashValid());
  EXPECT_TRUE(ConfigTools::ValidateHash(text));
  // The hash covers the exact text, so a single added space must already fail.
  EXPECT_FALSE(ConfigTools::ValidateHash(text + " "));
  const auto config = ConfigTools::LoadConfig(true);
  // Shows that the file is not only intact but also parses and holds entries at the expected
  // paths.
  EXPECT_TRUE(config->ContainsPropertyTreeKey("LoggerConfiguratorConfigNode"));
  EXPECT_EQ(config->FindProperty("servicesFacade/remoteConfigHandlerTypeName")->Value(),
            "Tamrel.Firebase.FirebaseRemoteConfigHandler");
}

}  // namespace
